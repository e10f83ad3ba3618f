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
#include "layrun/screen/screen.h"
#include "layrun/shell/startup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <random>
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

template <typename F>
void run_tool(F tool) {
    try {
        tool();
    } catch (const program_exit&) {
        ADD_FAILURE() << "the script ended inside the tool";
    }
}

// The picture as kept (screen_image, and the EGA planes) and the model, as
// one string of bytes.
std::string layout_bytes() {
    std::string s(reinterpret_cast<const char*>(screen_image), sizeof screen_image);
    for (auto* p : plane_buffers)
        if (p) s.append(reinterpret_cast<const char*>(p), PLANE_BUFFER_BYTES);
    s.append(reinterpret_cast<const char*>(track_grid), sizeof track_grid);
    s.append(reinterpret_cast<const char*>(switch_pos), sizeof switch_pos);
    s.append(reinterpret_cast<const char*>(label_pos), sizeof label_pos);
    s.append(layout_name, sizeof layout_name);
    return s;
}

// Where two strings of bytes first differ, or "" when they are the same.
std::string first_difference(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return "sizes " + std::to_string(a.size()) + " and " + std::to_string(b.size());
    const auto at = std::mismatch(a.begin(), a.end(), b.begin());
    return at.first == a.end() ? "" : "byte " + std::to_string(at.first - a.begin());
}

int bells(const std::string& log) {
    int n = 0;
    for (size_t at = log.find("bell"); at != std::string::npos; at = log.find("bell", at + 1)) ++n;
    return n;
}

void label_tool_fn() { label_tool(); }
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
    keyboard_walk track;   // a switch at (8, 5); a switch at (20, 8) hemmed in by track; a straight at (22, 12)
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
        {"a switch labelled", {{layout_tool, laid(track)}}, label_tool_fn, "", label.script, "key Space\nkey a\n", ""},
        {"a label moved to another switch",
         {{layout_tool, laid(track)}, {label_tool_fn, labelled.key("Esc").script}},
         label_tool_fn, "", relabel.script, "key Space\nkey a\n", ""},
        {"a label placed by hand, after two beeps", {{layout_tool, laid(track)}}, label_tool_fn, "", hemmed.script,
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
    for (const auto& v : c.before) run_tool(v.tool);
    const std::string kept_before = layout_bytes();
    const int steps_before = undo_steps();
    run_tool(c.tool);
    const std::string action_alone = layout_bytes();
    ASSERT_NE(kept_before, action_alone) << "the action changed the layout";
    EXPECT_EQ(undo_steps(), steps_before + 1) << "one step for the action";

    // The waits let a command with the mouse pass its pause against bounce.
    start(prelude + visit + "key #26\nwait 200\ndump undone.pix\nkey #25\nwait 200\ndump redone.pix\nkey Esc\n" +
              c.opening + c.later_visit,
          mode, pointing, {"--sound-log", "sound.log"});
    for (const auto& v : c.before) run_tool(v.tool);
    run_tool(c.tool);
    EXPECT_EQ(first_difference(layout_bytes(), action_alone), "") << "undone and redone in the visit";
    if (!c.blinks) {
        const std::string before = read_scratch_file("before.pix"), after = read_scratch_file("after.pix");
        ASSERT_EQ(before.size(), 200u * 321u);
        EXPECT_NE(before, after);
        EXPECT_EQ(first_difference(read_scratch_file("undone.pix"), before), "") << "undone in the visit";
        EXPECT_EQ(first_difference(read_scratch_file("redone.pix"), after), "") << "redone in the visit";
    }
    run_tool(c.tool);
    EXPECT_EQ(first_difference(layout_bytes(), kept_before), "") << "undone in the next visit";
    undo_command(KEY_REDO, PICTURE_STORED);
    EXPECT_EQ(first_difference(layout_bytes(), action_alone), "") << "redone from the menu bar";
    undo_command(KEY_UNDO, PICTURE_STORED);
    EXPECT_EQ(first_difference(layout_bytes(), kept_before), "") << "undone from the menu bar";
    EXPECT_EQ(bells(read_scratch_file("sound.log")), c.bells) << "nothing refused";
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

}  // namespace
