// Every writer against a failing disk: each step of writing its files fails
// in turn (the fault seam of platform/fault_seam.h), and each case checks that
// the file that was there is byte for byte as it was (or still absent), that
// no temporary file is left in the folder, that the user sees what the
// program says about a failed write, and that the next command works.
//
// layrun's commands run in this process on scripted input; the picture tools
// run as their own processes, their faults handed over in LAYRUN_FAIL_NEXT.
#include "fault_injection.h"
#include "harness.h"
#include "layrun/config/layout_model.h"
#include "layrun/config/settings.h"
#include "layrun/files/layout_file.h"
#include "layrun/files/print.h"
#include "layrun/screen/screen.h"
#include "layrun/shell/defaults.h"
#include "layrun/shell/startup.h"
#include "layrun/sim/auto_run.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>
#include <unistd.h>

namespace {

using names = std::vector<std::string>;

// ---------------------------------------------------------------- layrun.ini

// File > Default is open: Save Defaults is the sixth of its list.
const std::string save_defaults_keys = "key Down 5\nkey Enter\n";

TEST(WriteFaults, SaveDefaultsKeepsTheOldSettingsAndSaysSo) {
    const std::string old = settings_bytes(5, 0, 1, 6, "C:\\OLD");
    for (bool had_file : {true, false}) {
        for (const fault& f : each_step_of_writing(SETTINGS_FILE_BYTES)) {
            SCOPED_TRACE(std::string(had_file ? "over layrun.ini, " : "no layrun.ini yet, ") + fault_text({f}));
            std::map<std::string, std::string> files;
            if (had_file) files["layrun.ini"] = old;
            start_machine(save_defaults_keys + "dump dump-failed.txt\nkey Space\n" + save_defaults_keys, files);
            load_settings();
            time_ratio = 9;
            std::strcpy(data_path, "B:\\NEW");
            const std::string wanted = settings_bytes(display_mode, pointing_device, printer_type, 9, "B:\\NEW");
            arm({f});
            run_command([] { file_default(); });
            EXPECT_FALSE(dos_fault_armed()) << "the step was taken";
            EXPECT_EQ(files_left(scratch_dir()), had_file ? names{"layrun.ini"} : names{});
            EXPECT_EQ(read_scratch_file("layrun.ini"), had_file ? old : "");
            EXPECT_TRUE(shows(read_scratch_file("dump-failed.txt"), "Unable to process file"));
            // The next Save Defaults writes the settings.
            run_command([] { file_default(); });
            EXPECT_EQ(read_scratch_file("layrun.ini"), wanted);
            EXPECT_EQ(files_left(scratch_dir()), names{"layrun.ini"});
        }
    }
}

// ---------------------------------------------------------------- NAME.LYT and NAME.SCR

// A model and a picture that differ from anything a failed write could leave.
void fill_layout() {
    for (int col = 0; col < GRID_COLS; ++col)
        for (int row = 0; row < GRID_ROWS; ++row) grid_cell(col, row) = static_cast<uint8_t>((col + 3 * row) % 17);
    for (int k = 0; k < SWITCH_LETTERS; ++k) {
        layout.switch_pos[k][0] = static_cast<uint8_t>(k);
        layout.switch_pos[k][1] = static_cast<uint8_t>(2 * k);
        layout.label_pos[k][0] = static_cast<uint8_t>(k + 1);
        layout.label_pos[k][1] = static_cast<uint8_t>(k + 2);
    }
    for (int i = 0; i < SCREEN_IMAGE_BYTES; ++i) layout.screen_image[i] = static_cast<uint8_t>(i * 31 + 7);
}

// The bytes a save of the model in memory writes, made through the writers
// themselves and then removed again.
void saved_bytes(std::string* lyt, std::string* scr) {
    ASSERT_EQ(write_layout_file("b:\\REF.LYT", layout), -1);
    ASSERT_EQ(write_image_file("b:\\REF.SCR", layout.screen_image), -1);
    *lyt = read_scratch_file("REF.LYT");
    *scr = read_scratch_file("REF.SCR");
    ASSERT_EQ(dos_delete("b:\\REF.LYT"), 0);
    ASSERT_EQ(dos_delete("b:\\REF.SCR"), 0);
}

TEST(WriteFaults, SaveLayoutKeepsTheOldPairAndSaysSo) {
    constexpr long LYT = LAYOUT_FILE_BYTES, SCR = IMAGE_FILE_BYTES;
    // NAME.LYT is written and flushed, then NAME.SCR written and flushed;
    // both are closed, the record of the pair is written, and only then do
    // NAME.SCR and NAME.LYT take their places.
    const struct {
        const char* what;
        fault f;
        bool scr_replaced;   // the last step failed: NAME.SCR is the new one,
                             // NAME.LYT waits for the folder's next use
    } cases[] = {
        {"the first byte of NAME.LYT", {dos_step::write, 0}, false},
        {"the second byte of NAME.LYT", {dos_step::write, 1}, false},
        {"the last byte of NAME.LYT", {dos_step::write, LYT - 1}, false},
        {"the first byte of NAME.SCR", {dos_step::write, LYT}, false},
        {"the middle of NAME.SCR", {dos_step::write, LYT + SCR / 2}, false},
        {"the last byte of NAME.SCR", {dos_step::write, LYT + SCR - 1}, false},
        {"flushing NAME.LYT", {dos_step::flush, 0}, false},
        {"flushing NAME.SCR", {dos_step::flush, 1}, false},
        {"closing NAME.SCR", {dos_step::close, 0}, false},
        {"closing NAME.LYT", {dos_step::close, 1}, false},
        {"the record that the two take their places", {dos_step::commit, 0}, false},
        {"NAME.SCR taking its place", {dos_step::commit, 1}, false},
        {"NAME.LYT taking its place after NAME.SCR did", {dos_step::commit, 2}, true},
    };
    const std::string pid = std::to_string(static_cast<long>(getpid()));
    const std::string old_lyt = "the old layout", old_scr = "the old picture";
    for (bool had_pair : {true, false}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(had_pair ? "over a pair: " : "a new name: ") + c.what);
            std::map<std::string, std::string> files;
            if (had_pair) files = {{"OLD.LYT", old_lyt}, {"OLD.SCR", old_scr}};
            // "Use old layout file name OLD.LYT <y/n> ?" y, the message, then the same again.
            start_layrun("key y\ndump dump-failed.txt\nkey Space\nkey y\ndump dump-saved.txt\nkey Space\n", files);
            fill_layout();
            std::string new_lyt, new_scr;
            saved_bytes(&new_lyt, &new_scr);
            std::strcpy(layout.layout_name, "OLD.LYT");
            std::vector<uint8_t> grid_before(layout.track_grid, layout.track_grid + GRID_CELLS);
            arm({c.f});
            run_command([] { file_save(); });
            EXPECT_FALSE(dos_fault_armed()) << "the step was taken";
            const std::string failed = read_scratch_file("dump-failed.txt");
            EXPECT_TRUE(shows(failed, "Unable to process file"));
            EXPECT_FALSE(shows(failed, "File saved successfully"));
            EXPECT_EQ(std::vector<uint8_t>(layout.track_grid, layout.track_grid + GRID_CELLS), grid_before) << "the model as it was";
            names left;
            if (had_pair) left.push_back("OLD.LYT");
            if (c.scr_replaced) left.push_back("OLD.LYT.tmp-" + pid);
            if (had_pair || c.scr_replaced) left.push_back("OLD.SCR");
            if (c.scr_replaced) left.push_back("OLD.SCR.pair-" + pid);
            EXPECT_EQ(files_left(scratch_dir()), left);
            EXPECT_EQ(read_scratch_file("OLD.LYT"), had_pair ? old_lyt : "");
            EXPECT_TRUE(read_scratch_file("OLD.SCR") == (c.scr_replaced ? new_scr : had_pair ? old_scr : ""));
            if (c.scr_replaced) {
                // The folder's next use finishes the pair the record names.
                uint8_t dta[DTA_BYTES];
                dos_find_first("B:\\*.LYT", 0, dta);
                EXPECT_EQ(files_left(scratch_dir()), (names{"OLD.LYT", "OLD.SCR"}));
                EXPECT_TRUE(read_scratch_file("OLD.LYT") == new_lyt);
            }
            // The next save writes the pair.
            run_command([] { file_save(); });
            EXPECT_TRUE(shows(read_scratch_file("dump-saved.txt"), "File saved successfully"));
            EXPECT_TRUE(read_scratch_file("OLD.LYT") == new_lyt);
            EXPECT_TRUE(read_scratch_file("OLD.SCR") == new_scr);
            EXPECT_EQ(files_left(scratch_dir()), (names{"OLD.LYT", "OLD.SCR"}));
        }
    }
}

