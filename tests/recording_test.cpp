// Recordings of the screen (--record FILE.gif, Shift+PrintScreen): read back
// with giflib's reader and played frame by frame as a viewer plays them,
// they show the screens the program showed (its dumps among them, pixel for
// pixel) for as long as the program ran; a script gives the same file every
// time; a file that cannot be written is said and leaves nothing behind,
// and the run goes on.
#include "harness.h"
#include "platform/dos_file.h"
#include "platform/palette.h"
#include "platform/platform.h"
#include "platform/render.h"
#include "platform/screen_recording.h"
#include "platform/script.h"
#include "platform/video.h"

#include <gtest/gtest.h>

#include <SDL.h>
#include <gif_lib.h>
#include <png.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <vector>

namespace {

using picture = std::vector<uint32_t>;   // 0x00RRGGBB, row by row

// A GIF as a viewer shows it: each frame drawn over what the frames before
// left (a transparent pixel keeps it), shown for its delay.
struct played_gif {
    bool read = false;         // giflib read it to its end
    std::string why;           // when not
    int w = 0, h = 0;
    struct frame {
        int x, y, w, h;
        int delay_cs;
        bool changed;          // the picture differs from the frame before's
    };
    std::vector<frame> frames;
    std::set<uint32_t> colours;   // every colour a frame shows
    // For each wanted picture, the first frame that shows it at or after the
    // one found for the picture before, or -1.
    std::vector<int> found;
    int loose_boxes = 0;          // frames over the picture whose box is larger than what changed
    picture last;                 // the picture as the last frame leaves it
    int total_cs() const {
        int t = 0;
        for (const auto& f : frames) t += f.delay_cs;
        return t;
    }
};

struct memory_source {
    const std::string* bytes;
    size_t at;
};

int read_bytes(GifFileType* gif, GifByteType* to, int count) {
    auto* m = static_cast<memory_source*>(gif->UserData);
    const size_t n = std::min(static_cast<size_t>(count), m->bytes->size() - m->at);
    std::memcpy(to, m->bytes->data() + m->at, n);
    m->at += n;
    return static_cast<int>(n);
}

played_gif play_gif(const std::string& bytes, const std::vector<picture>& wanted = {}) {
    played_gif out;
    out.found.assign(wanted.size(), -1);
    memory_source source{&bytes, 0};
    int error = 0;
    GifFileType* gif = DGifOpen(&source, read_bytes, &error);
    if (!gif) {
        out.why = GifErrorString(error);
        return out;
    }
    if (DGifSlurp(gif) != GIF_OK) {
        out.why = GifErrorString(gif->Error);
        DGifCloseFile(gif, &error);
        return out;
    }
    out.read = true;
    out.w = gif->SWidth;
    out.h = gif->SHeight;
    picture shown(static_cast<size_t>(out.w) * out.h, 0);
    const ColorMapObject* map = gif->SColorMap;
    for (int i = 0; i < gif->ImageCount; ++i) {
        const SavedImage& image = gif->SavedImages[i];
        const GifImageDesc& d = image.ImageDesc;
        GraphicsControlBlock control{};
        DGifSavedExtensionToGCB(gif, i, &control);
        EXPECT_TRUE(control.DisposalMode == DISPOSE_DO_NOT) << "frame " << i;
        EXPECT_TRUE(d.Left + d.Width <= out.w && d.Top + d.Height <= out.h) << "frame " << i;
        const ColorMapObject* colours = d.ColorMap ? d.ColorMap : map;
        const picture before = shown;
        for (int y = 0; y < d.Height; ++y)
            for (int x = 0; x < d.Width; ++x) {
                const int index = image.RasterBits[y * d.Width + x];
                if (index == control.TransparentColor) continue;
                const GifColorType c = colours->Colors[index];
                shown[static_cast<size_t>((d.Top + y) * out.w + d.Left + x)] =
                    static_cast<uint32_t>(c.Red) << 16 | static_cast<uint32_t>(c.Green) << 8 | c.Blue;
            }
        out.frames.push_back({d.Left, d.Top, d.Width, d.Height, control.DelayTime, shown != before});
        out.colours.insert(shown.begin(), shown.end());
        if (control.TransparentColor != NO_TRANSPARENT_COLOR && out.frames.back().changed) {
            // Drawn over the picture: its box is the box of the pixels it changed.
            int x0 = out.w, x1 = -1, y0 = out.h, y1 = -1;
            for (int y = 0; y < out.h; ++y)
                for (int x = 0; x < out.w; ++x)
                    if (shown[static_cast<size_t>(y * out.w + x)] != before[static_cast<size_t>(y * out.w + x)]) {
                        x0 = std::min(x0, x);
                        x1 = std::max(x1, x);
                        y0 = std::min(y0, y);
                        y1 = std::max(y1, y);
                    }
            if (x0 != d.Left || y0 != d.Top || x1 + 1 != d.Left + d.Width || y1 + 1 != d.Top + d.Height) ++out.loose_boxes;
        }
        size_t k = 0;
        while (k < wanted.size() && out.found[k] >= 0) ++k;
        for (; k < wanted.size() && shown == wanted[k]; ++k) out.found[k] = i;
    }
    out.last = shown;
    DGifCloseFile(gif, &error);
    return out;
}

// A dump's PNG as the 640 x 480 picture a screenshot makes of it.
picture dump_picture(const std::string& png) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, png.data(), png.size())) return {};
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) return {};
    picture screen(static_cast<size_t>(image.width) * image.height);
    for (size_t i = 0; i < screen.size(); ++i)
        screen[i] = static_cast<uint32_t>(rgb[i * 3]) << 16 | static_cast<uint32_t>(rgb[i * 3 + 1]) << 8 | rgb[i * 3 + 2];
    picture out;
    picture_4_3(screen.data(), static_cast<int>(image.width), static_cast<int>(image.height), &out);
    return out;
}

