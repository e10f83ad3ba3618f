// The Create tools, run in this process on scripted input: the picture, the
// grid and the switch tables they leave behind.
#include "editor_script.h"
#include "g2/g2.h"
#include "harness.h"
#include "layrun/config/layout_model.h"
#include "layrun/config/settings.h"
#include "layrun/editor/editor.h"
#include "layrun/editor/erase.h"
#include "layrun/pointer/pointer.h"
#include "layrun/screen/fonts.h"
#include "layrun/screen/screen.h"
#include "layrun/screen/text.h"
#include "layrun/screen/track_pieces.h"
#include "layrun/shell/startup.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// A fresh layrun state on the headless machine with `script` as input.
void start_editor(const std::string& script, int mode = 5, int pointing = 0,
                  const std::vector<std::string>& args = {}) {
    // The mode and pointing device reach layrun through a layrun.ini in the machine's folder.
    // start_machine has to come first, because load_settings reads what it put there.
    start_machine(script, {{"layrun.ini", settings_bytes(static_cast<uint8_t>(mode), static_cast<uint8_t>(pointing), 0, 4)}},
                  args);
    load_settings();
}

// Puts the saved layout picture on the screen, as the next tool would.
void show_picture() {
    // The tools leave the screen in text mode 3, so the graphics mode must be set again before the
    // saved picture is restored and its pixels are read.
    setmode(display_mode);
    restore_display(layout.screen_image);
}

// True when cell (col, row) of the screen shows `bitmap`: set bits in `fg`, clear bits in `bg`.
bool cell_shows(int col, int row, const uint8_t* bitmap, int fg, int bg = 0) {
    // Bit 0x80 is the leftmost pixel of a row: for k = 2 the mask is 0x20 and the pixel is 8 * col
    // + 2. Both colours are compared exactly, so a dot in the wrong colour fails as surely as a
    // missing one.
    for (int r = 0; r < 8; ++r)
        for (int k = 0; k < 8; ++k)
            if (pixel(8 * col + k, 8 * row + r) != ((bitmap[r] & (0x80 >> k)) ? fg : bg)) return false;
    return true;
}

// Compares with a bitmap that has no bits set, so all 64 pixels must have the background colour 0.
bool cell_blank(int col, int row) {
    static const uint8_t none[8] = {0};
    return cell_shows(col, row, none, 0);
}

// Counts the pixels that are not colour 0 in x 312 to 319, where the tools draw their palette or
// messages. Zero means that nothing of these got into the saved picture.
int lit_in_column_39() {
    int n = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 312; x < 320; ++x) n += pixel(x, y) != 0;
    return n;
}

std::string letter(char c) { return std::string("key ") + c + "\n"; }

// ---------------------------------------------------------------- layout tool

struct LayoutTool : ::testing::TestWithParam<int> {};

// Runs once per display mode. Each lay() goes through the palette, which puts the cursor back at
// (180, 99), so a piece does not depend on where the one before it was stamped. The grid is
// checked by code and the picture by the pattern with the same number.
TEST_P(LayoutTool, StampsPieceAndCodeTogether) {
    keyboard_walk w;
    w.lay(CELL_STRAIGHT_H, 5, 5, 6, 5).lay(CELL_CURVE_WS, 7, 5).lay(CELL_SWITCH_V_NE, 7, 6).key("Esc");
    start_editor(w.script, GetParam());
    layout_tool();
    EXPECT_EQ(getmode(), 3);
    EXPECT_EQ(grid_cell(5, 5), CELL_STRAIGHT_H);
    EXPECT_EQ(grid_cell(6, 5), CELL_STRAIGHT_H);
    EXPECT_EQ(grid_cell(7, 5), CELL_CURVE_WS);
    EXPECT_EQ(grid_cell(7, 6), CELL_SWITCH_V_NE);
    EXPECT_EQ(grid_cell(8, 5), CELL_EMPTY);
    show_picture();
    EXPECT_TRUE(cell_shows(5, 5, piece_patterns[1], 1));
    EXPECT_TRUE(cell_shows(7, 5, piece_patterns[4], 1));
    EXPECT_TRUE(cell_shows(7, 6, piece_patterns[15], 1));
    EXPECT_EQ(lit_in_column_39(), 0);  // the palette was blanked before the picture was saved
}

