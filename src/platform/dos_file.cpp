// The DOS files of the programs: the table of open files and the calls on
// them. A name is turned into its host file by the lookup of dos_names.h;
// the directory searches are dos_search.cpp's. Writes go to NAME.tmp-PID
// beside the file and replace NAME only when the file is closed after every
// byte was written and flushed to the disk; two files closed as a pair take
// their places together (file_commit.h). What a killed program left of
// either is put right as its folder is used. Each step asks the tests' fault
// seam first (fault_seam.h).
#include "dos_file.h"
#include "machine.h"

#include "dos_drives.h"
#include "dos_names.h"
#include "dos_search.h"
#include "fault_seam.h"
#include "file_commit.h"
#include "host_paths.h"
#include "host_storage.h"

#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// ---------------------------------------------------------------- open files

constexpr int MAX_FILES = 16;

struct open_file {
    FILE* f = nullptr;
    bool writing = false;
    bool failed = false;    // a write or read failed: the file is no longer trusted
    bool dirty = false;     // bytes written since the last flush
    std::string name;       // the host file
    std::string temp_name;  // where a write goes until it is closed
};

open_file files[MAX_FILES];

open_file* file_of(int handle) {
    machine_note_work();
    if (handle < 0 || handle >= MAX_FILES || !files[handle].f) return nullptr;
    return &files[handle];
}

int free_handle() {
    for (int h = 0; h < MAX_FILES; ++h)
        if (!files[h].f) return h;
    return -1;
}

bool copy_bytes(const std::string& from, FILE* to) {
    FILE* in = std::fopen(from.c_str(), "rb");
    if (!in) return false;
    char buf[8192];
    bool ok = true;
    size_t n;
    while (ok && (n = std::fread(buf, 1, sizeof buf, in)) > 0)
        ok = fault_bytes(dos_step::read, n) == n && std::fwrite(buf, 1, n, to) == n;
    ok = ok && !std::ferror(in);
    std::fclose(in);
    return ok;
}

// Opens the temporary file for writing `hf`, with the old bytes first when
// appending; -1 when that fails (and then no temporary file is left).
int open_for_writing(int h, const host_file& hf, bool append) {
    const std::string temp = own_temp_name(hf.path, own_kind::dos);
    // The replaced file's permissions stay.
    const int fd = own_create(temp, hf.exists ? hf.path : "");
    if (fd < 0) return -1;
    FILE* f = fdopen(fd, "wb");
    if (!f) {
        close(fd);
        own_drop(temp);
        return -1;
    }
    if (append && hf.exists && !copy_bytes(hf.path, f)) {
        std::fclose(f);
        own_drop(temp);
        return -1;
    }
    files[h] = open_file{f, true, false, false, hf.path, temp};
    return h;
}

// Sends a written file's bytes to the disk; false (and the file failed) when
// some may be missing.
bool flush_file(open_file* of) {
    if (of->failed) return false;
    if (fault_now(dos_step::flush) || std::fflush(of->f) != 0 || fsync(fileno(of->f)) != 0) {
        of->failed = true;
        return false;
    }
    of->dirty = false;
    return true;
}

// Closes a written file without putting it in place; true when every byte
// of it reached the disk, so that it can take its place by a rename alone.
bool close_pending(open_file* of) {
    bool ok = !of->failed && (!of->dirty || flush_file(of));
    const bool close_fails = ok && fault_now(dos_step::close);
    return std::fclose(of->f) == 0 && !close_fails && ok;
}

// Puts a written file in place; false when any byte may be missing. A file
// flushed since its last write is not flushed again: its close is then only
// the rename.
bool finish_write(open_file* of) {
    const bool ok = close_pending(of);
    if (ok && !fault_now(dos_step::commit) && std::rename(of->temp_name.c_str(), of->name.c_str()) == 0) {
        own_let_go(of->temp_name);
        own_sync_folder_of(of->name);
        // Where the files live on in the host's storage, the file has taken
        // its place only once that keeps it.
        return host_storage_changed();
    }
    own_drop(of->temp_name);
    return false;
}

// Closes every file; a file being written is dropped.
void close_all() {
    for (auto& of : files) {
        if (!of.f) continue;
        std::fclose(of.f);
        if (of.writing) own_drop(of.temp_name);
        of = open_file{};
    }
}

}  // namespace

// ---------------------------------------------------------------- start-up

void dos_files_start() {
    close_all();
    searches_end();
    faults_start();
    const std::string here = real_path(".");
    drives_start(here);
    // The current directory is tidied at once: the settings, the title
    // picture and the picture tools' libraries live there.
    own_files_start();
    if (!here.empty()) own_tidy_once(here);
}

void dos_files_end() {
    close_all();
    searches_end();
    faults_end();
}

// ---------------------------------------------------------------- files

int dos_open(const char* name, const char* mode) {
    if (!mode || (mode[0] != 'r' && mode[0] != 'w' && mode[0] != 'a')) return -1;
    int h = free_handle();
    host_file hf;
    if (h < 0 || !resolve(name, mode[0] != 'r', &hf)) return -1;
    if (hf.exists && !S_ISREG(hf.st.st_mode)) return -1;
    if (mode[0] != 'r') {
        if (!fits_8_3(hf.last) || (hf.exists && is_read_only(hf.st))) return -1;
        return open_for_writing(h, hf, mode[0] == 'a');
    }
    FILE* f = std::fopen(hf.path.c_str(), "rb");
    if (!f) return -1;
    files[h] = open_file{f, false, false, false, hf.path, ""};
    return h;
}

