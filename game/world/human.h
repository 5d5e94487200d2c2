// A character on the current map: a party member, an alternate form, a map character or a
// role a script added. It carries its own character record, its action animations, its
// four equipment slots and its path queue. Where it stands is kept by the scene's grid
// (world/scene.h): the character asks the scene for its position and asks the scene to move
// it, always by the role slot that holds it, never by its record id, because a member and a
// map character may share an id.
//
// CWanderHuman is the map character that strolls about at random near where it first stood.
#pragma once

#include "platform/win.h"
#include "tools/debugapi.h"
#include "world/humanslot.h"
#include "world/itemlist.h"
#include "world/rolerecord.h"
#include "world/scriptcmd.h"

class CBmpAni;
class CDDSurface;
class CDSSound;
struct MAP_Cell;

// Shared objects of the characters: the first character made fills them; the program's
// shutdown gives them back.
extern CDDSurface g_WorkSurface;
extern CBmpAni g_EmotionAni[21];
extern CDSSound g_EmotionSound;
extern CBmpAni g_ShadowAni;
extern CDDSurface g_StepPicture;

// A walk with notice that has made no step for this long ends where it stands.
#define HUMAN_NOTICE_TIMEOUT 3000

// One equipment slot: the item worn and two values the slot keeps beside it. Stored raw
// inside saved games.
struct EQUIP_Struct {
    ITEM_Struct Item;
    int32_t nValue0;  // 0 when built or loaded
    int32_t nValue1;  // 100 when built or loaded

    EQUIP_Struct() : nValue0(0), nValue1(100) {}
};
static_assert(sizeof(EQUIP_Struct) == 1816);
static_assert(offsetof(EQUIP_Struct, nValue0) == 1808);
static_assert(offsetof(EQUIP_Struct, nValue1) == 1812);

enum { HUMAN_IDLE = 0, HUMAN_WALKING = 1 };

class CHuman : public CMemObject {
public:
    // The first character made fills the characters' shared objects (shadow, emotions,
    // step marker, work surface) once the display is up.
    CHuman();
    CHuman(const CHuman&) = delete;
    CHuman& operator=(const CHuman&) = delete;

    // Starts a walk to a map point; ignored for a point off the map. With notify set the
    // main window gets WM_ROLE_ARRIVED (wParam the record id) once the walk has ended.
    virtual void MoveTo(int x, int y, BOOL notify);
    // One step of the walk; once per frame.
    virtual void Update();
    // Shadow, action and emotion at a screen point on the back buffer; the action's frame
    // also onto the shared work surface.
    virtual void Draw(int x, int y);
    virtual bool Reserved1(int) { return true; }
    virtual bool Reserved2() { return true; }
    virtual ~CHuman();

    // Reads the record from the character file and builds the animations and equipment;
    // the read's result.
    bool Load(int id);
    // The file to blame for the first animation of the record the last Load could not
    // take: the animation pack, or the picture pack its frames lie in, or the character
    // file (ROLE_FILE) where the record names an animation that a whole pack lacks, a
    // name that is no text, or names without a pack (one outside the data folder is
    // emptied by the reader). The character then shows without that action. Empty when
    // every named animation loaded.
    const char* GetPictureFault() const { return m_szPictureFault; }
    bool LoadHmn(int id, const char* fileName);

    // 0 to 3, and only when the action has an animation facing right.
    void SetAction(int a);
    int GetAction() const { return m_nAction; }
    void SetDirection(int d);
    int GetDirection() const { return m_nDirection; }
    void FaceTowards(int x, int y);
    // Towards another role of the scene, by record id or by slot; nothing when it is absent.
    void FaceHuman(int idOrSlot, BOOL byId);

    // The map pixel point: the cell times 16 plus the offsets kept in the cell, truncated.
    // (-16, -16) for a role on no cell.
    POINT GetPixelPos();
    // The scene's cell, or null outside the grid.
    MAP_Cell* GetCell(int x, int y);

