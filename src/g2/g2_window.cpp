// The picture tools' picture window: the 16 x 16 or 32 x 32 square that they
// edit, its copy in screen_buf, and the clipping of patterns to it.
#include "g2.h"

uint8_t screen_buf[SCREEN_BUF_BYTES];
int drawmode = 0;

namespace {

int window_size() { return 16 + 16 * drawmode; }
int window_left() { return 68 - 8 * drawmode; }
int window_top() { return 93 - 8 * drawmode; }

}  // namespace

void clip_patterns_to_window() {
    pattern_clip = {window_left(), window_top(), window_left() + window_size() - 1, window_top() + window_size() - 1};
}

void save_screen() {
    int i = 0;
    for (int x = window_left(); x < window_left() + window_size(); ++x)
        for (int y = window_top(); y < window_top() + window_size(); ++y)
            screen_buf[i++] = static_cast<uint8_t>(read_point(x, y));
}

void restore_screen() {
    int i = 0;
    for (int x = window_left(); x < window_left() + window_size(); ++x)
        for (int y = window_top(); y < window_top() + window_size(); ++y) point(x, y, screen_buf[i++], 0);
}
