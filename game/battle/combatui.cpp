/*
 * Puts the battle on screen: it owns the menu, fighters' pictures, attack animation, message box,
 * speech bubble and end dialog, and tells g_pCombat when they hold the battle up. Init makes the
 * widgets, the Add calls fill the fighters' slots and LayoutEnemies starts the enemies' entry;
 * Draw then paints a frame from back to front. Widgets open and close over several frames and
 * report through OnMessage, which frees slots, releases the speaker and finishes the battle. The
 * acting flag ties this together: an arriving enemy or an opened bubble sets it, and the matching
 * opened or closed message clears it.
 */
#include "battle/combatui.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "battle/attackani.h"
#include "battle/battle.h"
#include "battle/combat.h"
#include "draw/ddapi.h"
#include "media/dmapi.h"
#include "media/dsapi.h"
#include "menukit/menuglobals.h"
#include "core/menustate.h"
#include "core/gamefont.h"
#include "core/keyflags.h"

namespace {

// A COLORREF keeps red in its low byte and blue in its third, so 0x0000FF is red and 0xFF0000 is
// blue.
constexpr COLORREF kKeyGreen = 0x00FF00;
constexpr COLORREF kBlack = 0x000000;
constexpr COLORREF kTextColour = 0x53AFD8;
constexpr COLORREF kVictoryColour = 0x0000FF;
constexpr COLORREF kMoneyColour = 0x00F3FF;
constexpr COLORREF kLootColour = 0xFF0000;

// The speech bubble over a panel stands this far left of the panel's middle, and lines of
// 20 bytes stack 20 pixels up from y 315.
constexpr int kBubbleHalf = 107;
constexpr int kBubbleBottom = 315;
// Speak clamps the bubble's left edge between these two, for panels and enemies alike.
constexpr int kBubbleMinX = 12;
constexpr int kBubbleMaxX = 415;

// A failed load is reported and gives 0. Init carries on without that picture, so code that draws
// into a widget later checks IsCreated first. The green key is set for keyed pictures alone.
BOOL CreatePicture(CUISurface& widget, const char* name, int frames, BOOL keyed) {
    widget.SetFrameCount(frames);
    if (!widget.Create(name, keyed, DDSURF_SYSTEMMEMORY)) {
        COMBAT_Report("the battle picture %s does not load", name);
        return 0;
    }
    if (keyed) widget.SetColorKey(kKeyGreen);
    return 1;
}

}  // namespace

CCombatView* COMBAT_MakeScreen() { return ZE_NEW CCombatUI; }

// The disable keys are zeroed here because Clear does not touch them.
CCombatUI::CCombatUI() : m_nKeys{} { Clear(); }

// Release has to come first: Clear sets m_pAni to null without deleting it, so the other order
// would leak the animation.
CCombatUI::~CCombatUI() {
    Release();
    Clear();
}

void CCombatUI::Clear() {
    for (int& leaving : m_bLeaving) leaving = 0;
    m_nMoney = 0;
    m_nLayout = 0;
    m_pAni = nullptr;
    m_bHit = 0;
    m_bAniEnded = 0;
    m_nSpeaker = 0;
}

// ---------------------------------------------------------------- life

