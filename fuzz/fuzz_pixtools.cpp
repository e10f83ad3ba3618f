// A picture library as the picture tools read it, in CGA and in EGA. The
// library is a run of records (a size code 0 or 1, then 128 or 512 bytes of
// pixels); the first record that is damaged or cut short ends it.
// - pixedit's review with every picture kept (read_record, the picture
//   window shown and read back, write_record): the new library is the old
//   one up to its end or its first damaged record, the colours as the
//   display shows them (modulo 4 in CGA); the reading ends at the end of the
//   file exactly when the library has no damaged record;
// - pixsmith's append: count_records reads the library as layrun's gallery
//   does (the whole records before its end, at most one past the 16 the
//   gallery shows, or LIBRARY_DAMAGED when a damaged record ends it early);
//   pixsmith appends only to a library of fewer than 16 and no damaged
//   record, and the library then gets the new record after its last byte.
#include "fuzz_machine.h"
#include "library_walk.h"

#include "g2/g2.h"
#include "piclib/piclib.h"
#include "platform/dos_file.h"

#include <string>

namespace {

void review_keeps_all(int mode, const uint8_t* data, size_t size, const library_walk& w) {
    fuzz_write_file("fuzz.pic", data, size);
    static uint8_t tool_mode;
    tool_mode = static_cast<uint8_t>(mode);
    graphics_mode = &tool_mode;
    shadow_image = nullptr;   // the picture tools draw through the BIOS
    int records = 0;
    record_result last = RECORD_READ;
    bool closed = false;
    fuzz_run("reviewing the library", [&] {
        const int from = dos_open("fuzz.pic", "rb"), to = dos_open("kept.pic", "wb");
        FUZZ_CHECK(from >= 0 && to >= 0);
        for (;;) {
            setmode(mode);
            last = read_record(from, &drawmode, screen_buf);
            if (last != RECORD_READ) break;
            FUZZ_CHECK(drawmode == SIZE_CODE_16 || drawmode == SIZE_CODE_32);
            restore_screen();
            save_screen();
            FUZZ_CHECK(write_record(to, drawmode, screen_buf));
            ++records;
        }
        dos_close(from);
        closed = dos_close(to) == 0;
    });
    FUZZ_CHECK(closed);
    FUZZ_CHECK(static_cast<size_t>(records) == w.records.size());
    FUZZ_CHECK((last == RECORD_END) == w.clean_end);
    const std::string kept = fuzz_read_file("kept.pic");
    std::string want;
    for (size_t at : w.records) {
        const uint8_t* record = data + at;
        const int bytes = side_of(record) * side_of(record) / 2;
        want += static_cast<char>(record[0]);
        for (int n = 0; n < bytes; ++n) {
            const uint8_t b = record[1 + n];
            want += static_cast<char>(mode == 13 ? b : b & 0x33);
        }
    }
    FUZZ_CHECK(kept == want);
}

// pixsmith

void append_picture(const uint8_t* data, size_t size, const library_walk& w) {
    fuzz_write_file("fuzz.pic", data, size);
    int count = 0;
    fuzz_run("counting the pictures", [&] {
        const int f = dos_open("fuzz.pic", "rb");
        FUZZ_CHECK(f >= 0);
        count = count_records(f);
        FUZZ_CHECK(dos_close(f) == 0);
    });
    const size_t past_full = LIBRARY_MAX_PICTURES + 1;
    const int want_count = w.records.size() >= past_full ? static_cast<int>(past_full)
                           : w.clean_end                  ? static_cast<int>(w.records.size())
                                                          : LIBRARY_DAMAGED;
    FUZZ_CHECK(count == want_count);
    if (count < 0 || count >= LIBRARY_MAX_PICTURES) return;   // pixsmith adds nothing
    uint8_t pixels[PICTURE_PIXELS];
    for (int k = 0; k < PICTURE_PIXELS; ++k) pixels[k] = static_cast<uint8_t>(k % 16);
    bool written = false;
    fuzz_run("appending a picture", [&] {
        const int f = dos_open("fuzz.pic", "ab");
        FUZZ_CHECK(f >= 0);
        written = write_record(f, SIZE_CODE_32, pixels);
        written = dos_close(f) == 0 && written;
    });
    FUZZ_CHECK(written);
    std::string want(reinterpret_cast<const char*>(data), size);
    want += static_cast<char>(SIZE_CODE_32);
    for (int n = 0; n < PICTURE_PIXELS / 2; ++n) want += static_cast<char>(((2 * n) % 16) << 4 | (2 * n + 1) % 16);
    FUZZ_CHECK(fuzz_read_file("fuzz.pic") == want);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const library_walk w = walk(data, size);
    fuzz_start_machine();
    for (int mode : {5, 13}) review_keeps_all(mode, data, size, w);
    append_picture(data, size, w);
    return 0;
}
