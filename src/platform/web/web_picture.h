#pragma once
// The picture of the browser back end: the rendered screen (0x00RRGGBB
// pixels, 320 x 200 in graphics modes, 640 x 200 in text mode) shown in the
// page's canvas as the window shows it: enlarged by whole numbers with
// nearest neighbour, then smoothed to the 4:3 picture rectangle, centred,
// with black bars around it. The page sizes the canvas (at the display's
// pixel ratio) and has the last picture drawn again when it does. A frame
// draws only the part of the screen that changed.
#include <cstdint>
#include <string>
#include <vector>

class web_picture {
public:
    // Shows `screen`, `w` x `h` pixels: the part that differs from the
    // screen last shown, or all of it when `whole`.
    void show(const uint32_t* screen, int w, int h, bool whole);
    // Writes the canvas as it stands into the PNG file `path`; false when the
    // browser could not encode it.
    static bool capture(const std::string& path);

private:
    std::vector<uint32_t> shown_;   // the screen as last shown
    int shown_w_ = 0, shown_h_ = 0;
    std::vector<uint8_t> rgba_;     // the screen as the canvas takes it
};

// The 4:3 picture rectangle of an output `out_w` x `out_h` (any unit), centred.
struct picture_area {
    double x, y, w, h;
};
picture_area web_picture_area(double out_w, double out_h);
