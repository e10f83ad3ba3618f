// The emulated PC: video memory, keyboard buffer, mouse driver and speaker,
// shared by both back ends, and the start-up that picks the back end.
#include "backend.h"
#include "dos_drives.h"
#include "host_signals.h"
#include "keyboard.h"
#include "mouse.h"
#include "platform.h"
#include "printer_destination.h"
#include "speaker.h"
#include "video.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>

namespace {

backend* the_backend = nullptr;
platform_options options;
bool no_samples = false;      // --no-samples: layrun never offers its sample files
void (*exit_routine)() = nullptr;   // platform_on_exit

// ---- video memory ----
struct text_cell {
    uint8_t ch = 32;
    uint8_t attr = 7;
};
std::array<text_cell, TEXT_COLS * TEXT_ROWS> text_cells;
std::array<uint8_t, CGA_BYTES> cga_memory{};
std::array<std::array<uint8_t, EGA_PLANE_BYTES>, 4> ega_planes{};
int video_mode = 3;
int cursor_row = 0;
int cursor_col = 0;
// Counts the calls that may change the mode, the cursor or video memory
// (the memory's address handed out counts as one): the screen compared
// with what was seen is only compared again when this has moved.
uint64_t video_touches = 0;

bool is_text_mode(int mode) { return mode <= 3 || mode == 7; }

// What the screen showed when machine_screen_changed last looked.
struct screen_seen {
    uint64_t touches = UINT64_MAX;   // video_touches when this was taken
    int mode = -1;
    int cursor_row = -1, cursor_col = -1;
    bool pointer = false;
    int pointer_x = -1, pointer_y = -1;
    std::array<text_cell, TEXT_COLS * TEXT_ROWS> text{};
    std::array<uint8_t, CGA_BYTES> cga{};
    std::array<std::array<uint8_t, EGA_PLANE_BYTES>, 4> ega{};
};
screen_seen seen;

// What the program did since its previous poll for input. Output that leaves
// no mark in video memory (a file, the printer port, the speaker, a pause) is
// counted where it happens; video memory, which the program writes directly,
// is compared with what it held at that poll.
uint64_t work_done = 0;
uint64_t work_at_poll = 0;
screen_seen at_poll;

// Compares `now` with `was` and copies it there; true when they differed.
template <typename T>
bool take_if_changed(T& was, const T& now) {
    if (std::memcmp(&was, &now, sizeof now) == 0) return false;
    std::memcpy(&was, &now, sizeof now);
    return true;
}

// ---- keyboard buffer ----
std::deque<int> key_buffer;   // key codes
int pending_scan = -1;        // second byte of an extended key already half read

// ---- mouse driver ----
struct mouse_state {
    int show_count = -1;      // pointer shown when 0
    int x = 320, y = 100;
    int buttons = 0;
    int presses[2] = {0, 0};
    int releases[2] = {0, 0};
    int press_x[2] = {0, 0}, press_y[2] = {0, 0};
    int release_x[2] = {0, 0}, release_y[2] = {0, 0};
    int mickeys_x = 0, mickeys_y = 0;
    double frac_x = 0, frac_y = 0;
    int ratio_x = 8, ratio_y = 16;   // mickeys per 8 pixels
    int event_mask = 0;
    bool moved = false;       // the pointer moved since the event routine was last called
    mouse_event_routine routine = nullptr;
    bool in_use = false;
};
mouse_state mouse;

void usage(FILE* to, const char* program) {
    std::fprintf(to,
                 "usage: %s [--headless] [--script FILE] [--scale N] [--fullscreen] [--no-mouse]\n"
                 "          [--sound-log FILE] [--drive X=DIR]... [--printer DEST] [--no-samples]\n"
                 "          [--help]\n"
                 "  --headless        no window and no sound; input from --script, virtual time\n"
                 "  --script FILE     input events, one a line (key, type, mouse, wait, dump); in the\n"
                 "                    window they are played in real time, the window's own keys\n"
                 "                    and mouse unread\n"
                 "  --scale N         window scale: N times 320 x 240 (1..16), lowered to fit the screen\n"
                 "  --fullscreen      start in full screen (Alt+Enter toggles)\n"
                 "  --no-mouse        behave as if no mouse driver were installed\n"
                 "  --sound-log FILE  headless: write every tone and bell to FILE\n"
                 "  --drive X=DIR     DOS drive X is the host folder DIR (repeatable); without it\n"
                 "                    A:, B: and C: are the current folder\n"
                 "  --printer DEST    print jobs go to the file DEST, each afresh, with a picture of\n"
                 "                    the page in DEST.png; \"|COMMAND ARGS...\" pipes them to\n"
                 "                    COMMAND, no shell between; without it each job is a new\n"
                 "                    layrun-print-N.prn (and .png) in the current folder\n"
                 "  --no-samples      installed layrun: never offer to copy the sample files into\n"
                 "                    the folder (the picture tools take it and ignore it)\n"
                 "  --help            show this text\n",
                 program);
}

[[noreturn]] void option_error(const char* program, const std::string& message) {
    std::fprintf(stderr, "%s: %s (try --help)\n", program, message.c_str());
    std::exit(2);
}

bool parse_int(const char* s, int* out) {
    char* end = nullptr;
    long v = std::strtol(s, &end, 10);
    if (end == s || *end != 0 || v < -100000000 || v > 100000000) return false;
    *out = static_cast<int>(v);
    return true;
}

void clear_text_cells() {
    for (auto& c : text_cells) c = text_cell{};
}

void scroll_text_up() {
    std::memmove(&text_cells[0], &text_cells[TEXT_COLS], sizeof(text_cell) * TEXT_COLS * (TEXT_ROWS - 1));
    for (int c = 0; c < TEXT_COLS; ++c) text_cells[(TEXT_ROWS - 1) * TEXT_COLS + c] = text_cell{};
}

// The driver calls the event routine for pointer movement only while the
// program is at one of its input steps (its polls, its waits for a key, its
// pauses), never from inside a driver call, so that the routine never runs
// in the middle of the program's own drawing. Within an input step it is
// called at each movement, with the pointer where that movement put it; a
// movement while the routine runs is reported when it returns.
bool at_input_step = false;
bool in_event_routine = false;

void call_event_routine() {
    while (mouse.moved && !in_event_routine) {
        mouse.moved = false;
        if (!mouse.routine || !(mouse.event_mask & 1)) return;
        in_event_routine = true;
        mouse.routine(mouse.buttons, mouse.x, mouse.y);
        in_event_routine = false;
    }
}

// A signal that asks the program to end is carried out here, between the
// program's own steps, where a closed window is too.
// `pacing`: a pause to an absolute deadline (backend::pace_until).
void input_step(int64_t until_ms, bool wake_on_key, bool pacing = false) {
    at_input_step = true;
    if (pacing)
        the_backend->pace_until(until_ms);
    else
        the_backend->wait(until_ms, wake_on_key);
    at_input_step = false;
    host_signals_end_if_caught();
    call_event_routine();
}

void poll_once() {
    the_backend->input_wanted();
    const bool worked = machine_worked_since_poll();
    at_input_step = true;
    the_backend->idle_poll(worked);
    at_input_step = false;
    host_signals_end_if_caught();
    call_event_routine();
}

}  // namespace

