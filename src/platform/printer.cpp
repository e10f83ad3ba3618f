// The printer port: where a job's bytes go (a file put in place at the end of
// the job, a device or FIFO written as it stands, or a command's standard
// input), and the picture of the page a file job would print.
#include "dump.h"
#include "machine.h"
#include "printer.h"

#include "fault_seam.h"
#include "file_commit.h"
#include "host_storage.h"
#include "printer_destination.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

// ---------------------------------------------------------------- the picture of the page
//
// Horizontally one pixel per dot column (120 per inch); vertically the paper
// moves in 1/72 inch, the pins' pitch, and a position of u/72 inch begins at
// pixel row u * 120 / 72, so that the picture keeps the printer's aspect with
// square pixels. The page is as wide as the widest bit image and reaches
// down to the lowest dot, and to the feed after each line of bit images (a
// blank line takes its room on the paper too; feeds after the last line add
// nothing). Text characters print nothing here; each moves the head by 12
// columns (a pica character). ESC M (elite pitch) and other commands without
// arguments change nothing.

namespace {

// The page never grows beyond 24 x 100 inches, whatever the stream says.
constexpr int64_t MAX_PAGE_WIDTH = 2880;
constexpr int64_t MAX_PAGE_HEIGHT = 12000;

constexpr uint8_t ESC = 27;
constexpr int DEFAULT_SPACING = 12;   // 1/6 inch, in 1/72 inch
constexpr int TEXT_COLUMNS = 12;

int64_t pixel_row(int64_t u) { return u * 120 / 72; }

struct head_state {
    int64_t column = 0;                    // head position, in 1/120 inch
    int64_t line = 0;                      // paper position, in 1/72 inch
    int spacing = DEFAULT_SPACING;         // line feed, in 1/72 inch
    int set_spacing = DEFAULT_SPACING;     // IBM: what ESC 2 puts into effect
};

// Reads a byte stream and tells `page` what the head prints: reach(end) for
// the columns of each bit image, dot(x, w, u) for each dot, w columns wide at
// column x and pin row u (in 1/72 inch), and fed(u) when the paper moves on
// to u from a line with bit images. Stops at the end of the bytes, also in
// the middle of a command.
template <typename Page>
class stream_reader {
public:
    stream_reader(const uint8_t* bytes, size_t count, bool ibm, Page& page)
        : b_(bytes), n_(bytes ? count : 0), ibm_(ibm), page_(page) {}

    void run() {
        while (i_ < n_) {
            uint8_t c = b_[i_++];
            if (c == 13)
                head_.column = 0;
            else if (c == 10)
                feed();
            else if (c == ESC)
                escape();
            else if (c >= 32 && c != 127)
                head_.column += TEXT_COLUMNS;
        }
    }

private:
    void feed() {
        if (head_.spacing == 0) return;
        head_.line += head_.spacing;
        if (line_printed_) page_.fed(head_.line);
        line_printed_ = false;
    }

    void escape() {
        if (i_ >= n_) return;
        switch (b_[i_++]) {
        case 'L': bit_image(1); break;
        case 'K': bit_image(2); break;
        case 'A':
            if (i_ >= n_) return;
            head_.set_spacing = b_[i_++];
            if (!ibm_) head_.spacing = head_.set_spacing;
            break;
        case '2': head_.spacing = ibm_ ? head_.set_spacing : DEFAULT_SPACING; break;
        case '@': head_ = head_state{0, head_.line}; break;
        default: break;
        }
    }

    // ESC L / ESC K n1 n2 and n1 + 256 n2 columns, each `width` dots wide.
    void bit_image(int width) {
        if (n_ - i_ < 2) {
            i_ = n_;
            return;
        }
        size_t columns = b_[i_] + 256u * b_[i_ + 1];
        i_ += 2;
        size_t end = i_ + std::min(columns, n_ - i_);
        if (end > i_) {
            page_.reach(head_.column + static_cast<int64_t>(end - i_) * width);
            line_printed_ = true;
        }
        for (; i_ < end; ++i_, head_.column += width)
            for (int pin = 0; pin < 8; ++pin)
                if (b_[i_] & (0x80 >> pin)) page_.dot(head_.column, width, head_.line + pin);
    }

