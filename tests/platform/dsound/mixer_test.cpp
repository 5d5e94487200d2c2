// The software DirectSound on the headless host: the null device consumes samples by the
// fake clock, so every cursor and notification below is exact.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/audiodev.h"
#include "platform/dsound.h"
#include "platform/headless.h"
#include "platform/host.h"

namespace {

// Derives the sizes the tests calculate with: Pcm(22050, 1, 16) has frames of 2 bytes and 44,100
// bytes a second. The initialiser follows the member order of WAVEFORMATEX, with no extra format
// bytes at the end.
WAVEFORMATEX Pcm(DWORD rate, WORD channels, WORD bits) {
    WORD align = WORD(channels * bits / 8);
    return {WAVE_FORMAT_PCM, channels, rate, rate * align, align, bits, 0};
}

// Moves the fake clock and brings the null device up to it (its own pump runs every 10 ms).
void Advance(uint64_t ms) {
    plat::headless::AdvanceTime(ms);
    plat::audio::Pump();
}

// Each test has its own DirectSound object. Buffers from Make belong to the vector and are
// released by TearDown, so a test must not release them itself; anything else it obtains, such as
// a notify interface or the primary buffer, it releases.
class Mixer : public testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(DirectSoundCreate(nullptr, &ds, nullptr), DS_OK); }
    void TearDown() override {
        // Buffers go before the object that made them, and the voice count at the end shows that
        // none was left in the mixer.
        for (auto* b : buffers) b->Release();
        ds->Release();
        plat::audio::CaptureOutput(false);
        EXPECT_EQ(plat::audio::LiveVoiceCount(), 0);
    }

    IDirectSoundBuffer* Make(const WAVEFORMATEX& f, DWORD bytes, DWORD flags = DSBCAPS_CTRLVOLUME | DSBCAPS_CTRLPAN |
                                                                             DSBCAPS_CTRLFREQUENCY |
                                                                             DSBCAPS_CTRLPOSITIONNOTIFY) {
        // The descriptor wants a pointer to a non-const format, so it gets a local copy, which
        // lasts only until Make returns.
        WAVEFORMATEX wf = f;
        DSBUFFERDESC d{};
        d.dwSize = sizeof d;
        d.dwFlags = flags;
        d.dwBufferBytes = bytes;
        d.lpwfxFormat = &wf;
        IDirectSoundBuffer* b = nullptr;
        EXPECT_EQ(ds->CreateSoundBuffer(&d, &b, nullptr), DS_OK);
        // A failed creation is not stored, and the caller gets null.
        if (b) buffers.push_back(b);
        return b;
    }
    void Fill(IDirectSoundBuffer* b, BYTE value) {
        void* p1;
        DWORD n1;
        // DSBLOCK_ENTIREBUFFER overrides the zero offset and size. The region starts at the
        // buffer's first byte and cannot wrap, so no second pointer is asked for.
        ASSERT_EQ(b->Lock(0, 0, &p1, &n1, nullptr, nullptr, DSBLOCK_ENTIREBUFFER), DS_OK);
        std::memset(p1, value, n1);
        b->Unlock(p1, n1, nullptr, 0);
    }
    void Fill16(IDirectSoundBuffer* b, int16_t value) {
        void* p1;
        DWORD n1;
        ASSERT_EQ(b->Lock(0, 0, &p1, &n1, nullptr, nullptr, DSBLOCK_ENTIREBUFFER), DS_OK);
        auto* s = static_cast<int16_t*>(p1);
        // Written sample by sample because memset can only repeat one byte, and 10000 is 0x2710.
        for (DWORD i = 0; i < n1 / 2; ++i) s[i] = value;
        b->Unlock(p1, n1, nullptr, 0);
    }
    DWORD Cursor(IDirectSoundBuffer* b) {
        DWORD play = 0, write = 0;
        b->GetCurrentPosition(&play, &write);
        return play;
    }
    DWORD Status(IDirectSoundBuffer* b) {
        DWORD s = 0;
        b->GetStatus(&s);
        return s;
    }
    // A zero timeout polls without blocking. The tests' events reset themselves, so a true answer
    // also uses up the signal, and asking again gives false until the next one.
    static bool Signalled(HANDLE e) { return WaitForSingleObject(e, 0) == WAIT_OBJECT_0; }

    IDirectSound* ds = nullptr;
    std::vector<IDirectSoundBuffer*> buffers;
};

