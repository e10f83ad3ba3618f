// The programs under the host's hand: a signal that asks them to end takes
// the path a closed window takes (a file being written is finished or
// dropped whole, no temporary file stays, the exit routine runs); the
// window's focus going away lets go of held keys and buttons; and where no
// window can be opened, one line says how to run without one.
#include "harness.h"
#include "platform/dos_file.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/mouse.h"
#include "platform/platform.h"
#include "platform/printer.h"
#include "platform/window/window_icons.h"
#include "platform/window/window_keyboard.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

const char* signal_name(int sig) { return sig == SIGTERM ? "SIGTERM" : sig == SIGINT ? "SIGINT" : "SIGHUP"; }

bool exit_routine_ran = false;
void note_exit_routine() { exit_routine_ran = true; }

// ---------------------------------------------------------------- signals in this process

// The signal comes while a layout is being written (half its bytes are out).
// The write goes on; at the program's next input step it ends with status
// 128 + the signal, through its exit routine. A file closed before then has
// taken its place, one still open is dropped and the old file stays; either
// way no temporary file is left.
TEST(EndingSignals, TheFileBeingWrittenIsFinishedOrDroppedWhole) {
    const std::string old_bytes = "the old layout";
    const std::string new_bytes(1227, 'N');
    struct {
        int sig;
        bool closed_first;   // the program closes the file before its next input step
    } cases[] = {
        {SIGTERM, true}, {SIGTERM, false}, {SIGINT, true}, {SIGINT, false}, {SIGHUP, true}, {SIGHUP, false},
    };
    for (const auto& c : cases) {
        const std::string what = std::string(signal_name(c.sig)) + (c.closed_first ? ", file closed" : ", file open");
        std::signal(c.sig, SIG_DFL);   // not ignored, or the machine would leave it so
        start_machine("wait 100000\n", {{"Demo.Lyt", old_bytes}});
        exit_routine_ran = false;
        platform_on_exit(note_exit_routine);
        int f = dos_open("DEMO.LYT", "wb");
        ASSERT_GE(f, 0) << what;
        ASSERT_EQ(dos_write(f, new_bytes.data(), 600), 600u) << what;
        std::raise(c.sig);
        EXPECT_EQ(dos_write(f, new_bytes.data() + 600, new_bytes.size() - 600), new_bytes.size() - 600) << what;
        if (c.closed_first) {
            EXPECT_EQ(dos_close(f), 0) << what;
        }
        int status = -1;
        try {
            bios_key_available();
        } catch (const program_exit& e) {
            status = e.status;
        }
        EXPECT_EQ(status, 128 + c.sig) << what;
        EXPECT_TRUE(exit_routine_ran) << what;
        EXPECT_EQ(host_names(scratch_dir()), (std::vector<std::string>{"Demo.Lyt", "input.script"})) << what;
        EXPECT_EQ(host_bytes(fs::path(scratch_dir()) / "Demo.Lyt"), c.closed_first ? new_bytes : old_bytes) << what;
    }
}

// A page being printed into a file when the signal comes: the job is
// dropped with its temporary file, and the file of an earlier page stays.
TEST(EndingSignals, APageBeingPrintedIsDropped) {
    std::signal(SIGTERM, SIG_DFL);
    start_machine("wait 100000\n", {{"page.prn", "an earlier page"}}, {"--printer", "page.prn"});
    printer_job_begin(PRINTER_EPSON);
    for (int i = 0; i < 5000; ++i) printer_send(static_cast<uint8_t>(i));
    std::raise(SIGTERM);
    int status = -1;
    try {
        pause_ms(10);
    } catch (const program_exit& e) {
        status = e.status;
    }
    EXPECT_EQ(status, 128 + SIGTERM);
    EXPECT_EQ(host_names(scratch_dir()), (std::vector<std::string>{"input.script", "page.prn"}));
    EXPECT_EQ(host_bytes(fs::path(scratch_dir()) / "page.prn"), "an earlier page");
}

// ---------------------------------------------------------------- the real program

