// The browser back end's picture: a canvas of the screen's own size, its
// whole-number enlargement without smoothing, and that drawn with smoothing
// into the page's canvas. The two steps are the canvas's own drawImage.
//
// A frame that changes only part of the screen (a train's car moving) redraws
// only that part: the changed box of the screen is enlarged, and the page's
// canvas is drawn again only within the box's place there and the reach of
// the smoothing around it. The drawing is the whole picture's, clipped, so
// those pixels come out as a whole frame would give them.
#include "web_picture.h"

#include <emscripten/em_js.h>
#include <emscripten/emscripten.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Takes the box (bx, by, bw, bh) of `w` x `h` RGBA pixels into the picture
// and draws it (bw = 0: all of it, with the bars). The canvases are kept on
// Module.webPicture; Module.redrawPicture() draws the whole picture again
// (the page calls it when it has resized the canvas). The first picture is
// announced to the page with its time since the page opened.
EM_JS(void, picture_draw, (const uint8_t* rgba, int w, int h, int bx, int by, int bw, int bh), {
    var p = Module.webPicture;
    if (!p) {
        p = Module.webPicture = { source: document.createElement("canvas"), big: document.createElement("canvas") };
        // Draws the box (in screen pixels) of the picture, or all of it.
        p.draw = function(box) {
            var out = Module.canvas;
            if (!out || !p.image) return;
            var ow = out.width, oh = out.height, sw = p.source.width, sh = p.source.height;
            var rw = ow, rh = Math.floor(ow * 3 / 4);
            if (rh > oh) { rh = oh; rw = Math.floor(oh * 4 / 3); }
            rw = Math.max(rw, 1); rh = Math.max(rh, 1);
            var rx = Math.floor((ow - rw) / 2), ry = Math.floor((oh - rh) / 2);
            var fx = Math.max(1, Math.floor(rw / sw)), fy = Math.max(1, Math.floor(rh / sh));
            if (p.big.width != sw * fx || p.big.height != sh * fy) {
                p.big.width = sw * fx;
                p.big.height = sh * fy;
                box = null;
            }
            var b = p.big.getContext("2d");
            var c = out.getContext("2d", { alpha: false });
            b.imageSmoothingEnabled = false;
            c.imageSmoothingEnabled = true;
            c.imageSmoothingQuality = "low";
            if (!box) {
                b.drawImage(p.source, 0, 0, sw * fx, sh * fy);
                c.fillStyle = "#000";
                c.fillRect(0, 0, ow, oh);
                c.drawImage(p.big, rx, ry, rw, rh);
                return;
            }
            b.save();
            b.beginPath();
            b.rect(box[0] * fx, box[1] * fy, box[2] * fx, box[3] * fy);
            b.clip();
            b.drawImage(p.source, 0, 0, sw * fx, sh * fy);
            b.restore();
            // The box's place in the picture, and two pixels more on each
            // side: the smoothing reaches one pixel of the enlargement.
            var x0 = Math.max(rx, Math.floor(rx + box[0] * rw / sw) - 2);
            var y0 = Math.max(ry, Math.floor(ry + box[1] * rh / sh) - 2);
            var x1 = Math.min(rx + rw, Math.ceil(rx + (box[0] + box[2]) * rw / sw) + 2);
            var y1 = Math.min(ry + rh, Math.ceil(ry + (box[1] + box[3]) * rh / sh) + 2);
            c.save();
            c.beginPath();
            c.rect(x0, y0, x1 - x0, y1 - y0);
            c.clip();
            c.drawImage(p.big, rx, ry, rw, rh);
            c.restore();
        };
        Module.redrawPicture = function() { p.draw(null); };
    }
    var whole = bw == 0;
    if (p.source.width != w || p.source.height != h || !p.image) {
        p.source.width = w;
        p.source.height = h;
        p.image = new ImageData(w, h);
        whole = true;
    }
    p.image.data.set(HEAPU8.subarray(rgba, rgba + w * h * 4));
    if (whole) {
        p.source.getContext("2d").putImageData(p.image, 0, 0);
        p.draw(null);
    } else {
        p.source.getContext("2d").putImageData(p.image, 0, 0, bx, by, bw, bh);
        p.draw([bx, by, bw, bh]);
    }
    if (!p.shown) {
        p.shown = true;
        if (Module.layrunFirstPicture) Module.layrunFirstPicture(performance.now());
    }
});

// Encodes the page's canvas as PNG into the file `path`: 1, or 0 on failure.
EM_ASYNC_JS(int, picture_capture, (const char* path), {
    var name = UTF8ToString(path);
    var out = Module.canvas;
    if (!out) return 0;
    var blob = await new Promise(function(resolve) { out.toBlob(resolve, "image/png"); });
    if (!blob) return 0;
    FS.writeFile(name, new Uint8Array(await blob.arrayBuffer()));
    return 1;
});

}  // namespace

void web_picture::show(const uint32_t* screen, int w, int h, bool whole) {
    const size_t n = static_cast<size_t>(w) * h;
    if (shown_w_ != w || shown_h_ != h) {
        shown_.assign(n, 0);
        whole = true;
    }
    // The box of the pixels that differ from those last shown.
    int left = w, right = 0, top = h, bottom = 0;
    for (int y = 0; y < h; ++y) {
        const uint32_t* now = screen + static_cast<size_t>(y) * w;
        uint32_t* was = shown_.data() + static_cast<size_t>(y) * w;
        if (!whole && std::memcmp(now, was, w * sizeof(uint32_t)) == 0) continue;
        int l = 0, r = w;
        while (!whole && now[l] == was[l]) ++l;
        while (!whole && now[r - 1] == was[r - 1]) --r;
        left = std::min(left, l);
        right = std::max(right, r);
        top = std::min(top, y);
        bottom = y + 1;
        std::memcpy(was, now, w * sizeof(uint32_t));
    }
    shown_w_ = w;
    shown_h_ = h;
    if (!whole && bottom == 0) return;
    rgba_.resize(n * 4);
    uint8_t* out = rgba_.data();
    for (size_t i = 0; i < n; ++i, out += 4) {
        uint32_t p = screen[i];
        out[0] = static_cast<uint8_t>(p >> 16);
        out[1] = static_cast<uint8_t>(p >> 8);
        out[2] = static_cast<uint8_t>(p);
        out[3] = 255;
    }
    if (whole)
        picture_draw(rgba_.data(), w, h, 0, 0, 0, 0);
    else
        picture_draw(rgba_.data(), w, h, left, top, right - left, bottom - top);
}

bool web_picture::capture(const std::string& path) { return picture_capture(path.c_str()) == 1; }

picture_area web_picture_area(double out_w, double out_h) {
    double w = out_w, h = std::floor(out_w * 3 / 4);
    if (h > out_h) {
        h = out_h;
        w = std::floor(out_h * 4 / 3);
    }
    w = std::max(w, 1.0);
    h = std::max(h, 1.0);
    return picture_area{std::floor((out_w - w) / 2), std::floor((out_h - h) / 2), w, h};
}
