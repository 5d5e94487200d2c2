// What reaches the window of the real sdl host (SDL's dummy driver): the host scales only
// the rectangles of the picture that changed into the window's surface and sends only those
// parts of the window to the display. Here the display is modelled as the window system
// sees it: a part of the window surface counts as shown only once it was sent. After every
// change drawn on the primary surface, every pixel of that model must be the whole picture
// scaled nearest-neighbour into its place, with black bars around it.
#include <SDL.h>
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "platform/host.h"
#include "platform/win.h"
#include "sdl_host_window.h"
#include "support/ddraw_fixture.h"

namespace {

// What the host sent to the display since last looked at.
std::vector<SDL_Rect> g_sentRects;
bool g_sentWhole = false;
// The window system cannot give the window's surface (a lost connection, a window being
// remade).
bool g_surfaceGone = false;

template <class Fn>
Fn RealSdl(const char* name) {
    return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" SDL_Surface* SDLCALL SDL_GetWindowSurface(SDL_Window* window) {
    static auto real = RealSdl<SDL_Surface* (*)(SDL_Window*)>("SDL_GetWindowSurface");
    if (g_surfaceGone) {
        SDL_SetError("the window's surface cannot be had");
        return nullptr;
    }
    return real(window);
}

extern "C" int SDLCALL SDL_UpdateWindowSurface(SDL_Window* window) {
    static auto real = RealSdl<int (*)(SDL_Window*)>("SDL_UpdateWindowSurface");
    g_sentWhole = true;
    return real(window);
}

extern "C" int SDLCALL SDL_UpdateWindowSurfaceRects(SDL_Window* window, const SDL_Rect* rects, int count) {
    static auto real = RealSdl<int (*)(SDL_Window*, const SDL_Rect*, int)>("SDL_UpdateWindowSurfaceRects");
    for (int i = 0; i < count; ++i) g_sentRects.push_back(rects[i]);
    return real(window, rects, count);
}

namespace {

constexpr int kW = 640, kH = 480;
// Never written by the host (its pixels are XRGB with a zero top byte): a part of the
// window that nothing was sent to.
constexpr uint32_t kUnsent = 0xAB5A5A5Au;

// Eight pure colours: each channel off or full, so the 16-bit value and what the window
// shows are plain. Neighbours in a row differ by 3 and in a column by 5 (mod 8): a pixel
// shown one place off never matches.
uint16_t Colour565(int x, int y, int seed) {
    const int c = (x * 3 + y * 5 + seed) % 8;
    return uint16_t((c & 4 ? 0xF800 : 0) | (c & 2 ? 0x07E0 : 0) | (c & 1 ? 0x001F : 0));
}
uint32_t Xrgb(uint16_t p) {
    return (p & 0xF800 ? 0xFF0000u : 0) | (p & 0x07E0 ? 0x00FF00u : 0) | (p & 0x001F ? 0x0000FFu : 0);
}

struct Area {
    int x, y, w, h;
};

class WindowPresent : public DDrawTest {
protected:
    void SetUp() override {
        DDrawTest::SetUp();
        g_surfaceGone = false;
        const sdltest::HostWindow opened = sdltest::OpenHostWindow("PresentTest");
        m_hwnd = opened.window;
        m_window = opened.sdl;
        ASSERT_NE(m_hwnd, nullptr);
        ASSERT_NE(m_window, nullptr);
        ShowWindow(m_hwnd, SW_SHOWNORMAL);
        Open();
        m_primary = MakePrimary();
        ASSERT_NE(m_primary, nullptr);
        m_picture.assign(size_t(kW) * kH, 0);
    }
    void TearDown() override {
        g_surfaceGone = false;
        DDrawTest::TearDown();
        if (m_hwnd) DestroyWindow(m_hwnd);
        plat::SelectHost(plat::HostKind::Headless);
    }

