// The window back end: an SDL2 window that shows the emulated screen, feeds
// the host keyboard and mouse to the machine and plays the speaker through an
// SDL audio device. Program time is real time.
//
// Picture: the screen is rendered into a streaming texture, scaled by whole
// numbers (nearest neighbour) into a render target as large as fits, and the
// target is scaled with linear filtering to the 4:3 picture rectangle, so the
// pixels stay sharp while the picture keeps the proportions of a PC monitor.
//
// Pacing: frames are presented at most at the display's refresh rate, and at
// once when the program starts waiting for a key. Between frames the process
// sleeps in SDL_WaitEventTimeout until the next event, key repeat, cursor blink
// or frame is due.
#include "backend.h"
#include "platform.h"
#include "text_font.h"
#include "video.h"

#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace {

constexpr int BLINK_MS = 267;            // text cursor on, then off, for this long
constexpr int REPEAT_DELAY_MS = 500;     // typematic delay before the first repeat
constexpr int REPEAT_INTERVAL_MS = 92;   // then about 10.9 repeats a second
constexpr double PIT_HZ = 1193182.0;
constexpr double VOLUME = 0.2;
constexpr double BELL_HZ = 896.0;
constexpr int BELL_MS = 120;
constexpr int EXT = 256;                 // extended keys are 256 + scan code
constexpr int DRIVER_W = 640;            // driver coordinates in every mode
constexpr int DRIVER_H = 200;
constexpr int MAX_SCREEN_PIXELS = 640 * 200;

// Runs `f` with the standard error stream sent to /dev/null: the libraries
// below SDL print pages of diagnostics when a machine has no sound card or
// display, and one line of ours says it better.
template <typename F>
auto quietly(F f) {
    std::fflush(stderr);
    int saved = dup(2);
    int null_fd = open("/dev/null", O_WRONLY);
    if (saved >= 0 && null_fd >= 0) dup2(null_fd, 2);
    if (null_fd >= 0) close(null_fd);
    auto result = f();
    if (saved >= 0) {
        std::fflush(stderr);
        dup2(saved, 2);
        close(saved);
    }
    return result;
}

// ---------------------------------------------------------------- sound

// What the audio callback plays; guarded by SDL_LockAudioDevice.
struct sound_state {
    int rate = 44100;
    bool tone = false;
    double tone_step = 0;    // cycles per sample
    double tone_phase = 0;
    int bell_left = 0;       // samples of the bell still to play
    double bell_step = 0;
    double bell_phase = 0;
};

// The integral over [0, x) cycles of a square wave that is high for the first
// half of every cycle.
double high_time(double x) {
    double whole = std::floor(x);
    return whole * 0.5 + std::min(x - whole, 0.5);
}

// One sample of a square wave (-1..1) averaged over the sample's duration, so
// that tones near or above the sample rate do not alias into loud whistles.
double square_sample(double& phase, double step) {
    double high = (high_time(phase + step) - high_time(phase)) / step;
    phase += step;
    phase -= std::floor(phase);
    return 2.0 * high - 1.0;
}

void SDLCALL audio_callback(void* user, Uint8* stream, int len) {
    auto* s = static_cast<sound_state*>(user);
    int n = len / static_cast<int>(sizeof(int16_t));
    for (int i = 0; i < n; ++i) {
        double v = 0;
        if (s->tone) v += square_sample(s->tone_phase, s->tone_step);
        if (s->bell_left > 0) {
            v += square_sample(s->bell_phase, s->bell_step);
            --s->bell_left;
        }
        v = std::clamp(v * VOLUME, -1.0, 1.0);
        auto sample = static_cast<int16_t>(std::lround(v * 32767.0));
        std::memcpy(stream + i * sizeof(int16_t), &sample, sizeof sample);
    }
}

// ---------------------------------------------------------------- keyboard

// PC scan codes of the letters a..z (US layout) for Alt+letter.
constexpr int letter_scan[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                 49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};

// The letter (0..25) a key stands for, by its layout first, else by its
// position, or -1.
int key_letter(const SDL_Keysym& k) {
    if (k.sym >= SDLK_a && k.sym <= SDLK_z) return k.sym - SDLK_a;
    if (k.scancode >= SDL_SCANCODE_A && k.scancode <= SDL_SCANCODE_Z) {
        // Only for layouts whose key gives no Latin letter (e.g. Cyrillic).
        if (k.sym >= 128) return k.scancode - SDL_SCANCODE_A;
    }
    return -1;
}

// The digit (0..9) of a key of the top row, by position, or -1.
int key_top_digit(SDL_Scancode sc) {
    if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_9) return sc - SDL_SCANCODE_1 + 1;
    if (sc == SDL_SCANCODE_0) return 0;
    return -1;
}

