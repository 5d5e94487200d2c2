// The status page (a character's values, equipment and its bonus) and the equipment page.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "menu/sysmenu.h"
#include "pak/bmptrue.h"
#include "menu/sysmenu_draw.h"
#include "core/gamefont.h"
#include "world/human.h"
#include "world/humanqueue.h"

namespace {

// Where the status page draws: the head, the name, the value rows (row r at y 10 + 30 r,
// its text 5 lower), the bonus column and the slot rows.
constexpr POINT kHeadAt{17, 12};
constexpr POINT kNameAt{17, 100};
constexpr int kValueRowX = 100, kValueRowY = 10, kRowStep = 30;
constexpr int kBonusX = 235;
constexpr int kSlotRowX = 20, kSlotRowY = 200;

// The attack, defence and speed rows and their stats.
constexpr int kBonusRows[3] = {2, 3, 4};
// Entry b belongs to kBonusRows[b] and to bases[b] in FillStatusPage, so the three lists must keep
// the same order.
constexpr int kBonusStats[3] = {ITEM_ATTACK, ITEM_DEFENCE, ITEM_SPEED};

std::string Pair(int a, int b) { return std::to_string(a) + " / " + std::to_string(b); }

// Frame 0 of a row picture, keyed, into the page.
void DrawRow(CUIMDialog& page, CUISurface& row, int x, int y) {
    // A missing row picture leaves out only the background; the caller still draws the label and
    // value.
    if (!page.IsCreated() || !row.IsCreated()) return;
    int w = 0, h = 0;
    row.GetSize(&w, &h);
    // The picture holds two frames stacked, and only the upper, normal one is wanted: of a picture
    // 60 high, the top 30 lines.
    RECT frame{0, 0, w, h / 2};
    page.GetSurface()->BltSurface(x, y, row.GetSurface()->GetSurface(), &frame,
                                  DDBLTFAST_SRCCOLORKEY | DDBLTFAST_WAIT);
}

// Whether the menus' picture pack holds the picture: a missing head is no error.
bool PackHas(const char* name) {
    CBmpBag bag;
    const bool has = bag.Open(CUISurface::GetPackFile()) > 0 && bag.GetIndexByName(name) > 0;
    bag.Close();
    return has;
}

// Searches by item id, while the inventory is read by position. The result belongs to the
// inventory, so copy it before changing the list; null when the party has no such piece.
const ITEM_Struct* FindOwned(CItemList& inventory, int id) {
    for (int i = 0; i < inventory.GetCount(ITEM_CATEGORY_ALL); ++i) {
        const ITEM_Struct* item = inventory.Get(i, ITEM_CATEGORY_ALL);
        if (item && item->nID == id) return item;
    }
    return nullptr;
}

}  // namespace

void CSystemMenu::BuildStatusPage() {
    SYS_CreatePage(m_StatusPage, &m_StatusClean, m_szBitmaps[SYSBMP_STATUS], SYS_STATUS_PAGE_ID, 170, 16);
    for (auto [surface, picture] : {std::pair{&m_StatusValueRow, SYSBMP_STATUS_VALUE_ROW},
                                    std::pair{&m_StatusSlotRow, SYSBMP_STATUS_SLOT_ROW}}) {
        // A picture without a name in the INI is skipped; DrawRow then finds the surface uncreated
        // and draws nothing.
        if (!m_szBitmaps[picture][0]) continue;
        if (surface->Create(m_szBitmaps[picture], 1, DDSURF_SYSTEMMEMORY)) surface->SetColorKey(MENU_COLOR_KEY);
    }
}

void CSystemMenu::OpenStatusPage() {
    // Filled before it opens, so the page does not come up with the last character's values.
    FillStatusPage();
    if (m_StatusPage.IsCreated()) m_StatusPage.Open(-1, -1, -1);
    HighlightPanels(true);
    TakeKeys(SYS_STATUS_PAGE_ID);
}

