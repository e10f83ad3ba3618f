// The browser back end: the page's canvas shows the emulated screen, the
// page's key and mouse events feed the machine, and the speaker plays through
// Web Audio (web_picture, web_keyboard, web_sound; the files are in
// web_files). Program time is real time, the page's performance.now().
//
// Waiting: the program is built with -sASYNCIFY, and every wait it makes
// (for a key, in a poll, a tone, the pacing of a tick) sleeps in page_sleep,
// which hands control back to the browser's event loop until its time is up
// or an event of the page wakes it. The event callbacks of emscripten/html5.h
// only queue what they receive and wake the sleep; the events are handled in
// the wait, on the program's side, as the window back end handles SDL's, so
// that the mouse driver's event routine never runs in the middle of the
// program's drawing.
//
// Pacing as in the window: the screen is compared with what was last shown
// at most once per frame of the page (60 a second), and only after the
// program has run; a frame is drawn only when something differs. A program
// that polls without result for POLL_IDLE_AFTER_MS sleeps in each further
// poll until input arrives or until the time it gave with poll_deadline_ms;
// a poll after work returns at once (idle_pacing.h).
//
// A script: when the page's address names an input script (?script=FILE),
// the page hands it over before the start and it is played as the headless
// back end plays it (script_player.h), its events applied at their times in
// real time, a dump held until the program has read what came before it; the keyboard and mouse of the page are not read meanwhile, so
// that the run is the script's. Each dump goes into the page (web_files.h),
// and a .png dump also brings a picture of the canvas as it shows the
// screen then, NAME.canvas.png, with NAME.canvas.txt saying where it shows
// the text cursor and the driver's pointer over the screen.
//
// The page's Record button starts and stops a recording of the screen
// (screen_recording.h), carried out in the wait as the page's events are
// (web_gif.h).
//
// A touch screen: the first finger on the canvas is the mouse with its left
// button down, as SDL makes a touch of the window's a mouse: a tap is a
// click, a drag is motion with the button down. The browser's own handling
// of the touch (its mouse events after a tap, scrolling, zooming) is
// prevented there.
//
// The page is told, while the program sleeps, what the program shows
// (platform_shown), for its label of the canvas.
#include "platform/backend.h"
#include "platform/dump.h"
#include "platform/idle_pacing.h"
#include "platform/machine_feed.h"
#include "platform/paced_backend.h"
#include "platform/platform.h"
#include "platform/render.h"
#include "platform/screen_changes.h"
#include "platform/screen_recording.h"
#include "platform/script.h"
#include "platform/script_player.h"
#include "platform/video.h"
#include "platform/web/web_keyboard.h"
#include "web_files.h"
#include "web_gif.h"
#include "web_picture.h"
#include "web_sound.h"

#include <emscripten/em_js.h>
#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

constexpr int FRAME_INTERVAL_MS = 16;    // the page is composed about 60 times a second
constexpr int DRIVER_W = 640;            // driver coordinates in every mode
constexpr int DRIVER_H = 200;
constexpr char CANVAS[] = "#screen";

// Sleeps until `ms` have passed or page_wake is called, returning to the
// browser's event loop meanwhile.
EM_ASYNC_JS(void, page_sleep, (double ms), {
    await new Promise(function(resolve) {
        var timer = 0;
        var done = function() {
            clearTimeout(timer);
            Module.layrunWake = null;
            resolve();
        };
        Module.layrunWake = done;
        timer = setTimeout(done, ms);
    });
});

// Whether the page asks before it is left: the program holds unsaved work
// (platform_unsaved_work).
EM_JS(void, page_guard_leaving, (int guard), {
    Module.layrunUnsaved = guard != 0;
});

// What the program shows, in words (platform_shown).
EM_JS(void, page_showing, (const char* what), {
    if (Module.layrunShowing) Module.layrunShowing(UTF8ToString(what));
});

EM_JS(void, page_wake, (), {
    if (Module.layrunWake) Module.layrunWake();
});

// The canvas's place on the page in CSS pixels: left, top, width, height.
EM_JS(void, canvas_rect, (double* out), {
    var r = Module.canvas.getBoundingClientRect();
    HEAPF64[out >> 3] = r.left;
    HEAPF64[(out >> 3) + 1] = r.top;
    HEAPF64[(out >> 3) + 2] = r.width;
    HEAPF64[(out >> 3) + 3] = r.height;
});