// The signal mask of a process's SigCgt line in /proc: which signals it has
// handlers for (0 when it cannot be read).
unsigned long long caught_signals(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("SigCgt:", 0) == 0) return std::strtoull(line.c_str() + 7, nullptr, 16);
    return 0;
}

// True once the process runs `binary`: until its exec it is a copy of this
// one, with this one's handlers.
bool running_binary(pid_t pid, const char* binary) {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/" + std::to_string(pid) + "/exe", ec);
    return !ec && exe == fs::canonical(binary, ec);
}

// Gives the CPU away for `ms` milliseconds while the test waits for a child.
void nap_ms(int ms) {
    struct timespec t = {0, ms * 1000000L};
    nanosleep(&t, nullptr);
}

// The outcome of a child process.
struct child_end {
    bool exited = false;
    int status = -1;      // exit status, or the signal that ended it
    std::string err;      // its standard error
};

// Runs `binary` with no arguments in `dir`, with `env` changes (a null value
// unsets), and with every signal at its default disposition. When `sig` is
// not 0 it is sent once the program has its handlers in place. A child that
// has not ended after a minute is killed (and then has not exited).
child_end run_child(const char* binary, const fs::path& dir,
                    const std::vector<std::pair<const char*, const char*>>& env, int sig) {
    child_end out;
    const fs::path err_file = dir / "stderr.txt";
    // Everything the child needs is made before the fork: after it, only
    // calls that are safe in a copy of a process with threads.
    std::vector<std::string> vars;
    for (char** e = environ; *e; ++e) {
        std::string v = *e;
        bool changed = false;
        for (const auto& change : env) changed |= v.rfind(std::string(change.first) + "=", 0) == 0;
        if (!changed) vars.push_back(v);
    }
    for (const auto& [name, value] : env)
        if (value) vars.push_back(std::string(name) + "=" + value);
    std::vector<char*> envp;
    for (auto& v : vars) envp.push_back(v.data());
    envp.push_back(nullptr);
    std::string program = binary;
    char* argv[] = {program.data(), nullptr};
    pid_t pid = fork();
    if (pid == 0) {
        for (int s : {SIGTERM, SIGINT, SIGHUP}) std::signal(s, SIG_DFL);
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        int fd = open(err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (chdir(dir.c_str()) != 0 || fd < 0 || dup2(fd, 2) < 0) _exit(126);
        execve(binary, argv, envp.data());
        _exit(127);
    }
    if (pid < 0) return out;
    int wstatus = 0;
    bool sent = sig == 0;
    for (int waited_ms = 0;; waited_ms += 10) {
        pid_t r = waitpid(pid, &wstatus, WNOHANG);
        if (r == pid) break;
        if (waited_ms > 60000 || r < 0) {
            kill(pid, SIGKILL);
            waitpid(pid, &wstatus, 0);
            break;
        }
        if (!sent && running_binary(pid, binary) && (caught_signals(pid) >> (sig - 1) & 1)) {
            kill(pid, sig);
            sent = true;
        }
        nap_ms(10);
    }
    out.exited = WIFEXITED(wstatus);
    out.status = out.exited ? WEXITSTATUS(wstatus) : WIFSIGNALED(wstatus) ? WTERMSIG(wstatus) : -1;
    out.err = host_bytes(err_file);
    return out;
}

fs::path scratch_folder() {
    run_result r = run_layrun("");   // for a scratch directory of the harness
    return r.dir;
}

// The window on SDL's window-less driver, waiting at the title screen: each
// signal ends it as closing the window would, with status 128 + the signal.
TEST(EndingSignals, TheWindowEndsThroughTheNormalPath) {
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
        const fs::path dir = scratch_folder();
        child_end r = run_child(LAYRUN_BINARY, dir,
                                {{"SDL_VIDEODRIVER", "dummy"}, {"SDL_AUDIODRIVER", "dummy"}, {"DISPLAY", nullptr},
                                 {"WAYLAND_DISPLAY", nullptr}},
                                sig);
        EXPECT_TRUE(r.exited) << signal_name(sig) << " ended it by force (signal " << r.status << "): " << r.err;
        EXPECT_EQ(r.status, 128 + sig) << signal_name(sig) << ": " << r.err;
        for (const auto& name : host_names(dir))
            EXPECT_EQ(name.find(".tmp-"), std::string::npos) << signal_name(sig) << ": " << name;
    }
}

