/*
 * Holds the one layout in memory, whether it has unsaved work, which the platform is told too, and
 * a count of replacements that callers compare.
 */
#include "layout_model.h"

#include "platform/platform.h"

uint8_t track_grid[GRID_CELLS];
uint8_t switch_pos[SWITCH_LETTERS][2];
uint8_t label_pos[SWITCH_LETTERS][2];

namespace {

bool unsaved = false;
unsigned replacements = 0;

}  // namespace

void layout_edited() {
    unsaved = true;
    platform_unsaved_work(true);
}

void layout_kept() {
    unsaved = false;
    platform_unsaved_work(false);
}

bool layout_changed() { return unsaved; }

void layout_replaced() { ++replacements; }

unsigned layout_replacements() { return replacements; }