// ---------------------------------------------------------------- start-up

void platform_start(int argc, char** argv, const char* program) {
    delete the_backend;
    the_backend = nullptr;
    options = platform_options{};
    options.program = program;
    no_samples = false;
    exit_routine = nullptr;
    key_buffer.clear();
    pending_scan = -1;
    mouse = mouse_state{};
    at_input_step = false;
    in_event_routine = false;
    video_set_mode(3);
    seen = screen_seen{};
    at_poll = screen_seen{};
    host_signals_catch();
    dos_files_start();
    printer_start();
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&](const char* name) -> const char* {
            if (i + 1 >= argc) option_error(program, std::string(name) + " needs a value");
            return argv[++i];
        };
        if (a == "--headless") {
            options.headless = true;
        } else if (a == "--script") {
            options.script = value("--script");
        } else if (a == "--scale") {
            const char* v = value("--scale");
            if (!parse_int(v, &options.scale) || options.scale < 1 || options.scale > 16)
                option_error(program, std::string("--scale wants a whole number from 1 to 16, not '") + v + "'");
        } else if (a == "--fullscreen") {
            options.fullscreen = true;
        } else if (a == "--no-mouse") {
            options.no_mouse = true;
        } else if (a == "--sound-log") {
            options.sound_log = value("--sound-log");
        } else if (a == "--drive") {
            std::string why;
            if (!dos_map_drive(value("--drive"), &why)) option_error(program, why);
        } else if (a == "--printer") {
            std::string why;
            if (!printer_set_destination(value("--printer"), &why)) option_error(program, why);
        } else if (a == "--no-samples") {
            no_samples = true;
        } else if (a == "--help" || a == "-h") {
            usage(stdout, program);
            std::exit(0);
        } else {
            option_error(program, "unknown option '" + a + "'");
        }
    }
    if (options.headless && options.script.empty())
        option_error(program, "--headless needs --script FILE: without a window the script is the only input");
    if (!options.sound_log.empty() && !options.headless)
        option_error(program, "--sound-log needs --headless");