// When the script's last event comes, in program time.
int64_t script_end_ms(const std::string& text) {
    script s;
    std::string error;
    EXPECT_TRUE(parse_script(text, &s, &error)) << error;
    return s.events.empty() ? 0 : s.events.back().time_ms;
}

// True when `text` says "recorded NAME (S.T s)", S one digit or more, T one.
bool says_recorded(const std::string& text, const std::string& name) {
    const std::string head = "recorded " + name + " (";
    auto digit = [&](size_t i) { return i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); };
    for (size_t at = text.find(head); at != std::string::npos; at = text.find(head, at + 1)) {
        const size_t whole = at + head.size();
        size_t i = whole;
        while (digit(i)) ++i;
        if (i > whole && i < text.size() && text[i] == '.' && digit(i + 1) && text.compare(i + 2, 3, " s)") == 0)
            return true;
    }
    return false;
}

std::string keys(const std::string& k, int n = 1) { return "key " + k + (n > 1 ? " " + std::to_string(n) : "") + "\n"; }

std::map<std::string, std::string> demo_files() {
    const std::string dir = LAYRUN_SAMPLES;
    std::map<std::string, std::string> files;
    for (const char* name : {"DEMO.LYT", "DEMO.SCR", "DEMOEGA.LYT", "DEMOEGA.SCR", "DEMO.ATO", "layrun.ttl"})
        files[name] = host_bytes(dir + "/" + name);
    return files;
}

std::vector<std::string> names_with(const std::string& dir, const std::string& part) {
    std::vector<std::string> found;
    for (const auto& n : host_names(dir))
        if (n.find(part) != std::string::npos) found.push_back(n);
    return found;
}

// ---------------------------------------------------------------- headless

// The title, the menu bar and a file list (text screens), the demo layout
// loaded, and its sequence run at Fast: the recording of the script shows
// each dumped screen as one of its frames, for the script's time, in at
// most the adapters' 16 colours, each frame a change of the picture, most of
// them a small box (the trains moving).
struct recorded_case {
    const char* name;
    uint8_t display;        // 5 CGA, 13 EGA
    const char* choose;     // the keys in the File Selection list that choose the layout
};

class HeadlessRecording : public ::testing::TestWithParam<recorded_case> {};

