// The window back end's picture: the screen scaled into the window through
// an accelerated renderer, or through SDL's software scaling into the window
// surface, one band of changed rows at a time.
#include "window_picture.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <numeric>
#include <string>

namespace {

constexpr Uint32 SCREEN_FORMAT = SDL_PIXELFORMAT_RGB888;   // 0x00RRGGBB
// Changed rows closer than this are drawn as one band.
constexpr int BAND_JOIN_ROWS = 8;
// Bands pay off when the scaling maps at least this many blocks of pixels
// exactly in each direction (a window of an odd size may give one).
constexpr int MIN_BLOCKS = 4;

// True when the renderer is OpenGL carried out by the CPU.
bool software_gl(SDL_Renderer* renderer) {
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(renderer, &info) != 0 || !info.name || std::strncmp(info.name, "opengl", 6) != 0)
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

// The whole-number enlargement of a `w` x `h` screen that does not exceed the
// picture rectangle `r` (at least 1).
void enlargement(const SDL_Rect& r, int w, int h, int* fx, int* fy) {
    *fx = std::max(1, r.w / w);
    *fy = std::max(1, r.h / h);
}

// The blocks of one direction of the linear scaling: `blocks` blocks of
// `from` pixels of the enlargement, each mapped exactly onto `to` pixels of
// the window.
struct scaling_blocks {
    int from = 1, to = 1, blocks = 1;
};

scaling_blocks blocks_of(int enlarged, int shown) {
    int g = std::gcd(enlarged, shown);
    return scaling_blocks{enlarged / g, shown / g, g};
}

// The blocks [first, end) of the window that changed pixels [first_px, end_px)
// of the enlargement reach through the filter (within one block of their
// own), and the blocks [scaled_first, scaled_end) to scale for them (one more
// block on each side, so that the filter sees the neighbours it sees in a
// whole frame).
void band_blocks(const scaling_blocks& b, int first_px, int end_px, int* first, int* end, int* scaled_first,
                 int* scaled_end) {
    *first = std::max(0, first_px / b.from - 1);
    *end = std::min(b.blocks, (end_px + b.from - 1) / b.from + 1);
    *scaled_first = std::max(0, *first - 1);
    *scaled_end = std::min(b.blocks, *end + 1);
}

}  // namespace

