/*
 * Runs the player's command menu in battle, from choosing a command through an item to a target,
 * and turns the choice into one script line. m_nLastID says which level has the keys, and each key
 * handler branches on it. A confirmed order is written to m_szLine while the lists close, and
 * OnDialogClosed runs it once the command list has gone. Passing the keys from one list to another
 * goes through m_Reply, which is set before a dialog closes and taken when its message arrives.
 * The command list's cursor stays put during the later levels, so Entry still names the command
 * being carried out.
 */
#include "battle/combatmenu.h"

#include <cstdio>
#include <cstring>

#include "battle/battle.h"
#include "battle/combat.h"
#include "battle/combatrole.h"
#include "draw/ddapi.h"
#include "media/dmapi.h"
#include "menukit/menuglobals.h"
#include "menukit/menuini.h"
#include "core/gamefont.h"
#include "core/keyflags.h"
#include "core/random.h"
#include "core/stringsheet.h"
#include "world/humanqueue.h"
#include "world/itemlist.h"

namespace {

// Column 0 holds the item's name and column 1 the count, as FillItems writes them.
constexpr int kItemColumns[2] = {75, 25};
constexpr int kSlideStep = 20;
// The soul stone a member needs for its beast form, by battle id.
struct SoulStone {
    int battleId;
    int item;
};
// A battle id that is not listed needs no stone: Beast goes straight on to the alternate form and
// the rage.
constexpr SoulStone kSoulStones[] = {{10010, 60601}, {10210, 60101}, {10220, 60201}, {10230, 60801}};

constexpr const char* kNoSoulStone = "没有魂之石，不能兽化！";
constexpr const char* kRageShort = "怒值不够，不能兽化！";

}  // namespace

CCombatMenu::CCombatMenu() : m_szPictures{}, m_nTarget(-1), m_bWholeSide(0), m_szLine{} {
    m_nLastID = COMBAT_LEVEL_NONE;
}

CCombatMenu::~CCombatMenu() { CCombatMenu::Release(); }

// ---------------------------------------------------------------- life

int CCombatMenu::LoadConfig() {
    // Cleared first so that a name the ini lacks stays empty, which Init checks for.
    std::memset(m_szPictures, 0, sizeof m_szPictures);
    const int n = MENU_ReadIniValues("COMBAT_BMP", "NAME", m_szPictures[0], sizeof m_szPictures[0],
                                     COMBAT_MENU_PICTURES);
    return n;
}

