// mktitle: makes layrun's title picture and the application icon from a
// readable source.
//
//     mktitle SOURCE.txt LIBRARY_DIR OUTDIR
//
// writes OUTDIR/layrun.ttl, the picture layrun shows at start,
// OUTDIR/layrun.png, a 64 x 64 icon cut from it, and the same icon enlarged
// pixel for pixel to 192 x 192 and 512 x 512 (layrun-192.png and
// layrun-512.png, for the web page's manifest, which browsers want at those
// sizes to install the page). LIBRARY_DIR holds the
// built picture libraries (loco1cga.pic ...) that the source takes pictures
// from.
//
// The source (samples/title.txt) draws on a 320 x 200 screen of EGA colour
// numbers 0..15, which start as 0. Lines starting with # are comments, blank
// lines are ignored; each other line is a directive, drawn in the order
// given, later ones over earlier ones. X and Y are the top-left pixel, x to
// the right, y down.
//
//     fill X0 Y0 X1 Y1 COLOUR       a filled rectangle, both corners included
//     frame X0 Y0 X1 Y1 COLOUR      its one-pixel outline
//     art X Y SCALE [shadow COLOUR DX DY]
//                                   text art in the rows that follow, up to a
//                                   line `end`: `.` or a blank leaves a pixel as
//                                   it is, 0..9 and a..f paint the colours 0..15;
//                                   each character is SCALE x SCALE pixels. With
//                                   a shadow every painted character first
//                                   paints COLOUR DX, DY pixels further on.
//     picture FILE NUMBER X Y SCALE [as C1 C2 C3]
//                                   picture NUMBER (1 for the first) of the CGA
//                                   library FILE, each pixel SCALE x SCALE; its
//                                   colour 0 is transparent, its colours 1, 2, 3
//                                   are drawn as C1, C2, C3 (as themselves
//                                   without `as`)
//     track X Y COUNT SCALE [sleepers COLOUR] [rails COLOUR]
//                                   COUNT straight west-east track pieces side by
//                                   side, the editor's own bitmap, rails in
//                                   colour 1 or COLOUR, each pixel SCALE x SCALE;
//                                   with sleepers, two a piece across the rails
//                                   beneath them
//     text FONT X Y COLOUR TEXT     TEXT (the rest of the line, one blank after
//                                   COLOUR) in the editor's `small` or `big` font,
//                                   glyph cells 5 or 8 pixels apart
//     icon X Y SIZE                 the square of SIZE pixels at X, Y becomes the
//                                   icon, scaled to 64 x 64; exactly one
//
// Nothing may be drawn outside the screen or into the status column x
// 312..319, which layrun writes its own messages into.
//
// The title is written through layrun's own image writer as an EGA picture,
// which layrun reads in either display mode: EGA shows each colour as it is,
// CGA shows it modulo 4 (0 black, 1 light cyan, 2 light red, 3 white). So
// the source picks, for each thing it draws, the EGA colour it is to have
// among the four that give the CGA colour it is to have; a library picture's
// colours keep their CGA colours that way only, and `as` refuses any other.
// The icon shows the CGA colours on a square tile, black where the picture
// has colour 0, with rounded corners that are transparent.
//
// The whole source is checked and drawn before anything is written; on an
// error the message names the file and the line, nothing is written and the
// status is 1.
#include "g2/g2.h"
#include "layrun/config/settings.h"
#include "layrun/files/layout_file.h"
#include "layrun/screen/fonts.h"
#include "layrun/screen/screen.h"
#include "layrun/screen/track_pieces.h"
#include "piclib/piclib.h"
#include "platform/palette.h"
#include "platform/platform.h"
#include "platform/video.h"

#include <png.h>

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int WIDTH = 320;
constexpr int HEIGHT = 200;
constexpr int ICON_SIDE = 64;
constexpr int ICON_CORNER_RADIUS = 10;
// The icon's files: each the icon enlarged by a whole number, every pixel a
// square.
struct icon_file {
    const char* name;
    int enlargement;
};
constexpr icon_file icon_files[] = {{"layrun.png", 1}, {"layrun-192.png", 3}, {"layrun-512.png", 8}};
constexpr int STRAIGHT_WEST_EAST = 1;   // the track piece
constexpr int RAIL_COLOUR = 1;
constexpr int MAX_COLOUR = 15;
constexpr int CGA_COLOURS = 4;   // CGA shows an EGA colour modulo 4
constexpr int MAX_SCALE = 16;
// The sleepers under a straight west-east piece: two across its rails.
constexpr uint8_t sleeper_pattern[8] = {0x00, 0x44, 0x44, 0x44, 0x44, 0x44, 0x44, 0x00};

