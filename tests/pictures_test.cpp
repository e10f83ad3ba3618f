// The picture libraries: the mkpiclib converter run on small sources, and
// the libraries the build makes from the sources in pictures/.
#include "harness.h"
#include "piclib/piclib.h"
#include "platform/dos_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The CGA colour of each EGA colour, as the README gives the map.
constexpr uint8_t CGA_OF_EGA[16] = {0, 1, 1, 1, 2, 2, 2, 3, 1, 1, 1, 1, 2, 2, 3, 3};
constexpr size_t RECORD_BYTES = 513;

// A new empty folder under $TMPDIR, removed with everything in it at the end.
struct scratch_folder {
    fs::path dir;
    scratch_folder() {
        const char* base = std::getenv("TMPDIR");
        std::string templ = std::string(base && *base ? base : "/tmp") + "/layrun-pictures-XXXXXX";
        if (mkdtemp(templ.data()))
            dir = templ;
        else
            ADD_FAILURE() << "cannot make a scratch folder";
    }
    ~scratch_folder() {
        std::error_code ignored;
        if (!dir.empty() && !std::getenv("LAYRUN_KEEP_SCRATCH")) fs::remove_all(dir, ignored);
    }
};

struct converter_result {
    int status = -1;
    std::string err;
};

// Runs the built mkpiclib on `source` (written to the scratch folder first)
// with the output folder `out`.
converter_result run_mkpiclib(const scratch_folder& s, const std::string& source, const fs::path& out) {
    const fs::path src = s.dir / "source.txt", err = s.dir / "stderr.txt";
    put_file(src, source);
    const std::string command = std::string("'") + LAYRUN_MKPICLIB + "' '" + src.string() + "' '" + out.string() +
                                "' 2>'" + err.string() + "'";
    const int raw = std::system(command.c_str());
    converter_result r;
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.err = host_bytes(err);
    return r;
}

using colour_fn = std::function<int(int x, int y)>;

// The 32 rows of a picture, one character a pixel, from colour(x, y).
std::string picture_rows(const colour_fn& colour) {
    const char* digits = ".123456789abcdef";
    std::string rows;
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) rows += digits[colour(x, y)];
        rows += "\n";
    }
    return rows;
}

// The record bytes the converter is to write for colour(x, y), each colour
// through `map`: size code 1, then the columns from the left, each from the
// top down, two pixels a byte, the first in the high nibble.
std::string expected_record(const colour_fn& colour, const uint8_t* map = nullptr) {
    std::string bytes(1, '\1');
    for (int x = 0; x < 32; ++x)
        for (int y = 0; y < 32; y += 2) {
            int hi = colour(x, y), lo = colour(x, y + 1);
            if (map) hi = map[hi], lo = map[lo];
            bytes += static_cast<char>(hi << 4 | lo);
        }
    return bytes;
}

// Column 0 counts through every colour twice, the rest is transparent.
int counting_column(int x, int y) { return x == 0 ? y % 16 : 0; }
// White but for a transparent frame.
int framed_white(int x, int y) { return x == 0 || y == 0 || x == 31 || y == 31 ? 0 : 15; }
// The four CGA colours down column 0, and column 31 white.
int cga_columns(int x, int y) { return x == 0 ? y % 4 : x == 31 ? 3 : 0; }

