/*
 * Formats the reason for a refusal, cut to the caller's buffer, and returns 0.
 */
#include "refusal.h"

#include <cstdarg>
#include <cstdio>

int refused(char* why, size_t why_size, const char* format, ...) {
    if (why && why_size > 0) {
        va_list args;
        va_start(args, format);
        std::vsnprintf(why, why_size, format, args);
        va_end(args);
    }
    return 0;
}
