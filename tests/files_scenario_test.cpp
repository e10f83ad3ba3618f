// The file commands through the real program: File > Save, Load and Delete,
// the file selection list, the data path, the title picture and Run > Auto.
#include "editor_script.h"
#include "harness.h"
#include "layrun/config/layout_model.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

// ---------------------------------------------------------------- scripts

enum { FILE_DEFAULT, FILE_SAVE, FILE_LOAD, FILE_DELETE, FILE_PRINT, FILE_QUIT };
constexpr int FILE_MENU = 1, CREATE_MENU = 2, RUN_MENU = 3;

std::string save_as(const std::string& name) {
    return menu_item(FILE_MENU, FILE_SAVE) + "type " + name + "\nkey Enter\nkey Space\n";
}
const std::string quit = menu_item(FILE_MENU, FILE_QUIT);
// File > Default, then Path, the first of its list.
const std::string path_dialog = menu_item(FILE_MENU, FILE_DEFAULT) + "key Enter\n";

// A small layout: a loop corner, a straight, a labelled switch and a station.
std::string some_layout() {
    keyboard_walk lay;
    lay.lay(CELL_CURVE_ES, 4, 4).lay(CELL_STRAIGHT_H, 5, 4, 6, 4).lay(CELL_SWITCH_H_ES, 7, 4).key("Esc");
    keyboard_walk label;
    label.to_cell(7, 4).key("Space").key("c").key("Esc");
    keyboard_walk station;
    station.to_cell(10, 8).key("Space").key("Esc");
    return menu_item(CREATE_MENU, 0) + lay.script + menu_item(CREATE_MENU, 1) + label.script +
           menu_item(CREATE_MENU, 2) + station.script;
}

// Into the layout tool to dump the picture, and out again.
std::string dump_picture(const std::string& file) {
    return menu_item(CREATE_MENU, 0) + "dump " + file + "\nkey Esc\n";
}

run_result run(const std::string& script, const std::map<std::string, std::string>& files = {},
               const std::vector<std::string>& args = {}) {
    return run_layrun("key Space\n" + script, files, args);
}

// The drawing area (x 0..311) of a .pix dump: the status column shows what
// the tools last wrote there, which is not part of the picture.
std::string drawing_area(const std::string& pix) {
    std::string area;
    for (size_t row = 0; row + 321 <= pix.size(); row += 321) area += pix.substr(row, 312);
    return area;
}

// The drawing area of a .pix dump is all colour 0.
bool drawing_area_blank(const std::string& pix) {
    if (pix.size() != 200u * 321u) return false;
    for (size_t row = 0; row < pix.size(); row += 321)
        if (pix.find_first_not_of('0', row) < row + 312) return false;
    return true;
}

bool shows(const run_result& r, const std::string& dump, int row, const std::string& text) {
    return r.line(dump, row).find(text) != std::string::npos;
}

// ---------------------------------------------------------------- Save, Load, Delete

