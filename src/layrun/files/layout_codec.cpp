// The encoders and decoders of NAME.LYT and of the picture files.
#include "layout_codec.h"

#include "layrun/config/file_words.h"
#include "layrun/config/layout_model.h"
#include "layrun/config/refusal.h"
#include "layrun/config/settings.h"
#include "platform/video.h"

#include <algorithm>
#include <cstring>

namespace {

// The grid lies in memory column by column, so columns 0 to 38 are one run of 39 * 25 = 975 bytes
// that a single memcpy moves; cells after that run are not stored.
constexpr int STORED_COLUMNS = 39;
constexpr int SWITCH_BYTES = SWITCH_LETTERS * 4;
constexpr int LINE_BYTES = 160;   // one screen row in the picture file
constexpr int CGA_ROW_BYTES = 80;
constexpr int SCREEN_ROWS = 200;
constexpr int PIXELS_AT = 1 + FILE_HEADER_BYTES;
// Where the grid's size and its cells and the switch tables stand in NAME.LYT.
constexpr int GRID_SIZE_AT = FILE_HEADER_BYTES + 6;
constexpr int CELLS_AT = GRID_SIZE_AT + 2 + 6;
// 128 + 6 + 2 + 6 puts the cells at 142, and 142 + 975 + 6 puts the tables at 1123; their 104
// bytes end the file at 1227.
constexpr int SWITCHES_AT = CELLS_AT + STORED_COLUMNS * GRID_ROWS + 6;
static_assert(SWITCHES_AT + SWITCH_BYTES == LAYOUT_FILE_BYTES, "NAME.LYT ends with the switch tables");
static_assert(PIXELS_AT + SCREEN_ROWS * LINE_BYTES == IMAGE_FILE_BYTES, "a picture file ends with its last line");

// The file header: its text, carriage return, line feed, Ctrl-Z, then zeros.
void make_header(uint8_t* header) {
    static const char text[] = "TKWR Trackwright Rail Plan ";
    std::memset(header, 0, FILE_HEADER_BYTES);
    // The 27 characters go in without their terminating zero, so the carriage return at index 27
    // follows them directly.
    std::memcpy(header, text, sizeof text - 1);
    header[27] = 13;
    header[28] = 10;
    header[29] = 26;
}

// Line i of a picture file is screen row 2 i for the first hundred lines,
// then the odd rows; its first byte in CGA video memory's layout.
int cga_line_offset(int i) { return cga_offset(0, i < SCREEN_ROWS / 2 ? 2 * i : 2 * (i - SCREEN_ROWS / 2) + 1); }

}  // namespace

void encode_layout(uint8_t (&bytes)[LAYOUT_FILE_BYTES], const uint8_t* grid, const uint8_t (*switches)[2],
                   const uint8_t (*labels)[2]) {
    make_header(bytes);
    uint8_t* p = bytes + FILE_HEADER_BYTES;
    // The innermost call writes first and hands on the place after its word, so the words land in
    // the order 2, 1, 2.
    p = put_word(put_word(put_word(p, 2), 1), 2);
    *p++ = STORED_COLUMNS;
    *p++ = GRID_ROWS;
    p = put_word(put_word(put_word(p, 0), 1), STORED_COLUMNS * GRID_ROWS);
    std::memcpy(p, grid, STORED_COLUMNS * GRID_ROWS);
    p += STORED_COLUMNS * GRID_ROWS;
    p = put_word(put_word(put_word(p, 1), 1), SWITCH_BYTES);
    for (int k = 0; k < SWITCH_LETTERS; ++k) {
        *p++ = switches[k][0];
        *p++ = switches[k][1];
        *p++ = labels[k][0];
        *p++ = labels[k][1];
    }
}

int check_layout_bytes(const uint8_t* bytes, size_t count, char* why, size_t why_size) {
    // The length is tested first because the two size bytes below may be read only from a file
    // long enough to hold them.
    if (count < static_cast<size_t>(LAYOUT_FILE_BYTES))
        return refused(why, why_size, "is %zu bytes long, and a layout file has %d", count, LAYOUT_FILE_BYTES);
    const uint8_t* sizes = bytes + GRID_SIZE_AT;
    if (sizes[0] != STORED_COLUMNS || sizes[1] != GRID_ROWS)
        return refused(why, why_size, "stores %d columns and %d rows, and a layout file %d and %d", sizes[0], sizes[1],
                       STORED_COLUMNS, GRID_ROWS);
    return -1;
}

