#pragma once
// The Library menu's tool: pictures from a picture library stamped onto the
// layout picture.
#include "piclib/piclib.h"

#include <cstdint>

constexpr int PICTURE_SLOTS = LIBRARY_MAX_PICTURES;
constexpr int LIBRARY_ENTRIES = 11;   // eight categories and three locomotive sets

// The pictures of the open library: 32 x 32 colour numbers each, column by
// column; slots beyond the library's last picture are empty.
extern uint8_t picture_set[PICTURE_SLOTS][1024];

// The whole command for Library menu entry `entry` (0..10); returns in text
// mode with the layout picture saved.
void library_tool(int entry);
// Reads the next record of `file` into `slot`: 1, or 0 when the library has
// no more pictures (its end, or a record that is damaged or cut short). A
// 16 x 16 picture is put in the middle of the slot.
int read_picture(int slot, int file);
// Draws the picture of `slot` with its top-left pixel at (x - 15, y - 15):
// only pixels of colours other than 0, only within x 0..311 and y 0..199.
// `direct` draws past the EGA picture copy; `hide_cursor` removes the
// keyboard cursor around it.
void draw_picture(int slot, int x, int y, int orxor, int hide_cursor, int direct);

// The eleven Library menu entries.
void library_trees();
void library_residence();
void library_industry();
void library_tall_buildings();
void library_roads();
void library_misc();
void library_vehicles();
void library_stores();
void library_loco1();
void library_loco2();
void library_loco3();