struct source_error {
    int line;
    std::string message;
};

struct icon_square {
    int x = 0, y = 0, size = 0;
    int line = 0;   // of its directive; 0 when there is none
};

// The picture being drawn, one colour number a pixel.
struct canvas {
    uint8_t pixels[HEIGHT][WIDTH] = {};
    icon_square icon;
};

std::vector<std::string> words(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> w;
    for (std::string s; in >> s;) w.push_back(s);
    return w;
}

bool blank(const std::string& text) { return text.find_first_not_of(" \t") == std::string::npos; }

// Word `k` of a directive as a whole number from `lo` to `hi`.
int number(const std::vector<std::string>& w, size_t k, int lo, int hi, const char* what, int line) {
    const std::string& s = w[k];
    size_t used = 0;
    long v = 0;
    bool ok = !s.empty() && (std::isdigit(static_cast<unsigned char>(s[0])) || s[0] == '-');
    if (ok) {
        try {
            v = std::stol(s, &used);
        } catch (const std::exception&) {
            ok = false;
        }
    }
    if (!ok || used != s.size())
        throw source_error{line, std::string(what) + " `" + s + "` is not a whole number"};
    if (v < lo || v > hi)
        throw source_error{line, std::string(what) + " " + s + " is out of range " + std::to_string(lo) + ".." +
                                     std::to_string(hi)};
    return static_cast<int>(v);
}

void expect_words(const std::vector<std::string>& w, size_t count, const char* form, int line) {
    if (w.size() != count) throw source_error{line, std::string("the directive is `") + form + "`"};
}

// Paints the SCALE x SCALE block of pixels at (x, y); refuses anything
// outside the screen or in the status column.
void paint_block(canvas& c, int x, int y, int scale, int colour, int line) {
    if (x < 0 || y < 0 || x + scale > WIDTH || y + scale > HEIGHT)
        throw source_error{line, "draws outside the screen, at " + std::to_string(x) + "," + std::to_string(y)};
    if (x + scale > STATUS_COLUMN_X)
        throw source_error{line, "draws into the status column x 312..319, at " + std::to_string(x) + "," +
                                     std::to_string(y)};
    for (int dy = 0; dy < scale; ++dy)
        for (int dx = 0; dx < scale; ++dx) c.pixels[y + dy][x + dx] = static_cast<uint8_t>(colour);
}

// An 8 x 8 pattern, row 0 first and bit 7 leftmost, its set bits in `colour`.
void paint_pattern(canvas& c, const uint8_t* pattern, int x, int y, int scale, int colour, int line) {
    for (int r = 0; r < 8; ++r)
        for (int k = 0; k < 8; ++k)
            if (pattern[r] & (0x80 >> k)) paint_block(c, x + k * scale, y + r * scale, scale, colour, line);
}

void rectangle(canvas& c, const std::vector<std::string>& w, bool filled, int line) {
    expect_words(w, 6, filled ? "fill X0 Y0 X1 Y1 COLOUR" : "frame X0 Y0 X1 Y1 COLOUR", line);
    const int x0 = number(w, 1, 0, WIDTH - 1, "X0", line), y0 = number(w, 2, 0, HEIGHT - 1, "Y0", line);
    const int x1 = number(w, 3, x0, WIDTH - 1, "X1", line), y1 = number(w, 4, y0, HEIGHT - 1, "Y1", line);
    const int colour = number(w, 5, 0, MAX_COLOUR, "COLOUR", line);
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
            if (filled || y == y0 || y == y1 || x == x0 || x == x1) paint_block(c, x, y, 1, colour, line);
}

// The colour of a text-art character; -1 for a transparent one, -2 for one
// that is not allowed.
int art_colour(char ch) {
    if (ch == '.' || ch == ' ') return -1;
    if (ch >= '0' && ch <= '9') return ch - '0';
    if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
    if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
    return -2;
}

