// The world map: a picture with up to 29 named places joined by lines. The player steers a
// cursor with the arrow keys; it snaps onto a place it moves toward, shows the place's name
// and the route to it over the lines. Space on a place that can be entered walks the party
// figure along the route; on arrival (at once on the party's own place) the map sends 3024
// to the main window and the scene, which owns the map, reads the destination and deletes
// the map during that send.
//
// The INI file (sections "Package", "Pictures", "BackGround", "ReachablePoint", "Lines") is
// read with the forward-searching reader, so its keys must stand in the order Load reads
// them; tools/lib/worldmap_writer.h writes them so. A file whose content would overrun the
// tables (more than 29 places, 9 background or 4 top animations, 29 lines, 9 lines at one
// place) or names what does not exist is refused whole.
//
// worldmap.cpp: data, the file and drawing; worldmap_travel.cpp: keys, Update and FindWay.
#pragma once

#include <cstdint>

#include "draw/ddsurface.h"
#include "draw/ttffont.h"
#include "platform/win.h"
#include "core/bmpani.h"
#include "core/cbmppak.h"
#include "tools/debugapi.h"
#include "tools/zeinifile.h"
#include "ui/uimanager.h"
#include "ui/uimdialog.h"

class CDMDevice;

#define WMAP_POINTS 30      // records 0..29; record 0 stays empty
#define WMAP_LINES 50       // records 0..49; the file may fill 1..29
#define WMAP_FILE_LINES 29
#define WMAP_BGANIS 10      // the file may fill 1..9
#define WMAP_TOPANIS 5      // the file may fill 1..4
#define WMAP_ROLEANIS 7     // "RoleAni" 1..5
#define WMAP_NEIGHBOURS 9
// Points on one route: a route visits each place at most once.
#define WMAP_WAY_POINTS (WMAP_POINTS - 1)
#define WMAP_HOT_RADIUS 22
#define WMAP_NAME_DIALOG_ID 9876
// Sent to the main window when the party is to enter the selected place.
#define WM_WORLDMAP_ENTER 3024
// The music player's notifications.
#define WM_WORLDMAP_MEDIA 2341

struct WMAP_AniRecord {
    char szName[64];
    CBmpAni Ani;
    int32_t x;
    int32_t y;
};

struct WMAP_Point {
    char szName[32];
    int32_t x;
    int32_t y;
    int32_t nShown;  // 0 hidden, 1 shown, 2 shown and new
    char szEntryAni[64];
    CBmpAni EntryAni;
    char szConnectedMap[64];
    int32_t nSceneEntry;
    int32_t nCanEnter;
};

struct WMAP_Line {
    int32_t a;
    int32_t b;
};

class CWorldMap : public CMemObject {
public:
    CWorldMap();
    virtual ~CWorldMap();
    CWorldMap(const CWorldMap&) = delete;
    CWorldMap& operator=(const CWorldMap&) = delete;

    // ---------------------------------------------------------------- worldmap.cpp
    // flags: the scene's 30 place flags (which places the story has opened). 1 when the map
    // is read and its background is up; 0 with a ">>>>>MapError>>>>>" line otherwise.
    int Load(const int32_t* flags, int roleAni, int hotScene, const char* iniName);
    // The reading and checking of Load alone: true when Load would take the file, with the
    // same error print when not; no map changes and no picture, sound or font is touched.
    static bool CheckFile(int hotScene, const char* iniName);
    void Draw();

    // ---------------------------------------------------------------- worldmap_travel.cpp
    // WM_KEYDOWN and WM_KEYUP go to the keys unless the party is travelling; the music's
    // notifications play it again at its end; the rest goes to DefWindowProcA.
    LRESULT OnMessage(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam);
    void Update();
    // The selected place's map and entry; always 1.
    int GetDestination(char* mapName, int* entry) const;
    // The route from start to destination over the lines (paths of at most 20 points).
    void FindWay(int start, int dest);