// Both visits read one script: the first stops at its Esc and the second goes on from there. The
// second walk is a new keyboard_walk because each visit starts with the cursor at (164, 99) again.
TEST_P(LayoutTool, StampWithoutChoosingClearsTheCell) {
    keyboard_walk w;
    w.lay(CELL_CROSSING, 3, 3).key("Esc");
    keyboard_walk again;
    again.to_cell(3, 3).key("Space").key("Esc");
    start_editor(w.script + again.script, GetParam());
    layout_tool();
    show_picture();
    // An assertion, since finding the cell blank later proves a clearing only if the piece was
    // there before.
    ASSERT_TRUE(cell_shows(3, 3, piece_patterns[3], 1));
    layout_tool();  // a new start: the current piece is code 0 again
    EXPECT_EQ(grid_cell(3, 3), CELL_EMPTY);
    show_picture();
    EXPECT_TRUE(cell_blank(3, 3));
}

TEST_P(LayoutTool, PictureSurvivesLeavingAndTheStatusColumnIsRedrawn) {
    keyboard_walk w;
    w.lay(CELL_REVERSE, 1, 1).key("Esc");
    start_editor(w.script + "dump inside.pix\nkey Esc\n", GetParam());
    layout_tool();
    layout_tool();
    std::string pix = read_scratch_file("inside.pix");
    // The dump has one character per pixel and a line end after every 320, so pixel (x, y) is at y
    // * 321 + x. Offset 9 * 321 + 9 is pixel (9, 9), inside cell (1, 1).
    ASSERT_EQ(pix.size(), 200u * 321u);
    // Inside the second visit: the stamped block and the palette's outlines in colour 2.
    EXPECT_EQ(pix.substr(9 * 321 + 9, 6), "111111");
    EXPECT_EQ(pix.substr(1 * 321 + 312, 8), "22222222");
    show_picture();
    EXPECT_TRUE(cell_shows(1, 1, piece_patterns[16], 1));
}

// The parameter is the display mode number itself, and the lambda only turns it into a readable
// test name.
INSTANTIATE_TEST_SUITE_P(BothModes, LayoutTool, ::testing::Values(5, 13),
                         [](const ::testing::TestParamInfo<int>& p) { return p.param == 5 ? "CGA" : "EGA"; });

TEST(LayoutPalette, EntryAndExit) {
    // From row 12 (y 99) Right at x 308 lands on entry 9; Up stops at entry 0,
    // Down at entry 16; Left, Home and End go back to (180, 99).
    std::string s = "key Right 18\nkey Right\nkey Space\nkey Left\nkey Space\n";       // entry 9 at (22, 12)
    // Entering at entry 9, twenty Ups run into entry 0 and one Down gives entry 1. Home returns to
    // x 180, and Left takes the cursor to x 172, which is column 21.
    s += "key Right 16\nkey Right\nkey Up 20\nkey Down\nkey Space\nkey Home\nkey Left\nkey Space\n";  // 1 at (21, 12)
    // From x 172, 17 steps of 8 reach x 308, and PgDn enters the palette as Right does. The way
    // out does not depend on the row of entry: End still gives y 99, and Down then makes it 107,
    // row 13.
    s += "key Down 30\nkey Right 17\nkey PgDn\nkey Down 20\nkey Space\nkey End\nkey Down\nkey Space\n";  // 16 at (22, 13)
    s += "key Esc\n";
    start_editor(s);
    layout_tool();
    EXPECT_EQ(grid_cell(22, 12), CELL_SWITCH_H_ES);
    EXPECT_EQ(grid_cell(21, 12), CELL_STRAIGHT_H);
    EXPECT_EQ(grid_cell(22, 13), CELL_REVERSE);
}

// The entry is y / 10, at most 16. Row 12 is y 99 and gives 9, row 13 is y 107 and gives 10, and
// row 24 is y 195, where 19 is cut to 16. Each case then stamps at (22, 12), where leaving the
// palette puts the cursor.
TEST(LayoutPalette, EntryNearestBelowTheCursorAndNeverPastSixteen) {
    struct {
        int row;
        int want;
    } cases[] = {{0, 0}, {12, 9}, {13, 10}, {20, 16}, {24, 16}};
    for (const auto& c : cases) {
        keyboard_walk w;
        w.to_cell(38, c.row).key("Right").key("Space").key("Left").key("Space").key("Esc");
        start_editor(w.script);
        layout_tool();
        EXPECT_EQ(grid_cell(22, 12), c.want) << "row " << c.row;
    }
}

