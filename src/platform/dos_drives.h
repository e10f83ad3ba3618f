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

// Puts right what killed programs of ours left in the host folder of
// `host_path` (a file there, or a relative name in the current directory), as
// the first use of a folder of a drive does: a recorded layout pair takes its
// places, and the temporary files of files and of print jobs
// (NAME.tmp-PID, DEST.tmp-print-PID) of ended processes of this user are
// removed. The printer asks it of its destination's folder.
void dos_tidy_folder_of(const std::string& host_path);

// The name a print job writes the bytes for host file `dest` under until the
// job ends (DEST.tmp-print-PID), which dos_tidy_folder_of removes when the job
// was killed.
std::string print_temp_name(const std::string& dest);
