// DOS names, drives, safe writes and directory searches of the platform's files.
#include "fault_injection.h"
#include "harness.h"
#include "platform/dos_file.h"
#include "platform/fault_seam.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A null `want` marks a name that must not open. expected_bytes turns it into the text that
// dos_bytes gives for a failed open, so one table column holds both the bytes wanted and the
// refusals.
const char* const REFUSED = nullptr;

// A folder of its own outside the scratch directory, removed at the end.
struct host_tree {
    std::string root;
    // mkdtemp writes the random letters over the six X's in place, so the template is copied into
    // a writable buffer with its own closing zero. `root` stays empty when no folder could be
    // made, and the tests assert on that before they go on.
    explicit host_tree(const std::map<std::string, std::string>& files) {
        const char* base = std::getenv("TMPDIR");
        std::string templ = std::string(base && *base ? base : "/tmp") + "/layrun-tree-XXXXXX";
        std::vector<char> name(templ.begin(), templ.end());
        name.push_back(0);
        if (mkdtemp(name.data())) root = name.data();
        for (const auto& f : files) put_file(root + "/" + f.first, f.second);
    }
    ~host_tree() {
        // The error_code form of remove_all reports failure without throwing, which matters in a
        // destructor: an exception there would end the whole test program.
        std::error_code ignored;
        if (!root.empty()) fs::remove_all(root, ignored);
    }
    // The operator binds tighter than +, so "D:" + tree / "outside/secret.txt" first joins the
    // root and the path and then puts the drive letter before the result.
    std::string operator/(const std::string& p) const { return root + "/" + p; }
};

// The bytes of a DOS file, or "<refused>" when it cannot be opened.
std::string dos_bytes(const std::string& name) {
    int f = dos_open(name.c_str(), "rb");
    if (f < 0) return "<refused>";
    std::string s;
    // dos_getc gives a negative value both at the end and at a failed read, so a read fault looks
    // like a shorter file here. The result of dos_close, which would tell the two apart, is
    // dropped; ReadFaultIsToldByTheClose looks at it.
    for (int c; (c = dos_getc(f)) >= 0;) s += static_cast<char>(c);
    dos_close(f);
    return s;
}

// The same text as dos_bytes returns on a failed open; the two must be changed together, or the
// refused rows no longer match.
std::string expected_bytes(const char* want) { return want ? want : "<refused>"; }

// Writes `bytes` to a DOS file; the result of dos_close, or -2 when it does not open.
int dos_write_file(const std::string& name, const char* mode, const std::string& bytes) {
    // The count from dos_write is not looked at, because a write that fails also makes dos_close
    // return -1. The -2 keeps a refused open apart from both results of the close, 0 and -1.
    int f = dos_open(name.c_str(), mode);
    if (f < 0) return -2;
    dos_write(f, bytes.data(), bytes.size());
    return dos_close(f);
}

// ---------------------------------------------------------------- names

TEST(DosNames, ComponentsMatchWithoutRegardToCase) {
    // Without a --drive option A:, B: and C: all reach the scratch folder, so the same file
    // answers to several drive letters below. The order of names is by bytes, capitals first:
    // aB.tXt has no exact match in the folder "case", and of AB.TXT, Ab.txt and ab.txt the first
    // is AB.TXT, hence "upper".
    start_machine("", {{"demo.lyt", "top"}, {"layrun.ini", "ini"}});
    put_file(scratch_dir() + "/trains/DEMO.LYT", "demo");
    put_file(scratch_dir() + "/trains/Sub/Deep.Txt", "deep");
    put_file(scratch_dir() + "/case/AB.TXT", "upper");
    put_file(scratch_dir() + "/case/Ab.txt", "mixed");
    put_file(scratch_dir() + "/case/ab.txt", "lower");
    struct {
        const char* name;
        const char* want;
    } cases[] = {
        {"B:\\TRAINS\\demo.lyt", "demo"},
        {"b:trains/Demo.Lyt", "demo"},
        {"trains\\DEMO.LYT", "demo"},
        {"C:/TRAINS\\sub/DEEP.TXT", "deep"},
        {"a:\\trains\\.\\demo.lyt", "demo"},
        {"trains\\sub\\..\\demo.lyt", "demo"},
        {"C:\\TRAINS\\SUB\\..\\..\\LAYRUN.INI", "ini"},
        {"\\demo.lyt", "top"},
        {"case\\Ab.txt", "mixed"},     // the exact name first
        {"case\\ab.txt", "lower"},
        {"case\\aB.tXt", "upper"},     // else the first match in the order of the names
        {"trains\\missing.lyt", REFUSED},
        {"nofolder\\demo.lyt", REFUSED},
        {"trains\\DEMO.LYT\\x", REFUSED},
        {"trains", REFUSED},           // a folder is not a file
        {"C:", REFUSED},
        {"", REFUSED},
        {"Q:demo.lyt", REFUSED},       // not mapped
    };
    for (const auto& c : cases) EXPECT_EQ(dos_bytes(c.name), expected_bytes(c.want)) << c.name;
}

