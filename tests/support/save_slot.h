// A whole saved game as the game writes one, for the runs that load, list or damage a slot:
// banner, version 2001, a date, the map file, the members (id, the character record and its
// alternate form's record as the reader takes them from the data set's QEL.hmn, empty
// equipment), money, an empty inventory and an empty quest log. Offsets and sizes are the
// documented ones, as literals.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "support/scratch_dir.h"
#include "world/rolerecord.h"

namespace testsupport {

inline void PutLE32(std::string& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = char(v >> (8 * i));
}

inline std::string SlotBytes(const char* mapFile, const std::vector<int32_t>& members, int32_t money) {
    // Header and members, the inventory (1,809,812 bytes, its count last), the quest count.
    std::string b(9357 + members.size() * 27228 + 1809812 + 4, '\0');
    const std::string banner = "《Kelvarin二》存盘文件";
    std::memcpy(&b[0], banner.data(), banner.size());
    PutLE32(b, 192, 2001);
    const uint16_t time[8] = {2026, 12, 6, 12, 9, 30, 0, 0};
    std::memcpy(&b[196], time, sizeof time);
    std::memcpy(&b[213], mapFile, std::strlen(mapFile));
    // The saved cells stay (0, 0): each member stands on the free cell nearest to it.
    PutLE32(b, 9337, uint32_t(members.size()));
    PutLE32(b, 9353, uint32_t(money));
    for (size_t k = 0; k < members.size(); ++k) {
        const size_t m = 9357 + k * 27228;
        std::unique_ptr<CRoleRecord> record(ZE_NEW CRoleRecord), form(ZE_NEW CRoleRecord);
        EXPECT_TRUE(ROLE_ReadFromFile(members[k], nullptr, record.get())) << members[k];
        EXPECT_TRUE(ROLE_ReadFromFile(record->m_nAltForm, nullptr, form.get())) << members[k];
        PutLE32(b, m, uint32_t(members[k]));
        std::memcpy(&b[m + 4], record.get(), 9980);
        std::memcpy(&b[m + 4 + 9980], form.get(), 9980);
    }
    return b;
}

inline void WriteSlot(int slot, const std::string& bytes) {
    std::filesystem::create_directories("Save");
    WriteBytes("Save/SaveFile" + std::to_string(slot), bytes);
}

}  // namespace testsupport
