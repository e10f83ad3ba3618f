// Binary files for the programs, with writes that never damage an existing file:
// a file being written goes to NAME.tmp-PID first and replaces NAME only when
// it is closed after every byte was written and flushed to the disk.
#include "dos_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

constexpr int MAX_FILES = 16;

struct open_file {
    FILE* f = nullptr;
    bool writing = false;
    bool failed = false;
    std::string name;       // the file as the program named it
    std::string temp_name;  // where a write goes until it is closed
};

open_file files[MAX_FILES];

open_file* file_of(int handle) {
    if (handle < 0 || handle >= MAX_FILES || !files[handle].f) return nullptr;
    return &files[handle];
}

}  // namespace

int dos_open(const char* name, const char* mode) {
    int h = 0;
    while (h < MAX_FILES && files[h].f) ++h;
    if (h == MAX_FILES || !name || !*name) return -1;
    open_file& of = files[h];
    bool writing = mode[0] == 'w';
    if (writing) {
        of.temp_name = std::string(name) + ".tmp-" + std::to_string(static_cast<long>(getpid()));
        of.f = std::fopen(of.temp_name.c_str(), "wb");
    } else {
        of.f = std::fopen(name, "rb");
    }
    if (!of.f) return -1;
    of.writing = writing;
    of.failed = false;
    of.name = name;
    return h;
}

int dos_getc(int handle) {
    open_file* of = file_of(handle);
    if (!of || of->writing) return -1;
    int c = std::fgetc(of->f);
    return c == EOF ? -1 : c;
}

size_t dos_read(int handle, void* buf, size_t count) {
    open_file* of = file_of(handle);
    if (!of || of->writing) return 0;
    return std::fread(buf, 1, count, of->f);
}

size_t dos_write(int handle, const void* buf, size_t count) {
    open_file* of = file_of(handle);
    if (!of || !of->writing || of->failed) return 0;
    size_t n = std::fwrite(buf, 1, count, of->f);
    if (n != count) of->failed = true;
    return n;
}

int dos_putc(int handle, int byte) {
    unsigned char b = static_cast<unsigned char>(byte);
    return dos_write(handle, &b, 1) == 1 ? 0 : -1;
}

int dos_close(int handle) {
    open_file* of = file_of(handle);
    if (!of) return -1;
    int result = 0;
    if (of->writing) {
        bool ok = !of->failed && std::fflush(of->f) == 0 && fsync(fileno(of->f)) == 0;
        ok = (std::fclose(of->f) == 0) && ok;
        if (ok && std::rename(of->temp_name.c_str(), of->name.c_str()) == 0) {
            result = 0;
        } else {
            std::remove(of->temp_name.c_str());
            result = -1;
        }
    } else {
        std::fclose(of->f);
    }
    *of = open_file{};
    return result;
}

int dos_delete(const char* name) { return std::remove(name) == 0 ? 0 : -1; }
