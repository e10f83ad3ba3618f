#pragma once
// Helpers of the tests that make the disk fail through the fault seam of
// platform/fault_seam.h: the faults of a case, the steps of writing one file,
// the environment that hands faults (or a kill point) to a program run as its
// own process, and what a folder holds afterwards; and a layrun started for
// such a test.
#include "harness.h"
#include "layrun/screen/screen.h"
#include "layrun/shell/startup.h"
#include "platform/dos_file.h"
#include "platform/fault_seam.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

// `after` units of `step` succeed, then the next one fails.
struct fault {
    dos_step step;
    long after;
};

inline const char* step_name(dos_step step) {
    switch (step) {
    case dos_step::write: return "write";
    case dos_step::read: return "read";
    case dos_step::flush: return "flush";
    case dos_step::close: return "close";
    case dos_step::commit: return "commit";
    case dos_step::rename: return "rename";
    case dos_step::remove: return "delete";
    }
    return "?";
}

// "write:600,rename:1", as LAYRUN_FAIL_NEXT takes it (and for the traces).
inline std::string fault_text(const std::vector<fault>& faults) {
    std::string s;
    for (const auto& f : faults)
        s += (s.empty() ? "" : ",") + std::string(step_name(f.step)) + ":" + std::to_string(f.after);
    return s;
}

inline void arm(const std::vector<fault>& faults) {
    for (const auto& f : faults) dos_fail_next(f.step, f.after);
}

// Every step of writing one file of `bytes` bytes: its first, second, middle
// and last byte, its flush, its close and its taking the old file's place.
inline std::vector<fault> each_step_of_writing(long bytes) {
    return {{dos_step::write, 0},     {dos_step::write, 1}, {dos_step::write, bytes / 2},
            {dos_step::write, bytes - 1}, {dos_step::flush, 0}, {dos_step::close, 0},
            {dos_step::commit, 0}};
}

// LAYRUN_FAIL_NEXT for the programs started while it lives.
class fault_environment {
public:
    explicit fault_environment(const std::vector<fault>& faults) {
        setenv("LAYRUN_FAIL_NEXT", fault_text(faults).c_str(), 1);
    }
    ~fault_environment() { unsetenv("LAYRUN_FAIL_NEXT"); }
    fault_environment(const fault_environment&) = delete;
    fault_environment& operator=(const fault_environment&) = delete;
};

// LAYRUN_KILL_AT for the programs started while it lives: the program kills
// itself, as kill -9 would, where the fault `at` would fire.
class kill_environment {
public:
    explicit kill_environment(const fault& at) { setenv("LAYRUN_KILL_AT", fault_text({at}).c_str(), 1); }
    ~kill_environment() { unsetenv("LAYRUN_KILL_AT"); }
    kill_environment(const kill_environment&) = delete;
    kill_environment& operator=(const kill_environment&) = delete;
};

// The files of `dir` that a program made or kept, sorted: all but the input
// script, standard error and the dumps (named dump-...). A temporary file
// left behind shows here.
inline std::vector<std::string> files_left(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
        const std::string name = e.path().filename().string();
        if (name != "input.script" && name != "stderr.txt" && name.rfind("dump-", 0) != 0) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

inline bool has_file(const std::string& dir, const std::string& name) {
    return std::filesystem::exists(dir + "/" + name);
}

inline bool shows(const std::string& dump, const std::string& text) { return dump.find(text) != std::string::npos; }

// A layrun with `files` in its folder and no layrun.ini: CGA, the keyboard,
// an Epson printer and the data path B:.
inline void start_layrun(const std::string& script, const std::map<std::string, std::string>& files = {},
                         const std::vector<std::string>& args = {}) {
    release_plane_buffers();
    start_machine(script, files, args);
    load_settings();
}