int CCombatMenu::Init() {
    m_nLastID = COMBAT_LEVEL_NONE;
    m_nTarget = -1;
    m_bWholeSide = 0;
    m_szLine[0] = 0;
    // The count and the names are checked separately, since an entry can be present and still be
    // empty.
    if (LoadConfig() < COMBAT_MENU_PICTURES) {
        COMBAT_Report("the battle's command menu needs five COMBAT_BMP pictures");
        return 0;
    }
    for (const char* name : m_szPictures)
        if (!name[0]) {
            COMBAT_Report("the battle's command menu needs five COMBAT_BMP pictures");
            return 0;
        }

    MENU_BuildList(m_CommandList, {m_szPictures[0], COMBAT_COMMAND_LIST_ID, 10, 10, 2, 2, 8, 8, COMBAT_COMMANDS,
                                   m_szPictures[1], &g_Font22, 14, 4});
    if (!m_CommandList.IsCreated()) return 0;
    m_CommandList.GetDialog()->SetOpenStyle(UIDS_SLIDEIN);
    m_CommandList.GetDialog()->SetCloseStyle(UIDS_SLIDEOUT);
    // In from the left edge, where it stands, in a few frames.
    m_CommandList.GetDialog()->SetSlideDirection(UISLIDE_LEFT);
    m_CommandList.GetDialog()->SetSlideStep(kSlideStep);

    int listW = 0, listH = 0;
    m_CommandList.GetDialog()->GetSize(&listW, &listH);
    // The item list stands 6 pixels right of the command list, whatever the picture's width: a
    // list 120 wide puts it at 10 + 120 + 6 = 136. The info box below it is placed from the item
    // list's height in the same way.
    const int itemX = 10 + listW + 6;
    MENU_BuildList(m_ItemList, {m_szPictures[2], COMBAT_ITEM_LIST_ID, itemX, 10, 2, 2, 8, 8, COMBAT_ITEM_ROWS,
                                m_szPictures[3], &g_Font22, 10, 4});
    if (!m_ItemList.IsCreated()) return 0;
    for (int c = 0; c < 2; ++c) m_ItemList.SetColumnWidth(c, kItemColumns[c]);

    int itemW = 0, itemH = 0;
    m_ItemList.GetDialog()->GetSize(&itemW, &itemH);
    m_InfoBox.SetFrameCount(1);
    // The info box is optional. If its picture does not load, Init still succeeds and the code
    // using it checks IsCreated first.
    if (m_InfoBox.Create(m_szPictures[4], 1, DDSURF_SYSTEMMEMORY)) {
        m_InfoBox.SetColorKey(MENU_COLOR_KEY);
        m_InfoBox.SetPosition(itemX, 10 + itemH + 2);
    }
    // A second copy of the same picture that is never opened or written on. ShowInfo uses it to
    // wipe the old text from the visible box.
    m_InfoClean.SetFrameCount(1);
    if (m_InfoClean.Create(m_szPictures[4], 1, DDSURF_SYSTEMMEMORY)) m_InfoClean.SetColorKey(MENU_COLOR_KEY);

    FillCommands("BattleFucList");

    if (g_MenuMedia) {
        const char* music = RandomRange(0, 100) > 50 ? COMBAT_MUSIC_A : COMBAT_MUSIC_B;
        // Music that does not play is only reported; the menu works without it.
        if (g_MenuMedia->OpenFile(DD_GetMainWindow(), music, FALSE))
            g_MenuMedia->Play();
        else
            COMBAT_Report("the battle music %s does not play", music);
    }
    return 1;
}

void CCombatMenu::SetBackground(const char* szFile) {
    // The old backdrop goes first, so a file that does not load leaves none instead of the
    // previous battle's.
    m_Dialog.Destroy();
    m_Dialog.SetFrameCount(1);
    if (!szFile || !szFile[0] || !m_Dialog.Create(szFile, 1, DDSURF_SYSTEMMEMORY)) {
        COMBAT_Report("the battle background %s does not load", szFile ? szFile : "");
        return;
    }
    m_Dialog.SetDirty(0);
    m_Dialog.Open(-1, -1, -1);
}

int CCombatMenu::Draw() {
    m_CommandList.Update();
    m_ItemList.Update();
    if (m_InfoBox.IsCreated()) m_InfoBox.Update(0);
    return 1;
}

// Also stops and closes the shared g_MenuMedia player, whatever it is playing. The destructor
// comes through here too.
void CCombatMenu::Release() {
    if (g_MenuMedia) {
        g_MenuMedia->Stop();
        g_MenuMedia->Close();
    }
    m_CommandList.Release();
    m_ItemList.Release();
    m_InfoBox.Destroy();
    m_InfoClean.Destroy();
    m_Dialog.Destroy();
    // Drops a handover still waiting for a dialog, so that it cannot carry over into the next
    // Init.
    m_Reply.Reset();
    m_nLastID = COMBAT_LEVEL_NONE;
}

// ---------------------------------------------------------------- lists

void CCombatMenu::FillCommands(const char* szKey) {
    m_CommandList.Clear();
    g_StringSheet.Open();
    for (int i = 0; i < COMBAT_COMMANDS; ++i) {
        char label[64];
        // The key is the same on each pass, so the labels differ only if the sheet moves on to its
        // next entry with every call between Open and Close.
        MENU_CopyText(label, sizeof label, g_StringSheet.GetString(szKey));
        m_CommandList.AddString(label);
    }
    g_StringSheet.Close();
}

