// The start of a program on the emulated PC: its options, the back end they
// choose, and the end of the process.
#include "dos_drives.h"
#include "host_signals.h"
#include "machine.h"
#include "machine_feed.h"
#include "platform.h"
#include "printer_destination.h"
#include "screen_recording.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Owned here: platform_start makes it and the next power_on deletes it. It is null while the
// options are read, so nothing that runs then may call machine_backend().
backend* the_backend = nullptr;
platform_options options;
bool no_samples = false;      // --no-samples: layrun never offers its sample files
void (*exit_routine)() = nullptr;   // platform_on_exit
bool (*close_routine)() = nullptr;  // platform_on_close
bool asking_to_close = false;       // its question is on the screen

void usage(FILE* to, const char* program) {
    std::fprintf(to,
                 "usage: %s [--headless] [--script FILE] [--scale N] [--fullscreen] [--no-mouse]\n"
                 "          [--mouse-sensitivity PERCENT] [--sound-log FILE] [--drive X=DIR]...\n"
                 "          [--printer DEST] [--record FILE.gif] [--no-samples] [--help]\n"
                 "  --headless        no window and no sound; input from --script, virtual time\n"
                 "  --script FILE     input events, one a line (key, type, mouse, wait, dump, close);\n"
                 "                    in the window they are played in real time, the window's own\n"
                 "                    keys and mouse unread\n"
                 "  --scale N         window scale: N times 320 x 240 (1..16), lowered to fit the screen\n"
                 "  --fullscreen      start in full screen (Alt+Enter toggles)\n"
                 "  --no-mouse        behave as if no mouse driver were installed\n"
                 "  --mouse-sensitivity PERCENT\n"
                 "                    how far the window's pointer steers the menus (1..1000,\n"
                 "                    default 100: a move of one item's height, slow or quick,\n"
                 "                    moves the highlight one item; 200 needs half the travel)\n"
                 "  --sound-log FILE  headless: write every tone and bell to FILE\n"
                 "  --drive X=DIR     DOS drive X is the host folder DIR (repeatable); without it\n"
                 "                    A:, B: and C: are the current folder\n"
                 "  --printer DEST    print jobs go to the file DEST, each afresh, with a picture of\n"
                 "                    the page in DEST.png; \"|COMMAND ARGS...\" pipes them to\n"
                 "                    COMMAND, no shell between; without it each job is a new\n"
                 "                    layrun-print-N.prn (and .png) in the current folder\n"
                 "  --record FILE.gif record every screen shown, from the start to the end, as an\n"
                 "                    animated GIF (in the window Shift+PrintScreen starts and stops\n"
                 "                    a recording layrun-N.gif)\n"
                 "  --no-samples      installed layrun: never offer to copy the sample files into\n"
                 "                    the folder (the picture tools take it and ignore it)\n"
                 "  --help            show this text\n",
                 program);
}

// Leaves by std::exit with status 2, not platform_exit, so no exit routine and no back end
// shutdown run. Callers count on it not returning: they go on as if the value were good.
[[noreturn]] void option_error(const char* program, const std::string& message) {
    std::fprintf(stderr, "%s: %s (try --help)\n", program, message.c_str());
    std::exit(2);
}

// Takes the whole string or nothing: "12" gives 12, while "12x" fails at the x and "" fails
// because no digit was read. `*out` is untouched on failure. The limits keep the cast to int in
// range and also turn down the clamped result strtol gives on overflow.
bool parse_int(const char* s, int* out) {
    char* end = nullptr;
    long v = std::strtol(s, &end, 10);
    if (end == s || *end != 0 || v < -100000000 || v > 100000000) return false;
    *out = static_cast<int>(v);
    return true;
}

}  // namespace

// Dereferences without a check, so it may be called only once platform_start has made the back
// end.
backend& machine_backend() { return *the_backend; }
const platform_options& machine_options() { return options; }

