// Files of ours beside the user's: their names, the locks that tell a live
// writer from a dead one, and the commit of files that take their places
// together by a record (file_commit.h). The tidy of what a killed program
// left is file_tidy.cpp's.
#include "file_commit.h"
#include "own_files.h"

#include "dos_file.h"
#include "fault_seam.h"
#include "host_paths.h"
#include "host_storage.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// ---------------------------------------------------------------- names of ours

// The marks in the names of each kind's files, in the order a name is
// matched against them: the longer marks of the printer and the recordings
// first, since a DOS temporary's ".tmp-" begins theirs.
struct kind_marks {
    own_kind kind;
    const char* temp;
    const char* record;
};
constexpr kind_marks KIND_MARKS[] = {
    {own_kind::print, ".tmp-print-", ".pair-print-"},
    {own_kind::record, ".tmp-record-", ".pair-record-"},
    {own_kind::dos, ".tmp-", ".pair-"},
};

const kind_marks& marks_of(own_kind kind) {
    for (const kind_marks& m : KIND_MARKS)
        if (m.kind == kind) return m;
    return KIND_MARKS[2];
}

const char* record_mark(own_kind kind) { return marks_of(kind).record; }

std::string own_pid() { return std::to_string(static_cast<long>(getpid())); }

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

// ---------------------------------------------------------------- identities

file_id id_of(const struct stat& st) {
    return {true, static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino), static_cast<int64_t>(st.st_size),
            static_cast<int64_t>(st.st_mtim.tv_sec), static_cast<int64_t>(st.st_mtim.tv_nsec)};
}

std::string id_text(const file_id& id) {
    if (!id.there) return "-";
    return std::to_string(id.dev) + ":" + std::to_string(id.ino) + ":" + std::to_string(id.size) + ":" +
           std::to_string(id.sec) + ":" + std::to_string(id.nsec);
}

// A host name may hold any byte but "/" and NUL: in a record a newline is
// written as \n and a backslash as \\, one name a line.
std::string escaped(const std::string& name) {
    std::string out;
    for (char c : name) out += c == '\\' ? "\\\\" : c == '\n' ? "\\n" : std::string(1, c);
    return out;
}

// ---------------------------------------------------------------- locks

// The folders this process holds locked, each with how many holders, so
// that a holder inside another never waits for itself.
struct folder_hold {
    std::string dir;
    int fd;
    int depth;
};
std::vector<folder_hold> folder_holds;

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

}  // namespace

// ---------------------------------------------------------------- what the tidy shares

const char RECORD_FIRST_LINE[] = "layrun pair 2";
const char RECORD_FIRST_LINE_1[] = "layrun pair";
const char RECORD_LAST_LINE[] = "end";

const char* temp_mark(own_kind kind) { return marks_of(kind).temp; }

bool name_of_kind(const std::string& name, own_kind kind) {
    if (kind == own_kind::dos) return dos_name_fits(name.c_str());
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

long record_pid(const std::string& entry, own_kind* kind) {
    std::string name;
    for (const kind_marks& m : KIND_MARKS) {
        if (const long pid = pid_after(entry, m.record, m.kind, &name)) {
            *kind = m.kind;
            return pid;
        }
    }
    return 0;
}

bool is_temp_name(const std::string& entry) {
    std::string name;
    for (const kind_marks& m : KIND_MARKS)
        if (pid_after(entry, m.temp, m.kind, &name) != 0) return true;
    return false;
}

bool id_at(const std::string& path, file_id* out) {
    struct stat st;
    if (lstat(path.c_str(), &st) == 0) {
        *out = id_of(st);
        return true;
    }
    *out = file_id{};
    return errno == ENOENT;
}

bool take_lock(int fd, bool wait) {
    int r;
    do {
        r = flock(fd, LOCK_EX | (wait ? 0 : LOCK_NB));
    } while (r != 0 && errno == EINTR);
    return r == 0 || (errno != EWOULDBLOCK && errno != EAGAIN);
}

folder_lock::folder_lock(const std::string& dir) : dir_(real_path(dir)) {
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

folder_lock::~folder_lock() {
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

int open_ours(const std::string& path, struct stat* st) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    if (fstat(fd, st) != 0 || !S_ISREG(st->st_mode) || st->st_uid != geteuid() || held_here(*st)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool still_at(const std::string& path, const struct stat& st) {
    struct stat now;
    return lstat(path.c_str(), &now) == 0 && now.st_dev == st.st_dev && now.st_ino == st.st_ino;
}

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

bool remove_if_dead(const std::string& path) {
    const int fd = open_if_dead(path);
    if (fd < 0) return false;
    const bool removed = unlink(path.c_str()) == 0;
    ::close(fd);
    return removed;
}

// ---------------------------------------------------------------- the interface

namespace {

// The record of `entries` as `record_path`, whole on the disk and holding
// its lock: its descriptor, or -1 with nothing of it left when a temporary
// file is not the one made for its name, a name cannot be looked at, or the
// record cannot be written.
int write_record(const std::string& record_path, const std::vector<commit_entry>& entries) {
    std::string text = std::string(RECORD_FIRST_LINE) + "\n";
    for (const auto& e : entries) {
        file_id now, old;
        if (!e.temp.empty()) {
            const auto h = std::find_if(held.begin(), held.end(), [&](const held_file& f) { return f.temp == e.temp; });
            struct stat st;
            if (h == held.end() || fstat(h->fd, &st) != 0 || !still_at(e.temp, st)) return -1;
            now = id_of(st);
        }
        if (!id_at(e.name, &old)) return -1;
        text += id_text(now) + " " + id_text(old) + " " + escaped(base_of(e.name)) + "\n";
    }
    text += std::string(RECORD_LAST_LINE) + "\n";
    const int record = make_locked(record_path, "");
    if (record < 0) return -1;
    if (!write_all(record, text) || fsync(record) != 0) {
        unlink(record_path.c_str());
        ::close(record);
        return -1;
    }
    return record;
}

}  // namespace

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

bool own_flush_and_close(int fd) {
    const bool ok = !fault_now(dos_step::flush) && fsync(fd) == 0;
    const bool close_fails = ok && fault_now(dos_step::close);
    return ::close(fd) == 0 && !close_fails && ok;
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
    const int record = write_record(record_path, entries);
    if (record < 0) return drop_all();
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

void own_sync_folder_of(const std::string& path) {
    const int fd = ::open(folder_of(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);
    ::close(fd);
}
