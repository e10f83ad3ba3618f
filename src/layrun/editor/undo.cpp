// The undo history: each step is the runs of bytes an action changed in one
// flat image of the layout, the bytes of layout_state as they lie: the
// picture first, then the grid, the switch tables and the layout's name.
//
// Most bytes change only through steps, so a run of them keeps one side:
// the bytes as they were, and after an undo the bytes as they became; undo
// and redo both swap it with the layout. The status column and the name
// also change outside steps (a tool's panel drawn over the column and blanked
// again, the label prompts, a Save naming the layout), so their runs keep
// both sides, and a byte is put back only where it still holds what the step
// left there; one that holds something else has been changed outside the
// steps since, and the step lets it go, so that a redo never brings back
// what the undo did not take away.
//
// Whether the layout is changed follows from what it holds: the history
// keeps the image of the layout as it was last saved, loaded or erased
// (taken at the first action or undo after that, while nothing has changed
// it), and each completed action, undo and redo compares the layout with it.
// The status column below row 0 does not count: the tools draw their panels
// and prompts there and blank it as they leave.
#include "undo.h"

#include "io/io.h"
#include "layrun/config/layout_model.h"
#include "layrun/config/settings.h"
#include "layrun/pointer/pointer.h"
#include "layrun/screen/screen.h"
#include "platform/video.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// The image is the layout as it lies in memory: the picture's bytes, then
// the model's (the grid and the tables), then the name's.
constexpr int STATE_BYTES = static_cast<int>(sizeof(layout_state));
constexpr int MODEL_AT = static_cast<int>(offsetof(layout_state, track_grid));
constexpr int NAME_AT = static_cast<int>(offsetof(layout_state, layout_name));
static_assert(offsetof(layout_state, screen_image) == 0 && MODEL_AT == SCREEN_IMAGE_BYTES, "the picture comes first");
static_assert(NAME_AT + sizeof(layout_state::layout_name) == STATE_BYTES, "the name comes last");
static_assert(STATE_BYTES <= 65535, "a run's offset and length fit 16 bits");

uint8_t* layout_bytes() { return reinterpret_cast<uint8_t*>(&layout); }

// A run's head: its offset and its length, two bytes each. Unchanged bytes
// between two changes are kept in one run when they cost no more than a new
// head would.
constexpr int RUN_HEAD_BYTES = 4;
constexpr int MERGE_GAP = RUN_HEAD_BYTES;

// What a byte of the image is to the history.
enum : int {
    SWAPPED,       // changed only by steps: one side kept
    CHECKED,       // changed outside steps too: both sides kept
    PANEL_COLUMN,  // the status column below row 0: checked, and owned by a tool's panel while one shows
};

// The first pixel of picture byte `offset`, as shadow_offset and cga_offset
// place them: two pixels a byte in EGA, four in CGA. False for the bytes
// that hold no pixel.
bool first_pixel(int offset, int* x, int* y) {
    if (is_ega()) {
        if (offset >= 32000) return false;
        const int within = offset % 16000;
        *x = 2 * (within % 160);
        *y = 2 * (within / 160) + offset / 16000;
        return true;
    }
    if (offset >= CGA_BYTES || offset % 8192 >= 8000) return false;
    const int within = offset % 8192;
    *x = 4 * (within % 80);
    *y = 2 * (within / 80) + offset / 8192;
    return true;
}

int byte_kind(int offset) {
    if (offset >= NAME_AT) return CHECKED;
    int x = 0, y = 0;
    if (offset < MODEL_AT && first_pixel(offset, &x, &y) && x >= STATUS_COLUMN_X) return y == 0 ? CHECKED : PANEL_COLUMN;
    return SWAPPED;
}

// The picture in CGA lives in video memory while a tool shows it, and in
// screen_image otherwise; in EGA screen_image always holds it.
bool picture_in_video(int place) { return !is_ega() && place != PICTURE_STORED; }

void capture(uint8_t* image, int place) {
    std::memcpy(image, &layout, sizeof layout);
    if (picture_in_video(place)) std::memcpy(image, video_cga_view(), CGA_BYTES);
}