    // Draws the pattern of `seed` over the area of the primary surface (shown at once, as
    // every write to the primary is) and into the test's own copy of the picture.
    void Draw(const Area& a, int seed) {
        DDSURFACEDESC2 d{};
        d.dwSize = 124;
        ASSERT_EQ(m_primary->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DD_OK);
        for (int y = a.y; y < a.y + a.h; ++y)
            for (int x = a.x; x < a.x + a.w; ++x) {
                const uint16_t p = Colour565(x, y, seed);
                reinterpret_cast<uint16_t*>(static_cast<uint8_t*>(d.lpSurface) + long(y) * d.lPitch)[x] = p;
                m_picture[size_t(y) * kW + x] = p;
            }
        ASSERT_EQ(m_primary->Unlock(nullptr), DD_OK);
    }

    // A new window size: its surface starts with what no one sent, and the host hears of the
    // size as a real window's owner does, through the window's events.
    void Resize(int w, int h) {
        SDL_SetWindowSize(m_window, w, h);
        SDL_Surface* s = SDL_GetWindowSurface(m_window);
        ASSERT_NE(s, nullptr);
        ASSERT_EQ(s->w, w);
        for (int y = 0; y < s->h; ++y) std::fill_n(&Surface(s, 0, y), s->w, kUnsent);
        m_shown.assign(size_t(w) * h, kUnsent);
        m_shownW = w;
        m_shownH = h;
        MSG msg;
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
    }

    static uint32_t& Surface(SDL_Surface* s, int x, int y) {
        return reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(s->pixels) + size_t(y) * size_t(s->pitch))[x];
    }

    // What was sent since last looked at reaches the modelled display. The area sent, in
    // window pixels.
    long TakeSent() {
        SDL_Surface* s = SDL_GetWindowSurface(m_window);
        EXPECT_NE(s, nullptr);
        if (!s) return 0;
        EXPECT_EQ(s->format->format, Uint32(SDL_PIXELFORMAT_RGB888));
        std::vector<SDL_Rect> rects = g_sentRects;
        if (g_sentWhole) rects.push_back(SDL_Rect{0, 0, m_shownW, m_shownH});
        long area = 0;
        for (const SDL_Rect& r : rects) {
            const int x0 = std::max(r.x, 0), y0 = std::max(r.y, 0);
            const int x1 = std::min(r.x + r.w, m_shownW), y1 = std::min(r.y + r.h, m_shownH);
            for (int y = y0; y < y1 && x0 < x1; ++y)
                std::copy_n(&Surface(s, x0, y), x1 - x0, &m_shown[size_t(y) * m_shownW + x0]);
            area += long(r.w) * r.h;
        }
        g_sentRects.clear();
        g_sentWhole = false;
        return area;
    }

    // Every pixel of the modelled display against the picture scaled into `fit` (a window
    // pixel shows the picture pixel at its offset times picture / fit), black outside it.
    // "" or the first pixels that differ.
    std::string Mismatches(const Area& fit) const {
        std::ostringstream out;
        int wrong = 0;
        // The picture's column and row each window column and row shows; -1 in the bars.
        std::vector<int> column(size_t(m_shownW), -1), row(size_t(m_shownH), -1);
        for (int x = fit.x; x < fit.x + fit.w; ++x) column[size_t(x)] = (x - fit.x) * kW / fit.w;
        for (int y = fit.y; y < fit.y + fit.h; ++y) row[size_t(y)] = (y - fit.y) * kH / fit.h;
        for (int y = 0; y < m_shownH; ++y)
            for (int x = 0; x < m_shownW; ++x) {
                const int px = column[size_t(x)], py = row[size_t(y)];
                const uint32_t want = px >= 0 && py >= 0 ? Xrgb(m_picture[size_t(py) * kW + px]) : 0;
                const uint32_t got = m_shown[size_t(y) * m_shownW + x];
                if (got == want) continue;
                if (++wrong <= 5)
                    out << " (" << x << "," << y << ") shows " << std::hex << got << " not " << want << std::dec;
            }
        if (wrong > 0) out << " - " << wrong << " pixels wrong";
        return out.str();
    }

