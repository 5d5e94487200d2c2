// The sdl host's audio device: SDL pulls 16-bit stereo from the software mixer. The device
// is opened at the mix's own rate and SDL converts to whatever the card runs at, so the
// media player's sound, already converted to the mix rate, is resampled only once.
#include <SDL.h>
#include <dlfcn.h>

#include <cstdarg>
#include <cstdio>
#include <string>

#include "platform/audiodev.h"
#include "platform/win.h"

namespace plat::audio {

bool OpenSdlDevice(DWORD wantRate, DWORD* haveRate);
void CloseSdlDevice();

namespace {

SDL_AudioDeviceID g_device = 0;

void Callback(void*, Uint8* stream, int len) {
    Render(reinterpret_cast<int16_t*>(stream), DWORD(len) / 4);
}

// ALSA writes its own complaints (no card, no default device) to stderr; they go to the
// debug log instead.
extern "C" void AlsaToLog(const char* file, int line, const char* function, int, const char* format, ...) {
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    char out[768];
    std::snprintf(out, sizeof out, "ALSA %s:%d (%s): %s\n", file ? file : "?", line, function ? function : "?", text);
    OutputDebugString(out);
}

void QuietAlsa() {
    static bool done = false;
    if (done) return;
    done = true;
    // The library SDL loads by itself; kept loaded, since it keeps the handler.
    void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_GLOBAL);
    if (!alsa) return;
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    auto set = reinterpret_cast<int (*)(Handler)>(dlsym(alsa, "snd_lib_error_set_handler"));
    if (set) set(&AlsaToLog);
}

// Said once a run: a game without a sound device plays on without sound.
void SaySilent(const char* why) {
    static bool said = false;
    OutputDebugString((std::string("No sound device: ") + why + "\n").c_str());
    if (said) return;
    said = true;
    std::fputs("Kelvarin found no sound device and runs silent.\n", stderr);
}

}  // namespace

bool OpenSdlDevice(DWORD wantRate, DWORD* haveRate) {
    QuietAlsa();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        SaySilent(SDL_GetError());
        return false;
    }
    SDL_AudioSpec want{};
    want.freq = int(wantRate);
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = 1024;
    want.callback = &Callback;
    SDL_AudioSpec have{};
    g_device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (g_device == 0) {
        SaySilent(SDL_GetError());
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
