// Input devices and the key map. CInput keeps the DirectInput devices (keyboard, mouse,
// joysticks) and reads the open ones; CInputMgr, the class of g_Input, opens the device
// the key map chooses and answers whether one of the seven key slots is held on it.
//
// Key slots: 0 Left, 1 Right, 2 Up, 3 Down, 4 OK (Enter), 5 Cancel (Esc), 6 Space.
//
// The main loop calls g_Input.Update() once per frame before the frame's update; the key
// test reads what that call copied.
#pragma once

#include "platform/dinput.h"
#include "platform/win.h"

enum {
    KEYSLOT_LEFT = 0,
    KEYSLOT_RIGHT,
    KEYSLOT_UP,
    KEYSLOT_DOWN,
    KEYSLOT_OK,
    KEYSLOT_CANCEL,
    KEYSLOT_SPACE,
    KEYSLOT_COUNT
};

// Device kinds of the key map and of CInputMgr.
enum { INPUT_KEYBOARD = 0, INPUT_MOUSE = 1, INPUT_JOYSTICK = 2 };

// The mouse as read from its buffered data: movement sums and button flags (1 down).
struct INPUT_MouseState {
    LONG lX, lY, lZ;
    LONG lButtons[8];
};
static_assert(sizeof(INPUT_MouseState) == 44);

// Directions and buttons decoded from a joystick or the mouse: 0 left, 1 right, 2 up,
// 3 down, 4..15 buttons 0..11; 1 = held.
struct CKeyState {
    int nKey[16];
};

// The key map KeyConfig.cfg: 60 bytes, fifteen little-endian signed 32-bit integers
// (seven scan codes, seven joystick values, the device choice).
class CKeyConfig {
public:
    enum { DEVICE_KEYBOARD = 11, DEVICE_MOUSE = 21, DEVICE_JOYSTICK = 31 };

    CKeyConfig() { Reset(); }

    // 1 when the whole map was read. A missing or short file changes nothing.
    int Load(const char* file);
    int Save(const char* file) const;

    // The slot takes the value; another slot of the kind holding it becomes unbound (-1).
    // Kinds: INPUT_KEYBOARD (scan codes) and INPUT_JOYSTICK (joystick values).
    void Assign(int slot, int value, int kind);
    int Find(int value, int kind) const;
    int Get(int slot, int kind) const;
    int GetDevice() const { return m_nDevice; }

    void SetDefaultKeys();
    void SetDefaultButtons();
    void Reset();

private:
    int* Values(int kind);
    const int* Values(int kind) const;

    int m_nDevice;
    int m_nKeys[KEYSLOT_COUNT];
    int m_nButtons[KEYSLOT_COUNT];
};

class CInput {
public:
    enum { MAX_DEVICES = 16 };

    CInput();
    CInput(const CInput&) = delete;
    CInput& operator=(const CInput&) = delete;

    virtual BOOL EnumDevices();
    virtual void DecodeDeviceState(int index);  // read a mouse
    virtual void ReadDevice(int index);         // read a joystick
    virtual int OnDeviceFound(LPCDIDEVICEINSTANCE record);
    virtual ~CInput();
    virtual bool UpdateDevices();

    // 1 with DirectInput ready and the devices listed; 0 when DirectInput failed.
    int Init(HINSTANCE hInst, HWND hWnd);
    bool InitDI(HINSTANCE hInst, HWND hWnd);
    BOOL AddDevice(LPCDIDEVICEINSTANCE record);

    int CreateDevice(int index, DWORD flags);
    int CreateInputDevice(LPDIRECTINPUTDEVICE7* slot, LPCDIDEVICEINSTANCE record, LPCDIDATAFORMAT format,
                          DWORD flags);
    void OpenDevice(int index);
    void SelectKeyboard();
    void SelectMouse();
    void SelectJoystick(int n);

    // The state of the current device after reading every open one; null when it is not open.
    void* GetCurrentState();
    int CopyDeviceState(int index, void* out);
    BYTE GetCurrentType() const;
    LPCDIDEVICEINSTANCE GetDeviceList() const { return m_Devices; }
    int GetJoystickCount() const { return m_nJoystickCount; }
    const char* GetJoystickInfo(int n) const;
    void RunControlPanel();

    int GetDeviceCount() const { return m_nDeviceCount; }
    bool IsOpen(int index) const { return index >= 0 && index < MAX_DEVICES && m_pDevice[index] != nullptr; }
    int GetCurrentDevice() const { return m_nCurrent; }

protected:
    // Lets DirectInput and every device go and forgets the device list.
    void ReleaseDevices();
    // Reads one state, re-acquiring a lost device once; false when nothing was read.
    bool ReadState(int index, DWORD size, void* out);

    int m_nDeviceCount;
    HWND m_hWnd;
    LPDIRECTINPUT7 m_pDI;
    DIDEVICEINSTANCE m_Devices[MAX_DEVICES];
    LPDIRECTINPUTDEVICE7 m_pDevice[MAX_DEVICES];
    DIJOYSTATE2 m_JoyState[MAX_DEVICES];
    BYTE m_KeyboardState[256];
    INPUT_MouseState m_MouseState;
    HRESULT m_hResult;
    int m_nCurrent;
    int m_nKeyboard;
    int m_nMouse;
    int m_nFirstJoystick;
    int m_nJoystickCount;
    HANDLE m_hMouseEvent[MAX_DEVICES];
};

// The object whose enumeration callback is running (set by the constructor).
extern CInput* g_pInput;

class CInputMgr : public CInput {
public:
    CInputMgr();
    ~CInputMgr() override;

    CInput* GetInput() { return this; }

    // Opens the device the key map chooses: keyboard, mouse or joystick (choice - 31).
    void SelectDevice();
    // The per-frame read of the current device.
    void Update();
    // 1 when the key slot is held on the current device.
    int IsKeyDown(int slot) const;
    // Until the next Update no keyboard key reads as held: the keyboard is not the game's now.
    void HideKeyboard();

    CKeyConfig& GetKeyConfig() { return m_Config; }
    int GetDeviceKind() const { return m_nKind; }

private:
    static void Decode(const DIJOYSTATE2& joy, CKeyState* out);

    CKeyState m_KeyState;
    CKeyConfig m_Config;
    BYTE m_KeyboardCopy[256];
    INPUT_MouseState m_MouseCopy;
    DIJOYSTATE2 m_JoyCopy;
    CKeyState m_JoyKeys;
    int m_nKind;
};

extern CInputMgr g_Input;
