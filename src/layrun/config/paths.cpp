// Bounded texts: the one way layrun fills its fixed buffers with paths.
#include "paths.h"

#include <cstring>

bool join_text(char* dst, size_t capacity, std::initializer_list<const char*> parts) {
    if (capacity == 0) return false;
    size_t total = 0;
    for (const char* p : parts) total += std::strlen(p);
    // Measured before anything is copied, so a refusal leaves no partial text. Equality is refused
    // because the NUL needs a byte: 80 characters do not fit in 80 bytes.
    if (total >= capacity) {
        dst[0] = 0;
        return false;
    }
    char* at = dst;
    for (const char* p : parts) {
        const size_t n = std::strlen(p);
        std::memcpy(at, p, n);
        at += n;
    }
    *at = 0;
    return true;
}

bool data_path_fits(const char* path) { return std::strlen(path) <= DATA_PATH_CHARS; }

bool data_file_path(char (&full)[FILE_PATH_BYTES], const char* path, const char* name, const char* ext) {
    // Within these limits the join fits: 73 + 1 + 12 characters and the NUL fill 87 bytes.
    if (!data_path_fits(path) || std::strlen(name) + std::strlen(ext) > FILE_NAME_CHARS) {
        full[0] = 0;
        return false;
    }
    return join_text(full, {path, "\\", name, ext});
}
