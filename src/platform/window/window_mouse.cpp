// The window back end's mouse: host pointer positions mapped through the
// picture rectangle into driver coordinates.
#include "platform/machine_feed.h"
#include "platform/render.h"
#include "window_mouse.h"

#include "platform/video.h"
#include "window_picture.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr int DRIVER_W = 640;   // driver coordinates in every mode
constexpr int DRIVER_H = 200;

}  // namespace

window_mouse::~window_mouse() {
    if (arrow_) SDL_FreeCursor(arrow_);
}

void window_mouse::attach(SDL_Window* window, const window_picture* picture, bool no_mouse, bool host_arrow) {
    window_ = window;
    picture_ = picture;
    no_mouse_ = no_mouse;
    host_arrow_ = host_arrow;
}

// A window position in driver coordinates, and the driver pixels per window
// unit in each direction.
void window_mouse::window_to_driver(int wx, int wy, int* x, int* y, double* per_x, double* per_y) {
    int ww = 1, wh = 1, ow = 1, oh = 1;
    SDL_GetWindowSize(window_, &ww, &wh);
    picture_->output_size(&ow, &oh);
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

void window_mouse::moved(const SDL_MouseMotionEvent& m) {
    int x = 0, y = 0;
    double per_x = 1, per_y = 1;
    window_to_driver(m.x, m.y, &x, &y, &per_x, &per_y);
    machine_mouse_motion_host(m.xrel * per_x, m.yrel * per_y);
    machine_mouse_set_position(x, y);
}

void window_mouse::button(const SDL_MouseButtonEvent& b) {
    int button = b.button == SDL_BUTTON_LEFT ? 0 : b.button == SDL_BUTTON_RIGHT ? 1 : -1;
    if (button < 0) return;
    int x = 0, y = 0;
    double per_x = 1, per_y = 1;
    window_to_driver(b.x, b.y, &x, &y, &per_x, &per_y);
    machine_mouse_set_position(x, y);
    machine_mouse_button(button, b.state == SDL_PRESSED);
}

void window_mouse::driver_reset() {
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

void window_mouse::release_buttons() {
    int held = machine_mouse_buttons();
    for (int b = 0; b < 2; ++b)
        if (held & (1 << b)) machine_mouse_button(b, false);
}

namespace {

// The size of the arrow at fx x fy window units a screen pixel.
void arrow_size(double fx, double fy, int* w, int* h) {
    *w = std::max(1, static_cast<int>(std::ceil(10 * fx)));
    *h = std::max(1, static_cast<int>(std::ceil(POINTER_ARROW_ROWS * fy)));
}

}  // namespace

void scaled_arrow(double fx, double fy, std::vector<uint32_t>* argb, int* w, int* h) {
    arrow_size(fx, fy, w, h);
    argb->assign(static_cast<size_t>(*w) * *h, 0);
    for (int y = 0; y < *h; ++y) {
        const char* row = pointer_arrow[std::min(POINTER_ARROW_ROWS - 1, static_cast<int>(y / fy))];
        const int len = static_cast<int>(std::strlen(row));
        for (int x = 0; x < *w; ++x) {
            const int col = static_cast<int>(x / fx);
            const char k = col < len ? row[col] : '.';
            if (k != '.') (*argb)[static_cast<size_t>(y) * *w + x] = k == '1' ? 0xFF000000u : 0xFFFFFFFFu;
        }
    }
}

bool window_mouse::arrow_ready() {
    int ww = 1, wh = 1, ow = 1, oh = 1;
    SDL_GetWindowSize(window_, &ww, &wh);
    picture_->output_size(&ow, &oh);
    const SDL_Rect r = picture_rect(std::max(ow, 1), std::max(oh, 1));
    // The picture's pixels in window units, which the host's cursor is drawn in.
    const double fx = static_cast<double>(r.w) * ww / std::max(ow, 1) / SCREEN_W;
    const double fy = static_cast<double>(r.h) * wh / std::max(oh, 1) / SCREEN_H;
    // Asked at every frame: the arrow is drawn again only when its size changes.
    int w = 0, h = 0;
    arrow_size(fx, fy, &w, &h);
    if (w == arrow_w_ && h == arrow_h_) return arrow_ != nullptr;
    std::vector<uint32_t> argb;
    scaled_arrow(fx, fy, &argb, &w, &h);
    arrow_w_ = w;
    arrow_h_ = h;
    SDL_Surface* image = SDL_CreateRGBSurfaceWithFormatFrom(argb.data(), w, h, 32, w * 4, SDL_PIXELFORMAT_ARGB8888);
    SDL_Cursor* made = image ? SDL_CreateColorCursor(image, 0, 0) : nullptr;
    if (image) SDL_FreeSurface(image);
    if (made && shown_ == DRIVER_ARROW) SDL_SetCursor(made);
    if (arrow_ && shown_ == DRIVER_ARROW && !made) show(NO_CURSOR);
    if (arrow_) SDL_FreeCursor(arrow_);
    arrow_ = made;
    return arrow_ != nullptr;
}

void window_mouse::show(cursor c) {
    if (c == DRIVER_ARROW) SDL_SetCursor(arrow_);
    else if (shown_ == DRIVER_ARROW) SDL_SetCursor(SDL_GetDefaultCursor());
    SDL_ShowCursor(c == NO_CURSOR ? SDL_DISABLE : SDL_ENABLE);
    shown_ = c;
}

void window_mouse::update_host_cursor() {
    const bool driver_shows = !no_mouse_ && machine_mouse_in_use() && machine_mouse_pointer_visible();
    const bool graphics = video_graphics_mode();
    cursor want = HOST_ARROW;
    if (driver_shows) want = graphics && host_arrow_ && arrow_ready() ? DRIVER_ARROW : NO_CURSOR;
    if (want != shown_) show(want);
}