// ---------------------------------------------------------------- no window

// Without a display, or with a video driver that cannot start: status 1 and
// one line that names the program and points at --headless --script.
TEST(NoWindow, OneLinePointsAtHeadless) {
    struct {
        const char* binary;
        const char* program;
        const char* driver;   // SDL_VIDEODRIVER, null: unset
    } cases[] = {
        {LAYRUN_BINARY, "layrun", nullptr},
        {LAYRUN_BINARY, "layrun", "nosuchdriver"},
        {PIXSMITH_BINARY, "pixsmith", nullptr},
        {PIXEDIT_BINARY, "pixedit", "nosuchdriver"},
    };
    for (const auto& c : cases) {
        const std::string what = std::string(c.program) + (c.driver ? " with a failing driver" : " without a display");
        const fs::path dir = scratch_folder();
        child_end r = run_child(c.binary, dir,
                                {{"DISPLAY", nullptr}, {"WAYLAND_DISPLAY", nullptr}, {"SDL_VIDEODRIVER", c.driver}}, 0);
        EXPECT_TRUE(r.exited) << what << ": ended by signal " << r.status;
        EXPECT_EQ(r.status, 1) << what << ": " << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << what << ": " << r.err;
        EXPECT_EQ(r.err.rfind(std::string(c.program) + ": cannot open a window (", 0), 0u) << what << ": " << r.err;
        EXPECT_NE(r.err.find("--headless --script"), std::string::npos) << what << ": " << r.err;
    }
}

// ---------------------------------------------------------------- focus loss

SDL_KeyboardEvent key_event(Uint32 type, SDL_Scancode scancode, SDL_Keycode sym, Uint32 timestamp, bool repeat = false) {
    SDL_KeyboardEvent k{};
    k.type = type;
    k.timestamp = timestamp;
    k.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    k.repeat = repeat ? 1 : 0;
    k.keysym.scancode = scancode;
    k.keysym.sym = sym;
    return k;
}

SDL_TextInputEvent text_event(const char* text, Uint32 timestamp) {
    SDL_TextInputEvent t{};
    t.type = SDL_TEXTINPUT;
    t.timestamp = timestamp;
    std::strncpy(t.text, text, sizeof t.text - 1);
    return t;
}

// The bytes waiting in the keyboard buffer, read out.
std::vector<int> keys_waiting() {
    std::vector<int> keys;
    for (int b; (b = dos_direct_input()) >= 0;) keys.push_back(b);
    return keys;
}

