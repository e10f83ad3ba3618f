// The window back end: an SDL2 window that shows the emulated screen, feeds
// the host keyboard and mouse to the machine and plays the speaker through an
// SDL audio device. Program time is real time. The keyboard, the mouse and
// the sound have their own files (window_keyboard, window_mouse,
// window_sound); this one holds the window, its picture and the pacing.
//
// Picture: the screen is rendered into host pixels and shown by
// window_picture, sharp and at 4:3.
//
// Size: the window opens at a whole multiple of 320 x 240 that fits the
// desktop (about 80% of it unless --scale asks for more); full screen is the
// desktop's own full-screen mode, with the window first made as large as the
// display, so that it covers the screen even where no window manager acts on
// the request.
//
// Pacing: the screen is compared with what was last shown at most at the
// display's refresh rate, and only after the program has used the video
// calls or memory; a frame is drawn only when something differs (or the
// window needs it), and only the rows that may have changed are rendered.
// When the program starts waiting for a key the screen is shown at once.
// Between frames the process sleeps in SDL_WaitEventTimeout until the next
// event, key repeat, cursor blink or frame is due. A pause to a deadline that
// falls within a frame before the next frame is kept until that frame unless
// input comes (pace_until): a run's ticks faster than the display then run
// together, once a frame. Such a pause may so end up to a frame late, and a
// sleep of the host a little later still: pace_lateness_ms says how late.
//
// Polling: a program that polls for input in a loop finds nothing most of the
// time. Its first polls take a millisecond each, as on the PC; once it has
// polled without result for POLL_IDLE_AFTER_MS, each empty poll sleeps until
// host input arrives or the back end has something to do (a key repeat, the
// cursor blink, a frame, closing the quiet audio device). A poll after work
// (the program did more than look for input since its previous poll)
// returns at once. If the program reads the clock while it polls, it keeps
// time of its own (a blink, a pause counted out), so such a poll sleeps
// until the time the program gave with poll_deadline_ms, or at most
// POLL_IDLE_MAX_MS when it gave none.
//
// The mouse driver's pointer in a graphics mode is the host's own cursor
// (window_mouse.h), so that moving it draws no frame.
//
// Closing the window is the program's to allow (machine_close_requested).
//
// PrintScreen saves a screenshot; Shift+PrintScreen starts a recording of the
// screen and stops it (screen_recording.h), the title saying so meanwhile.
//
// Ending signals (host_signals.h) are looked at after each fetch of the host
// events, so that one that came during a sleep ends the program when the
// sleep ends, as a closed window does.
//
// A script (--script FILE): its events are applied at their times in real
// time (script_player.h), and the host's keyboard and mouse are not read
// meanwhile, so that the run is the script's; dumps are written as the
// headless back end writes them, and the run ends by the same rule.
#include "platform/backend.h"
#include "platform/dump.h"
#include "platform/host_signals.h"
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
#include "window_icons.h"
#include "window_keyboard.h"
#include "window_mouse.h"
#include "window_picture.h"
#include "window_quiet.h"
#include "window_sound.h"

#include <SDL.h>

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int PUMP_INTERVAL_MS = 5;      // host events are fetched at least this far apart between sleeps
constexpr int ANNOUNCE_MS = 5000;        // a result stays in the window's title this long
constexpr int PACE_SLACK_MS = 4;         // a host sleep may end this much after its time

// ---------------------------------------------------------------- the back end

class window_backend final : public paced_backend {
public:
    explicit window_backend(const platform_options& opt) : opt_(opt) {}

    bool open();

    int64_t now_ms() override { return static_cast<int64_t>(SDL_GetTicks64() - start_ticks_); }
    void pace_until(int64_t deadline_ms) override;
    int pace_lateness_ms() override { return frame_interval_ms_ + PACE_SLACK_MS; }
    void tone_on(unsigned divisor) override { sound_.tone_on(divisor, now_ms()); }
    void tone_off() override { sound_.tone_off(now_ms()); }
    void bell() override { sound_.bell(now_ms()); }
    void mouse_reset() override {
        if (!player_) mouse_.driver_reset();
    }
    void announce(const std::string& text) override;
    void show_state(const std::string& text) override;
    void shutdown() override;

private:
    int choose_scale();
    bool create_window();
    bool open_picture();
    void destroy_window();
    void choose_refresh();
    void take_events() override;
    // Key repeat, the audio's quiet and the window's title.
    void tend(int64_t now) override;
    int64_t tend_due_ms(int64_t now) override;
    void sleep(int64_t now, int64_t timeout_ms) override;
    void handle(const SDL_Event& e);
    void key_down(const SDL_KeyboardEvent& k);
    void focus_lost();
    bool look_wanted(int64_t now) const override {
        return machine_screen_may_differ(!mouse_.arrow_is_host_cursor()) || force_ || blink_due(now);
    }
    void look(int64_t now) override;
    void toggle_fullscreen();
    void cover_display();
    void screenshot();
    void set_icon();
    void title_back_at(int64_t now);
    std::string standing_title() const;
    int64_t event_time(Uint32 timestamp);