namespace {

// Every part of the machine as at power-on, and no options yet.
void power_on(const char* program) {
    // Deleting null does nothing, so a first start passes here too; a later start in the same
    // process drops the back end of the run before.
    delete the_backend;
    the_backend = nullptr;
    options = platform_options{};
    options.program = program;
    no_samples = false;
    exit_routine = nullptr;
    close_routine = nullptr;
    asking_to_close = false;
    // The parts start before any option is read, because --drive and --printer act on the drives
    // and the printer at once, while the command line is still being walked.
    machine_keyboard_start();
    machine_mouse_start();
    machine_video_start();
    host_signals_catch();
    dos_files_start();
    printer_start();
    recording_reset();
}

// Option `a` at argv[*i], with its value after it when it takes one (*i then
// moves past the value).
void take_option(const std::string& a, int argc, char** argv, int* i, const char* program) {
    // Moves the caller's index on to the value, so that the loop in platform_start does not take
    // it for an option: with --scale at index 1 and 3 at index 2, it returns "3" and leaves the
    // index at 2. The value is taken as it stands, even when it begins with dashes.
    auto value = [&](const char* name) -> const char* {
        if (*i + 1 >= argc) option_error(program, std::string(name) + " needs a value");
        return argv[++*i];
    };
    if (a == "--headless") {
        options.headless = true;
    } else if (a == "--script") {
        options.script = value("--script");
    } else if (a == "--scale") {
        const char* v = value("--scale");
        // The number is stored before its range is checked; an out-of-range one never gets used,
        // since option_error ends the process.
        if (!parse_int(v, &options.scale) || options.scale < 1 || options.scale > 16)
            option_error(program, std::string("--scale wants a whole number from 1 to 16, not '") + v + "'");
    } else if (a == "--fullscreen") {
        options.fullscreen = true;
    } else if (a == "--no-mouse") {
        options.no_mouse = true;
    } else if (a == "--mouse-sensitivity") {
        const char* v = value("--mouse-sensitivity");
        if (!parse_int(v, &options.mouse_sensitivity) || options.mouse_sensitivity < 1 ||
            options.mouse_sensitivity > 1000)
            option_error(program, std::string("--mouse-sensitivity wants a percentage from 1 to 1000, not '") + v + "'");
    } else if (a == "--sound-log") {
        options.sound_log = value("--sound-log");
    } else if (a == "--drive") {
        std::string why;
        if (!dos_map_drive(value("--drive"), &why)) option_error(program, why);
    } else if (a == "--printer") {
        std::string why;
        if (!printer_set_destination(value("--printer"), &why)) option_error(program, why);
    } else if (a == "--record") {
        options.record = value("--record");
        // An empty name is how platform_start knows that no recording was asked for, so it would
        // otherwise be ignored without a word.
        if (options.record.empty()) option_error(program, "--record needs a file name");
    } else if (a == "--no-samples") {
        no_samples = true;
    } else if (a == "--help" || a == "-h") {
        usage(stdout, program);
        // Ends at once: options after --help are not looked at, but a wrong one before it has
        // already been reported.
        std::exit(0);
    } else {
        option_error(program, "unknown option '" + a + "'");
    }
}

// The options that only go together, and the refresh rate from the environment.
void check_options(const char* program) {
    // A test seam: the display's refresh rate to pace to (platform_options.h).
    if (const char* hz = std::getenv("LAYRUN_REFRESH_HZ")) {
        if (!parse_int(hz, &options.refresh_hz) || options.refresh_hz < 1 || options.refresh_hz > 1000)
            option_error(program, std::string("LAYRUN_REFRESH_HZ wants a whole number from 1 to 1000, not '") + hz + "'");
    }
    // Checked only after the whole command line is read, so --script may come before or after
    // --headless. An empty FILE counts as no script.
    if (options.headless && options.script.empty())
        option_error(program, "--headless needs --script FILE: without a window the script is the only input");
    if (!options.sound_log.empty() && !options.headless)
        option_error(program, "--sound-log needs --headless");
}

}  // namespace

void platform_start(int argc, char** argv, const char* program) {
    power_on(program);
    // The index goes by address because an option with a value uses up two arguments.
    for (int i = 1; i < argc; ++i) take_option(argv[i], argc, argv, &i, program);
    check_options(program);
#ifdef __EMSCRIPTEN__
    // In the browser the page's canvas is the window.
    the_backend = options.headless ? make_headless_backend(options) : make_web_backend(options);
#else
    the_backend = options.headless ? make_headless_backend(options) : make_window_backend(options);
#endif
    // Ends with status 1 and adds no message here.
    if (!the_backend) std::exit(1);
    // A file that cannot be written is said, and the run goes on without it.
    if (!options.record.empty()) recording_start(options.record, the_backend->now_ms());
}

void (*platform_exit_hook)(int status) = nullptr;

// Holds a single routine: a later call replaces the earlier one, and null removes it.
void platform_on_exit(void (*routine)()) { exit_routine = routine; }

void platform_on_close(bool (*ask)()) { close_routine = ask; }

// With no routine to ask, or nothing unsaved, the run ends at once with status 0. Otherwise the
// question runs over the program's screen, keyboard and mouse, which are kept first and put back
// after it, and a true answer ends the run.
void machine_close_requested() {
    if (!close_routine || !platform_has_unsaved_work()) platform_exit(0);
    if (asking_to_close) return;   // asked again while the question stands
    asking_to_close = true;
    // The video state is kept in a single slot, so a second keep during the question would
    // overwrite the program's screen with the question's; the asking_to_close test above prevents
    // that.
    machine_video_keep();
    machine_keyboard_keep();
    machine_mouse_keep();
    const bool end = close_routine();
    // Put back before the answer is acted on, so the program's exit routine also finds its own
    // screen and not the question.
    machine_mouse_put_back();
    machine_keyboard_put_back();
    machine_video_put_back();
    asking_to_close = false;
    if (end) platform_exit(0);
}

void platform_exit(int status) {
    if (auto routine = exit_routine) {
        exit_routine = nullptr;   // once, even if the routine itself ends the process
        routine();
    }
    // The recording needs the back end's clock for its end time, so it is stopped before the
    // shutdown below.
    if (the_backend) recording_stop(the_backend->now_ms());
    dos_files_end();
    printer_end();
    // Flushed here because the hook may end the run without std::exit, which would have flushed
    // it.
    std::fflush(stdout);
    if (the_backend) the_backend->shutdown();
    if (platform_exit_hook) {
        platform_exit_hook(status);
        std::abort();  // the hook must not return
    }
    std::exit(status);
}

bool platform_mouse_absent() { return options.no_mouse; }

// A headless run never offers them, whether or not --no-samples was given.
bool platform_may_offer_samples() { return !options.headless && !no_samples; }
