// The menus on the headless display: a scratch folder holding the pictures, INI files and
// sound pack the menus read, a main window whose procedure hands every message to the
// menu manager (as the title screen does) and records the menu messages, and helpers that
// press keys the way the window procedure does.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "draw/ddapi.h"
#include "lib/anipack_writer.h"
#include "lib/bmpbag_writer.h"
#include "lib/bmppack_writer.h"
#include "lib/ini_writer.h"
#include "lib/soundpack_writer.h"
#include "menu/gamemenu.h"
#include "core/menustate.h"
#include "menu/savemenu.h"
#include "platform/ddraw_test.h"
#include "platform/headless.h"
#include "core/keyflags.h"
#include "support/scratch_dir.h"

namespace menutest {

struct Sent {
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
    friend bool operator==(const Sent&, const Sent&) = default;
};

inline std::ostream& operator<<(std::ostream& os, const Sent& s) {
    return os << "{" << s.msg << ", " << static_cast<long long>(s.wParam) << ", " << s.lParam << "}";
}

// Menu keys and finished menus that reached the main window, in order.
inline std::vector<Sent>& Seen() {
    static std::vector<Sent> seen;
    return seen;
}

// Where a test plays the scene's part for other messages (the hotel's save requests).
inline std::function<void(UINT)>& SceneHook() {
    static std::function<void(UINT)> hook;
    return hook;
}

inline LRESULT MenuWndProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_GAME_KEY || msg == WM_MENU_FINISHED) Seen().push_back(Sent{msg, wParam, lParam});
    if (SceneHook()) SceneHook()(msg);
    if (g_GameMenu) g_GameMenu->OnMessage(hWnd, msg, wParam, lParam);
    return DefWindowProc(hWnd, msg, wParam, lParam);
}

inline kt::Picture Plain(int w, int h, kt::Rgb c) { return kt::Picture(w, h, c); }

// Frames stacked one above the other, each in its own colour.
inline kt::Picture Stacked(int w, int frameHeight, std::vector<kt::Rgb> colours) {
    kt::Picture pic(w, frameHeight * static_cast<int>(colours.size()));
    for (int y = 0; y < pic.height; ++y)
        for (int x = 0; x < w; ++x) pic.At(x, y) = colours[static_cast<size_t>(y / frameHeight)];
    return pic;
}

inline const kt::Rgb kRowNormal{40, 60, 90};
inline const kt::Rgb kRowSelected{90, 40, 60};
inline const kt::Rgb kStandColour{200, 0, 0};
inline const kt::Rgb kWalkColour{0, 0, 200};

// What a save slot holds at the offsets the menu reads.
struct SlotContents {
    std::string banner = "《Kelvarin二》存盘文件";
    int32_t version = 2001;
    uint16_t time[8] = {2002, 2, 0, 3, 9, 5, 0, 0};
    std::string mapFile = "Map\\Town.map";
    std::string pack = "Figures.GD";  // every member's animation pack
    int32_t members = 2;
    int32_t money = 350;
    // Members written into the file (defaults to the count).
    int written = -1;
};

inline void PutLE(std::string& b, size_t at, uint32_t v, int bytes = 4) {
    for (int i = 0; i < bytes; ++i) b[at + static_cast<size_t>(i)] = static_cast<char>(v >> (8 * i));
}

inline void PutText(std::string& b, size_t at, const std::string& text) { b.replace(at, text.size(), text); }