int CCombatUI::Init(const char* szBackground) {
    // The menu is the one part the battle cannot do without: its failure ends Init before anything
    // else is made, and m_bInit is not set.
    if (!m_Menu.Init()) return 0;
    m_Menu.SetBackground(szBackground);

    // The animation draws straight to the back screen instead of into a widget, so its place in
    // Draw decides what it covers. It stays idle until LoadAttackAni.
    m_pAni = ZE_NEW CAttackAni;
    m_pAni->SetTarget(DD_GetBackScreen());
    m_pAni->SetPlaying(false);

    if (CreatePicture(m_EndDialog, COMBAT_END_PICTURE, 1, 0)) {
        m_EndDialog.SetPosition(240, 100);
        // OnMessage recognises the closing dialog by this number, and that message is what ends
        // the battle screen.
        m_EndDialog.SetID(COMBAT_END_DIALOG_ID);
        m_EndDialog.SetOpenStyle(UIDS_ZOOMIN);
        m_EndDialog.SetCloseStyle(UIDS_ZOOMOUT);
        m_EndDialog.SetAnimStep(20, 20);
        m_EndDialog.SetDirty(0);
    }

    if (CreatePicture(m_MessageBox, COMBAT_MESSAGE_PICTURE, 1, 1)) {
        m_MessageBox.SetPosition(200, 20);
        m_MessageBox.SetOpenStyle(UIDS_ZOOMIN);
        m_MessageBox.SetCloseStyle(UIDS_ZOOMOUT);
        m_MessageBox.SetAnimStep(100, 60);
        // The same number serves as the box's widget id and as the timer that hides it, so
        // OnMessage tests it under both UI_MSG_OPENED and WM_TIMER.
        m_MessageBox.SetID(COMBAT_MESSAGE_ID);
    }
    // A second copy of the box's picture that no text is drawn on; HideMessage copies it back over
    // the used one.
    CreatePicture(m_MessageClean, COMBAT_MESSAGE_PICTURE, 1, 1);

    if (!m_Speech.Init()) COMBAT_Report("the speech bubble's pictures do not load");

    m_AutoSign.SetFrameCount(1);
    // Messages are taken from here on, also when the sign's picture is missing.
    if (CreatePicture(m_AutoSign, COMBAT_AUTO_PICTURE, 1, 1)) {
        m_AutoSign.SetOpenStyle(UIDS_SLIDEIN);
        m_AutoSign.SetCloseStyle(UIDS_SLIDEOUT);
        m_AutoSign.SetSlideDirection(UISLIDE_LEFT);
        m_AutoSign.SetSlideStep(20);
        m_AutoSign.SetPosition(5, 315);
        m_AutoSign.SetDirty(0);
        // The caption is drawn once into the sign's own surface and stays there. The black copy
        // goes first, one pixel right and down, so the coloured text lies over its shadow.
        g_Font22.SetSurface(m_AutoSign.GetSurface()->GetSurface());
        const POINT shadow{8, 6}, pen{7, 5};
        g_Font22.DrawText("自动战斗", &shadow, kBlack, 1);
        g_Font22.DrawText("自动战斗", &pen, kTextColour, 1);
    }
    m_bInit = true;
    return 1;
}

// The timer is killed only after a completed Init. The money and the layout count survive this
// call; Clear resets them.
void CCombatUI::Release() {
    if (m_bInit) KillTimer(DD_GetMainWindow(), COMBAT_MESSAGE_ID);
    m_bInit = false;
    m_EndDialog.Destroy();
    m_MessageBox.Destroy();
    m_MessageClean.Destroy();
    m_AutoSign.Destroy();
    m_Speech.Release();
    m_Menu.Release();
    if (m_pAni) {
        m_pAni->Stop();
        delete m_pAni;
        m_pAni = nullptr;
    }
    for (CCombatRolePic& pic : m_Party) pic.Release();
    for (CCombatEnemyPic& pic : m_Enemies) pic.Release();
    for (int& leaving : m_bLeaving) leaving = 0;
}

// ---------------------------------------------------------------- a frame

void CCombatUI::Draw() {
    // The order of the calls is the depth: background, enemies, party, sign, message, speech,
    // attack animation, and last the command menu and the end dialog above them.
    m_Menu.GetDialog()->Update(0);
    for (CCombatEnemyPic& pic : m_Enemies)
        if (pic.GetId() > 0) pic.Update();
    for (CCombatRolePic& pic : m_Party)
        if (pic.GetId() > 0) pic.Update();
    m_AutoSign.Update(0);
    m_MessageBox.Update(0);
    m_Speech.Show();
    if (m_pAni && !m_pAni->IsStopped()) {
        // The hit flag is latched: once a drawn frame reports the hit, it stays 1 until the last
        // frame or the next load, so the battle logic need not ask in that very frame.
        if (m_pAni->Draw()) m_bHit = 1;
        if (m_pAni->IsLastFrame()) {
            m_bAniEnded = 1;
            m_bHit = 0;
            m_pAni->Stop();
            m_pAni->SetPlaying(false);
        }
    }
    m_Menu.Draw();
    m_EndDialog.Update(0);
}

// ---------------------------------------------------------------- fighters

CCombatRole* CCombatUI::AddRolePic(const CRoleRecord* record) {
    for (int i = 0; i < COMBAT_PARTY_PANELS; ++i) {
        CCombatRolePic& pic = m_Party[i];
        // LoadPictures runs only on a panel whose id is 0. The array index becomes the screen
        // slot, so the party fills up from slot 0.
        if (pic.GetId() != 0 || !pic.LoadPictures(record)) continue;
        pic.SetSlot(i);
        return &pic;
    }
    return nullptr;
}

