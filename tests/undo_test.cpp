// Undo and redo in the layout editor, run in this process on scripted input:
// each kind of action taken back and done again in its tool, in a later visit
// and from the menu bar, compared byte for byte with the screen before and
// after it and with the picture buffers and the layout model; the bell when
// there is nothing to take back; the bound of the history, the cut at a load,
// and the memory it holds.
#include "editor_script.h"
#include "g2/g2.h"
#include "harness.h"
#include "layrun/config/layout_model.h"
#include "layrun/config/settings.h"
#include "layrun/editor/editor.h"
#include "layrun/editor/erase.h"
#include "layrun/editor/library.h"
#include "layrun/editor/paint.h"
#include "layrun/editor/undo.h"
#include "layrun/files/layout_file.h"
#include "layrun/pointer/pointer.h"
#include "layrun/screen/screen.h"
#include "layrun/shell/startup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// A test library: picture k a filled square of colour k + 1 with a hole, so
// that a stamp shows which picture it was and keeps some of what was there.
std::string square_library() {
    std::string lib;
    for (int k = 0; k < 16; ++k) {
        lib += static_cast<char>(1);
        for (int i = 0; i < 512; ++i) {
            const int x = (2 * i) / 32, y = (2 * i) % 32;
            const int c = (x > 10 && x < 20 && y > 10 && y < 20) ? 0 : (k + 1) & 15;
            lib += static_cast<char>((c << 4) | c);
        }
    }
    return lib;
}

void start(const std::string& script, int mode, int pointing = 0, const std::vector<std::string>& args = {}) {
    release_plane_buffers();
    const std::string lib = square_library();
    start_machine(script,
                  {{"layrun.ini", settings_bytes(static_cast<uint8_t>(mode), static_cast<uint8_t>(pointing), 0, 4)},
                   {"TREESCGA.PIC", lib},
                   {"TREESEGA.PIC", lib}},
                  args);
    load_settings();
}

// The picture as kept (screen_image, and the EGA planes) and the model, as
// one string of bytes.
std::string layout_bytes() {
    std::string s(reinterpret_cast<const char*>(layout.screen_image), sizeof layout.screen_image);
    for (auto* p : plane_buffers)
        if (p) s.append(reinterpret_cast<const char*>(p), PLANE_BUFFER_BYTES);
    s.append(reinterpret_cast<const char*>(layout.track_grid), sizeof layout.track_grid);
    s.append(reinterpret_cast<const char*>(layout.switch_pos), sizeof layout.switch_pos);
    s.append(reinterpret_cast<const char*>(layout.label_pos), sizeof layout.label_pos);
    s.append(layout.layout_name, sizeof layout.layout_name);
    return s;
}

// Where two strings of bytes first differ, or "" when they are the same.
std::string first_difference(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return "sizes " + std::to_string(a.size()) + " and " + std::to_string(b.size());
    const auto at = std::mismatch(a.begin(), a.end(), b.begin());
    return at.first == a.end() ? "" : "byte " + std::to_string(at.first - a.begin());
}

void trees() { library_tool(0); }

struct tool_visit {
    void (*tool)();
    std::string script;
};

// One action: the visits before it that make what it works on, then its own
// visit: `opening` (the tool's questions, or the gallery's choice) and
// `approach` (the cursor to where it acts, drawing nothing), the action, and
// `back` (the cursor back to where the action began).
struct undo_case {
    const char* what;
    std::vector<tool_visit> before;
    void (*tool)();
    std::string opening, approach, action, back;
    std::string later_visit = "key #26\nkey Esc\n";   // the next visit: the undo, and out
    int bells = 0;   // that the action rings
    bool blinks = false;
};

std::string laid(keyboard_walk w) { return w.key("Esc").script; }

