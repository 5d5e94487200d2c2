/*
 * Shows the save slots as rows of one list and reports the chosen row to the main window.
 * ReadSlots goes through the slot files; ReadSlot settles each slot's state, texts and figures,
 * and DrawRowTexts paints the texts into the row's own picture, so Draw has only the list and the
 * moving figures left to do. ReadSlot, SlotExists and the Mark methods count slots from 1, while
 * the arrays, rows and getters count from 0. The menu owns the figures and must free a slot's old
 * ones before it is read again.
 */
#include "menu/savemenu.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "draw/ddapi.h"
#include "menukit/menuini.h"
#include "core/menustate.h"
#include "platform/files.h"
#include "core/bmpani.h"
#include "core/gamefont.h"
#include "world/scene.h"

namespace {

// The map file's magic and the word after it come before the body, whose first field is
// the place name.
constexpr long kMapNameOffset = 68;
constexpr int kMapNameSize = 64;

// The part of a member that holds its id and its character record.
constexpr int kMemberHead = SAVE_MEMBER_OFFSET_RECORD + ROLE_RECORD_SIZE;
constexpr int kAniNameSize = ROLE_ANINAME_SIZE;
constexpr int kAniPackSize = ROLE_ANIPACK_SIZE;

// Assembles the bytes one by one, so neither alignment nor the machine's byte order matters: 10 27
// 00 00 gives 0x2710, or 10000. The unsigned casts keep a top byte of 0x80 or more from
// overflowing a signed shift.
int32_t ReadLE32(const unsigned char* p) {
    return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                                static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
}

int ReadLE16(const unsigned char* p) { return p[0] | p[1] << 8; }

// A text field of a file, always terminated inside the destination.
void TakeText(char* dst, size_t dstSize, const unsigned char* src, size_t srcSize) {
    // dstSize must be at least 1, or the subtraction wraps. A destination one byte larger than the
    // field keeps all of it, which is why the callers' buffers are declared with + 1.
    const size_t n = srcSize < dstSize - 1 ? srcSize : dstSize - 1;
    std::memcpy(dst, src, n);
    dst[n] = 0;
}

// The main file a load of the slot reads (the whole save before one that did not finish).
void SlotFileName(char* name, size_t size, int nSlot) { std::snprintf(name, size, "%s", SAVE_FilesToRead(nSlot).main); }

// The place name of a map file; empty when the file is missing or short.
void ReadPlaceName(const char* szMapFile, char* szPlace, size_t size) {
    // Emptied first, so every early return leaves a valid empty name.
    szPlace[0] = 0;
    if (!szMapFile[0]) return;
    FILE* fp = plat::OpenFile(szMapFile, "rb");
    if (!fp) return;
    unsigned char name[kMapNameSize];
    if (std::fseek(fp, kMapNameOffset, SEEK_SET) == 0 && std::fread(name, 1, sizeof name, fp) == sizeof name)
        TakeText(szPlace, size, name, sizeof name);
    std::fclose(fp);
}

void TakePack(char* pack, size_t size, const unsigned char* record) {
    TakeText(pack, size, record + ROLE_OFFSET_ANIPACK, kAniPackSize);
}

// The animation of a member's record, facing left, for the action; null when there is none.
CBmpAni* LoadFigure(const unsigned char* record, int nAction) {
    char pack[kAniPackSize + 1];
    char name[kAniNameSize + 1];
    TakePack(pack, sizeof pack, record);
    // The names lie action by action, one per direction, and index 2 is the one facing left:
    // action 1 skips a full set of ROLE_DIRECTIONS names and takes the third after it.
    TakeText(name, sizeof name, record + ROLE_OFFSET_ANINAMES + (nAction * ROLE_DIRECTIONS + 2) * kAniNameSize,
             kAniNameSize);
    if (!pack[0] || !name[0]) return nullptr;
    // The caller owns the result; the menu keeps it in m_pResting or m_pActive until
    // FreeSlotFigures deletes it.
    CBmpAni* figure = ZE_NEW CBmpAni;
    if (!figure->Load(pack, name, 0)) {
        delete figure;
        return nullptr;
    }
    return figure;
}

}  // namespace