TEST_F(Mixer, CursorAdvancesByTheClockInEveryFormat) {
    struct Case {
        WAVEFORMATEX f;
        DWORD ms;
    } cases[] = {
        {Pcm(22050, 1, 16), 100}, {Pcm(11025, 1, 8), 250}, {Pcm(44100, 2, 16), 40},
        {Pcm(22050, 2, 8), 1000}, {Pcm(8000, 1, 16), 90},
    };
    for (const Case& c : cases) {
        // Two seconds of sound, longer than the longest case, so the cursor can't wrap and equals
        // the bytes played. At 22,050 Hz mono 16-bit, 100 ms is 44,100 * 100 / 1000 = 4410 bytes.
        // The 8-bit case comes to 2756.25 and is cut to 2756.
        IDirectSoundBuffer* b = Make(c.f, c.f.nAvgBytesPerSec * 2);
        ASSERT_TRUE(b);
        ASSERT_EQ(b->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
        Advance(c.ms);
        EXPECT_EQ(Cursor(b), c.f.nAvgBytesPerSec * c.ms / 1000) << c.f.nSamplesPerSec << " Hz " << c.f.wBitsPerSample;
        EXPECT_EQ(Status(b), DWORD(DSBSTATUS_PLAYING | DSBSTATUS_LOOPING));
        b->Stop();
        Advance(c.ms);
        EXPECT_EQ(Cursor(b), c.f.nAvgBytesPerSec * c.ms / 1000) << "a stopped buffer keeps its cursor";
    }
}

TEST_F(Mixer, FrequencyChangesTheSpeedAndPositionIsSettable) {
    IDirectSoundBuffer* b = Make(Pcm(22050, 1, 16), 44100);
    ASSERT_EQ(b->SetFrequency(44100), DS_OK);
    ASSERT_EQ(b->SetCurrentPosition(1000), DS_OK);
    b->Play(0, 0, DSBPLAY_LOOPING);
    Advance(100);
    // At the doubled rate 100 ms takes 4410 frames of 2 bytes, 8820 bytes, counted from the
    // position set before.
    EXPECT_EQ(Cursor(b), 1000u + 8820u);
    DWORD f = 0;
    b->SetFrequency(DSBFREQUENCY_ORIGINAL);
    b->GetFrequency(&f);
    EXPECT_EQ(f, 22050u);
    // 50 Hz is below DirectSound's minimum of 100. Position 44100 equals the buffer's size, one
    // past the last valid byte.
    EXPECT_EQ(b->SetFrequency(50), DSERR_INVALIDPARAM);
    EXPECT_EQ(b->SetCurrentPosition(44100), DSERR_INVALIDPARAM);
}

TEST_F(Mixer, NotificationsAreSignalledWhenTheCursorPassesThem) {
    const WAVEFORMATEX f = Pcm(22050, 1, 16);
    IDirectSoundBuffer* b = Make(f, 2 * f.nAvgBytesPerSec);
    IDirectSoundNotify* n = nullptr;
    ASSERT_EQ(b->QueryInterface(IID_IDirectSoundNotify, reinterpret_cast<void**>(&n)), S_OK);
    HANDLE first = CreateEvent(nullptr, FALSE, FALSE, nullptr);
    HANDLE second = CreateEvent(nullptr, FALSE, FALSE, nullptr);
    HANDLE stop = CreateEvent(nullptr, FALSE, FALSE, nullptr);
    // The buffer holds two seconds, 88,200 bytes. The positions are byte 10, byte 44,110 just
    // after the first second, and the stop event, which has no place in the buffer.
    DSBPOSITIONNOTIFY pos[3] = {{10, first}, {f.nAvgBytesPerSec + 10, second}, {DSBPN_OFFSETSTOP, stop}};
    ASSERT_EQ(n->SetNotificationPositions(3, pos), DS_OK);
    b->Play(0, 0, DSBPLAY_LOOPING);
    EXPECT_EQ(n->SetNotificationPositions(3, pos), DSERR_INVALIDCALL) << "positions change only while stopped";

    Advance(1);  // 22 frames = 44 bytes: past 10
    EXPECT_TRUE(Signalled(first));
    EXPECT_FALSE(Signalled(second));
    Advance(998);  // byte 44,056 of 88,200: not yet at 44,110
    EXPECT_FALSE(Signalled(second));
    // 1001 ms in all: 22,072 frames, or byte 44,144, just past the second position.
    Advance(2);
    EXPECT_TRUE(Signalled(second));
    // The first event was used up by the earlier check, and the cursor has not come round to byte
    // 10 again.
    EXPECT_FALSE(Signalled(first));
    Advance(1000);  // wraps past the end and byte 10 again
    EXPECT_TRUE(Signalled(first));
    EXPECT_FALSE(Signalled(stop));
    // Looping round did not count as a stop. Stop itself signals the event at once, with no
    // further Advance.
    b->Stop();
    EXPECT_TRUE(Signalled(stop));

    // The buffer is stopped by now, so the refusal is for the offset, which equals the buffer's
    // size, and not for the timing of the call.
    DSBPOSITIONNOTIFY bad{2 * f.nAvgBytesPerSec, first};
    EXPECT_EQ(n->SetNotificationPositions(1, &bad), DSERR_INVALIDPARAM);
    n->Release();
    for (HANDLE h : {first, second, stop}) CloseHandle(h);
}

TEST_F(Mixer, ANonLoopingBufferStopsAtItsEnd) {
    const WAVEFORMATEX f = Pcm(11025, 1, 8);
    // 100 ms is 1102.5 one-byte frames, rounded up. The first step of 60 ms ends inside the buffer
    // and the second, at 120 ms, past its end.
    IDirectSoundBuffer* b = Make(f, 1103);  // 100 ms
    IDirectSoundNotify* n = nullptr;
    b->QueryInterface(IID_IDirectSoundNotify, reinterpret_cast<void**>(&n));
    HANDLE stop = CreateEvent(nullptr, FALSE, FALSE, nullptr);
    DSBPOSITIONNOTIFY pos{DSBPN_OFFSETSTOP, stop};
    n->SetNotificationPositions(1, &pos);
    b->Play(0, 0, 0);
    Advance(60);
    EXPECT_EQ(Status(b), DWORD(DSBSTATUS_PLAYING));
    EXPECT_FALSE(Signalled(stop));
    Advance(60);
    EXPECT_EQ(Status(b), 0u);
    EXPECT_EQ(Cursor(b), 0u) << "the next play starts from the beginning";
    EXPECT_TRUE(Signalled(stop));
    n->Release();
    CloseHandle(stop);
}

TEST_F(Mixer, EightBitSilenceIs0x80AndFreshBuffersAreSilent) {
    plat::audio::CaptureOutput(true);
    IDirectSoundBuffer* fresh8 = Make(Pcm(22050, 2, 8), 4410);
    IDirectSoundBuffer* fresh16 = Make(Pcm(44100, 1, 16), 4410);
    IDirectSoundBuffer* filled = Make(Pcm(11025, 1, 8), 4410);
    Fill(filled, 0x80);
    for (auto* b : {fresh8, fresh16, filled}) b->Play(0, 0, DSBPLAY_LOOPING);
    Advance(200);
    std::vector<int16_t> out = plat::audio::TakeCapturedOutput();
    // 200 ms of output at 44,100 Hz is 8820 frames of two samples, whatever the buffers' own
    // formats.
    ASSERT_EQ(out.size(), 2u * 8820u);
    for (int16_t s : out) ASSERT_EQ(s, 0);

    // 0x00 is full negative swing, not silence.
    Fill(filled, 0x00);
    Advance(10);
    out = plat::audio::TakeCapturedOutput();
    ASSERT_FALSE(out.empty());
    // An 8-bit sample is centred on 0x80, so 0x00 becomes (0 - 128) * 256 = -32768.
    EXPECT_EQ(out.back(), -32768);
}

TEST_F(Mixer, VolumePanAndMasterVolumeScaleTheMix) {
    plat::audio::CaptureOutput(true);
    IDirectSoundBuffer* b = Make(Pcm(44100, 1, 16), 8820);
    // With a constant signal, each output sample shows the gain directly, wherever the cursor
    // stands.
    Fill16(b, 10000);
    b->Play(0, 0, DSBPLAY_LOOPING);
    // Volume and pan count hundredths of a decibel. -600 gives 10000 * 10^(-6/20) = 5012. A
    // positive pan lowers the left side and a negative one the right: 2000 takes 20 dB off the
    // left, leaving a tenth.
    struct Case {
        LONG volume, pan;
        int left, right;
    } cases[] = {
        {0, 0, 10000, 10000},
        {-600, 0, 5012, 5012},           // -6 dB
        {0, -10000, 10000, 0},           // hard left
        {0, 2000, 1000, 10000},          // -20 dB on the left
        {-10000, 0, 0, 0},               // silence
    };
    for (const Case& c : cases) {
        ASSERT_EQ(b->SetVolume(c.volume), DS_OK);
        ASSERT_EQ(b->SetPan(c.pan), DS_OK);
        // Drops anything mixed under the previous case's settings, so out[0] and out[1] are the
        // first left and right samples under the new ones.
        plat::audio::TakeCapturedOutput();
        Advance(10);
        std::vector<int16_t> out = plat::audio::TakeCapturedOutput();
        ASSERT_GE(out.size(), 2u);
        EXPECT_NEAR(out[0], c.left, 1) << c.volume << " " << c.pan;
        EXPECT_NEAR(out[1], c.right, 1) << c.volume << " " << c.pan;
    }
    EXPECT_EQ(b->SetVolume(1), DSERR_INVALIDPARAM);
    EXPECT_EQ(b->SetPan(-10001), DSERR_INVALIDPARAM);

    // The primary buffer's volume is the master gain.
    DSBUFFERDESC d{};
    d.dwSize = sizeof d;
    // A primary buffer is described without a size or a format. It does not come from Make, so the
    // test releases it itself.
    d.dwFlags = DSBCAPS_PRIMARYBUFFER;
    IDirectSoundBuffer* primary = nullptr;
    ASSERT_EQ(ds->CreateSoundBuffer(&d, &primary, nullptr), DS_OK);
    b->SetVolume(0);
    b->SetPan(0);
    // -20 dB on the master, with the buffer's own volume and pan back at zero, leaves 1000 of
    // 10000.
    primary->SetVolume(-2000);
    plat::audio::TakeCapturedOutput();
    Advance(10);
    std::vector<int16_t> out = plat::audio::TakeCapturedOutput();
    EXPECT_NEAR(out[0], 1000, 1);
    primary->SetVolume(0);
    primary->Release();
}

TEST_F(Mixer, ControlsNeedTheirCapabilityFlags) {
    IDirectSoundBuffer* b = Make(Pcm(22050, 1, 16), 4410, DSBCAPS_CTRLVOLUME);
    // Zero is a valid pan, so it is the absent flag that refuses the call and not the value.
    EXPECT_EQ(b->SetPan(0), DSERR_CONTROLUNAVAIL);
    EXPECT_EQ(b->SetFrequency(11025), DSERR_CONTROLUNAVAIL);
    IDirectSoundNotify* n = nullptr;
    EXPECT_EQ(b->QueryInterface(IID_IDirectSoundNotify, reinterpret_cast<void**>(&n)), E_NOINTERFACE);
    EXPECT_EQ(n, nullptr);
}

TEST_F(Mixer, LockGivesTwoRegionsAtTheWrap) {
    IDirectSoundBuffer* b = Make(Pcm(22050, 1, 16), 1000);
    void *p1, *p2;
    DWORD n1, n2;
    // 996 + 8 runs 4 bytes past the end of 1000, so 4 bytes lie at the tail and 4 at the start.
    // The pointer difference of 996 shows that the second region begins at byte 0.
    ASSERT_EQ(b->Lock(996, 8, &p1, &n1, &p2, &n2, 0), DS_OK);
    EXPECT_EQ(n1, 4u);
    EXPECT_EQ(n2, 4u);
    EXPECT_EQ(static_cast<BYTE*>(p1) - static_cast<BYTE*>(p2), 996);
    EXPECT_EQ(b->Unlock(p1, n1, p2, n2), DS_OK);
    ASSERT_EQ(b->Lock(100, 200, &p1, &n1, &p2, &n2, 0), DS_OK);
    EXPECT_EQ(n1, 200u);
    EXPECT_EQ(p2, nullptr);
    EXPECT_EQ(n2, 0u);
    // An offset equal to the size is refused, and so is a length greater than the buffer.
    EXPECT_EQ(b->Lock(1000, 4, &p1, &n1, &p2, &n2, 0), DSERR_INVALIDPARAM);
    EXPECT_EQ(b->Lock(0, 1001, &p1, &n1, &p2, &n2, 0), DSERR_INVALIDPARAM);

    // From the write cursor, which runs ahead of the play cursor while playing.
    void* base;
    // Locking the whole buffer gives its base address, against which the last check measures.
    ASSERT_EQ(b->Lock(0, 1000, &base, &n1, nullptr, nullptr, 0), DS_OK);
    b->Unlock(base, n1, nullptr, 0);
    b->Play(0, 0, DSBPLAY_LOOPING);
    Advance(5);
    DWORD play, write;
    b->GetCurrentPosition(&play, &write);
    EXPECT_NE(play, write);
    // The flag makes Lock ignore the offset of 0 and start at the write cursor.
    ASSERT_EQ(b->Lock(0, 10, &p1, &n1, &p2, &n2, DSBLOCK_FROMWRITECURSOR), DS_OK);
    EXPECT_EQ(static_cast<BYTE*>(p1) - static_cast<BYTE*>(base), ptrdiff_t(write));
}

TEST_F(Mixer, BadFormatsAndLostBuffers) {
    WAVEFORMATEX adpcm = Pcm(22050, 1, 16);
    // Everything else stays valid PCM, so the tag alone causes the refusal.
    adpcm.wFormatTag = 2;
    DSBUFFERDESC d{};
    d.dwSize = sizeof d;
    d.dwBufferBytes = 1000;
    d.lpwfxFormat = &adpcm;
    IDirectSoundBuffer* b = nullptr;
    EXPECT_EQ(ds->CreateSoundBuffer(&d, &b, nullptr), DSERR_BADFORMAT);
    WAVEFORMATEX wrongAlign = Pcm(22050, 2, 16);
    // Two channels of 16 bits need frames of 4 bytes.
    wrongAlign.nBlockAlign = 2;
    d.lpwfxFormat = &wrongAlign;
    EXPECT_EQ(ds->CreateSoundBuffer(&d, &b, nullptr), DSERR_BADFORMAT);
    EXPECT_EQ(b, nullptr);

    IDirectSoundBuffer* good = Make(Pcm(22050, 1, 16), 1000);
    good->Play(0, 0, DSBPLAY_LOOPING);
    plat::audio::LoseAllBuffers();
    EXPECT_EQ(Status(good), DWORD(DSBSTATUS_BUFFERLOST));
    void* p1;
    DWORD n1;
    EXPECT_EQ(good->Lock(0, 10, &p1, &n1, nullptr, nullptr, 0), DSERR_BUFFERLOST);
    EXPECT_EQ(good->Play(0, 0, 0), DSERR_BUFFERLOST);
    EXPECT_EQ(good->Restore(), DS_OK);
    // Restore clears the lost state but does not resume the sound: the buffer is stopped, although
    // it was looping when lost.
    EXPECT_EQ(Status(good), 0u);
}

TEST(MixerStream, AStreamVoicePlaysWhatIsQueuedThenFallsSilent) {
    plat::audio::CaptureOutput(true);
    {
        WAVEFORMATEX f = Pcm(44100, 2, 16);
        // The queue holds 17,640 bytes, which is 4410 frames of 4 bytes.
        auto stream = plat::audio::OpenStream(f, 44100 * 4 / 10);  // 100 ms
        ASSERT_TRUE(stream);
        std::vector<int16_t> pcm(2 * 2205);  // 50 ms
        // Opposite signs on left and right would show up swapped channels. Each write is 2205
        // frames, so two fill the queue exactly and the third is taken not in part but not at all.
        for (size_t i = 0; i < pcm.size(); ++i) pcm[i] = int16_t(i % 2 ? -3000 : 3000);
        EXPECT_EQ(stream->Write(pcm.data(), DWORD(pcm.size() * 2)), DWORD(pcm.size() * 2));
        EXPECT_EQ(stream->Write(pcm.data(), DWORD(pcm.size() * 2)), DWORD(pcm.size() * 2));
        EXPECT_EQ(stream->Write(pcm.data(), 400), 0u) << "full";
        plat::audio::TakeCapturedOutput();
        Advance(60);
        // 60 ms at 44,100 Hz is 2646 frames of 4 bytes.
        EXPECT_EQ(stream->PlayedBytes(), 2646u * 4u);
        EXPECT_EQ(stream->Queued(), (4410u - 2646u) * 4u);
        // While paused the clock goes on but the queue is not consumed.
        stream->SetPaused(true);
        Advance(100);
        EXPECT_EQ(stream->PlayedBytes(), 2646u * 4u);
        stream->SetPaused(false);
        // The remaining 1764 frames last 40 ms, so the other 60 ms run on an empty queue and the
        // capture ends in zeros.
        Advance(100);
        std::vector<int16_t> out = plat::audio::TakeCapturedOutput();
        EXPECT_EQ(stream->Queued(), 0u);
        ASSERT_FALSE(out.empty());
        EXPECT_EQ(out[0], 3000);
        EXPECT_EQ(out[1], -3000);
        EXPECT_EQ(out.back(), 0) << "an empty queue is silent";
    }
    // The inner block has destroyed the stream by here, so its voice must be gone from the count.
    plat::audio::CaptureOutput(false);
    EXPECT_EQ(plat::audio::LiveVoiceCount(), 0);
}

// The real program's device: SDL (the tests run it on SDL's dummy driver).
TEST(MixerSdl, TheSdlHostOpensAnAudioDevice) {
    // Set before the host is chosen and the device opened, since SDL reads the variable when its
    // audio starts.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    plat::SelectHost(plat::HostKind::Sdl);
    IDirectSound* ds = nullptr;
    ASSERT_EQ(DirectSoundCreate(nullptr, &ds, nullptr), DS_OK);
    EXPECT_TRUE(plat::audio::HasDevice());
    EXPECT_GT(plat::audio::OutputRate(), 0u);
    ds->Release();
    // Releasing the only DirectSound object closes the device.
    EXPECT_FALSE(plat::audio::HasDevice());
    // Puts back the headless host for tests that run later in the same process.
    plat::SelectHost(plat::HostKind::Headless);
}

}  // namespace
