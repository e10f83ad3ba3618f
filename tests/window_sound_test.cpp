// The window back end's speaker keeps its audio device open only while it
// sounds and for a quiet spell after, as an open device costs CPU even when
// it plays silence.
#include "platform/window/window_sound.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <climits>
#include <cstdlib>

namespace {

TEST(WindowSound, DeviceClosesAfterAQuietSpellAndOpensForTheNextSound) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    window_sound sound;
    sound.open();
    int64_t opened_due = sound.settle_due_ms();
    ASSERT_NE(opened_due, INT64_MAX) << "no audio device in SDL's dummy driver: " << SDL_GetError();

    sound.tone_on(2153, 1000);
    EXPECT_EQ(sound.settle_due_ms(), INT64_MAX) << "a tone holds the device open";
    sound.tone_off(1450);
    const int64_t due = sound.settle_due_ms();
    EXPECT_GT(due, 1450);
    sound.settle(due - 1);
    EXPECT_EQ(sound.settle_due_ms(), due) << "closed too soon";
    sound.settle(due);
    EXPECT_EQ(sound.settle_due_ms(), INT64_MAX) << "closed: nothing more to do";

    // A bell opens it again and keeps it open past its own end.
    sound.bell(due + 10000);
    EXPECT_GT(sound.settle_due_ms(), due + 10000 + (due - 1450));
    sound.close();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

}  // namespace
