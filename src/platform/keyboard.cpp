// The keyboard: the BIOS keyboard buffer that the back ends fill, and the
// DOS and BIOS calls that read it.
#include "keyboard.h"
#include "machine.h"
#include "machine_feed.h"
#include "video.h"

#include <deque>

namespace {

// Queues key codes in order of arrival and hands them out byte by byte. The reading calls run an
// input step only when nothing waits, then take from the queue. The queue and the half-read scan
// code are one state: they are kept, put back and cleared together.
std::deque<int> key_buffer;   // key codes
int pending_scan = -1;        // second byte of an extended key already half read

// Call only when machine_key_waiting() holds, as the queue must not be empty. Code 328 gives 0 now
// and 72 on the next call.
int take_byte() {
    if (pending_scan >= 0) {
        int b = pending_scan;
        pending_scan = -1;
        return b;
    }
    int code = key_buffer.front();
    key_buffer.pop_front();
    if (code >= 256) {
        pending_scan = code - 256;
        return 0;
    }
    return code;
}

std::deque<int> kept_keys;
int kept_scan = -1;

}  // namespace

// There is room for one set: keeping again before the put back discards the first.
void machine_keyboard_keep() {
    kept_keys.swap(key_buffer);
    key_buffer.clear();
    kept_scan = pending_scan;
    pending_scan = -1;
}

// Keys that came in since the keep are dropped.
void machine_keyboard_put_back() {
    key_buffer.swap(kept_keys);
    kept_keys.clear();
    pending_scan = kept_scan;
    kept_scan = -1;
}

void machine_keyboard_start() {
    key_buffer.clear();
    pending_scan = -1;
}

void machine_push_key(int code) {
    if (code > 0 && code <= 0xFFFF) key_buffer.push_back(code);
}

bool machine_key_waiting() { return pending_scan >= 0 || !key_buffer.empty(); }

int dos_direct_input() {
    if (!machine_key_waiting()) machine_input_step(machine_backend().now_ms(), true);
    if (machine_key_waiting()) return take_byte();
    machine_poll_once();
    return -1;
}

int dos_wait_input() {
    // A step can end without a key, so the test is repeated.
    while (!machine_key_waiting()) {
        machine_backend().input_wanted();
        machine_input_step(WAIT_FOREVER, true);
    }
    return take_byte();
}

bool bios_key_available() {
    if (!machine_key_waiting()) machine_input_step(machine_backend().now_ms(), true);
    if (machine_key_waiting()) return true;
    machine_poll_once();
    return false;
}

void dos_direct_output(int ch) { video_teletype(static_cast<uint8_t>(ch)); }

void dos_write_stdout(const char* text) {
    for (; *text; ++text) video_teletype(static_cast<uint8_t>(*text));
}

