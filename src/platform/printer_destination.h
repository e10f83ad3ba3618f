#pragma once
// The start-up side of the printer (internal to the platform layer):
// platform_start sets the destination from the options with these.
#include <string>

// Starts the printer afresh: a job still open is dropped (its temporary file
// removed, its command's pipe closed and the command waited for), jobs go to
// the numbered files in the current directory, and no job has gone anywhere.
void printer_start();

// The program ends: a job still open is dropped as printer_start drops it,
// so that no temporary file of an unfinished page stays behind.
void printer_end();

// Sets the destination as the option --printer gives it: a file path, or
// "|COMMAND ARGS...". false, with the reason in `error`, when the value is
// empty or names no command. A file's folder is tidied at once, so that a
// job to it that a killed program left half in place is put right at the
// start.
bool printer_set_destination(const std::string& value, std::string* error);
