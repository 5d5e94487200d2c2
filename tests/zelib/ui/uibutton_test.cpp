// Buttons and list items: clicks reported with WM_COMMAND, hot keys that press like the
// mouse, and radio groups that reach across dialogs.
#include "lib/soundpack_writer.h"
#include "media/dsapi.h"
#include "ui/uilist.h"
#include "ui/uimdialog.h"
#include "ui_fixture.h"

using uitest::Posted;
using uitest::UITest;

namespace {

// Frames are told apart by colour: each frame of the test pictures has its own band, so one pixel
// shows which frame was drawn.
class ButtonTest : public UITest {
protected:
    // Four frames stacked, 20 x 10 each, of band colours 0 to 3.
    void MakeWidget(CUISurface& w, int id, int x, int y) {
        WritePicture("btn.bmp", 20, 40, [](int, int py) { return py / 10; });
        ASSERT_TRUE(w.Create("btn.bmp", 0, DDSURF_SYSTEMMEMORY));
        // Splits the 40 rows into four frames of 10, so a button at (100, 100) covers x 100 to 119
        // and y 100 to 109.
        w.SetFrameCount(4);
        w.SetID(id);
        w.SetPosition(x, y);
    }
    // No SetFrameCount is needed here: a list item takes its picture as four stacked frames by
    // itself, as the 60 x 30 pixel count in the text test confirms.
    void MakeList(CUIList& item, int id, int group, int y) {
        WritePicture("item.bmp", 20, 40, [](int, int py) { return py / 10; });
        ASSERT_TRUE(item.Create("item.bmp", 0));
        item.SetID(id);
        item.SetGroup(group);
        item.SetPosition(0, y);
    }
    // A 60 x 30 list item with white "WWW" at (2, 4), no shadow, in a 100 x 60 dialog.
    static void PutTextItemInDialog(CUIList& item, CUIMDialog& dialog, COLORREF disabled) {
        WritePlain("dlg.bmp", 100, 60);
        ASSERT_TRUE(dialog.Create("dlg.bmp", 0, DDSURF_SYSTEMMEMORY));
        ASSERT_TRUE(item.CreateFont("Arial", 16, RGB(255, 255, 255), 1, "Arial", 1, 0, 400, 0, 0, 0));
        item.SetShadow(0);
        item.SetNormalColor(RGB(255, 255, 255));
        item.SetDisabledColor(disabled);
        item.SetTextPos(2, 4);
        ASSERT_TRUE(dialog.AddControl(&item));
        // Set last, once the item has a dialog to draw into and its colours, shadow and position
        // are settled. Any text from before is replaced.
        item.SetText("WWW");
    }
    // Pixels of that value in the item's place on the dialog.
    static int CountItemPixels(CUIMDialog& dialog, WORD pixel) {
        int n = 0;
        // Scans from the dialog's corner, which is the item's place only as long as the item is
        // left at (0, 0).
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 60; ++x) n += drawtest::ReadPixelAt(*dialog.GetSurface(), x, y) == pixel;
        return n;
    }
};

TEST_F(ButtonTest, ClickIsReportedOnlyWhenReleasedOverTheButton) {
    CUIButton b;
    MakeWidget(b, 12, 100, 100);
    ASSERT_TRUE(b.Draw());

    // The press only changes the frame. The release over the button posts WM_COMMAND with the id
    // in wParam and 0 in lParam; the right button posts 1 there instead.
    EXPECT_TRUE(b.OnLButtonDown(105, 105));
    EXPECT_EQ(b.GetFrame(), UI_FRAME_PRESSED);
    EXPECT_TRUE(b.OnLButtonUp(110, 105));
    EXPECT_EQ(b.GetFrame(), UI_FRAME_NORMAL);
    EXPECT_EQ(TakePosted(), (std::vector<Posted>{{WM_COMMAND, 12, 0}}));

    // Released outside: nothing reported, the normal frame again.
    EXPECT_TRUE(b.OnLButtonDown(105, 105));
    // A release anywhere ends the press, so the later release back over the button finds nothing
    // to complete and posts nothing.
    EXPECT_FALSE(b.OnLButtonUp(300, 300));
    EXPECT_EQ(b.GetFrame(), UI_FRAME_NORMAL);
    EXPECT_FALSE(b.OnLButtonUp(105, 105)) << "no longer pressed";
    EXPECT_TRUE(TakePosted().empty());

    EXPECT_TRUE(b.OnRButtonDown(105, 105));
    EXPECT_TRUE(b.OnRButtonUp(105, 105));
    EXPECT_EQ(TakePosted(), (std::vector<Posted>{{WM_COMMAND, 12, 1}}));
    b.Enable(0);
    EXPECT_FALSE(b.OnRButtonUp(105, 105));
    EXPECT_FALSE(b.OnLButtonDown(105, 105));
    EXPECT_TRUE(TakePosted().empty());
}

