#pragma once
// Builds input scripts for the graphics tools: keyboard walks of the cursor
// that keep track of where it is, and mouse clicks on cells.
#include <string>

// The key presses that run item `item` of menu `menu` from the freshly drawn
// menu bar (Info 0, File 1, Create 2, Run 3, Library 4).
inline std::string menu_item(int menu, int item) {
    std::string s;
    for (int i = 0; i < menu; ++i) s += "key Right\n";
    s += "key Down\n";
    for (int i = 0; i < item; ++i) s += "key Down\n";
    return s + "key Enter\n";
}

struct keyboard_walk {
    std::string script;
    int x = 164, y = 99;  // where pointer_start puts the cursor

    keyboard_walk& key(const std::string& k, int n = 1) {
        if (n > 0) script += "key " + k + (n > 1 ? " " + std::to_string(n) : "") + "\n";
        return *this;
    }
    keyboard_walk& text(const std::string& t) {
        script += "type " + t + "\n";
        return *this;
    }
    // Moves the cell cursor (steps of 8) to the centre of (col, row).
    keyboard_walk& to_cell(int col, int row) {
        int tx = 8 * col + 4, ty = 8 * row + 3;
        key(tx > x ? "Right" : "Left", (tx > x ? tx - x : x - tx) / 8);
        key(ty > y ? "Down" : "Up", (ty > y ? ty - y : y - ty) / 8);
        x = tx;
        y = ty;
        return *this;
    }
    // Layout tool: picks palette piece `code` and comes back to (180, 99).
    keyboard_walk& pick_piece(int code) {
        to_cell(38, y / 8);
        key("Right");
        int entry = y / 10;
        if (entry > 16) entry = 16;
        key(code > entry ? "Down" : "Up", code > entry ? code - entry : entry - code);
        key("Space").key("Left");
        x = 180;
        y = 99;
        return *this;
    }
    // Layout tool: stamps `code` on each of the cells.
    template <typename... Cells>
    keyboard_walk& lay(int code, Cells... cells) {
        pick_piece(code);
        int c[] = {cells...};
        for (size_t i = 0; i + 1 < sizeof...(cells); i += 2) to_cell(c[i], c[i + 1]).key("Space");
        return *this;
    }
};

// Mouse clicks at pixels and cells.
struct mouse_walk {
    std::string script;
    mouse_walk& click_at(int x, int y, const char* button = "left") {
        script += "mouse at " + std::to_string(x) + " " + std::to_string(y) + "\nmouse click " + button + "\n";
        return *this;
    }
    mouse_walk& click_cell(int col, int row) { return click_at(8 * col + 2, 8 * row + 5); }
    mouse_walk& key(const std::string& k) {
        script += "key " + k + "\n";
        return *this;
    }
    mouse_walk& wait(int ms) {
        script += "wait " + std::to_string(ms) + "\n";
        return *this;
    }
};

// Menu steering with the mouse: one arrow key per poll of accumulated motion.
struct mouse_menu {
    std::string script;
    mouse_menu& step(int dx, int dy) {
        script += "mouse move " + std::to_string(dx) + " " + std::to_string(dy) + "\nwait 200\n";
        return *this;
    }
    // Item `item` of menu `menu` (Info 0 .. Library 4) from the freshly drawn bar, clicked.
    mouse_menu& item(int menu, int item) {
        for (int i = 0; i < menu; ++i) step(40, 0);
        step(0, 60);
        for (int i = 0; i < item; ++i) step(0, 60);
        script += "mouse click left\nwait 200\n";
        return *this;
    }
    mouse_menu& create_item(int n) { return item(2, n); }
};
