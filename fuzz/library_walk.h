#pragma once
// The layout of a picture library, for the checks of the fuzz targets that
// read libraries: a run of records, each a size code (0: 16 x 16 pixels, 1:
// 32 x 32) and the pixels two a byte, the first in the high nibble, column
// by column; the first record that is damaged or cut short ends it.
#include <cstddef>
#include <cstdint>
#include <vector>

// The whole records at the start of the library: where each begins.
struct library_walk {
    std::vector<size_t> records;
    bool clean_end = false;   // no damaged record: the file ends after the last one
};

inline library_walk walk(const uint8_t* data, size_t size) {
    library_walk w;
    size_t at = 0;
    while (at < size) {
        const size_t bytes = data[at] == 0 ? 128 : data[at] == 1 ? 512 : 0;
        if (bytes == 0 || size - at - 1 < bytes) return w;
        w.records.push_back(at);
        at += 1 + bytes;
    }
    w.clean_end = true;
    return w;
}

inline int side_of(const uint8_t* record) { return record[0] == 0 ? 16 : 32; }

// Pixel k of a record (column by column), two a byte, the first high.
inline int record_pixel(const uint8_t* record, int k) {
    const uint8_t b = record[1 + k / 2];
    return (k & 1) ? (b & 15) : (b >> 4);
}
