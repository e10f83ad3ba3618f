#pragma once
// The disk faults that tests arm (see the test seam in dos_file.h), as the
// platform's file code asks about them: the DOS files and the printer's job
// files and pictures. Internal to the platform layer.
//
// Each step of a file operation asks here first; a step of a file that has
// already failed is not taken and does not count. When a fault fires, errno
// holds what the host would have said: ENOSPC for write, flush and close, EIO
// for read, ENOENT for commit, rename and delete (the folder is gone).
#include "dos_file.h"

#include <cstddef>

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
