// Makes the seed corpus of the fuzz targets, fuzz/corpus/TARGET/, from files
// that the program itself writes, and beside each kind the edge cases: the
// empty file, the file one byte short and one byte long, and a file of its
// size of zero bytes and of 0xFF bytes. Run once by hand from a fuzz build:
//
//     build-fuzz/fuzz/fuzz_seeds build/samples build/pictures docs/pictures fuzz/corpus
//
// SAMPLES holds the demo layout, picture and sequence and the title picture
// as the build makes them, PICTURES the built picture libraries, SCRIPTS the
// scripts of the README's pictures. The settings files, the small and the
// full picture library and the printer streams are written here by the
// program's own writers (File > Default's save_defaults, write_record, File >
// Print).
#include "fuzz_machine.h"

#include "layrun/config/settings.h"
#include "layrun/files/layout_file.h"
#include "layrun/files/print.h"
#include "layrun/screen/screen.h"
#include "layrun/shell/startup.h"
#include "piclib/piclib.h"
#include "platform/dos_file.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

fs::path out_dir;

std::string read_host(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "fuzz_seeds: cannot read %s\n", path.c_str());
        std::exit(1);
    }
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void put(const std::string& target, const std::string& name, const std::string& bytes) {
    fs::create_directories(out_dir / target);
    std::ofstream(out_dir / target / name, std::ios::binary) << bytes;
}

// `bytes` as NAME and the edge cases of its size.
void put_with_edges(const std::string& target, const std::string& name, const std::string& bytes) {
    put(target, name, bytes);
    put(target, "empty", "");
    put(target, "one-byte-short", bytes.substr(0, bytes.size() - 1));
    put(target, "one-byte-long", bytes + '\0');
    put(target, "all-00", std::string(bytes.size(), '\0'));
    put(target, "all-ff", std::string(bytes.size(), '\xFF'));
}

// A fresh layrun with the settings (display, pointing device, printer,
// ratio, path) saved by File > Default; returns the file it saved.
std::string saved_settings(uint8_t display, uint8_t pointing, uint8_t printer, uint8_t ratio, const char* path) {
    fuzz_start_machine("key Space 4\n");
    fuzz_remove_file(settings_file_name);
    fuzz_run("loading the settings", [] { load_settings(); });
    display_mode = display;
    pointing_device = pointing;
    printer_type = printer;
    time_ratio = ratio;
    std::strcpy(data_path, path);
    if (save_defaults() != -1) {
        std::fprintf(stderr, "fuzz_seeds: cannot save the settings\n");
        std::exit(1);
    }
    return fuzz_read_file(settings_file_name);
}

// File > Print of `picture` in the display and for the printer the settings say.
std::string printed(const std::string& settings, const std::string& picture) {
    // "Ready Printer, Press Any Key"; then time for the bands, which look
    // for Esc between them.
    fuzz_start_machine("key Space\nwait 5000\n");
    fuzz_write_file(settings_file_name, reinterpret_cast<const uint8_t*>(settings.data()), settings.size());
    fuzz_write_file("DEMO.SCR", reinterpret_cast<const uint8_t*>(picture.data()), picture.size());
    fuzz_run("printing", [] {
        load_settings();
        if (read_image_file("B:\\DEMO.SCR", layout.screen_image) != -1) std::exit(1);
        print_screen();
    });
    std::string stream = fuzz_read_file("layrun-print-1.prn");
    fuzz_remove_file("layrun-print-1.prn");
    fuzz_remove_file("layrun-print-1.png");
    release_plane_buffers();
    return stream;
}

// The first `bands` bands of a printout and its end: a short stream of the
// same commands.
std::string first_bands(const std::string& stream, int bands) {
    const std::string band_start("\x1bL\xc0\x03", 4);
    size_t end = 0;
    for (int i = 0; i < bands; ++i) end = stream.find(band_start, end + 1);
    const std::string job_end("\x1bM\x1b" "2", 4);
    return stream.substr(0, end) + job_end;
}

