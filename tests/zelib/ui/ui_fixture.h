// Widgets on the headless display: graph mode, a scratch folder for their pictures, the
// messages they post to the main window, and the assertions they raise.
#pragma once

#include <string>
#include <vector>

#include "lib/bmp_file.h"
#include "lib/picture.h"
#include "ui/uisurface.h"
#include "zelib/draw/display_fixture.h"

namespace uitest {

struct Posted {
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
    friend bool operator==(const Posted&, const Posted&) = default;
};

inline std::ostream& operator<<(std::ostream& os, const Posted& p) {
    return os << "{" << p.msg << ", " << static_cast<long long>(p.wParam) << ", " << p.lParam << "}";
}

// A colour for each frame or band, none of them black (the erased screen).
inline kt::Rgb BandColour(int band) {
    return kt::Rgb{static_cast<uint8_t>(40 + 20 * band), static_cast<uint8_t>(200 - 15 * band),
                   static_cast<uint8_t>(8 * band + 16)};
}

class UITest : public drawtest::DisplayTest {
protected:
    void SetUp() override {
        DisplayTest::SetUp();
        CUISurface::SetPackFile("");
        CUISurface::SetLWCFile("");
        CUISurface::SetSoundFile("");
        DD_EraseBackScreen(0, nullptr);
        TakePosted();
    }

    void TearDown() override {
        CUISurface::SetPackFile("");
        DisplayTest::TearDown();
    }

    // A 24-bit BMP whose pixels are the band colour of fn(x, y).
    template <typename Fn>
    static void WritePicture(const std::string& name, int width, int height, Fn band) {
        kt::Picture pic(width, height);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) pic.At(x, y) = BandColour(band(x, y));
        ASSERT_TRUE(kt::WriteBmp(name, pic, 24));
        plat::FlushPathCache();
    }
    static void WritePlain(const std::string& name, int width, int height) {
        WritePicture(name, width, height, [](int, int) { return 0; });
    }

    static WORD BandPixel(int band) { return kt::ToPixel565(BandColour(band)); }
    static WORD BackPixel(int x, int y) { return drawtest::ReadPixel(DD_GetBackScreen(), x, y); }

    // The dialog, command and sound messages waiting for the window, taken off the queue.
    static std::vector<Posted> TakePosted() {
        std::vector<Posted> posted;
        MSG m;
        while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
            if ((m.message >= 2024 && m.message <= 2026) || m.message == WM_COMMAND)
                posted.push_back(Posted{m.message, m.wParam, m.lParam});
        }
        return posted;
    }

    // The expressions of the assertions raised since the last call.
    static std::vector<std::string> TakeAssertions() {
        std::vector<std::string> found;
        for (const auto& box : plat::headless::MessageBoxes()) {
            if (box.text.rfind("Assert(", 0) != 0) continue;
            found.push_back(box.text.substr(7, box.text.find(");") - 7));
        }
        plat::headless::ClearMessageBoxes();
        return found;
    }

    static int ListedCount(CUISurface* widget) {
        int n = 0;
        for (DWORD i = 0; i < g_SurfaceList.GetMax(); ++i) {
            CUISurface* w = nullptr;
            n += g_SurfaceList.Get(i, &w) && w == widget;
        }
        return n;
    }
};

}  // namespace uitest