// The layout's bytes while a step is applied.
struct layout_access {
    int place;
    uint8_t* video;   // the CGA memory when the picture is there, else null

    uint8_t* byte(int offset) const {
        if (video && offset < CGA_BYTES) return video + offset;
        return layout_bytes() + offset;
    }

    // An EGA byte's two pixels go into the plane buffers, and onto the
    // screen when a tool shows the picture.
    void derive_planes(int offset) const {
        int x = 0, y = 0;
        if (!is_ega() || !first_pixel(offset, &x, &y)) return;
        const uint8_t b = layout.screen_image[offset];
        const int colours[2] = {b >> 4, b & 15};
        for (int i = 0; i < 2; ++i) {
            put_plane_pixel(x + i, y, colours[i]);
            if (place != PICTURE_STORED) point_direct(x + i, y, colours[i], 0);
        }
    }

    void put(int offset, uint8_t value) const {
        uint8_t* b = byte(offset);
        if (*b == value) return;
        *b = value;
        if (offset < MODEL_AT) derive_planes(offset);
    }
};

// A step: its first byte says whether a tool's panel showed while it was
// taken, then the runs, each its head and its bytes: one side for SWAPPED
// runs, the old then the new bytes for the checked ones.
using undo_step = std::vector<uint8_t>;

uint8_t before[STATE_BYTES];
uint8_t after[STATE_BYTES];

uint8_t kept[STATE_BYTES];      // the layout as last saved, loaded or erased
bool kept_known = false;        // whether `kept` holds it

std::vector<undo_step> steps;   // the oldest first
int done = 0;                   // steps[0 .. done) can be undone, the rest redone
unsigned replacements_seen = 0;
bool action_open = false;
bool changed_at_begin = false;
int action_place = PICTURE_STORED;

void put16(undo_step& s, int v) {
    s.push_back(static_cast<uint8_t>(v & 0xFF));
    s.push_back(static_cast<uint8_t>(v >> 8));
}

int get16(const undo_step& s, size_t at) { return s[at] | (s[at + 1] << 8); }

void append_run(undo_step& s, int from, int to, int kind) {
    put16(s, from);
    put16(s, to - from);
    s.insert(s.end(), before + from, before + to);
    if (kind != SWAPPED) s.insert(s.end(), after + from, after + to);
}

// The runs where `before` and `after` differ.
undo_step make_step(int place) {
    undo_step s(1, static_cast<uint8_t>(place == PICTURE_PANEL));
    for (int o = 0; o < STATE_BYTES;) {
        if (before[o] == after[o]) {
            ++o;
            continue;
        }
        const int kind = byte_kind(o);
        int end = o + 1;
        for (int p = end; p < STATE_BYTES && p - end < MERGE_GAP && byte_kind(p) == kind; ++p)
            if (before[p] != after[p]) end = p + 1;
        append_run(s, o, end, kind);
        o = end;
    }
    if (s.size() == 1) s.clear();
    s.shrink_to_fit();
    return s;
}

void apply(undo_step& s, bool undo, int place) {
    const layout_access access{place, picture_in_video(place) ? video_cga_memory() : nullptr};
    const bool panel_now = place == PICTURE_PANEL;
    for (size_t at = 1; at < s.size();) {
        const int offset = get16(s, at), length = get16(s, at + 2);
        at += RUN_HEAD_BYTES;
        const int kind = byte_kind(offset);
        if (kind == SWAPPED) {
            for (int k = 0; k < length; ++k) {
                const uint8_t was = *access.byte(offset + k);
                access.put(offset + k, s[at + k]);
                s[at + k] = was;
            }
            at += length;
            continue;
        }
        uint8_t* old_side = &s[at];
        uint8_t* new_side = &s[at + length];
        at += 2 * length;
        // The column's bytes taken under a panel belong to that panel's kind
        // of tool; those taken without one, to the picture.
        if (kind == PANEL_COLUMN && (s[0] != 0) != panel_now) continue;
        const uint8_t* from = undo ? new_side : old_side;
        const uint8_t* to = undo ? old_side : new_side;
        for (int k = 0; k < length; ++k) {
            const uint8_t now = *access.byte(offset + k);
            if (now == from[k]) {
                access.put(offset + k, to[k]);
            } else {
                // Changed outside the steps since (a tool blanked the column
                // as it left, a save named the layout): the byte is no
                // longer this step's, and neither an undo nor a redo of it
                // puts anything there again.
                old_side[k] = new_side[k] = now;
            }
        }
    }
}

