// Program time, the program's pauses and polls, and what the program did
// between two of its polls.
#include "host_signals.h"
#include "machine.h"
#include "machine_feed.h"
#include "platform.h"
#include "screen_recording.h"

#include <string>

namespace {

// What the program did since its previous poll for input. Output that leaves
// no mark in video memory (a file, the printer port, the speaker, a pause) is
// counted where it happens; video memory, which the program writes directly,
// is compared with what it held at that poll (video.cpp).
uint64_t work_done = 0;
uint64_t work_at_poll = 0;

}  // namespace

// A signal that asks the program to end is carried out here, between the
// program's own steps, where a closed window is too.
// `pacing`: a pause to an absolute deadline (backend::pace_until).
void machine_input_step(int64_t until_ms, bool wake_on_key, bool pacing) {
    recording_look(machine_backend().now_ms());
    machine_mouse_at_input_step(true);
    if (pacing)
        machine_backend().pace_until(until_ms);
    else
        machine_backend().wait(until_ms, wake_on_key);
    machine_mouse_at_input_step(false);
    host_signals_end_if_caught();
    machine_mouse_catch_up();
}

void machine_poll_once() {
    machine_backend().input_wanted();
    const bool worked = machine_worked_since_poll();
    // A poll between units of work comes in the middle of drawing: the
    // screen is shown once the program waits, or polls with nothing done.
    if (!worked) recording_look(machine_backend().now_ms());
    machine_mouse_at_input_step(true);
    machine_backend().idle_poll(worked);
    machine_mouse_at_input_step(false);
    host_signals_end_if_caught();
    machine_mouse_catch_up();
}

int64_t program_time_ms() { return machine_backend().program_clock_ms(); }

void pause_ms(int ms) {
    machine_note_work();
    if (ms > 0) machine_input_step(machine_backend().now_ms() + ms, false);
}

void pause_for_key_ms(int ms) {
    machine_note_work();
    if (ms > 0 && !machine_key_waiting()) machine_input_step(machine_backend().now_ms() + ms, true);
}

void pause_until_ms(int64_t deadline_ms) {
    machine_note_work();
    if (deadline_ms > machine_backend().now_ms()) machine_input_step(deadline_ms, false, true);
}

int pacing_lateness_ms() { return machine_backend().pace_lateness_ms(); }

void present_for_ms(int ms) {
    machine_note_work();
    if (ms <= 0) return;
    recording_look(machine_backend().now_ms());
    machine_backend().present_for(ms);
}

void poll_deadline_ms(int64_t deadline_ms) { machine_backend().poll_deadline(deadline_ms); }

void machine_note_work() { ++work_done; }

void machine_announce(const std::string& text) { machine_backend().announce(text); }

void machine_show_state(const std::string& text) { machine_backend().show_state(text); }

bool machine_worked_since_poll() {
    // Work counted is work enough: the memory need not be compared (a run's
    // tick pauses before every poll). What the memory holds is then compared
    // at the next poll without counted work, against what it held before.
    if (work_done != work_at_poll) {
        work_at_poll = work_done;
        return true;
    }
    return machine_video_changed_since_poll();
}
