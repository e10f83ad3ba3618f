#pragma once
// Files and drives as the DOS runtime gives them to the programs.
//
// Names are DOS names: an optional drive letter and colon, then components
// separated by backslashes (forward slashes are taken alike), e.g.
// "B:\TRAINS\DEMO.LYT", "b:demo.lyt" or "layrun.ttl". A name with a drive
// letter is looked up in that drive's host folder; a name without one in the
// host's current directory. Each component is matched against the host
// folder without regard to case, as DOS does; ".." never climbs above the
// drive's folder (or the current directory) and nothing reaches outside it:
// not an absolute host path, not a symbolic link that leads out. A name that
// would leave, or a drive that is not mapped, cannot be opened.
//
// Drives: --drive X=DIR maps drive X to the host folder DIR; without it, A:,
// B: and C: are the current directory. The number of logical drives is the
// highest mapped letter (A = 1).
//
// A file opened for writing is written to a temporary file beside it and put
// in place only when it is closed after every byte was written and flushed,
// so that a failed or interrupted write never damages the file that was there
// before and leaves no temporary file behind. A created file replaces an
// existing file whose name matches without regard to case (keeping that
// file's host name); otherwise it takes the name as the program spells it.
#include <cstddef>
#include <cstdint>

// Opens `name`: "rb" for reading, "wb" to create or replace, "ab" to append
// (to a copy of the existing file, or to a new file, put in place on close).
// Returns a handle (0 or more), or -1 when the file cannot be opened.
int dos_open(const char* name, const char* mode);
// Reads one byte; -1 at the end of the file or on an error.
int dos_getc(int handle);
// Reads up to `count` bytes; returns how many were read.
size_t dos_read(int handle, void* buf, size_t count);
// Writes `count` bytes; returns how many were written (fewer on an error).
size_t dos_write(int handle, const void* buf, size_t count);
// Writes one byte; returns 0, or -1 on an error.
int dos_putc(int handle, int byte);
// Closes the file. For a file being written: 0 when every byte reached the
// disk and the file took its place, -1 otherwise (the old file is kept).
int dos_close(int handle);
// Deletes `name`; 0 on success, -1 on failure.
int dos_delete(const char* name);
// Renames the file `from` to `to` (both DOS names, on the same drive),
// replacing a file `to`; 0 on success, -1 on failure.
int dos_rename(const char* from, const char* to);

// ---- drives and directory searches

// The current drive, 0 = A.
int dos_current_drive();
// Selects drive `drive` (0 = A) as the current one when it is mapped, and
// returns the number of logical drives.
int dos_select_drive(int drive);

// The 43-byte record of a directory search (the disk transfer area):
// bytes 0..20 for the search itself, 21 the attribute (16 = directory),
// 22..23 time, 24..25 date, 26..29 size (little-endian), 30..42 the name as
// NAME.EXT in upper case, NUL-terminated.
constexpr int DTA_BYTES = 43;
constexpr int DTA_ATTRIBUTE = 21;
constexpr int DTA_NAME = 30;
constexpr uint8_t ATTR_READ_ONLY = 1;
constexpr uint8_t ATTR_DIRECTORY = 16;
constexpr uint8_t ATTR_ARCHIVE = 32;

// Find first (function 4Eh): the first entry of the folder that `pattern`
// names whose name matches its last component (DOS wildcards * and ?, without
// regard to case) and whose attributes the mask allows: ordinary and
// read-only files always, directories only with ATTR_DIRECTORY in the mask.
// Only names that fit 8.3 are found. Fills `dta`; 0 when an entry was found,
// -1 when none. Find next (4Fh) continues the search recorded in `dta`.
int dos_find_first(const char* pattern, int attributes, uint8_t* dta);
int dos_find_next(uint8_t* dta);

// ---- test seam

// For the tests of failing disks: after `bytes` more bytes have been written
// to files opened for writing, every further write fails, as on a full disk
// (0: the next write fails). A negative value turns the failure off, which is
// how the programs run.
void dos_fail_writes_after(long bytes);