void CCombatMenu::OpenForCurrent() {
    // Opens only from the fully closed state, so a call while the list is open or still sliding
    // does not refill it or move its cursor.
    if (!m_CommandList.IsCreated() || m_CommandList.GetDialog()->GetState() != UIDS_CLOSED) return;
    CCombatRole* actor = Actor();
    // The beast's labels from id 10400 on, as the command list has always chosen them; the
    // other beast rules (the way back, the end of the battle) count from 10401.
    FillCommands(actor && actor->GetId() >= COMBAT_BEAST_ID ? "BattleFucListEx" : "BattleFucList");
    m_CommandList.ResetCursor();
    m_CommandList.Refresh();
    OpenFocusList(m_CommandList, COMBAT_COMMAND_LIST_ID);
}

// Builds one row per kind of item. Get hands out the category's entries one by one and a null ends
// them; the number shown comes from CountItem, not from the rows skipped here.
void CCombatMenu::FillItems(int nCategory) {
    m_ItemList.Clear();
    CHumanQueue* party = COMBAT_GetParty();
    int row = 0, lastId = 0;
    if (party) {
        const CItemList& owned = party->GetInventory();
        for (int i = 0; row < LIST_MAX_STRINGS; ++i) {
            const ITEM_Struct* item = owned.Get(i, nCategory);
            if (!item) break;
            // Compares with the previous entry only, so equal items must lie next to each other:
            // ids 5, 5, 7 give two rows, but 5, 7, 5 would give three.
            if (item->nID == lastId) continue;
            lastId = item->nID;
            char count[16];
            std::snprintf(count, sizeof count, "%d", party->CountItem(item->nID));
            m_ItemList.SetCell(row, 0, item->szName);
            m_ItemList.SetCell(row, 1, count);
            ++row;
        }
    }
    m_ItemList.ResetCursor();
    m_ItemList.HighlightCursor();
    m_ItemList.Refresh();
}

const ITEM_Struct* CCombatMenu::CursorItem() {
    // Catches the empty list, where the cursor has no row under it.
    if (m_ItemList.GetTop() + m_ItemList.GetCursor() >= m_ItemList.GetCount()) return nullptr;
    const char* name = m_ItemList.GetCell(m_ItemList.GetCursor(), 0);
    // The list stores text only, so the item is found again by its displayed name. Changing how
    // FillItems writes names would break this lookup.
    return name && name[0] ? g_ItemList.FindByName(name, ITEM_CATEGORY_ALL) : nullptr;
}

void CCombatMenu::ShowInfo() {
    if (!m_InfoBox.IsCreated()) return;
    if (m_InfoClean.IsCreated()) {
        int w = 0, h = 0;
        m_InfoClean.GetSize(&w, &h);
        RECT all{0, 0, w, h};
        // Text is drawn straight onto the box's surface, so the clean picture must be copied over
        // it first or the descriptions would pile up.
        m_InfoBox.GetSurface()->BltSurface(0, 0, m_InfoClean.GetSurface()->GetSurface(), &all, DDBLTFAST_WAIT);
    }
    const ITEM_Struct* item = CursorItem();
    if (item && item->szShortText[0]) {
        char text[128];
        MENU_CopyText(text, sizeof text, item->szShortText);
        g_Font22.SetSurface(m_InfoBox.GetSurface()->GetSurface());
        // The shadow is drawn first, one pixel right and down, so that the normal text covers it.
        // Swapping the two calls would put the shadow on top.
        const POINT shadow{11, 7}, pen{10, 6};
        g_Font22.DrawText(text, &shadow, MENU_TEXT_SHADOW, 1);
        g_Font22.DrawText(text, &pen, MENU_TEXT_NORMAL, 1);
    }
    m_InfoBox.SetDirty(1);
}

