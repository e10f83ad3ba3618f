// The tidy of what a killed program left beside the user's files: the
// records of files that were to take their places together, read back and
// carried out or dropped, and the temporary files of dead writers removed
// (file_commit.h).
#include "file_commit.h"
#include "own_files.h"

#include "host_paths.h"
#include "host_storage.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A record of ours lists a few names; anything longer is none of ours.
constexpr size_t RECORD_MAX_BYTES = 16384;

bool same_name(const std::string& a, const std::string& b, own_kind kind) {
    return kind == own_kind::dos ? same_ignoring_case(a, b) : a == b;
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

// A name as a record writes it (escaped, file_commit.cpp), a newline as a
// backslash and n, a backslash doubled; false for a backslash before
// anything else.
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

// The bytes of an open record, up to a little past RECORD_MAX_BYTES.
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

void own_files_start() { tidied.clear(); }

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
