// Screen dumps (.png .txt .attr .pix) and PNG writing.
#include "dump.h"
#include "render.h"
#include "text_font.h"
#include "video.h"

#ifndef __EMSCRIPTEN__
#include <png.h>
#endif

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

// The browser build has no libpng: it encodes with the browser's own PNG
// encoder (web_files.cpp).
#ifndef __EMSCRIPTEN__
bool write_png(const char* path, const uint32_t* rgb, int width, int height) {
    FILE* f = std::fopen(path, "wb");
    if (!f) return false;
    // With null handlers libpng uses its own error handling, which prints the message and jumps to
    // png_jmpbuf.
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) {
        // png may be null here, which libpng accepts; info is passed only if it was created.
        png_destroy_write_struct(&png, info ? &info : nullptr);
        std::fclose(f);
        return false;
    }
    // Built before setjmp, so that a jump back from libpng skips no constructor and the return
    // below still frees the row.
    std::vector<png_byte> row(static_cast<size_t>(width) * 3);
    // A libpng error in any later call lands here with a nonzero value; the half-written picture
    // is removed.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        std::remove(path);
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            uint32_t p = rgb[y * width + x];
            // The casts keep the low 8 bits, so 0x00123456 becomes the bytes 12 34 56.
            row[x * 3 + 0] = static_cast<png_byte>(p >> 16);
            row[x * 3 + 1] = static_cast<png_byte>(p >> 8);
            row[x * 3 + 2] = static_cast<png_byte>(p);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Buffered bytes may reach the disk only now, so a failed close is a failed write.
    return std::fclose(f) == 0;
}
#endif

namespace {

// Encodes code points up to 0xFFFF in one to three bytes: 0xE9 gives C3 A9, 0x2588 gives E2 96 88.
void append_utf8(std::string& s, uint32_t cp) {
    if (cp < 0x80) {
        s += static_cast<char>(cp);
    } else if (cp < 0x800) {
        s += static_cast<char>(0xC0 | (cp >> 6));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        s += static_cast<char>(0xE0 | (cp >> 12));
        s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

bool ends_with(const std::string& s, const char* tail) {
    size_t n = std::strlen(tail);
    // The length test comes first, since s.size() - n would wrap for a shorter name.
    return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

}  // namespace

bool write_text(const char* path, const std::string& text) {
    FILE* f = std::fopen(path, "wb");
    if (!f) return false;
    bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    // The close stands first in the test so that it also runs after a short write.
    return (std::fclose(f) == 0) && ok;
}

// Endings match in lower case only. Text kinds are built whole in memory before the file is
// opened.
bool write_dump(const char* path) {
    std::string name = path;
    std::string text;
    bool ok = false;
    if (ends_with(name, ".png")) {
        std::vector<uint32_t> rgb(MAX_SCREEN_PIXELS);
        int w = 0, h = 0;
        render_screen(rgb.data(), &w, &h, render_overlay{});
        ok = write_png(path, rgb.data(), w, h);
    } else if (ends_with(name, ".txt")) {
        for (int r = 0; r < TEXT_ROWS; ++r) {
            for (int c = 0; c < TEXT_COLS; ++c) append_utf8(text, cp437_unicode[video_text_char(r, c)]);
            text += '\n';
        }
        ok = write_text(path, text);
    } else if (ends_with(name, ".attr")) {
        // Two digits and the terminating zero.
        char hex[3];
        for (int r = 0; r < TEXT_ROWS; ++r) {
            for (int c = 0; c < TEXT_COLS; ++c) {
                std::snprintf(hex, sizeof hex, "%02x", video_text_attr(r, c));
                text += hex;
            }
            text += '\n';
        }
        ok = write_text(path, text);
    } else if (ends_with(name, ".pix")) {
        // Returns before the file is opened, so an existing one keeps its contents.
        if (!video_graphics_mode()) {
            std::fprintf(stderr, "dump %s: the screen is in text mode; no .pix written\n", path);
            return false;
        }
        static const char digits[] = "0123456789abcdef";
        for (int y = 0; y < SCREEN_H; ++y) {
            // The mask keeps the index within the 16 digits: 0x1c gives 'c'.
            for (int x = 0; x < SCREEN_W; ++x) text += digits[video_pixel(x, y) & 15];
            text += '\n';
        }
        ok = write_text(path, text);
    } else {
        std::fprintf(stderr, "dump %s: unknown kind (use .png, .txt, .attr or .pix)\n", path);
        return false;
    }
    // The other failures have explained themselves and returned, so just failed writes are
    // reported here.
    if (!ok) std::fprintf(stderr, "dump %s: cannot write the file\n", path);
    return ok;
}
