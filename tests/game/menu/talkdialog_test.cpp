// The battle's speech bubble: the bubble chosen by the text's length, typing paced by
// timer 999, the pen after mixed texts, hurrying by a key, and texts that end in half a
// character.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/menu/menu_fixture.h"
#include "zelib/draw/display_fixture.h"
#include "menukit/talkdialog.h"
#include "core/gamefont.h"

using namespace menutest;

namespace {

namespace hl = plat::headless;

const kt::Rgb kBubble{30, 30, 90};

class TalkDialogTest : public MenuTest {
protected:
    void MorePictures(kt::BmpBagDesc& bag) override {
        bag.pictures.push_back({"menu\\combatmenu\\Talkdlg.bmp", Plain(214, 40, kBubble)});
        bag.pictures.push_back({"menu\\combatmenu\\Talkdlg1.bmp", Plain(214, 60, kBubble)});
        bag.pictures.push_back({"menu\\combatmenu\\Talkdlg2.bmp", Plain(214, 100, kBubble)});
    }
    void SetUp() override {
        MenuTest::SetUp();
        ASSERT_EQ(talk.Init(), 1);
        hl::SetTime(10000);
    }
    void TearDown() override {
        talk.Release();
        KillTimer(DD_GetMainWindow(), TALK_ID);
        MenuTest::TearDown();
    }

    // What waits in the queue, through the bubble's handler as the battle screen passes it.
    void PumpTalk() {
        MSG m;
        while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
            if (m.message == WM_TIMER) ++timers;
            talk.OnMessage(m.hwnd, m.message, m.wParam, m.lParam);
            DispatchMessage(&m);
        }
    }
    // One 33 ms frame.
    void TalkFrame() {
        talk.Show();
        hl::AdvanceTime(33);
        PumpTalk();
    }
    // Text set, bubble opened and frames until typing starts.
    void Start(const std::string& text) {
        talk.SetTextOrigin(7, 6, 0x53AFD8, 0);
        talk.SetText(text.c_str());
        ASSERT_EQ(talk.Open(), 1);
        for (int i = 0; i < 40 && talk.IsFinished(); ++i) TalkFrame();
        ASSERT_EQ(talk.IsFinished(), 0);
    }
    // Pen x after each character typed, typing until the text is finished.
    std::vector<POINT> Pens() {
        std::vector<POINT> pens;
        int index = talk.GetIndex();
        for (int i = 0; i < 200 && !talk.IsFinished(); ++i) {
            talk.Show();
            if (talk.GetIndex() != index) pens.push_back(talk.GetPen());
            index = talk.GetIndex();
            hl::AdvanceTime(100);
            PumpTalk();
        }
        return pens;
    }

    CTalkDialog talk;
    int timers = 0;
};

}  // namespace

TEST_F(TalkDialogTest, TheTextsLengthChoosesTheBubble) {
    for (auto [bytes, bubble] : {std::pair{20, 0}, {21, 1}, {40, 1}, {41, 2}}) {
        talk.SetText(std::string(bytes, 'a').c_str());
        ASSERT_EQ(talk.Open(), 1) << bytes;
        EXPECT_EQ(talk.Open(), 0) << "already opening";
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(talk.GetBubble(i)->GetState() != UIDS_CLOSED, i == bubble) << bytes << " bytes, bubble " << i;
        talk.Release();
        ASSERT_EQ(talk.Init(), 1);
    }
    // Init's places and id.
    EXPECT_EQ(talk.GetId(), 999);
    EXPECT_EQ(talk.GetBubble(2)->GetPosition().x, 240);
    EXPECT_EQ(talk.GetBubble(2)->GetPosition().y, 200);
}

