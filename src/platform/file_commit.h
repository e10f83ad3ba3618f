#pragma once
// The files of ours that lie beside the user's while a program writes
// (internal to the platform layer; the DOS files, the printer's job files
// and the recordings of the screen use them):
//
// - NAME.tmp-PID (a print job's: DEST.tmp-print-PID; a recording of the
//   screen's: FILE.tmp-record-PID): a file being written, which takes NAME's
//   place by a rename once it is whole on the disk;
// - NAME.pair-PID, NAME the first of them (a print job's picture:
//   DEST.png.pair-print-PID): the record that several written files take
//   their places together. It lists, for each name, the identity (device,
//   inode, size, modification time) of the file that is to take it, or
//   that the name is to go, and the identity of the file there when the
//   record was made.
//
// PID is the process that made the file, which keeps the names of two
// programs apart; it never tells whether the file is still being written,
// since process ids are reused. A lock does: the writing program holds one
// (flock) on each such file from the moment it is made until it took its
// place or was dropped, and the kernel lets it go when the program dies. A
// file of ours whose lock is free was left by a program that was killed, or
// by a save of this one that could not finish.
//
// Such files are made, records written and carried out, and folders tidied
// under a lock on the folder, so that a tidy never meets a file of a live
// program before its lock is taken, and the commits of two programs in one
// folder never interleave.
#include <string>
#include <vector>

// Who makes the files, which decides their names: a DOS program (NAME is a
// name a directory search shows), the printer (DEST any host name) or a
// recording of the screen (FILE any host name).
enum class own_kind { dos, print, record };

// Forgets which folders were tidied (dos_files_start calls it).
void own_files_start();

// The name host file `path` is written under until it takes its place.
std::string own_temp_name(const std::string& path, own_kind kind);

// Makes the temporary file `temp` for writing, with the permissions of the
// file `path` when there is one: a descriptor the caller closes when it has
// written the bytes, or -1. A file of the name with a free lock (one of an
// earlier process that had our id) is removed first. `temp` keeps our lock
// until own_let_go or own_drop, whatever the caller closes.
int own_create(const std::string& temp, const std::string& path);
// Sends the bytes written to `fd` (of own_create) to the disk and closes
// it; false when any byte may be missing. The fault seam's flush and close
// steps are asked.
bool own_flush_and_close(int fd);
// The file `temp` of own_create took its place (or is left for a tidy to
// finish): its lock is let go.
void own_let_go(const std::string& temp);
// The file `temp` of own_create is removed and its lock let go.
void own_drop(const std::string& temp);

// One file of a commit: the host file `name`, and `temp`, its new bytes from
// own_create, whole on the disk; an empty `temp` removes `name`.
struct commit_entry {
    std::string name;
    std::string temp;
};

enum class commit_result {
    done,           // every name holds its new file
    nothing_done,   // every name is as it was; the temporary files are gone
    half_done,      // some names changed: the record stays, and the folder's
                    // next tidy (in this run or another) finishes it
};

// Puts the files of `entries` (all in one folder, made by `kind`) in their places
// together: the record first, whole on the disk, then each file in the
// order given, then the record goes. A kill at any moment, followed by a
// tidy, leaves every name as it was or every one new. The fault seam's
// commit step is asked before the record and before each file. Takes
// charge of the temporary files: none is held after it.
commit_result own_commit(const std::vector<commit_entry>& entries, own_kind kind);

// Carries out or drops the records of host folder `dir` whose locks are
// free: a record is carried out when every name it lists still holds the
// file it expects there, or the file it was to get (what the killed
// program left), and else dropped with its temporary files. A record that
// lists `name` (when given; a DOS name matched without regard to case) and
// is being carried out by a live program is waited for, so that `name` is
// read or written only as one commit leaves it.
void own_finish_records(const std::string& dir, const std::string& name = "");
// The first use of host folder `dir` in a run: its records as
// own_finish_records deals with them, then every temporary file of ours
// there whose lock is free is removed. Only plain files of this user with
// names of ours are touched.
void own_tidy_once(const std::string& dir);

// Before the printer writes host file `path`: its folder's first use in the
// run tidies it (own_tidy_once), and its records are settled as
// own_finish_records does for the name of `path`.
void own_tidy_beside(const std::string& path);

// Flushes the folder entries of `path`'s folder to the disk, so that a file
// renamed there stays renamed.
void own_sync_folder_of(const std::string& path);
