/*
 * Turns the text lines of an object's key file into key records on that object's tracks. A handler
 * gets the words after its keyword and the object as an untyped parameter, then passes a small
 * description of its keyword to a shared routine for sub-models, for cameras and lights, or for
 * the whole object. These routines do all their checks before allocating, so a refused line shows
 * a box and leaves no key behind. One record may sit in many lists, and dwReserved[0] counts them
 * from append to emptying. The two light keywords for ambient and range make no key and change the
 * object at once.
 */
#include "3d/m3dscript.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "3d/mscript.h"
#include "draw/ddapi.h"
#include "tools/debugapi.h"
#include "tools/zestring.h"

// Keywords compare exactly, so the last one answers only to RANGEAKEY, with the extra A that its
// handler's name lacks. A new keyword must fit the 31 characters of the action table; the longest
// here has 29.
const SCRIPT_Keyword SCRIPT_Keywords[SCRIPT_KEYWORD_COUNT] = {
    {"SCRIPT_CREATEMATERIALKEY", SCRIPT_CreateMaterialKey},
    {"SCRIPT_CREATEALPHAKEY", SCRIPT_CreateAlphaKey},
    {"SCRIPT_CREATEDRAWKEY", SCRIPT_CreateDrawKey},
    {"SCRIPT_CREATESWITCHKEY", SCRIPT_CreateSwitchKey},
    {"SCRIPT_CREATETURNONKEY", SCRIPT_CreateTurnOnKey},
    {"SCRIPT_CREATEMODELMATERIALKEY", SCRIPT_CreateModelMaterialKey},
    {"SCRIPT_CREATEMODELALPHAKEY", SCRIPT_CreateModelAlphaKey},
    {"SCRIPT_CREATELIGHTAMBKEY", SCRIPT_CreateLightAmbKey},
    {"SCRIPT_CREATELIGHTRANGEAKEY", SCRIPT_CreateLightRangeKey},
};

// Zeroing also sets the holder count in dwReserved[0] to 0, which appending and freeing rely on.
void KeyInfo::Init() { std::memset(static_cast<void*>(this), 0, sizeof *this); }

KeyInfo* SCRIPT_NewKey() {
    auto* key = static_cast<KeyInfo*>(MEM_ALLOC(sizeof(KeyInfo)));
    if (key != nullptr) key->Init();
    return key;
}

// The count rises only when the insert succeeded, so it equals the number of lists that really
// hold the key. A key put on three sub-models ends with 3.
void SCRIPT_AppendKey(KeyList& list, KeyInfo* key) {
    if (list.Insert(nullptr, key) != nullptr) ++key->dwReserved[0];
}

// The link goes first and the key after it, so the list never holds a freed pointer. With a count
// of 3, the first two lists emptied lower it to 2 and then 1, and the third frees the record.
void SCRIPT_EmptyKeyList(KeyList& list) {
    while (list.GetCount() > 0) {
        const DWORD last = list.GetCount() - 1;
        KeyInfo* key = *list.GetAt(last);
        list.DeleteAt(last);
        if (key == nullptr) continue;
        if (key->dwReserved[0] > 1) {
            --key->dwReserved[0];
        } else {
            MEM_FREE(key);
        }
    }
}

namespace {

using Word = char[MSC_MAX_WORD + 1];

// The words of a key line, one after another.
class LineReader {
public:
    // Null arguments read as an empty line, so the word check refuses them like any short line.
    explicit LineReader(const char* arguments) : m_cursor(arguments ? arguments : "") {}

