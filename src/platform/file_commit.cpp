// Files of ours beside the user's: the locks that tell a live writer from a
// dead one, the records of files that take their places together, and the
// tidy of what a killed program left (file_commit.h).
#include "file_commit.h"

#include "dos_file.h"
#include "fault_seam.h"
#include "host_paths.h"
#include "host_storage.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// ---------------------------------------------------------------- names of ours

const char TEMP_MARK[] = ".tmp-";
const char RECORD_MARK[] = ".pair-";
const char PRINT_TEMP_MARK[] = ".tmp-print-";
const char PRINT_RECORD_MARK[] = ".pair-print-";
const char RECORDING_TEMP_MARK[] = ".tmp-record-";
const char RECORDING_RECORD_MARK[] = ".pair-record-";

// A record's first line. An older build wrote records of version 1: the
// first line, one name a line, the last line, and no identities.
const char RECORD_FIRST_LINE[] = "layrun pair 2";
const char RECORD_FIRST_LINE_1[] = "layrun pair";
const char RECORD_LAST_LINE[] = "end";
// A record of ours lists a few names; anything longer is none of ours.
constexpr size_t RECORD_MAX_BYTES = 16384;

const char* temp_mark(own_kind kind) {
    return kind == own_kind::dos ? TEMP_MARK : kind == own_kind::print ? PRINT_TEMP_MARK : RECORDING_TEMP_MARK;
}
const char* record_mark(own_kind kind) {
    return kind == own_kind::dos ? RECORD_MARK : kind == own_kind::print ? PRINT_RECORD_MARK : RECORDING_RECORD_MARK;
}

std::string own_pid() { return std::to_string(static_cast<long>(getpid())); }

bool same_name(const std::string& a, const std::string& b, own_kind kind) {
    return kind == own_kind::dos ? same_ignoring_case(a, b) : a == b;
}

// A name a record of `kind` may list: a DOS name for a DOS program's, a
// name in the folder (no folder part, no "." or "..") for the printer's and
// a recording's.
bool name_of_kind(const std::string& name, own_kind kind) {
    if (kind == own_kind::dos) return dos_name_fits(name.c_str());
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

// The process that the name `entry` of ours with `mark` names, and the NAME
// before it; 0 for a name not of that form.
long pid_after(const std::string& entry, const char* mark, own_kind kind, std::string* name) {
    const size_t at = entry.rfind(mark);
    if (at == std::string::npos || at == 0) return 0;
    const std::string digits = entry.substr(at + std::strlen(mark));
    if (digits.empty() || digits.size() > 9 || digits[0] == '0') return 0;
    for (char c : digits)
        if (c < '0' || c > '9') return 0;
    *name = entry.substr(0, at);
    if (!name_of_kind(*name, kind)) return 0;
    return std::strtol(digits.c_str(), nullptr, 10);
}

// `entry` as a record of ours: its kind and process; 0 when it is none.
long record_pid(const std::string& entry, own_kind* kind) {
    std::string name;
    for (own_kind k : {own_kind::print, own_kind::record, own_kind::dos}) {
        if (const long pid = pid_after(entry, record_mark(k), k, &name)) {
            *kind = k;
            return pid;
        }
    }
    return 0;
}

bool is_temp_name(const std::string& entry) {
    std::string name;
    return pid_after(entry, PRINT_TEMP_MARK, own_kind::print, &name) != 0 ||
           pid_after(entry, RECORDING_TEMP_MARK, own_kind::record, &name) != 0 ||
           pid_after(entry, TEMP_MARK, own_kind::dos, &name) != 0;
}

// ---------------------------------------------------------------- identities

// What a record expects at a name: a file, told by its device, inode, size
// and modification time (which a rename keeps), or no file.
struct file_id {
    bool there = false;
    uint64_t dev = 0, ino = 0;
    int64_t size = 0, sec = 0, nsec = 0;
    bool operator==(const file_id& o) const {
        return there == o.there && dev == o.dev && ino == o.ino && size == o.size && sec == o.sec && nsec == o.nsec;
    }
};

file_id id_of(const struct stat& st) {
    return {true, static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino), static_cast<int64_t>(st.st_size),
            static_cast<int64_t>(st.st_mtim.tv_sec), static_cast<int64_t>(st.st_mtim.tv_nsec)};
}

// What is at `path` now; false when that cannot be told.
bool id_at(const std::string& path, file_id* out) {
    struct stat st;
    if (lstat(path.c_str(), &st) == 0) {
        *out = id_of(st);
        return true;
    }
    *out = file_id{};
    return errno == ENOENT;
}