TEST_F(ButtonTest, HoverShowsItsFrameAndLeavesIt) {
    CUIButton b;
    MakeWidget(b, 1, 0, 0);
    ASSERT_TRUE(b.Draw());
    EXPECT_TRUE(b.OnMouseMove(5, 5));
    EXPECT_EQ(b.GetFrame(), UI_FRAME_HOVER);
    EXPECT_FALSE(b.OnMouseMove(50, 5));
    EXPECT_EQ(b.GetFrame(), UI_FRAME_NORMAL);
    // Pressed and dragged out: back to normal; dragged in again: pressed.
    EXPECT_TRUE(b.OnLButtonDown(5, 5));
    // The return value tells whether the mouse is over the button, not whether the frame changed:
    // here the frame does change and the answer is still FALSE.
    EXPECT_FALSE(b.OnMouseMove(50, 5));
    EXPECT_EQ(b.GetFrame(), UI_FRAME_NORMAL);
    // The press is remembered while the mouse is outside, so coming back shows the pressed frame
    // and not the hover frame.
    EXPECT_TRUE(b.OnMouseMove(5, 5));
    EXPECT_EQ(b.GetFrame(), UI_FRAME_PRESSED);
}

struct HandlerCall {
    HWND arg;
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
};
// Global because the handler is a plain function and cannot capture a local. A test has to clear
// it before use.
std::vector<HandlerCall> g_calls;
// Only records the message and passes nothing on, so the button is not clicked until the test
// feeds it the mouse calls itself.
LRESULT RecordHandler(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    g_calls.push_back({hWnd, msg, wParam, lParam});
    return 0;
}

TEST_F(ButtonTest, HotKeyPressesAtTheButtonsCentreThroughTheHandler) {
    WritePlain("dlg.bmp", 200, 100);
    CUIMDialog dialog;
    ASSERT_TRUE(dialog.Create("dlg.bmp", 0, DDSURF_SYSTEMMEMORY));
    dialog.SetPosition(300, 200);
    CUIButton b;
    MakeWidget(b, 3, 40, 20);
    b.SetHotKey(UI_HOTKEY_FLAGS | UI_HOTKEY_ENTER);
    ASSERT_TRUE(dialog.AddControl(&b));
    // Parks the cursor away from the button, so its later position can only come from the key
    // press.
    SetCursorPos(0, 0);
    g_calls.clear();

    // A handler argument that does not fit in 32 bits arrives whole.
    HWND arg = reinterpret_cast<HWND>(static_cast<uintptr_t>(0x123456789ABCull));
    EXPECT_FALSE(b.OnKeyDown('Q', 1, RecordHandler, arg));
    EXPECT_TRUE(b.OnKeyDown(VK_RETURN, 1, RecordHandler, arg));
    POINT cursor;
    GetCursorPos(&cursor);
    // Dialog origin plus button position plus half the 20 x 10 frame: 300 + 40 + 10 = 350 and 200
    // + 20 + 5 = 225. The mouse message must carry screen coordinates for the button's hit test to
    // succeed.
    EXPECT_EQ(cursor.x, 350);
    EXPECT_EQ(cursor.y, 225);
    EXPECT_TRUE(b.OnKeyDown(VK_RETURN, 0, RecordHandler, arg));
    // Two calls, from the press and the release of Enter; the key Q reached no handler.
    ASSERT_EQ(g_calls.size(), 2u);
    EXPECT_EQ(g_calls[0].arg, arg);
    EXPECT_EQ(g_calls[0].msg, static_cast<UINT>(WM_LBUTTONDOWN));
    EXPECT_EQ(g_calls[0].lParam, MAKELPARAM(350, 225));
    EXPECT_EQ(g_calls[1].msg, static_cast<UINT>(WM_LBUTTONUP));

    // Fed back as the mouse, the key press and release click the button.
    EXPECT_TRUE(b.OnLButtonDown(350, 225));
    EXPECT_TRUE(b.OnLButtonUp(350, 225));
    EXPECT_EQ(TakePosted(), (std::vector<Posted>{{WM_COMMAND, 3, 0}}));
}

