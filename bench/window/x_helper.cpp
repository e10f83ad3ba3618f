// Small X11 helpers for bench/window/figures.sh, with nothing but Xlib:
//
//   x_helper mapped NAME READYFILE   connects, creates READYFILE, then prints
//                                    the wall clock (ns) at which a viewable
//                                    top-level window whose class or name is
//                                    NAME appears
//   x_helper move X Y R HZ           moves the pointer round a circle of
//                                    radius R about the screen point (X, Y),
//                                    HZ times a second, until it is killed
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <strings.h>
#include <unistd.h>

namespace {

int64_t wall_ns() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

bool named(Display* d, Window w, const char* name) {
    XWindowAttributes a{};
    if (!XGetWindowAttributes(d, w, &a) || a.map_state != IsViewable) return false;
    XClassHint h{};
    if (!XGetClassHint(d, w, &h)) return false;
    const bool match = (h.res_class && !strcasecmp(h.res_class, name)) || (h.res_name && !strcasecmp(h.res_name, name));
    if (h.res_class) XFree(h.res_class);
    if (h.res_name) XFree(h.res_name);
    return match;
}

int ignore_errors(Display*, XErrorEvent*) { return 0; }

int mapped(Display* d, const char* name, const char* ready) {
    if (FILE* f = std::fopen(ready, "w")) std::fclose(f);
    for (int tries = 0; tries < 60000; ++tries) {
        Window root = 0, parent = 0, *kids = nullptr;
        unsigned n = 0;
        if (XQueryTree(d, DefaultRootWindow(d), &root, &parent, &kids, &n)) {
            bool found = false;
            for (unsigned i = 0; i < n && !found; ++i) found = named(d, kids[i], name);
            if (kids) XFree(kids);
            if (found) {
                std::printf("%lld\n", static_cast<long long>(wall_ns()));
                return 0;
            }
        }
        usleep(1000);
    }
    return 1;
}

int move(Display* d, int cx, int cy, int r, int hz) {
    const int64_t period = 1000000000LL / (hz > 0 ? hz : 100);
    int64_t next = wall_ns();
    for (long i = 0;; ++i) {
        const double a = (i % 60) * 6.0 * M_PI / 180.0;
        XWarpPointer(d, None, DefaultRootWindow(d), 0, 0, 0, 0, cx + static_cast<int>(r * std::cos(a)),
                     cy + static_cast<int>(r * std::sin(a)));
        XFlush(d);
        next += period;
        const int64_t wait = next - wall_ns();
        if (wait > 0) usleep(static_cast<useconds_t>(wait / 1000));
    }
}

}  // namespace

int main(int argc, char** argv) {
    XSetErrorHandler(ignore_errors);
    Display* d = XOpenDisplay(nullptr);
    if (!d) return 1;
    if (argc == 4 && !std::strcmp(argv[1], "mapped")) return mapped(d, argv[2], argv[3]);
    if (argc == 6 && !std::strcmp(argv[1], "move"))
        return move(d, std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]));
    std::fprintf(stderr, "usage: x_helper mapped NAME READYFILE | x_helper move X Y R HZ\n");
    return 2;
}