std::string id_text(const file_id& id) {
    if (!id.there) return "-";
    return std::to_string(id.dev) + ":" + std::to_string(id.ino) + ":" + std::to_string(id.size) + ":" +
           std::to_string(id.sec) + ":" + std::to_string(id.nsec);
}

bool parse_number(const std::string& s, uint64_t* out) {
    if (s.empty() || s.size() > 20) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    errno = 0;
    *out = std::strtoull(s.c_str(), nullptr, 10);
    return errno == 0;
}

bool parse_id(const std::string& text, file_id* out) {
    *out = file_id{};
    if (text == "-") return true;
    uint64_t v[5];
    size_t start = 0;
    for (int i = 0; i < 5; ++i) {
        const size_t end = i < 4 ? text.find(':', start) : text.size();
        if (end == std::string::npos || !parse_number(text.substr(start, end - start), &v[i])) return false;
        start = end + 1;
    }
    *out = {true, v[0], v[1], static_cast<int64_t>(v[2]), static_cast<int64_t>(v[3]), static_cast<int64_t>(v[4])};
    return true;
}

// A host name may hold any byte but "/" and NUL: in a record a newline is
// written as \n and a backslash as \\, one name a line.
std::string escaped(const std::string& name) {
    std::string out;
    for (char c : name) out += c == '\\' ? "\\\\" : c == '\n' ? "\\n" : std::string(1, c);
    return out;
}

bool unescaped(const std::string& text, std::string* out) {
    out->clear();
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            *out += text[i];
            continue;
        }
        if (++i >= text.size() || (text[i] != '\\' && text[i] != 'n')) return false;
        *out += text[i] == 'n' ? '\n' : '\\';
    }
    return true;
}

// ---------------------------------------------------------------- locks

// Waits for (or with `wait` false, tries) the lock on an open file; false
// when another holds it. A file system that keeps no locks grants them all:
// then only this program's list of its own files tells them apart.
bool take_lock(int fd, bool wait) {
    int r;
    do {
        r = flock(fd, LOCK_EX | (wait ? 0 : LOCK_NB));
    } while (r != 0 && errno == EINTR);
    return r == 0 || (errno != EWOULDBLOCK && errno != EAGAIN);
}

// The folders this process holds locked, each with how many holders, so
// that a holder inside another never waits for itself.
struct folder_hold {
    std::string dir;
    int fd;
    int depth;
};
std::vector<folder_hold> folder_holds;

// The lock on a folder while the object lives. Making files of ours,
// carrying out records and tidying take it, for moments only.
class folder_lock {
public:
    explicit folder_lock(const std::string& dir) : dir_(real_path(dir)) {
        if (dir_.empty()) return;
        for (auto& h : folder_holds)
            if (h.dir == dir_) {
                ++h.depth;
                held_ = true;
                return;
            }
        const int fd = ::open(dir_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) return;
        // A folder that takes no lock (a network file system may not) is
        // used without: the files' own locks still tell live from dead.
        if (!take_lock(fd, true)) {
            ::close(fd);
            return;
        }
        folder_holds.push_back({dir_, fd, 1});
        held_ = true;
    }
    ~folder_lock() {
        if (!held_) return;
        for (size_t i = 0; i < folder_holds.size(); ++i) {
            if (folder_holds[i].dir != dir_) continue;
            if (--folder_holds[i].depth == 0) {
                ::close(folder_holds[i].fd);
                folder_holds.erase(folder_holds.begin() + static_cast<long>(i));
            }
            return;
        }
    }
    folder_lock(const folder_lock&) = delete;
    folder_lock& operator=(const folder_lock&) = delete;

private:
    std::string dir_;
    bool held_ = false;
};

// The temporary files this process writes, each with the descriptor that
// holds its lock.
struct held_file {
    std::string temp;
    int fd;
    uint64_t dev, ino;
};
std::vector<held_file> held;

bool held_here(const struct stat& st) {
    for (const auto& h : held)
        if (h.dev == static_cast<uint64_t>(st.st_dev) && h.ino == static_cast<uint64_t>(st.st_ino)) return true;
    return false;
}

