// The auto-run files: a recorded sequence written and read field by field,
// little-endian. A file is read into scratch storage and taken only when it
// is whole and holds a sequence that can be replayed, so that a damaged file
// never reaches a run and never spoils the sequence in memory.
#include "auto_run.h"

#include "platform/dos_file.h"
#include "tables.h"
#include "train_set.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

// Where the fields start in the file.
constexpr int CAR_COUNTS_AT = 1;
constexpr int SPEED_CLASSES_AT = CAR_COUNTS_AT + MAX_TRAINS;
constexpr int START_POS_AT = SPEED_CLASSES_AT + MAX_TRAINS;
constexpr int START_DIR_AT = START_POS_AT + MAX_CARS * MAX_TRAINS * 4;
constexpr int EVENTS_AT = START_DIR_AT + MAX_CARS * MAX_TRAINS;
static_assert(EVENTS_AT + SEQUENCE_EVENT_WORDS * 2 == AUTO_FILE_BYTES, "the fields fill the file");

uint8_t* put_word(uint8_t* out, unsigned word) {
    out[0] = static_cast<uint8_t>(word & 0xFF);
    out[1] = static_cast<uint8_t>((word >> 8) & 0xFF);
    return out + 2;
}

unsigned get_word(const uint8_t* in) { return in[0] | (in[1] << 8); }

// A check's refusal: 0, with why in `why` when one is wanted.
int refused(char* why, size_t why_size, const char* format, ...) {
    if (why && why_size > 0) {
        va_list args;
        va_start(args, format);
        std::vsnprintf(why, why_size, format, args);
        va_end(args);
    }
    return 0;
}

}  // namespace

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

// A sequence that a run can replay: one to four trains of one to four cars
// in speed classes 1..4, every car in use with one of the eight headings.
int check_sequence_bytes(const uint8_t* bytes, size_t count, char* why, size_t why_size) {
    if (count != static_cast<size_t>(AUTO_FILE_BYTES))
        return refused(why, why_size, "is %zu bytes long, and a sequence file has %d", count, AUTO_FILE_BYTES);
    const int trains = bytes[0];
    if (trains < 1 || trains > MAX_TRAINS)
        return refused(why, why_size, "holds %d trains, not 1 to %d", trains, MAX_TRAINS);
    for (int t = 0; t < trains; ++t) {
        const int cars = bytes[CAR_COUNTS_AT + t], speed = bytes[SPEED_CLASSES_AT + t];
        if (cars < 1 || cars > MAX_CARS)
            return refused(why, why_size, "gives train %d %d cars, not 1 to %d", t + 1, cars, MAX_CARS);
        if (speed < 1 || speed > 4)
            return refused(why, why_size, "gives train %d the speed class %d, not 1 to 4", t + 1, speed);
        for (int c = 0; c < cars; ++c) {
            const int heading = static_cast<int8_t>(bytes[START_DIR_AT + c * MAX_TRAINS + t]);
            if (heading_index(heading) < 0)
                return refused(why, why_size, "gives car %d of train %d the heading %d, which is none of the eight",
                               c + 1, t + 1, heading);
        }
    }
    return -1;
}

int read_sequence(const char* file_name, auto_sequence& sequence) {
    // One byte more than a sequence file has: a longer file is none.
    static uint8_t bytes[AUTO_FILE_BYTES + 1];
    int f = dos_open(file_name, "rb");
    if (f < 0) return 0;
    const size_t got = dos_read(f, bytes, sizeof bytes);
    dos_close(f);
    if (!check_sequence_bytes(bytes, got, nullptr, 0)) return 0;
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
    std::memcpy(&sequence, &read, sizeof read);
    return -1;
}
