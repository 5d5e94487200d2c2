// The sdl host's audio device when the sound card runs at a rate of its own: the mix keeps
// its rate and SDL converts, so a voice at the mix rate reaches the device untouched.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>

#include "platform/audiodev.h"
#include "platform/dsound.h"
#include "platform/host.h"

namespace {
int g_cardRate = 0;  // 0: the card takes what is asked
int g_allowed = -1;
}  // namespace

// A card that runs at g_cardRate and says so whenever the caller lets the rate change;
// otherwise SDL converts to it and the caller gets the rate it asked for.
extern "C" SDL_AudioDeviceID SDL_OpenAudioDevice(const char* device, int iscapture, const SDL_AudioSpec* desired,
                                                  SDL_AudioSpec* obtained, int allowed_changes) {
    using Fn = SDL_AudioDeviceID (*)(const char*, int, const SDL_AudioSpec*, SDL_AudioSpec*, int);
    static Fn real = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "SDL_OpenAudioDevice"));
    g_allowed = allowed_changes;
    SDL_AudioSpec wanted = *desired;
    if (g_cardRate != 0 && (allowed_changes & SDL_AUDIO_ALLOW_FREQUENCY_CHANGE) != 0) wanted.freq = g_cardRate;
    return real(device, iscapture, &wanted, obtained, allowed_changes);
}

namespace {

TEST(SdlAudioDevice, ACardAtAnotherRateLeavesTheMixAtItsOwnRate) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    plat::SelectHost(plat::HostKind::Sdl);
    g_cardRate = 48000;
    IDirectSound* ds = nullptr;
    ASSERT_EQ(DirectSoundCreate(nullptr, &ds, nullptr), DS_OK);
    ASSERT_TRUE(plat::audio::HasDevice());
    ASSERT_NE(g_allowed, -1) << "the device was opened through SDL";
    // The media player's sound arrives at 44,100 frames a second; so must the mix run.
    EXPECT_EQ(plat::audio::OutputRate(), 44100u);
    ds->Release();
    g_cardRate = 0;
    plat::SelectHost(plat::HostKind::Headless);
}

}  // namespace