    HWND m_hwnd = nullptr;
    SDL_Window* m_window = nullptr;
    IDirectDrawSurface7* m_primary = nullptr;
    std::vector<uint16_t> m_picture;
    std::vector<uint32_t> m_shown;
    int m_shownW = 0, m_shownH = 0;
};

TEST_F(WindowPresent, EveryChangeReachesTheWindowScaledAtEverySize) {
    struct Size {
        int w, h;
        Area fit;  // where the picture lies in the window
    } sizes[] = {
        // The window opens at 640x480: each size differs from the one before.
        {1280, 960, {0, 0, 1280, 960}},  {640, 480, {0, 0, 640, 480}},    {1300, 960, {10, 0, 1280, 960}},
        {1920, 1080, {240, 0, 1440, 1080}}, {1000, 1000, {0, 125, 1000, 750}}, {800, 600, {0, 0, 800, 600}},
        {1023, 767, {0, 0, 1022, 767}},   {700, 900, {0, 187, 700, 525}},  {961, 721, {0, 0, 961, 720}},
        {320, 240, {0, 0, 320, 240}},
    };
    // Changes: whole bands (one on the host's 16-row tiles, one across them), the four edges,
    // the corners, single pixels on both sides of tile borders, a block over tile corners.
    struct Change {
        const char* what;
        std::vector<Area> areas;
        bool small;  // a few pixels: the host must not send the whole window for it
    } changes[] = {
        {"a band of whole tile rows", {{0, 16, kW, 16}}, false},
        {"a band across tile rows", {{0, 100, kW, 38}}, false},
        {"the left and right edges", {{0, 0, 1, kH}, {kW - 1, 0, 1, kH}}, false},
        {"the top and bottom edges", {{0, 0, kW, 1}, {0, kH - 1, kW, 1}}, false},
        {"the corners", {{0, 0, 1, 1}, {kW - 1, 0, 1, 1}, {0, kH - 1, 1, 1}, {kW - 1, kH - 1, 1, 1}}, true},
        {"pixels at tile borders", {{31, 15, 1, 1}, {32, 16, 1, 1}, {319, 239, 1, 1}, {320, 240, 1, 1}, {607, 463, 1, 1}},
         true},
        {"a block over tile corners", {{30, 14, 37, 35}}, false},
        {"the last column and row", {{kW - 1, 200, 1, 1}, {300, kH - 1, 1, 1}}, true},
    };
    int seed = 0;
    Draw({0, 0, kW, kH}, seed++);
    for (const Size& size : sizes) {
        SCOPED_TRACE(std::to_string(size.w) + "x" + std::to_string(size.h));
        Resize(size.w, size.h);
        TakeSent();
        EXPECT_EQ(Mismatches(size.fit), "") << "after the resize";
        for (const Change& c : changes) {
            for (const Area& a : c.areas) Draw(a, seed);
            ++seed;
            const long sent = TakeSent();
            EXPECT_EQ(Mismatches(size.fit), "") << c.what;
            if (c.small) {
                EXPECT_LT(sent, long(size.w) * size.h / 8) << c.what << ": more than what changed was sent";
            }
        }
        // The whole picture anew.
        Draw({0, 0, kW, kH}, seed++);
        TakeSent();
        EXPECT_EQ(Mismatches(size.fit), "") << "the whole picture";
    }
}

// A draw that finds no window surface shows nothing; the next one that finds it shows the
// whole picture, with the change that could not be shown.
TEST_F(WindowPresent, AChangeMissedWithoutAWindowSurfaceShowsWithTheNextPicture) {
    Draw({0, 0, kW, kH}, 0);
    Resize(800, 600);
    TakeSent();
    const Area fit{0, 0, 800, 600};
    ASSERT_EQ(Mismatches(fit), "");
    g_surfaceGone = true;
    Draw({0, 200, kW, 10}, 1);
    g_surfaceGone = false;
    Draw({5, 5, 1, 1}, 2);
    TakeSent();
    EXPECT_EQ(Mismatches(fit), "");
}

}  // namespace