    // ---------------------------------------------------------------- what tests and the scene read
    int GetPointCount() const { return m_nSceneNum - 1; }
    const WMAP_Point& GetPoint(int i) const { return m_Points[i >= 0 && i < WMAP_POINTS ? i : 0]; }
    int GetLineCount() const { return m_nLineNum; }
    const WMAP_Line& GetLine(int i) const { return m_Lines[i >= 0 && i < WMAP_LINES ? i : 0]; }
    BOOL IsLineDrawn(int i) const { return i >= 1 && i <= WMAP_FILE_LINES ? m_LineDrawn[i - 1] : 0; }
    const int32_t* GetNeighbours(int i) const { return m_Neighbours[i >= 0 && i < WMAP_POINTS ? i : 0]; }
    int GetBGAniCount() const { return m_nBGAniNum; }
    const WMAP_AniRecord& GetBGAni(int i) const { return m_BGAni[i >= 0 && i < WMAP_BGANIS ? i : 0]; }
    int GetTopAniCount() const { return m_nTopAniNum; }
    const WMAP_AniRecord& GetTopAni(int i) const { return m_TopAni[i >= 0 && i < WMAP_TOPANIS ? i : 0]; }
    RECT GetHotRect(int i) const { return m_HotRect[i >= 0 && i < WMAP_POINTS ? i : 0]; }
    int GetHotScene() const { return m_nHotScene; }
    int GetSelected() const { return m_nSelected; }
    POINT GetCursor() const { return POINT{m_nCursorX, m_nCursorY}; }
    void SetCursor(int x, int y) {
        m_nCursorX = x;
        m_nCursorY = y;
    }
    POINT GetSnap() const { return POINT{m_nSnapX, m_nSnapY}; }
    POINT GetRolePos() const { return POINT{m_nRoleX, m_nRoleY}; }
    int GetStep() const { return m_nCursorStep; }
    int GetStepCount() const { return m_nStepCount; }
    BOOL IsBusy() const { return m_bBusy; }
    BOOL IsTravelling() const { return m_nTravel; }
    int GetEnterFlag() const { return m_nEnter; }
    BOOL IsWayFound() const { return m_bWayFound; }
    // The chosen route (0 ends it), or null when none reaches the selected place.
    const int32_t* GetWay() const;
    BOOL IsNameShown() const { return m_bNameShown; }
    // What the name dialog says of the selected place.
    const char* GetNameText() const;
    CUIMDialog& GetNameDialog() { return m_NameDialog; }
    CDMDevice* GetMusic() const { return m_pMusic; }
    const char* GetMusicName() const { return m_szBGMusic; }
    BOOL IsReady() const { return m_nReady == 1; }

private:
    // worldmap.cpp
    struct FileData;
    static bool ReadFile(CIniFile& ini, const char* iniName, FileData& d);
    // Opens, reads and checks the file against the party's place into d (a cleared block).
    static bool ReadChecked(CIniFile& ini, int hotScene, const char* iniName, FileData& d);
    void TakeFile(const FileData& d, const int32_t* flags, int roleAni, int hotScene);
    bool SetUpGraphics(const char* iniName);
    void LoadAni(CBmpAni& ani, const char* name, const char* what);
    void DrawLines();
    void DrawNameDialog();
    // worldmap_travel.cpp
    void OnKeyDown(int vk);
    void OnKeyUp(int vk);
    void MoveCursor(int dx, int dy);
    void ShowName(int point);
    void HideName();
    void Travel();
    static int Speed(int count);
    BOOL CanStart() const;

    CTTFFont m_Font;
    CDMDevice* m_pMusic;
    BOOL m_bNameShown;
    CUIManager m_UI;
    CUIMDialog m_NameDialog;
    int m_nNameWidth, m_nNameHeight;

    // cursor and travel
    int32_t m_nEnter;
    int32_t m_nCursorX, m_nCursorY;
    int32_t m_nCursorStep;
    int32_t m_nStepCount;
    int32_t m_nSnapX, m_nSnapY;
    int32_t m_nPrevX, m_nPrevY;
    int32_t m_nLastX, m_nLastY;
    int32_t m_nSelected;
    // The place whose square held the cursor on the last frame (0: none).
    int32_t m_nInSquare = 0;
    // How far the cursor's picture reaches left, up, right and down of its point: the
    // cursor keeps it whole on the screen.
    RECT m_rcCursorReach{0, 0, 0, 0};
    RECT m_HotRect[WMAP_POINTS];
    // The route's points and its closing 0.
    int32_t m_Way[WMAP_WAY_POINTS + 1];
    int32_t m_nWayRow;  // 0 when the route reaches the destination, -1 when none does
    BYTE m_bWayFound;
    BYTE m_bBusy;
    int32_t m_nTravel;
    int32_t m_nOnPoint;
    int32_t m_nWayStep;
    double m_dT;
    int32_t m_nFrame;

    CIniFile m_Ini;
    CDDSurface m_Background;
    int32_t m_nReady;
    CBmpPak m_Pak;
    CBmpAni m_SelectAni;
    WMAP_AniRecord m_BGAni[WMAP_BGANIS];
    WMAP_AniRecord m_TopAni[WMAP_TOPANIS];
    WMAP_AniRecord m_RoleAni[WMAP_ROLEANIS];
    int32_t m_nBGAniNum;
    int32_t m_nTopAniNum;
    WMAP_Point m_Points[WMAP_POINTS];
    WMAP_Line m_Lines[WMAP_LINES];
    int32_t m_LineDrawn[WMAP_FILE_LINES];
    int32_t m_Neighbours[WMAP_POINTS][WMAP_NEIGHBOURS + 1];
    char m_szPicPak[64];
    char m_szAniPak[64];
    char m_szSoundPak[64];
    char m_szDefaultPointAni[64];
    char m_szSelectAni[64];
    char m_szDefaultRoleAni[64];
    char m_szBGMusic[64];
    char m_szBackground[64];
    char m_szNameDialog[64];
    int32_t m_nSceneNum;
    int32_t m_nHotScene;
    int32_t m_nRoleAni;
    int32_t m_nRoleX, m_nRoleY;
    int32_t m_nBackX, m_nBackY;
    int32_t m_nLineNum;
    BYTE m_bPointAniLoaded[WMAP_POINTS];
};