TEST(LayoutPalette, KeyboardNeverReachesColumn39) {
    // Every way right from column 38 leads into the palette, where Space selects
    // instead of stamping.
    keyboard_walk w;
    // From x 180, sixteen steps end at x 308, so the first Space stamps at (38, 12). The later
    // Spaces come after Right, PgUp or PgDn from column 38 and so only select, which is why
    // exactly one cell is filled at the end.
    w.pick_piece(CELL_STRAIGHT_H).key("Right", 16).key("Space").key("Right").key("Space").key("Left");
    w.key("Right", 16).key("PgUp").key("Space").key("Left").key("Down", 13).key("Right", 16).key("PgDn");
    w.key("Space").key("Esc");
    start_editor(w.script);
    layout_tool();
    for (int row = 0; row < 25; ++row) EXPECT_EQ(grid_cell(39, row), CELL_EMPTY) << row;
    int laid = 0;
    for (uint8_t b : layout.track_grid) laid += b != CELL_EMPTY;
    EXPECT_EQ(laid, 1);
    EXPECT_EQ(grid_cell(38, 12), CELL_STRAIGHT_H);
}

// The palette takes y / 10 as the entry here too: y 24 is entry 2, while y 175 would be 17 and
// lies past the last one, 16. Since that click selects nothing, the next cell still gets the
// straight piece chosen before.
TEST(LayoutMouse, ClicksPickAndStampAndTheRightButtonLeaves) {
    mouse_walk m;
    m.click_at(316, 24);             // entry 2, straight north-south
    m.click_cell(4, 4);
    m.key("Up").key("8");            // keys that would move the cursor do nothing with the mouse
    m.click_at(316, 175);            // below the last entry: selects nothing
    m.click_cell(5, 4);
    m.click_at(100, 100, "right");
    start_editor(m.script, 5, 1);
    layout_tool();
    EXPECT_EQ(getmode(), 3);
    EXPECT_EQ(grid_cell(4, 4), CELL_STRAIGHT_V);
    EXPECT_EQ(grid_cell(5, 4), CELL_STRAIGHT_V);
    show_picture();
    EXPECT_TRUE(cell_shows(4, 4, piece_patterns[2], 1));
}

// The click at y 14 picks entry 1. The button then goes down at (40, 40), cell (5, 5), and the
// moves to x 48, 56 and 64 stamp columns 6, 7 and 8 with no further click. Column 9 shows that
// nothing is stamped beyond the last position.
TEST(LayoutMouse, HoldingTheButtonStampsAlongThePath) {
    std::string s = "mouse at 316 14\nmouse click left\nmouse at 40 40\nmouse down left\n"
                    "mouse at 48 40\nmouse at 56 40\nmouse at 64 40\nmouse up left\nmouse click right\n";
    start_editor(s, 5, 1);
    layout_tool();
    for (int col = 5; col <= 8; ++col) EXPECT_EQ(grid_cell(col, 5), CELL_STRAIGHT_H) << col;
    EXPECT_EQ(grid_cell(9, 5), CELL_EMPTY);
}

// ---------------------------------------------------------------- labels

// Lays switches (and other pieces) with the layout tool first.
std::string with_track(keyboard_walk w) { return w.key("Esc").script; }

// The preferred place for a label is one column right and one row down from its switch. The letter
// is typed as a capital, yet it lands in the slot of the small letter and is drawn as one.
TEST(LabelTool, LabelGoesToTheLowerRightNeighbour) {
    keyboard_walk lay;
    lay.lay(CELL_SWITCH_H_ES, 10, 10);
    keyboard_walk lab;
    lab.to_cell(10, 10).key("Space").key("Q").key("Esc");
    start_editor(with_track(lay) + lab.script);
    layout_tool();
    label_tool();
    int q = 'q' - 'a';
    EXPECT_EQ(layout.switch_pos[q][0], 10);
    EXPECT_EQ(layout.switch_pos[q][1], 10);
    EXPECT_EQ(layout.label_pos[q][0], 11);
    EXPECT_EQ(layout.label_pos[q][1], 11);
    show_picture();
    // The font starts at the space, code 32, with 8 bytes per character, so 'q' (113) begins at
    // byte 648.
    EXPECT_TRUE(cell_shows(11, 11, small_font + ('q' - 32) * 8, 3));
    EXPECT_TRUE(cell_shows(10, 10, piece_patterns[9], 1));
}