// A load since the last look replaced the layout the steps were taken on.
void check_replacement() {
    if (layout_replacements() != replacements_seen) undo_forget();
}

// Unchanged, the layout is the one kept: its image is taken while it is.
void note_kept(const uint8_t* image) {
    if (layout_changed()) return;
    std::memcpy(kept, image, sizeof kept);
    kept_known = true;
}

// True when `image` holds another layout than the one kept: another
// picture, grid or switch table (the name aside, and the status column's
// panel rows, which belong to the tools).
bool differs_from_kept(const uint8_t* image) {
    if (!kept_known) return true;
    for (int o = 0; o < NAME_AT; ++o) {
        if (image[o] == kept[o]) continue;
        int x = 0, y = 0;
        if (o < MODEL_AT && (!first_pixel(o, &x, &y) || byte_kind(o) == PANEL_COLUMN)) continue;
        return true;
    }
    return false;
}

// The layout became `image`: changed, or as it was kept.
void settle_changed(const uint8_t* image) {
    if (differs_from_kept(image))
        layout_edited();
    else
        layout_kept();
}

void push_step(undo_step&& s) {
    steps.resize(static_cast<size_t>(done));
    steps.push_back(std::move(s));
    ++done;
    if (done > UNDO_STEPS) {
        steps.erase(steps.begin());
        --done;
    }
}

}  // namespace

void undo_begin(int place) {
    check_replacement();
    capture(before, place);
    note_kept(before);
    changed_at_begin = layout_changed();
    action_open = true;
    action_place = place;
}

void undo_end() {
    if (!action_open) return;
    action_open = false;
    capture(after, action_place);
    undo_step s = make_step(action_place);
    if (!kept_known) {
        note_kept(after);   // an Erase: what it leaves is the layout kept
    } else if (s.empty()) {
        // Nothing changed: the layout is as changed as it was.
        if (changed_at_begin)
            layout_edited();
        else
            layout_kept();
    } else {
        settle_changed(after);
    }
    if (!s.empty()) push_step(std::move(s));
}

void undo_begin_under_pointer(int place) {
    pointer_hide();
    undo_begin(place);
    pointer_show();
}

void undo_end_under_pointer() {
    pointer_hide();
    undo_end();
    pointer_show();
}

void undo_cancel() { action_open = false; }

void undo_forget() {
    steps.clear();
    steps.shrink_to_fit();
    done = 0;
    kept_known = false;   // a load or an erase keeps another layout
    replacements_seen = layout_replacements();
}

bool is_undo_key(int key) { return key == KEY_UNDO || key == KEY_REDO; }

void undo_command(int key, int place) {
    check_replacement();
    const bool undo = key == KEY_UNDO;
    if (undo ? done == 0 : done == static_cast<int>(steps.size())) {
        putcnb(BELL);
        return;
    }
    // Only an unchanged layout is kept for comparison: the capture is of use
    // then alone.
    if (!layout_changed()) {
        capture(after, place);
        note_kept(after);
    }
    if (undo) {
        apply(steps[static_cast<size_t>(done - 1)], true, place);
        --done;
    } else {
        apply(steps[static_cast<size_t>(done)], false, place);
        ++done;
    }
    capture(after, place);
    settle_changed(after);
}

void undo_command_under_pointer(int key, int place) {
    pointer_hide();
    undo_command(key, place);
    pointer_show();
}

int undo_steps() { return done; }
int redo_steps() { return static_cast<int>(steps.size()) - done; }

size_t undo_memory_bytes() {
    size_t bytes = sizeof before + sizeof after + sizeof kept + steps.capacity() * sizeof(undo_step);
    for (const undo_step& s : steps) bytes += s.capacity();
    return bytes;
}