// A key held down repeats until the focus goes; after that nothing repeats,
// whatever the host still sends for that key, until a key is pressed anew.
TEST(FocusLoss, NoKeyRepeatsAfterTheFocusWent) {
    struct {
        const char* what;
        SDL_Scancode scancode;
        SDL_Keycode sym;
        const char* text;            // the key's typed character, null for a key with a code of its own
        bool text_after_focus_loss;  // its text input comes only after the focus went
        std::vector<int> bytes;      // what one press gives
    } cases[] = {
        {"Right", SDL_SCANCODE_RIGHT, SDLK_RIGHT, nullptr, false, {0, 77}},
        {"a", SDL_SCANCODE_A, SDLK_a, "a", false, {'a'}},
        {"a, its text late", SDL_SCANCODE_A, SDLK_a, "a", true, {'a'}},
    };
    for (const auto& c : cases) {
        start_machine("wait 1000000\n");
        window_keyboard keyboard;
        keyboard.key_down(key_event(SDL_KEYDOWN, c.scancode, c.sym, 1000), 0);
        if (c.text && !c.text_after_focus_loss) keyboard.text_input(text_event(c.text, 1001));
        if (!c.text_after_focus_loss) {
            EXPECT_EQ(keys_waiting(), c.bytes) << c.what;
            keyboard.run_repeat(500);   // held for the typematic delay: it repeats
            EXPECT_EQ(keys_waiting(), c.bytes) << c.what << ": no repeat while held";
        }
        keyboard.stop_repeat();   // the focus went
        if (c.text_after_focus_loss) {
            keyboard.text_input(text_event(c.text, 1150));
            EXPECT_EQ(keys_waiting(), c.bytes) << c.what;
        }
        EXPECT_EQ(keyboard.next_repeat_ms(), INT64_MAX) << c.what;
        // The host's own repeats and time going on bring nothing.
        for (int64_t t = 500; t <= 5000; t += 46) {
            keyboard.key_down(key_event(SDL_KEYDOWN, c.scancode, c.sym, static_cast<Uint32>(1000 + t), true), t);
            keyboard.run_repeat(t);
        }
        EXPECT_TRUE(keys_waiting().empty()) << c.what << ": a key repeated after the focus went";
        keyboard.key_up(key_event(SDL_KEYUP, c.scancode, c.sym, 6000));
        keyboard.run_repeat(6000);
        EXPECT_TRUE(keys_waiting().empty()) << c.what;
        // Pressed again, it types and repeats as before.
        keyboard.key_down(key_event(SDL_KEYDOWN, c.scancode, c.sym, 7000), 7000);
        if (c.text) keyboard.text_input(text_event(c.text, 7001));
        EXPECT_EQ(keys_waiting(), c.bytes) << c.what << ": pressed again";
        keyboard.run_repeat(7500);
        EXPECT_EQ(keys_waiting(), c.bytes) << c.what << ": held again";
    }
}

[[noreturn]] void end_machine(int status) { throw program_exit{status}; }

// The driver's buttons (function 3) and the releases of `button` counted
// since the last look (function 6).
int buttons_down() {
    int ax = 3, bx = 0, cx = 0, dx = 0;
    mouse_driver_call(&ax, &bx, &cx, &dx);
    return bx;
}
int releases(int button) {
    int ax = 6, bx = button, cx = 0, dx = 0;
    mouse_driver_call(&ax, &bx, &cx, &dx);
    return bx;
}

void push_event(const SDL_Event& e) { ASSERT_EQ(SDL_PushEvent(const_cast<SDL_Event*>(&e)), 1) << SDL_GetError(); }

SDL_Event button_event(Uint32 type, int button) {
    SDL_Event e{};
    e.button.type = type;
    e.button.button = static_cast<Uint8>(button == 0 ? SDL_BUTTON_LEFT : SDL_BUTTON_RIGHT);
    e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.button.x = 100;
    e.button.y = 100;
    return e;
}

// The window on SDL's window-less driver, fed events as the host would feed
// them: a button held when the focus goes is let go then, once, and the
// host's late release of it counts for nothing more.
TEST(FocusLoss, TheWindowLetsGoOfHeldButtons) {
    saved_env video("SDL_VIDEODRIVER"), audio("SDL_AUDIODRIVER");
    video.set("dummy");
    audio.set("dummy");
    struct {
        int button;
        bool focus_lost;
    } cases[] = {{0, true}, {1, true}, {0, false}, {1, false}};
    for (const auto& c : cases) {
        const std::string what = std::string(c.button == 0 ? "left" : "right") + (c.focus_lost ? ", focus lost" : "");
        std::string a0 = "layrun", a1 = "--no-samples";
        char* argv[] = {a0.data(), a1.data(), nullptr};
        platform_exit_hook = end_machine;
        platform_start(2, argv, "layrun");
        int ax = 0, bx = 0, cx = 0, dx = 0;
        mouse_driver_call(&ax, &bx, &cx, &dx);   // reset
        ASSERT_EQ(ax, -1) << what;
        push_event(button_event(SDL_MOUSEBUTTONDOWN, c.button));
        EXPECT_EQ(buttons_down(), 1 << c.button) << what;
        if (c.focus_lost) {
            SDL_Event e{};
            e.window.type = SDL_WINDOWEVENT;
            e.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
            push_event(e);
        }
        EXPECT_EQ(buttons_down(), c.focus_lost ? 0 : 1 << c.button) << what;
        EXPECT_EQ(releases(c.button), c.focus_lost ? 1 : 0) << what;
        push_event(button_event(SDL_MOUSEBUTTONUP, c.button));
        EXPECT_EQ(buttons_down(), 0) << what;
        EXPECT_EQ(releases(c.button), c.focus_lost ? 0 : 1) << what;
        EXPECT_THROW(platform_exit(0), program_exit);
    }
    // A headless machine again, as the other tests of this process expect.
    start_machine("key a\n");
}

