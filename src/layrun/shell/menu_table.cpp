/*
 * Builds the menu bar's data at compile time: a flat table of items with their commands, and
 * per-menu titles whose width, item count and first row are computed from it. The bar draws from
 * both tables and runs row first_item + item, so the order of the rows decides which command an
 * item gets. Static assertions stop the build when the rows or titles break the layout that this
 * indexing and drawing rely on.
 */
#include "menu_table.h"

#include "g2/g2.h"
#include "layrun/config/settings.h"
#include "layrun/editor/editor.h"
#include "layrun/editor/erase.h"
#include "layrun/editor/library.h"
#include "layrun/editor/paint.h"
#include "layrun/files/layout_file.h"
#include "layrun/files/print.h"
#include "layrun/sim/auto_run.h"
#include "layrun/sim/sim.h"
#include "defaults.h"
#include "help.h"
#include "menu.h"
#include "startup.h"

#include <iterator>

namespace {

void file_quit() {
    clear_screen();
    quit_program();
}

}  // namespace

// The extern declaration in the header gives this table external linkage; constexpr alone would
// keep it local to this file. Moving a row within its menu also moves its item on the screen.
constexpr menu_row menu_rows[] = {
    {MENU_INFO, " Instructions ", info_instructions},
    {MENU_INFO, " Commands ", info_commands},
    {MENU_INFO, " Options ", info_options},

    {MENU_FILE, " Default ", file_default},
    {MENU_FILE, " Save ", file_save},
    {MENU_FILE, " Load ", file_load},
    {MENU_FILE, " Delete ", file_delete},
    {MENU_FILE, " Print", print_screen},
    {MENU_FILE, " Quit ", file_quit},

    {MENU_CREATE, " Layout ", layout_tool},
    {MENU_CREATE, " Label Switches ", label_tool},
    {MENU_CREATE, " Stations ", station_tool},
    {MENU_CREATE, " Paint ", paint_tool},
    {MENU_CREATE, " Color Fill ", fill_tool},
    {MENU_CREATE, " Text ", text_tool},
    {MENU_CREATE, " Erase ", erase_command},
    {MENU_CREATE, " Whistle ", whistle},

    {MENU_RUN, " Manual ", run_manual},
    {MENU_RUN, " Auto ", run_auto},

    {MENU_LIBRARY, " Trees ", library_trees},
    {MENU_LIBRARY, " Residence ", library_residence},
    {MENU_LIBRARY, " Industry ", library_industry},
    {MENU_LIBRARY, " Tall Bldg ", library_tall_buildings},
    {MENU_LIBRARY, " Roads ", library_roads},
    {MENU_LIBRARY, " Misc ", library_misc},
    {MENU_LIBRARY, " Vehicles ", library_vehicles},
    {MENU_LIBRARY, " Stores ", library_stores},
    {MENU_LIBRARY, " Loco 1 ", library_loco1},
    {MENU_LIBRARY, " Loco 2 ", library_loco2},
    {MENU_LIBRARY, " Loco 3 ", library_loco3},
};

namespace {

// Taken from the array itself, since the header declares it without a size.
constexpr int ROW_COUNT = static_cast<int>(std::size(menu_rows));

constexpr int text_length(const char* text) {
    int n = 0;
    while (text[n]) ++n;
    return n;
}

// Every menu has rows, and they stand together in the menus' order: from
// one row to the next the menu stays or goes on to the next, from the first
// menu to the last. The item index of the bar then always runs the command
// of the item it shows.
constexpr bool rows_in_menu_order() {
    if (menu_rows[0].menu != 0 || menu_rows[ROW_COUNT - 1].menu != MENU_COUNT - 1) return false;
    for (int i = 1; i < ROW_COUNT; ++i) {
        // A step of 2 means a menu without rows, a negative one a row outside its group. With the
        // two ends checked above, steps of 0 and 1 reach every menu.
        const int step = menu_rows[i].menu - menu_rows[i - 1].menu;
        if (step != 0 && step != 1) return false;
    }
    return true;
}
static_assert(rows_in_menu_order(), "the rows of each menu stand together, in the order of the menus");

// The row constructor insists on a text but would accept an empty one.
constexpr bool every_row_named() {
    for (const menu_row& r : menu_rows)
        if (text_length(r.text) == 0) return false;
    return true;
}
static_assert(every_row_named(), "every item has a text");

// Has no bound of its own: it ends because each menu has a row, as asserted above. For MENU_CREATE
// it passes 3 Info and 6 File rows and gives 9.
constexpr int first_row(int menu) {
    int i = 0;
    while (menu_rows[i].menu != menu) ++i;
    return i;
}

constexpr int row_count(int menu) {
    int n = 0;
    for (const menu_row& r : menu_rows) n += r.menu == menu ? 1 : 0;
    return n;
}

// Blanks count too: " Label Switches " makes the Create pull-down 16 wide.
constexpr int widest_text(int menu) {
    int widest = 0;
    for (const menu_row& r : menu_rows)
        if (r.menu == menu && text_length(r.text) > widest) widest = text_length(r.text);
    return widest;
}

constexpr menu_title title(int menu, const char* text, int column) {
    return {text, column, widest_text(menu), row_count(menu), first_row(menu)};
}

}  // namespace

constexpr menu_title menu_titles[MENU_COUNT] = {
    title(MENU_INFO, " Info    ", 1),
    title(MENU_FILE, " File    ", 10),
    title(MENU_CREATE, " Create  ", 20),
    title(MENU_RUN, " Run     ", 29),
    title(MENU_LIBRARY, " Library ", 38),
};

namespace {

// The titles fill the bar from left to right, each in its 9 columns.
constexpr bool titles_side_by_side() {
    for (int i = 0; i < MENU_COUNT; ++i) {
        if (text_length(menu_titles[i].text) != 9) return false;
        // Gaps are allowed, overlaps are not: File covers columns 10 to 18 and Create starts at
        // 20.
        if (i > 0 && menu_titles[i - 1].column + 9 > menu_titles[i].column) return false;
    }
    return true;
}
static_assert(titles_side_by_side(), "each title is 9 characters, left of the next");

}  // namespace
