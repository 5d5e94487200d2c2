#include "world/storycmd.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "media/dmapi.h"
#include "media/dsapi.h"
#include "media/wapfile.h"
#include "world/menuhost.h"
#include "platform/win.h"
#include "core/gameglobals.h"
#include "core/gamestate.h"
#include "core/screenswitch.h"
#include "world/scriptcmd.h"
#include "world/scene.h"
#include "world/scriptengine.h"
#include "world/gamemission.h"
#include "world/human.h"
#include "tools/zestring.h"

namespace {

// Commands whose subsystem (scene, party, items, menus, battle) is not part of the game
// yet: the line is reported as one the script cannot handle, and nothing else happens.
void NotReady(const char* name, const char* args) {
    SCRIPT_Error("Error !! 脚本中,不能处理的命令: %s(%s)\n", name, args);
}
#define NOT_READY_CMD(name) [](const char* args) { NotReady(#name, args); }
#define NOT_READY_FUNC(name) [](const char* args) -> int { NotReady(#name, args); return 0; }

void Sleep_(const char* args) {
    int ms = SCRIPT_GetIntField(args, 0);
    if (ms <= 0) return;
    HWND wnd = SCRIPT_GetMainWindow();
    SetTimer(wnd, SCRIPT_SLEEP_TIMER, static_cast<UINT>(ms), nullptr);
    SendMessage(wnd, WM_SCRIPT_WAIT, SCRIPT_WAIT_SLEEP, 0);
}

void BlackScreen(const char* args) { g_ScriptCmdTable.SetBlackScreen(SCRIPT_GetIntField(args, 0) != 0); }

void SetFlag(const char* args) {
    char flagname[256];
    SCRIPT_GetField(args, 0, flagname, sizeof flagname);
    // The flags are saved with the game: a longer name is cut to its field. It is the
    // script's fault, said with the script's name.
    if (std::strlen(flagname) >= 64) {
        CScriptEngine* engine = SCRIPT_GetSceneEngine();
        SCRIPT_Error("Error:脚本文件：%s 的标志名太长（最多 63 字节），已截短：%s\n",
                     engine != nullptr && engine->IsRunning() ? g_szScriptFile : "(命令)", flagname);
    }
    flagname[63] = 0;
    SCRIPT_SetFlag(flagname, SCRIPT_GetIntField(args, 1));
}

// Music goes through the game's media player; the old file is stopped and closed first,
// so the new one never plays over it.
void MusicPlay(const char* args) {
    if (g_MediaPlayer == nullptr) return;
    char file[256];
    SCRIPT_GetField(args, 0, file, sizeof file);
    g_MediaPlayer->Stop();
    g_MediaPlayer->Close();
    if (g_MediaPlayer->OpenFile(SCRIPT_GetMainWindow(), file, 0) != 1) {
        SCRIPT_Error("播放文件'%s'时出错\n", file);
        return;
    }
    g_MediaPlayer->Play();
}

void MusicStop(const char*) {
    if (g_MediaPlayer != nullptr) g_MediaPlayer->Stop();
}

// The sound-effect player's own loudness, a percentage.
void SoundSetVolume(const char* args) {
    if (g_SoundPlayer != nullptr) g_SoundPlayer->SetPlayerVolume(SCRIPT_GetIntField(args, 0));
}

// The pack open before is closed first: the one pack reader refuses a second open.
void SoundSetPack(const char* args) {
    if (g_SoundPlayer == nullptr) return;
    char pack[256];
    SCRIPT_GetField(args, 0, pack, sizeof pack);
    g_SoundPlayer->Release();
    g_SoundPlayer->ReopenPack(pack);
}

void SoundPlay(const char* args) {
    if (g_SoundPlayer == nullptr) return;
    char name[256];
    SCRIPT_GetField(args, 0, name, sizeof name);
    // One pack reader serves every player: the map's ambient sound may have left its own
    // pack open. A name that pack lacks is taken from the sound-effect pack, the one the
    // title's and the emotions' sounds come from.
    if (g_WAPFile.FindByName(name) == WAP_NOENTRY) g_SoundPlayer->ReopenPack("SoundEffect\\QEL.GD");
    g_SoundPlayer->Play(name, SCRIPT_GetIntField(args, 1) >= 1);
}

void SoundStop(const char*) {
    if (g_SoundPlayer != nullptr) g_SoundPlayer->Stop();
}

void VideoPlay(const char* args) { g_ScriptCmdTable.VideoPlay(args); }
void AniLoad(const char* args) { g_ScriptCmdTable.AniLoad(args); }
void AniPlay(const char* args) { g_ScriptCmdTable.AniPlay(args); }
void AniSetVisible(const char* args) { g_ScriptCmdTable.AniSetVisible(args); }

// The gamma fades go through the scene's transition, which knows whether the display
// has gamma control.
void FadeInScreenGammaSync(const char* args) {
    if (CScreenSwitch* sw = g_ScriptCmdTable.GetScreenSwitch())
        sw->FadeIn();
    else
        NotReady("FadeInScreenGammaSync", args);
}
void FadeOutScreenGammaSync(const char* args) {
    if (CScreenSwitch* sw = g_ScriptCmdTable.GetScreenSwitch())
        sw->FadeOut();
    else
        NotReady("FadeOutScreenGammaSync", args);
}

int GetCombatResult(const char* args) {
    if (g_pMenuHost == nullptr) {
        NotReady("GetCombatResult", args);
        return 0;
    }
    return g_pMenuHost->GetCombatResult();
}

int GetFlag(const char* args) { return SCRIPT_GetFlag(args); }

// The scene's commands do nothing before the scene exists.
void LoadScene(const char* args) {
    if (g_pScene == nullptr) return NotReady("LoadScene", args);
    char file[256];
    SCRIPT_GetField(args, 0, file, sizeof file);
    // The entry is a field of at most three characters.
    char entry[4];
    SCRIPT_GetField(args, 1, entry, sizeof entry);
    g_pScene->LoadScene(file, std::atoi(entry));
}

void RoleLoad(const char* args) {
    if (g_pScene == nullptr) return NotReady("RoleLoad", args);
    const int roleid = SCRIPT_GetIntField(args, 0);
    DEBUG_Assert(roleid > 0);
    if (roleid <= 0) return;
    g_pScene->AddRole(roleid, SCRIPT_GetIntField(args, 1) >= 1);
}

void GameSave(const char* args) {
    if (g_pScene == nullptr) return NotReady("GameSave", args);
    g_pScene->SaveGameOrTell(SCRIPT_GetIntField(args, 0));
}

void GameLoad(const char* args) {
    if (g_pScene == nullptr) return NotReady("GameLoad", args);
    g_pScene->LoadRunningGame(SCRIPT_GetIntField(args, 0));
}

// Places, reloads or removes the map object of a cell.
void ChangeBlockObject(const char* args) {
    if (g_pScene == nullptr) return NotReady("ChangeBlockObject", args);
    char animation[256], pack[256];
    SCRIPT_GetField(args, 2, animation, sizeof animation);
    SCRIPT_GetField(args, 3, pack, sizeof pack);
    if (!g_pScene->PlaceMapObject(SCRIPT_GetIntField(args, 0), SCRIPT_GetIntField(args, 1), animation, pack,
                                  SCRIPT_GetIntField(args, 4), SCRIPT_GetIntField(args, 5)))
        SCRIPT_Error("ChangeBlockObject(%s): 地图物件没有改变\n", args);
}

// Both battles make the script wait first: a battle that cannot start resumes it at once.
void EnterCombat(const char* args) {
    if (g_pScene == nullptr) return NotReady("EnterCombat", args);
    char section[256];
    SCRIPT_GetField(args, 0, section, sizeof section);
    SendMessage(SCRIPT_GetMainWindow(), WM_SCRIPT_WAIT, 1, 0);
    g_pScene->StartBattleFromScript(section);
}

// One ignored number, six enemy ids, seven key values.
void EnterSpectCombat(const char* args) {
    if (g_pScene == nullptr) return NotReady("EnterSpectCombat", args);
    int enemies[6], keys[7];
    for (int i = 0; i < 6; ++i) enemies[i] = SCRIPT_GetIntField(args, 1 + i);
    for (int i = 0; i < 7; ++i) keys[i] = SCRIPT_GetIntField(args, 7 + i);
    if (enemies[0] == 0) return;
    SendMessage(SCRIPT_GetMainWindow(), WM_SCRIPT_WAIT, 1, 0);
    g_pScene->StartBattleWithEnemies(enemies, keys);
}

// The menu commands open their menu through the manager and put the scene under it; the
// script stands still until the menu has finished (the scene steps it on the map only).
bool MenuReady(const char* name, const char* args) {
    if (g_pScene != nullptr && g_pMenuHost != nullptr) return true;
    NotReady(name, args);
    return false;
}

void OpenShop(const char* name, const char* args, const char* noSection, void (CMenuHost::*open)(const char*)) {
    char section[256];
    SCRIPT_GetField(args, 0, section, sizeof section);
    if (!section[0]) {
        SCRIPT_Error("%s\n", noSection);
        return;
    }
    if (!MenuReady(name, args)) return;
    (g_pMenuHost->*open)(section);
    g_pScene->GetState().SetState(CSceneState::MENU);
}

void EnterWeaponShopMenu(const char* args) {
    OpenShop("EnterWeaponShopMenu", args, "进入武器店应该指定weaponHome.ini中的段名!!!", &CMenuHost::OpenWeaponShop);
}
void EnterJadeShopMenu(const char* args) {
    OpenShop("EnterJadeShopMenu", args, "进入玉石店应该指定FoodHome.ini中的段名!!!", &CMenuHost::OpenJadeShop);
}
void EnterFoodShopMenu(const char* args) {
    OpenShop("EnterFoodShopMenu", args, "进入食物店应该指定FoodHome.ini中的段名!!!", &CMenuHost::OpenFoodShop);
}

void EnterHotelMenu(const char* args) {
    if (!MenuReady("EnterHotelMenu", args)) return;
    g_pMenuHost->OpenHotelMenu();
    g_pScene->GetState().SetState(CSceneState::MENU);
}

void EnterSaveMenu(const char* args) {
    if (!MenuReady("EnterSaveMenu", args)) return;
    g_pMenuHost->OpenSaveMenu();
    g_pScene->GetState().SetState(CSceneState::MENU);
}

// 1 when the last stay at the inn was agreed to.
int PayedMoneyInHotelMenu(const char* args) {
    if (g_pScene == nullptr) {
        NotReady("PayedMoneyInHotelMenu", args);
        return 0;
    }
    return g_pScene->GetHotelResult();
}

// ---------------------------------------------------------------- the dialogue box

// The box belongs to the scene, which draws it only while it plays: from the title screen
// (game mode 0) or without a scene no box would ever close, so nothing waits.
void DIALOG(const char* args) {
    if (g_pScene == nullptr || g_GameState == nullptr || g_GameState->GetState() != CGameState::SCENE) {
        SCRIPT_Error("DIALOG(%s): 场景未运行，对话框无法显示\n", args);
        return;
    }
    char speaker[1024];
    char text[1024];
    SCRIPT_GetField(args, 0, speaker, sizeof speaker);
    SCRIPT_GetField(args, 1, text, sizeof text);
    // Each part at most 255 bytes, on whole characters.
    speaker[DIALOG_WholeBytes(speaker, 255)] = 0;
    text[DIALOG_WholeBytes(text, 255)] = 0;
    SendMessage(SCRIPT_GetMainWindow(), WM_SCRIPT_WAIT, 1, 0);
    g_pScene->GetDialog().SetText(speaker, text);
}

// ---------------------------------------------------------------- roles

// The lowest slot whose role has the id, without the scene's own report; -1 when none.
int SlotOfId(int id) {
    for (int slot = 0; slot < SCENE_ROLES; ++slot)
        if (CHuman* role = g_pScene->GetRole(slot); role != nullptr && role->GetId() == id) return slot;
    return -1;
}

// The role named by the first field, for the commands that check it: an unknown id is
// reported and the command does nothing.
int CheckedSlot(const char* args) {
    const int id = SCRIPT_GetIntField(args, 0);
    const int slot = SlotOfId(id);
    if (slot < 0) SCRIPT_Error("脚本语句中角色ID：%d 不合法，当前命令将被忽略\n", id);
    return slot;
}

// The role named by the first field, unreported when unknown.
CHuman* RoleOfId(const char* args) { return g_pScene->GetRole(SlotOfId(SCRIPT_GetIntField(args, 0))); }

#define NEEDS_SCENE(name) \
    if (g_pScene == nullptr) return NotReady(#name, args)

void RoleSetEmotion(const char* args) {
    NEEDS_SCENE(RoleSetEmotion);
    if (CHuman* role = g_pScene->GetRole(CheckedSlot(args))) role->PlayEmotionSound(SCRIPT_GetIntField(args, 1));
}

void RoleRemove(const char* args) {
    NEEDS_SCENE(RoleRemove);
    const int slot = SlotOfId(SCRIPT_GetIntField(args, 0));
    if (slot >= 0) g_pScene->TakeRoleOffGrid(slot, FALSE);
}

void RoleDeleteFromQueue(const char* args) {
    NEEDS_SCENE(RoleDeleteFromQueue);
    const int id = SCRIPT_GetIntField(args, 0);
    const int slot = SlotOfId(id);
    if (slot >= 0 && slot < PARTY_MAX) g_pScene->RemovePartyMember(id);
}

void RolePutInScene(const char* args) {
    NEEDS_SCENE(RolePutInScene);
    const int slot = SlotOfId(SCRIPT_GetIntField(args, 0));
    if (slot >= 0) g_pScene->PutRoleInScene(slot, SCRIPT_GetIntField(args, 1), SCRIPT_GetIntField(args, 2), FALSE);
}

void NPCCatchAll(const char* args) {
    NEEDS_SCENE(NPCCatchAll);
    g_pScene->StopAllWanderers();
}

void NPCFreeAll(const char* args) {
    NEEDS_SCENE(NPCFreeAll);
    g_pScene->ResumeAllWanderers();
}

// Only a strolling map character can be held or let go; a plain role stays as it is.
CWanderHuman* WandererOfId(const char* args) {
    const int id = SCRIPT_GetIntField(args, 0);
    if (id < 0) return nullptr;
    const int slot = SlotOfId(id);
    if (slot < SCENE_SCRIPT_SLOT_FIRST) return nullptr;
    return dynamic_cast<CWanderHuman*>(g_pScene->GetRole(slot));
}

void NPCCatchOne(const char* args) {
    NEEDS_SCENE(NPCCatchOne);
    if (CWanderHuman* w = WandererOfId(args)) w->Stop();
}

void NPCFreeOne(const char* args) {
    NEEDS_SCENE(NPCFreeOne);
    if (CWanderHuman* w = WandererOfId(args)) w->StartPause();
}

// A walk the script waits for must be able to end with its arrival: a role on no cell or
// a target off the map would never arrive, so they are refused and nothing waits.
bool CanWalkTo(int slot, int x, int y, const char* command) {
    const POINT cell = g_pScene->GetRoleCell(slot);
    if (cell.x < 0 || cell.y < 0) {
        SCRIPT_Error("%s: 角色(位置%d)不在场景的格子上，当前命令将被忽略\n", command, slot);
        return false;
    }
    if (x < 0 || y < 0 || x / MAP_CELL_PIXELS >= g_pScene->GetCellWidth() ||
        y / MAP_CELL_PIXELS >= g_pScene->GetCellHeight()) {
        SCRIPT_Error("%s: 目标点(%d,%d)不在地图内，当前命令将被忽略\n", command, x, y);
        return false;
    }
    return true;
}

// The script waits first: an arrival that came at once must find it waiting.
void WalkWithNotice(int slot, const char* args, const char* command) {
    const int x = SCRIPT_GetIntField(args, 1);
    const int y = SCRIPT_GetIntField(args, 2);
    if (!CanWalkTo(slot, x, y, command)) return;
    SendMessage(SCRIPT_GetMainWindow(), WM_SCRIPT_WAIT, 1, 0);
    g_pScene->GetRole(slot)->MoveTo(x, y, TRUE);
}

void RoleMove(const char* args) {
    NEEDS_SCENE(RoleMove);
    const int slot = CheckedSlot(args);
    if (slot >= 0) WalkWithNotice(slot, args, "RoleMove");
}

void RoleMoveI(const char* args) {
    NEEDS_SCENE(RoleMoveI);
    const int slot = SCRIPT_GetIntField(args, 0);
    if (g_pScene->GetRole(slot) == nullptr) {
        SCRIPT_Error("RoleMoveI: 位置%d没有角色，当前命令将被忽略\n", slot);
        return;
    }
    WalkWithNotice(slot, args, "RoleMoveI");
}

void RoleMoveA(const char* args) {
    NEEDS_SCENE(RoleMoveA);
    if (CHuman* role = g_pScene->GetRole(CheckedSlot(args)))
        role->MoveTo(SCRIPT_GetIntField(args, 1), SCRIPT_GetIntField(args, 2), FALSE);
}

void RoleMoveMoment(const char* args) {
    NEEDS_SCENE(RoleMoveMoment);
    const int slot = CheckedSlot(args);
    if (slot >= 0) g_pScene->MoveRoleTo(slot, SCRIPT_GetIntField(args, 1), SCRIPT_GetIntField(args, 2), FALSE);
}

void RoleSetAction(const char* args) {
    NEEDS_SCENE(RoleSetAction);
    if (CHuman* role = g_pScene->GetRole(CheckedSlot(args)))
        role->SetAction(SCRIPT_GetIntField(args, 1) == 1 ? ROLE_ACTION_WALK : ROLE_ACTION_STAND);
}

void RoleSetDir(const char* args) {
    NEEDS_SCENE(RoleSetDir);
    if (CheckedSlot(args) < 0) return;
    g_pScene->SetRoleDirection(SCRIPT_GetIntField(args, 0), g_pScene->GetDirEnumByInt(SCRIPT_GetIntField(args, 1)));
}

void RoleSetVisible(const char* args) {
    NEEDS_SCENE(RoleSetVisible);
    CHuman* role = g_pScene->GetRole(CheckedSlot(args));
    const int visible = SCRIPT_GetIntField(args, 1);
    if (role != nullptr && (visible == 0 || visible == 1)) role->SetVisible(static_cast<BYTE>(visible));
}

void RoleHealed(const char* args) {
    NEEDS_SCENE(RoleHealed);
    if (CHuman* role = RoleOfId(args)) role->GetRecord().m_nHP = role->GetRecord().m_nMaxHP;
}

void RoleHealedAll(const char* args) {
    NEEDS_SCENE(RoleHealedAll);
    for (int slot = 0; slot < SCENE_PARTY_SLOTS; ++slot)
        if (CHuman* role = g_pScene->GetRole(slot)) role->GetRecord().m_nHP = role->GetRecord().m_nMaxHP;
}

void RoleSetHp(const char* args) {
    NEEDS_SCENE(RoleSetHp);
    // From 0 to the role's maximum, as the battle and the menus keep it.
    if (CHuman* role = RoleOfId(args)) {
        CRoleRecord& r = role->GetRecord();
        r.m_nHP = std::clamp(SCRIPT_GetIntField(args, 1), 0, std::max(r.m_nMaxHP, 0));
    }
}

void ScreenSetFocus(const char* args) {
    NEEDS_SCENE(ScreenSetFocus);
    g_pScene->SetFocusRole(SCRIPT_GetIntField(args, 0));
}

// ---------------------------------------------------------------- the scene's music, menus, the end

void MusicScenePlay(const char* args) {
    NEEDS_SCENE(MusicScenePlay);
    CDMDevice* music = g_pScene->GetMusicPlayer();
    const char* name = g_pScene->GetMusicName();
    if (music == nullptr || name[0] == 0) return;
    music->Stop();
    music->Close();
    if (music->OpenFile(SCRIPT_GetMainWindow(), name, 0) == 1)
        music->Play();
    else
        SCRIPT_Error("播放文件'%s'时出错\n", name);
}

void MusicSceneStop(const char* args) {
    NEEDS_SCENE(MusicSceneStop);
    if (CDMDevice* music = g_pScene->GetMusicPlayer()) {
        music->Stop();
        music->Close();
    }
}

// The line that runs this is the scene script's last: the script stops with it.
void ReturnToTitle(const char* args) {
    NEEDS_SCENE(ReturnToTitle);
    g_pScene->GetScript().StopRunning();
    g_pScene->ReturnToTitle(true);
}

void ShowPostAndExit(const char* args) {
    NEEDS_SCENE(ShowPostAndExit);
    g_pScene->ShowPoster();
}

void EnterCreditMenu(const char* args) {
    if (!MenuReady("EnterCreditMenu", args)) return;
    g_pMenuHost->OpenCreditMenu();
    g_pScene->GetState().SetState(CSceneState::MENU);
}

// ---------------------------------------------------------------- quests, items, money

void AddMission(const char* args) { g_GameMission.Add(StrToInt(args)); }

void CompleteMission(const char* args) {
    if (MISSION_Struct* m = g_GameMission.Find(StrToInt(args))) m->nState = 1;
}

void ItemGot(const char* args) {
    NEEDS_SCENE(ItemGot);
    g_pScene->GetParty().AddItem(SCRIPT_GetIntField(args, 0), SCRIPT_GetIntField(args, 1), 0);
}

int ItemGetNumber(const char* args) {
    if (g_pScene == nullptr) return NotReady("ItemGetNumber", args), 0;
    return g_pScene->GetParty().CountItem(SCRIPT_GetIntField(args, 0));
}

void ItemLose(const char* args) {
    NEEDS_SCENE(ItemLose);
    g_pScene->GetParty().RemoveItem(SCRIPT_GetIntField(args, 0), SCRIPT_GetIntField(args, 1));
}

int MoneyGet(const char* args) {
    if (g_pScene == nullptr) return NotReady("MoneyGet", args), 0;
    return g_pScene->GetParty().AddMoney(SCRIPT_GetIntField(args, 0));
}

int MoneyGetNumber(const char* args) {
    if (g_pScene == nullptr) return NotReady("MoneyGetNumber", args), 0;
    return g_pScene->GetParty().GetMoney();
}

int MoneyLose(const char* args) {
    if (g_pScene == nullptr) return NotReady("MoneyLose", args), 0;
    return g_pScene->GetParty().SpendMoney(SCRIPT_GetIntField(args, 0));
}

void SetWorldMapPointUsable(const char* args) {
    if (g_pScene == nullptr) return NotReady("SetWorldMapPointUsable", args);
    g_pScene->SetWorldMapPointUsable(SCRIPT_GetIntField(args, 0));
}

void SetWorldMapPointUnUsable(const char* args) {
    if (g_pScene == nullptr) return NotReady("SetWorldMapPointUnUsable", args);
    g_pScene->SetWorldMapPointUnusable(SCRIPT_GetIntField(args, 0));
}

void FirstSectionOver(const char*) {
    if (!CopyFile("Script\\N02.scr", "misc\\qel.bin", FALSE))
        SCRIPT_Error("FirstSectionOver: 无法复制 Script\\N02.scr 到 misc\\qel.bin\n");
}

}  // namespace

void SCRIPT_RegisterStoryCommands(CScriptCmdTable& t) {
    t.AddCommand("AddMission", AddMission);
    t.AddCommand("CompleteMission", CompleteMission);
    t.AddCommand("EnterJadeShopMenu", EnterJadeShopMenu);
    t.AddCommand("EnterWeaponShopMenu", EnterWeaponShopMenu);
    t.AddCommand("EnterFoodShopMenu", EnterFoodShopMenu);
    t.AddCommand("EnterHotelMenu", EnterHotelMenu);
    t.AddCommand("EnterSaveMenu", EnterSaveMenu);
    t.AddCommand("EnterCreditMenu", EnterCreditMenu);
    t.AddCommand("LoadScene", LoadScene);
    t.AddCommand("ChangeBlockObject", ChangeBlockObject);
    t.AddCommand("DIALOG", DIALOG);
    t.AddCommand("RoleSetEmotion", RoleSetEmotion);
    t.AddCommand("RoleLoad", RoleLoad);
    t.AddCommand("RoleRemove", RoleRemove);
    t.AddCommand("RoleDeleteFromQueue", RoleDeleteFromQueue);
    t.AddCommand("RolePutInScene", RolePutInScene);
    t.AddCommand("NPCCatchAll", NPCCatchAll);
    t.AddCommand("NPCFreeAll", NPCFreeAll);
    t.AddCommand("NPCCatchOne", NPCCatchOne);
    t.AddCommand("NPCFreeOne", NPCFreeOne);
    t.AddCommand("RoleMove", RoleMove);
    t.AddCommand("RoleMoveI", RoleMoveI);
    t.AddCommand("RoleMoveA", RoleMoveA);
    t.AddCommand("RoleMoveMoment", RoleMoveMoment);
    t.AddCommand("RoleSetAction", RoleSetAction);
    t.AddCommand("RoleSetDir", RoleSetDir);
    t.AddCommand("RoleSetVisible", RoleSetVisible);
    t.AddCommand("RoleHealed", RoleHealed);
    t.AddCommand("RoleHealedAll", RoleHealedAll);
    t.AddCommand("RoleSetHp", RoleSetHp);
    t.AddCommand("Sleep", Sleep_);
    t.AddCommand("AniLoad", AniLoad);
    t.AddCommand("AniPlay", AniPlay);
    t.AddCommand("AniSetVisible", AniSetVisible);
    t.AddCommand("VideoPlay", VideoPlay);
    t.AddCommand("MusicPlay", MusicPlay);
    t.AddCommand("MusicStop", MusicStop);
    t.AddCommand("MusicScenePlay", MusicScenePlay);
    t.AddCommand("MusicSceneStop", MusicSceneStop);
    t.AddCommand("SoundSetVolume", SoundSetVolume);
    t.AddCommand("SoundSetPack", SoundSetPack);
    t.AddCommand("SoundPlay", SoundPlay);
    t.AddCommand("SoundStop", SoundStop);
    t.AddCommand("EnterCombat", EnterCombat);
    t.AddCommand("EnterSpectCombat", EnterSpectCombat);
    t.AddFunction("GetCombatResult", GetCombatResult);
    t.AddCommand("BlackScreen", BlackScreen);
    t.AddCommand("ScreenSetFocus", ScreenSetFocus);
    t.AddCommand("FadeInScreenGammaSync", FadeInScreenGammaSync);
    t.AddCommand("FadeOutScreenGammaSync", FadeOutScreenGammaSync);
    t.AddCommand("ItemGot", ItemGot);
    t.AddFunction("ItemGetNumber", ItemGetNumber);
    t.AddCommand("ItemLose", ItemLose);
    t.AddFunction("MoneyGet", MoneyGet);
    t.AddFunction("MoneyGetNumber", MoneyGetNumber);
    t.AddFunction("MoneyLose", MoneyLose);
    t.AddCommand("SetFlag", SetFlag);
    t.AddFunction("GetFlag", GetFlag);
    t.AddCommand("SetWorldMapPointUsable", SetWorldMapPointUsable);
    t.AddCommand("SetWorldMapPointUnUsable", SetWorldMapPointUnUsable);
    t.AddCommand("ReturnToTitle", ReturnToTitle);
    t.AddFunction("PayedMoneyInHotelMenu", PayedMoneyInHotelMenu);
    t.AddCommand("GameSave", GameSave);
    t.AddCommand("GameLoad", GameLoad);
    t.AddCommand("ShowPostAndExit", ShowPostAndExit);
    t.AddCommand("FirstSectionOver", FirstSectionOver);
}
