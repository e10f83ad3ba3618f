#include "menu.h"

#include "g2/g2.h"
#include "io/io.h"
#include "layrun/config/durations.h"
#include "layrun/config/settings.h"
#include "layrun/editor/undo.h"
#include "layrun/pointer/pointer.h"
#include "layrun/screen/screen.h"
#include "menu_table.h"
#include "platform/platform.h"

#include <cstdio>

namespace {

// A title's or an item's text without the blanks around it, as printf's
// "%.*s" takes it.
struct words {
    int length;
    const char* start;
};

words trimmed(const char* text) {
    while (*text == ' ') ++text;
    int n = 0;
    while (text[n]) ++n;
    while (n > 0 && text[n - 1] == ' ') --n;
    return {n, text};
}

// Tells the platform what the bar shows: the highlighted title, or the open
// pull-down and its highlighted item.
void tell_bar(int menu, int item, bool open) {
    const words title = trimmed(menu_titles[menu].text);
    char what[64];
    if (open) {
        const words row = trimmed(menu_rows[menu_titles[menu].first_item + item].text);
        std::snprintf(what, sizeof what, "the %.*s menu: %.*s", title.length, title.start, row.length, row.start);
    } else {
        std::snprintf(what, sizeof what, "the menu bar: %.*s", title.length, title.start);
    }
    platform_showing(what);
}

// Tells the platform that the command of (menu, item) runs: "Create > Layout".
void tell_command(int menu, int item) {
    const words title = trimmed(menu_titles[menu].text);
    const words row = trimmed(menu_rows[menu_titles[menu].first_item + item].text);
    char what[64];
    std::snprintf(what, sizeof what, "%.*s > %.*s", title.length, title.start, row.length, row.start);
    platform_showing(what);
}

void draw_title(int menu, int attr) { xy_putstr(1, menu_titles[menu].column, menu_titles[menu].text, attr); }

void draw_item(int menu, int item, int attr) {
    const menu_title& m = menu_titles[menu];
    xy_putstr(3 + item, m.column + 1, menu_rows[m.first_item + item].text, attr);
}

void draw_bar(int current) {
    makebox(0, 0, 78, 1, 0);
    for (int i = 0; i < MENU_COUNT; ++i) draw_title(i, i == current ? ATTR_REVERSE : ATTR_NORMAL);
}

void open_pulldown(int menu) {
    const menu_title& m = menu_titles[menu];
    draw_title(menu, ATTR_NORMAL);
    makebox(2, m.column, m.width, m.items, 1);
    for (int i = 0; i < m.items; ++i) draw_item(menu, i, i == 0 ? ATTR_REVERSE : ATTR_NORMAL);
}

// Runs (menu, item), or reports an item index that the menu does not have.
void run_command(int menu, int item) {
    const menu_title& m = menu_titles[menu];
    if (item < 0 || item >= m.items) {
        if (menu == MENU_FILE) {
            xy_putstr(20, 0, "error", ATTR_NORMAL);
        } else {
            xy_putstr(20, 0, "error", ATTR_REVERSE);
            menu_key();
        }
        return;
    }
    tell_command(menu, item);
    menu_rows[m.first_item + item].command();
}

}  // namespace

void close_pulldown(int col, int n, int w) {
    xy_putch(2, col, 196, ATTR_NORMAL);
    xy_putch(2, col + w + 1, 196, ATTR_NORMAL);
    for (int row = 3; row <= 3 + n; ++row) {
        setcurs(row, col, 0);
        for (int i = 0; i < w + 10; ++i) bios_putch(' ', ATTR_NORMAL);
    }
}

void whistle() { speaker_tone(2153, whistle_first_ms + whistle_second_ms); }

namespace {

// Where the bar stands: the menu highlighted, whether its pull-down is open,
// and the item highlighted there.
struct bar_state {
    int menu = 0;
    signed char item = 0;
    bool open = false;
};

// Up and Down in the open pull-down, round from one end to the other.
void step_item(bar_state& s, int key) {
    const menu_title& m = menu_titles[s.menu];
    draw_item(s.menu, s.item, ATTR_NORMAL);
    if (key == KEY_UP)
        s.item = static_cast<signed char>(s.item == 0 ? m.items - 1 : s.item - 1);
    else
        s.item = static_cast<signed char>(s.item >= m.items - 1 ? 0 : s.item + 1);
    draw_item(s.menu, s.item, ATTR_REVERSE);
}

// Left and Right to the next menu, its pull-down closed.
void step_menu(bar_state& s, int key) {
    const menu_title& m = menu_titles[s.menu];
    if (s.open) {
        close_pulldown(m.column, m.items, m.width);
        s.open = false;
    }
    draw_title(s.menu, ATTR_NORMAL);
    s.menu = key == KEY_RIGHT ? (s.menu + 1) % MENU_COUNT : (s.menu + MENU_COUNT - 1) % MENU_COUNT;
    draw_title(s.menu, ATTR_REVERSE);
}

// Carries out one key of the bar; true when Enter chose the item.
bool act(bar_state& s, int key) {
    switch (key) {
    case KEY_UP:
        if (s.open) step_item(s, key);
        return false;
    case KEY_DOWN:
        if (s.open) {
            step_item(s, key);
        } else {
            open_pulldown(s.menu);
            s.open = true;
            s.item = 0;
        }
        return false;
    case KEY_RIGHT:
    case KEY_LEFT: step_menu(s, key); return false;
    case KEY_ENTER: return true;
    default:
        // The picture is kept meanwhile; the next tool shows it.
        if (is_undo_key(key)) undo_command(key, PICTURE_STORED);
        return false;
    }
}

}  // namespace

void main_menu() {
    bar_state s;
    draw_bar(s.menu);
    for (;;) {
        tell_bar(s.menu, s.item, s.open);
        setcurs(26, 1, 0);
        // With the mouse the bar looks at it after a pause, so that its motion
        // adds up; a key ends the pause for its own sake, and the mouse is
        // then not looked at before a full pause has passed.
        if (using_mouse()) pause_for_key_ms(menu_mouse_pause_ms);
        int key = menu_key();
        flush_mouse_buttons();
        if (!act(s, key)) continue;
        run_command(s.menu, s.item);
        // A command left with a click (the right button in a tool) must
        // not see its release chosen in the bar.
        wait_buttons_up();
        clear_screen();
        s = bar_state{};
        draw_bar(s.menu);
    }
}
