// A picture library as layrun's Library tool reads it (the real tool,
// driven by Esc Esc, in CGA and in EGA), through read_record. The library is
// a run of records (a size code 0 or 1, then 128 or 512 bytes of pixels); the
// first record that is damaged or cut short ends it. The first sixteen whole
// records fill the picture slots, a 16 x 16 picture in the middle of its
// slot, and every other slot is empty. (fuzz_pixtools reads libraries as the
// picture tools do.)
#include "fuzz_machine.h"
#include "library_walk.h"

#include "layrun/config/settings.h"
#include "layrun/editor/library.h"
#include "layrun/shell/startup.h"
#include "piclib/piclib.h"
#include "platform/platform.h"

#include <cstring>

namespace {

// Pixel k of the slot that `record` fills: a 16 x 16 picture sits in the
// middle of the 32 x 32 slot.
int slot_pixel(const uint8_t* record, int k) {
    if (side_of(record) == 32) return record_pixel(record, k);
    const int col = k / 32 - 8, row = k % 32 - 8;
    return col < 0 || col >= 16 || row < 0 || row >= 16 ? 0 : record_pixel(record, col * 16 + row);
}

void library_tool_reads(int mode, const uint8_t* data, size_t size, const library_walk& w) {
    fuzz_start_machine("key Esc 2\n");   // into the picture, out of the tool
    const uint8_t ini[SETTINGS_FILE_BYTES] = {static_cast<uint8_t>(mode), 0, 0, 4, 'B', ':'};
    fuzz_write_file(settings_file_name, ini, sizeof ini);
    fuzz_run("loading the settings", [] { load_settings(); });
    const char* name = mode == 13 ? library_categories[0].ega_file : library_categories[0].cga_file;
    fuzz_write_file(name, data, size);
    std::memset(picture_set, 0x77, sizeof picture_set);   // what the tool must clear
    fuzz_run("using the Library tool", [] {
        // Both keys wait in the keyboard buffer when the tool starts, so that
        // it leaves at once rather than showing the picture at the cursor
        // for 20 ms of polls.
        pause_ms(50);
        library_tool(0);
    });
    for (size_t slot = 0; slot < PICTURE_SLOTS; ++slot) {
        const uint8_t* record = slot < w.records.size() ? data + w.records[slot] : nullptr;
        for (int k = 0; k < PICTURE_PIXELS; ++k)
            if (picture_set[slot][k] != (record ? slot_pixel(record, k) : 0))
                fuzz_fail(__FILE__, __LINE__, "a pixel of a picture slot");
    }
    fuzz_remove_file(name);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const library_walk w = walk(data, size);
    library_tool_reads(5, data, size, w);
    library_tool_reads(13, data, size, w);
    return 0;
}