TEST_P(HeadlessRecording, ShowsTheScreensShownForTheScriptsTime) {
    const recorded_case& c = GetParam();
    const std::string script = "wait 400\n" + keys("Space") + "wait 300\ndump menu.png\n" + keys("Right") + keys("Down") +
                               keys("Down", 2) + keys("Enter") + "wait 300\ndump list.png\n" + c.choose + keys("Enter") +
                               keys("Space") + "wait 300\ndump loaded.png\n" +
                               // Run > Auto > Load Sequence DEMO, then Run Current Sequence at Fast
                               keys("Right", 3) + keys("Down") + keys("Down") + keys("Enter") + keys("Down", 4) +
                               keys("Enter") + keys("Enter") + keys("Space") + keys("Up", 3) + keys("Enter") + keys("3") +
                               keys("Space") + "wait 3000\n" + keys("Esc") + keys("Esc") + "wait 300\ndump after.png\n" +
                               keys("Right") + keys("Down") + keys("Down", 5) + keys("Enter");
    auto files = demo_files();
    files["layrun.ini"] = settings_bytes(c.display, 0, 0, 4);
    const run_result r = run_layrun(script, files, {"--record", "run.gif"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("recording run.gif"), std::string::npos) << r.err;
    EXPECT_TRUE(says_recorded(r.err, "run.gif")) << r.err;
    EXPECT_TRUE(names_with(r.dir, "tmp-record").empty());

    const char* dumps[] = {"menu.png", "list.png", "loaded.png", "after.png"};
    std::vector<picture> wanted;
    for (const char* d : dumps) {
        wanted.push_back(dump_picture(r.file(d)));
        ASSERT_EQ(wanted.back().size(), 640u * 480u) << d;
    }
    const played_gif gif = play_gif(r.file("run.gif"), wanted);
    ASSERT_TRUE(gif.read) << gif.why;
    EXPECT_EQ(gif.w, 640);
    EXPECT_EQ(gif.h, 480);
    for (size_t k = 0; k < wanted.size(); ++k)
        EXPECT_GE(gif.found[k], 0) << dumps[k] << " is no frame of the recording, or not in its order";

    // The delays add up to the time of the run: up to the last event, and at
    // most a display frame and the event's gap more, in whole frames of 20 ms.
    const int64_t end_ms = script_end_ms(script);
    EXPECT_GE(gif.total_cs() * 10, end_ms);
    EXPECT_LE(gif.total_cs() * 10, end_ms + RECORD_FRAME_MS + SCRIPT_EVENT_GAP_MS);
    for (size_t i = 0; i < gif.frames.size(); ++i) {
        const auto& f = gif.frames[i];
        EXPECT_TRUE(f.delay_cs > 0 && f.delay_cs % 2 == 0) << "frame " << i << ": " << f.delay_cs;
        // A frame that changes nothing only carries on the time of a screen
        // that came back within a display frame: one transparent pixel.
        if (i > 0 && !f.changed) {
            EXPECT_EQ(f.w * f.h, 1) << "frame " << i;
            EXPECT_TRUE(gif.frames[i - 1].changed) << "frame " << i << ": two frames in a row change nothing";
        }
    }
    EXPECT_GT(gif.frames.size(), 30u);
    EXPECT_EQ(gif.loose_boxes, 0) << "a frame's box is the box of what it changes";
    EXPECT_LE(gif.colours.size(), 16u);
    const std::set<uint32_t> ega(ega_colours, ega_colours + 16);
    for (uint32_t colour : gif.colours) EXPECT_TRUE(ega.count(colour)) << std::hex << colour;

    // The same script, the same bytes.
    const run_result again = run_layrun(script, files, {"--record", "run.gif"});
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_TRUE(again.file("run.gif") == r.file("run.gif")) << "a second recording of the script differs";
}

INSTANTIATE_TEST_SUITE_P(BothDisplays, HeadlessRecording,
                         ::testing::Values(recorded_case{"Cga", 5, ""}, recorded_case{"Ega", 13, "key Right\n"}),
                         [](const auto& p) { return std::string(p.param.name); });

// The picture tools record as layrun does.
TEST(HeadlessRecording, ThePictureToolsRecordToo) {
    const std::string library = host_bytes(std::string(LAYRUN_PICTURES) + "/treescga.pic");
    const std::string draw = keys("Space") + keys("a") + keys("b") + "wait 200\n" + keys("2") + keys("d") + keys(".") +
                             keys("Right", 6) + keys("-") + "wait 200\ndump drawn.png\n" + keys("Esc") + keys("y");
    const std::string review = keys("Space") + keys("a") + keys("a") + "wait 200\ndump drawn.png\n" + keys("Esc") +
                               "wait 300\n" + keys("Space") + keys("a") + keys("Esc") + keys("y");
    for (const auto& tool : {std::pair<const char*, std::string>{PIXSMITH_BINARY, draw}, {PIXEDIT_BINARY, review}}) {
        SCOPED_TRACE(tool.first);
        const run_result r = run_binary(tool.first, tool.second, {{"treescga.pic", library}}, {"--record", "tool.gif"});
        EXPECT_EQ(r.status, 0) << r.err;
        const played_gif gif = play_gif(r.file("tool.gif"), {dump_picture(r.file("drawn.png"))});
        ASSERT_TRUE(gif.read) << gif.why;
        EXPECT_GE(gif.found[0], 0) << "the dumped screen is no frame of the recording";
        EXPECT_GE(gif.total_cs() * 10, script_end_ms(tool.second));
    }
}

// A screen shown for longer than a GIF frame's delay can say (655.35 s)
// goes on in frames that change nothing: the time still adds up.
TEST(HeadlessRecording, AScreenShownForLongGoesOnInFramesThatChangeNothing) {
    const std::string script = "wait 1000000\n" + keys("Space") + "wait 300\n" + keys("Right") + keys("Down") +
                               keys("Down", 5) + keys("Enter");
    const run_result r = run_layrun(script, demo_files(), {"--record", "long.gif"});
    ASSERT_EQ(r.status, 0) << r.err;
    const played_gif gif = play_gif(r.file("long.gif"));
    ASSERT_TRUE(gif.read) << gif.why;
    EXPECT_GE(gif.total_cs() * 10, script_end_ms(script));
    EXPECT_LE(gif.total_cs() * 10, script_end_ms(script) + RECORD_FRAME_MS + SCRIPT_EVENT_GAP_MS);
    ASSERT_GE(gif.frames.size(), 3u);
    EXPECT_EQ(gif.frames[0].delay_cs, RECORD_MAX_DELAY_CS) << "the title, as long as a frame can say";
    EXPECT_FALSE(gif.frames[1].changed) << "the title's time goes on";
    EXPECT_TRUE(gif.frames[2].changed);
}

// A place that cannot be written, and a disk that fails at each step of the
// file: the program says so on standard error and goes on to its end as
// without the recording; nothing is left under the name (an older file of
// that name stays as it was) nor any temporary file.
TEST(HeadlessRecording, AFileThatCannotBeWrittenIsSaidAndTheRunGoesOn) {
    const std::string script = "wait 200\n" + keys("Space") + "wait 300\ndump menu.txt\n" + keys("Right") +
                               keys("Down") + keys("Down", 5) + keys("Enter");
    const run_result plain = run_layrun(script, demo_files());
    ASSERT_EQ(plain.status, 0) << plain.err;
    const struct {
        const char* what;
        const char* fault;       // LAYRUN_FAIL_NEXT, or null
        const char* place;       // the --record file
        const char* reason;
    } cases[] = {
        {"no such folder", nullptr, "gone/run.gif", "No such file or directory"},
        {"the first write", "write", "run.gif", "No space left on device"},
        {"a write part way", "write:3000", "run.gif", "No space left on device"},
        {"the flush", "flush", "run.gif", "No space left on device"},
        {"the close", "close", "run.gif", "No space left on device"},
        {"the rename", "commit", "run.gif", "No such file or directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.fault) setenv("LAYRUN_FAIL_NEXT", c.fault, 1);
        auto files = demo_files();
        files["run.gif"] = "an older recording";
        const run_result r = run_layrun(script, files, {"--record", c.place});
        unsetenv("LAYRUN_FAIL_NEXT");
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.err.find(std::string("cannot write the recording ") + c.place + ": " + c.reason), std::string::npos)
            << r.err;
        EXPECT_EQ(r.err.find("recorded "), std::string::npos) << r.err;
        EXPECT_EQ(r.file("menu.txt"), plain.file("menu.txt"));
        EXPECT_EQ(r.file("run.gif"), "an older recording");
        EXPECT_TRUE(names_with(r.dir, "tmp-record").empty());
    }
}

// A recording left by a killed program (its temporary file, whose lock is
// free) goes at the next start in that folder; one that a live program
// still writes (holding its lock) stays.
TEST(HeadlessRecording, AKilledRecordingIsTidiedAway) {
    const std::string leftover = "layrun-1.gif.tmp-record-999999999";
    const std::string live = "layrun-2.gif.tmp-record-" + std::to_string(static_cast<long>(getpid()));
    run_result r = prepare_run({{leftover, "GIF89a"}, {live, "GIF89a"}});
    const int fd = ::open((r.dir + "/" + live).c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
    r = run_again(r, LAYRUN_BINARY, keys("Space") + "wait 100\n");
    ::close(fd);
    EXPECT_EQ(r.status, 3) << r.err;
    EXPECT_EQ(names_with(r.dir, "tmp-record"), std::vector<std::string>{live});
}

// ---------------------------------------------------------------- the window

[[noreturn]] void end_machine(int status) { throw program_exit{status}; }

void push_key(Uint32 type, SDL_Scancode code, SDL_Keycode sym, Uint16 mod) {
    SDL_Event e{};
    e.key.type = type;
    e.key.timestamp = SDL_GetTicks();
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.scancode = code;
    e.key.keysym.sym = sym;
    e.key.keysym.mod = mod;
    ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
}

void shift_print_screen() {
    push_key(SDL_KEYDOWN, SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, KMOD_LSHIFT);
    push_key(SDL_KEYDOWN, SDL_SCANCODE_PRINTSCREEN, SDLK_PRINTSCREEN, KMOD_LSHIFT);
    push_key(SDL_KEYUP, SDL_SCANCODE_PRINTSCREEN, SDLK_PRINTSCREEN, KMOD_LSHIFT);
    push_key(SDL_KEYUP, SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, KMOD_NONE);
    pause_ms(30);   // the window takes its events
}

std::string window_title() {
    for (Uint32 id = 1; id < 64; ++id)
        if (SDL_Window* w = SDL_GetWindowFromID(id)) return SDL_GetWindowTitle(w);
    return "";
}

// Draws a CGA picture of `n` stripes and shows it for a while.
void draw_stripes(int n) {
    uint8_t* memory = video_cga_memory();
    for (int y = 0; y < SCREEN_H; ++y)
        for (int b = 0; b < 80; ++b) memory[cga_offset(b * 4, y)] = (b < n * 8) ? 0x55 : 0;
    pause_ms(150);
}

// Shift+PrintScreen in the window (on SDL's window-less driver, fed the keys
// as the host feeds them) starts a recording into the next free
// layrun-N.gif, which the title names while it lasts, and stops it again:
// the file is complete and shows what was drawn meanwhile, and the title
// says how long it was for a while. A recording under way when the window
// is closed is complete too.
TEST(WindowRecording, ShiftPrintScreenStartsAndStopsARecording) {
    saved_env video("SDL_VIDEODRIVER"), audio("SDL_AUDIODRIVER");
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    start_machine("key a\n", {{"layrun-1.gif", "someone else's"}});
    std::string a0 = "layrun", a1 = "--no-samples";
    char* argv[] = {a0.data(), a1.data(), nullptr};
    platform_exit_hook = end_machine;
    platform_start(2, argv, "layrun");
    video_set_mode(5);
    draw_stripes(1);
    EXPECT_EQ(window_title(), "layrun");
    shift_print_screen();
    EXPECT_EQ(window_title(), "layrun - recording layrun-2.gif");
    draw_stripes(2);
    draw_stripes(3);
    shift_print_screen();
    EXPECT_EQ(window_title().rfind("layrun - ", 0), 0u) << window_title();
    EXPECT_TRUE(says_recorded(window_title(), "layrun-2.gif")) << window_title();
    EXPECT_EQ(read_scratch_file("layrun-1.gif"), "someone else's");
    const played_gif first = play_gif(read_scratch_file("layrun-2.gif"));
    ASSERT_TRUE(first.read) << first.why;
    EXPECT_GE(first.frames.size(), 2u);
    EXPECT_GE(first.total_cs(), 25);
    // Three stripes of 32 pixels, each 64 wide in the picture, in light cyan.
    ASSERT_EQ(first.last.size(), 640u * 480u);
    EXPECT_EQ(first.last[240 * 640 + 191], cga_mode5_colours[1]);
    EXPECT_EQ(first.last[240 * 640 + 192], cga_mode5_colours[0]);

    // The next recording, ended by the window's close button.
    shift_print_screen();
    EXPECT_EQ(window_title(), "layrun - recording layrun-3.gif");
    draw_stripes(4);
    draw_stripes(5);
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    ASSERT_EQ(SDL_PushEvent(&quit), 1);
    EXPECT_THROW(pause_ms(30), program_exit);
    const played_gif second = play_gif(read_scratch_file("layrun-3.gif"));
    ASSERT_TRUE(second.read) << second.why;
    EXPECT_GE(second.frames.size(), 2u);
    EXPECT_TRUE(names_with(scratch_dir(), "tmp-record").empty());
    start_machine("key a\n");
}

// --record in the window: the script played in real time is recorded from
// the start to the end, and its dumped screens are among the frames.
TEST(WindowRecording, RecordsAScriptFromStartToEnd) {
    const std::string script = "wait 400\n" + keys("Space") + "wait 300\ndump menu.png\n" + keys("Right") + keys("Down") +
                               keys("Down", 2) + keys("Enter") + "wait 500\ndump list.png\n" + keys("Esc") +
                               "wait 300\n" + keys("Right") + keys("Down") + keys("Down", 5) + keys("Enter");
    const run_result r = run_in_window(LAYRUN_BINARY, script, demo_files(), {"--record", "run.gif"});
    ASSERT_EQ(r.status, 0) << r.err;
    const played_gif gif = play_gif(r.file("run.gif"), {dump_picture(r.file("menu.png")), dump_picture(r.file("list.png"))});
    ASSERT_TRUE(gif.read) << gif.why;
    EXPECT_GE(gif.found[0], 0);
    EXPECT_GT(gif.found[1], gif.found[0]);
    EXPECT_GE(gif.total_cs() * 10, script_end_ms(script));
}

}  // namespace
