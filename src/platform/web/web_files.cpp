// The browser back end's files: the storage of the data folder, the samples
// copied into it, PNG files through the browser's encoder, and the files the
// page offers or receives.
#include "platform/dump.h"
#include "web_files.h"

#include "platform/host_storage.h"
#include "platform/platform.h"
#include "platform/samples.h"

#include <emscripten/em_js.h>
#include <emscripten/emscripten.h>

#include <cstdio>
#include <vector>

namespace {

// Keeps the data folder's changes in the browser's storage (web/storage.js):
// 1 once the browser confirmed the write, 0 when it did not, and then the
// page has put the data folder back as the storage holds it, unless `keep`:
// then the changed files stay, for this visit only.
EM_ASYNC_JS(int, storage_save, (int keep), {
    return await Module.layrunSaveStorage(keep != 0);
});

EM_JS(void, page_offer_download, (const char* path), {
    Module.layrunOfferDownload(UTF8ToString(path));
});

EM_JS(void, page_dump_written, (const char* path), {
    Module.layrunDumpWritten(UTF8ToString(path));
});

// The script's name, as much of it as fits `size` bytes.
EM_JS(void, page_script_name, (char* out, int size), {
    stringToUTF8(Module.layrunScriptName || "", out, size);
});

// Encodes `w` x `h` RGBA pixels as PNG into the file `path` through a canvas
// and its toBlob, the browser's own encoder: 1, or 0 when it failed.
EM_ASYNC_JS(int, png_encode, (const char* path, const uint8_t* rgba, int w, int h), {
    var name = UTF8ToString(path);
    try {
        var canvas = document.createElement("canvas");
        canvas.width = w;
        canvas.height = h;
        var image = new ImageData(w, h);
        image.data.set(HEAPU8.subarray(rgba, rgba + w * h * 4));
        canvas.getContext("2d").putImageData(image, 0, 0);
        var blob = await new Promise(function(resolve) { canvas.toBlob(resolve, "image/png"); });
        if (!blob) return 0;
        FS.writeFile(name, new Uint8Array(await blob.arrayBuffer()));
        return 1;
    } catch (e) {
        err(name + ": " + e);
        return 0;
    }
});

}  // namespace

bool write_png(const char* path, const uint32_t* rgb, int width, int height) {
    if (width <= 0 || height <= 0) return false;
    std::vector<uint8_t> rgba(static_cast<size_t>(width) * height * 4);
    for (size_t i = 0; i < static_cast<size_t>(width) * height; ++i) {
        rgba[i * 4 + 0] = static_cast<uint8_t>(rgb[i] >> 16);
        rgba[i * 4 + 1] = static_cast<uint8_t>(rgb[i] >> 8);
        rgba[i * 4 + 2] = static_cast<uint8_t>(rgb[i]);
        rgba[i * 4 + 3] = 255;
    }
    return png_encode(path, rgba.data(), width, height) == 1;
}

bool host_storage_changed() { return storage_save(0) == 1; }

void host_offer_download(const std::string& path) { page_offer_download(path.c_str()); }

void web_files_start() {
    samples_places places{WEB_SAMPLES_DIR, "/data", ""};
    std::string why;
    int copied = samples_copy_at(places, &why);
    if (copied < 0) std::fprintf(stderr, "cannot copy the sample files: %s\n", why.c_str());
    // When the browser does not keep them, the copies still serve this
    // visit (the page says so in its panel); the next visit copies them again.
    if (copied != 0) storage_save(1);
}

std::string web_script_name() {
    char name[1024];
    page_script_name(name, sizeof name);
    return name;
}

void web_dump_written(const std::string& path) { page_dump_written(path.c_str()); }

// For the page's upload (web/page.js): the program's check of a file it is
// given before the file is stored.
extern "C" EMSCRIPTEN_KEEPALIVE int layrun_check_file(const char* name, const uint8_t* bytes, int count, char* why,
                                                      int why_size) {
    return platform_check_file(name, bytes, count > 0 ? static_cast<size_t>(count) : 0, why,
                               why_size > 0 ? static_cast<size_t>(why_size) : 0);
}
