// The printer byte stream as the picture of the page is rendered from it
// (render_printout), for both printer types: the page is 1 x 1 to
// 2880 x 12000 pixels, every pixel is a black dot or white paper, and a
// stream without a bit image leaves the page white.
#include "fuzz_machine.h"

#include "platform/printer.h"

#include <cstring>
#include <vector>

namespace {

bool has_bit_image(const uint8_t* data, size_t size) {
    for (size_t i = 0; i + 1 < size; ++i)
        if (data[i] == 27 && (data[i + 1] == 'K' || data[i + 1] == 'L')) return true;
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const bool may_print = has_bit_image(data, size);
    for (int kind : {PRINTER_EPSON, PRINTER_IBM}) {
        std::vector<uint32_t> pixels;
        int width = 0, height = 0;
        render_printout(data, size, kind, &pixels, &width, &height);
        FUZZ_CHECK(width >= 1 && width <= 2880 && height >= 1 && height <= 12000);
        FUZZ_CHECK(pixels.size() == static_cast<size_t>(width) * static_cast<size_t>(height));
        for (uint32_t p : pixels) {
            if (p == 0xFFFFFF) continue;
            FUZZ_CHECK(p == 0x000000 && may_print);
        }
    }
    return 0;
}
