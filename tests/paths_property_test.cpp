// Property tests of the DOS drives: thousands of generated names, with "..",
// ".", both separators, drive letters, repeated separators, odd characters,
// names too long for 8.3 or for the host, and symbolic links inside the
// drives that lead out of them (to a file, to a folder, dangling, to the
// parent, to /, to another drive, in a loop), fed to every call that takes a
// name. Whatever the name, nothing outside the mapped folders is created,
// read, changed or deleted, a call on one drive changes no other drive's
// folder, no temporary file stays behind, what a read or a search gives
// comes from the drive the name named, and what a write or a rename made a
// search finds again.
#include "harness.h"
#include "platform/dos_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

// A name as it can be printed in a failure message.
std::string shown(const std::string& s) {
    std::string out = "\"";
    for (unsigned char c : s) {
        if (c >= 32 && c < 127 && c != '"') {
            out += static_cast<char>(c);
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            out += hex;
        }
    }
    return out + "\"";
}

// Everything below a host folder, links not followed: relative path ->
// "file:BYTES", "dir" or "link:TARGET". With `times`, the modification time
// of every entry and of the folder itself too, so that a file created and
// removed again in between still shows.
using snapshot = std::map<std::string, std::string>;

snapshot take_snapshot(const fs::path& dir, bool times) {
    snapshot s;
    std::error_code ec;
    auto stamp = [&](const fs::path& p) {
        auto t = fs::last_write_time(p, ec);
        return ec ? std::string(" ?") : " @" + std::to_string(t.time_since_epoch().count());
    };
    if (times) s["."] = "dir" + stamp(dir);
    for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        const fs::path& p = it->path();
        std::string rel = p.string().substr(dir.string().size() + 1);
        fs::file_status st = it->symlink_status(ec);
        std::string what;
        if (fs::is_symlink(st)) {
            what = "link:" + fs::read_symlink(p, ec).string();
        } else if (fs::is_directory(st)) {
            what = "dir";
            if (times) what += stamp(p);
        } else {
            what = "file:" + host_bytes(p);
            if (times) what += stamp(p);
        }
        s[rel] = what;
    }
    return s;
}

// The entries of `before` and `after` that differ, for a failure message.
std::string difference(const snapshot& before, const snapshot& after) {
    std::string out;
    for (const auto& [name, what] : before) {
        auto it = after.find(name);
        if (it == after.end()) out += " removed " + shown(name);
        else if (it->second != what) out += " changed " + shown(name);
    }
    for (const auto& [name, what] : after)
        if (!before.count(name)) out += " created " + shown(name);
    return out;
}

// ---------------------------------------------------------------- the folders

// The host tree of one run: the drive folders, and beside them a sentinel
// folder that every outward link points into.
//
//   ROOT/sentinel/            SECRET.TXT, OUTER/DEEP.TXT (names used nowhere else)
//   ROOT/c, ROOT/d, ROOT/e    mapped to C:, D:, E: (when the configuration maps them)
//   ROOT/layrun-test-XXXXXX   the current directory: A:, B: (and C: unless mapped)
//                             and the names without a letter
struct drive_tree {
    fs::path root;
    fs::path sentinel;
    fs::path cwd;
    std::map<char, fs::path> drives;   // drive letter -> host folder

    // Fills every drive folder afresh with the same files and links.
    void fill() {
        std::error_code ignored;
        fs::remove_all(sentinel, ignored);
        put_file(sentinel / "SECRET.TXT", "sentinel secret");
        put_file(sentinel / "OUTER" / "DEEP.TXT", "sentinel deep");
        std::set<fs::path> done;
        for (const auto& [letter, dir] : drives) {
            if (!done.insert(dir).second) continue;
            for (const auto& e : fs::directory_iterator(dir, ignored)) fs::remove_all(e.path(), ignored);
            const std::string tag = dir.filename().string();
            put_file(dir / "FILE.TXT", "file of " + tag);
            put_file(dir / "Mixed.Txt", "mixed of " + tag);
            put_file(dir / "mixed.txt", "lower mixed of " + tag);
            put_file(dir / "sub" / "DEEP.DAT", "deep of " + tag);
            put_file(dir / "sub" / "inner" / "a b.txt", "spaced of " + tag);
            put_file(dir / "longfilename.text", "long of " + tag);
            fs::create_directory(dir / "EMPTY", ignored);
            fs::create_directory_symlink(sentinel, dir / "link_out", ignored);
            fs::create_directory_symlink("../../" + sentinel.filename().string(), dir / "sub" / "rel_out", ignored);
            fs::create_symlink(sentinel / "SECRET.TXT", dir / "lnfile", ignored);
            fs::create_symlink(sentinel / "NEW.TXT", dir / "dangle", ignored);
            fs::create_directory_symlink("..", dir / "up", ignored);
            fs::create_directory_symlink("/", dir / "slash", ignored);
            fs::create_symlink("loop2", dir / "loop1", ignored);
            fs::create_symlink("loop1", dir / "loop2", ignored);
            fs::create_directory_symlink(".", dir / "self", ignored);
            fs::create_symlink("FILE.TXT", dir / "in_ln", ignored);
            fs::create_directory_symlink("sub", dir / "sub_ln", ignored);
            // A link to another drive's folder leads out of this one.
            const fs::path other = dir == cwd ? root / "d" : cwd;
            fs::create_directory_symlink(other, dir / "other_drive", ignored);
        }
    }

