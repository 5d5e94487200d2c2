// The scene: the one playing field of the game, made once at start-up on the heap (it
// holds megabytes) and reached through g_pScene. It holds the current map's copy, the 64
// role slots with their cells, the party and the scroll origin. Every placing and moving
// of roles goes through the grid operations here (scene_grid.cpp), which enforce the
// walking rules: no entering a cell held by another role or a map object, no step between
// levels 10 or more apart, no leaving the map, and no move into the first column or row.
//
// Role slots: 0-4 the party members in marching order, 5-9 their alternate forms (never
// drawn), 10-29 the map's characters, 10-63 roles added by scripts. A role found by record
// id is the one in the lowest slot.
//
// A game starts with StartGame (new game, the second opening or a save slot); LoadScene
// changes the map (scene_change.cpp); SaveGame and LoadGame write and read a save slot
// (scene_save.cpp), a save never harming the slot's old files until the new ones are whole.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "draw/ddsurface.h"
#include "draw/ttffont.h"
#include "platform/win.h"
#include "core/bmpani.h"
#include "core/gamestate.h"
#include "core/screenswitch.h"
#include "tools/debugapi.h"
#include "world/dialog.h"
#include "world/humanqueue.h"
#include "world/mapfile.h"
#include "world/scriptengine.h"

class CDMDevice;
class CDSSound;
class CHuman;
class CWorldMap;
struct SAVE_Checked;

#define SCENE_ROLES 64
// The words that name what a save slot needs and this data set lacks, with their end.
#define SAVE_UNFIT_SIZE 96
#define SCENE_PARTY_SLOTS 10
#define SCENE_SCRIPT_SLOT_FIRST 10
#define SCENE_MAP_ROLE_LAST 29
#define SCENE_WORLD_POINTS 30

// The files of a game's opening and of a new game's event machine.
#define SCENE_OPENING_SCRIPT "Script\\GameStart.scr"
#define SCENE_SECOND_OPENING_SCRIPT "Script\\R01.scr"
#define SCENE_EVENT_FILE "Misc\\QEL.EVE"

class CScene : public CMemObject {
public:
    // The font, the end-screen animation, the debug grid picture and the music and ambient
    // players; the scene's transition and script engine become the story's. The flag is
    // not used.
    explicit CScene(int flag = 0);
    virtual ~CScene();
    CScene(const CScene&) = delete;
    CScene& operator=(const CScene&) = delete;

    // ---------------------------------------------------------------- a game (scene.cpp)
    // Forgets the current game: script stopped, focus on the leader, no music name, the
    // party and every role gone, world-map points off, state map.
    void Reset();
    // -1 the second opening script, 0 a new game (story flags and aliases cleared too),
    // 1 to 4 a save slot. A script or slot that does not load is reported and the title's
    // start menu comes back.
    void StartGame(int slot);
    // StartGame's steps with the slot loaded, once the slot, read whole, passes every check
    // of LoadGame (those CheckSave makes for the load list); a refused slot changes nothing
    // and is told to the player. For loads during play (quick load, the story command).
    bool LoadRunningGame(int slot);
    // Game mode 0, the title's start menu; the music and ambient sound stop when asked.
    void ReturnToTitle(bool stopAudio);
    // Tells the player what went wrong, in the menu manager's notice over the scene, and
    // the log. toTitle: the story script stops, and once the player has closed the notice
    // the title's start menu comes back (at once where no notice can show).
    void TellPlayer(const char* text, bool toTitle);
    // A file of the data set that is missing or damaged and takes away what the player
    // needs: "<what> <file> 缺失或已损坏，<loss>。" told once a game (later losses from the
    // same file add nothing the player does not know; loading a slot in the running game
    // starts none). The game goes on.
    void TellDamagedFile(const char* what, const char* file, const char* loss);
    // A map is on the screen: the game has one to stay on when the next does not load.
    bool HasMap() const { return m_bOnMap != 0; }
    // A character that lacks its pictures (a party member or one of the map's) would walk
    // as a shadow alone: the file at fault (a pack, or the character file) is told to the
    // player, once a game.
    void TellUndrawableRoles();

