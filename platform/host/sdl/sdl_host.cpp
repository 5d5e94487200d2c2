// The real host: one SDL2 window that the user may resize, maximise or make full screen,
// showing the game's 640x480 picture as large as fits with its shape kept, SDL events as
// host events (mouse positions mapped back into the picture), SDL message boxes.
//
// Presenting: a 2D picture needs no 3D pipeline. Without a GPU (Xvfb, Mesa's software GL,
// CI) a GL renderer costs a rasteriser, its thread pool and some 50 MB of libraries to
// copy one picture, so the picture is scaled by the CPU straight into the window's own
// surface (shared memory with the X server) and only the rows that changed are scaled and
// sent. Where GL is done by a GPU (the display offers direct rendering), SDL's accelerated
// renderer scales on the GPU, smooth when the scale is not a whole multiple.
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "debug/box_lines.h"
#include "debug/box_process.h"
#include "host_backend.h"
#include "msg/msg_internal.h"
#include "platform/files.h"
#include "platform/present.h"
#include "platform/win.h"
#include "sdl_box_place.h"
#include "sdl_keys.h"

namespace plat {

namespace audio {
void CloseSdlDevice();
}

namespace {

constexpr const char* kNeedsDisplay =
    "Kelvarin needs a graphical session (X11 or Wayland): start it from the desktop, or set DISPLAY or "
    "WAYLAND_DISPLAY.\n";

// A driver that shows no window is taken only when asked for by name (CI asks for "dummy").
bool UsableVideoDriver(const char* driver) {
    if (driver == nullptr) return false;
    if (std::strcmp(driver, "offscreen") != 0 && std::strcmp(driver, "dummy") != 0) return true;
    const char* wanted = SDL_getenv("SDL_VIDEODRIVER");
    if (wanted == nullptr) wanted = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    return wanted != nullptr && SDL_strcasestr(wanted, driver) != nullptr;
}

// The game's own process; SDL shows its X11 boxes from a child process of its own, which
// inherits the handler below.
pid_t g_gamePid = 0;

// A box's line stands on the terminal without its end while the box is up: the end comes
// with what became of the box.
std::atomic<bool> g_boxLineOpen{false};

// The widest line a box shows, in columns of its font (a wide character takes two): the box
// stays narrower than the game's 640-pixel window it is centred over, so it fits on any
// screen the window fits on.
constexpr int kBoxColumns = 60;

// Once the X server is gone nothing more can be shown and every further call through the
// connection would fail or wait for ever (closing the window included): the program ends
// at once, saying why, and no exit handler touches the display again. A box's process ends
// without a word: the game says it once, when it finds the display gone itself.
int DisplayLost(Display*) {
    if (getpid() == g_gamePid) {
        constexpr char kSaid[] = "\nKelvarin: the connection to the display was lost; the game ends.\n";
        const bool open = g_boxLineOpen.exchange(false);
        ssize_t said = write(STDERR_FILENO, open ? kSaid : kSaid + 1, sizeof kSaid - (open ? 1 : 2));
        (void)said;
    }
    _exit(1);
}

// Ends the game as above when the X display it runs on can no longer be reached (a box that
// could not be shown may have been ended by a lost display).
void EndIfDisplayLost() {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || std::strcmp(driver, "x11") != 0) return;
    Display* d = XOpenDisplay(nullptr);
    if (!d) DisplayLost(nullptr);
    XCloseDisplay(d);
}

// What the session names to show the game on, for the word said when SDL cannot reach it.
std::string NamedDisplay() {
    const char* x11 = SDL_getenv("DISPLAY");
    const char* wayland = SDL_getenv("WAYLAND_DISPLAY");
    const char* driver = SDL_getenv("SDL_VIDEODRIVER");
    const std::string xName = x11 && *x11 ? std::string("the X display \"") + x11 + "\" (DISPLAY)" : "";
    const std::string wName =
        wayland && *wayland ? std::string("the Wayland display \"") + wayland + "\" (WAYLAND_DISPLAY)" : "";
    if (driver) return std::string("SDL's video driver \"") + driver + "\" (SDL_VIDEODRIVER)";
    if (!xName.empty() && !wName.empty()) return xName + " or " + wName;
    if (xName.empty() && wName.empty()) return "a display";
    return xName.empty() ? wName : xName;
}

constexpr int kPictureWidth = 640, kPictureHeight = 480;

class Sdl final : public HostBackend {
public:
    ~Sdl() override {
        CloseWindow();
        if (m_joystickInit) {
            for (SDL_Joystick* j : m_joysticks)
                if (j) SDL_JoystickClose(j);
            SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
        }
        // The program is ending (the game has shut down): the audio device and what SDL
        // started by itself (its D-Bus connection) go too.
        audio::CloseSdlDevice();
        SDL_Quit();
    }

