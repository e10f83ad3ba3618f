#pragma once
// Where the host keeps the drives' files beyond the process. The browser
// build keeps its data folder in the browser's storage and brings that up to
// date after each change; the native builds write to a disk directly, and
// these do nothing there.
#include <string>

#ifdef __EMSCRIPTEN__
// Files of the data folder were put in place, renamed or deleted: the
// browser's storage is brought up to date before this returns (a failure
// there is only reported: the files stay as the program sees them).
void host_storage_changed();
// A file the user wants outside the program (the picture of a printed
// page): the page offers it for download.
void host_offer_download(const std::string& path);
#else
inline void host_storage_changed() {}
inline void host_offer_download(const std::string& /*path*/) {}
#endif