// A slot file laid out by the documented table of the saved game, whatever the game's own
// header says: banner 0, notice 64, version 192, time 196, random byte 212, map name 213,
// member count 9337, money 9353, members from 9357 at 27228 bytes each (id, then the
// character record with its animation pack at 1916 and names at 2044 + 256 a + 64 d).
inline void WriteSlot(int n, const SlotContents& s) {
    const int written = s.written < 0 ? s.members : s.written;
    std::string b(9357 + static_cast<size_t>(written) * 27228, '\0');
    PutText(b, 0, s.banner);
    PutText(b, 64, "notice");
    PutLE(b, 192, static_cast<uint32_t>(s.version));
    for (int i = 0; i < 8; ++i) PutLE(b, 196 + 2 * static_cast<size_t>(i), s.time[i], 2);
    b[212] = 7;
    PutText(b, 213, s.mapFile);
    // Story flags, world-map points and role cells lie between: a reader must skip them.
    PutText(b, 473, "FlagName");
    PutLE(b, 9177, 1);
    PutLE(b, 9297, 0xFFFFFFFF);
    PutLE(b, 9337, static_cast<uint32_t>(s.members));
    PutLE(b, 9341, 111);
    PutLE(b, 9345, 222);
    PutLE(b, 9349, 333);
    PutLE(b, 9353, static_cast<uint32_t>(s.money));
    for (int k = 0; k < written; ++k) {
        const size_t m = 9357 + static_cast<size_t>(k) * 27228;
        PutLE(b, m, static_cast<uint32_t>(100 + k));
        const size_t rec = m + 4;
        PutLE(b, rec + 12, static_cast<uint32_t>(100 + k));
        // Every byte of the pack and name fields is used: the reader must terminate them.
        PutText(b, rec + 1916, s.pack);
        PutText(b, rec + 2044 + 0 * 256 + 2 * 64, "Stand");
        PutText(b, rec + 2044 + 1 * 256 + 2 * 64, "Walk");
        // Other directions and the alternate form's record (at 4 + 9980) must not be taken.
        PutText(b, rec + 2044 + 0 * 256 + 1 * 64, "Walk");
        PutText(b, rec + 2044 + 0 * 256 + 3 * 64, "Walk");
        PutText(b, rec + 9980 + 1916, "Wrong.GD");
    }
    std::filesystem::create_directories("Save");
    testsupport::WriteBytes("Save/SaveFile" + std::to_string(n), b);
}

// A map file whose body starts with the place name.
inline void WriteMap(const std::string& hostPath, const std::string& place) {
    std::string b(68 + 525628, '\0');
    PutText(b, 0, "Kelvarin地图文件");
    PutText(b, 68, place);
    std::filesystem::create_directories(std::filesystem::path(hostPath).parent_path());
    testsupport::WriteBytes(hostPath, b);
}

class MenuTest : public testing::Test {
protected:
    void SetUp() override {
        plat::ddtest::Reset();
        plat::headless::Reset();
        plat::headless::SetDebugEcho(false);
        Seen().clear();
        ClearKeys();
        WriteData();
        DDAPI_WindowClass wc;
        wc.dwFlags = DDWC_STYLE | DDWC_WNDPROC | DDWC_CLASSNAME;
        wc.nStyle = CS_VREDRAW | CS_HREDRAW;
        wc.lpfnWndProc = MenuWndProc;
        wc.lpszClassName = "MenuTestWindow";
        ASSERT_NE(DD_InitMainWindow(reinterpret_cast<HINSTANCE>(0x400000), SW_SHOW, &wc, 640, 480), nullptr);
        ASSERT_TRUE(DD_InitGraph(640, 480, 16, 1));
        Pump();
        if (makeManager) {
            g_GameMenu = new CGameMenu;
            Pump();
        }
        Seen().clear();
    }

    void TearDown() override {
        SceneHook() = nullptr;
        delete g_GameMenu;
        g_GameMenu = nullptr;
        if (g_MenuStatus.GetState() != MENU_STATE_NONE) g_MenuStatus.SetState(MENU_STATE_NONE, nullptr);
        Pump();
        for (const auto& box : plat::headless::MessageBoxes()) ADD_FAILURE() << box.caption << "|" << box.text;
        plat::headless::ClearMessageBoxes();
        DD_QuitGraph();
        DD_DestroyWindow(DD_GetMainWindow());
        Pump();
        ClearKeys();
        CUISurface::SetPackFile("");
        plat::ddtest::Reset();
        plat::headless::Reset();
    }