bool is_modifier(SDL_Scancode sc) {
    switch (sc) {
    case SDL_SCANCODE_LSHIFT: case SDL_SCANCODE_RSHIFT:
    case SDL_SCANCODE_LCTRL: case SDL_SCANCODE_RCTRL:
    case SDL_SCANCODE_LALT: case SDL_SCANCODE_RALT:
    case SDL_SCANCODE_LGUI: case SDL_SCANCODE_RGUI:
    case SDL_SCANCODE_CAPSLOCK: case SDL_SCANCODE_NUMLOCKCLEAR:
    case SDL_SCANCODE_SCROLLLOCK: case SDL_SCANCODE_MODE:
        return true;
    default:
        return false;
    }
}

// The navigation keys: scan code, and the scan code with Ctrl.
struct nav_key {
    int scan;
    int ctrl_scan;
};

bool navigation(SDL_Scancode sc, nav_key* out) {
    switch (sc) {
    case SDL_SCANCODE_UP: *out = {72, 141}; return true;
    case SDL_SCANCODE_DOWN: *out = {80, 145}; return true;
    case SDL_SCANCODE_LEFT: *out = {75, 115}; return true;
    case SDL_SCANCODE_RIGHT: *out = {77, 116}; return true;
    case SDL_SCANCODE_HOME: *out = {71, 119}; return true;
    case SDL_SCANCODE_END: *out = {79, 117}; return true;
    case SDL_SCANCODE_PAGEUP: *out = {73, 132}; return true;
    case SDL_SCANCODE_PAGEDOWN: *out = {81, 118}; return true;
    case SDL_SCANCODE_INSERT: *out = {82, 146}; return true;
    case SDL_SCANCODE_DELETE: *out = {83, 147}; return true;
    default: return false;
    }
}

// The numeric keypad: the character with NumLock, the navigation key without
// (keypad 5 has none).
bool keypad(SDL_Scancode sc, char* ch, SDL_Scancode* nav) {
    static const struct {
        SDL_Scancode key;
        char ch;
        SDL_Scancode nav;
    } pad[] = {
        {SDL_SCANCODE_KP_1, '1', SDL_SCANCODE_END},      {SDL_SCANCODE_KP_2, '2', SDL_SCANCODE_DOWN},
        {SDL_SCANCODE_KP_3, '3', SDL_SCANCODE_PAGEDOWN}, {SDL_SCANCODE_KP_4, '4', SDL_SCANCODE_LEFT},
        {SDL_SCANCODE_KP_5, '5', SDL_SCANCODE_UNKNOWN},  {SDL_SCANCODE_KP_6, '6', SDL_SCANCODE_RIGHT},
        {SDL_SCANCODE_KP_7, '7', SDL_SCANCODE_HOME},     {SDL_SCANCODE_KP_8, '8', SDL_SCANCODE_UP},
        {SDL_SCANCODE_KP_9, '9', SDL_SCANCODE_PAGEUP},   {SDL_SCANCODE_KP_0, '0', SDL_SCANCODE_INSERT},
        {SDL_SCANCODE_KP_PERIOD, '.', SDL_SCANCODE_DELETE},
    };
    for (const auto& p : pad) {
        if (p.key == sc) {
            *ch = p.ch;
            *nav = p.nav;
            return true;
        }
    }
    return false;
}

// What a key press gives as a key code.
enum key_result {
    KEY_TEXT,      // nothing here: the character comes as text input
    KEY_CODE,      // the key code in `code`
    KEY_NOTHING,   // the key gives no key code and no text
};

key_result translate_key(const SDL_Keysym& k, int* code) {
    SDL_Scancode sc = k.scancode;
    Uint16 mod = k.mod;
    bool shift = mod & KMOD_SHIFT;
    bool ctrl = mod & KMOD_CTRL;
    // Only the left Alt is Alt: the right one is AltGr on many layouts and
    // types characters.
    bool alt = (mod & KMOD_LALT) && !(mod & (KMOD_RALT | KMOD_MODE));
    if (ctrl && (mod & (KMOD_ALT | KMOD_MODE))) {
        // Ctrl+Alt: AltGr on some systems; leave it to text input.
        ctrl = false;
        alt = false;
    }

    char pad_ch = 0;
    SDL_Scancode pad_nav = SDL_SCANCODE_UNKNOWN;
    if (keypad(sc, &pad_ch, &pad_nav)) {
        bool digits = ((mod & KMOD_NUM) != 0) != shift;
        if (digits && !ctrl && !alt) {
            *code = static_cast<unsigned char>(pad_ch);
            return KEY_CODE;
        }
        if (pad_nav == SDL_SCANCODE_UNKNOWN) return KEY_NOTHING;
        sc = pad_nav;
    }

    nav_key nav{};
    if (navigation(sc, &nav)) {
        *code = EXT + (ctrl ? nav.ctrl_scan : nav.scan);
        return KEY_CODE;
    }
    if (sc >= SDL_SCANCODE_F1 && sc <= SDL_SCANCODE_F10) {
        int n = sc - SDL_SCANCODE_F1;
        int base = alt ? 104 : ctrl ? 94 : shift ? 84 : 59;
        *code = EXT + base + n;
        return KEY_CODE;
    }
    if (sc == SDL_SCANCODE_F11 || sc == SDL_SCANCODE_F12) {
        int n = sc - SDL_SCANCODE_F11;
        int base = alt ? 139 : ctrl ? 137 : shift ? 135 : 133;
        *code = EXT + base + n;
        return KEY_CODE;
    }
    switch (sc) {
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER:
        *code = ctrl ? 10 : 13;
        return KEY_CODE;
    case SDL_SCANCODE_ESCAPE: *code = 27; return KEY_CODE;
    case SDL_SCANCODE_BACKSPACE: *code = ctrl ? 127 : 8; return KEY_CODE;
    case SDL_SCANCODE_TAB: *code = shift ? EXT + 15 : 9; return KEY_CODE;
    default: break;
    }

    if (alt) {
        int letter = key_letter(k);
        if (letter >= 0) {
            *code = EXT + letter_scan[letter];
            return KEY_CODE;
        }
        int digit = key_top_digit(sc);
        if (digit >= 0) {
            *code = EXT + (digit == 0 ? 129 : 119 + digit);
            return KEY_CODE;
        }
        return KEY_NOTHING;   // no Alt code: and no character either
    }
    if (ctrl) {
        int letter = key_letter(k);
        if (letter >= 0) {
            *code = letter + 1;
            return KEY_CODE;
        }
        return KEY_TEXT;
    }
    return KEY_TEXT;
}