std::vector<undo_case> keyboard_cases() {
    keyboard_walk straight;
    straight.pick_piece(CELL_STRAIGHT_H);
    keyboard_walk track;   // switches at (8, 5) and (14, 5), one at (20, 8) hemmed in by track, a straight at (22, 12)
    track.lay(CELL_SWITCH_H_ES, 8, 5, 14, 5)
        .lay(CELL_STRAIGHT_H, 19, 7, 20, 7, 21, 7, 19, 8, 21, 8, 19, 9, 20, 9, 21, 9, 22, 12)
        .lay(CELL_SWITCH_H_WS, 20, 8);
    keyboard_walk label;
    label.to_cell(8, 5);
    keyboard_walk labelled;   // a labelled a at (8, 5)
    labelled.to_cell(8, 5).key("Space").key("a");
    keyboard_walk relabel;
    relabel.to_cell(14, 5);
    keyboard_walk hemmed;
    hemmed.to_cell(20, 8);
    keyboard_walk erase_piece;
    erase_piece.to_cell(22, 12);
    const std::string filled = "key Space\nkey Esc\n";   // Color Fill of the whole empty picture in colour 1
    const std::string stroke = "key Space\nkey Right 5\nkey Down 3\nkey Space\nkey Esc\n";
    return {
        {"a piece laid", {}, layout_tool, "", straight.script, "key Space\n", ""},
        {"a piece erased", {{layout_tool, laid(track)}}, layout_tool, "", erase_piece.script, "key Space\n", ""},
        {"a switch labelled", {{layout_tool, laid(track)}}, label_tool, "", label.script, "key Space\nkey a\n", ""},
        {"a label moved to another switch",
         {{layout_tool, laid(track)}, {label_tool, labelled.key("Esc").script}},
         label_tool, "", relabel.script, "key Space\nkey a\n", ""},
        {"a label placed by hand, after two beeps", {{layout_tool, laid(track)}}, label_tool, "", hemmed.script,
         "key Space\nkey b\nkey Right 3\nkey Up 2\nkey Space\n", "key Left 3\nkey Down 2\n", "key #26\nkey Esc\n", 2},
        {"a station", {}, station_tool, "", "key r\n", "key Space\n", "", "key #26\nkey Esc\n", 0, true},
        {"a station reaching into the status column", {}, station_tool, "", "key Right 20\nkey Up 4\n",
         "key Space\n", "", "key #26\nkey Esc\n", 0, true},
        {"a painted stroke", {}, paint_tool, "", "key Left 30\nkey c\n",
         "key Space\nkey Right 20\nkey 2\nkey 3\nkey Left 4\nkey Space\n", "key Left 24\nkey Up 16\n"},
        {"a stroke into the status column", {}, paint_tool, "", "key 6 17\nkey Right 4\nkey n\n",
         "key Space\nkey Right 10\nkey Down 6\nkey Left 8\nkey Space\n", "key Up 6\n"},
        {"a line from the last point", {{paint_tool, stroke}}, paint_tool, "", "key Up 20\nkey Left 30\nkey h\n",
         "key -\n", ""},
        {"a box cleared", {{fill_tool, filled}}, paint_tool, "", "key Left 40\n",
         "key @\nkey Right 30\nkey Down 12\nkey @\n", "key Left 30\nkey Up 12\n"},
        {"a fill", {{layout_tool, laid(track)}}, fill_tool, "", "key Up\n", "key Space\n", ""},
        {"a drawn caption", {}, text_tool, "key b\nkey h\nkey d\n", "", "key Space\ntype Ab1\nkey Enter\n",
         "key Left 24\n"},
        {"a caption by exclusive-or over track", {{layout_tool, laid(track)}}, text_tool,
         "key s\nkey v\nkey x\n", "key 9\nkey 8\n", "key Space\ntype xy\nkey Esc\n", "key Down 10\n"},
        // The next visit takes it back in the gallery.
        {"a picture stamped", {}, trees, "", "key Space\nkey Left 50\n", "key Space\n", "",
         "key #26\nkey Esc\nkey Esc\n"},
    };
}