    // SDL's video, started before the first question box and kept until the window closes.
    bool StartVideo() {
        if (m_videoUp) return true;
        // The platform layer turns SIGINT and SIGTERM into WM_DESTROY itself.
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        // The window's surface is the display's own shared memory, not a texture that SDL
        // would otherwise draw through a GL renderer of its own.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        // A full-screen window stays on screen when the game loses the focus.
        SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
        // Without either variable no window system can be reached; asking SDL anyway makes
        // the Wayland library complain on the terminal first.
        const char* x11 = SDL_getenv("DISPLAY");
        const char* wayland = SDL_getenv("WAYLAND_DISPLAY");
        if ((!x11 || !*x11) && (!wayland || !*wayland) && !SDL_getenv("SDL_VIDEODRIVER") &&
            !SDL_GetHint(SDL_HINT_VIDEODRIVER)) {
            std::fputs(kNeedsDisplay, stderr);
            return false;
        }
        // Only the window system the session names is tried: a dead X display is not
        // followed by a Wayland attempt that complains about a session that is not there.
        const std::string named = NamedDisplay();
        const bool chosen = SDL_getenv("SDL_VIDEODRIVER") || SDL_GetHint(SDL_HINT_VIDEODRIVER);
        if (!chosen && (!wayland || !*wayland)) SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
        if (!chosen && (!x11 || !*x11)) SDL_SetHint(SDL_HINT_VIDEODRIVER, "wayland");
        if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
            OutputDebugString((std::string("SDL video start failed: ") + SDL_GetError() + "\n").c_str());
            std::fprintf(stderr, "Kelvarin cannot open %s: %s.\n", named.c_str(), SDL_GetError());
            if (!chosen) SDL_SetHint(SDL_HINT_VIDEODRIVER, nullptr);  // the next try chooses afresh
            return false;
        }
        if (!UsableVideoDriver(SDL_GetCurrentVideoDriver())) {
            OutputDebugString((std::string("SDL found no display and fell back to its \"") +
                               SDL_GetCurrentVideoDriver() + "\" driver, which shows nothing.\n")
                                  .c_str());
            std::fputs(kNeedsDisplay, stderr);
            SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
            return false;
        }
        if (std::strcmp(SDL_GetCurrentVideoDriver(), "x11") == 0) {
            g_gamePid = getpid();
            XSetIOErrorHandler(&DisplayLost);
        }
        m_videoUp = true;
        return true;
    }

    void PollEvents(std::vector<HostEvent>& out) override {
        if (!m_window) return;
        SDL_Event e;
        while (SDL_PollEvent(&e)) Translate(e, out);
    }

    void WaitEvents(int ms) override {
        if (m_window)
            SDL_WaitEventTimeout(nullptr, ms);
        else
            SDL_Delay(static_cast<Uint32>(ms));
    }