    void SetShadow(BYTE b) { m_bShadow = b; }
    void SetVisible(BYTE b) { m_bVisible = b; }
    BYTE IsVisible() const { return m_bVisible; }
    // Shows emotion n (1 to 20) and plays its sound; any other n clears the emotion.
    void PlayEmotionSound(int n);
    int GetEmotion() const { return m_nEmotion; }

    int GetId() const { return m_Record.m_nId; }
    const char* GetTalkCommand() const { return m_Record.m_szTalk; }
    CRoleRecord& GetRecord() { return m_Record; }
    EQUIP_Struct& GetEquip(int i) { return m_Equip[i]; }
    CHumanSlotList& GetSlotList() { return m_SlotList; }
    CBmpAni* GetAni(int action, int dir) const { return m_pAni[action][dir]; }

    int GetWalkState() const { return m_nWalkState; }
    POINT GetTarget() const { return m_ptTarget; }
    BYTE GetNotify() const { return m_bNotify; }
    int GetWander() const { return m_nWander; }
    void SetWander(int w) { m_nWander = w; }
    const RECT& GetLastDrawRect() const { return m_rcLastDraw; }

protected:
    enum WalkResult { WALK_ARRIVED, WALK_STEPPED, WALK_REFUSED };
    // One frame of a walk from p: within `stride` pixels of the target on both axes the
    // character is put on it and stands; otherwise it asks for one step.
    WalkResult WalkFrame(POINT p, int stride);
    // One step of `stride` pixels from p towards the target, as a point truncated to whole
    // pixels; straight along an axis when the target lies on it.
    POINT StepTowards(POINT p, int stride) const;
    // The slot of the scene that holds this character, or -1.
    int MySlot() const;
    // Asks the scene to put this character on a map point; false when refused.
    bool MoveMe(int x, int y);
    // Starts a walk: the target, the notice flag and the clock of its last step. False,
    // changing nothing, for a point off the map.
    bool BeginWalk(int x, int y, BOOL notify);
    // A refused step of a walk with notice: once no step has been taken for the timeout,
    // the walk ends where the character stands. True when it has ended.
    bool GiveUpNoticedWalk();
    // Ends a walk with notice: the arrival message, sent once.
    void SendArrival();

    BYTE m_bShadow;
    BYTE m_bVisible;
    BYTE m_bNotify;
    int m_nEmotion;
    int m_nAction;
    int m_nWalkState;
    POINT m_ptTarget;
    int m_nDirection;
    POINT m_ptCell;
    CBmpAni* m_pAni[ROLE_ACTIONS][ROLE_DIRS];
    int m_nWander;
    RECT m_rcLastDraw;
    CRoleRecord m_Record;
    EQUIP_Struct m_Equip[ROLE_EQUIPS];
    CHumanSlotList m_SlotList;
    // Game clock of the last accepted step of the current walk.
    DWORD m_dwLastStep;
    char m_szPictureFault[160];
};

enum { WANDER_PAUSING = 0, WANDER_STOPPED = 1, WANDER_WALKING = 2 };

class CWanderHuman : public CHuman {
public:
    // Starts with a pause of random length.
    CWanderHuman();

    void MoveTo(int x, int y, BOOL notify) override;
    void Update() override;

    // Stops strolling, stands and faces the leader (slot 0).
    void Stop();
    // Clears the talking flag; unless pausing already, stands and starts a pause of 500 to
    // 8,000 ms.
    void StartPause();
    // The next stroll target from (x, y): 110 to 220 pixels along one axis, away from the
    // home point's side, kept inside the roaming rectangle.
    POINT NextWanderPoint(int x, int y);

    int GetWanderState() const { return m_nWanderState; }
    POINT GetHome() const { return m_ptHome; }
    const RECT& GetRoamRect() const { return m_rcRoam; }
    DWORD GetPauseStart() const { return m_dwPauseStart; }
    DWORD GetPauseLength() const { return m_dwPauseLength; }
    void SetTalking(BYTE b) { m_bTalking = b; }
    BYTE IsTalking() const { return m_bTalking; }

private:
    int m_nWanderState;
    POINT m_ptHome;
    DWORD m_dwPauseStart;
    DWORD m_dwPauseLength;
    RECT m_rcRoam;
    BYTE m_bTalking;
};
