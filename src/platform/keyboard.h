#pragma once
// The console: the keyboard buffer as DOS and the BIOS give it out, and the
// console output of single characters.
//
// Keys arrive from the back end as 16-bit key codes: 1..255 for ordinary
// characters, 256 + scan code for extended keys. DOS hands an extended key out
// as two bytes, 0 and then the scan code.

// DOS direct console input (function 06h, DL = 255): the next byte of the
// keyboard buffer, or -1 when none waits. Finding nothing costs one poll
// (about 1 ms of program time) and gives the CPU away.
int dos_direct_input();

// Waits (the process sleeps) until a byte waits, then returns it as 0..255.
int dos_wait_input();

// BIOS keystroke-available test (interrupt 16h, function 01h): true when a key
// waits; nothing is removed. Finding nothing costs one poll, as above.
bool bios_key_available();

// DOS direct console output (function 06h) of one character. Only the bell (7)
// has an effect here: a short beep. Other characters go to the text screen as
// the teletype writes them.
void dos_direct_output(int ch);

// Standard output of the DOS console: written to the text screen by the BIOS
// teletype (a line feed moves to the start of the next line).
void dos_write_stdout(const char* text);