// Works in two parts: first the texts and colours are gathered into members, then the page is
// drawn from them. Values come from the panel's working record, equipment from the party member
// itself.
void CSystemMenu::FillStatusPage() {
    CCombatRolePic& panel = m_Panels[m_nPanel];
    CHuman* member = Member(m_nPanel);
    // Panel and party member must be the same character, or one's values would stand beside
    // another's equipment. On a mismatch the page keeps what it showed.
    if (panel.GetRoleId() < 1 || !member || member->GetId() != panel.GetRoleId()) return;
    // The working record: what was eaten shows before the menu closes.
    const CRoleRecord& record = panel.GetRecord();
    m_sStatusName = record.m_szName;
    m_sStatusRows[0] = Pair(record.m_nHP, record.m_nMaxHP);
    m_sStatusRows[1] = Pair(record.m_nMP, record.m_nMaxMP);
    m_sStatusRows[2] = std::to_string(record.m_nAttack);
    m_sStatusRows[3] = std::to_string(record.m_nDefence);
    m_sStatusRows[4] = std::to_string(record.m_nTurnOrder);
    m_sStatusRows[5] = Pair(record.m_nRage, record.m_nMaxRage);
    for (int k = 0; k < SYS_EQUIP_SLOTS; ++k) {
        const ITEM_Struct& item = member->GetEquip(k).Item;
        m_sStatusSlots[k] = item.nID > 0 ? item.szName : " ";
    }
    // In the order of kBonusStats. The bases come from the working record, so a multiplying piece
    // counts what was just eaten.
    const int bases[3] = {record.m_nAttack, record.m_nDefence, record.m_nTurnOrder};
    for (int b = 0; b < 3; ++b) {
        int32_t deltas[SYS_EQUIP_SLOTS], multiplies[SYS_EQUIP_SLOTS];
        for (int k = 0; k < SYS_EQUIP_SLOTS; ++k) {
            deltas[k] = member->GetEquip(k).Item.nDelta[kBonusStats[b]];
            multiplies[k] = member->GetEquip(k).Item.nMultiply[kBonusStats[b]];
        }
        // With base 50, a multiplying piece of delta 2 adds 100 and a plain piece of delta 5 adds
        // 5, so the page shows ＋105.
        const int bonus = SYS_EquipBonus(deltas, multiplies, SYS_EQUIP_SLOTS, bases[b]);
        m_sBonus[b].clear();
        m_crBonus[b] = 0;
        if (bonus == 0) continue;
        // The sign is written separately, so the number is made positive. It is widened first
        // because the lowest int32 has no positive counterpart in 32 bits.
        m_sBonus[b] = (bonus >= 1 ? "＋" : "－") + std::to_string(std::llabs(static_cast<long long>(bonus)));
        m_crBonus[b] = bonus >= 1 ? SYS_BONUS_COLOUR : SYS_MALUS_COLOUR;
    }

    // One head at a time: the last character's goes first.
    char head[128];
    std::snprintf(head, sizeof head, SYS_HEAD_FORMAT, record.m_nId);
    // Destroyed even when no new head follows; otherwise a character without a picture would show
    // the previous one's face.
    m_Head.Destroy();
    if (PackHas(head)) m_Head.Create(head, 1, DDSURF_SYSTEMMEMORY);

    // Tested only here, so the texts are up to date for the getters even when the page has no
    // picture.
    if (!m_StatusPage.IsCreated()) return;
    // Every fill starts from the clean picture: nothing of the last character stays.
    SYS_CopyClean(m_StatusPage, m_StatusClean);
    if (m_Head.IsCreated()) {
        int w = 0, h = 0;
        m_Head.GetSize(&w, &h);
        RECT all{0, 0, w, h};
        m_StatusPage.GetSurface()->BltSurface(kHeadAt.x, kHeadAt.y, m_Head.GetSurface()->GetSurface(), &all,
                                              DDBLTFAST_SRCCOLORKEY | DDBLTFAST_WAIT);
    }
    SYS_DrawShadowText(g_Font22, m_StatusPage, m_sStatusName.c_str(), kNameAt.x, kNameAt.y, MENU_TEXT_NORMAL);
    // A row's picture, its label and its value beside it.
    auto labelledRow = [&](CUISurface& row, int x, int y, const char* label, const std::string& value, int valueDx) {
        DrawRow(m_StatusPage, row, x, y);
        SYS_DrawShadowText(g_Font16, m_StatusPage, label, x + 6, y + 5, MENU_TEXT_NORMAL);
        SYS_DrawShadowText(g_Font16, m_StatusPage, value.c_str(), x + valueDx, y + 5, MENU_TEXT_HIGHLIGHT);
    };
    for (int r = 0; r < SYS_STATUS_VALUES; ++r)
        labelledRow(m_StatusValueRow, kValueRowX, kValueRowY + kRowStep * r, m_szStatusLabels[r], m_sStatusRows[r], 56);
    // Each bonus stands on the text line of its value: attack is row 2, so y is 10 + 30 × 2 + 5 =
    // 75, the same as its label. An empty bonus draws nothing.
    for (int b = 0; b < 3; ++b)
        SYS_DrawShadowText(g_Font16, m_StatusPage, m_sBonus[b].c_str(), kBonusX, kValueRowY + kRowStep * kBonusRows[b] + 5,
                           m_crBonus[b]);
    for (int k = 0; k < SYS_EQUIP_SLOTS; ++k)
        labelledRow(m_StatusSlotRow, kSlotRowX, kSlotRowY + kRowStep * k, m_szSlotLabels[k], m_sStatusSlots[k], 80);
    m_StatusPage.SetDirty(1);
}

