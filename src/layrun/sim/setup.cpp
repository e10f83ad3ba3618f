// The set-up dialogs of a run, on the text screen: layout speed, number of
// trains, cars per train and speed class per train. A key that a dialog
// does not take rings the bell and the dialog is shown again; Esc cancels.
#include "g2/g2.h"
#include "io/io.h"
#include "run_state.h"

namespace {

constexpr int CANCELLED = 255;


// A choice: its key digit in reverse video, its name after it.
struct choice {
    int row, col;
    char digit;
    const char* name;
};

// The questions name the range of their answers in their texts.
static_assert(MAX_TRAINS == 4 && MAX_CARS == 4, "the questions say (1-4)");

const choice layout_speed_choices[LAYOUT_SPEEDS] = {
    {8, 26, '1', " Slowest"},
    {8, 45, '3', " Fast"},
    {9, 26, '2', " Slow"},
    {9, 45, '4', " Fastest"},
};

const choice speed_class_choices[SPEED_CLASSES] = {
    {8, 24, '1', " Switcher"},
    {8, 44, '3', " Way Freight"},
    {9, 24, '2', " Local Freight"},
    {9, 44, '4', " Express"},
};

template <int N>
void show_choices(const choice (&choices)[N]) {
    for (const choice& c : choices) {
        xy_putch(c.row, c.col, c.digit, ATTR_REVERSE);
        bios_putstr(c.name, ATTR_NORMAL);
    }
}

// 1..highest for the digits "1" up to that one, 0 for any other key.
int digit_value(int key, int highest) { return key >= '1' && key <= '0' + highest ? key - '0' : 0; }

// Reads one answer from 1..highest: the digit's value, CANCELLED for Esc,
// or 0 after the bell.
int read_answer(int highest) {
    int key = egetcnb();
    if (key == KEY_ESC) return CANCELLED;
    int value = digit_value(key, highest);
    if (value == 0) putcnb(BELL);
    return value;
}

}  // namespace

int ask_layout_speed() {
    clear_screen();
    int result = 0;
    while (result == 0) {
        makebox(5, 23, 33, 4, 0);
        xy_putstr(6, 25, "Enter number of layout speed ? ", ATTR_NORMAL);
        show_choices(layout_speed_choices);
        setcurs(6, 56, 0);
        result = read_answer(LAYOUT_SPEEDS);
    }
    clear_screen();
    return result;
}

int ask_train_count() {
    clear_screen();
    int result = 0;
    while (result == 0) {
        makebox(5, 19, 40, 1, 0);
        xy_putstr(6, 21, "Enter number of trains to run (1-4) ?", ATTR_NORMAL);
        result = read_answer(MAX_TRAINS);
    }
    clear_screen();
    return result;
}

namespace {

// Asks `question` for each train 0 .. n - 1 until it is answered with a
// digit 1..highest, stored in values[train]. Esc clears the screen and
// cancels; the answers given so far stay written.
int ask_each_train(int n, uint8_t* values, int highest, void (*question)(int train)) {
    clear_screen();
    for (int i = 0; i < n; ++i) {
        int value = 0;
        while (value == 0) {
            question(i);
            value = read_answer(highest);
        }
        if (value == CANCELLED) {
            clear_screen();
            return CANCELLED;
        }
        values[i] = static_cast<uint8_t>(value);
    }
    clear_screen();
    return 0;
}

void car_count_question(int train) {
    makebox(5, 19, 42, 1, 0);
    xy_putstr(6, 21, "Enter number of cars for train ", ATTR_NORMAL);
    bios_putch('1' + train, ATTR_NORMAL);
    bios_putstr(" (1-4) ?", ATTR_NORMAL);
}

void speed_class_question(int train) {
    makebox(5, 21, 38, 4, 0);
    xy_putstr(6, 23, "Enter number of speed for train ", ATTR_NORMAL);
    bios_putch('1' + train, ATTR_NORMAL);
    bios_putstr(" ?", ATTR_NORMAL);
    show_choices(speed_class_choices);
    setcurs(6, 58, 0);
}

}  // namespace

int ask_car_counts(int n, uint8_t* counts) { return ask_each_train(n, counts, MAX_CARS, car_count_question); }

int ask_speed_classes(int n, uint8_t* classes) {
    return ask_each_train(n, classes, SPEED_CLASSES, speed_class_question);
}