// ---------------------------------------------------------------- NAME.ATO

TEST(WriteFaults, SaveSequenceKeepsTheOldFileAndGivesNoSuccess) {
    auto sequence = std::make_unique<auto_sequence>();
    std::memset(sequence.get(), 0, sizeof *sequence);
    sequence->train_count = 1;
    sequence->car_counts[0] = 2;
    sequence->speed_classes[0] = 3;
    for (int i = 0; i < SEQUENCE_EVENT_WORDS; ++i) sequence->events[i] = static_cast<uint16_t>(i * 7 + 1);
    const std::string old = "the old sequence";
    for (bool had_file : {true, false}) {
        for (const fault& f : each_step_of_writing(AUTO_FILE_BYTES)) {
            SCOPED_TRACE(std::string(had_file ? "over OLD.ATO, " : "a new name, ") + fault_text({f}));
            std::map<std::string, std::string> files;
            if (had_file) files["OLD.ATO"] = old;
            // The name, then (the failed save shows nothing) the same again.
            start_layrun("type OLD\nkey Enter\ndump dump-after.txt\n"
                         "type OLD\nkey Enter\ndump dump-saved.txt\nkey Space\n",
                         files);
            const auto_sequence& s = *sequence;
            arm({f});
            run_command([&s] { save_sequence(data_path, s); });
            EXPECT_FALSE(dos_fault_armed()) << "the step was taken";
            EXPECT_EQ(files_left(scratch_dir()), had_file ? names{"OLD.ATO"} : names{});
            EXPECT_EQ(read_scratch_file("OLD.ATO"), had_file ? old : "");
            // The program goes on to the next command, which saves.
            run_command([&s] { save_sequence(data_path, s); });
            const std::string after = read_scratch_file("dump-after.txt");
            EXPECT_FALSE(shows(after, "File saved successfully"));
            EXPECT_TRUE(shows(after, "Enter filename(do NOT append .ATO) to save as"));
            EXPECT_TRUE(shows(read_scratch_file("dump-saved.txt"), "File saved successfully"));
            EXPECT_EQ(read_scratch_file("OLD.ATO").size(), static_cast<size_t>(AUTO_FILE_BYTES));
            EXPECT_EQ(files_left(scratch_dir()), names{"OLD.ATO"});
        }
    }
}