void CSystemMenu::OpenEquipPage() {
    // Reset before the fill, which highlights whichever row the cursor is on.
    m_EquipPage.ResetCursor();
    FillEquipPage();
    HighlightPanels(true);
    OpenFocusList(m_EquipPage, SYS_EQUIP_PAGE_ID);
}

void CSystemMenu::FillEquipPage() {
    CHuman* member = Member(m_nPanel);
    if (!member || member->GetId() != m_Panels[m_nPanel].GetRoleId()) return;
    m_EquipPage.Clear();
    // Every slot gets a row, a blank one when empty, so that the list row is also the slot number.
    for (int k = 0; k < SYS_EQUIP_SLOTS; ++k) {
        const ITEM_Struct& item = member->GetEquip(k).Item;
        m_EquipPage.AddString(item.nID > 0 ? item.szName : " ");
    }
    m_EquipPage.HighlightCursor();
    m_EquipPage.Refresh();
}

// For use after the chosen panel or its character's data changed. The last id tells which page is
// open; with any other page this does nothing.
void CSystemMenu::RefillCharacterPages() {
    if (m_nLastID == SYS_STATUS_PAGE_ID) FillStatusPage();
    if (m_nLastID == SYS_EQUIP_PAGE_ID) FillEquipPage();
}

// All refusals return before the first change, so inventory, slot and records move together or not
// at all. The swap touches four places: the inventory, the member's slot, the member's record and
// the panel's working copy.
int CSystemMenu::Equip(int nMember, int nItemId, int nSlot) {
    CHuman* member = Member(nMember);
    if (!member || nSlot < 0 || nSlot >= SYS_EQUIP_SLOTS) return 0;
    CItemList& inventory = m_pParty->GetInventory();
    EQUIP_Struct& slot = member->GetEquip(nSlot);
    // Read before the slot is overwritten; it is the only note of which piece goes back to the
    // inventory.
    const int oldId = slot.Item.nID;
    if (nItemId > 0) {
        const ITEM_Struct* owned = FindOwned(inventory, nItemId);
        // The slot number doubles as the item category that fits it, so a piece of another
        // category is refused even when owned.
        if (!owned || !ITEM_InCategory(nItemId, nSlot)) return 0;
        // The new piece leaves first, so the old one always finds its place.
        const ITEM_Struct piece = *owned;
        // From here on only the copy is used, since removing the item may change the record that
        // owned points to.
        inventory.RemoveItem(nItemId, 1);
        if (oldId > 0) inventory.AddItem(oldId, 1);
        // Starts from a fresh slot, so nothing of the old piece's state carries over to the new
        // one.
        slot = EQUIP_Struct();
        slot.Item = piece;
        slot.nValue0 = 0;
        slot.nValue1 = 100;
    } else {
        if (oldId <= 0) return 0;
        // A full inventory would lose the piece taken off: the slot keeps it.
        if (inventory.GetCount(ITEM_CATEGORY_ALL) >= ITEM_MAX_RECORDS) return 0;
        inventory.AddItem(oldId, 1);
        // Leaves the id at 0, which the status and equipment pages show as a blank slot.
        std::memset(static_cast<void*>(&slot), 0, sizeof slot);
    }
    const int worn = nItemId > 0 ? nItemId : 0;
    // The character record has its own order for equipment, so the slot number must be translated
    // before it is used there.
    const int stored = ROLE_EquipIndex(nSlot);
    member->GetRecord().m_nEquip[stored] = worn;
    // The panel's copy is written back to the party when the menu closes; without this line it
    // would bring the old piece's id back into the record.
    if (m_Panels[nMember].GetRoleId() == member->GetId()) m_Panels[nMember].GetRecord().m_nEquip[stored] = worn;
    return 1;
}
