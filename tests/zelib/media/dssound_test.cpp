// Sound start-up and the sound-effect player on the headless host.
#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "lib/soundpack_writer.h"
#include "sound_fixture.h"

namespace hl = plat::headless;
using soundtest::SoundTest;

namespace {

// 8,000 one-byte samples a second: a second of sound is 8,000 bytes.
const kt::WaveFormat kTiny = kt::PcmFormat(8000, 1, 8);

// An entry whose second n holds the byte base + n throughout.
kt::Bytes Seconds(size_t bytes, int base) {
    kt::Bytes b(bytes);
    for (size_t i = 0; i < bytes; ++i) b[i] = kt::Bytes::value_type(base + int(i / 8000));
    return b;
}

BYTE ByteAt(LPDIRECTSOUNDBUFFER b, DWORD offset) {
    void* p = nullptr;
    DWORD n = 0;
    if (FAILED(b->Lock(offset, 1, &p, &n, nullptr, nullptr, 0))) return 0;
    BYTE v = *static_cast<BYTE*>(p);
    b->Unlock(p, n, nullptr, 0);
    return v;
}

LONG VolumeOf(LPDIRECTSOUNDBUFFER b) {
    LONG v = 1;
    b->GetVolume(&v);
    return v;
}

class StartUp : public SoundTest {
public:
    StartUp() { startSound = false; }
};

TEST_F(StartUp, CooperativeLevelComesFromTheChosenWindowMode) {
    struct Case {
        int mode;
        BOOL windowed;
        DWORD level;
    } cases[] = {{0, TRUE, DSSCL_NORMAL}, {0, FALSE, DSSCL_EXCLUSIVE}, {5, TRUE, DSSCL_PRIORITY}};
    for (const Case& c : cases) {
        ASSERT_TRUE(DS_InitSound(wnd, c.mode, c.windowed));
        EXPECT_EQ(plat::audio::LastCooperativeLevel(), c.level);
        EXPECT_TRUE(DS_GetSoundEnable());
        EXPECT_FALSE(DS_InitSound(wnd, c.mode, c.windowed));
        EXPECT_NE(hl::DebugOutput().find("DS_InitSound Warning: sound has been initialized!\n"), std::string::npos);
        DS_QuitSound();
    }
    WAVEFORMATEX f{};
    ASSERT_TRUE(plat::audio::PrimaryFormat(&f));
    EXPECT_EQ(f.nSamplesPerSec, 11025u);
    EXPECT_EQ(f.wBitsPerSample, 8);
    EXPECT_EQ(f.nChannels, 2);
    EXPECT_EQ(f.nAvgBytesPerSec, 22050u);
}

TEST_F(StartUp, FailuresReportTheirNumberAfterTheShutdownWarning) {
    using plat::audio::FailPoint;
    struct Case {
        FailPoint point;
        int mode;
        const char* report;
    } cases[] = {
        {FailPoint::Create, 0, "DirectSound init FAILED (300):\nDirect Sound Creation Failed\n"},
        {FailPoint::CooperativeLevel, 0, "DirectSound init FAILED (301):\nDirect Sound Set Cooperative Level Failed\n"},
        {FailPoint::CreatePrimary, 0, "DirectSound init FAILED (302):\nCannot create primary buffer\n"},
        {FailPoint::SetFormat, 5, "DirectSound init FAILED (303):\n"},
        {FailPoint::CooperativeLevel, 5, "DirectSound init FAILED (304):\n"},
    };
    for (const Case& c : cases) {
        hl::ClearDebugOutput();
        plat::audio::InjectFailure(c.point, DSERR_GENERIC);
        EXPECT_FALSE(DS_InitSound(wnd, c.mode, TRUE));
        EXPECT_EQ(hl::DebugOutput(), std::string("DS_QuitSound Warning: No sound at all!\n") + c.report);
        EXPECT_FALSE(DS_bInitialized);
    }
    // Nothing of a failed start-up is left behind; a later start-up works.
    EXPECT_EQ(DS_lpDS, nullptr);
    ASSERT_TRUE(DS_InitSound(wnd, 0, TRUE));
}

TEST_F(StartUp, VolumesAreClampedAndTheSwitchNeedsAStartedLayer) {
    DS_SetSoundEnable(FALSE);
    EXPECT_FALSE(DS_GetSoundEnable()) << "still as it was: off";
    ASSERT_TRUE(DS_InitSound(wnd, 0, TRUE));
    hl::ClearDebugOutput();
    DS_SetVolume(200);
    EXPECT_EQ(DS_GetMasterVolume(), 0);
    DS_SetVolume(-6000);
    EXPECT_EQ(DS_GetMasterVolume(), -5000);
    EXPECT_EQ(DS_GetVolume(), -5000) << "the master volume is the effect volume too";
    EXPECT_EQ(DS_nPrevVolume.load(), 0);
    DS_SetPan(2500);
    EXPECT_EQ(DS_nPan.load(), 2000);
    EXPECT_EQ(hl::DebugOutput(), "DS Volume:0\nDS Volume:-5000\nDS Pan:2000\n");
    EXPECT_EQ(Count(Messages(), DS_MSG_EFFECTVOLUME, 0, 0), 2);
    DS_SetVolume(0);
}

class Player : public SoundTest {
protected:
    // Moves the clock in half seconds, each once the refill threads of the streams (with the
    // times they started) have copied what the notifications passed asked for. In one jump
    // the fake clock could play into a half that its refill thread is still writing, which
    // a real second never lets happen. The test entries are 8,000 bytes a second, so a
    // half's notification comes 1.25 ms into it.
    void AdvanceWithRefills(uint64_t ms, std::vector<std::pair<CDSSound*, uint64_t>> streams) {
        for (uint64_t done = 0; done < ms;) {
            const uint64_t step = std::min<uint64_t>(500, ms - done);
            Advance(step);
            done += step;
            for (auto& [stream, startedAt] : streams) {
                const uint64_t played = plat::headless::Now() - startedAt;
                const DWORD next = 1 + DWORD(played >= 2 ? (played - 2) / 1000 + 1 : 0);
                ASSERT_TRUE(Eventually([&] { return stream->GetNextBlock() == next; })) << played;
            }
        }
    }

