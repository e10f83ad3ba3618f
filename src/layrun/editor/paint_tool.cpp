// Create > Paint: the brushes a..z in a chosen colour, stamped, drawn along
// solid or dotted lines, or dragged with the pen down; and "@" clears boxes.
#include "paint.h"

#include "editor.h"
#include "g2/g2.h"
#include "io/io.h"
#include "layrun/config/durations.h"
#include "layrun/config/layout_model.h"
#include "layrun/config/settings.h"
#include "layrun/pointer/pointer.h"
#include "layrun/screen/screen.h"
#include "piclib/piclib.h"
#include "platform/mouse.h"
#include "platform/platform.h"
#include "tool_shell.h"
#include "undo.h"

#include <cstring>

uint8_t paint_brush[8];
uint8_t paint_colour = 1;
// x, then y. Until something has been painted, a line starts from (0, 0).
int16_t paint_last[2] = {0, 0};

namespace {

constexpr unsigned SOLID = 65535;
constexpr unsigned DOTTED = 21845;
constexpr unsigned SPARSE = 32896;
constexpr int ICON_X = STATUS_CELL_X, ICON_Y = 164;
const uint8_t pen_up_icon[8] = {0x44, 0x44, 0x38, 0x10, 0x00, 0x00, 0xFF, 0x00};
const uint8_t pen_down_icon[8] = {0x44, 0x44, 0x44, 0x44, 0x38, 0x10, 0xFF, 0x00};

// pen_down and anchored are never both true: box_command sets no anchor while the pen is down, and
// space_command drops an anchor instead of lowering the pen. The anchor coordinates count only
// while anchored is set.
struct paint_state {
    bool pen_down = false;
    bool anchored = false;
    int16_t anchor_x = 0, anchor_y = 0;
};

void take_pointer() {
    if (using_mouse()) mouse_pos(&cursor_x, &cursor_y);
}

// Removes the pointer (the mouse's, or the keyboard cursor) and brings it back.
void pointer_away() {
    // The keyboard cursor is removed by drawing it again, so pointer_back makes the same call.
    // cursor_x and cursor_y must be unchanged in between, or a stray cursor stays in the picture.
    if (using_mouse())
        mouse_hide();
    else
        draw_cursor();
}

void pointer_back() {
    if (using_mouse())
        mouse_show();
    else
        draw_cursor();
}

void set_last_point() {
    paint_last[0] = cursor_x;
    paint_last[1] = cursor_y;
}

void install_handler(bool on) {
    if (on)
        mouse_set_event_routine(1, paint_mouse_handler);
    else
        mouse_set_event_routine(0, nullptr);
}

// The outline of the box from the anchor to the cursor, by exclusive-or.
void box_outline(const paint_state& s) {
    const int ax = s.anchor_x, ay = s.anchor_y, cx = cursor_x, cy = cursor_y;
    // With anchor and cursor in one column or row, two opposite edges would coincide and cancel
    // under exclusive-or, so a single line is drawn: anchor (10, 10) and cursor (10, 50) give one
    // vertical line. When both points are the same, nothing is drawn.
    if (ax != cx && ay != cy) {
        line(ax, ay, cx, ay, 1, SOLID, XOR_MODE, 1);
        line(ax, cy, cx, cy, 1, SOLID, XOR_MODE, 1);
        line(ax, ay, ax, cy, 1, SOLID, XOR_MODE, 0);
        line(cx, ay, cx, cy, 1, SOLID, XOR_MODE, 0);
    } else if (ay != cy) {
        line(ax, ay, ax, cy, 1, SOLID, XOR_MODE, 1);
    } else if (ax != cx) {
        line(ax, ay, cx, ay, 1, SOLID, XOR_MODE, 1);
    }
}

// The box outline drawn four times, which leaves the picture as it was; it
// stays on the screen a moment after the first drawing, to be seen.
void flash_box(const paint_state& s) {
    // Read once only, because all four outlines need the same corners to cancel out.
    take_pointer();
    if (using_mouse()) mouse_hide();
    box_outline(s);
    present_for_ms(preview_flash_ms);
    box_outline(s);
    box_outline(s);
    box_outline(s);
    if (using_mouse()) mouse_show();
}

void clear_box(paint_state& s) {
    pointer_away();
    undo_begin(PICTURE_PANEL);
    // The loop counts upwards, so the rows are put in order first: anchor y 80 and cursor y 50
    // clear rows 50 to 80, both included.
    const int top = s.anchor_y < cursor_y ? s.anchor_y : cursor_y;
    const int bottom = s.anchor_y < cursor_y ? cursor_y : s.anchor_y;
    for (int y = top; y <= bottom; ++y) line(s.anchor_x, y, cursor_x, y, 0, SOLID, 0, 1);
    layout_edited();
    undo_end();
    pointer_back();
    s.anchored = false;
}

void space_command(paint_state& s) {
    if (s.anchored) {
        s.anchored = false;
        return;
    }
    take_pointer();
    int colour = paint_colour;
    if (swatch_at_cursor(&colour)) {
        paint_colour = static_cast<uint8_t>(colour);
        return;
    }
    // What the pen paints from going down to coming up is one stroke, one
    // step; the pen icon stays out of it.
    s.pen_down = !s.pen_down;
    if (s.pen_down) {
        draw_pattern(pen_down_icon, 2, ICON_X, ICON_Y, 0, 1);
        undo_begin_under_pointer(PICTURE_PANEL);
        brush_stamp();
        if (using_mouse()) {
            install_handler(true);
            set_last_point();
        }
    } else {
        if (using_mouse()) install_handler(false);
        undo_end_under_pointer();
        draw_pattern(pen_up_icon, 3, ICON_X, ICON_Y, 0, 1);
    }
}

void line_command(paint_state& s, unsigned style) {
    if (s.anchored) {
        s.anchored = false;
        return;
    }
    take_pointer();
    // With the pen down a step is already open and the line joins that stroke; otherwise the line
    // becomes a step of its own.
    if (!s.pen_down) undo_begin_under_pointer(PICTURE_PANEL);
    brush_line(style);
    if (!s.pen_down) undo_end_under_pointer();
}

// Undo and redo; with the pen down the stroke so far is complete first, and
// a new one begins after.
void history_command(const paint_state& s, int key) {
    pointer_away();
    if (s.pen_down) undo_end();
    undo_command(key, PICTURE_PANEL);
    if (s.pen_down) undo_begin(PICTURE_PANEL);
    pointer_back();
}

void box_command(paint_state& s) {
    take_pointer();
    if (s.pen_down || cursor_x >= STATUS_COLUMN_X) return;
    if (!s.anchored) {
        s.anchored = true;
        s.anchor_x = cursor_x;
        s.anchor_y = cursor_y;
        return;
    }
    clear_box(s);
}

// The panel: the pen, up, and the colours.
void draw_paint_panel() {
    draw_pattern(pen_up_icon, 3, ICON_X, ICON_Y, 0, 0);
    draw_colour_swatches();
}

// Carries out one command; true when the tool is to be left.
bool act(paint_state& s, int key) {
    int dx = 0, dy = 0;
    if (direction_of_key(key, &dx, &dy)) {
        if (using_mouse()) return false;
        cursor_step(dx, dy, 1, 0, s.pen_down ? STATUS_COLUMN_X : 320, 0, 199);
        if (s.pen_down) brush_stamp();
        return false;
    }
    if (direction_of_digit(key, &dx, &dy)) {
        cursor_step(dx, dy, 8, 0, s.pen_down ? STATUS_COLUMN_X : 320, 0, 199);
        if (s.pen_down) brush_line(SOLID);
        return false;
    }
    if ((key >= 'a' && key <= 'z') || (key >= 'A' && key <= 'Z')) {
        if (s.anchored)
            s.anchored = false;
        else
            load_brush((key | 0x20) - 'a');
        return false;
    }
    switch (key) {
    case KEY_SPACE: space_command(s); return false;
    case '-': line_command(s, SOLID); return false;
    case ';': line_command(s, DOTTED); return false;
    case ']': line_command(s, SPARSE); return false;
    case '@': box_command(s); return false;
    case KEY_UNDO:
    case KEY_REDO: history_command(s, key); return false;
    case KEY_ESC:
        if (s.pen_down) {
            undo_end_under_pointer();
            if (using_mouse()) install_handler(false);
        }
        leave_picture();
        return true;
    default: return false;
    }
}

}  // namespace

