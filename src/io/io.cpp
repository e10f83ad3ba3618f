// Keyboard input: key codes, echoing input, the line editor and the number reader.
#include "io.h"

#include "g2/g2.h"
#include "platform/keyboard.h"

// Turns console bytes into key codes and builds on them the reading of single keys, names and
// numbers. egetcnb joins the two bytes of an extended key, egetchar adds the echo and the rubbing
// out on the screen, and egetstr and kbdi keep their own text or value in step with the keys it
// returns.
bool io_layrun_flavour = false;

namespace {

// kbdi refuses numbers above this, like a letter, rather than let them wrap.
constexpr long KBDI_MAX = 65535;

bool is_digit(int k) { return k >= '0' && k <= '9'; }

}  // namespace

int getcnb() { return dos_wait_input(); }

void putcnb(int ch) { dos_direct_output(ch); }

int egetcnb() {
    int c = getcnb();
    if (c != 0) return c;
    // An extended key arrives as 0 and then its scan code: 0 and 72 give 328, KEY_UP. A scan code
    // of 3 gives plain 0 instead.
    int scan = getcnb();
    return scan == 3 ? 0 : 256 + scan;
}

int egetchar(int startcol) {
    int key = egetcnb();
    if (key == KEY_ENTER || key >= 256) return key;
    if (key == KEY_BACKSPACE) {
        int row = 0, col = 0;
        getcurs(&row, &col, 0);
        if (col > startcol) {
            xy_putch(row, col - 1, ' ', ATTR_NORMAL);
            // Writing the space moved the cursor on, so it is put back on the blanked cell.
            setcurs(row, col - 1, 0);
        } else {
            putcnb(BELL);
        }
        return key;
    }
    bios_putch(key, ATTR_NORMAL);
    return key;
}

int egetstr(int startcol, char* strn, int strn_len) {
    strn[0] = 0;
    if (strn_len < 1) return 1;
    int key;
    do {
        key = egetchar(startcol);
    } while (key == ' ' || key == KEY_TAB);
    int count = 0;
    while (count < strn_len && key != KEY_ENTER) {
        if (key == KEY_ESC) {
            strn[0] = 0;
            return 0;
        }
        if (key == KEY_BACKSPACE) {
            if (count > 0) --count;
        } else if (key < 256) {  // extended keys are not part of a name
            strn[count++] = static_cast<char>(key);
        }
        if (count < strn_len) key = egetchar(startcol);
    }
    if (count == 0) {
        if (strn_len >= 2) {
            strn[0] = 13;
            strn[1] = 0;
        }
        return 1;
    }
    // A full buffer gives up its last character to the NUL: with strn_len 4, the fourth character
    // ends the input without Enter and ABCD is kept as ABC.
    if (count == strn_len) --count;
    strn[count] = 0;
    return 1;
}

int kbdi(int r, int c) {
    for (;;) {
        setcurs(r, c, 0);
        for (int i = 0; i < 80 - c; ++i) bios_putch(' ', ATTR_NORMAL);
        // Blanking through column 79 wrapped the cursor to another row, so it is set again.
        setcurs(r, c, 0);
        int key;
        for (;;) {
            key = egetchar(c);
            if (key == 10) {
                setcurs(r, c, 0);
                continue;
            }
            if (key != ' ' && key != KEY_TAB) break;
        }
        if (key == KEY_ESC && io_layrun_flavour) return -1;
        if (!is_digit(key)) continue;
        long value = key - '0';
        bool refused = false;
        for (;;) {
            key = egetchar(c);
            if (!is_digit(key)) break;
            value = value * 10 + (key - '0');
            // Tested after each digit, so value cannot overflow: 6553 followed by 6 makes 65536,
            // and the field is blanked and read afresh.
            if (value > KBDI_MAX) {
                refused = true;
                break;
            }
        }
        if (refused) continue;
        if (key == ' ' || key == KEY_TAB || key == 10 || key == KEY_ENTER) return static_cast<int>(value);
        if (key == KEY_ESC && io_layrun_flavour) return -1;
    }
}

int kbhit() {
    if (!bios_key_available()) return 0;
    return io_layrun_flavour ? -1 : 1;
}
