// layrun: a model-railway layout designer and train simulator.
#include "menu.h"
#include "platform/platform.h"
#include "samples.h"
#include "startup.h"
#include "title.h"

int main(int argc, char** argv) {
    platform_start(argc, argv, "layrun");
    load_settings();
    // After the settings, so that the mouse check has spoken and the text
    // screen is layrun's; before the title, which then shows a title picture
    // just copied.
    offer_samples();
    title_screen();
    main_menu();
}