    platform_options opt_;
    Uint64 start_ticks_ = 0;
    SDL_Window* window_ = nullptr;
    window_picture picture_;
    int windowed_w_ = 320, windowed_h_ = 240;
    int windowed_x_ = SDL_WINDOWPOS_CENTERED, windowed_y_ = SDL_WINDOWPOS_CENTERED;

    std::vector<uint32_t> pixels_ = std::vector<uint32_t>(MAX_SCREEN_PIXELS);
    bool force_ = true;          // the window needs drawing even if the screen did not change
    int64_t last_pump_ms_ = -1;  // when host events were last fetched
    int64_t title_back_ms_ = -1; // when the title shows the standing title again, -1 when it does
    std::string state_;          // what the title says while it lasts (a recording), after the name

    window_keyboard keyboard_;
    window_mouse mouse_;
    window_sound sound_;
};

// Without a window the program cannot run here: one line says so and
// points at the way to run without one.
void no_window(const std::string& program, const char* why) {
    std::fprintf(stderr, "%s: cannot open a window (%s); run with --headless --script FILE to work without one\n",
                 program.c_str(), why);
}

void dump_screen(const std::string& file) { write_dump(file.c_str()); }

bool window_backend::open() {
    if (!opt_.script.empty()) {
        script s;
        std::string message;
        if (!load_script_file(opt_.script, opt_.program, &s, &message)) {
            std::fprintf(stderr, "%s\n", message.c_str());
            platform_exit(2);
        }
        player_ = std::make_unique<script_player>(std::move(s), dump_screen, script_player::REAL_TIME);
    }
    // The ending signals are the platform's (host_signals.h): SDL is not to
    // turn them into a quit event of its own.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    SDL_SetHint(SDL_HINT_MOUSE_AUTO_CAPTURE, "0");
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    if (quietly([] { return SDL_Init(SDL_INIT_VIDEO); }) != 0) {
        no_window(opt_.program, SDL_GetError());
        return false;
    }
    // Without a display SDL falls back to a driver that shows nothing; that
    // is only wanted when asked for by name.
    const char* driver = SDL_GetCurrentVideoDriver();
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    if (driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0) &&
        !(asked && std::strstr(asked, driver))) {
        no_window(opt_.program, "no display");
        SDL_Quit();
        return false;
    }
    start_ticks_ = SDL_GetTicks64();

    int scale = choose_scale();
    windowed_w_ = scale * 320;
    windowed_h_ = scale * 240;
    if (!create_window() || !open_picture()) {
        no_window(opt_.program, SDL_GetError());
        destroy_window();
        SDL_Quit();
        return false;
    }
    mouse_.attach(window_, &picture_, opt_.no_mouse, !player_);
    SDL_ShowWindow(window_);
    choose_refresh();
    SDL_StartTextInput();
    sound_.open();
    force_ = true;
    return true;
}

// The window's scale: the one asked for when it fits the desktop's usable
// area, else the largest that does (and one line says so); without --scale,
// the largest that fits about 80% of it, at least 2.
int window_backend::choose_scale() {
    SDL_Rect usable{};
    bool known = SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0;
    if (opt_.scale <= 0) {
        int scale = known ? std::min(usable.w * 4 / 5 / 320, usable.h * 4 / 5 / 240) : 2;
        return std::clamp(scale, 2, 16);
    }
    if (!known) return opt_.scale;
    int fits = std::max(1, std::min(usable.w / 320, usable.h / 240));
    if (opt_.scale <= fits) return opt_.scale;
    std::fprintf(stderr, "%s: --scale %d does not fit the screen (%d x %d); using --scale %d\n", opt_.program.c_str(),
                 opt_.scale, usable.w, usable.h, fits);
    return fits;
}

