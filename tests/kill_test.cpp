// The programs killed as kill -9 kills them: at every step of their saves
// (the kill point of the fault seam, LAYRUN_KILL_AT) and at moments drawn at
// random with a fixed seed (a child killed after a delay). Each kill is
// followed by a start of the program in the same folder, and then every file
// is whole and of one save, the old one or the new one, and nothing that the
// killed program was writing is left beside it: also when another program
// saved the same layout after the kill, or a live process carries the
// killed one's id.
#include "fault_injection.h"
#include "harness.h"
#include "layrun/config/layout_model.h"
#include "layrun/config/settings.h"
#include "layrun/files/layout_codec.h"
#include "layrun/files/layout_file.h"
#include "layrun/sim/auto_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <map>
#include <random>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using names = std::vector<std::string>;

// What the shell that starts a program reports for one that kill -9 ended.
constexpr int KILLED = 128 + SIGKILL;

// ---------------------------------------------------------------- the scripts

// layrun from its title: File > Save of OLD (no layout loaded, so the name is
// asked for), the message, File > Quit.
const std::string layrun_quit = "key Right\nkey Down 6\nkey Enter\n";
const std::string layrun_save = "key Space\nkey Right\nkey Down 2\nkey Enter\ntype OLD\nkey Enter\nkey Space\n" + layrun_quit;
// Run > Auto > Save Sequence of SEQ, its message, Main Menu, File > Quit.
const std::string layrun_save_sequence = "key Space\nkey Right 3\nkey Down 2\nkey Enter\nkey Down 3\nkey Enter\n"
                                         "type SEQ\nkey Enter\nkey Space\nkey Down 3\nkey Enter\n" + layrun_quit;
// File > Default > Save Defaults, File > Quit.
const std::string layrun_save_defaults = "key Space\nkey Right\nkey Down\nkey Enter\nkey Down 5\nkey Enter\n" + layrun_quit;
const std::string layrun_start = "key Space\n" + layrun_quit;
// File > Print, the key that starts it, the time it takes; File > Quit.
const std::string layrun_print = "key Space\nkey Right\nkey Down 5\nkey Enter\nkey Space\nwait 2000\n" + layrun_quit;

// pixedit: CGA, the trees library; Space keeps the first picture, Tab drops
// the second, Space keeps the third; "Done with file", then the same library
// once more, all kept; the configuration, Esc and y.
const std::string pixedit_review = "key Space\nkey a\nkey a\nkey Space\nkey Tab\nkey Space\nkey Space\n"
                                   "key a\nkey a\nkey Space\nkey Space\nkey Space\nkey a\nkey Esc\nkey y\n";
const std::string pixedit_start = "key Space\nkey a\nkey Esc\nkey y\n";

// pixsmith: CGA, 32 x 32, a dot in colour 3, Tab and A into the trees
// library, n to keep the picture, Esc and y.
const std::string pixsmith_add = "key Space\nkey a\nkey b\nkey 3\nkey .\nkey Tab\nkey a\nkey n\nkey Esc\nkey y\n";
const std::string pixsmith_start = "key Space\nkey a\nkey a\nkey Esc\nkey y\n";

// A record of the picture tools: a size code and its pixels, all `pixels`.
std::string record_of(int size_code, char pixels) {
    return std::string(1, static_cast<char>(size_code)) + std::string(size_code == 0 ? 128 : 512, pixels);
}

// ---------------------------------------------------------------- a save and its outcome

// One kind of save: the program, its script, the files before it, the files
// it writes, and the program's start afterwards.
struct save_kind {
    const char* what;
    const char* binary;
    std::string script;
    std::map<std::string, std::string> before;
    names written;            // the files the save (re)writes
    std::string start;        // the script of the start after the kill
    names copies = {};        // files it may leave besides, each a whole copy of a file it writes
    std::vector<std::string> args = {};   // the program's options, for the save and the start
};

