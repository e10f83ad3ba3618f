// The auto-run files: a recorded sequence written and read field by field,
// little-endian. A file is read into scratch storage and taken only when it
// is whole and holds a sequence that can be replayed, so that a damaged file
// never reaches a run and never spoils the sequence in memory.
#include "auto_run.h"

#include "platform/dos_file.h"
#include "tables.h"
#include "train_set.h"

#include <cstring>

namespace {

uint8_t* put_word(uint8_t* out, unsigned word) {
    out[0] = static_cast<uint8_t>(word & 0xFF);
    out[1] = static_cast<uint8_t>((word >> 8) & 0xFF);
    return out + 2;
}

unsigned get_word(const uint8_t* in) { return in[0] | (in[1] << 8); }

// The fields one after the other, each word in two bytes.
static_assert(AUTO_FILE_BYTES == 1 + 2 * MAX_TRAINS + 2 * MAX_CARS * MAX_TRAINS * 2 + MAX_CARS * MAX_TRAINS +
                                     2 * SEQUENCE_EVENT_WORDS,
              "NAME.ATO holds the fields of a sequence");

// A sequence file that a run can replay: usable counts, and every car in use
// with one of the eight headings.
bool replayable(const auto_sequence& s) {
    if (!sequence_usable(s)) return false;
    for (int t = 0; t < s.train_count; ++t)
        for (int c = 0; c < s.car_counts[t]; ++c)
            if (heading_index(s.start_dir[c * MAX_TRAINS + t]) < 0) return false;
    return true;
}

}  // namespace

bool sequence_usable(const auto_sequence& s) {
    if (s.train_count < 1 || s.train_count > MAX_TRAINS) return false;
    for (int t = 0; t < s.train_count; ++t) {
        if (s.car_counts[t] < 1 || s.car_counts[t] > MAX_CARS) return false;
        if (s.speed_classes[t] < 1 || s.speed_classes[t] > SPEED_CLASSES) return false;
    }
    return true;
}

int write_sequence(const char* file_name, const auto_sequence& sequence) {
    static uint8_t bytes[AUTO_FILE_BYTES];
    uint8_t* p = bytes;
    *p++ = sequence.train_count;
    for (uint8_t n : sequence.car_counts) *p++ = n;
    for (uint8_t n : sequence.speed_classes) *p++ = n;
    for (int16_t v : sequence.start_pos) p = put_word(p, static_cast<uint16_t>(v));
    for (int8_t d : sequence.start_dir) *p++ = static_cast<uint8_t>(d);
    for (uint16_t w : sequence.events) p = put_word(p, w);
    int f = dos_open(file_name, "wb");
    if (f < 0) return 0;
    bool ok = dos_write(f, bytes, sizeof bytes) == sizeof bytes;
    ok = dos_close(f) == 0 && ok;
    return ok ? -1 : 0;
}

int read_sequence(const char* file_name, auto_sequence& sequence) {
    static uint8_t bytes[AUTO_FILE_BYTES];
    int f = dos_open(file_name, "rb");
    if (f < 0) return 0;
    bool whole = dos_read(f, bytes, sizeof bytes) == sizeof bytes && dos_getc(f) < 0;
    dos_close(f);
    if (!whole) return 0;
    static auto_sequence read;
    const uint8_t* p = bytes;
    read.train_count = *p++;
    for (uint8_t& n : read.car_counts) n = *p++;
    for (uint8_t& n : read.speed_classes) n = *p++;
    for (int16_t& v : read.start_pos) {
        v = static_cast<int16_t>(get_word(p));
        p += 2;
    }
    for (int8_t& d : read.start_dir) d = static_cast<int8_t>(*p++);
    for (uint16_t& w : read.events) {
        w = static_cast<uint16_t>(get_word(p));
        p += 2;
    }
    if (!replayable(read)) return 0;
    std::memcpy(&sequence, &read, sizeof read);
    return -1;
}
