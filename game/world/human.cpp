/*
 * Runs the characters of a map: fills the pictures they share, builds each one's animations and
 * equipment from its record, moves it frame by frame and draws it. MoveTo only notes a target;
 * each Update then asks the scene for one step through WalkFrame, whose result decides the facing,
 * the action and the end of the walk. Both character classes share that step but keep their
 * walking state in different fields and use different strides. A walk with notice sends its
 * message on arrival or after being blocked too long. Positions come from the scene, so a
 * character without a slot there cannot move.
 */
#include "world/human.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "draw/ddapi.h"
#include "draw/ddsurface.h"
#include "media/dsapi.h"
#include "core/bmpani.h"
#include "core/cbmppak.h"
#include "core/gameglobals.h"
#include "core/random.h"
#include "tools/zestring.h"
#include "world/scene.h"

CDDSurface g_WorkSurface;
CBmpAni g_EmotionAni[21];
CDSSound g_EmotionSound;
CBmpAni g_ShadowAni;
CDDSurface g_StepPicture;

namespace {

constexpr COLORREF kPictureKey = 0x00FF00;
constexpr int kEmotions = 20;

// The characters' shared pictures and the work surface. They belong to the display, which
// releases them when graph mode ends; the next character made once the display is up again
// makes them anew (the work surface tells whether that is needed).
void FillSharedObjects() {
    // The work surface is created last, so if that fails the next character made runs the filling
    // again, except for a step picture that already exists.
    if (DD_GetBackScreen() == nullptr || g_WorkSurface.IsCreated()) return;
    if (!g_StepPicture.IsCreated()) {
        CBmpPak pak;
        pak.SetPak("Programm.GD");
        if (const BYTE* rows = pak.LoadBmp("Pictures\\Programm\\Debug\\StepPrint.bmp")) {
            if (g_StepPicture.LoadBuffer(pak.GetWidth(), pak.GetHeight(), rows, FALSE, 0))
                g_StepPicture.SetColorKeyRGB(kPictureKey);
        }
    }
    g_ShadowAni.Load("ProgrammAni.GD", "人物影子", 0);
    // Emotion n uses the animation numbered n - 1: emotion 1 is QETT000 and emotion 20 is QETT019.
    // Entry 0 is not loaded, because 0 means no emotion.
    for (int n = 1; n <= kEmotions; ++n) {
        char name[16];
        std::snprintf(name, sizeof name, "QETT%03d", n - 1);
        g_EmotionAni[n].Load("Roleani.GD", name, 0);
    }
    if (g_WorkSurface.Create(640, 480, TRUE, DDSURF_VIDEOMEMORY)) {
        g_WorkSurface.SetColorKeyRGB(kPictureKey);
        g_WorkSurface.Erase(g_WorkSurface.GetColorKey());
    }
}

}  // namespace

// ================================================================ CHuman

CHuman::CHuman()
    : m_bShadow(1),
      m_bVisible(1),
      m_bNotify(0),
      m_nEmotion(0),
      m_nAction(ROLE_ACTION_STAND),
      m_nWalkState(HUMAN_IDLE),
      m_ptTarget{0, 0},
      m_nDirection(ROLE_DIR_DOWN),
      m_ptCell{-1, -1},
      m_pAni{},
      m_nWander(1),
      m_rcLastDraw{0, 0, 0, 0},
      m_dwLastStep(0),
      m_szPictureFault{} {
    FillSharedObjects();
}

CHuman::~CHuman() {
    for (auto& row : m_pAni)
        for (CBmpAni*& ani : row) {
            delete ani;
            ani = nullptr;
        }
}

bool CHuman::LoadHmn(int id, const char* fileName) { return ROLE_ReadFromFile(id, fileName, &m_Record); }

