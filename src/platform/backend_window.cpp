// The window back end: an SDL2 window that shows the emulated screen, feeds
// the host keyboard and mouse to the machine and plays the speaker through an
// SDL audio device. Program time is real time. The keyboard, the mouse and
// the sound have their own files (window_keyboard, window_mouse,
// window_sound); this one holds the window, its picture and the pacing.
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
#include "video.h"
#include "window_keyboard.h"
#include "window_mouse.h"
#include "window_quiet.h"
#include "window_sound.h"

#include <SDL.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace {

constexpr int BLINK_MS = 267;            // text cursor on, then off, for this long
constexpr int MAX_SCREEN_PIXELS = 640 * 200;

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
    void mouse_reset() override { mouse_.driver_reset(); }
    void shutdown() override;

private:
    bool create_window(bool software);
    void destroy_window();
    bool software_gl();
    void choose_refresh();
    void handle(const SDL_Event& e);
    void key_down(const SDL_KeyboardEvent& k);
    void focus_lost();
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

    window_keyboard keyboard_;
    window_mouse mouse_;
    window_sound sound_;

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
    mouse_.attach(window_, renderer_, opt_.no_mouse);
    SDL_ShowWindow(window_);
    choose_refresh();

    SDL_StartTextInput();
    sound_.open();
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
        keyboard_.run_repeat(now);
        mouse_.update_host_cursor();
        if (frame_wanted(now) && now - last_render_ms_ >= frame_interval_ms_) render_frame(now);
        if (wake_on_key && machine_key_waiting()) break;
        if (now >= until_ms) break;

        int64_t next = until_ms;
        next = std::min(next, keyboard_.next_repeat_ms());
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
    case SDL_KEYUP: keyboard_.key_up(e.key); break;
    case SDL_TEXTINPUT: keyboard_.text_input(e.text); break;
    case SDL_MOUSEMOTION:
        mouse_.moved(e.motion);
        dirty_ = true;   // the pointer overlay moved
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        mouse_.button(e.button);
        dirty_ = true;
        break;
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

// ---- keys and focus

void window_backend::key_down(const SDL_KeyboardEvent& k) {
    switch (keyboard_.key_down(k, event_time(k.timestamp))) {
    case window_keyboard::KEY_SCREENSHOT: screenshot(); break;
    case window_keyboard::KEY_FULLSCREEN: toggle_fullscreen(); break;
    case window_keyboard::KEY_FOR_PROGRAM: break;
    }
}

void window_backend::focus_lost() {
    keyboard_.stop_repeat();
    mouse_.release_buttons();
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

void window_backend::tone_on(unsigned divisor) { sound_.tone_on(divisor); }
void window_backend::tone_off() { sound_.tone_off(); }
void window_backend::bell() { sound_.bell(); }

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
