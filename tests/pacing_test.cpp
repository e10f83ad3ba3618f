// The pacing that the back ends with real time share: how long a poll that
// finds nothing may sleep, that input taken elsewhere ends the next poll, and
// how a script played in real time holds a dump until the program has read
// what came before it.
#include "harness.h"
#include "platform/backend.h"
#include "platform/idle_pacing.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/machine_feed.h"
#include "platform/mouse.h"
#include "platform/paced_backend.h"
#include "platform/script_player.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

// Polls at the times given, with or without work since the previous one:
// until when each may sleep.
TEST(IdlePolls, APollAfterWorkNeverSleeps) {
    struct {
        const char* what;
        int64_t now;
        bool worked;
        int64_t until;   // -1: WAIT_FOREVER
    } steps[] = {
        {"the first poll takes a millisecond", 1000, false, 1001},
        {"so do those of the first 100 ms", 1099, false, 1100},
        {"then a poll sleeps until input", 1100, false, -1},
        {"unless the program worked since its previous poll", 1200, true, 1200},
        {"and the next pure poll sleeps again", 1201, false, -1},
        {"between bands of a long job every poll returns at once", 5000, true, 5000},
    };
    idle_polls polls;
    for (const auto& s : steps) {
        const int64_t until = polls.poll_until(s.now, s.worked);
        EXPECT_EQ(until, s.until < 0 ? WAIT_FOREVER : s.until) << s.what;
    }
    // A program that keeps time of its own sleeps until the time it gave.
    polls.deadline_ms = 5300;
    EXPECT_EQ(polls.poll_until(5100, false), 5300);
    EXPECT_EQ(polls.poll_until(5110, true), 5110);
}

// What the program did between two polls, as the machine tells it.
TEST(IdlePolls, WorkIsOutputAndChangedVideoMemoryNotLooks) {
    start_machine("wait 5000\n");
    video_set_mode(5);
    machine_worked_since_poll();
    EXPECT_FALSE(machine_worked_since_poll()) << "nothing happened";
    int row = 0, col = 0;
    video_get_cursor(&row, &col);
    (void)video_pixel(10, 10);
    EXPECT_FALSE(machine_worked_since_poll()) << "reading video memory is a look";
    video_cga_memory()[100] ^= 0x40;
    video_cga_memory()[100] ^= 0x40;
    EXPECT_FALSE(machine_worked_since_poll()) << "a cursor drawn and removed again leaves the memory as it was";
    video_cga_memory()[100] = 0x55;
    EXPECT_TRUE(machine_worked_since_poll()) << "a pixel written";
    EXPECT_FALSE(machine_worked_since_poll());
    machine_note_work();
    EXPECT_TRUE(machine_worked_since_poll()) << "a file, the printer port, the speaker or a pause";
    video_set_mode(3);
    EXPECT_TRUE(machine_worked_since_poll()) << "another mode";
}

// A back end with real time whose clock moves only when it sleeps, and
// whose host gives one event when told to.
class clocked_backend final : public paced_backend {
public:
    int64_t now = 0;
    bool host_event = false;   // taken at the next look at the host
    int64_t slept_ms = 0;

    int64_t now_ms() override { return now; }
    void tone_on(unsigned) override {}
    void tone_off() override {}
    void bell() override {}

private:
    void take_events() override {
        if (!host_event) return;
        host_event = false;
        input_arrived();
    }
    void tend(int64_t) override {}
    int64_t tend_due_ms(int64_t) override { return WAIT_FOREVER; }
    bool look_wanted(int64_t) const override { return false; }
    void look(int64_t at) override { last_look_ms_ = at; }
    void sleep(int64_t at, int64_t timeout_ms) override {
        slept_ms += timeout_ms;
        now = at + timeout_ms;
        host_event = true;   // so that a poll that sleeps for good still ends
    }
};