void CCombatMenu::OpenItems(int nCategory) {
    FillItems(nCategory);
    // Filled before it opens, so the box does not appear with the text of the last visit.
    ShowInfo();
    if (m_InfoBox.IsCreated() && m_InfoBox.GetState() == UIDS_CLOSED) m_InfoBox.Open(-1, -1, -1);
    OpenFocusList(m_ItemList, COMBAT_ITEM_LIST_ID);
}

bool CCombatMenu::TakesKeys() {
    // While a handover is pending the level is about to change, and a key taken now would act on
    // the old one.
    if (m_Reply.IsActive() || m_nLastID == COMBAT_LEVEL_NONE) return false;
    // At the target levels the command list is the one tested, because it stays open underneath
    // until the order is confirmed.
    CBasicList& list = m_nLastID == COMBAT_ITEM_LIST_ID ? m_ItemList : m_CommandList;
    return list.GetDialog()->GetState() == UIDS_OPEN;
}

void CCombatMenu::CloseBoth() {
    // The handover waits for the command list, the dialog whose closing makes OnDialogClosed run
    // the order. The item list's closing does not end the menu.
    m_Reply.Set(COMBAT_COMMAND_LIST_ID, COMBAT_LEVEL_NONE);
    m_CommandList.Close();
    m_ItemList.Close();
    if (m_InfoBox.IsCreated() && m_InfoBox.GetState() == UIDS_OPEN) m_InfoBox.Close(0);
}

// ---------------------------------------------------------------- the pointer

CCombatRole* CCombatMenu::Actor() const { return g_pCombat ? g_pCombat->GetCurrent() : nullptr; }

// The index in the whole list, not on the visible page: top 2 and cursor 1 mean entry 3.
int CCombatMenu::Entry() const { return m_CommandList.GetTop() + m_CommandList.GetCursor(); }

// The target is a battle id, -1 for a whole side, or 0 when nobody can be chosen. The side matters
// only for -1.
void CCombatMenu::PointAt(int nBattleId, int nSide) {
    m_nTarget = nBattleId;
    Mark(nBattleId, nSide);
}

// Takes the marks off but leaves m_nTarget alone; OnOk hides the pointer first and writes the
// target into the line afterwards.
void CCombatMenu::HidePointer() { Mark(0, COMBAT_SIDE_PARTY); }

// Sets the mark on each fighter of both sides, so moving it needs no separate clearing. A positive
// id marks that fighter, a negative one the whole side and 0 nobody. For a whole side, fallen
// enemies are left out but fallen party members are not.
void CCombatMenu::Mark(int nBattleId, int nSide) {
    if (!g_pCombatUI) return;
    for (int i = 0; i < COMBAT_PARTY_PANELS; ++i)
        if (CCombatRole* r = g_pCombatUI->GetRolePic(i))
            r->SetPointed(nBattleId > 0 ? r->GetId() == nBattleId : nBattleId < 0 && nSide == COMBAT_SIDE_PARTY);
    for (int i = 0; i < COMBAT_ENEMY_PICTURES; ++i)
        if (CCombatRole* e = g_pCombatUI->GetEnemyPic(i))
            e->SetPointed(nBattleId > 0 ? e->GetId() == nBattleId
                                        : nBattleId < 0 && nSide == COMBAT_SIDE_ENEMY && e->GetHP() > 0);
}

// Takes the lowest slot with HP left. 0 means no enemy stands, and OnOk refuses an attack on that
// target.
int CCombatMenu::FirstStandingEnemy() const {
    if (!g_pCombatUI) return 0;
    for (int i = 0; i < COMBAT_ENEMY_PICTURES; ++i)
        if (CCombatRole* e = g_pCombatUI->GetEnemyPic(i))
            if (e->GetHP() > 0) return e->GetId();
    return 0;
}

