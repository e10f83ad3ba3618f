#pragma once
// The bytes of the layout files, made from the layout and read back into
// it, without touching a file: NAME.LYT with the track grid and the switch
// tables, and the picture of NAME.SCR and of the title "layrun.ttl".
//
// Both files start with the same 128-byte header. NAME.LYT is 1227 bytes:
// the header, the words 2 1 2, the bytes 39 and 25, the words 0 1 975, the
// cells of columns 0..38 column by column, the words 1 1 104, and for each
// letter a..z its switch column and row and its label column and row.
// NAME.SCR is 32129 bytes: a 0 byte, the header, then 200 lines of 160 bytes,
// the even screen rows first, two pixels a byte (the left one in the high
// nibble), colour numbers 0..3 or 0..15 as the display mode had them.
// All words are little-endian.
#include <cstddef>
#include <cstdint>

constexpr int LAYOUT_FILE_BYTES = 1227;
constexpr int IMAGE_FILE_BYTES = 32129;
constexpr int FILE_HEADER_BYTES = 128;
// The first byte of a picture file; a file that starts otherwise is no picture.
constexpr int IMAGE_FIRST_BYTE = 0;

// What read_layout_file and read_image_file make of a file, given all its
// `count` bytes: -1 when the reader takes them (a layout file's bytes after
// its 1227th, and a picture file's after its 32129th, are not read), 0 when
// it refuses them. With `why` (at most `why_size` bytes, may be null) a
// refusal says why, as the rest of a sentence that starts with the file's
// name: "is 1000 bytes long, and a layout file has 1227". The decoders below
// take their verdict from these; whatever brings such files in from
// elsewhere (the browser page's upload) asks them too, so that it takes what
// the program can read and nothing else.
int check_layout_bytes(const uint8_t* bytes, size_t count, char* why, size_t why_size);
int check_image_bytes(const uint8_t* bytes, size_t count, char* why, size_t why_size);

// The NAME.LYT of the grid (its columns 0..38) and the switch and label tables.
void encode_layout(uint8_t (&bytes)[LAYOUT_FILE_BYTES], const uint8_t* grid, const uint8_t (*switches)[2],
                   const uint8_t (*labels)[2]);
// Takes the grid's columns 0..38 and both tables from the `count` bytes of a
// NAME.LYT: true when they are a whole file (at least 1227 bytes, the rest
// not looked at) with a grid of 39 x 25 cells; else false, nothing written.
bool decode_layout(const uint8_t* bytes, size_t count, uint8_t* grid, uint8_t (*switches)[2], uint8_t (*labels)[2]);

// The picture file of `image`, which is in screen_image's layout for the
// display mode.
void encode_image(uint8_t (&bytes)[IMAGE_FILE_BYTES], const uint8_t* image);
// Writes the pixels that the first `count` bytes of a picture file hold into
// `image` (in screen_image's layout for the display mode; in CGA each colour
// modulo 4, so that a picture saved in EGA shows): the whole lines, and of a
// line cut short what it holds. The rest of `image` is left as it is. True
// when the bytes are a whole picture: IMAGE_FILE_BYTES of them, starting
// with IMAGE_FIRST_BYTE (a file that starts otherwise gives no pixels).
bool decode_image(const uint8_t* bytes, size_t count, uint8_t* image);