// Opens `path` to look at it and test its lock: a plain file of this user
// that this process does not write; -1 for anything else. `st` receives
// what was opened.
int open_ours(const std::string& path, struct stat* st) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    if (fstat(fd, st) != 0 || !S_ISREG(st->st_mode) || st->st_uid != geteuid() || held_here(*st)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// True while `path` is still the file `st` was taken of.
bool still_at(const std::string& path, const struct stat& st) {
    struct stat now;
    return lstat(path.c_str(), &now) == 0 && now.st_dev == st.st_dev && now.st_ino == st.st_ino;
}

// Opens `path` as a file of ours whose lock is free, holding that lock:
// one that a dead program (or a save of ours that could not finish) left.
// -1 when it is none, or a live program holds it.
int open_if_dead(const std::string& path) {
    struct stat st;
    const int fd = open_ours(path, &st);
    if (fd < 0) return -1;
    if (!take_lock(fd, false) || !still_at(path, st)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Removes `path` when it is a file of ours whose lock is free.
bool remove_if_dead(const std::string& path) {
    const int fd = open_if_dead(path);
    if (fd < 0) return false;
    const bool removed = unlink(path.c_str()) == 0;
    ::close(fd);
    return removed;
}

// Makes `path` (a name of ours), holding its lock, with the permissions of
// `like` when that is a file: the descriptor, or -1. A file of that name
// whose lock is free is one left by an earlier process with our id, and is
// removed first. The caller holds the folder's lock.
int make_locked(const std::string& path, const std::string& like) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            // Nobody else can have opened the new file yet: the lock is ours.
            take_lock(fd, false);
            struct stat st;
            if (!like.empty() && stat(like.c_str(), &st) == 0) fchmod(fd, st.st_mode & 07777);
            return fd;
        }
        if (errno != EEXIST || !remove_if_dead(path)) return -1;
    }
    return -1;
}

bool write_all(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t w = ::write(fd, text.data() + done, text.size() - done);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        done += static_cast<size_t>(w);
    }
    return true;
}

std::string read_all(int fd) {
    std::string text;
    char buf[4096];
    off_t at = 0;
    while (text.size() <= RECORD_MAX_BYTES) {
        const ssize_t n = pread(fd, buf, sizeof buf, at);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        text.append(buf, static_cast<size_t>(n));
        at += n;
    }
    return text;
}

// ---------------------------------------------------------------- records

struct record_line {
    file_id now;   // the file that is to take the name; none: the name goes
    file_id old;   // the file there when the record was made
    std::string name;
};

struct record {
    int version = 0;   // 0: cut short by a kill, or none of ours
    std::vector<record_line> lines;
};

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1)
        lines.push_back(text.substr(start, nl - start));
    return lines;
}

// A record line of version 2: NOW OLD NAME.
bool parse_line(const std::string& line, own_kind kind, record_line* out) {
    const size_t a = line.find(' ');
    const size_t b = a == std::string::npos ? a : line.find(' ', a + 1);
    return b != std::string::npos && parse_id(line.substr(0, a), &out->now) &&
           parse_id(line.substr(a + 1, b - a - 1), &out->old) && unescaped(line.substr(b + 1), &out->name) &&
           name_of_kind(out->name, kind);
}

record parse_record(const std::string& text, own_kind kind) {
    record r;
    const std::vector<std::string> lines = lines_of(text);
    if (text.size() > RECORD_MAX_BYTES || lines.size() < 3 || lines.back() != RECORD_LAST_LINE) return r;
    const bool first = lines.front() == RECORD_FIRST_LINE;
    const bool older = kind == own_kind::dos && lines.front() == RECORD_FIRST_LINE_1;
    if (!first && !older) return r;
    for (size_t i = 1; i + 1 < lines.size(); ++i) {
        record_line l;
        if (first ? !parse_line(lines[i], kind, &l) : !name_of_kind(lines[i], kind)) return record{};
        if (older) l.name = lines[i];
        r.lines.push_back(l);
    }
    r.version = first ? 2 : 1;
    return r;
}

bool lists(const record& r, const std::string& name, own_kind kind) {
    for (const auto& l : r.lines)
        if (same_name(l.name, name, kind)) return true;
    return false;
}

enum class line_state { waiting, done, neither };

// Where the commit of one line stands: its name still holds the old file
// and its new file waits beside it, or the name holds what it was to get,
// or neither (something else changed the name since).
line_state state_of(const std::string& name, const std::string& temp, const record_line& l) {
    file_id at, beside;
    if (!id_at(name, &at)) return line_state::neither;
    if (at == l.now) return line_state::done;
    if (!(at == l.old)) return line_state::neither;
    if (!l.now.there) return line_state::waiting;
    return id_at(temp, &beside) && beside == l.now ? line_state::waiting : line_state::neither;
}

