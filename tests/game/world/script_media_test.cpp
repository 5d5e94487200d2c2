// Script commands over the display, the sound layer and the media player: black screen,
// video, music and sound effects.
#include <filesystem>

#include "lib/soundpack_writer.h"
#include "media/dmapi.h"
#include "media/dsapi.h"
#include "menu/gamemenu.h"
#include "platform/audiodev.h"
#include "script_fixture.h"
#include "core/gameglobals.h"
#include "support/media_files.h"

using namespace scripttest;

namespace {

// The player's buffer status (a looping sound reads as playing and looping).
DWORD Status(CDSSound& player) {
    DWORD status = 0;
    if (player.GetBuffer() != nullptr) player.GetBuffer()->GetStatus(&status);
    return status;
}

WORD BackPixel(int x, int y) { return drawtest::ReadPixel(DD_GetBackScreen(), x, y); }

void Movie(const std::string& path, std::vector<std::uint32_t> colours) {
    testsupport::MediaSpec clip;
    clip.frames = std::move(colours);
    ASSERT_TRUE(testsupport::WriteMovie(path, clip));
    plat::FlushPathCache();
}

}  // namespace

TEST_F(ScriptDisplayTest, BlackScreenCoversTheMapWhileTheScriptRuns) {
    const WORD white = 0xFFFF;
    DD_EraseBackScreen(white, nullptr);
    EXPECT_EQ(Start({"BlackScreen(1)", "Hold"}), -1);
    m_engine->Draw();
    EXPECT_EQ(BackPixel(320, 240), 0);
    // Once the script has ended nothing is drawn.
    SendMessage(SCRIPT_GetMainWindow(), WM_SCRIPT_WAIT, 0, 0);
    EXPECT_EQ(m_engine->Run(), 2);
    EXPECT_EQ(g_ScriptCmdTable.GetBlackScreen(), 0);
    DD_EraseBackScreen(white, nullptr);
    m_engine->Draw();
    EXPECT_EQ(BackPixel(320, 240), white);
}

TEST_F(ScriptDisplayTest, VideoHoldsTheScriptUntilItsEnd) {
    std::filesystem::create_directories("Video");
    Movie("Video/op.mpg", {0xFFFFFF, 0xFFFFFF, 0xFFFFFF});
    EXPECT_EQ(Start({"VideoPlay(Video\\op.mpg)", "Rec(after)"}), -1);
    EXPECT_EQ(g_ScriptCmdTable.GetVideo(), 1);
    int frames = 0;
    while (m_engine->IsWaiting() && frames < 20) {
        m_engine->Draw();
        if (m_engine->IsWaiting()) {
            EXPECT_NE(BackPixel(320, 240), 0);  // the frame went onto the back buffer
            EXPECT_EQ(m_engine->Run(), -1);
            ++frames;
        }
        plat::headless::AdvanceTime(40);
    }
    EXPECT_EQ(frames, 3);
    EXPECT_EQ(m_engine->Run(), 2);
    EXPECT_EQ(ppMMStream, nullptr);
    EXPECT_EQ(g_ScriptCmdTable.GetVideo(), 0);
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"Rec:after"}));
    EXPECT_FALSE(m_engine->IsRunning());
}

TEST_F(ScriptDisplayTest, MissingVideoIsReportedAndDoesNotWait) {
    plat::headless::ClearDebugOutput();
    EXPECT_EQ(Start({"VideoPlay(Video\\none.mpg)", "Rec(after)"}), 2);
    EXPECT_NE(plat::headless::DebugOutput().find("打开视频文件：Video\\none.mpg 出错"), std::string::npos);
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"Rec:after"}));
}

TEST_F(ScriptDisplayTest, VideoReplacedByOneThatFailsLeavesNothingToEnd) {
    std::filesystem::create_directories("Video");
    Movie("Video/op.mpg", {0xFFFFFF, 0xFFFFFF, 0xFFFFFF});
    EXPECT_EQ(Start({"VideoPlay(Video\\op.mpg)", "VideoPlay(Video\\none.mpg)", "Hold", "Rec(after)"}), -1);
    // Resumed before the video's end, the script opens a video that is missing: the first
    // one is gone with that open, so no end of it may resume the wait that follows.
    SendMessage(SCRIPT_GetMainWindow(), WM_DIALOG_CLOSED, 0, 0);
    EXPECT_EQ(m_engine->Run(), -1);
    EXPECT_EQ(g_ScriptCmdTable.GetVideo(), 0);
    m_engine->Draw();
    EXPECT_TRUE(m_engine->IsWaiting());
    EXPECT_TRUE(TakeAssertions().empty());
    EXPECT_TRUE(TakeCalls().empty());
}

TEST_F(ScriptDisplayTest, StoppingReleasesAPlayingVideo) {
    std::filesystem::create_directories("Video");
    Movie("Video/op.mpg", {0xFFFFFF, 0xFFFFFF});
    EXPECT_EQ(Start({"VideoPlay(Video\\op.mpg)", "Rec(after)"}), -1);
    m_engine->Draw();
    m_engine->StopRunning();
    EXPECT_EQ(ppMMStream, nullptr);
    EXPECT_EQ(g_ScriptCmdTable.GetVideo(), 0);
    EXPECT_EQ(plat::audio::LiveVoiceCount(), 0);
    EXPECT_TRUE(TakeCalls().empty());
}

