#pragma once
// Emptying the layout: its model, its name and its picture.

// Empties the grid, the switch tables, the layout name and the picture; the
// undo history starts afresh.
void erase_layout();
// Create > Erase: asks for confirmation, then erase_layout, as a step that
// can be undone.
void erase_command();
