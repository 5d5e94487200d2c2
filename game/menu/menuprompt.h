// A box centred on the screen that shows one text on its picture: the inn's questions, and
// the notices by which the game tells the player what went wrong (a save that was not
// written, a map or a slot that cannot be read). It zooms in and out, and each text is
// drawn on a clean copy of its picture.
#pragma once

#include <cstddef>

#include "ui/uimdialog.h"
#include "ui/uisurface.h"

class CMenuPrompt {
public:
    CMenuPrompt() = default;
    CMenuPrompt(const CMenuPrompt&) = delete;
    CMenuPrompt& operator=(const CMenuPrompt&) = delete;

    // The box from its picture, centred on the 640 x 480 screen and closed; false without
    // the picture.
    bool Create(const char* picture, int id);
    bool IsCreated() { return m_Box.IsCreated(); }
    // The text on the clean picture; the box keeps its state.
    void SetText(const char* text);
    // The text, then the box opens.
    void Show(const char* text);
    void Close() { m_Box.Close(0); }
    void Update() { m_Box.Update(0); }
    void Destroy();
    CUIMDialog& Box() { return m_Box; }
    // The text last drawn.
    const char* GetText() const { return m_szText; }

private:
    CUIMDialog m_Box;
    CUISurface m_Clean;
    char m_szText[256] = {};
};

// The system menu's message box, which every notice takes (SYSTEM_BMP's last picture).
void MENU_MessageBoxPicture(char* picture, size_t size);
