// pixedit: reviews one picture library of the current directory picture by
// picture in the picture window of the graphics screen. Space keeps the
// picture, Tab drops it; the pictures kept form the new library, and the
// library as it was stays beside it as NAME.bak. Pixels are copied as they
// are shown, never changed. Keyboard only.
//
// NAME.pic is there at every moment, the old library or the new one: NAME.bak
// is made as a copy of it, and the new library, written beside it, takes its
// place by a rename only when it is whole. A program killed at any moment
// leaves NAME.pic whole (and the next start removes its temporary files).
#include "g2/g2.h"
#include "io/io.h"
#include "piclib/piclib.h"
#include "platform/dos_file.h"
#include "platform/platform.h"

#include <algorithm>
#include <cstdint>
#include <string>

namespace {

uint8_t default_mode = MODE_CGA;   // or MODE_EGA
int open_file = 0;          // 1 while a library is being reviewed
int fp0 = -1;               // NAME.bak, read
int fp1 = -1;               // the new NAME.pic, written
std::string library_name;   // NAME of the library under review

constexpr unsigned SOLID = 65535;

void bell() { putcnb(BELL); }

// Reads keys until one of the two letters (either case); true for the first.
bool ask_two(char first, char second) {
    for (;;) {
        const int key = egetcnb();
        if (key == first || key == first + 32) return true;
        if (key == second || key == second + 32) return false;
        bell();
    }
}

void title_page() {
    clear_screen();
    xy_putstr(10, 30, "Pixelsmith Editor     V 1.00", ATTR_NORMAL);
    xy_putstr(12, 33, "Tolvane Software", ATTR_NORMAL);
    egetcnb();
    clear_screen();
}

void set_file_params() {
    clear_screen();
    xy_putstr(5, 31, "Select Graphics Configuration", ATTR_NORMAL);
    xy_putstr(7, 26, "A) CGA", ATTR_REVERSE);
    xy_putstr(7, 53, "B) EGA", ATTR_REVERSE);
    default_mode = ask_two('A', 'B') ? MODE_CGA : MODE_EGA;
}

void verifydone(int* done) {
    setmode(MODE_TEXT);
    xy_putstr(5, 31, "Quit and return to DOS <Y/N>", ATTR_NORMAL);
    if (ask_two('Y', 'N')) platform_exit(0);
    *done = 0;
}

// Closes the library. The new NAME.pic takes its place only when NAME.bak
// was read without a read error (a bad read looks like the end of the
// library, and would drop the pictures after it) and the new file was
// written whole. Otherwise the new file is dropped, NAME.pic stays the
// library as it was, and the user is told.
void close_library() {
    const bool read_well = dos_close(fp0) == 0;
    bool written = false;
    if (read_well)
        written = dos_close(fp1) == 0;
    else
        dos_abandon(fp1);
    fp0 = fp1 = -1;
    open_file = 0;
    if (written) return;
    const std::string text = std::string(read_well ? "Unable to write the file: " : "Unable to read the file: ") +
                             "the library is as it was.";
    setmode(MODE_TEXT);
    xy_putstr(12, std::min(20, 80 - static_cast<int>(text.size())), text.c_str(), ATTR_NORMAL);
    egetcnb();
}

// Run when the program ends while a library is under review (the window is
// closed, or the input script ends): the unfinished new library is dropped,
// so NAME.pic stays the library as it was, and its copy NAME.bak goes, as if
// the review had never begun.
void restore_library_at_exit() {
    if (!open_file) return;
    dos_close(fp0);
    dos_abandon(fp1);
    fp0 = fp1 = -1;
    dos_delete((library_name + ".bak").c_str());
}

// Makes `to` a copy of `from`; the copy takes its place only when whole, so
// an older `to` stays as it was when the copy fails. True when copied.
bool copy_file(const std::string& from, const std::string& to) {
    const int in = dos_open(from.c_str(), "rb");
    if (in < 0) return false;
    const int out = dos_open(to.c_str(), "wb");
    bool copied = out >= 0;
    uint8_t buf[4096];
    for (size_t n = sizeof buf; copied && n == sizeof buf;) {
        n = dos_read(in, buf, sizeof buf);
        copied = dos_write(out, buf, n) == n;
    }
    copied = dos_close(in) == 0 && copied;
    if (out < 0) return false;
    if (!copied) {
        dos_abandon(out);
        return false;
    }
    return dos_close(out) == 0;
}

// Makes NAME.bak a copy of NAME.pic and opens it for reading as fp0, then
// starts the new NAME.pic as fp1 (written beside the library until it is
// closed). 1 when both are open; 0 when the library is missing or any step
// fails. NAME.pic itself is never moved or changed here.
int open_library(const std::string& name) {
    const std::string pic = name + ".pic", bak = name + ".bak";
    const int probe = dos_open(pic.c_str(), "rb");
    if (probe < 0) return 0;
    dos_close(probe);
    dos_delete(bak.c_str());
    if (!copy_file(pic, bak)) return 0;
    fp0 = dos_open(bak.c_str(), "rb");
    if (fp0 >= 0) fp1 = dos_open(pic.c_str(), "wb");
    if (fp0 >= 0 && fp1 >= 0) return 1;
    if (fp0 >= 0) dos_close(fp0);
    fp0 = fp1 = -1;
    return 0;
}

void getdrawfile() {
    if (open_file) close_library();
    setmode(MODE_TEXT);
    xy_putstr(2, 10, "Enter letter of picture file to review: ", ATTR_NORMAL);
    for (int i = 0; i < LIBRARY_CATEGORIES; ++i) xy_putstr(4 + i, 10, library_categories[i].menu_text, ATTR_NORMAL);
    int found = 0, cancelled = 0;
    for (;;) {
        const int key = egetcnb();
        if (key == KEY_ESC) {
            cancelled = 1;
            int done = 1;
            verifydone(&done);
            break;
        }
        const int upper = key >= 'a' && key <= 'z' ? key - 32 : key;
        if (upper < 'A' || upper >= 'A' + LIBRARY_CATEGORIES) {
            bell();
            continue;
        }
        const library_category& c = library_categories[upper - 'A'];
        std::string name = default_mode == MODE_CGA ? c.cga_file : c.ega_file;
        name.erase(name.rfind('.'));
        found = open_library(name);
        library_name = name;
        break;
    }
    if (!found && !cancelled) {
        setmode(MODE_TEXT);
        xy_putstr(12, 33, "Unable to Open File", ATTR_NORMAL);
        egetcnb();
    }
    open_file = found;
}

// The next record of fp0 into drawmode and screen_buf; 0 at the end of the
// library, which a damaged record makes too.
int getimage() {
    setmode(default_mode);
    return read_record(fp0, &drawmode, screen_buf) == RECORD_READ ? 1 : 0;
}

void putimage() {
    save_screen();
    setmode(MODE_TEXT);
    xy_putstr(12, 33, "Just a sec...", ATTR_NORMAL);
    write_record(fp1, drawmode, screen_buf);
    setmode(default_mode);
}

void set_screen() {
    setmode(default_mode);
    const int x0 = 67 - 8 * drawmode, y0 = 92 - 8 * drawmode;
    const int x1 = 84 + 8 * drawmode, y1 = 109 + 8 * drawmode;
    line(x0, y0, x1, y0, 1, SOLID, 0, 1);
    line(x0, y1, x1, y1, 1, SOLID, 0, 1);
    line(x0, y0, x0, y1, 1, SOLID, 0, 1);
    line(x1, y0, x1, y1, 1, SOLID, 0, 1);
}

void finish_library() {
    close_library();
    setmode(MODE_TEXT);
    xy_putstr(12, 33, "Done with file", ATTR_NORMAL);
    egetcnb();
}

// Shows the next picture, or ends the library when there is none.
void next_image() {
    if (getimage()) {
        set_screen();
        restore_screen();
    } else {
        finish_library();
    }
}

}  // namespace

int main(int argc, char** argv) {
    platform_start(argc, argv, "pixedit");
    platform_on_exit(restore_library_at_exit);
    graphics_mode = &default_mode;
    title_page();
    for (;;) {
        if (!open_file) {
            set_file_params();
            getdrawfile();
            if (open_file) next_image();
        }
        if (!open_file) continue;
        switch (egetcnb()) {
        case KEY_SPACE:
            putimage();
            next_image();
            break;
        case KEY_TAB:
            next_image();
            break;
        case KEY_ESC: {
            close_library();
            int done = 1;
            verifydone(&done);
            break;
        }
        default: break;
        }
    }
}
