// The browser back end's picture: a canvas of the screen's own size, its
// whole-number enlargement without smoothing, and that drawn with smoothing
// into the page's canvas. The two steps are the canvas's own drawImage.
//
// A frame that changes only parts of the screen (the cars of the trains
// moving) redraws only those: only the changed boxes of the screen
// (picture_changes.h) are converted and handed to the page, only they are
// enlarged, and the page's canvas is drawn again only within their places
// there and the reach of the smoothing around them. The drawing is the whole
// picture's, clipped, so those pixels come out as a whole frame would give
// them. The page's canvas is desynchronized: its frames go to the browser's
// compositor on their own, without a frame of the whole page each time.
#include "web_picture.h"

#include <emscripten/em_js.h>
#include <emscripten/emscripten.h>

#include <algorithm>
#include <cmath>

namespace {

// Takes `count` boxes (x, y, w, h in `boxes`) of the screen, `w` x `h`
// pixels, into the picture, their RGBA pixels in `rgba` box after box (with
// `whole`, the one box is all of it, drawn with the bars). The canvases are
// kept on Module.webPicture; Module.redrawPicture() draws the whole picture
// again (the page calls it when it has resized the canvas). The first
// picture is announced to the page with its time since the page opened.
EM_JS(void, picture_draw, (const uint8_t* rgba, int w, int h, const int* boxes, int count, int whole), {
    var p = Module.webPicture;
    if (!p) {
        p = Module.webPicture = { source: document.createElement("canvas"), big: document.createElement("canvas") };
        // Where the picture goes in the page's canvas: its place (rx, ry,
        // rw, rh) and the whole-number enlargement (fx, fy) before smoothing.
        p.place = function() {
            var out = Module.canvas, sw = p.source.width, sh = p.source.height;
            var ow = out.width, oh = out.height;
            var rw = ow, rh = Math.floor(ow * 3 / 4);
            if (rh > oh) { rh = oh; rw = Math.floor(oh * 4 / 3); }
            rw = Math.max(rw, 1); rh = Math.max(rh, 1);
            return { ow: ow, oh: oh, sw: sw, sh: sh, rx: Math.floor((ow - rw) / 2), ry: Math.floor((oh - rh) / 2),
                     rw: rw, rh: rh, fx: Math.max(1, Math.floor(rw / sw)), fy: Math.max(1, Math.floor(rh / sh)) };
        };
        // Draws the boxes (in screen pixels) of the picture, or all of it.
        // Each step draws the whole picture, clipped to the boxes, so that
        // their pixels come out as a whole frame would give them.
        p.draw = function(list) {
            var out = Module.canvas;
            if (!out || !p.drawn) return;
            var g = p.place();
            if (p.big.width != g.sw * g.fx || p.big.height != g.sh * g.fy) {
                p.big.width = g.sw * g.fx;
                p.big.height = g.sh * g.fy;
                list = null;
            }
            var b = p.big.getContext("2d");
            var c = out.getContext("2d", { alpha: false, desynchronized: true });
            b.imageSmoothingEnabled = false;
            c.imageSmoothingEnabled = true;
            c.imageSmoothingQuality = "low";
            if (!list) {
                b.drawImage(p.source, 0, 0, g.sw * g.fx, g.sh * g.fy);
                c.fillStyle = "#000";
                c.fillRect(0, 0, g.ow, g.oh);
                c.drawImage(p.big, g.rx, g.ry, g.rw, g.rh);
                return;
            }
            b.save();
            b.beginPath();
            c.save();
            c.beginPath();
            for (var i = 0; i < list.length; i += 4) {
                var x = list[i], y = list[i + 1], w = list[i + 2], h = list[i + 3];
                b.rect(x * g.fx, y * g.fy, w * g.fx, h * g.fy);
                // The box's place in the picture, and two pixels more on
                // each side: the smoothing reaches one pixel of the
                // enlargement.
                var x0 = Math.max(g.rx, Math.floor(g.rx + x * g.rw / g.sw) - 2);
                var y0 = Math.max(g.ry, Math.floor(g.ry + y * g.rh / g.sh) - 2);
                var x1 = Math.min(g.rx + g.rw, Math.ceil(g.rx + (x + w) * g.rw / g.sw) + 2);
                var y1 = Math.min(g.ry + g.rh, Math.ceil(g.ry + (y + h) * g.rh / g.sh) + 2);
                c.rect(x0, y0, x1 - x0, y1 - y0);
            }
            b.clip();
            b.drawImage(p.source, 0, 0, g.sw * g.fx, g.sh * g.fy);
            b.restore();
            c.clip();
            c.drawImage(p.big, g.rx, g.ry, g.rw, g.rh);
            c.restore();
        };
        Module.redrawPicture = function() { p.draw(null); };
    }
    if (p.source.width != w || p.source.height != h) {
        p.source.width = w;
        p.source.height = h;
        whole = 1;
    }
    var s = p.source.getContext("2d");
    var list = HEAP32.subarray(boxes >> 2, (boxes >> 2) + 4 * count);
    for (var i = 0, at = rgba; i < list.length; i += 4) {
        var bw = list[i + 2], bh = list[i + 3];
        s.putImageData(new ImageData(new Uint8ClampedArray(HEAPU8.buffer, at, bw * bh * 4), bw, bh), list[i], list[i + 1]);
        at += bw * bh * 4;
    }
    p.drawn = true;
    p.draw(whole ? null : list);
    if (!p.shown) {
        p.shown = true;
        if (Module.layrunFirstPicture) Module.layrunFirstPicture(performance.now());
    }
});

// Starts encoding the page's canvas as PNG into the file `path` and returns:
// the canvas is taken as it stands at the call, and the program goes on while
// the browser encodes it (a large canvas takes a good part of a tick). The
// page is told of the file as of a dump when it is written; the page waits
// for what is under way (Module.layrunPending) before it reports an end.
EM_JS(void, picture_capture, (const char* path), {
    var name = UTF8ToString(path);
    var out = Module.canvas;
    var done = new Promise(function(resolve) {
        if (out) out.toBlob(resolve, "image/png"); else resolve(null);
    }).then(function(blob) {
        if (!blob) throw new Error("the browser did not give a picture of the canvas");
        return blob.arrayBuffer();
    }).then(function(bytes) {
        FS.writeFile(name, new Uint8Array(bytes));
        Module.layrunDumpWritten(name);
    }).catch(function(e) {
        err("dump " + name.split("/").pop() + ": " + e.message);
    });
    (Module.layrunPending = Module.layrunPending || []).push(done);
});

}  // namespace

void web_picture::show(const uint32_t* screen, int w, int h, bool whole) {
    const std::vector<picture_box>& boxes = changes_.update(screen, w, h, whole);
    if (boxes.empty()) return;
    static_assert(sizeof(picture_box) == 4 * sizeof(int), "the page reads the boxes as four ints each");
    picture_draw(changes_.rgba().data(), w, h, &boxes[0].x, static_cast<int>(boxes.size()), whole ? 1 : 0);
}

void web_picture::capture(const std::string& path) { picture_capture(path.c_str()); }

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
