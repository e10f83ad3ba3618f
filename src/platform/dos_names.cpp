// DOS names and their lookup: drive letters into host folders, the names that
// fit 8.3, and a DOS name into the host file it stands for, each component
// matched without regard to case and nothing allowed to lead out of the
// drive's folder.
#include "dos_names.h"

#include "dos_drives.h"
#include "dos_file.h"
#include "file_commit.h"
#include "host_paths.h"
#include "machine.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

namespace {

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

bool dos_name_char(char c) {
    unsigned char u = static_cast<unsigned char>(c);
    return u > ' ' && u < 127 && !std::strchr("\"*+,./:;<=>?[\\]|", c);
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

}  // namespace

// ---------------------------------------------------------------- names

bool inside_root(const std::string& path, const std::string& root) {
    if (path.empty() || root.empty()) return false;
    if (root == "/") return path[0] == '/';
    if (path.compare(0, root.size(), root) != 0) return false;
    return path.size() == root.size() || path[root.size()] == '/';
}

bool is_read_only(const struct stat& st) { return (st.st_mode & S_IWUSR) == 0; }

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

bool dos_name_fits(const char* name) { return name && fits_8_3(name); }

// ---------------------------------------------------------------- drives

void drives_start(const std::string& here) {
    chosen_drive = -1;
    for (auto& d : drive_folder) d.clear();
    for (int d = 0; d <= DRIVE_C; ++d) drive_folder[d] = here;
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

int dos_current_drive() { return drive_mapped(chosen_drive) ? chosen_drive : default_drive(); }

int dos_select_drive(int drive) {
    if (drive_mapped(drive)) chosen_drive = drive;
    int count = 0;
    for (int d = 0; d < DRIVES; ++d)
        if (drive_mapped(d)) count = d + 1;
    return count;
}

// ---------------------------------------------------------------- lookup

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

std::string find_folder(const dos_name& n, size_t count) {
    std::string dir = n.root;
    for (size_t i = 0; i < count; ++i) {
        std::string e = match_entry(dir, n.parts[i]);
        if (e.empty()) return "";
        dir = join_path(dir, e);
    }
    std::string real = real_path(dir);
    struct stat st;
    if (!inside_root(real, n.root) || stat(real.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return "";
    own_tidy_once(real);
    return real;
}

bool resolve(const char* name, bool may_be_new, host_file* out) {
    machine_note_work();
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
    return inside_root(out->path, n.root) && stat(out->path.c_str(), &out->st) == 0;
}
