#include "fuzz_machine.h"

#include "platform/platform.h"
#include "platform/video.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

namespace {

// Thrown by platform_exit instead of ending the process.
struct machine_ended {
    int status;
};

[[noreturn]] void throw_ended(int status) { throw machine_ended{status}; }

std::string folder;
bool script_ready = false;
std::string script_written;   // the text of input.script, which changes seldom

std::string start_dir;   // where the fuzzer was started

void remove_folder() {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

// The program runs in the folder; the fuzzer reads its corpus and writes its
// findings where it was started, by names relative to that.
void enter_folder() {
    if (start_dir.empty()) start_dir = std::filesystem::current_path();
    std::filesystem::current_path(fuzz_folder());
}

void leave_folder() {
    if (!start_dir.empty()) std::filesystem::current_path(start_dir);
}

std::string make_folder() {
    const char* tmp = std::getenv("TMPDIR");
    std::string base = std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : tmp && *tmp ? tmp : "/tmp";
    std::vector<char> name;
    std::string templ = base + "/layrun-fuzz-XXXXXX";
    name.assign(templ.begin(), templ.end());
    name.push_back(0);
    if (!mkdtemp(name.data())) {
        std::perror("fuzz: cannot make a scratch folder");
        std::abort();
    }
    folder = name.data();
    std::atexit(remove_folder);
    return folder;
}

}  // namespace

const std::string& fuzz_folder() {
    if (folder.empty()) make_folder();
    return folder;
}

void fuzz_start_machine(const char* script_text) {
    const std::string script = fuzz_folder() + "/input.script";
    if (!script_ready || script_written != script_text) {
        std::ofstream(script) << script_text;
        script_written = script_text;
        script_ready = true;
    }
    const std::string drive = "B=" + fuzz_folder();
    std::string args[] = {"layrun", "--headless", "--script", script, "--drive", drive};
    char* argv[] = {args[0].data(), args[1].data(), args[2].data(), args[3].data(), args[4].data(), args[5].data(),
                    nullptr};
    platform_exit_hook = throw_ended;
    fuzz_run("starting the machine", [&] { platform_start(6, argv, "layrun"); });
}

void fuzz_run(const char* what, void (*body)(void*), void* context) {
    enter_folder();
    try {
        body(context);
    } catch (const machine_ended& e) {
        leave_folder();
        std::fprintf(stderr, "fuzz: the program ended with status %d while %s\n", e.status, what);
        std::abort();
    }
    leave_folder();
}

void fuzz_write_file(const char* name, const uint8_t* data, size_t size) {
    std::ofstream out(fuzz_folder() + "/" + name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (!out.flush()) {
        std::fprintf(stderr, "fuzz: cannot write %s\n", name);
        std::abort();
    }
}

std::string fuzz_read_file(const char* name) {
    std::ifstream in(fuzz_folder() + "/" + name, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void fuzz_remove_file(const char* name) {
    std::error_code ignored;
    std::filesystem::remove(fuzz_folder() + "/" + name, ignored);
}

bool fuzz_text_at(int row, int col, const char* text) {
    for (int i = 0; text[i]; ++i)
        if (col + i >= TEXT_COLS || video_text_char(row, col + i) != static_cast<uint8_t>(text[i])) return false;
    return true;
}

void fuzz_fail(const char* file, int line, const char* what) {
    leave_folder();
    std::fprintf(stderr, "fuzz: %s:%d: broken promise: %s\n", file, line, what);
    std::abort();
}

// A sanitizer's report may come while the program runs in the folder, and
// the fuzzer writes the input that caused it by a name relative to the
// current directory: it is given the directory it was started in as the
// place for its findings unless the command line names one.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    static std::vector<std::string> args;
    static std::vector<char*> pointers;
    const std::string here = std::filesystem::current_path().string() + "/";
    bool prefixed = false;
    for (int i = 0; i < *argc; ++i) {
        std::string a = (*argv)[i];
        for (const char* flag : {"-artifact_prefix=", "-exact_artifact_path="}) {
            const size_t n = std::strlen(flag);
            if (a.compare(0, n, flag) != 0) continue;
            prefixed = true;
            if (a.size() > n && a[n] != '/') a = flag + here + a.substr(n);
        }
        args.push_back(a);
    }
    if (!prefixed) args.push_back("-artifact_prefix=" + here);
    for (auto& a : args) pointers.push_back(a.data());
    pointers.push_back(nullptr);
    *argc = static_cast<int>(args.size());
    *argv = pointers.data();
    return 0;
}
