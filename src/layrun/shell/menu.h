#pragma once
// The menu bar with its five pull-down menus: the main loop of layrun.

[[noreturn]] void main_menu();
void close_pulldown(int col, int n, int w);
void whistle();