// Input taken in another wait than a poll's (the driver's look at the host
// before a call) is what the next poll finds: that poll returns at once,
// where it would otherwise sleep until more input (a drag held still on its
// last cell would not be drawn there).
TEST(IdlePolls, InputTakenOutsideAPollEndsTheNextPollAtOnce) {
    start_machine("wait 5000\n");
    video_set_mode(5);   // no text cursor blinks
    clocked_backend b;
    while (b.now < POLL_IDLE_AFTER_MS) b.idle_poll(false);   // idle long enough to sleep for good
    b.idle_poll(false);
    ASSERT_GT(b.slept_ms, 0) << "an idle poll sleeps until input";
    b.host_event = true;
    b.wait(b.now, false);   // the driver's look takes the event
    b.slept_ms = 0;
    b.idle_poll(false);
    EXPECT_EQ(b.slept_ms, 0) << "the poll after it found that input";
    b.idle_poll(false);
    EXPECT_GT(b.slept_ms, 0) << "and the one after that sleeps again";
}

// ---------------------------------------------------------------- a script in real time

std::vector<std::pair<std::string, std::string>> dumps;   // file, the first key still unread ("" for none)

void note_dump(const std::string& file) { dumps.push_back({file, machine_key_waiting() ? "key" : ""}); }

script parsed(const std::string& text) {
    script s;
    std::string error;
    EXPECT_TRUE(parse_script(text, &s, &error)) << error;
    return s;
}

// A dump in real time comes only once the program has read the keys before
// it and waits; the events after it keep their distance from it.
TEST(RealTimeScript, ADumpWaitsForTheProgramToReadWhatCameBefore) {
    start_machine("wait 100000\n");
    dumps.clear();
    // key at 20, dump at 40, key at 60
    script_player player(parsed("key a\ndump one.txt\nkey b\n"), note_dump, script_player::REAL_TIME);
    player.input_wanted(20);
    EXPECT_TRUE(machine_key_waiting());
    player.wait_ended();
    player.apply_due(500);   // the program is busy: 'a' is unread and it does not ask
    EXPECT_TRUE(dumps.empty()) << "a dump while the program is at work";
    player.input_wanted(600);   // it asks again, but 'a' still waits in the buffer
    EXPECT_TRUE(dumps.empty()) << "a dump with a key unread";
    player.wait_ended();
    EXPECT_EQ(dos_direct_input(), 'a');
    player.program_waits();   // the program has read 'a' and pauses (or polls, or waits for a key)
    player.apply_due(700);
    ASSERT_EQ(dumps.size(), 1u);
    EXPECT_EQ(dumps[0].second, "");
    EXPECT_FALSE(machine_key_waiting()) << "the key after the dump comes 20 ms after it, not at once";
    EXPECT_EQ(player.next_event_ms(), 720);
    player.apply_due(720);
    EXPECT_TRUE(machine_key_waiting());
    EXPECT_EQ(dos_direct_input(), 'b');
    EXPECT_FALSE(player.ended(739));
    EXPECT_TRUE(player.ended(740)) << "the end keeps its distance too";
}

// In virtual time (the headless back end) a dump is written at its time,
// as it always was.
TEST(RealTimeScript, VirtualTimeWritesADumpAtItsTime) {
    start_machine("wait 100000\n");
    dumps.clear();
    script_player player(parsed("key a\ndump one.txt\n"), note_dump);
    player.apply_due(40);
    ASSERT_EQ(dumps.size(), 1u);
    EXPECT_EQ(dumps[0].second, "key");
    while (machine_key_waiting()) dos_direct_input();
}