std::string small_library() {
    fuzz_start_machine();
    uint8_t small[16 * 16], large[32 * 32];
    for (int k = 0; k < 16 * 16; ++k) small[k] = static_cast<uint8_t>((k / 16 + k % 16) % 4);
    for (int k = 0; k < 32 * 32; ++k) large[k] = static_cast<uint8_t>(k % 16);
    const int f = dos_open("B:\\seed.pic", "wb");
    const bool ok = f >= 0 && write_record(f, SIZE_CODE_16, small) && write_record(f, SIZE_CODE_32, large);
    if (f < 0 || !ok || dos_close(f) != 0) std::exit(1);
    return fuzz_read_file("seed.pic");
}

// A library of the 16 pictures the gallery shows, to which pixsmith adds none.
std::string full_library() {
    fuzz_start_machine();
    uint8_t pixels[32 * 32];
    const int f = dos_open("B:\\full.pic", "wb");
    bool ok = f >= 0;
    for (int n = 0; ok && n < LIBRARY_MAX_PICTURES; ++n) {
        for (int k = 0; k < 32 * 32; ++k) pixels[k] = static_cast<uint8_t>((k / 32 + n) % 4);
        ok = write_record(f, SIZE_CODE_32, pixels);
    }
    if (f < 0 || !ok || dos_close(f) != 0) std::exit(1);
    return fuzz_read_file("full.pic");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: fuzz_seeds SAMPLES PICTURES SCRIPTS OUT\n");
        return 2;
    }
    const fs::path samples = fs::absolute(argv[1]), pictures = fs::absolute(argv[2]), scripts = fs::absolute(argv[3]);
    out_dir = fs::absolute(argv[4]);

    const std::string defaults = saved_settings(5, 0, 0, 4, "B:");
    put_with_edges("settings", "defaults.ini", defaults);
    const std::string ega = saved_settings(13, 1, 1, 9, "C:\\TRAINS");
    put("settings", "ega-mouse-ibm.ini", ega);
    put("settings", "long-path.ini", saved_settings(13, 0, 0, 255, ("D:\\" + std::string(76, 'P')).c_str()));

    put_with_edges("layout", "DEMO.LYT", read_host(samples / "DEMO.LYT"));
    const std::string demo_picture = read_host(samples / "DEMO.SCR");
    put_with_edges("image", "DEMO.SCR", demo_picture);
    put("image", "layrun.ttl", read_host(samples / "layrun.ttl"));
    put("image", "DEMOEGA.SCR", read_host(samples / "DEMOEGA.SCR"));
    put_with_edges("sequence", "DEMO.ATO", read_host(samples / "DEMO.ATO"));

    const std::string library = small_library();
    for (const char* target : {"piclib", "pixtools"}) {
        put_with_edges(target, "seed.pic", library);
        put(target, "rsdncega.pic", read_host(pictures / "rsdncega.pic"));
        put(target, "loco1cga.pic", read_host(pictures / "loco1cga.pic"));
    }
    put("pixtools", "full.pic", full_library());

    for (const auto& e : fs::directory_iterator(scripts))
        if (e.path().extension() == ".script") put("script", e.path().filename(), read_host(e.path()));
    const std::string print_script = read_host(scripts / "print.script");
    put("script", "empty", "");
    put("script", "one-byte-short", print_script.substr(0, print_script.size() - 1));
    put("script", "one-byte-long", print_script + 'x');
    put("script", "all-00", std::string(print_script.size(), '\0'));
    put("script", "all-ff", std::string(print_script.size(), '\xFF'));

    put_with_edges("printer", "epson-cga.prn", first_bands(printed(defaults, demo_picture), 3));
    put("printer", "ibm-ega.prn", first_bands(printed(ega, demo_picture), 3));
    return 0;
}
