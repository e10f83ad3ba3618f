// layrun: a model-railway layout designer and train simulator.
#include "menu.h"
#include "platform/platform.h"
#include "startup.h"
#include "title.h"

int main(int argc, char** argv) {
    platform_start(argc, argv, "layrun");
    load_settings();
    title_screen();
    main_menu();
}
