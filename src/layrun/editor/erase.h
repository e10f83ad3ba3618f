#pragma once
// Emptying the layout: its model, its name and its picture.

// Empties the grid, the switch tables, the layout name and the picture.
void erase_layout();
// Create > Erase: asks for confirmation, then erase_layout.
void erase_command();