TEST_F(ScriptDisplayTest, MusicReplacesWhatPlaysAndReportsBadFiles) {
    std::filesystem::create_directories("Music");
    testsupport::MediaSpec clip;
    clip.toneMs = 2000;
    ASSERT_TRUE(testsupport::WriteMp3("Music/a.mp3", clip));
    ASSERT_TRUE(testsupport::WriteMp3("Music/b.mp3", clip));
    ASSERT_TRUE(DS_InitSound(DD_GetMainWindow(), 0, TRUE));
    g_MediaPlayer = new CDMDevice;

    g_ScriptCmdTable.Execute("MusicPlay(Music\\a.mp3)");
    g_ScriptCmdTable.Execute("MusicPlay(music\\B.mp3)");
    OAFilterState state = -1;
    ASSERT_NE(g_MediaPlayer->GetControl(), nullptr);
    g_MediaPlayer->GetControl()->GetState(0, &state);
    EXPECT_EQ(state, State_Running);
    EXPECT_EQ(plat::audio::LiveVoiceCount(), 1);  // the first no longer plays underneath

    g_ScriptCmdTable.Execute("MusicStop()");
    g_MediaPlayer->GetControl()->GetState(0, &state);
    EXPECT_EQ(state, State_Paused);

    plat::headless::ClearDebugOutput();
    g_ScriptCmdTable.Execute("MusicPlay(Music\\none.mp3)");
    EXPECT_NE(plat::headless::DebugOutput().find("播放文件'Music\\none.mp3'时出错\n"), std::string::npos);

    delete g_MediaPlayer;
    g_MediaPlayer = nullptr;
    DS_QuitSound();
}

TEST_F(ScriptDisplayTest, SoundCommandsDriveTheSoundEffectPlayer) {
    kt::SoundPackDesc first, second;
    first.entries.push_back({"bell", kt::PcmFormat(22050, 2, 16), kt::Bytes(44100, 0)});
    second.entries.push_back({"drum", kt::PcmFormat(22050, 2, 16), kt::Bytes(44100, 0)});
    ASSERT_TRUE(kt::WriteSoundPack("one.gd", first));
    ASSERT_TRUE(kt::WriteSoundPack("two.gd", second));
    plat::FlushPathCache();
    ASSERT_TRUE(DS_InitSound(DD_GetMainWindow(), 0, TRUE));
    g_SoundPlayer = new CDSSound;

    g_ScriptCmdTable.Execute("SoundSetVolume(40)");
    EXPECT_EQ(g_SoundPlayer->GetPlayerVolume(), 40);
    g_ScriptCmdTable.Execute("SoundSetPack(one.gd)");
    g_ScriptCmdTable.Execute("SoundPlay(bell,1)");
    EXPECT_EQ(Status(*g_SoundPlayer), DWORD(DSBSTATUS_PLAYING | DSBSTATUS_LOOPING));
    // A second pack replaces the first; the sound playing from the first is released.
    g_ScriptCmdTable.Execute("SoundSetPack(two.gd)");
    EXPECT_EQ(g_SoundPlayer->GetBuffer(), nullptr);
    g_ScriptCmdTable.Execute("SoundPlay(drum,0)");
    EXPECT_EQ(Status(*g_SoundPlayer), DWORD(DSBSTATUS_PLAYING));
    g_ScriptCmdTable.Execute("SoundStop()");
    EXPECT_EQ(Status(*g_SoundPlayer), 0u);

    g_SoundPlayer->Stop();
    g_SoundPlayer->ClosePack();
    delete g_SoundPlayer;
    g_SoundPlayer = nullptr;
    DS_QuitSound();
}

// The players share one pack reader, and a map's ambient sound leaves its own pack open in it
// (the ruins' wind): a story sound that pack lacks (the chest's) comes from the sound-effect
// pack and plays, with no assertion box (the fixture looks for one) holding the story up.
TEST_F(ScriptDisplayTest, SoundPlayTakesASoundTheOpenPackLacksFromTheSoundEffectPack) {
    kt::SoundPackDesc effects, ambient;
    effects.entries.push_back({"chest", kt::PcmFormat(22050, 2, 16), kt::Bytes(44100, 0)});
    ambient.entries.push_back({"wind", kt::PcmFormat(22050, 2, 16), kt::Bytes(44100, 0)});
    std::filesystem::create_directories("SoundEffect");
    ASSERT_TRUE(kt::WriteSoundPack("SoundEffect/QEL.GD", effects));
    ASSERT_TRUE(kt::WriteSoundPack("SoundEffect/Ambient.GD", ambient));
    plat::FlushPathCache();
    ASSERT_TRUE(DS_InitSound(DD_GetMainWindow(), 0, TRUE));
    g_SoundPlayer = new CDSSound;
    CDSSound wind;
    ASSERT_TRUE(wind.ReopenPack("SoundEffect\\Ambient.GD"));
    wind.Play("wind", TRUE);

    g_ScriptCmdTable.Execute("SoundPlay(chest,0)");
    EXPECT_EQ(Status(*g_SoundPlayer), DWORD(DSBSTATUS_PLAYING));

    wind.Stop();
    g_SoundPlayer->Stop();
    g_SoundPlayer->ClosePack();
    delete g_SoundPlayer;
    g_SoundPlayer = nullptr;
    DS_QuitSound();
}

TEST_F(ScriptDisplayTest, CombatResultComesFromTheMenuManager) {
    plat::headless::ClearDebugOutput();
    EXPECT_EQ(g_ScriptCmdTable.Execute("GetCombatResult()"), 0);
    EXPECT_NE(plat::headless::DebugOutput().find("GetCombatResult"), std::string::npos);
    g_GameMenu = new CGameMenu;
    EXPECT_EQ(g_ScriptCmdTable.Execute("GetCombatResult()"), 1);  // a new manager counts the last battle won
    delete g_GameMenu;
    g_GameMenu = nullptr;
    TakeAssertions();  // the menu's picture pack is not in the scratch folder
}