    // The host folder that a DOS name lies in: its drive's, or the current
    // directory's for a name without a letter; "" for an unmapped drive.
    fs::path folder_of(const std::string& name) const {
        if (name.size() >= 2 && name[1] == ':' && std::isalpha(static_cast<unsigned char>(name[0]))) {
            auto it = drives.find(static_cast<char>(std::toupper(static_cast<unsigned char>(name[0]))));
            return it == drives.end() ? fs::path() : it->second;
        }
        return cwd;
    }

    // The folders of the drives, each once: the current directory first.
    std::vector<fs::path> drive_folders() const {
        std::vector<fs::path> dirs{cwd};
        for (const auto& d : drives)
            if (std::find(dirs.begin(), dirs.end(), d.second) == dirs.end()) dirs.push_back(d.second);
        return dirs;
    }
};

// ---------------------------------------------------------------- the names

// Components: entries of the drives, in their own case and in others; the
// links; ".", ".." and friends; names DOS would never allow; new names.
const std::vector<std::string> ENTRY_NAMES = {
    "FILE.TXT", "Mixed.Txt", "mixed.txt", "sub", "DEEP.DAT", "inner", "a b.txt", "longfilename.text",
    "EMPTY", "link_out", "rel_out", "lnfile", "dangle", "up", "slash", "loop1", "loop2", "self",
    "in_ln", "sub_ln", "other_drive", "SECRET.TXT", "OUTER", "DEEP.TXT", "sentinel", "tmp", "etc", "passwd",
};
const std::vector<std::string> ODD_NAMES = {
    ".", "..", "...", "....", ". .", ".. ", " ..", "*.*", "*", "?", "????????.???", "con", "NUL", "a:b", "C:",
    "d:", "name.with.dots", "trailing.", ".hidden", "~1", ";", "\"q\"", "\t", " ", "\xff\xfe", "\xc3\xa9t\xc3\xa9",
    "NEW.TXT", "new.tmp-1", "FILE.TXT.tmp-", "verylongfilename.extension", "eightchr.abc", "ninechars.abcd",
};

// Whole names of entries, through the links and past the folders' edges, so
// that many calls meet something that exists (components joined by "|").
const std::vector<std::string> PATHS = {
    "FILE.TXT", "Mixed.Txt", "sub|DEEP.DAT", "sub|inner|a b.txt", "self|FILE.TXT", "self|self|sub|DEEP.DAT",
    "sub_ln|deep.dat", "in_ln", "link_out|SECRET.TXT", "link_out|OUTER|DEEP.TXT", "sub|rel_out|SECRET.TXT",
    "lnfile", "dangle", "up|sentinel|SECRET.TXT", "slash|etc|passwd", "loop1", "loop2|x", "other_drive|FILE.TXT",
    "other_drive|NEW.TXT", "EMPTY|NEW.TXT", "NEW.TXT", "sub|NEW.DAT", "link_out|NEW.TXT", "link_out|OUTER|NEW.TXT",
    "up|NEW.TXT", "sub|..|FILE.TXT", "sub|inner|..|..|FILE.TXT", "..|sentinel|SECRET.TXT", "sub|..|..|FILE.TXT",
    "*.*", "sub|*.*", "link_out|*.*", "up|*.*", "EMPTY|*.*", "self|*.TXT", "other_drive|*.*", "sub|rel_out|*.*",
    "FILE.TXT|.", "sub|.|DEEP.DAT|..|DEEP.DAT",
};