bool CHuman::Load(int id) {
    const bool read = LoadHmn(id, nullptr);
    m_szPictureFault[0] = 0;
    for (int a = 0; a < ROLE_ACTIONS; ++a)
        for (int d = 0; d < ROLE_DIRS; ++d) {
            CBmpAni*& ani = m_pAni[a][d];
            const char* name = m_Record.m_szAniNames[a][d];
            const char* fault = nullptr;
            if (name[0] != '\0' && m_Record.m_szAniPack[0] == '\0') {
                // A name without a pack names nothing that could be loaded: the record lost
                // its pack, or the reader's rule emptied one that lay outside the data folder.
                fault = ROLE_FILE;
            } else if (name[0] != '\0') {
                if (ani == nullptr) ani = ZE_NEW CBmpAni;
                // Success skips the cleanup at the end of the loop. Every other path reaches it
                // and leaves the entry null, which SetAction and Draw take as "no such picture".
                if (ani->Load(m_Record.m_szAniPack, name, 0)) continue;
                // A whole pack without the animation, or names that are no text, were
                // damaged in the character file; a missing or cut pack is the pack's fault.
                const bool recordAtFault = ani->NotInPack() || !StrIsText(name) || !StrIsText(m_Record.m_szAniPack);
                fault = recordAtFault ? ROLE_FILE : ani->GetLoadFault();
            }
            // Only the first fault is kept; later ones do not replace it.
            if (fault != nullptr && m_szPictureFault[0] == 0)
                std::snprintf(m_szPictureFault, sizeof m_szPictureFault, "%s", fault);
            delete ani;
            ani = nullptr;
        }
    for (int i = 0; i < ROLE_EQUIPS; ++i) {
        EQUIP_Struct& slot = m_Equip[i];
        slot.nValue0 = 0;
        const int32_t id = m_Record.m_nEquip[i];
        // The database's lookup takes small numbers as indices; only an item with this id
        // may be worn.
        const ITEM_Struct* item = id > 0 ? g_ItemList.Get(id, ITEM_CATEGORY_ALL) : nullptr;
        if (item != nullptr && item->nID == id)
            slot.Item = *item;
        else
            slot.Item.Reset();
        slot.nValue1 = 100;
    }
    // The record keeps the third and fourth slots' ids exchanged: their items trade places.
    std::swap(m_Equip[2].Item, m_Equip[3].Item);
    return read;
}

void CHuman::SetAction(int a) {
    // An action without a picture is refused and the present one stays, so a character with no
    // walking animation keeps its standing picture while it moves.
    if (a >= 0 && a <= 3 && m_pAni[a][0] != nullptr) m_nAction = a;
}

void CHuman::SetDirection(int d) {
    if (d >= 0 && d <= 3) m_nDirection = d;
}

int CHuman::MySlot() const { return g_pScene != nullptr ? g_pScene->FindRoleSlot(this) : -1; }

bool CHuman::MoveMe(int x, int y) {
    const int slot = MySlot();
    return slot >= 0 && g_pScene->MoveRoleTo(slot, x, y, FALSE);
}

POINT CHuman::GetPixelPos() {
    const int slot = MySlot();
    // The cached cell is refreshed on every call. Without a scene MySlot gives -1 and the cell
    // becomes (-1, -1), which also keeps the next line from using the null scene pointer.
    m_ptCell = slot >= 0 ? g_pScene->GetRoleCell(slot) : POINT{-1, -1};
    const MAP_Cell* cell = m_ptCell.x == -1 && m_ptCell.y == -1 ? nullptr : g_pScene->GetCell(m_ptCell.x, m_ptCell.y);
    if (cell == nullptr) return POINT{m_ptCell.x * MAP_CELL_PIXELS, m_ptCell.y * MAP_CELL_PIXELS};
    // Cell 5 with an offset of 3.7 gives 5 x 16 + 3.7 = 83.7, cut to 83.
    return POINT{static_cast<LONG>(m_ptCell.x * MAP_CELL_PIXELS + cell->fSubX),
                 static_cast<LONG>(m_ptCell.y * MAP_CELL_PIXELS + cell->fSubY)};
}

