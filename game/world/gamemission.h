// The quest log: the missions the story has given, in the order given, each with its
// state. Mission texts come from "Pictures\GameMission.ini", one "id=text" line each (the
// first line of an id wins, sections play no part). A saved game holds the log as a count
// and the used records, each the id and the state as int32.
#pragma once

#include <cstdint>
#include <cstdio>

#define MISSION_MAX 255
#define MISSION_TEXT_SIZE 128
#define MISSION_FILE "Pictures\\GameMission.ini"

struct MISSION_Struct {
    int32_t nID;     // -1: a free record
    int32_t nState;  // 0 given, 1 finished
};
static_assert(sizeof(MISSION_Struct) == 8);

class CGameMission {
public:
    CGameMission();
    ~CGameMission();

    // The text buffer emptied, every record free.
    void Clear();
    // One past the last record holding a mission (0 when none does).
    int GetCount() const;
    // Record 0 to 254, else null.
    MISSION_Struct* GetAt(int index);
    // The first record of the id; null for a negative id or none.
    MISSION_Struct* Find(int id);
    // Appends the mission as given; a negative id or a full log does nothing. A mission
    // already present is added again.
    void Add(int id);
    // Remove the first record of the id, or the record at an index: later records move
    // down and the last used one becomes free.
    void Remove(int id);
    void RemoveAt(int index);

    // The mission's text read into the buffer (empty when the file or the id is missing);
    // null for a negative id, or an index outside 0..254.
    const char* GetTextById(int id);
    // The texts' file opens and is whole text (CIniFile::IsWholeText): not missing, empty,
    // cut inside a line or overwritten with random bytes.
    static bool FileWhole();
    const char* GetTextByIndex(int index);

    // The saved block: the count, then the used records. 1, or 0 for no file or a failed
    // write.
    int Write(FILE* fp) const;
    // Frees every record, then reads a saved block: at most 255 records, none for a
    // negative count; a record cut short by the file's end is not taken.
    void Read(FILE* fp);

private:
    char m_szText[MISSION_TEXT_SIZE];
    MISSION_Struct m_Missions[MISSION_MAX];
};

extern CGameMission g_GameMission;