    const uint8_t* b_;
    size_t n_;
    bool ibm_;
    Page& page_;
    size_t i_ = 0;
    head_state head_;
    bool line_printed_ = false;   // bit images on the line the head is at
};

// The first pass: how large the page is.
struct page_extent {
    int64_t width = 0, height = 0;
    void reach(int64_t end) { width = std::max(width, std::min(end, MAX_PAGE_WIDTH)); }
    void dot(int64_t x, int, int64_t u) {
        if (x < MAX_PAGE_WIDTH) down_to(pixel_row(u + 1));
    }
    void fed(int64_t u) { down_to(pixel_row(u)); }
    void down_to(int64_t rows) { height = std::max(height, std::min(rows, MAX_PAGE_HEIGHT)); }
};

// The second pass: the dots, black on the white page.
struct page_dots {
    uint32_t* pixels;
    int64_t width, height;
    void reach(int64_t) {}
    void fed(int64_t) {}
    void dot(int64_t x, int w, int64_t u) {
        int64_t right = std::min(x + w, width);
        int64_t bottom = std::min(pixel_row(u + 1), height);
        for (int64_t y = pixel_row(u); y < bottom; ++y)
            for (int64_t c = x; c < right; ++c) pixels[y * width + c] = 0x000000;
    }
};

template <typename Page>
void read_stream(const uint8_t* bytes, size_t count, int kind, Page& page) {
    stream_reader<Page>(bytes, count, kind == PRINTER_IBM, page).run();
}

}  // namespace

void render_printout(const uint8_t* bytes, size_t count, int kind, std::vector<uint32_t>* pixels, int* width,
                     int* height) {
    page_extent extent;
    read_stream(bytes, count, kind, extent);
    int64_t w = std::max<int64_t>(extent.width, 1);
    int64_t h = std::max<int64_t>(extent.height, 1);
    pixels->assign(static_cast<size_t>(w * h), 0xFFFFFF);
    page_dots dots{pixels->data(), w, h};
    read_stream(bytes, count, kind, dots);
    *width = static_cast<int>(w);
    *height = static_cast<int>(h);
}

// ---------------------------------------------------------------- jobs