// Decodes UTF-8 into code points; malformed bytes are skipped.
std::vector<uint32_t> decode_utf8(const char* s) {
    std::vector<uint32_t> out;
    const auto* p = reinterpret_cast<const unsigned char*>(s);
    while (*p) {
        unsigned c = *p++;
        int extra = 0;
        uint32_t cp = 0;
        if (c < 0x80) {
            out.push_back(c);
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            extra = 1;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3;
            cp = c & 0x07;
        } else {
            continue;
        }
        bool ok = true;
        for (int i = 0; i < extra; ++i) {
            if ((*p & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            cp = (cp << 6) | (*p++ & 0x3F);
        }
        if (ok) out.push_back(cp);
    }
    return out;
}

// The code page 437 code of a character, or 0 when it has none.
int cp437_code(uint32_t cp) {
    if (cp >= 0x20 && cp < 0x7F) return static_cast<int>(cp);
    if (cp < 0x80) return 0;   // control characters are not typed as text
    for (int i = 128; i < 256; ++i)
        if (static_cast<uint32_t>(cp437_unicode[i]) == cp) return i;
    // The symbols that code page 437 shows for codes below 32 (and 127).
    for (int i = 1; i < 32; ++i)
        if (static_cast<uint32_t>(cp437_unicode[i]) == cp) return i;
    if (static_cast<uint32_t>(cp437_unicode[127]) == cp) return 127;
    return 0;
}

// ---------------------------------------------------------------- the back end

class window_backend final : public backend {
public:
    explicit window_backend(const platform_options& opt) : opt_(opt) {}

    bool open();

    int64_t now_ms() override { return static_cast<int64_t>(SDL_GetTicks64() - start_ticks_); }
    void wait(int64_t until_ms, bool wake_on_key) override;
    void tone_on(unsigned divisor) override;
    void tone_off() override;
    void bell() override;
    void mouse_reset() override;
    void shutdown() override;

private:
    bool create_window(bool software);
    void destroy_window();
    bool software_gl();
    void open_audio();
    void choose_refresh();
    void handle(const SDL_Event& e);
    void key_down(const SDL_KeyboardEvent& k);
    void key_up(const SDL_KeyboardEvent& k);
    void text_input(const SDL_TextInputEvent& t);
    void mouse_moved(const SDL_MouseMotionEvent& m);
    void mouse_button(const SDL_MouseButtonEvent& b);
    void focus_lost();
    void run_repeat(int64_t now);
    void stop_repeat();
    void update_host_cursor();
    bool blink_matters() const;
    // Something may look different from the frame last shown.
    bool frame_wanted(int64_t now) const {
        return dirty_ || force_ || (blink_matters() && (now / BLINK_MS) % 2 != shown_blink_phase_);
    }
    void render_frame(int64_t now);
    void compose(SDL_Texture* into, int ow, int oh);
    void draw();
    void drop_cache();
    void toggle_fullscreen();
    void screenshot();
    int64_t event_time(Uint32 timestamp);
    SDL_Rect picture_rect(int out_w, int out_h) const;
    void window_to_driver(int wx, int wy, int* x, int* y, double* per_x, double* per_y);
    void swallow_text(Uint32 timestamp) {
        swallow_text_ = true;
        swallow_stamp_ = timestamp;
    }

    platform_options opt_;
    Uint64 start_ticks_ = 0;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* stream_ = nullptr;   // the screen at its own size
    int stream_w_ = 0, stream_h_ = 0;
    SDL_Texture* target_ = nullptr;   // whole-number enlargement of the screen
    int target_w_ = 0, target_h_ = 0;
    bool targets_ok_ = true;
    int max_texture_w_ = 0, max_texture_h_ = 0;
    int windowed_w_ = 320, windowed_h_ = 240;
    int windowed_x_ = 0, windowed_y_ = 0;
    bool windowed_pos_known_ = false;

    std::vector<uint32_t> pixels_ = std::vector<uint32_t>(MAX_SCREEN_PIXELS);
    std::vector<uint32_t> shown_ = std::vector<uint32_t>(MAX_SCREEN_PIXELS);
    int shown_w_ = 0, shown_h_ = 0;
    bool shown_valid_ = false;

    int frame_interval_ms_ = 17;
    int64_t last_render_ms_ = -1000000;
    int shown_blink_phase_ = -1;
    bool dirty_ = true;     // the screen may have changed since the last frame
    bool force_ = true;     // the window needs drawing even if the screen did not change
    int depth_ = 0;         // nested waits (a mouse event routine may call the driver)

    // Keyboard: the key that repeats and what it gave.
    SDL_Scancode repeat_key_ = SDL_SCANCODE_UNKNOWN;
    std::vector<int> repeat_codes_;
    int64_t next_repeat_ms_ = 0;
    bool awaiting_text_ = false;   // the repeating key's character is still to come
    bool swallow_text_ = false;    // the next text input belongs to a key handled here
    Uint32 swallow_stamp_ = 0;

    // A finished window picture and the screen it shows.
    struct cached_frame {
        SDL_Texture* texture = nullptr;
        int w = 0, h = 0;
        std::vector<uint32_t> screen;
        int screen_w = 0, screen_h = 0;
        uint64_t used = 0;
    };
    bool cache_frames_ = false;
    cached_frame cache_[2];
    uint64_t cache_clock_ = 0;

    bool host_cursor_hidden_ = false;

    SDL_AudioDeviceID audio_ = 0;
    sound_state sound_;
};

bool window_backend::open() {
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    SDL_SetHint(SDL_HINT_MOUSE_AUTO_CAPTURE, "0");
    SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    if (quietly([] { return SDL_Init(SDL_INIT_VIDEO); }) != 0) {
        std::fprintf(stderr, "cannot open a window (%s); --headless runs without one\n", SDL_GetError());
        return false;
    }
    // Without a display SDL falls back to a driver that shows nothing; that
    // is only wanted when asked for by name.
    const char* driver = SDL_GetCurrentVideoDriver();
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    if (driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0) &&
        !(asked && std::strstr(asked, driver))) {
        std::fprintf(stderr, "cannot open a window (no display); --headless runs without one\n");
        SDL_Quit();
        return false;
    }
    start_ticks_ = SDL_GetTicks64();

    int scale = opt_.scale;
    if (scale <= 0) {
        SDL_DisplayMode desktop{};
        scale = 2;
        if (SDL_GetDesktopDisplayMode(0, &desktop) == 0 && desktop.w > 0 && desktop.h > 0) {
            scale = std::min(desktop.w * 4 / 5 / 320, desktop.h * 4 / 5 / 240);
        }
        scale = std::clamp(scale, 1, 16);
    }
    windowed_w_ = scale * 320;
    windowed_h_ = scale * 240;

    if (!create_window(false)) {
        std::fprintf(stderr, "cannot open a window (%s); --headless runs without one\n", SDL_GetError());
        SDL_Quit();
        return false;
    }
    if (software_gl() && !SDL_GetHint(SDL_HINT_RENDER_DRIVER)) {
        // OpenGL drawn by the CPU (no graphics driver, a virtual display)
        // costs many times what SDL's own software renderer does, which
        // matters for an idle program with a blinking cursor.
        destroy_window();
        if (!create_window(true)) {
            std::fprintf(stderr, "cannot open a window (%s); --headless runs without one\n", SDL_GetError());
            SDL_Quit();
            return false;
        }
    }
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(renderer_, &info) == 0) {
        max_texture_w_ = info.max_texture_width;
        max_texture_h_ = info.max_texture_height;
    }
    targets_ok_ = SDL_RenderTargetSupported(renderer_);
    cache_frames_ = (info.flags & SDL_RENDERER_SOFTWARE) != 0;
    SDL_ShowWindow(window_);
    choose_refresh();

    SDL_StartTextInput();
    open_audio();
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    SDL_RenderPresent(renderer_);
    force_ = true;
    return true;
}

