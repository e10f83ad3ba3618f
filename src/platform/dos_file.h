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
// before and leaves no temporary file behind. Where the host keeps the files
// in a storage of its own (host_storage.h, the browser's), a write, a
// deletion or a rename succeeds only once that storage keeps it; otherwise
// it fails, and the files are as they were. A created file replaces an
// existing file whose name matches without regard to case (keeping that
// file's host name); otherwise it takes the name as the program spells it.
// Files are created, and renamed, only under names that a directory search
// shows (dos_name_fits), so that the programs can always find again what
// they wrote.
//
// A program killed in the middle of a write leaves its temporary file
// (NAME.tmp-PID, PID the process) and perhaps the record of a pair of files
// taking their places together (NAME.pair-PID, see dos_close_pair). Whether
// such a file is still being written is told by a lock that its program
// holds on it, never by the process id (file_commit.h). Every use of a
// folder first settles the records there that no live program holds: a
// pair whose names still hold what the killed save left takes its places,
// any other record is dropped with its files, so that a name is never read
// or written while a dead save of it is half in place. The first time a run
// uses a folder, and the current directory when a program starts, the
// temporary files there that no live program holds are removed too. Only
// plain files of this user named so are touched.
//
// The tests make the steps of these operations fail through the fault seam
// (fault_seam.h).
#include <cstddef>
#include <cstdint>

// Opens `name`: "rb" for reading, "wb" to create or replace, "ab" to append
// (to a copy of the existing file, or to a new file, put in place on close).
// Returns a handle (0 or more), or -1 when the file cannot be opened, which
// for writing includes a last component that dos_name_fits refuses.
int dos_open(const char* name, const char* mode);
// Reads one byte; -1 at the end of the file or on an error.
int dos_getc(int handle);
// Reads up to `count` bytes; returns how many were read.
size_t dos_read(int handle, void* buf, size_t count);
// Writes `count` bytes; returns how many were written (fewer on an error).
size_t dos_write(int handle, const void* buf, size_t count);
// Writes one byte; returns 0, or -1 on an error.
int dos_putc(int handle, int byte);
// Sends the bytes written so far to the disk: 0, or -1 when some may be
// missing (the file has then failed, and its close keeps the old file). A
// file flushed before its close takes its place at the close by a rename
// alone, so that two files can be made ready before either replaces its
// old one.
int dos_flush(int handle);
// Closes the file. For a file being written: 0 when every byte reached the
// disk and the file took its place, -1 otherwise (the old file is kept). For
// a file being read: 0, or -1 when a read failed (rather than reaching the
// end of the file), so that a reader can tell a short file from a bad read.
int dos_close(int handle);
// Closes two files being written, each flushed already or flushed here, so
// that they take their places together: after a failure, or after the
// program was killed at any moment of it and the folder tidied, either both
// old files are there or both new ones, also when other programs save in
// the folder meanwhile. The two take their places only once a record naming
// them (and what each name holds) is on the disk; a tidy finishes a pair
// that has its record while the names hold what it expects, and drops any
// other. 0 when both took their places; -1
// otherwise, and then the old files stay, unless the second file could not
// be renamed after the first was: then the pair is finished by the folder's
// next use in this run, or the next start. Files of two folders are simply
// closed one after the other.
int dos_close_pair(int first, int second);
// Closes a file being written without putting it in place: its bytes are
// dropped and the file that was there before stays as it was. A file being
// read is simply closed.
void dos_abandon(int handle);
// Deletes `name`; 0 on success, -1 on failure.
int dos_delete(const char* name);
// Renames the file `from` to `to` (both DOS names, on the same drive),
// replacing a file `to`; 0 on success, -1 on failure.
int dos_rename(const char* from, const char* to);

// True when `name` (one component, NAME.EXT) is a name a directory search
// shows: 1 to 8 characters, then optionally a dot and 1 to 3 more, each a
// letter, digit or other character DOS allows in names (no blank, control
// character or any of "*+,./:;<=>?[\]|, nothing above 126), in either case.
bool dos_name_fits(const char* name);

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
