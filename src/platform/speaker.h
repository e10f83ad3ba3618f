#pragma once
// The PC speaker.

// Plays a square wave of 1193182 / divisor Hz for `duration_ms` milliseconds of
// program time and returns when it has ended (the caller is held meanwhile).
// No key or mouse event is consumed. Without an audio device: silence.
void speaker_play(unsigned divisor, int duration_ms);

// The console bell: a short beep that does not hold the caller.
void speaker_bell();
