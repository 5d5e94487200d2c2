// The sdl host's audio device: SDL pulls 16-bit stereo from the software mixer. The device
// is opened at the mix's own rate and SDL converts to whatever the card runs at, so the
// media player's sound, already converted to the mix rate, is resampled only once.
#include <SDL.h>

#include "platform/audiodev.h"

namespace plat::audio {

bool OpenSdlDevice(DWORD wantRate, DWORD* haveRate);
void CloseSdlDevice();

namespace {

SDL_AudioDeviceID g_device = 0;

void Callback(void*, Uint8* stream, int len) {
    Render(reinterpret_cast<int16_t*>(stream), DWORD(len) / 4);
}

}  // namespace

bool OpenSdlDevice(DWORD wantRate, DWORD* haveRate) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    SDL_AudioSpec want{};
    want.freq = int(wantRate);
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = 1024;
    want.callback = &Callback;
    SDL_AudioSpec have{};
    g_device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (g_device == 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    *haveRate = DWORD(have.freq);
    SDL_PauseAudioDevice(g_device, 0);
    return true;
}

void CloseSdlDevice() {
    if (g_device == 0) return;
    SDL_CloseAudioDevice(g_device);
    g_device = 0;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

}  // namespace plat::audio