// The page's own pointer over the canvas, hidden while the driver's pointer
// is drawn in the picture.
EM_JS(void, page_pointer_hidden, (int hidden), {
    Module.canvas.style.cursor = hidden ? "none" : "";
});

// What the page's callbacks queue for the wait.
struct host_input {
    enum kind_t { KEY_DOWN, KEY_UP, MOUSE_MOVE, MOUSE_DOWN, MOUSE_UP, MOUSE_LEFT, FOCUS_LOST } kind;
    web_key_event key;
    double x = 0, y = 0;     // the pointer in CSS pixels from the canvas's corner
    double dx = 0, dy = 0;   // its motion in CSS pixels
    int button = 0;          // 0 left, 1 right
};

class web_backend;
web_backend* the_web_backend = nullptr;   // for the script's dumps

class web_backend final : public paced_backend {
public:
    explicit web_backend(const platform_options& opt) : opt_(opt) { frame_interval_ms_ = FRAME_INTERVAL_MS; }

    bool open();

    int64_t now_ms() override { return static_cast<int64_t>(emscripten_get_now() - start_ms_); }
    void tone_on(unsigned divisor) override { sound_.tone_on(divisor, now_ms()); }
    void tone_off() override { sound_.tone_off(now_ms()); }
    void bell() override { sound_.bell(now_ms()); }
    void mouse_reset() override;
    void shutdown() override;

    // Draws the screen as it stands now, whether or not it changed, and
    // says what the picture shows besides the screen: "cursor ROW COL" for
    // the text cursor, "pointer X Y" for the driver's pointer (driver
    // coordinates), a line each.
    std::string present_now() {
        force_ = true;
        look(now_ms());
        return overlays_;
    }

private:
    bool load_script();
    void take_events() override;
    // Key repeat and the audio's quiet.
    void tend(int64_t now) override;
    int64_t tend_due_ms(int64_t) override { return std::min(keyboard_.next_repeat_ms(), sound_.settle_due_ms()); }
    void sleep(int64_t now, int64_t timeout_ms) override;
    void handle(const host_input& in);
    void pointer_to_driver(double cx, double cy, int* x, int* y, double* per_x, double* per_y) const;
    void update_host_cursor();
    bool look_wanted(int64_t now) const override { return machine_screen_may_differ() || force_ || blink_due(now); }
    void look(int64_t now) override;

    static EM_BOOL on_key(int type, const EmscriptenKeyboardEvent* e, void* self);
    static EM_BOOL on_mouse(int type, const EmscriptenMouseEvent* e, void* self);
    static EM_BOOL on_touch(int type, const EmscriptenTouchEvent* e, void* self);
    static EM_BOOL on_blur(int type, const EmscriptenFocusEvent* e, void* self);
    void queue(const host_input& in) {
        inputs_.push_back(in);
        page_wake();
    }

    platform_options opt_;
    double start_ms_ = 0;
    std::deque<host_input> inputs_;

    web_picture picture_;
    std::vector<uint32_t> pixels_ = std::vector<uint32_t>(MAX_SCREEN_PIXELS);
    bool force_ = true;          // the canvas needs drawing even if the screen did not change

    web_keyboard keyboard_;
    web_sound sound_;
    bool pointer_over_ = false;   // the page's pointer is over the canvas, at pointer_x_, pointer_y_
    double pointer_x_ = 0, pointer_y_ = 0;
    bool buttons_held_ = false;
    int page_buttons_ = 0;        // the page's buttons pressed on the canvas and not yet let go (bit 0 left, 1 right)
    long touch_id_ = -1;          // the finger that is the mouse, -1 for none
    double touch_x_ = 0, touch_y_ = 0;   // where it was last
    bool host_cursor_hidden_ = false;
    std::string overlays_;   // what the last frame drew over the screen (present_now)
    bool guard_told_ = false;    // what the page was last told of the unsaved work
    std::string shown_told_;     // what it was last told the program shows
};

