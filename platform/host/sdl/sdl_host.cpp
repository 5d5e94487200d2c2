// The real host: one SDL2 window with a renderer that shows the game's 640x480 picture
// scaled nearest-neighbour and letterboxed (SDL's logical size does both, and maps mouse
// positions back into the picture), SDL events as host events, SDL message boxes.
#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "host_backend.h"
#include "platform/files.h"
#include "platform/win.h"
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
        // The platform layer turns SIGINT and SIGTERM into WM_DESTROY itself.
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
        if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
            std::fprintf(stderr, "SDL video start failed: %s\n", SDL_GetError());
            std::fputs(kNeedsDisplay, stderr);
            return false;
        }
        if (!UsableVideoDriver(SDL_GetCurrentVideoDriver())) {
            std::fprintf(stderr, "SDL found no display and fell back to its \"%s\" driver, which shows nothing.\n",
                         SDL_GetCurrentVideoDriver());
            std::fputs(kNeedsDisplay, stderr);
            SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
            return false;
        }
        m_width = width;
        m_height = height;
        m_window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                    SDL_WINDOW_HIDDEN | (m_fullScreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0));
        if (!m_window) {
            std::fprintf(stderr, "SDL window failed: %s\n", SDL_GetError());
            SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
            return false;
        }
        m_renderer = SDL_CreateRenderer(m_window, -1, 0);
        if (!m_renderer) m_renderer = SDL_CreateRenderer(m_window, -1, SDL_RENDERER_SOFTWARE);
        if (m_renderer) SDL_RenderSetLogicalSize(m_renderer, width, height);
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
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    }

    void ShowWindow(bool show) override {
        if (!m_window) return;
        if (show) {
            SDL_ShowWindow(m_window);
            SDL_RaiseWindow(m_window);
            Present();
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
        if (m_renderer) SDL_RenderLogicalToWindow(m_renderer, static_cast<float>(x), static_cast<float>(y), &wx, &wy);
        SDL_WarpMouseInWindow(m_window, wx, wy);
    }

    int MessageBox(const std::string& caption, const std::string& text, UINT type) override;

    void ShowFrame(const uint32_t* xrgb, int width, int height) override {
        if (!m_renderer || !xrgb || width <= 0 || height <= 0) return;
        if (!m_texture || width != m_texWidth || height != m_texHeight) {
            if (m_texture) SDL_DestroyTexture(m_texture);
            m_texture = SDL_CreateTexture(m_renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, width, height);
            if (!m_texture) return;
            m_texWidth = width;
            m_texHeight = height;
            SDL_RenderSetLogicalSize(m_renderer, width, height);
        }
        SDL_UpdateTexture(m_texture, nullptr, xrgb, width * 4);
        Present();
    }

    void SetFullScreen(bool on) override {
        m_fullScreen = on;
        if (!m_window) return;
        SDL_SetWindowFullscreen(m_window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
        if (!on) SDL_SetWindowSize(m_window, m_width, m_height);
        Present();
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

    void Present() {
        if (!m_renderer) return;
        SDL_SetRenderDrawColor(m_renderer, 0, 0, 0, 255);
        SDL_RenderClear(m_renderer);
        if (m_texture) SDL_RenderCopy(m_renderer, m_texture, nullptr, nullptr);
        SDL_RenderPresent(m_renderer);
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
                h.x = e.motion.x;
                h.y = e.motion.y;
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
                h.x = e.button.x;
                h.y = e.button.y;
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
                    case SDL_WINDOWEVENT_SIZE_CHANGED: Present(); break;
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
    int m_width = 640, m_height = 480;
    bool m_fullScreen = false;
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
    // Every box is also said on the terminal: the debug lines go to their log, so this is
    // where a user finds what went wrong.
    std::fprintf(stderr, "[%s] %s\n", capUtf8.c_str(), textUtf8.c_str());

    // Without a display (the dummy video driver of CI) nobody could answer: say what the
    // box asked and go on with the answer a careful user would give.
    const char* driver = SDL_GetCurrentVideoDriver();
    const char* wanted = SDL_getenv("SDL_VIDEODRIVER");
    bool dummy = (driver && std::strcmp(driver, "dummy") == 0) || (wanted && std::strcmp(wanted, "dummy") == 0);
    if (!dummy) {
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
        box.message = textUtf8.c_str();
        box.numbuttons = static_cast<int>(data.size());
        box.buttons = data.data();
        int pressed = -1;
        // SDL's X11 box draws in the user's locale; in a non-UTF-8 one the text is blank.
        ScopedUtf8Locale utf8;
        if (SDL_ShowMessageBox(&box, &pressed) == 0 && pressed >= 0) return pressed;
    }
    std::fprintf(stderr, "  (no one to answer: %d)\n", fallback);
    return fallback;
}

Sdl g_sdl;

}  // namespace

HostBackend& SdlHost() { return g_sdl; }

}  // namespace plat