#ifdef __EMSCRIPTEN__
    // In the browser the page's canvas is the window.
    the_backend = options.headless ? make_headless_backend(options) : make_web_backend(options);
#else
    the_backend = options.headless ? make_headless_backend(options) : make_window_backend(options);
#endif
    if (!the_backend) std::exit(1);
}

void (*platform_exit_hook)(int status) = nullptr;

void platform_on_exit(void (*routine)()) { exit_routine = routine; }

void platform_exit(int status) {
    if (auto routine = exit_routine) {
        exit_routine = nullptr;   // once, even if the routine itself ends the process
        routine();
    }
    dos_files_end();
    printer_end();
    std::fflush(stdout);
    if (the_backend) the_backend->shutdown();
    if (platform_exit_hook) {
        platform_exit_hook(status);
        std::abort();  // the hook must not return
    }
    std::exit(status);
}

int64_t program_time_ms() { return the_backend->program_clock_ms(); }

void pause_ms(int ms) {
    machine_note_work();
    if (ms > 0) input_step(the_backend->now_ms() + ms, false);
}

void pause_for_key_ms(int ms) {
    machine_note_work();
    if (ms > 0 && !machine_key_waiting()) input_step(the_backend->now_ms() + ms, true);
}

void pause_until_ms(int64_t deadline_ms) {
    machine_note_work();
    if (deadline_ms > the_backend->now_ms()) input_step(deadline_ms, false, true);
}

void present_for_ms(int ms) {
    machine_note_work();
    if (ms > 0) the_backend->present_for(ms);
}

void poll_deadline_ms(int64_t deadline_ms) { the_backend->poll_deadline(deadline_ms); }

bool platform_mouse_absent() { return options.no_mouse; }

bool platform_may_offer_samples() { return !options.headless && !no_samples; }

// ---------------------------------------------------------------- video

void video_set_mode(int mode) {
    ++video_touches;
    video_mode = mode & 0x7F;
    clear_text_cells();
    cga_memory.fill(0);
    for (auto& p : ega_planes) p.fill(0);
    cursor_row = 0;
    cursor_col = 0;
}

int video_get_mode() { return video_mode; }

void video_set_cursor(int row, int col) {
    ++video_touches;
    cursor_row = row & 0xFF;
    cursor_col = col & 0xFF;
}

void video_get_cursor(int* row, int* col) {
    *row = cursor_row;
    *col = cursor_col;
}

