#pragma once
// What the commit and the tidy of our files beside the user's share
// (internal to the platform layer; file_commit.h says what the files are):
// their names, the identity of a file that a record lists, the record's
// first and last lines, and the locks that tell a live writer from a dead
// one. file_commit.cpp makes the files and commits them; file_tidy.cpp reads
// back what a killed program left and settles it.
#include "file_commit.h"

#include <cstdint>
#include <string>
#include <sys/stat.h>

// ---- names of ours

// The mark between NAME and the process id in a temporary file's name.
const char* temp_mark(own_kind kind);
// A name a record of `kind` may list: a DOS name for a DOS program's, a
// name in the folder (no folder part, no "." or "..") for the printer's and
// a recording's.
bool name_of_kind(const std::string& name, own_kind kind);
// `entry` as a record of ours: its kind and process; 0 when it is none.
long record_pid(const std::string& entry, own_kind* kind);
// True for the name of a temporary file of ours, of any kind.
bool is_temp_name(const std::string& entry);

// ---- records

// A record's first line, and its last. An older build wrote records of
// version 1: the first line RECORD_FIRST_LINE_1, one name a line, the last
// line, and no identities.
extern const char RECORD_FIRST_LINE[];
extern const char RECORD_FIRST_LINE_1[];
extern const char RECORD_LAST_LINE[];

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

// What is at `path` now; false when that cannot be told.
bool id_at(const std::string& path, file_id* out);

// ---- locks

// Waits for (or with `wait` false, tries) the lock on an open file; false
// when another holds it. A file system that keeps no locks grants them all:
// then only this program's list of its own files tells them apart.
bool take_lock(int fd, bool wait);

// The lock on a folder while the object lives. Making files of ours,
// carrying out records and tidying take it, for moments only; a holder
// inside another never waits for itself.
class folder_lock {
public:
    explicit folder_lock(const std::string& dir);
    ~folder_lock();
    folder_lock(const folder_lock&) = delete;
    folder_lock& operator=(const folder_lock&) = delete;

private:
    std::string dir_;
    bool held_ = false;
};

// Opens `path` to look at it and test its lock: a plain file of this user
// that this process does not write; -1 for anything else. `st` receives
// what was opened.
int open_ours(const std::string& path, struct stat* st);
// True while `path` is still the file `st` was taken of.
bool still_at(const std::string& path, const struct stat& st);
// Opens `path` as a file of ours whose lock is free, holding that lock:
// one that a dead program (or a save of ours that could not finish) left.
// -1 when it is none, or a live program holds it.
int open_if_dead(const std::string& path);
// Removes `path` when it is a file of ours whose lock is free.
bool remove_if_dead(const std::string& path);
