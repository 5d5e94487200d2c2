/*
 * Turns DirectInput keyboards, mice and joysticks into answers about the game's key slots.
 * CInput::Init lists the attached devices, the Select methods open one and make it current, and
 * asking for the current state first refreshes the open devices. CInputMgr::Update copies that
 * state, and IsKeyDown looks a slot up in the copy through the CKeyConfig map, so its answers are
 * as fresh as the last Update. Init has to come before a selection, because the device indexes are
 * unknown until then.
 */
#include "core/input.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/files.h"
#include "tools/debugapi.h"

CInput* g_pInput = nullptr;

// ---------------------------------------------------------------- key map

namespace {

// Indexed by slot: left, right, up, down, return, escape, space.
const int kDefaultKeys[KEYSLOT_COUNT] = {DIK_LEFT, DIK_RIGHT, DIK_UP, DIK_DOWN, DIK_RETURN, DIK_ESCAPE, DIK_SPACE};
// These are indexes into the decoded joystick keys, not raw button numbers: 0 to 3 are the stick
// directions and 4 is the joystick's button 0.
const int kDefaultButtons[KEYSLOT_COUNT] = {0, 1, 2, 3, 4, 5, 6};
// Seven keys, seven buttons and the device number at 4 bytes each: 28 + 28 + 4 = 60.
constexpr size_t kKeyConfigSize = 60;

// The lowest byte comes first whatever the machine's own order: 01 02 00 00 gives 513, and four FF
// bytes give -1, an unbound slot. Shifting unsigned values keeps the top byte from overflowing a
// signed int.
int32_t ReadLE32(const unsigned char* p) {
    return static_cast<int32_t>(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}

void WriteLE32(unsigned char* p, int32_t v) {
    uint32_t u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(u >> (8 * i));
}

}  // namespace

// The mouse has no map, so its kind gives null and the callers test for that.
int* CKeyConfig::Values(int kind) {
    return kind == INPUT_KEYBOARD ? m_nKeys : kind == INPUT_JOYSTICK ? m_nButtons : nullptr;
}

const int* CKeyConfig::Values(int kind) const { return const_cast<CKeyConfig*>(this)->Values(kind); }

int CKeyConfig::Load(const char* file) {
    FILE* fp = plat::OpenFile(file, "rb");
    if (fp == nullptr) return 0;
    unsigned char bytes[kKeyConfigSize];
    size_t got = std::fread(bytes, 1, sizeof bytes, fp);
    std::fclose(fp);
    // A cut file would bind its missing slots to whatever came last: keep the map as it was.
    if (got != sizeof bytes) {
        char text[512];
        std::snprintf(text, sizeof text, "CKeyConfig::Load() Error (1) : Key map is %u bytes, not 60 : <%s>\n",
                      static_cast<unsigned>(got), file);
        OutputDebugString(text);
        return 0;
    }
    // Going through Assign keeps the values unique even when the file repeats one: if slots 0 and
    // 2 both hold 200, slot 2 keeps it and slot 0 ends at -1.
    for (int i = 0; i < KEYSLOT_COUNT; ++i) Assign(i, ReadLE32(bytes + 4 * i), INPUT_KEYBOARD);
    for (int i = 0; i < KEYSLOT_COUNT; ++i) Assign(i, ReadLE32(bytes + 28 + 4 * i), INPUT_JOYSTICK);
    m_nDevice = ReadLE32(bytes + 56);
    return 1;
}

int CKeyConfig::Save(const char* file) const {
    unsigned char bytes[kKeyConfigSize];
    for (int i = 0; i < KEYSLOT_COUNT; ++i) {
        WriteLE32(bytes + 4 * i, m_nKeys[i]);
        WriteLE32(bytes + 28 + 4 * i, m_nButtons[i]);
    }
    WriteLE32(bytes + 56, m_nDevice);
    FILE* fp = plat::OpenFile(file, "wb");
    if (fp == nullptr) return 0;
    bool ok = std::fwrite(bytes, 1, sizeof bytes, fp) == sizeof bytes;
    // The close stands first so that it runs even after a short write. Its result counts because
    // buffered bytes may reach the disk, and fail there, at the close.
    ok = std::fclose(fp) == 0 && ok;
    return ok ? 1 : 0;
}

// Keeps a value in at most one slot by taking it from its old holder. With the default keys,
// Assign(0, DIK_SPACE, INPUT_KEYBOARD) sets slot 6 to -1 and slot 0 to the space key. A slot given
// the value it already has is cleared and set again, so it does not change. A bad slot or kind is
// ignored.
void CKeyConfig::Assign(int slot, int value, int kind) {
    int* values = Values(kind);
    if (values == nullptr || slot < 0 || slot >= KEYSLOT_COUNT) return;
    int other = Find(value, kind);
    if (other >= 0) values[other] = -1;
    values[slot] = value;
}

int CKeyConfig::Find(int value, int kind) const {
    const int* values = Values(kind);
    // Several slots may be unbound at once, so -1 is not a value to search for; Assign relies on
    // this when it unbinds a slot.
    if (values == nullptr || value == -1) return -1;
    for (int i = 0; i < KEYSLOT_COUNT; ++i)
        if (values[i] == value) return i;
    return -1;
}

int CKeyConfig::Get(int slot, int kind) const {
    const int* values = Values(kind);
    if (values == nullptr || slot < 0 || slot >= KEYSLOT_COUNT) return -1;
    return values[slot];
}

void CKeyConfig::SetDefaultKeys() { std::memcpy(m_nKeys, kDefaultKeys, sizeof m_nKeys); }

void CKeyConfig::SetDefaultButtons() { std::memcpy(m_nButtons, kDefaultButtons, sizeof m_nButtons); }

void CKeyConfig::Reset() {
    // Every slot becomes unbound, so until keys are loaded or set no slot can read as held.
    m_nDevice = DEVICE_KEYBOARD;
    for (int i = 0; i < KEYSLOT_COUNT; ++i) m_nKeys[i] = m_nButtons[i] = -1;
}

// ---------------------------------------------------------------- devices

namespace {

// The enumeration passes no context pointer, so the object is found through g_pInput.
BOOL EnumCallback(LPCDIDEVICEINSTANCE record, LPVOID) {
    return g_pInput != nullptr ? g_pInput->AddDevice(record) : DIENUM_STOP;
}

const char* const kUnknownDevice =
    "CInput::CreateDevice(): Sorry,We found that :\n %s \n is a UNKNOW-TYPE Device,we need a device like "
    "mouse,keyboard,joystick etc...";

}  // namespace

// The device indexes start at -1 because 0 is a valid table position.
CInput::CInput()
    : m_nDeviceCount(0),
      m_hWnd(nullptr),
      m_pDI(nullptr),
      m_Devices{},
      m_pDevice{},
      m_JoyState{},
      m_KeyboardState{},
      m_MouseState{},
      m_hResult(DI_OK),
      m_nCurrent(0),
      m_nKeyboard(-1),
      m_nMouse(-1),
      m_nFirstJoystick(-1),
      m_nJoystickCount(0),
      m_hMouseEvent{} {
    g_pInput = this;
}

CInput::~CInput() {
    ReleaseDevices();
    // A newer object may have registered itself since, and its pointer must survive.
    if (g_pInput == this) g_pInput = nullptr;
}

// Devices go before the DirectInput object that made them, and an event handle is closed after the
// mouse that signals it. Clearing the pointers and indexes lets this run twice, as it does when
// Init is followed by the destructor.
void CInput::ReleaseDevices() {
    for (int i = 0; i < MAX_DEVICES; ++i) {
        if (m_pDevice[i] != nullptr) {
            m_pDevice[i]->Unacquire();
            m_pDevice[i]->Release();
            m_pDevice[i] = nullptr;
        }
        if (m_hMouseEvent[i] != nullptr) CloseHandle(m_hMouseEvent[i]);
        m_hMouseEvent[i] = nullptr;
    }
    if (m_pDI != nullptr) m_pDI->Release();
    m_pDI = nullptr;
    m_nDeviceCount = 0;
    m_nCurrent = 0;
    m_nKeyboard = m_nMouse = m_nFirstJoystick = -1;
    m_nJoystickCount = 0;
}

// Each run of the game in one process starts input again on its new window: what an earlier
// Init made goes first, so nothing leaks and the devices belong to the new window.
int CInput::Init(HINSTANCE hInst, HWND hWnd) {
    ReleaseDevices();
    if (!InitDI(hInst, hWnd)) return 0;
    // Sorts the list by type. A later mouse or keyboard replaces an earlier one, while for
    // joysticks the first index and the count are kept.
    for (int i = 0; i < m_nDeviceCount; ++i) {
        switch (GET_DIDEVICE_TYPE(m_Devices[i].dwDevType)) {
            case DIDEVTYPE_MOUSE: m_nMouse = i; break;
            case DIDEVTYPE_KEYBOARD: m_nKeyboard = i; break;
            case DIDEVTYPE_JOYSTICK:
                if (m_nJoystickCount++ == 0) m_nFirstJoystick = i;
                break;
            default: break;
        }
    }
    return 1;
}

bool CInput::InitDI(HINSTANCE hInst, HWND hWnd) {
    if (hWnd == nullptr) return false;
    m_hWnd = hWnd;
    m_hResult = DirectInputCreateEx(hInst, DIRECTINPUT_VERSION, IID_IDirectInput7A, reinterpret_cast<LPVOID*>(&m_pDI),
                                    nullptr);
    if (FAILED(m_hResult)) {
        m_pDI = nullptr;
        MessageBox(hWnd, "bool CInput::InitDI( HINSTANCE hInst,HWND hwnd )", "Error!!!", MB_ICONHAND);
        return false;
    }
    EnumDevices();
    return true;
}

// Joysticks are listed last and in one pass, so they lie side by side in the table; SelectJoystick
// and GetJoystickInfo depend on it. With a keyboard at 0 and a mouse at 1, two joysticks get 2 and
// 3.
BOOL CInput::EnumDevices() {
    m_nDeviceCount = 0;
    if (m_pDI == nullptr) return FALSE;
    g_pInput = this;
    m_pDI->EnumDevices(DIDEVTYPE_KEYBOARD, EnumCallback, nullptr, DIEDFL_ATTACHEDONLY);
    m_pDI->EnumDevices(DIDEVTYPE_MOUSE, EnumCallback, nullptr, DIEDFL_ATTACHEDONLY);
    m_pDI->EnumDevices(DIDEVTYPE_JOYSTICK, EnumCallback, nullptr, DIEDFL_ATTACHEDONLY);
    return TRUE;
}

BOOL CInput::AddDevice(LPCDIDEVICEINSTANCE record) {
    // Once the table is full, further devices are passed over without an error.
    if (m_nDeviceCount >= MAX_DEVICES) return DIENUM_CONTINUE;
    m_Devices[m_nDeviceCount] = *record;
    OnDeviceFound(record);
    ++m_nDeviceCount;
    return DIENUM_CONTINUE;
}

int CInput::OnDeviceFound(LPCDIDEVICEINSTANCE) { return 1; }

// Picks the data format by device type, which must match the buffer the state is later read into.
// A slot that is already open gives 0 and is left as it is.
int CInput::CreateDevice(int index, DWORD flags) {
    if (index < 0 || index >= MAX_DEVICES || m_pDevice[index] != nullptr) return 0;
    const DIDEVICEINSTANCE* record = &m_Devices[index];
    switch (GET_DIDEVICE_TYPE(record->dwDevType)) {
        case DIDEVTYPE_MOUSE: return CreateInputDevice(&m_pDevice[index], record, &c_dfDIMouse, flags);
        case DIDEVTYPE_KEYBOARD: return CreateInputDevice(&m_pDevice[index], record, &c_dfDIKeyboard, flags);
        case DIDEVTYPE_JOYSTICK: return CreateInputDevice(&m_pDevice[index], record, &c_dfDIJoystick2, flags);
        case DIDEVTYPE_DEVICE: {
            char text[512];
            std::snprintf(text, sizeof text, kUnknownDevice, record->tszInstanceName);
            MessageBox(m_hWnd, text, "Warnning", MB_ICONEXCLAMATION);
            return 0;
        }
        default: return 0;  // no device recorded in this slot
    }
}

// Creates the device, then sets its format and cooperative level before acquiring it, as
// DirectInput refuses to change these on an acquired device. The slot must point into m_pDevice.
int CInput::CreateInputDevice(LPDIRECTINPUTDEVICE7* slot, LPCDIDEVICEINSTANCE record, LPCDIDATAFORMAT format,
                              DWORD flags) {
    if (m_pDI == nullptr) return 0;
    m_hResult = m_pDI->CreateDeviceEx(record->guidInstance, IID_IDirectInputDevice7A, reinterpret_cast<LPVOID*>(slot),
                                      nullptr);
    if (FAILED(m_hResult)) {
        *slot = nullptr;
        MessageBox(m_hWnd, "CreateDeviceEx() failed", "error", MB_ICONHAND);
        return 0;
    }
    LPDIRECTINPUTDEVICE7 dev = *slot;
    // A device that cannot be set up stays closed, so every read passes it by.
    auto fail = [&](const char* text) {
        MessageBox(m_hWnd, text, "error", MB_ICONHAND);
        dev->Release();
        *slot = nullptr;
        return 0;
    };
    m_hResult = dev->SetDataFormat(format);
    if (FAILED(m_hResult)) return fail("SetDataFormat() failed");
    m_hResult = dev->SetCooperativeLevel(m_hWnd, flags);
    if (FAILED(m_hResult)) return fail("SetCooperativeLevel() failed");

    switch (GET_DIDEVICE_TYPE(record->dwDevType)) {
        // The result can be ignored: with foreground access this fails while the window is in the
        // background, and ReadState acquires again when it finds the device lost.
        case DIDEVTYPE_KEYBOARD: dev->Acquire(); return 1;
        case DIDEVTYPE_MOUSE: {
            // The distance of the slot from the start of the array is the device index, which also
            // picks the event handle.
            int index = static_cast<int>(slot - m_pDevice);
            if (index >= 0 && index < MAX_DEVICES && m_hMouseEvent[index] == nullptr)
                m_hMouseEvent[index] = CreateEvent(nullptr, FALSE, FALSE, nullptr);
            HANDLE event = index >= 0 && index < MAX_DEVICES ? m_hMouseEvent[index] : nullptr;
            if (event == nullptr || FAILED(m_hResult = dev->SetEventNotification(event))) return E_FAIL;
            DIPROPDWORD prop{};
            prop.diph.dwSize = sizeof(DIPROPDWORD);
            prop.diph.dwHeaderSize = sizeof(DIPROPHEADER);
            prop.diph.dwObj = 0;
            prop.diph.dwHow = DIPH_DEVICE;
            // Room for 16 buffered events. DirectInput's default is no buffer, and then
            // GetDeviceData would have nothing to give. The size has to be set before Acquire.
            prop.dwData = 16;
            if (FAILED(m_hResult = dev->SetProperty(DIPROP_BUFFERSIZE, &prop.diph))) return E_FAIL;
            if (FAILED(m_hResult = dev->Acquire())) return E_FAIL;
            return 1;
        }
        case DIDEVTYPE_JOYSTICK: {
            DIPROPRANGE range{};
            range.diph.dwSize = sizeof(DIPROPRANGE);
            range.diph.dwHeaderSize = sizeof(DIPROPHEADER);
            range.diph.dwHow = DIPH_BYOFFSET;
            // Both axes run from -1000 to 1000 with the centre at 0. Decode compares with 1000, so
            // the two must change together.
            range.lMin = -1000;
            range.lMax = 1000;
            range.diph.dwObj = DIJOFS_X;
            dev->SetProperty(DIPROP_RANGE, &range.diph);
            range.diph.dwObj = DIJOFS_Y;
            dev->SetProperty(DIPROP_RANGE, &range.diph);
            DIPROPDWORD dead{};
            dead.diph.dwSize = sizeof(DIPROPDWORD);
            dead.diph.dwHeaderSize = sizeof(DIPROPHEADER);
            dead.diph.dwHow = DIPH_DEVICE;
            // DirectInput counts the dead zone in ten-thousandths, so 1000 makes the inner 10
            // percent of the travel read as centred.
            dead.dwData = 1000;
            dev->SetProperty(DIPROP_DEADZONE, &dead.diph);
            dev->Acquire();
            return 1;
        }
        default: {
            char text[512];
            std::snprintf(text, sizeof text, kUnknownDevice, record->tszInstanceName);
            MessageBox(m_hWnd, text, "Warnning", MB_ICONEXCLAMATION);
            return 1;
        }
    }
}

// The device becomes current before it is opened; if opening fails, GetCurrentState gives null.
// The mouse is taken exclusively, the other types are shared with other programs.
void CInput::OpenDevice(int index) {
    if (index < 0 || index >= MAX_DEVICES) return;
    m_nCurrent = index;
    if (GET_DIDEVICE_TYPE(m_Devices[index].dwDevType) == DIDEVTYPE_MOUSE)
        CreateDevice(index, DISCL_EXCLUSIVE | DISCL_FOREGROUND);
    else
        CreateDevice(index, DISCL_NONEXCLUSIVE | DISCL_FOREGROUND);
}

// Opens the keyboard on first use and afterwards just switches to it. Devices selected earlier
// stay open and go on being read. With no keyboard found, the current device does not change.
void CInput::SelectKeyboard() {
    if (m_nKeyboard < 0 || m_nKeyboard >= MAX_DEVICES) return;
    if (m_pDevice[m_nKeyboard] == nullptr) OpenDevice(m_nKeyboard);
    m_nCurrent = m_nKeyboard;
}

void CInput::SelectMouse() {
    if (m_nMouse < 0 || m_nMouse >= MAX_DEVICES) return;
    if (m_pDevice[m_nMouse] == nullptr) OpenDevice(m_nMouse);
    m_nCurrent = m_nMouse;
}

// Here n counts joysticks from 0, not table positions: with the first joystick at index 2, n = 1
// opens index 3.
void CInput::SelectJoystick(int n) {
    if (n < 0 || n >= m_nJoystickCount) return;
    int index = m_nFirstJoystick + n;
    if (index < 0 || index >= MAX_DEVICES) return;
    if (m_pDevice[index] == nullptr) OpenDevice(index);
    m_nCurrent = index;
}

// Reads a device's state, and after a loss, as when the player switches to another window,
// acquires it again and tries once more. The device at this index must be open. On false the
// buffer holds nothing usable, so the callers clear theirs.
bool CInput::ReadState(int index, DWORD size, void* out) {
    LPDIRECTINPUTDEVICE7 dev = m_pDevice[index];
    m_hResult = dev->GetDeviceState(size, out);
    if (m_hResult == DIERR_INPUTLOST || m_hResult == DIERR_NOTACQUIRED) {
        if (SUCCEEDED(dev->Acquire())) m_hResult = dev->GetDeviceState(size, out);
    }
    // These results point to a wrong call rather than a lost device.
    DEBUG_Assert(m_hResult != DIERR_INVALIDPARAM && m_hResult != DIERR_NOTINITIALIZED && m_hResult != E_PENDING);
    return SUCCEEDED(m_hResult);
}

// Refreshes each open device, not just the current one. The keyboard and mouse buffers are single,
// while joysticks have one per table index.
bool CInput::UpdateDevices() {
    for (int i = 0; i < MAX_DEVICES; ++i) {
        if (m_pDevice[i] == nullptr) continue;
        switch (GET_DIDEVICE_TYPE(m_Devices[i].dwDevType)) {
            case DIDEVTYPE_KEYBOARD:
                // Keys held when the device went away must not stay held in the copy.
                if (!ReadState(i, sizeof m_KeyboardState, m_KeyboardState))
                    std::memset(m_KeyboardState, 0, sizeof m_KeyboardState);
                break;
            case DIDEVTYPE_JOYSTICK: ReadDevice(i); break;
            case DIDEVTYPE_MOUSE: DecodeDeviceState(i); break;
            default: break;
        }
    }
    return true;
}

void CInput::ReadDevice(int index) {
    // Some joysticks report new data only when polled, so this comes before the read.
    m_pDevice[index]->Poll();
    if (!ReadState(index, sizeof(DIJOYSTATE2), &m_JoyState[index])) {
        // Zero is the middle of the axis range, so a lost joystick reads as centred with no button
        // down.
        std::memset(&m_JoyState[index], 0, sizeof(DIJOYSTATE2));
    }
}

// Adds up the mouse events buffered since the last call. Movements are relative, so X events of 5,
// -2 and 4 give lX = 7. Since the state is cleared first, a button is 1 only if its last event in
// this batch was a press.
void CInput::DecodeDeviceState(int index) {
    std::memset(&m_MouseState, 0, sizeof m_MouseState);
    LPDIRECTINPUTDEVICE7 dev = m_pDevice[index];
    for (;;) {
        DIDEVICEOBJECTDATA od;
        // The count goes in as the room offered and comes back as the events delivered; 0 means
        // the buffer is empty and ends the loop.
        DWORD count = 1;
        m_hResult = dev->GetDeviceData(sizeof(DIDEVICEOBJECTDATA), &od, &count, 0);
        if (m_hResult == DIERR_INPUTLOST) {
            if (FAILED(dev->Acquire())) break;
            count = 1;
            m_hResult = dev->GetDeviceData(sizeof(DIDEVICEOBJECTDATA), &od, &count, 0);
        }
        // A buffer overflow is a success code in DirectInput, so the events that remain are still
        // used.
        if (FAILED(m_hResult) || count == 0) break;
        switch (od.dwOfs) {
            // The cast restores the sign: a move of -5 arrives as 0xFFFFFFFB.
            case DIMOFS_X: m_MouseState.lX += static_cast<LONG>(od.dwData); break;
            case DIMOFS_Y: m_MouseState.lY += static_cast<LONG>(od.dwData); break;
            case DIMOFS_Z: m_MouseState.lZ += static_cast<LONG>(od.dwData); break;
            default:
                if (od.dwOfs >= DIMOFS_BUTTON0 && od.dwOfs <= DIMOFS_BUTTON7)
                    m_MouseState.lButtons[od.dwOfs - DIMOFS_BUTTON0] = (od.dwData & 0x80) ? 1 : 0;
                break;
        }
    }
}

// Gives a pointer to the object's own buffer, whose layout depends on the current type. The next
// update overwrites it, so a caller that needs the values longer copies them, as CInputMgr::Update
// does.
void* CInput::GetCurrentState() {
    UpdateDevices();
    if (!IsOpen(m_nCurrent)) return nullptr;
    switch (GetCurrentType()) {
        case DIDEVTYPE_MOUSE: return &m_MouseState;
        case DIDEVTYPE_KEYBOARD: return m_KeyboardState;
        case DIDEVTYPE_JOYSTICK: return &m_JoyState[m_nCurrent];
        default: return nullptr;
    }
}

// Copies what the last UpdateDevices left and reads nothing from the device. The caller's buffer
// must fit the type at that index: the mouse state, the whole keyboard array or a DIJOYSTATE2.
int CInput::CopyDeviceState(int index, void* out) {
    if (index < 0 || index >= MAX_DEVICES || m_pDevice[index] == nullptr || out == nullptr) return 0;
    switch (GET_DIDEVICE_TYPE(m_Devices[index].dwDevType)) {
        case DIDEVTYPE_MOUSE: std::memcpy(out, &m_MouseState, sizeof m_MouseState); return 1;
        case DIDEVTYPE_KEYBOARD: std::memcpy(out, m_KeyboardState, sizeof m_KeyboardState); return 1;
        case DIDEVTYPE_JOYSTICK: std::memcpy(out, &m_JoyState[index], sizeof(DIJOYSTATE2)); return 1;
        default: return 0;
    }
}

// An index outside the table gives 0, which matches none of the device types.
BYTE CInput::GetCurrentType() const {
    if (m_nCurrent < 0 || m_nCurrent >= MAX_DEVICES) return 0;
    return GET_DIDEVICE_TYPE(m_Devices[m_nCurrent].dwDevType);
}

// The name lies in the device table, so a new enumeration may overwrite it.
const char* CInput::GetJoystickInfo(int n) const {
    if (n < 0 || n >= m_nJoystickCount || m_nFirstJoystick + n >= MAX_DEVICES) return nullptr;
    return m_Devices[m_nFirstJoystick + n].tszInstanceName;
}

void CInput::RunControlPanel() {
    if (IsOpen(m_nCurrent)) m_pDevice[m_nCurrent]->RunControlPanel(m_hWnd, 0);
}

// ---------------------------------------------------------------- the game's input object

CInputMgr g_Input;

// Reset comes before Load because Assign searches the existing map for duplicates. When the file
// cannot be used, the default keys and buttons are filled in and the device stays the keyboard, as
// Reset set it.
CInputMgr::CInputMgr() : m_KeyState{}, m_KeyboardCopy{}, m_MouseCopy{}, m_JoyCopy{}, m_JoyKeys{}, m_nKind(INPUT_KEYBOARD) {
    m_Config.Reset();
    if (!m_Config.Load("KeyConfig.cfg")) {
        m_Config.SetDefaultKeys();
        m_Config.SetDefaultButtons();
    }
}

CInputMgr::~CInputMgr() {
    std::memset(m_KeyboardCopy, 0, sizeof m_KeyboardCopy);
    std::memset(&m_MouseCopy, 0, sizeof m_MouseCopy);
    std::memset(&m_JoyCopy, 0, sizeof m_JoyCopy);
    std::memset(&m_JoyKeys, 0, sizeof m_JoyKeys);
    m_Config.Reset();
}

// Values other than keyboard and mouse are taken as DEVICE_JOYSTICK plus the joystick's number, so
// DEVICE_JOYSTICK + 1 picks the second one. If that device is absent the current one stays, and
// the next Update sets the kind from it.
void CInputMgr::SelectDevice() {
    int choice = m_Config.GetDevice();
    if (choice == CKeyConfig::DEVICE_KEYBOARD) {
        SelectKeyboard();
        m_nKind = INPUT_KEYBOARD;
    } else if (choice == CKeyConfig::DEVICE_MOUSE) {
        SelectMouse();
        m_nKind = INPUT_MOUSE;
    } else {
        SelectJoystick(choice - CKeyConfig::DEVICE_JOYSTICK);
        m_nKind = INPUT_JOYSTICK;
    }
}

void CInputMgr::Update() {
    // The kind follows the device that is really current, since IsKeyDown chooses its map and copy
    // by it.
    switch (GetCurrentType()) {
        case DIDEVTYPE_MOUSE: m_nKind = INPUT_MOUSE; break;
        case DIDEVTYPE_KEYBOARD: m_nKind = INPUT_KEYBOARD; break;
        case DIDEVTYPE_JOYSTICK: m_nKind = INPUT_JOYSTICK; break;
        default: break;
    }
    const void* state = GetCurrentState();
    if (state == nullptr) {
        // No open device: nothing is held.
        std::memset(m_KeyboardCopy, 0, sizeof m_KeyboardCopy);
        std::memset(&m_JoyCopy, 0, sizeof m_JoyCopy);
        std::memset(&m_JoyKeys, 0, sizeof m_JoyKeys);
        return;
    }
    if (m_nKind == INPUT_KEYBOARD) {
        std::memcpy(m_KeyboardCopy, state, sizeof m_KeyboardCopy);
    } else if (m_nKind == INPUT_JOYSTICK) {
        std::memcpy(&m_JoyCopy, state, sizeof m_JoyCopy);
        Decode(m_JoyCopy, &m_JoyKeys);
    }
}

// Turns a joystick state into 16 keys: 0 left, 1 right, 2 up, 3 down, then buttons 0 to 11 as keys
// 4 to 15. A direction needs the full deflection: lX = -1000 sets key 0, lX = 999 sets none and lY
// = 1000 sets key 3. Button 2 becomes key 6.
void CInputMgr::Decode(const DIJOYSTATE2& joy, CKeyState* out) {
    std::memset(out, 0, sizeof *out);
    if (std::labs(joy.lX) >= 1000) out->nKey[joy.lX < 1 ? 0 : 1] = 1;
    if (std::labs(joy.lY) >= 1000) out->nKey[joy.lY < 1 ? 2 : 3] = 1;
    for (int b = 0; b < 12; ++b)
        if (joy.rgbButtons[b] & 0x80) out->nKey[4 + b] = 1;
}

// Hides held keys from later questions in this frame. The device is untouched, so a key still down
// shows again after the next Update.
void CInputMgr::HideKeyboard() { std::memset(m_KeyboardCopy, 0, sizeof m_KeyboardCopy); }

// Unbound slots, bad slot numbers and the mouse, which has no map, give 0. For the keyboard the
// bound value is a scan code into the 256 key bytes, where bit 0x80 means down. For a joystick it
// is a key from Decode: slot 4 with its default value 4 asks for button 0.
int CInputMgr::IsKeyDown(int slot) const {
    if (m_nKind == INPUT_KEYBOARD) {
        int scan = m_Config.Get(slot, INPUT_KEYBOARD);
        if (scan < 0 || scan > 255) return 0;
        return (m_KeyboardCopy[scan] & 0x80) ? 1 : 0;
    }
    int value = m_Config.Get(slot, m_nKind);
    if (value < 0 || value > 15) return 0;
    if (value <= 3) return m_JoyKeys.nKey[value] == 1 ? 1 : 0;
    return m_JoyKeys.nKey[value] != 0 ? 1 : 0;
}
