#pragma once
// The layout editor's undo history. Each completed action of a tool (a piece
// laid or erased, a label, a station, a caption, a painted stroke, a box
// cleared, a fill, a stamped picture) and Create > Erase is one step: the
// bytes it changed in the layout picture and the layout model, so that
// Ctrl+Z takes it back and Ctrl+Y does it again exactly, in the tools and in
// the menu bar. A step holds only what changed, so the history stays small:
// at most UNDO_STEPS steps, the oldest let go first. A load, an Erase and a
// change of display mode start the history afresh, the Erase being its first
// step.
//
// The history is a stack of steps with the steps undone above it: a new step
// drops those, so that a redo only ever repeats what was undone.
#include <cstddef>

// The keys, as a PC gives them: Ctrl+Z 26 (Ctrl+Shift+Z too, since the PC
// does not tell them apart) and Ctrl+Y 25.
constexpr int KEY_UNDO = 26;
constexpr int KEY_REDO = 25;
constexpr int UNDO_STEPS = 200;

// Where the layout picture is while a step is taken or applied.
enum : int {
    // In screen_image (and in EGA the plane buffers, derived from it): the text
    // screen shows, or the Library's gallery.
    PICTURE_STORED = 0,
    // On the graphics screen of an open tool, the status column part of the
    // picture (Label Switches, Stations, the Library's placement).
    PICTURE_SHOWN = 1,
    // On the graphics screen, the status column below row 0 the tool's own
    // panel (the palette, the colour swatches, the pen icon), which the tool
    // blanks when it ends (Layout, Paint, Color Fill, Text).
    PICTURE_PANEL = 2,
};

// An action begins and ends: the picture and the model as they are then make
// its step. Both with the tool's pointer off the picture; the _under_pointer
// forms take the pointer away for the moment and put it back. An action
// that changed nothing makes no step. At its end the layout counts as
// changed exactly when it differs from the layout last saved, loaded or
// erased (an action that changed nothing leaves it as it was).
// The step is taken where the action began.
void undo_begin(int place);
void undo_end();
void undo_begin_under_pointer(int place);
void undo_end_under_pointer();
// The action begun is given up (a switch letter whose label is never placed).
void undo_cancel();
// Every step is let go; an action begun stays begun, so that an Erase is
// the first step of the history that it starts.
void undo_forget();

bool is_undo_key(int key);
// KEY_UNDO takes the last step back, KEY_REDO does the last step undone again;
// the bell when there is none. The picture and the model become exactly what
// they were, on the screen too where `place` says it is shown. The caller
// has its pointer off the picture and no action begun (the paint tool ends
// the stroke under way first, the label tool refuses while a letter waits
// for its cell). The layout then counts as changed exactly when it differs
// from the layout last saved, loaded or erased.
void undo_command(int key, int place);
// The same for a tool whose pointer is on the picture: the pointer is taken
// away for the moment and put back.
void undo_command_under_pointer(int key, int place);

// The steps that can be undone and redone, and the bytes the history holds.
int undo_steps();
int redo_steps();
size_t undo_memory_bytes();
