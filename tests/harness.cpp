/*
 * Gives tests two ways to run a program: inside the test process through start_machine, or as a
 * child process through the shell. Both work in a fresh scratch directory filled with the given
 * files and an input.script, and note it in last_dir, which scratch_dir and read_scratch_file then
 * use. A child run returns a run_result, whose methods read the files left in its directory.
 * prepare_run and run_again split that up, so that several runs can share one directory. The
 * scratch directories are removed together after the last test.
 */
#include "harness.h"

#include "layrun/config/layout_model.h"
#include "platform/platform.h"
#include "platform/video.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace {

std::string last_dir;
// Working directory before the first scratch directory was made. It must be taken then, because
// start_machine changes directory and does not go back.
std::string original_dir;
std::vector<std::string> scratch_dirs;

// Removes the scratch directories when the tests end, unless
// LAYRUN_KEEP_SCRATCH is set (to look at dumps after a failure).
struct scratch_cleanup : ::testing::Environment {
    void TearDown() override {
        if (std::getenv("LAYRUN_KEEP_SCRATCH")) return;
        // The process may still be standing in a scratch directory, so it leaves first; if it
        // cannot, nothing is deleted.
        if (!original_dir.empty() && chdir(original_dir.c_str()) != 0) return;
        std::error_code ignored;
        for (const auto& d : scratch_dirs) std::filesystem::remove_all(d, ignored);
    }
};
// Initialised before main, so the environment is registered before the tests run. GoogleTest takes
// ownership of the object, which must not be deleted here.
const auto* const cleanup = ::testing::AddGlobalTestEnvironment(new scratch_cleanup);

// Turns a program exit into an exception carrying the status, so a test can catch program_exit and
// the test process lives on.
[[noreturn]] void throw_exit(int status) { throw program_exit{status}; }

std::string make_scratch_dir() {
    if (original_dir.empty()) {
        char buf[4096];
        if (getcwd(buf, sizeof buf)) original_dir = buf;
    }
    // An unset and an empty TMPDIR both fall back to /tmp.
    const char* base = std::getenv("TMPDIR");
    std::string templ = std::string(base && *base ? base : "/tmp") + "/layrun-test-XXXXXX";
    // mkdtemp replaces the six X characters in place, so it needs a writable, zero-terminated
    // buffer.
    std::vector<char> name(templ.begin(), templ.end());
    name.push_back(0);
    if (!mkdtemp(name.data())) {
        ADD_FAILURE() << "cannot make a scratch directory";
        // This fallback is not added to scratch_dirs, so the cleanup will not try to delete /tmp
        // itself.
        return "/tmp";
    }
    scratch_dirs.push_back(name.data());
    return name.data();
}

}  // namespace