    // ---------------------------------------------------------------- play (scene_update.cpp)
    // One frame by the scene state. On the map: the story script, every role, the player's
    // steering and the triggers while no script runs, the camera, the deferred events. On
    // the end screen: OK, Cancel or Space returns to the title.
    int Update();
    // The leader follows the held arrows (8 pixels a frame, diagonals too) and the
    // followers trail it; every frame an arrow is held may start a random battle.
    void ControlLeader();
    // A random battle against n (1 to 6) enemies drawn from the map's encounter list.
    void EnterRandomCombat(int n);
    // Battles of the story commands: six enemy ids (and seven key values or null), or a
    // named entry of the battle script. A battle that cannot start is reported, the waiting
    // script resumes and the map comes back with its music.
    void StartBattleWithEnemies(const int* enemies, const int* keys);
    void StartBattleFromScript(const char* name);
    // The stepping trigger of the cell the leader has stepped onto (once, until it leaves
    // the cell), or Space facing a role or a talking trigger; true when something was
    // started.
    bool CheckScriptTrigger();
    // Keeps the focus role inside the focus rectangle, the view inside the map.
    void UpdateScroll();

    // ---------------------------------------------------------------- drawing (scene_draw.cpp)
    // On the map: background, then roles and objects row by row in depth order, the debug
    // grid, the script's drawing and the translucent copies of the roles; a menu or battle
    // draws itself; the end screen its animation. The transition's frame last.
    void Draw();
    // 0 off, 1 heights, 2 occupants, 3 map-object indices, 4 trigger indices.
    void ShowDebugGrid(int mode);
    int GetDebugGridMode() const { return m_nDebugGridMode; }
    void DrawDebugGridLines();
    void DrawDebugCellValues();
    // Places, reloads (non-empty name) or removes (empty name) the map object of a cell.
    // False off the map, for an empty name where no object is, for a new object's offsets
    // outside its cell (0 to 15), with every object slot in use, or when the animation does
    // not load (the cell then keeps what it had).
    bool PlaceMapObject(int cellX, int cellY, const char* animation, const char* pack, int x, int y);

    // ---------------------------------------------------------------- messages (scene_message.cpp)
    // The script engine sees every message first, then the scene by its state. 1 after a
    // world-map destination was taken, else 0.
    int OnMessage(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam);
    // 1 after the last hotel stay was paid for.
    int GetHotelResult() const { return m_nHotelResult; }

    // ---------------------------------------------------------------- scene change (scene_change.cpp)
    // Changes to a map file with the party on entry `entry` (0 to 19). A refused entry or a
    // map that does not read is reported and changes nothing (false). A name holding
    // "WorldMap" opens that world map instead, with the party on place `entry` (state 2);
    // one that does not load is reported and leaves the scene as it was.
    bool LoadScene(const char* name, int entry);
    // The world map asked to enter its selected place (3024): the world map goes, the
    // place's map comes; a map that does not load leaves the party on the map it left, its
    // music and ambient sound playing again. 1.
    int EnterWorldMapPlace();
    // The world map's frame; its keys are the first held-key flag of Space, Left, Right, Up,
    // Down, sent as one key-down each frame (the flags stay set).
    void UpdateWorldMap();
    void DrawWorldMap();
    CWorldMap* GetWorldMap() const { return m_pWorldMap; }
    void StopSceneAudio();
    // 1 to 29: the world-map point becomes usable (1) or not (0); returns i. Others: nothing.
    int SetWorldMapPointUsable(int i);
    int SetWorldMapPointUnusable(int i);
    int GetWorldMapPoint(int i) const { return i >= 0 && i < SCENE_WORLD_POINTS ? m_WorldPoints[i] : 0; }

