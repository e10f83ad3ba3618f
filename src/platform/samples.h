#pragma once
// The sample files of an installed layrun, offered once per folder.
//
// An installed layrun keeps its sample files (the title picture, the demo
// layout and sequence, the picture libraries) in <dir of the executable>/
// ../share/layrun; the program reads them from the current folder. When the
// program starts with the window in a folder that lacks some of them, it
// asks once whether to copy them there. Only files whose names end in .ttl,
// .lyt, .scr, .ato or .pic (in any case) count as sample files. A sample
// file is missing when the folder has no entry of that name, compared
// without regard to case as the programs' file lookups do.
//
// Folders already asked about are listed, one absolute path a line, in the
// state file $XDG_STATE_HOME/layrun/samples-offered (~/.local/state/layrun/
// when XDG_STATE_HOME is unset or not absolute). A state file that cannot be
// read or written only means that the question may come again.
//
// A build tree has no share folder beside its executable, so a program run
// from there never asks.
#include <string>
#include <vector>

// ---- for the program

// How many sample files the current folder lacks when the question is to be
// asked; 0 when it is not: the headless back end, --no-samples, no share
// folder beside the executable, a folder asked about before, or nothing
// missing.
int samples_missing();

// Copies every missing sample file into the current folder, each through a
// temporary file beside it that takes the name only when the copy is
// complete, and never over a file that is there. Returns the number of files
// copied, or -1 when one or more could not be copied: then `why` gets a line
// of at most `why_bytes` - 1 characters naming the first and the reason (no
// temporary file is left behind; the files copied whole stay).
int samples_copy(char* why, int why_bytes);

// Records the current folder as asked about. 0 when recorded, -1 when the
// state file could not be written (the program goes on all the same).
int samples_remember();

// ---- the same on explicit places, for the tests

struct samples_places {
    std::string share_dir;    // where the sample files are
    std::string folder;       // where they are wanted (absolute)
    std::string state_file;   // the list of folders asked about ("" = none)
};

// The places of the program: the share folder beside the executable
// (resolved through /proc/self/exe), the current folder and the state file.
// false when the executable or the current folder cannot be found.
bool samples_real_places(samples_places* places);

// The sample files `places.folder` lacks, in name order, as `places.share_dir`
// spells them; none when the share folder cannot be listed.
std::vector<std::string> samples_missing_names(const samples_places& places);
// True when the state file lists `places.folder`.
bool samples_folder_remembered(const samples_places& places);
// samples_missing, samples_copy and samples_remember on these places (the
// first without the back-end rule, which only the public one applies).
int samples_missing_at(const samples_places& places);
int samples_copy_at(const samples_places& places, std::string* why);
int samples_remember_at(const samples_places& places);

// When set, the public functions use these places instead of the real ones
// (nullptr: the real ones again).
void samples_use_places(const samples_places* places);
