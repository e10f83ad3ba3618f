#pragma once
// The title screen shown once between start-up and the menu bar.
void title_screen();