namespace {

constexpr int STATUS_READY = 0x90;   // not busy, selected
constexpr int STATUS_BUSY = 0x10;    // busy, selected
constexpr size_t WRITE_CHUNK = 4096;

enum class sink { none, temp_file, device, command };

struct print_job {
    bool open = false;
    int kind = PRINTER_EPSON;
    sink to = sink::none;
    int fd = -1;
    bool failed = false;          // a byte did not reach the destination
    pid_t child = -1;
    bool child_ended = false;
    int child_status = 0;
    std::string path;             // the file, or the command's text
    std::string temp;             // where a file's bytes go until the job ends
    std::string picture;          // the picture beside the file
    std::vector<uint8_t> pending; // bytes not yet written
    std::vector<uint8_t> page;    // a file job's bytes, for its picture
};

std::string destination;          // as --printer gave it; "" = numbered files
std::string last_destination;
print_job job;

void complain(const std::string& what) { std::fprintf(stderr, "printer: %s\n", what.c_str()); }

std::string reason() { return std::strerror(errno); }

bool exists(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

// The first layrun-print-N.prn, from N = 1, that does not exist.
std::string numbered_file() {
    for (long n = 1;; ++n) {
        std::string name = "layrun-print-" + std::to_string(n) + ".prn";
        if (!exists(name)) return name;
    }
}

std::vector<std::string> command_words(const std::string& text) {
    std::vector<std::string> words;
    size_t i = 0;
    while (i < text.size()) {
        size_t start = text.find_first_not_of(" \t", i);
        if (start == std::string::npos) break;
        size_t end = std::min(text.find_first_of(" \t", start), text.size());
        words.push_back(text.substr(start, end - start));
        i = end;
    }
    return words;
}

std::string joined(const std::vector<std::string>& words) {
    std::string s;
    for (const auto& w : words) s += (s.empty() ? "" : " ") + w;
    return s;
}

// A file job: a device or FIFO is written as it is; anything else through a
// temporary file with a picture beside it at the end.
bool open_file(print_job& j, const std::string& path) {
    j.path = path;
    struct stat st;
    if (stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        // Not waiting for a FIFO's reader: without one the printer is not ready.
        j.fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (j.fd < 0) {
            complain("cannot open " + path + ": " + reason());
            return false;
        }
        fcntl(j.fd, F_SETFL, fcntl(j.fd, F_GETFL) & ~O_NONBLOCK);
        j.to = sink::device;
        return true;
    }
    // What a killed job left there goes first, and a job of another
    // program to this file that is taking its place is waited for.
    own_tidy_beside(path);
    j.temp = own_temp_name(path, own_kind::print);
    j.fd = own_create(j.temp, path);   // a replaced file keeps its permissions
    if (j.fd < 0) {
        complain("cannot write " + path + ": " + reason());
        return false;
    }
    j.to = sink::temp_file;
    const std::string prn = ".prn";
    bool numbered = destination.empty();
    j.picture = numbered ? path.substr(0, path.size() - prn.size()) + ".png" : path + ".png";
    return true;
}

#ifdef __EMSCRIPTEN__
// The browser starts no other programs: a command as the destination fails
// as one that cannot be started.
bool start_command(print_job& j, const std::vector<std::string>& words) {
    j.path = joined(words);
    complain("cannot start " + words[0] + ": the browser runs no other programs");
    return false;
}
#else
// A descriptor other than standard input, output or error: the command's end
// of the pipe then always becomes its standard input by a real dup2.
int off_standard(int fd) {
    if (fd > 2) return fd;
    int moved = fcntl(fd, F_DUPFD_CLOEXEC, 3);
    close(fd);
    return moved;
}

struct spawn_setup {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    explicit spawn_setup(int input) {
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, input, 0);
        posix_spawnattr_init(&attr);
        // This process ignores SIGPIPE; the command gets the usual handling.
        sigset_t set;
        sigemptyset(&set);
        posix_spawnattr_setsigmask(&attr, &set);
        sigaddset(&set, SIGPIPE);
        posix_spawnattr_setsigdefault(&attr, &set);
        posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    }
    ~spawn_setup() {
        posix_spawnattr_destroy(&attr);
        posix_spawn_file_actions_destroy(&actions);
    }
    spawn_setup(const spawn_setup&) = delete;
    spawn_setup& operator=(const spawn_setup&) = delete;
};

// Starts the command with the words as its arguments, no shell between, its
// standard input a pipe from us.
bool start_command(print_job& j, const std::vector<std::string>& words) {
    j.path = joined(words);
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        complain("cannot make a pipe: " + reason());
        return false;
    }
    int input = off_standard(fds[0]);
    int output = off_standard(fds[1]);
    if (input < 0 || output < 0) {
        complain("cannot make a pipe: " + reason());
        if (input >= 0) close(input);
        if (output >= 0) close(output);
        return false;
    }
    std::vector<std::string> args = words;
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    int error;
    {
        spawn_setup setup(input);
        error = posix_spawnp(&j.child, argv[0], &setup.actions, &setup.attr, argv.data(), environ);
    }
    close(input);
    if (error != 0) {
        close(output);
        j.child = -1;
        complain("cannot start " + words[0] + ": " + std::strerror(error));
        return false;
    }
    j.fd = output;
    j.to = sink::command;
    return true;
}
#endif