    void SetUp() override {
        SoundTest::SetUp();
        kt::SoundPackDesc pack;
        pack.entries.push_back({"static.wav", kTiny, Seconds(31 * 8000 - 1, 0x10)});  // 30 whole seconds
        pack.entries.push_back({"stream.wav", kTiny, Seconds(31 * 8000, 0x10)});      // 31
        pack.entries.push_back({"long.wav", kTiny, Seconds(40 * 8000, 0x40)});
        pack.entries.push_back({"click.wav", kt::PcmFormat(22050, 2, 16), kt::Bytes(4400, 0)});
        Write("Sound.gd", kt::MakeSoundPack(pack));
        kt::SoundPackDesc other;
        other.entries.push_back({"long.wav", kTiny, Seconds(40 * 8000, 0xA0)});
        Write("Other.gd", kt::MakeSoundPack(other));
    }
    void TearDown() override {
        player.ClosePack();
        SoundTest::TearDown();
    }
    CDSSound player;
};

TEST_F(Player, ThirtyWholeSecondsPlayStaticThirtyOneStream) {
    ASSERT_TRUE(player.OpenPack("Sound.gd"));
    EXPECT_EQ(player.GetEntryCount(), 4u);

    player.Play("static.wav", FALSE);
    ASSERT_NE(player.GetBuffer(), nullptr);
    EXPECT_FALSE(player.IsStreaming());
    EXPECT_EQ(player.GetSeconds(), 30u);
    DSBCAPS caps{};
    player.GetBuffer()->GetCaps(&caps);
    EXPECT_EQ(caps.dwBufferBytes, 31u * 8000 - 1);
    EXPECT_EQ(ByteAt(player.GetBuffer(), 29 * 8000), 0x10 + 29) << "the whole entry is in the buffer";
    EXPECT_TRUE(player.IsPlaying());
    EXPECT_FALSE(player.GetLoop());

    player.Play("stream.wav", FALSE);
    ASSERT_NE(player.GetBuffer(), nullptr);
    EXPECT_TRUE(player.IsStreaming());
    EXPECT_EQ(player.GetSeconds(), 31u);
    player.GetBuffer()->GetCaps(&caps);
    EXPECT_EQ(caps.dwBufferBytes, 2u * 8000) << "two halves of one second";
    EXPECT_TRUE(player.GetLoop()) << "a stream loops whatever was asked";
    DWORD status = 0;
    player.GetBuffer()->GetStatus(&status);
    EXPECT_EQ(status, DWORD(DSBSTATUS_PLAYING | DSBSTATUS_LOOPING));
    EXPECT_TRUE(player.IsPlaying()) << "a looping sound plays";
    player.Stop();
    EXPECT_EQ(player.GetBuffer(), nullptr) << "a stopped stream gives its buffer up at once";
    EXPECT_FALSE(player.IsStreaming());
    EXPECT_TRUE(player.IsRegistered());
}

TEST_F(Player, TheRefillThreadCopiesTheNextSecondIntoTheHalfJustLeft) {
    ASSERT_TRUE(player.OpenPack("Sound.gd"));
    player.Play("long.wav", TRUE);
    LPDIRECTSOUNDBUFFER b = player.GetBuffer();
    ASSERT_TRUE(b);
    EXPECT_EQ(ByteAt(b, 0), 0x40);
    // The bytes are read once the refill thread has moved on (it writes them meanwhile).
    Advance(10);  // past byte 10: the second half takes second 1
    ASSERT_TRUE(Eventually([&] { return player.GetNextBlock() == 2; }));
    EXPECT_EQ(ByteAt(b, 8000), 0x41);
    EXPECT_EQ(ByteAt(b, 15999), 0x41);
    Advance(1000);  // into the second half: the first takes second 2
    ASSERT_TRUE(Eventually([&] { return player.GetNextBlock() == 3; }));
    EXPECT_EQ(ByteAt(b, 0), 0x42);

    // Reopening the shared pack does not move the stream, which reads its own handle.
    ASSERT_TRUE(player.ReopenPack("Other.gd"));
    Advance(1000);
    ASSERT_TRUE(Eventually([&] { return player.GetNextBlock() == 4; }));
    EXPECT_EQ(ByteAt(b, 8000), 0x43);
    player.Stop();
    player.Play("long.wav", TRUE);
    ASSERT_TRUE(player.GetBuffer());
    EXPECT_EQ(ByteAt(player.GetBuffer(), 0), 0xA0) << "new plays read the reopened pack";
}

TEST_F(Player, AStreamStopsAndReplaysCleanly) {
    ASSERT_TRUE(player.OpenPack("Sound.gd"));
    for (int round = 0; round < 3; ++round) {
        player.PlayID(2, FALSE);
        ASSERT_TRUE(player.IsStreaming());
        AdvanceWithRefills(1500, {{&player, plat::headless::Now()}});
        player.Stop();
        EXPECT_EQ(player.GetBuffer(), nullptr);
        EXPECT_EQ(DS_bRefilling.load(), 0);
    }
    // A new play cuts a running stream off: the old thread is joined first.
    player.PlayID(2, FALSE);
    Advance(700);
    player.PlayID(1, FALSE);
    Advance(700);
    player.PlayID(0, TRUE);
    EXPECT_FALSE(player.IsStreaming());
    EXPECT_EQ(plat::audio::LiveVoiceCount(), 1);
    // Shutdown with a stream running.
    player.PlayID(2, TRUE);
    Advance(300);
    DS_QuitSound();
    EXPECT_EQ(player.GetBuffer(), nullptr);
}

TEST_F(Player, ASecondStreamingPlayerAndAResetWhileStreaming) {
    ASSERT_TRUE(player.OpenPack("Sound.gd"));
    CDSSound second;
    second.SetReader(&g_WAPFile);
    player.PlayID(2, TRUE);
    second.PlayID(1, TRUE);
    EXPECT_EQ(player.GetSlot(), 0);
    EXPECT_EQ(second.GetSlot(), 1);
    const uint64_t started = plat::headless::Now();
    AdvanceWithRefills(2500, {{&player, started}, {&second, started}});
    // The scene resets its player with Init: the stream ends and the table forgets it.
    second.Init();
    EXPECT_EQ(DS_SoundTable[1], nullptr);
    EXPECT_FALSE(second.IsRegistered());
    EXPECT_EQ(second.GetBuffer(), nullptr);
    Advance(1000);
    player.Stop();
    second.SetReader(&g_WAPFile);
    second.PlayID(3, FALSE);
    EXPECT_EQ(second.GetSlot(), 1);
}

TEST_F(Player, OwnVolumeIsAPercentageOnTopOfTheEffectVolume) {
    ASSERT_TRUE(player.OpenPack("Sound.gd"));
    struct Case {
        LONG effect;
        int percent;
        LONG volume;
    } cases[] = {
        {0, 100, 0},      {0, 50, -602},   {0, 10, -2000},  {0, 1, -4000},
        {0, 0, -10000},   {0, 150, 0},     {0, -5, -10000}, {-1000, 50, -1602},
        {-9000, 1, -10000},
    };
    for (const Case& c : cases) {
        DS_nEffectVolume = c.effect;
        player.SetPlayerVolume(c.percent);
        EXPECT_EQ(player.GetAppliedVolume(), c.volume) << c.effect << " " << c.percent;
        player.PlayID(3, FALSE);
        ASSERT_TRUE(player.GetBuffer());
        EXPECT_EQ(VolumeOf(player.GetBuffer()), c.volume) << "a new play takes it";
    }
    DS_nEffectVolume = 0;
    // A change reaches the sound that is playing, and a stream's refill keeps it.
    player.SetPlayerVolume(100);
    player.PlayID(2, TRUE);
    player.SetPlayerVolume(10);
    EXPECT_EQ(VolumeOf(player.GetBuffer()), -2000);
    AdvanceWithRefills(1010, {{&player, plat::headless::Now()}});
    ASSERT_EQ(player.GetNextBlock(), 3u);
    EXPECT_EQ(ByteAt(player.GetBuffer(), 0), 0x42);
    EXPECT_EQ(VolumeOf(player.GetBuffer()), -2000);
    player.Stop();
}

TEST_F(Player, NothingSoundsWithoutAPackWithSoundOffOrForAMissingName) {
    player.PlayID(0, FALSE);
    EXPECT_EQ(player.GetBuffer(), nullptr);
    EXPECT_EQ(player.GetEntryCount(), 0u);

    ASSERT_TRUE(player.OpenPack("Sound.gd"));
    DS_SetSoundEnable(FALSE);
    player.PlayID(0, FALSE);
    EXPECT_EQ(player.GetBuffer(), nullptr);
    EXPECT_FALSE(player.IsRegistered());
    DS_SetSoundEnable(TRUE);

    // A name the pack does not hold is the data's fault: said with the pack's name, no box.
    hl::ClearDebugOutput();
    player.Play("soundeffect\\none.wav", FALSE);
    EXPECT_EQ(player.GetBuffer(), nullptr);
    EXPECT_TRUE(hl::MessageBoxes().empty());
    EXPECT_NE(hl::DebugOutput().find("no sound <soundeffect\\none.wav> in the pack <Sound.gd>"), std::string::npos)
        << hl::DebugOutput();

    // Entries past the index, or whose format is not in the table, do not load.
    EXPECT_FALSE(player.Load(4));
    EXPECT_FALSE(player.Load(0xFFFFFFFF));
}

TEST_F(Player, BadFormatRecordsFailTheLoad) {
    // One entry naming format 3 of a one-format table, one whose format has 0 bytes a second.
    kt::Bytes pack;
    kt::ByteSink s(pack);
    s.Raw("SNDPACK", 8);
    s.Raw("FOMT", 4);
    s.U32(36);
    s.U32(2);
    s.U32(18);
    kt::PutFormatRecord(s, kTiny);
    kt::WaveFormat silent = kTiny;
    silent.bytesPerSecond = 0;
    kt::PutFormatRecord(s, silent);
    s.Raw("INDE", 4);
    s.U32(2 * 268);
    s.U32(2);
    s.U32(268);
    for (uint32_t format : {3u, 1u}) {
        s.U32(0);
        s.U32(100);
        s.U32(format);
        s.FixedText("x.wav", 256, "name");
    }
    s.Raw("DATA", 4);
    s.U32(100);
    s.U32(0);
    s.U32(0);
    s.Zeros(100);
    Write("bad.gd", pack);
    ASSERT_TRUE(player.OpenPack("bad.gd"));
    EXPECT_FALSE(player.Load(0));
    EXPECT_FALSE(player.Load(1));
    EXPECT_EQ(player.GetBuffer(), nullptr);
}

TEST_F(Player, The257thPlayerIsRegisteredWithoutASlot) {
    ASSERT_TRUE(player.OpenPack("Sound.gd"));
    std::vector<std::unique_ptr<CDSSound>> many;
    for (int i = 0; i < 256; ++i) {
        many.emplace_back(ZE_NEW CDSSound);
        many.back()->SetReader(&g_WAPFile);
        ASSERT_TRUE(many.back()->Load(3));
        EXPECT_EQ(many.back()->GetSlot(), i);
    }
    player.SetReader(&g_WAPFile);
    ASSERT_TRUE(player.Load(3));
    EXPECT_TRUE(player.IsRegistered());
    EXPECT_EQ(player.GetSlot(), -1);
    DS_ReleaseAllSounds();
    EXPECT_NE(player.GetBuffer(), nullptr) << "not in the table, so not released";
    EXPECT_EQ(many[5]->GetBuffer(), nullptr);
    for (auto& p : many) p->SetReader(nullptr);
    many.clear();  // each destructor closes the one pack, as the players do
    EXPECT_FALSE(g_WAPFile.IsOpen());
}

}  // namespace
