// The character file QEL.hmn: records by id; a refused read leaves the record as it was,
// an accepted one has every text ended inside its field.
#include <cstring>
#include <type_traits>

#include "fuzz_file.h"
#include "world/rolerecord.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Init();
    const auto input = fuzz::NextInput();
    fuzz::WriteFile("QEL.hmn", data, size);
    static_assert(std::is_trivially_copyable_v<CRoleRecord>);
    static CRoleRecord record, before;
    for (int32_t id : {1, 2, 201, 0, -1}) {
        std::memset(&record, 0x5A, sizeof record);
        std::memcpy(&before, &record, sizeof record);
        if (!ROLE_ReadFromFile(id, "qel.HMN", &record)) {
            FUZZ_CHECK(std::memcmp(&record, &before, sizeof record) == 0);
            continue;
        }
        FUZZ_CHECK(record.m_nId == id);
        FUZZ_CHECK(std::memchr(record.m_szName, 0, sizeof record.m_szName) != nullptr);
        FUZZ_CHECK(std::memchr(record.m_szAniPack, 0, sizeof record.m_szAniPack) != nullptr);
    }
    ROLE_ReadFromFile(1, nullptr, &record);
    return 0;
}
