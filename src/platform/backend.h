#pragma once
// What a back end (window, headless or the browser's) does for the emulated
// PC. Internal to the platform layer: the parts of the machine (video memory,
// keyboard buffer, mouse driver: machine.h) keep its state; a back end feeds
// it host input (machine_feed.h), passes program time and shows it.
#include "platform_options.h"

#include <cstdint>
#include <string>

class backend {
public:
    virtual ~backend() = default;
    // Program time in milliseconds since start.
    virtual int64_t now_ms() = 0;
    // Takes in host input and passes program time until `until_ms`, or until a
    // key is in the keyboard buffer when `wake_on_key` is set. Presents frames
    // as the back end's pacing requires.
    virtual void wait(int64_t until_ms, bool wake_on_key) = 0;
    // As wait(deadline_ms, false), for pacing against absolute deadlines
    // (pause_until_ms): a back end that shows frames may end it later, as
    // late as its next frame when that is near, so that a loop paced faster
    // than the display runs the steps that came due one after the other and
    // a frame shows them, instead of waking for each. Never before the
    // deadline; input that arrives ends the lateness.
    virtual void pace_until(int64_t deadline_ms) { wait(deadline_ms, false); }
    // How much later than its deadline a pace_until may end by the back
    // end's design (the frame it holds deadlines to, and its sleeps' slack).
    virtual int pace_lateness_ms() { return 0; }
    // The program found the keyboard buffer empty and asks for input.
    virtual void input_wanted() {}
    // The program polled for input and found none: one poll's worth of
    // program time passes (1 ms). A back end with real time returns at once
    // when `worked` says the program did more than poll since its previous
    // poll (it checks for a key between units of work, as a print job does
    // between its bands); otherwise it may sleep longer once the program has
    // polled without result for a while, until host input arrives or a
    // deadline of the back end's own comes.
    virtual void idle_poll(bool /*worked*/) { wait(now_ms() + 1, true); }
    // Shows the screen as it stands for `ms` (present_for_ms).
    virtual void present_for(int /*ms*/) {}
    // The program, while it polls, acts on its own at `deadline_ms`
    // (poll_deadline_ms): an idle poll need not return before then.
    virtual void poll_deadline(int64_t /*deadline_ms*/) {}
    // Program time as the program reads it (program_time_ms): a back end may
    // note that the program keeps time of its own.
    virtual int64_t program_clock_ms() { return now_ms(); }
    // Speaker on with 1193182 / divisor Hz, and off.
    virtual void tone_on(unsigned divisor) = 0;
    virtual void tone_off() = 0;
    // A short beep that does not hold the program.
    virtual void bell() = 0;
    // The mouse driver was reset: the driver position may be set from the host.
    virtual void mouse_reset() {}
    // The program asked the driver for its buttons, position or motion;
    // `place`: for the pointer's position or motion, not its buttons alone.
    virtual void mouse_read(bool place) { (void)place; }
    // The driver told the program of a button's press or release that it
    // had not been told of: the program found input, and acts on it next
    // (a loop that saw a button go down still asks for the click), so its
    // polls that follow are not polls without result.
    virtual void input_found() {}
    // A result the user should see where they look (a print job's): the
    // window shows it in its title for a few seconds.
    virtual void announce(const std::string& /*text*/) {}
    // A state the user should see while it lasts (a recording under way):
    // the window keeps it in its title, in place of a result announced
    // before, and goes back to it after one announced later; "" ends it.
    virtual void show_state(const std::string& /*text*/) {}
    // Shuts down before the process ends.
    virtual void shutdown() {}
};

constexpr int64_t WAIT_FOREVER = INT64_MAX / 4;

// Back end factories.
backend* make_headless_backend(const platform_options& opt);
backend* make_window_backend(const platform_options& opt);
// The browser build's: the page's canvas, keyboard, mouse and Web Audio.
backend* make_web_backend(const platform_options& opt);
