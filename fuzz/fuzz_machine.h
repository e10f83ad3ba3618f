#pragma once
// What the fuzz targets share: a scratch folder that the DOS drives map, a
// fresh headless machine for each input, and the check that turns a broken
// promise into a finding.
//
// The scratch folder is made at the first use (on the RAM disk /dev/shm
// when there is one, so that writing each input costs no disk) and removed
// when the process ends. It is the current directory, where layrun looks
// for layrun.ini and layrun.ttl, and it is drive B:, the default data path.
#include <cstddef>
#include <cstdint>
#include <string>

// The folder's host path.
const std::string& fuzz_folder();

// Starts a fresh headless machine in the folder with the input script
// `script`. The default presses Space a few times, enough to answer the
// message boxes a reader may show ("Any key to continue"); running out of
// the script is a finding (see fuzz_run).
void fuzz_start_machine(const char* script = "key Space 4\n");

// Runs `body` on the machine. The program ending while it runs (the script
// has run out, or something called platform_exit) is a finding: a reader
// shows at most one message and returns.
void fuzz_run(const char* what, void (*body)(void*), void* context);
template <typename F>
void fuzz_run(const char* what, F&& body) {
    fuzz_run(what, [](void* c) { (*static_cast<F*>(c))(); }, &body);
}

// Files of the folder, by their host names.
void fuzz_write_file(const char* name, const uint8_t* data, size_t size);
std::string fuzz_read_file(const char* name);
void fuzz_remove_file(const char* name);

// True when row `row` of the text screen shows `text` at column `col`.
bool fuzz_text_at(int row, int col, const char* text);

// A promise of the code under test broken: says which and aborts, which
// libFuzzer reports as a crash and keeps the input.
[[noreturn]] void fuzz_fail(const char* file, int line, const char* what);
#define FUZZ_CHECK(condition)                                          \
    do {                                                               \
        if (!(condition)) fuzz_fail(__FILE__, __LINE__, #condition);   \
    } while (0)