// The files the save writes as a run that is not killed leaves them.
std::map<std::string, std::string> saved_files(const save_kind& k) {
    const run_result r = run_binary(k.binary, k.script, k.before, k.args);
    EXPECT_EQ(r.status, 0) << k.what << ": " << r.err;
    std::map<std::string, std::string> out;
    for (const auto& name : k.written) out[name] = r.file(name);
    return out;
}

// After the start that followed a kill: every file the save writes is as it
// was before it, or every one as the save makes it (`old_or_new` -1 for the
// old, 1 for the new, 0 for either), and no other file is there. Returns 1
// for the new files, -1 for the old, 0 for a mixture.
int check_one_save(const run_result& r, const save_kind& k, const std::map<std::string, std::string>& after,
                   int old_or_new, const std::string& what) {
    names expected;
    for (const auto& f : k.before) expected.push_back(f.first);
    bool all_old = true, all_new = true;
    for (const auto& name : k.written) {
        const bool there = has_file(r.dir, name);
        const std::string bytes = r.file(name);
        const bool was_there = k.before.count(name) > 0;
        all_old = all_old && there == was_there && (!was_there || bytes == k.before.at(name));
        all_new = all_new && there && bytes == after.at(name);
        if (!was_there) expected.push_back(name);
    }
    std::sort(expected.begin(), expected.end());
    const int outcome = all_new ? 1 : all_old ? -1 : 0;
    EXPECT_NE(outcome, 0) << what << ": the files are of two saves, or torn";
    if (old_or_new != 0) {
        EXPECT_EQ(outcome, old_or_new) << what;
    }
    // The old files and, after the new save, its files; the copies, whole;
    // nothing else.
    names left;
    for (const auto& name : files_left(r.dir)) {
        if (std::find(k.copies.begin(), k.copies.end(), name) == k.copies.end()) {
            left.push_back(name);
            continue;
        }
        bool whole = false;
        for (const auto& w : k.written) {
            const std::string bytes = r.file(name);
            whole = whole || bytes == after.at(w) || (k.before.count(w) && bytes == k.before.at(w));
        }
        EXPECT_TRUE(whole) << what << ": " << name << " is no whole copy";
    }
    if (outcome == -1) {
        names old_names;
        for (const auto& f : k.before) old_names.push_back(f.first);
        EXPECT_EQ(left, old_names) << what;
    } else {
        EXPECT_EQ(left, expected) << what;
    }
    return outcome;
}

// The save `k` killed at `at`, then the program started again in its folder.
void kill_and_restart(const save_kind& k, const fault& at, int old_or_new,
                      const std::map<std::string, std::string>& after) {
    const std::string what = std::string(k.what) + ", killed at " + fault_text({at});
    run_result killed;
    {
        kill_environment env(at);
        killed = run_binary(k.binary, k.script, k.before, k.args);
    }
    ASSERT_EQ(killed.status, KILLED) << what << ": the kill point was not reached. " << killed.err;
    // A kill is no failure: nothing of what a failed write says or does
    // comes before it.
    EXPECT_EQ(killed.err.find("cannot"), std::string::npos) << what << ": " << killed.err;
    const run_result again = run_again(killed, k.binary, k.start, k.args);
    ASSERT_EQ(again.status, 0) << what << ": " << again.err;
    check_one_save(again, k, after, old_or_new, what);
}

// ---------------------------------------------------------------- the saves

save_kind layout_save(bool over_a_pair) {
    save_kind k{over_a_pair ? "File > Save over a pair" : "File > Save of a new pair", LAYRUN_BINARY, layrun_save,
                {}, {"OLD.LYT", "OLD.SCR"}, layrun_start};
    if (over_a_pair) k.before = {{"OLD.LYT", "the old layout"}, {"OLD.SCR", "the old picture"}};
    return k;
}