// The window, hidden until its picture is set up. In full screen it opens
// as large as the display.
bool window_backend::create_window() {
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN;
    int x = SDL_WINDOWPOS_CENTERED, y = SDL_WINDOWPOS_CENTERED, w = windowed_w_, h = windowed_h_;
    SDL_Rect bounds{};
    if (opt_.fullscreen && SDL_GetDisplayBounds(0, &bounds) == 0) {
        flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
        x = bounds.x;
        y = bounds.y;
        w = bounds.w;
        h = bounds.h;
    }
    window_ = SDL_CreateWindow(opt_.program.c_str(), x, y, w, h, flags);
    if (!window_) return false;
    SDL_SetWindowMinimumSize(window_, 160, 120);
    set_icon();
    return true;
}

void window_backend::set_icon() {
    std::vector<uint32_t> argb(WINDOW_ICON_SIZE * WINDOW_ICON_SIZE);
    if (!window_icon(opt_.program.c_str(), argb.data())) return;
    SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(argb.data(), WINDOW_ICON_SIZE, WINDOW_ICON_SIZE, 32,
                                                           WINDOW_ICON_SIZE * 4, SDL_PIXELFORMAT_ARGB8888);
    if (!icon) return;
    SDL_SetWindowIcon(window_, icon);
    SDL_FreeSurface(icon);
}

// The result shows in the title, "PROGRAM - TEXT", for ANNOUNCE_MS; standard
// error has said it already.
void window_backend::announce(const std::string& text) {
    SDL_SetWindowTitle(window_, (opt_.program + " - " + text).c_str());
    title_back_ms_ = now_ms() + ANNOUNCE_MS;
}

// The title without a result: the program's name, and the state that lasts
// ("layrun - recording layrun-3.gif").
std::string window_backend::standing_title() const {
    return state_.empty() ? opt_.program : opt_.program + " - " + state_;
}

// The state shows at once, in place of a result shown before.
void window_backend::show_state(const std::string& text) {
    state_ = text;
    SDL_SetWindowTitle(window_, standing_title().c_str());
    title_back_ms_ = -1;
}

void window_backend::title_back_at(int64_t now) {
    if (title_back_ms_ < 0 || now < title_back_ms_) return;
    SDL_SetWindowTitle(window_, standing_title().c_str());
    title_back_ms_ = -1;
}

// True when a graphics device may carry out an accelerated renderer: the
// kernel offers a DRM device that we may open, and Mesa is not told to draw
// by the CPU. Asked before any renderer is made, since only making one tells
// for certain, and that loads the GL libraries (and, without a graphics
// driver, a GL drawn by the CPU with a thread per core), which then stay.
bool graphics_device_present() {
    const char* software = SDL_getenv("LIBGL_ALWAYS_SOFTWARE");
    if (software && *software && std::strcmp(software, "0") != 0) return false;
    DIR* dri = opendir("/dev/dri");
    if (!dri) return false;
    bool found = false;
    while (dirent* e = readdir(dri)) {
        const bool node = std::strncmp(e->d_name, "renderD", 7) == 0 || std::strncmp(e->d_name, "card", 4) == 0;
        if (node && access((std::string("/dev/dri/") + e->d_name).c_str(), R_OK | W_OK) == 0) {
            found = true;
            break;
        }
    }
    closedir(dri);
    return found;
}

// The picture: through an accelerated renderer when a graphics driver
// carries it out, else in the window's own surface (the window is made anew
// for it when a renderer was tried, as SDL does not mix the two on one
// window). A renderer the user chose (SDL_RENDER_DRIVER) is always tried.
bool window_backend::open_picture() {
    const bool chosen = SDL_GetHint(SDL_HINT_RENDER_DRIVER) != nullptr;
    if (chosen || graphics_device_present()) {
        if (picture_.attach_renderer(window_, chosen)) return true;
        SDL_DestroyWindow(window_);
        window_ = nullptr;
    }
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    return (window_ || create_window()) && picture_.attach_surface(window_);
}

void window_backend::destroy_window() {
    picture_.detach();
    if (window_) SDL_DestroyWindow(window_);
    window_ = nullptr;
}

