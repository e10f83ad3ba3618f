// The picture files NAME.SCR and layrun.ttl as layrun reads them
// (read_image_file, drive B:), in CGA and in EGA. The picture is cleared
// first. A file that is empty or whose first byte is not 0 is refused
// without a message. A file cut short says "Unable to process file" and
// leaves what was read on the cleared picture. A whole file fills the
// picture with its colours (modulo 4 in CGA) and, in EGA, rebuilds the plane
// buffers, so that the screen shows it as the title screen does; after a
// failure the plane buffers keep the picture they held.
#include "fuzz_machine.h"

#include "g2/g2.h"
#include "layrun/config/settings.h"
#include "layrun/files/layout_file.h"
#include "layrun/screen/screen.h"
#include "layrun/shell/startup.h"
#include "platform/video.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr size_t PIXELS_AT = 1 + FILE_HEADER_BYTES;
constexpr size_t LINE_BYTES = 160;
constexpr uint8_t PLANE_MARK = 0xA5;

// The picture buffer that the file's first `size` bytes give. In both modes
// the file's lines are the even screen rows, then the odd ones. EGA keeps
// them as they are, 160 bytes a row; CGA packs the four pixels of two file
// bytes (each modulo 4) into one byte, 80 a row, the odd rows from 8192, and
// a pair cut in two gives nothing.
void picture_of(const uint8_t* data, size_t size, int mode, uint8_t* image) {
    std::memset(image, 0, SCREEN_IMAGE_BYTES);
    if (size <= PIXELS_AT) return;
    if (mode == 13) {
        std::memcpy(image, data + PIXELS_AT, std::min<size_t>(size, IMAGE_FILE_BYTES) - PIXELS_AT);
        return;
    }
    for (size_t line = 0; line < 200; ++line) {
        uint8_t* row = image + cga_offset(0, line < 100 ? 2 * line : 2 * (line - 100) + 1);
        for (size_t m = 0; m < 80; ++m) {
            const size_t at = PIXELS_AT + LINE_BYTES * line + 2 * m;
            if (at + 1 >= size) return;
            const uint8_t a = data[at] & 0x33, b = data[at + 1] & 0x33;
            row[m] = static_cast<uint8_t>((a >> 4) << 6 | (a & 3) << 4 | (b >> 4) << 2 | (b & 3));
        }
    }
}

// Whether the EGA planes of video memory show the EGA picture: bit k of a
// pixel's colour in plane k, eight pixels a byte, the leftmost in bit 7.
// Each picture byte gives two bits of each plane byte.
bool planes_show(const uint8_t* image) {
    static uint8_t bits[256][4];
    if (!bits[0xFF][0])
        for (int b = 0; b < 256; ++b)
            for (int k = 0; k < 4; ++k) bits[b][k] = static_cast<uint8_t>(((b >> (4 + k)) & 1) << 1 | ((b >> k) & 1));
    for (int y = 0; y < SCREEN_H; ++y) {
        const uint8_t* row = image + shadow_offset(0, y);
        for (int k = 0; k < 4; ++k) {
            const uint8_t* plane = video_ega_plane(k) + 40 * y;
            for (int column = 0; column < 40; ++column) {
                const uint8_t* b = row + 4 * column;
                const int want = bits[b[0]][k] << 6 | bits[b[1]][k] << 4 | bits[b[2]][k] << 2 | bits[b[3]][k];
                if (plane[column] != want) return false;
            }
        }
    }
    return true;
}

bool planes_marked() {
    for (auto* p : plane_buffers)
        for (int i = 0; i < PLANE_BUFFER_BYTES; ++i)
            if (p[i] != PLANE_MARK) return false;
    return true;
}

void read_in(int mode, const uint8_t* data, size_t size) {
    const uint8_t ini[SETTINGS_FILE_BYTES] = {static_cast<uint8_t>(mode), 0, 0, 4, 'B', ':'};
    fuzz_write_file(settings_file_name, ini, sizeof ini);
    fuzz_run("loading the settings", [] { load_settings(); });
    FUZZ_CHECK(display_mode == mode);
    if (mode == 13)
        for (auto* p : plane_buffers) std::memset(p, PLANE_MARK, PLANE_BUFFER_BYTES);
    std::memset(layout.screen_image, 0x55, SCREEN_IMAGE_BYTES);
    setmode(3);   // a message of the read before is gone

    int result = 1;
    fuzz_run("reading the picture", [&] { result = read_image_file("B:\\fuzz.scr", layout.screen_image); });

    const bool refused = size == 0 || data[0] != 0;
    const bool whole = !refused && size >= IMAGE_FILE_BYTES;
    FUZZ_CHECK(result == (whole ? -1 : 0));
    FUZZ_CHECK(fuzz_text_at(22, 29, "Unable to process file") == (!refused && !whole));
    static uint8_t want[SCREEN_IMAGE_BYTES];
    picture_of(data, refused ? 0 : size, mode, want);
    FUZZ_CHECK(std::memcmp(layout.screen_image, want, SCREEN_IMAGE_BYTES) == 0);
    if (mode == 13 && !whole) FUZZ_CHECK(planes_marked());
    if (whole) {
        // As the title screen shows it.
        setmode(display_mode);
        restore_display(layout.screen_image);
        if (mode == 13)
            FUZZ_CHECK(planes_show(want));
        else
            FUZZ_CHECK(std::memcmp(video_cga_memory(), want, CGA_BYTES) == 0);
    }
    release_plane_buffers();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_start_machine();
    fuzz_write_file("FUZZ.SCR", data, size);
    read_in(5, data, size);
    read_in(13, data, size);
    return 0;
}
