#pragma once
// What a back end (window, headless or the browser's) does for the emulated
// PC. Internal to the platform layer: the machine state (video memory,
// keyboard buffer, mouse driver) lives in machine.cpp; a back end feeds it
// host input, passes program time and shows it.
#include "picture_changes.h"

#include <cstdint>
#include <string>
#include <vector>

struct platform_options {
    std::string program;      // the program's name, for messages
    bool headless = false;
    std::string script;       // --script FILE
    int scale = 0;            // --scale N, 0 = choose from the desktop
    bool fullscreen = false;  // --fullscreen
    bool no_mouse = false;    // --no-mouse
    int mouse_sensitivity = 100;   // --mouse-sensitivity PERCENT: host motion to mickeys
    std::string sound_log;    // --sound-log FILE (headless)
    std::string record;       // --record FILE.gif
    // The display's refresh rate to pace to, from LAYRUN_REFRESH_HZ (a test
    // seam), 0 for none: the window takes it instead of the display's own,
    // and the headless back end paces to such a display in virtual time.
    int refresh_hz = 0;
};

class backend {
public:
    virtual ~backend() = default;
    // Program time in milliseconds since start.
    virtual int64_t now_ms() = 0;
    // Takes in host input and passes program time until `until_ms`, or until a
    // key is in the keyboard buffer when `wake_on_key` is set. Presents frames
    // as the back end's pacing requires.
    virtual void wait(int64_t until_ms, bool wake_on_key) = 0;
    // As wait(deadline_ms, false), for pacing against absolute deadlines
    // (pause_until_ms): a back end that shows frames may end it later, as
    // late as its next frame when that is near, so that a loop paced faster
    // than the display runs the steps that came due one after the other and
    // a frame shows them, instead of waking for each. Never before the
    // deadline; input that arrives ends the lateness.
    virtual void pace_until(int64_t deadline_ms) { wait(deadline_ms, false); }
    // How much later than its deadline a pace_until may end by the back
    // end's design (the frame it holds deadlines to, and its sleeps' slack).
    virtual int pace_lateness_ms() { return 0; }
    // The program found the keyboard buffer empty and asks for input.
    virtual void input_wanted() {}
    // The program polled for input and found none: one poll's worth of
    // program time passes (1 ms). A back end with real time returns at once
    // when `worked` says the program did more than poll since its previous
    // poll (it checks for a key between units of work, as a print job does
    // between its bands); otherwise it may sleep longer once the program has
    // polled without result for a while, until host input arrives or a
    // deadline of the back end's own comes.
    virtual void idle_poll(bool /*worked*/) { wait(now_ms() + 1, true); }
    // Shows the screen as it stands for `ms` (present_for_ms).
    virtual void present_for(int /*ms*/) {}
    // The program, while it polls, acts on its own at `deadline_ms`
    // (poll_deadline_ms): an idle poll need not return before then.
    virtual void poll_deadline(int64_t /*deadline_ms*/) {}
    // Program time as the program reads it (program_time_ms): a back end may
    // note that the program keeps time of its own.
    virtual int64_t program_clock_ms() { return now_ms(); }
    // Speaker on with 1193182 / divisor Hz, and off.
    virtual void tone_on(unsigned divisor) = 0;
    virtual void tone_off() = 0;
    // A short beep that does not hold the program.
    virtual void bell() = 0;
    // The mouse driver was reset: the driver position may be set from the host.
    virtual void mouse_reset() {}
    // The program asked the driver for its buttons, position or motion.
    virtual void mouse_read() {}
    // The driver told the program of a button's press or release that it
    // had not been told of: the program found input, and acts on it next
    // (a loop that saw a button go down still asks for the click), so its
    // polls that follow are not polls without result.
    virtual void input_found() {}
    // A result the user should see where they look (a print job's): the
    // window shows it in its title for a few seconds.
    virtual void announce(const std::string& /*text*/) {}
    // A state the user should see while it lasts (a recording under way):
    // the window keeps it in its title, in place of a result announced
    // before, and goes back to it after one announced later; "" ends it.
    virtual void show_state(const std::string& /*text*/) {}
    // Shuts down before the process ends.
    virtual void shutdown() {}
};

constexpr int64_t WAIT_FOREVER = INT64_MAX / 4;

// Back end factories.
backend* make_headless_backend(const platform_options& opt);
backend* make_window_backend(const platform_options& opt);
// The browser build's: the page's canvas, keyboard, mouse and Web Audio.
backend* make_web_backend(const platform_options& opt);

// --- the machine state, as the back ends feed it ---

// A key code (1..255 ordinary, 256 + scan code extended) enters the keyboard buffer.
void machine_push_key(int code);
bool machine_key_waiting();
// Mouse: the driver position, in driver coordinates, set from the host.
void machine_mouse_set_position(int x, int y);
// Mouse: motion in mickeys (already at the driver's current ratio).
void machine_mouse_add_mickeys(int mx, int my);
// Mouse: converts a motion in driver pixels into mickeys at the current ratio
// (keeping fractions) and adds it.
void machine_mouse_motion_pixels(double dx, double dy);
// Mouse: the host pointer's motion over the picture, in driver coordinates,
// counted as mickeys at the mouse sensitivity. A host has no mouse on a desk
// to count: the window and the page count the pointer's travel in steps of
// one menu item (a text row, a menu title), each enough mickeys to move a
// menu's highlight one item, at sensitivity 100 (mouse.cpp).
void machine_mouse_motion_host(double dx, double dy);
// Mouse: button 0 (left) or 1 (right) goes down or up; counted once per change.
void machine_mouse_button(int button, bool down);
// Mouse: state the back ends draw from.
bool machine_mouse_pointer_visible();
void machine_mouse_ratio(int* horizontal, int* vertical);  // mickeys per 8 pixels
void machine_mouse_position(int* x, int* y);
bool machine_mouse_in_use();   // reset at least once since start
int machine_mouse_buttons();   // bit 0 left, bit 1 right

