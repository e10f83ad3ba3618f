#pragma once
// The fixed texts of the menu bar and what each item runs.

struct menu_title {
    const char* text;  // 9 characters
    int column;
    int width;         // the pull-down's width: its longest item text
    int items;
    int first_item;
};

constexpr int MENU_COUNT = 5;
constexpr int MENU_ITEM_COUNT = 30;
constexpr int MENU_FILE = 1;

extern const menu_title menu_titles[MENU_COUNT];
extern const char* const menu_items[MENU_ITEM_COUNT];
extern void (*const menu_commands[MENU_ITEM_COUNT])();
