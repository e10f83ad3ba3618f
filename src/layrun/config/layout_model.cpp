#include "layout_model.h"

uint8_t track_grid[GRID_CELLS];
uint8_t switch_pos[SWITCH_LETTERS][2];
uint8_t label_pos[SWITCH_LETTERS][2];
