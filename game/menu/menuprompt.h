// A box centred on the screen that shows one text on its picture: the inn's questions, and
// the notices by which the game tells the player what went wrong (a save that was not
// written, a map or a slot that cannot be read). It zooms in and out. Each text is laid out
// in lines that break where a reader expects them, and the box takes the size of its text:
// its picture's corners and edges drawn around it, its middle stretched under it.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "ui/uimdialog.h"
#include "ui/uisurface.h"

// The prompt's dialog: its picture is laid anew for every text.
class CPromptBox : public CUIMDialog {
public:
    // A blank picture of the size, keyed as before and centred on the 640 x 480 screen,
    // with no bag picture to load again should the display lose it: the prompt draws it
    // anew. False when the surface cannot be made.
    bool Resize(int nWidth, int nHeight);
};

class CMenuPrompt {
public:
    // The text's font height, the pixels between its lines and around them inside the box,
    // and the widest line.
    static constexpr int kFontHeight = 22;
    static constexpr int kLineGap = 6;
    static constexpr int kPadding = 14;
    static constexpr int kMaxTextWidth = 440;

    CMenuPrompt() = default;
    CMenuPrompt(const CMenuPrompt&) = delete;
    CMenuPrompt& operator=(const CMenuPrompt&) = delete;

    // The box from its picture, centred on the 640 x 480 screen and closed; false without
    // the picture.
    bool Create(const char* picture, int id);
    bool IsCreated() { return m_Box.IsCreated(); }
    // The text in a box of its size; the box keeps its state. minWidth: the box is at least
    // this wide; bottom: pixels kept free below the text for the caller's own drawing.
    void SetText(const char* text, int minWidth = 0, int bottom = 0);
    // The text, then the box opens.
    void Show(const char* text);
    void Close() { m_Box.Close(0); }
    // One frame; a picture the display lost is drawn again first.
    void Update();
    void Destroy();
    CUIMDialog& Box() { return m_Box; }
    // The text last drawn, and its lines as they stand in the box.
    const char* GetText() const { return m_sText.c_str(); }
    const std::vector<std::string>& GetLines() const { return m_Lines; }
    // Where line i stands in the box's picture (its top-left corner).
    POINT LinePosition(size_t i) const;

private:
    void Draw();

    CPromptBox m_Box;
    CUISurface m_Clean;
    std::string m_sText;
    std::vector<std::string> m_Lines;
    int m_nMinWidth = 0;
    int m_nBottom = 0;
};

// The system menu's message box, which every notice takes (SYSTEM_BMP's last picture).
void MENU_MessageBoxPicture(char* picture, size_t size);