TEST(DosNames, NothingLeadsOutOfTheDrive) {
    // Only tree/drive is mapped, as D:, and "outside" lies beside it. The file there really
    // exists, so a name that leads to it is refused for where it leads and not because nothing is
    // found.
    host_tree tree({{"outside/secret.txt", "secret"}, {"drive/inner/file.txt", "inner"}});
    ASSERT_FALSE(tree.root.empty());
    // Two links lead out of the drive, one to a folder and one to a file, and the third stays
    // inside it. The third must go on working: links are judged by where they end, not refused as
    // such.
    fs::create_symlink(tree / "outside", tree / "drive/link_out");
    fs::create_symlink(tree / "outside/secret.txt", tree / "drive/inner/linkout.txt");
    fs::create_symlink(tree / "drive/inner", tree / "drive/link_in");
    start_machine("", {{"here.txt", "here"}}, {"--drive", "D=" + tree.root + "/drive"});
    // With the scratch folder's own name, "..\leaf\here.txt" climbs out and comes back to a file
    // that exists, so its refusal can come only from the climb.
    std::string leaf = fs::path(scratch_dir()).filename().string();
    struct {
        std::string name;
        const char* want;
    } cases[] = {
        {"D:\\..\\outside\\secret.txt", REFUSED},
        {"D:\\inner\\..\\..\\outside\\secret.txt", REFUSED},
        {"D:..\\drive\\inner\\file.txt", REFUSED},     // climbs out even if it comes back
        {"D:\\..\\inner\\file.txt", REFUSED},         // no ".." above the root
        {"..\\" + leaf + "\\here.txt", REFUSED},
        {tree / "outside/secret.txt", REFUSED},         // an absolute host path
        {"D:" + tree / "outside/secret.txt", REFUSED},
        {"D:\\link_out\\secret.txt", REFUSED},
        {"D:\\LINK_OUT\\SECRET.TXT", REFUSED},
        {"D:\\inner\\LinkOut.Txt", REFUSED},
        {"D:\\link_out\\new.txt", REFUSED},
        {"D:\\..\\outside\\new.txt", REFUSED},
        {"/etc/passwd", REFUSED},
        {"D:\\inner\\..\\inner\\FILE.TXT", "inner"},
        {"D:\\link_in\\file.txt", "inner"},
        {"d:/LINK_IN/../inner/file.txt", "inner"},
        {"here.txt", "here"},
    };
    uint8_t dta[DTA_BYTES];
    for (const auto& c : cases) {
        EXPECT_EQ(dos_bytes(c.name), expected_bytes(c.want)) << c.name;
        // Names that may be opened stop here, since the calls below would overwrite or delete the
        // very files that later rows read.
        if (c.want) continue;
        EXPECT_EQ(dos_write_file(c.name, "wb", "x"), -2) << c.name;
        EXPECT_EQ(dos_write_file(c.name, "ab", "x"), -2) << c.name;
        EXPECT_EQ(dos_delete(c.name.c_str()), -1) << c.name;
        // A refused name is tried on both sides of a rename: as the source it could pull an
        // outside file in, as the target it could push inner/file.txt out.
        EXPECT_EQ(dos_rename(c.name.c_str(), "D:\\got.txt"), -1) << c.name;
        EXPECT_EQ(dos_rename("D:\\inner\\file.txt", c.name.c_str()), -1) << c.name;
        EXPECT_EQ(dos_find_first(c.name.c_str(), ATTR_DIRECTORY, dta), -1) << c.name;
    }
    // The return codes alone would not show a file that was made or changed in spite of a refusal,
    // so the host folders themselves are looked at. Exactly one file, with its first bytes, must
    // be left outside.
    EXPECT_EQ(host_names(tree / "outside"), std::vector<std::string>{"secret.txt"});
    EXPECT_EQ(host_bytes(tree / "outside/secret.txt"), "secret");
    EXPECT_EQ(host_bytes(tree / "drive/inner/file.txt"), "inner");
    // A search never lists an entry that leads out.
    std::vector<std::string> listed;
    // The limit of 10 ends the loop should a search never come to its end. Both searches add to
    // one list: the root gives INNER and LINK_IN but not link_out, then the folder gives FILE.TXT
    // but not linkout.txt.
    for (int r = dos_find_first("D:\\*.*", ATTR_DIRECTORY, dta); r == 0 && listed.size() < 10; r = dos_find_next(dta))
        listed.push_back(reinterpret_cast<char*>(dta + DTA_NAME));
    for (int r = dos_find_first("D:\\inner\\*.*", 0, dta); r == 0 && listed.size() < 10; r = dos_find_next(dta))
        listed.push_back(reinterpret_cast<char*>(dta + DTA_NAME));
    EXPECT_EQ(listed, (std::vector<std::string>{"INNER", "LINK_IN", "FILE.TXT"}));
}

// ---------------------------------------------------------------- creating, renaming, deleting

TEST(DosFiles, CreatingReplacesTheFileOfTheSameNameInAnyCase) {
    // Where a file of the name exists in another case, it keeps its host spelling and gets the new
    // bytes: writing abc.LYT over ABC.lyt leaves one file, ABC.lyt. With both Same.Txt and
    // SAME.TXT there, the exact spelling is replaced and the other is left alone.
    struct {
        const char* what;
        std::map<std::string, std::string> before;
        const char* name;
        int close_result;   // -2: does not open
        std::map<std::string, std::string> after;
    } cases[] = {
        {"other case exists", {{"ABC.lyt", "old"}}, "abc.LYT", 0, {{"ABC.lyt", "new"}}},
        {"none exists", {}, "abc.LYT", 0, {{"abc.LYT", "new"}}},
        {"in a folder of another case", {{"sub/x", "x"}}, "SUB\\New.Txt", 0, {{"sub/New.Txt", "new"}, {"sub/x", "x"}}},
        {"exact name", {{"Same.Txt", "old"}, {"SAME.TXT", "other"}}, "SAME.TXT", 0,
         {{"SAME.TXT", "new"}, {"Same.Txt", "old"}}},
        {"missing folder", {}, "nofolder\\a.txt", -2, {}},
        {"a folder of that name", {{"data/x", "x"}}, "DATA", -2, {{"data/x", "x"}}},
    };
    for (const auto& c : cases) {
        start_machine("");
        // The case works in a folder of its own, so that input.script in the scratch folder does
        // not turn up in the comparison.
        std::string dir = scratch_dir() + "/w";
        fs::create_directory(dir);
        for (const auto& f : c.before) put_file(dir + "/" + f.first, f.second);
        EXPECT_EQ(dos_write_file(std::string("w\\") + c.name, "wb", "new"), c.close_result) << c.what;
        std::map<std::string, std::string> after;
        // All regular files below w are gathered, not just the one written, so a leftover
        // temporary file or a second spelling of the name makes the maps differ.
        for (const auto& e : fs::recursive_directory_iterator(dir))
            if (e.is_regular_file()) after[fs::relative(e.path(), dir).string()] = host_bytes(e.path().string());
        EXPECT_EQ(after, c.after) << c.what;
    }
}

TEST(DosFiles, ReadOnlyFilesAreKept) {
    start_machine("", {{"RO.TXT", "keep"}});
    // On the host, deleting a file or renaming another over it needs write permission on the
    // folder, not on the file. The mode of the file must therefore be checked by the DOS layer
    // itself; the host would let the delete through.
    chmod((scratch_dir() + "/RO.TXT").c_str(), 0444);
    EXPECT_EQ(dos_write_file("ro.txt", "wb", "new"), -2);
    EXPECT_EQ(dos_write_file("ro.txt", "ab", "new"), -2);
    EXPECT_EQ(dos_delete("ro.txt"), -1);
    EXPECT_EQ(dos_bytes("ro.txt"), "keep");
    uint8_t dta[DTA_BYTES];
    ASSERT_EQ(dos_find_first("RO.TXT", 0, dta), 0);
    EXPECT_EQ(dta[DTA_ATTRIBUTE], ATTR_READ_ONLY);
}

