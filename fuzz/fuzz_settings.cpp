// layrun.ini as layrun's start reads it: the 84 bytes are used only when
// they can be trusted as a whole, and otherwise every default applies. Either
// way the settings are in range, the data path ends within its 80 bytes, the
// EGA picture buffers exist exactly when the display is EGA, the layout is
// empty, and what was loaded is what File > Default saves and the next start
// reads back.
#include "fuzz_machine.h"

#include "layrun/config/layout_model.h"
#include "layrun/config/settings.h"
#include "layrun/screen/screen.h"
#include "layrun/shell/startup.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

struct settings {
    uint8_t display, pointing, printer, ratio;
    std::string path;
    bool operator==(const settings& o) const {
        return display == o.display && pointing == o.pointing && printer == o.printer && ratio == o.ratio &&
               path == o.path;
    }
};

settings current() { return {display_mode, pointing_device, printer_type, time_ratio, data_path}; }

// Values that no reading leaves behind, so that a field the reader forgot shows.
void spoil_settings() {
    display_mode = 99;
    pointing_device = 99;
    printer_type = 99;
    time_ratio = 0;
    std::memset(data_path, 'x', sizeof data_path);
    std::strcpy(layout.layout_name, "OLD.LYT");
    std::memset(layout.track_grid, CELL_CROSSING, sizeof layout.track_grid);
    std::memset(layout.switch_pos, 3, sizeof layout.switch_pos);
    std::memset(layout.label_pos, 3, sizeof layout.label_pos);
}

void load() {
    fuzz_run("loading the settings", [] { load_settings(); });
}

bool layout_empty() {
    if (layout.layout_name[0] != 0) return false;
    for (uint8_t c : layout.track_grid)
        if (c != CELL_EMPTY) return false;
    for (int k = 0; k < SWITCH_LETTERS; ++k)
        for (int i = 0; i < 2; ++i)
            if (layout.switch_pos[k][i] != LETTER_UNUSED || layout.label_pos[k][i] != LETTER_UNUSED) return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_start_machine();
    fuzz_write_file(settings_file_name, data, size);
    spoil_settings();
    load();

    FUZZ_CHECK(std::memchr(data_path, 0, sizeof data_path) != nullptr);
    const bool trusted = size >= SETTINGS_FILE_BYTES && (data[0] == 5 || data[0] == 13) && data[1] <= 1 &&
                         data[2] <= 1;
    if (trusted) {
        const char* path = reinterpret_cast<const char*>(data + 4);
        const settings want{data[0], data[1], data[2], std::max<uint8_t>(data[3], 4),
                            std::string(path, strnlen(path, 79))};
        FUZZ_CHECK(current() == want);
    } else {
        FUZZ_CHECK(current() == (settings{5, 0, 0, 4, "B:"}));
    }
    for (auto* p : plane_buffers) FUZZ_CHECK((p != nullptr) == (display_mode == 13));
    FUZZ_CHECK(layout_empty());

    const settings loaded = current();
    int saved = 0;
    fuzz_run("saving the settings", [&] { saved = save_defaults(); });
    FUZZ_CHECK(saved == -1);
    FUZZ_CHECK(fuzz_read_file(settings_file_name).size() == SETTINGS_FILE_BYTES);
    spoil_settings();
    release_plane_buffers();
    load();
    FUZZ_CHECK(current() == loaded);

    release_plane_buffers();
    return 0;
}
