#include "erase.h"

#include "g2/g2.h"
#include "io/io.h"
#include "layrun/config/layout_model.h"
#include "layrun/config/settings.h"
#include "layrun/screen/screen.h"
#include "undo.h"

#include <cstring>

void erase_layout() {
    layout.layout_name[0] = 0;
    std::memset(layout.track_grid, CELL_EMPTY, sizeof layout.track_grid);
    std::memset(layout.switch_pos, LETTER_UNUSED, sizeof layout.switch_pos);
    std::memset(layout.label_pos, LETTER_UNUSED, sizeof layout.label_pos);
    std::memset(layout.screen_image, 0, sizeof layout.screen_image);
    for (auto* p : plane_buffers)
        if (p) std::memset(p, 0, PLANE_BUFFER_BYTES);
    undo_forget();
    layout_kept();   // nothing of the user's is left to lose
}

void erase_command() {
    clear_screen();
    makebox(11, 0, 78, 1, 0);
    xy_putstr(12, 1, "Are you sure you wish to erase<Y/N>?", ATTR_NORMAL);
    int key = egetcnb();
    if (key == 'Y' || key == 'y') {
        // The erase is the first step of the history it starts, so that
        // it can be undone.
        undo_begin(PICTURE_STORED);
        erase_layout();
        undo_end();
    }
    clear_screen();
}