CCombatRole* CCombatUI::AddEnemyPic(int nRoleId) {
    if (nRoleId < 1) return nullptr;
    for (CCombatEnemyPic& pic : m_Enemies) {
        if (pic.GetId() != 0 || !pic.Load(nRoleId)) continue;
        // The slot may have belonged to an enemy that faded out; a mark left over would let a
        // close message release the newcomer.
        m_bLeaving[&pic - m_Enemies] = 0;
        // The reward is added when the enemy joins, not when it falls.
        m_nMoney = COMBAT_AddReward(m_nMoney, pic.GetRecord().m_nMoney);
        // The battle is held until the entry has finished: OnMessage clears the flag at the
        // enemy's UI_MSG_OPENED. LayoutEnemies must therefore follow, since it starts that entry.
        if (g_pCombat) g_pCombat->SetActing(1);
        return &pic;
    }
    return nullptr;
}

void CCombatUI::LayoutEnemies() {
    for (CCombatRolePic& pic : m_Party)
        if (pic.GetId() > 0) pic.ReopenPanel();
    // Every loaded picture counts, also one still fading out: an enemy that came into a
    // higher slot meanwhile must get its place and its entry, or the battle waits for it.
    int count = 0;
    for (int i = 0; i < COMBAT_ENEMY_PICTURES; ++i)
        if (m_Enemies[i].GetId() > 0) count = i + 1;
    // The layout grows but does not shrink here, so enemies keep their places when others die. The
    // count is the highest used slot plus one: slots 0 and 2 filled give 3.
    m_nLayout = std::max(m_nLayout, count);
    for (int i = 0; i < m_nLayout && i < COMBAT_ENEMY_PICTURES; ++i) {
        if (m_Enemies[i].GetId() <= 0) continue;
        // The layout code is the count times ten plus the slot: with a count of 3, slots 0 and 2
        // get 30 and 32.
        m_Enemies[i].SetLayout(m_nLayout * 10 + i);
        m_Enemies[i].StartEntry();
    }
}

void CCombatUI::StartEnemyDeath(int nBattleId) {
    // The picture that starts to leave is marked: its fade's 2025 releases it and no other.
    for (int i = 0; nBattleId >= 1 && i < COMBAT_ENEMY_PICTURES; ++i) {
        // A picture already leaving is passed over, so a second call for the same id can reach
        // another picture that carries it.
        if (m_bLeaving[i] || m_Enemies[i].GetId() != nBattleId) continue;
        // The mark is set only when the fade has really begun, as it is the closing message that
        // clears it.
        if (m_Enemies[i].StartDeath()) m_bLeaving[i] = 1;
        return;
    }
}

// Ids below 1 are turned away because an empty slot has id 0 and would match.
int CCombatUI::EnemySlot(int nBattleId) const {
    if (nBattleId < 1) return -1;
    for (int i = 0; i < COMBAT_ENEMY_PICTURES; ++i)
        if (m_Enemies[i].GetId() == nBattleId) return i;
    return -1;
}

// Like EnemySlot, but limited to marked pictures, so a close message does not release an enemy
// that is still fighting.
int CCombatUI::LeavingSlot(int nBattleId) const {
    if (nBattleId < 1) return -1;
    for (int i = 0; i < COMBAT_ENEMY_PICTURES; ++i)
        if (m_bLeaving[i] && m_Enemies[i].GetId() == nBattleId) return i;
    return -1;
}

CCombatRole* CCombatUI::GetRolePic(int i) {
    return i >= 0 && i < COMBAT_PARTY_PANELS && m_Party[i].GetId() >= 1 ? &m_Party[i] : nullptr;
}

CCombatRole* CCombatUI::GetEnemyPic(int i) {
    return i >= 0 && i < COMBAT_ENEMY_PICTURES && m_Enemies[i].GetId() >= 1 ? &m_Enemies[i] : nullptr;
}

CCombatRole* CCombatUI::FindRolePic(int nBattleId) {
    if (nBattleId < 1) return nullptr;
    for (CCombatRolePic& pic : m_Party)
        if (pic.GetId() == nBattleId) return &pic;
    return nullptr;
}

CCombatRole* CCombatUI::FindEnemyPic(int nBattleId) {
    const int i = EnemySlot(nBattleId);
    return i < 0 ? nullptr : &m_Enemies[i];
}