// The display's refresh rate, or the one LAYRUN_REFRESH_HZ gives.
void window_backend::choose_refresh() {
    int rate = 60;
    SDL_DisplayMode mode{};
    int display = SDL_GetWindowDisplayIndex(window_);
    if (SDL_GetCurrentDisplayMode(display < 0 ? 0 : display, &mode) == 0 && mode.refresh_rate > 0)
        rate = mode.refresh_rate;
    if (opt_.refresh_hz > 0) rate = opt_.refresh_hz;
    frame_interval_ms_ = frame_interval_for(rate);
}

// ---- time

int64_t window_backend::event_time(Uint32 timestamp) {
    // Event times are 32-bit SDL ticks; their age is taken against the ticks now.
    Uint32 age = SDL_GetTicks() - timestamp;
    if (age > 10000) age = 0;
    return now_ms() - age;
}

// A deadline that falls short of the next frame is kept late, until that
// frame, unless input comes: a run's ticks faster than the display then run
// together at each frame (which shows them all) and the process wakes once a
// frame, not once a tick. The deadlines are absolute, so the ticks keep
// their period.
void window_backend::pace_until(int64_t deadline_ms) {
    polls_.not_polling();
    const int64_t frame_at = last_look_ms_ + frame_interval_ms_;
    if (!held_to_frame(deadline_ms, frame_at, frame_interval_ms_)) {
        wait_for(deadline_ms, WAKE_AT_TIME);
        return;
    }
    wait_for(frame_at, WAKE_ON_INPUT);
    if (now_ms() < deadline_ms) wait_for(deadline_ms, WAKE_AT_TIME);
}

// Fetches host events, unless they were fetched a moment ago (each fetch asks
// the display server, and a sleep in SDL_WaitEventTimeout fetches them too),
// and handles those that are queued; an ending signal that came meanwhile
// then ends the program.
void window_backend::take_events() {
    int64_t now = now_ms();
    if (now - last_pump_ms_ >= PUMP_INTERVAL_MS) {
        SDL_PumpEvents();
        last_pump_ms_ = now;
    }
    SDL_Event e;
    while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) handle(e);
    host_signals_end_if_caught();
}

void window_backend::tend(int64_t now) {
    keyboard_.run_repeat(now);
    sound_.settle(now);
    title_back_at(now);
}

int64_t window_backend::tend_due_ms(int64_t) {
    int64_t due = std::min(keyboard_.next_repeat_ms(), sound_.settle_due_ms());
    return title_back_ms_ >= 0 ? std::min(due, title_back_ms_) : due;
}

void window_backend::sleep(int64_t now, int64_t timeout_ms) {
    if (timeout_ms < PUMP_INTERVAL_MS && now - last_pump_ms_ < PUMP_INTERVAL_MS) {
        // A short sleep soon after the events were fetched: the next fetch
        // is not due before it ends.
        SDL_Delay(static_cast<Uint32>(timeout_ms));
        return;
    }
    SDL_Event e;
    bool got = SDL_WaitEventTimeout(&e, static_cast<int>(timeout_ms));
    last_pump_ms_ = now_ms();
    if (got) handle(e);
}

// ---- events

// The host's keys and mouse, unless a script plays.
bool host_input(const SDL_Event& e) {
    switch (e.type) {
    case SDL_KEYDOWN: case SDL_KEYUP: case SDL_TEXTINPUT:
    case SDL_MOUSEMOTION: case SDL_MOUSEBUTTONDOWN: case SDL_MOUSEBUTTONUP: case SDL_MOUSEWHEEL:
        return true;
    default: return false;
    }
}

void window_backend::handle(const SDL_Event& e) {
    if (player_ && host_input(e)) return;
    switch (e.type) {
    case SDL_QUIT:
        // The program may ask first; the close is then carried out here, at
        // an input step, or not at all.
        machine_close_requested();
        break;
    case SDL_KEYDOWN: key_down(e.key); input_arrived(); break;
    case SDL_KEYUP: keyboard_.key_up(e.key); input_arrived(); break;
    case SDL_TEXTINPUT: keyboard_.text_input(e.text); input_arrived(); break;
    case SDL_MOUSEMOTION: mouse_.moved(e.motion); input_arrived(); break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: mouse_.button(e.button); input_arrived(); break;
    case SDL_WINDOWEVENT:
        switch (e.window.event) {
        case SDL_WINDOWEVENT_FOCUS_LOST: focus_lost(); break;
        case SDL_WINDOWEVENT_DISPLAY_CHANGED: choose_refresh(); force_ = true; break;
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_RESIZED:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
            force_ = true;
            break;
        default: break;
        }
        break;
    case SDL_RENDER_TARGETS_RESET:
    case SDL_RENDER_DEVICE_RESET:
        picture_.textures_lost();
        force_ = true;
        break;
    default: break;
    }
}

