// Files and drives for the programs. DOS names are turned into host paths
// here: drive letters into host folders, components matched without regard
// to case, and nothing allowed to lead out of the drive's folder. Writes go to
// NAME.tmp-PID beside the file and replace NAME only when the file is closed
// after every byte was written and flushed to the disk; two files closed as a
// pair take their places together (file_commit.h). What a killed program
// left of either is put right as its folder is used. Each step asks the
// tests' fault seam first (fault_seam.h).
#include "dos_file.h"
#include "machine.h"

#include "dos_drives.h"
#include "fault_seam.h"
#include "file_commit.h"
#include "host_paths.h"
#include "host_storage.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <set>
#include <string>
#include <vector>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// ---------------------------------------------------------------- host paths

std::string upper(std::string s) {
    for (char& c : s) c = ascii_upper(c);
    return s;
}

// True when the canonical `path` is `root` or lies below it.
bool inside(const std::string& path, const std::string& root) {
    if (path.empty() || root.empty()) return false;
    if (root == "/") return path[0] == '/';
    if (path.compare(0, root.size(), root) != 0) return false;
    return path.size() == root.size() || path[root.size()] == '/';
}

// The entry of `dir` that the DOS component `name` stands for: the entry of
// exactly that name, else the first that matches without regard to case;
// "" when there is none.
std::string match_entry(const std::string& dir, const std::string& name) {
    struct stat st;
    if (lstat(join_path(dir, name).c_str(), &st) == 0) return name;
    for (const auto& e : folder_entries(dir))
        if (same_ignoring_case(e, name)) return e;
    return "";
}

bool read_only(const struct stat& st) { return (st.st_mode & S_IWUSR) == 0; }

bool dos_name_char(char c) {
    unsigned char u = static_cast<unsigned char>(c);
    return u > ' ' && u < 127 && !std::strchr("\"*+,./:;<=>?[\\]|", c);
}

// True for a name DOS can show: 1 to 8 characters, then optionally a dot and
// 1 to 3 more. Searches show only such names, and so only such names are
// created.
bool fits_8_3(const std::string& name) {
    size_t dot = name.find('.');
    std::string base = name.substr(0, dot);
    std::string ext = dot == std::string::npos ? "" : name.substr(dot + 1);
    if (base.empty() || base.size() > 8 || ext.size() > 3) return false;
    if (dot != std::string::npos && ext.empty()) return false;
    for (char c : base + ext)
        if (!dos_name_char(c)) return false;
    return true;
}

// ---------------------------------------------------------------- drives

constexpr int DRIVES = 26;
constexpr int DRIVE_C = 2;
std::string drive_folder[DRIVES];   // canonical host folder; "" = not mapped
int chosen_drive = -1;              // dos_select_drive's choice; -1 = the default

bool drive_mapped(int drive) { return drive >= 0 && drive < DRIVES && !drive_folder[drive].empty(); }

int default_drive() {
    if (drive_mapped(DRIVE_C)) return DRIVE_C;
    for (int d = 0; d < DRIVES; ++d)
        if (drive_mapped(d)) return d;
    return 0;
}

int drive_letter_index(char c) {
    char u = ascii_upper(c);
    return u >= 'A' && u <= 'Z' ? u - 'A' : -1;
}

// ---------------------------------------------------------------- DOS names

// A DOS name taken apart: the folder it starts from and its components with
// "." and ".." already applied.
struct dos_name {
    int drive = -1;                    // the drive letter given, -1 for none
    std::string root;                  // canonical host folder the name may not leave
    std::vector<std::string> parts;
};

// Applies one component; false when ".." would climb above the root.
bool add_component(const std::string& c, std::vector<std::string>* parts) {
    if (c.empty() || c == ".") return true;
    if (c == "..") {
        if (parts->empty()) return false;
        parts->pop_back();
        return true;
    }
    parts->push_back(c);
    return true;
}

bool parse_name(const char* name, dos_name* out) {
    if (!name || !*name) return false;
    const char* p = name;
    if (drive_letter_index(p[0]) >= 0 && p[1] == ':') {
        out->drive = drive_letter_index(p[0]);
        if (!drive_mapped(out->drive)) return false;
        out->root = real_path(drive_folder[out->drive]);
        p += 2;
    } else {
        out->root = real_path(".");
    }
    if (out->root.empty()) return false;
    std::string component;
    for (;; ++p) {
        if (*p == '\\' || *p == '/' || *p == 0) {
            if (!add_component(component, &out->parts)) return false;
            component.clear();
            if (*p == 0) return true;
        } else {
            component += *p;
        }
    }
}