struct art_row {
    std::string text;
    int line;
};

void art(canvas& c, const std::vector<std::string>& w, const std::vector<art_row>& rows, int line) {
    if (w.size() != 4 && !(w.size() == 8 && w[4] == "shadow"))
        throw source_error{line, "the directive is `art X Y SCALE` or `art X Y SCALE shadow COLOUR DX DY`"};
    const int x = number(w, 1, 0, WIDTH - 1, "X", line), y = number(w, 2, 0, HEIGHT - 1, "Y", line);
    const int scale = number(w, 3, 1, MAX_SCALE, "SCALE", line);
    if (rows.empty()) throw source_error{line, "the art has no rows before its `end`"};
    for (const art_row& r : rows)
        for (size_t k = 0; k < r.text.size(); ++k)
            if (art_colour(r.text[k]) == -2)
                throw source_error{r.line, std::string("unknown art character `") + r.text[k] + "` at column " +
                                               std::to_string(k + 1) + " (use . or a blank, 0..9, a..f)"};
    if (w.size() == 8) {
        const int shadow = number(w, 5, 0, MAX_COLOUR, "COLOUR", line);
        const int dx = number(w, 6, -MAX_SCALE, MAX_SCALE, "DX", line);
        const int dy = number(w, 7, -MAX_SCALE, MAX_SCALE, "DY", line);
        for (size_t row = 0; row < rows.size(); ++row)
            for (size_t k = 0; k < rows[row].text.size(); ++k)
                if (art_colour(rows[row].text[k]) >= 0)
                    paint_block(c, x + static_cast<int>(k) * scale + dx, y + static_cast<int>(row) * scale + dy,
                                scale, shadow, rows[row].line);
    }
    for (size_t row = 0; row < rows.size(); ++row)
        for (size_t k = 0; k < rows[row].text.size(); ++k) {
            const int colour = art_colour(rows[row].text[k]);
            if (colour >= 0)
                paint_block(c, x + static_cast<int>(k) * scale, y + static_cast<int>(row) * scale, scale, colour,
                            rows[row].line);
        }
}

// Picture `wanted` (1 for the first) of a library file, side x side colour
// numbers column by column as the record holds them.
std::vector<uint8_t> library_picture(const std::filesystem::path& file, int wanted, int* side, int line) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw source_error{line, "the library " + file.string() + " cannot be read"};
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t at = 0;
    for (int n = 1; at < bytes.size(); ++n) {
        const int code = static_cast<unsigned char>(bytes[at]);
        const int packed = record_pixel_bytes(code);
        if (packed == 0 || at + 1 + static_cast<size_t>(packed) > bytes.size())
            throw source_error{line, "the library " + file.string() + " is damaged at picture " + std::to_string(n)};
        if (n == wanted) {
            *side = picture_side(code);
            std::vector<uint8_t> pixels(static_cast<size_t>(2 * packed));
            unpack_pixels(reinterpret_cast<const uint8_t*>(bytes.data()) + at + 1, 2 * packed, pixels.data());
            return pixels;
        }
        at += 1 + static_cast<size_t>(packed);
    }
    throw source_error{line, "the library " + file.string() + " has no picture " + std::to_string(wanted)};
}