// What a program creates is what a directory search shows again: a name
// that is not a DOS name (8.3, DOS's characters) is refused as a create that
// fails, for writing, appending and as the new name of a rename.
TEST(DosFiles, CreatesOnlyNamesThatASearchShows) {
    // The rows cover the limits of 8.3: 12345678.ABC fits, while 123456789.LYT has nine characters
    // before the dot and A.LYTX four after it. The literal "A\x01" "B.LYT" is in two parts because
    // a hex escape takes in all hex digits that follow, and B is one.
    const struct {
        const char* name;
        bool fits;
    } cases[] = {
        {"DEMO.LYT", true}, {"abc.Lyt", true}, {"12345678.ABC", true}, {"A_B-1.$~!", true}, {"NOEXT", true},
        {"{X}.'@'", true},   // DOS allows these
        {"A+B.LYT", false}, {"MY RR.LYT", false}, {"A*B.LYT", false}, {"<>|.LYT", false}, {".LYT", false},
        {"A.B.ATO", false},  {"A\x01" "B.LYT", false}, {"TAB\tX.LYT", false}, {"123456789.LYT", false},
        {"A.LYTX", false},   {"TRAIL.", false}, {"A,B", false}, {"A;B", false}, {"A=B", false}, {"A[1]", false},
        {"\xc3\xa9t\xc3\xa9.LYT", false}, {"A\"B", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        start_machine("", {{"OLD.TXT", "old"}});
        EXPECT_EQ(dos_name_fits(c.name), c.fits);
        // The drive prefix keeps the name under test apart from the path, so the write and the
        // rename judge the same characters as dos_name_fits got alone.
        const std::string name = std::string("B:\\") + c.name;
        EXPECT_EQ(dos_write_file(name, "wb", "new"), c.fits ? 0 : -2);
        EXPECT_EQ(dos_write_file(name, "ab", "+"), c.fits ? 0 : -2);
        // When the name fits, the rename replaces the file just written and appended to, and
        // OLD.TXT is gone. When it does not, OLD.TXT was never moved. Either way one file is left
        // beside the script, which the count of 2 below relies on.
        EXPECT_EQ(dos_rename("B:\\OLD.TXT", name.c_str()), c.fits ? 0 : -1);
        // Created: found again under its name in upper case, with the rename's bytes.
        uint8_t dta[DTA_BYTES];
        std::string upper = c.name;
        // Only a to z are changed, by hand, so the result does not depend on the locale.
        for (char& ch : upper)
            if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
        std::vector<std::string> found;
        for (int r = dos_find_first("B:\\*.*", 0, dta); r == 0; r = dos_find_next(dta))
            found.push_back(reinterpret_cast<const char*>(dta + DTA_NAME));
        EXPECT_EQ(found, c.fits ? std::vector<std::string>{upper} : std::vector<std::string>{"OLD.TXT"});
        EXPECT_EQ(host_names(scratch_dir()).size(), 2u) << "the script and one file";
    }
}

// A process that has ended: a child that exits at once, waited for.
long ended_process() {
    const pid_t pid = fork();
    // _exit leaves the child without running exit handlers or writing out buffers copied from the
    // parent, which would otherwise repeat test output.
    if (pid == 0) _exit(0);
    int status = 0;
    // Waiting also removes the ended child from the process table; until then its id would still
    // count as a process.
    waitpid(pid, &status, 0);
    return static_cast<long>(pid);
}

// A live program's lock on one of its files, as a saving program holds it
// (released as the object ends, as when the program dies).
struct held_lock {
    int fd;
    // An flock lock belongs to the open file, not to the process, so a lock taken here also stands
    // against a second open of the file in this same process. That is how the test can play
    // another live program.
    explicit held_lock(const std::string& path) : fd(open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
        EXPECT_GE(fd, 0) << path;
        if (fd >= 0) {
            // LOCK_NB makes a lock that is already held a failed expectation at once, where a
            // plain LOCK_EX would wait and hang the test.
            EXPECT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0) << path;
        }
    }
    ~held_lock() {
        if (fd >= 0) close(fd);
    }
    // A copy would share the descriptor, and the first of the two to end would close it and drop
    // the lock while the other still counts on it.
    held_lock(const held_lock&) = delete;
    held_lock& operator=(const held_lock&) = delete;
};

