#pragma once
// DOS names and their lookup (internal to the platform layer: the DOS files
// and their directory searches, whose contract is dos_file.h): the drives'
// host folders, the names that fit 8.3, and a DOS name resolved to the host
// file it stands for, components matched without regard to case and
// nothing outside the drive's folder.
#include <string>
#include <vector>
#include <sys/stat.h>

// True when the canonical `path` is `root` or lies below it.
bool inside_root(const std::string& path, const std::string& root);
// True for a file whose owner may not write it.
bool is_read_only(const struct stat& st);
// True for a name DOS can show: 1 to 8 characters, then optionally a dot and
// 1 to 3 more. Searches show only such names, and so only such names are
// created.
bool fits_8_3(const std::string& name);

// The drives afresh: A:, B: and C: are the host folder `here` (canonical),
// no other drive is mapped, and the default drive is the current one.
void drives_start(const std::string& here);

// A DOS name taken apart: the folder it starts from and its components with
// "." and ".." already applied.
struct dos_name {
    int drive = -1;                    // the drive letter given, -1 for none
    std::string root;                  // canonical host folder the name may not leave
    std::vector<std::string> parts;
};

// Takes `name` apart; false for an empty name, a drive that is not mapped or
// a ".." that would climb above the root.
bool parse_name(const char* name, dos_name* out);

// The canonical host folder named by the first `count` components of `n`;
// "" when one is missing, is not a folder or the folder lies outside the root.
// A folder's first use in a run tidies it, so that nothing a killed program
// left there half done is ever read or listed.
std::string find_folder(const dos_name& n, size_t count);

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
// false for a name that is wrong, missing or leads out of its root. Every use
// of a file or a folder goes through here, or through an open file's handle:
// it counts as work (machine_note_work).
bool resolve(const char* name, bool may_be_new, host_file* out);