    // Whether at least n words are left.
    bool Has(int n) const {
        // Works on a copy of the cursor, so counting consumes nothing. A word over 255 characters
        // is split by the reader and counts as more than one.
        const char* cursor = m_cursor;
        Word word;
        for (int i = 0; i < n; ++i)
            if (!MSC_ReadWord(&cursor, word, sizeof word)) return false;
        return true;
    }
    // Past the end of the line the word comes back empty.
    void Next(Word& word) { MSC_ReadWord(&m_cursor, word, sizeof word); }
    int Int() {
        Word word;
        Next(word);
        return StrToInt(word);
    }
    // A word that is no finite number (in float range) reads 0.
    float Float() {
        Word word;
        Next(word);
        // The finite test comes after narrowing: 1e60 is a valid double but too large for a float,
        // and reads 0 just as "nan" or "inf" does.
        const float value = static_cast<float>(std::strtod(word, nullptr));
        return std::isfinite(value) ? value : 0.f;
    }

private:
    const char* m_cursor;
};

void Box(const char* text) { DEBUG_Error(DD_GetMainWindow(), 0, text, nullptr); }

// The names and lines come from a key file: a damaged one's bytes show escaped.
void BoxName(const char* format, const char* name) {
    // The format must hold exactly one %s. The name is passed only as its argument, so percent
    // signs in it are not interpreted here.
    char shown[256];
    StrPrintable(shown, sizeof shown, name);
    char text[512];
    std::snprintf(text, sizeof text, format, shown);
    Box(text);
}

// keyword : reason - detail
void Refuse(const char* keyword, const char* reason, const char* detail) {
    char shown[512];
    StrPrintable(shown, sizeof shown, detail);
    char text[640];
    std::snprintf(text, sizeof text, "%s : %s - %s", keyword, reason, shown);
    Box(text);
}

// A line short of words: the box shows the whole line.
bool CheckWords(const char* keyword, const char* arguments, int words) {
    // Counts with a reader of its own, so the caller starts again at the first word. Words beyond
    // the required number are ignored.
    if (LineReader(arguments).Has(words)) return true;
    char line[640];
    // The arguments begin right after the keyword, blank included, so joining the two gives back
    // the line as written.
    std::snprintf(line, sizeof line, "%s%s", keyword, arguments ? arguments : "");
    Refuse(keyword, "关键帧参数不足", line);
    return false;
}

CM3DObject* ObjectOf(void* lpParam) {
    DEBUG_Assert(lpParam != NULL);
    return static_cast<CM3DObject*>(lpParam);
}

// The two handlers that check their object say so in a box of their own.
CM3DObject* CheckedObjectOf(const char* arguments, void* lpParam) {
    // On null the caller gets null back and must stop. The parentheses around DEBUG_Assert below
    // keep the macro from expanding, so the function takes the four arguments directly.
    if (lpParam != nullptr) return static_cast<CM3DObject*>(lpParam);
    (DEBUG_Assert)("lpParam != NULL", __FILE__, __LINE__, nullptr);
    BoxName("SCRIPT_CreateModelMaterialKey : lpParam %s", arguments ? arguments : "");
    return nullptr;
}

KeyInfo* NewKeyOrReport(const char* keyword) {
    KeyInfo* key = SCRIPT_NewKey();
    if (key == nullptr) Refuse(keyword, "没有足够的内存来创建关键帧", "KeyInfo");
    return key;
}

// A key no list took goes back at once.
void DropIfUnheld(KeyInfo* key) {
    // The count is still 0 when every insert failed or the model has no sub-models; nothing else
    // would then free the key.
    if (key->dwReserved[0] == 0) MEM_FREE(key);
}

// Must hold before m_lpObjectTrack is indexed or m_dwModelNum is read for a key.
bool HasSubModelTracks(const CM3DObject* object) {
    return object->m_lpObjectTrack != nullptr && object->m_lpModel != nullptr &&
           object->m_lpModel->m_lpModelInfo != nullptr;
}

enum class Track { Alpha, Material, Fade, Draw };

KeyList& ListOf(ObjectTrack& track, Track which) {
    switch (which) {
    case Track::Alpha: return track.AlphaKey;
    case Track::Material: return track.MaterialKey;
    case Track::Fade: return track.FadeMaterialKey;
    case Track::Draw: return track.DrawKey;
    }
    return track.AlphaKey;
}

// Every sub-model gets the same record, not a copy, so a change made to the key through one list
// shows in all the others.
void AppendToEvery(CM3DObject* object, Track which, KeyInfo* key) {
    for (int i = 0; i < object->m_lpModel->m_dwModelNum; ++i) SCRIPT_AppendKey(ListOf(object->m_lpObjectTrack[i], which), key);
}

struct SubModelKind {
    const char* keyword;
    const char* notFound;  // box when the sub-model name matches none
    Track track;
    int words;  // name included
    bool allowAll;  // the name word -1 means every sub-model
    void (*fill)(KeyInfo* key, LineReader& reader);
};

// A key for one named sub-model (or, where allowed, for all of them).
void SubModelKey(const SubModelKind& kind, const char* arguments, void* lpParam) {
    // The order matters: word count, name and tracks are settled before the key exists, so the
    // early returns have nothing to free.
    CM3DObject* object = ObjectOf(lpParam);
    if (object == nullptr || !CheckWords(kind.keyword, arguments, kind.words)) return;
    LineReader reader(arguments);
    Word name;
    reader.Next(name);
    // Where -1 is allowed it wins over any sub-model of that name; elsewhere it is looked up like
    // an ordinary name.
    const bool all = kind.allowAll && StrToInt(name) == -1;
    int index = -1;
    if (!all) {
        index = object->FindModel(name);
        if (index < 0) {
            BoxName(kind.notFound, name);
            return;
        }
    }
    if (!HasSubModelTracks(object)) {
        Refuse(kind.keyword, "物体没有关键帧轨迹", name);
        return;
    }
    KeyInfo* key = NewKeyOrReport(kind.keyword);
    if (key == nullptr) return;
    // The reader already stands behind the name, so the fill function starts at the frame.
    kind.fill(key, reader);
    if (all) {
        AppendToEvery(object, kind.track, key);
    } else {
        SCRIPT_AppendKey(ListOf(object->m_lpObjectTrack[index], kind.track), key);
    }
    DropIfUnheld(key);
}

void FillFrameValue(KeyInfo* key, LineReader& reader) {
    key->nFrame = reader.Int();
    key->nValue = reader.Int();
}

// "body 10 1 0.5 0 1" leaves frame 10 and the colour 1, 0.5, 0, 1 after the name is taken.
void FillFrameColour(KeyInfo* key, LineReader& reader) {
    key->nFrame = reader.Int();
    for (float& c : key->fColor) c = reader.Float();
}

// What differs between camera and light keys. Only attached may be called on an object without the
// set; find and list dereference the set and its tracks unchecked.
struct SetMemberKind {
    const char* keyword;
    const char* unattached;  // why the key cannot be taken without the set
    const char* notFound;
    int words;  // name included
    bool (*attached)(const CM3DObject* object);
    int (*find)(const CM3DObject* object, const char* name);
    DWORD (*tracks)(const CM3DObject* object);  // members the object has tracks for
    KeyList& (*list)(CM3DObject* object, int index);
    void (*fill)(KeyInfo* key, LineReader& reader);
};

// A key for one named camera or light of the set attached to the object.
void SetMemberKey(const SetMemberKind& kind, const char* arguments, void* lpParam) {
    CM3DObject* object = ObjectOf(lpParam);
    if (object == nullptr || !CheckWords(kind.keyword, arguments, kind.words)) return;
    LineReader reader(arguments);
    Word name;
    reader.Next(name);
    // Must come before find, which goes straight through the set's pointer.
    if (!kind.attached(object)) {
        Refuse(kind.keyword, kind.unattached, name);
        return;
    }
    const int index = kind.find(object, name);
    if (index < 0) {
        BoxName(kind.notFound, name);
        return;
    }
    // A member the set gained after the object attached it has no track yet: the set must
    // be attached again.
    if (DWORD(index) >= kind.tracks(object)) {
        Refuse(kind.keyword, "该成员在连接之后才加入，请重新连接", name);
        return;
    }
    KeyInfo* key = NewKeyOrReport(kind.keyword);
    if (key == nullptr) return;
    kind.fill(key, reader);
    SCRIPT_AppendKey(kind.list(object, index), key);
    DropIfUnheld(key);
}

// A key for every sub-model of the object.
void ObjectWideKey(const char* keyword, CM3DObject* object, const char* arguments, int words, Track track,
                   void (*fill)(KeyInfo* key, LineReader& reader)) {
    // These lines carry no name, so the first word is already the frame. A null object ends here
    // without a further box, as the caller's check has reported it.
    if (object == nullptr || !CheckWords(keyword, arguments, words)) return;
    if (!HasSubModelTracks(object)) {
        Refuse(keyword, "物体没有关键帧轨迹", arguments);
        return;
    }
    KeyInfo* key = NewKeyOrReport(keyword);
    if (key == nullptr) return;
    LineReader reader(arguments);
    fill(key, reader);
    AppendToEvery(object, track, key);
    DropIfUnheld(key);
}

// A channel of the packed ambient colour: truncated, kept within a byte.
DWORD Channel(float value) {
    // The negated test also sends NaN to 0. Both limits are tested before the cast, because
    // converting a float outside the DWORD range is undefined. So -5 gives 0, 127.9 gives 127 and
    // 300 gives 255.
    if (!(value > 0.f)) return 0;
    if (value >= 255.f) return 255;
    return static_cast<DWORD>(value);
}

}  // namespace