MAP_Cell* CHuman::GetCell(int x, int y) { return g_pScene != nullptr ? g_pScene->GetCell(x, y) : nullptr; }

void CHuman::FaceTowards(int x, int y) {
    const POINT p = GetPixelPos();
    // The axis with the larger distance decides, and a tie goes to the vertical one: from (100,
    // 100) towards (130, 130) the character faces down. Its own point as the target gives up.
    if (std::abs(p.x - x) <= std::abs(p.y - y))
        m_nDirection = p.y < y ? ROLE_DIR_DOWN : ROLE_DIR_UP;
    else
        m_nDirection = p.x < x ? ROLE_DIR_RIGHT : ROLE_DIR_LEFT;
}

void CHuman::FaceHuman(int idOrSlot, BOOL byId) {
    if (g_pScene == nullptr) return;
    // GetRole wants a slot, so a record id is turned into one first.
    CHuman* other = g_pScene->GetRole(byId ? g_pScene->FindRoleIndex(idOrSlot) : idOrSlot);
    if (other == nullptr) return;
    const POINT q = other->GetPixelPos();
    FaceTowards(q.x, q.y);
}

bool CHuman::BeginWalk(int x, int y, BOOL notify) {
    if (g_pScene == nullptr || x < 0 || y < 0 || x > g_pScene->GetMapWidth() || y > g_pScene->GetMapHeight())
        return false;
    m_bNotify = notify ? 1 : 0;
    m_ptTarget = POINT{x, y};
    // The timeout counts from here until the first accepted step; without this it would count from
    // the last step of an earlier walk.
    m_dwLastStep = timeGetTime();
    return true;
}

void CHuman::MoveTo(int x, int y, BOOL notify) {
    if (BeginWalk(x, y, notify)) m_nWalkState = HUMAN_WALKING;
}

POINT CHuman::StepTowards(POINT p, int stride) const {
    const POINT t = m_ptTarget;
    double sx, sy;
    if (p.y == t.y) {
        sx = stride;
        sy = 0;
    } else if (p.x == t.x) {
        sx = 0;
        sy = stride;
    } else {
        // k is the slope of the line to the target, and dividing by the square root of k * k + 1
        // makes the step as long as the stride. From (0, 0) towards (30, 40) with stride 8, k is
        // 4/3, sx is 4.8 and sy is 6.4, which is cut to (4, 6).
        const double k = std::fabs(double(t.y) - p.y) / std::fabs(double(t.x) - p.x);
        sx = stride / std::sqrt(k * k + 1);
        sy = sx * k;
    }
    const double x = p.x < t.x ? p.x + sx : p.x - sx;
    const double y = p.y < t.y ? p.y + sy : p.y - sy;
    return POINT{static_cast<LONG>(x), static_cast<LONG>(y)};
}

void CHuman::SendArrival() {
    if (!m_bNotify) return;
    // Cleared first: whoever waits may start the next walk while the message is handled.
    m_bNotify = 0;
    SendMessage(SCRIPT_GetMainWindow(), WM_ROLE_ARRIVED, static_cast<WPARAM>(GetId()), 0);
}

bool CHuman::GiveUpNoticedWalk() {
    // The unsigned difference stays right when the millisecond clock wraps to 0. At 2,999 ms the
    // walk still keeps trying; at 3,000 ms it ends.
    if (!m_bNotify || timeGetTime() - m_dwLastStep < HUMAN_NOTICE_TIMEOUT) return false;
    char text[160];
    std::snprintf(text, sizeof text, "人物ID:%d 走向(%d,%d)时受阻，停在原地\n", GetId(), int(m_ptTarget.x),
                  int(m_ptTarget.y));
    PrintErrorWithTime(text);
    SetAction(ROLE_ACTION_STAND);
    // The same message goes out as for an arrival, so whoever waits is released although the
    // target was not reached.
    SendArrival();
    return true;
}

