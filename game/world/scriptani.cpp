#include "world/scriptani.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "draw/ddapi.h"
#include "media/dmapi.h"
#include "tools/zestring.h"
#include "world/scriptcmd.h"

// ================================================================ script animation

int CScriptAni::Play(int x, int y, LPDIRECTDRAWSURFACE7 lpDest, bool bLoop) {
    if (!IsPlaying()) return -1;
    const int frame = CBmpAni::Play(x, y, lpDest, bLoop);
    // The play without looping has just passed its last frame.
    if (frame >= 0 && !IsPlaying()) SendMessage(SCRIPT_GetMainWindow(), WM_SCRIPTANI_END, 0, 0);
    return frame;
}

// ================================================================ slots

SCRIPT_ANI_SLOT* CScriptCmdTable::FindAni(const char* name) {
    for (SCRIPT_ANI_SLOT& slot : m_AniSlots)
        if (slot.szName[0] != 0 && StrSameNoCase(slot.szName, name)) return &slot;
    return nullptr;
}

const SCRIPT_ANI_SLOT* CScriptCmdTable::GetAniSlot(int index) const {
    return index >= 0 && index < SCRIPT_MAX_ANI ? &m_AniSlots[index] : nullptr;
}

void CScriptCmdTable::AniLoad(const char* args) {
    char name[256], pack[256];
    SCRIPT_GetField(args, 0, name, sizeof name);
    SCRIPT_GetField(args, 1, pack, sizeof pack);
    // Without a pack the animation cannot be found either.
    if (name[0] == 0 || pack[0] == 0) {
        SCRIPT_Error("Script: %s --Invalid Param", args);
        return;
    }
    if (FindAni(name) != nullptr) return;
    for (SCRIPT_ANI_SLOT& slot : m_AniSlots) {
        if (slot.szName[0] != 0) continue;
        if (!slot.ani.Load(pack, name, 0)) {
            // Frames read before the failure go, so the free slot holds nothing.
            slot.ani.ReleaseFrames();
            SCRIPT_Error("装入动画：%s失败", name);
            return;
        }
        std::snprintf(slot.szName, sizeof slot.szName, "%s", name);
        slot.bVisible = 0;
        slot.bLoop = 0;
        return;
    }
}

void CScriptCmdTable::AniPlay(const char* args) {
    char name[256];
    SCRIPT_GetField(args, 0, name, sizeof name);
    SCRIPT_ANI_SLOT* slot = FindAni(name);
    if (slot == nullptr) {
        SCRIPT_Error("脚本：找不到动画: %s ，请确认已经装入动画: %s", name, name);
        return;
    }
    slot->x = SCRIPT_GetIntField(args, 1);
    slot->y = SCRIPT_GetIntField(args, 2);
    slot->bVisible = 1;
    slot->ani.Start();
    if (SCRIPT_GetIntField(args, 3) == 0) {
        slot->bLoop = 0;
        SendMessage(SCRIPT_GetMainWindow(), WM_SCRIPT_WAIT, 1, 0);
    } else {
        slot->bLoop = 1;
    }
}

void CScriptCmdTable::AniSetVisible(const char* args) {
    char name[256];
    SCRIPT_GetField(args, 0, name, sizeof name);
    const BYTE visible = SCRIPT_GetIntField(args, 1) != 0 ? 1 : 0;
    for (SCRIPT_ANI_SLOT& slot : m_AniSlots)
        if (slot.szName[0] != 0 && StrSameNoCase(slot.szName, name)) slot.bVisible = visible;
}

// ================================================================ video

void CScriptCmdTable::VideoPlay(const char* args) {
    // The open releases a video still playing (one the script was resumed from early), so
    // whatever this open gives, no stream of the old video is left to render or to end.
    m_bVideo = 0;
    if (!DM_OpenMMStream(args)) {
        SCRIPT_Error("打开视频文件：%s 出错", args);
        return;
    }
    // A stream that cannot start gives neither a frame nor an end; the next open or the
    // end of the program releases it.
    if (!DM_PlayMMStream(0)) {
        SCRIPT_Error("打开视频文件：%s 出错", args);
        return;
    }
    m_bVideo = 1;
    SendMessage(SCRIPT_GetMainWindow(), WM_SCRIPT_WAIT, 1, 0);
}

// ================================================================ drawing and clearing

void CScriptCmdTable::ResetVisual() {
    for (SCRIPT_ANI_SLOT& slot : m_AniSlots) {
        if (slot.szName[0] != 0) slot.ani.ReleaseFrames();
        slot.szName[0] = 0;
        slot.bVisible = 0;
        slot.bLoop = 0;
    }
    if (m_bVideo && ppMMStream != nullptr) DM_ReleaseMMStream();
    m_bBlackScreen = 0;
    m_bVideo = 0;
    KillTimer(SCRIPT_GetMainWindow(), SCRIPT_SLEEP_TIMER);
}

void CScriptCmdTable::Draw() {
    if (m_bBlackScreen) DD_EraseBackScreen(0, nullptr);
    if (m_bVideo && DM_RenderMMStream(nullptr)) {
        m_bVideo = 0;
        DM_ReleaseMMStream();
        SendMessage(SCRIPT_GetMainWindow(), WM_SCRIPT_WAIT, 0, 0);
    }
    LPDIRECTDRAWSURFACE7 back = DD_GetBackScreen();
    if (back == nullptr) return;
    // Map points come from script lines and may lie anywhere in the integer range: placed
    // in 64 bits and held to it, they stay off the screen instead of overflowing.
    auto screen = [](int map, LONG origin) {
        return static_cast<int>(std::clamp<int64_t>(int64_t(map) - origin, INT_MIN, INT_MAX));
    };
    for (SCRIPT_ANI_SLOT& slot : m_AniSlots)
        if (slot.bVisible)
            slot.ani.Play(screen(slot.x, m_ptView.x), screen(slot.y, m_ptView.y), back, slot.bLoop != 0);
}
