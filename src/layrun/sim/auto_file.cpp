// The auto-run files: a recorded sequence written and read field by field,
// little-endian. A file is read into scratch storage and taken only when it
// is whole and holds a sequence that can be replayed, so that a damaged file
// never reaches a run and never spoils the sequence in memory.
#include "auto_run.h"

#include "layrun/config/file_words.h"
#include "layrun/config/refusal.h"
#include "platform/dos_file.h"
#include "tables.h"
#include "train_set.h"

#include <cstring>

namespace {

// The fields one after the other, each word in two bytes.
static_assert(AUTO_FILE_BYTES == 1 + 2 * MAX_TRAINS + 2 * MAX_CARS * MAX_TRAINS * 2 + MAX_CARS * MAX_TRAINS +
                                     2 * SEQUENCE_EVENT_WORDS,
              "NAME.ATO holds the fields of a sequence");

// The counts of a sequence that a run can replay: one to MAX_TRAINS trains
// of one to MAX_CARS cars in speed classes 1..SPEED_CLASSES. -1, or 0 with
// the reason.
int check_counts(const auto_sequence& s, char* why, size_t why_size) {
    if (s.train_count < 1 || s.train_count > MAX_TRAINS)
        return refused(why, why_size, "holds %d trains, not 1 to %d", s.train_count, MAX_TRAINS);
    for (int t = 0; t < s.train_count; ++t) {
        if (s.car_counts[t] < 1 || s.car_counts[t] > MAX_CARS)
            return refused(why, why_size, "gives train %d %d cars, not 1 to %d", t + 1, s.car_counts[t], MAX_CARS);
        if (s.speed_classes[t] < 1 || s.speed_classes[t] > SPEED_CLASSES)
            return refused(why, why_size, "gives train %d the speed class %d, not 1 to %d", t + 1, s.speed_classes[t],
                           SPEED_CLASSES);
    }
    return -1;
}

// The fields of a file's `bytes` (AUTO_FILE_BYTES of them).
void decode_sequence(const uint8_t* bytes, auto_sequence& out) {
    const uint8_t* p = bytes;
    out.train_count = *p++;
    for (uint8_t& n : out.car_counts) n = *p++;
    for (uint8_t& n : out.speed_classes) n = *p++;
    for (int16_t& v : out.start_pos) {
        v = static_cast<int16_t>(get_word(p));
        p += 2;
    }
    for (int8_t& d : out.start_dir) d = static_cast<int8_t>(*p++);
    for (uint16_t& w : out.events) {
        w = static_cast<uint16_t>(get_word(p));
        p += 2;
    }
}

}  // namespace

bool sequence_usable(const auto_sequence& s) { return check_counts(s, nullptr, 0) == -1; }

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

namespace {

// The bytes of a sequence file, decoded: null when there are not as many as
// a sequence file has.
const auto_sequence* decoded(const uint8_t* bytes, size_t count, char* why, size_t why_size) {
    if (count != static_cast<size_t>(AUTO_FILE_BYTES)) {
        refused(why, why_size, "is %zu bytes long, and a sequence file has %d", count, AUTO_FILE_BYTES);
        return nullptr;
    }
    static auto_sequence s;
    decode_sequence(bytes, s);
    return &s;
}

// A sequence that a run can replay: its counts (sequence_usable), and every
// car in use with one of the eight headings.
int check_sequence(const auto_sequence& s, char* why, size_t why_size) {
    if (!check_counts(s, why, why_size)) return 0;
    for (int t = 0; t < s.train_count; ++t)
        for (int c = 0; c < s.car_counts[t]; ++c) {
            const int heading = s.start_dir[c * MAX_TRAINS + t];
            if (heading_index(heading) < 0)
                return refused(why, why_size, "gives car %d of train %d the heading %d, which is none of the eight",
                               c + 1, t + 1, heading);
        }
    return -1;
}

}  // namespace

int check_sequence_bytes(const uint8_t* bytes, size_t count, char* why, size_t why_size) {
    const auto_sequence* s = decoded(bytes, count, why, why_size);
    return s ? check_sequence(*s, why, why_size) : 0;
}

int read_sequence(const char* file_name, auto_sequence& sequence) {
    // One byte more than a sequence file has: a longer file is none.
    static uint8_t bytes[AUTO_FILE_BYTES + 1];
    int f = dos_open(file_name, "rb");
    if (f < 0) return 0;
    const size_t got = dos_read(f, bytes, sizeof bytes);
    dos_close(f);
    const auto_sequence* read = decoded(bytes, got, nullptr, 0);
    if (!read || !check_sequence(*read, nullptr, 0)) return 0;
    std::memcpy(&sequence, read, sizeof *read);
    return -1;
}
