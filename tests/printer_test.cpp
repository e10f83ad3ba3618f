// The printer: the picture of the page drawn from a byte stream, and jobs to
// numbered files, a named file, a FIFO or device, and a command.
#include "harness.h"
#include "platform/printer.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

using bytes = std::vector<uint8_t>;
// printer_status() gives this only while a job is open and still accepts bytes; before a job,
// after its end and after a failure it gives BUSY.
constexpr int READY = 0x90;
constexpr int BUSY = 0x10;

// The left operand is taken by value, so appending leaves the caller's bytes unchanged. A braced
// list cannot be an operand of +, hence the explicit `bytes{...}` in the tables below.
bytes operator+(bytes a, const bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// ESC L (double density) or ESC K (single) with these columns.
bytes image(char density, const bytes& columns) {
    // The column count follows low byte first: 960 columns give 0xC0, 0x03. Two bytes hold at most
    // 65535, so longer input would get a count that does not match its data.
    bytes b = {27, static_cast<uint8_t>(density), static_cast<uint8_t>(columns.size() & 255),
               static_cast<uint8_t>(columns.size() >> 8)};
    return b + columns;
}
bytes L(const bytes& columns) { return image('L', columns); }
bytes K(const bytes& columns) { return image('K', columns); }

const bytes CR_LF = {13, 10};
// ESC A 6 sets a feed of 6/72 inch, which is 10 rows of the picture at 120 rows an inch. An Epson
// applies it at once.
const bytes EPSON_FEED = {27, 'A', 6, 13, 10};
// An IBM printer applies the ESC A value only when ESC 2 follows. On an Epson the same ESC 2
// restores 12/72 inch, so the two feeds are not interchangeable.
const bytes IBM_FEED = {27, 'A', 6, 27, '2', 13, 10};

// `bands` bands of 960 columns `column`, each with `feed` after it, and the
// end of a job.
bytes band_stream(int bands, const bytes& feed, uint8_t column = 0xFC) {
    bytes s;
    // The default column 0xFC fires the upper six of eight pins, exactly the height that a 6/72
    // inch feed moves the paper, so neighbouring bands touch.
    for (int i = 0; i < bands; ++i) s = s + L(bytes(960, column)) + feed;
    return s + bytes{27, 'M', 27, '2'};
}

struct page {
    std::vector<uint32_t> pixels;
    int width = 0, height = 0;
    // Pixels are stored row by row. There is no range check, so x and y must lie inside the page.
    bool black(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x] == 0x000000; }
};

// Renders from a buffer of exactly `s.size()` bytes, so that a read past the
// end is caught by the sanitizers.
page render(const bytes& s, int kind) {
    std::unique_ptr<uint8_t[]> exact(new uint8_t[s.size()]);
    // An empty vector may return a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (!s.empty()) std::memcpy(exact.get(), s.data(), s.size());
    page p;
    render_printout(exact.get(), s.size(), kind, &p.pixels, &p.width, &p.height);
    return p;
}

// The black pixels, or "not black or white" when another colour is there.
std::set<std::pair<int, int>> black_dots(const page& p, std::string* odd_colour) {
    // `odd_colour` is written only when another colour turns up, so the caller must pass an empty
    // string to tell the cases apart.
    std::set<std::pair<int, int>> dots;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            uint32_t c = p.pixels[static_cast<size_t>(y) * p.width + x];
            if (c == 0x000000) dots.insert({x, y});
            else if (c != 0xFFFFFF) *odd_colour = "not black or white";
        }
    return dots;
}