// ---- keys and focus

void window_backend::key_down(const SDL_KeyboardEvent& k) {
    switch (keyboard_.key_down(k, event_time(k.timestamp))) {
    case window_keyboard::KEY_SCREENSHOT: screenshot(); break;
    case window_keyboard::KEY_RECORD: recording_toggle(now_ms()); break;
    case window_keyboard::KEY_FULLSCREEN: toggle_fullscreen(); break;
    case window_keyboard::KEY_FOR_PROGRAM: break;
    }
}

void window_backend::focus_lost() {
    keyboard_.stop_repeat();
    mouse_.release_buttons();
}

// ---- picture

// Looks at the screen and draws a frame when it may differ from the one shown.
void window_backend::look(int64_t now) {
    last_look_ms_ = now;
    // Here and not at every driver call: a tool hides and shows the pointer
    // around each drawing, and the host pointer need not follow each time.
    mouse_.update_host_cursor();
    const bool arrow_in_picture = !mouse_.arrow_is_host_cursor();
    // Only the rows that may have changed are rendered and compared.
    std::array<uint8_t, SCREEN_ROWS> rows;
    if (!rows_to_draw(now, arrow_in_picture, force_, &rows)) return;
    int phase = blink_phase(now);
    int w = 0, h = 0;
    render_screen(pixels_.data(), &w, &h, render_overlay{phase == 0, true, arrow_in_picture}, rows.data());
    shown_blink_phase_ = phase;
    picture_.show(pixels_.data(), w, h, force_, rows.data());
    force_ = false;
}

// Full screen in the desktop's mode. The window is first given the
// display's place and size: where no window manager acts on the request, it
// then covers the screen all the same.
void window_backend::toggle_fullscreen() {
    if (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) {
        SDL_SetWindowFullscreen(window_, 0);
        SDL_SetWindowSize(window_, windowed_w_, windowed_h_);
        SDL_SetWindowPosition(window_, windowed_x_, windowed_y_);
    } else {
        SDL_GetWindowSize(window_, &windowed_w_, &windowed_h_);
        SDL_GetWindowPosition(window_, &windowed_x_, &windowed_y_);
        cover_display();
        SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP);
    }
    force_ = true;
}

void window_backend::cover_display() {
    SDL_Rect bounds{};
    int display = SDL_GetWindowDisplayIndex(window_);
    if (SDL_GetDisplayBounds(display < 0 ? 0 : display, &bounds) != 0) return;
    SDL_SetWindowPosition(window_, bounds.x, bounds.y);
    SDL_SetWindowSize(window_, bounds.w, bounds.h);
}

// A PNG of the screen as the user sees it, at 4:3, without the pointer.
void window_backend::screenshot() {
    std::vector<uint32_t> screen(MAX_SCREEN_PIXELS), rgb;
    int w = 0, h = 0;
    render_screen(screen.data(), &w, &h, render_overlay{});
    picture_4_3(screen.data(), w, h, &rgb);
    std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    std::string base = std::string("layrun-") + stamp;
    std::string path = base + ".png";
    for (int n = 2; n < 1000; ++n) {
        FILE* f = std::fopen(path.c_str(), "rb");
        if (!f) break;
        std::fclose(f);
        path = base + "-" + std::to_string(n) + ".png";
    }
    const bool written = write_png(path.c_str(), rgb.data(), PICTURE_4_3_W, PICTURE_4_3_H);
    const std::string said = (written ? "screenshot saved to " : "cannot write the screenshot ") + path;
    std::fprintf(stderr, "%s\n", said.c_str());
    announce(said);
}

void window_backend::shutdown() {
    sound_.close();
    destroy_window();
    SDL_Quit();
}

}  // namespace

backend* make_window_backend(const platform_options& opt) {
    auto* b = new window_backend(opt);
    if (!b->open()) {
        delete b;
        return nullptr;
    }
    return b;
}