save_kind library_review() {
    return {"a pixedit review", PIXEDIT_BINARY, pixedit_review,
            {{"treescga.pic", record_of(0, '\x11') + record_of(1, '\x22') + record_of(0, '\x33')}},
            {"treescga.pic"}, pixedit_start, {"treescga.bak"}};
}

TEST(KilledSave, LayoutPairIsOfOneSaveAfterAKillAtEveryStep) {
    constexpr long LYT = LAYOUT_FILE_BYTES, SCR = IMAGE_FILE_BYTES;
    // NAME.LYT and NAME.SCR are written and flushed, both closed, the record
    // of the pair written, and then each renamed into its place: from the
    // record on the save is decided, and the start finishes it.
    const struct {
        const char* what;
        fault at;
        int outcome;
    } steps[] = {
        {"NAME.LYT's first byte", {dos_step::write, 0}, -1},
        {"the middle of NAME.LYT", {dos_step::write, LYT / 2}, -1},
        {"flushing NAME.LYT", {dos_step::flush, 0}, -1},
        {"NAME.SCR's first byte", {dos_step::write, LYT}, -1},
        {"the middle of NAME.SCR", {dos_step::write, LYT + SCR / 2}, -1},
        {"flushing NAME.SCR", {dos_step::flush, 1}, -1},
        {"closing NAME.SCR", {dos_step::close, 0}, -1},
        {"closing NAME.LYT", {dos_step::close, 1}, -1},
        {"writing the record of the pair", {dos_step::commit, 0}, -1},
        {"NAME.SCR taking its place", {dos_step::commit, 1}, 1},
        {"NAME.LYT taking its place", {dos_step::commit, 2}, 1},
    };
    for (bool over_a_pair : {true, false}) {
        const save_kind k = layout_save(over_a_pair);
        const auto after = saved_files(k);
        for (const auto& s : steps) {
            SCOPED_TRACE(s.what);
            kill_and_restart(k, s.at, s.outcome, after);
        }
    }
}

save_kind print_job() {
    save_kind k{"File > Print to a file", LAYRUN_BINARY, layrun_print,
                {{"job.prn", "the old page"}, {"job.prn.png", "its old picture"}}, {"job.prn", "job.prn.png"},
                layrun_start};
    k.args = {"--printer", "job.prn"};
    return k;
}

// An empty picture printed on an Epson printer: 100 bands of 969 bytes, 4 at the end.
constexpr long PRINT_JOB_BYTES = 100 * 969 + 4;

TEST(KilledSave, PrintoutAndPictureAreOfOneJobAfterAKillAtEveryStep) {
    constexpr long JOB = PRINT_JOB_BYTES;
    // The job's file is written, flushed and closed, then its picture; the
    // record of the two is written, and then the picture and the file take
    // their places: from the record on the job is decided.
    const struct {
        const char* what;
        fault at;
        int outcome;
    } steps[] = {
        {"the job's first byte", {dos_step::write, 0}, -1},
        {"the middle of the job", {dos_step::write, JOB / 2}, -1},
        {"the job's last byte", {dos_step::write, JOB - 1}, -1},
        {"flushing the job", {dos_step::flush, 0}, -1},
        {"closing the job", {dos_step::close, 0}, -1},
        {"the picture's first byte", {dos_step::write, JOB}, -1},
        {"the middle of the picture", {dos_step::write, JOB + 40}, -1},
        {"flushing the picture", {dos_step::flush, 1}, -1},
        {"closing the picture", {dos_step::close, 1}, -1},
        {"writing the record of the job", {dos_step::commit, 0}, -1},
        {"the picture taking its place", {dos_step::commit, 1}, 1},
        {"the job taking its place", {dos_step::commit, 2}, 1},
    };
    const save_kind k = print_job();
    const auto after = saved_files(k);
    for (const auto& s : steps) {
        SCOPED_TRACE(s.what);
        kill_and_restart(k, s.at, s.outcome, after);
    }
}

