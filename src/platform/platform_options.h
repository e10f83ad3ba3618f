#pragma once
// The options the platform starts with (platform_start reads them from the
// command line and the environment), which the back ends are made from.
// Internal to the platform layer.
#include <string>

struct platform_options {
    std::string program;      // the program's name, for messages
    bool headless = false;
    std::string script;       // --script FILE
    int scale = 0;            // --scale N, 0 = choose from the desktop
    bool fullscreen = false;  // --fullscreen
    bool no_mouse = false;    // --no-mouse
    int mouse_sensitivity = 100;   // --mouse-sensitivity PERCENT: host motion to mickeys
    std::string sound_log;    // --sound-log FILE (headless)
    std::string record;       // --record FILE.gif
    // The display's refresh rate to pace to, from LAYRUN_REFRESH_HZ (a test
    // seam), 0 for none: the window takes it instead of the display's own,
    // and the headless back end paces to such a display in virtual time.
    int refresh_hz = 0;
};
