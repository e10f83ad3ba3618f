// mkpiclib: turns the text source of a picture library into its library
// file(s).
//
//     mkpiclib SOURCE.txt OUTDIR
//
// The source (see pictures/ and the README) names its files in a header line,
// `library EGAFILE CGAFILE` or `library CGAFILE`, and then gives 32 x 32
// pictures as rows of characters, one a pixel. With two files the CGA one is
// made from the EGA art through cga_of_ega below. The whole source is checked
// before anything is written; on an error the message names the file and the
// line, nothing is written and the status is 1.
#include "piclib/piclib.h"

#include <cctype>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The side of every picture of a source: the 32 x 32 records.
const int SIDE = picture_side(SIZE_CODE_32);
constexpr int MAX_PICTURES = LIBRARY_MAX_PICTURES;

// The CGA colour (0 black, 1 light cyan, 2 light red, 3 white) of each EGA
// colour: blues, greens, cyans and dark grey become cyan; reds, magentas and
// brown red; light grey, yellow and white white. Colour 0 stays transparent.
constexpr uint8_t cga_of_ega[16] = {
    0,  // 0 black (transparent)
    1,  // 1 blue
    1,  // 2 green
    1,  // 3 cyan
    2,  // 4 red
    2,  // 5 magenta
    2,  // 6 brown
    3,  // 7 light grey
    1,  // 8 dark grey
    1,  // 9 light blue
    1,  // 10 light green
    1,  // 11 light cyan
    2,  // 12 light red
    2,  // 13 light magenta
    3,  // 14 yellow
    3,  // 15 white
};

struct picture {
    std::string name;
    int line = 0;                     // of its `picture` line
    uint8_t pixels[PICTURE_PIXELS];   // column by column, as in a record
};

struct library_source {
    std::vector<std::string> files;   // EGA then CGA, or the CGA file alone
    std::vector<picture> pictures;
    bool cga_only() const { return files.size() == 1; }
};

// An error in the source, at `line` (0 for an empty file).
struct source_error {
    int line;
    std::string message;
};