TEST(KilledSave, PrintoutWhosePictureFailedTakesTheOlderPictureAwayAfterAKill) {
    // The picture cannot be made (its flush fails): the new page takes its
    // place and the older picture goes, as one step, whatever the kill; the
    // destination lies in a folder of its own, which the next start, given
    // the same destination, puts right.
    const struct {
        const char* what;
        fault at;
        bool new_page;
    } steps[] = {
        {"writing the record of the job", {dos_step::commit, 0}, false},
        {"the older picture going", {dos_step::commit, 1}, true},
        {"the job taking its place", {dos_step::commit, 2}, true},
    };
    const std::vector<std::string> args = {"--printer", "out/job.prn"};
    for (const auto& s : steps) {
        SCOPED_TRACE(s.what);
        run_result killed;
        {
            fault_environment fail({{dos_step::flush, 1}});
            kill_environment env(s.at);
            killed = run_binary(LAYRUN_BINARY, layrun_print,
                                {{"out/job.prn", "the old page"}, {"out/job.prn.png", "its old picture"}}, args);
        }
        ASSERT_EQ(killed.status, KILLED) << killed.err;
        EXPECT_EQ(killed.err.find("cannot write the picture"), std::string::npos) << killed.err;
        const run_result again = run_again(killed, LAYRUN_BINARY, layrun_start, args);
        ASSERT_EQ(again.status, 0) << again.err;
        const std::string out = again.dir + "/out";
        if (s.new_page) {
            EXPECT_EQ(host_names(out), names{"job.prn"});
            EXPECT_EQ(host_bytes(out + "/job.prn").size(), static_cast<size_t>(PRINT_JOB_BYTES));
        } else {
            EXPECT_EQ(host_names(out), (names{"job.prn", "job.prn.png"}));
            EXPECT_EQ(host_bytes(out + "/job.prn"), "the old page");
            EXPECT_EQ(host_bytes(out + "/job.prn.png"), "its old picture");
        }
    }
}

TEST(KilledSave, LibraryIsThereAfterAKillAtEveryStepOfAReview) {
    const save_kind k = library_review();
    const long LIB = static_cast<long>(k.before.at("treescga.pic").size());
    constexpr long KEPT = 129 + 129;   // the first and the third picture
    const auto after = saved_files(k);
    // The library is copied to NAME.bak (read, written, flushed, closed, put
    // in place), NAME.bak read picture by picture while the new library is
    // written, then the new library takes NAME.pic's place. The second review
    // starts by copying the new library.
    const struct {
        const char* what;
        fault at;
        int outcome;
    } steps[] = {
        {"reading the library to copy it", {dos_step::read, 0}, -1},
        {"the copy's first byte", {dos_step::write, 0}, -1},
        {"the middle of the copy", {dos_step::write, LIB / 2}, -1},
        {"flushing the copy", {dos_step::flush, 0}, -1},
        {"closing the copy", {dos_step::close, 0}, -1},
        {"the copy taking NAME.bak's place", {dos_step::commit, 0}, -1},
        {"reading the first picture", {dos_step::read, LIB}, -1},
        {"the new library's first byte", {dos_step::write, LIB}, -1},
        {"the new library's last byte", {dos_step::write, LIB + KEPT - 1}, -1},
        {"flushing the new library", {dos_step::flush, 1}, -1},
        {"closing the new library", {dos_step::close, 1}, -1},
        {"the new library taking NAME.pic's place", {dos_step::commit, 1}, -1},
        {"copying the new library for the second review", {dos_step::read, 2 * LIB}, 1},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.what);
        kill_and_restart(k, s.at, s.outcome, after);
    }
}

