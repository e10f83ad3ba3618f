// The PC speaker: a tone for a while, and the bell.
#include "speaker.h"
#include "machine.h"
#include "platform.h"

void speaker_play(unsigned divisor, int duration_ms) {
    machine_note_work();
    machine_backend().tone_on(divisor & 0xFFFF);
    pause_ms(duration_ms);
    machine_backend().tone_off();
}

void speaker_bell() {
    machine_note_work();
    machine_backend().bell();
}