// What killed programs leave (NAME.tmp-PID, NAME.pair-PID, and a print job's
// DEST.tmp-print-PID) is put right when a folder is first used in a run: a
// recorded pair takes its places, the temporary files go. Only plain files
// so named are touched, and only those whose lock no live program holds:
// the process id in the name tells nothing (ids are reused).
TEST(DosFiles, FirstUseOfAFolderPutsRightWhatKilledProgramsLeft) {
    // Three kinds of id go into the names: one whose process has ended, the parent's, which is
    // alive while the test runs, and this process's own. The rows with `live` come both with and
    // without a lock, which shows that the lock decides and not the id.
    const std::string dead = std::to_string(ended_process()), live = std::to_string(static_cast<long>(getppid()));
    const std::string own = std::to_string(static_cast<long>(getpid()));
    // A record as an older build wrote it: the names alone.
    const std::string record = "layrun pair\nP.SCR\nP.LYT\nend\n";
    using files = std::map<std::string, std::string>;
    // In the pair half in its places, P.SCR has no temporary file left because it was already
    // moved; the repair takes that as done and moves P.LYT alone. A record without its "end" line
    // was not fully written, so its pair is not carried out: both temporary files go and the old
    // pair stays.
    const struct {
        const char* what;
        files before, after;
        std::vector<std::string> held = {};   // the files a live program holds locked
    } cases[] = {
        {"the temporary file of an ended program", {{"T.LYT", "old"}, {"T.LYT.tmp-" + dead, "half"}}, {{"T.LYT", "old"}}},
        {"a new file's", {{"T.LYT.tmp-" + dead, "half"}}, {}},
        {"one of an earlier run of this process", {{"T.LYT.tmp-" + own, "half"}}, {}},
        {"one that a live program writes", {{"T.LYT.tmp-" + live, "half"}}, {{"T.LYT.tmp-" + live, "half"}},
         {"T.LYT.tmp-" + live}},
        {"one named by a live process that holds no lock on it (a reused id)", {{"T.LYT.tmp-" + live, "half"}}, {}},
        {"a print job's file and picture of an ended program",
         {{"layrun-print-1.prn.tmp-print-" + dead, "half"}, {"layrun-print-1.png.tmp-print-" + dead, "half"},
          {"page.prn.tmp-print-" + live, "running"}, {".tmp-print-" + dead, "no name"}},
         {{"page.prn.tmp-print-" + live, "running"}, {".tmp-print-" + dead, "no name"}},
         {"page.prn.tmp-print-" + live}},
        {"names not of ours",
         {{"long name.txt.tmp-" + dead, "1"}, {"T.LYT.tmp-0" + dead, "2"}, {"T.LYT.tmp-" + dead + "x", "3"},
          {"T.LYT.tmp-", "4"}, {"T.LYT.TMP-" + dead, "5"}, {"T.LYT.pair", "6"}},
         {{"long name.txt.tmp-" + dead, "1"}, {"T.LYT.tmp-0" + dead, "2"}, {"T.LYT.tmp-" + dead + "x", "3"},
          {"T.LYT.tmp-", "4"}, {"T.LYT.TMP-" + dead, "5"}, {"T.LYT.pair", "6"}}},
        {"a recorded pair",
         {{"P.SCR", "old scr"}, {"P.LYT", "old lyt"}, {"P.SCR.tmp-" + dead, "new scr"}, {"P.LYT.tmp-" + dead, "new lyt"},
          {"P.SCR.pair-" + dead, record}},
         {{"P.SCR", "new scr"}, {"P.LYT", "new lyt"}}},
        {"a recorded pair half in its places",
         {{"P.SCR", "new scr"}, {"P.LYT", "old lyt"}, {"P.LYT.tmp-" + dead, "new lyt"}, {"P.SCR.pair-" + dead, record}},
         {{"P.SCR", "new scr"}, {"P.LYT", "new lyt"}}},
        {"a record cut short",
         {{"P.SCR", "old scr"}, {"P.LYT", "old lyt"}, {"P.SCR.tmp-" + dead, "new scr"}, {"P.LYT.tmp-" + dead, "new lyt"},
          {"P.SCR.pair-" + dead, "layrun pair\nP.SCR\nP.LYT\n"}},
         {{"P.SCR", "old scr"}, {"P.LYT", "old lyt"}}},
        {"a record naming what is no DOS name",
         {{"P.SCR.pair-" + dead, "layrun pair\n../P.SCR\nend\n"}, {"../P.SCR.tmp-" + dead, "outside"}},
         {{"../P.SCR.tmp-" + dead, "outside"}}},
        {"the record of a live program",
         {{"P.SCR.tmp-" + live, "new scr"}, {"P.SCR.pair-" + live, "layrun pair\nP.SCR\nend\n"}},
         {{"P.SCR.tmp-" + live, "new scr"}, {"P.SCR.pair-" + live, "layrun pair\nP.SCR\nend\n"}},
         {"P.SCR.tmp-" + live, "P.SCR.pair-" + live}},
        {"the record of a live process that holds no lock on it (a reused id)",
         {{"P.SCR", "old scr"}, {"P.SCR.tmp-" + live, "new scr"}, {"P.SCR.pair-" + live, "layrun pair\nP.SCR\nend\n"}},
         {{"P.SCR", "new scr"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        start_machine("");
        const std::string sub = scratch_dir() + "/sub";
        // The files go in after start_machine, which puts the current directory right. SUB has not
        // been used by then, so the search below is its first use and sets off the repair.
        for (const auto& f : c.before) put_file(sub + "/" + f.first, f.second);
        // The locks are taken once the files exist and last to the end of the round, past the
        // comparison. They are held by pointer because a held_lock cannot be copied or moved into
        // the vector.
        std::vector<std::unique_ptr<held_lock>> locks;
        for (const auto& name : c.held) locks.push_back(std::make_unique<held_lock>(sub + "/" + name));
        uint8_t dta[DTA_BYTES];
        // The result is left unchecked: the search is made for the repair it sets off, and the
        // folder may hold nothing to find afterwards.
        dos_find_first("SUB\\*.*", 0, dta);
        files after;
        // The walk starts one level above sub because one row puts a file there. Its path relative
        // to sub comes out as "../P.SCR.tmp-" and the id, the same spelling as its key in the
        // table.
        for (const auto& e : fs::recursive_directory_iterator(scratch_dir()))
            if (e.is_regular_file() && e.path().filename() != "input.script")
                after[fs::relative(e.path(), sub).string()] = host_bytes(e.path().string());
        EXPECT_EQ(after, c.after);
    }
    // A folder and a link named as ours are no files of ours; the current
    // directory is put right as the program starts.
    start_machine("", {{"T.LYT.tmp-" + dead, "half"}, {"D.LYT.tmp-" + dead + "/x", "in a folder"}});
    EXPECT_FALSE(fs::exists(scratch_dir() + "/T.LYT.tmp-" + dead)) << "the start put the current directory right";
    fs::create_directory(scratch_dir() + "/sub");
    // The link points to a plain file that exists, so only a look at the link itself, without
    // following it, tells that it is not a file to clean up.
    fs::create_symlink("../input.script", scratch_dir() + "/sub/L.LYT.tmp-" + dead);
    uint8_t dta[DTA_BYTES];
    dos_find_first("SUB\\*.*", 0, dta);
    EXPECT_TRUE(fs::is_symlink(scratch_dir() + "/sub/L.LYT.tmp-" + dead));
    EXPECT_EQ(host_bytes(scratch_dir() + "/D.LYT.tmp-" + dead + "/x"), "in a folder");
}

// Two files of one folder take their places together; files of two folders
// are simply closed in turn.
TEST(DosFiles, PairOfFilesTakesItsPlacesTogether) {
    // The bytes follow the handles and not the names: `a` is A.SCR and `b` is A.LYT. The entry
    // sub/x is there to make the folder that the second pair needs.
    start_machine("", {{"A.LYT", "old a"}, {"A.SCR", "old b"}, {"sub/x", ""}});
    int a = dos_open("A.SCR", "wb"), b = dos_open("A.LYT", "wb");
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    dos_write(a, "new a", 5);
    dos_write(b, "new b", 5);
    EXPECT_EQ(dos_close_pair(a, b), 0);
    EXPECT_EQ(host_bytes(scratch_dir() + "/A.SCR"), "new a");
    EXPECT_EQ(host_bytes(scratch_dir() + "/A.LYT"), "new b");
    // The exact list of names also shows that neither a temporary file nor a pair record is left
    // behind.
    EXPECT_EQ(host_names(scratch_dir()), (std::vector<std::string>{"A.LYT", "A.SCR", "input.script", "sub"}));

    a = dos_open("A.SCR", "wb");
    // This file is new and in another folder than A.SCR. The pair must still close with 0, and
    // both files must hold their new bytes.
    b = dos_open("SUB\\B.LYT", "wb");
    dos_write(a, "2", 1);
    dos_write(b, "3", 1);
    EXPECT_EQ(dos_close_pair(a, b), 0);
    EXPECT_EQ(host_bytes(scratch_dir() + "/A.SCR"), "2");
    EXPECT_EQ(host_bytes(scratch_dir() + "/sub/B.LYT"), "3");

    // A file that failed drops both.
    a = dos_open("A.SCR", "wb");
    b = dos_open("A.LYT", "wb");
    dos_write(a, "x", 1);
    // The fault is armed after the write to `a` has gone through, so it strikes `b`. The good file
    // is dropped with the failed one: A.SCR keeps "2" from the step before, since a new picture
    // beside an old layout would not match.
    dos_fail_next(dos_step::write);
    dos_write(b, "y", 1);
    EXPECT_EQ(dos_close_pair(a, b), -1);
    EXPECT_EQ(host_bytes(scratch_dir() + "/A.SCR"), "2");
    EXPECT_EQ(host_bytes(scratch_dir() + "/A.LYT"), "new b");
    EXPECT_EQ(host_names(scratch_dir()), (std::vector<std::string>{"A.LYT", "A.SCR", "input.script", "sub"}));
}

// A write of `size` bytes, half by dos_write and the rest by dos_putc, with
// the disk full after `limit` bytes (negative: never).
struct write_case {
    const char* mode;
    bool old_exists;
    long limit;
};

TEST(DosFiles, WritesTakeEffectOnlyAfterACleanClose) {
    // The length is given because the text holds a zero byte, at which a plain string literal
    // would end: 3 letters, the zero, 0xFF, 6 characters of " bytes" and the line end make 13. An
    // append must carry all of them over unchanged.
    const std::string old_bytes("old\0\xff bytes\r\n", 13);
    std::string new_bytes;
    // The 100 values are all different, since 7 has no factor in common with 256, so a lost,
    // doubled or swapped byte shows in the comparison. One of them is zero: i = 73 gives 512.
    for (int i = 0; i < 100; ++i) new_bytes += static_cast<char>(i * 7 + 1);
    const long size = static_cast<long>(new_bytes.size());
    write_case cases[] = {
        {"wb", true, -1},  {"wb", true, 0},    {"wb", true, 1},     {"wb", true, 50},
        {"wb", true, 70},  {"wb", true, size - 1}, {"wb", true, size}, {"wb", false, -1},
        {"wb", false, 0},  {"wb", false, size - 1}, {"ab", true, -1},   {"ab", true, 0},
        {"ab", true, 60},  {"ab", true, size - 1}, {"ab", true, size}, {"ab", false, -1},
        {"ab", false, 30},
    };
    for (const auto& c : cases) {
        std::string what = std::string(c.mode) + (c.old_exists ? " over a file" : " new file") +
                           ", disk full after " + std::to_string(c.limit);
        start_machine("");
        std::string dir = scratch_dir() + "/w";
        fs::create_directory(dir);
        if (c.old_exists) put_file(dir + "/Layout.Lyt", old_bytes);
        // This must come after start_machine, because each start turns the write failure off
        // again.
        dos_fail_writes_after(c.limit);
        int f = dos_open("W\\LAYOUT.LYT", c.mode);
        ASSERT_GE(f, 0) << what;
        size_t half = new_bytes.size() / 2;
        size_t written = dos_write(f, new_bytes.data(), half);
        bool all_reported = written == half;
        // &= does not stop at the first failure, so dos_putc is called for all the remaining
        // bytes, as by a program that does not look at its results.
        for (size_t i = half; i < new_bytes.size(); ++i) all_reported &= dos_putc(f, new_bytes[i]) == 0;
        // Only the new bytes count against the limit. An append with a limit of 100 still fits
        // although 13 old bytes are kept before them, and a limit of 99 fails at the last byte.
        bool fits = c.limit < 0 || c.limit >= size;
        // With a limit of 70, dos_write reports its full 50 and the failure comes in the dos_putc
        // calls, 20 bytes later; with a limit of 1 it reports 1. The limit is used as a size only
        // when the bytes do not fit, and then it is not negative.
        EXPECT_EQ(written, fits ? half : std::min<size_t>(half, c.limit)) << what;
        EXPECT_EQ(all_reported, fits) << what;
        EXPECT_EQ(dos_close(f), fits ? 0 : -1) << what;
        std::string old_part = c.old_exists ? old_bytes : "";
        // An append that fails leaves the old bytes without any of the new ones, just as a failed
        // replacement does. There is no result in between.
        std::string want = fits ? (c.mode[0] == 'a' ? old_part + new_bytes : new_bytes) : old_part;
        bool file_wanted = fits || c.old_exists;
        // The old file keeps its host name; a new one is named as the program spells it.
        std::string host_name = c.old_exists ? "Layout.Lyt" : "LAYOUT.LYT";
        // Only the file itself: no temporary file stays.
        EXPECT_EQ(host_names(dir), file_wanted ? std::vector<std::string>{host_name} : std::vector<std::string>{})
            << what;
        if (file_wanted) {
            EXPECT_EQ(host_bytes(dir + "/" + host_name), want) << what;
        }
    }
}

TEST(DosFiles, EachStartTurnsTheWriteFailureOff) {
    start_machine("");
    dos_fail_writes_after(0);
    // The limit is shown to work before the restart; otherwise the write that succeeds after it
    // would prove nothing.
    EXPECT_EQ(dos_write_file("a.txt", "wb", "abc"), -1);
    start_machine("");
    EXPECT_EQ(dos_write_file("a.txt", "wb", "abc"), 0);
    EXPECT_EQ(read_scratch_file("a.txt"), "abc");
}

// One step of writing W.TXT fails; the same write then goes through.
TEST(DosFiles, EachStepOfAWriteFailsOnceAndKeepsTheOldFile) {
    // For a write or a read, `after` is the number of bytes let through first: 8 of the 9 new
    // bytes pass and the last one fails. The two read rows give -2 because opening for append
    // reads the old file, so the fault strikes before there is a handle.
    const struct {
        const char* mode;
        bool old_exists;
        dos_step step;
        long after;
        int result;   // of dos_write_file: -1 failed at the close, -2 not opened
    } cases[] = {
        {"wb", true, dos_step::write, 0, -1},   {"wb", true, dos_step::write, 4, -1},
        {"wb", true, dos_step::flush, 0, -1},   {"wb", true, dos_step::close, 0, -1},
        {"wb", true, dos_step::commit, 0, -1},  {"wb", false, dos_step::write, 8, -1},
        {"wb", false, dos_step::close, 0, -1},  {"wb", false, dos_step::commit, 0, -1},
        {"ab", true, dos_step::write, 2, -1},   {"ab", true, dos_step::commit, 0, -1},
        {"ab", true, dos_step::read, 0, -2},    {"ab", true, dos_step::read, 5, -2},
    };
    const std::string old_bytes = "old bytes", new_bytes = "new bytes";
    for (const auto& c : cases) {
        std::string what = std::string(c.mode) + (c.old_exists ? " over a file, " : " new file, ") +
                           fault_text({{c.step, c.after}});
        start_machine("");
        if (c.old_exists) put_file(scratch_dir() + "/W.TXT", old_bytes);
        dos_fail_next(c.step, c.after);
        EXPECT_EQ(dos_write_file("w.txt", c.mode, new_bytes), c.result) << what;
        // Shows that the step was really reached. A fault still armed would mean that the failure
        // had another cause.
        EXPECT_FALSE(dos_fault_armed()) << what;
        const std::vector<std::string> kept = c.old_exists ? std::vector<std::string>{"W.TXT", "input.script"}
                                                            : std::vector<std::string>{"input.script"};
        EXPECT_EQ(host_names(scratch_dir()), kept) << what << ": no temporary file";
        if (c.old_exists) {
            EXPECT_EQ(host_bytes(scratch_dir() + "/W.TXT"), old_bytes) << what;
        }
        EXPECT_EQ(dos_write_file("w.txt", c.mode, new_bytes), 0) << what << ": the fault fired once";
        EXPECT_EQ(dos_bytes("w.txt"), c.mode[0] == 'a' ? old_bytes + new_bytes : new_bytes) << what;
    }
}

TEST(DosFiles, FlushedFilesTakeTheirPlaceByTheRenameAlone) {
    // Flushed, a file is not flushed again at its close: an armed flush
    // fault is still armed after it.
    start_machine("", {{"A.TXT", "old a"}, {"B.TXT", "old b"}});
    int a = dos_open("a.txt", "wb");
    ASSERT_GE(a, 0);
    dos_write(a, "new a", 5);
    EXPECT_EQ(dos_flush(a), 0);
    dos_fail_next(dos_step::flush);
    EXPECT_EQ(dos_close(a), 0);
    // The flush fault is deliberately left armed here; it is the one that makes the flush of `b`
    // fail below.
    EXPECT_TRUE(dos_fault_armed());
    EXPECT_EQ(dos_bytes("a.txt"), "new a");
    // A flush that fails fails the file; an abandoned file keeps the old one.
    int b = dos_open("b.txt", "wb");
    ASSERT_GE(b, 0);
    dos_write(b, "new b", 5);
    EXPECT_EQ(dos_flush(b), -1);
    EXPECT_FALSE(dos_fault_armed());
    EXPECT_EQ(dos_write(b, "more", 4), 0u) << "a failed file takes no more bytes";
    EXPECT_EQ(dos_close(b), -1);
    b = dos_open("b.txt", "wb");
    ASSERT_GE(b, 0);
    dos_write(b, "new b", 5);
    EXPECT_EQ(dos_flush(b), 0);
    // No dos_close follows: abandoning takes the place of the close. Although the bytes were
    // already flushed, they never reach b.txt, and the list of names below shows that their
    // temporary file is gone too.
    dos_abandon(b);
    EXPECT_EQ(dos_bytes("b.txt"), "old b");
    EXPECT_EQ(host_names(scratch_dir()), (std::vector<std::string>{"A.TXT", "B.TXT", "input.script"}));
}

TEST(DosFiles, ReadFaultIsToldByTheClose) {
    // `after` counts the bytes read before the fault: 3 gives "abc" and then the failure. The
    // bytes got would look the same for a file that short, so the result of the close is what
    // tells the two apart.
    const struct {
        const char* what;
        long after;        // negative: no fault
        bool by_bytes;     // dos_getc one by one, else dos_read of 100
        std::string got;
        int close;
    } cases[] = {
        {"the first byte", 0, true, "", -1},
        {"the fourth byte", 3, true, "abc", -1},
        {"the last byte", 5, true, "abcde", -1},
        {"no fault: the end is no error", -1, true, "abcdef", 0},
        {"a block cut short", 3, false, "abc", -1},
        {"a block at the start", 0, false, "", -1},
        {"no fault: a short block", -1, false, "abcdef", 0},
    };
    for (const auto& c : cases) {
        start_machine("", {{"R.TXT", "abcdef"}});
        int f = dos_open("r.txt", "rb");
        ASSERT_GE(f, 0) << c.what;
        if (c.after >= 0) dos_fail_next(dos_step::read, c.after);
        std::string got;
        if (c.by_bytes) {
            for (int b; (b = dos_getc(f)) >= 0;) got += static_cast<char>(b);
        } else {
            char buf[100];
            got.assign(buf, dos_read(f, buf, sizeof buf));
            // The fault fires once and is used up by now, so this second read gives nothing
            // because the file remembers that it failed, or because it is at its end.
            EXPECT_EQ(dos_read(f, buf, sizeof buf), 0u) << c.what << ": nothing more is read";
        }
        EXPECT_EQ(got, c.got) << c.what;
        EXPECT_FALSE(dos_fault_armed()) << c.what;
        EXPECT_EQ(dos_close(f), c.close) << c.what;
        EXPECT_EQ(dos_bytes("r.txt"), "abcdef") << c.what << ": read whole afterwards";
    }
    // A fault past the end of a file has nothing to fail; the next file's
    // bytes meet it.
    start_machine("", {{"R.TXT", "abcdef"}});
    // The count runs on from file to file. The first file uses up 6 of the 8 bytes and is read
    // whole; 2 are left for the next open, so its block is cut to 2 bytes and its close fails.
    dos_fail_next(dos_step::read, 8);
    EXPECT_EQ(dos_bytes("r.txt"), "abcdef");
    EXPECT_TRUE(dos_fault_armed());
    int f = dos_open("r.txt", "rb");
    char buf[100];
    EXPECT_EQ(dos_read(f, buf, sizeof buf), 2u);
    EXPECT_EQ(dos_close(f), -1);
}

TEST(DosFiles, RenameAndDeleteFailOnce) {
    start_machine("", {{"a.txt", "a"}});
    dos_fail_next(dos_step::rename);
    EXPECT_EQ(dos_rename("a.txt", "b.txt"), -1);
    // After the fault the old name still opens, so the failed rename has changed nothing, and the
    // same call then succeeds. The delete below is tested in the same way.
    EXPECT_EQ(dos_bytes("a.txt"), "a");
    EXPECT_EQ(dos_rename("a.txt", "b.txt"), 0);
    dos_fail_next(dos_step::remove);
    EXPECT_EQ(dos_delete("b.txt"), -1);
    EXPECT_EQ(dos_bytes("b.txt"), "a");
    EXPECT_EQ(dos_delete("b.txt"), 0);
    EXPECT_EQ(host_names(scratch_dir()), std::vector<std::string>{"input.script"});
}

TEST(DosFiles, FaultsComeFromTheEnvironmentAtEachStart) {
    // "commit:1" lets one commit through and fails the second; "delete" without a number fails the
    // first delete. Both are armed together and used up separately. The variable must be set
    // before start_machine, which reads it, and is removed right after so that later starts do not
    // see it.
    setenv("LAYRUN_FAIL_NEXT", "commit:1,delete", 1);
    start_machine("", {{"x.txt", "x"}});
    unsetenv("LAYRUN_FAIL_NEXT");
    EXPECT_TRUE(dos_fault_armed());
    EXPECT_EQ(dos_write_file("a.txt", "wb", "1"), 0);
    EXPECT_EQ(dos_write_file("a.txt", "wb", "2"), -1) << "the second commit";
    EXPECT_EQ(dos_bytes("a.txt"), "1");
    EXPECT_EQ(dos_delete("x.txt"), -1);
    EXPECT_FALSE(dos_fault_armed());
    // Faults that do not parse arm nothing; every start disarms.
    for (const char* bad : {"sideways", "write:", "write:-1", "read:2x", ""}) {
        setenv("LAYRUN_FAIL_NEXT", bad, 1);
        start_machine("");
        unsetenv("LAYRUN_FAIL_NEXT");
        EXPECT_FALSE(dos_fault_armed()) << bad;
    }
    // The loop above covers faults from the environment; this one is armed by a call, and a start
    // must drop it as well.
    dos_fail_next(dos_step::write, 5);
    start_machine("");
    EXPECT_FALSE(dos_fault_armed());
}

TEST(DosFiles, RenameAndDelete) {
    // Drives A: and C: reach the same host folder here, yet a rename from one to the other is
    // refused: the drive letters are compared, not the folders. A rename onto b.txt where B.TXT
    // exists keeps the spelling B.TXT and gives it the bytes of a.txt.
    struct {
        const char* what;
        std::map<std::string, std::string> before;
        const char* op;   // "rename" or "delete"
        const char* from;
        const char* to;
        int result;
        std::map<std::string, std::string> after;
    } cases[] = {
        {"rename to a new name", {{"a.txt", "a"}}, "rename", "A.TXT", "New.Txt", 0, {{"New.Txt", "a"}}},
        {"rename over another case", {{"a.txt", "a"}, {"B.TXT", "b"}}, "rename", "a.txt", "b.txt", 0, {{"B.TXT", "a"}}},
        {"rename into a folder", {{"a.txt", "a"}, {"sub/x", "x"}}, "rename", "w\\a.txt", "C:w/SUB/a2.txt", 0,
         {{"sub/a2.txt", "a"}, {"sub/x", "x"}}},
        {"rename across drives", {{"a.txt", "a"}}, "rename", "A:w\\a.txt", "C:w\\b.txt", -1, {{"a.txt", "a"}}},
        {"rename a missing file", {{"a.txt", "a"}}, "rename", "z.txt", "b.txt", -1, {{"a.txt", "a"}}},
        {"rename into a missing folder", {{"a.txt", "a"}}, "rename", "a.txt", "no\\b.txt", -1, {{"a.txt", "a"}}},
        {"rename a folder", {{"sub/x", "x"}}, "rename", "sub", "sub2", -1, {{"sub/x", "x"}}},
        {"delete in another case", {{"a.txt", "a"}, {"b.txt", "b"}}, "delete", "A.TXT", "", 0, {{"b.txt", "b"}}},
        {"delete a missing file", {{"a.txt", "a"}}, "delete", "b.txt", "", -1, {{"a.txt", "a"}}},
        {"delete a folder", {{"sub/x", "x"}}, "delete", "SUB", "", -1, {{"sub/x", "x"}}},
    };
    for (const auto& c : cases) {
        start_machine("");
        std::string dir = scratch_dir() + "/w";
        fs::create_directory(dir);
        for (const auto& f : c.before) put_file(dir + "/" + f.first, f.second);
        // Names without a folder are taken in w.
        auto in_w = [](const char* n) {
            // A name with a slash of either kind is passed on as it stands, so "no\b.txt" is
            // looked for beside w and not in it; the folder is missing in both places. The delete
            // rows leave `to` empty, and it is not used for them.
            return std::strchr(n, '\\') || std::strchr(n, '/') ? std::string(n) : std::string("w\\") + n;
        };
        int result = std::string(c.op) == "rename" ? dos_rename(in_w(c.from).c_str(), in_w(c.to).c_str())
                                                   : dos_delete(in_w(c.from).c_str());
        EXPECT_EQ(result, c.result) << c.what;
        std::map<std::string, std::string> after;
        for (const auto& e : fs::recursive_directory_iterator(dir))
            if (e.is_regular_file()) after[fs::relative(e.path(), dir).string()] = host_bytes(e.path().string());
        EXPECT_EQ(after, c.after) << c.what;
    }
}

// ---------------------------------------------------------------- searches

// The entries a search finds, as "NAME attribute size".
std::vector<std::string> found(const char* pattern, int attributes) {
    std::vector<std::string> names;
    uint8_t dta[DTA_BYTES];
    // The limit of 100 ends the loop should a search never finish; the test then fails on the list
    // without hanging.
    for (int r = dos_find_first(pattern, attributes, dta); r == 0 && names.size() < 100; r = dos_find_next(dta)) {
        // The size is four bytes, lowest first: 300 is stored as 0x2C, 0x01, 0, 0. The top byte is
        // made unsigned before its shift, because 24 places could move a bit into the sign of an
        // int.
        uint32_t size = dta[26] | dta[27] << 8 | dta[28] << 16 | static_cast<uint32_t>(dta[29]) << 24;
        names.push_back(std::string(reinterpret_cast<char*>(dta + DTA_NAME)) + " " +
                        std::to_string(dta[DTA_ATTRIBUTE]) + " " + std::to_string(size));
    }
    return names;
}

void make_search_folder() {
    std::string d = scratch_dir() + "/finds";
    // Each file is as long as its own name, so the size in a result tells which host file was
    // found. The names with a long stem, two dots, a space, no stem or a four-letter extension
    // have no 8.3 form, and the searches must leave them out.
    for (const char* name : {"zeta.lyt", "Alpha.LYT", "beta.lyt", "longfilename.lyt", "two.dots.lyt", "a b.lyt",
                             "x.y.z", ".hidden", "noext", "other.txt", "wide.lyts"})
        put_file(d + "/" + name, std::string(std::strlen(name), 'x'));
    // At 300 bytes the size needs its second byte, which the short files leave at zero.
    put_file(d + "/Zed.lyt", std::string(300, 'z'));
    put_file(d + "/sub/inner.lyt", "i");
    // Makes a folder whose name matches *.LYT, so a search by that pattern must go by the
    // attribute to leave it out.
    put_file(d + "/SUBDIR.LYT/x", "");
    // Names that differ only in case: found once, as the file the name opens.
    put_file(scratch_dir() + "/dups/demo.lyt", "3..");
    // The three sizes 3, 2 and 1 tell the files apart. The result DEMO.LYT must have size 2, since
    // that is the file whose exact name the result opens.
    put_file(scratch_dir() + "/dups/DEMO.LYT", "2.");
    put_file(scratch_dir() + "/dups/Demo.Lyt", "1");
}

TEST(DosFind, FindsUpperCaseShortNamesInTheOrderOfTheHostNames) {
    start_machine("");
    make_search_folder();
    using names = std::vector<std::string>;
    // The order is that of the host names by bytes, where capitals come before small letters, so
    // Zed.lyt stands before beta.lyt although all results are in upper case. ATTR_DIRECTORY adds
    // folders (attribute 16, size 0) to the files and does not replace them.
    struct {
        const char* pattern;
        int attributes;
        names want;
    } cases[] = {
        {"finds\\*.LYT", ATTR_ARCHIVE | ATTR_READ_ONLY,
         {"ALPHA.LYT 0 9", "ZED.LYT 0 300", "BETA.LYT 0 8", "ZETA.LYT 0 8"}},
        {"FINDS/*.lyt", ATTR_DIRECTORY,
         {"ALPHA.LYT 0 9", "SUBDIR.LYT 16 0", "ZED.LYT 0 300", "BETA.LYT 0 8", "ZETA.LYT 0 8"}},
        {"C:\\finds\\*.*", 0,
         {"ALPHA.LYT 0 9", "ZED.LYT 0 300", "BETA.LYT 0 8", "NOEXT 0 5", "OTHER.TXT 0 9", "ZETA.LYT 0 8"}},
        {"finds\\*.*", ATTR_DIRECTORY,
         {"ALPHA.LYT 0 9", "SUBDIR.LYT 16 0", "ZED.LYT 0 300", "BETA.LYT 0 8", "NOEXT 0 5", "OTHER.TXT 0 9",
          "SUB 16 0", "ZETA.LYT 0 8"}},
        {"finds\\Beta.lyt", 0, {"BETA.LYT 0 8"}},
        {"dups\\*.*", 0, {"DEMO.LYT 0 2"}},
        {"finds\\?ETA.LYT", 0, {"BETA.LYT 0 8", "ZETA.LYT 0 8"}},
        {"finds\\SUB\\*.LYT", 0, {"INNER.LYT 0 1"}},
        {"finds\\sub", 0, {}},
        {"finds\\*.XYZ", ATTR_DIRECTORY, {}},
        {"finds\\longfilename.lyt", 0, {}},
        {"finds\\two.dots.lyt", 0, {}},
        {"nofolder\\*.*", 0, {}},
        {"finds\\", 0, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(found(c.pattern, c.attributes), c.want) << c.pattern;
}

TEST(DosFind, RecordsTheModificationTimeInDosForm) {
    start_machine("", {{"dated.txt", "d"}});
    struct tm tm {};
    tm.tm_year = 2021 - 1900;
    tm.tm_mon = 5;
    tm.tm_mday = 15;
    tm.tm_hour = 13;
    tm.tm_min = 45;
    tm.tm_sec = 30;
    // A value of -1 lets mktime find out whether summer time holds on that day. A fixed 0 or 1
    // could move the local hour, which the record must show as 13.
    tm.tm_isdst = -1;
    // The first entry is the access time and the second the modification time; the search reports
    // the second.
    struct timespec times[2] = {{mktime(&tm), 0}, {mktime(&tm), 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, (scratch_dir() + "/dated.txt").c_str(), times, 0), 0);
    uint8_t dta[DTA_BYTES];
    ASSERT_EQ(dos_find_first("DATED.TXT", 0, dta), 0);
    // The time word holds hours, minutes and seconds in units of two: 13 * 2048 + 45 * 32 + 15 =
    // 28079, where 15 stands for 30 seconds.
    EXPECT_EQ(dta[22] | dta[23] << 8, 13 << 11 | 45 << 5 | 15);
    // The date word counts years from 1980 and months from 1, while tm_mon counts from 0, so the 5
    // above is 6 here: 41 * 512 + 6 * 32 + 15 = 21199.
    EXPECT_EQ(dta[24] | dta[25] << 8, (2021 - 1980) << 9 | 6 << 5 | 15);
}

TEST(DosFind, SearchesGoOnFromTheirRecordsOnly) {
    start_machine("");
    make_search_folder();
    auto name_in = [](const uint8_t* dta) { return std::string(reinterpret_cast<const char*>(dta + DTA_NAME)); };
    // Two searches at once keep their places while more searches than the
    // machine keeps are started and abandoned in between.
    uint8_t first[DTA_BYTES], second[DTA_BYTES];
    ASSERT_EQ(dos_find_first("finds\\*.LYT", 0, first), 0);
    ASSERT_EQ(dos_find_first("finds\\*.*", 0, second), 0);
    std::vector<std::string> got_first{name_in(first)}, got_second{name_in(second)};
    bool first_on = true, second_on = true;
    for (int round = 0; round < 10; ++round) {
        // Ten rounds start 30 searches that are never finished. The two searches under test must
        // find their place again from their own records, whatever the machine has dropped
        // meanwhile.
        for (int i = 0; i < 3; ++i) {
            uint8_t abandoned[DTA_BYTES];
            ASSERT_EQ(dos_find_first("finds\\*.*", ATTR_DIRECTORY, abandoned), 0);
            ASSERT_EQ(dos_find_next(abandoned), 0);
        }
        // The flag stops the calls after the first end of the search, so a search that wrongly
        // began again could not add names unseen: it would have to do so before its first -1.
        if (first_on && (first_on = dos_find_next(first) == 0)) got_first.push_back(name_in(first));
        if (second_on && (second_on = dos_find_next(second) == 0)) got_second.push_back(name_in(second));
    }
    EXPECT_EQ(got_first, (std::vector<std::string>{"ALPHA.LYT", "ZED.LYT", "BETA.LYT", "ZETA.LYT"}));
    EXPECT_EQ(got_second,
              (std::vector<std::string>{"ALPHA.LYT", "ZED.LYT", "BETA.LYT", "NOEXT", "OTHER.TXT", "ZETA.LYT"}));
    EXPECT_EQ(dos_find_next(first), -1);
    // A finished search stays finished.
    uint8_t done[DTA_BYTES];
    ASSERT_EQ(dos_find_first("finds\\NOEXT", 0, done), 0);
    EXPECT_EQ(dos_find_next(done), -1);
    EXPECT_EQ(dos_find_next(done), -1);

    // Records that no search made give no entry and do no harm.
    uint8_t live[DTA_BYTES];
    ASSERT_EQ(dos_find_first("finds\\*.*", 0, live), 0);
    struct {
        const char* what;
        int at;          // the byte changed in a copy of a live record, -1: all bytes `value`
        uint8_t value;
    } garbage[] = {
        {"zeros", -1, 0}, {"ones", -1, 0xFF}, {"bytes 0x5A", -1, 0x5A}, {"first byte", 0, 0x00},
        {"byte 4", 4, 0xC8}, {"byte 5", 5, 0x77}, {"byte 8", 8, 0x80}, {"byte 9", 9, 0xF0}, {"byte 12", 12, 0x7F},
    };
    for (const auto& g : garbage) {
        uint8_t dta[DTA_BYTES];
        std::memcpy(dta, live, DTA_BYTES);
        // A single byte is changed by exclusive or, so it is sure to differ from the live record;
        // a value of 0 would change nothing and is replaced by 0xFF.
        if (g.at < 0) std::memset(dta, g.value, DTA_BYTES);
        else dta[g.at] = static_cast<uint8_t>(dta[g.at] ^ (g.value ? g.value : 0xFF));
        EXPECT_EQ(dos_find_next(dta), -1) << g.what;
    }
    // The damaged copies must not have moved the real search on: its next entry is still the
    // second one, after ALPHA.LYT.
    EXPECT_EQ(dos_find_next(live), 0);
    EXPECT_EQ(name_in(live), "ZED.LYT");
}

// ---------------------------------------------------------------- drives

TEST(DosDrives, TheOptionMapsDrivesToFolders) {
    host_tree tree({{"z.txt", "on z"}, {"Sub/File.Txt", "in sub"}});
    ASSERT_FALSE(tree.root.empty());
    // `drives` is the number of the highest mapped letter, not a count of mappings: with E: mapped
    // it is 5 although D: is free. Drives are numbered from 0, so the starting drive 2 is C:.
    // Mapping C: replaces its usual folder and leaves A: as it was.
    struct {
        std::vector<std::string> args;
        int drives;
        int current;
        std::vector<std::pair<const char*, const char*>> reads;
    } cases[] = {
        {{}, 3, 2, {{"A:HERE.TXT", "here"}, {"b:\\here.txt", "here"}, {"C:here.txt", "here"}, {"D:here.txt", REFUSED},
                    {"Z:z.txt", REFUSED}}},
        {{"--drive", "Z=" + tree.root}, 26, 2,
         {{"Z:\\Z.TXT", "on z"}, {"z:sub\\file.txt", "in sub"}, {"C:here.txt", "here"}, {"Y:z.txt", REFUSED}}},
        {{"--drive", "c=" + tree.root, "--drive", "e=" + tree.root + "/Sub"}, 5, 2,
         {{"C:z.txt", "on z"}, {"C:here.txt", REFUSED}, {"A:here.txt", "here"}, {"E:FILE.TXT", "in sub"},
          {"E:..\\z.txt", REFUSED}, {"D:z.txt", REFUSED}}},
    };
    for (const auto& c : cases) {
        start_machine("", {{"here.txt", "here"}}, c.args);
        std::string what = c.args.empty() ? "no --drive" : c.args[1];
        EXPECT_EQ(dos_current_drive(), c.current) << what;
        // Drive 25 is Z:. The call returns the number of drives whether or not it changes the
        // current one, so the result does not tell if the drive was chosen; dos_current_drive must
        // be asked.
        EXPECT_EQ(dos_select_drive(25), c.drives) << what;
        EXPECT_EQ(dos_current_drive(), c.drives == 26 ? 25 : c.current) << what;   // only a mapped drive is chosen
        EXPECT_EQ(dos_select_drive(0), c.drives) << what;
        EXPECT_EQ(dos_current_drive(), 0) << what;
        for (const auto& r : c.reads) EXPECT_EQ(dos_bytes(r.first), expected_bytes(r.second)) << what << " " << r.first;
    }
}

TEST(DosDrives, BadValuesEndWithStatusTwo) {
    host_tree tree(std::map<std::string, std::string>{{"file", "f"}});
    // The run with a good mapping comes first, so that a status of 2 below can be put down to the
    // bad value and not to the empty script.
    int normal = run_layrun("", {}, {"--drive", "d=" + tree.root}).status;
    EXPECT_NE(normal, 2);
    std::string bad[] = {"D", "D:" + tree.root, "1=" + tree.root, "DD=" + tree.root, "=" + tree.root, "D=",
                         "D=" + tree.root + "/missing", "D=" + tree.root + "/file"};
    for (const auto& value : bad) {
        auto r = run_layrun("", {}, {"--drive", value});
        EXPECT_EQ(r.status, 2) << value;
        // Searching backwards from position 0 can match only at the very start, so this asks
        // whether the message begins with the text.
        EXPECT_EQ(r.err.rfind("layrun: --drive", 0), 0u) << value << ": " << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
    // Here the option stands last with no value after it, which must be refused as well.
    EXPECT_EQ(run_layrun("", {}, {"--drive"}).status, 2);
}

}  // namespace
