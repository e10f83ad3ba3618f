#pragma once
// The browser back end's files. The page (web/page.js) lays them out before
// the program starts:
//   /data     the data folder and the current directory, so A:, B: and C:;
//             kept in the browser's storage (IndexedDB, web/storage.js): each
//             change is kept before the write that made it succeeds
//             (host_storage_changed)
//   /samples  the sample files of the page's data package
//   /page     what the page hands the program: the input script, if any,
//             and the folder its dumps go to
#include <string>

constexpr const char WEB_SAMPLES_DIR[] = "/samples";
constexpr const char WEB_SCRIPT_FILE[] = "/page/input.script";
constexpr const char WEB_DUMP_DIR[] = "/page/dumps";

// Copies each sample file that the data folder lacks into it (compared
// without regard to case, never over a file that is there), and keeps the
// copies in the storage when it did; copies the storage does not take still
// serve this visit. A copy that fails is reported on standard error.
void web_files_start();

// The script's name as the page's address gave it ("" without a script),
// for messages.
std::string web_script_name();

// A dump of the script was written to `path` (in WEB_DUMP_DIR): the page
// lists it, and hands it on where its address asks.
void web_dump_written(const std::string& path);

// The page asks the program, before it stores an uploaded file, whether the
// program would read it (platform_check_file), through the exported
// layrun_check_file(name, bytes, count, why, why_size). It may do so while
// the program waits, as the page's event callbacks do; never after the end.
