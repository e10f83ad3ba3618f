#include "menu_table.h"

#include "g2/g2.h"
#include "layrun/config/settings.h"
#include "layrun/editor/editor.h"
#include "layrun/editor/erase.h"
#include "layrun/files/file_select.h"
#include "layrun/files/layout_file.h"
#include "layrun/sim/auto_run.h"
#include "layrun/sim/sim.h"
#include "menu.h"
#include "startup.h"

namespace {

// Commands still to come return at once and leave everything as it was.
void command_pending() {}

// Until the settings dialogs come, File > Default asks for the data path.
void file_default() { enter_data_path(data_path); }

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
    command_pending, command_pending, command_pending,
    // File: Default, Save, Load, Delete, Print, Quit
    file_default, file_save, file_load, file_delete, command_pending, file_quit,
    // Create: Layout, Label Switches, Stations, Paint, Color Fill, Text, Erase, Whistle
    layout_tool, label_tool, station_tool, command_pending, command_pending, text_tool, erase_command, whistle,
    // Run: Manual, Auto
    run_manual, run_auto,
    // Library: the eleven picture libraries
    command_pending, command_pending, command_pending, command_pending, command_pending, command_pending,
    command_pending, command_pending, command_pending, command_pending, command_pending,
};
