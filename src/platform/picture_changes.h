#pragma once
// What differs on the screen from the screen last shown, as a few boxes, for
// a back end that hands its picture on in parts (the browser's canvas, whose
// every pixel drawn costs the page a share of a core).
//
// The screen is compared with the one last shown in tiles of TILE_W x TILE_H
// pixels; the changed tiles of each band of tile rows are joined into runs,
// and a run continues the box of the band above when it spans the same
// tiles. So four trains in four corners give four small boxes, not one box
// over the whole screen. More than MAX_BOXES boxes become the one box around
// them all. The pixels of the boxes are given as RGBA bytes, box after box,
// each row by row, ready for the canvas's ImageData.
#include <cstdint>
#include <vector>

struct picture_box {
    int x, y, w, h;
};

class picture_changes {
public:
    static constexpr int TILE_W = 16;
    static constexpr int TILE_H = 8;
    static constexpr int MAX_BOXES = 32;

    // Compares `screen` (`w` x `h` pixels 0x00RRGGBB) with the screen last
    // given and keeps it: the boxes that differ, all of the screen as one box
    // when `whole` or when the size changed. Their pixels are in rgba() until
    // the next call.
    const std::vector<picture_box>& update(const uint32_t* screen, int w, int h, bool whole);
    const std::vector<uint8_t>& rgba() const { return rgba_; }

private:
    void mark_tiles(const uint32_t* screen);
    void join_tiles();
    void take_pixels(const uint32_t* screen);

    std::vector<uint32_t> shown_;   // the screen as last given
    int w_ = 0, h_ = 0;
    int cols_ = 0, bands_ = 0;      // tiles across and down
    std::vector<uint8_t> dirty_;    // per tile, band by band
    std::vector<picture_box> boxes_;
    std::vector<uint8_t> rgba_;
};