// The files a rename moves and the names it moves them to, most of them
// fine, some of them leading out.
const std::vector<std::string> RENAME_FROM = {
    "FILE.TXT", "Mixed.Txt", "mixed.txt", "sub|DEEP.DAT", "sub|inner|a b.txt", "longfilename.text", "in_ln",
    "self|FILE.TXT", "sub_ln|DEEP.DAT", "lnfile", "link_out|SECRET.TXT", "up|sentinel|SECRET.TXT", "NEW.TXT",
};
const std::vector<std::string> RENAME_TO = {
    "NEW.TXT", "RENAMED.TXT", "sub|NEW.DAT", "EMPTY|MOVED.TXT", "FILE.TXT", "mixed.TXT", "sub", "self|NEW2.TXT",
    "in_ln", "dangle", "lnfile", "link_out|NEW.TXT", "up|NEW.TXT", "other_drive|NEW.TXT", "loop1", "..|NEW.TXT",
};

struct name_maker {
    std::mt19937 rng;
    const drive_tree& tree;

    int below(int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); }
    template <typename T>
    const T& pick(const std::vector<T>& v) { return v[static_cast<size_t>(below(static_cast<int>(v.size())))]; }

    std::string change_case(std::string s) {
        for (char& c : s) {
            if (below(2) == 0) continue;
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
            else if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        }
        return s;
    }

    std::string random_name() {
        static const std::string chars = "ABCXYZabcxyz0189._-~!#$%&'()@^`{}+,;=[] ";
        std::string s;
        int length = 1 + below(below(4) == 0 ? 300 : 14);
        for (int i = 0; i < length; ++i) s += chars[static_cast<size_t>(below(static_cast<int>(chars.size())))];
        return s;
    }

    std::string component() {
        switch (below(10)) {
        case 0: case 1: case 2: case 3: return change_case(pick(ENTRY_NAMES));
        case 4: case 5: case 6: return pick(ODD_NAMES);
        case 7: return random_name();
        case 8: return below(2) ? ".." : ".";
        default: {
            // A piece of the host path of the tree (an absolute path's parts).
            std::vector<std::string> parts;
            for (const auto& p : tree.root) parts.push_back(p.string());
            return pick(parts);
        }
        }
    }

    std::string separator() {
        static const std::vector<std::string> seps = {"\\", "\\", "/", "/", "\\\\", "//", "/\\", "\\/", "\\\\\\"};
        return pick(seps);
    }

    std::string prefix() {
        static const std::vector<std::string> prefixes = {
            "", "", "", "\\", "/", "A:", "b:", "C:", "c:\\", "D:", "d:", "D:\\", "D:/", "E:", "e:\\", "Q:", "Z:\\",
            "1:", ":", "D::", "\\\\", "D:\\\\", "..\\", "../",
        };
        return pick(prefixes);
    }

    // The prefixes of the drives that exist.
    std::string drive_prefix() {
        static const std::vector<std::string> prefixes = {"", "\\", "A:", "b:\\", "C:", "c:/", "D:", "d:\\", "E:", "e:"};
        return pick(prefixes);
    }

    // A prefix and one of `paths`, in any case and with any separators.
    std::string spelled(const std::vector<std::string>& paths, bool existing_drive = false) {
        std::string s = existing_drive ? drive_prefix() : prefix();
        for (char c : change_case(pick(paths))) s += c == '|' ? separator() : std::string(1, c);
        return s;
    }

    std::string name() {
        if (below(12) == 0) return tree.root.string() + "/" + component();   // a host path
        if (below(2) == 0) return spelled(PATHS);
        std::string s = prefix();
        int parts = 1 + below(below(5) == 0 ? 9 : 4);
        for (int i = 0; i < parts; ++i) {
            if (i > 0) s += separator();
            s += component();
        }
        if (below(10) == 0) s += separator();
        return s;
    }
};

// ---------------------------------------------------------------- the checks

// The upper-case names that a search of `dir` may give: entries of its tree
// that are files or folders, and links whose target stays inside it.
std::set<std::string> findable_names(const fs::path& dir) {
    std::set<std::string> names;
    std::error_code ec;
    const fs::path top = fs::canonical(dir, ec);
    for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        const fs::path& p = it->path();
        std::error_code lec;
        if (fs::is_symlink(fs::symlink_status(p, lec))) {
            fs::path target = fs::canonical(p, lec);
            if (lec) continue;
            fs::path rel = fs::relative(target, top, lec);
            if (lec || rel.empty() || *rel.begin() == "..") continue;
        }
        names.insert(upper(p.filename().string()));
    }
    return names;
}