// The first labelling finds (11, 11) taken by track and settles for (11, 10). Once the track is
// cleared, giving the switch the same letter again must choose the better cell and leave nothing
// at the old one.
TEST(LabelTool, RelabellingMovesTheLabelToTheBestFreeNeighbour) {
    keyboard_walk lay;
    lay.lay(CELL_SWITCH_H_ES, 10, 10).lay(CELL_STRAIGHT_H, 11, 11);
    keyboard_walk lab;
    lab.to_cell(10, 10).key("Space").key("a").key("Esc");
    keyboard_walk unlay;
    unlay.to_cell(11, 11).key("Space").key("Esc");  // code 0 clears (11, 11)
    keyboard_walk relab;
    relab.to_cell(10, 10).key("Space").key("a").key("Esc");
    // The four tool calls below read this one script in turn, each up to its own Esc, so the parts
    // must be joined in the order of the calls.
    start_editor(with_track(lay) + lab.script + unlay.script + relab.script);
    layout_tool();
    label_tool();
    EXPECT_EQ(layout.label_pos[0][0], 11);
    EXPECT_EQ(layout.label_pos[0][1], 10);
    layout_tool();
    label_tool();
    EXPECT_EQ(layout.label_pos[0][0], 11);
    EXPECT_EQ(layout.label_pos[0][1], 11);
    show_picture();
    EXPECT_TRUE(cell_blank(11, 10));  // the old glyph was blanked
    EXPECT_TRUE(cell_shows(11, 11, small_font + ('a' - 32) * 8, 3));
}

// A letter has one slot, so giving 'c' to the switch at (20, 5) takes it from the one at (5, 5).
// The first label stood at (6, 6), and its glyph must go from the picture as well.
TEST(LabelTool, LetterOfAnotherSwitchMovesOver) {
    keyboard_walk lay;
    lay.lay(CELL_SWITCH_H_WS, 5, 5, 20, 5);
    keyboard_walk lab;
    lab.to_cell(5, 5).key("Space").key("c").to_cell(20, 5).key("Space").key("c").key("Esc");
    start_editor(with_track(lay) + lab.script);
    layout_tool();
    label_tool();
    int c = 2;
    EXPECT_EQ(layout.switch_pos[c][0], 20);
    EXPECT_EQ(layout.label_pos[c][0], 21);
    EXPECT_EQ(layout.label_pos[c][1], 6);
    show_picture();
    EXPECT_TRUE(cell_blank(6, 6));
}

TEST(LabelTool, LabelsOfOtherSwitchesAreNotFree) {
    // Two switches side by side: the second may not take the first one's label cell.
    keyboard_walk lay;
    // The second switch stands on the lower-right neighbour of the first, which forces label 'a'
    // to the cell on the right. Label 'b' finds its own first choice, (7, 7), free.
    lay.lay(CELL_SWITCH_H_WS, 5, 5, 6, 6);
    keyboard_walk lab;
    lab.to_cell(5, 5).key("Space").key("a");    // label at (6, 6)? taken by track: goes to (6, 5)
    lab.to_cell(6, 6).key("Space").key("b").key("Esc");
    start_editor(with_track(lay) + lab.script);
    layout_tool();
    label_tool();
    EXPECT_EQ(layout.label_pos[0][0], 6);
    EXPECT_EQ(layout.label_pos[0][1], 5);
    EXPECT_EQ(layout.label_pos[1][0], 7);
    EXPECT_EQ(layout.label_pos[1][1], 7);
}

TEST(LabelTool, NoFreeNeighbourAsksForAHandMarkedCell) {
    // A switch in column 38 hemmed in by track: column 39 never takes a label.
    keyboard_walk lay;
    // Track fills the three neighbours in column 37 and the ones above and below. The remaining
    // three are in column 39, so the switch has no cell left for a label.
    lay.lay(CELL_STRAIGHT_V, 37, 4, 37, 5, 37, 6, 38, 4, 38, 6).lay(CELL_SWITCH_V_WS, 38, 5);
    keyboard_walk lab;
    lab.to_cell(38, 5).key("Space").key("d");
    // The steps are counted from (38, 5), so this also relies on the prompt leaving the cursor
    // where it was. Here Space marks the label's cell instead of asking for a switch.
    lab.to_cell(30, 10).key("Space").key("Esc");
    start_editor(with_track(lay) + lab.script + "dump prompt.pix\n", 5, 0, {"--sound-log", "sound.log"});
    layout_tool();
    label_tool();
    EXPECT_EQ(layout.switch_pos[3][0], 38);
    EXPECT_EQ(layout.switch_pos[3][1], 5);
    EXPECT_EQ(layout.label_pos[3][0], 30);
    EXPECT_EQ(layout.label_pos[3][1], 10);
    std::string log = read_scratch_file("sound.log");
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 2) << log;  // two bells
}