CSaveMenu::CSaveMenu()
    : m_szBitmaps{}, m_nMode(0), m_pResting{}, m_pActive{}, m_szTexts{}, m_nSlotState{}, m_bRowsWritten(0) {}

CSaveMenu::~CSaveMenu() { Release(); }

int CSaveMenu::Init(int nMode) {
    m_nMode = nMode;
    MENU_ReadIniValues("SAVE_BMP", "NAME", m_szBitmaps[0], sizeof m_szBitmaps[0], 2);
    MENU_BuildList(m_List,
                   {m_szBitmaps[0], SAVE_LIST_ID, 0, 0, 2, 2, 5, 5, SAVE_SLOTS, m_szBitmaps[1], &g_Font24, 0, 0});
    ReadSlots();
    return 1;
}

const char* CSaveMenu::GetSlotText(int nSlot, int nText) const {
    if (nSlot < 0 || nSlot >= SAVE_SLOTS || nText < 0 || nText >= 3) return nullptr;
    return m_szTexts[nSlot][nText];
}

int CSaveMenu::GetSlotState(int nRow) const {
    return nRow >= 0 && nRow < SAVE_SLOTS ? m_nSlotState[nRow] : SAVE_SLOT_EMPTY;
}

CBmpAni* CSaveMenu::GetFigure(int nSlot, int nMember, BOOL bActive) const {
    if (nSlot < 0 || nSlot >= SAVE_SLOTS || nMember < 0 || nMember >= SAVE_FIGURES) return nullptr;
    return bActive ? m_pActive[nSlot][nMember] : m_pResting[nSlot][nMember];
}

void CSaveMenu::FreeFigures() {
    for (int s = 0; s < SAVE_SLOTS; ++s) FreeSlotFigures(s);
}

void CSaveMenu::FreeSlotFigures(int nSlot) {
    for (int k = 0; k < SAVE_FIGURES; ++k) {
        delete m_pResting[nSlot][k];
        delete m_pActive[nSlot][k];
        // Null pointers let this run again without a second delete, and Draw passes over them.
        m_pResting[nSlot][k] = m_pActive[nSlot][k] = nullptr;
    }
}

// Tells only whether the file opens, so a damaged save counts as existing.
int CSaveMenu::SlotExists(int nSlot) {
    char name[64];
    SlotFileName(name, sizeof name, nSlot);
    FILE* fp = plat::OpenFile(name, "rb");
    if (!fp) return 0;
    std::fclose(fp);
    return 1;
}

void CSaveMenu::ReadSlots() {
    m_List.Clear();
    // ReadSlot overwrites the figure pointers, so the old figures have to go first or they would
    // leak.
    FreeFigures();
    // Rows written by an earlier read get their clean pictures back.
    if (m_bRowsWritten) {
        for (int r = 0; r < m_List.GetRows(); ++r) {
            CUIList* line = m_List.GetLine(r);
            if (line && line->IsCreated()) line->RestoreBitmap();
        }
        m_bRowsWritten = 0;
    }
    for (int n = 1; n <= SAVE_SLOTS; ++n) {
        // An empty slot gets a row too, which keeps row n - 1 matched to slot n. The blank is a
        // placeholder, since DrawRowTexts paints the real texts.
        m_List.AddString(" ");
        std::memset(m_szTexts[n - 1], 0, sizeof m_szTexts[n - 1]);
        m_nSlotState[n - 1] = SAVE_SLOT_EMPTY;
        // The result is 0 only when the file cannot be opened. Damaged and unfit slots also return
        // 1, so their messages are drawn.
        if (ReadSlot(n)) DrawRowTexts(n - 1);
    }
}