// Party panels are searched before enemies. An unknown id gives (0, 0), which a caller cannot tell
// from a real point.
POINT CCombatUI::GetCombatantCentre(int nBattleId) {
    int x = 0, y = 0, w = 0, h = 0;
    if (nBattleId >= 1) {
        for (CCombatRolePic& pic : m_Party)
            if (pic.GetId() == nBattleId) {
                pic.GetPosition(&x, &y);
                pic.GetSize(&w, &h);
                return POINT{x + w / 2, y + h / 2};
            }
    }
    const int i = EnemySlot(nBattleId);
    if (i < 0) return POINT{0, 0};
    m_Enemies[i].GetPosition(&x, &y);
    m_Enemies[i].GetSize(&w, &h);
    return POINT{x + w / 2, y + h / 2};
}

// ---------------------------------------------------------------- the attack animation

int CCombatUI::LoadAttackAni(const char* szName, int x, int y) {
    // On either failure the hit and ended flags keep their former values; they are cleared only
    // once the new animation has loaded.
    if (!szName || !szName[0] || !m_pAni) return 0;
    if (!m_pAni->Load(ATTACKANI_PACK, szName, ATTACKANI_INDEX, 1)) {
        COMBAT_Report("the attack animation %s does not load", szName);
        return 0;
    }
    char sound[192];
    std::snprintf(sound, sizeof sound, COMBAT_SOUND_FOLDER "%s.wav", szName);
    // A missing sound leaves the blow silent.
    MENU_PlaySound(sound);
    m_pAni->SetPosition(x, y);
    m_pAni->SetPlaying(true);
    m_pAni->Rewind();
    m_bHit = 0;
    m_bAniEnded = 0;
    return 1;
}

int CCombatUI::IsHitFrame() { return !m_pAni || m_pAni->IsStopped() ? 0 : m_bHit; }

// ---------------------------------------------------------------- dialogs

void CCombatUI::DrawShadowed(CUIMDialog& dialog, const char* szText, int x, int y, int shadowDX, COLORREF crText) {
    // The shared font is left pointing at this dialog's surface, and ShowEndDialog relies on that
    // for its further lines. The shadow is drawn first, moved by the same amount in x and y.
    if (!dialog.IsCreated()) return;
    g_Font22.SetSurface(dialog.GetSurface()->GetSurface());
    const POINT shadow{x + shadowDX, y + shadowDX}, pen{x, y};
    g_Font22.DrawText(szText, &shadow, kBlack, 1);
    g_Font22.DrawText(szText, &pen, crText, 1);
    dialog.SetDirty(1);
}

void CCombatUI::WipeWith(CUIMDialog& dialog, CUISurface& clean) {
    if (!dialog.IsCreated() || !clean.IsCreated()) return;
    int w = 0, h = 0;
    clean.GetSize(&w, &h);
    RECT all{0, 0, w, h};
    dialog.GetSurface()->BltSurface(0, 0, clean.GetSurface()->GetSurface(), &all, DDBLTFAST_WAIT);
}

// A message that comes while the box is open or moving is dropped, not queued.
void CCombatUI::ShowMessage(const char* szText) {
    if (!szText || !szText[0] || !m_MessageBox.IsCreated() || m_MessageBox.GetState() != UIDS_CLOSED) return;
    int w = 0, h = 0;
    m_MessageBox.GetSize(&w, &h);
    const int n = static_cast<int>(std::strlen(szText));
    // Centres the text by counting nine pixels a byte: 8 bytes in a box 200 wide start at 100 - 2
    // - 36 = 62. Long texts start at 0 instead of left of the box.
    const int x = std::max(0, w / 2 - 2 - (n / 2) * 9);
    DrawShadowed(m_MessageBox, szText, x, 5, 1, kTextColour);
    m_MessageBox.Open(-1, -1, -1);
}

void CCombatUI::HideMessage() {
    m_MessageBox.Close(0);
    // Without the wipe the next message would be drawn over this one's text.
    WipeWith(m_MessageBox, m_MessageClean);
}

