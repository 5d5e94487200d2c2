/*
 * Keeps a fixed array of mission records, filled from the front by appending and closed up after a
 * removal, with id -1 marking a free record. The length is not stored but found by scanning, and
 * appending, removing and saving all use it as their bound. Texts are looked up in the file on
 * each request and land in one shared buffer, so a returned text lasts only until the next lookup
 * or clear.
 */
#include "world/gamemission.h"

#include <bit>
#include <cstring>
#include <string>

#include "tools/zeinifile.h"

// Records go to and from files as the bytes they are in memory.
static_assert(std::endian::native == std::endian::little);

CGameMission g_GameMission;

CGameMission::CGameMission() { Clear(); }

CGameMission::~CGameMission() { Clear(); }

void CGameMission::Clear() {
    std::memset(m_szText, 0, sizeof m_szText);
    for (MISSION_Struct& m : m_Missions) m = {-1, 0};
}

int CGameMission::GetCount() const {
    // Scanning from the end counts free records lying in between: if only record 4 is used, the
    // count is 5.
    for (int i = MISSION_MAX - 1; i >= 0; --i)
        if (m_Missions[i].nID >= 0) return i + 1;
    return 0;
}

MISSION_Struct* CGameMission::GetAt(int index) { return index >= 0 && index < MISSION_MAX ? &m_Missions[index] : nullptr; }

MISSION_Struct* CGameMission::Find(int id) {
    if (id < 0) return nullptr;
    for (MISSION_Struct& m : m_Missions)
        if (m.nID == id) return &m;
    return nullptr;
}

void CGameMission::Add(int id) {
    const int count = GetCount();
    if (id < 0 || count >= MISSION_MAX) return;
    m_Missions[count] = {id, 0};
}

void CGameMission::Remove(int id) {
    if (const MISSION_Struct* m = Find(id)) RemoveAt(int(m - m_Missions));
}

void CGameMission::RemoveAt(int index) {
    const int count = GetCount();
    if (index < 0 || index >= count) return;
    // Removing index 1 of 4 moves records 2 and 3 to 1 and 2, then frees record 3.
    for (int i = index; i + 1 < count; ++i) m_Missions[i] = m_Missions[i + 1];
    m_Missions[count - 1] = {-1, 0};
}

const char* CGameMission::GetTextById(int id) {
    std::memset(m_szText, 0, sizeof m_szText);
    if (id < 0) return nullptr;
    CIniFile ini;
    if (ini.OpenFileRead(MISSION_FILE)) {
        ini.ReadLine(std::to_string(id).c_str(), m_szText, sizeof m_szText);
        ini.CloseFile();
    }
    return m_szText;
}

bool CGameMission::FileWhole() {
    CIniFile ini;
    if (!ini.OpenFileRead(MISSION_FILE)) return false;
    const bool whole = ini.IsWholeText();
    ini.CloseFile();
    return whole;
}

const char* CGameMission::GetTextByIndex(int index) {
    const MISSION_Struct* m = GetAt(index);
    if (m == nullptr) {
        std::memset(m_szText, 0, sizeof m_szText);
        return nullptr;
    }
    return GetTextById(m->nID);
}

int CGameMission::Write(FILE* fp) const {
    if (fp == nullptr) return 0;
    const int32_t count = GetCount();
    return std::fwrite(&count, sizeof count, 1, fp) == 1 &&
                   std::fwrite(m_Missions, sizeof(MISSION_Struct), size_t(count), fp) == size_t(count)
               ? 1
               : 0;
}

void CGameMission::Read(FILE* fp) {
    if (fp == nullptr) return;
    for (MISSION_Struct& m : m_Missions) m = {-1, 0};
    int32_t count = 0;
    if (std::fread(&count, sizeof count, 1, fp) != 1) return;
    // A count of 300 fills the 255 records and leaves the last 45 unread in the stream.
    for (int i = 0; i < count && i < MISSION_MAX; ++i) {
        MISSION_Struct m;
        if (std::fread(&m, sizeof m, 1, fp) != 1) return;
        m_Missions[i] = m;
    }
}
