#include "title.h"

#include "g2/g2.h"
#include "io/io.h"
#include "layrun/config/settings.h"
#include "layrun/files/layout_file.h"
#include "layrun/pointer/pointer.h"
#include "layrun/screen/screen.h"
#include "platform/platform.h"

#include <cstring>

// Shows the title picture "layrun.ttl" of the current directory (never the
// data path) until a key or a mouse button, then discards it: the editor
// starts with an empty picture. A missing title file gives an empty title
// screen without a message.
void title_screen() {
    platform_showing("the title screen");
    read_image_file(title_file_name, layout.screen_image, true);
    setmode(display_mode);
    restore_display(layout.screen_image);
    if (using_mouse()) {
        while (!mouse_button_event() && !kbhit()) {
        }
        wait_buttons_up();   // the click's release must not choose in the menu bar
    } else {
        while (!kbhit()) {
        }
    }
    if (kbhit()) egetcnb();
    setmode(MODE_TEXT);
    std::memset(layout.screen_image, 0, sizeof layout.screen_image);
    if (is_ega())
        for (auto* p : plane_buffers)
            if (p) std::memset(p, 0, PLANE_BUFFER_BYTES);
    flush_mouse_buttons();
}