TEST(KilledSave, EveryOtherSaveIsOldOrNewAfterAKillAtEveryStep) {
    const std::string old_library = record_of(1, '\x12');
    const save_kind kinds[] = {
        {"Save Sequence", LAYRUN_BINARY, layrun_save_sequence, {{"SEQ.ATO", "the old sequence"}}, {"SEQ.ATO"},
         layrun_start},
        // A time ratio of 2 reads as 4, which the save writes.
        {"Save Defaults", LAYRUN_BINARY, layrun_save_defaults, {{"layrun.ini", settings_bytes(5, 0, 1, 2, "B:")}},
         {"layrun.ini"}, layrun_start},
        {"a picture added by pixsmith", PIXSMITH_BINARY, pixsmith_add, {{"treescga.pic", old_library}},
         {"treescga.pic"}, pixsmith_start},
    };
    const long sizes[] = {AUTO_FILE_BYTES, SETTINGS_FILE_BYTES, 513};
    for (size_t i = 0; i < sizeof kinds / sizeof kinds[0]; ++i) {
        SCOPED_TRACE(kinds[i].what);
        const auto after = saved_files(kinds[i]);
        const fault steps[] = {{dos_step::write, 0},  {dos_step::write, sizes[i] / 2}, {dos_step::flush, 0},
                               {dos_step::close, 0},  {dos_step::commit, 0}};
        for (const auto& at : steps) kill_and_restart(kinds[i], at, -1, after);
    }
}

// ---------------------------------------------------------------- kill -9 at random moments

// Starts `binary` headless on the script `script` already in `dir`, with the
// options `args`, its standard error in `err`; its process.
pid_t start_in(const std::string& dir, const char* binary, const std::vector<std::string>& args,
               const std::string& script = "input.script", const std::string& err_file = "stderr.txt") {
    std::vector<std::string> words = {binary, "--headless", "--script", script};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir(dir.c_str()) != 0) _exit(127);
        const int err = open(err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (err >= 0) dup2(err, 2);
        execv(binary, argv.data());
        _exit(127);
    }
    return pid;
}

// `trials` runs of `k`, each killed after a delay drawn from `seed` over the
// time a whole run takes, and each followed by a start of the program: every
// one leaves a whole save, old or new.
void kill_at_random(const save_kind& k, unsigned seed, int trials) {
    const auto after = saved_files(k);
    // The time of a whole run, to draw the moments of the kills from.
    const auto t0 = std::chrono::steady_clock::now();
    saved_files(k);
    const auto run_us = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - t0);
    std::mt19937 rng(seed);
    std::uniform_int_distribution<long> delay_us(0, static_cast<long>(run_us.count()));
    int old_saves = 0, new_saves = 0, left_half_done = 0;
    for (int trial = 0; trial < trials; ++trial) {
        const long delay = delay_us(rng);
        const std::string what = std::string(k.what) + ", trial " + std::to_string(trial) + " (seed " +
                                 std::to_string(seed) + "), killed after " + std::to_string(delay) + " us";
        run_result killed = prepare_run(k.before);
        put_file(killed.dir + "/input.script", k.script);
        const pid_t pid = start_in(killed.dir, k.binary, k.args);
        ASSERT_GT(pid, 0);
        std::this_thread::sleep_for(std::chrono::microseconds(delay));
        kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        for (const auto& name : files_left(killed.dir))
            if (name.find(".tmp-") != std::string::npos || name.find(".pair-") != std::string::npos) {
                ++left_half_done;
                break;
            }
        const run_result again = run_again(killed, k.binary, k.start, k.args);
        ASSERT_EQ(again.status, 0) << what << ": " << again.err;
        const int outcome = check_one_save(again, k, after, 0, what);
        old_saves += outcome == -1;
        new_saves += outcome == 1;
    }
    ::testing::Test::RecordProperty("old_saves", old_saves);
    ::testing::Test::RecordProperty("new_saves", new_saves);
    // The kills that met a save under way, for the start to put right.
    ::testing::Test::RecordProperty("left_half_done", left_half_done);
}

TEST(KilledSave, LayoutPairIsOfOneSaveAfterKillsAtRandomMoments) { kill_at_random(layout_save(true), 19u, 40); }

