// NAME.LYT as File > Load reads it (read_layout_file, drive B:). A file is
// taken when it holds all 1227 bytes and says 39 columns and 25 rows: then
// columns 0..38 and both switch tables hold its bytes, column 39 keeps what
// it held, and no message is shown. Any other file is refused with "Unable
// to process file", and the whole grid and both tables are cleared. The
// reader does not check the cell codes or the table entries; their users
// range-check them, so nothing more is asked of them here.
#include "fuzz_machine.h"

#include "layrun/config/layout_model.h"
#include "layrun/files/layout_file.h"

#include <cstring>

namespace {

constexpr int STORED_CELLS = 39 * GRID_ROWS;
constexpr size_t SIZES_AT = 134, CELLS_AT = 142, TABLE_AT = 1123;

// A model that no file gives: every byte its own value, column 39 included.
void fill_model() {
    for (int i = 0; i < GRID_CELLS; ++i) layout.track_grid[i] = static_cast<uint8_t>(i * 7 + 1);
    for (int k = 0; k < SWITCH_LETTERS; ++k) {
        layout.switch_pos[k][0] = layout.switch_pos[k][1] = static_cast<uint8_t>(k + 100);
        layout.label_pos[k][0] = layout.label_pos[k][1] = static_cast<uint8_t>(k + 200);
    }
}

bool model_cleared() {
    for (uint8_t c : layout.track_grid)
        if (c != CELL_EMPTY) return false;
    for (int k = 0; k < SWITCH_LETTERS; ++k)
        for (int i = 0; i < 2; ++i)
            if (layout.switch_pos[k][i] != LETTER_UNUSED || layout.label_pos[k][i] != LETTER_UNUSED) return false;
    return true;
}

bool model_holds(const uint8_t* file) {
    if (std::memcmp(layout.track_grid, file + CELLS_AT, STORED_CELLS) != 0) return false;
    for (int i = STORED_CELLS; i < GRID_CELLS; ++i)
        if (layout.track_grid[i] != static_cast<uint8_t>(i * 7 + 1)) return false;
    for (int k = 0; k < SWITCH_LETTERS; ++k) {
        const uint8_t* entry = file + TABLE_AT + 4 * k;
        if (layout.switch_pos[k][0] != entry[0] || layout.switch_pos[k][1] != entry[1] || layout.label_pos[k][0] != entry[2] ||
            layout.label_pos[k][1] != entry[3])
            return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_start_machine();
    fuzz_write_file("FUZZ.LYT", data, size);
    fill_model();
    int result = 1;
    fuzz_run("reading the layout", [&] { result = read_layout_file("B:\\fuzz.lyt", layout); });

    const bool whole = size >= LAYOUT_FILE_BYTES && data[SIZES_AT] == 39 && data[SIZES_AT + 1] == GRID_ROWS;
    const bool reported = fuzz_text_at(22, 29, "Unable to process file");
    if (whole) {
        FUZZ_CHECK(result == -1);
        FUZZ_CHECK(!reported);
        FUZZ_CHECK(model_holds(data));
    } else {
        FUZZ_CHECK(result == 0);
        FUZZ_CHECK(reported);
        FUZZ_CHECK(model_cleared());
    }
    return 0;
}