// The window (hidden until the renderer is chosen) and its renderer: an
// accelerated one if there is one, else SDL's software renderer drawing
// straight into the window.
bool window_backend::create_window(bool software) {
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN;
    if (opt_.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    window_ = SDL_CreateWindow("layrun", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, windowed_w_,
                               windowed_h_, flags);
    if (!window_) return false;
    SDL_SetWindowMinimumSize(window_, 160, 120);
    // No vsync (see the hint in open): presenting must never hold the program's input polling.
    if (!software) {
        renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED);
        if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, 0);
    }
    if (!renderer_) {
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    }
    if (!renderer_) {
        SDL_DestroyWindow(window_);
        window_ = nullptr;
        return false;
    }
    return true;
}

void window_backend::destroy_window() {
    drop_cache();
    if (target_) SDL_DestroyTexture(target_);
    if (stream_) SDL_DestroyTexture(stream_);
    target_ = stream_ = nullptr;
    stream_w_ = stream_h_ = target_w_ = target_h_ = 0;
    if (renderer_) SDL_DestroyRenderer(renderer_);
    renderer_ = nullptr;
    if (window_) SDL_DestroyWindow(window_);
    window_ = nullptr;
}

// True when the renderer is OpenGL carried out by the CPU.
bool window_backend::software_gl() {
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(renderer_, &info) != 0 || !info.name || std::strncmp(info.name, "opengl", 6) != 0)
        return false;
    using get_string_fn = const unsigned char* (*)(unsigned);
    void* address = SDL_GL_GetProcAddress("glGetString");
    if (!address || !SDL_GL_GetCurrentContext()) return false;
    get_string_fn get_string = nullptr;
    std::memcpy(&get_string, &address, sizeof get_string);
    const unsigned GL_RENDERER_NAME = 0x1F01;
    const unsigned char* name = get_string(GL_RENDERER_NAME);
    if (!name) return false;
    std::string lower;
    for (const unsigned char* p = name; *p; ++p) lower += static_cast<char>(std::tolower(*p));
    for (const char* soft : {"llvmpipe", "softpipe", "software", "swrast", "swiftshader"})
        if (lower.find(soft) != std::string::npos) return true;
    return false;
}

