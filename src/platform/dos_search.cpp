// The directory searches of the DOS files: the entries of a folder whose
// names fit 8.3 and match a pattern with DOS wildcards, kept by the platform
// and given out one at a time into the program's disk transfer area.
#include "dos_search.h"

#include "dos_file.h"
#include "dos_names.h"
#include "file_commit.h"
#include "host_paths.h"
#include "machine.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <set>
#include <string>
#include <vector>
#include <sys/stat.h>

namespace {

// `s` with its letters in upper case, as DOS shows names.
std::string upper_case(std::string s) {
    for (char& c : s) c = ascii_upper(c);
    return s;
}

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
    if (!inside_root(real, root) || stat(real.c_str(), &st) != 0) return false;
    if (S_ISDIR(st.st_mode)) {
        if (!(attributes & ATTR_DIRECTORY)) return false;
        out->attribute = ATTR_DIRECTORY;
    } else if (S_ISREG(st.st_mode)) {
        out->attribute = is_read_only(st) ? ATTR_READ_ONLY : 0;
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
        fe.name = upper_case(e);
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

}  // namespace

void searches_end() {
    for (auto& s : searches) s = search{};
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