// Each action in its visit: the screen after Ctrl+Z is the screen before the
// action and after Ctrl+Y the one after it (the Stations tool's preview
// blinks, so its screens are not compared at a moment); the picture kept and
// the model, byte for byte, after the undo and redo in the visit as after
// the action alone, after Ctrl+Z in the next visit of the tool as before the
// action, and so after redo and undo from the menu bar.
void check_undo_case(const undo_case& c, int mode, int pointing) {
    std::string prelude;
    for (const auto& v : c.before) prelude += v.script;
    const std::string visit = c.opening + c.approach + "dump before.pix\n" + c.action + c.back + "dump after.pix\n";

    start(prelude + visit + "key Esc\n", mode, pointing);
    for (const auto& v : c.before) run_command(v.tool);
    const std::string kept_before = layout_bytes();
    const int steps_before = undo_steps();
    run_command(c.tool);
    const std::string action_alone = layout_bytes();
    ASSERT_NE(kept_before, action_alone) << "the action changed the layout";
    EXPECT_EQ(undo_steps(), steps_before + 1) << "one step for the action";

    // The waits let a command with the mouse pass its pause against bounce.
    start(prelude + visit + "key #26\nwait 200\ndump undone.pix\nkey #25\nwait 200\ndump redone.pix\nkey Esc\n" +
              c.opening + c.later_visit,
          mode, pointing, {"--sound-log", "sound.log"});
    for (const auto& v : c.before) run_command(v.tool);
    run_command(c.tool);
    EXPECT_EQ(first_difference(layout_bytes(), action_alone), "") << "undone and redone in the visit";
    if (!c.blinks) {
        const std::string before = read_scratch_file("before.pix"), after = read_scratch_file("after.pix");
        ASSERT_EQ(before.size(), 200u * 321u);
        EXPECT_NE(before, after);
        EXPECT_EQ(first_difference(read_scratch_file("undone.pix"), before), "") << "undone in the visit";
        EXPECT_EQ(first_difference(read_scratch_file("redone.pix"), after), "") << "redone in the visit";
    }
    run_command(c.tool);
    EXPECT_EQ(first_difference(layout_bytes(), kept_before), "") << "undone in the next visit";
    undo_command(KEY_REDO, PICTURE_STORED);
    EXPECT_EQ(first_difference(layout_bytes(), action_alone), "") << "redone from the menu bar";
    undo_command(KEY_UNDO, PICTURE_STORED);
    EXPECT_EQ(first_difference(layout_bytes(), kept_before), "") << "undone from the menu bar";
    EXPECT_EQ(bells_in(read_scratch_file("sound.log")), c.bells) << "nothing refused";
}

struct UndoActions : ::testing::TestWithParam<int> {};

TEST_P(UndoActions, EachActionUndoneAndRedoneExactly) {
    for (const auto& c : keyboard_cases()) {
        SCOPED_TRACE(c.what);
        check_undo_case(c, GetParam(), 0);
    }
}