TEST(Printout, DotsLandWhereTheHeadAndThePaperPutThem) {
    const bytes A6 = {27, 'A', 6};
    const bytes A6_2 = {27, 'A', 6, 27, '2'};
    // Pins sit 1/72 inch apart and rows 1/120, so pin n covers the rows from n*5/3 up to
    // (n+1)*5/3, both rounded down. Pin 0 gets row 0 alone, pin 1 rows 1 and 2, pin 7 rows 11 and
    // 12. The default feed of 12/72 inch is 20 rows, so a top pin fired after one feed lands on
    // row 20 and makes the page 21 high.
    struct {
        const char* what;
        bytes stream;
        int kind;
        // Width follows the columns the head passed, blank ones included; height covers printed
        // lines and their feed, but not further empty feeds. A page with nothing printed is still
        // 1 by 1.
        int width, height;
        std::set<std::pair<int, int>> black;
    } cases[] = {
        {"top pin at the first row", L({0x80}), PRINTER_EPSON, 1, 1, {{0, 0}}},
        {"pins 1 and 2 at 120/72 scale", L({0x60}), PRINTER_EPSON, 1, 5, {{0, 1}, {0, 2}, {0, 3}, {0, 4}}},
        {"bottom pin", L({0x01}), PRINTER_EPSON, 1, 13, {{0, 11}, {0, 12}}},
        {"each column moves the head", L({0x00, 0x80}), PRINTER_EPSON, 2, 1, {{1, 0}}},
        {"single density is two wide", K({0x80, 0x00}), PRINTER_EPSON, 4, 1, {{0, 0}, {1, 0}}},
        {"blank columns widen the page", L({0, 0, 0}), PRINTER_EPSON, 3, 1, {}},
        {"a fed line takes its room", L({0x80}) + CR_LF, PRINTER_EPSON, 1, 20, {{0, 0}}},
        {"feeds past the last line add none", L({0}) + CR_LF + CR_LF + CR_LF, PRINTER_EPSON, 1, 20, {}},
        {"Epson ESC A 6 feeds 10 rows", A6 + L({0x80}) + CR_LF + L({0x80}), PRINTER_EPSON, 1, 11, {{0, 0}, {0, 10}}},
        {"IBM ESC A alone keeps 12/72", A6 + L({0x80}) + CR_LF + L({0x80}), PRINTER_IBM, 1, 21, {{0, 0}, {0, 20}}},
        {"IBM ESC A then ESC 2 feeds 10 rows", A6_2 + L({0x80}) + CR_LF + L({0x80}), PRINTER_IBM, 1, 11,
         {{0, 0}, {0, 10}}},
        {"Epson ESC 2 is 12/72 again", A6_2 + L({0x80}) + CR_LF + L({0x80}), PRINTER_EPSON, 1, 21,
         {{0, 0}, {0, 20}}},
        {"line feed keeps the column", L({0}) + bytes{10} + L({0x80}), PRINTER_EPSON, 2, 21, {{1, 20}}},
        {"carriage return overprints", L({0, 0, 0}) + bytes{13} + L({0x80}), PRINTER_EPSON, 3, 1, {{0, 0}}},
        {"ESC @ returns the head, 12/72", A6 + L({0}) + bytes{27, '@', 10} + L({0x80}), PRINTER_EPSON, 1, 21,
         {{0, 20}}},
        {"IBM ESC @ forgets ESC A", A6 + bytes{27, '@', 27, '2', 10} + L({0x80}), PRINTER_IBM, 1, 21, {{0, 20}}},
        {"a character moves 12 columns", bytes{'A'} + L({0x80}), PRINTER_EPSON, 13, 1, {{12, 0}}},
        {"ESC M and ESC P change nothing", bytes{27, 'M', 27, 'P'} + L({0x80}), PRINTER_EPSON, 1, 1, {{0, 0}}},
        {"nothing printed", bytes{10, 10, 13}, PRINTER_EPSON, 1, 1, {}},
        {"empty stream", {}, PRINTER_IBM, 1, 1, {}},
    };
    for (const auto& c : cases) {
        page p = render(c.stream, c.kind);
        EXPECT_EQ(p.width, c.width) << c.what;
        EXPECT_EQ(p.height, c.height) << c.what;
        // Fatal, because black_dots indexes the pixels by width and height and would read outside
        // a shorter vector.
        ASSERT_EQ(p.pixels.size(), static_cast<size_t>(p.width) * p.height) << c.what;
        std::string odd;
        EXPECT_EQ(black_dots(p, &odd), c.black) << c.what;
        EXPECT_EQ(odd, "") << c.what;
    }
}