TEST_F(TalkDialogTest, TypesACharacterEvery70Milliseconds) {
    Start("一二三");
    EXPECT_EQ(talk.GetIndex(), 0);
    const WORD before = drawtest::ReadPixelAt(*talk.GetBubble(0)->GetSurface(), 10, 15);
    talk.Show();
    EXPECT_EQ(talk.GetIndex(), 2);
    EXPECT_EQ(talk.IsWaiting(), 1);
    talk.Show();
    EXPECT_EQ(talk.GetIndex(), 2) << "no second character before the timer";
    // Something of "一" lies on its row across the bubble.
    bool drawn = false;
    for (int x = 7; x < 27; ++x)
        for (int y = 6; y < 30; ++y)
            drawn = drawn || drawtest::ReadPixelAt(*talk.GetBubble(0)->GetSurface(), x, y) != before;
    EXPECT_TRUE(drawn);

    hl::AdvanceTime(60);
    PumpTalk();
    EXPECT_EQ(timers, 0);
    EXPECT_EQ(talk.IsWaiting(), 1);
    hl::AdvanceTime(10);
    PumpTalk();
    EXPECT_EQ(timers, 1);
    EXPECT_EQ(talk.IsWaiting(), 0);
    talk.Show();
    EXPECT_EQ(talk.GetIndex(), 4);
    // The timer was killed: nothing more comes until the next character sets it again.
    hl::AdvanceTime(69);
    PumpTalk();
    EXPECT_EQ(timers, 1);
    hl::AdvanceTime(1);
    PumpTalk();
    talk.Show();
    EXPECT_EQ(talk.GetIndex(), 6);
    hl::AdvanceTime(70);
    PumpTalk();
    talk.Show();
    EXPECT_EQ(talk.IsFinished(), 1);
    EXPECT_EQ(talk.GetBubble(0)->IsOpened(), 1) << "stays open until told";
}

TEST_F(TalkDialogTest, PenAfterMixedTexts) {
    struct Case {
        std::string text;
        std::vector<POINT> pens;  // after each character
    } cases[] = {
        // Each character moves the pen by its own width: 20 double-byte, 10 single.
        {"a中bc文", {{17, 6}, {37, 6}, {47, 6}, {57, 6}, {77, 6}}},
        // Byte 20 starts the second line at the origin, 20 pixels lower.
        {"一二三四五六七八九十甲", {{27, 6},  {47, 6},  {67, 6},  {87, 6},  {107, 6}, {127, 6},
                                    {147, 6}, {167, 6}, {187, 6}, {207, 6}, {27, 26}}},
        // A character that would stand over bytes 19 and 20 starts the next line whole.
        {"a一二三四五六七八九十b", {{17, 6},  {37, 6},  {57, 6},  {77, 6},  {97, 6}, {117, 6},
                                    {137, 6}, {157, 6}, {177, 6}, {197, 6}, {27, 26}, {37, 26}}},
        // A closing mark never begins a line: the character before it goes down with it,
        // unless that one is a mark too.
        {"一二三四五六七八九十。", {{27, 6},  {47, 6},  {67, 6},  {87, 6},  {107, 6}, {127, 6},
                                    {147, 6}, {167, 6}, {187, 6}, {27, 26}, {47, 26}}},
        {"一二三四五六七八九！？", {{27, 6},  {47, 6},  {67, 6},  {87, 6},  {107, 6}, {127, 6},
                                    {147, 6}, {167, 6}, {187, 6}, {207, 6}, {27, 26}}},
        // ...unless the text would then need a line more than its bubble has: the two-line
        // bubble's forty bytes stay in two full lines.
        {"一二三四五六七八九十。一二三四五六七八九", {{27, 6},   {47, 6},   {67, 6},   {87, 6},   {107, 6},
                                                  {127, 6},  {147, 6},  {167, 6},  {187, 6},  {207, 6},
                                                  {27, 26},  {47, 26},  {67, 26},  {87, 26},  {107, 26},
                                                  {127, 26}, {147, 26}, {167, 26}, {187, 26}, {207, 26}}},
    };
    for (const Case& c : cases) {
        Start(c.text);
        const std::vector<POINT> pens = Pens();
        ASSERT_EQ(pens.size(), c.pens.size()) << c.text;
        for (size_t i = 0; i < pens.size(); ++i) {
            EXPECT_EQ(pens[i].x, c.pens[i].x) << c.text << " character " << i;
            EXPECT_EQ(pens[i].y, c.pens[i].y) << c.text << " character " << i;
        }
        for (int i = 0; i < 40 && talk.Close() == 0; ++i) TalkFrame();
        for (int i = 0; i < 40 && !talk.GetBubble(0)->IsClosed(); ++i) TalkFrame();
        talk.Release();
        ASSERT_EQ(talk.Init(), 1);
    }
}