// The user asks to close the window: ends the program, or asks it first
// (platform_on_close) and goes on when it says so. Called by the back ends
// at an input step, and by the script player for `close`.
void machine_close_requested();

// A result for the user to see (backend::announce), besides what standard
// error says of it.
void machine_announce(const std::string& text);
// A state for the user to see while it lasts (backend::show_state); "" ends it.
void machine_show_state(const std::string& text);

// The program did something other than look for input: it used a file, the
// printer port or the speaker, or paused. Called by those services; video
// memory, which the program writes directly, is compared instead.
void machine_note_work();
// True when the program did something other than look for input (above, or a
// change of the mode, the text cursor or the displayed video memory) since
// this was last asked, at its previous poll. Looks at the clock, the mouse
// driver's state and the keyboard are not work.
bool machine_worked_since_poll();

// True when the screen may look different from the last time this was asked:
// another video mode, other displayed video memory, another text cursor
// place, or the driver's pointer shown, hidden or moved (to another cell in
// a text mode). `graphics_pointer` false: the back end shows a graphics
// mode's pointer by other means (the host's own cursor), so that where it
// is does not count, only whether it is shown. Keeps what it saw for the
// next call. Costs one comparison of the displayed memory, and only when the
// program has used the video calls or memory since.
// `rows`, when given (SCREEN_ROWS entries, as the caller cleared them), gets
// the rendered rows that may differ set to 1: in a text mode the eight rows
// of each text row. The rest is as rendered last time it was asked.
constexpr int SCREEN_ROWS = 200;
bool machine_screen_changed(bool graphics_pointer = true, uint8_t* rows = nullptr);
// As machine_screen_changed, for a recording of the screen
// (screen_recording.h), which keeps what it saw apart from the back end's and
// shows neither the pointer nor the text cursor: the mode and the displayed
// memory, with the rendered rows that may differ set to 1 in `rows`.
// `afresh`: every row counts as changed (a recording's first look).
bool machine_screen_changed_for_recording(uint8_t* rows, bool afresh);
// True when machine_screen_changed may find a change. Costs next to
// nothing: no memory is compared.
bool machine_screen_may_differ(bool graphics_pointer = true);

// Rendering of the displayed screen into 0x00RRGGBB pixels. Text mode is
// 640 x 200 (80 x 25 cells of 8 x 8), graphics modes 320 x 200. `out` must
// hold 640 x 200 values. The overlays are for the window: the text cursor
// (when `cursor_on`) and the driver's pointer (when visible and `pointer`).
struct render_overlay {
    bool cursor_on = false;
    bool pointer = false;
    bool graphics_pointer = true;   // false: a graphics mode's pointer is the host's cursor, not drawn
};
// The driver's pointer in graphics modes: an arrow of POINTER_ARROW_ROWS
// rows of at most 10 pixels, '1' its black edge, '2' white, '.' clear, its
// tip (row 0, column 0) at the driver's position.
constexpr int POINTER_ARROW_ROWS = 16;
extern const char* const pointer_arrow[POINTER_ARROW_ROWS];
// With `rows` (SCREEN_ROWS entries), only the rows set are rendered; the
// others of `out` are left as they are (the overlays are drawn in any case).
void render_screen(uint32_t* out, int* width, int* height, const render_overlay& overlay,
                   const uint8_t* rows = nullptr);

// A rendered screen (`w` x `h`, as render_screen gives it) as a picture of
// PICTURE_4_3_W x PICTURE_4_3_H, the proportions of a PC monitor: nearest
// neighbour, so that every pixel stays sharp (a graphics pixel is 2 wide, a
// text pixel 1, and a row 2 or 3 high).
constexpr int PICTURE_4_3_W = 640;
constexpr int PICTURE_4_3_H = 480;
void picture_4_3(const uint32_t* screen, int w, int h, std::vector<uint32_t>* out);
// The box `box` of that picture alone, row by row into `out` (box.w x box.h
// values), for a picture that changed in part (a recording's frame).
void picture_4_3_part(const uint32_t* screen, int w, int h, const picture_box& box, uint32_t* out);
// The box of the picture that shows the box `screen_box` of a rendered
// screen of `w` x `h` pixels, and no other pixels.
picture_box picture_4_3_box_of(int w, int h, const picture_box& screen_box);

// Writes a PNG of `width` x `height` 0x00RRGGBB pixels; false on failure.
bool write_png(const char* path, const uint32_t* rgb, int width, int height);
// Writes `text` as the whole file; false on failure.
bool write_text(const char* path, const std::string& text);
// Writes a dump of the screen, its kind by the file's ending (.png .txt .attr .pix).
// Returns false and explains on standard error when it cannot.
bool write_dump(const char* path);