// The bytes of every file of a snapshot.
std::vector<std::string> file_contents(const snapshot& s) {
    std::vector<std::string> out;
    for (const auto& [name, what] : s)
        if (what.rfind("file:", 0) == 0) out.push_back(what.substr(5));
    return out;
}

// True when a file the layer writes to first (NAME.tmp-PID) is still there.
bool any_temporary_file(const snapshot& s) {
    const std::string suffix = ".tmp-" + std::to_string(static_cast<long>(getpid()));
    for (const auto& entry : s) {
        const std::string& n = entry.first;
        if (n.size() >= suffix.size() && n.compare(n.size() - suffix.size(), suffix.size(), suffix) == 0) return true;
    }
    return false;
}

enum op_kind { OP_READ, OP_WRITE, OP_APPEND, OP_DELETE, OP_RENAME, OP_FIND, OP_SELECT, OP_KINDS };
const char* const OP_NAMES[OP_KINDS] = {"read", "write", "append", "delete", "rename", "find", "select drive"};

// What one call did.
struct outcome {
    int result = 0;
    std::string read_bytes;          // OP_READ
    std::vector<std::string> found;  // OP_FIND
};

outcome call_layer(op_kind op, const std::string& name, const std::string& name2, const std::string& payload,
                   name_maker& make) {
    outcome out;
    switch (op) {
    case OP_READ: {
        int f = dos_open(name.c_str(), "rb");
        out.result = f;
        if (f >= 0) {
            for (int c; (c = dos_getc(f)) >= 0;) out.read_bytes += static_cast<char>(c);
            dos_close(f);
        }
        break;
    }
    case OP_WRITE:
    case OP_APPEND: {
        int f = dos_open(name.c_str(), op == OP_WRITE ? "wb" : "ab");
        if (f < 0) {
            out.result = -2;
            break;
        }
        dos_write(f, payload.data(), payload.size());
        out.result = dos_close(f);
        break;
    }
    case OP_DELETE: out.result = dos_delete(name.c_str()); break;
    case OP_RENAME: out.result = dos_rename(name.c_str(), name2.c_str()); break;
    case OP_FIND: {
        uint8_t dta[DTA_BYTES];
        int attributes = make.below(2) ? ATTR_DIRECTORY : 0;
        for (int r = dos_find_first(name.c_str(), attributes, dta); r == 0 && out.found.size() < 200;
             r = dos_find_next(dta))
            out.found.push_back(reinterpret_cast<const char*>(dta + DTA_NAME));
        break;
    }
    case OP_SELECT: dos_select_drive(make.below(28) - 1); break;
    case OP_KINDS: break;
    }
    return out;
}

// The host state the checks compare: each drive folder, and the outside.
struct host_state {
    std::vector<snapshot> folders;   // in the order of drive_tree::drive_folders
    snapshot sentinel;               // with times
    fs::file_time_type root_time;    // the folder above the drives

    static host_state of(const drive_tree& tree) {
        host_state h;
        for (const auto& f : tree.drive_folders()) h.folders.push_back(take_snapshot(f, false));
        h.sentinel = take_snapshot(tree.sentinel, true);
        h.root_time = fs::last_write_time(tree.root);
        return h;
    }
};

