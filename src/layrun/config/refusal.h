#pragma once
// How the checks of files refuse: 0 for the refusal, and the reason, when a
// caller wants one, as the rest of a sentence that starts with the file's
// name ("is 1000 bytes long, and a layout file has 1227").
#include <cstddef>

// Writes the reason (a printf format and its values) into `why`, at most
// `why_size` bytes and ended (nothing when `why` is null), and returns 0.
int refused(char* why, size_t why_size, const char* format, ...) __attribute__((format(printf, 3, 4)));