void window_backend::open_audio() {
    if (quietly([] { return SDL_InitSubSystem(SDL_INIT_AUDIO); }) != 0) {
        std::fprintf(stderr, "no sound: %s\n", SDL_GetError());
        return;
    }
    SDL_AudioSpec want{};
    SDL_AudioSpec have{};
    want.freq = 44100;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = 512;
    want.callback = audio_callback;
    want.userdata = &sound_;
    audio_ = quietly([&] { return SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE); });
    if (!audio_) {
        std::fprintf(stderr, "no sound: %s\n", SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return;
    }
    sound_.rate = have.freq > 0 ? have.freq : 44100;
    sound_.bell_step = BELL_HZ / sound_.rate;
    SDL_PauseAudioDevice(audio_, 0);
}

void window_backend::choose_refresh() {
    int rate = 60;
    SDL_DisplayMode mode{};
    int display = SDL_GetWindowDisplayIndex(window_);
    if (SDL_GetCurrentDisplayMode(display < 0 ? 0 : display, &mode) == 0 && mode.refresh_rate > 0)
        rate = mode.refresh_rate;
    frame_interval_ms_ = std::max(1, (1000 + rate - 1) / rate);
}

// ---- time

int64_t window_backend::event_time(Uint32 timestamp) {
    // Event times are 32-bit SDL ticks; their age is taken against the ticks now.
    Uint32 age = SDL_GetTicks() - timestamp;
    if (age > 10000) age = 0;
    return now_ms() - age;
}

void window_backend::wait(int64_t until_ms, bool wake_on_key) {
    int64_t now = now_ms();
    if (depth_ > 0 && until_ms <= now) return;   // a nested poll: the outer wait takes the events
    ++depth_;
    dirty_ = true;
    // The program waits for a key: show the screen as it stands now.
    if (wake_on_key && until_ms - now > frame_interval_ms_ && !machine_key_waiting()) render_frame(now);

    SDL_Event e;
    for (;;) {
        while (SDL_PollEvent(&e)) handle(e);
        now = now_ms();
        run_repeat(now);
        update_host_cursor();
        if (frame_wanted(now) && now - last_render_ms_ >= frame_interval_ms_) render_frame(now);
        if (wake_on_key && machine_key_waiting()) break;
        if (now >= until_ms) break;

        int64_t next = until_ms;
        if (repeat_key_ != SDL_SCANCODE_UNKNOWN && !repeat_codes_.empty()) next = std::min(next, next_repeat_ms_);
        if (blink_matters()) next = std::min(next, (now / BLINK_MS + 1) * BLINK_MS);
        if (frame_wanted(now)) next = std::min(next, last_render_ms_ + frame_interval_ms_);
        int64_t timeout = std::clamp<int64_t>(next - now, 0, 1000);
        if (timeout > 0 && SDL_WaitEventTimeout(&e, static_cast<int>(timeout))) handle(e);
    }
    --depth_;
}

// ---- events

void window_backend::handle(const SDL_Event& e) {
    switch (e.type) {
    case SDL_QUIT:
        platform_exit(0);
    case SDL_KEYDOWN: key_down(e.key); break;
    case SDL_KEYUP: key_up(e.key); break;
    case SDL_TEXTINPUT: text_input(e.text); break;
    case SDL_MOUSEMOTION: mouse_moved(e.motion); break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: mouse_button(e.button); break;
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
        for (auto& c : cache_) c.screen_w = c.screen_h = 0;   // their pictures are lost
        force_ = true;
        break;
    case SDL_RENDER_DEVICE_RESET:
        // The textures are gone with the device: make them again.
        if (stream_) SDL_DestroyTexture(stream_);
        if (target_) SDL_DestroyTexture(target_);
        stream_ = target_ = nullptr;
        stream_w_ = stream_h_ = target_w_ = target_h_ = 0;
        drop_cache();
        force_ = true;
        break;
    default: break;
    }
}

