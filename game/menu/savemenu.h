// The save and load list: the four slots "Save\SaveFile1" to "Save\SaveFile4" as a
// four-row list, each row showing where the game was saved, the money left, the date and
// time, and the party as small animated figures. The menu manager opens it on its own to
// save, the start menu embeds it as its load list and the hotel for its save page. It
// reads the slots' headers only; saving and loading belong to the scene.
#pragma once

#include "menukit/basiclist.h"
#include "world/saveformat.h"

class CBmpAni;

#define SAVE_SLOTS 4
#define SAVE_FIGURES 4  // party members shown per slot
#define SAVE_LIST_ID 2000
#define SAVE_MODE_LOAD 1
#define SAVE_MODE_SAVE 2
// What a row shows: no saved game, one that loads, one that is there but damaged (cut,
// another version or banner, a map outside the data folder, values no game writes), or one
// that is whole but needs what this data set lacks (a member of the character file, a map
// or its background) or what a damaged file of it lost (members of a character file cut
// short), named on the row.
#define SAVE_SLOT_EMPTY 0
#define SAVE_SLOT_GOOD 1
#define SAVE_SLOT_DAMAGED 2
#define SAVE_SLOT_UNFIT 3

class CSaveMenu : public CMemObject {
public:
    CSaveMenu();
    ~CSaveMenu();
    CSaveMenu(const CSaveMenu&) = delete;
    CSaveMenu& operator=(const CSaveMenu&) = delete;

    // Builds the list (SAVE_MODE_LOAD or SAVE_MODE_SAVE) and reads the slots.
    int Init(int nMode);
    // Rows and figures from the slot files as they are now.
    void ReadSlots();
    // 1 when the slot's file opens for reading.
    static int SlotExists(int nSlot);
    // Finishes the stand-alone save menu with the slot under the cursor. The manager
    // deletes this menu during the call: nothing of it may be touched afterwards.
    int OnSaveOk();
    // The list's opening and closing, and the figures once it is open.
    int Draw();
    void Release();

    CBasicList* GetList() { return &m_List; }
    int GetMode() const { return m_nMode; }
    // The figure of a slot's member: the active one follows the cursor.
    CBmpAni* GetFigure(int nSlot, int nMember, BOOL bActive) const;
    // A slot's texts as written on its row: 0 place, 1 money, 2 date; empty for an empty slot.
    const char* GetSlotText(int nSlot, int nText) const;
    // SAVE_SLOT_EMPTY, SAVE_SLOT_GOOD, SAVE_SLOT_DAMAGED or SAVE_SLOT_UNFIT for row 0 to 3,
    // as last read.
    int GetSlotState(int nRow) const;

private:
    void FreeFigures();
    void FreeSlotFigures(int nSlot);
    // One slot's header into its texts and figures, and its state.
    int ReadSlot(int nSlot);
    // The row of a slot that is there but does not load.
    int MarkDamaged(int nSlot);
    // The row of a whole slot that needs what this data set lacks: that, in words; or, with
    // bDataDamaged, what a damaged file of the set lost: the file, in words.
    int MarkUnfit(int nSlot, const char* szMissing, bool bDataDamaged);
    void DrawRowTexts(int nRow);

    // The list background and the slot row picture (two frames: normal, selected).
    char m_szBitmaps[2][128];
    CBasicList m_List;
    int m_nMode;
    CBmpAni* m_pResting[SAVE_SLOTS][SAVE_FIGURES];
    CBmpAni* m_pActive[SAVE_SLOTS][SAVE_FIGURES];
    char m_szTexts[SAVE_SLOTS][3][128];
    int m_nSlotState[SAVE_SLOTS];
    // The rows carry the texts of a read: the next read starts from clean pictures.
    BOOL m_bRowsWritten;
};