    bool OpenWindow(const std::string& title, int width, int height) override {
        if (m_window) return true;
        if (!StartVideo()) return false;
        m_width = width;
        m_height = height;
        // The first window: the largest whole multiple of the picture that fits the screen
        // comfortably.
        int scale = 1;
        SDL_Rect usable;
        if (SDL_GetDisplayUsableBounds(0, &usable) == 0) scale = FirstWindowScale(usable.w, usable.h, width, height);
        m_windowedWidth = width * scale;
        m_windowedHeight = height * scale;
        m_window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, m_windowedWidth,
                                    m_windowedHeight, SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE);
        if (!m_window) {
            std::fprintf(stderr, "SDL window failed: %s\n", SDL_GetError());
            return false;
        }
        SDL_SetWindowMinimumSize(m_window, width / 2, height / 2);
        ReadWindowSystem();
        if (m_gpu) {
            m_renderer = SDL_CreateRenderer(m_window, -1, SDL_RENDERER_ACCELERATED);
            if (!m_renderer) OutputDebugString("SDL: no accelerated renderer; the picture is scaled by the CPU\n");
        }
        OutputDebugString(m_renderer ? "SDL: the picture is scaled by the GPU\n"
                                     : "SDL: the picture is scaled by the CPU into the window's surface\n");
        if (m_fullScreen) EnterFullScreen();
        SDL_StartTextInput();
        return true;
    }

    void CloseWindow() override {
        if (!m_window) return;
        if (m_texture) SDL_DestroyTexture(m_texture);
        if (m_renderer) SDL_DestroyRenderer(m_renderer);
        SDL_DestroyWindow(m_window);
        m_texture = nullptr;
        m_renderer = nullptr;
        m_window = nullptr;
        m_surface = nullptr;
        if (m_videoUp) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        m_videoUp = false;
    }

    void ShowWindow(bool show) override {
        if (!m_window) return;
        if (show) {
            SDL_ShowWindow(m_window);
            SDL_RaiseWindow(m_window);
            Redraw();
        } else {
            SDL_HideWindow(m_window);
        }
    }

    void SetTitle(const std::string& title) override {
        if (m_window) SDL_SetWindowTitle(m_window, title.c_str());
    }

    void SetCursorVisible(bool visible) override { SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE); }

    void WarpMouse(int x, int y) override {
        if (!m_window) return;
        int wx = x, wy = y;
        PictureToWindow(Fit(), kPictureWidth, kPictureHeight, x, y, &wx, &wy);
        SDL_WarpMouseInWindow(m_window, wx, wy);
    }

    int MessageBox(const std::string& caption, const std::string& text, UINT type) override;

    void ShowFrame(const uint32_t* xrgb, int width, int height, const FrameRect* changed, int count) override {
        if (!m_window || !xrgb || width <= 0 || height <= 0) return;
        m_changed.clear();
        if (width != m_frameWidth || height != m_frameHeight) {
            m_frame.assign(size_t(width) * height, 0);
            m_frameWidth = width;
            m_frameHeight = height;
            m_layoutChanged = true;
        }
        if (m_layoutChanged) {
            m_changed.push_back(FrameRect{0, 0, width, height});
        } else {
            for (int i = 0; i < count; ++i) {
                FrameRect r = changed[i];
                const int x1 = std::min(r.x + r.w, width), y1 = std::min(r.y + r.h, height);
                r.x = std::max(r.x, 0);
                r.y = std::max(r.y, 0);
                r.w = x1 - r.x;
                r.h = y1 - r.y;
                if (r.w > 0 && r.h > 0) m_changed.push_back(r);
            }
        }
        for (const FrameRect& r : m_changed)
            for (int y = r.y; y < r.y + r.h; ++y)
                std::memcpy(&m_frame[size_t(y) * width + r.x], xrgb + size_t(y) * width + r.x, size_t(r.w) * 4);
        Draw();
    }

    void SetFullScreen(bool on) override {
        if (on == m_fullScreen) return;
        m_fullScreen = on;
        if (!m_window) return;
        if (on)
            EnterFullScreen();
        else
            LeaveFullScreen();
        Redraw();
    }

    int JoystickCount() override {
        if (!StartJoysticks()) return 0;
        SDL_JoystickUpdate();
        return SDL_NumJoysticks();
    }

    bool ReadJoystick(int index, HostJoystick* out) override {
        if (!StartJoysticks()) return false;
        SDL_JoystickUpdate();
        if (index < 0 || index >= SDL_NumJoysticks()) return false;
        if (static_cast<int>(m_joysticks.size()) <= index) m_joysticks.resize(index + 1, nullptr);
        SDL_Joystick*& j = m_joysticks[index];
        if (j && (!SDL_JoystickGetAttached(j) || SDL_JoystickInstanceID(j) != SDL_JoystickGetDeviceInstanceID(index))) {
            SDL_JoystickClose(j);
            j = nullptr;
        }
        if (!j) j = SDL_JoystickOpen(index);
        if (!j) return false;
        *out = HostJoystick{};
        const char* name = SDL_JoystickName(j);
        out->name = name ? name : "Joystick";
        int axes = std::min(SDL_JoystickNumAxes(j), 8);
        for (int a = 0; a < axes; ++a) out->axes[a] = SDL_JoystickGetAxis(j, a);
        int buttons = std::min(SDL_JoystickNumButtons(j), 128);
        for (int b = 0; b < buttons; ++b) out->buttons[b] = SDL_JoystickGetButton(j, b) != 0;
        int hats = std::min(SDL_JoystickNumHats(j), 4);
        for (int h = 0; h < hats; ++h) out->hats[h] = HatAngle(SDL_JoystickGetHat(j, h));
        return true;
    }