// Carries out or drops the record `r` of the dead process `pid`, which the
// caller holds locked; `changed` tells whether a file changed. False when a
// file could not take its place: the record must then stay, so that the
// pair is finished later rather than left mixed.
bool settle(const std::string& dir, const record& r, own_kind kind, long pid, bool* changed_out) {
    const std::string mark = temp_mark(kind) + std::to_string(pid);
    bool changed = false, finished = true;
    if (r.version == 0) {
        // Cut short while it was written: nothing had moved yet, and the
        // files it was to list go.
        for (const auto& e : folder_entries(dir))
            if (e.size() > mark.size() && e.compare(e.size() - mark.size(), mark.size(), mark) == 0 && is_temp_name(e))
                changed |= remove_if_dead(join_path(dir, e));
        *changed_out = changed;
        return true;
    }
    if (r.version == 1) {
        // An older build's record names the files alone: the pair is
        // finished as that build finished it, each temporary file still
        // there taking its place.
        for (const auto& l : r.lines) {
            const std::string temp = join_path(dir, l.name) + mark;
            const int fd = open_if_dead(temp);
            if (fd < 0) continue;
            const bool placed = std::rename(temp.c_str(), join_path(dir, l.name).c_str()) == 0;
            changed |= placed;
            finished = finished && placed;
            ::close(fd);
        }
        *changed_out = changed;
        return finished;
    }
    std::vector<line_state> states;
    for (const auto& l : r.lines) states.push_back(state_of(join_path(dir, l.name), join_path(dir, l.name) + mark, l));
    const bool whole = std::find(states.begin(), states.end(), line_state::neither) == states.end();
    for (size_t i = 0; i < r.lines.size(); ++i) {
        const std::string name = join_path(dir, r.lines[i].name), temp = name + mark;
        if (whole && states[i] == line_state::waiting) {
            const bool placed = r.lines[i].now.there ? std::rename(temp.c_str(), name.c_str()) == 0
                                                     : unlink(name.c_str()) == 0 || errno == ENOENT;
            changed |= placed;
            finished = finished && placed;
        } else if (!whole) {
            // Dropped: the files it was to put in place go, and nothing else.
            file_id beside;
            if (r.lines[i].now.there && id_at(temp, &beside) && beside == r.lines[i].now)
                changed |= unlink(temp.c_str()) == 0;
        }
    }
    *changed_out = changed;
    return finished;
}

// The record `entry` of host folder `dir`: carried out or dropped when its
// lock is free; waited for first when it lists `wanted`. True when a file
// changed. The caller holds the folder's lock.
bool handle_record(const std::string& dir, const std::string& entry, const std::string& wanted) {
    own_kind kind = own_kind::dos;
    const long pid = record_pid(entry, &kind);
    const std::string path = join_path(dir, entry);
    struct stat st;
    const int fd = pid != 0 ? open_ours(path, &st) : -1;
    if (fd < 0) return false;
    bool dead = take_lock(fd, false);
    if (!dead && !wanted.empty() && lists(parse_record(read_all(fd), kind), wanted, kind)) dead = take_lock(fd, true);
    bool changed = false;
    if (dead && still_at(path, st)) {
        if (settle(dir, parse_record(read_all(fd), kind), kind, pid, &changed)) changed |= unlink(path.c_str()) == 0;
        own_sync_folder_of(path);
    }
    ::close(fd);
    return changed;
}

std::set<std::string> tidied;   // the folders tidied in this run

}  // namespace

// ---------------------------------------------------------------- the interface

void own_files_start() { tidied.clear(); }

std::string own_temp_name(const std::string& path, own_kind kind) { return path + temp_mark(kind) + own_pid(); }

int own_create(const std::string& temp, const std::string& path) {
    folder_lock lock(folder_of(temp));
    const int fd = make_locked(temp, path);
    if (fd < 0) return -1;
    struct stat st;
    int out = fstat(fd, &st) == 0 ? dup(fd) : -1;
    if (out >= 0) fcntl(out, F_SETFD, FD_CLOEXEC);
    if (out < 0) {
        unlink(temp.c_str());
        ::close(fd);
        return -1;
    }
    held.push_back({temp, fd, static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)});
    return out;
}

