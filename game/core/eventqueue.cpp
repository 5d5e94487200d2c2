/*
 * Collects script requests in a ring queue and hands them to the scene's engine one at a time. The
 * two post functions share Post, which cuts the wanted word out of an action line and pushes a
 * record. EVENT_ProcessAll pops records and calls through g_Engine, whose null pointers mean that
 * no engine is connected.
 */
#include "core/eventqueue.h"

#include <algorithm>
#include <cstring>

#include "event/element.h"
#include "tools/zestring.h"

CEventQueue g_EventQueue;

namespace {

EVENT_ScriptEngine g_Engine{};

int Post(const char* line, int kind, int wordSize) {
    char word[1024] = {};
    if (line != nullptr) GetSegment(line, word, wordSize, 1, ' ');
    // Zeroing the record first leaves a null after the text, since at most 255 of its 256 bytes
    // are copied.
    CEvent ev{};
    ev.nKind = kind;
    // A longer statement is cut to what the record holds.
    std::memcpy(ev.szText, word, std::min(std::strlen(word), sizeof ev.szText - 1));
    StrDropHalfChar(ev.szText);
    return g_EventQueue.Push(ev);
}

}  // namespace

bool CEventQueue::HasEmptyEvent() const { return HasEvent(CEvent::NONE, false); }

bool CEventQueue::HasEvent(int nKind, bool bFirstRunOnly) const {
    CEvent ev;
    // Positions passed to GetAt count from 1, so the last one is GetCount() itself.
    for (DWORD i = 1; i < GetCount() + 1; ++i) {
        if (!GetAt(i, &ev)) continue;
        if (ev.nKind == nKind) return true;
        if (bFirstRunOnly) return false;
    }
    return false;
}

int EVENT_PostScriptText(const char* line) { return Post(line, CEvent::SCRIPT_TEXT, 1024); }

int EVENT_PostScriptFile(const char* line) { return Post(line, CEvent::SCRIPT_FILE, 256); }

bool EVENT_ProcessAll() {
    // Without an engine nothing could carry an event out: it waits for one.
    if (g_Engine.RunCommand == nullptr || g_Engine.RunScript == nullptr) return false;
    if (g_Engine.IsRunning != nullptr && g_Engine.IsRunning()) return false;
    CEvent ev;
    // Returning at the first known kind limits a call to one script item.
    while (g_EventQueue.Pop(&ev)) {
        switch (ev.nKind) {
            case CEvent::SCRIPT_TEXT:
                g_Engine.RunCommand(ev.szText);
                return true;
            case CEvent::SCRIPT_FILE:
                g_Engine.RunScript(ev.szText);
                return true;
            default: break;
        }
    }
    return false;
}

void EVENT_Clear() {
    EVE_CMDDestory();
    g_EventQueue.Clear();
}

void EVENT_SetScriptEngine(const EVENT_ScriptEngine* engine) { g_Engine = engine ? *engine : EVENT_ScriptEngine{}; }