private:
    bool StartJoysticks() {
        if (!m_joystickInit) m_joystickInit = SDL_InitSubSystem(SDL_INIT_JOYSTICK) == 0;
        return m_joystickInit;
    }

    static int HatAngle(Uint8 hat) {
        switch (hat) {
            case SDL_HAT_UP: return 0;
            case SDL_HAT_RIGHTUP: return 4500;
            case SDL_HAT_RIGHT: return 9000;
            case SDL_HAT_RIGHTDOWN: return 13500;
            case SDL_HAT_DOWN: return 18000;
            case SDL_HAT_LEFTDOWN: return 22500;
            case SDL_HAT_LEFT: return 27000;
            case SDL_HAT_LEFTUP: return 31500;
            default: return -1;
        }
    }

    // What the window system offers: a window manager (which makes a window full screen
    // when asked) and GL done by a GPU. On X11 a GPU shows as direct rendering (DRI3 or
    // DRI2) on the display; Xvfb and remote displays have neither, and Mesa then draws in
    // software. Mesa's own switch to software (LIBGL_ALWAYS_SOFTWARE) counts as no GPU.
    void ReadWindowSystem() {
        m_windowManager = true;
        m_gpu = false;
        const char* soft = SDL_getenv("LIBGL_ALWAYS_SOFTWARE");
        const bool forcedSoftware = soft && *soft && std::strcmp(soft, "0") != 0;
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        if (!SDL_GetWindowWMInfo(m_window, &info)) return;
        if (info.subsystem == SDL_SYSWM_X11) {
            Display* d = info.info.x11.display;
            char name[32];
            std::snprintf(name, sizeof name, "WM_S%d", DefaultScreen(d));
            m_windowManager = XGetSelectionOwner(d, XInternAtom(d, name, False)) != None;
            int opcode = 0, event = 0, error = 0;
            m_gpu = !forcedSoftware && (XQueryExtension(d, "DRI3", &opcode, &event, &error) ||
                                        XQueryExtension(d, "DRI2", &opcode, &event, &error));
        } else if (info.subsystem == SDL_SYSWM_WAYLAND) {
            m_gpu = !forcedSoftware && access("/dev/dri/renderD128", R_OK | W_OK) == 0;
        }
    }

    // Full screen: the desktop's full screen where a window manager carries it out; where
    // none runs, nobody would resize the window, so it is made borderless and laid over the
    // whole screen here.
    void EnterFullScreen() {
        const int display = std::max(0, SDL_GetWindowDisplayIndex(m_window));
        // Leaving full screen gives the window back as the player had it.
        SDL_GetWindowSize(m_window, &m_windowedWidth, &m_windowedHeight);
        SDL_GetWindowPosition(m_window, &m_windowedX, &m_windowedY);
        m_windowedMaximised = (SDL_GetWindowFlags(m_window) & SDL_WINDOW_MAXIMIZED) != 0;
        if (m_windowManager) {
            SDL_SetWindowFullscreen(m_window, SDL_WINDOW_FULLSCREEN_DESKTOP);
        } else {
            SDL_Rect bounds;
            if (SDL_GetDisplayBounds(display, &bounds) != 0) return;
            SDL_SetWindowBordered(m_window, SDL_FALSE);
            SDL_SetWindowPosition(m_window, bounds.x, bounds.y);
            SDL_SetWindowSize(m_window, bounds.w, bounds.h);
        }
        m_layoutChanged = true;
    }

    void LeaveFullScreen() {
        if (m_windowManager) {
            SDL_SetWindowFullscreen(m_window, 0);
        } else {
            SDL_SetWindowBordered(m_window, SDL_TRUE);
        }
        SDL_SetWindowSize(m_window, m_windowedWidth, m_windowedHeight);
        SDL_SetWindowPosition(m_window, m_windowedX, m_windowedY);
        if (m_windowedMaximised) SDL_MaximizeWindow(m_window);
        m_layoutChanged = true;
    }

    PictureRect Fit() const {
        if (!m_window) return {};
        int w = 0, h = 0;
        if (m_renderer)
            SDL_GetRendererOutputSize(m_renderer, &w, &h);
        else
            SDL_GetWindowSize(m_window, &w, &h);
        return FitPicture(w, h, kPictureWidth, kPictureHeight);
    }

    void Redraw() {
        m_layoutChanged = true;
        Draw();
    }

    void Draw() {
        if (m_frame.empty()) return;
        if (m_layoutChanged) {
            m_changed.clear();
            m_changed.push_back(FrameRect{0, 0, m_frameWidth, m_frameHeight});
        }
        const bool shown = m_renderer ? DrawByGpu() : DrawBySurface();
        // What could not be shown is not lost: the next picture that can be shown goes out
        // whole, with the changes of every picture missed before it.
        if (!shown) m_layoutChanged = true;
        m_changed.clear();
    }

    bool DrawByGpu() {
        if (!m_texture || m_texWidth != m_frameWidth || m_texHeight != m_frameHeight) {
            if (m_texture) SDL_DestroyTexture(m_texture);
            m_texture = SDL_CreateTexture(m_renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, m_frameWidth,
                                          m_frameHeight);
            if (!m_texture) return false;
            m_texWidth = m_frameWidth;
            m_texHeight = m_frameHeight;
            m_changed.assign(1, FrameRect{0, 0, m_frameWidth, m_frameHeight});
        }
        for (const FrameRect& r : m_changed) {
            SDL_Rect area{r.x, r.y, r.w, r.h};
            SDL_UpdateTexture(m_texture, &area, &m_frame[size_t(r.y) * m_frameWidth + r.x], m_frameWidth * 4);
        }
        const PictureRect fit = Fit();
        SDL_SetTextureScaleMode(m_texture, fit.sharp ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
        SDL_SetRenderDrawColor(m_renderer, 0, 0, 0, 255);
        SDL_RenderClear(m_renderer);
        SDL_Rect dst{fit.x, fit.y, fit.w, fit.h};
        SDL_RenderCopy(m_renderer, m_texture, nullptr, &dst);
        SDL_RenderPresent(m_renderer);
        m_layoutChanged = false;
        return true;
    }

    // The changed rectangles of the picture, scaled nearest-neighbour into the window's
    // surface, and only those parts of the window sent to the display. After a change of
    // the window's size the bars are cleared and the whole picture is drawn.
    bool DrawBySurface() {
        SDL_Surface* s = SDL_GetWindowSurface(m_window);
        if (!s) return false;
        if (s != m_surface || s->w != m_surfaceWidth || s->h != m_surfaceHeight) {
            m_surface = s;
            m_surfaceWidth = s->w;
            m_surfaceHeight = s->h;
            m_layoutChanged = true;
        }
        const PictureRect fit = FitPicture(s->w, s->h, m_frameWidth, m_frameHeight);
        if (fit.w <= 0 || fit.h <= 0) return false;
        if (m_layoutChanged || fit.x != m_fit.x || fit.y != m_fit.y || fit.w != m_fit.w || fit.h != m_fit.h) {
            m_fit = fit;
            m_columns.resize(size_t(fit.w));
            for (int x = 0; x < fit.w; ++x) m_columns[size_t(x)] = int(int64_t(x) * m_frameWidth / fit.w);
            SDL_FillRect(s, nullptr, SDL_MapRGB(s->format, 0, 0, 0));
            m_layoutChanged = true;
            m_changed.assign(1, FrameRect{0, 0, m_frameWidth, m_frameHeight});
        }
        const bool direct = s->format->BytesPerPixel == 4 && s->format->Rmask == 0xFF0000 &&
                            s->format->Gmask == 0xFF00 && s->format->Bmask == 0xFF;
        if (!direct) {
            // Another pixel layout: SDL converts (the whole picture, rarely met).
            SDL_Surface* src = SDL_CreateRGBSurfaceWithFormatFrom(m_frame.data(), m_frameWidth, m_frameHeight, 32,
                                                                  m_frameWidth * 4, SDL_PIXELFORMAT_RGB888);
            if (!src) return false;
            SDL_Rect dst{fit.x, fit.y, fit.w, fit.h};
            SDL_BlitScaled(src, nullptr, s, &dst);
            SDL_FreeSurface(src);
            SDL_UpdateWindowSurface(m_window);
            m_layoutChanged = false;
            return true;
        }
        // A window pixel shows the picture pixel (x * picture / window): the window's
        // columns and rows for a picture range are those whose source lies in it.
        auto first = [](int v, int from, int to) { return int((int64_t(v) * to + from - 1) / from); };
        std::vector<SDL_Rect>& rects = m_windowRects;
        rects.clear();
        if (SDL_MUSTLOCK(s)) SDL_LockSurface(s);
        for (const FrameRect& r : m_changed) {
            SDL_Rect d;
            d.x = first(r.x, m_frameWidth, fit.w);
            d.y = first(r.y, m_frameHeight, fit.h);
            d.w = first(r.x + r.w, m_frameWidth, fit.w) - d.x;
            d.h = first(r.y + r.h, m_frameHeight, fit.h) - d.y;
            if (d.w <= 0 || d.h <= 0) continue;
            Scale(static_cast<uint8_t*>(s->pixels), s->pitch, fit, d);
            d.x += fit.x;
            d.y += fit.y;
            rects.push_back(d);
        }
        if (SDL_MUSTLOCK(s)) SDL_UnlockSurface(s);
        if (m_layoutChanged)
            SDL_UpdateWindowSurface(m_window);
        else if (!rects.empty())
            SDL_UpdateWindowSurfaceRects(m_window, rects.data(), int(rects.size()));
        m_layoutChanged = false;
        return true;
    }

    // Window area `d` (relative to the picture's place) from the picture, nearest-neighbour.
    void Scale(uint8_t* pixels, int pitch, const PictureRect& fit, const SDL_Rect& d) {
        const int k = fit.w / m_frameWidth;
        int lastSource = -1;
        const uint32_t* lastOut = nullptr;
        for (int y = d.y; y < d.y + d.h; ++y) {
            const int sy = int(int64_t(y) * m_frameHeight / fit.h);
            auto* out = reinterpret_cast<uint32_t*>(pixels + size_t(fit.y + y) * size_t(pitch)) + fit.x + d.x;
            if (sy == lastSource) {
                std::memcpy(out, lastOut, size_t(d.w) * 4);
                continue;
            }
            const uint32_t* in = &m_frame[size_t(sy) * m_frameWidth];
            if (fit.sharp && k == 1) {
                std::memcpy(out, in + d.x, size_t(d.w) * 4);
            } else if (fit.sharp && k == 2 && d.x % 2 == 0 && d.w % 2 == 0) {
                const uint32_t* from = in + d.x / 2;
                for (int x = 0; x < d.w / 2; ++x) out[2 * x] = out[2 * x + 1] = from[x];
            } else {
                const int* columns = &m_columns[size_t(d.x)];
                for (int x = 0; x < d.w; ++x) out[x] = in[columns[x]];
            }
            lastSource = sy;
            lastOut = out;
        }
    }

    void MapMouse(int wx, int wy, int* px, int* py) const {
        WindowToPicture(Fit(), kPictureWidth, kPictureHeight, wx, wy, px, py);
    }

    void Translate(const SDL_Event& e, std::vector<HostEvent>& out) {
        switch (e.type) {
            case SDL_KEYDOWN:
            case SDL_KEYUP: {
                HostEvent h{e.type == SDL_KEYDOWN ? HostEvent::Kind::KeyDown : HostEvent::Kind::KeyUp};
                h.vk = sdl::VirtualKey(e.key.keysym, &h.sideVk);
                h.scan = sdl::ScanCode(e.key.keysym.scancode);
                h.repeat = e.key.repeat != 0;
                if (h.vk || h.scan) out.push_back(std::move(h));
                break;
            }
            case SDL_TEXTINPUT: {
                HostEvent h{HostEvent::Kind::Text};
                h.text = e.text.text;
                out.push_back(std::move(h));
                break;
            }
            case SDL_MOUSEMOTION: {
                HostEvent h{HostEvent::Kind::MouseMove};
                MapMouse(e.motion.x, e.motion.y, &h.x, &h.y);
                out.push_back(std::move(h));
                break;
            }
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP: {
                int button = e.button.button == SDL_BUTTON_LEFT    ? 0
                             : e.button.button == SDL_BUTTON_RIGHT ? 1
                             : e.button.button == SDL_BUTTON_MIDDLE ? 2
                                                                    : -1;
                if (button < 0) break;
                HostEvent h{HostEvent::Kind::MouseButton};
                h.button = button;
                h.down = e.type == SDL_MOUSEBUTTONDOWN;
                MapMouse(e.button.x, e.button.y, &h.x, &h.y);
                out.push_back(std::move(h));
                break;
            }
            case SDL_MOUSEWHEEL: {
                HostEvent h{HostEvent::Kind::MouseWheel};
                h.delta = e.wheel.y * 120;
                out.push_back(std::move(h));
                break;
            }
            case SDL_WINDOWEVENT:
                switch (e.window.event) {
                    case SDL_WINDOWEVENT_FOCUS_GAINED:
                    case SDL_WINDOWEVENT_FOCUS_LOST: {
                        HostEvent h{HostEvent::Kind::Activate};
                        h.active = e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED;
                        out.push_back(std::move(h));
                        break;
                    }
                    case SDL_WINDOWEVENT_CLOSE: out.push_back(HostEvent{HostEvent::Kind::Close}); break;
                    case SDL_WINDOWEVENT_ENTER: out.push_back(HostEvent{HostEvent::Kind::MouseEnter}); break;
                    case SDL_WINDOWEVENT_EXPOSED:
                    case SDL_WINDOWEVENT_SIZE_CHANGED: Redraw(); break;
                    default: break;
                }
                break;
            default: break;  // SDL_QUIT follows the window's close event: nothing more to say
        }
    }

    SDL_Window* m_window = nullptr;
    SDL_Renderer* m_renderer = nullptr;
    SDL_Texture* m_texture = nullptr;
    int m_texWidth = 0, m_texHeight = 0;
    // The picture last shown, kept to redraw the window after a resize or an expose.
    std::vector<uint32_t> m_frame;
    int m_frameWidth = 0, m_frameHeight = 0;
    // The window's surface as last drawn on, and where the picture lies in it.
    SDL_Surface* m_surface = nullptr;
    int m_surfaceWidth = 0, m_surfaceHeight = 0;
    PictureRect m_fit;
    std::vector<int> m_columns;  // for each window column of the picture, its source column
    std::vector<FrameRect> m_changed;      // what changed since the window was last drawn
    std::vector<SDL_Rect> m_windowRects;  // the same in the window
    bool m_layoutChanged = true;
    int m_width = kPictureWidth, m_height = kPictureHeight;
    // The window's place and size when it was last windowed.
    int m_windowedWidth = kPictureWidth, m_windowedHeight = kPictureHeight;
    int m_windowedX = SDL_WINDOWPOS_CENTERED, m_windowedY = SDL_WINDOWPOS_CENTERED;
    bool m_windowedMaximised = false;
    bool m_fullScreen = false;
    bool m_windowManager = true;
    bool m_gpu = false;
    bool m_videoUp = false;
    bool m_joystickInit = false;
    std::vector<SDL_Joystick*> m_joysticks;
};

