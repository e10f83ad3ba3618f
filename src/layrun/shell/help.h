#pragma once
// The Info menu: three pages of help, shown by a viewer built into the
// program under the names the entries have always started.

// One help text as the program knows it: its name and its pages.
struct help_text {
    const char* name;    // "instruct", "commands", "option"
    const char* title;   // shown on the top row
    const char* text;    // lines ending in "\n"; a line holding only a form feed starts a new page
};
extern const help_text help_texts[];
extern const int help_text_count;

// Clears the text screen, shows the help text `name` until Esc, and clears
// the screen again. A name that is not known changes nothing but the screen.
void run_external(const char* name);

void info_instructions();
void info_commands();
void info_options();