int check_image_bytes(const uint8_t* bytes, size_t count, char* why, size_t why_size) {
    // An empty file is settled before bytes[0] is read. The first byte is judged before the
    // length, so a short file of another kind is refused for its kind and not for its size.
    if (count == 0) return refused(why, why_size, "is empty, and a picture file has %d bytes", IMAGE_FILE_BYTES);
    if (bytes[0] != IMAGE_FIRST_BYTE)
        return refused(why, why_size, "starts with the byte %d, and a picture file with %d", bytes[0], IMAGE_FIRST_BYTE);
    if (count < static_cast<size_t>(IMAGE_FILE_BYTES))
        return refused(why, why_size, "is %zu bytes long, and a picture file has %d", count, IMAGE_FILE_BYTES);
    return -1;
}

bool decode_layout(const uint8_t* bytes, size_t count, uint8_t* grid, uint8_t (*switches)[2], uint8_t (*labels)[2]) {
    // The check comes before the first write, which is what leaves the grid and the tables
    // untouched on false.
    if (!check_layout_bytes(bytes, count, nullptr, 0)) return false;
    std::memcpy(grid, bytes + CELLS_AT, STORED_COLUMNS * GRID_ROWS);
    const uint8_t* table = bytes + SWITCHES_AT;
    for (int k = 0; k < SWITCH_LETTERS; ++k) {
        switches[k][0] = table[4 * k];
        switches[k][1] = table[4 * k + 1];
        labels[k][0] = table[4 * k + 2];
        labels[k][1] = table[4 * k + 3];
    }
    return true;
}

void encode_image(uint8_t (&bytes)[IMAGE_FILE_BYTES], const uint8_t* image) {
    bytes[0] = IMAGE_FIRST_BYTE;
    make_header(bytes + 1);
    uint8_t* line = bytes + PIXELS_AT;
    for (int i = 0; i < SCREEN_ROWS; ++i, line += LINE_BYTES) {
        if (is_ega()) {
            std::memcpy(line, image + LINE_BYTES * i, LINE_BYTES);
            continue;
        }
        const uint8_t* row = image + cga_line_offset(i);
        for (int m = 0; m < CGA_ROW_BYTES; ++m) {
            const uint8_t b = row[m];
            // A CGA byte holds four pixels of two bits, the leftmost on top, and becomes two file
            // bytes: 0x1B, colours 0 1 2 3, gives 0x01 and 0x23.
            line[2 * m] = static_cast<uint8_t>((((b >> 6) & 3) << 4) | ((b >> 4) & 3));
            line[2 * m + 1] = static_cast<uint8_t>((((b >> 2) & 3) << 4) | (b & 3));
        }
    }
}

bool decode_image(const uint8_t* bytes, size_t count, uint8_t* image) {
    if (count == 0 || bytes[0] != IMAGE_FIRST_BYTE) return false;   // no pixels of a file that is no picture
    for (int i = 0; i < SCREEN_ROWS && PIXELS_AT + static_cast<size_t>(LINE_BYTES) * i < count; ++i) {
        const uint8_t* line = bytes + PIXELS_AT + LINE_BYTES * i;
        const size_t n = std::min<size_t>(LINE_BYTES, count - (PIXELS_AT + static_cast<size_t>(LINE_BYTES) * i));
        if (is_ega()) {
            std::memcpy(image + LINE_BYTES * i, line, n);
            continue;
        }
        uint8_t* row = image + cga_line_offset(i);
        // A CGA byte needs two file bytes, so with n = 11 m runs from 0 to 4 and the eleventh byte
        // is passed over.
        for (size_t m = 0; 2 * m + 1 < n; ++m) {
            const uint8_t a = line[2 * m], b = line[2 * m + 1];
            // The masks keep the low two bits of a colour, so EGA colour 13 shows as 1.
            row[m] = static_cast<uint8_t>((((a >> 4) & 3) << 6) | ((a & 3) << 4) | (((b >> 4) & 3) << 2) | (b & 3));
        }
    }
    // The verdict comes after the pixels: a picture cut short has been drawn as far as it goes and
    // still gives false.
    return check_image_bytes(bytes, count, nullptr, 0) != 0;
}
