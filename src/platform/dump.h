#pragma once
// The files the platform writes of the screen (internal to the platform
// layer): PNG pictures, text files and the screen dumps of a script.
#include <cstdint>
#include <string>

// Writes a PNG of `width` x `height` 0x00RRGGBB pixels; false on failure.
bool write_png(const char* path, const uint32_t* rgb, int width, int height);
// Writes `text` as the whole file; false on failure.
bool write_text(const char* path, const std::string& text);
// Writes a dump of the screen, its kind by the file's ending (.png .txt .attr .pix).
// Returns false and explains on standard error when it cannot.
bool write_dump(const char* path);