    static void ClearKeys() {
        g_KeyEnter = g_KeyEsc = g_KeySpace = g_KeyLeft = g_KeyUp = g_KeyRight = g_KeyDown = 0;
    }

    // Everything the menus read, written to the scratch folder.
    virtual void WriteData() {
        namespace fs = std::filesystem;
        fs::create_directories("Pictures");
        kt::BmpBagDesc bag;
        bag.pictures.push_back({"menu\\bk.bmp", Plain(640, 480, {10, 10, 40})});
        bag.pictures.push_back({"menu\\start\\StartBK.bmp", Plain(640, 480, {30, 30, 30})});
        bag.pictures.push_back({"menu\\start\\ListBK.bmp", Plain(260, 250, {0, 255, 0})});
        bag.pictures.push_back(
            {"menu\\start\\ListItem.bmp", Stacked(240, 40, {kRowNormal, kRowSelected, {60, 90, 40}})});
        bag.pictures.push_back({"menu\\save\\SaveBK.bmp", Plain(640, 480, {20, 40, 20})});
        bag.pictures.push_back({"menu\\save\\SaveItem.bmp", Stacked(600, 110, {kRowNormal, kRowSelected})});
        bag.pictures.push_back({"menu\\workgroup.bmp", Plain(640, 480, {50, 20, 20})});
        MorePictures(bag);
        std::erase_if(bag.pictures, [&](const auto& p) {
            return std::find(leftOut.begin(), leftOut.end(), p.name) != leftOut.end();
        });
        ASSERT_TRUE(kt::WriteBmpBag("Pictures/bitmap.gd", bag));

        kt::IniDoc menu;
        menu.Add("START_BMP")
            .Add("NAME", "menu\\start\\StartBK.bmp")
            .Add("NAME", "menu\\start\\ListBK.bmp")
            .Add("NAME", "menu\\start\\ListItem.bmp");
        menu.Add("SAVE_BMP").Add("NAME", "menu\\save\\SaveBK.bmp").Add("NAME", "menu\\save\\SaveItem.bmp");
        auto& credits = menu.Add("WORKGROUP");
        for (int i = 0; i < creditLines; ++i) credits.Add("TEXT", "第" + std::to_string(i) + "行");
        MoreMenuSections(menu);
        ASSERT_TRUE(kt::WriteIni("Pictures/QEL_Menu.INI", menu));

        kt::IniDoc sheet;
        auto& start = sheet.Add("START");
        for (const char* label : {"开始", "读取", "制作群", "离开"}) start.Add("StartFucList", label);
        for (const char* label : {"开始", "第二章", "读取", "制作群", "离开"}) start.Add("StartFucListEx", label);
        MoreStrings(sheet);
        ASSERT_TRUE(kt::WriteIni("Pictures/StringSheet.ini", sheet));

        fs::create_directories("SoundEffect");
        kt::SoundPackDesc sounds;
        sounds.entries.push_back({MENU_KEY_SOUND, kt::PcmFormat(22050, 1, 16), kt::Bytes(2205 * 2, 0)});
        ASSERT_TRUE(kt::WriteSoundPack("SoundEffect/qel.gd", sounds));

        // The party's figures: a red standing and a blue walking picture.
        kt::AniPackDesc anis;
        kt::BmpPackDesc frames;
        for (auto [name, colour] : {std::pair{"Stand", kStandColour}, std::pair{"Walk", kWalkColour}}) {
            kt::AnimationDesc ani;
            ani.name = name;
            ani.bitmapPack = "FigureFrames.GD";
            ani.framePrefix = name;
            ani.frames = {{Plain(20, 30, colour)}};
            kt::AddFramePictures(frames, ani);
            anis.animations.push_back(ani);
        }
        ASSERT_TRUE(kt::WriteAniPack("Figures.GD", anis));
        ASSERT_TRUE(kt::WriteBmpPack("FigureFrames.GD", frames));
        WriteMap("Map/Town.map", "青石镇");
        plat::FlushPathCache();
    }

