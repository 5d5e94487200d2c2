#include "world/storycmd.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "media/dmapi.h"
#include "media/dsapi.h"
#include "menu/gamemenu.h"
#include "platform/win.h"
#include "shell/gameglobals.h"
#include "shell/gamemain.h"
#include "shell/screenswitch.h"
#include "world/scriptcmd.h"
#include "world/scene.h"
#include "world/scriptengine.h"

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
    SendMessage(wnd, WM_SCRIPT_WAIT, 1, 0);
}

void BlackScreen(const char* args) { g_ScriptCmdTable.SetBlackScreen(SCRIPT_GetIntField(args, 0) != 0); }

void SetFlag(const char* args) {
    char flagname[256];
    SCRIPT_GetField(args, 0, flagname, sizeof flagname);
    // The flags are saved with the game: a longer name is cut to its field.
    DEBUG_Assert(strlen( flagname ) < 64);
    flagname[63] = 0;
    SCRIPT_SetFlag(flagname, SCRIPT_GetIntField(args, 1));
}

// Music goes through the shell's media player; the old file is stopped and closed first,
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
    if (g_GameMenu == nullptr) {
        NotReady("GetCombatResult", args);
        return 0;
    }
    return g_GameMenu->GetCombatResult();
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
    g_pScene->SaveGame(SCRIPT_GetIntField(args, 0));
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
    if (g_pScene != nullptr && g_GameMenu != nullptr) return true;
    NotReady(name, args);
    return false;
}

void OpenShop(const char* name, const char* args, const char* noSection, void (CGameMenu::*open)(const char*)) {
    char section[256];
    SCRIPT_GetField(args, 0, section, sizeof section);
    if (!section[0]) {
        SCRIPT_Error("%s\n", noSection);
        return;
    }
    if (!MenuReady(name, args)) return;
    (g_GameMenu->*open)(section);
    g_pScene->GetState().SetState(CSceneState::MENU);
}

void EnterWeaponShopMenu(const char* args) {
    OpenShop("EnterWeaponShopMenu", args, "进入武器店应该指定weaponHome.ini中的段名!!!", &CGameMenu::OpenWeaponShop);
}
void EnterJadeShopMenu(const char* args) {
    OpenShop("EnterJadeShopMenu", args, "进入玉石店应该指定FoodHome.ini中的段名!!!", &CGameMenu::OpenJadeShop);
}
void EnterFoodShopMenu(const char* args) {
    OpenShop("EnterFoodShopMenu", args, "进入食物店应该指定FoodHome.ini中的段名!!!", &CGameMenu::OpenFoodShop);
}

void EnterHotelMenu(const char* args) {
    if (!MenuReady("EnterHotelMenu", args)) return;
    g_GameMenu->OpenHotelMenu();
    g_pScene->GetState().SetState(CSceneState::MENU);
}

void EnterSaveMenu(const char* args) {
    if (!MenuReady("EnterSaveMenu", args)) return;
    g_GameMenu->OpenSaveMenu();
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

void FirstSectionOver(const char*) {
    if (!CopyFile("Script\\N02.scr", "misc\\qel.bin", FALSE))
        SCRIPT_Error("FirstSectionOver: 无法复制 Script\\N02.scr 到 misc\\qel.bin\n");
}

}  // namespace