// Notes whether the command has ended, without waiting for it.
void look_at_child(print_job& j) {
    if (j.child < 0 || j.child_ended) return;
    int status = 0;
    pid_t r = waitpid(j.child, &status, WNOHANG);
    if (r == 0 || (r < 0 && errno == EINTR)) return;
    j.child_ended = true;
    j.child_status = r == j.child ? status : -1;
}

void wait_for_child(print_job& j) {
    if (j.child < 0 || j.child_ended) return;
    int status = 0;
    pid_t r;
    do {
        r = waitpid(j.child, &status, 0);
    } while (r < 0 && errno == EINTR);
    j.child_ended = true;
    j.child_status = r == j.child ? status : -1;
}

void write_pending(print_job& j) {
    // The tests' fault seam may let only the first bytes through, or kill
    // the program once they are written.
    const size_t allowed = fault_bytes(dos_step::write, j.pending.size());
    const int seam_error = errno;
    size_t done = 0;
    while (!j.failed && done < allowed) {
        ssize_t w = ::write(j.fd, j.pending.data() + done, allowed - done);
        if (w > 0) {
            done += static_cast<size_t>(w);
        } else if (w < 0 && errno != EINTR) {
            complain("cannot write to " + j.path + ": " + reason());
            j.failed = true;
        }
    }
    if (fault_kill_due()) fault_kill();
    if (!j.failed && allowed < j.pending.size()) {
        complain("cannot write to " + j.path + ": " + std::strerror(seam_error));
        j.failed = true;
    }
    j.pending.clear();
}

// True when the picture's bytes, now in the file `fd`, would all have been
// written: the tests' fault seam may stop them part way, or kill the program
// there, and then the file holds the bytes up to that point.
bool picture_bytes_written(int fd) {
    struct stat st;
    if (fstat(fd, &st) != 0) return false;
    const size_t size = static_cast<size_t>(st.st_size);
    const size_t allowed = fault_bytes(dos_step::write, size);
    if (fault_kill_due()) {
        const int cut = ftruncate(fd, static_cast<off_t>(allowed));
        static_cast<void>(cut);   // the kill comes whatever the file holds
        fault_kill();
    }
    return allowed == size;
}

// The picture of the job's page, in a temporary file whole on the disk: its
// name, or "" when it cannot be made.
std::string make_picture(const print_job& j) {
    std::vector<uint32_t> pixels;
    int w = 0, h = 0;
    render_printout(j.page.data(), j.page.size(), j.kind, &pixels, &w, &h);
    const std::string temp = own_temp_name(j.picture, own_kind::print);
    const int fd = own_create(temp, j.picture);
    if (fd < 0) return "";
    // The picture is written by name into the file made for it, which keeps
    // its lock.
    if (write_png(temp.c_str(), pixels.data(), w, h) && picture_bytes_written(fd)) {
        if (own_flush_and_close(fd)) return temp;
    } else {
        close(fd);
    }
    own_drop(temp);
    return "";
}

// The job's file and its picture take their places as one: after a failure,
// or a kill at any moment and the next tidy, both are of the older job or
// both of this one. A picture that cannot be made does not fail the job; it
// takes a picture of the name from an earlier job away with it, since that
// shows another page.
bool finish_file(print_job& j) {
    const bool written = !j.failed && own_flush_and_close(j.fd);
    if (j.failed) close(j.fd);
    j.fd = -1;
    if (!written) {
        if (!j.failed) complain("cannot write " + j.path + ": " + reason());
        own_drop(j.temp);
        return false;
    }
    const std::string picture = make_picture(j);
    struct stat st;
    const bool older_picture = lstat(j.picture.c_str(), &st) == 0;
    // The picture first, the file last.
    if (own_commit({{j.picture, picture}, {j.path, j.temp}}, own_kind::print) != commit_result::done) {
        complain("cannot write " + j.path + ": " + reason());
        return false;
    }
    if (picture.empty()) {
        complain("cannot write the picture " + j.picture +
                 (older_picture ? "; the older picture of that name is removed" : ""));
        return true;
    }
    // The user has no printer here: say where the page went.
    std::fprintf(stderr, "printed to %s, the page as a picture in %s\n", j.path.c_str(), j.picture.c_str());
    host_offer_download(j.picture);
    return true;
}

