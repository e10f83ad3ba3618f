// The help viewer of the Info menu: a text in pages of 21 lines on the text
// screen, paged with PgUp and PgDn or the arrows, left with Esc.
#include "help.h"

#include "g2/g2.h"
#include "io/io.h"
#include "layrun/pointer/pointer.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int FIRST_ROW = 2;
constexpr int PAGE_LINES = 21;
constexpr int WIDTH = 80;

const help_text* find_text(const char* name) {
    for (int i = 0; i < help_text_count; ++i)
        if (std::strcmp(help_texts[i].name, name) == 0) return &help_texts[i];
    return nullptr;
}

// The pages of a text: runs of up to PAGE_LINES lines; a form feed line ends a page.
std::vector<std::vector<std::string>> pages_of(const char* text) {
    std::vector<std::vector<std::string>> pages(1);
    for (const char* p = text; *p;) {
        const char* end = std::strchr(p, '\n');
        if (!end) end = p + std::strlen(p);
        std::string line(p, end);
        p = *end ? end + 1 : end;
        if (line == "\f") {
            pages.emplace_back();
            continue;
        }
        if (static_cast<int>(pages.back().size()) == PAGE_LINES) pages.emplace_back();
        if (static_cast<int>(line.size()) > WIDTH) line.resize(WIDTH);
        pages.back().push_back(line);
    }
    while (pages.size() > 1 && pages.back().empty()) pages.pop_back();
    return pages;
}

void show_page(const help_text& h, const std::vector<std::vector<std::string>>& pages, int page) {
    clear_screen();
    const int title_len = static_cast<int>(std::strlen(h.title));
    xy_putstr(0, (WIDTH - title_len) / 2, h.title, ATTR_REVERSE);
    const auto& lines = pages[static_cast<size_t>(page)];
    for (size_t i = 0; i < lines.size(); ++i) xy_putstr(FIRST_ROW + static_cast<int>(i), 0, lines[i].c_str(), ATTR_NORMAL);
    const std::string footer = "Page " + std::to_string(page + 1) + " of " + std::to_string(pages.size()) +
                               "    PgUp/PgDn or the arrows: page    Esc: back to the menu";
    xy_putstr(24, 1, footer.c_str(), ATTR_NORMAL);
    setcurs(25, 0, 0);
}

void view(const help_text& h) {
    const auto pages = pages_of(h.text);
    const int last = static_cast<int>(pages.size()) - 1;
    int page = 0;
    show_page(h, pages, page);
    flush_mouse_buttons();
    for (;;) {
        const int key = menu_key();
        int next = page;
        switch (key) {
        case KEY_ESC: return;
        case KEY_PGDN: case KEY_DOWN: case KEY_RIGHT: case KEY_SPACE: next = page + 1; break;
        case KEY_PGUP: case KEY_UP: case KEY_LEFT: next = page - 1; break;
        case KEY_HOME: next = 0; break;
        case KEY_END: next = last; break;
        case KEY_ENTER:
            // With the mouse a click is Enter: it turns the page, and on the
            // last page it goes back to the menu.
            if (page == last) return;
            next = page + 1;
            break;
        default: break;
        }
        if (next < 0 || next > last) continue;
        if (next != page) {
            page = next;
            show_page(h, pages, page);
        }
    }
}

}  // namespace

void run_external(const char* name) {
    clear_screen();
    if (const help_text* h = find_text(name)) view(*h);
    clear_screen();
}

void info_instructions() { run_external("instruct"); }
void info_commands() { run_external("commands"); }
void info_options() { run_external("option"); }