void video_write_char(uint8_t ch, uint8_t attr) {
    ++video_touches;
    if (!is_text_mode(video_mode)) return;
    if (cursor_row >= TEXT_ROWS || cursor_col >= TEXT_COLS) return;
    text_cells[cursor_row * TEXT_COLS + cursor_col] = text_cell{ch, attr};
}

void video_teletype(uint8_t ch) {
    if (ch == 7) {
        speaker_bell();
        return;
    }
    if (!is_text_mode(video_mode)) return;
    ++video_touches;
    if (cursor_row >= TEXT_ROWS) cursor_row = TEXT_ROWS - 1;
    if (cursor_col >= TEXT_COLS) cursor_col = TEXT_COLS - 1;
    switch (ch) {
    case 13: cursor_col = 0; return;
    case 8: if (cursor_col > 0) --cursor_col; return;
    case 10: cursor_col = 0; break;
    default:
        text_cells[cursor_row * TEXT_COLS + cursor_col].ch = ch;
        if (++cursor_col < TEXT_COLS) return;
        cursor_col = 0;
        break;
    }
    if (++cursor_row >= TEXT_ROWS) {
        scroll_text_up();
        cursor_row = TEXT_ROWS - 1;
    }
}

uint8_t video_text_char(int row, int col) { return text_cells[row * TEXT_COLS + col].ch; }
uint8_t video_text_attr(int row, int col) { return text_cells[row * TEXT_COLS + col].attr; }

uint8_t* video_cga_memory() {
    ++video_touches;
    return cga_memory.data();
}

uint8_t* video_ega_plane(int plane) {
    ++video_touches;
    return ega_planes[plane & 3].data();
}

const uint8_t* video_cga_view() { return cga_memory.data(); }
const uint8_t* video_ega_plane_view(int plane) { return ega_planes[plane & 3].data(); }

void video_ega_write_pixel(int x, int y, uint8_t value) {
    ++video_touches;
    if (x < 0 || x >= SCREEN_W || y < 0 || y >= SCREEN_H) return;
    int offset = y * 40 + x / 8;
    uint8_t mask = static_cast<uint8_t>(0x80 >> (x % 8));
    bool xor_mode = value & 0x80;
    for (int p = 0; p < 4; ++p) {
        bool bit = (value >> p) & 1;
        uint8_t& b = ega_planes[p][offset];
        if (xor_mode) {
            if (bit) b ^= mask;
        } else {
            b = bit ? (b | mask) : (b & ~mask);
        }
    }
}

uint8_t video_ega_read_pixel(int x, int y) {
    if (x < 0 || x >= SCREEN_W || y < 0 || y >= SCREEN_H) return 0;
    int offset = y * 40 + x / 8;
    uint8_t mask = static_cast<uint8_t>(0x80 >> (x % 8));
    uint8_t v = 0;
    for (int p = 0; p < 4; ++p)
        if (ega_planes[p][offset] & mask) v |= static_cast<uint8_t>(1 << p);
    return v;
}

uint8_t video_pixel(int x, int y) {
    if (x < 0 || x >= SCREEN_W || y < 0 || y >= SCREEN_H) return 0;
    if (video_mode == 13) return video_ega_read_pixel(x, y);
    if (video_mode == 4 || video_mode == 5) {
        int offset = (y / 2) * 80 + x / 4 + ((y & 1) ? 8192 : 0);
        return (cga_memory[offset] >> ((3 - (x % 4)) * 2)) & 3;
    }
    return 0;
}

// The mode, the text cursor and the displayed memory against `was`, which
// takes them; true when they differed.
bool video_differs(screen_seen& was) {
    if (was.touches == video_touches) return false;
    was.touches = video_touches;
    bool changed = false;
    if (was.mode != video_mode) {
        was.mode = video_mode;
        changed = true;
    }
    if (is_text_mode(video_mode)) {
        if (was.cursor_row != cursor_row || was.cursor_col != cursor_col) {
            was.cursor_row = cursor_row;
            was.cursor_col = cursor_col;
            changed = true;
        }
        changed |= take_if_changed(was.text, text_cells);
    } else if (video_mode == 13) {
        changed |= take_if_changed(was.ega, ega_planes);
    } else {
        changed |= take_if_changed(was.cga, cga_memory);
    }
    return changed;
}