void SCRIPT_CreateMaterialKey(const char* lpArguments, void* lpParam) {
    // Six words: name, frame and four colour components. This is the one sub-model keyword that
    // accepts -1 for all.
    static const SubModelKind kind = {"SCRIPT_CREATEMATERIALKEY", "SCRIPT_CreateMaterialKey : 无法找到模型 %s",
                                      Track::Material, 6, true, FillFrameColour};
    SubModelKey(kind, lpArguments, lpParam);
}

void SCRIPT_CreateAlphaKey(const char* lpArguments, void* lpParam) {
    static const SubModelKind kind = {"SCRIPT_CREATEALPHAKEY", "SCRIPT_CreateAlphaKey : 无法找到模型 %s", Track::Alpha, 3,
                                      false, FillFrameValue};
    SubModelKey(kind, lpArguments, lpParam);
}

void SCRIPT_CreateDrawKey(const char* lpArguments, void* lpParam) {
    static const SubModelKind kind = {"SCRIPT_CREATEDRAWKEY", "SCRIPT_CreateDrawKey : 无法找到模型 %s", Track::Draw, 3,
                                      false, FillFrameValue};
    SubModelKey(kind, lpArguments, lpParam);
}

void SCRIPT_CreateSwitchKey(const char* lpArguments, void* lpParam) {
    // Two words, camera and frame. Only nFrame is filled; the rest of the key stays zero from
    // Init.
    static const SetMemberKind kind = {
        "SCRIPT_CREATESWITCHKEY", "物体没有连接摄影机", "SCRIPT_CreateSwitchKey : 无法找到摄影机 %s", 2,
        [](const CM3DObject* o) { return o->m_lpCamera != nullptr && o->m_lpCameraTrack != nullptr; },
        [](const CM3DObject* o, const char* name) { return o->m_lpCamera->Find(name); },
        [](const CM3DObject* o) { return o->m_dwCameraTrackNum; },
        [](CM3DObject* o, int i) -> KeyList& { return o->m_lpCameraTrack[i].SwitchKey; },
        [](KeyInfo* key, LineReader& reader) { key->nFrame = reader.Int(); }};
    SetMemberKey(kind, lpArguments, lpParam);
}