// The first Esc only drops the letter, and the tool goes on running. The log has one line per
// bell: two for the letter that found no place and one for the Space on a cell without a switch,
// which makes three.
TEST(LabelTool, EscCancelsAWaitingLetterThenLeaves) {
    keyboard_walk lay;
    lay.lay(CELL_STRAIGHT_V, 37, 4, 37, 5, 37, 6, 38, 4, 38, 6).lay(CELL_SWITCH_V_WS, 38, 5);
    keyboard_walk lab;
    lab.to_cell(38, 5).key("Space").key("d").key("Esc");
    lab.to_cell(30, 10).key("Space");   // no letter waits now: not a switch, one bell
    lab.key("Esc");
    start_editor(with_track(lay) + lab.script, 5, 0, {"--sound-log", "sound.log"});
    layout_tool();
    label_tool();
    EXPECT_FALSE(letter_in_use(3));
    EXPECT_EQ(getmode(), 3);
    std::string log = read_scratch_file("sound.log");
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 3) << log;
}

TEST(LabelTool, MouseClickLabelsASwitch) {
    keyboard_walk lay;
    lay.lay(CELL_SWITCH_H_NE, 10, 10);
    start_editor(with_track(lay));
    layout_tool();
    pointing_device = 1;
    // Only the input is replaced here: the switch laid by keyboard is still in the layout when
    // label_tool runs with the mouse. Pixel (83, 85) lies in cell (10, 10), since 83 / 8 and 85 /
    // 8 are both 10.
    start_machine("mouse at 83 85\nmouse click left\nkey z\nmouse click right\n");
    pointing_device = 1;
    label_tool();
    EXPECT_EQ(layout.switch_pos[25][0], 10);
    EXPECT_EQ(layout.label_pos[25][0], 11);
    EXPECT_EQ(layout.label_pos[25][1], 11);
}

// ---------------------------------------------------------------- stations

struct station_case {
    // The cursor's cell and the number of presses of the turning key, then whether a freight cell
    // is expected in the grid and where. mark_col and mark_row count only when marked is true.
    int col, row, turns;
    bool marked;
    int mark_col, mark_row;
};

// The freight cell lies right of, above, left of or below the cursor's cell for 0 to 3 turns, and
// a fourth turn brings back the first orientation. It is not marked in row 0 or column 39: (20, 1)
// turned once would need row 0, and (38, 5) unturned would need column 39.
TEST(StationTool, OrientationsAndEdges) {
    const station_case cases[] = {
        {10, 10, 0, true, 11, 10}, {20, 2, 1, true, 20, 1},  {20, 1, 1, false, 0, 0},
        {10, 10, 2, true, 9, 10},  {10, 10, 3, true, 10, 11}, {38, 5, 0, false, 0, 0},
        {10, 10, 4, true, 11, 10},
    };
    for (const auto& c : cases) {
        keyboard_walk w;
        // key() writes nothing for a count of 0, so the cases without turns have no turning key in
        // their script.
        w.key("r", c.turns).to_cell(c.col, c.row).key("Space").key("Esc");
        start_editor(w.script);
        station_tool();
        int marks = 0;
        for (uint8_t b : layout.track_grid) marks += b == CELL_STATION;
        EXPECT_EQ(marks, c.marked ? 1 : 0) << c.col << "," << c.row << " turns " << c.turns;
        if (c.marked) {
            EXPECT_EQ(grid_cell(c.mark_col, c.mark_row), CELL_STATION);
        }
    }
}

