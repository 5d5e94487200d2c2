#include "world/rolerecord.h"

#include <bit>
#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/files.h"

// Records are read as they lie in the file: the layout is little-endian and pointer-free.
static_assert(std::endian::native == std::endian::little);

namespace {

template <size_t N>
void Terminate(char (&text)[N]) {
    text[N - 1] = 0;
}

}  // namespace

void CRoleRecord::Terminate() {
    ::Terminate(m_szName);
    ::Terminate(m_szTalk);
    ::Terminate(m_szAniPack);
    for (auto& action : m_szAniNames)
        for (auto& name : action) ::Terminate(name);
    ::Terminate(m_szAttackAni);
    ::Terminate(m_szEnemyPic);
}

void CRoleRecord::Reset() {
    std::memset(static_cast<void*>(this), 0, sizeof *this);
    m_nId = -1;
}

namespace {

// The character file opened and its header checked, with the record count; null (told to
// the debugger output) when it cannot be opened or is no character file.
FILE* OpenRoleFile(const char* szFile, int32_t* count) {
    if (szFile == nullptr) szFile = ROLE_FILE;
    FILE* fp = plat::OpenFile(szFile, "rb");
    if (fp == nullptr) {
        char text[400];
        std::snprintf(text, sizeof text, "\n在打开人物文件：%s文件时出错\n", szFile);
        OutputDebugStringA(text);
        return nullptr;
    }
    uint8_t header[ROLE_FILE_HEADER];
    const bool headerRead = std::fread(header, 1, sizeof header, fp) == sizeof header;
    if (!headerRead || std::strncmp(reinterpret_cast<const char*>(header + 4), ROLE_FILE_MAGIC, 64) != 0) {
        OutputDebugStringA("打开的不是Kelvarin人物文件！");
        std::fclose(fp);
        return nullptr;
    }
    std::memcpy(count, header + 68, sizeof *count);
    return fp;
}

}  // namespace

bool ROLE_FileReadable(const char* szFile) {
    int32_t count = 0;
    FILE* fp = OpenRoleFile(szFile, &count);
    if (fp == nullptr) return false;
    // At least one whole record.
    CRoleRecord record;
    const bool whole = count > 0 && std::fread(&record, ROLE_RECORD_SIZE, 1, fp) == 1;
    std::fclose(fp);
    return whole;
}

bool ROLE_ReadFromFile(int32_t nId, const char* szFile, CRoleRecord* record) {
    if (record == nullptr) return false;
    int32_t count = 0;
    FILE* fp = OpenRoleFile(szFile, &count);
    if (fp == nullptr) return false;
    // A record is taken only when it was read whole.
    std::unique_ptr<CRoleRecord> candidate(ZE_NEW CRoleRecord);
    bool found = false;
    for (int32_t i = 0; i < count && !found; ++i) {
        if (std::fread(candidate.get(), ROLE_RECORD_SIZE, 1, fp) != 1) break;
        found = candidate->m_nId == nId;
    }
    std::fclose(fp);
    if (!found) return false;
    candidate->Terminate();
    std::memcpy(static_cast<void*>(record), candidate.get(), sizeof *record);
    return true;
}
