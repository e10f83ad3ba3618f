#pragma once
// The directory searches of the DOS files (find first and find next,
// dos_file.h), internal to the platform layer.

// Every search under way ends: its disk transfer area finds no more
// (dos_files_start and dos_files_end).
void searches_end();