TEST(KilledSave, LibraryIsThereAfterKillsAtRandomMomentsOfAReview) { kill_at_random(library_review(), 1919u, 30); }

TEST(KilledSave, PrintoutAndPictureAreOfOneJobAfterKillsAtRandomMoments) { kill_at_random(print_job(), 1991u, 30); }

// ---------------------------------------------------------------- programs that meet

// The files of the layout NAME in the folder data/: a track and a picture
// of its own for each `seed`, as a 4-colour save writes them.
std::map<std::string, std::string> layout_pair(const std::string& name, int seed) {
    uint8_t grid[GRID_CELLS], switches[SWITCH_LETTERS][2], labels[SWITCH_LETTERS][2];
    for (int i = 0; i < GRID_CELLS; ++i) grid[i] = static_cast<uint8_t>((i * seed + seed) % 17);
    std::memset(switches, LETTER_UNUSED, sizeof switches);
    std::memset(labels, LETTER_UNUSED, sizeof labels);
    static uint8_t image[32768];
    for (size_t i = 0; i < sizeof image; ++i) image[i] = static_cast<uint8_t>(i * seed + 7 * seed);
    static uint8_t lyt[LAYOUT_FILE_BYTES], scr[IMAGE_FILE_BYTES];
    display_mode = 5;
    encode_layout(lyt, grid, switches, labels);
    encode_image(scr, image);
    return {{"data/" + name + ".LYT", std::string(lyt, lyt + sizeof lyt)},
            {"data/" + name + ".SCR", std::string(scr, scr + sizeof scr)}};
}

std::map<std::string, std::string> joined(std::map<std::string, std::string> a,
                                          const std::map<std::string, std::string>& b) {
    a.insert(b.begin(), b.end());
    return a;
}

// The data path B: is the folder data/.
const std::vector<std::string> data_drive = {"--drive", "B=data"};

// File > Load of the `n`th file of the list (0 first; the list is sorted).
std::string load_file(int n) {
    return "key Right\nkey Down 3\nkey Enter\n" + (n > 0 ? "key Right " + std::to_string(n) + "\n" : "") +
           "key Enter\n";
}
// File > Save as NAME after a Load ("Use old layout file name" n).
std::string save_as(const std::string& name) {
    return "key Right\nkey Down 2\nkey Enter\nkey n\ntype " + name + "\nkey Enter\n";
}

// Program B: loads the `n`th layout and saves it as T, and is killed (by
// the kill point given it) between NAME.SCR and NAME.LYT taking their places.
std::string killed_save_of_t(int n) { return "key Space\n" + load_file(n) + "key Space\n" + save_as("T"); }
const fault between_the_renames = {dos_step::commit, 2};

// A start that loads T (the `n`th in the list), says so in dump-load.txt,
// and saves what it loaded as U, so that U shows what the load took.
std::string load_t_and_keep_it_as_u(int n) {
    return "key Space\n" + load_file(n) + "dump dump-load.txt\nkey Space\n" + save_as("U") + "key Space\n" + layrun_quit;
}