void CCombatMenu::MovePointer(int nDir) {
    // A whole-side choice has nothing to move, and without a valid target there is no position to
    // start from.
    if (m_bWholeSide || !g_pCombatUI || m_nTarget < 1) return;
    const bool enemies = m_nLastID == COMBAT_LEVEL_ATTACK_TARGET;
    // The nearest fighter on the chosen side of the target's picture: enemies by where
    // their pictures stand now (slots free up and fill in any order), panels by slot.
    const int here = g_pCombatUI->GetCombatantCentre(m_nTarget).x;
    int best = 0, bestX = 0;
    const int n = enemies ? COMBAT_ENEMY_PICTURES : COMBAT_PARTY_PANELS;
    for (int i = 0; i < n; ++i) {
        CCombatRole* r = enemies ? g_pCombatUI->GetEnemyPic(i) : g_pCombatUI->GetRolePic(i);
        if (!r || r->GetId() == m_nTarget || (enemies && r->GetHP() <= 0)) continue;
        const int x = g_pCombatUI->GetCombatantCentre(r->GetId()).x;
        // Multiplying by nDir lets one test serve both directions. Moving right from x 318, a
        // fighter at 106 gives -212 and is skipped, while one at 530 gives 212 and stays in the
        // running.
        if ((x - here) * nDir <= 0) continue;
        // Keeps the closest so far. Moving left from 530 with 106 found first, 318 gives (318 -
        // 106) * -1 = -212 and replaces it.
        if (!best || (x - bestX) * nDir < 0) {
            best = r->GetId();
            bestX = x;
        }
    }
    // At the edge nothing is found and the pointer stays where it is, without wrapping round.
    if (best) PointAt(best, enemies ? COMBAT_SIDE_ENEMY : COMBAT_SIDE_PARTY);
}

// ---------------------------------------------------------------- keys

void CCombatMenu::OnLeft(HWND hWnd) {
    // The item list stands to the right of the commands, so left goes back to them just as cancel
    // does.
    if (m_nLastID == COMBAT_ITEM_LIST_ID) {
        OnCancel(hWnd);
        return;
    }
    if (m_nLastID == COMBAT_LEVEL_ITEM_TARGET || m_nLastID == COMBAT_LEVEL_ATTACK_TARGET) MovePointer(-1);
}

void CCombatMenu::OnRight(HWND) {
    if (m_nLastID == COMBAT_LEVEL_ITEM_TARGET || m_nLastID == COMBAT_LEVEL_ATTACK_TARGET) MovePointer(1);
}

void CCombatMenu::OnUp(HWND) {
    if (m_nLastID == COMBAT_COMMAND_LIST_ID) {
        m_CommandList.CursorUp();
    } else if (m_nLastID == COMBAT_ITEM_LIST_ID) {
        m_ItemList.CursorUp();
        // The info box describes the item under the cursor, so it is redrawn after each move.
        ShowInfo();
    }
}

void CCombatMenu::OnDown(HWND) {
    if (m_nLastID == COMBAT_COMMAND_LIST_ID) {
        m_CommandList.CursorDown();
    } else if (m_nLastID == COMBAT_ITEM_LIST_ID) {
        m_ItemList.CursorDown();
        ShowInfo();
    }
}

// The wrapper adds 9 characters, so the text may take at most 118 bytes; beyond that the closing
// bracket is cut off the line.
void CCombatMenu::RunMessage(const char* szText) {
    char line[128];
    std::snprintf(line, sizeof line, "Message(%s)", szText);
    COMBAT_RunLine(line);
}