    // ---------------------------------------------------------------- saved games (scene_save.cpp)
    // Slots 0 to 4. A save writes all three files beside the old ones and swaps them in
    // only once all are whole: any failure leaves the slot's old files byte for byte (false).
    bool SaveGame(int slot);
    // SaveGame, and a failure told to the player (the inn tells its own).
    bool SaveGameOrTell(int slot);
    // A slot that any check refuses changes nothing (false).
    bool LoadGame(int slot);
    // Every check of LoadGame; nothing changes. A slot refused that is whole but needs what
    // this data set lacks (a member the character file lacks, a map or its background) gets
    // the words that name it in `unfit` (up to `size` bytes, SAVE_UNFIT_SIZE is enough); a
    // damaged or missing one leaves it empty. `dataDamaged` (when given) is set when the
    // words name instead a file of this data set whose damage lost what the slot needs (a
    // character file cut short that lacks a member).
    bool CheckSave(int slot, char* unfit = nullptr, size_t size = 0, bool* dataDamaged = nullptr);

    CScriptEngine& GetScript() { return m_Script; }
    CDialog& GetDialog() { return m_Dialog; }
    // The end screen with the poster instead of "GAMEOVER", this once.
    void ShowPoster();
    // The end screen (state 3). It waits for a key pressed after it appeared: a key still
    // held from the screen before (the Esc that closed the credits, the Enter that closed
    // the battle's end dialog) must be let go first.
    void ShowEndScreen();
    // Every key of the end screen has been seen up since it appeared.
    bool EndScreenKeysFree() const { return m_bEndKeysFree != 0; }
    // What the end screen shows: the poster after ShowPoster, else "GAMEOVER".
    CBmpAni& GetEndScreenAni() { return m_bPoster ? m_PosterAni : m_GameOverAni; }
    CScreenSwitch& GetSwitch() { return m_Switch; }
    CSceneState& GetState() { return m_State; }
    CDMDevice* GetMusicPlayer() const { return m_pMusic; }
    CDSSound* GetAmbientPlayer() const { return m_pAmbient; }
    // The music the map named (or the one it kept playing).
    const char* GetMusicName() const { return m_Map.szMusic; }
    CBmpAni* GetObjectAni(int i) const { return i >= 0 && i < MAP_OBJECTS ? m_Map.pObjectAni[i] : nullptr; }

    // ---------------------------------------------------------------- the map
    MAP_SceneCopy& GetMap() { return m_Map; }
    // The map's size in pixels (its background's); the size in cells follows, kept inside
    // the grid.
    void SetMapSize(int width, int height);
    int GetMapWidth() const { return m_nMapWidth; }
    int GetMapHeight() const { return m_nMapHeight; }
    int GetCellWidth() const { return m_nCellWidth; }
    int GetCellHeight() const { return m_nCellHeight; }
    // The cell at cell coordinates, or null outside the 120 x 90 grid.
    MAP_Cell* GetCell(int x, int y);
    void SetScrollOrigin(int x, int y) { m_ptScroll = POINT{x, y}; }
    POINT GetScrollOrigin() const { return m_ptScroll; }

    // ---------------------------------------------------------------- roles (scene_grid.cpp)
    CHumanQueue& GetParty() { return m_Party; }
    // The role in a slot, or null (empty or outside 0..63).
    CHuman* GetRole(int slot) const;
    // Slots 10 to 63 belong to the scene: the slot takes the role and deletes the one it
    // held; the role stands on no cell. Slots 0 to 9 follow the party and refuse.
    bool SetRole(int slot, CHuman* role);
    // The slot that holds this role, or -1.
    int FindRoleSlot(const CHuman* role) const;
    // The role's cell; (-1, -1) when it stands on no cell.
    POINT GetRoleCell(int slot) const;
    // Every role cell becomes (-1, -1); for a new game and whenever a new grid is taken.
    // A stepping trigger under the leader then runs again.
    void ClearRoleCells();