// A dump after a mouse event waits for the program to read the driver, or
// for as long as the end would wait for a program that never does.
TEST(RealTimeScript, ADumpAfterAMouseEventWaitsForTheDriverToBeRead) {
    start_machine("wait 100000\n");
    dumps.clear();
    script_player player(parsed("mouse at 10 10\ndump one.txt\ndump two.txt\n"), note_dump, script_player::REAL_TIME);
    player.input_wanted(40);   // the motion at 20 is applied, the dump at 40 held
    EXPECT_TRUE(dumps.empty());
    EXPECT_EQ(player.wake_ms(40, WAIT_FOREVER), 20 + SCRIPT_MOUSE_UNREAD_MS);
    player.mouse_read();
    player.apply_due(50);
    ASSERT_EQ(dumps.size(), 1u) << "the driver was read";
    player.wait_ended();
    player.apply_due(5000);   // at work: the second dump waits
    EXPECT_EQ(dumps.size(), 1u);
    EXPECT_EQ(player.wake_ms(5000, 6000), INT64_MAX) << "nothing but the program can let it go";
    player.input_wanted(5000);
    EXPECT_EQ(dumps.size(), 2u);
}

// The pointer's places in real time: one that comes late, while the program
// is at work, behind a place it has not looked at waits for it to look (and
// the events after it keep their distance); one that comes while the
// program waits is applied at its time, as in virtual time.
TEST(RealTimeScript, AMouseEventLateBehindAnUnreadPlaceWaitsForTheProgramToLook) {
    start_machine("wait 100000\n");
    int ax = 0, bx = 0, cx = 0, dx = 0;
    mouse_driver_call(&ax, &bx, &cx, &dx);   // the program uses the mouse
    dumps.clear();
    // motions at 20, 40 and 60, a key at 80
    script_player player(parsed("mouse at 10 10\nmouse at 20 10\nmouse at 30 10\nkey a\n"), note_dump,
                         script_player::REAL_TIME);
    auto driver_x = [] {
        int x = 0, y = 0;
        machine_mouse_position(&x, &y);
        return x / 2;
    };
    player.input_wanted(20);
    EXPECT_EQ(driver_x(), 10);
    player.wait_ended();
    player.mouse_read();        // the program looks at the first place
    player.apply_due(300);      // then works past the second's and the third's times
    EXPECT_EQ(driver_x(), 20) << "the second place comes, late";
    EXPECT_EQ(player.wake_ms(300, 1000), 40 + SCRIPT_MOUSE_UNREAD_MS) << "the third waits for a look, or as long as it may";
    player.apply_due(400);
    EXPECT_EQ(driver_x(), 20) << "the third waits until the program has looked at the second";
    player.mouse_read(false);
    player.apply_due(450);
    EXPECT_EQ(driver_x(), 20) << "a look at the buttons alone has not seen the second place";
    player.mouse_read();
    player.apply_due(500);
    EXPECT_EQ(driver_x(), 30);
    EXPECT_EQ(player.next_event_ms(), 520) << "the key keeps its distance from the place held";
    player.apply_due(520);
    EXPECT_TRUE(machine_key_waiting());
    while (machine_key_waiting()) dos_direct_input();

    // A button let go late behind a place the program has not looked at
    // waits for the look too: a drag is not ended before its last place.
    script_player drag(parsed("mouse down left\nmouse at 40 10\nmouse up left\n"), note_dump,
                       script_player::REAL_TIME);
    drag.input_wanted(40);   // the button down at 20, the last place at 40
    drag.wait_ended();
    drag.apply_due(300);     // the program at work past the release's time
    EXPECT_EQ(driver_x(), 40);
    EXPECT_EQ(machine_mouse_buttons() & 1, 1) << "the release waits until the program has looked at the last place";
    drag.mouse_read();
    drag.apply_due(400);
    EXPECT_EQ(machine_mouse_buttons() & 1, 0);

    // Places that come while the program waits are applied at their times,
    // whether it looked at the one before or not.
    script_player waiting(parsed("mouse at 10 10\nmouse at 20 10\n"), note_dump, script_player::REAL_TIME);
    waiting.program_waits();
    waiting.apply_due(20);
    waiting.apply_due(40);
    EXPECT_EQ(driver_x(), 20);
}

}  // namespace
