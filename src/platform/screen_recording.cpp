// A recording of the screen as an animated GIF (screen_recording.h): the
// frames, their boxes and delays; gif_file writes them.
#include "machine.h"
#include "render.h"
#include "screen_changes.h"
#include "screen_recording.h"

#include "gif_file.h"
#include "palette.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr int CS_PER_FRAME = RECORD_FRAME_MS / 10;   // GIF delays are in hundredths
static_assert(RECORD_FRAME_MS % 10 == 0, "a frame is a whole number of hundredths");
constexpr int MS_PER_TENTH = 100;

// A rendered screen of `w` x `h` pixels (0x00RRGGBB), as render_screen gives it.
struct screen_image {
    std::vector<uint32_t> pixels;
    int w = 0, h = 0;
    const uint32_t* row(int y) const { return pixels.data() + static_cast<size_t>(y) * w; }
    uint32_t* row(int y) { return pixels.data() + static_cast<size_t>(y) * w; }
};

// The recording: one at a time.
struct recording {
    gif_file* gif = nullptr;        // null: no recording
    std::string path;
    int64_t start_ms = 0;
    bool afresh = true;             // the next look renders the whole screen
    screen_image screen;            // as last looked at
    screen_image pending;           // the frame waiting for its delay
    bool has_pending = false;
    int64_t pending_frame = 0;      // the display frame it was first shown in
    int64_t still_cs = 0;           // the time of screens that changed nothing, not yet written
    screen_image canvas;            // the picture as the frames written so far leave it
    std::array<uint8_t, SCREEN_ROWS> dirty{};   // rows where `pending` may differ from `canvas`
    std::vector<uint32_t> marks;     // a box's indices at the screen's size
    std::vector<uint32_t> box;       // the box in the picture
    std::vector<uint8_t> indices;    // the same, a byte each, for the GIF
};
recording rec;
std::set<std::string> recorded_names;   // the names this run has recorded into

// The buffers are there only while a recording goes on.
void take_buffers() {
    const size_t picture = static_cast<size_t>(PICTURE_4_3_W) * PICTURE_4_3_H;
    for (screen_image* i : {&rec.screen, &rec.pending, &rec.canvas}) {
        i->pixels.assign(MAX_SCREEN_PIXELS, 0);
        i->w = i->h = 0;
    }
    rec.marks.assign(MAX_SCREEN_PIXELS, 0);
    rec.box.assign(picture, 0);
    rec.indices.assign(picture, 0);
}

void free_buffers() {
    for (screen_image* i : {&rec.screen, &rec.pending, &rec.canvas}) std::vector<uint32_t>().swap(i->pixels);
    std::vector<uint32_t>().swap(rec.marks);
    std::vector<uint32_t>().swap(rec.box);
    std::vector<uint8_t>().swap(rec.indices);
}

// The colour index of an adapter's colour. Each of their channels is one of
// 00, 55, AA and FF, so the top two bits of the three make a key of six bits.
int colour_key(uint32_t rgb) { return static_cast<int>(((rgb >> 22) & 3) << 4 | ((rgb >> 14) & 3) << 2 | ((rgb >> 6) & 3)); }

const std::array<uint8_t, 64>& colour_indices() {
    static const std::array<uint8_t, 64> table = [] {
        std::array<uint8_t, 64> t{};
        for (int i = 0; i < 16; ++i) t[static_cast<size_t>(colour_key(ega_colours[i]))] = static_cast<uint8_t>(i);
        return t;
    }();
    return table;
}

void say(const std::string& text) {
    std::fprintf(stderr, "%s\n", text.c_str());
    machine_announce(text);
}

void fail(const std::string& why) {
    gif_drop(rec.gif);
    rec.gif = nullptr;
    free_buffers();
    machine_show_state("");
    say("cannot write the recording " + rec.path + ": " + why);
}

