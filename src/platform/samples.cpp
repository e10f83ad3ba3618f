// The sample files of an installed layrun: where they are, which the folder
// lacks, copying them without ever replacing a file, and the list of folders
// already asked about.
#include "samples.h"

#include "platform.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const samples_places* places_for_tests = nullptr;

constexpr const char* SAMPLE_ENDINGS[] = {".ttl", ".lyt", ".scr", ".ato", ".pic"};
constexpr const char STATE_NAME[] = "layrun/samples-offered";

std::string lower_case(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// A hidden name (a leftover temporary file, say) is never a sample file.
bool is_sample_name(const std::string& name) {
    if (name.empty() || name[0] == '.') return false;
    std::string l = lower_case(name);
    for (const char* ending : SAMPLE_ENDINGS) {
        size_t n = std::strlen(ending);
        if (l.size() > n && l.compare(l.size() - n, n, ending) == 0) return true;
    }
    return false;
}

// The names in a host folder; false when it cannot be listed.
bool list_folder(const std::string& dir, std::vector<std::string>* names) {
    DIR* d = opendir(dir.c_str());
    if (!d) return false;
    while (dirent* e = readdir(d)) {
        std::string n = e->d_name;
        if (n != "." && n != "..") names->push_back(n);
    }
    closedir(d);
    return true;
}

bool is_regular_file(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string temp_name_for(const std::string& path) {
    return path + ".tmp-" + std::to_string(static_cast<long>(getpid()));
}

// Creates a temporary file of this process. One that is there already was
// left by an earlier process with the same number, which has ended.
int create_temp(const std::string& temp) {
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno == EEXIST && unlink(temp.c_str()) == 0)
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    return fd;
}

bool write_all(int fd, const char* bytes, size_t count) {
    while (count > 0) {
        ssize_t n = ::write(fd, bytes, count);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes += n;
        count -= static_cast<size_t>(n);
    }
    return true;
}

// Copies the file `from` into the open file `to`; 0, or the errno at fault.
int copy_bytes(const std::string& from, int to) {
    int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return errno;
    int error = 0;
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(in, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) error = errno;
        if (n <= 0) break;
        if (!write_all(to, buf, static_cast<size_t>(n))) {
            error = errno ? errno : EIO;
            break;
        }
    }
    close(in);
    return error;
}

// Flushes a folder's entries to the disk, so that a new name stays.
void sync_folder(const std::string& dir) {
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);
    close(fd);
}

// Writes the temporary file `temp` with the bytes of `from`, flushed to the
// disk; 0, or the errno at fault (and then the temporary file is gone).
int write_temp_copy(const std::string& from, const std::string& temp) {
    int out = create_temp(temp);
    if (out < 0) return errno;
    int error = copy_bytes(from, out);
    if (!error && fsync(out) != 0) error = errno;
    if (close(out) != 0 && !error) error = errno;
    if (error) unlink(temp.c_str());
    return error;
}

// Gives the complete temporary file `temp` the name `to` unless a file of
// that name has appeared meanwhile, which then stays as it is. A hard link
// takes the name only when it is free; on a file system without hard links
// the name is checked and the file renamed. 1 when placed, 0 when `to` was
// there, or -errno; the temporary file is gone afterwards.
int place_without_replacing(const std::string& temp, const std::string& to) {
    int result;
    if (link(temp.c_str(), to.c_str()) == 0) {
        result = 1;
    } else if (errno == EEXIST) {
        result = 0;
    } else if (errno == EPERM || errno == EOPNOTSUPP || errno == ENOSYS || errno == EMLINK) {
        struct stat st;
        if (lstat(to.c_str(), &st) == 0) {
            result = 0;
        } else if (std::rename(temp.c_str(), to.c_str()) == 0) {
            return 1;
        } else {
            result = -errno;
        }
    } else {
        result = -errno;
    }
    unlink(temp.c_str());
    return result;
}

// Copies `from` to `to` through a temporary file beside `to`. 1 copied, 0 when
// `to` is there already, or -errno.
int copy_sample(const std::string& from, const std::string& to) {
    std::string temp = temp_name_for(to);
    int error = write_temp_copy(from, temp);
    if (error) return -error;
    return place_without_replacing(temp, to);
}

