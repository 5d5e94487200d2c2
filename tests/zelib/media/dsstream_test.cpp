// WAVE files played directly: the timer-driven stream and the static sound.
#include <atomic>
#include <cstring>
#include <memory>
#include <thread>

#include "lib/wave_writer.h"
#include "sound_fixture.h"

using soundtest::SoundTest;

namespace {

// 8,000 bytes a second: a segment is 3,200 bytes and the ring 19,200.
const kt::WaveFormat kTiny = kt::PcmFormat(8000, 1, 8);

// Values run from 1 to 97, so a sample is never 0 (what ByteAt returns on failure) or 0x80 (8-bit
// silence). Index 0 gives 1 and index 19,200 gives 92, so a refilled ring byte differs from the
// one it replaces.
kt::Bytes Ramp(size_t n) {
    kt::Bytes b(n);
    for (size_t i = 0; i < n; ++i) b[i] = kt::Bytes::value_type(1 + i % 97);
    return b;
}

// Adds helpers for putting WAVE files on disk, looking into a stream's ring and timing its end.
// Most tests move the clock by hand, so expected positions follow from elapsed time: at kTiny's
// rate one millisecond is 8 bytes.
class Streams : public SoundTest {
protected:
    void WriteWave(const char* name, const kt::WaveFormat& f, const kt::Bytes& samples) {
        kt::WaveDesc w;
        w.format = f;
        w.samples = samples;
        Write(name, kt::MakeWave(w));
    }
    // Locks a single byte of the buffer and unlocks it again before returning. A null buffer or a
    // failed lock gives 0, which matches neither a Ramp sample nor silence, so the comparison in
    // the test fails.
    BYTE ByteAt(LPDIRECTSOUNDBUFFER b, DWORD offset) {
        void* p = nullptr;
        DWORD n = 0;
        if (!b || FAILED(b->Lock(offset, 1, &p, &n, nullptr, nullptr, 0))) return 0;
        BYTE v = *static_cast<BYTE*>(p);
        b->Unlock(p, n, nullptr, 0);
        return v;
    }
    // Advances in timer ticks until the end message of a stream arrives; the time it took.
    int MsUntilEnd(int slot, int limitMs) {
        for (int ms = 0; ms <= limitMs; ms += 10) {
            if (Count(Messages(), DS_MSG_SOUNDEND, WPARAM(slot), 0)) return ms;
            Advance(10);
        }
        return -1;
    }
};

TEST_F(Streams, SegmentsAreSixthsOf2Point4Seconds) {
    // Five seconds of sound, longer than the ring. At 22,050 bytes a second 2.4 seconds are 52,920
    // bytes, and a sixth of that is 8,820.
    WriteWave("music.wav", kt::PcmFormat(22050, 1, 8), Ramp(22050 * 5));
    CDSStream s("music.wav");
    s.Play(TRUE, 0);
    ASSERT_EQ(s.m_nSlot, 0);
    EXPECT_EQ(s.m_dwSegmentSize, 8820u);
    EXPECT_EQ(s.m_dwBufferSize, 52920u);
    EXPECT_EQ(Count(Messages(), DS_MSG_LOADED, 0, 0), 1);
    EXPECT_TRUE(s.m_bPlaying);
    s.Stop();
    EXPECT_EQ(s.m_nSlot, -1);
    EXPECT_EQ(DS_GetStream(0), nullptr);
}

TEST_F(Streams, AShortFileWithoutLoopPlaysThenPadsWithSilenceThenEnds) {
    WriteWave("short.wav", kTiny, Ramp(8000));  // one second, two and a half segments
    CDSStream s("short.wav");
    s.Play(FALSE, 0);
    ASSERT_EQ(s.m_nSlot, 0);
    EXPECT_EQ(ByteAt(s.m_lpDSB, 7999), Ramp(8000)[7999]);
    EXPECT_EQ(ByteAt(s.m_lpDSB, 8000), 0x80) << "8-bit silence";
    EXPECT_EQ(ByteAt(s.m_lpDSB, 19199), 0x80);
    // 8,000 bytes last 1,000 ms, although the padded ring holds 2,400 ms. The end must follow the
    // file's length, with 100 ms allowed for the timer to notice it.
    int ms = MsUntilEnd(0, 4000);
    EXPECT_GE(ms, 1000) << "not before the file has played";
    EXPECT_LE(ms, 1100);
    EXPECT_EQ(s.m_nSlot, -1);
    EXPECT_FALSE(s.m_bPlaying);
}

TEST_F(Streams, ALongFileIsRefilledOneSegmentATick) {
    const kt::Bytes samples = Ramp(8000 * 6);
    WriteWave("long.wav", kTiny, samples);
    CDSStream s("long.wav");
    s.Play(FALSE, 0);
    // 450 ms are 3,600 bytes, 400 into segment 1. Segment 0 is therefore free for the file's
    // seventh segment, and the next write position moves on to 3,200.
    Advance(450);  // the cursor has left segment 0: it takes bytes 19,200 on
    EXPECT_EQ(s.m_dwNextWrite, 3200u);
    EXPECT_EQ(ByteAt(s.m_lpDSB, 0), samples[19200]);
    EXPECT_EQ(ByteAt(s.m_lpDSB, 3200), samples[3200]) << "the segment playing is left alone";
    // Now 2,450 ms have passed, or 19,600 bytes, which is more than one lap of the ring. The bound
    // of 19,000 leaves room for progress that lags slightly behind the clock.
    Advance(2000);
    EXPECT_GT(s.m_dwProgress, 19000u);
    int ms = MsUntilEnd(0, 8000);
    // MsUntilEnd started counting at 2,450 ms, so that time is added back before comparing with
    // the 6,000 ms the file lasts.
    EXPECT_GE(2450 + ms, 6000);
    EXPECT_LE(2450 + ms, 6100);
}

TEST_F(Streams, AShortFileLoopsAndAnEmptyOneEnds) {
    const kt::Bytes samples = Ramp(1000);
    WriteWave("tick.wav", kTiny, samples);
    CDSStream s("tick.wav");
    s.Play(TRUE, 0);
    EXPECT_EQ(ByteAt(s.m_lpDSB, 1000), samples[0]) << "the ring is filled with the file again and again";
    // The ring holds the 1,000-byte file 19 times and then 200 bytes more, so its last byte is
    // sample 199.
    EXPECT_EQ(ByteAt(s.m_lpDSB, 19199), samples[199]);
    // 3,000 ms is longer than the 2,400 ms ring, so the loop has to survive a full lap without an
    // end message.
    EXPECT_EQ(MsUntilEnd(0, 3000), -1);
    s.Stop();

    // A looping file without samples cannot fill its ring: silence, then the end.
    WriteWave("empty.wav", kTiny, {});
    CDSStream empty("empty.wav");
    empty.Play(TRUE, 0);
    ASSERT_EQ(empty.m_nSlot, 0);
    EXPECT_TRUE(empty.m_bEndReached);
    EXPECT_EQ(ByteAt(empty.m_lpDSB, 0), 0x80);
    EXPECT_GE(MsUntilEnd(0, 1000), 0);
}

TEST_F(Streams, NoSlotNoPlayAndNonPcmIsRefused) {
    WriteWave("a.wav", kTiny, Ramp(8000));
    std::vector<std::unique_ptr<CDSStream>> streams;
    // Looping keeps the earlier streams in their slots while the later ones start. Eight get slots
    // 0 to 7.
    for (int i = 0; i < 9; ++i) {
        streams.emplace_back(ZE_NEW CDSStream("a.wav"));
        streams.back()->Play(TRUE, 0);
    }
    EXPECT_EQ(streams[7]->m_nSlot, 7);
    EXPECT_EQ(streams[8]->m_nSlot, -1) << "a ninth stream finds no slot";
    EXPECT_FALSE(streams[8]->m_bPlaying);
    Advance(100);
    for (auto& s : streams) s->Stop();
    Messages();

    kt::WaveFormat adpcm = kTiny;
    adpcm.tag = 2;
    WriteWave("adpcm.wav", adpcm, Ramp(800));
    CDSStream odd("adpcm.wav");
    // DS_OpenStream takes a slot number, so the stream is put into the table by hand to see the
    // error code itself. The entry is cleared afterwards because the table would otherwise keep a
    // pointer to a local object.
    DS_StreamSlots[3] = &odd;
    EXPECT_EQ(DS_OpenStream(3), DSERR_WAVE_NOTPCM);
    DS_StreamSlots[3] = nullptr;
    EXPECT_EQ(odd.m_hmmio, nullptr) << "the file is closed again";
    odd.Play(FALSE, 0);
    EXPECT_EQ(odd.m_nSlot, -1);
    CDSStream missing("missing.wav");
    DS_StreamSlots[3] = &missing;
    EXPECT_EQ(DS_OpenStream(3), DSERR_WAVE_OPEN);
    DS_StreamSlots[3] = nullptr;
}

TEST_F(Streams, FadesStepTheMasterVolume) {
    WriteWave("a.wav", kTiny, Ramp(8000));
    CDSStream s("a.wav");
    s.Play(TRUE, 0);
    std::vector<LONG> seen;
    bool done = s.FadeOutStep(TRUE);
    // The limit of 20 stops the loop if a step never reports that the fade is done. Each volume is
    // recorded before the next step, and the one left by the final step after the loop. The eighth
    // step silences the buffer but leaves the master volume at -3500, hence the repeated last
    // value.
    for (int step = 1; !done && step < 20; ++step) {
        seen.push_back(DS_nVolume);
        done = s.FadeOutStep(FALSE);
    }
    seen.push_back(DS_nVolume);
    EXPECT_EQ(seen, (std::vector<LONG>{-500, -1000, -1500, -2000, -2500, -3000, -3500, -3500}));
    LONG v = 0;
    s.m_lpDSB->GetVolume(&v);
    EXPECT_EQ(v, -10000) << "silent on the eighth step";

    DS_nVolume = -1000;
    s.m_lpDSB->SetVolume(-1000);
    seen.clear();
    done = s.FadeInStep(TRUE);
    // Five steps of 200 climb from -1000 to 0. The sixth call reports done and restores the master
    // volume, so its value is not recorded here.
    while (!done && seen.size() < 20) {
        seen.push_back(DS_nVolume);
        done = s.FadeInStep(FALSE);
    }
    EXPECT_EQ(seen, (std::vector<LONG>{-800, -600, -400, -200, 0}));
    EXPECT_EQ(DS_nVolume.load(), -1000) << "back to the volume before the fade";
    s.Stop();
    DS_nVolume = 0;

    // Through the timer: a fade state is stepped as segments are filled and then cleared.
    s.Play(TRUE, 0);
    DS_SetFadeState(2);
    s.FadeOutStep(TRUE);
    // A segment lasts 400 ms, so 5,000 ms cover about twelve refills, more than the seven steps
    // that remain after the first.
    Advance(5000);
    EXPECT_EQ(DS_GetFadeState(), 0);
    DS_EndFade();
    EXPECT_EQ(DS_nVolume.load(), 0);
    s.Stop();
}

TEST_F(Streams, StaticSoundsPlayOnceAndReportTheirEnd) {
    WriteWave("ding.wav", kTiny, Ramp(800));  // 100 ms
    CDSStaticSound ding("ding.wav");
    ding.Play(0, 0);
    ASSERT_EQ(ding.m_nSlot, 0);
    EXPECT_EQ(Count(Messages(), DS_MSG_LOADED, 0, 0), 1);
    Advance(50);
    DS_CheckStaticSounds();
    EXPECT_EQ(ding.m_nSlot, 0);
    // 110 ms in total, just past the sound's 100 ms; the check at 50 ms had to leave the slot
    // taken.
    Advance(60);
    DS_CheckStaticSounds();
    EXPECT_EQ(ding.m_nSlot, -1);
    EXPECT_EQ(Count(Messages(), DS_MSG_SOUNDEND, 0, 1), 1);

    std::vector<std::unique_ptr<CDSStaticSound>> many;
    for (int i = 0; i < 65; ++i) {
        many.emplace_back(ZE_NEW CDSStaticSound("ding.wav"));
        // Looping, because a 100 ms sound that ended could give its slot back before all 64 are
        // taken.
        many.back()->Play(DSBPLAY_LOOPING, 0);
    }
    EXPECT_EQ(many[63]->m_nSlot, 63);
    EXPECT_EQ(many[64]->m_nSlot, -1) << "a 65th finds no slot";
    many.clear();
    Messages();
}

TEST_F(Streams, SwitchingSoundOffStopsStreamsAndStaticSounds) {
    WriteWave("a.wav", kTiny, Ramp(8000));
    CDSStream s("a.wav");
    CDSStaticSound t("a.wav");
    s.Play(TRUE, 0);
    t.Play(DSBPLAY_LOOPING, 0);
    ASSERT_EQ(s.m_nSlot, 0);
    ASSERT_EQ(t.m_nSlot, 0);
    Messages();
    DS_SetSoundEnable(FALSE);
    // Messages empties the queue, so the result is kept and both counts are made on the same list.
    auto msgs = Messages();
    EXPECT_EQ(Count(msgs, DS_MSG_SOUNDEND, 0, 0), 1) << "the stream, lParam 0";
    EXPECT_EQ(Count(msgs, DS_MSG_SOUNDEND, 0, 1), 1) << "the static sound, lParam 1";
    EXPECT_EQ(s.m_nSlot, -1);
    EXPECT_EQ(t.m_nSlot, -1);
    s.Play(TRUE, 0);
    EXPECT_EQ(s.m_nSlot, -1) << "nothing starts while sound is off";
    DS_SetSoundEnable(TRUE);
}

TEST_F(Streams, EachPlayEndsOnceWhileTicksRunOnAnotherThread) {
    // The timer ticks on the thread that moves the clock, as they do on their own thread
    // on the sdl host; the window thread replays and destroys streams meanwhile.
    WriteWave("blip.wav", kTiny, Ramp(100));
    std::atomic<bool> done{false};
    std::thread clock([&] {
        while (!done) {
            plat::headless::AdvanceTime(7);
            std::this_thread::yield();
        }
    });
    int plays = 0;
    // No assertion may leave the test before the join below: destroying a thread that can still be
    // joined terminates the program.
    for (int i = 0; i < 60; ++i) {
        auto s = std::make_unique<CDSStream>("blip.wav");
        s->Play(FALSE, 0);
        ++plays;
        // The wait grows from 0 to 2,360 yields, so plays are interrupted at varying points of the
        // 12.5 ms sound, before or after its end.
        for (int k = 0; k < i * 40; ++k) std::this_thread::yield();
        if (i % 2 == 0) {
            s->Play(FALSE, 0);  // cuts the first play off, or finds it ended
            ++plays;
        }
        if (i % 5 == 0) {
            DS_SetSoundEnable(FALSE);
            DS_SetSoundEnable(TRUE);
        }
        // The stream is destroyed before the next one starts, so every play uses slot 0 and the
        // final count can look at that slot alone.
        s.reset();
    }
    done = true;
    // Joined before counting, so that no tick can still post a message. The total is 90 plays: 60
    // first ones and 30 replays on even rounds.
    clock.join();
    EXPECT_EQ(Count(Messages(), DS_MSG_SOUNDEND, 0, 0), plays) << "one end message for each play, never two";
    EXPECT_EQ(DS_GetStream(0), nullptr);
}

}  // namespace