// ---------------------------------------------------------------- File > Delete, Run > Auto > Delete Sequence

TEST(WriteFaults, DeleteThatFailsSaysSoAndKeepsTheFiles) {
    const struct {
        const char* what;
        std::map<std::string, std::string> files;
        void (*command)();
        const char* deleted;   // the message of a delete that worked
    } cases[] = {
        {"a layout", {{"OLD.LYT", "the layout"}, {"OLD.SCR", "its picture"}}, [] { file_delete(); }, "Files Deleted"},
        {"a sequence", {{"OLD.ATO", "the sequence"}}, [] { delete_sequence(data_path); }, "File Deleted"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Enter chooses the file; the message and a key; the same again.
        start_layrun("key Enter\ndump dump-failed.txt\nkey Space\nkey Enter\ndump dump-deleted.txt\nkey Space\n",
                     c.files);
        names all;
        for (const auto& f : c.files) all.push_back(f.first);
        dos_fail_next(dos_step::remove);
        run_command(c.command);
        EXPECT_FALSE(dos_fault_armed()) << "the step was taken";
        const std::string failed = read_scratch_file("dump-failed.txt");
        EXPECT_TRUE(shows(failed, "Unable to process file"));
        EXPECT_FALSE(shows(failed, c.deleted));
        EXPECT_EQ(files_left(scratch_dir()), all) << "a layout's picture stays with it";
        for (const auto& f : c.files) EXPECT_EQ(read_scratch_file(f.first), f.second);
        run_command(c.command);
        EXPECT_TRUE(shows(read_scratch_file("dump-deleted.txt"), c.deleted));
        EXPECT_EQ(files_left(scratch_dir()), names{});
    }
}

// ---------------------------------------------------------------- the printer file and its picture

TEST(WriteFaults, PrintKeepsTheOldJobAndSaysThePrinterIsNotReady) {
    // An empty picture on an Epson printer: 100 bands of 969 bytes and 4 at the end.
    constexpr long JOB = 100 * 969 + 4;
    // The job's file is written, flushed and closed, then its picture; the
    // record that the two take their places together is written, and then
    // the picture and the file take their places.
    enum outcome {
        old_job,     // the job fails: the older file and picture stay
        no_picture,  // the page is printed; the older picture, of another page, is gone
        half_done,   // the job fails after its picture took its place: the
                     // record stays, and the next job's tidy finishes it
    };
    const struct {
        const char* what;
        fault f;
        outcome result;
    } cases[] = {
        {"the first bytes of the job", {dos_step::write, 0}, old_job},
        {"the middle of the job", {dos_step::write, JOB / 2}, old_job},
        {"the last byte of the job", {dos_step::write, JOB - 1}, old_job},
        {"flushing the job", {dos_step::flush, 0}, old_job},
        {"closing the job", {dos_step::close, 0}, old_job},
        {"the first byte of the picture", {dos_step::write, JOB}, no_picture},
        {"the middle of the picture", {dos_step::write, JOB + 40}, no_picture},
        {"flushing the picture", {dos_step::flush, 1}, no_picture},
        {"closing the picture", {dos_step::close, 1}, no_picture},
        {"the record that the two take their places", {dos_step::commit, 0}, old_job},
        {"the picture taking its place", {dos_step::commit, 1}, old_job},
        {"the job taking its place after its picture did", {dos_step::commit, 2}, half_done},
    };
    const std::string pid = std::to_string(static_cast<long>(getpid()));
    const std::map<std::string, std::string> old = {{"out.prn", "the old page"}, {"out.prn.png", "its old picture"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A key starts the print; a second after it the printing is over or
        // waits at "Printer not ready", which Esc leaves; a key starts the next.
        const std::string answer = c.result == no_picture ? "" : "key Esc\n";
        start_layrun("key Space\nwait 1000\ndump dump-print.txt\n" + answer + "key Space\nwait 2000\n", old,
                     {"--printer", "out.prn"});
        std::memset(layout.screen_image, 0, SCREEN_IMAGE_BYTES);
        arm({c.f});
        run_command([] { print_screen(); });
        EXPECT_FALSE(dos_fault_armed()) << "the step was taken";
        EXPECT_EQ(shows(read_scratch_file("dump-print.txt"), "Printer not ready: press <Esc> to stop."),
                  c.result != no_picture);
        const std::string first_page = read_scratch_file("out.prn");
        switch (c.result) {
        case old_job:
            EXPECT_EQ(files_left(scratch_dir()), (names{"out.prn", "out.prn.png"}));
            EXPECT_EQ(first_page, "the old page");
            EXPECT_EQ(read_scratch_file("out.prn.png"), "its old picture") << "the old pair stays together";
            break;
        case no_picture:
            EXPECT_EQ(files_left(scratch_dir()), names{"out.prn"});
            EXPECT_EQ(first_page.size(), static_cast<size_t>(JOB));
            break;
        case half_done:
            EXPECT_EQ(files_left(scratch_dir()),
                      (names{"out.prn", "out.prn.png", "out.prn.png.pair-print-" + pid, "out.prn.tmp-print-" + pid}));
            EXPECT_EQ(first_page, "the old page");
            EXPECT_EQ(read_scratch_file("out.prn.png").substr(0, 4), "\x89PNG");
            break;
        }
        // The next print goes through, with its picture.
        run_command([] { print_screen(); });
        EXPECT_EQ(files_left(scratch_dir()), (names{"out.prn", "out.prn.png"}));
        EXPECT_EQ(read_scratch_file("out.prn").size(), static_cast<size_t>(JOB));
        if (c.result == no_picture) {
            EXPECT_TRUE(read_scratch_file("out.prn") == first_page);
        }
        EXPECT_EQ(read_scratch_file("out.prn.png").substr(0, 4), "\x89PNG");
    }
}

// ---------------------------------------------------------------- pixsmith's library

// A 32 x 32 record: the size code 1 and 512 bytes of pixels.
std::string big_record(char pixels) { return std::string(1, '\1') + std::string(512, pixels); }

TEST(WriteFaults, PixsmithKeepsTheLibraryAndSaysSo) {
    const std::string old = big_record('\x12');
    const struct {
        const char* what;
        bool had_library;
        fault f;
    } cases[] = {
        {"reading the old library", true, {dos_step::read, 0}},
        {"the middle of the old library", true, {dos_step::read, 300}},
        {"the first byte of the picture", true, {dos_step::write, 0}},
        {"the second byte", true, {dos_step::write, 1}},
        {"the last byte", true, {dos_step::write, 512}},
        {"flushing", true, {dos_step::flush, 0}},
        {"closing", true, {dos_step::close, 0}},
        {"taking the old library's place", true, {dos_step::commit, 0}},
        {"the first byte of a new library", false, {dos_step::write, 0}},
        {"the last byte of a new library", false, {dos_step::write, 512}},
        {"flushing a new library", false, {dos_step::flush, 0}},
        {"a new library taking its place", false, {dos_step::commit, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::map<std::string, std::string> files;
        if (c.had_library) files["treescga.pic"] = old;
        // CGA, 32 x 32, a dot; Tab and A save into the trees library: the
        // message and a key, n keeps the picture; the same save again; quit.
        const std::string script = "key Space\nkey a\nkey b\nkey 3\nkey .\n"
                                   "key Tab\nkey a\ndump dump-failed.txt\nkey Space\nkey n\n"
                                   "key Tab\nkey a\ndump dump-saved.txt\nkey n\n"
                                   "key Esc\nkey y\n";
        run_result r;
        {
            fault_environment env({c.f});
            r = run_binary(PIXSMITH_BINARY, script, files);
        }
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err.find("never fired"), std::string::npos) << r.err;
        EXPECT_TRUE(shows(r.file("dump-failed.txt"), "Unable to add the picture to treescga.pic."));
        EXPECT_FALSE(shows(r.file("dump-saved.txt"), "Unable to add"));
        // The failed save added nothing; the next one added its picture.
        EXPECT_EQ(files_left(r.dir), names{"treescga.pic"});
        const std::string lib = r.file("treescga.pic");
        const std::string before = c.had_library ? old : "";
        ASSERT_EQ(lib.size(), before.size() + 513);
        EXPECT_TRUE(lib.substr(0, before.size()) == before);
        EXPECT_EQ(lib[before.size()], '\1');
    }
}

// ---------------------------------------------------------------- pixedit's review

// A 16 x 16 record (129 bytes) or a 32 x 32 one (513), its pixels all `pixels`.
std::string record_of(int size_code, char pixels) {
    return std::string(1, static_cast<char>(size_code)) + std::string(size_code == 0 ? 128 : 512, pixels);
}

TEST(WriteFaults, PixeditKeepsTheLibraryAndSaysSo) {
    const std::string r1 = record_of(0, '\x11'), r2 = record_of(1, '\x22'), r3 = record_of(0, '\x33');
    const std::string lib = r1 + r2 + r3;
    const long LIB = static_cast<long>(lib.size());
    // The library is copied to NAME.bak first (its bytes read, the copy
    // written, flushed, closed and put in place), then NAME.bak is read
    // picture by picture and the new library written beside NAME.pic.
    // Space keeps the first, Tab drops the second, Space keeps the third;
    // the new library would be r1 r3 (258 bytes).
    const std::string review = "key Space\nkey Tab\nkey Space\n";
    const std::string as_it_was = "Unable to write the file: the library is as it was.";
    const std::string read_back = "Unable to read the file: the library is as it was.";
    // The next review: the configuration and the library, Space keeps the
    // first picture, Esc ends the review and y the program.
    const std::string again = "key a\nkey a\nkey Space\nkey Esc\nkey y\n";
    const struct {
        const char* what;
        std::vector<fault> faults;
        std::string keys;      // the first review's keys
        std::string message;   // what the user is told; "" for nothing
        bool done;             // "Done with file" follows
    } cases[] = {
        {"reading the library to copy it", {{dos_step::read, 0}}, "", "Unable to Open File", false},
        {"the first byte of the copy", {{dos_step::write, 0}}, "", "Unable to Open File", false},
        {"the last byte of the copy", {{dos_step::write, LIB - 1}}, "", "Unable to Open File", false},
        {"flushing the copy", {{dos_step::flush, 0}}, "", "Unable to Open File", false},
        {"closing the copy", {{dos_step::close, 0}}, "", "Unable to Open File", false},
        {"the copy taking the old backup's place", {{dos_step::commit, 0}}, "", "Unable to Open File", false},
        {"reading the first picture", {{dos_step::read, LIB}}, "", read_back, true},
        {"reading in the middle of the second", {{dos_step::read, LIB + 300}}, "key Space\n", read_back, true},
        {"reading the last byte of the library", {{dos_step::read, 2 * LIB - 1}}, "key Space\nkey Tab\n", read_back,
         true},
        {"the first byte of the new library", {{dos_step::write, LIB}}, review, as_it_was, true},
        {"the middle of the third picture", {{dos_step::write, LIB + 200}}, review, as_it_was, true},
        {"the last byte", {{dos_step::write, LIB + 257}}, review, as_it_was, true},
        {"flushing", {{dos_step::flush, 1}}, review, as_it_was, true},
        {"closing", {{dos_step::close, 1}}, review, as_it_was, true},
        {"taking the library's place", {{dos_step::commit, 1}}, review, as_it_was, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string script = "key Space\nkey a\nkey a\n" + c.keys + "dump dump-failed.txt\nkey Space\n" +
                                   (c.done ? "dump dump-done.txt\nkey Space\n" : "") + again;
        run_result r;
        {
            fault_environment env(c.faults);
            r = run_binary(PIXEDIT_BINARY, script, {{"treescga.pic", lib}});
        }
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err.find("never fired"), std::string::npos) << r.err;
        EXPECT_TRUE(shows(r.file("dump-failed.txt"), c.message));
        if (c.done) {
            EXPECT_TRUE(shows(r.file("dump-done.txt"), "Done with file"));
        }
        // The failed review left the library as it was, so the next one
        // copied that to the backup and kept its first picture.
        EXPECT_EQ(files_left(r.dir), (names{"treescga.bak", "treescga.pic"}));
        EXPECT_TRUE(r.file("treescga.bak") == lib);
        EXPECT_TRUE(r.file("treescga.pic") == r1);
    }
}

TEST(WriteFaults, PixeditNeverMovesTheLibraryAside) {
    // The new library fails while a rename fault waits: nothing needs to
    // put the library back, since NAME.pic was never moved (the fault is
    // never taken), and the next review of it goes as usual.
    const std::string lib = record_of(0, '\x11') + record_of(1, '\x22');
    const long LIB = static_cast<long>(lib.size());
    const std::string script = "key Space\nkey a\nkey a\nkey Space\nkey Space\n"
                               "dump dump-failed.txt\nkey Space\ndump dump-done.txt\nkey Space\n"
                               "key a\nkey a\nkey Space\nkey Space\ndump dump-again.txt\nkey Space\n"
                               "key a\nkey Esc\nkey y\n";
    run_result r;
    {
        fault_environment env({{dos_step::write, LIB}, {dos_step::rename, 0}});
        r = run_binary(PIXEDIT_BINARY, script, {{"treescga.pic", lib}});
    }
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("the rename fault was armed but never fired"), std::string::npos) << r.err;
    EXPECT_TRUE(shows(r.file("dump-failed.txt"), "Unable to write the file: the library is as it was."));
    EXPECT_TRUE(shows(r.file("dump-done.txt"), "Done with file"));
    EXPECT_TRUE(shows(r.file("dump-again.txt"), "Done with file"));
    EXPECT_EQ(files_left(r.dir), (names{"treescga.bak", "treescga.pic"}));
    EXPECT_EQ(r.file("treescga.pic"), lib);
    EXPECT_EQ(r.file("treescga.bak"), lib);
}

TEST(WriteFaults, PixeditReviewsWhenTheOldBackupCannotBeDeleted) {
    // The old NAME.bak is replaced by the library's copy anyway: the review
    // goes on as usual.
    const std::string r1 = record_of(0, '\x11'), r2 = record_of(1, '\x22');
    const std::string script = "key Space\nkey a\nkey a\nkey Space\nkey Tab\ndump dump-done.txt\nkey Space\n"
                               "key a\nkey Esc\nkey y\n";
    run_result r;
    {
        fault_environment env({{dos_step::remove, 0}});
        r = run_binary(PIXEDIT_BINARY, script, {{"treescga.pic", r1 + r2}, {"treescga.bak", "an old backup"}});
    }
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err.find("never fired"), std::string::npos) << r.err;
    EXPECT_TRUE(shows(r.file("dump-done.txt"), "Done with file"));
    EXPECT_EQ(files_left(r.dir), (names{"treescga.bak", "treescga.pic"}));
    EXPECT_EQ(r.file("treescga.bak"), r1 + r2);
    EXPECT_EQ(r.file("treescga.pic"), r1);
}

}  // namespace