void SCRIPT_CreateTurnOnKey(const char* lpArguments, void* lpParam) {
    // Three words: light, frame and the on flag, which lands in nValue.
    static const SetMemberKind kind = {
        "SCRIPT_CREATETURNONKEY", "物体没有连接灯光", "SCRIPT_CreateTurnOnKey : 无法找到灯光 %s", 3,
        [](const CM3DObject* o) { return o->m_lpLight != nullptr && o->m_lpLightTrack != nullptr; },
        [](const CM3DObject* o, const char* name) { return o->m_lpLight->Find(name); },
        [](const CM3DObject* o) { return o->m_dwLightTrackNum; },
        [](CM3DObject* o, int i) -> KeyList& { return o->m_lpLightTrack[i].TurnOnKey; }, FillFrameValue};
    SetMemberKey(kind, lpArguments, lpParam);
}

void SCRIPT_CreateModelMaterialKey(const char* lpArguments, void* lpParam) {
    // Six words: frame, interval, direction and three target components. The key goes to the fade
    // list, apart from the material keys of single sub-models.
    ObjectWideKey("SCRIPT_CREATEMODELMATERIALKEY", CheckedObjectOf(lpArguments, lpParam), lpArguments, 6, Track::Fade,
                  [](KeyInfo* key, LineReader& reader) {
                      key->nFrame = reader.Int();
                      key->fInterval = reader.Float();
                      key->nValue = reader.Int();
                      for (float& c : key->fTarget) c = reader.Float();
                  });
}