SDL_Rect picture_rect(int out_w, int out_h) {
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

// ---------------------------------------------------------------- set-up

bool window_picture::attach_renderer(SDL_Window* window, bool any_renderer) {
    detach();
    // No vsync: presenting must never hold the program's input polling.
    SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
    SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
    if (!renderer && any_renderer) renderer = SDL_CreateRenderer(window, -1, 0);
    if (!renderer) return false;
    SDL_RendererInfo info{};
    bool accelerated = SDL_GetRendererInfo(renderer, &info) == 0 && !(info.flags & SDL_RENDERER_SOFTWARE);
    if (!any_renderer && (!accelerated || software_gl(renderer))) {
        SDL_DestroyRenderer(renderer);
        return false;
    }
    window_ = window;
    renderer_ = renderer;
    max_texture_w_ = info.max_texture_width;
    max_texture_h_ = info.max_texture_height;
    targets_ok_ = SDL_RenderTargetSupported(renderer_);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    SDL_RenderPresent(renderer_);
    return true;
}

bool window_picture::attach_surface(SDL_Window* window) {
    detach();
    SDL_Surface* out = SDL_GetWindowSurface(window);
    if (!out) return false;
    window_ = window;
    surface_ = true;
    SDL_FillRect(out, nullptr, 0);
    SDL_UpdateWindowSurface(window_);
    return true;
}

void window_picture::detach() {
    free_textures();
    free_surfaces();
    if (renderer_) SDL_DestroyRenderer(renderer_);
    renderer_ = nullptr;
    surface_ = false;
    window_ = nullptr;
}

void window_picture::free_textures() {
    if (target_) SDL_DestroyTexture(target_);
    if (stream_) SDL_DestroyTexture(stream_);
    target_ = stream_ = nullptr;
    stream_w_ = stream_h_ = target_w_ = target_h_ = 0;
}

void window_picture::free_surfaces() {
    for (SDL_Surface** s : {&source_, &big_, &strip_}) {
        if (*s) SDL_FreeSurface(*s);
        *s = nullptr;
    }
    shown_w_ = shown_h_ = 0;
    out_w_ = out_h_ = 0;
    out_format_ = 0;
}

void window_picture::textures_lost() { free_textures(); }

void window_picture::output_size(int* w, int* h) const {
    *w = *h = 1;
    if (renderer_) {
        SDL_GetRendererOutputSize(renderer_, w, h);
    } else if (window_) {
#if SDL_VERSION_ATLEAST(2, 26, 0)
        SDL_GetWindowSizeInPixels(window_, w, h);
#else
        SDL_GetWindowSize(window_, w, h);
#endif
    }
    *w = std::max(*w, 1);
    *h = std::max(*h, 1);
}

void window_picture::show(const uint32_t* screen, int w, int h, bool whole, const uint8_t* rows) {
    if (renderer_) {
        show_renderer(screen, w, h);
    } else if (surface_) {
        show_surface(screen, w, h, whole, rows);
    }
}

// ---------------------------------------------------------------- renderer

void window_picture::show_renderer(const uint32_t* screen, int w, int h) {
    int ow = 1, oh = 1;
    output_size(&ow, &oh);
    if (!stream_ || stream_w_ != w || stream_h_ != h) {
        if (stream_) SDL_DestroyTexture(stream_);
        stream_ = SDL_CreateTexture(renderer_, SCREEN_FORMAT, SDL_TEXTUREACCESS_STREAMING, w, h);
        stream_w_ = stream_h_ = 0;
        if (!stream_) return;
        SDL_SetTextureScaleMode(stream_, SDL_ScaleModeNearest);
        SDL_SetTextureBlendMode(stream_, SDL_BLENDMODE_NONE);
        stream_w_ = w;
        stream_h_ = h;
    }
    SDL_UpdateTexture(stream_, nullptr, screen, w * static_cast<int>(sizeof(uint32_t)));
    SDL_Rect r = picture_rect(ow, oh);
    int fx = 1, fy = 1;
    enlargement(r, w, h, &fx, &fy);
    if (max_texture_w_ > 0) fx = std::max(1, std::min(fx, max_texture_w_ / w));
    if (max_texture_h_ > 0) fy = std::max(1, std::min(fy, max_texture_h_ / h));
    SDL_Texture* source = stream_;
    if (targets_ok_) {
        if (!target_ || target_w_ != w * fx || target_h_ != h * fy) {
            if (target_) SDL_DestroyTexture(target_);
            target_ = SDL_CreateTexture(renderer_, SCREEN_FORMAT, SDL_TEXTUREACCESS_TARGET, w * fx, h * fy);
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
    SDL_SetRenderTarget(renderer_, nullptr);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    SDL_RenderCopy(renderer_, source, nullptr, &r);
    SDL_RenderPresent(renderer_);
}

// ---------------------------------------------------------------- surface

// Makes the surfaces fit the window surface `out` and a `w` x `h` screen;
// true when they had to be made anew (everything must then be drawn).
bool window_picture::prepare_surfaces(SDL_Surface* out, int w, int h) {
    if (source_ && big_ && strip_ && shown_w_ == w && shown_h_ == h && out_w_ == out->w && out_h_ == out->h &&
        out_format_ == out->format->format)
        return false;
    free_surfaces();
    SDL_Rect r = picture_rect(out->w, out->h);
    int fx = 1, fy = 1;
    enlargement(r, w, h, &fx, &fy);
    // The linear scaling works on 32-bit pixels of one format; a window of
    // another depth gets nearest-neighbour scaling from a screen-format copy.
    Uint32 format = out->format->BytesPerPixel == 4 ? out->format->format : SCREEN_FORMAT;
    shown_.assign(static_cast<size_t>(w) * h, 0);
    source_ = SDL_CreateRGBSurfaceWithFormatFrom(shown_.data(), w, h, 32, w * 4, SCREEN_FORMAT);
    big_ = SDL_CreateRGBSurfaceWithFormat(0, w * fx, h * fy, 32, format);
    strip_ = SDL_CreateRGBSurfaceWithFormat(0, r.w, r.h, 32, format);
    if (!source_ || !big_ || !strip_) {
        free_surfaces();
        return true;
    }
    for (SDL_Surface* s : {source_, big_, strip_}) SDL_SetSurfaceBlendMode(s, SDL_BLENDMODE_NONE);
    shown_w_ = w;
    shown_h_ = h;
    out_w_ = out->w;
    out_h_ = out->h;
    out_format_ = out->format->format;
    return true;
}

void window_picture::draw_whole(SDL_Surface* out, const SDL_Rect& r) {
    SDL_FillRect(out, nullptr, SDL_MapRGB(out->format, 0, 0, 0));
    SDL_BlitScaled(source_, nullptr, big_, nullptr);
    SDL_Rect to = r;
    if (big_->format->format == out->format->format)
        SDL_SoftStretchLinear(big_, nullptr, out, &to);
    else
        SDL_BlitScaled(big_, nullptr, out, &to);
}

// Redraws the part `area` of the screen (in screen pixels) into the picture.
// The linear scaling maps blocks of the enlargement exactly onto blocks of
// the window; the area is scaled with a block more on each side into the
// strip, and only its inner part is copied to the window, so that the window
// shows what a whole frame would. Where the blocks across are too coarse the
// band takes the whole width, which a whole frame scales alike.
void window_picture::draw_band(SDL_Surface* out, const SDL_Rect& r, const SDL_Rect& area,
                               std::vector<SDL_Rect>* updated) {
    const int fx = big_->w / shown_w_, fy = big_->h / shown_h_;
    SDL_Rect big_area{area.x * fx, area.y * fy, area.w * fx, area.h * fy};
    SDL_BlitScaled(source_, &area, big_, &big_area);

    scaling_blocks down = blocks_of(big_->h, r.h);
    scaling_blocks across = blocks_of(big_->w, r.w);
    if (across.blocks < MIN_BLOCKS) {
        across = scaling_blocks{big_->w, r.w, 1};
        big_area.x = 0;
        big_area.w = big_->w;
    }
    int top = 0, bottom = 0, scaled_top = 0, scaled_bottom = 0;
    band_blocks(down, big_area.y, big_area.y + big_area.h, &top, &bottom, &scaled_top, &scaled_bottom);
    int left = 0, right = 0, scaled_left = 0, scaled_right = 0;
    band_blocks(across, big_area.x, big_area.x + big_area.w, &left, &right, &scaled_left, &scaled_right);

    SDL_Rect src{scaled_left * across.from, scaled_top * down.from, (scaled_right - scaled_left) * across.from,
                 (scaled_bottom - scaled_top) * down.from};
    SDL_Rect dst{0, 0, (scaled_right - scaled_left) * across.to, (scaled_bottom - scaled_top) * down.to};
    SDL_SoftStretchLinear(big_, &src, strip_, &dst);
    SDL_Rect inner{(left - scaled_left) * across.to, (top - scaled_top) * down.to, (right - left) * across.to,
                   (bottom - top) * down.to};
    SDL_Rect at{r.x + left * across.to, r.y + top * down.to, inner.w, inner.h};
    SDL_BlitSurface(strip_, &inner, out, &at);
    updated->push_back(SDL_Rect{r.x + left * across.to, r.y + top * down.to, inner.w, inner.h});
}

void window_picture::show_surface(const uint32_t* screen, int w, int h, bool whole, const uint8_t* rows) {
    SDL_Surface* out = SDL_GetWindowSurface(window_);
    if (!out) return;
    if (prepare_surfaces(out, w, h)) whole = true;
    if (whole) rows = nullptr;   // every row is compared with what the surfaces held
    if (!source_) return;
    SDL_Rect r = picture_rect(out->w, out->h);

    // The runs of rows that differ from what is shown, each with the columns
    // that differ in it.
    std::vector<SDL_Rect> areas;
    const size_t row_bytes = static_cast<size_t>(w) * sizeof(uint32_t);
    int band_rows = 0;
    for (int y = 0; y < h; ++y) {
        if (rows && !rows[y]) continue;
        const uint32_t* now = screen + static_cast<size_t>(y) * w;
        uint32_t* was = shown_.data() + static_cast<size_t>(y) * w;
        if (std::memcmp(now, was, row_bytes) == 0) continue;
        int left = 0, right = w;
        while (now[left] == was[left]) ++left;
        while (now[right - 1] == was[right - 1]) --right;
        std::memcpy(was, now, row_bytes);
        ++band_rows;
        if (!areas.empty() && y - (areas.back().y + areas.back().h) < BAND_JOIN_ROWS) {
            SDL_Rect& a = areas.back();
            int a_right = std::max(a.x + a.w, right);
            a.x = std::min(a.x, left);
            a.w = a_right - a.x;
            a.h = y + 1 - a.y;
        } else {
            areas.push_back(SDL_Rect{left, y, right - left, 1});
        }
    }
    if (areas.empty() && !whole) return;

    bool bands = !whole && big_->format->format == out->format->format &&
                 blocks_of(big_->h, r.h).blocks >= MIN_BLOCKS && band_rows * 3 <= h * 2;
    if (!bands) {
        draw_whole(out, r);
        SDL_UpdateWindowSurface(window_);
        return;
    }
    std::vector<SDL_Rect> updated;
    for (const SDL_Rect& a : areas) draw_band(out, r, a, &updated);
    SDL_UpdateWindowSurfaceRects(window_, updated.data(), static_cast<int>(updated.size()));
}
