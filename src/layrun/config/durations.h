#pragma once
// Every duration of layrun in one place, in milliseconds of program time.
//
// The program was designed around busy loops of a counted number of
// iterations. One iteration is taken as 10 microseconds, which keeps the
// proportions between the sounds and pauses and makes them sound right.

// The menu bar's pause between mouse polls, so that motion adds up (8000 iterations).
constexpr int menu_mouse_pause_ms = 80;
// The whistle: one tone held for two loops (30000 and 15000 iterations).
constexpr int whistle_first_ms = 300;
constexpr int whistle_second_ms = 150;
// The crash of a train (8000 iterations).
constexpr int crash_tone_ms = 80;
// The click of a thrown switch (10000 iterations).
constexpr int switch_click_ms = 100;
// Each phase of the station tool's blinking preview (50 polls of a
// millisecond each).
constexpr int station_blink_ms = 50;
// How long a preview drawn by exclusive-or and removed again at once (the
// picture at the cursor in the Library tools, the paint tool's box outline)
// stays on the screen, so that the eye sees it.
constexpr int preview_flash_ms = 100;
// The paint tool's pause after a mouse command (15000 iterations).
constexpr int paint_debounce_ms = 150;

// A run's tick lasts tick_base_period_ms plus (4 - layout speed) delay units:
// 3 : 2 : 1 : 0 units for Slowest, Slow, Fast and Fastest (one unit was 4200
// pixel reads).
constexpr int tick_base_period_ms = 5;
constexpr int tick_delay_unit_ms = 42;
// A tick whose deadline passed less than this long ago, or less than the
// platform's pacing may keep a pause past its deadline (a display frame and
// a little: pacing_lateness_ms), catches up at once: the window wakes once a
// display frame and lets the ticks that came due meanwhile run together.
// One later than that was held (a crash tone or a switch click holds the
// run for longer), and the schedule starts afresh.
constexpr int tick_catch_up_ms = 20;