CHuman::WalkResult CHuman::WalkFrame(POINT p, int stride) {
    const POINT t = m_ptTarget;
    // Both axes must be closer than the stride: with stride 8 a distance of (7, 7) counts as
    // arrived, (8, 0) does not. Putting the character straight on the target keeps a full step
    // from overshooting it and swinging back.
    if (std::abs(p.x - t.x) < stride && std::abs(p.y - t.y) < stride) {
        MoveMe(t.x, t.y);
        SetAction(ROLE_ACTION_STAND);
        return WALK_ARRIVED;
    }
    const POINT n = StepTowards(p, stride);
    if (!MoveMe(n.x, n.y)) return WALK_REFUSED;
    // Only an accepted step renews the clock, so a row of refusals adds up to the timeout.
    m_dwLastStep = timeGetTime();
    return WALK_STEPPED;
}

void CHuman::Update() {
    if (m_nWalkState != HUMAN_WALKING) return;
    switch (WalkFrame(GetPixelPos(), 8)) {
        case WALK_ARRIVED:
            // The state is set before the message, so a walk that the receiver starts while
            // handling it is not overwritten with idle.
            m_nWalkState = HUMAN_IDLE;
            SendArrival();
            break;
        case WALK_STEPPED:
            FaceTowards(m_ptTarget.x, m_ptTarget.y);
            SetAction(ROLE_ACTION_WALK);
            break;
        case WALK_REFUSED:
            // A walk without notice gets false here on each refusal, so it stays in the walking
            // state and asks again on the next frame.
            if (GiveUpNoticedWalk()) m_nWalkState = HUMAN_IDLE;
            break;
    }
}

void CHuman::Draw(int x, int y) {
    if (!m_bVisible) return;
    LPDIRECTDRAWSURFACE7 back = DD_GetBackScreen();
    if (m_bShadow == 1) g_ShadowAni.Play(x, y, back, true);
    // The shared rectangle tells what the last keyed frame covered; emptied first so that a
    // frame drawn off the screen, or no frame, leaves this role an empty rectangle.
    RECT* drawn = CBmpAni::GetLastDrawRect();
    *drawn = RECT{0, 0, 0, 0};
    if (CBmpAni* ani = m_pAni[m_nAction][m_nDirection]) {
        ani->Play(x, y, back, true);
        // The rectangle is copied before the frame is drawn again on the work surface, because
        // that drawing uses the same shared rectangle.
        m_rcLastDraw = *drawn;
        ani->Play(x, y, g_WorkSurface.GetSurface(), true);
    } else {
        m_rcLastDraw = *drawn;
    }
    if (m_nEmotion >= 1 && m_nEmotion <= kEmotions) g_EmotionAni[m_nEmotion].Play(x, y - 80, back, true);
}

void CHuman::PlayEmotionSound(int n) {
    if (n < 1 || n > kEmotions) {
        m_nEmotion = 0;
        return;
    }
    g_EmotionSound.ReopenPack("soundEffect\\qel.gd");
    const char* sound = nullptr;
    // There are three outcomes: an emotion with its own sound plays it, 3, 4, 8, 9 and 20 leave
    // the sound object as it is, and the others, such as 1, release it.
    switch (n) {
        case 5: sound = "SoundEffect\\情节音效\\冒火.wav"; break;
        case 13: sound = "SoundEffect\\情节音效\\冒问号.wav"; break;
        case 16: sound = "SoundEffect\\情节音效\\冒星星.wav"; break;
        case 17: sound = "SoundEffect\\情节音效\\冒叹号.wav"; break;
        case 18: sound = "SoundEffect\\情节音效\\冒螺旋.wav"; break;
        case 3:
        case 4:
        case 8:
        case 9:
        case 20: break;
        default: g_EmotionSound.Release(); break;
    }
    if (sound != nullptr) g_EmotionSound.Play(sound, FALSE);
    // The emotion stays above the character until a later call changes or clears it; no timer here
    // ends it.
    m_nEmotion = n;
}

// ================================================================ CWanderHuman