void window_backend::key_down(const SDL_KeyboardEvent& k) {
    if (k.repeat) {
        // The host's own repeat: held keys are repeated here at the PC's rate.
        swallow_text(k.timestamp);
        return;
    }
    SDL_Scancode sc = k.keysym.scancode;
    if (is_modifier(sc)) return;
    bool plain_alt = (k.keysym.mod & KMOD_ALT) && !(k.keysym.mod & (KMOD_CTRL | KMOD_MODE));
    int64_t pressed = event_time(k.timestamp);

    // A new key ends the repeat of the one before.
    repeat_key_ = sc;
    repeat_codes_.clear();
    awaiting_text_ = false;
    next_repeat_ms_ = pressed + REPEAT_DELAY_MS;

    if (sc == SDL_SCANCODE_PRINTSCREEN) {
        swallow_text(k.timestamp);
        screenshot();
        return;
    }
    if ((sc == SDL_SCANCODE_RETURN || sc == SDL_SCANCODE_KP_ENTER) && plain_alt) {
        swallow_text(k.timestamp);
        toggle_fullscreen();
        return;
    }
    int code = 0;
    switch (translate_key(k.keysym, &code)) {
    case KEY_CODE:
        swallow_text(k.timestamp);
        machine_push_key(code);
        repeat_codes_.push_back(code);
        break;
    case KEY_NOTHING:
        swallow_text(k.timestamp);
        break;
    case KEY_TEXT:
        swallow_text_ = false;
        awaiting_text_ = true;
        break;
    }
}

void window_backend::key_up(const SDL_KeyboardEvent& k) {
    if (k.keysym.scancode == repeat_key_) stop_repeat();
}

void window_backend::text_input(const SDL_TextInputEvent& t) {
    if (swallow_text_) {
        swallow_text_ = false;
        // Text that follows a handled key at once is that key's character.
        if (t.timestamp - swallow_stamp_ < 100) return;
    }
    std::vector<int> codes;
    for (uint32_t cp : decode_utf8(t.text)) {
        int code = cp437_code(cp);
        if (code > 0) codes.push_back(code);
    }
    for (int c : codes) machine_push_key(c);
    if (awaiting_text_) {
        repeat_codes_ = codes;
        awaiting_text_ = false;
    }
}

void window_backend::run_repeat(int64_t now) {
    if (repeat_key_ == SDL_SCANCODE_UNKNOWN || repeat_codes_.empty() || now < next_repeat_ms_) return;
    // A repeat is dropped while keys still wait unread, so that a slow screen
    // does not keep scrolling after the key is let go.
    if (!machine_key_waiting())
        for (int c : repeat_codes_) machine_push_key(c);
    next_repeat_ms_ += REPEAT_INTERVAL_MS;
    if (next_repeat_ms_ <= now) next_repeat_ms_ = now + REPEAT_INTERVAL_MS;
}

void window_backend::stop_repeat() {
    repeat_key_ = SDL_SCANCODE_UNKNOWN;
    repeat_codes_.clear();
    awaiting_text_ = false;
}

void window_backend::focus_lost() {
    stop_repeat();
    int held = machine_mouse_buttons();
    for (int b = 0; b < 2; ++b)
        if (held & (1 << b)) machine_mouse_button(b, false);
}

// ---- mouse

SDL_Rect window_backend::picture_rect(int out_w, int out_h) const {
    int w = out_w;
    int h = out_w * 3 / 4;
    if (h > out_h) {
        h = out_h;
        w = out_h * 4 / 3;
    }
    w = std::max(w, 1);
    h = std::max(h, 1);
    return SDL_Rect{(out_w - w) / 2, (out_h - h) / 2, w, h};
}

// A window position in driver coordinates, and the driver pixels per window
// unit in each direction.
void window_backend::window_to_driver(int wx, int wy, int* x, int* y, double* per_x, double* per_y) {
    int ww = 1, wh = 1, ow = 1, oh = 1;
    SDL_GetWindowSize(window_, &ww, &wh);
    SDL_GetRendererOutputSize(renderer_, &ow, &oh);
    ww = std::max(ww, 1);
    wh = std::max(wh, 1);
    ow = std::max(ow, 1);
    oh = std::max(oh, 1);
    SDL_Rect r = picture_rect(ow, oh);
    double sx = static_cast<double>(ow) / ww;   // output pixels per window unit
    double sy = static_cast<double>(oh) / wh;
    double px = (wx + 0.5) * sx - r.x;
    double py = (wy + 0.5) * sy - r.y;
    *x = std::clamp(static_cast<int>(std::floor(px * DRIVER_W / r.w)), 0, DRIVER_W - 1);
    *y = std::clamp(static_cast<int>(std::floor(py * DRIVER_H / r.h)), 0, DRIVER_H - 1);
    *per_x = sx * DRIVER_W / r.w;
    *per_y = sy * DRIVER_H / r.h;
}

void window_backend::mouse_moved(const SDL_MouseMotionEvent& m) {
    int x = 0, y = 0;
    double per_x = 1, per_y = 1;
    window_to_driver(m.x, m.y, &x, &y, &per_x, &per_y);
    machine_mouse_motion_pixels(m.xrel * per_x, m.yrel * per_y);
    machine_mouse_set_position(x, y);
    dirty_ = true;   // the pointer overlay moved
}