TEST_P(UndoActions, EachActionWithTheMouseUndoneAndRedoneExactly) {
    mouse_walk piece;   // the straight from the palette, laid at (10, 10)
    piece.click_at(316, 14).wait(50);
    mouse_walk lay;
    lay.click_cell(10, 10).wait(50);
    mouse_walk stroke;   // pen down at (40, 40), dragged to (90, 70), pen up
    stroke.click_at(40, 40).wait(200);
    stroke.script += "mouse at 60 50\nwait 50\nmouse at 90 70\nwait 50\n";
    stroke.click_at(90, 70).wait(200);
    mouse_walk choose;   // slot 9 chosen in the gallery
    choose.click_at(140, 110).wait(50);
    choose.script += "mouse at 60 150\nwait 50\n";
    mouse_walk stamp;
    stamp.click_at(60, 150).wait(50);
    const undo_case cases[] = {
        {"a piece laid", {}, layout_tool, "", piece.script, lay.script, ""},
        {"a painted stroke", {}, paint_tool, "", "mouse at 40 40\nwait 50\n", stroke.script, "mouse at 40 40\nwait 50\n"},
        {"a station", {}, station_tool, "", "mouse at 100 60\nwait 50\n", "mouse click left\nwait 50\n", "",
         "key #26\nkey Esc\n", 0, true},
        {"a picture stamped", {}, trees, "", choose.script, stamp.script, "", "key #26\nkey Esc\nkey Esc\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        check_undo_case(c, GetParam(), 1);
    }
}

INSTANTIATE_TEST_SUITE_P(BothModes, UndoActions, ::testing::Values(5, 13),
                         [](const ::testing::TestParamInfo<int>& p) { return p.param == 5 ? "CGA" : "EGA"; });

// ---------------------------------------------------------------- the history

// `count` straights laid in cells of their own, row by row from (0, 0).
std::string many_pieces(int count) {
    keyboard_walk w;
    w.pick_piece(CELL_STRAIGHT_H);
    for (int i = 0; i < count; ++i) w.to_cell(i % 38, i / 38).key("Space");
    return w.script;
}

TEST(UndoHistory, KeepsTheLastTwoHundredSteps) {
    // 205 pieces, then Ctrl+Z 205 times: the last 200 go, the first 5 stay,
    // and the 5 presses too many ring; then Ctrl+Y 200 times brings all back.
    std::string script = many_pieces(205) + "key Esc\n";
    script += "key #26 205\nkey Esc\n";
    script += "key #25 200\nkey Esc\n";
    start(script, 5, 0, {"--sound-log", "sound.log"});
    run_command(layout_tool);
    const std::string all_laid = layout_bytes();
    EXPECT_EQ(undo_steps(), UNDO_STEPS);
    run_command(layout_tool);
    EXPECT_EQ(undo_steps(), 0);
    EXPECT_EQ(redo_steps(), UNDO_STEPS);
    EXPECT_EQ(bells_in(read_scratch_file("sound.log")), 5);
    int laid = 0;
    for (uint8_t code : layout.track_grid) laid += code == CELL_STRAIGHT_H;
    EXPECT_EQ(laid, 5);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(grid_cell(i, 0), CELL_STRAIGHT_H) << "the oldest pieces stay";
    run_command(layout_tool);
    EXPECT_EQ(first_difference(layout_bytes(), all_laid), "");
    EXPECT_EQ(redo_steps(), 0);
}

TEST(UndoHistory, BellWhenThereIsNothingToUndoOrRedo) {
    keyboard_walk a, b;
    a.pick_piece(CELL_CURVE_NE).key("Space");
    b.to_cell(10, 10).key("Space");
    const struct {
        const char* what;
        std::string keys;   // in the layout tool
        int bells;
    } cases[] = {
        {"undo on a new layout", "key #26\n", 1},
        {"redo on a new layout", "key #25\n", 1},
        {"one undo too many", a.script + "key #26\nkey #26\n", 1},
        {"one redo too many", a.script + "key #26\nkey #25\nkey #25\n", 1},
        {"a new action drops what was undone", a.script + "key #26\n" + b.script + "key #25\n", 1},
        {"a redo after undos", a.script + b.script + "key #26\nkey #26\nkey #25\nkey #25\n", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        start(c.keys + "key Esc\n", 13, 0, {"--sound-log", "sound.log"});
        run_command(layout_tool);
        EXPECT_EQ(bells_in(read_scratch_file("sound.log")), c.bells);
    }
}

// A step holds what changed: a track piece a few bytes; the picture whole,
// at most its size. So 200 steps that each change every byte of the
// picture, the grid, the tables and the name (in EGA, the larger picture)
// hold less than 8 MB, and they still come back exactly.
TEST(UndoHistory, MemoryStaysSmall) {
    start(many_pieces(1) + "key Esc\n", 13);
    const size_t empty = undo_memory_bytes();
    run_command(layout_tool);
    EXPECT_LT(undo_memory_bytes() - empty, 100u) << "one piece";

    uint32_t random = 23;
    const auto scramble = [&random](uint8_t* bytes, size_t count) {
        for (size_t i = 0; i < count; ++i) {
            random = random * 1664525u + 1013904223u;
            bytes[i] = static_cast<uint8_t>(random >> 24);
        }
    };
    undo_forget();
    const std::string first = layout_bytes();
    for (int i = 0; i < UNDO_STEPS; ++i) {
        undo_begin(PICTURE_STORED);
        scramble(layout.screen_image, 32000);
        build_planes();
        scramble(layout.track_grid, sizeof layout.track_grid);
        scramble(&layout.switch_pos[0][0], sizeof layout.switch_pos);
        scramble(&layout.label_pos[0][0], sizeof layout.label_pos);
        scramble(reinterpret_cast<uint8_t*>(layout.layout_name), sizeof layout.layout_name);
        undo_end();
    }
    const std::string last = layout_bytes();
    EXPECT_EQ(undo_steps(), UNDO_STEPS);
    EXPECT_LT(undo_memory_bytes(), 8u * 1024 * 1024);
    for (int i = 0; i < UNDO_STEPS; ++i) undo_command(KEY_UNDO, PICTURE_STORED);
    EXPECT_EQ(first_difference(layout_bytes(), first), "");
    for (int i = 0; i < UNDO_STEPS; ++i) undo_command(KEY_REDO, PICTURE_STORED);
    EXPECT_EQ(first_difference(layout_bytes(), last), "");
}

// Changes every `period`-th byte of the picture: runs of one byte apart, or
// joined over the unchanged bytes between them. Either costs no more than
// the picture, its status column once more (whose bytes keep both sides) and
// two run heads a row.
TEST(UndoHistory, ScatteredChangesCostNoMoreThanThePicture) {
    for (int period : {2, 4, 5, 6, 9}) {
        SCOPED_TRACE(period);
        start("", 13);
        const size_t empty = undo_memory_bytes();
        const std::string first = layout_bytes();
        undo_begin(PICTURE_STORED);
        for (int i = 0; i < 32000; i += period) layout.screen_image[i] ^= 0x11;
        undo_end();
        EXPECT_LE(undo_memory_bytes() - empty, 32000u + 200u * 4u + 200u * 2u * 4u);
        undo_command(KEY_UNDO, PICTURE_STORED);
        EXPECT_EQ(first_difference(layout_bytes(), first), "");
    }
}

// Whether the layout counts as changed since it was saved or loaded: an undo
// back to where it was saved, loaded or erased makes it unchanged again, and
// anywhere else changed.
TEST(UndoHistory, TheLayoutIsUnchangedWhereItWasSavedOrLoaded) {
    keyboard_walk one, two;
    one.pick_piece(CELL_STRAIGHT_V).key("Space").key("Esc");
    two.pick_piece(CELL_CURVE_ES).to_cell(3, 3).key("Space").key("Esc");
    const std::string save = "type PLAN\nkey Enter\nkey Space\n";
    const std::string load = "key Enter\nkey Space\n";
    start(one.script + save + two.script + load + two.script, 5);
    run_command(layout_tool);
    EXPECT_TRUE(layout_changed());
    run_command(file_save);
    ASSERT_FALSE(layout_changed());
    run_command(layout_tool);
    EXPECT_TRUE(layout_changed());
    undo_command(KEY_UNDO, PICTURE_STORED);
    EXPECT_FALSE(layout_changed()) << "back where it was saved";
    undo_command(KEY_UNDO, PICTURE_STORED);
    EXPECT_TRUE(layout_changed()) << "before the save";
    undo_command(KEY_REDO, PICTURE_STORED);
    EXPECT_FALSE(layout_changed()) << "saved again";
    undo_command(KEY_REDO, PICTURE_STORED);
    EXPECT_TRUE(layout_changed());

    run_command(file_load);
    ASSERT_FALSE(layout_changed());
    EXPECT_EQ(undo_steps() + redo_steps(), 2) << "the history is let go at the next look";
    run_command(layout_tool);
    EXPECT_EQ(undo_steps(), 1) << "only the step after the load";
    undo_command(KEY_UNDO, PICTURE_STORED);
    EXPECT_FALSE(layout_changed()) << "back where it was loaded";
    EXPECT_EQ(grid_cell(22, 12), CELL_STRAIGHT_V);
    EXPECT_EQ(grid_cell(3, 3), CELL_EMPTY);
    undo_command(KEY_UNDO, PICTURE_STORED);
    EXPECT_FALSE(layout_changed());
    EXPECT_EQ(grid_cell(22, 12), CELL_STRAIGHT_V) << "nothing before the load comes back";
}

TEST(UndoHistory, AnEraseStartsItAfreshAndIsUndoneWithTheLayoutName) {
    keyboard_walk one, two;
    one.pick_piece(CELL_STRAIGHT_V).key("Space").key("Esc");
    two.pick_piece(CELL_CURVE_ES).to_cell(3, 3).key("Space").key("Esc");
    start(one.script + "type PLAN\nkey Enter\nkey Space\n" + two.script + "key y\n", 13);
    run_command(layout_tool);
    run_command(file_save);
    run_command(layout_tool);
    const std::string drawn = layout_bytes();
    run_command(erase_command);
    EXPECT_TRUE(layout_model_cleared());
    EXPECT_STREQ(layout.layout_name, "");
    EXPECT_FALSE(layout_changed());
    EXPECT_EQ(undo_steps(), 1);
    undo_command(KEY_UNDO, PICTURE_STORED);
    EXPECT_EQ(first_difference(layout_bytes(), drawn), "");
    EXPECT_STREQ(layout.layout_name, "PLAN");
    EXPECT_TRUE(layout_changed()) << "what came back was changed since the save";
    EXPECT_EQ(undo_steps(), 0) << "nothing before the erase";
    undo_command(KEY_REDO, PICTURE_STORED);
    EXPECT_TRUE(layout_model_cleared());
    EXPECT_FALSE(layout_changed()) << "erased again";
}

// The Layout tool's visit that lays a switch at (8, 5), then the label
// tool's that labels it a, leaving its prompt in the status column.
std::string switch_labelled_a() {
    keyboard_walk track;
    track.lay(CELL_SWITCH_H_ES, 8, 5).key("Esc");
    keyboard_walk label;
    label.to_cell(8, 5).key("Space").key("a").key("Esc");
    return track.script + label.script;
}

// A label's prompt stays in the status column of the picture; a tool whose
// panel stands there, undoing the label, leaves its panel as it is and blanks
// the column on leaving as ever, and a redo outside it brings the prompt back.
TEST(UndoHistory, AToolsPanelInTheStatusColumnStaysItsOwn) {
    for (int mode : {5, 13}) {
        SCOPED_TRACE(mode);
        start(switch_labelled_a() + "dump panel.pix\nkey #26\ndump undone.pix\nkey Esc\n", mode);
        run_command(layout_tool);
        const std::string unlabelled = layout_bytes();
        run_command(label_tool);
        const std::string labelled = layout_bytes();
        run_command(layout_tool);
        const std::string panel = read_scratch_file("panel.pix"), undone = read_scratch_file("undone.pix");
        ASSERT_EQ(panel.size(), 200u * 321u);
        ASSERT_EQ(undone.size(), panel.size());
        for (int y = 1; y < 200; ++y)
            EXPECT_EQ(undone.substr(321 * y + 312, 8), panel.substr(321 * y + 312, 8)) << "the palette, row " << y;
        EXPECT_NE(undone.substr(312, 8), panel.substr(312, 8)) << "the prompt's top row is the picture's";
        std::string label_cell_before, label_cell_after;   // (9, 6), where the letter went
        for (int y = 48; y < 56; ++y) {
            label_cell_before += panel.substr(321 * y + 72, 8);
            label_cell_after += undone.substr(321 * y + 72, 8);
        }
        EXPECT_NE(label_cell_before, label_cell_after);
        EXPECT_EQ(label_cell_after, std::string(64, '0'));
        EXPECT_EQ(first_difference(layout_bytes(), unlabelled), "");
        undo_command(KEY_REDO, PICTURE_STORED);
        EXPECT_EQ(first_difference(layout_bytes(), labelled), "");
    }
}

// The label's prompt, blanked by the next tool as it leaves, is no longer the
// label step's: an undo of both steps and a redo of both in the menu bar
// give back the picture as it was after the second, the column blank.
TEST(UndoHistory, ARedoGivesBackThePictureAsItWasAfterEachStep) {
    for (int mode : {5, 13}) {
        SCOPED_TRACE(mode);
        keyboard_walk stamp;
        stamp.lay(CELL_STRAIGHT_H, 22, 12).key("Esc");
        start(switch_labelled_a() + stamp.script, mode);
        run_command(layout_tool);
        run_command(label_tool);
        run_command(layout_tool);
        const std::string stamped = layout_bytes();
        for (int key : {KEY_UNDO, KEY_UNDO, KEY_REDO, KEY_REDO}) undo_command(key, PICTURE_STORED);
        EXPECT_EQ(first_difference(layout_bytes(), stamped), "");
        for (int key : {KEY_UNDO, KEY_UNDO}) undo_command(key, PICTURE_STORED);
        EXPECT_EQ(grid_cell(8, 5), CELL_SWITCH_H_ES) << "the label and the stamp taken back";
        EXPECT_EQ(layout.switch_pos[0][0], LETTER_UNUSED);
        EXPECT_EQ(grid_cell(22, 12), CELL_EMPTY);
    }
}

// ---------------------------------------------------------------- keys that keep their meaning

TEST(UndoKeys, KeepTheirMeaningWhereTheyHaveOne) {
    keyboard_walk track;
    track.lay(CELL_SWITCH_H_ES, 8, 5).key("Esc");
    keyboard_walk label;   // Ctrl+Z and Ctrl+Y while the letter is asked for are passed over
    label.to_cell(8, 5).key("Space").key("#26").key("#25").key("a").key("Esc");
    start(track.script + label.script +
              // The text tool's first question takes any key but S for Big;
              // in a caption the keys are no characters.
              "key #26\ndump question.txt\nkey h\nkey d\nkey Space\ntype a\nkey #26\nkey #25\ntype b\nkey Enter\nkey Esc\n"
              // An Erase answered with Ctrl+Z is not done.
              "key #26\n",
          5);
    run_command(layout_tool);
    run_command(label_tool);
    EXPECT_EQ(layout.label_pos[0][0], 9) << "a labelled";
    const int steps = undo_steps();
    run_command(text_tool);
    const std::string question = read_scratch_file("question.txt");
    ASSERT_EQ(question.size(), 25u * 81u);
    EXPECT_EQ(question.substr(9 * 81 + 22, 37), "Use Big or Small characters <B/S> ? B");
    EXPECT_EQ(undo_steps(), steps + 1) << "one caption";
    EXPECT_EQ(cursor_x, 164 + 16) << "two characters typed";
    run_command(erase_command);
    EXPECT_EQ(grid_cell(8, 5), CELL_SWITCH_H_ES) << "not erased";
    EXPECT_EQ(undo_steps(), steps + 1);
}

TEST(UndoKeys, RingWhileALabelWaitsForItsCell) {
    keyboard_walk track;   // a switch at (20, 8) hemmed in by track
    track.lay(CELL_STRAIGHT_H, 19, 7, 20, 7, 21, 7, 19, 8, 21, 8, 19, 9, 20, 9, 21, 9).lay(CELL_SWITCH_H_WS, 20, 8);
    keyboard_walk label;
    label.to_cell(20, 8).key("Space").key("b").key("#26").key("Esc").key("#26").key("Esc");
    start(track.script + "key Esc\n" + label.script, 5, 0, {"--sound-log", "sound.log"});
    run_command(layout_tool);
    const int steps = undo_steps();
    run_command(label_tool);
    EXPECT_EQ(bells_in(read_scratch_file("sound.log")), 3) << "two beeps for the cell, one for the undo";
    EXPECT_FALSE(letter_in_use(1));
    EXPECT_EQ(undo_steps(), steps - 1) << "after Esc the undo takes back the last piece";
    EXPECT_EQ(grid_cell(20, 8), CELL_EMPTY);
}

// With the pen down, Ctrl+Z takes back the stroke so far; the pen stays
// down and paints a stroke of its own from there.
TEST(UndoKeys, PaintWithThePenDown) {
    for (int mode : {5, 13}) {
        SCOPED_TRACE(mode);
        start("key Space\nkey Right 10\nkey #26\nkey Down 5\nkey Space\nkey Esc\n", mode);
        run_command(paint_tool);
        EXPECT_EQ(undo_steps(), 1);
        EXPECT_EQ(redo_steps(), 0) << "the second stroke dropped the first";
        setmode(display_mode);
        restore_display(layout.screen_image);
        std::string lit;
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 320; ++x)
                if (pixel(x, y)) lit += std::to_string(x) + "," + std::to_string(y) + " ";
        EXPECT_EQ(lit, "174,100 174,101 174,102 174,103 174,104 ");
    }
}

}  // namespace
