// Key records and the nine key keywords. Each line of an object's INI key file runs
// through the keyword table with the object as the parameter; the handlers here read the
// line's words, fill a KeyInfo and append it to the object's tracks (or, for the two light
// keywords, apply the values at once). Words are blank-separated; an integer word is read
// by the standard integer conversion and a decimal word by the decimal conversion, so a
// word that is no number reads 0. A line short of words appends nothing.
#pragma once

#include "3d/m3dobject.h"
#include "platform/wintypes.h"

// One key (324 bytes, documented layout). A key given for every sub-model is one record
// linked into every sub-model's list; dwReserved[0] counts the lists holding it, so that
// emptying the lists frees it exactly once.
struct KeyInfo {
    int nFrame;  // -1: every frame, where the evaluation allows it
    int nValue;  // alpha, draw or light-on flag, or fade direction
    float fColor[4];
    float fInterval;
    float fCounter;
    DWORD dwReserved[4];
    float fTarget[3];
    float fStarted;
    int nState;
    BYTE byReserved[256];

    void Init();
};
static_assert(sizeof(KeyInfo) == 324, "KeyInfo has a documented size");

// A cleared key from the tracked allocator; null when memory ran out.
KeyInfo* SCRIPT_NewKey();
// Appends the key to the list and counts the list as one more holder.
void SCRIPT_AppendKey(KeyList& list, KeyInfo* key);
// Empties the list from its last link to its first; a key is freed when its last holder
// lets it go.
void SCRIPT_EmptyKeyList(KeyList& list);

void SCRIPT_CreateMaterialKey(const char* lpArguments, void* lpParam);
void SCRIPT_CreateAlphaKey(const char* lpArguments, void* lpParam);
void SCRIPT_CreateDrawKey(const char* lpArguments, void* lpParam);
void SCRIPT_CreateSwitchKey(const char* lpArguments, void* lpParam);
void SCRIPT_CreateTurnOnKey(const char* lpArguments, void* lpParam);
void SCRIPT_CreateModelMaterialKey(const char* lpArguments, void* lpParam);
void SCRIPT_CreateModelAlphaKey(const char* lpArguments, void* lpParam);
void SCRIPT_CreateLightAmbKey(const char* lpArguments, void* lpParam);
void SCRIPT_CreateLightRangeKey(const char* lpArguments, void* lpParam);

// The nine keywords and their handlers, in the order the 3D start-up registers them.
struct SCRIPT_Keyword {
    const char* szName;
    void (*lpHandler)(const char* lpArguments, void* lpParam);
};
#define SCRIPT_KEYWORD_COUNT 9
extern const SCRIPT_Keyword SCRIPT_Keywords[SCRIPT_KEYWORD_COUNT];
