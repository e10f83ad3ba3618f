#pragma once
// Test helpers: program code run in the test process on the headless machine,
// and the real layrun binary driven by a script in a scratch directory.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// Thrown instead of ending the process while a test runs program code.
struct program_exit {
    int status;
};

// Runs a command of layrun; the script must answer it to its end.
template <typename F>
void run_command(F command) {
    try {
        command();
    } catch (const program_exit&) {
        ADD_FAILURE() << "the script ended inside the command";
    }
}

// How many bells a sound log (--sound-log) holds.
int bells_in(const std::string& sound_log);

// Starts a fresh headless machine in this process with `script` (the input
// script's text) and makes a new empty scratch directory the current one.
// `files` are written there first (name -> bytes; a name with folders makes
// them). platform_exit throws
// program_exit.
void start_machine(const std::string& script, const std::map<std::string, std::string>& files = {},
                   const std::vector<std::string>& extra_args = {});
// The scratch directory of the last start_machine or run_layrun.
const std::string& scratch_dir();

// A file of the scratch directory ("" when missing).
std::string read_scratch_file(const std::string& name);

// The text screen row as UTF-8-free plain characters (code page 437 bytes).
std::string text_row(int row);
// The displayed colour of pixel (x, y) of the graphics screen.
int pixel(int x, int y);

// The outcome of running the layrun binary.
struct run_result {
    int status = -1;
    std::string err;   // standard error
    std::string dir;   // where it ran; dumps are written here
    std::string file(const std::string& name) const;   // a file's contents ("" when missing)
    // Line `row` (0-based) of a text dump.
    std::string line(const std::string& dump, int row) const;
    // Columns `col` .. `col` + `len` - 1 of line `row` of a text dump (UTF-8:
    // the frames of boxes take several bytes, and count one column each),
    // characters outside ASCII as '?'.
    std::string cells(const std::string& dump, int row, int col, int len) const;
};

// Runs layrun --headless --script in a new scratch directory holding `files`.
run_result run_layrun(const std::string& script, const std::map<std::string, std::string>& files = {},
                      const std::vector<std::string>& extra_args = {});
// The same for another program (PIXSMITH_BINARY, PIXEDIT_BINARY).
run_result run_binary(const char* binary, const std::string& script, const std::map<std::string, std::string>& files = {},
                      const std::vector<std::string>& extra_args = {});

// The same in the window back end, the script played in real time, with
// SDL's dummy video and audio drivers in place of a screen and a sound card.
// A run that has not ended after `limit_s` seconds is stopped (status 124):
// a program that waits for input the script does not give never hangs a test.
run_result run_in_window(const char* binary, const std::string& script,
                         const std::map<std::string, std::string>& files = {},
                         const std::vector<std::string>& extra_args = {}, int limit_s = 120);

// An environment variable set for a while (set; null unsets it) and put
// back as it was when this goes.
struct saved_env {
    std::string name, value;
    bool was_set;
    explicit saved_env(const char* n);
    ~saved_env();
    saved_env(const saved_env&) = delete;
    saved_env& operator=(const saved_env&) = delete;
    void set(const char* v) const;
};

// Host files, for the tests that look at them directly.
// Writes `bytes` to `path`, making the folders its name holds.
void put_file(const std::string& path, const std::string& bytes);
// A file's bytes ("" when missing).
std::string host_bytes(const std::string& path);
// The names in a host folder, sorted (none when it cannot be read).
std::vector<std::string> host_names(const std::string& dir);

// The layout model is as a refused or new layout leaves it: no track, and
// both switch tables unused.
bool layout_model_cleared();

// The 84 bytes of a settings file.
std::string settings_bytes(uint8_t display, uint8_t pointing, uint8_t printer, uint8_t ratio,
                           const std::string& path = "B:");

// A new scratch directory holding `files`, as the folder of a run yet to
// come (for a test that starts a program there itself).
run_result prepare_run(const std::map<std::string, std::string>& files);
// Runs `binary` (headless) again in the folder of the run `earlier`, with the
// files there as they are now and a new input script.
run_result run_again(const run_result& earlier, const char* binary, const std::string& script,
                     const std::vector<std::string>& extra_args = {});
