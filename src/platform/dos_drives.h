#pragma once
// The start-up side of the DOS files (internal to the platform layer):
// platform_start sets up the drives from the options with these.
#include <string>

// Starts the files afresh: A:, B: and C: are the current directory and no
// other drive is mapped, the current drive is the default one, no directory
// search is going on, files still open are closed (a file being written is
// dropped) and writes do not fail.
void dos_files_start();

// Maps a drive as the option --drive gives it: "X=DIR", X a letter (either
// case), DIR an existing host folder. false, with the reason in `error`, when
// the value is wrong.
bool dos_map_drive(const std::string& value, std::string* error);

// The program ends: files still open are closed, and a file being written is
// dropped (its temporary file removed; the file it would have replaced stays).
void dos_files_end();