// After a start that loaded T and kept it as U: T and U are both the pair
// `pair` (NAME.LYT and NAME.SCR), and data/ holds `names` and nothing else.
void expect_one_save(const run_result& r, const std::map<std::string, std::string>& pair, const names& in_data) {
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(shows(r.file("dump-load.txt"), "File loaded successfully"));
    std::string lyt, scr;
    for (const auto& f : pair) (f.first.find(".LYT") != std::string::npos ? lyt : scr) = f.second;
    for (const char* name : {"T", "U"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(r.file(std::string("data/") + name + ".LYT") == lyt) << "the track of that save";
        EXPECT_TRUE(r.file(std::string("data/") + name + ".SCR") == scr) << "the picture of that save";
    }
    EXPECT_EQ(host_names(r.dir + "/data"), in_data);
}

TEST(ProgramsMeet, ASaveKilledBesideALiveProgramIsNotFinishedOverItsNewerSave) {
    // Program A has used the folder, then prints to a command that starts
    // program B there and waits for it: B saves B1 as T and is killed
    // between its renames. Then A saves A1 as T, and loads T.
    const auto a1 = layout_pair("A1", 3), b1 = layout_pair("B1", 5);
    run_result r = prepare_run(joined(a1, b1));
    put_file(r.dir + "/b.script", killed_save_of_t(1));
    put_file(r.dir + "/b.sh", "cat >/dev/null\n"
                              "LAYRUN_KILL_AT=" + fault_text({between_the_renames}) + " '" LAYRUN_BINARY
                              "' --headless --script b.script --drive B=data 2>b.err\n"
                              "echo $? >b.status\nls data >b.left\n");
    const std::string a_script = "key Space\n" + load_file(0) + "key Space\n" +
                                 "key Right\nkey Down 5\nkey Enter\nkey Space\nwait 2000\n" + save_as("T") +
                                 "dump dump-save.txt\nkey Space\n" + load_file(2) + "dump dump-load.txt\nkey Space\n" +
                                 save_as("U") + "key Space\n" + layrun_quit;
    std::vector<std::string> a_args = data_drive;
    a_args.insert(a_args.end(), {"--printer", "|/bin/sh b.sh"});
    const run_result a = run_again(r, LAYRUN_BINARY, a_script, a_args);
    ASSERT_EQ(host_bytes(r.dir + "/b.status"), std::to_string(KILLED) + "\n") << host_bytes(r.dir + "/b.err");
    const std::string left = host_bytes(r.dir + "/b.left");
    EXPECT_TRUE(shows(left, "T.SCR.pair-") && shows(left, "T.LYT.tmp-")) << "B left its save half done:\n" << left;
    EXPECT_TRUE(shows(a.file("dump-save.txt"), "File saved successfully"));
    const names all = {"A1.LYT", "A1.SCR", "B1.LYT", "B1.SCR", "T.LYT", "T.SCR", "U.LYT", "U.SCR"};
    expect_one_save(a, a1, all);
    // A fresh start: A's save stays.
    expect_one_save(run_again(r, LAYRUN_BINARY, load_t_and_keep_it_as_u(2), data_drive), a1, all);
}

TEST(ProgramsMeet, ASaveKilledIsDroppedWhenItsNamesChangedSince) {
    // B saves B1 as T over an older T and is killed between its renames;
    // then a program that keeps no records puts the pair C1 in T's place,
    // each file written aside and renamed over.
    const auto b1 = layout_pair("B1", 5), c1 = layout_pair("C1", 7);
    const auto old_t = layout_pair("T", 11);
    run_result killed;
    {
        kill_environment env(between_the_renames);
        killed = run_binary(LAYRUN_BINARY, killed_save_of_t(0), joined(b1, old_t), data_drive);
    }
    ASSERT_EQ(killed.status, KILLED) << killed.err;
    for (const auto& f : c1) {
        const std::string t = killed.dir + "/data/T" + f.first.substr(f.first.find('.'));
        put_file(t + ".new", f.second);
        ASSERT_EQ(std::rename((t + ".new").c_str(), t.c_str()), 0);
    }
    // The next start drops B's record and its file: T is C1, whole.
    const names all = {"B1.LYT", "B1.SCR", "T.LYT", "T.SCR", "U.LYT", "U.SCR"};
    expect_one_save(run_again(killed, LAYRUN_BINARY, load_t_and_keep_it_as_u(1), data_drive), c1, all);
}

TEST(ProgramsMeet, ASaveKilledUnderAReusedProcessIdIsFinished) {
    // B saves B1 as T over an older T and is killed between its renames;
    // then its process id is taken by a live process (this test's), which
    // holds no lock on what B left.
    const auto b1 = layout_pair("B1", 5), old_t = layout_pair("T", 11);
    run_result killed;
    {
        kill_environment env(between_the_renames);
        killed = run_binary(LAYRUN_BINARY, killed_save_of_t(0), joined(b1, old_t), data_drive);
    }
    ASSERT_EQ(killed.status, KILLED) << killed.err;
    const std::string live = std::to_string(static_cast<long>(getpid()));
    int renamed = 0;
    for (const auto& name : host_names(killed.dir + "/data")) {
        for (const char* mark : {".pair-", ".tmp-"}) {
            const size_t at = name.find(mark);
            if (at == std::string::npos) continue;
            const std::string data = killed.dir + "/data/";
            ASSERT_EQ(std::rename((data + name).c_str(), (data + name.substr(0, at) + mark + live).c_str()), 0);
            ++renamed;
        }
    }
    ASSERT_EQ(renamed, 2) << "B's record and the file it was still to put in place";
    const names all = {"B1.LYT", "B1.SCR", "T.LYT", "T.SCR", "U.LYT", "U.SCR"};
    // The load finds B's save finished, and so does a fresh start.
    expect_one_save(run_again(killed, LAYRUN_BINARY, load_t_and_keep_it_as_u(1), data_drive), b1, all);
    expect_one_save(run_again(killed, LAYRUN_BINARY, load_t_and_keep_it_as_u(1), data_drive), b1, all);
}

TEST(ProgramsMeet, ASaveHoldsWhileOtherProgramsStartAndSaveBeside) {
    // Program A saves T over and over; meanwhile other programs start in
    // the folder one after the other, each tidying it on its first use and
    // saving U: none may take A's files from under it, nor A theirs.
    constexpr int SAVES = 40;
    run_result r = prepare_run({});
    std::filesystem::create_directory(r.dir + "/data");
    std::string a_script = "key Space\nkey Right\nkey Down 2\nkey Enter\ntype T\nkey Enter\ndump dump-a0.txt\nkey Space\n";
    for (int i = 1; i < SAVES; ++i)
        a_script += "key Right\nkey Down 2\nkey Enter\nkey y\ndump dump-a" + std::to_string(i) + ".txt\nkey Space\n";
    put_file(r.dir + "/a.script", a_script + layrun_quit);
    put_file(r.dir + "/b.script", "key Space\nkey Right\nkey Down 2\nkey Enter\ntype U\nkey Enter\n"
                                  "dump dump-b.txt\nkey Space\n" + layrun_quit);
    const pid_t a = start_in(r.dir, LAYRUN_BINARY, data_drive, "a.script", "a.err");
    int a_status = -1, others = 0;
    while (waitpid(a, &a_status, WNOHANG) == 0) {
        const pid_t b = start_in(r.dir, LAYRUN_BINARY, data_drive, "b.script", "b.err");
        int status = -1;
        ASSERT_EQ(waitpid(b, &status, 0), b);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << r.file("b.err");
        EXPECT_TRUE(shows(r.file("dump-b.txt"), "File saved successfully")) << "the other program's save " << others;
        ++others;
    }
    EXPECT_TRUE(WIFEXITED(a_status) && WEXITSTATUS(a_status) == 0) << r.file("a.err");
    for (int i = 0; i < SAVES; ++i)
        EXPECT_TRUE(shows(r.file("dump-a" + std::to_string(i) + ".txt"), "File saved successfully")) << "save " << i;
    ::testing::Test::RecordProperty("other_programs", others);
    for (const char* name : {"T", "U"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(r.file(std::string("data/") + name + ".LYT").size(), static_cast<size_t>(LAYOUT_FILE_BYTES));
        EXPECT_EQ(r.file(std::string("data/") + name + ".SCR").size(), static_cast<size_t>(IMAGE_FILE_BYTES));
    }
    EXPECT_EQ(host_names(r.dir + "/data"), (names{"T.LYT", "T.SCR", "U.LYT", "U.SCR"}));
}

}  // namespace
