#pragma once
// Host paths and folders as the platform's file code takes them apart
// (internal to the platform layer: the DOS files and the files of ours
// beside them).
#include <string>
#include <vector>

// The upper-case letter for a lower-case ASCII letter; any other character
// as it is.
char ascii_upper(char c);
// True when `a` and `b` differ at most in the case of their letters, as DOS
// compares names.
bool same_ignoring_case(const std::string& a, const std::string& b);
// The host path of `name` in the folder `dir`.
std::string join_path(const std::string& dir, const std::string& name);
// The canonical host path (symbolic links followed); "" when there is none.
std::string real_path(const std::string& path);
// The host folder of `path` ("." for a name without one).
std::string folder_of(const std::string& path);
// The last component of `path`.
std::string base_of(const std::string& path);
// The names in host folder `dir` but "." and "..", sorted by their bytes;
// none when it cannot be read.
std::vector<std::string> folder_entries(const std::string& dir);