// The window manager's close request reaches the program's question when
// it holds unsaved work: No goes on, Yes ends with status 0; without unsaved
// work the request ends the program at once.
int questions_asked = 0;
bool answer_no() { return ++questions_asked, false; }
bool answer_yes() { return ++questions_asked, true; }

TEST(WindowClose, TheCloseButtonAsksWhenWorkIsUnsaved) {
    saved_env video("SDL_VIDEODRIVER"), audio("SDL_AUDIODRIVER");
    video.set("dummy");
    audio.set("dummy");
    const struct {
        bool unsaved;
        bool (*answer)();
        int asked;
        bool ends;
    } cases[] = {{true, answer_no, 1, false}, {true, answer_yes, 1, true}, {false, answer_no, 0, true}};
    for (const auto& c : cases) {
        std::string a0 = "layrun", a1 = "--no-samples";
        char* argv[] = {a0.data(), a1.data(), nullptr};
        platform_exit_hook = end_machine;
        platform_start(2, argv, "layrun");
        platform_on_close(c.answer);
        platform_unsaved_work(c.unsaved);
        questions_asked = 0;
        SDL_Event e{};
        e.type = SDL_QUIT;
        push_event(e);
        bool ended = false;
        try {
            pause_ms(20);
        } catch (const program_exit& x) {
            ended = true;
            EXPECT_EQ(x.status, 0);
        }
        EXPECT_EQ(questions_asked, c.asked);
        EXPECT_EQ(ended, c.ends);
        if (!ended) {
            EXPECT_THROW(platform_exit(0), program_exit);
        }
    }
    platform_unsaved_work(false);
    start_machine("key a\n");
}

// The window of each program carries its name and its own icon, and shows a
// result (a page printed, a screenshot) in its title.
TEST(WindowTitle, NamesTheProgramAndShowsAResult) {
    saved_env video("SDL_VIDEODRIVER"), audio("SDL_AUDIODRIVER");
    video.set("dummy");
    audio.set("dummy");
    std::vector<uint32_t> icons[3];
    const char* programs[] = {"layrun", "pixsmith", "pixedit"};
    for (int i = 0; i < 3; ++i) {
        const std::string program = programs[i];
        std::string a0 = program, a1 = "--no-samples";
        char* argv[] = {a0.data(), a1.data(), nullptr};
        platform_exit_hook = end_machine;
        platform_start(2, argv, programs[i]);
        SDL_Window* window = nullptr;
        for (Uint32 id = 1; id < 64 && !window; ++id) window = SDL_GetWindowFromID(id);
        ASSERT_NE(window, nullptr) << program;
        EXPECT_EQ(std::string(SDL_GetWindowTitle(window)), program);
        machine_announce("printed to layrun-print-1.prn");
        EXPECT_EQ(std::string(SDL_GetWindowTitle(window)), program + " - printed to layrun-print-1.prn");
        icons[i].resize(WINDOW_ICON_SIZE * WINDOW_ICON_SIZE);
        ASSERT_TRUE(window_icon(programs[i], icons[i].data())) << program;
        EXPECT_GT(std::count_if(icons[i].begin(), icons[i].end(), [](uint32_t p) { return p != 0; }), 200) << program;
        EXPECT_THROW(platform_exit(0), program_exit);
    }
    EXPECT_NE(icons[0], icons[1]);
    EXPECT_NE(icons[1], icons[2]);
    EXPECT_NE(icons[0], icons[2]);
    start_machine("key a\n");
}

}  // namespace