void window_backend::mouse_button(const SDL_MouseButtonEvent& b) {
    int button = b.button == SDL_BUTTON_LEFT ? 0 : b.button == SDL_BUTTON_RIGHT ? 1 : -1;
    if (button < 0) return;
    int x = 0, y = 0;
    double per_x = 1, per_y = 1;
    window_to_driver(b.x, b.y, &x, &y, &per_x, &per_y);
    machine_mouse_set_position(x, y);
    machine_mouse_button(button, b.state == SDL_PRESSED);
    dirty_ = true;
}

void window_backend::mouse_reset() {
    int wx = 0, wy = 0;
    if (SDL_GetMouseFocus() == window_) {
        SDL_GetMouseState(&wx, &wy);
    } else {
        // The window may not have been told yet that the pointer is over it
        // (it has just opened under the pointer): ask the desktop.
        int gx = 0, gy = 0, left = 0, top = 0, ww = 0, wh = 0;
        SDL_GetGlobalMouseState(&gx, &gy);
        SDL_GetWindowPosition(window_, &left, &top);
        SDL_GetWindowSize(window_, &ww, &wh);
        wx = gx - left;
        wy = gy - top;
        if (wx < 0 || wy < 0 || wx >= ww || wy >= wh) return;   // elsewhere: keep the driver's centre
    }
    int x = 0, y = 0;
    double per_x = 1, per_y = 1;
    window_to_driver(wx, wy, &x, &y, &per_x, &per_y);
    machine_mouse_set_position(x, y);
}

void window_backend::update_host_cursor() {
    // The driver's pointer is drawn into the picture; the host's would cover it.
    bool hide = !opt_.no_mouse && machine_mouse_in_use() && machine_mouse_pointer_visible();
    if (hide == host_cursor_hidden_) return;
    SDL_ShowCursor(hide ? SDL_DISABLE : SDL_ENABLE);
    host_cursor_hidden_ = hide;
}

// ---- picture

bool window_backend::blink_matters() const {
    int mode = video_get_mode();
    if (mode == 4 || mode == 5 || mode == 13) return false;
    int row = 0, col = 0;
    video_get_cursor(&row, &col);
    return row < TEXT_ROWS && col < TEXT_COLS;
}

void window_backend::render_frame(int64_t now) {
    int phase = static_cast<int>((now / BLINK_MS) % 2);
    int w = 0, h = 0;
    render_screen(pixels_.data(), &w, &h, render_overlay{phase == 0, true});
    last_render_ms_ = now;
    shown_blink_phase_ = phase;
    dirty_ = false;
    size_t n = static_cast<size_t>(w) * h;
    bool same = shown_valid_ && w == shown_w_ && h == shown_h_ &&
                std::memcmp(pixels_.data(), shown_.data(), n * sizeof(uint32_t)) == 0;
    if (same && !force_) return;
    std::memcpy(shown_.data(), pixels_.data(), n * sizeof(uint32_t));
    shown_w_ = w;
    shown_h_ = h;
    shown_valid_ = true;
    force_ = false;
    draw();
}

// Draws the shown screen through the scaling chain into `into` (the window
// when null), which is `ow` x `oh` pixels.
void window_backend::compose(SDL_Texture* into, int ow, int oh) {
    int w = shown_w_, h = shown_h_;
    if (!stream_ || stream_w_ != w || stream_h_ != h) {
        if (stream_) SDL_DestroyTexture(stream_);
        stream_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, w, h);
        stream_w_ = stream_h_ = 0;
        if (!stream_) return;
        SDL_SetTextureScaleMode(stream_, SDL_ScaleModeNearest);
        SDL_SetTextureBlendMode(stream_, SDL_BLENDMODE_NONE);
        stream_w_ = w;
        stream_h_ = h;
    }
    SDL_UpdateTexture(stream_, nullptr, shown_.data(), w * static_cast<int>(sizeof(uint32_t)));
    SDL_Rect r = picture_rect(ow, oh);

    // The whole-number enlargement that does not exceed the picture.
    int fx = std::max(1, r.w / w);
    int fy = std::max(1, r.h / h);
    if (max_texture_w_ > 0) fx = std::max(1, std::min(fx, max_texture_w_ / w));
    if (max_texture_h_ > 0) fy = std::max(1, std::min(fy, max_texture_h_ / h));
    SDL_Texture* source = stream_;
    if (targets_ok_) {
        if (!target_ || target_w_ != w * fx || target_h_ != h * fy) {
            if (target_) SDL_DestroyTexture(target_);
            target_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_TARGET, w * fx, h * fy);
            target_w_ = target_h_ = 0;
            if (target_) {
                SDL_SetTextureScaleMode(target_, SDL_ScaleModeLinear);
                SDL_SetTextureBlendMode(target_, SDL_BLENDMODE_NONE);
                target_w_ = w * fx;
                target_h_ = h * fy;
            }
        }
        if (target_ && SDL_SetRenderTarget(renderer_, target_) == 0) {
            SDL_RenderCopy(renderer_, stream_, nullptr, nullptr);
            source = target_;
        }
    }
    SDL_SetRenderTarget(renderer_, into);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    SDL_RenderCopy(renderer_, source, nullptr, &r);
    if (into) SDL_SetRenderTarget(renderer_, nullptr);
}

