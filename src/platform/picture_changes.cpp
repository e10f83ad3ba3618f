/*
 * Keeps a copy of the last screen and works out which parts of a new one differ, as boxes and
 * their RGBA bytes. An update either takes the whole screen as one box or flags the changed tiles
 * and joins them into boxes; in both cases the pixels are then read from the new screen. Boxes and
 * bytes are held in the object and reused, so what an update returns holds only until the next
 * one.
 */
#include "picture_changes.h"

#include <algorithm>

const std::vector<picture_box>& picture_changes::update(const uint32_t* screen, int w, int h, bool whole) {
    boxes_.clear();
    rgba_.clear();
    // An empty screen gives no boxes and leaves the kept copy as it was.
    if (w <= 0 || h <= 0) return boxes_;
    if (w != w_ || h != h_) {
        w_ = w;
        h_ = h;
        // Rounded up, so that a partial tile at the edge counts: a width of 650 gives 41 columns,
        // the last 10 pixels wide.
        cols_ = (w + TILE_W - 1) / TILE_W;
        bands_ = (h + TILE_H - 1) / TILE_H;
        shown_.assign(static_cast<size_t>(w) * h, 0);
        dirty_.assign(static_cast<size_t>(cols_) * bands_, 0);
        // The new copy is all zero, and a comparison with it would miss the black pixels.
        whole = true;
    }
    if (whole) {
        std::copy(screen, screen + shown_.size(), shown_.begin());
        boxes_.push_back({0, 0, w, h});
    } else {
        mark_tiles(screen);
        join_tiles();
    }
    take_pixels(screen);
    return boxes_;
}

// Marks the tiles in which a pixel differs, and takes their pixels as shown.
void picture_changes::mark_tiles(const uint32_t* screen) {
    std::fill(dirty_.begin(), dirty_.end(), 0);
    for (int y = 0; y < h_; ++y) {
        const uint32_t* now = screen + static_cast<size_t>(y) * w_;
        uint32_t* was = shown_.data() + static_cast<size_t>(y) * w_;
        uint8_t* band = dirty_.data() + static_cast<size_t>(y / TILE_H) * cols_;
        for (int t = 0; t < cols_; ++t) {
            const int x0 = t * TILE_W, x1 = std::min(x0 + TILE_W, w_);
            for (int x = x0; x < x1; ++x) {
                if (now[x] == was[x]) continue;
                band[t] = 1;
                // One differing pixel settles this tile's part of the row. The pixels before it
                // are equal, so copying from x0 brings the whole part up to date; the tile's other
                // rows are still compared on their own.
                std::copy(now + x0, now + x1, was + x0);
                break;
            }
        }
    }
}

// The runs of changed tiles of each band, a run continuing the box of the
// band above that spans the same tiles.
void picture_changes::join_tiles() {
    // Indices into boxes_, since push_back may move the boxes themselves.
    std::vector<size_t> open, next;   // the boxes that reach the band above, and this one
    for (int b = 0; b < bands_; ++b) {
        next.clear();
        const uint8_t* band = dirty_.data() + static_cast<size_t>(b) * cols_;
        for (int t = 0; t < cols_;) {
            if (!band[t]) {
                ++t;
                continue;
            }
            int end = t;
            while (end < cols_ && band[end]) ++end;
            const int x = t * TILE_W, w = std::min(end * TILE_W, w_) - x;
            const int y = b * TILE_H, h = std::min(y + TILE_H, h_) - y;
            auto above = std::find_if(open.begin(), open.end(),
                                      [&](size_t k) { return boxes_[k].x == x && boxes_[k].w == w; });
            if (above != open.end()) {
                // A box from y 8 that goes on in the band at 16 becomes 16 + 8 - 8 = 16 high.
                boxes_[*above].h = y + h - boxes_[*above].y;
                next.push_back(*above);
            } else {
                boxes_.push_back({x, y, w, h});
                next.push_back(boxes_.size() - 1);
            }
            t = end;
        }
        open.swap(next);
    }
    // 32 boxes stay as they are; a 33rd merges them all, unchanged pixels between them included.
    if (boxes_.size() <= static_cast<size_t>(MAX_BOXES)) return;
    picture_box all = boxes_[0];
    for (const picture_box& k : boxes_) {
        const int right = std::max(all.x + all.w, k.x + k.w), bottom = std::max(all.y + all.h, k.y + k.h);
        all.x = std::min(all.x, k.x);
        all.y = std::min(all.y, k.y);
        all.w = right - all.x;
        all.h = bottom - all.y;
    }
    boxes_.assign(1, all);
}

void picture_changes::take_pixels(const uint32_t* screen) {
    size_t bytes = 0;
    for (const picture_box& k : boxes_) bytes += static_cast<size_t>(k.w) * k.h * 4;
    rgba_.resize(bytes);
    uint8_t* out = rgba_.data();
    for (const picture_box& k : boxes_)
        for (int y = k.y; y < k.y + k.h; ++y) {
            const uint32_t* p = screen + static_cast<size_t>(y) * w_ + k.x;
            for (int x = 0; x < k.w; ++x, out += 4) {
                // 0xAA5500 becomes the bytes AA, 55, 00 and FF, the last making the pixel opaque.
                out[0] = static_cast<uint8_t>(p[x] >> 16);
                out[1] = static_cast<uint8_t>(p[x] >> 8);
                out[2] = static_cast<uint8_t>(p[x]);
                out[3] = 255;
            }
        }
}
