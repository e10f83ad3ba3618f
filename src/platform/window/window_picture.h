#pragma once
// The picture of the window back end: the rendered screen (0x00RRGGBB pixels,
// 320 x 200 in graphics modes, 640 x 200 in text mode) shown in the window,
// scaled by whole numbers with nearest neighbour and then with linear
// filtering to the 4:3 picture rectangle, centred, with black bars around it.
// The pixels stay sharp while the picture keeps the proportions of a PC
// monitor. Used only by backend_window.cpp.
//
// Two ways of drawing, chosen when the window opens:
// - through an accelerated SDL renderer (a graphics driver scales), every
//   frame drawn whole;
// - into the window's own surface with SDL's software scaling, where a frame
//   redraws only the parts that changed (the columns that changed in each
//   band of rows), so that a moving train costs a small part of what a whole
//   frame does.
// The output size is taken from SDL at every frame, so a resized or full-screen
// window always shows the whole picture.
#include <SDL.h>

#include <cstdint>
#include <vector>

class window_picture {
public:
    ~window_picture() { detach(); }

    // Draws through an accelerated renderer for `window`. False when there is
    // none that a graphics driver carries out (OpenGL drawn by the CPU costs
    // many times what the software path does); the window must then be made
    // anew for attach_surface, as SDL does not mix the two on one window.
    // `any_renderer` takes whatever renderer SDL gives (the user chose one).
    bool attach_renderer(SDL_Window* window, bool any_renderer);
    // Draws into the window's surface. False when SDL cannot give one.
    bool attach_surface(SDL_Window* window);
    void detach();

    // Shows `screen`, `w` x `h` pixels. `whole` redraws everything, for a
    // window that was exposed, resized or lost its picture. `rows`, when
    // given, marks the rows that may differ from the screen last shown (one
    // entry a row): the others are taken to be as they were.
    void show(const uint32_t* screen, int w, int h, bool whole, const uint8_t* rows = nullptr);

    // The renderer lost its textures (SDL_RENDER_TARGETS_RESET and
    // SDL_RENDER_DEVICE_RESET): they are made again at the next frame.
    void textures_lost();

    // The output in pixels (the window's drawable size).
    void output_size(int* w, int* h) const;

private:
    void show_renderer(const uint32_t* screen, int w, int h);
    void show_surface(const uint32_t* screen, int w, int h, bool whole, const uint8_t* rows);
    bool prepare_surfaces(SDL_Surface* out, int w, int h);
    void draw_band(SDL_Surface* out, const SDL_Rect& r, const SDL_Rect& area, std::vector<SDL_Rect>* updated);
    void draw_whole(SDL_Surface* out, const SDL_Rect& r);
    void free_surfaces();
    void free_textures();

    SDL_Window* window_ = nullptr;

    // Renderer path.
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* stream_ = nullptr;   // the screen at its own size
    int stream_w_ = 0, stream_h_ = 0;
    SDL_Texture* target_ = nullptr;   // whole-number enlargement of the screen
    int target_w_ = 0, target_h_ = 0;
    bool targets_ok_ = true;
    int max_texture_w_ = 0, max_texture_h_ = 0;

    // Surface path: the screen as last shown, its whole-number enlargement in
    // the window's format, and a strip for the linear scaling of one band.
    bool surface_ = false;
    std::vector<uint32_t> shown_;
    int shown_w_ = 0, shown_h_ = 0;
    SDL_Surface* source_ = nullptr;   // wraps shown_
    SDL_Surface* big_ = nullptr;
    SDL_Surface* strip_ = nullptr;
    Uint32 out_format_ = 0;
    int out_w_ = 0, out_h_ = 0;
};

// The 4:3 picture rectangle, centred in an output of `out_w` x `out_h` pixels.
SDL_Rect picture_rect(int out_w, int out_h);
