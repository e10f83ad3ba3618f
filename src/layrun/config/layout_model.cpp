/*
 * Holds the one layout, an unsaved flag that is passed on to the platform whenever it is set or
 * cleared, and a count of replacements.
 */
#include "layout_model.h"

#include "platform/platform.h"

layout_state layout;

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
