#include "samples.h"

#include "g2/g2.h"
#include "io/io.h"
#include "platform/samples.h"

#include <cstdio>

namespace {

// A one-line message in the box of the question, until a key.
void show_failure(const char* why) {
    char line[79];
    std::snprintf(line, sizeof line, "Unable to copy %s, press a key", why);
    clear_screen();
    makebox(11, 0, 78, 1, 0);
    xy_putstr(12, 1, line, ATTR_NORMAL);
    egetcnb();
}

}  // namespace

void offer_samples() {
    if (samples_missing() <= 0) return;
    clear_screen();
    makebox(11, 0, 78, 1, 0);
    xy_putstr(12, 1, "Copy the demo layout, title picture and picture libraries to this folder<Y/N>?", ATTR_NORMAL);
    int key = egetcnb();
    if (key == 'Y' || key == 'y') {
        // Room for the reason within the box: 78 columns less the words around it.
        char why[48];
        if (samples_copy(why, sizeof why) < 0) show_failure(why);
    }
    // Whatever the answer, this folder is not asked again.
    samples_remember();
    clear_screen();
}