// Each refusal shows a message and returns with the menu still open, so the player can choose
// again. Only when the stone, the alternate form and the rage all pass does the list close.
void CCombatMenu::Beast(CCombatRole* actor) {
    const int id = actor->GetId();
    CHumanQueue* party = COMBAT_GetParty();
    for (const SoulStone& s : kSoulStones)
        if (s.battleId == id && (!party || party->CountItem(s.item) < 1)) {
            RunMessage(kNoSoulStone);
            return;
        }
    if (actor->GetAltForm() <= 0) {
        RunMessage(kNoSoulStone);
        return;
    }
    // The rage must be exactly full, not merely above some limit.
    if (actor->GetRage() != actor->GetMaxRage()) {
        RunMessage(kRageShort);
        return;
    }
    // The rage is spent by the transformation itself.
    m_Reply.Set(COMBAT_COMMAND_LIST_ID, COMBAT_LEVEL_NONE);
    m_CommandList.Close();
    // The second argument is the direction: member 10010 gives "Animal(10010,1)" to change into
    // the beast, while ids from 10401 on give 0 for the way back.
    std::snprintf(m_szLine, sizeof m_szLine, "Animal(%d,%d)", id, id < COMBAT_BEAST_ID + 1 ? 1 : 0);
}

void CCombatMenu::ChooseCommand(HWND hWnd) {
    CCombatRole* actor = Actor();
    if (!actor) return;
    const int id = actor->GetId();
    switch (Entry()) {
        case COMBAT_CMD_ATTACK:
            // The command list stays open while the target is picked, so that cancel can return to
            // it at once.
            TakeKeys(COMBAT_LEVEL_ATTACK_TARGET);
            m_bWholeSide = 0;
            PointAt(FirstStandingEnemy(), COMBAT_SIDE_ENEMY);
            break;
        case COMBAT_CMD_ITEM:
            OpenItems(COMBAT_ITEM_CATEGORY);
            break;
        case COMBAT_CMD_MAGIC:
            OpenItems(COMBAT_MAGIC_CATEGORY);
            break;
        case COMBAT_CMD_BEAST:
            Beast(actor);
            break;
        case COMBAT_CMD_DEFEND:
            m_Reply.Set(COMBAT_COMMAND_LIST_ID, COMBAT_LEVEL_NONE);
            m_CommandList.Close();
            // Written after Close, so the closed message has to arrive after this method returns;
            // OnDialogClosed would otherwise find the line still empty.
            std::snprintf(m_szLine, sizeof m_szLine, "Defend(%d,1)", id);
            break;
        case COMBAT_CMD_ESCAPE:
            // A disabled escape does nothing, and the menu stays open.
            if (g_pCombatUI && g_pCombatUI->GetDisableKey(COMBAT_KEY_ESCAPE) == 1) break;
            COMBAT_SetScriptState(4);
            // Uses the end dialog's closed message, so escaping leaves the battle by the same way
            // as a finished one.
            PostMessage(hWnd, UI_MSG_CLOSED, COMBAT_END_DIALOG_ID, 0);
            break;
        case COMBAT_CMD_AUTO:
            m_Reply.Set(COMBAT_COMMAND_LIST_ID, COMBAT_LEVEL_NONE);
            m_CommandList.Close();
            if (g_pCombatUI) g_pCombatUI->ShowAutoCombat();
            // No line is written here, and OnOk has emptied m_szLine, so the closing list runs
            // nothing for this member.
            if (g_pCombat) g_pCombat->SetAutoCombat(1);
            break;
        default:
            break;
    }
}

void CCombatMenu::ChooseItem() {
    const ITEM_Struct* item = CursorItem();
    if (!item) return;
    // Target mode 0 means the item works on the whole side, which is passed on as target -1 with
    // MovePointer switched off.
    const bool one = item->nTargetMode != 0;
    const int entry = Entry();
    if (entry == COMBAT_CMD_ITEM) {
        TakeKeys(COMBAT_LEVEL_ITEM_TARGET);
        CCombatRole* first = g_pCombatUI ? g_pCombatUI->GetRolePic(0) : nullptr;
        m_bWholeSide = one ? 0 : 1;
        PointAt(one ? (first ? first->GetId() : 0) : -1, COMBAT_SIDE_PARTY);
    } else if (entry == COMBAT_CMD_MAGIC) {
        // Magic shares this level with the plain attack. OnOk tells them apart by the command
        // entry.
        TakeKeys(COMBAT_LEVEL_ATTACK_TARGET);
        m_bWholeSide = one ? 0 : 1;
        PointAt(one ? FirstStandingEnemy() : -1, COMBAT_SIDE_ENEMY);
    }
}