int CSaveMenu::ReadSlot(int nSlot) {
    char fileName[64];
    SlotFileName(fileName, sizeof fileName, nSlot);
    FILE* fp = plat::OpenFile(fileName, "rb");
    if (!fp) return 0;

    // The header reaches exactly to the first member, so after this read the file stands where the
    // member loop begins.
    unsigned char header[SAVE_OFFSET_FIRST_MEMBER];
    char banner[65];
    if (std::fread(header, 1, sizeof header, fp) != sizeof header) {
        std::fclose(fp);
        return MarkDamaged(nSlot);
    }
    TakeText(banner, sizeof banner, header + SAVE_OFFSET_BANNER, SAVE_BANNER_SIZE);
    // The scene's check is the one its load makes; without a scene the header's.
    char unfit[SAVE_UNFIT_SIZE] = {};
    bool dataDamaged = false;
    // The tests run from left to right, so the scene is asked only about a save whose banner and
    // version fit.
    if (std::strcmp(banner, SAVE_BANNER) != 0 || ReadLE32(header + SAVE_OFFSET_VERSION) != SAVE_VERSION ||
        (g_pScene != nullptr && !g_pScene->CheckSave(nSlot, unfit, sizeof unfit, &dataDamaged))) {
        std::fclose(fp);
        // Only CheckSave fills unfit: a text there means the slot is shown as unfit with that
        // text, and an empty one means damaged.
        return unfit[0] != 0 ? MarkUnfit(nSlot, unfit, dataDamaged) : MarkDamaged(nSlot);
    }

    const unsigned char* time = header + SAVE_OFFSET_TIME;
    // The word at offset 4 is passed over; the offsets match those of a Windows SYSTEMTIME, which
    // has the day of the week there.
    const int year = ReadLE16(time), month = ReadLE16(time + 2), day = ReadLE16(time + 6);
    const int hour = ReadLE16(time + 8), minute = ReadLE16(time + 10);
    char mapFile[SAVE_MAP_NAME_SIZE + 1];
    TakeText(mapFile, sizeof mapFile, header + SAVE_OFFSET_MAP, SAVE_MAP_NAME_SIZE);
    const int members = ReadLE32(header + SAVE_OFFSET_MEMBERS);
    const int gold = ReadLE32(header + SAVE_OFFSET_MONEY);

    // The row has figures for four members; further members of the file are not shown. A
    // save naming a file outside the data folder is shown as damaged.
    const int slot = nSlot - 1;
    // A refused map name keeps the loop from starting, and a refused pack name ends it; both reach
    // the damaged branch below.
    bool inside = SAVE_IsDataName(mapFile);
    unsigned char member[kMemberHead];
    for (int k = 0; inside && k < members && k < SAVE_FIGURES; ++k) {
        // A file that ends early stops the loop but not the slot: the figures loaded so far stay
        // and the row still counts as good.
        if (std::fread(member, 1, sizeof member, fp) != sizeof member) break;
        const unsigned char* record = member + SAVE_MEMBER_OFFSET_RECORD;
        char pack[kAniPackSize + 1];
        TakePack(pack, sizeof pack, record);
        inside = SAVE_IsDataName(pack);
        if (!inside) break;
        m_pResting[slot][k] = LoadFigure(record, 0);
        m_pActive[slot][k] = LoadFigure(record, 1);
        // Only the head of a member was read, so the rest is skipped to reach the next one.
        if (std::fseek(fp, SAVE_MEMBER_SIZE - kMemberHead, SEEK_CUR) != 0) break;
    }
    std::fclose(fp);
    if (!inside) {
        // Earlier members may already have loaded their figures before a later one is refused.
        FreeSlotFigures(slot);
        return MarkDamaged(nSlot);
    }

    char place[kMapNameSize + 1];
    ReadPlaceName(mapFile, place, sizeof place);
    char(&texts)[3][128] = m_szTexts[slot];
    std::snprintf(texts[0], sizeof texts[0], "存盘地点：%s", place);
    std::snprintf(texts[1], sizeof texts[1], "剩余钱数：%d", gold);
    // A minute below 10 gets a leading zero, so 9 and 5 print as "9 : 05".
    std::snprintf(texts[2], sizeof texts[2], "%d / %d / %d　%d : %s%d", year, month, day, hour, minute < 10 ? "0" : "",
                  minute);
    m_nSlotState[slot] = SAVE_SLOT_GOOD;
    return 1;
}

