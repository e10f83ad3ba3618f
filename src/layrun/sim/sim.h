#pragma once
// Train runs.

// Run > Manual: a run in manual mode.
void run_manual();
