/*
 * Looks characters up by id in the character file and gives out a record only after bringing it to
 * the record rule. The three public file functions share one opener, which checks the header and
 * leaves the stream at the first record; each then closes the stream itself. A lookup scans
 * forward into a scratch record, mends that, and copies it to the caller last, so a failure on the
 * way leaves the caller's record as it was.
 */
#include "world/rolerecord.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>

#include "platform/files.h"
#include "world/saveformat.h"

// Records are read as they lie in the file: the layout is little-endian and pointer-free.
static_assert(std::endian::native == std::endian::little);

namespace {

template <size_t N>
void Terminate(char (&text)[N]) {
    text[N - 1] = 0;
}

}  // namespace

// The leading :: is needed: inside the class, the plain name finds this member and hides the
// template.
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
    // Wipes the whole object as raw bytes, so neither the class nor its base may gain a virtual
    // function or a member that owns something.
    std::memset(static_cast<void*>(this), 0, sizeof *this);
    m_nId = -1;
}

namespace {

template <size_t N>
bool Ends(const char (&text)[N]) {
    return std::memchr(text, 0, N) != nullptr;
}

// The most pieces of one item that joining can add: the inventory's whole size.
constexpr int32_t kJoinMax = 1000;

}  // namespace

const char* ROLE_HoldRule(CRoleRecord& r) {
    const char* wrong = nullptr;
    auto note = [&wrong](const char* why) {
        // Keeps the first fault only; the mending below still goes on to the end.
        if (wrong == nullptr) wrong = why;
    };
    bool ends = Ends(r.m_szName) && Ends(r.m_szTalk) && Ends(r.m_szAniPack) && Ends(r.m_szAttackAni) && Ends(r.m_szEnemyPic);
    for (const auto& action : r.m_szAniNames)
        for (const auto& name : action) ends = ends && Ends(name);
    // Tested before the cut, which would remove the evidence. It must also precede the pack check
    // below, which reads up to the terminating zero.
    if (!ends) {
        note("a record holds a text without its end\n");
        r.Terminate();
    }
    // Pairs of pointers, so the mends reach the record. The maximum is raised first because clamp
    // needs its bounds in order: 120 of 100 becomes 100 of 100, and 50 of -5 becomes 0 of 0.
    for (auto [value, max] : {std::pair{&r.m_nHP, &r.m_nMaxHP}, {&r.m_nMP, &r.m_nMaxMP}, {&r.m_nRage, &r.m_nMaxRage}}) {
        if (*max >= 0 && *value >= 0 && *value <= *max) continue;
        note("a record's HP, MP or rage lies outside 0 to its maximum\n");
        *max = std::max(*max, 0);
        *value = std::clamp(*value, 0, *max);
    }
    for (int32_t& id : r.m_nEquip)
        if (id != 0 && !ROLE_IsItemId(id)) {
            note("a record wears an id no item has\n");
            id = 0;
        }
    // Closes gaps in place: counts 3, -1, 5, 0 end with e = 3 and kept = 2, the 5 moves to index 1
    // and index 2 is zeroed. Entries behind the first count of 0 are left untouched.
    int kept = 0, e = 0;
    for (; e < ROLE_ITEMS && r.m_Items[e].nCount != 0; ++e) {
        ROLE_ItemEntry entry = r.m_Items[e];
        if (!ROLE_IsItemId(entry.nId) || entry.nCount < 0) {
            note("a record's joining items are no items\n");
            continue;
        }
        if (entry.nCount > kJoinMax) {
            note("a record's joining items are no items\n");
            entry.nCount = kJoinMax;
        }
        r.m_Items[kept++] = entry;
    }
    for (; kept < e; ++kept) r.m_Items[kept] = ROLE_ItemEntry{};
    if (!SAVE_IsDataName(r.m_szAniPack)) {
        note("a record's pictures lie outside the data folder\n");
        r.m_szAniPack[0] = 0;
    }
    return wrong;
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
    // The comparison stops at the magic's zero, so the padding behind it is not checked, nor are
    // the first four bytes.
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

bool ROLE_FileCut(const char* szFile) {
    int32_t count = 0;
    FILE* fp = OpenRoleFile(szFile, &count);
    if (fp == nullptr) return false;
    const bool end = std::fseek(fp, 0, SEEK_END) == 0;
    const long size = end ? std::ftell(fp) : -1;
    std::fclose(fp);
    // The product is taken in 64 bits, since a damaged count could overflow 32. Three records need
    // 72 + 29,940 = 30,012 bytes; a longer file does not count as cut.
    return size >= 0 && count > 0 && size < ROLE_FILE_HEADER + int64_t{count} * ROLE_RECORD_SIZE;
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
        // A short read ends the search before the id is compared, so a partly filled candidate can
        // never match.
        if (std::fread(candidate.get(), ROLE_RECORD_SIZE, 1, fp) != 1) break;
        found = candidate->m_nId == nId;
    }
    std::fclose(fp);
    if (!found) return false;
    // Texts are cut at their fields' ends as ever, without a word: every other mend is told.
    candidate->Terminate();
    if (const char* wrong = ROLE_HoldRule(*candidate)) {
        char text[200];
        std::snprintf(text, sizeof text, "the character file's record %d was brought to the rule: %s", nId, wrong);
        OutputDebugStringA(text);
    }
    std::memcpy(static_cast<void*>(record), candidate.get(), sizeof *record);
    return true;
}
