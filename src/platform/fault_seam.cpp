// The disk faults of the tests: the armed faults (one for each step at most),
// the full disk, the faults a program started as its own process takes from
// LAYRUN_FAIL_NEXT, and the kill point it takes from LAYRUN_KILL_AT.
#include "fault_seam.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <signal.h>
#include <unistd.h>

namespace {

struct armed_fault {
    bool armed = false;
    bool from_environment = false;   // armed from LAYRUN_FAIL_NEXT
    long after = 0;                  // units of the step that still succeed
};

constexpr int STEPS = static_cast<int>(dos_step::remove) + 1;
armed_fault faults[STEPS];
long writes_left = -1;           // the full disk: bytes still written; negative = no limit

// Where the program is killed: at a step, as a fault would fire there.
struct kill_point {
    bool armed = false;
    dos_step step = dos_step::write;
    long after = 0;
    bool due = false;   // a write reached the point: the kill follows its bytes
};
kill_point kill_at;

armed_fault& fault_of(dos_step step) { return faults[static_cast<int>(step)]; }

const struct {
    const char* name;
    dos_step step;
} step_names[] = {
    {"write", dos_step::write},   {"read", dos_step::read},     {"flush", dos_step::flush},
    {"close", dos_step::close},   {"commit", dos_step::commit}, {"rename", dos_step::rename},
    {"delete", dos_step::remove},
};

void set_errno(dos_step step) {
    switch (step) {
    case dos_step::write:
    case dos_step::flush:
    case dos_step::close: errno = ENOSPC; break;
    case dos_step::read: errno = EIO; break;
    case dos_step::commit:
    case dos_step::rename:
    case dos_step::remove: errno = ENOENT; break;
    }
}

// STEP or STEP:AFTER; false for anything else.
bool parse_fault(const std::string& text, dos_step* step, long* after) {
    const size_t colon = text.find(':');
    const std::string name = text.substr(0, colon);
    bool known = false;
    for (const auto& s : step_names)
        if (name == s.name) {
            *step = s.step;
            known = true;
        }
    if (!known) return false;
    *after = 0;
    if (colon == std::string::npos) return true;
    const std::string count = text.substr(colon + 1);
    char* end = nullptr;
    errno = 0;
    *after = std::strtol(count.c_str(), &end, 10);
    return !count.empty() && *end == 0 && errno == 0 && *after >= 0;
}

void fire(dos_step step) {
    fault_of(step) = armed_fault{};
    set_errno(step);
}

// Ends the process as kill -9 does: nothing more is written, no exit
// routine runs.
[[noreturn]] void kill_now() {
    kill(getpid(), SIGKILL);
    _exit(137);
}

const char* name_of(dos_step step) {
    for (const auto& s : step_names)
        if (s.step == step) return s.name;
    return "?";
}

}  // namespace

void faults_start() {
    for (auto& f : faults) f = armed_fault{};
    writes_left = -1;
    kill_at = kill_point{};
    if (const char* kill_text = std::getenv("LAYRUN_KILL_AT")) {
        if (parse_fault(kill_text, &kill_at.step, &kill_at.after))
            kill_at.armed = true;
        else
            std::fprintf(stderr, "LAYRUN_KILL_AT: '%s' is not STEP or STEP:AFTER; ignored\n", kill_text);
    }
    const char* text = std::getenv("LAYRUN_FAIL_NEXT");
    if (!text) return;
    // Faults separated by commas: "write:600,rename:1".
    const std::string all = text;
    for (size_t start = 0; start < all.size();) {
        const size_t end = std::min(all.find(',', start), all.size());
        const std::string one = all.substr(start, end - start);
        dos_step step = dos_step::write;
        long after = 0;
        if (parse_fault(one, &step, &after)) {
            dos_fail_next(step, after);
            fault_of(step).from_environment = true;
        } else {
            std::fprintf(stderr, "LAYRUN_FAIL_NEXT: '%s' is not STEP or STEP:AFTER; ignored\n", one.c_str());
        }
        start = end + 1;
    }
}

void faults_end() {
    if (kill_at.due) kill_now();
    if (kill_at.armed) std::fprintf(stderr, "LAYRUN_KILL_AT: the %s kill was armed but never reached\n", name_of(kill_at.step));
    kill_at = kill_point{};
    for (const auto& s : step_names)
        if (fault_of(s.step).armed && fault_of(s.step).from_environment)
            std::fprintf(stderr, "LAYRUN_FAIL_NEXT: the %s fault was armed but never fired\n", s.name);
    for (auto& f : faults) f = armed_fault{};
}

size_t fault_bytes(dos_step step, size_t count) {
    if (kill_at.due) kill_now();
    size_t allowed = count;
    if (step == dos_step::write && writes_left >= 0) {
        if (static_cast<unsigned long>(writes_left) < allowed) allowed = static_cast<size_t>(writes_left);
        writes_left -= static_cast<long>(allowed);
    }
    armed_fault& fault = fault_of(step);
    if (fault.armed) {
        if (static_cast<unsigned long>(fault.after) >= allowed) {
            fault.after -= static_cast<long>(allowed);
        } else {
            allowed = static_cast<size_t>(fault.after);
            fire(step);
        }
    }
    if (kill_at.armed && kill_at.step == step) {
        if (static_cast<unsigned long>(kill_at.after) >= allowed) {
            kill_at.after -= static_cast<long>(allowed);
        } else {
            // A write moves its bytes up to the point first (fault_kill_due);
            // anything else is killed before it is taken.
            allowed = static_cast<size_t>(kill_at.after);
            kill_at.armed = false;
            if (step != dos_step::write || allowed == 0) kill_now();
            kill_at.due = true;
        }
    }
    if (allowed < count) set_errno(step);
    return allowed;
}

bool fault_kill_due() { return kill_at.due; }

void fault_kill() { kill_now(); }

bool fault_now(dos_step step) {
    if (kill_at.due) kill_now();
    if (kill_at.armed && kill_at.step == step) {
        if (kill_at.after > 0)
            --kill_at.after;
        else
            kill_now();
    }
    armed_fault& fault = fault_of(step);
    if (!fault.armed) return false;
    if (fault.after > 0) {
        --fault.after;
        return false;
    }
    fire(step);
    return true;
}

void dos_fail_next(dos_step step, long after) { fault_of(step) = armed_fault{true, false, after < 0 ? 0 : after}; }

bool dos_fault_armed() {
    for (const auto& f : faults)
        if (f.armed) return true;
    return false;
}

void dos_fail_writes_after(long bytes) { writes_left = bytes < 0 ? -1 : bytes; }