// The colour of a pixel character, or -1.
int colour_of(char c) {
    if (c == '.') return 0;
    if (c >= '1' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::vector<std::string> words(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> w;
    for (std::string s; in >> s;) w.push_back(s);
    return w;
}

bool blank(const std::string& line) { return line.find_first_not_of(" \t") == std::string::npos; }

// A library file name: a plain name in the output folder, ending in .pic.
bool good_file_name(const std::string& name) {
    if (name.size() < 5 || name.find('/') != std::string::npos || name.find('\\') != std::string::npos) return false;
    std::string ext = name.substr(name.size() - 4);
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext == ".pic";
}

void parse_header(const std::vector<std::string>& w, int line, library_source& lib) {
    if (w.empty() || w[0] != "library")
        throw source_error{line, "expected the header `library EGAFILE CGAFILE` or `library CGAFILE` first"};
    if (w.size() != 2 && w.size() != 3)
        throw source_error{line, "the header names one file (CGA only) or two (EGA, then CGA)"};
    for (size_t k = 1; k < w.size(); ++k) {
        if (!good_file_name(w[k])) throw source_error{line, "`" + w[k] + "` is not a library file name (NAME.pic)"};
        lib.files.push_back(w[k]);
    }
    if (lib.files.size() == 2 && lib.files[0] == lib.files[1])
        throw source_error{line, "the EGA and the CGA file have the same name"};
}

// Reads row `row` (0 at the top) of a picture: character x is the pixel of
// column x.
void parse_row(const std::string& text, int line, int row, bool cga_only, picture& p) {
    if (text.size() != static_cast<size_t>(SIDE))
        throw source_error{line, "row " + std::to_string(row + 1) + " of picture `" + p.name + "` has " +
                                     std::to_string(text.size()) + " characters; a row has exactly 32"};
    for (int x = 0; x < SIDE; ++x) {
        const char c = text[static_cast<size_t>(x)];
        const int colour = colour_of(c);
        const std::string where = " at column " + std::to_string(x + 1);
        if (colour < 0)
            throw source_error{line, std::string("unknown pixel character `") + c + "`" + where +
                                         " (use . 1..9 a..f)"};
        if (cga_only && colour > 3)
            throw source_error{line, std::string("colour `") + c + "`" + where +
                                         " in a CGA-only library (use . 1 2 3)"};
        p.pixels[x * SIDE + row] = static_cast<uint8_t>(colour);
    }
}

library_source parse(std::istream& in) {
    library_source lib;
    std::set<std::string> names;
    picture* current = nullptr;   // the picture whose rows are being read
    int rows = 0;
    int number = 0;
    for (std::string text; std::getline(in, text);) {
        ++number;
        if (!text.empty() && text.back() == '\r') text.pop_back();
        if (!text.empty() && text[0] == '#') continue;
        if (current && rows < SIDE) {
            if (blank(text))
                throw source_error{number, "picture `" + current->name + "` ends after " + std::to_string(rows) +
                                               " rows; it needs 32"};
            parse_row(text, number, rows++, lib.cga_only(), *current);
            continue;
        }
        if (blank(text)) continue;
        const std::vector<std::string> w = words(text);
        if (lib.files.empty()) {
            parse_header(w, number, lib);
            continue;
        }
        if (w[0] == "library") throw source_error{number, "a second header; a source holds one library"};
        if (w[0] != "picture") throw source_error{number, "expected `picture NAME`"};
        if (w.size() != 2) throw source_error{number, "a picture line is `picture NAME`, the name one word"};
        if (!names.insert(w[1]).second) throw source_error{number, "a second picture named `" + w[1] + "`"};
        if (static_cast<int>(lib.pictures.size()) == MAX_PICTURES)
            throw source_error{number, "more than 16 pictures; a library holds at most 16"};
        lib.pictures.push_back(picture{w[1], number, {}});
        current = &lib.pictures.back();
        rows = 0;
    }
    if (lib.files.empty()) throw source_error{number, "no header line `library ...`"};
    if (current && rows < SIDE)
        throw source_error{number, "the file ends inside picture `" + current->name + "` after " +
                                       std::to_string(rows) + " rows; it needs 32"};
    if (lib.pictures.empty()) throw source_error{number, "no pictures; a library holds 1 to 16"};
    for (const picture& p : lib.pictures) {
        bool empty = true;
        for (uint8_t c : p.pixels) empty = empty && c == 0;
        if (empty) throw source_error{p.line, "picture `" + p.name + "` has no pixel that is not transparent"};
    }
    return lib;
}

// The library file's bytes: each picture as a 32 x 32 record, its colours
// through `map`.
std::string library_bytes(const library_source& lib, const uint8_t* map) {
    const int bytes = record_pixel_bytes(SIZE_CODE_32);
    std::string out;
    for (const picture& p : lib.pictures) {
        uint8_t colours[PICTURE_PIXELS];
        for (int k = 0; k < SIDE * SIDE; ++k) colours[k] = map ? map[p.pixels[k]] : p.pixels[k];
        std::vector<uint8_t> packed(static_cast<size_t>(bytes));
        pack_pixels(colours, 2 * bytes, packed.data());
        out.push_back(static_cast<char>(SIZE_CODE_32));
        out.append(packed.begin(), packed.end());
    }
    return out;
}

// Writes each file beside its final place first and renames them into place
// only when all are written, so a failed write leaves no partly written file.
bool write_files(const std::filesystem::path& dir, const std::vector<std::string>& names,
                 const std::vector<std::string>& contents) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    std::vector<std::filesystem::path> temps;
    bool ok = !ec;
    for (size_t k = 0; ok && k < names.size(); ++k) {
        temps.push_back(dir / (names[k] + ".tmp"));
        std::ofstream out(temps.back(), std::ios::binary | std::ios::trunc);
        out.write(contents[k].data(), static_cast<std::streamsize>(contents[k].size()));
        out.close();
        ok = static_cast<bool>(out);
    }
    for (size_t k = 0; ok && k < names.size(); ++k) {
        std::filesystem::rename(temps[k], dir / names[k], ec);
        ok = !ec;
    }
    if (!ok)
        for (const auto& t : temps) std::filesystem::remove(t, ec);
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: mkpiclib SOURCE.txt OUTDIR\n";
        return 1;
    }
    const std::string source = argv[1];
    std::ifstream in(source, std::ios::binary);
    if (!in) {
        std::cerr << source << ": cannot be read\n";
        return 1;
    }
    library_source lib;
    try {
        lib = parse(in);
    } catch (const source_error& e) {
        std::cerr << source << ":" << e.line << ": " << e.message << "\n";
        return 1;
    }
    // The art as it stands, then (with two files) its CGA form.
    std::vector<std::string> contents = {library_bytes(lib, nullptr)};
    if (!lib.cga_only()) contents.push_back(library_bytes(lib, cga_of_ega));
    if (!write_files(argv[2], lib.files, contents)) {
        std::cerr << source << ": cannot write the library into " << argv[2] << "\n";
        return 1;
    }
    return 0;
}
