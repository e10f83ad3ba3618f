// A recording's GIF in the browser (gif_file.h): the frames go to the page's
// encoder (web/record.js, with the npm package omggif), which gathers the
// bytes and offers the GIF for download when it is complete. Nothing is
// written into the program's files. One recording at a time, as
// screen_recording.cpp makes them.
//
// The page's Record button asks for a recording to start or stop through
// layrun_record_toggle; the back end carries that out in its wait
// (web_record_toggle_asked), where it handles the page's other events.
#include "platform/gif_file.h"

#include "web_gif.h"

#include <emscripten/em_js.h>
#include <emscripten/emscripten.h>

namespace {

EM_JS(int, page_gif_begin, (const char* name, int w, int h, const uint32_t* palette, int colours), {
    return Module.layrunGifBegin(UTF8ToString(name), w, h,
                                 Array.from(HEAPU32.subarray(palette >> 2, (palette >> 2) + colours))) ? 1 : 0;
});

EM_JS(int, page_gif_frame, (int x, int y, int w, int h, const uint8_t* indices, int delay_cs, int transparent), {
    return Module.layrunGifFrame(x, y, w, h, HEAPU8.subarray(indices, indices + w * h), delay_cs, transparent) ? 1 : 0;
});

EM_JS(int, page_gif_end, (), {
    return Module.layrunGifEnd() ? 1 : 0;
});

EM_JS(void, page_gif_drop, (), {
    Module.layrunGifDrop();
});

const char PAGE_FAILED[] = "the page could not encode it";

bool toggle_asked = false;

}  // namespace

struct gif_file {};

gif_file* gif_begin(const std::string& path, int width, int height, const uint32_t* palette, int colours,
                    std::string* why) {
    if (!page_gif_begin(path.c_str(), width, height, palette, colours)) {
        *why = PAGE_FAILED;
        return nullptr;
    }
    return new gif_file;
}

bool gif_frame(gif_file*, int x, int y, int w, int h, const uint8_t* indices, int delay_cs, int transparent,
               std::string* why) {
    if (page_gif_frame(x, y, w, h, indices, delay_cs, transparent)) return true;
    *why = PAGE_FAILED;
    return false;
}

bool gif_end(gif_file* gif, std::string* why) {
    delete gif;
    if (page_gif_end()) return true;
    *why = PAGE_FAILED;
    return false;
}

void gif_drop(gif_file* gif) {
    delete gif;
    page_gif_drop();
}

bool web_record_toggle_asked() {
    const bool asked = toggle_asked;
    toggle_asked = false;
    return asked;
}

// For the page's Record button (web/record.js): only noted here, since the
// page calls it while the program sleeps; the page then wakes the sleep.
extern "C" EMSCRIPTEN_KEEPALIVE void layrun_record_toggle() { toggle_asked = true; }