// A screen's worth of bands, as the program sends them: without gaps when
// the feed suits the printer, 12/72 apart when it does not; the page the
// same size when nothing is black.
TEST(Printout, BandsOfTheProgramTileThePage) {
    struct {
        const char* what;
        const bytes& feed;
        int kind;
        uint8_t column;
        // With the wrong feed each band advances 20 rows but blackens 10, so 100 bands give 2000
        // rows of which 1000 are black.
        int height, black_rows;
    } cases[] = {
        {"Epson feed on Epson", EPSON_FEED, PRINTER_EPSON, 0xFC, 1000, 1000},
        {"IBM feed on IBM", IBM_FEED, PRINTER_IBM, 0xFC, 1000, 1000},
        {"IBM feed on Epson: ESC 2 undoes ESC A", IBM_FEED, PRINTER_EPSON, 0xFC, 2000, 1000},
        {"Epson feed on IBM: ESC A never takes effect", EPSON_FEED, PRINTER_IBM, 0xFC, 2000, 1000},
        {"a blank picture", IBM_FEED, PRINTER_IBM, 0x00, 1000, 0},
    };
    for (const auto& c : cases) {
        page p = render(band_stream(100, c.feed, c.column), c.kind);
        EXPECT_EQ(p.width, 960) << c.what;
        ASSERT_EQ(p.height, c.height) << c.what;
        int black_rows = 0;
        bool rows_uniform = true;
        for (int y = 0; y < p.height; ++y) {
            // Each row is compared with its own first pixel; once rows are known to be uniform,
            // column 0 can stand for the whole row in the counts below.
            for (int x = 1; x < p.width; ++x) rows_uniform = rows_uniform && p.black(x, y) == p.black(0, y);
            black_rows += p.black(0, y);
        }
        EXPECT_TRUE(rows_uniform) << c.what;
        EXPECT_EQ(black_rows, c.black_rows) << c.what;   // 100 bands of 6 pins, 10 rows each
        // The blank picture has no black rows, so its zero count skips this loop.
        for (int band = 0; band < 100 && c.black_rows; ++band) {
            // The band pitch is 10 or 20 rows. With 20, band 7 starts at row 140 and must be black
            // at 140 and 149, which catches a shifted band that the total alone would miss.
            int top = band * (c.height / 100);
            EXPECT_TRUE(p.black(0, top) && p.black(0, top + 9)) << c.what << " band " << band;
        }
    }
}

bytes scrambled(size_t count) {
    const uint8_t alphabet[] = {27, 'L', 'K', 'A', '2', '@', 10, 13, 0xFF, 0x80, 0, 3};
    bytes s;
    uint32_t x = 12345;
    for (size_t i = 0; i < count; ++i) {
        // A fixed seed and unsigned wrap-around give the same bytes on each run, so a failure can
        // be repeated. The byte comes from bits 16 to 23, as the low bits of such a generator
        // repeat quickly.
        x = x * 1103515245u + 12345u;
        uint8_t r = static_cast<uint8_t>(x >> 16);
        // Values below 128 pick from the command bytes and the rest are used as they are, so about
        // half the stream is made of bytes that can form escape sequences.
        s.push_back(r < 128 ? alphabet[r % sizeof alphabet] : r);
    }
    return s;
}

bytes repeated(const bytes& unit, int times) {
    bytes s;
    for (int i = 0; i < times; ++i) s = s + unit;
    return s;
}