// Items a, b and c share group 1 although c sits in another dialog, and the fourth item is alone
// in group 2. Positions are relative to the dialog, so c at (0, 0) in the dialog at x 200 is hit
// at (205, 5).
TEST_F(ButtonTest, RadioGroupsReachAcrossDialogsAndKeepToTheirNumber) {
    WritePlain("dlg.bmp", 100, 100);
    CUIMDialog first, second;
    ASSERT_TRUE(first.Create("dlg.bmp", 0, DDSURF_SYSTEMMEMORY));
    ASSERT_TRUE(second.Create("dlg.bmp", 0, DDSURF_SYSTEMMEMORY));
    first.SetPosition(0, 0);
    second.SetPosition(200, 0);
    CUIList a, b, c, other;
    MakeList(a, 1, 1, 0);
    MakeList(b, 2, 1, 20);
    MakeList(c, 3, 1, 0);
    MakeList(other, 4, 2, 20);
    ASSERT_TRUE(first.AddControl(&a));
    ASSERT_TRUE(first.AddControl(&b));
    ASSERT_TRUE(second.AddControl(&c));
    ASSERT_TRUE(second.AddControl(&other));

    // Select a, then c in the other dialog: a is cleared.
    EXPECT_TRUE(a.OnLButtonDown(5, 5));
    EXPECT_TRUE(a.OnLButtonUp(5, 5));
    // List items select and post on the press, unlike a button: this one is never released and its
    // id 4 still appears in the messages below.
    EXPECT_TRUE(other.OnLButtonDown(205, 25));
    EXPECT_TRUE(c.OnLButtonDown(205, 5));
    EXPECT_TRUE(c.OnLButtonUp(205, 5));
    EXPECT_FALSE(a.IsSelected());
    EXPECT_EQ(a.GetFrame(), UI_FRAME_NORMAL);
    EXPECT_TRUE(c.IsSelected());
    EXPECT_EQ(c.GetFrame(), UI_FRAME_PRESSED);
    EXPECT_TRUE(other.IsSelected()) << "group 2 is left alone";
    EXPECT_EQ(drawtest::ReadPixelAt(*first.GetSurface(), 5, 5), BandPixel(0)) << "a redrawn as normal";
    EXPECT_EQ(TakePosted(), (std::vector<Posted>{{WM_COMMAND, 1, 0}, {WM_COMMAND, 4, 0}, {WM_COMMAND, 3, 0}}));

    // Clicking the selected item does nothing unless it toggles.
    EXPECT_FALSE(c.OnLButtonDown(205, 5));
    c.SetToggle(1);
    // With toggle on, a press on the selected item clears it and posts its id again, which leaves
    // the group with nothing selected.
    EXPECT_TRUE(c.OnLButtonDown(205, 5));
    EXPECT_FALSE(c.IsSelected());
    EXPECT_EQ(TakePosted(), (std::vector<Posted>{{WM_COMMAND, 3, 0}}));

    // Select without a message.
    EXPECT_TRUE(b.Select(0));
    EXPECT_TRUE(b.IsSelected());
    EXPECT_EQ(b.GetFrame(), UI_FRAME_PRESSED);
    EXPECT_TRUE(TakePosted().empty());
}

TEST_F(ButtonTest, ListItemsJoinTheGroupListOnceAndLeaveItByAddress) {
    // The group list is global, so it is emptied first: the counts and the index 1 used below
    // assume that a and b are its first entries.
    g_UIListGroup.Clear();
    {
        CUIList a, b;
        MakeList(a, 1, 1, 0);
        MakeList(b, 2, 1, 0);
        MakeList(b, 2, 1, 0);
        EXPECT_EQ(g_UIListGroup.GetCount(), 2u) << "a second Create adds no second entry";
        a.Destroy();
        EXPECT_EQ(g_UIListGroup.GetCount(), 1u);
        CUIList* listed = nullptr;
        // Destroying a frees its entry without moving b, which is still found at index 1.
        ASSERT_TRUE(g_UIListGroup.Get(1, &listed));
        EXPECT_EQ(listed, &b);
    }
    EXPECT_EQ(g_UIListGroup.GetCount(), 0u) << "deleted items leave the group list";
}

TEST_F(ButtonTest, ListTextIsCutAndDrawnOnlyInsideADialog) {
    // Four frames of 60 x 30 stacked.
    WritePicture("wide.bmp", 60, 120, [](int, int py) { return py / 30; });
    CUIList item;
    ASSERT_TRUE(item.Create("wide.bmp", 0));
    const std::string eighty(80, 'x');
    item.SetText(eighty.c_str());
    // At most 63 bytes of a text are kept.
    EXPECT_EQ(std::string(item.GetText()), std::string(63, 'x'));
    std::string han;
    for (int i = 0; i < 40; ++i) han += "字";
    item.SetText(han.c_str());
    // With two bytes to a character, 40 of them make 80 bytes. A cut at 63 would split the 32nd,
    // so the text ends after 31 whole characters, at 62 bytes.
    EXPECT_EQ(std::string(item.GetText()), han.substr(0, 62)) << "no half character at the cut";

    CUIMDialog dialog;
    PutTextItemInDialog(item, dialog, RGB(255, 0, 0));
    auto count = [&](WORD pixel) { return CountItemPixels(dialog, pixel); };
    // Only a lower bound, because the exact number of text pixels depends on how the font draws
    // the letters.
    EXPECT_GT(count(0xFFFF), 10);

    // Disabled: the normal picture again without the text, which is kept.
    item.Enable(0);
    EXPECT_EQ(count(0xFFFF), 0);
    EXPECT_EQ(count(0xF800), 0);
    // All 1800 pixels have the normal frame's colour, so no trace of the text is left, not even in
    // the red given as the disabled colour.
    EXPECT_EQ(count(BandPixel(0)), 60 * 30);
    EXPECT_STREQ(item.GetText(), "WWW");
}