void CCombatUI::Speak(int nBattleId, const char* szText) {
    if (!szText || !szText[0] || nBattleId < 1) return;
    int x = 0, y = 0, w = 0, h = 0;
    CCombatRole* speaker = FindRolePic(nBattleId);
    if (speaker) {
        CCombatRolePic* panel = static_cast<CCombatRolePic*>(speaker);
        panel->GetPosition(&x, &y);
        panel->GetSize(&w, &h);
        // The length is in bytes, and the y below follows from it: 20 bytes stay at 315, 21 give
        // 295, and 41 or more give 275.
        const int n = static_cast<int>(std::strlen(szText));
        // The result may lie off the allowed range: a panel at x 19 and 140 wide gives 19 + 70 -
        // 107 = -18, which the clamp below moves to 12.
        x = x + w / 2 - kBubbleHalf;
        // One line more for every further 20 bytes, up to the large bubble's three: a longer
        // text comes in pages of the same bubble.
        y = kBubbleBottom - std::min((n - 1) / TALK_LINE_BYTES, TALK_BUBBLES - 1) * TALK_LINE_HEIGHT;
    } else {
        const int i = EnemySlot(nBattleId);
        if (i < 0) return;
        speaker = &m_Enemies[i];
        // An enemy's bubble starts at the picture's own top left corner, whatever the text's
        // length.
        m_Enemies[i].GetPosition(&x, &y);
    }
    x = std::clamp(x, kBubbleMinX, kBubbleMaxX);
    y = std::max(y, 0);
    m_Speech.SetPosition(x, y);
    m_Speech.SetTextOrigin(7, 6, kTextColour, kBlack);
    m_Speech.SetText(szText);
    // Nothing has been held up yet, so a bubble that does not open leaves the acting flag and the
    // speaker alone.
    if (!m_Speech.Open()) return;
    // Forgets an earlier key press, which would otherwise close the new bubble at once.
    m_SpeechKey.Reset();
    if (g_pCombat) g_pCombat->SetActing(1);
    speaker->SetActive(1);
    // The id is kept rather than a pointer, and ReleaseSpeaker looks the picture up again when the
    // bubble closes.
    m_nSpeaker = nBattleId;
}

// The acting flag is cleared even when the speaker is no longer found, so the battle does not stay
// held.
void CCombatUI::ReleaseSpeaker() {
    CCombatRole* speaker = FindRolePic(m_nSpeaker);
    if (!speaker) speaker = FindEnemyPic(m_nSpeaker);
    if (speaker) speaker->SetActive(0);
    if (g_pCombat) g_pCombat->SetActing(0);
}

int CCombatUI::CloseSpeech() { return m_Speech.Close(); }

// The press is used up before the bubble closes, so one key counts once. The result is that of
// Close; OnMessage takes 1 to mean the key is spent.
int CCombatUI::SpeechTakesKey() {
    if (!m_SpeechKey.Pressed()) return 0;
    m_SpeechKey.Reset();
    return CloseSpeech();
}

// Acts only on a fully closed sign, as HideAutoCombat does only on a fully open one; calls made
// while it slides are ignored.
void CCombatUI::ShowAutoCombat() {
    if (m_AutoSign.IsCreated() && m_AutoSign.GetState() == UIDS_CLOSED) m_AutoSign.Open(-1, -1, -1);
}

void CCombatUI::HideAutoCombat() {
    if (m_AutoSign.IsCreated() && m_AutoSign.GetState() == UIDS_OPEN) m_AutoSign.Close(0);
}

void CCombatUI::ShowEndDialog(int nResult) {
    if (nResult == COMBAT_END_VICTORY) {
        // The rewards are handed out here, even when the dialog's picture is missing, so a victory
        // must call this once: a second call would pay again.
        COMBAT_GiveRewards(m_nMoney);
        DrawShadowed(m_EndDialog, "    战斗胜利！", 11, 11, 2, kVictoryColour);
        char line[128];
        std::snprintf(line, sizeof line, "得到钱数：%d", m_nMoney);
        if (m_EndDialog.IsCreated()) {
            const POINT money{13, 33};
            g_Font22.DrawText(line, &money, kMoneyColour, 1);
            if (m_nMoney == 0) {
                const POINT scare{13, 55};
                g_Font22.DrawText("一场虚惊！", &scare, kLootColour, 1);
            }
            if (g_pCombat) {
                CItemList& loot = g_pCombat->GetLoot();
                for (int i = 0; i < loot.GetCount(ITEM_CATEGORY_ALL); ++i) {
                    const ITEM_Struct* item = loot.Get(i, ITEM_CATEGORY_ALL);
                    std::snprintf(line, sizeof line, "%s×１", item->szName);
                    // Loot rows are 22 pixels apart: y 55, 77, 99.
                    const POINT at{13, 55 + 22 * i};
                    g_Font22.DrawText(line, &at, kLootColour, 1);
                }
            }
        }
    } else {
        DrawShadowed(m_EndDialog, nResult == COMBAT_END_DEFEAT ? "    战斗失败！" : "    战斗结束！", 11, 11, 2,
                     kTextColour);
    }
    if (m_EndDialog.GetState() == UIDS_CLOSED) m_EndDialog.Open(-1, -1, -1);
    // A key pressed during the fight must not dismiss the result.
    m_EndKey.Reset();
    if (g_MenuMedia) {
        g_MenuMedia->Stop();
        g_MenuMedia->Close();
    }
}