TEST(Printout, AnyStreamGivesABoundedPage) {
    struct {
        const char* what;
        bytes stream;
        // Cut-off commands must end quietly, with the columns that did arrive still printed: ten
        // of the promised 65535 at single density give 20 dots. The long paper asks for 2000 feeds
        // of 425 rows on an Epson and of 20 rows on an IBM, both beyond the 20000 rows a page may
        // have.
        int width, height;   // 0: only within bounds
    } cases[] = {
        {"lone ESC", {27}, 1, 1},
        {"ESC L without a count", {27, 'L'}, 1, 1},
        {"ESC L with half a count", {27, 'L', 5}, 1, 1},
        {"ESC L with fewer columns than counted", {27, 'L', 5, 0, 0x80}, 1, 1},
        {"ESC A without its value", {27, 'A'}, 1, 1},
        {"ESC K counting 65535, 10 there", bytes{27, 'K', 0xFF, 0xFF} + bytes(10, 0xFF), 20, 13},
        {"65535 columns", L(bytes(65535, 0xFF)), 0, 13},
        {"a hundred metres of paper", repeated(bytes{27, 'A', 255, 10} + L({0xFF}) + bytes{13}, 2000), 1, 0},
        {"scrambled bytes", scrambled(300000), 0, 0},
    };
    for (const auto& c : cases)
        for (int kind : {PRINTER_EPSON, PRINTER_IBM}) {
            page p = render(c.stream, kind);
            // Zero in the table means the exact size is not fixed, so only the bounds below apply.
            if (c.width) {
                EXPECT_EQ(p.width, c.width) << c.what << " " << kind;
            }
            if (c.height) {
                EXPECT_EQ(p.height, c.height) << c.what << " " << kind;
            }
            EXPECT_TRUE(p.width >= 1 && p.width <= 10000) << c.what << ": " << p.width;
            EXPECT_TRUE(p.height >= 1 && p.height <= 20000) << c.what << ": " << p.height;
            EXPECT_EQ(p.pixels.size(), static_cast<size_t>(p.width) * p.height) << c.what;
        }
}

// ---------------------------------------------------------------- jobs

std::set<std::string> scratch_names() {
    // Only the top level is listed: a subfolder appears by name, its contents do not.
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(scratch_dir())) names.insert(e.path().filename());
    return names;
}

std::string as_text(const bytes& b) { return std::string(b.begin(), b.end()); }

// The width and height in a PNG's header; {0, 0} when it is no PNG.
std::pair<int, int> png_size(const std::string& file) {
    const char signature[] = "\x89PNG\r\n\x1a\n";
    // 24 bytes reach to the end of the height field: signature 0-7, chunk length 8-11, type 12-15,
    // width 16-19, height 20-23. The length test comes first so that the reads below stay inside
    // the string.
    if (file.size() < 24 || file.compare(0, 8, signature) != 0 || file.compare(12, 4, "IHDR") != 0) return {0, 0};
    auto be32 = [&](size_t at) {
        int v = 0;
        for (size_t i = 0; i < 4; ++i) v = v << 8 | static_cast<uint8_t>(file[at + i]);
        return v;
    };
    return {be32(16), be32(20)};
}

void send_all(const bytes& s) {
    // The status is not looked at between bytes, so this keeps sending after a job has failed.
    for (uint8_t b : s) printer_send(b);
}

