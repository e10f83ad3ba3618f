// Create > Label Switches: gives switch cells the letters a..z that throw them
// during a run, drawing each letter in a free cell beside its switch.
#include "editor.h"
#include "g2/g2.h"
#include "io/io.h"
#include "layrun/config/layout_model.h"
#include "layrun/config/settings.h"
#include "layrun/pointer/pointer.h"
#include "layrun/screen/fonts.h"
#include "layrun/screen/screen.h"
#include "layrun/screen/text.h"
#include "tool_shell.h"
#include "undo.h"

namespace {

struct label_state {
    bool waiting = false;   // a letter waits for a hand-marked label cell
    int letter = 0;         // its index 0..25
    int switch_col = 0, switch_row = 0;
};

void draw_label(int ch, int col, int row) {
    draw_pattern(small_font + (ch - 32) * 8, 3, 8 * col + 4, 8 * row + 3, 0, 1);
}

void blank_label(int k) { draw_label(' ', layout.label_pos[k][0], layout.label_pos[k][1]); }

// True when (i, j) is the label cell of a letter naming a switch other than
// (col, row); when several letters have their label there, the last decides.
bool label_of_other_switch(int i, int j, int col, int row) {
    int owner = -1;
    for (int k = 0; k < SWITCH_LETTERS; ++k)
        if (letter_in_use(k) && layout.label_pos[k][0] == i && layout.label_pos[k][1] == j) owner = k;
    return owner >= 0 && (layout.switch_pos[owner][0] != col || layout.switch_pos[owner][1] != row);
}

// The last qualifying neighbour in column-then-row order, or false.
bool find_label_cell(int col, int row, int* li, int* lj) {
    bool found = false;
    for (int i = col - 1; i <= col + 1; ++i) {
        for (int j = row - 1; j <= row + 1; ++j) {
            if (i < 0 || i > 38 || j < 0 || j > 24) continue;
            if (grid_cell(i, j) != CELL_EMPTY || label_of_other_switch(i, j, col, row)) continue;
            *li = i;
            *lj = j;
            found = true;
        }
    }
    return found;
}

int read_letter() {
    for (;;) {
        int key = egetcnb();
        if (key >= 'A' && key <= 'Z') return key - 'A';
        if (key >= 'a' && key <= 'z') return key - 'a';
    }
}

void label_switch(label_state& s) {
    if (using_mouse()) mouse_hide();
    int col = 0, row = 0;
    cursor_cell(&col, &row);
    if (!is_switch_code(grid_cell(col, row))) {
        putcnb(BELL);
    } else {
        // The labelling is one step, with its prompts, until its label is
        // placed here or, after the beeps, by hand.
        undo_begin_under_pointer(PICTURE_SHOWN);
        column_message("switch a to z");
        int k = read_letter();
        column_message("Mark Label location");
        int i = 0, j = 0;
        if (find_label_cell(col, row, &i, &j)) {
            if (letter_in_use(k)) blank_label(k);
            draw_label('a' + k, i, j);
            layout.label_pos[k][0] = static_cast<uint8_t>(i);
            layout.label_pos[k][1] = static_cast<uint8_t>(j);
            layout.switch_pos[k][0] = static_cast<uint8_t>(col);
            layout.switch_pos[k][1] = static_cast<uint8_t>(row);
            layout_edited();
            undo_end_under_pointer();
        } else {
            s.waiting = true;
            s.letter = k;
            s.switch_col = col;
            s.switch_row = row;
            putcnb(BELL);
            putcnb(BELL);
            column_message("Mark Label location");
        }
    }
    if (using_mouse()) mouse_show();
}

void place_waiting_label(label_state& s) {
    int k = s.letter;
    if (letter_in_use(k)) blank_label(k);
    for (int other = 0; other < SWITCH_LETTERS; ++other)
        if (layout.switch_pos[other][0] == s.switch_col && layout.switch_pos[other][1] == s.switch_row) blank_label(other);
    pointer_hide();
    draw_pattern(small_font + ('a' + k - 32) * 8, 3, cursor_x, cursor_y, 0, 1);
    int col = 0, row = 0;
    cursor_cell(&col, &row);
    layout.label_pos[k][0] = static_cast<uint8_t>(col);
    layout.label_pos[k][1] = static_cast<uint8_t>(row);
    layout.switch_pos[k][0] = static_cast<uint8_t>(s.switch_col);
    layout.switch_pos[k][1] = static_cast<uint8_t>(s.switch_row);
    layout_edited();
    column_message("");
    s.waiting = false;
    undo_end();
    pointer_show();
}

}  // namespace

void label_tool() {
    label_state s;
    enter_picture();
    for (;;) {
        int key = tool_key();
        int dx = 0, dy = 0;
        if (direction_of_key(key, &dx, &dy)) {
            cursor_step(dx, dy, 8, 4, LAST_CELL_X, 3, 195);
        } else if (key == KEY_ESC) {
            if (s.waiting) {
                column_message("");
                s.waiting = false;
                undo_cancel();
                continue;
            }
            leave_picture(KEEP_STATUS_COLUMN | FLUSH_BUTTONS);
            return;
        } else if (key == KEY_SPACE) {
            if (using_mouse()) cursor_to_mouse_cell();
            if (s.waiting)
                place_waiting_label(s);
            else
                label_switch(s);
        } else if (is_undo_key(key)) {
            // While a letter waits for its label the labelling is under way:
            // there is nothing complete to take back or to do again.
            if (s.waiting) {
                putcnb(BELL);
            } else {
                undo_command_under_pointer(key, PICTURE_SHOWN);
            }
        }
    }
}
