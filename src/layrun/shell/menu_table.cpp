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

namespace {

void file_quit() {
    setmode(getmode());
    quit_program();
}

}  // namespace

const menu_title menu_titles[MENU_COUNT] = {
    {" Info    ", 1, 14, 3, 0},
    {" File    ", 10, 9, 6, 3},
    {" Create  ", 20, 16, 8, 9},
    {" Run     ", 29, 8, 2, 17},
    {" Library ", 38, 11, 11, 19},
};

const char* const menu_items[MENU_ITEM_COUNT] = {
    " Instructions ", " Commands ", " Options ",
    " Default ", " Save ", " Load ", " Delete ", " Print", " Quit ",
    " Layout ", " Label Switches ", " Stations ", " Paint ", " Color Fill ", " Text ", " Erase ", " Whistle ",
    " Manual ", " Auto ",
    " Trees ", " Residence ", " Industry ", " Tall Bldg ", " Roads ", " Misc ", " Vehicles ", " Stores ",
    " Loco 1 ", " Loco 2 ", " Loco 3 ",
};

void (*const menu_commands[MENU_ITEM_COUNT])() = {
    // Info: Instructions, Commands, Options
    info_instructions, info_commands, info_options,
    // File: Default, Save, Load, Delete, Print, Quit
    file_default, file_save, file_load, file_delete, print_screen, file_quit,
    // Create: Layout, Label Switches, Stations, Paint, Color Fill, Text, Erase, Whistle
    layout_tool, label_tool, station_tool, paint_tool, fill_tool, text_tool, erase_command, whistle,
    // Run: Manual, Auto
    run_manual, run_auto,
    // Library: the eleven picture libraries
    library_trees, library_residence, library_industry, library_tall_buildings, library_roads, library_misc,
    library_vehicles, library_stores, library_loco1, library_loco2, library_loco3,
};
