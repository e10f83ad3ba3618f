#pragma once
// Runs a call with the standard error stream sent to /dev/null: the libraries
// below SDL print pages of diagnostics when a machine has no sound card or
// display, and one line of the window back end's says it better.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

template <typename F>
auto quietly(F f) {
    std::fflush(stderr);
    int saved = dup(2);
    int null_fd = open("/dev/null", O_WRONLY);
    if (saved >= 0 && null_fd >= 0) dup2(null_fd, 2);
    if (null_fd >= 0) close(null_fd);
    auto result = f();
    if (saved >= 0) {
        std::fflush(stderr);
        dup2(saved, 2);
        close(saved);
    }
    return result;
}
