#pragma once
// What the benchmarks that run layrun on the headless machine share: an exit
// that unwinds back into the benchmark, a fresh machine, and a scratch folder
// with copies of the built samples.
#include "platform/platform.h"

#include <filesystem>
#include <initializer_list>
#include <string>
#include <unistd.h>
#include <vector>

struct bench_exit {
    int status;
};
[[noreturn]] inline void throw_exit(int status) { throw bench_exit{status}; }

// Starts a fresh headless machine with `args` after --headless.
inline void start_headless(std::vector<std::string> args) {
    args.insert(args.begin(), {"layrun_bench", "--headless"});
    std::vector<char*> argv;
    for (auto& s : args) argv.push_back(s.data());
    argv.push_back(nullptr);
    platform_start(static_cast<int>(args.size()), argv.data(), "layrun_bench");
}

// A scratch folder named after `prefix` with copies of the sample files
// `samples` (of LAYRUN_SAMPLES); the current folder while it lives, removed
// afterwards. `error` says what could not be set up.
struct scratch_folder {
    std::filesystem::path dir, before;
    std::string error;

    scratch_folder(const char* prefix, std::initializer_list<const char*> samples) {
        namespace fs = std::filesystem;
        before = fs::current_path();
        std::string templ = (fs::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
        std::vector<char> name(templ.begin(), templ.end());
        name.push_back(0);
        if (!mkdtemp(name.data())) {
            error = "cannot make a scratch folder";
            return;
        }
        dir = name.data();
        std::error_code ec;
        for (const char* file : samples) fs::copy_file(fs::path(LAYRUN_SAMPLES) / file, dir / file, ec);
        if (ec || chdir(dir.c_str()) != 0) error = "cannot set up " + dir.string() + ": " + ec.message();
    }
    ~scratch_folder() {
        if (chdir(before.c_str()) != 0) return;
        std::error_code ignored;
        if (!dir.empty()) std::filesystem::remove_all(dir, ignored);
    }
    scratch_folder(const scratch_folder&) = delete;
    scratch_folder& operator=(const scratch_folder&) = delete;
};