// A read that fails leaves the file failed: nothing more is read from it, and
// its close says so. The fault seam is asked about the bytes that were there
// to read, so that a fault never fires past the end of a file.
int dos_getc(int handle) {
    open_file* of = file_of(handle);
    if (!of || of->writing || of->failed) return -1;
    int c = std::fgetc(of->f);
    if ((c == EOF && std::ferror(of->f)) || (c != EOF && fault_bytes(dos_step::read, 1) == 0)) {
        of->failed = true;
        return -1;
    }
    return c == EOF ? -1 : c;
}

size_t dos_read(int handle, void* buf, size_t count) {
    open_file* of = file_of(handle);
    if (!of || of->writing || of->failed || !buf) return 0;
    size_t n = std::fread(buf, 1, count, of->f);
    size_t allowed = fault_bytes(dos_step::read, n);
    if (allowed < n || std::ferror(of->f)) of->failed = true;
    return allowed;
}

size_t dos_write(int handle, const void* buf, size_t count) {
    open_file* of = file_of(handle);
    if (!of || !of->writing || of->failed || !buf) return 0;
    size_t allowed = fault_bytes(dos_step::write, count);
    size_t n = allowed > 0 ? std::fwrite(buf, 1, allowed, of->f) : 0;
    if (fault_kill_due()) {
        std::fflush(of->f);
        fault_kill();
    }
    if (n > 0) of->dirty = true;
    if (n != count) of->failed = true;
    return n;
}

int dos_putc(int handle, int byte) {
    unsigned char b = static_cast<unsigned char>(byte);
    return dos_write(handle, &b, 1) == 1 ? 0 : -1;
}

int dos_flush(int handle) {
    open_file* of = file_of(handle);
    if (!of || !of->writing) return -1;
    return flush_file(of) ? 0 : -1;
}

int dos_close(int handle) {
    open_file* of = file_of(handle);
    if (!of) return -1;
    int result = 0;
    if (of->writing) {
        result = finish_write(of) ? 0 : -1;
    } else {
        result = of->failed ? -1 : 0;
        std::fclose(of->f);
    }
    *of = open_file{};
    return result;
}

int dos_close_pair(int first, int second) {
    open_file* a = file_of(first);
    open_file* b = file_of(second);
    if (!a || !b || a == b) return -1;
    const std::string dir = folder_of(a->name);
    // Only files of one folder, under names of ours, can be kept together.
    if (!a->writing || !b->writing || folder_of(b->name) != dir || !fits_8_3(base_of(a->name)) ||
        !fits_8_3(base_of(b->name))) {
        const int r = dos_close(first);
        return dos_close(second) == 0 && r == 0 ? 0 : -1;
    }
    const bool first_closed = close_pending(a);
    const bool closed = close_pending(b) && first_closed;
    const open_file pa = *a, pb = *b;
    *a = open_file{};
    *b = open_file{};
    if (!closed) {
        own_drop(pa.temp_name);
        own_drop(pb.temp_name);
        return -1;
    }
    // Should the second file not take its place after the first did, the
    // record stays, and the next use of the folder (in this run, or the
    // next start) puts the second in place.
    return own_commit({{pa.name, pa.temp_name}, {pb.name, pb.temp_name}}, own_kind::dos) == commit_result::done ? 0
                                                                                                           : -1;
}

void dos_abandon(int handle) {
    open_file* of = file_of(handle);
    if (!of) return;
    std::fclose(of->f);
    if (of->writing) own_drop(of->temp_name);
    *of = open_file{};
}

int dos_delete(const char* name) {
    host_file hf;
    if (!resolve(name, false, &hf) || !S_ISREG(hf.st.st_mode) || is_read_only(hf.st)) return -1;
    if (fault_now(dos_step::remove) || unlink(hf.path.c_str()) != 0) return -1;
    return host_storage_changed() ? 0 : -1;
}

int dos_rename(const char* from, const char* to) {
    host_file a, b;
    if (!resolve(from, false, &a) || !resolve(to, true, &b) || !S_ISREG(a.st.st_mode) || !fits_8_3(b.last)) return -1;
    int drive_a = a.drive < 0 ? dos_current_drive() : a.drive;
    int drive_b = b.drive < 0 ? dos_current_drive() : b.drive;
    // A name without a letter lies in the current directory, which need not
    // be the current drive's folder: a rename never moves a file from one
    // folder tree into another.
    if (drive_a != drive_b || a.root != b.root) return -1;
    if (b.exists) {
        if (a.st.st_dev == b.st.st_dev && a.st.st_ino == b.st.st_ino) return 0;   // the same file
        if (!S_ISREG(b.st.st_mode) || is_read_only(b.st)) return -1;
    }
    if (fault_now(dos_step::rename) || std::rename(a.path.c_str(), b.path.c_str()) != 0) return -1;
    return host_storage_changed() ? 0 : -1;
}
