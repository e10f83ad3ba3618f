#pragma once
// The printer port (BIOS printer 0, interrupt 17h) and where its bytes go.
//
// Destination, by the option --printer DEST:
// - a file: each job writes it afresh (through a temporary file that takes
//   its place when the job ends);
// - "|COMMAND ARGS...": the bytes are piped to COMMAND, started with the
//   words of the rest as its arguments, without a shell;
// - without the option: a new file per job in the current directory,
//   layrun-print-N.prn, N counting up from 1 past the files that exist.
// Beside every job written to a file goes a picture of the page the printer
// would print, FILE.png (for the default, layrun-print-N.png), rendered from
// the byte stream: bit-image graphics (ESC L, ESC K), line spacing (ESC A n,
// ESC 2), carriage return, line feed and reset (ESC @), one pixel per dot
// column, the dot rows spaced at the printer's 72 per inch against its 120
// columns per inch, black dots on white.
//
// A destination that fails (a full disk, a pipe whose command has ended)
// reports the printer not ready from then on, until the job ends; so does
// the printer while no job is open. A device or FIFO that exists (such as
// /dev/lp0) is written as it stands, without a picture. A file job's file
// and its picture take their places together, as one job: after a failure,
// or a kill at any moment and the next start (or the next job to the file),
// both are of the older job or both of the new one. The bytes of a job
// that fails are dropped, and an older file of the name stays as it was
// (with its picture). A picture that cannot be written does not fail the
// job, whose bytes are in the file: standard error says so, and a picture of
// the name from an earlier job is removed with the same step, since it
// shows another page.
#include <cstddef>
#include <cstdint>
#include <vector>

constexpr int PRINTER_EPSON = 0;   // ESC 2 sets 1/6 inch spacing
constexpr int PRINTER_IBM = 1;     // ESC 2 puts the spacing of the last ESC A into effect

// A print job begins: the destination is opened (a job still open is ended
// first). `kind` tells how the picture of the page reads ESC 2.
void printer_job_begin(int kind);
// The job ends: the file takes its place and its picture is written, or the
// pipe is closed and the command waited for. Returns 0 when every byte
// reached the destination, -1 when not: a write failed, the command ended
// before the job or with a status other than 0, or no job was open.
int printer_job_end();

// BIOS printer status (function 02h): the status byte as AH returns it; bit
// 7 set means not busy (ready for a byte).
int printer_status();
// BIOS print character (function 00h): sends one byte.
void printer_send(uint8_t byte);

// Where the last job went ("" before the first): the file, or the command.
const char* printer_last_destination();

// Renders the page that `bytes` (a printer byte stream) would print into
// 0x00RRGGBB pixels, one per dot column, the dot rows spaced at the
// printer's aspect; `width` and `height` receive the size (at least 1 x 1):
// as wide as the widest bit image, down to the lowest dot and to the feed
// after each line of bit images, at most 2880 x 12000. Text prints nothing
// but moves the head 12 columns.
// Used for the picture beside each job, and by the tests on streams of
// their own.
void render_printout(const uint8_t* bytes, size_t count, int kind, std::vector<uint32_t>* pixels, int* width,
                     int* height);