void window_backend::draw() {
    int ow = 1, oh = 1;
    SDL_GetRendererOutputSize(renderer_, &ow, &oh);
    ow = std::max(ow, 1);
    oh = std::max(oh, 1);
    if (!cache_frames_ || !targets_ok_) {
        compose(nullptr, ow, oh);
        SDL_RenderPresent(renderer_);
        return;
    }
    // Software rendering: the finished window pictures of the last two screens
    // are kept, so that a blinking cursor costs one copy per blink and not the
    // whole scaling chain.
    size_t n = static_cast<size_t>(shown_w_) * shown_h_;
    cached_frame* use = nullptr;
    for (auto& c : cache_) {
        if (c.texture && c.w == ow && c.h == oh && c.screen_w == shown_w_ && c.screen_h == shown_h_ &&
            std::memcmp(c.screen.data(), shown_.data(), n * sizeof(uint32_t)) == 0) {
            use = &c;
            break;
        }
    }
    if (!use) {
        use = &cache_[0];
        for (auto& c : cache_)
            if (c.used < use->used) use = &c;
        if (!use->texture || use->w != ow || use->h != oh) {
            if (use->texture) SDL_DestroyTexture(use->texture);
            // In the window's own format the copy to the window is a plain copy.
            Uint32 format = SDL_GetWindowPixelFormat(window_);
            if (format == SDL_PIXELFORMAT_UNKNOWN || SDL_BYTESPERPIXEL(format) != 4) format = SDL_PIXELFORMAT_RGB888;
            use->texture = SDL_CreateTexture(renderer_, format, SDL_TEXTUREACCESS_TARGET, ow, oh);
            if (!use->texture)
                use->texture = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_TARGET, ow, oh);
            use->w = ow;
            use->h = oh;
        }
        use->screen_w = use->screen_h = 0;
        if (!use->texture) {
            compose(nullptr, ow, oh);
            SDL_RenderPresent(renderer_);
            return;
        }
        SDL_SetTextureBlendMode(use->texture, SDL_BLENDMODE_NONE);
        compose(use->texture, ow, oh);
        use->screen.assign(shown_.begin(), shown_.begin() + static_cast<std::ptrdiff_t>(n));
        use->screen_w = shown_w_;
        use->screen_h = shown_h_;
    }
    use->used = ++cache_clock_;
    SDL_RenderCopy(renderer_, use->texture, nullptr, nullptr);
    SDL_RenderPresent(renderer_);
}

void window_backend::drop_cache() {
    for (auto& c : cache_) {
        if (c.texture) SDL_DestroyTexture(c.texture);
        c = cached_frame{};
    }
}

void window_backend::toggle_fullscreen() {
    if (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) {
        SDL_SetWindowFullscreen(window_, 0);
        SDL_SetWindowSize(window_, windowed_w_, windowed_h_);
        if (windowed_pos_known_) SDL_SetWindowPosition(window_, windowed_x_, windowed_y_);
    } else {
        SDL_GetWindowSize(window_, &windowed_w_, &windowed_h_);
        SDL_GetWindowPosition(window_, &windowed_x_, &windowed_y_);
        windowed_pos_known_ = true;
        SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP);
    }
    force_ = true;
}

void window_backend::screenshot() {
    std::vector<uint32_t> rgb(MAX_SCREEN_PIXELS);
    int w = 0, h = 0;
    render_screen(rgb.data(), &w, &h, render_overlay{});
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
    if (write_png(path.c_str(), rgb.data(), w, h))
        std::fprintf(stderr, "screenshot saved to %s\n", path.c_str());
    else
        std::fprintf(stderr, "cannot write the screenshot %s\n", path.c_str());
}

// ---- sound

void window_backend::tone_on(unsigned divisor) {
    if (!audio_) return;
    double hz = PIT_HZ / (divisor == 0 ? 65536.0 : static_cast<double>(divisor));
    SDL_LockAudioDevice(audio_);
    sound_.tone_step = hz / sound_.rate;
    sound_.tone = true;
    SDL_UnlockAudioDevice(audio_);
}

void window_backend::tone_off() {
    if (!audio_) return;
    SDL_LockAudioDevice(audio_);
    sound_.tone = false;
    sound_.tone_phase = 0;
    SDL_UnlockAudioDevice(audio_);
}

void window_backend::bell() {
    if (!audio_) return;
    SDL_LockAudioDevice(audio_);
    sound_.bell_left = sound_.rate * BELL_MS / 1000;
    sound_.bell_phase = 0;
    SDL_UnlockAudioDevice(audio_);
}

void window_backend::shutdown() {
    if (audio_) {
        SDL_CloseAudioDevice(audio_);
        audio_ = 0;
    }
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