void load_brush(int n) { std::memcpy(paint_brush, paint_brushes[n], sizeof paint_brush); }

void brush_stamp() {
    if (using_mouse()) {
        mouse_hide();
        mouse_pos(&cursor_x, &cursor_y);
    } else {
        draw_cursor();
    }
    draw_pattern(paint_brush, paint_colour, cursor_x, cursor_y, 0, 0);
    layout_edited();
    pointer_back();
    set_last_point();
}

// Does not read the mouse itself: the caller must have brought cursor_x and cursor_y up to date,
// as line_command does with take_pointer.
void brush_line(unsigned style) {
    pointer_away();
    line_8box(paint_last[0], paint_last[1], cursor_x, cursor_y, paint_colour, style, 0, 1, paint_brush);
    layout_edited();
    set_last_point();
    pointer_back();
}

// The position comes from mouse_pos, not from the arguments, so cursor_x and cursor_y follow the
// drag. Each call makes one separate stamp, with no line joining it to the one before.
void paint_mouse_handler(int /*buttons*/, int /*x*/, int /*y*/) {
    mouse_hide();
    mouse_pos(&cursor_x, &cursor_y);
    draw_pattern_area(paint_brush, paint_colour, cursor_x, cursor_y, 0, 0);
    layout_edited();
    set_last_point();
    mouse_show();
}

void paint_tool() {
    load_brush(0);
    paint_colour = 1;
    paint_state s;
    enter_picture(draw_paint_panel);
    for (bool done = false; !done;) {
        const bool button = using_mouse() && mouse_button_event();
        if (kbhit() || button) {
            // With the mouse a command acts where the pointer is as it is
            // read, at the click (the hand moves on at once); then the tool
            // pauses against a bouncing button. A held left button gives
            // Space at every read: the pause lasts until it is up, so that a
            // click held longer than the pause gives the pen one turn, not
            // two. Clicks that come meanwhile stay counted for the next read.
            const int key = tool_key();
            done = act(s, key);
            if (using_mouse()) {
                pause_ms(paint_debounce_ms);
                while (!done && key == KEY_SPACE && (mouse_buttons() & 1)) kbhit();
            }
        } else if (s.anchored) {
            flash_box(s);
        }
    }
}
