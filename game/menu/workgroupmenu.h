// The credits: one picture with fourteen lines of text in two columns. The start menu
// shows it as a sub-screen and the menu manager on its own for a story command; its owner
// handles its keys.
#pragma once

#include "tools/debugapi.h"
#include "ui/uimdialog.h"

#define WORKGROUP_LINES 14
#define WORKGROUP_TEXT_SIZE 128

class CWorkgroupMenu : public CMemObject {
public:
    // Loads the picture and the texts.
    CWorkgroupMenu();
    ~CWorkgroupMenu();
    CWorkgroupMenu(const CWorkgroupMenu&) = delete;
    CWorkgroupMenu& operator=(const CWorkgroupMenu&) = delete;

    // Opens the dialog and writes the texts onto its picture.
    void DrawTexts();
    // The dialog's opening and closing, once a frame.
    void Update();
    void Close();

    const char* GetText(int nLine) const;
    CUIMDialog* GetDialog() { return &m_Dialog; }

private:
    char m_szTexts[WORKGROUP_LINES][WORKGROUP_TEXT_SIZE];
    CUIMDialog m_Dialog;
};