void picture(canvas& c, const std::vector<std::string>& w, const std::filesystem::path& library_dir, int line) {
    if (w.size() != 6 && !(w.size() == 10 && w[6] == "as"))
        throw source_error{line, "the directive is `picture FILE NUMBER X Y SCALE` or "
                                 "`picture FILE NUMBER X Y SCALE as C1 C2 C3`"};
    const std::string& name = w[1];
    if (name.find('/') != std::string::npos || name.find('\\') != std::string::npos)
        throw source_error{line, "`" + name + "` is not a library file name of the library folder"};
    const int wanted = number(w, 2, 1, 255, "NUMBER", line);
    const int x = number(w, 3, 0, WIDTH - 1, "X", line), y = number(w, 4, 0, HEIGHT - 1, "Y", line);
    const int scale = number(w, 5, 1, MAX_SCALE, "SCALE", line);
    // What the library's colours 1, 2 and 3 are drawn as; each must show in
    // CGA as the colour it stands for.
    int drawn_as[CGA_COLOURS] = {0, 1, 2, 3};
    if (w.size() == 10)
        for (int k = 1; k < CGA_COLOURS; ++k) {
            drawn_as[k] = number(w, static_cast<size_t>(6 + k), 0, MAX_COLOUR, "C", line);
            if (drawn_as[k] % CGA_COLOURS != k)
                throw source_error{line, "colour " + std::to_string(drawn_as[k]) + " for the library's colour " +
                                             std::to_string(k) + " shows in CGA as " +
                                             std::to_string(drawn_as[k] % CGA_COLOURS) + ", not as " +
                                             std::to_string(k)};
        }
    int side = 0;
    const std::vector<uint8_t> pixels = library_picture(library_dir / name, wanted, &side, line);
    for (int col = 0; col < side; ++col)
        for (int row = 0; row < side; ++row) {
            const int colour = pixels[static_cast<size_t>(col * side + row)];
            if (colour > 3)
                throw source_error{line, "picture " + std::to_string(wanted) + " of " + name + " has colour " +
                                             std::to_string(colour) + "; take it from a CGA library (colours 0..3)"};
            if (colour != 0) paint_block(c, x + col * scale, y + row * scale, scale, drawn_as[colour], line);
        }
}

void track(canvas& c, const std::vector<std::string>& w, int line) {
    // After the four numbers, `sleepers COLOUR` and `rails COLOUR`, each at
    // most once, in either order.
    int sleepers = -1, rails = -1;
    bool well_formed = w.size() >= 5 && (w.size() - 5) % 2 == 0;
    for (size_t k = 5; well_formed && k + 1 < w.size(); k += 2) {
        int* option = w[k] == "sleepers" ? &sleepers : w[k] == "rails" ? &rails : nullptr;
        well_formed = option && *option < 0;
        if (well_formed) *option = number(w, k + 1, 0, MAX_COLOUR, "COLOUR", line);
    }
    if (!well_formed)
        throw source_error{line, "the directive is `track X Y COUNT SCALE [sleepers COLOUR] [rails COLOUR]`"};
    const int x = number(w, 1, 0, WIDTH - 1, "X", line), y = number(w, 2, 0, HEIGHT - 1, "Y", line);
    const int count = number(w, 3, 1, WIDTH / 8, "COUNT", line);
    const int scale = number(w, 4, 1, MAX_SCALE, "SCALE", line);
    if (sleepers >= 0)
        for (int k = 0; k < count; ++k) paint_pattern(c, sleeper_pattern, x + 8 * scale * k, y, scale, sleepers, line);
    for (int k = 0; k < count; ++k)
        paint_pattern(c, piece_patterns[STRAIGHT_WEST_EAST], x + 8 * scale * k, y, scale,
                      rails >= 0 ? rails : RAIL_COLOUR, line);
}