TEST(StationTool, PictureOfOrientationZeroAndThePartialStationAtTheEdge) {
    static const uint8_t cells[6][8] = {
        {0xFF, 0x91, 0x91, 0x91, 0x91, 0x91, 0x91, 0x91}, {0x00, 0x76, 0x76, 0x00, 0x76, 0x06, 0x76, 0x00},
        {0xFF, 0x89, 0x89, 0x89, 0x89, 0x89, 0x89, 0x89}, {0x91, 0x92, 0x94, 0x98, 0x9F, 0xA0, 0xC0, 0xFF},
        {0xFF, 0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0xFF}, {0x89, 0x49, 0x29, 0x19, 0xF9, 0x05, 0x03, 0xFF},
    };
    keyboard_walk w;
    // The station is three cells wide and two high, numbered row by row. At column 38 its third
    // column falls off the screen, so only cells 0, 1, 3 and 4 can be seen, and the last checks
    // below take 0 and 4 of them.
    w.to_cell(10, 10).key("Space").to_cell(38, 5).key("Space").key("Esc");
    start_editor(w.script);
    station_tool();
    show_picture();
    for (int i = 0; i < 6; ++i) EXPECT_TRUE(cell_shows(10 + i % 3, 10 + i / 3, cells[i], 3)) << i;
    EXPECT_TRUE(cell_shows(38, 5, cells[0], 3));
    EXPECT_TRUE(cell_shows(39, 6, cells[4], 3));
}

// A turn moves the cells around the cursor's cell and also turns the drawing inside each, so the
// expected bitmap goes through rotate_pattern first.
TEST(StationTool, RotatedPictureIsTheQuarterTurn) {
    keyboard_walk w;
    w.key("R").to_cell(10, 10).key("Space").key("Esc");
    start_editor(w.script);
    station_tool();
    show_picture();
    uint8_t cell1[8] = {0x00, 0x76, 0x76, 0x00, 0x76, 0x06, 0x76, 0x00};
    rotate_pattern(cell1);
    EXPECT_TRUE(cell_shows(10, 9, cell1, 3));  // orientation 1: cell 1 above the cursor's cell
}

// The station covers (10, 10) to (12, 11), but only its freight cell at (11, 10) writes a code to
// the grid. The switch there is replaced, while the straight pieces on both sides keep their
// codes.
TEST(StationTool, OverASwitchOnlyTheFreightCellChanges) {
    keyboard_walk lay;
    lay.lay(CELL_STRAIGHT_H, 10, 10, 12, 10).lay(CELL_SWITCH_H_WS, 11, 10);
    keyboard_walk st;
    st.to_cell(10, 10).key("Space").key("Esc");
    start_editor(with_track(lay) + st.script);
    layout_tool();
    station_tool();
    EXPECT_EQ(grid_cell(10, 10), CELL_STRAIGHT_H);
    EXPECT_EQ(grid_cell(11, 10), CELL_STATION);
    EXPECT_EQ(grid_cell(12, 10), CELL_STRAIGHT_H);
}

TEST(StationTool, PreviewBlinksAndIsNeverLeftBehind) {
    // Dumps taken while the tool waits: some show the preview (colour 2), some not.
    std::string s = "key Right 4\n";
    // The waits between the dumps spread them over the blinking, so that some fall in its visible
    // part and some in its hidden part.
    for (int i = 0; i < 12; ++i) s += "dump blink" + std::to_string(i) + ".pix\nwait 7\n";
    s += "key Esc\n";
    start_editor(s);
    station_tool();
    int with_preview = 0;
    for (int i = 0; i < 12; ++i) {
        std::string pix = read_scratch_file("blink" + std::to_string(i) + ".pix");
        // A dump holds each pixel's colour as a digit, and on this empty layout only the preview
        // is drawn in colour 2, so one '2' anywhere is enough.
        with_preview += pix.find('2') != std::string::npos;
    }
    EXPECT_GT(with_preview, 0);
    EXPECT_LT(with_preview, 12);
    show_picture();
    // Space was never pressed, so neither the saved picture nor the grid may hold a trace of the
    // station.
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) ASSERT_EQ(pixel(x, y), 0) << x << "," << y;
    for (uint8_t b : layout.track_grid) ASSERT_EQ(b, CELL_EMPTY);
}

TEST(StationTool, MouseClickPlacesAndRightClickLeaves) {
    // Pixel (84, 83) is in cell (10, 10), so the unturned station marks (11, 10).
    start_editor("wait 100\nmouse at 84 83\nwait 100\nmouse click left\nwait 100\nkey Left\nmouse click right\n",
                 13, 1);
    station_tool();
    EXPECT_EQ(grid_cell(11, 10), CELL_STATION);
    EXPECT_EQ(getmode(), 3);
    show_picture();
    EXPECT_EQ(pixel(80, 80), 3);  // top-left corner of cell 0 at (10, 10)
}

// ---------------------------------------------------------------- text