TEST(LayoutCommands, SavedLayoutComesBackAfterARestart) {
    auto first = run(some_layout() + dump_picture("before.pix") + save_as("abc.def") + quit);
    ASSERT_EQ(first.status, 0) << first.err;
    // The name ends at the dot; the extensions are upper case.
    const std::string lyt = first.file("abc.LYT"), scr = first.file("abc.SCR");
    EXPECT_EQ(lyt.size(), 1227u);
    EXPECT_EQ(scr.size(), 32129u);

    // Load it, look at it, and save it again: with "y" under the name it was
    // loaded by, and with "n" under a new one; the same bytes every time.
    std::string script = menu_item(FILE_MENU, FILE_LOAD) + "dump list.txt\nkey Enter\ndump loaded.txt\nkey Space\n" +
             dump_picture("after.pix") + menu_item(FILE_MENU, FILE_SAVE) + "dump again.txt\nkey y\nkey Space\n" +
             menu_item(FILE_MENU, FILE_SAVE) + "key n\ntype copy\nkey Enter\nkey Space\n" + quit;
    auto second = run(script, {{"abc.LYT", lyt}, {"abc.SCR", scr}});
    ASSERT_EQ(second.status, 0) << second.err;
    EXPECT_TRUE(shows(second, "list.txt", 0, "File Selection"));
    EXPECT_EQ(second.line("list.txt", 5).substr(0, 15), "ABC.LYT        ");
    EXPECT_TRUE(shows(second, "loaded.txt", 22, "File loaded successfully"));
    ASSERT_FALSE(drawing_area_blank(first.file("before.pix")));
    EXPECT_EQ(drawing_area(second.file("after.pix")), drawing_area(first.file("before.pix")));
    EXPECT_TRUE(shows(second, "again.txt", 5, "Use old layout file name ABC.LYT <y/n> ?"));
    EXPECT_EQ(second.file("abc.LYT"), lyt) << "saved again under its name, no second extension";
    EXPECT_EQ(second.file("abc.SCR"), scr);
    EXPECT_EQ(second.file("copy.LYT"), lyt);
    EXPECT_EQ(second.file("copy.SCR"), scr);
}

TEST(LayoutCommands, DeleteRemovesBothFilesOfTheChosenLayout) {
    auto r = run(menu_item(FILE_MENU, FILE_DELETE) + "key Right\nkey Enter\ndump deleted.txt\nkey Space\n" +
                     menu_item(FILE_MENU, FILE_DELETE) + "key Enter\ndump again.txt\nkey Space\n" + quit,
                 {{"AAA.LYT", "a"}, {"AAA.SCR", "a"}, {"BBB.LYT", "b"}, {"CCC.LYT", "c"}, {"CCC.SCR", "c"}});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(shows(r, "deleted.txt", 22, "Files Deleted"));
    // The list is sorted: Right chose BBB (which had no picture: no error),
    // then Enter the first, AAA.
    EXPECT_EQ(r.file("BBB.LYT"), "");
    EXPECT_EQ(r.file("AAA.LYT"), "");
    EXPECT_EQ(r.file("AAA.SCR"), "");
    EXPECT_EQ(r.file("CCC.LYT"), "c");
    EXPECT_EQ(r.file("CCC.SCR"), "c");
    EXPECT_TRUE(shows(r, "again.txt", 22, "Files Deleted"));
}

TEST(LayoutCommands, CancelsAndEmptyDirectories) {
    auto r = run(menu_item(FILE_MENU, FILE_LOAD) + "dump none.txt\nkey Space\n" + menu_item(FILE_MENU, FILE_SAVE) +
                 "key Enter\ndump again.txt\nkey Esc\n" + path_dialog + "dump path.txt\nkey Esc\n" +
                 quit);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(shows(r, "none.txt", 22, "No files found in path"));
    EXPECT_TRUE(shows(r, "again.txt", 6, "Enter filename(do NOT append .LYT) to save as : ")) << "Enter alone asks again";
    // The data path reads as before, only in lower case.
    EXPECT_EQ(r.cells("path.txt", 2, 38, 4), "b:  ");
    EXPECT_EQ(r.file("abc.LYT"), "");
}

// ---------------------------------------------------------------- the file list

std::map<std::string, std::string> layout_files(int n) {
    std::map<std::string, std::string> files;
    for (int i = 0; i < n; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "F%03d.LYT", i);
        files[name] = "x";
    }
    return files;
}

int attr_at(const run_result& r, const std::string& dump, int row, int col) {
    return std::stoi(r.line(dump, row).substr(col * 2, 2), nullptr, 16);
}