// The box of rows marked in `dirty` where `pending` differs from `canvas`
// (w 0 when none); the whole screen when their sizes differ.
picture_box changed_box() {
    const screen_image& p = rec.pending;
    const screen_image& c = rec.canvas;
    if (p.w != c.w || p.h != c.h) return picture_box{0, 0, p.w, p.h};
    int x0 = p.w, x1 = 0, y0 = p.h, y1 = 0;
    for (int y = 0; y < p.h; ++y) {
        if (!rec.dirty[static_cast<size_t>(y)]) continue;
        const uint32_t* a = p.row(y);
        const uint32_t* b = c.row(y);
        int first = 0;
        while (first < p.w && a[first] == b[first]) ++first;
        if (first == p.w) continue;
        int last = p.w - 1;
        while (a[last] == b[last]) --last;
        x0 = std::min(x0, first);
        x1 = std::max(x1, last + 1);
        y0 = std::min(y0, y);
        y1 = y + 1;
    }
    if (x1 <= x0) return picture_box{0, 0, 0, 0};
    return picture_box{x0, y0, x1 - x0, y1 - y0};
}

// The time of the screens that changed nothing since the last frame written
// (one that came back within a display frame, and a screen shown longer than
// a frame's delay can say), as frames that change nothing: one pixel each,
// transparent. Written before the next frame that changes the picture, and
// at the end.
bool put_stills() {
    const uint8_t clear = RECORD_TRANSPARENT;
    std::string why;
    for (; rec.still_cs > 0; rec.still_cs -= RECORD_MAX_DELAY_CS) {
        const int delay_cs = static_cast<int>(std::min<int64_t>(rec.still_cs, RECORD_MAX_DELAY_CS));
        if (!gif_frame(rec.gif, 0, 0, 1, 1, &clear, delay_cs, RECORD_TRANSPARENT, &why)) {
            fail(why);
            return false;
        }
    }
    rec.still_cs = 0;
    return true;
}

// The box `b` of `pending` (at the screen's size) as a frame of the picture,
// shown for `delay_cs`: the pixels as they are in `canvas` transparent.
bool put_box(const picture_box& b, int delay_cs) {
    if (!put_stills()) return false;
    const screen_image& p = rec.pending;
    const screen_image& c = rec.canvas;
    const bool over_canvas = p.w == c.w && p.h == c.h;
    const auto& index_of = colour_indices();
    for (int y = b.y; y < b.y + b.h; ++y) {
        const uint32_t* from = p.row(y);
        const uint32_t* was = over_canvas ? c.row(y) : nullptr;
        uint32_t* to = rec.marks.data() + static_cast<size_t>(y) * p.w;
        for (int x = b.x; x < b.x + b.w; ++x)
            to[x] = was && was[x] == from[x] ? RECORD_TRANSPARENT : index_of[static_cast<size_t>(colour_key(from[x]))];
    }
    const picture_box shown = picture_4_3_box_of(p.w, p.h, b);
    picture_4_3_part(rec.marks.data(), p.w, p.h, shown, rec.box.data());
    const size_t count = static_cast<size_t>(shown.w) * shown.h;
    for (size_t i = 0; i < count; ++i) rec.indices[i] = static_cast<uint8_t>(rec.box[i]);
    std::string why;
    if (gif_frame(rec.gif, shown.x, shown.y, shown.w, shown.h, rec.indices.data(), delay_cs,
                  over_canvas ? RECORD_TRANSPARENT : -1, &why))
        return true;
    fail(why);
    return false;
}

// Writes the waiting frame, shown for `frames` display frames, and takes it
// into the canvas.
bool put_pending(int64_t frames) {
    const int64_t delay_cs = frames * CS_PER_FRAME;
    const picture_box b = changed_box();
    if (b.w > 0) {
        const int first_cs = static_cast<int>(std::min<int64_t>(delay_cs, RECORD_MAX_DELAY_CS));
        if (!put_box(b, first_cs)) return false;
        rec.still_cs += delay_cs - first_cs;
    } else {
        rec.still_cs += delay_cs;
    }
    screen_image& c = rec.canvas;
    const screen_image& p = rec.pending;
    if (c.w != p.w || c.h != p.h) {
        c.w = p.w;
        c.h = p.h;
        rec.dirty.fill(1);
    }
    for (int y = 0; y < p.h; ++y)
        if (rec.dirty[static_cast<size_t>(y)]) std::memcpy(c.row(y), p.row(y), sizeof(uint32_t) * static_cast<size_t>(p.w));
    rec.dirty.fill(0);
    return true;
}