// `text FONT X Y COLOUR TEXT`: the text is what follows COLOUR and one blank.
void text(canvas& c, const std::string& source_line, const std::vector<std::string>& w, int line) {
    if (w.size() < 6) throw source_error{line, "the directive is `text FONT X Y COLOUR TEXT`"};
    const bool small = w[1] == "small";
    if (!small && w[1] != "big") throw source_error{line, "the font `" + w[1] + "` is neither `small` nor `big`"};
    const int x = number(w, 2, 0, WIDTH - 1, "X", line), y = number(w, 3, 0, HEIGHT - 1, "Y", line);
    const int colour = number(w, 4, 0, MAX_COLOUR, "COLOUR", line);
    // Skip the five words and the one blank after them.
    size_t at = 0;
    for (int k = 0; k < 5; ++k) {
        at = source_line.find_first_not_of(" \t", at);
        at = source_line.find_first_of(" \t", at);
    }
    std::string s = source_line.substr(at + 1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.pop_back();
    const uint8_t* font = small ? small_font : big_font;
    const int advance = small ? 5 : 8;
    for (size_t k = 0; k < s.size(); ++k) {
        const unsigned char ch = static_cast<unsigned char>(s[k]);
        if (ch < 32 || ch > 126) throw source_error{line, "the text holds a character the fonts do not have"};
        paint_pattern(c, font + (ch - 32) * 8, x + advance * static_cast<int>(k), y, 1, colour, line);
    }
}

void icon(canvas& c, const std::vector<std::string>& w, int line) {
    expect_words(w, 4, "icon X Y SIZE", line);
    if (c.icon.line != 0)
        throw source_error{line, "a second icon; the first is at line " + std::to_string(c.icon.line)};
    c.icon.x = number(w, 1, 0, WIDTH - 1, "X", line);
    c.icon.y = number(w, 2, 0, HEIGHT - 1, "Y", line);
    c.icon.size = number(w, 3, 16, HEIGHT, "SIZE", line);
    if (c.icon.x + c.icon.size > STATUS_COLUMN_X || c.icon.y + c.icon.size > HEIGHT)
        throw source_error{line, "the icon's square leaves the drawing area x 0..311, y 0..199"};
    c.icon.line = line;
}

void draw(std::istream& in, const std::filesystem::path& library_dir, canvas& c) {
    int number_of_line = 0;
    std::string source_line;
    auto next_line = [&]() -> bool {
        if (!std::getline(in, source_line)) return false;
        ++number_of_line;
        if (!source_line.empty() && source_line.back() == '\r') source_line.pop_back();
        return true;
    };
    while (next_line()) {
        if (blank(source_line) || source_line[0] == '#') continue;
        const std::vector<std::string> w = words(source_line);
        const int line = number_of_line;
        const std::string& d = w[0];
        if (d == "fill" || d == "frame") {
            rectangle(c, w, d == "fill", line);
        } else if (d == "art") {
            std::vector<art_row> rows;
            bool ended = false;
            while (!ended && next_line()) {
                if (!source_line.empty() && source_line[0] == '#') continue;
                ended = words(source_line) == std::vector<std::string>{"end"};
                if (!ended) rows.push_back(art_row{source_line, number_of_line});
            }
            if (!ended) throw source_error{line, "the art that starts here has no line `end`"};
            art(c, w, rows, line);
        } else if (d == "picture") {
            picture(c, w, library_dir, line);
        } else if (d == "track") {
            track(c, w, line);
        } else if (d == "text") {
            text(c, source_line, w, line);
        } else if (d == "icon") {
            icon(c, w, line);
        } else {
            throw source_error{line, "unknown directive `" + d +
                                         "` (fill, frame, art, picture, track, text, icon)"};
        }
    }
    if (c.icon.line == 0) throw source_error{number_of_line, "no `icon X Y SIZE` line"};
}

// The picture in screen_image's EGA layout (shadow_offset): two pixels a
// byte, the left one in the high four bits.
void pack_ega(const canvas& c, uint8_t* image) {
    std::memset(image, 0, SCREEN_IMAGE_BYTES);
    for (int y = 0; y < HEIGHT; ++y)
        for (int x = 0; x < WIDTH; ++x) {
            uint8_t& b = image[shadow_offset(x, y)];
            b = static_cast<uint8_t>(b | (c.pixels[y][x] & MAX_COLOUR) << (x % 2 ? 0 : 4));
        }
}

// True when (x, y) of the icon lies on its tile: the square with its corners
// rounded off.
bool on_tile(int x, int y) {
    const int r = ICON_CORNER_RADIUS;
    const int cx = x < r ? r : x >= ICON_SIDE - r ? ICON_SIDE - 1 - r : x;
    const int cy = y < r ? r : y >= ICON_SIDE - r ? ICON_SIDE - 1 - r : y;
    const int dx = x - cx, dy = y - cy;
    return dx * dx + dy * dy <= r * r;
}

// The icon as RGBA rows: the square of the picture in the CGA colours.
std::vector<uint8_t> icon_rgba(const canvas& c) {
    std::vector<uint8_t> rgba(static_cast<size_t>(ICON_SIDE * ICON_SIDE * 4), 0);
    for (int y = 0; y < ICON_SIDE; ++y)
        for (int x = 0; x < ICON_SIDE; ++x) {
            if (!on_tile(x, y)) continue;
            const int colour = c.pixels[c.icon.y + y * c.icon.size / ICON_SIDE][c.icon.x + x * c.icon.size / ICON_SIDE];
            const uint32_t rgb = cga_mode5_colours[colour % CGA_COLOURS];
            uint8_t* p = &rgba[static_cast<size_t>((y * ICON_SIDE + x) * 4)];
            p[0] = static_cast<uint8_t>(rgb >> 16);
            p[1] = static_cast<uint8_t>(rgb >> 8);
            p[2] = static_cast<uint8_t>(rgb);
            p[3] = 255;
        }
    return rgba;
}

// The icon's RGBA rows with each pixel `n` x `n` pixels.
std::vector<uint8_t> enlarged(const std::vector<uint8_t>& rgba, int n) {
    const int side = ICON_SIDE * n;
    std::vector<uint8_t> out(static_cast<size_t>(side * side * 4));
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            for (int k = 0; k < 4; ++k)
                out[static_cast<size_t>((y * side + x) * 4 + k)] =
                    rgba[static_cast<size_t>(((y / n) * ICON_SIDE + x / n) * 4 + k)];
    return out;
}

// Writes the RGBA rows as a PNG through libpng's simplified writer, which
// removes a file it could not write whole.
bool write_png_rgba(const std::filesystem::path& path, const std::vector<uint8_t>& rgba, int side) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(side);
    image.height = static_cast<png_uint_32>(side);
    image.format = PNG_FORMAT_RGBA;
    return png_image_write_to_file(&image, path.string().c_str(), 0, rgba.data(), 0, nullptr) != 0;
}