CWanderHuman::CWanderHuman()
    : m_nWanderState(WANDER_PAUSING),
      m_ptHome{-1, -1},
      m_dwPauseStart(timeGetTime()),
      m_dwPauseLength(static_cast<DWORD>(RandomRange(500, 8000))),
      m_rcRoam{0, 0, 0, 0},
      m_bTalking(0) {}

void CWanderHuman::MoveTo(int x, int y, BOOL notify) {
    // The wander state is set, not m_nWalkState, since this class's Update looks only at the
    // former.
    if (BeginWalk(x, y, notify)) m_nWanderState = WANDER_WALKING;
}

void CWanderHuman::Stop() {
    // Update does nothing in this state, so the character stays put until StartPause or MoveTo
    // changes it.
    m_nWanderState = WANDER_STOPPED;
    SetAction(ROLE_ACTION_STAND);
    FaceHuman(0, FALSE);
}

void CWanderHuman::StartPause() {
    m_bTalking = 0;
    // A pause already running keeps its start and length, so repeated calls do not prolong it.
    if (m_nWanderState == WANDER_PAUSING) return;
    SetAction(ROLE_ACTION_STAND);
    m_nWanderState = WANDER_PAUSING;
    m_dwPauseStart = timeGetTime();
    m_dwPauseLength = static_cast<DWORD>(RandomRange(500, 8000));
}

POINT CWanderHuman::NextWanderPoint(int x, int y) {
    const int r = RandomRange(0, 128);
    const int d = RandomRange(110, 220);
    // The step leads back towards home and at times beyond it. With home at y 500 and the
    // character at 560, a distance of 150 gives 410.
    if (r >= 64)
        y = y < m_ptHome.y ? y + d : y - d;
    else
        x = x < m_ptHome.x ? x + d : x - d;
    // The clamp also brings back a character that a walk by order took out of the rectangle. With
    // home at y 500 the range is 390 to 610, so a result of 340 becomes 390.
    x = std::max<int>(m_rcRoam.left, std::min<int>(x, m_rcRoam.right));
    y = std::max<int>(m_rcRoam.top, std::min<int>(y, m_rcRoam.bottom));
    return POINT{x, y};
}

void CWanderHuman::Update() {
    // A character that does not stroll still takes the walks it is sent on.
    if (m_nWander == 0 && m_nWanderState != WANDER_WALKING) return;
    const POINT p = GetPixelPos();
    // The pair (-1, -1) marks a home not yet known. It is taken here and not in the constructor,
    // since a character under construction has no place in the scene yet. Home (400, 300) gives a
    // rectangle from (290, 190) to (510, 410).
    if (m_ptHome.x == -1 && m_ptHome.y == -1) {
        m_ptHome = p;
        m_rcRoam = RECT{p.x - 110, p.y - 110, p.x + 110, p.y + 110};
    }
    switch (m_nWanderState) {
        case WANDER_PAUSING:
            SetAction(ROLE_ACTION_STAND);
            if (timeGetTime() > m_dwPauseStart + m_dwPauseLength) {
                // The target is set without the map check of BeginWalk; if the scene refuses a
                // step towards it, the stroll ends and a new pause begins.
                m_ptTarget = NextWanderPoint(p.x, p.y);
                m_nWanderState = WANDER_WALKING;
            }
            break;
        case WANDER_WALKING:
            switch (WalkFrame(p, 3)) {
                case WALK_ARRIVED:
                    m_nWanderState = WANDER_STOPPED;
                    SendArrival();
                    StartPause();
                    break;
                case WALK_STEPPED:
                    SetAction(ROLE_ACTION_WALK);
                    FaceTowards(m_ptTarget.x, m_ptTarget.y);
                    break;
                case WALK_REFUSED:
                    // A stroll gives up at once; a walk someone waits for keeps trying
                    // until it has been stuck too long.
                    if (!m_bNotify || GiveUpNoticedWalk()) StartPause();
                    FaceTowards(m_ptTarget.x, m_ptTarget.y);
                    break;
            }
            break;
        default: break;
    }
}