void SCRIPT_CreateModelAlphaKey(const char* lpArguments, void* lpParam) {
    // Uses the same alpha lists as SCRIPT_CreateAlphaKey, so keys from both keywords stand
    // together in one track.
    ObjectWideKey("SCRIPT_CREATEMODELALPHAKEY", ObjectOf(lpParam), lpArguments, 2, Track::Alpha, FillFrameValue);
}

void SCRIPT_CreateLightAmbKey(const char* lpArguments, void* lpParam) {
    const char* keyword = "SCRIPT_CREATELIGHTAMBKEY";
    CM3DObject* object = CheckedObjectOf(lpArguments, lpParam);
    if (object == nullptr || !CheckWords(keyword, lpArguments, 4)) return;
    if (object->m_lpObjectInfo == nullptr || object->m_lpModel == nullptr) {
        Refuse(keyword, "物体没有子模型", lpArguments);
        return;
    }
    LineReader reader(lpArguments);
    // Reading it still matters: it moves the cursor on to the red word.
    reader.Float();  // the frame is read and not used
    // Three separate statements fix the reading order; inside one | expression the calls could run
    // in any order. "0 255 127.9 300" packs to 0xFF7FFF, with the top byte 0.
    const DWORD red = Channel(reader.Float());
    const DWORD green = Channel(reader.Float());
    const DWORD blue = Channel(reader.Float());
    for (int i = 0; i < object->m_lpModel->m_dwModelNum; ++i)
        object->m_lpObjectInfo[i].dwAmbient = red << 16 | green << 8 | blue;
}

void SCRIPT_CreateLightRangeKey(const char* lpArguments, void* lpParam) {
    const char* keyword = "SCRIPT_CREATELIGHTRANGEAKEY";
    CM3DObject* object = ObjectOf(lpParam);
    if (object == nullptr || !CheckWords(keyword, lpArguments, 3)) return;
    LineReader reader(lpArguments);
    Word name;
    reader.Next(name);
    // Tested before the lookup below, which goes through this pointer.
    if (object->m_lpLight == nullptr) {
        Refuse(keyword, "物体没有连接灯光", name);
        return;
    }
    // A name that matches no light sets every light.
    const int index = object->m_lpLight->Find(name);
    // Skipping this word brings the reader to the range, which is read as an integer, so 12.5
    // gives 12.
    reader.Int();  // the frame is read and not used
    const int range = reader.Int();
    object->m_lpLight->SetRange(index, static_cast<float>(range));
}