// The driver's pointer as the picture shows it: whether it is shown, and
// where: the cell in a text mode, the pixel in a graphics mode, or nowhere
// when the host draws a graphics mode's pointer (-1).
struct pointer_shown {
    bool visible;
    int x, y;
};

pointer_shown pointer_in_picture(bool graphics_pointer) {
    if (!(mouse.in_use && mouse.show_count >= 0)) return {false, -1, -1};
    if (is_text_mode(video_mode)) return {true, mouse.x / 8, mouse.y / 8};
    if (!graphics_pointer) return {true, -1, -1};
    return {true, mouse.x, mouse.y};
}

bool pointer_differs(const screen_seen& was, const pointer_shown& p) {
    return p.visible != was.pointer || p.x != was.pointer_x || p.y != was.pointer_y;
}

bool machine_screen_may_differ(bool graphics_pointer) {
    return seen.touches != video_touches || pointer_differs(seen, pointer_in_picture(graphics_pointer));
}

bool machine_screen_changed(bool graphics_pointer) {
    const pointer_shown p = pointer_in_picture(graphics_pointer);
    const bool changed = pointer_differs(seen, p);
    seen.pointer = p.visible;
    seen.pointer_x = p.x;
    seen.pointer_y = p.y;
    return video_differs(seen) || changed;
}

void machine_note_work() { ++work_done; }

void machine_announce(const std::string& text) {
    if (the_backend) the_backend->announce(text);
}

bool machine_worked_since_poll() {
    // Work counted is work enough: the memory need not be compared (a run's
    // tick pauses before every poll). What the memory holds is then compared
    // at the next poll without counted work, against what it held before.
    if (work_done != work_at_poll) {
        work_at_poll = work_done;
        return true;
    }
    return video_differs(at_poll);
}

// ---------------------------------------------------------------- keyboard

void machine_push_key(int code) {
    if (code > 0 && code <= 0xFFFF) key_buffer.push_back(code);
}

bool machine_key_waiting() { return pending_scan >= 0 || !key_buffer.empty(); }

static int take_byte() {
    if (pending_scan >= 0) {
        int b = pending_scan;
        pending_scan = -1;
        return b;
    }
    int code = key_buffer.front();
    key_buffer.pop_front();
    if (code >= 256) {
        pending_scan = code - 256;
        return 0;
    }
    return code;
}

int dos_direct_input() {
    if (!machine_key_waiting()) input_step(the_backend->now_ms(), true);
    if (machine_key_waiting()) return take_byte();
    poll_once();
    return -1;
}

int dos_wait_input() {
    while (!machine_key_waiting()) {
        the_backend->input_wanted();
        input_step(WAIT_FOREVER, true);
    }
    return take_byte();
}

bool bios_key_available() {
    if (!machine_key_waiting()) input_step(the_backend->now_ms(), true);
    if (machine_key_waiting()) return true;
    poll_once();
    return false;
}

void dos_direct_output(int ch) { video_teletype(static_cast<uint8_t>(ch)); }

void dos_write_stdout(const char* text) {
    for (; *text; ++text) video_teletype(static_cast<uint8_t>(*text));
}

// ---------------------------------------------------------------- speaker

void speaker_play(unsigned divisor, int duration_ms) {
    machine_note_work();
    the_backend->tone_on(divisor & 0xFFFF);
    pause_ms(duration_ms);
    the_backend->tone_off();
}

void speaker_bell() {
    machine_note_work();
    the_backend->bell();
}

// ---------------------------------------------------------------- mouse

bool mouse_driver_present() { return !options.no_mouse; }