void dump_for_page(const std::string& file) {
    // The name as the script gives it, without folders: the dumps have a
    // folder of their own.
    std::string name = file.substr(file.find_last_of("/\\") + 1);
    std::string path = std::string(WEB_DUMP_DIR) + "/" + name;
    if (write_dump(path.c_str())) web_dump_written(path);
    const std::string png = ".png";
    if (name.size() > png.size() && name.compare(name.size() - png.size(), png.size(), png) == 0) {
        std::string shown = path.substr(0, path.size() - png.size()) + ".canvas";
        std::string overlays = the_web_backend->present_now();
        // What the canvas shows over the screen, for whoever compares the two.
        if (write_text((shown + ".txt").c_str(), overlays)) web_dump_written(shown + ".txt");
        web_picture::capture(shown + ".png");
    }
}

bool web_backend::open() {
    start_ms_ = emscripten_get_now();
    web_files_start();
    if (!load_script()) return false;
    emscripten_set_keydown_callback(CANVAS, this, true, on_key);
    emscripten_set_keyup_callback(CANVAS, this, true, on_key);
    emscripten_set_mousedown_callback(CANVAS, this, true, on_mouse);
    // Up and motion from the whole page: a button let go, or a drag that
    // leaves the canvas, still reaches the driver.
    emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, this, true, on_mouse);
    emscripten_set_mousemove_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, this, true, on_mouse);
    emscripten_set_mouseleave_callback(CANVAS, this, true, on_mouse);
    emscripten_set_touchstart_callback(CANVAS, this, true, on_touch);
    emscripten_set_touchmove_callback(CANVAS, this, true, on_touch);
    emscripten_set_touchend_callback(CANVAS, this, true, on_touch);
    emscripten_set_touchcancel_callback(CANVAS, this, true, on_touch);
    emscripten_set_blur_callback(CANVAS, this, true, on_blur);
    force_ = true;
    return true;
}

// The page's input script, when it handed one over. One that cannot be
// read or parsed ends the program with status 2, as in the headless back end.
bool web_backend::load_script() {
    if (access(WEB_SCRIPT_FILE, F_OK) != 0) return true;
    script s;
    std::string message;
    if (!load_script_file(WEB_SCRIPT_FILE, opt_.program, &s, &message, web_script_name())) {
        std::fprintf(stderr, "%s\n", message.c_str());
        platform_exit(2);
    }
    player_ = std::make_unique<script_player>(std::move(s), dump_for_page, script_player::REAL_TIME);
    return true;
}

// ---- the page's events, queued

EM_BOOL web_backend::on_key(int type, const EmscriptenKeyboardEvent* e, void* self) {
    auto* b = static_cast<web_backend*>(self);
    if (b->player_) return EM_FALSE;   // a script plays: the keys are the browser's
    host_input in{type == EMSCRIPTEN_EVENT_KEYDOWN ? host_input::KEY_DOWN : host_input::KEY_UP, {}};
    in.key = web_key_event{e->code, e->key, e->shiftKey != 0, e->ctrlKey != 0, e->altKey != 0, e->metaKey != 0};
    if (type != EMSCRIPTEN_EVENT_KEYDOWN) {
        b->queue(in);
        return EM_FALSE;
    }
    bool for_program = translate_web_key(in.key).for_program;
    // The browser's own repeat is replaced by the PC's.
    if (for_program && !e->repeat) b->queue(in);
    return for_program ? EM_TRUE : EM_FALSE;
}

EM_BOOL web_backend::on_mouse(int type, const EmscriptenMouseEvent* e, void* self) {
    auto* b = static_cast<web_backend*>(self);
    if (b->player_) return EM_FALSE;
    double r[4];
    canvas_rect(r);
    host_input in{host_input::MOUSE_MOVE, {}};
    in.x = e->clientX - r[0];
    in.y = e->clientY - r[1];
    in.dx = e->movementX;
    in.dy = e->movementY;
    in.button = e->button == 0 ? 0 : e->button == 2 ? 1 : -1;
    bool inside = in.x >= 0 && in.y >= 0 && in.x < r[2] && in.y < r[3];
    switch (type) {
    case EMSCRIPTEN_EVENT_MOUSEDOWN:
        if (in.button < 0) return EM_FALSE;
        in.kind = host_input::MOUSE_DOWN;
        b->page_buttons_ |= 1 << in.button;
        break;
    case EMSCRIPTEN_EVENT_MOUSEUP:
        // Only a button pressed on the canvas is let go for the driver: a
        // click of the panel's is none of its business, nor is its place.
        if (in.button < 0 || !(b->page_buttons_ & (1 << in.button))) return EM_FALSE;
        b->page_buttons_ &= ~(1 << in.button);
        in.kind = host_input::MOUSE_UP;
        break;
    case EMSCRIPTEN_EVENT_MOUSELEAVE: in.kind = host_input::MOUSE_LEFT; break;
    default:
        // Motion over the rest of the page counts only in a drag.
        if (!inside && !b->buttons_held_) return EM_FALSE;
        break;
    }
    b->queue(in);
    return EM_FALSE;
}