// The files being written, for the end of a failed write.
std::filesystem::path title_path;
std::vector<std::filesystem::path> icon_temps;

void remove_icon_temps() {
    std::error_code ec;
    for (const auto& temp : icon_temps) std::filesystem::remove(temp, ec);
}

// Ends the run when the image writer gives up (it reports on the emulated
// screen and waits for a key, which the empty script never gives): the icons
// written so far go too.
[[noreturn]] void write_failed(int) {
    remove_icon_temps();
    std::cerr << "mktitle: " << title_path.string() << " cannot be written\n";
    std::exit(1);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: mktitle SOURCE.txt LIBRARY_DIR OUTDIR\n";
        return 1;
    }
    const std::string source = argv[1];
    std::ifstream in(source, std::ios::binary);
    if (!in) {
        std::cerr << source << ": cannot be read\n";
        return 1;
    }
    static canvas title;
    try {
        draw(in, argv[2], title);
    } catch (const source_error& e) {
        std::cerr << source << ":" << e.line << ": " << e.message << "\n";
        return 1;
    }

    // The image writer takes DOS names, relative to the current directory.
    const std::filesystem::path out_dir = std::filesystem::absolute(argv[3]);
    std::error_code ec;
    std::filesystem::create_directories(out_dir, ec);
    std::filesystem::current_path(out_dir, ec);
    if (ec) {
        std::cerr << "mktitle: cannot write into " << out_dir.string() << "\n";
        return 1;
    }
    const std::vector<uint8_t> icon = icon_rgba(title);
    for (const icon_file& f : icon_files) {
        icon_temps.push_back(out_dir / (std::string(f.name) + ".tmp"));
        if (!write_png_rgba(icon_temps.back(), enlarged(icon, f.enlargement), ICON_SIDE * f.enlargement)) {
            remove_icon_temps();
            std::cerr << "mktitle: " << (out_dir / f.name).string() << " cannot be written\n";
            return 1;
        }
    }
    // A headless machine with no input, so that a failed write ends here
    // instead of waiting for a key on a screen nobody sees.
    title_path = out_dir / title_file_name;
    char program[] = "mktitle", headless[] = "--headless", script_option[] = "--script", no_input[] = "/dev/null";
    char* machine_args[] = {program, headless, script_option, no_input, nullptr};
    platform_exit_hook = write_failed;
    platform_start(4, machine_args, "mktitle");
    display_mode = MODE_EGA;
    pack_ega(title, layout.screen_image);
    if (!write_image_file(title_file_name, layout.screen_image)) write_failed(0);
    for (size_t i = 0; i < icon_temps.size(); ++i) {
        std::filesystem::rename(icon_temps[i], out_dir / icon_files[i].name, ec);
        if (ec) {
            remove_icon_temps();
            std::cerr << "mktitle: " << (out_dir / icon_files[i].name).string() << " cannot be written\n";
            return 1;
        }
    }
    return 0;
}