void own_let_go(const std::string& temp) {
    for (size_t i = 0; i < held.size(); ++i) {
        if (held[i].temp != temp) continue;
        ::close(held[i].fd);
        held.erase(held.begin() + static_cast<long>(i));
        return;
    }
}

void own_drop(const std::string& temp) {
    unlink(temp.c_str());
    own_let_go(temp);
}

commit_result own_commit(const std::vector<commit_entry>& entries, own_kind kind) {
    // What failed stays in errno for the caller's message.
    auto drop_all = [&] {
        const int error = errno;
        for (const auto& e : entries)
            if (!e.temp.empty()) own_drop(e.temp);
        errno = error;
        return commit_result::nothing_done;
    };
    auto let_go_all = [&](commit_result result) {
        int error = errno;
        for (const auto& e : entries)
            if (!e.temp.empty()) own_let_go(e.temp);
        // Where the host keeps the files in a storage of its own, the commit
        // is done only once that keeps it; when it does not, every name is
        // as the storage holds it, as it was, and the commit failed as on a
        // full disk.
        if (!host_storage_changed() && result == commit_result::done) {
            result = commit_result::nothing_done;
            error = ENOSPC;
        }
        errno = error;
        return result;
    };
    if (entries.empty()) return commit_result::done;
    const std::string record_path = entries.front().name + record_mark(kind) + own_pid();
    folder_lock lock(folder_of(record_path));
    // From the record on, the commit is decided: a kill from here on ends
    // in the new files at the next tidy.
    if (fault_now(dos_step::commit)) return drop_all();
    std::string text = std::string(RECORD_FIRST_LINE) + "\n";
    for (const auto& e : entries) {
        file_id now, old;
        if (!e.temp.empty()) {
            const auto h = std::find_if(held.begin(), held.end(), [&](const held_file& f) { return f.temp == e.temp; });
            struct stat st;
            if (h == held.end() || fstat(h->fd, &st) != 0 || !still_at(e.temp, st)) return drop_all();
            now = id_of(st);
        }
        if (!id_at(e.name, &old)) return drop_all();
        text += id_text(now) + " " + id_text(old) + " " + escaped(base_of(e.name)) + "\n";
    }
    text += std::string(RECORD_LAST_LINE) + "\n";
    const int record = make_locked(record_path, "");
    if (record < 0) return drop_all();
    if (!write_all(record, text) || fsync(record) != 0) {
        unlink(record_path.c_str());
        ::close(record);
        return drop_all();
    }
    own_sync_folder_of(record_path);
    for (size_t i = 0; i < entries.size(); ++i) {
        const commit_entry& e = entries[i];
        const bool placed = !fault_now(dos_step::commit) &&
                            (e.temp.empty() ? unlink(e.name.c_str()) == 0 || errno == ENOENT
                                            : std::rename(e.temp.c_str(), e.name.c_str()) == 0);
        if (placed) continue;
        if (i == 0) {
            unlink(record_path.c_str());
            ::close(record);
            return drop_all();
        }
        // Some names changed already: the record stays, its lock now free,
        // and the folder's next tidy finishes what it lists.
        ::close(record);
        return let_go_all(commit_result::half_done);
    }
    own_sync_folder_of(record_path);
    unlink(record_path.c_str());
    ::close(record);
    return let_go_all(commit_result::done);
}

void own_finish_records(const std::string& dir, const std::string& name) {
    const std::vector<std::string> entries = folder_entries(dir);
    own_kind kind;
    if (std::none_of(entries.begin(), entries.end(), [&](const std::string& e) { return record_pid(e, &kind) != 0; }))
        return;
    folder_lock lock(dir);
    bool changed = false;
    for (const auto& e : folder_entries(dir)) changed |= handle_record(dir, e, name);
    if (changed) host_storage_changed();
}

void own_tidy_once(const std::string& dir) {
    const std::string real = real_path(dir);
    if (real.empty() || !tidied.insert(real).second) return;
    folder_lock lock(real);
    own_finish_records(real);
    bool changed = false;
    for (const auto& e : folder_entries(real))
        if (is_temp_name(e)) changed |= remove_if_dead(join_path(real, e));
    if (changed) host_storage_changed();
}

void own_tidy_beside(const std::string& path) {
    const std::string dir = real_path(folder_of(path));
    if (dir.empty()) return;
    own_tidy_once(dir);
    own_finish_records(dir, base_of(path));
}

void own_sync_folder_of(const std::string& path) {
    const int fd = ::open(folder_of(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);
    ::close(fd);
}