EM_BOOL web_backend::on_touch(int type, const EmscriptenTouchEvent* e, void* self) {
    auto* b = static_cast<web_backend*>(self);
    if (b->player_) return EM_FALSE;
    double r[4];
    canvas_rect(r);
    for (int i = 0; i < e->numTouches; ++i) {
        const EmscriptenTouchPoint& t = e->touches[i];
        if (!t.isChanged) continue;
        host_input in{host_input::MOUSE_MOVE, {}};
        in.x = static_cast<double>(t.clientX) - r[0];
        in.y = static_cast<double>(t.clientY) - r[1];
        if (type == EMSCRIPTEN_EVENT_TOUCHSTART) {
            // A second finger is no second mouse.
            if (b->touch_id_ >= 0) continue;
            b->touch_id_ = t.identifier;
            // The pointer goes to the finger without motion: a tap elsewhere
            // is no motion for the menu bar to take for arrows.
            b->queue(in);
            in.kind = host_input::MOUSE_DOWN;
            b->queue(in);
        } else if (t.identifier != b->touch_id_) {
            continue;
        } else if (type == EMSCRIPTEN_EVENT_TOUCHMOVE) {
            in.dx = in.x - b->touch_x_;
            in.dy = in.y - b->touch_y_;
            b->queue(in);
        } else {
            // The finger lifted, or the browser took the touch over.
            in.kind = host_input::MOUSE_UP;
            b->queue(in);
            b->queue(host_input{host_input::MOUSE_LEFT, {}});
            b->touch_id_ = -1;
        }
        b->touch_x_ = in.x;
        b->touch_y_ = in.y;
    }
    return EM_TRUE;
}

EM_BOOL web_backend::on_blur(int, const EmscriptenFocusEvent*, void* self) {
    auto* b = static_cast<web_backend*>(self);
    b->page_buttons_ = 0;   // the driver's buttons go up in the wait
    b->queue(host_input{host_input::FOCUS_LOST, {}});
    return EM_FALSE;
}

// ---- the events, handled in the wait

void web_backend::take_events() {
    if (web_record_toggle_asked()) recording_toggle(now_ms());
    while (!inputs_.empty()) {
        host_input in = inputs_.front();
        inputs_.pop_front();
        handle(in);
    }
}

void web_backend::handle(const host_input& in) {
    int x = 0, y = 0;
    double per_x = 1, per_y = 1;
    switch (in.kind) {
    case host_input::KEY_DOWN:
        for (int c : keyboard_.key_down(in.key, now_ms())) machine_push_key(c);
        break;
    case host_input::KEY_UP: keyboard_.key_up(in.key.code); break;
    case host_input::MOUSE_MOVE:
        pointer_over_ = true;
        pointer_x_ = in.x;
        pointer_y_ = in.y;
        pointer_to_driver(in.x, in.y, &x, &y, &per_x, &per_y);
        machine_mouse_motion_host(in.dx * per_x, in.dy * per_y);
        machine_mouse_set_position(x, y);
        break;
    case host_input::MOUSE_DOWN:
    case host_input::MOUSE_UP:
        pointer_to_driver(in.x, in.y, &x, &y, &per_x, &per_y);
        machine_mouse_set_position(x, y);
        machine_mouse_button(in.button, in.kind == host_input::MOUSE_DOWN);
        buttons_held_ = machine_mouse_buttons() != 0;
        break;
    case host_input::MOUSE_LEFT: pointer_over_ = false; break;
    case host_input::FOCUS_LOST:
        keyboard_.stop_repeat();
        for (int b = 0; b < 2; ++b)
            if (machine_mouse_buttons() & (1 << b)) machine_mouse_button(b, false);
        buttons_held_ = false;
        break;
    }
    input_arrived();
}