TEST(FileList, SeventyFiveFitOnePage) {
    auto r = run(menu_item(FILE_MENU, FILE_LOAD) + "dump list.txt\nkey 2\nkey 8\ndump still.txt\nkey Esc\n" + quit,
                 layout_files(75), {"--sound-log", "sound.log"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.line("list.txt", 1).substr(3, 3), "b:\\");
    EXPECT_EQ(r.line("list.txt", 5).substr(0, 30), "F000.LYT       F001.LYT       ");
    EXPECT_EQ(r.line("list.txt", 19).substr(60, 8), "F074.LYT");
    EXPECT_TRUE(shows(r, "list.txt", 22, "Use arrows to move, <Enter> to select, <ESC> to quit"));
    EXPECT_FALSE(shows(r, "list.txt", 23, "to page"));
    EXPECT_EQ(r.file("still.txt"), r.file("list.txt")) << "no paging with one page";
    EXPECT_EQ(r.file("sound.log").find("bell"), std::string::npos);
}

TEST(FileList, SeventySixMakeTwoPages) {
    auto r = run(menu_item(FILE_MENU, FILE_LOAD) + "dump one.txt\nkey 8\nkey 2\ndump two.txt\ndump two.attr\n"
                 "key Up\nkey Left\nkey Down\nkey Right\ndump moved.attr\nkey 2\nkey 8\ndump back.txt\nkey Esc\n" + quit,
                 layout_files(76), {"--sound-log", "sound.log"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(shows(r, "one.txt", 23, "Use <Shift><Up Arrow> and <Shift><Down Arrow> to page"));
    EXPECT_EQ(r.line("two.txt", 5).substr(0, 16), "F075.LYT        ");
    EXPECT_EQ(r.line("two.txt", 6).substr(0, 8), "        ");
    EXPECT_EQ(attr_at(r, "two.attr", 5, 0), 112);
    EXPECT_EQ(r.file("moved.attr"), r.file("two.attr")) << "every arrow stays on the only entry";
    EXPECT_EQ(r.line("back.txt", 5).substr(0, 8), "F000.LYT");
    // "8" on the first page and "2" on the last ring the bell.
    std::string log = r.file("sound.log");
    int bells = 0;
    for (size_t at = log.find("bell"); at != std::string::npos; at = log.find("bell", at + 1)) ++bells;
    EXPECT_EQ(bells, 2);
}

TEST(FileList, ArrowsWrapPastPlacesWithoutEntries) {
    // Seven files: row 0 holds five, row 1 two.
    auto r = run(menu_item(FILE_MENU, FILE_LOAD) + "key Down\nkey Right\nkey Right\ndump wrapped.attr\n"
                 "key Up\nkey Right\nkey Right\nkey Right\nkey Down\ndump stayed.attr\nkey Enter\nkey Space\n" + quit,
                 layout_files(7));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(attr_at(r, "wrapped.attr", 6, 0), 112) << "Right from the last of row 1 wraps to its column 0";
    EXPECT_EQ(attr_at(r, "stayed.attr", 5, 45), 112) << "Down from column 3 finds no row 1 entry: back to row 0";
}

TEST(FileList, CrowdedDirectoryIsSaidAndTheProgramGoesOn) {
    auto r = run(menu_item(FILE_MENU, FILE_LOAD) + "dump crowded.txt\nkey Space\n" + path_dialog +
                     "dump path.txt\nkey Esc\n" + quit,
                 layout_files(513));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(shows(r, "crowded.txt", 22, "too many project files in directory"));
    EXPECT_TRUE(shows(r, "crowded.txt", 23, "Any key to continue"));
    EXPECT_EQ(r.cells("path.txt", 2, 38, 4), "b:  ");
    auto full = run(menu_item(FILE_MENU, FILE_LOAD) + "dump list.txt\nkey Esc\n" + quit, layout_files(512));
    EXPECT_TRUE(shows(full, "list.txt", 0, "File Selection")) << "512 are listed";
}

// ---------------------------------------------------------------- the data path

TEST(DataPath, DialogKeepsOrReplacesThePath) {
    const struct {
        const char* answer;
        const char* shown_next;   // the old value the dialog shows the next time
    } cases[] = {
        {"type TRAINS\nkey Enter\ndump invalid.txt\nkey Space\nkey Esc\n", "B:"},   // refused; Esc keeps it
        {"type A:\\\nkey Enter\n", "A:"},
        {"key Enter\n", "B:"},   // Enter alone keeps the path
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        auto r = run(path_dialog + c.answer + path_dialog +
                     "dump path.txt\nkey Esc\n" + quit);
        ASSERT_EQ(r.status, 0) << r.err;
        std::string shown = r.cells("path.txt", 2, 38, 12);
        EXPECT_EQ(shown.substr(0, shown.find(' ')), c.shown_next);
        if (!r.file("invalid.txt").empty()) {
            EXPECT_TRUE(shows(r, "invalid.txt", 13, "Invalid pathname. Press any key to continue."));
        }
    }
}

// ---------------------------------------------------------------- the title

TEST(TitleFile, TitlePictureOfTheCurrentDirectoryGreets) {
    // A picture: the title of another run's layout.
    auto maker = run(some_layout() + save_as("title") + quit);
    ASSERT_EQ(maker.status, 0);
    const std::string picture = maker.file("title.SCR");
    for (int mode : {5, 13}) {
        SCOPED_TRACE(mode);
        const std::string ini = settings_bytes(static_cast<uint8_t>(mode), 0, 0, 4);
        auto shown = run_layrun("dump title.pix\nkey Space\n" + dump_picture("after.pix") + quit,
                                {{"layrun.ttl", picture}, {"layrun.ini", ini}});
        ASSERT_EQ(shown.status, 0) << shown.err;
        EXPECT_FALSE(drawing_area_blank(shown.file("title.pix"))) << "the title shows the picture";
        auto plain = run_layrun("key Space\n" + dump_picture("after.pix") + quit, {{"layrun.ini", ini}});
        EXPECT_EQ(shown.file("after.pix"), plain.file("after.pix")) << "and is not kept for the editor";
    }
    // Never from the data path: drive D holds a title, the current directory none.
    std::string elsewhere = scratch_dir() + "-d";
    std::string cmd = "mkdir -p '" + elsewhere + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    {
        FILE* f = std::fopen((elsewhere + "/layrun.ttl").c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(picture.data(), 1, picture.size(), f);
        std::fclose(f);
    }
    auto missing = run_layrun("dump title.pix\nkey Space\n" + quit,
                              {{"layrun.ini", settings_bytes(5, 0, 0, 4, "D:")}}, {"--drive", "D=" + elsewhere});
    ASSERT_EQ(missing.status, 0) << missing.err;
    EXPECT_TRUE(drawing_area_blank(missing.file("title.pix")));
    std::system(("rm -rf '" + elsewhere + "'").c_str());
}

// ---------------------------------------------------------------- Run > Auto

enum { AUTO_RECORD, AUTO_RUN_ONCE, AUTO_RUN_FOREVER, AUTO_SAVE, AUTO_LOAD, AUTO_DELETE, AUTO_MAIN_MENU };

std::string auto_item(int item) {
    std::string s;
    for (int i = 0; i < item; ++i) s += "key Down\n";
    s += "key Enter\n";
    return s;
}

// From the auto-run menu with the highlight on `from` to item `to`.
std::string auto_move(int from, int to) {
    std::string s;
    for (int i = from; i < to; ++i) s += "key Down\n";
    for (int i = to; i < from; ++i) s += "key Up\n";
    return s + "key Enter\n";
}

TEST(AutoCommands, MenuWithoutASequenceAndWithoutFiles) {
    auto r = run(menu_item(RUN_MENU, 1) + "dump menu.txt\ndump menu.attr\nkey Up\n" + auto_move(0, AUTO_RUN_ONCE) +
                     "dump nothing.txt\nkey Space\n" + auto_move(AUTO_RUN_ONCE, AUTO_LOAD) + "dump nofiles.txt\nkey Space\n" +
                     auto_move(AUTO_LOAD, AUTO_SAVE) + "type zero\nkey Enter\ndump saved.txt\nkey Space\n" +
                     auto_move(AUTO_SAVE, AUTO_MAIN_MENU) + quit,
                 {}, {"--sound-log", "sound.log"});
    ASSERT_EQ(r.status, 0) << r.err;
    const char* items[] = {" Record Sequence     ", " Run Current Sequence", " Run Sequence Forever",
                           " Save Sequence       ", " Load Sequence       ", " Delete Sequence     ",
                           " Main Menu           "};
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(r.cells("menu.txt", 8 + 2 * i, 27, 21), items[i]);
        EXPECT_EQ(attr_at(r, "menu.attr", 8 + 2 * i, 27), i == 0 ? 112 : 7);
    }
    EXPECT_TRUE(shows(r, "nothing.txt", 22, "No Sequence Loaded..."));
    EXPECT_TRUE(shows(r, "nofiles.txt", 22, "No files found in path"));
    EXPECT_TRUE(shows(r, "saved.txt", 22, "File saved successfully"));
    EXPECT_EQ(r.file("zero.ATO"), std::string(18089, '\0')) << "a sequence of nothing is still written";
}

TEST(AutoCommands, RecordedRunSavedLoadedAndReplayedAfterARestart) {
    // A straight track on row 12 and a train of two cars heading west.
    keyboard_walk lay;
    lay.lay(CELL_STRAIGHT_H, 10, 12, 11, 12, 12, 12, 13, 12, 14, 12, 15, 12, 16, 12, 17, 12, 18, 12, 19, 12, 20, 12)
        .key("Esc");
    keyboard_walk place;
    place.key("4").key("1").key("2").key("4").to_cell(20, 12).key("Space").key("7").key("Space");
    // Esc some ticks into the run ends it.
    const std::string record = auto_item(AUTO_RECORD) + place.script + "wait 300\nkey Esc\n";
    auto first = run(menu_item(CREATE_MENU, 0) + lay.script + save_as("track") + menu_item(RUN_MENU, 1) + record +
                     auto_move(AUTO_RECORD, AUTO_RUN_ONCE) + "key 4\nkey Space\nwait 300\ndump replay1.pix\nwait 2000\n" +
                     auto_move(AUTO_RUN_ONCE, AUTO_SAVE) + "type demo\nkey Enter\nkey Space\n" +
                     auto_move(AUTO_SAVE, AUTO_MAIN_MENU) + quit);
    ASSERT_EQ(first.status, 0) << first.err;
    const std::string ato = first.file("demo.ATO");
    ASSERT_EQ(ato.size(), 18089u);
    EXPECT_EQ(ato[0], 1) << "one train";

    auto second = run(menu_item(FILE_MENU, FILE_LOAD) + "key Enter\nkey Space\n" + menu_item(RUN_MENU, 1) +
                          auto_item(AUTO_LOAD) + "dump list.txt\nkey Enter\ndump loaded.txt\nkey Space\n" +
                          auto_move(AUTO_LOAD, AUTO_RUN_ONCE) + "key 4\nkey Space\nwait 300\ndump replay2.pix\nwait 2000\n" +
                          auto_move(AUTO_RUN_ONCE, AUTO_MAIN_MENU) + quit,
                      {{"demo.ATO", ato}, {"track.LYT", first.file("track.LYT")}, {"track.SCR", first.file("track.SCR")}});
    ASSERT_EQ(second.status, 0) << second.err;
    EXPECT_EQ(second.line("list.txt", 5).substr(0, 8), "DEMO.ATO");
    EXPECT_TRUE(shows(second, "loaded.txt", 22, "File loaded successfully"));
    ASSERT_FALSE(first.file("replay1.pix").empty());
    EXPECT_EQ(second.file("replay2.pix"), first.file("replay1.pix")) << "the replay after a restart runs alike";
}

TEST(AutoCommands, DamagedSequenceIsNotLoaded) {
    auto r = run(menu_item(RUN_MENU, 1) + auto_item(AUTO_LOAD) + "key Enter\ndump after.txt\n" +
                     auto_move(AUTO_LOAD, AUTO_RUN_ONCE) + "dump run.txt\nkey Space\n" +
                     auto_move(AUTO_RUN_ONCE, AUTO_MAIN_MENU) + quit,
                 {{"BAD.ATO", std::string(18088, '\1')}});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_FALSE(shows(r, "after.txt", 22, "File loaded successfully"));
    EXPECT_TRUE(shows(r, "run.txt", 22, "No Sequence Loaded...")) << "the refused file did not become the sequence";
}

TEST(AutoCommands, DeleteRemovesTheChosenSequence) {
    auto r = run(menu_item(RUN_MENU, 1) + auto_item(AUTO_DELETE) + "key Enter\ndump deleted.txt\nkey Space\n" +
                     auto_move(AUTO_DELETE, AUTO_LOAD) + "dump list.txt\nkey Esc\n" + auto_move(AUTO_LOAD, AUTO_MAIN_MENU) +
                     quit,
                 {{"ONE.ATO", "1"}, {"TWO.ATO", "2"}});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(shows(r, "deleted.txt", 22, "File Deleted"));
    EXPECT_EQ(r.file("ONE.ATO"), "");
    EXPECT_EQ(r.file("TWO.ATO"), "2");
    EXPECT_EQ(r.line("list.txt", 5).substr(0, 8), "TWO.ATO ");
}


// ---------------------------------------------------------------- paths and names that do not fit

constexpr int LIBRARY_MENU = 4;

std::string lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// A data path of `length` characters on C: (the current directory), of
// folders of eight characters and a shorter last one: C:\DEEPDIR0\DEEPDIR1...
std::string deep_path(int length) {
    std::string path = "C:";
    for (int i = 0; static_cast<int>(path.size()) + 9 <= length; ++i) path += "\\DEEPDIR" + std::to_string(i);
    const int rest = length - static_cast<int>(path.size());
    if (rest > 0) path += "\\" + std::string(static_cast<size_t>(rest - 1), 'E');
    return path;
}

// The host folder, below the run's folder, that a path on C: names.
std::string host_folder(const std::string& path) {
    std::string folder = path.substr(3);
    for (char& c : folder)
        if (c == '\\') c = '/';
    return folder;
}

// Every file command with a data path of 72 to 79 characters from
// layrun.ini: up to 73 the commands find, write and list files there; a
// longer path leaves no room for a list's pattern, so every command refuses
// it with its own message, writes nothing anywhere, and the settings stay as
// they were.
TEST(DataPath, EveryFileCommandTakesPathsOfEveryLength) {
    for (int length : {72, 73, 74, 79}) {
        const std::string path = deep_path(length);
        ASSERT_EQ(path.size(), static_cast<size_t>(length));
        SCOPED_TRACE(path);
        const bool fits = length <= 73;
        const std::string folder = host_folder(path);
        const std::string record = std::string(1, '\1') + std::string(512, '\x11');
        const std::map<std::string, std::string> files = {
            {"layrun.ini", settings_bytes(5, 0, 0, 4, path)},
            {folder + "/OLD.LYT", "old"},
            {folder + "/OLD.ATO", "old"},
            {folder + "/treescga.pic", record},
        };
        // A list is left with Esc; a message with a key.
        const std::string leave = fits ? "key Esc\n" : "key Space\n";
        const std::string script =
            menu_item(FILE_MENU, FILE_SAVE) + "type NEW\nkey Enter\ndump save.txt\nkey Space\n" +
            menu_item(FILE_MENU, FILE_LOAD) + "dump load.txt\n" + leave + menu_item(FILE_MENU, FILE_DELETE) +
            "dump delete.txt\n" + leave + menu_item(RUN_MENU, 1) + auto_item(AUTO_SAVE) +
            "type SEQ\nkey Enter\ndump seqsave.txt\n" + (fits ? "key Space\n" : "") + auto_move(AUTO_SAVE, AUTO_LOAD) +
            "dump seqload.txt\n" + leave + auto_move(AUTO_LOAD, AUTO_DELETE) + "dump seqdelete.txt\n" + leave +
            auto_move(AUTO_DELETE, AUTO_MAIN_MENU) + menu_item(LIBRARY_MENU, 0) + "dump library.txt\ndump library.pix\n" +
            (fits ? "key Esc\nkey Esc\n" : "key Space\n") + path_dialog + "key Enter\ndump path.txt\n" +
            (fits ? "" : "key Space\nkey Esc\n") + menu_item(FILE_MENU, FILE_DEFAULT) + "key Down 5\nkey Enter\n" +
            menu_item(CREATE_MENU, 0) + "dump layout.pix\nkey Esc\n" + quit;
        auto r = run(script, files);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(shows(r, "save.txt", 22, "File saved successfully"), fits);
        EXPECT_EQ(shows(r, "save.txt", 22, "Unable to process file"), !fits);
        EXPECT_EQ(shows(r, "seqsave.txt", 22, "File saved successfully"), fits);
        for (const char* list : {"load.txt", "delete.txt", "seqload.txt", "seqdelete.txt"}) {
            SCOPED_TRACE(list);
            EXPECT_EQ(shows(r, list, 0, "File Selection"), fits);
            EXPECT_EQ(shows(r, list, 22, "No files found in path"), !fits);
            if (fits) {
                EXPECT_EQ(r.line(list, 1).substr(3, path.size() + 2), lower(path) + "\\ ") << "the folder of the list";
            }
        }
        if (fits) {
            EXPECT_EQ(r.line("load.txt", 5).substr(0, 22), "NEW.LYT        OLD.LYT");
            EXPECT_EQ(r.line("seqload.txt", 5).substr(0, 22), "OLD.ATO        SEQ.ATO");
        }
        EXPECT_EQ(r.file("library.pix").empty(), !fits) << "the gallery is a graphics screen";
        EXPECT_EQ(shows(r, "library.txt", 12, "  Picture files not found!"), !fits);
        EXPECT_EQ(shows(r, "path.txt", 13, "Invalid pathname. Press any key to continue."), !fits);
        // The settings as they were (the path in lower case, as the lists
        // leave it), and the layout tool reaches its graphics screen.
        EXPECT_EQ(r.file("layrun.ini"), settings_bytes(5, 0, 0, 4, lower(path)));
        EXPECT_FALSE(r.file("layout.pix").empty());
        std::vector<std::string> made = {"NEW.LYT", "NEW.SCR", "OLD.ATO", "OLD.LYT", "SEQ.ATO", "treescga.pic"};
        if (!fits) made = {"OLD.ATO", "OLD.LYT", "treescga.pic"};
        EXPECT_EQ(host_names(r.dir + "/" + folder), made);
        for (const auto& name : host_names(r.dir))
            EXPECT_TRUE(name == "layrun.ini" || name == "DEEPDIR0" || name == "input.script" || name == "stderr.txt" ||
                        name.find('.') != std::string::npos)
                << "written beside the data path: " << name;
    }
}

// A data path with a dot in a folder's name: the extensions go on the typed
// name, so the pair is NAME.LYT and NAME.SCR in that folder, and Load
// finds it there.
TEST(LayoutCommands, DottedDataPathKeepsThePairInItsFolder) {
    auto r = run(save_as("A") + menu_item(FILE_MENU, FILE_LOAD) + "dump list.txt\nkey Enter\ndump loaded.txt\nkey Space\n" +
                     quit,
                 {{"layrun.ini", settings_bytes(5, 0, 0, 4, "C:\\LAY.1")}, {"LAY.1/x", "x"}, {"LAY.SCR", "not a layout's"}});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.file("LAY.1/A.LYT").size(), 1227u);
    EXPECT_EQ(r.file("LAY.1/A.SCR").size(), 32129u);
    EXPECT_EQ(r.file("LAY.SCR"), "not a layout's");
    EXPECT_EQ(host_names(r.dir + "/LAY.1"), (std::vector<std::string>{"A.LYT", "A.SCR", "x"}));
    EXPECT_EQ(r.line("list.txt", 5).substr(0, 8), "A.LYT   ");
    EXPECT_TRUE(shows(r, "loaded.txt", 22, "File loaded successfully"));
}

// Every name typed at File > Save is either refused ("Unable to process
// file", nothing written) or saved as a pair that File > Load lists and
// loads again.
TEST(LayoutCommands, SavedNamesAreNamesTheListShows) {
    const struct {
        const char* typed;   // the keys, as a script's lines
        const char* saved;   // the pair's name, nullptr for refused
    } cases[] = {
        {"type A+B\n", nullptr},   {"type MY RR\n", nullptr}, {"type A*B\n", nullptr}, {"type <>|\n", nullptr},
        {"type .\n", nullptr},     {"type sub\\B\n", nullptr}, {"type A:B\n", nullptr}, {"type A/B\n", nullptr},
        {"type A\nkey #1\ntype B\n", nullptr},                 {"type A\nkey #255\ntype B\n", nullptr},
        {"type abc.def\n", "abc"}, {"type 12345678\n", "12345678"}, {"type A_B-1\n", "A_B-1"}, {"type #1{x}\n", "#1{x}"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        const std::string load = c.saved ? "key Enter\ndump loaded.txt\nkey Space\n" : "key Space\n";
        auto r = run(menu_item(FILE_MENU, FILE_SAVE) + c.typed + "key Enter\ndump save.txt\nkey Space\n" +
                         menu_item(FILE_MENU, FILE_LOAD) + "dump load.txt\n" + load + quit,
                     {{"sub/x", "a folder the name could lead into"}});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(host_names(r.dir + "/sub"), std::vector<std::string>{"x"});
        if (!c.saved) {
            EXPECT_TRUE(shows(r, "save.txt", 22, "Unable to process file"));
            EXPECT_TRUE(shows(r, "load.txt", 22, "No files found in path"));
            for (const auto& name : host_names(r.dir))
                EXPECT_TRUE(name.find(".LYT") == std::string::npos && name.find(".SCR") == std::string::npos) << name;
            continue;
        }
        EXPECT_TRUE(shows(r, "save.txt", 22, "File saved successfully"));
        EXPECT_EQ(r.file(std::string(c.saved) + ".LYT").size(), 1227u);
        EXPECT_EQ(r.file(std::string(c.saved) + ".SCR").size(), 32129u);
        std::string listed = c.saved;
        for (char& ch : listed)
            if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
        EXPECT_EQ(r.line("load.txt", 5).substr(0, listed.size() + 4), listed + ".LYT");
        EXPECT_TRUE(shows(r, "loaded.txt", 22, "File loaded successfully"));
    }
}

// Save Sequence with a name that no list could show saves nothing and says
// no success; a good name is listed by Load Sequence.
TEST(AutoCommands, SavedNamesAreNamesTheListShows) {
    const struct {
        const char* name;
        bool saved;
    } cases[] = {{"MY RR", false}, {"A.B", false}, {"A*B", false}, {"sub\\B", false}, {"SEQ1", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = run(menu_item(RUN_MENU, 1) + auto_item(AUTO_SAVE) + "type " + c.name + "\nkey Enter\ndump save.txt\n" +
                         (c.saved ? "key Space\n" : "") + auto_move(AUTO_SAVE, AUTO_LOAD) + "dump load.txt\n" +
                         (c.saved ? "key Esc\n" : "key Space\n") + auto_move(AUTO_LOAD, AUTO_MAIN_MENU) + quit,
                     {{"sub/x", "a folder the name could lead into"}});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(shows(r, "save.txt", 22, "File saved successfully"), c.saved);
        EXPECT_EQ(shows(r, "load.txt", 22, "No files found in path"), !c.saved);
        EXPECT_EQ(host_names(r.dir + "/sub"), std::vector<std::string>{"x"});
        if (c.saved) {
            EXPECT_EQ(r.file("SEQ1.ATO").size(), 18089u);
            EXPECT_EQ(r.line("load.txt", 5).substr(0, 8), "SEQ1.ATO");
        }
    }
}

}  // namespace