TEST(TextTool, BigHorizontalTextStopsAtTheRightEdge) {
    // The three keys answer the tool's questions: big, horizontal, draw. The digit keys then move
    // by 8 and the arrows by 1, so x goes from 164 to 12 and on to 10.
    std::string s = "key b\nkey h\nkey d\n";
    s += "key 4 19\nkey Left 2\nkey Space\n";          // x 10
    s += "type " + std::string(37, 'H') + "\n";          // the 37th stops the typing
    s += "type mno\nkey Esc\n";                         // not typed: commands that do nothing
    start_editor(s);
    text_tool();
    // x 311 is the last pixel before the status column, which starts at 312.
    EXPECT_EQ(cursor_x, 311);
    show_picture();
    const uint8_t* h = big_font + ('H' - 32) * 8;
    for (int i = 0; i < 37; ++i) {
        // A character is centred on the cursor: it covers x - 4 to x + 3, and y 96 to 103 around
        // the cursor's y 99.
        int x = 10 + 8 * i;
        for (int r = 0; r < 8; ++r)
            for (int k = 0; k < 8; ++k)
                if (x - 4 + k < 312) {
                    ASSERT_EQ(pixel(x - 4 + k, 96 + r), (h[r] & (0x80 >> k)) ? 1 : 0) << i;
                }
    }
}

// Vertical text climbs the screen, so the cursor is first taken to the bottom. More letters are
// typed than fit, and the cursor must end at 0 without going past it.
TEST(TextTool, SmallVerticalTextStopsAtTheTop) {
    std::string s = "key s\nkey v\nkey d\nkey 2 13\nkey Space\n";   // y 99 + 104 = 203: clamped to 199
    s += "type " + std::string(40, 'g') + "\nkey Esc\n";
    start_editor(s);
    text_tool();
    EXPECT_EQ(cursor_y, 0);
}

TEST(TextTool, BackspaceInDrawAndExclusiveOrModes) {
    for (bool xor_mode : {false, true}) {
        std::string s = std::string("key b\nkey h\n") + (xor_mode ? "key x\n" : "key d\n");
        s += "key Space\ntype A\nkey Backspace\nkey Enter\nkey Esc\n";
        start_editor(s);
        // In mode 5 a byte holds four pixels of two bits, so 0xAA makes every pixel colour 2. This
        // must come after start_editor, which sets up a fresh state.
        std::memset(layout.screen_image, 0xAA, 16384);
        text_tool();
        show_picture();
        bool all_two = true, cell_black = true;
        for (int y = 96; y < 104; ++y)
            for (int x = 160; x < 168; ++x) {
                // Exclusive-or drawing undoes itself when repeated, so Backspace brings the
                // background back. In draw mode the character's cell is left black. Pixel (100,
                // 50), far from the text, must stay colour 2 in both.
                all_two = all_two && pixel(x, y) == 2;
                cell_black = cell_black && pixel(x, y) == 0;
            }
        EXPECT_EQ(all_two, xor_mode);
        EXPECT_EQ(cell_black, !xor_mode);
        EXPECT_EQ(pixel(100, 50), 2);
    }
}

// The first question is answered and Esc is pressed at the second. The tool must go back to text
// mode with both questions still on the screen and the answer 'b' shown as a capital.
TEST(TextTool, EscAtTheSecondQuestionReturnsAtOnce) {
    start_editor("key b\nkey Esc\ndump after.txt\nkey Esc\n");
    text_tool();
    EXPECT_EQ(getmode(), 3);
    EXPECT_NE(text_row(9).find("Use Big or Small characters <B/S> ?"), std::string::npos);
    EXPECT_EQ(text_row(9)[58], 'B');
    EXPECT_NE(text_row(11).find("Use Vertical or Horizontal"), std::string::npos);
}

TEST(TextTool, ColourChosenFromTheSwatches) {
    // Twelve presses of 8 and sixteen of Down take y from 99 to 3 and then to 19. Space in the
    // status column picks a colour, while the Space after moving left starts the typing.
    std::string s = "key b\nkey h\nkey d\nkey 6 19\nkey Right 4\nkey 8 12\nkey Down 16\nkey Space\n";  // (316, 19): colour 2
    s += "key 4 20\nkey Space\ntype I\nkey Enter\nkey Esc\n";
    start_editor(s);
    text_tool();
    show_picture();
    int twos = 0, ones = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 312; ++x) {
            twos += pixel(x, y) == 2;
            ones += pixel(x, y) == 1;
        }
    // Text comes out in colour 1 unless another is chosen, so a single pixel of 1 would mean that
    // the choice was ignored.
    EXPECT_GT(twos, 0);
    EXPECT_EQ(ones, 0);
    EXPECT_EQ(lit_in_column_39(), 0);
}