    // The lowest slot whose role has the record id; -1 with an error line when none.
    int FindRoleIndex(int id);
    // The cell of a screen point and the point's offset inside it.
    POINT PointToCell(int sx, int sy) const;
    POINT SubCellOffset(int sx, int sy) const;
    // Places a role on the cell of a map point; false off the map or on another role's cell.
    bool PutRoleInScene(int idOrSlot, int x, int y, BOOL byId);
    // Moves a role to a map point under the walking rules and records the point in its path
    // queue; false when refused.
    bool MoveRoleTo(int idOrSlot, int x, int y, BOOL byId);
    // The player's step of the leader: MoveRoleTo, except that a cell held by one of his own
    // followers does not stop him: the two exchange places. A party in a corridor one cell
    // wide can then always turn back, however its followers stand.
    bool StepLeader(int x, int y);
    bool TakeRoleOffGrid(int idOrSlot, BOOL byId);
    // Takes a party member off the map and out of the party; the members behind it move up
    // one slot with their cells.
    bool RemovePartyMember(int id);
    // To the party (slots 0-9 follow it), or as a new character in the first free slot from
    // 10.
    bool AddRole(int id, BOOL toParty);
    void SetRoleAction(int id, int action);
    void SetRoleDirection(int id, int dir);
    void StopAllWanderers();
    void ResumeAllWanderers();
    // Id 0 turns the focus off.
    bool SetFocusRole(int id);
    BYTE GetFocus() const { return m_bFocus; }
    int GetFocusRole() const { return m_nFocusRole; }
    // 0 to 7 stand for themselves; anything else is reported and gives 7.
    int GetDirEnumByInt(int dir);

private:
    // The slot of a role named by id or by slot; -1 for an unknown id, a slot outside
    // 0..63 or an empty slot.
    int ResolveSlot(int idOrSlot, BOOL byId);
    // Frees the role's cell when it still names the slot; the role stands on no cell.
    void FreeRoleCell(int slot);
    // Slots 0 to 9 take the party's pointers; a slot whose role changes stands on no cell.
    void MirrorParty();

    // scene_change.cpp
    // The change to a read map; the party is put on the entry unless placeParty is false.
    bool ChangeMap(const MAP_Struct& map, const char* name, int entry, bool placeParty);
    void DeleteObjectAnis();
    // The last map's characters go; script roles in the slots the new characters need move up.
    void MakeRoomForMapRoles(int count);
    void LoadBackground();
    void LoadObjectAnis();
    void LoadMapRoles();
    void PlaceParty(int entry);
    void ChangeMusic(const char* previous);
    void StartAmbient();
    // scene_update.cpp
    // Where a battle did not start: the waiting script resumes, the map and its sound return.
    void BattleNotStarted();
    // The map's music and ambient sound again (after a battle).
    void RestartMapAudio();
    // Runs a trigger's text: one command line (kind 1) or a script file. False for an
    // empty text.
    bool RunTriggerText(const MAP_Trigger& trigger);
    // A script file that a trigger or a talk names. One that does not load, or that was
    // cut off inside a command, is told to the player: the story cannot go on as written.
    // False when it did not start.
    bool RunStoryScript(const char* file);
    // On the map with no script running: a game that StartGame began and that shows no map
    // yet (its opening ended without loading one) is told to the player and goes back to
    // the title.
    void CheckMapAfterScript();
    // Talks to the role in a slot: it turns to the leader (or stops, when it wanders), then
    // its talk command runs. False for a role with no talk command.
    bool TalkTo(int slot);
    void StandParty();
    // scene_draw.cpp
    void DrawMap();
    void DrawTranslucentRoles();
    // scene_message.cpp
    // The held arrows and Space are forgotten; Enter and Esc keep theirs.
    static void ClearWalkKeys();
    void OnMapMessage(UINT msg, WPARAM wParam, LPARAM lParam);
    void OnMenuMessage(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam);
    void OnMenuFinished(WPARAM finished, LPARAM result);
    // The quick save's and quick load's dots on the front buffer, then the file work.
    void QuickSaveOrLoad(bool save);
    void ReloadSurfaces();
    bool OpenWorldMap(const char* name, int entry);
    void DeleteWorldMap();
    // scene_save.cpp
    // SaveGame's work; SaveGame also keeps the result for the menus (SCENE_GetLastSaveResult).
    bool WriteSave(int slot);
    // Every check of a load; `whole` also reads the main file whole into `out` for ApplySave.
    bool ReadSave(int slot, SAVE_Checked& out, bool whole);
    // ReadSave whole; once it passes, the running game cleared (Reset, the event queue, the
    // quest log) and the slot applied. False, with nothing changed, when it is refused;
    // `unfit` and `dataDamaged` as CheckSave's.
    bool LoadOverRunningGame(int slot, char* unfit, size_t size, bool* dataDamaged);
    // As a game starts or loads: the files whose damage takes away what the player needs
    // (the character file cut short, the items, the recipes, the missions' texts, the
    // labels' values).
    void TellDamagedGameFiles();
    bool ApplySave(const SAVE_Checked& save);
    // The member on its saved cell, or the nearest free one.
    void PutMemberNear(int slot, int cellX, int cellY);