bool rows_differ(const screen_image& a, const screen_image& b, const std::array<uint8_t, SCREEN_ROWS>& rows) {
    if (a.w != b.w || a.h != b.h) return true;
    for (int y = 0; y < a.h; ++y)
        if (rows[static_cast<size_t>(y)] && std::memcmp(a.row(y), b.row(y), sizeof(uint32_t) * static_cast<size_t>(a.w)) != 0)
            return true;
    return false;
}

int64_t frame_at(int64_t now_ms) { return std::max<int64_t>(0, now_ms - rec.start_ms) / RECORD_FRAME_MS; }

// "12.4 s"
std::string seconds(int64_t ms) {
    const int64_t tenths = (std::max<int64_t>(0, ms) + MS_PER_TENTH / 2) / MS_PER_TENTH;
    return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " s";
}

bool exists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

}  // namespace

bool recording_on() { return rec.gif != nullptr; }

bool recording_start(const std::string& path, int64_t now_ms) {
    recording_stop(now_ms);
    uint32_t palette[RECORD_COLOURS] = {};
    std::copy(ega_colours, ega_colours + 16, palette);
    std::string why;
    rec.path = path;
    recorded_names.insert(path);
    rec.gif = gif_begin(path, PICTURE_4_3_W, PICTURE_4_3_H, palette, RECORD_COLOURS, &why);
    if (!rec.gif) {
        say("cannot write the recording " + path + ": " + why);
        return false;
    }
    take_buffers();
    rec.start_ms = now_ms;
    rec.afresh = true;
    rec.has_pending = false;
    rec.still_cs = 0;
    rec.dirty.fill(0);
    const std::string text = "recording " + path;
    std::fprintf(stderr, "%s\n", text.c_str());
    machine_show_state(text);
    return true;
}

void recording_look(int64_t now_ms) {
    if (!rec.gif) return;
    std::array<uint8_t, SCREEN_ROWS> rows{};
    if (!machine_screen_changed_for_recording(rows.data(), rec.afresh)) return;
    rec.afresh = false;
    render_screen(rec.screen.pixels.data(), &rec.screen.w, &rec.screen.h, render_overlay{}, rows.data());
    if (rec.has_pending && !rows_differ(rec.screen, rec.pending, rows)) return;
    const int64_t frame = frame_at(now_ms);
    if (!rec.has_pending) {
        rec.pending_frame = frame;
    } else if (frame > rec.pending_frame) {
        if (!put_pending(frame - rec.pending_frame)) return;
        rec.pending_frame = frame;
    }
    // Else the waiting frame was never on the display: this screen takes its place.
    screen_image& p = rec.pending;
    const screen_image& s = rec.screen;
    if (p.w != s.w || p.h != s.h || !rec.has_pending) rows.fill(1);
    p.w = s.w;
    p.h = s.h;
    for (int y = 0; y < s.h; ++y) {
        if (!rows[static_cast<size_t>(y)]) continue;
        std::memcpy(p.row(y), s.row(y), sizeof(uint32_t) * static_cast<size_t>(s.w));
        rec.dirty[static_cast<size_t>(y)] = 1;
    }
    rec.has_pending = true;
}

void recording_stop(int64_t now_ms) {
    if (!rec.gif) return;
    recording_look(now_ms);
    if (!rec.gif) return;
    // The last frame is shown for at least one display frame.
    if (rec.has_pending && !put_pending(std::max<int64_t>(1, frame_at(now_ms) - rec.pending_frame))) return;
    if (!put_stills()) return;
    std::string why;
    gif_file* gif = rec.gif;
    rec.gif = nullptr;
    free_buffers();
    machine_show_state("");
    if (!gif_end(gif, &why)) {
        say("cannot write the recording " + rec.path + ": " + why);
        return;
    }
    say("recorded " + rec.path + " (" + seconds(now_ms - rec.start_ms) + ")");
}

void recording_toggle(int64_t now_ms) {
    if (rec.gif) {
        recording_stop(now_ms);
        return;
    }
    std::string name;
    for (int n = 1;; ++n) {
        name = "layrun-" + std::to_string(n) + ".gif";
        if (!recorded_names.count(name) && !exists(name)) break;
    }
    recording_start(name, now_ms);
}

void recording_reset() {
    if (rec.gif) gif_drop(rec.gif);
    rec.gif = nullptr;
    free_buffers();
    recorded_names.clear();
}