TEST(PrinterJob, FilesGetTheBytesExactlyAndAPictureBeside) {
    // Ten bands, 960 x 100 dots, many writes' worth of bytes; then a job
    // shorter than the first.
    const bytes first = band_stream(10, EPSON_FEED, 0xE0);
    // Two single-density columns are four dots wide, and one default feed makes 20 rows. Being
    // shorter, this job would show leftover bytes of the first if the named file were not
    // replaced.
    const bytes second = K({0x80, 0x80}) + CR_LF;
    const std::pair<int, int> picture[2] = {{960, 100}, {4, 20}};
    struct {
        const char* what;
        std::vector<std::string> args;
        std::map<std::string, std::string> files;
        // Expected names for the two jobs in turn. Numbering takes the lowest free number: with
        // only 2 present, the first job gets 1 and the second skips to 3.
        std::string prn[2], png[2];
    } cases[] = {
        {"numbered, none yet", {}, {},
         {"layrun-print-1.prn", "layrun-print-2.prn"}, {"layrun-print-1.png", "layrun-print-2.png"}},
        {"numbered past 1", {}, {{"layrun-print-1.prn", "one"}},
         {"layrun-print-2.prn", "layrun-print-3.prn"}, {"layrun-print-2.png", "layrun-print-3.png"}},
        {"numbered past 1 to 3", {}, {{"layrun-print-1.prn", "1"}, {"layrun-print-2.prn", "2"}, {"layrun-print-3.prn", "3"}},
         {"layrun-print-4.prn", "layrun-print-5.prn"}, {"layrun-print-4.png", "layrun-print-5.png"}},
        {"numbered into a gap", {}, {{"layrun-print-2.prn", "two"}},
         {"layrun-print-1.prn", "layrun-print-3.prn"}, {"layrun-print-1.png", "layrun-print-3.png"}},
        {"named file, afresh", {"--printer", "out.prn"}, {{"out.prn", "old bytes"}},
         {"out.prn", "out.prn"}, {"out.prn.png", "out.prn.png"}},
    };
    for (const auto& c : cases) {
        start_machine("", c.files, c.args);
        // Starts from the files already there and grows by each job's two names, so the final
        // comparison exposes a leftover of either job.
        std::set<std::string> want = scratch_names();
        EXPECT_EQ(printer_status(), BUSY) << c.what << ": no job yet";
        EXPECT_STREQ(printer_last_destination(), "") << c.what;
        const bytes* streams[2] = {&first, &second};
        for (int j = 0; j < 2; ++j) {
            const bytes& s = *streams[j];
            // Empty for a new name, otherwise the earlier content. The destination must still read
            // like this after the last byte is sent, since the job's output appears there only at
            // printer_job_end.
            std::string before = read_scratch_file(c.prn[j]);
            printer_job_begin(PRINTER_EPSON);
            EXPECT_EQ(printer_status(), READY) << c.what << " " << j;
            send_all(s);
            EXPECT_EQ(printer_status(), READY) << c.what << " " << j;
            EXPECT_EQ(read_scratch_file(c.prn[j]), before) << c.what << " " << j << ": in place before the end";
            EXPECT_EQ(printer_job_end(), 0) << c.what << " " << j;
            EXPECT_EQ(printer_status(), BUSY) << c.what << " " << j << ": job over";
            EXPECT_EQ(printer_last_destination(), c.prn[j]) << c.what << " " << j;
            EXPECT_EQ(read_scratch_file(c.prn[j]), as_text(s)) << c.what << " " << j;
            EXPECT_EQ(png_size(read_scratch_file(c.png[j])), picture[j]) << c.what << " " << j;
            want.insert({c.prn[j], c.png[j]});
        }
        EXPECT_EQ(scratch_names(), want) << c.what << ": nothing else, no temporary file";
        // Files that neither job was meant to write must keep their contents.
        for (const auto& f : c.files) {
            if (f.first != c.prn[0] && f.first != c.prn[1]) {
                EXPECT_EQ(read_scratch_file(f.first), f.second) << c.what << ": " << f.first;
            }
        }
    }
}

