#pragma once
// The disk faults of the tests: the steps of the file operations, how the
// tests arm a fault at one of them, and how the platform's file code (the
// DOS files, the printer's job files and pictures, the recordings) asks
// about them before each step.
#include <cstddef>

// ---- the tests' side
//
// For the tests of failing disks: a chosen step of the file operations
// fails, as on a full disk or after the folder was removed, so that the
// tests can see that no file is damaged, no temporary file stays and the
// user is told. The printer's job files and the pictures beside them
// (printer.h) fail at the same steps. Every dos_files_start (each start of a
// program) disarms the faults.
enum class dos_step {
    write,    // bytes given to a file being written (dos_write, dos_putc)
    read,     // bytes taken from a file (dos_getc, dos_read, and the copy of
              // the old bytes that opening for "ab" makes)
    flush,    // a written file's bytes sent to the disk (dos_flush, and
              // dos_close when bytes are left unflushed)
    close,    // a written file closed, before it takes its place (dos_close;
              // dos_close_pair: each file, the first first)
    commit,   // a written file taking the place of the old one (dos_close;
              // dos_close_pair: three, its record, then each file's rename;
              // a print job: its record, the picture, then the job's file)
    rename,   // dos_rename
    remove,   // dos_delete
};

// Arms a fault: `after` more units of `step` succeed (bytes for write and
// read, operations for the others), then the next one fails: a write or read
// moves the bytes up to the limit and fails there (0: the next write or read
// fails at once). A read fault lies in a file's bytes: none fires at the end
// of a file, where there is nothing to read. The fault fires once; a file it hit stays failed (further
// writes and reads of it fail too, and a failed write keeps the old file),
// and everything after works again. One fault may be armed for each step, so
// that two can meet (a write that fails, then the rename that would undo
// it); arming a step again replaces its fault. A step of a file that has
// already failed is not taken, and does not count.
// A program started as its own process (the tests of the picture tools) arms
// its faults at the start from the environment: LAYRUN_FAIL_NEXT=FAULT,...
// with each FAULT as STEP or STEP:AFTER, STEP one of write read flush close
// commit rename delete; a fault that never fires is named on standard error
// at the end of the program, so that a test that missed its step fails.
// LAYRUN_KILL_AT=FAULT (one, in the same form) kills the program instead,
// as kill -9 would, at the moment that fault would fire: a write's bytes up
// to the limit reach the file first. A kill point never reached is named on
// standard error at the end as well.
void dos_fail_next(dos_step step, long after = 0);
// True while a fault armed by dos_fail_next has not fired.
bool dos_fault_armed();

// The full disk: after `bytes` more bytes have been written to files opened
// for writing, every further write fails (0: the next write fails). A
// negative value turns the failure off, which is how the programs run.
void dos_fail_writes_after(long bytes);

// ---- the platform's side (internal to the platform layer)
//
// Each step of a file operation asks here first; a step of a file that has
// already failed is not taken and does not count. When a fault fires, errno
// holds what the host would have said: ENOSPC for write, flush and close, EIO
// for read, ENOENT for commit, rename and delete (the folder is gone).

// Disarms every fault, then arms the ones that LAYRUN_FAIL_NEXT names and the
// kill point of LAYRUN_KILL_AT, if any (dos_files_start calls it).
void faults_start();
// At the end of the program: says on standard error when the fault armed from
// LAYRUN_FAIL_NEXT never fired, or the kill point was never reached, so that
// a test that missed its step fails.
void faults_end();

// How many of the `count` bytes a write or read (`step`) may move; fewer than
// `count` means that it fails after them.
size_t fault_bytes(dos_step step, size_t count);
// True when this flush, close, commit, rename or delete is to fail. At the
// kill point of LAYRUN_KILL_AT the process is killed here instead.
bool fault_now(dos_step step);

// A write reached the kill point of LAYRUN_KILL_AT: the caller sends the
// bytes fault_bytes allowed to the host file, then calls fault_kill. (Any
// later call of the seam kills too.)
bool fault_kill_due();
[[noreturn]] void fault_kill();
