#pragma once
// Where the host keeps the drives' files beyond the process. The browser
// build keeps its data folder in the browser's storage and brings that up to
// date after each change; the native builds write to a disk directly, and
// these do nothing there.
#include <string>

#ifdef __EMSCRIPTEN__
// Files of the data folder were put in place, renamed or deleted: the
// browser's storage is brought up to date before this returns. True when
// the browser confirmed that it keeps the change; false when it did not,
// and then the data folder is as it was before the change (what the browser
// keeps), so that the change fails as a write to a full disk fails.
bool host_storage_changed();
// A file the user wants outside the program (the picture of a printed
// page): the page offers it for download.
void host_offer_download(const std::string& path);
#else
inline bool host_storage_changed() { return true; }
inline void host_offer_download(const std::string& /*path*/) {}
#endif
