#pragma once
// The picture of the browser back end: the rendered screen (0x00RRGGBB
// pixels, 320 x 200 in graphics modes, 640 x 200 in text mode) shown in the
// page's canvas as the window shows it: enlarged by whole numbers with
// nearest neighbour, then smoothed to the 4:3 picture rectangle, centred,
// with black bars around it. The page sizes the canvas (at the display's
// pixel ratio) and has the last picture drawn again when it does. A frame
// draws only the parts of the screen that changed, at the page's next
// animation frame.
#include "platform/picture_changes.h"

#include <cstdint>
#include <string>

class web_picture {
public:
    // Shows `screen`, `w` x `h` pixels: the parts that differ from the
    // screen last shown, or all of it when `whole`.
    void show(const uint32_t* screen, int w, int h, bool whole);
    // Writes the canvas as it stands into the PNG file `path`, encoded while
    // the program goes on; the page is told of the file when it is written
    // (web_dump_written), or standard error says why it could not be.
    static void capture(const std::string& path);

private:
    picture_changes changes_;
};

// The 4:3 picture rectangle of an output `out_w` x `out_h` (any unit), centred.
struct picture_area {
    double x, y, w, h;
};
picture_area web_picture_area(double out_w, double out_h);
