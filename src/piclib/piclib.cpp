// Picture records and the library names.
#include "piclib.h"

#include "platform/dos_file.h"

// Converts pictures between one colour number a byte in memory and two a byte on file, and names
// the library files. Reading and writing both take the length of the pixel data from
// record_pixel_bytes, where 0 marks an unknown size code. count_records walks a file through
// read_record, so it moves the file position and judges damage just as the reader does.
const library_category library_categories[LIBRARY_CATEGORIES] = {
    {'A', " A) Trees", "treescga.pic", "treesega.pic"},
    {'B', " B) Residence", "rsdnccga.pic", "rsdncega.pic"},
    {'C', " C) Industry", "ndstrcga.pic", "ndstrega.pic"},
    {'D', " D) Tall Bldg", "bldngcga.pic", "bldngega.pic"},
    {'E', " E) Roads", "roadscga.pic", "roadsega.pic"},
    {'F', " F) Misc", "misccga.pic", "miscega.pic"},
    {'G', " G) Vehicles", "vhclecga.pic", "vhcleega.pic"},
    {'H', " H) Stores", "storecga.pic", "storeega.pic"},
};

const char* const loco_libraries[LOCO_LIBRARIES] = {"loco1cga.pic", "loco2cga.pic", "loco3cga.pic"};

int picture_side(int size_code) {
    return size_code == SIZE_CODE_16 ? 16 : size_code == SIZE_CODE_32 ? 32 : 0;
}

int record_pixel_bytes(int size_code) {
    int side = picture_side(size_code);
    // Two pixels share a byte, so side 32 gives 512; side 0 gives 0, which callers test for.
    return side * side / 2;
}

void pack_pixels(const uint8_t* pixels, int count, uint8_t* packed) {
    // Colours 3 and 12 become 0x3C. With an odd count the last pixel is left out.
    for (int n = 0; 2 * n + 1 < count; ++n)
        packed[n] = static_cast<uint8_t>(((pixels[2 * n] & 15) << 4) | (pixels[2 * n + 1] & 15));
}

void unpack_pixels(const uint8_t* packed, int count, uint8_t* pixels) {
    for (int n = 0; 2 * n + 1 < count; ++n) {
        pixels[2 * n] = static_cast<uint8_t>(packed[n] >> 4);
        pixels[2 * n + 1] = static_cast<uint8_t>(packed[n] & 15);
    }
}

record_result read_record(int file, int* size_code, uint8_t* pixels) {
    int code = dos_getc(file);
    if (code < 0) return RECORD_END;
    const int bytes = record_pixel_bytes(code);
    if (bytes == 0) return RECORD_DAMAGED;
    uint8_t packed[PICTURE_PIXELS / 2];
    // Neither output is written before the whole record is in, so they hold a picture only after
    // RECORD_READ.
    if (dos_read(file, packed, static_cast<size_t>(bytes)) != static_cast<size_t>(bytes)) return RECORD_DAMAGED;
    unpack_pixels(packed, 2 * bytes, pixels);
    *size_code = code;
    return RECORD_READ;
}

int count_records(int file) {
    int count = 0;
    // The bound admits one record past the limit: 17 or more pictures return 17, and later records
    // are not read.
    for (; count <= LIBRARY_MAX_PICTURES; ++count) {
        int size_code = 0;
        uint8_t pixels[PICTURE_PIXELS];
        const record_result r = read_record(file, &size_code, pixels);
        if (r == RECORD_END) break;
        if (r == RECORD_DAMAGED) return LIBRARY_DAMAGED;
    }
    return count;
}

bool write_record(int file, int size_code, const uint8_t* pixels) {
    const int bytes = record_pixel_bytes(size_code);
    if (bytes == 0) return false;
    uint8_t record[1 + PICTURE_PIXELS / 2];
    record[0] = static_cast<uint8_t>(size_code);
    pack_pixels(pixels, 2 * bytes, record + 1);
    const size_t n = static_cast<size_t>(bytes) + 1;
    // Size code and pixels go out in one write, so one comparison covers the record.
    return dos_write(file, record, n) == n;
}
