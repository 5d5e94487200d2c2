// The quest log: adding, finding and removing missions, their texts from the mission INI
// file, and the log's block in a saved game written and read back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "support/scratch_dir.h"
#include "world/gamemission.h"

namespace {

std::vector<std::pair<int, int>> Log(CGameMission& log) {
    std::vector<std::pair<int, int>> out;
    for (int i = 0; i < log.GetCount(); ++i) out.emplace_back(log.GetAt(i)->nID, log.GetAt(i)->nState);
    return out;
}

std::string Int32(int32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); }

using Missions = std::vector<std::pair<int, int>>;

}  // namespace

TEST(GameMission, AddFindAndRemove) {
    auto log = std::make_unique<CGameMission>();
    EXPECT_EQ(log->GetCount(), 0);
    for (int id : {5, 7, 9}) log->Add(id);
    EXPECT_EQ(Log(*log), (Missions{{5, 0}, {7, 0}, {9, 0}}));

    struct Case {
        const char* what;
        bool byId;
        int arg;
        Missions left;
    };
    const Case cases[] = {
        {"last by id", true, 9, {{5, 0}, {7, 0}}},
        {"first by id", true, 5, {{7, 0}, {9, 0}}},
        {"absent id", true, 6, {{5, 0}, {7, 0}, {9, 0}}},
        {"negative id", true, -1, {{5, 0}, {7, 0}, {9, 0}}},
        {"middle index", false, 1, {{5, 0}, {9, 0}}},
        {"index past the used", false, 3, {{5, 0}, {7, 0}, {9, 0}}},
        {"index past the log", false, 255, {{5, 0}, {7, 0}, {9, 0}}},
        {"negative index", false, -1, {{5, 0}, {7, 0}, {9, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        log->Clear();
        for (int id : {5, 7, 9}) log->Add(id);
        log->GetAt(2)->nState = 1;
        if (c.byId)
            log->Remove(c.arg);
        else
            log->RemoveAt(c.arg);
        Missions expected = c.left;
        for (auto& m : expected) m.second = m.first == 9 ? 1 : 0;  // states travel with their records
        EXPECT_EQ(Log(*log), expected);
        EXPECT_EQ(log->GetAt(int(expected.size()))->nID, -1);  // freed
        EXPECT_EQ(log->GetAt(int(expected.size()))->nState, 0);
    }

    // The same id twice: two records; finding (and so completing) reaches the first.
    log->Clear();
    log->Add(4);
    log->Add(4);
    ASSERT_EQ(log->GetCount(), 2);
    log->Find(4)->nState = 1;
    EXPECT_EQ(Log(*log), (Missions{{4, 1}, {4, 0}}));
    EXPECT_EQ(log->Find(3), nullptr);

    log->Add(-1);
    EXPECT_EQ(log->GetCount(), 2);
    EXPECT_EQ(log->Find(-1), nullptr);
    EXPECT_EQ(log->GetAt(-1), nullptr);
    EXPECT_EQ(log->GetAt(255), nullptr);
    EXPECT_NE(log->GetAt(254), nullptr);

    // A full log refuses further missions.
    log->Clear();
    for (int i = 0; i < 256; ++i) log->Add(1000 + i);
    EXPECT_EQ(log->GetCount(), 255);
    EXPECT_EQ(log->GetAt(254)->nID, 1254);
    EXPECT_EQ(log->Find(1255), nullptr);
}

TEST(GameMission, TextsComeFromTheMissionFile) {
    testsupport::ScratchDir dir;
    auto log = std::make_unique<CGameMission>();
    log->Add(10);
    log->Add(1);
    log->Add(3);
    EXPECT_STREQ(log->GetTextById(1), "");  // no file
    std::filesystem::create_directory("Pictures");
    plat::FlushPathCache();
    const std::string longText(200, 'x');
    testsupport::WriteBytes("Pictures/GameMission.ini", "[Missions]\n10=拜访村长\r\n1=第一个\n[Other]\n1=第二个\n2=" + longText + "\n");

    EXPECT_STREQ(log->GetTextById(10), "拜访村长");
    EXPECT_STREQ(log->GetTextById(1), "第一个");  // the first line of a key wins
    EXPECT_EQ(std::strlen(log->GetTextById(2)), 127u);
    EXPECT_STREQ(log->GetTextById(3), "");
    EXPECT_STREQ(log->GetTextByIndex(0), "拜访村长");
    EXPECT_STREQ(log->GetTextByIndex(1), "第一个");
    EXPECT_STREQ(log->GetTextByIndex(2), "");
    EXPECT_EQ(log->GetTextByIndex(3), nullptr);  // a free record has no id
    // Nothing for a negative id or an index outside the log, and the last text is gone.
    const char* buffer = log->GetTextById(10);
    EXPECT_EQ(log->GetTextById(-1), nullptr);
    EXPECT_STREQ(buffer, "");
    EXPECT_STREQ(log->GetTextById(10), "拜访村长");
    EXPECT_EQ(log->GetTextByIndex(255), nullptr);
    EXPECT_EQ(log->GetTextByIndex(-1), nullptr);
    EXPECT_STREQ(buffer, "");
}

TEST(GameMission, SavedBlockWriteThenRead) {
    testsupport::ScratchDir dir;
    auto log = std::make_unique<CGameMission>();
    for (int id : {5, 7, 9}) log->Add(id);
    log->Find(7)->nState = 1;
    FILE* fp = std::fopen("block", "wb");
    ASSERT_EQ(log->Write(fp), 1);
    std::fclose(fp);
    const std::string bytes = testsupport::ReadBytes("block");
    ASSERT_EQ(bytes.size(), 28u);
    EXPECT_EQ(bytes, Int32(3) + Int32(5) + Int32(0) + Int32(7) + Int32(1) + Int32(9) + Int32(0));

    auto back = std::make_unique<CGameMission>();
    for (int id : {1, 2, 3, 4}) back->Add(id);
    fp = std::fopen("block", "rb");
    back->Read(fp);
    std::fclose(fp);
    EXPECT_EQ(Log(*back), (Missions{{5, 0}, {7, 1}, {9, 0}}));
    EXPECT_EQ(back->GetAt(3)->nID, -1);

    // Counts the file cannot back: at most 255 records, none for a negative count, a
    // record cut short not taken.
    std::string many = Int32(300);
    for (int i = 0; i < 300; ++i) many += Int32(i) + Int32(0);
    struct Case {
        const char* what;
        std::string bytes;
        int count;
        int lastId;  // of the last record read
    };
    const Case cases[] = {
        {"300", many, 255, 254},
        {"negative", Int32(-3) + Int32(5) + Int32(0), 0, -1},
        {"cut record", Int32(2) + Int32(5) + Int32(0) + Int32(6), 1, 5},
        {"no count", "", 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::WriteBytes("bad", c.bytes);
        back->Add(777);
        fp = std::fopen("bad", "rb");
        back->Read(fp);
        std::fclose(fp);
        EXPECT_EQ(back->GetCount(), c.count);
        EXPECT_EQ(back->Find(777), nullptr);
        EXPECT_EQ(back->GetAt(std::max(c.count - 1, 0))->nID, c.lastId);
    }

    back->Read(nullptr);  // nothing happens
    EXPECT_EQ(back->GetCount(), 0);
    EXPECT_EQ(log->Write(nullptr), 0);
}