void machine_mouse_set_position(int x, int y) {
    int nx = std::clamp(x, 0, 639);
    int ny = std::clamp(y, 0, 199);
    bool moved = nx != mouse.x || ny != mouse.y;
    mouse.x = nx;
    mouse.y = ny;
    if (!moved) return;
    mouse.moved = true;
    if (at_input_step) call_event_routine();
}

void machine_mouse_add_mickeys(int mx, int my) {
    mouse.mickeys_x += mx;
    mouse.mickeys_y += my;
}

void machine_mouse_motion_pixels(double dx, double dy) {
    mouse.frac_x += dx * mouse.ratio_x / 8.0;
    mouse.frac_y += dy * mouse.ratio_y / 8.0;
    int mx = static_cast<int>(mouse.frac_x);
    int my = static_cast<int>(mouse.frac_y);
    mouse.frac_x -= mx;
    mouse.frac_y -= my;
    machine_mouse_add_mickeys(mx, my);
}

void machine_mouse_button(int button, bool down) {
    if (button < 0 || button > 1) return;
    int bit = 1 << button;
    if (down == ((mouse.buttons & bit) != 0)) return;
    if (down) {
        mouse.buttons |= bit;
        ++mouse.presses[button];
        mouse.press_x[button] = mouse.x;
        mouse.press_y[button] = mouse.y;
    } else {
        mouse.buttons &= ~bit;
        ++mouse.releases[button];
        mouse.release_x[button] = mouse.x;
        mouse.release_y[button] = mouse.y;
    }
}

bool machine_mouse_pointer_visible() { return mouse.show_count >= 0; }
void machine_mouse_ratio(int* horizontal, int* vertical) {
    *horizontal = mouse.ratio_x;
    *vertical = mouse.ratio_y;
}
void machine_mouse_position(int* x, int* y) {
    *x = mouse.x;
    *y = mouse.y;
}
bool machine_mouse_in_use() { return mouse.in_use; }
int machine_mouse_buttons() { return mouse.buttons; }

void mouse_set_event_routine(int mask, mouse_event_routine routine) {
    mouse.event_mask = routine ? mask : 0;
    mouse.routine = mask ? routine : nullptr;
    mouse.moved = false;   // only movements after the routine is installed
}

void mouse_driver_call(int* ax, int* bx, int* cx, int* dx) {
    if (options.no_mouse) return;
    // Give the back end the chance to bring in host motion and clicks first.
    the_backend->wait(the_backend->now_ms(), false);
    int function = *ax & 0xFFFF;
    if (function == 3 || function == 5 || function == 6 || function == 11) the_backend->mouse_read();
    switch (function) {
    case 0: {
        int buttons = mouse.buttons;
        mouse = mouse_state{};
        mouse.buttons = buttons;  // a button held through the reset stays down
        mouse.in_use = true;
        the_backend->mouse_reset();
        *ax = -1;
        *bx = 2;
        break;
    }
    case 1:
        if (mouse.show_count < 0) ++mouse.show_count;
        break;
    case 2:
        --mouse.show_count;
        break;
    case 3:
        *bx = mouse.buttons;
        *cx = mouse.x;
        *dx = mouse.y;
        break;
    case 5:
    case 6: {
        int b = *bx & 1;
        bool press = (*ax & 0xFFFF) == 5;
        *ax = mouse.buttons;
        int& count = press ? mouse.presses[b] : mouse.releases[b];
        *bx = count;
        *cx = press ? mouse.press_x[b] : mouse.release_x[b];
        *dx = press ? mouse.press_y[b] : mouse.release_y[b];
        count = 0;
        break;
    }
    case 11:
        *cx = static_cast<int16_t>(mouse.mickeys_x);
        *dx = static_cast<int16_t>(mouse.mickeys_y);
        mouse.mickeys_x = 0;
        mouse.mickeys_y = 0;
        break;
    case 15:
        if (*cx > 0) mouse.ratio_x = *cx;
        if (*dx > 0) mouse.ratio_y = *dx;
        break;
    default:
        break;
    }
}