// A job to a file in a folder first removes what a killed job left there:
// the temporary files of an ended process (its page and its picture).
TEST(PrinterJob, AKilledJobsTemporaryFilesGoAtTheNextJob) {
    const pid_t child = fork();
    // _exit skips the exit handlers and buffered output that the child copied from the test
    // process.
    if (child == 0) _exit(0);
    // Once the child has been waited for, its process id belongs to an ended process, which is
    // what marks the temporary files as abandoned.
    waitpid(child, nullptr, 0);
    const std::string dead = std::to_string(static_cast<long>(child));
    start_machine("", {{"out/page.prn.tmp-print-" + dead, "half a page"}, {"out/page.prn.png.tmp-print-" + dead, "half"},
                       {"out/other.txt", "kept"}},
                  {"--printer", "out/page.prn"});
    printer_job_begin(PRINTER_EPSON);
    send_all(K({0x80}) + CR_LF);
    EXPECT_EQ(printer_job_end(), 0);
    // The unrelated file stays, so the clean-up must go by the temporary name and not empty the
    // folder.
    EXPECT_EQ(host_names(scratch_dir() + "/out"), (std::vector<std::string>{"other.txt", "page.prn", "page.prn.png"}));
}

TEST(PrinterJob, CommandGetsTheBytesWithNoShellBetween) {
    // With a shell, $HOME would be replaced and ';' would end the command.
    const std::string out = "got$HOME;x.bin";
    // The leading bar selects a command. Runs of spaces and the tab only separate words, so the
    // destination reported later has single blanks and no bar.
    start_machine("", {}, {"--printer", "|  dd  of=" + out + "\tstatus=none "});
    // 200 bands of 971 bytes and the 4 closing ones make 194204, so the command has to read while
    // the job is still sending.
    const bytes s = band_stream(200, IBM_FEED, 0x5A);   // beyond what a pipe holds
    printer_job_begin(PRINTER_IBM);
    EXPECT_EQ(printer_status(), READY);
    send_all(s);
    EXPECT_EQ(printer_status(), READY);
    EXPECT_EQ(printer_job_end(), 0);
    EXPECT_EQ(printer_last_destination(), "dd of=" + out + " status=none");
    // The output is read straight after printer_job_end, so that call must not return before the
    // command has finished writing.
    EXPECT_EQ(read_scratch_file(out), as_text(s));
    EXPECT_EQ(scratch_names(), (std::set<std::string>{"input.script", out})) << "no picture for a command";
}

TEST(PrinterJob, FifoIsWrittenInPlace) {
    start_machine("", {}, {"--printer", "lp.fifo"});
    const std::string fifo = scratch_dir() + "/lp.fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // A non-blocking open for reading succeeds without a writer. It has to come before the job,
    // because a FIFO with no reader makes the job fail.
    int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    // 3008 bytes fit into the pipe, so one thread can send everything first and read it
    // afterwards.
    const bytes s = L({0x80, 0x40}) + CR_LF + bytes(3000, 'x');
    printer_job_begin(PRINTER_EPSON);
    EXPECT_EQ(printer_status(), READY);
    send_all(s);
    EXPECT_EQ(printer_job_end(), 0);
    // The 100 spare bytes let surplus output show up as a difference instead of being cut off.
    std::vector<uint8_t> got(s.size() + 100);
    ssize_t n = read(reader, got.data(), got.size());
    close(reader);
    got.resize(n > 0 ? static_cast<size_t>(n) : 0);
    EXPECT_EQ(got, s);
    struct stat st;
    // lstat looks at the entry itself: a job that put a regular file in its place, as it does for
    // named files, would fail here.
    EXPECT_TRUE(lstat(fifo.c_str(), &st) == 0 && S_ISFIFO(st.st_mode)) << "still the FIFO";
    EXPECT_EQ(scratch_names(), (std::set<std::string>{"input.script", "lp.fifo"}));
}

// Limits the size of files this process writes while it lives, a write
// beyond failing instead of ending the process.
struct file_size_limit {
    rlimit old{};
    void (*old_handler)(int) = nullptr;
    explicit file_size_limit(rlim_t most) {
        getrlimit(RLIMIT_FSIZE, &old);
        // SIGXFSZ ends a process by default. Ignored, it leaves the write to fail with an error,
        // so this must be set before the limit is lowered.
        old_handler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit lower = old;
        // Only the soft limit changes; the hard one stays, so an unprivileged process can raise
        // the limit again in the destructor.
        lower.rlim_cur = most;
        setrlimit(RLIMIT_FSIZE, &lower);
    }
    ~file_size_limit() {
        // The limit is restored first, so no write can meet the low limit with the old handler
        // back in place.
        setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, old_handler);
    }
};

