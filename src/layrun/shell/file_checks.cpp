/*
 * Picks the checker for a file by the extension of its name alone; the checker chosen then judges
 * the bytes and its answer is passed on unchanged.
 */
#include "file_checks.h"

#include "layrun/config/refusal.h"
#include "layrun/files/layout_file.h"
#include "layrun/sim/auto_run.h"

#include <cctype>
#include <cstring>

namespace {

// True when `name` ends with the extension `ext` (".LYT"), in either case.
bool has_extension(const char* name, const char* ext) {
    const size_t n = std::strlen(name), e = std::strlen(ext);
    // A bare ".LYT" is no match, and n - e below cannot wrap round. Only the name is raised to
    // capitals, so `ext` must be given in them.
    if (n <= e) return false;
    for (size_t i = 0; i < e; ++i)
        if (std::toupper(static_cast<unsigned char>(name[n - e + i])) != ext[i]) return false;
    return true;
}

}  // namespace

int check_data_file(const char* name, const uint8_t* bytes, size_t count, char* why, size_t why_size) {
    if (has_extension(name, ".LYT")) return check_layout_bytes(bytes, count, why, why_size);
    if (has_extension(name, ".SCR")) return check_image_bytes(bytes, count, why, why_size);
    if (has_extension(name, ".ATO")) return check_sequence_bytes(bytes, count, why, why_size);
    return refused(why, why_size, "is not a layout (.LYT, .SCR) or a sequence (.ATO)");
}
