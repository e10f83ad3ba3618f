#pragma once
// Buffered binary file access as the DOS runtime gives it to the programs.
//
// Names are taken as DOS names relative to the current directory. A file
// opened for writing is written to a temporary file beside it and put in
// place only when it is closed without an error, so that a failed or
// interrupted write never damages the file that was there before.
#include <cstddef>

// Opens `name`: "rb" for reading, "wb" to create or replace. Returns a handle
// (0 or more), or -1 when the file cannot be opened.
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