TEST(PrinterJob, FailedJobsReportBusyAndLeaveNothingBehind) {
    struct {
        const char* what;
        std::string dest;
        bool fifo = false;         // dest is a FIFO nobody reads
        bool size_limit = false;   // files may not grow past 1000 bytes
    } cases[] = {
        {"a command that ends at once", "|true"},
        {"a command that fails at once", "|dd of=missing/x status=none"},
        {"a command that does not exist", "|layrun-no-such-command --flag"},
        {"a missing folder", "missing/out.prn"},
        {"a folder", "."},
        {"a full disk", "/dev/full"},
        {"a FIFO nobody reads", "lp.fifo", true},
        {"a file that cannot grow", "out.prn", false, true},
    };
    const std::map<std::string, std::string> old = {{"out.prn", "old bytes"}};
    for (const auto& c : cases) {
        start_machine("", old, {"--printer", c.dest});
        if (c.fifo) {
            // The FIFO needs the scratch directory that start_machine sets up, and must exist
            // before the names are recorded in `want`.
            ASSERT_EQ(mkfifo((scratch_dir() + "/" + c.dest).c_str(), 0600), 0) << c.what;
        }
        std::set<std::string> want = scratch_names();
        int end;
        size_t sent = 0;
        {
            // Left null when no limit is wanted. The enclosing block ends its life before the
            // checks, so the limit covers only the job.
            std::unique_ptr<file_size_limit> limit(c.size_limit ? new file_size_limit(1000) : nullptr);
            printer_job_begin(PRINTER_EPSON);
            // Some failures show only after bytes have been sent, such as a command that has ended
            // or a full device. The cap of 1 MiB keeps a job that never fails from looping for
            // ever.
            for (; sent < (1u << 20) && printer_status() == READY; ++sent) printer_send(0xAA);
            EXPECT_EQ(printer_status(), BUSY) << c.what << " after " << sent << " bytes";
            send_all(bytes(100, 0x55));   // bytes sent all the same are dropped
            end = printer_job_end();
        }
        EXPECT_EQ(end, -1) << c.what;
        EXPECT_LT(sent, 1u << 20) << c.what;
        EXPECT_EQ(printer_status(), BUSY) << c.what;
        // The destination is reported for a failed job as well, so a message can name it.
        EXPECT_STRNE(printer_last_destination(), "") << c.what;
        EXPECT_EQ(scratch_names(), want) << c.what << ": no temporary file, no picture";
        // The old file survives even when the new one hits the size limit, because a partial job
        // never takes its place.
        EXPECT_EQ(read_scratch_file("out.prn"), "old bytes") << c.what;
    }
}

TEST(PrinterOptions, BadDestinationEndsWithStatusTwo) {
    // Covers an empty value, a bar with no command, a bar followed by blanks only, and the option
    // with no value after it.
    const std::vector<std::string> bad[] = {{"--printer", ""}, {"--printer", "|"}, {"--printer", "| \t "}, {"--printer"}};
    for (const auto& args : bad) {
        auto r = run_layrun("", {}, args);
        std::string shown = args.size() > 1 ? "'" + args[1] + "'" : "(none)";
        EXPECT_EQ(r.status, 2) << shown;
        EXPECT_EQ(r.err.rfind("layrun: --printer", 0), 0u) << shown << ": " << r.err;
        // The first newline must also be the last character, so the message is exactly one line.
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << shown << ": one line";
    }
    auto good = run_layrun("", {}, {"--printer", "out.prn"});
    // The empty script still ends the run with some status; it only must not be the one for
    // refused options.
    EXPECT_NE(good.status, 2);
    EXPECT_EQ(good.err.find("--printer"), std::string::npos) << good.err;
}

}  // namespace
