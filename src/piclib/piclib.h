#pragma once
// Picture libraries, shared by layrun and the picture tools: the library
// files, their records, and the 26 brushes of the paint tool and the
// picture maker.
//
// A library is a plain sequence of picture records, with no header, no
// count and no end mark. A record is a size code (0: 16 x 16 pixels, 1:
// 32 x 32) followed by the pixels, two a byte, the first in the high nibble;
// the pixels go column by column, left column first, each column from the
// top down. A pixel is a colour number: 0..3 in a CGA library, 0..15 in an
// EGA one; colour 0 is transparent when a picture is placed.
#include <cstdint>

// The eight categories, as the tools' menus name them, with their files.
struct library_category {
    char letter;               // 'A' .. 'H'
    const char* menu_text;     // " A) Trees"
    const char* cga_file;      // "treescga.pic"
    const char* ega_file;      // "treesega.pic"
};
constexpr int LIBRARY_CATEGORIES = 8;
extern const library_category library_categories[LIBRARY_CATEGORIES];
// The locomotive libraries: CGA files only.
constexpr int LOCO_LIBRARIES = 3;
extern const char* const loco_libraries[LOCO_LIBRARIES];

// The most pictures of a library that layrun's gallery shows: a picture
// after them would never be seen, so the picture maker adds none.
constexpr int LIBRARY_MAX_PICTURES = 16;

constexpr int SIZE_CODE_16 = 0;
constexpr int SIZE_CODE_32 = 1;
constexpr int PICTURE_PIXELS = 32 * 32;   // the largest picture, one colour a byte

// The side of a record's picture (16 or 32), and its pixel bytes in the file
// (128 or 512); 0 for a size code that is neither.
int picture_side(int size_code);
int record_pixel_bytes(int size_code);

// What read_record found.
enum record_result {
    RECORD_END = 0,        // the file ends before the record: no more pictures
    RECORD_READ = 1,       // `pixels` holds side x side colour numbers
    RECORD_DAMAGED = -1,   // a size code that is neither 0 nor 1, or a record cut short: the library ends here
};
// Reads the record at the position of `file` (a handle of dos_open "rb").
record_result read_record(int file, int* size_code, uint8_t* pixels);
// The number of whole records from the position of `file` to its end, as the
// gallery reads them; LIBRARY_DAMAGED when a damaged record ends the library
// early (nothing after it could be shown). Stops counting past
// LIBRARY_MAX_PICTURES.
constexpr int LIBRARY_DAMAGED = -1;
int count_records(int file);
// Writes one record of side x side colour numbers (0..15); true when every
// byte was written.
bool write_record(int file, int size_code, const uint8_t* pixels);

// Packs `count` colour numbers two a byte, and back.
void pack_pixels(const uint8_t* pixels, int count, uint8_t* packed);
void unpack_pixels(const uint8_t* packed, int count, uint8_t* pixels);

// The brushes a..z: 8 x 8 patterns, row 0 first, bit 7 leftmost, hot spot
// at column 4, row 3.
constexpr int BRUSH_COUNT = 26;
extern const uint8_t paint_brushes[BRUSH_COUNT][8];
