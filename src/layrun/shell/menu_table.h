#pragma once
// The menu bar: its five menus, and one table of rows, one for each item,
// with the item's text and the command it runs. The rows of a menu stand
// together, in the order of the menus, so that a new command is one row;
// each menu's item count, first row and pull-down width are computed from
// the rows.

constexpr int MENU_INFO = 0;
constexpr int MENU_FILE = 1;
constexpr int MENU_CREATE = 2;
constexpr int MENU_RUN = 3;
constexpr int MENU_LIBRARY = 4;
constexpr int MENU_COUNT = 5;

// An item: every row names its menu, text and command, since a row that
// left out its command would not compile.
struct menu_row {
    int menu;            // MENU_INFO .. MENU_LIBRARY
    const char* text;    // as the pull-down shows it, blanks around the name
    void (*command)();
    constexpr menu_row(int in_menu, const char* item_text, void (*item_command)())
        : menu(in_menu), text(item_text), command(item_command) {}
};

struct menu_title {
    const char* text;  // 9 characters
    int column;
    int width;         // the pull-down's width: its longest item text
    int items;
    int first_item;    // the menu's first row in menu_rows
};

extern const menu_title menu_titles[MENU_COUNT];
extern const menu_row menu_rows[];