void CCombatMenu::OnOk(HWND hWnd) {
    // Removes the last order, or a choice that writes none, such as auto-combat, would repeat it
    // when the list closes.
    m_szLine[0] = 0;
    CCombatRole* actor = Actor();
    const int id = actor ? actor->GetId() : 0;
    const int entry = Entry();
    switch (m_nLastID) {
        case COMBAT_COMMAND_LIST_ID:
            ChooseCommand(hWnd);
            break;
        case COMBAT_ITEM_LIST_ID:
            ChooseItem();
            break;
        case COMBAT_LEVEL_ITEM_TARGET:
            if (entry != COMBAT_CMD_ITEM) break;
            // The item is looked up before CloseBoth, while the list's cursor still stands on it.
            if (const ITEM_Struct* item = CursorItem()) {
                CloseBoth();
                HidePointer();
                // Gives, for example, "ItemUse(10010,7,10210)" for one member, or -1 as the last
                // number for the whole party.
                std::snprintf(m_szLine, sizeof m_szLine, "ItemUse(%d,%d,%d)", id, item->nID, m_nTarget);
            }
            break;
        case COMBAT_LEVEL_ATTACK_TARGET:
            if (entry == COMBAT_CMD_ATTACK) {
                // With no standing enemy the target is 0, and the key is ignored instead of
                // sending an attack on nobody.
                if (m_nTarget < 1) break;
                m_Reply.Set(COMBAT_COMMAND_LIST_ID, COMBAT_LEVEL_NONE);
                m_CommandList.Close();
                HidePointer();
                std::snprintf(m_szLine, sizeof m_szLine, "Attack(%d,0,%d)", id, m_nTarget);
            } else if (entry == COMBAT_CMD_MAGIC) {
                const ITEM_Struct* item = CursorItem();
                if (!item) break;
                CloseBoth();
                HidePointer();
                std::snprintf(m_szLine, sizeof m_szLine, "Magic(%d,%d,%d)", id, item->nID, m_nTarget);
            }
            break;
        default:
            break;
    }
}

void CCombatMenu::OnCancel(HWND) {
    const int entry = Entry();
    if (m_nLastID == COMBAT_LEVEL_ITEM_TARGET && entry == COMBAT_CMD_ITEM) {
        HidePointer();
        // The level is set directly, since the item list never closed and no dialog message will
        // come to hand the keys back.
        m_nLastID = COMBAT_ITEM_LIST_ID;
    } else if (m_nLastID == COMBAT_LEVEL_ATTACK_TARGET && entry == COMBAT_CMD_ATTACK) {
        HidePointer();
        m_nLastID = COMBAT_COMMAND_LIST_ID;
    } else if (m_nLastID == COMBAT_ITEM_LIST_ID) {
        // Here a dialog does close, so the command list gets the keys only when the item list's
        // closed message arrives.
        m_Reply.Set(COMBAT_ITEM_LIST_ID, COMBAT_COMMAND_LIST_ID);
        m_ItemList.Close();
        if (m_InfoBox.IsCreated() && m_InfoBox.GetState() == UIDS_OPEN) m_InfoBox.Close(0);
    }
}

void CCombatMenu::OnDialogOpened(HWND, int nID) { m_Reply.Take(nID, &m_nLastID); }

void CCombatMenu::OnDialogClosed(HWND, int nID) {
    m_Reply.Take(nID, &m_nLastID);
    // The item list may close on a mere step back, so its closing must not advance the battle.
    if (nID != COMBAT_COMMAND_LIST_ID) return;
    // The command list has gone: the battle runs on with the chosen line (auto-combat
    // chose none: the enemy rule acts for the member).
    COMBAT_SetScriptState(2);
    if (m_szLine[0]) COMBAT_RunLine(m_szLine);
}