// Each frame of a list item writes its text in that frame's own colour.
TEST_F(ButtonTest, ListTextTakesTheColourOfTheFrameShown) {
    WritePicture("item.bmp", 60, 120, [](int, int py) { return py / 30; });
    CUIList item;
    ASSERT_TRUE(item.Create("item.bmp", 0));
    item.SetColor1(RGB(255, 0, 0));
    item.SetColor2(RGB(0, 255, 0));
    CUIMDialog dialog;
    PutTextItemInDialog(item, dialog, RGB(0, 0, 255));
    auto count = [&](WORD pixel) { return CountItemPixels(dialog, pixel); };
    struct Case {
        int frame;
        WORD text;
    };
    // The text colours as 16-bit 5-6-5 pixels: full red is 31 << 11 = 0xF800, full green 63 << 5 =
    // 0x07E0, full blue 31 = 0x001F. The normal frame comes last to show that white returns after
    // the others.
    const Case cases[] = {{UI_FRAME_PRESSED, 0xF800},
                          {UI_FRAME_HOVER, 0x07E0},
                          {UI_FRAME_DISABLED, 0x001F},
                          {UI_FRAME_NORMAL, 0xFFFF}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frame);
        // Changes the frame while the item stays enabled, so the disabled frame still shows text,
        // in blue. Enable(0) removes the text instead, as the test above shows.
        item.SetFrame(c.frame, TRUE);
        ASSERT_TRUE(item.Draw());
        EXPECT_GT(count(c.text), 10);
        for (WORD other : {WORD(0xFFFF), WORD(0xF800), WORD(0x07E0), WORD(0x001F)})
            if (other != c.text) {
                // None of the band colours equals a text colour, so a pixel found here would be
                // text left over from an earlier frame.
                EXPECT_EQ(count(other), 0) << std::hex << other;
            }
    }
}

TEST_F(ButtonTest, SoundsPlayFromTheWidgetPackAndHoverOnlyOnce) {
    kt::SoundPackDesc pack;
    const kt::WaveFormat format = kt::PcmFormat(8000, 1, 8);
    pack.entries.push_back({"hover.wav", format, kt::Bytes(800, 0x90)});
    pack.entries.push_back({"click.wav", format, kt::Bytes(800, 0x70)});
    ASSERT_TRUE(kt::WriteSoundPack("ui.gd", pack));
    plat::FlushPathCache();
    ASSERT_TRUE(DS_InitSound(DD_GetMainWindow(), 0, TRUE));

    CUIButton b;
    MakeWidget(b, 1, 0, 0);
    // Sounds are chosen by their index in the pack: 0 is hover.wav and 1 is click.wav, in the
    // order they were added above.
    b.SetHoverSound(0);
    b.SetClickSound(1);
    ASSERT_TRUE(b.Draw());
    // No widget sound pack: silence.
    EXPECT_TRUE(b.OnMouseMove(5, 5));
    EXPECT_EQ(g_UISound.GetBuffer(), nullptr);

    CUISurface::SetSoundFile("ui.gd");
    // The silent entry above does not use up the hover sound. Moving off the button first makes
    // the next move count as a new entry, now with a pack to play from.
    b.OnMouseMove(50, 50);
    EXPECT_TRUE(b.OnMouseMove(5, 5));
    EXPECT_TRUE(g_UISound.IsPlaying());
    // Drops the buffer, so that a null buffer after the next entry proves no sound was started
    // again.
    g_UISound.Release();
    b.OnMouseMove(50, 50);
    EXPECT_TRUE(b.OnMouseMove(5, 5));
    EXPECT_EQ(g_UISound.GetBuffer(), nullptr) << "the hover sound plays on the first entry only";

    EXPECT_TRUE(b.OnLButtonDown(5, 5));
    EXPECT_TRUE(g_UISound.IsPlaying());

    // The sound file name and g_UISound outlive the test, so both are cleared here, before the
    // sound system is shut down.
    CUISurface::SetSoundFile("");
    g_UISound.ClosePack();
    DS_QuitSound();
}

}  // namespace