void put_file(const std::string& path, const std::string& bytes) {
    std::error_code ignored;
    // Makes names with subdirectories work. An error here is ignored, as is the case where the
    // directory already exists.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string host_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Sorted because directory iteration has no fixed order. Subdirectories are listed by name but not
// entered, and an unreadable directory gives an empty list.
std::vector<std::string> host_names(const std::string& dir) {
    std::vector<std::string> names;
    std::error_code ignored;
    for (const auto& e : std::filesystem::directory_iterator(dir, ignored)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

void start_machine(const std::string& script, const std::map<std::string, std::string>& files,
                   const std::vector<std::string>& extra_args) {
    last_dir = make_scratch_dir();
    if (chdir(last_dir.c_str()) != 0) ADD_FAILURE() << "cannot enter " << last_dir;
    for (const auto& f : files) put_file(last_dir + "/" + f.first, f.second);
    // Written after the caller's files, so the script argument wins over an entry also called
    // input.script.
    put_file(last_dir + "/input.script", script);
    std::vector<std::string> args = {"test", "--headless", "--script", last_dir + "/input.script"};
    args.insert(args.end(), extra_args.begin(), extra_args.end());
    std::vector<char*> argv;
    // argv points into the strings of args, so args must be complete before this loop. The closing
    // null is not counted in the size passed on.
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    // Set before platform_start so that it is already in place if startup itself exits.
    platform_exit_hook = throw_exit;
    platform_start(static_cast<int>(args.size()), argv.data(), "test");
}

const std::string& scratch_dir() { return last_dir; }

std::string read_scratch_file(const std::string& name) { return host_bytes(last_dir + "/" + name); }

// Matches " bell" only at the end of a line, with a space before it and the newline after it.
int bells_in(const std::string& sound_log) {
    int n = 0;
    for (size_t at = sound_log.find(" bell\n"); at != std::string::npos; at = sound_log.find(" bell\n", at + 1)) ++n;
    return n;
}

std::string text_row(int row) {
    std::string s;
    for (int c = 0; c < TEXT_COLS; ++c) s += static_cast<char>(video_text_char(row, c));
    return s;
}

int pixel(int x, int y) { return video_pixel(x, y); }

std::string run_result::file(const std::string& name) const { return host_bytes(dir + "/" + name); }

// Rows count from 0, so row 2 takes three reads. A missing dump gives an empty line.
std::string run_result::line(const std::string& dump, int row) const {
    std::istringstream in(file(dump));
    std::string l;
    for (int i = 0; i <= row && std::getline(in, l); ++i) {
    }
    return l;
}

// Columns are characters, not bytes: the first byte of each UTF-8 sequence tells its length. A
// three-byte box character starting with 0xE2 moves i by 3 but column by 1, and comes out as '?'.
// A row that ends early gives a shorter result.
std::string run_result::cells(const std::string& dump, int row, int col, int len) const {
    const std::string text = line(dump, row);
    std::string out;
    int column = 0;
    for (size_t i = 0; i < text.size(); ++column) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        size_t bytes = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        if (column >= col && column < col + len) out += c < 0x80 ? static_cast<char>(c) : '?';
        i += bytes;
    }
    return out;
}

run_result run_layrun(const std::string& script, const std::map<std::string, std::string>& files,
                      const std::vector<std::string>& extra_args) {
    return run_binary(LAYRUN_BINARY, script, files, extra_args);
}

namespace {

// Runs `command` (the program and its options, without the script) in a new
// scratch directory holding `files` and the script.
run_result run_in_scratch(const std::string& command, const std::string& script,
                          const std::map<std::string, std::string>& files, const std::vector<std::string>& extra_args) {
    run_result r;
    r.dir = make_scratch_dir();
    last_dir = r.dir;
    for (const auto& f : files) put_file(r.dir + "/" + f.first, f.second);
    put_file(r.dir + "/input.script", script);
    // The cd comes first so that the relative names input.script and stderr.txt refer to the
    // scratch directory.
    std::string cmd = "cd '" + r.dir + "' && " + command + " --script input.script";
    for (const auto& a : extra_args) cmd += " '" + a + "'";
    cmd += " 2> stderr.txt";
    int status = std::system(cmd.c_str());
    // -1 means there was no normal exit to take a code from, for example when the shell was ended
    // by a signal.
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.err = host_bytes(r.dir + "/stderr.txt");
    return r;
}

}  // namespace

run_result run_binary(const char* binary, const std::string& script, const std::map<std::string, std::string>& files,
                      const std::vector<std::string>& extra_args) {
    // The command runs after the cd, so a relative binary path would be looked up from the scratch
    // directory; pass an absolute one.
    return run_in_scratch(std::string("'") + binary + "' --headless", script, files, extra_args);
}

run_result run_in_window(const char* binary, const std::string& script, const std::map<std::string, std::string>& files,
                         const std::vector<std::string>& extra_args, int limit_s) {
    // SDL's dummy drivers allow the windowed path to run without a display or sound device.
    // timeout sends TERM after limit_s seconds, which gives status 124, and KILL five seconds
    // later if the program is still there.
    const std::string command = "SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout -k 5 " +
                                std::to_string(limit_s) + " '" + binary + "' --no-samples";
    return run_in_scratch(command, script, files, extra_args);
}

// Cleared does not mean all zero: the grid must be 0 but the switch and label positions 255, so a
// model merely filled with zeros fails.
bool layout_model_cleared() {
    for (uint8_t c : layout.track_grid)
        if (c != 0) return false;
    for (int k = 0; k < SWITCH_LETTERS; ++k)
        if (layout.switch_pos[k][0] != 255 || layout.switch_pos[k][1] != 255 || layout.label_pos[k][0] != 255 || layout.label_pos[k][1] != 255)
            return false;
    return true;
}

std::string settings_bytes(uint8_t display, uint8_t pointing, uint8_t printer, uint8_t ratio,
                           const std::string& path) {
    // Four option bytes and an 80-byte path field. The path is cut at 79 characters, ending at
    // index 82, so byte 83 stays zero as terminator.
    std::string s(84, '\0');
    s[0] = static_cast<char>(display);
    s[1] = static_cast<char>(pointing);
    s[2] = static_cast<char>(printer);
    s[3] = static_cast<char>(ratio);
    for (size_t i = 0; i < path.size() && i < 79; ++i) s[4 + i] = path[i];
    return s;
}

// Starts no program; the result carries the directory to hand to run_again.
run_result prepare_run(const std::map<std::string, std::string>& files) {
    run_result r;
    r.dir = make_scratch_dir();
    last_dir = r.dir;
    for (const auto& f : files) put_file(r.dir + "/" + f.first, f.second);
    return r;
}

// Keeps whatever the earlier run left in its directory, replacing input.script and stderr.txt.
// last_dir is pointed back there, since another test machine may have moved it.
run_result run_again(const run_result& earlier, const char* binary, const std::string& script,
                     const std::vector<std::string>& extra_args) {
    run_result r;
    r.dir = earlier.dir;
    last_dir = r.dir;
    put_file(r.dir + "/input.script", script);
    std::string cmd = "cd '" + r.dir + "' && '" + binary + "' --headless --script input.script";
    for (const auto& a : extra_args) cmd += " '" + a + "'";
    cmd += " 2> stderr.txt";
    const int status = std::system(cmd.c_str());
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.err = host_bytes(r.dir + "/stderr.txt");
    return r;
}

// The value is copied because a later setenv may invalidate the pointer from getenv. was_set keeps
// an empty variable apart from an unset one, so the destructor can bring back either state.
saved_env::saved_env(const char* n) : name(n) {
    const char* v = std::getenv(n);
    was_set = v != nullptr;
    if (v) value = v;
}

saved_env::~saved_env() { set(was_set ? value.c_str() : nullptr); }

// Null removes the variable. The method is const because it changes the process environment and
// leaves the saved value alone.
void saved_env::set(const char* v) const {
    if (v)
        setenv(name.c_str(), v, 1);
    else
        unsetenv(name.c_str());
}