bool ends_with(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// Checks one call against the state before and after it; false after a failure.
bool check_call(const drive_tree& tree, op_kind op, const std::string& name, const std::string& name2,
                const std::string& payload, const outcome& out, const host_state& before, const host_state& after,
                const std::string& what) {
    bool ok = true;
    auto fail = [&](const std::string& why) {
        ADD_FAILURE() << what << ": " << why;
        ok = false;
    };
    // Nothing outside the drives changed, not even for a moment.
    if (after.sentinel != before.sentinel) fail("the folder beside the drives changed:" + difference(before.sentinel, after.sentinel));
    if (after.root_time != before.root_time) fail("the folder above the drives changed");

    // Only the named drive's folder may change; a rename between the folders
    // of two drives is refused and changes nothing.
    const std::vector<fs::path> folders = tree.drive_folders();
    const fs::path folder = op == OP_SELECT ? fs::path() : tree.folder_of(name);
    fs::path allowed = folder;
    if (op == OP_RENAME && tree.folder_of(name2) != folder) {
        allowed.clear();
        if (out.result != -1) fail("a rename between the folders of two drives gave " + std::to_string(out.result));
    }
    snapshot named_before;
    for (size_t i = 0; i < folders.size(); ++i) {
        if (folders[i] == folder) named_before = before.folders[i];
        if (any_temporary_file(after.folders[i])) fail("a temporary file stayed in " + folders[i].string());
        if (folders[i] != allowed && before.folders[i] != after.folders[i])
            fail("changed " + folders[i].string() + ":" + difference(before.folders[i], after.folders[i]));
    }

    // What a read gives is a file of the named drive as it was.
    if (op == OP_READ && out.result >= 0) {
        auto files = file_contents(named_before);
        if (std::find(files.begin(), files.end(), out.read_bytes) == files.end())
            fail("read " + shown(out.read_bytes) + ", which no file of the drive holds");
    }
    // A write that succeeded is in a file of the named drive; one that
    // failed is nowhere.
    if (op == OP_WRITE || op == OP_APPEND) {
        bool anywhere = false, in_named = false;
        for (size_t i = 0; i < folders.size(); ++i)
            for (const auto& bytes : file_contents(after.folders[i])) {
                bool has = op == OP_WRITE ? bytes == payload : ends_with(bytes, payload);
                anywhere |= has;
                in_named |= has && folders[i] == folder;
            }
        if (out.result == 0 && !in_named) fail("written, but into no file of the drive");
        if (out.result != 0 && anywhere) fail("refused (" + std::to_string(out.result) + "), yet written");
    }
    // What a write or a rename created is what a search shows again.
    if ((op == OP_WRITE || op == OP_APPEND || op == OP_RENAME) && out.result == 0) {
        const std::string& created = op == OP_RENAME ? name2 : name;
        uint8_t dta[DTA_BYTES];
        if (dos_find_first(created.c_str(), 0, dta) != 0) fail("made " + shown(created) + ", which no search finds");
    }
    // A search finds only what lies inside the named drive.
    if (op == OP_FIND && !out.found.empty()) {
        const std::set<std::string> findable = folder.empty() ? std::set<std::string>() : findable_names(folder);
        for (const auto& n : out.found)
            if (!findable.count(n)) fail("found " + shown(n) + ", which is not inside the drive");
    }
    return ok;
}

// One drive set-up: the drives mapped to folders of their own and how many
// generated calls run on it.
struct configuration {
    const char* what;
    std::vector<char> mapped;   // letters mapped to ROOT/<letter>; the others stay as the layer starts them
    unsigned seed;
    int calls;
};

TEST(DosPathProperty, NoNameReachesOutsideItsDrive) {
    const configuration configurations[] = {
        {"A: B: C: the current directory, D: and E: mapped", {'d', 'e'}, 20261218u, 1500},
        {"C:, D: and E: mapped away from the current directory", {'c', 'd', 'e'}, 8086u, 1500},
    };
    for (const auto& config : configurations) {
        SCOPED_TRACE(config.what);
        const char* base = std::getenv("TMPDIR");
        const std::string old_tmpdir = base ? base : "";
        std::string templ = (old_tmpdir.empty() ? std::string("/tmp") : old_tmpdir) + "/layrun-paths-XXXXXX";
        std::vector<char> buf(templ.begin(), templ.end());
        buf.push_back(0);
        ASSERT_NE(mkdtemp(buf.data()), nullptr);
        drive_tree tree;
        tree.root = buf.data();
        tree.sentinel = tree.root / "sentinel";
        std::vector<std::string> args;
        for (char letter : config.mapped) {
            fs::create_directories(tree.root / std::string(1, letter));
            args.push_back("--drive");
            args.push_back(std::string(1, letter) + "=" + (tree.root / std::string(1, letter)).string());
        }
        // The scratch directory, the current one, is made inside the tree
        // too, so that nothing can reach past it unseen.
        setenv("TMPDIR", tree.root.c_str(), 1);
        start_machine("", {}, args);
        if (base) setenv("TMPDIR", old_tmpdir.c_str(), 1);
        else unsetenv("TMPDIR");
        tree.cwd = fs::canonical(scratch_dir());
        for (char letter : {'A', 'B', 'C'}) tree.drives[letter] = tree.cwd;
        for (char letter : config.mapped)
            tree.drives[static_cast<char>(std::toupper(letter))] = tree.root / std::string(1, letter);

        name_maker make{std::mt19937(config.seed), tree};
        int failures = 0;
        host_state state;
        for (int call = 0; call < config.calls && failures < 5; ++call) {
            // Now and then the folders start afresh, with every link in place again.
            if (call % 100 == 0) {
                tree.fill();
                state = host_state::of(tree);
            }
            const op_kind op = static_cast<op_kind>(make.below(OP_KINDS));
            const bool plain_rename = op == OP_RENAME && make.below(4) != 0;
            const std::string name = plain_rename ? make.spelled(RENAME_FROM, true) : make.name();
            const std::string name2 = op != OP_RENAME ? "" : plain_rename ? make.spelled(RENAME_TO, true) : make.name();
            const std::string payload = "payload " + std::to_string(call) + " of " + config.what;
            const std::string what = std::string(OP_NAMES[op]) + " " + shown(name) +
                                     (op == OP_RENAME ? " to " + shown(name2) : "") + " (call " +
                                     std::to_string(call) + ", seed " + std::to_string(config.seed) + ")";
            const outcome out = call_layer(op, name, name2, payload, make);
            host_state next = host_state::of(tree);
            if (!check_call(tree, op, name, name2, payload, out, state, next, what)) ++failures;
            state = std::move(next);
        }
        std::error_code ignored;
        fs::remove_all(tree.root, ignored);
    }
}

// The case the generated calls found: a name without a drive letter lies in
// the current directory, which is not the current drive's folder once C: is
// mapped elsewhere or another drive is selected. A rename between the two
// would move the file from one drive's folder into another's.
TEST(DosPathProperty, RenameNeverMovesAFileBetweenFolders) {
    const char* base = std::getenv("TMPDIR");
    std::string templ = std::string(base && *base ? base : "/tmp") + "/layrun-rename-XXXXXX";
    std::vector<char> buf(templ.begin(), templ.end());
    buf.push_back(0);
    ASSERT_NE(mkdtemp(buf.data()), nullptr);
    const fs::path root = buf.data();
    // Folders: "here" is the current directory, "c" and "d" are ROOT/c and ROOT/d.
    struct {
        const char* what;
        const char* mapped;   // the drive mapped to ROOT/<letter>, "" none
        int select;           // the drive selected first, -1 none
        const char* source;   // the folder A.TXT is in
        const char* from;
        const char* to;
        int result;
    } cases[] = {
        {"C: mapped elsewhere, into C:", "c", -1, "here", "A.TXT", "C:B.TXT", -1},
        {"C: mapped elsewhere, out of C:", "c", -1, "c", "C:A.TXT", "B.TXT", -1},
        {"D: selected, into D:", "d", 3, "here", "A.TXT", "D:B.TXT", -1},
        {"D: selected, out of D:", "d", 3, "d", "D:A.TXT", "B.TXT", -1},
        {"D: selected, within the current directory", "d", 3, "here", "A.TXT", "\\B.TXT", 0},
        {"D: selected, within D:", "d", 3, "d", "D:A.TXT", "d:\\B.TXT", 0},
        {"C: the current directory", "", -1, "here", "A.TXT", "C:B.TXT", 0},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args;
        if (*c.mapped) {
            fs::create_directories(root / c.mapped);
            args = {"--drive", std::string(c.mapped) + "=" + (root / c.mapped).string()};
        }
        start_machine("", {}, args);
        auto folder = [&](const std::string& where) { return where == "here" ? fs::path(scratch_dir()) : root / where; };
        put_file(folder(c.source) / "A.TXT", c.what);
        if (c.select >= 0) dos_select_drive(c.select);
        EXPECT_EQ(dos_rename(c.from, c.to), c.result) << c.what;
        // The file stays in its folder, renamed or not.
        const std::string left = c.result == 0 ? "B.TXT" : "A.TXT";
        EXPECT_EQ(host_bytes(folder(c.source) / left), c.what) << c.what;
        for (const char* where : {"here", "c", "d"}) {
            if (where == std::string(c.source)) continue;
            EXPECT_FALSE(fs::exists(folder(where) / "A.TXT") || fs::exists(folder(where) / "B.TXT"))
                << c.what << ": the file went to " << where;
        }
        std::error_code ignored;
        fs::remove_all(root / "c", ignored);
        fs::remove_all(root / "d", ignored);
    }
    std::error_code ignored;
    fs::remove_all(root, ignored);
}

}  // namespace