int Sdl::MessageBox(const std::string& caption, const std::string& text, UINT type) {
    std::string capUtf8 = GbkToUtf8(caption.c_str(), caption.size());
    std::string textUtf8 = GbkToUtf8(text.c_str(), text.size());

    struct Button {
        int id;
        const char* label;
    };
    std::vector<Button> buttons;
    switch (type & 0xF) {
        case MB_OKCANCEL: buttons = {{IDOK, "OK"}, {IDCANCEL, "Cancel"}}; break;
        case MB_ABORTRETRYIGNORE: buttons = {{IDABORT, "Abort"}, {IDRETRY, "Retry"}, {IDIGNORE, "Ignore"}}; break;
        case MB_YESNOCANCEL: buttons = {{IDYES, "Yes"}, {IDNO, "No"}, {IDCANCEL, "Cancel"}}; break;
        case MB_YESNO: buttons = {{IDYES, "Yes"}, {IDNO, "No"}}; break;
        case MB_RETRYCANCEL: buttons = {{IDRETRY, "Retry"}, {IDCANCEL, "Cancel"}}; break;
        default: buttons = {{IDOK, "OK"}}; break;
    }
    int fallback = DefaultBoxAnswer(type);
    // Every box but a question is also said on the terminal, once and on one line: the debug
    // lines go to their log, so this is where a user finds what went wrong. A box shown on a
    // display is said as it shows (a box still up when the game is killed has been said),
    // and its line ends when the box is gone: with the answer taken for the user when the box
    // could not be shown.
    const bool question = (type & 0xF0) == MB_ICONQUESTION;
    const std::string line = BoxTerminalLine(capUtf8, textUtf8);

    // Without a display (the dummy video driver of CI) nobody could answer: say what the
    // box asked and go on with the answer a careful user would give.
    const char* driver = SDL_GetCurrentVideoDriver();
    const char* wanted = SDL_getenv("SDL_VIDEODRIVER");
    bool dummy = (driver && std::strcmp(driver, "dummy") == 0) || (wanted && std::strcmp(wanted, "dummy") == 0);
    // A program asked to end by a signal shows no more boxes and says no more about them:
    // it is on its way out, and nobody is waiting for the answer.
    if (msg::SignalPending()) {
        if (!question) std::fprintf(stderr, "%s\n", line.c_str());
        return fallback;
    }
    if (dummy) {
        std::fprintf(stderr, "%s  (no one to answer: %d)\n", line.c_str(), fallback);
        return fallback;
    }
    if (!question) {
        std::fputs(line.c_str(), stderr);
        std::fflush(stderr);
        g_boxLineOpen = true;
    }
    // The box's line ended with `tail`, or said whole with it when it was not said yet.
    auto endLine = [&](const std::string& tail) {
        const bool open = g_boxLineOpen.exchange(false);
        std::fprintf(stderr, "%s%s\n", open ? "" : line.c_str(), tail.c_str());
    };
    std::vector<SDL_MessageBoxButtonData> data;
    for (const auto& b : buttons) {
        SDL_MessageBoxButtonData d{};
        d.buttonid = b.id;
        d.text = b.label;
        if (b.id == buttons.front().id) d.flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
        if (b.id == fallback) d.flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
        data.push_back(d);
    }
    SDL_MessageBoxData box{};
    box.flags = (type & 0xF0) == MB_ICONHAND          ? SDL_MESSAGEBOX_ERROR
                : (type & 0xF0) == MB_ICONEXCLAMATION ? SDL_MESSAGEBOX_WARNING
                                                      : SDL_MESSAGEBOX_INFORMATION;
    box.window = m_window;
    box.title = capUtf8.c_str();
    const std::string lines = box::BreakLongLines(textUtf8, kBoxColumns);
    box.message = lines.c_str();
    box.numbuttons = static_cast<int>(data.size());
    box.buttons = data.data();
    int pressed = -1;
    int shown;
    {
        // SDL's X11 box draws in the user's locale; in a non-UTF-8 one the text is blank.
        ScopedUtf8Locale utf8;
        BoxPlacer place(m_window);
        box::BeginShow();
        shown = SDL_ShowMessageBox(&box, &pressed);
        box::EndShow();
    }
    if ((shown == 0 && pressed >= 0) || msg::SignalPending()) {
        // Answered, or taken away by a signal as the game ends: a question is not said.
        if (!question) endLine("");
        return shown == 0 && pressed >= 0 ? pressed : fallback;
    }
    EndIfDisplayLost();
    endLine("  (no one to answer: " + std::to_string(fallback) + ")");
    return fallback;
}

Sdl g_sdl;

}  // namespace

HostBackend& SdlHost() { return g_sdl; }

bool SdlHasDisplay() { return g_sdl.StartVideo(); }

}  // namespace plat