std::string folder_of(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Makes `dir` and the folders above it, private to the user as state
// folders are; true when it is a folder afterwards.
bool make_folders(const std::string& dir) {
    struct stat st;
    if (stat(dir.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
    if (dir.empty() || dir == "/" || dir == ".") return false;
    if (!make_folders(folder_of(dir))) return false;
    return mkdir(dir.c_str(), 0700) == 0 || (errno == EEXIST && stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode));
}

// The folders the state file lists; false when it is there but cannot be
// read (a missing file lists none).
bool read_state(const std::string& path, std::vector<std::string>* folders) {
    FILE* f = std::fopen(path.c_str(), "r");
    if (!f) return errno == ENOENT;
    std::string line;
    for (int c; (c = std::fgetc(f)) != EOF;) {
        if (c != '\n') {
            line += static_cast<char>(c);
        } else {
            if (!line.empty()) folders->push_back(line);
            line.clear();
        }
    }
    if (!line.empty()) folders->push_back(line);
    bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

// Writes the state file whole through a temporary file beside it.
bool write_state(const std::string& path, const std::vector<std::string>& folders) {
    std::string temp = temp_name_for(path);
    int fd = create_temp(temp);
    if (fd < 0) return false;
    bool ok = true;
    for (const auto& f : folders) ok = ok && write_all(fd, f.data(), f.size()) && write_all(fd, "\n", 1);
    ok = ok && fsync(fd) == 0;
    ok = close(fd) == 0 && ok;
    if (ok && std::rename(temp.c_str(), path.c_str()) == 0) {
        sync_folder(folder_of(path));
        return true;
    }
    unlink(temp.c_str());
    return false;
}

std::string state_file_path() {
    const char* state = std::getenv("XDG_STATE_HOME");
    if (state && state[0] == '/') return std::string(state) + "/" + STATE_NAME;
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') return std::string(home) + "/.local/state/" + STATE_NAME;
    return "";
}

// A link's target or the working folder, however long; "" when unknown.
std::string grown_string(ssize_t (*fill)(char*, size_t)) {
    for (size_t size = 256; size <= 65536; size *= 2) {
        std::vector<char> buf(size);
        ssize_t n = fill(buf.data(), size);
        if (n < 0) {
            if (errno == ERANGE) continue;
            return "";
        }
        if (static_cast<size_t>(n) < size) return std::string(buf.data(), static_cast<size_t>(n));
    }
    return "";
}

ssize_t read_exe_link(char* buf, size_t size) { return readlink("/proc/self/exe", buf, size); }
ssize_t read_cwd(char* buf, size_t size) {
    return getcwd(buf, size) ? static_cast<ssize_t>(std::strlen(buf)) : -1;
}

bool places(samples_places* p) {
    if (places_for_tests) {
        *p = *places_for_tests;
        return true;
    }
    return samples_real_places(p);
}

}  // namespace

bool samples_real_places(samples_places* places) {
    std::string exe = grown_string(read_exe_link);
    std::string cwd = grown_string(read_cwd);
    if (exe.empty() || exe[0] != '/' || cwd.empty() || cwd[0] != '/') return false;
    places->share_dir = folder_of(exe) + "/../share/layrun";
    places->folder = cwd;
    places->state_file = state_file_path();
    return true;
}

std::vector<std::string> samples_missing_names(const samples_places& places) {
    std::vector<std::string> shared, here, missing;
    if (!list_folder(places.share_dir, &shared) || !list_folder(places.folder, &here)) return missing;
    std::set<std::string> present;
    for (const auto& n : here) present.insert(lower_case(n));
    for (const auto& n : shared)
        if (is_sample_name(n) && !present.count(lower_case(n)) && is_regular_file(places.share_dir + "/" + n))
            missing.push_back(n);
    std::sort(missing.begin(), missing.end());
    return missing;
}

bool samples_folder_remembered(const samples_places& places) {
    std::vector<std::string> folders;
    if (places.state_file.empty() || !read_state(places.state_file, &folders)) return false;
    return std::find(folders.begin(), folders.end(), places.folder) != folders.end();
}

int samples_missing_at(const samples_places& places) {
    int missing = static_cast<int>(samples_missing_names(places).size());
    if (missing == 0 || samples_folder_remembered(places)) return 0;
    return missing;
}

int samples_copy_at(const samples_places& places, std::string* why) {
    int copied = 0, failed = 0;
    for (const auto& name : samples_missing_names(places)) {
        int r = copy_sample(places.share_dir + "/" + name, places.folder + "/" + name);
        if (r > 0) ++copied;
        if (r >= 0) continue;
        if (failed++ == 0) *why = name + ": " + std::strerror(-r);
    }
    if (failed == 0) return copied;
    if (failed > 1) *why += " (and " + std::to_string(failed - 1) + " more)";
    return -1;
}

int samples_remember_at(const samples_places& places) {
    // A folder name with a line break cannot be listed one a line.
    if (places.state_file.empty() || places.folder.empty() || places.folder.find('\n') != std::string::npos)
        return -1;
    std::vector<std::string> folders;
    // A list that cannot be read is left alone rather than replaced by one
    // without the folders it holds.
    if (!read_state(places.state_file, &folders)) return -1;
    if (std::find(folders.begin(), folders.end(), places.folder) != folders.end()) return 0;
    folders.push_back(places.folder);
    if (!make_folders(folder_of(places.state_file))) return -1;
    return write_state(places.state_file, folders) ? 0 : -1;
}

void samples_use_places(const samples_places* p) { places_for_tests = p; }

int samples_missing() {
    samples_places p;
    if (!platform_may_offer_samples() || !places(&p)) return 0;
    return samples_missing_at(p);
}

int samples_copy(char* why, int why_bytes) {
    samples_places p;
    std::string reason = "the program's own folder cannot be found";
    int result = places(&p) ? samples_copy_at(p, &reason) : -1;
    if (result < 0 && why && why_bytes > 0) std::snprintf(why, static_cast<size_t>(why_bytes), "%s", reason.c_str());
    return result;
}

int samples_remember() {
    samples_places p;
    return places(&p) ? samples_remember_at(p) : -1;
}
