// What the program tells the platform of itself for a host to ask: whether
// it holds unsaved work, what it shows, and how it checks its files.
#include "platform.h"

#include <cstdio>
#include <string>

namespace {

bool unsaved_work = false;
std::string shown;
file_check_routine file_check = nullptr;

}  // namespace

void platform_unsaved_work(bool unsaved) { unsaved_work = unsaved; }
bool platform_has_unsaved_work() { return unsaved_work; }

void platform_showing(const char* what) { shown = what ? what : ""; }
const char* platform_shown() { return shown.c_str(); }

void platform_file_check(file_check_routine check) { file_check = check; }

int platform_check_file(const char* name, const uint8_t* bytes, size_t count, char* why, size_t why_size) {
    if (file_check) return file_check(name, bytes, count, why, why_size);
    if (why && why_size > 0) std::snprintf(why, why_size, "cannot be checked");
    return 0;
}
