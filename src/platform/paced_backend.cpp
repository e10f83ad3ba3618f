// The wait loop of the back ends with real time (paced_backend.h).
#include "paced_backend.h"

#include "machine_feed.h"

#include <algorithm>

bool paced_backend::rows_to_draw(int64_t now, bool graphics_pointer, bool force,
                                 std::array<uint8_t, SCREEN_ROWS>* rows) const {
    rows->fill(0);
    const bool changed = machine_screen_changed(graphics_pointer, rows->data());
    const bool blink = blink_due(now);
    if (!changed && !force && !blink) return false;
    if (force) rows->fill(1);
    if (blink) {
        int row = 0, col = 0;
        video_get_cursor(&row, &col);
        // A text row is eight rendered rows high, so a cursor on row 2 marks rows 16 to 23. The
        // second bound keeps a cursor at or below the bottom edge from writing past the array.
        for (int y = row * 8; y < row * 8 + 8 && y < SCREEN_ROWS; ++y) (*rows)[static_cast<size_t>(y)] = 1;
    }
    return true;
}

void paced_backend::wait(int64_t until_ms, bool wake_on_key) {
    // A deadline that is not ahead, such as the mouse driver's call with now_ms(), leaves the
    // state of the polls alone.
    if (until_ms > now_ms()) polls_.not_polling();
    wait_for(until_ms, wake_on_key ? WAKE_ON_KEY : WAKE_AT_TIME);
}

void paced_backend::idle_poll(bool worked) {
    const int64_t now = now_ms();
    const int64_t until = polls_.poll_until(now, worked);
    // Input that came since the last poll, in another wait (the driver's own
    // look at the host before a call, a pause) or from the script when the
    // program asked for input, is what this poll finds: it returns at once.
    wait_for(input_unseen_ ? now : until, WAKE_ON_INPUT);
    input_unseen_ = false;
}

void paced_backend::present_for(int ms) {
    polls_.restart();
    const int64_t until = now_ms() + ms;
    const int64_t frame_at = last_look_ms_ + frame_interval_ms_;
    // Input does not end this first wait: with a look 10 ms ago and frames 16 ms apart it lasts 6
    // ms, or `ms` if that is shorter. So the look below happens even when input is already there.
    if (frame_at > now_ms()) wait_for(std::min(frame_at, until), WAKE_AT_TIME);
    look(now_ms());
    if (now_ms() < until) wait_for(until, WAKE_ON_INPUT);
}

void paced_backend::wait_for(int64_t until_ms, wake on) {
    int64_t now = now_ms();
    if (depth_ > 0 && until_ms <= now) return;   // a nested poll: the outer wait takes the events
    ++depth_;
    input_came_ = false;
    if (player_ && until_ms > now) player_->program_waits();
    // The program waits for a key: show the screen as it stands now.
    if (on == WAKE_ON_KEY && until_ms - now > frame_interval_ms_ && !machine_key_waiting()) look(now);

    // The tests that end the wait come after the events are taken, so an outermost wait whose
    // deadline has passed still takes in input once.
    for (;;) {
        take_events();
        now = now_ms();
        if (player_ && player_->apply_due(now)) input_arrived();
        tend(now);
        if (look_wanted(now) && now - last_look_ms_ >= frame_interval_ms_) look(now);
        if (on != WAKE_AT_TIME && machine_key_waiting()) break;
        if (on == WAKE_ON_INPUT && input_came_) break;
        if (now >= until_ms || (player_ && player_->end_due(now, until_ms))) break;

        int64_t next = std::min(until_ms, tend_due_ms(now));
        if (player_) next = std::min(next, player_->wake_ms(now, until_ms));
        if (text_cursor_blinks()) next = std::min(next, next_blink_ms(now));
        if (look_wanted(now)) next = std::min(next, last_look_ms_ + frame_interval_ms_);
        // Something overdue gives 0, and the loop goes round again without sleeping.
        int64_t timeout = std::clamp<int64_t>(next - now, 0, MAX_SLEEP_MS);
        if (timeout > 0) sleep(now, timeout);
    }
    // Only the end of the outermost wait is told to the script player.
    if (--depth_ == 0 && player_) player_->wait_ended();
}