bool finish_command(print_job& j) {
    look_at_child(j);
    bool ended_early = j.child_ended;
    close(j.fd);
    j.fd = -1;
    wait_for_child(j);
    bool exited_well = j.child_status != -1 && WIFEXITED(j.child_status) && WEXITSTATUS(j.child_status) == 0;
    if (ended_early && !j.failed) complain(j.path + " ended before the job did");
    else if (!exited_well && !j.failed) complain(j.path + " did not end well");
    return !j.failed && !ended_early && exited_well;
}

bool finish(print_job& j) {
    switch (j.to) {
    case sink::temp_file: return finish_file(j);
    case sink::device: {
        bool ok = close(j.fd) == 0 && !j.failed;
        j.fd = -1;
        return ok;
    }
    case sink::command: return finish_command(j);
    case sink::none: break;
    }
    return false;
}

// Drops an open job: its temporary file goes, its command gets the end of
// its input and is waited for.
void drop(print_job& j) {
    if (j.fd >= 0) close(j.fd);
    if (j.to == sink::temp_file) own_drop(j.temp);
    if (j.to == sink::command) wait_for_child(j);
    j = print_job{};
}

}  // namespace

void printer_start() {
    drop(job);
    destination.clear();
    last_destination.clear();
}

void printer_end() { drop(job); }

bool printer_set_destination(const std::string& value, std::string* error) {
    if (value.empty()) {
        *error = "--printer needs a file or |COMMAND, not an empty value";
        return false;
    }
    if (value[0] == '|' && command_words(value.substr(1)).empty()) {
        *error = "--printer '" + value + "' names no command after the '|'";
        return false;
    }
    destination = value;
    // A job to the file that a killed program left half in place is put
    // right at the start, wherever the file lies.
    struct stat st;
    if (value[0] != '|' && !(stat(value.c_str(), &st) == 0 && !S_ISREG(st.st_mode))) own_tidy_beside(value);
    return true;
}

void printer_job_begin(int kind) {
    machine_note_work();
    if (job.open) printer_job_end();
    job = print_job{};
    job.open = true;
    job.kind = kind;
    // A command that ends early makes a write fail rather than end us.
    std::signal(SIGPIPE, SIG_IGN);
    bool opened;
    if (destination.empty()) {
        // A job that a killed program left whole takes its number first.
        own_tidy_beside(numbered_file());
        opened = open_file(job, numbered_file());
    } else if (destination[0] == '|') {
        opened = start_command(job, command_words(destination.substr(1)));
    } else {
        opened = open_file(job, destination);
    }
    job.failed = !opened;
    last_destination = job.path;
}

int printer_job_end() {
    machine_note_work();
    if (!job.open) return -1;
    if (!job.failed) write_pending(job);
    bool ok = finish(job);
    machine_announce((ok ? "printed to " : "printing failed: nothing printed to ") + job.path);
    job = print_job{};
    return ok ? 0 : -1;
}

int printer_status() {
    if (!job.open || job.failed) return STATUS_BUSY;
    look_at_child(job);
    return job.child_ended ? STATUS_BUSY : STATUS_READY;
}

void printer_send(uint8_t byte) {
    machine_note_work();
    if (!job.open) return;
    if (job.to == sink::temp_file) job.page.push_back(byte);
    if (job.failed) return;
    job.pending.push_back(byte);
    if (job.pending.size() >= WRITE_CHUNK) write_pending(job);
}

const char* printer_last_destination() { return last_destination.c_str(); }