void SCRIPT_RegisterStoryCommands(CScriptCmdTable& t) {
    t.AddCommand("AddMission", NOT_READY_CMD(AddMission));
    t.AddCommand("CompleteMission", NOT_READY_CMD(CompleteMission));
    t.AddCommand("EnterJadeShopMenu", EnterJadeShopMenu);
    t.AddCommand("EnterWeaponShopMenu", EnterWeaponShopMenu);
    t.AddCommand("EnterFoodShopMenu", EnterFoodShopMenu);
    t.AddCommand("EnterHotelMenu", EnterHotelMenu);
    t.AddCommand("EnterSaveMenu", EnterSaveMenu);
    t.AddCommand("EnterCreditMenu", NOT_READY_CMD(EnterCreditMenu));
    t.AddCommand("LoadScene", LoadScene);
    t.AddCommand("ChangeBlockObject", ChangeBlockObject);
    t.AddCommand("DIALOG", NOT_READY_CMD(DIALOG));
    t.AddCommand("RoleSetEmotion", NOT_READY_CMD(RoleSetEmotion));
    t.AddCommand("RoleLoad", RoleLoad);
    t.AddCommand("RoleRemove", NOT_READY_CMD(RoleRemove));
    t.AddCommand("RoleDeleteFromQueue", NOT_READY_CMD(RoleDeleteFromQueue));
    t.AddCommand("RolePutInScene", NOT_READY_CMD(RolePutInScene));
    t.AddCommand("NPCCatchAll", NOT_READY_CMD(NPCCatchAll));
    t.AddCommand("NPCFreeAll", NOT_READY_CMD(NPCFreeAll));
    t.AddCommand("NPCCatchOne", NOT_READY_CMD(NPCCatchOne));
    t.AddCommand("NPCFreeOne", NOT_READY_CMD(NPCFreeOne));
    t.AddCommand("RoleMove", NOT_READY_CMD(RoleMove));
    t.AddCommand("RoleMoveI", NOT_READY_CMD(RoleMoveI));
    t.AddCommand("RoleMoveA", NOT_READY_CMD(RoleMoveA));
    t.AddCommand("RoleMoveMoment", NOT_READY_CMD(RoleMoveMoment));
    t.AddCommand("RoleSetAction", NOT_READY_CMD(RoleSetAction));
    t.AddCommand("RoleSetDir", NOT_READY_CMD(RoleSetDir));
    t.AddCommand("RoleSetVisible", NOT_READY_CMD(RoleSetVisible));
    t.AddCommand("RoleHealed", NOT_READY_CMD(RoleHealed));
    t.AddCommand("RoleHealedAll", NOT_READY_CMD(RoleHealedAll));
    t.AddCommand("RoleSetHp", NOT_READY_CMD(RoleSetHp));
    t.AddCommand("Sleep", Sleep_);
    t.AddCommand("AniLoad", AniLoad);
    t.AddCommand("AniPlay", AniPlay);
    t.AddCommand("AniSetVisible", AniSetVisible);
    t.AddCommand("VideoPlay", VideoPlay);
    t.AddCommand("MusicPlay", MusicPlay);
    t.AddCommand("MusicStop", MusicStop);
    t.AddCommand("MusicScenePlay", NOT_READY_CMD(MusicScenePlay));
    t.AddCommand("MusicSceneStop", NOT_READY_CMD(MusicSceneStop));
    t.AddCommand("SoundSetVolume", SoundSetVolume);
    t.AddCommand("SoundSetPack", SoundSetPack);
    t.AddCommand("SoundPlay", SoundPlay);
    t.AddCommand("SoundStop", SoundStop);
    t.AddCommand("EnterCombat", EnterCombat);
    t.AddCommand("EnterSpectCombat", EnterSpectCombat);
    t.AddFunction("GetCombatResult", GetCombatResult);
    t.AddCommand("BlackScreen", BlackScreen);
    t.AddCommand("ScreenSetFocus", NOT_READY_CMD(ScreenSetFocus));
    t.AddCommand("FadeInScreenGammaSync", FadeInScreenGammaSync);
    t.AddCommand("FadeOutScreenGammaSync", FadeOutScreenGammaSync);
    t.AddCommand("ItemGot", NOT_READY_CMD(ItemGot));
    t.AddFunction("ItemGetNumber", NOT_READY_FUNC(ItemGetNumber));
    t.AddCommand("ItemLose", NOT_READY_CMD(ItemLose));
    t.AddFunction("MoneyGet", NOT_READY_FUNC(MoneyGet));
    t.AddFunction("MoneyGetNumber", NOT_READY_FUNC(MoneyGetNumber));
    t.AddFunction("MoneyLose", NOT_READY_FUNC(MoneyLose));
    t.AddCommand("SetFlag", SetFlag);
    t.AddFunction("GetFlag", GetFlag);
    t.AddCommand("SetWorldMapPointUsable", NOT_READY_CMD(SetWorldMapPointUsable));
    t.AddCommand("SetWorldMapPointUnUsable", NOT_READY_CMD(SetWorldMapPointUnUsable));
    t.AddCommand("ReturnToTitle", NOT_READY_CMD(ReturnToTitle));
    t.AddFunction("PayedMoneyInHotelMenu", PayedMoneyInHotelMenu);
    t.AddCommand("GameSave", GameSave);
    t.AddCommand("GameLoad", GameLoad);
    t.AddCommand("ShowPostAndExit", NOT_READY_CMD(ShowPostAndExit));
    t.AddCommand("FirstSectionOver", FirstSectionOver);
}
