#include "title.h"

#include "g2/g2.h"
#include "io/io.h"
#include "layrun/config/settings.h"
#include "layrun/pointer/pointer.h"
#include "layrun/screen/screen.h"

#include <cstring>

// Shows the title picture until a key or a mouse button, then discards it: the
// editor starts with an empty picture. The picture is whatever screen_image
// holds when it is called (empty until a title file is read into it).
void title_screen() {
    setmode(display_mode);
    restore_display(screen_image);
    if (pointing_device == 1) {
        while (!mouse_button_event() && !kbhit()) {
        }
    } else {
        while (!kbhit()) {
        }
    }
    if (kbhit()) egetcnb();
    setmode(3);
    std::memset(screen_image, 0, sizeof screen_image);
    if (display_mode == 13)
        for (auto* p : plane_buffers)
            if (p) std::memset(p, 0, PLANE_BUFFER_BYTES);
    flush_mouse_buttons();
}