int CSaveMenu::MarkDamaged(int nSlot) {
    // Only the first text is set; the other two stay empty because ReadSlots cleared them.
    m_nSlotState[nSlot - 1] = SAVE_SLOT_DAMAGED;
    std::snprintf(m_szTexts[nSlot - 1][0], sizeof m_szTexts[nSlot - 1][0], "%s", "存档已损坏，无法读取");
    return 1;
}

int CSaveMenu::MarkUnfit(int nSlot, const char* szMissing, bool bDataDamaged) {
    m_nSlotState[nSlot - 1] = SAVE_SLOT_UNFIT;
    // The slot is whole either way: what keeps it from loading lies with the data set.
    const char* headline = bDataDamaged ? "游戏数据已损坏，无法读取" : "存档与游戏数据不符";
    std::snprintf(m_szTexts[nSlot - 1][0], sizeof m_szTexts[nSlot - 1][0], "%s", headline);
    std::snprintf(m_szTexts[nSlot - 1][1], sizeof m_szTexts[nSlot - 1][1], "%s", szMissing);
    return 1;
}

void CSaveMenu::DrawRowTexts(int nRow) {
    CUIList* line = m_List.GetLine(nRow);
    if (!line || !line->IsCreated()) return;
    // Tells the next ReadSlots to restore the row pictures; without it new texts would be painted
    // over the old ones.
    m_bRowsWritten = 1;

    g_Font24.SetSurface(line->GetSurface()->GetSurface());
    int width = 0, height = 0;
    line->GetSize(&width, &height);
    // A frame count of 0 is taken as 1, as the height is divided by it next.
    const int frames = line->GetFrameCount() > 0 ? line->GetFrameCount() : 1;
    const int frameHeight = height / frames;
    for (int f = 0; f < frames; ++f) {
        for (int t = 0; t < 3; ++t) {
            // The frames stand one below another in the picture, and each needs its own copy of
            // the texts. With frames 118 pixels high, the third text of the second frame lies at
            // 118 + 20 + 60 = 198.
            const int y = f * frameHeight + 20 + 30 * t;
            const POINT shadow{291, y + 1};
            const POINT at{290, y};
            g_Font24.DrawText(m_szTexts[nRow][t], &shadow, line->GetShadowColor(), 1);
            g_Font24.DrawText(m_szTexts[nRow][t], &at, line->GetNormalColor(), 1);
        }
    }
    line->Draw();
}

int CSaveMenu::OnSaveOk() {
    int row = m_List.GetCursor();
    // A cursor outside the rows falls back to the first slot. Otherwise the row is added to the
    // first slot's code, so cursor 2 sends MENU_RESULT_SAVE_1 + 2.
    if (row < 0 || row >= SAVE_SLOTS) row = 0;
    SendMessageA(DD_GetMainWindow(), WM_MENU_FINISHED, MENU_STATE_START_OR_SAVE, MENU_RESULT_SAVE_1 + row);
    return 1;
}

int CSaveMenu::Draw() {
    m_List.Update();
    CUIMDialog* dialog = m_List.GetDialog();
    // The figures are placed from the dialog's position, so they appear only while it stands fully
    // open.
    if (dialog->GetState() != UIDS_OPEN) return 1;
    const POINT at = dialog->GetPosition();
    const int cursor = m_List.GetCursor();
    for (int c = 0; c < SAVE_SLOTS; ++c) {
        for (int k = 0; k < SAVE_FIGURES; ++k) {
            CBmpAni* figure = c == cursor ? m_pActive[c][k] : m_pResting[c][k];
            // Figures step 60 pixels across and 118 down: the second member of the third row plays
            // at x + 120, y + 326.
            if (figure) figure->Play(at.x + 60 + 60 * k, at.y + 90 + 118 * c, DD_GetBackScreen(), true);
        }
    }
    return 1;
}

void CSaveMenu::Release() {
    // The list goes first and the figures after it; the cleared texts and states then describe no
    // slot until ReadSlots runs again.
    m_List.Release();
    FreeFigures();
    std::memset(m_szBitmaps, 0, sizeof m_szBitmaps);
    std::memset(m_szTexts, 0, sizeof m_szTexts);
    std::memset(m_nSlotState, 0, sizeof m_nSlotState);
    m_bRowsWritten = 0;
}