    // What a derived fixture adds to the bag, the menu INI file and the string sheet.
    virtual void MorePictures(kt::BmpBagDesc&) {}
    virtual void MoreMenuSections(kt::IniDoc&) {}
    virtual void MoreStrings(kt::IniDoc&) {}

    // Dispatches what waits in the queue (dialog messages, state changes).
    static void Pump() {
        MSG m;
        while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
            if (m.hwnd == nullptr && m.message == WM_COMMAND) commands().push_back(Sent{m.message, m.wParam, m.lParam});
            DispatchMessage(&m);
        }
    }
    // State changes posted to the thread's queue (menus opening).
    static std::vector<Sent>& commands() {
        static std::vector<Sent> c;
        return c;
    }

    // One frame of the title screen's draw, then its messages.
    static void Frame(int n = 1) {
        for (int i = 0; i < n; ++i) {
            g_GameMenu->Update();
            Pump();
        }
    }

    // A key as the window procedure turns it into flags (and, for Esc, an immediate
    // menu key), then the frame that reads the flags, then the key let go. The menus hear
    // the key-down first, a fresh press, or with `repeat` one the held key sends again; the
    // menu key says which.
    static void Press(int code, bool repeat = false) {
        static const int kVk[] = {VK_LEFT, VK_RIGHT, VK_UP, VK_DOWN, VK_RETURN, VK_ESCAPE};
        if (code < 0 || code >= 6) {
            Frame();
            return;
        }
        const WPARAM vk = static_cast<WPARAM>(kVk[code]);
        SendMessage(DD_GetMainWindow(), WM_KEYDOWN, vk, repeat ? LPARAM(1) << 30 | 1 : 1);
        const bool fresh = KEYFLAG_Press(vk, repeat);
        if (code == GAMEKEY_ESC) SendMessage(DD_GetMainWindow(), WM_GAME_KEY, GAMEKEY_ESC, fresh ? GAMEKEY_NEW_PRESS : 0);
        Frame();
        KEYFLAG_Release(vk);
        KEYFLAG_EndFrame();
    }

    // The WM_MENU_FINISHED messages seen since the last call.
    static std::vector<Sent> TakeFinished() {
        std::vector<Sent> out;
        for (const Sent& s : Seen())
            if (s.msg == WM_MENU_FINISHED) out.push_back(s);
        Seen().clear();
        return out;
    }

    static WORD BackPixel(int x, int y) {
        DDSURFACEDESC2 d{};
        d.dwSize = sizeof d;
        LPDIRECTDRAWSURFACE7 s = DD_GetBackScreen();
        EXPECT_EQ(s->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DD_OK);
        WORD v = reinterpret_cast<const WORD*>(static_cast<const BYTE*>(d.lpSurface) + y * d.lPitch)[x];
        s->Unlock(nullptr);
        return v;
    }

    // Pixels of a GDI colour (0x00BBGGRR) inside the rectangle of a dialog's picture.
    static int CountColour(CUIMDialog* dialog, RECT r, COLORREF colour) {
        const WORD want = kt::ToPixel565({static_cast<uint8_t>(colour & 0xFF), static_cast<uint8_t>(colour >> 8 & 0xFF),
                                          static_cast<uint8_t>(colour >> 16 & 0xFF)});
        CDDSurface* surface = dialog->GetSurface();
        int pitch = 0;  // in pixels
        const auto* p = static_cast<const WORD*>(surface->Lock(&pitch, nullptr));
        if (!p) return -1;
        int w = 0, h = 0;
        dialog->GetSize(&w, &h);
        int n = 0;
        for (int y = std::max<int>(r.top, 0); y < std::min<int>(r.bottom, h); ++y)
            for (int x = std::max<int>(r.left, 0); x < std::min<int>(r.right, w); ++x)
                n += p[y * pitch + x] == want;
        surface->Unlock();
        return n;
    }

    bool makeManager = true;
    int creditLines = 14;
    // Pictures the bag is written without.
    std::vector<std::string> leftOut;
    testsupport::ScratchDir dir;
};

}  // namespace menutest