TEST(StatusColumn, MessageRewritesTwentyCellsAndNumberRedrawsByTens) {
    start_editor("");
    setmode(5);
    const uint8_t solid[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    // Fills the whole column with colour 2, so that each cell the message rewrites can be told
    // from one it leaves alone.
    for (int i = 0; i < 25; ++i) draw_pattern(solid, 2, 316, 8 * i + 3, 0, 1);
    column_message("abc");
    EXPECT_TRUE(cell_shows(39, 0, big_font + ('a' - 32) * 8, 1));
    EXPECT_TRUE(cell_shows(39, 2, big_font + ('c' - 32) * 8, 1));
    for (int i = 3; i < 20; ++i) EXPECT_TRUE(cell_blank(39, i)) << i;
    // The message owns rows 0 to 19 and blanks those it does not use. Rows 20 to 24, from y 160
    // down, must keep the fill.
    for (int y = 160; y < 200; ++y) ASSERT_EQ(pixel(315, y), 2) << y;

    column_number(120);
    EXPECT_TRUE(cell_shows(39, 15, big_font + ('1' - 32) * 8, 1));
    EXPECT_TRUE(cell_shows(39, 16, big_font + ('2' - 32) * 8, 1));
    EXPECT_TRUE(cell_shows(39, 17, big_font + ('0' - 32) * 8, 1));
    // Paints over the tens digit in row 16 (8 * 16 + 3 = 131). Going from 120 to 121 changes only
    // the last digit, so the paint must still be there afterwards.
    draw_pattern(solid, 2, 316, 131, 0, 1);
    column_number(121);
    EXPECT_TRUE(cell_shows(39, 17, big_font + ('1' - 32) * 8, 1));
    EXPECT_EQ(pixel(315, 131), 2);  // the tens were left alone
}

TEST(Patterns, RotateQuarterTurnAnticlockwise) {
    uint8_t p[8] = {0x80, 0, 0, 0, 0, 0, 0, 0x01};  // top-left and bottom-right dots
    rotate_pattern(p);
    EXPECT_EQ(p[7], 0x80);  // the top-left dot moves to the bottom-left
    EXPECT_EQ(p[0], 0x01);  // the bottom-right dot moves to the top-right
    uint8_t q[8] = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0};
    uint8_t orig[8];
    std::memcpy(orig, q, 8);
    // Four quarter turns must give back the same pattern. The eight bytes all differ, so a lost or
    // swapped row would show.
    for (int i = 0; i < 4; ++i) rotate_pattern(q);
    EXPECT_EQ(std::memcmp(q, orig, 8), 0);
}

// ---------------------------------------------------------------- erase

TEST(EraseCommand, AnswerDecides) {
    for (const char* answer : {"n", "y", "Y"}) {
        keyboard_walk w;
        w.lay(CELL_STRAIGHT_H, 2, 2);
        start_editor(with_track(w) + letter(answer[0]), 13);
        layout_tool();
        // The label slot and the name are set by hand, so that the command has something to clear
        // besides the track and the picture.
        layout.switch_pos[0][0] = 2;
        layout.switch_pos[0][1] = 2;
        std::strcpy(layout.layout_name, "DEMO");
        erase_command();
        bool erased = answer[0] != 'n';
        EXPECT_EQ(grid_cell(2, 2), erased ? CELL_EMPTY : CELL_STRAIGHT_H) << answer;
        EXPECT_EQ(letter_in_use(0), !erased) << answer;
        EXPECT_STREQ(layout.layout_name, erased ? "" : "DEMO");
        // Counts what is left in the screen image and in the plane buffers together. A "yes" must
        // empty both, and after a "no" some of the picture must remain.
        int nonzero = 0;
        for (uint8_t b : layout.screen_image) nonzero += b != 0;
        for (auto* p : plane_buffers)
            for (int i = 0; i < PLANE_BUFFER_BYTES; ++i) nonzero += p[i] != 0;
        EXPECT_EQ(nonzero == 0, erased) << answer;
        // Drops this round's planes, so that the next answer does not start with the picture left
        // by this one.
        release_plane_buffers();
    }
}

}  // namespace
