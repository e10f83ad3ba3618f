// pixsmith: draws one 16 x 16 or 32 x 32 picture at a time, pixel by pixel
// with the brushes, at true size in a framed window of the graphics screen,
// and appends it to one of the eight picture libraries of the current
// directory. Keyboard only. A library that already holds the 16 pictures
// layrun's gallery shows, or one whose records are damaged before its end,
// takes no more: a picture added there could never be seen.
//
// Closing the window while a picture drawn since the last append or fresh
// start is in no library asks first, on the text screen as pixsmith asks
// its questions: Y ends, N goes back to the picture as it was.
#include "g2/g2.h"
#include "io/io.h"
#include "piclib/piclib.h"
#include "platform/dos_file.h"
#include "platform/platform.h"

#include <cstring>
#include <string>

namespace {

uint8_t default_mode = MODE_CGA;       // or MODE_EGA
int16_t hotspot[2] = {75, 100};        // the pen
int16_t endpoint[2] = {0, 0};          // where the next line starts
uint8_t active_pattern[8];
uint8_t active_color = 1;
int16_t clearbox = 1;                  // 1: the next picture starts empty after new questions
const uint8_t cursor[8] = {0, 8, 0, 42, 0, 8, 0, 0};
const uint8_t (*const patterns)[8] = paint_brushes;

constexpr unsigned SOLID = 65535, DOTTED = 21845, SPARSE = 32896;

void bell() { putcnb(BELL); }

// The picture window of the current size: x and y of its first and last pixels.
int window_first_x() { return 68 - 8 * drawmode; }
int window_last_x() { return 83 + 8 * drawmode; }
int window_first_y() { return 93 - 8 * drawmode; }
int window_last_y() { return 108 + 8 * drawmode; }

// Reads keys until one of the two letters (either case); true for the first.
bool ask_two(char first, char second) {
    for (;;) {
        const int key = egetcnb();
        if (key == first || key == first + 32) return true;
        if (key == second || key == second + 32) return false;
        bell();
    }
}

// The picture holds drawing that no library has (since the last append or
// fresh start), or nothing to lose.
void set_drawn(bool d) { platform_unsaved_work(d); }

// A close of the window with such a drawing: Y ends the program, N goes
// back to the picture (the platform puts the screen back); other keys ring
// the bell.
bool ask_before_closing() {
    setmode(MODE_TEXT);
    xy_putstr(5, 31, "Picture not saved. Quit anyway <Y/N> ?", ATTR_NORMAL);
    return ask_two('Y', 'N');
}

void title_page() {
    clear_screen();
    xy_putstr(10, 30, "Pixelsmith     V 1.10", ATTR_NORMAL);
    xy_putstr(12, 33, "Tolvane Software", ATTR_NORMAL);
    egetcnb();
    clear_screen();
}

void setcolor(int n) { active_color = static_cast<uint8_t>(n); }

void loadpattern(int n) { std::memcpy(active_pattern, patterns[n], sizeof active_pattern); }

void set_draw_params() {
    clear_screen();
    xy_putstr(5, 31, "Select Graphics Mode", ATTR_NORMAL);
    xy_putstr(7, 26, "A) CGA", ATTR_REVERSE);
    xy_putstr(7, 53, "B) EGA", ATTR_REVERSE);
    default_mode = ask_two('A', 'B') ? MODE_CGA : MODE_EGA;
    clear_screen();
    xy_putstr(5, 31, "Select Image Size", ATTR_NORMAL);
    xy_putstr(7, 26, "A) 16 x 16", ATTR_REVERSE);
    xy_putstr(7, 45, "B) 32 x 32", ATTR_REVERSE);
    drawmode = ask_two('A', 'B') ? 0 : 1;
    loadpattern(0);
    setcolor(1);
}

void draw_curs(int x, int y) { draw_pattern(cursor, 3, x, y, XOR_MODE, 0); }

void set_screen() {
    setmode(default_mode);
    clip_patterns_to_window();
    const int x0 = window_first_x() - 1, y0 = window_first_y() - 1;
    const int x1 = window_last_x() + 1, y1 = window_last_y() + 1;
    line(x0, y0, x1, y0, 1, SOLID, 0, 1);
    line(x0, y1, x1, y1, 1, SOLID, 0, 1);
    line(x0, y0, x0, y1, 1, SOLID, 0, 1);
    line(x1, y0, x1, y1, 1, SOLID, 0, 1);
    hotspot[0] = 75;
    hotspot[1] = 100;
    if (clearbox == 0) restore_screen();
    draw_curs(hotspot[0], hotspot[1]);
}

void set_endpoint() {
    endpoint[0] = hotspot[0];
    endpoint[1] = hotspot[1];
}

void pointplot() {
    draw_curs(hotspot[0], hotspot[1]);
    draw_pattern(active_pattern, active_color, hotspot[0], hotspot[1], 0, 0);
    draw_curs(hotspot[0], hotspot[1]);
    set_endpoint();
    set_drawn(true);
}

void brush_line(unsigned style) {
    draw_curs(hotspot[0], hotspot[1]);
    line_8box(endpoint[0], endpoint[1], hotspot[0], hotspot[1], active_color, style, 0, 1, active_pattern);
    set_endpoint();
    draw_curs(hotspot[0], hotspot[1]);
    set_drawn(true);
}

void drawline() { brush_line(SOLID); }
void dotline() { brush_line(DOTTED); }
void wide_dotline() { brush_line(SPARSE); }

void move_pen(int dx, int dy) {
    draw_curs(hotspot[0], hotspot[1]);
    int x = hotspot[0] + dx, y = hotspot[1] + dy;
    if (x < window_first_x()) x = window_first_x();
    if (x > window_last_x()) x = window_last_x();
    if (y < window_first_y()) y = window_first_y();
    if (y > window_last_y()) y = window_last_y();
    hotspot[0] = static_cast<int16_t>(x);
    hotspot[1] = static_cast<int16_t>(y);
    draw_curs(hotspot[0], hotspot[1]);
}

void verifydone(int16_t* done) {
    setmode(MODE_TEXT);
    xy_putstr(5, 31, "Quit and return to DOS <Y/N>", ATTR_NORMAL);
    if (ask_two('Y', 'N')) platform_exit(0);
    *done = 0;
}

void restore_screen_query() {
    setmode(MODE_TEXT);
    xy_putstr(14, 10, "Clear old image and choose new size<y/n>? ", ATTR_NORMAL);
    clearbox = ask_two('Y', 'N') ? 1 : 0;
    if (clearbox) set_drawn(false);   // the picture is given up
}

// Why a library does not take the picture: said on the text screen, then any key.
void report_not_added(const std::string& text) {
    xy_putstr(14, 10, (text + "  Press any key.").c_str(), ATTR_REVERSE);
    bell();
    egetcnb();
}

// Appends the picture to the library `name`, or says why not.
void append_picture(const char* name) {
    // The pictures there first: a missing library holds none.
    int pictures = 0;
    bool read_well = true;
    const int in = dos_open(name, "rb");
    if (in >= 0) {
        pictures = count_records(in);
        read_well = dos_close(in) == 0;
    }
    if (read_well && pictures == LIBRARY_DAMAGED) {
        report_not_added(std::string("The library ") + name + " is damaged: nothing is added.");
        return;
    }
    if (read_well && pictures >= LIBRARY_MAX_PICTURES) {
        report_not_added(std::string("The library ") + name + " is full (" + std::to_string(LIBRARY_MAX_PICTURES) +
                         " pictures).");
        return;
    }
    // The library is appended to a copy that replaces it only when whole.
    const int f = read_well ? dos_open(name, "ab") : -1;
    bool written = f >= 0 && write_record(f, drawmode, screen_buf);
    if (f >= 0) written = dos_close(f) == 0 && written;
    if (!written) {
        report_not_added(std::string("Unable to add the picture to ") + name + ".");
        return;
    }
    set_drawn(false);
}

void savefile() {
    save_screen();
    setmode(MODE_TEXT);
    xy_putstr(2, 10, "Enter letter of picture file to save in: ", ATTR_NORMAL);
    for (int i = 0; i < LIBRARY_CATEGORIES; ++i) xy_putstr(4 + i, 10, library_categories[i].menu_text, ATTR_NORMAL);
    for (;;) {
        const int key = egetcnb();
        if (key == 27) break;
        const int upper = key >= 'a' && key <= 'z' ? key - 32 : key;
        if (upper < 'A' || upper >= 'A' + LIBRARY_CATEGORIES) {
            bell();
            continue;
        }
        const library_category& c = library_categories[upper - 'A'];
        append_picture(default_mode == MODE_CGA ? c.cga_file : c.ega_file);
        break;
    }
    restore_screen_query();
}

// The drawing screen's keys; true when a new outer cycle is asked for.
bool act(int key) {
    static const char high_colours[] = ")!@#$%";   // colours 10..15
    if (key >= '0' && key <= '3') {
        setcolor(key - '0');
    } else if (key >= '4' && key <= '9') {
        if (default_mode == MODE_EGA)
            setcolor(key - '0');
        else
            bell();
    } else if (key > 0 && key < 128 && std::strchr(high_colours, key)) {
        if (default_mode == MODE_EGA)
            setcolor(10 + static_cast<int>(std::strchr(high_colours, key) - high_colours));
        else
            bell();
    } else if ((key >= 'a' && key <= 'z') || (key >= 'A' && key <= 'Z')) {
        loadpattern((key | 0x20) - 'a');
    } else {
        switch (key) {
        case '.': pointplot(); break;
        case '-': drawline(); break;
        case ';': dotline(); break;
        case ']': wide_dotline(); break;
        case KEY_UP: move_pen(0, -1); break;
        case KEY_DOWN: move_pen(0, 1); break;
        case KEY_LEFT: move_pen(-1, 0); break;
        case KEY_RIGHT: move_pen(1, 0); break;
        case KEY_HOME: move_pen(-1, -1); break;
        case KEY_PGUP: move_pen(1, -1); break;
        case KEY_END: move_pen(-1, 1); break;
        case KEY_PGDN: move_pen(1, 1); break;
        case KEY_TAB:
            draw_curs(hotspot[0], hotspot[1]);
            savefile();
            return true;
        case KEY_ESC: {
            draw_curs(hotspot[0], hotspot[1]);
            save_screen();
            int16_t done = 1;
            verifydone(&done);
            restore_screen_query();
            return true;
        }
        default: break;
        }
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    platform_start(argc, argv, "pixsmith");
    graphics_mode = &default_mode;
    platform_on_close(ask_before_closing);
    title_page();
    for (;;) {
        if (clearbox) set_draw_params();
        set_screen();
        while (!act(egetcnb())) {
        }
    }
}
