// The movement engine: one step of a train, the crash and the wreck removal.
#include "g2/g2.h"
#include "layrun/config/durations.h"
#include "layrun/config/layout_model.h"
#include "layrun/screen/screen.h"
#include "tables.h"
#include "train_set.h"

namespace {

constexpr int CAR_COLOUR = 2;
constexpr int DEBRIS_COLOUR = 3;
constexpr unsigned CRASH_TONE_DIVISOR = 57344;  // about 20.8 Hz

// What the probes found for one car: the heading to move in, or blocked with
// the number of blocking conditions met.
struct probe_result {
    int heading;
    int blocked;
};

// The edge tests of a move in `heading` from (x, y): one condition for each
// screen edge that the move would cross.
int edges_met(int heading, int x, int y) {
    const int8_t* step = heading_step[heading_index(heading)];
    int met = 0;
    if (step[0] > 0 && x == TRAIN_X_MAX) ++met;
    if (step[0] < 0 && x == 0) ++met;
    if (step[1] < 0 && y == 0) ++met;
    if (step[1] > 0 && y == TRAIN_Y_MAX) ++met;
    return met;
}

// Walks the probe tree of the car's heading. Straight on, each edge the move
// meets counts; a turn is blocked by the edges as one condition.
probe_result probe_ahead(int x, int y, int heading) {
    int h = heading_index(heading);
    if (h < 0) return {heading, 1};  // not a heading: the car cannot move
    const probe_node* tree = probe_tree[h];
    int node = 0;
    for (;;) {
        int value = read_point(x + tree[node].dx, y + tree[node].dy);
        if (value >= 2) return {heading, 1};
        int next = value == 0 ? tree[node].if_free : tree[node].if_rail;
        if (next < PROBE_NODES) {
            node = next;
            continue;
        }
        if (next == PROBE_BLOCKED) return {heading, 1};
        if (next == PROBE_AHEAD) return {heading, edges_met(heading, x, y)};
        int turned = next - PROBE_TURN;
        return {turned, edges_met(turned, x, y) ? 1 : 0};
    }
}

// Moves a car one pixel: toggles the pixels leaving and entering its block.
void move_car(int16_t* xy, int heading) {
    int h = heading_index(heading);
    for (int i = 0; i < toggled_count[h]; ++i)
        point(xy[0] + toggled_pixels[h][i][0], xy[1] + toggled_pixels[h][i][1], CAR_COLOUR, XOR_MODE);
    xy[0] = static_cast<int16_t>(xy[0] + heading_step[h][0]);
    xy[1] = static_cast<int16_t>(xy[1] + heading_step[h][1]);
}

// The pixel that stands for the front of a blocked car: its reference pixel,
// or for the headings south, west and south-west the opposite corner.
void contact_point(const int16_t* xy, int heading, int* cx, int* cy) {
    bool far_corner = heading == -2 || heading == -3 || heading == -4;
    *cx = far_corner ? xy[0] - 1 : xy[0];
    *cy = far_corner ? xy[1] + 1 : xy[1];
}

// Whether the contact point lies in a reversing block. The cell is found by
// division truncating toward zero; a point beyond the grid is in no cell.
bool in_reversing_block(int cx, int cy) {
    int col = cx / 8, row = cy / 8;
    if (cx < -7 || cy < -7 || col >= GRID_COLS || row >= GRID_ROWS) return false;
    return grid_cell(col, row) == CELL_REVERSE;
}

// Turning round at a reversing block: each car keeps its slot and turns
// round; the positions are exchanged end for end. Nothing is redrawn.
void reverse_at_block(train_record& train, int car_count) {
    for (int c = 0; c < car_count; ++c) train.car_dir[c] = static_cast<int8_t>(-train.car_dir[c]);
    for (int a = 0, b = car_count - 1; a < b; ++a, --b) {
        for (int k = 0; k < 2; ++k) {
            int16_t t = train.car_pos[a][k];
            train.car_pos[a][k] = train.car_pos[b][k];
            train.car_pos[b][k] = t;
        }
    }
}

// Removes the cars and the crash mark of a crashed train; the picture is
// then as it was before the train was placed.
void remove_wreck(train_record& train, int car_count) {
    remove_cars(train, car_count);
    draw_pattern(debris_pattern, DEBRIS_COLOUR, train.crash_pos[0], train.crash_pos[1], XOR_MODE, 0);
}

}  // namespace

void toggle_car(int x, int y) {
    point(x, y, CAR_COLOUR, XOR_MODE);
    point(x - 1, y, CAR_COLOUR, XOR_MODE);
    point(x, y + 1, CAR_COLOUR, XOR_MODE);
    point(x - 1, y + 1, CAR_COLOUR, XOR_MODE);
}

void remove_cars(train_record& train, int car_count) {
    for (int c = 0; c < car_count; ++c) {
        int16_t* xy = train.car_pos[c];
        if (xy[0] == NO_CAR) continue;
        toggle_car(xy[0], xy[1]);
        xy[0] = CAR_GONE;
        xy[1] = CAR_GONE;
    }
}

void show_crash(int x, int y) {
    speaker_tone(CRASH_TONE_DIVISOR, crash_tone_ms);
    draw_pattern(debris_pattern, DEBRIS_COLOUR, x, y, XOR_MODE, 0);
}

int step_train(train_record& train, int car_count, int run_flag) {
    if (run_flag && train.crashed) {
        remove_wreck(train, car_count);
        return 0;
    }
    for (int c = 0; c < car_count; ++c) {
        int16_t* xy = train.car_pos[c];
        probe_result probe = probe_ahead(xy[0], xy[1], train.car_dir[c]);
        if (probe.blocked) {
            if (!run_flag) return probe.blocked;
            int cx = 0, cy = 0;
            contact_point(xy, train.car_dir[c], &cx, &cy);
            if (in_reversing_block(cx, cy)) {
                reverse_at_block(train, car_count);
                return 0;
            }
            show_crash(cx, cy);
            train.crash_pos[0] = static_cast<int16_t>(cx);
            train.crash_pos[1] = static_cast<int16_t>(cy);
            return probe.blocked;
        }
        train.car_dir[c] = static_cast<int8_t>(probe.heading);
        move_car(xy, probe.heading);
    }
    return 0;
}