std::string with_crlf(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

std::vector<std::string> files_in(const fs::path& dir) {
    std::vector<std::string> names;
    if (fs::exists(dir))
        for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    return names;
}

TEST(Mkpiclib, WritesTheRecordsOfEachLibraryForm) {
    const std::string two_pictures = "# a test library\nlibrary testega.pic testcga.pic\n\npicture counting\n" +
                                     picture_rows(counting_column) + "\n# the next one in upper case\n" +
                                     "picture white\n";
    std::string white_upper = picture_rows(framed_white);
    for (char& c : white_upper)
        if (c == 'f') c = 'F';
    const std::string cga_only = "library onlycga.pic\npicture columns\n" + picture_rows(cga_columns);
    struct {
        const char* what;
        std::string source;
        std::vector<std::pair<std::string, std::string>> files;   // name, bytes
    } cases[] = {
        {"an EGA and a CGA file, the CGA one through the colour map",
         two_pictures + white_upper,
         {{"testega.pic", expected_record(counting_column) + expected_record(framed_white)},
          {"testcga.pic",
           expected_record(counting_column, CGA_OF_EGA) + expected_record(framed_white, CGA_OF_EGA)}}},
        {"a CGA-only library", cga_only, {{"onlycga.pic", expected_record(cga_columns)}}},
        {"CR LF line ends", with_crlf(cga_only), {{"onlycga.pic", expected_record(cga_columns)}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        scratch_folder s;
        const fs::path out = s.dir / "out";
        const converter_result r = run_mkpiclib(s, c.source, out);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(files_in(out).size(), c.files.size());
        for (const auto& f : c.files) {
            const std::string bytes = host_bytes(out / f.first);
            EXPECT_EQ(bytes.size(), f.second.size()) << f.first;
            EXPECT_TRUE(bytes == f.second) << f.first << " differs from the expected records";
        }
    }
    // The first bytes spelled out: code 1, then column 0 counting 0..15.
    const std::string first = expected_record(counting_column);
    EXPECT_EQ(first.substr(0, 9), std::string("\x01\x01\x23\x45\x67\x89\xab\xcd\xef", 9));
    EXPECT_EQ(expected_record(counting_column, CGA_OF_EGA).substr(0, 9),
              std::string("\x01\x01\x11\x22\x23\x11\x11\x22\x33", 9));
}

TEST(Mkpiclib, RejectsMalformedSourcesWithTheLineAndWritesNothing) {
    const std::string rows = picture_rows(cga_columns);
    const std::string header = "library bad.pic\n";
    std::string seventeen = header;
    for (int k = 0; k < 17; ++k) seventeen += "picture p" + std::to_string(k) + "\n" + rows;
    std::string short_row = rows, unknown = rows, high = rows;
    short_row.erase(short_row.find('\n'), 1).insert(31, "\n");   // row 1 of 31 characters, row 2 of 33
    unknown[33 * 2 + 5] = 'g';                                     // row 3, column 6
    high[33 * 3 + 1] = '4';                                        // row 4, column 2
    std::string first_ten;
    for (int y = 0, at = 0; y < 10; ++y) {
        const size_t end = rows.find('\n', static_cast<size_t>(at));
        first_ten += rows.substr(static_cast<size_t>(at), end - static_cast<size_t>(at) + 1);
        at = static_cast<int>(end) + 1;
    }
    struct {
        const char* what;
        std::string source;
        int line;
        const char* message;
    } cases[] = {
        {"no header", "picture a\n" + rows, 1, "expected the header"},
        {"no header at all", "# only a comment\n", 1, "no header line"},
        {"a row of 31 characters", header + "picture a\n" + short_row, 3, "has 31 characters"},
        {"an unknown character", header + "picture a\n" + unknown, 5, "unknown pixel character `g` at column 6"},
        {"colour 4 in a CGA-only library", header + "picture a\n" + high, 6, "CGA-only"},
        {"seventeen pictures", seventeen, 2 + 16 * 33, "more than 16 pictures"},
        {"no pictures", "# nothing\n" + header, 2, "no pictures"},
        {"a picture cut short", header + "picture a\n" + first_ten, 12, "after 10 rows"},
        {"a blank line inside a picture", header + "picture a\n" + first_ten + "\n" + rows, 13, "after 10 rows"},
        {"a picture with nothing in it", header + "picture a\n" + rows + "picture b\n" + picture_rows([](int, int) {
             return 0;
         }),
         35, "no pixel that is not transparent"},
        {"two pictures of one name", header + "picture a\n" + rows + "picture a\n" + rows, 35, "a second picture"},
        {"a file name that is not NAME.pic", "library one.pic two.txt\n", 1, "not a library file name"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        scratch_folder s;
        const fs::path out = s.dir / "out";
        const converter_result r = run_mkpiclib(s, c.source, out);
        EXPECT_EQ(r.status, 1);
        const std::string where = (s.dir / "source.txt").string() + ":" + std::to_string(c.line) + ": ";
        EXPECT_NE(r.err.find(where), std::string::npos) << "expected `" << where << "` in: " << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << "expected `" << c.message << "` in: " << r.err;
        EXPECT_TRUE(files_in(out).empty()) << "something was written";
    }
}

// One shipped library file: its name and whether it holds CGA colours.
struct shipped_library {
    std::string file;
    bool cga;
};

// Every library file the program opens, by the names of piclib.h.
std::vector<shipped_library> shipped_libraries() {
    std::vector<shipped_library> all;
    for (const auto& c : library_categories) {
        all.push_back({c.ega_file, false});
        all.push_back({c.cga_file, true});
    }
    for (const char* loco : loco_libraries) all.push_back({loco, true});
    return all;
}

// The pictures of a library file, each as 1024 colour numbers column by
// column; records that are not 32 x 32 are reported.
std::vector<std::vector<int>> pictures_of(const std::string& bytes) {
    std::vector<std::vector<int>> pictures;
    for (size_t at = 0; at + RECORD_BYTES <= bytes.size(); at += RECORD_BYTES) {
        EXPECT_EQ(static_cast<uint8_t>(bytes[at]), SIZE_CODE_32) << "record " << pictures.size();
        std::vector<int> pixels;
        for (size_t k = 1; k < RECORD_BYTES; ++k) {
            const auto b = static_cast<uint8_t>(bytes[at + k]);
            pixels.push_back(b >> 4);
            pixels.push_back(b & 15);
        }
        pictures.push_back(pixels);
    }
    return pictures;
}

TEST(ShippedLibraries, TheFolderHoldsExactlyTheLibrariesTheProgramOpens) {
    std::set<std::string> expected;
    for (const auto& l : shipped_libraries()) expected.insert(l.file);
    EXPECT_EQ(expected.size(), 19u);   // eight categories in two forms, three locomotive sets
    std::set<std::string> found;
    for (const auto& name : files_in(LAYRUN_PICTURES)) found.insert(name);
    EXPECT_EQ(found, expected);
}

// A shipped library leaves room for the user's own pictures: pixsmith adds
// none to a library that holds the 16 the gallery shows.
TEST(ShippedLibraries, EveryLibraryHoldsEightToFifteenWholePictures) {
    for (const auto& lib : shipped_libraries()) {
        SCOPED_TRACE(lib.file);
        const std::string bytes = host_bytes(fs::path(LAYRUN_PICTURES) / lib.file);
        EXPECT_EQ(bytes.size() % RECORD_BYTES, 0u) << bytes.size() << " bytes";
        const auto pictures = pictures_of(bytes);
        EXPECT_GE(pictures.size(), 8u);
        EXPECT_LT(pictures.size(), static_cast<size_t>(LIBRARY_MAX_PICTURES));
        for (size_t k = 0; k < pictures.size(); ++k) {
            int drawn = 0, highest = 0;
            for (int colour : pictures[k]) {
                drawn += colour != 0;
                highest = std::max(highest, colour);
            }
            EXPECT_GT(drawn, 0) << "picture " << k << " is empty";
            if (lib.cga) {
                EXPECT_LE(highest, 3) << "picture " << k << " of a CGA library";
            }
        }
    }
}

TEST(ShippedLibraries, EachCgaCategoryIsItsEgaArtThroughTheColourMap) {
    for (const auto& c : library_categories) {
        SCOPED_TRACE(c.cga_file);
        const auto ega = pictures_of(host_bytes(fs::path(LAYRUN_PICTURES) / c.ega_file));
        const auto cga = pictures_of(host_bytes(fs::path(LAYRUN_PICTURES) / c.cga_file));
        ASSERT_EQ(cga.size(), ega.size());
        for (size_t k = 0; k < ega.size(); ++k) {
            int wrong = 0;
            for (size_t p = 0; p < ega[k].size(); ++p) wrong += cga[k][p] != CGA_OF_EGA[ega[k][p]];
            EXPECT_EQ(wrong, 0) << "picture " << k;
        }
    }
}


// Every file the programs name themselves can be created by the drive layer
// and found again by a search: the libraries the tools write (and pixedit's
// NAME.bak beside each), the locomotive libraries, the settings and the
// title picture.
TEST(LibraryNames, EveryFixedNameIsOneASearchShows) {
    std::vector<std::string> fixed = {"layrun.ini", "layrun.ttl"};
    for (const auto& c : library_categories)
        for (const std::string file : {c.cga_file, c.ega_file}) {
            fixed.push_back(file);
            fixed.push_back(file.substr(0, file.rfind('.')) + ".bak");
        }
    for (const char* loco : loco_libraries) fixed.push_back(loco);
    for (const auto& name : fixed) EXPECT_TRUE(dos_name_fits(name.c_str())) << name;
}

}  // namespace