    MAP_SceneCopy m_Map;
    // The map the last check of a save read, its buffer kept for the next check (a map is
    // 525 KB); a load lets it go once the game is loaded.
    std::unique_ptr<MAP_Struct> m_pSaveMap;
    int m_nMapWidth;
    int m_nMapHeight;
    int m_nCellWidth;
    int m_nCellHeight;
    POINT m_ptScroll;
    CHumanQueue m_Party;
    CHuman* m_pRoles[SCENE_ROLES];
    POINT m_RoleCells[SCENE_ROLES];
    // The cell whose stepping trigger ran last; it runs again once the leader has left it.
    POINT m_ptSteppedCell{-1, -1};
    BYTE m_bFocus;
    int m_nFocusRole;

    CScreenSwitch m_Switch;
    CScriptEngine m_Script;
    CSceneState m_State;
    CDMDevice* m_pMusic;
    CDSSound* m_pAmbient;
    CWorldMap* m_pWorldMap;
    // The music of the map the world map was opened from.
    char m_szMusicBeforeWorld[sizeof MAP_SceneCopy::szMusic];
    int32_t m_WorldPoints[SCENE_WORLD_POINTS];
    CDDSurface m_Background;
    CTTFFont m_Font;
    CBmpAni m_GameOverAni;
    CBmpAni m_PosterAni;
    BYTE m_bPoster;
    BYTE m_bEndKeysFree = 0;
    // Space went to a talk or its dialogue and has not been let go since: its repeats start
    // no talk (the one it read to its end would start again at once), a press afresh does.
    BYTE m_bSpaceSpent = 0;
    // The notice that is up ends the game: the title comes back once it closes.
    BYTE m_bTitleAfterNotice = 0;
    // A map was loaded since the game started.
    BYTE m_bOnMap = 0;
    // What started the game: the opening script, or the save slot's main file.
    char m_szGameStart[64] = {};
    // The files TellDamagedFile has told about in this game.
    std::vector<std::string> m_FilesTold;
    CDialog m_Dialog;
    CDDSurface m_GridPicture;
    int m_nDebugGridMode;
    BYTE m_bDebugGrid;
    int m_nHotelResult;
};

// The one scene; made by the program's start-up (SCENE_Create) and deleted at its shutdown.
extern CScene* g_pScene;

// The title screen lives on the program's floor: the program connects the call that puts it
// back at its start menu, which the scene's return to the title makes; null disconnects.
void SCENE_SetTitleStartMenu(void (*pfnStartMenu)());

// The result of the scene's last SaveGame: true when the slot was written. A menu that asks
// the scene to save (the hotel) clears it, sends its request and reads it back.
void SCENE_SetLastSaveResult(bool ok);
bool SCENE_GetLastSaveResult();
// The map's background picture reads from its pack.
bool SCENE_BackgroundReadable(const MAP_Struct& map);
// What the player is told when a save was not written: the inn's words (the string
// sheet's "HotelPrompt3"), the same for every save.
void SCENE_SaveFailedText(char* text, size_t size);