// The canonical host folder named by the first `count` components of `n`;
// "" when one is missing, is not a folder or the folder lies outside the root.
// A folder's first use in a run tidies it, so that nothing a killed program
// left there half done is ever read or listed.
std::string find_folder(const dos_name& n, size_t count) {
    std::string dir = n.root;
    for (size_t i = 0; i < count; ++i) {
        std::string e = match_entry(dir, n.parts[i]);
        if (e.empty()) return "";
        dir = join_path(dir, e);
    }
    std::string real = real_path(dir);
    struct stat st;
    if (!inside(real, n.root) || stat(real.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return "";
    own_tidy_once(real);
    return real;
}

// The host file a DOS name stands for.
struct host_file {
    int drive = -1;     // the drive letter given, -1 for none
    std::string root;   // the canonical folder the name may not leave
    std::string path;   // canonical path; for a new file its folder's and the name as spelled
    std::string last;   // the last component of the DOS name, as spelled
    bool exists = false;
    struct stat st {};
};

// Resolves `name`; a missing last component is allowed when `may_be_new`.
// false for a name that is wrong, missing or leads out of its root.
bool resolve(const char* name, bool may_be_new, host_file* out) {
    machine_note_work();   // every use of a file or a folder goes through here or file_of
    dos_name n;
    if (!parse_name(name, &n) || n.parts.empty()) return false;
    out->drive = n.drive;
    out->root = n.root;
    out->last = n.parts.back();
    std::string dir = find_folder(n, n.parts.size() - 1);
    if (dir.empty()) return false;
    // A save of the name that another program left half done is finished
    // or dropped before the name is read or written, and one under way is
    // waited for.
    own_finish_records(dir, n.parts.back());
    std::string e = match_entry(dir, n.parts.back());
    if (e.empty()) {
        if (!may_be_new) return false;
        out->path = join_path(dir, n.parts.back());
        out->exists = false;
        return true;
    }
    out->path = real_path(join_path(dir, e));
    out->exists = true;
    return inside(out->path, n.root) && stat(out->path.c_str(), &out->st) == 0;
}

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

// ---------------------------------------------------------------- directory searches

struct found_entry {
    std::string name;   // NAME.EXT in upper case
    uint8_t attribute = 0;
    uint16_t time = 0, date = 0;
    uint32_t size = 0;
};

// A search's results, kept until the last one is given out. The disk
// transfer area names its slot and generation, and the next position.
struct search {
    std::vector<found_entry> entries;
    uint32_t generation = 0;   // 0 = slot free
    uint64_t last_used = 0;
};

constexpr int SEARCHES = 8;
search searches[SEARCHES];
uint32_t generations = 0;
uint64_t search_clock = 0;

constexpr uint8_t SEARCH_MAGIC[4] = {'L', 'r', 'F', 0x1A};
constexpr int DTA_SLOT = 4;
constexpr int DTA_GENERATION = 5;
constexpr int DTA_POSITION = 9;
constexpr int DTA_TIME = 22;
constexpr int DTA_DATE = 24;
constexpr int DTA_SIZE = 26;
constexpr int DTA_NAME_BYTES = DTA_BYTES - DTA_NAME;

void put16(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

void put32(uint8_t* p, uint32_t v) {
    put16(p, v);
    put16(p + 2, v >> 16);
}

uint32_t get32(const uint8_t* p) {
    return p[0] | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

// One field of a name in the 11-character form DOS compares: upper case,
// padded with spaces; a '*' fills the rest of the field with '?'.
void fill_field(const std::string& part, size_t width, std::string* out) {
    for (size_t i = 0; i < width; ++i) {
        if (i < part.size() && part[i] == '*') {
            out->append(width - i, '?');
            return;
        }
        *out += i < part.size() ? ascii_upper(part[i]) : ' ';
    }
}

std::string blank_padded(const std::string& name) {
    size_t dot = name.find('.');
    std::string out;
    fill_field(name.substr(0, dot), 8, &out);
    fill_field(dot == std::string::npos ? "" : name.substr(dot + 1), 3, &out);
    return out;
}

bool wildcard_match(const std::string& pattern, const std::string& name) {
    std::string p = blank_padded(pattern), n = blank_padded(name);
    for (size_t i = 0; i < p.size(); ++i)
        if (p[i] != '?' && p[i] != n[i]) return false;
    return true;
}

void dos_time_date(time_t t, uint16_t* time, uint16_t* date) {
    struct tm tm {};
    if (!localtime_r(&t, &tm) || tm.tm_year < 80 || tm.tm_year > 80 + 127) return;
    *time = static_cast<uint16_t>(tm.tm_hour << 11 | tm.tm_min << 5 | tm.tm_sec / 2);
    *date = static_cast<uint16_t>((tm.tm_year - 80) << 9 | (tm.tm_mon + 1) << 5 | tm.tm_mday);
}

// The entry for host `path` when the attribute mask lets it be found.
bool entry_of(const std::string& path, const std::string& root, int attributes, found_entry* out) {
    std::string real = real_path(path);
    struct stat st;
    if (!inside(real, root) || stat(real.c_str(), &st) != 0) return false;
    if (S_ISDIR(st.st_mode)) {
        if (!(attributes & ATTR_DIRECTORY)) return false;
        out->attribute = ATTR_DIRECTORY;
    } else if (S_ISREG(st.st_mode)) {
        out->attribute = read_only(st) ? ATTR_READ_ONLY : 0;
        out->size = st.st_size > 0xFFFFFFFF ? 0xFFFFFFFF : static_cast<uint32_t>(st.st_size);
    } else {
        return false;
    }
    dos_time_date(st.st_mtime, &out->time, &out->date);
    return true;
}

// What a search for `pattern` finds, in the order of the host names. Names
// that only differ in case are found once, as the one that opening the
// upper-case name would open (the first in that order).
std::vector<found_entry> list_matches(const char* pattern, int attributes) {
    machine_note_work();
    std::vector<found_entry> found;
    dos_name n;
    if (!parse_name(pattern, &n) || n.parts.empty()) return found;
    std::string dir = find_folder(n, n.parts.size() - 1);
    if (dir.empty()) return found;
    own_finish_records(dir);
    std::set<std::string> seen;
    for (const auto& e : folder_entries(dir)) {
        found_entry fe;
        fe.name = upper(e);
        if (!fits_8_3(e) || !wildcard_match(n.parts.back(), fe.name) || seen.count(fe.name)) continue;
        if (!entry_of(join_path(dir, e), n.root, attributes, &fe)) continue;
        seen.insert(fe.name);
        found.push_back(fe);
    }
    return found;
}

int take_search_slot() {
    int best = 0;
    for (int s = 0; s < SEARCHES; ++s) {
        if (searches[s].generation == 0) return s;
        if (searches[s].last_used < searches[best].last_used) best = s;
    }
    return best;   // the search unused for longest is given up
}

// The search a disk transfer area records, and its next position; nullptr
// for a finished search or bytes that record none.
search* search_of(const uint8_t* dta, uint32_t* position) {
    machine_note_work();
    if (std::memcmp(dta, SEARCH_MAGIC, sizeof SEARCH_MAGIC) != 0) return nullptr;
    int slot = dta[DTA_SLOT];
    if (slot >= SEARCHES) return nullptr;
    search& s = searches[slot];
    uint32_t generation = get32(dta + DTA_GENERATION);
    *position = get32(dta + DTA_POSITION);
    if (s.generation == 0 || s.generation != generation || *position >= s.entries.size()) return nullptr;
    return &s;
}

// Fills `dta` with the entry at `position` of the search in `slot` and moves
// on; the search is ended when that was its last entry.
void give_entry(int slot, uint32_t position, uint8_t* dta) {
    search& s = searches[slot];
    const found_entry& e = s.entries[position];
    std::memcpy(dta, SEARCH_MAGIC, sizeof SEARCH_MAGIC);
    dta[DTA_SLOT] = static_cast<uint8_t>(slot);
    put32(dta + DTA_GENERATION, s.generation);
    put32(dta + DTA_POSITION, position + 1);
    dta[DTA_ATTRIBUTE] = e.attribute;
    put16(dta + DTA_TIME, e.time);
    put16(dta + DTA_DATE, e.date);
    put32(dta + DTA_SIZE, e.size);
    std::memset(dta + DTA_NAME, 0, DTA_NAME_BYTES);
    std::memcpy(dta + DTA_NAME, e.name.data(), std::min<size_t>(e.name.size(), DTA_NAME_BYTES - 1));
    s.last_used = ++search_clock;
    if (position + 1 >= s.entries.size()) s = search{};
}

// Closes every file; a file being written is dropped.
void end_all() {
    for (auto& of : files) {
        if (!of.f) continue;
        std::fclose(of.f);
        if (of.writing) own_drop(of.temp_name);
        of = open_file{};
    }
    for (auto& s : searches) s = search{};
}

}  // namespace

// ---------------------------------------------------------------- start-up

void dos_files_start() {
    end_all();
    faults_start();
    chosen_drive = -1;
    for (auto& d : drive_folder) d.clear();
    std::string here = real_path(".");
    for (int d = 0; d <= DRIVE_C; ++d) drive_folder[d] = here;
    // The current directory is tidied at once: the settings, the title
    // picture and the picture tools' libraries live there.
    own_files_start();
    if (!here.empty()) own_tidy_once(here);
}

void dos_files_end() {
    end_all();
    faults_end();
}

bool dos_map_drive(const std::string& value, std::string* error) {
    if (value.size() < 3 || value[1] != '=' || drive_letter_index(value[0]) < 0) {
        *error = "--drive wants X=DIR with X a drive letter from A to Z, not '" + value + "'";
        return false;
    }
    std::string dir = value.substr(2);
    std::string real = real_path(dir);
    struct stat st;
    if (real.empty() || stat(real.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        const char* why = real.empty() ? std::strerror(errno) : "Not a directory";
        *error = std::string("--drive ") + ascii_upper(value[0]) + ": cannot use the folder " + dir + ": " + why;
        return false;
    }
    drive_folder[drive_letter_index(value[0])] = real;
    return true;
}

// ---------------------------------------------------------------- files

int dos_open(const char* name, const char* mode) {
    if (!mode || (mode[0] != 'r' && mode[0] != 'w' && mode[0] != 'a')) return -1;
    int h = free_handle();
    host_file hf;
    if (h < 0 || !resolve(name, mode[0] != 'r', &hf)) return -1;
    if (hf.exists && !S_ISREG(hf.st.st_mode)) return -1;
    if (mode[0] != 'r') {
        if (!fits_8_3(hf.last) || (hf.exists && read_only(hf.st))) return -1;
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
    if (!resolve(name, false, &hf) || !S_ISREG(hf.st.st_mode) || read_only(hf.st)) return -1;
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
        if (!S_ISREG(b.st.st_mode) || read_only(b.st)) return -1;
    }
    if (fault_now(dos_step::rename) || std::rename(a.path.c_str(), b.path.c_str()) != 0) return -1;
    return host_storage_changed() ? 0 : -1;
}

bool dos_name_fits(const char* name) { return name && fits_8_3(name); }

// ---------------------------------------------------------------- drives and searches

int dos_current_drive() { return drive_mapped(chosen_drive) ? chosen_drive : default_drive(); }

int dos_select_drive(int drive) {
    if (drive_mapped(drive)) chosen_drive = drive;
    int count = 0;
    for (int d = 0; d < DRIVES; ++d)
        if (drive_mapped(d)) count = d + 1;
    return count;
}

int dos_find_first(const char* pattern, int attributes, uint8_t* dta) {
    if (!dta) return -1;
    std::memset(dta, 0, DTA_BYTES);
    std::vector<found_entry> found = list_matches(pattern, attributes);
    if (found.empty()) return -1;
    int slot = take_search_slot();
    if (++generations == 0) ++generations;
    searches[slot].entries = std::move(found);
    searches[slot].generation = generations;
    give_entry(slot, 0, dta);
    return 0;
}

int dos_find_next(uint8_t* dta) {
    if (!dta) return -1;
    uint32_t position = 0;
    search* s = search_of(dta, &position);
    if (!s) return -1;
    give_entry(static_cast<int>(s - searches), position, dta);
    return 0;
}