// Closing is more than cosmetic: the UI_MSG_CLOSED that follows leaves the battle.
void CCombatUI::CloseEndDialog() {
    if (m_EndDialog.GetState() == UIDS_OPEN) m_EndDialog.Close(0);
}

// ---------------------------------------------------------------- the command menu

void CCombatUI::OpenCommandMenu() { m_Menu.OpenForCurrent(); }

// A null pointer clears the whole set.
void CCombatUI::SetDisableKeys(const int* pKeys) {
    for (int i = 0; i < COMBAT_DISABLE_KEYS; ++i) m_nKeys[i] = pKeys ? pKeys[i] : 0;
}

int CCombatUI::GetDisableKey(int i) const { return i >= 0 && i < COMBAT_DISABLE_KEYS ? m_nKeys[i] : 0; }

// ---------------------------------------------------------------- messages

int CCombatUI::OnMessage(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (!m_bInit) return 0;
    const int id = static_cast<int>(wParam);
    // Both key watchers see the message before the switch, because the WM_GAME_KEY case asks them
    // for the result. They are told whether their dialog is fully open.
    m_EndKey.Watch(msg, wParam, lParam, m_EndDialog.GetState() == UIDS_OPEN);
    m_SpeechKey.Watch(msg, wParam, lParam, m_Speech.GetChosenBubble()->GetState() == UIDS_OPEN);
    switch (msg) {
        case UI_MSG_CLOSED:
            if (id == COMBAT_END_DIALOG_ID) {
                // SendMessage returns after the receiver has handled the message, so the menu
                // state is already reset when WM_MENU_FINISHED arrives. The return straight after
                // skips the menu and speech handlers.
                SendMessage(DD_GetMainWindow(), WM_USER + 1, 0, 0);
                g_MenuStatus.SetState(MENU_STATE_NONE, hWnd);
                SendMessage(hWnd, WM_MENU_FINISHED, MENU_STATE_COMBAT, 0);
                return 1;
            }
            if (id == m_Speech.GetId()) {
                ReleaseSpeaker();
            } else if (const int i = LeavingSlot(id); i >= 0) {
                // The slot is unmarked and released before the queued enemy is called, so that the
                // newcomer can use it.
                m_bLeaving[i] = 0;
                m_Enemies[i].Release();
                if (g_pCombat) g_pCombat->BringQueuedEnemy();
            }
            break;
        case WM_GAME_KEY: {
            const int state = m_EndDialog.GetState();
            // While the end dialog zooms in or out, keys do nothing in this switch. Otherwise an
            // open end dialog comes first, then the bubble, then Esc for automatic combat.
            if (state != UIDS_CLOSED && state != UIDS_OPEN) break;
            if (state == UIDS_OPEN) {
                if (m_EndKey.Pressed()) m_EndDialog.Close(0);
            } else if (SpeechTakesKey() == 1) {
                // The bubble took the key.
            } else if (id == GAMEKEY_ESC && m_AutoSign.GetState() == UIDS_OPEN) {
                HideAutoCombat();
                if (g_pCombat) g_pCombat->SetAutoCombat(0);
            }
            break;
        }
        case WM_TIMER:
            if (id == COMBAT_MESSAGE_ID) {
                HideMessage();
                // A window timer repeats until it is killed, and this one is meant to fire once
                // per message.
                KillTimer(hWnd, COMBAT_MESSAGE_ID);
            }
            break;
        // The message's time starts when the box has finished opening, so the zoom does not
        // shorten it. For an enemy, opened means its entry is over and the battle may go on.
        case UI_MSG_OPENED:
            if (id == COMBAT_MESSAGE_ID)
                SetTimer(hWnd, COMBAT_MESSAGE_ID, COMBAT_MESSAGE_MS, nullptr);
            else if (EnemySlot(id) >= 0 && g_pCombat)
                g_pCombat->SetActing(0);
            break;
        default:
            break;
    }
    // The command menu hears events only in script state 0, when it waits for the player; the
    // speech bubble gets them in any state.
    if (COMBAT_GetScriptState() == 0) m_Menu.OnEvent(hWnd, msg, wParam, lParam);
    m_Speech.OnMessage(hWnd, msg, wParam, lParam);
    return 1;
}