TEST_F(TalkDialogTest, AKeyHurriesTheTextAndTheBubbleClosesByItself) {
    const std::string text = "天上的星星一颗一颗亮了起来，夜风轻轻吹过";  // 40 bytes
    Start(text);
    TalkFrame();
    TalkFrame();
    EXPECT_EQ(talk.Close(), 0) << "an unfinished text is hurried, not closed";
    EXPECT_EQ(talk.GetInterval(), 1);
    // The next frame shows the whole rest; the bubble stays open for it.
    TalkFrame();
    EXPECT_EQ(talk.GetIndex(), 40);
    EXPECT_TRUE(talk.GetBubble(1)->IsOpened());
    EXPECT_EQ(talk.GetPen().y, 6 + 20) << "the second line typed";
    int frames = 0;
    while (frames < 40 && !talk.GetBubble(1)->IsClosed()) {
        TalkFrame();
        ++frames;
    }
    EXPECT_TRUE(talk.GetBubble(1)->IsClosed());
    EXPECT_LE(frames, 12);
    EXPECT_EQ(talk.IsFinished(), 1);
    EXPECT_EQ(talk.GetLength(), 0);
    EXPECT_STREQ(talk.GetText(), "");
    // Wiped: the typed text is gone from the picture.
    for (int x = 7; x < 200; x += 3)
        ASSERT_EQ(drawtest::ReadPixelAt(*talk.GetBubble(1)->GetSurface(), x, 15),
                  drawtest::ReadPixelAt(*talk.GetBubble(1)->GetSurface(), 2, 2));

    // A finished text closes on the first key.
    Start("好");
    TalkFrame();
    TalkFrame();
    EXPECT_EQ(talk.IsFinished(), 1);
    EXPECT_EQ(talk.Close(), 1);
    EXPECT_EQ(talk.Close(), 0) << "already closing";
}

TEST_F(TalkDialogTest, HalfACharacterEndsTheText) {
    Start("ab\xD6");
    EXPECT_EQ(Pens().size(), 2u);
    EXPECT_EQ(talk.IsFinished(), 1);
    EXPECT_EQ(talk.Close(), 1);

    // A long text is cut on a character boundary.
    std::string text = "a";
    for (int i = 0; i < 64; ++i) text += "中";
    talk.SetText(text.c_str());
    EXPECT_EQ(talk.GetLength(), 127);
    talk.SetText(text.c_str() + 1);
    EXPECT_EQ(talk.GetLength(), 126);
}

TEST_F(TalkDialogTest, ALongSpeechComesInPagesOfTheLargeBubble) {
    // 63 double-byte characters and one more byte: 127 bytes, three lines of ten a page.
    std::string text;
    for (int i = 0; i < 63; ++i) text += "字";
    text += "!";
    Start(text);
    auto typeUntilPageFull = [&] {
        for (int i = 0; i < 200 && !talk.IsPageFull() && !talk.IsFinished(); ++i) {
            talk.Show();
            hl::AdvanceTime(70);
            PumpTalk();
        }
    };
    typeUntilPageFull();
    ASSERT_EQ(talk.IsPageFull(), 1);
    EXPECT_EQ(talk.GetIndex(), 60) << "three lines of 20 bytes";
    EXPECT_EQ(talk.GetPen().y, 6 + 40);
    const WORD clean = drawtest::ReadPixelAt(*talk.GetBubble(2)->GetSurface(), 2, 50);
    bool written = false;
    for (int x = 7; x < 207; ++x) written = written || drawtest::ReadPixelAt(*talk.GetBubble(2)->GetSurface(), x, 56) != clean;
    EXPECT_TRUE(written) << "the third line is on the bubble";
    // The page waits: nothing more is typed before its time.
    for (int i = 0; i < 10; ++i) TalkFrame();
    EXPECT_EQ(talk.GetIndex(), 60);
    // Its time over, the bubble is wiped and the next page starts at the origin.
    hl::AdvanceTime(TALK_PAGE_MS);
    PumpTalk();
    talk.Show();
    EXPECT_EQ(talk.GetIndex(), 62);
    EXPECT_EQ(talk.GetPen().y, 6);
    for (int x = 7; x < 207; ++x) ASSERT_EQ(drawtest::ReadPixelAt(*talk.GetBubble(2)->GetSurface(), x, 56), clean) << x;
    // The reader's key at a full page brings the last page at once.
    typeUntilPageFull();
    ASSERT_EQ(talk.GetIndex(), 120);
    EXPECT_EQ(talk.Close(), 0);
    talk.Show();
    EXPECT_EQ(talk.GetIndex(), 122);
    for (int i = 0; i < 40 && !talk.IsFinished(); ++i) TalkFrame();
    EXPECT_EQ(talk.GetIndex(), 127);
    EXPECT_TRUE(talk.GetBubble(2)->IsOpened());
}