// A position over the canvas (CSS pixels) in driver coordinates, through the
// picture rectangle, and the driver pixels per CSS pixel in each direction.
void web_backend::pointer_to_driver(double cx, double cy, int* x, int* y, double* per_x, double* per_y) const {
    double css_w = 1, css_h = 1;
    int w = 1, h = 1;
    emscripten_get_element_css_size(CANVAS, &css_w, &css_h);
    emscripten_get_canvas_element_size(CANVAS, &w, &h);
    double sx = std::max(w, 1) / std::max(css_w, 1.0);   // canvas pixels per CSS pixel
    double sy = std::max(h, 1) / std::max(css_h, 1.0);
    picture_area r = web_picture_area(std::max(w, 1), std::max(h, 1));
    double px = (cx + 0.5) * sx - r.x;
    double py = (cy + 0.5) * sy - r.y;
    *x = std::clamp(static_cast<int>(std::floor(px * DRIVER_W / r.w)), 0, DRIVER_W - 1);
    *y = std::clamp(static_cast<int>(std::floor(py * DRIVER_H / r.h)), 0, DRIVER_H - 1);
    *per_x = sx * DRIVER_W / r.w;
    *per_y = sy * DRIVER_H / r.h;
}

// The driver was reset: it takes the page's pointer's place when that is
// over the canvas, else it keeps its centre.
void web_backend::mouse_reset() {
    if (player_ || !pointer_over_) return;
    int x = 0, y = 0;
    double per_x = 1, per_y = 1;
    pointer_to_driver(pointer_x_, pointer_y_, &x, &y, &per_x, &per_y);
    machine_mouse_set_position(x, y);
}

void web_backend::update_host_cursor() {
    bool hide = !opt_.no_mouse && machine_mouse_in_use() && machine_mouse_pointer_visible();
    if (hide == host_cursor_hidden_) return;
    page_pointer_hidden(hide ? 1 : 0);
    host_cursor_hidden_ = hide;
}

// ---- time

void web_backend::tend(int64_t now) {
    for (int c : keyboard_.run_repeat(now, machine_key_waiting())) machine_push_key(c);
    sound_.settle(now);
}

// The page acts only while the program sleeps: it knows then whether closing
// it would lose work, and what the program shows.
void web_backend::sleep(int64_t, int64_t timeout_ms) {
    if (platform_has_unsaved_work() != guard_told_) {
        guard_told_ = !guard_told_;
        page_guard_leaving(guard_told_ ? 1 : 0);
    }
    if (shown_told_ != platform_shown()) {
        shown_told_ = platform_shown();
        page_showing(shown_told_.c_str());
    }
    page_sleep(static_cast<double>(timeout_ms));
}

// ---- picture

void web_backend::look(int64_t now) {
    last_look_ms_ = now;
    update_host_cursor();
    // Only the rows that may have changed are rendered; the others keep
    // what the last frame rendered there.
    std::array<uint8_t, SCREEN_ROWS> rows;
    if (!rows_to_draw(now, true, force_, &rows)) return;
    int phase = blink_phase(now);
    int w = 0, h = 0;
    render_screen(pixels_.data(), &w, &h, render_overlay{phase == 0, true}, rows.data());
    shown_blink_phase_ = phase;
    overlays_.clear();
    int row = 0, col = 0, x = 0, y = 0;
    video_get_cursor(&row, &col);
    if (phase == 0 && text_cursor_blinks()) overlays_ += "cursor " + std::to_string(row) + " " + std::to_string(col) + "\n";
    machine_mouse_position(&x, &y);
    if (machine_mouse_pointer_visible()) overlays_ += "pointer " + std::to_string(x) + " " + std::to_string(y) + "\n";
    picture_.show(pixels_.data(), w, h, force_);
    force_ = false;
}

void web_backend::shutdown() {
    emscripten_html5_remove_all_event_listeners();
    sound_.tone_off(now_ms());
    sound_.settle(INT64_MAX / 2);
    page_pointer_hidden(0);
    page_guard_leaving(0);   // the program has ended: what it held is gone
    the_web_backend = nullptr;
}

}  // namespace

backend* make_web_backend(const platform_options& opt) {
    auto* b = new web_backend(opt);
    the_web_backend = b;
    if (!b->open()) {
        the_web_backend = nullptr;
        delete b;
        return nullptr;
    }
    return b;
}
