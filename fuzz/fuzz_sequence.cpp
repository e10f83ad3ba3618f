// NAME.ATO as Run > Auto > Load reads it (read_sequence, drive B:). A file
// is taken only when it has exactly 18089 bytes and holds a sequence a run
// can replay: one to four trains, each of one to four cars in speed class
// 1..4, every car in use with one of the eight headings. A taken file fills
// the sequence with its fields and is written back byte for byte; any other
// file leaves the sequence in memory as it was.
#include "fuzz_machine.h"

#include "layrun/sim/auto_run.h"
#include "layrun/sim/train_set.h"

#include <cstring>
#include <string>

namespace {

// Where the fields are in the file.
constexpr size_t CARS_AT = 1, CLASSES_AT = 5, POSITIONS_AT = 9, HEADINGS_AT = 73, EVENTS_AT = 89;

bool is_heading(int8_t h) { return (h >= 2 && h <= 5) || (h >= -5 && h <= -2); }

bool replayable(const uint8_t* file) {
    const int trains = file[0];
    if (trains < 1 || trains > MAX_TRAINS) return false;
    for (int t = 0; t < trains; ++t) {
        const int cars = file[CARS_AT + t], speed = file[CLASSES_AT + t];
        if (cars < 1 || cars > MAX_CARS || speed < 1 || speed > 4) return false;
        for (int c = 0; c < cars; ++c)
            if (!is_heading(static_cast<int8_t>(file[HEADINGS_AT + c * MAX_TRAINS + t]))) return false;
    }
    return true;
}

int16_t word_at(const uint8_t* file, size_t at) { return static_cast<int16_t>(file[at] | (file[at + 1] << 8)); }

bool holds(const auto_sequence& s, const uint8_t* file) {
    if (s.train_count != file[0]) return false;
    for (int t = 0; t < MAX_TRAINS; ++t)
        if (s.car_counts[t] != file[CARS_AT + t] || s.speed_classes[t] != file[CLASSES_AT + t]) return false;
    for (int i = 0; i < 32; ++i)
        if (s.start_pos[i] != word_at(file, POSITIONS_AT + 2 * i)) return false;
    for (int i = 0; i < 16; ++i)
        if (s.start_dir[i] != static_cast<int8_t>(file[HEADINGS_AT + i])) return false;
    for (int i = 0; i < SEQUENCE_EVENT_WORDS; ++i)
        if (s.events[i] != static_cast<uint16_t>(word_at(file, EVENTS_AT + 2 * i))) return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_start_machine();
    fuzz_write_file("FUZZ.ATO", data, size);
    // A sequence in memory that no file gives (train count 7).
    static auto_sequence sequence, before;
    std::memset(&sequence, 7, sizeof sequence);
    std::memcpy(&before, &sequence, sizeof sequence);

    int result = 1;
    fuzz_run("reading the sequence", [&] { result = read_sequence("B:\\fuzz.ato", sequence); });

    const bool taken = size == AUTO_FILE_BYTES && replayable(data);
    FUZZ_CHECK(result == (taken ? -1 : 0));
    if (!taken) {
        FUZZ_CHECK(std::memcmp(&sequence, &before, sizeof sequence) == 0);
        return 0;
    }
    FUZZ_CHECK(holds(sequence, data));
    int written = 0;
    fuzz_run("writing the sequence", [&] { written = write_sequence("B:\\back.ato", sequence); });
    FUZZ_CHECK(written == -1);
    FUZZ_CHECK(fuzz_read_file("back.ato") == std::string(reinterpret_cast<const char*>(data), size));
    return 0;
}
