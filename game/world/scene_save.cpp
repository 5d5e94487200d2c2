// Saved games. A slot is three files (world/saveformat.h) and is replaced as one unit:
//  1. each new file is written whole beside its place as "<name>.tmp";
//  2. the slot's companions are copied to "<name>.old", then its main file is renamed to
//     "SaveFile%d.old": from that moment the ".old" set is the slot's last whole save;
//  3. the new files take their places, the main file last;
//  4. "SaveFile%d.old" is removed (the new slot is now the whole one), then the companions'.
// A load that finds "SaveFile%d.old" knows the last save of the slot stopped between 2 and
// 4, so the slot's own files may be incomplete or mixed: it reads the ".old" set and says so
// in the log. A save that finds it keeps that set until its own new files are in. A save
// that fails on the way puts the old files back byte for byte. A load reads and checks the
// whole slot, and the map it names, before anything of the running game changes.
#include <bit>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "event/element.h"
#include "platform/files.h"
#include "tools/zestring.h"
#include "core/console.h"
#include "core/eventqueue.h"
#include "core/gameglobals.h"
#include "core/random.h"
#include "core/stringsheet.h"
#include "world/foodtable.h"
#include "world/gamemission.h"
#include "world/human.h"
#include "world/itemlist.h"
#include "world/rolerecord.h"
#include "world/saveformat.h"
#include "world/scene.h"

static_assert(std::endian::native == std::endian::little);
static_assert(SCENE_WORLD_POINTS == SAVE_WORLD_POINT_COUNT);
static_assert(SCRIPT_MAX_FLAGS == SAVE_FLAG_COUNT);
static_assert(offsetof(CRoleRecord, m_nEquip) == ROLE_OFFSET_EQUIP_IDS);
static_assert(offsetof(CRoleRecord, m_Items) == ROLE_OFFSET_ITEMS);
static_assert(sizeof(ROLE_ItemEntry) == ROLE_ITEM_ENTRY_SIZE && ROLE_ITEMS == ROLE_ITEM_ENTRIES);

// A slot checked; `main` holds the main file's bytes when it was read whole, for a load.
struct SAVE_Checked {
    std::vector<uint8_t> main;
    int members = 0;
    char mapFile[SAVE_MAP_NAME_SIZE] = {};
    const MAP_Struct* map = nullptr;  // the scene's m_pSaveMap
    bool hasEvents = false;
    char eventFile[64] = {};
    // The slot's recipes as the check read them; null when the slot has no recipe file.
    std::unique_ptr<CFoodTable> food;
    // A slot that is whole but needs what this data set lacks: the words that name it.
    char unfit[SAVE_UNFIT_SIZE] = {};
    // The words name a file of this data set whose damage lost what the slot needs.
    bool dataDamaged = false;
};

namespace {

// The notice every save carries: our own words, never read back.
const char kNotice[] = "本存盘文件由游戏写出，请勿修改。";
static_assert(sizeof kNotice <= SAVE_NOTICE_SIZE);

constexpr int kEventRecordSize = 768;
constexpr int kEventMaxRecords = 256;

struct SlotNames {
    char main[64], events[64], food[64];
};

SlotNames NamesOf(int slot) {
    SlotNames n;
    std::snprintf(n.main, sizeof n.main, SAVE_MAIN_FILE, slot);
    std::snprintf(n.events, sizeof n.events, SAVE_EVENT_FILE, slot);
    std::snprintf(n.food, sizeof n.food, SAVE_FOOD_FILE, slot);
    return n;
}

void SaveLog(const char* format, const char* name, const char* reason) {
    char text[512];
    std::snprintf(text, sizeof text, format, name);
    PrintErrorWithTime(text);
    PrintErrorWithTime(reason);
    if (g_Console != nullptr) {
        g_Console->Print(text);
        g_Console->Print(reason);
    }
}

void PutInt(std::vector<uint8_t>& b, long at, int32_t v) { std::memcpy(b.data() + at, &v, 4); }
int32_t GetInt(const std::vector<uint8_t>& b, long at) {
    int32_t v;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}

long FileSize(const char* gamePath) {
    FILE* fp = plat::OpenFile(gamePath, "rb");
    if (fp == nullptr) return -1;
    long size = -1;
    if (std::fseek(fp, 0, SEEK_END) == 0) size = std::ftell(fp);
    std::fclose(fp);
    return size;
}

bool Exists(const char* gamePath) { return GetFileAttributes(gamePath) != INVALID_FILE_ATTRIBUTES; }

// One temporary file, written, synced and closed; each step checked.
template <class Write>
bool WriteTemp(const std::string& name, Write&& write, std::string& reason) {
    FILE* fp = plat::OpenFile(name.c_str(), "wb");
    if (fp == nullptr) {
        reason = "cannot create " + name;
        return false;
    }
    bool ok = write(fp) && std::ferror(fp) == 0;
    const bool synced = plat::SyncFile(fp);
    const bool closed = plat::CloseFile(fp);
    if (!ok || !synced)
        reason = "cannot write " + name;
    else if (!closed)
        reason = "cannot close " + name;
    return ok && synced && closed;
}

// A whole copy of a file, written, synced and closed.
bool CopyWhole(const char* from, const std::string& to, std::string& reason) {
    std::vector<uint8_t> bytes;
    FILE* in = plat::OpenFile(from, "rb");
    bool read = in != nullptr;
    if (read) {
        uint8_t buf[65536];
        for (size_t n; (n = std::fread(buf, 1, sizeof buf, in)) > 0;) bytes.insert(bytes.end(), buf, buf + n);
        read = std::ferror(in) == 0;
        std::fclose(in);
    }
    if (!read) {
        reason = std::string("cannot read ") + from;
        return false;
    }
    return WriteTemp(to, [&](FILE* fp) { return std::fwrite(bytes.data(), 1, bytes.size(), fp) == bytes.size(); }, reason);
}

}  // namespace

SAVE_SlotFiles SAVE_FilesToRead(int slot) {
    const SlotNames n = NamesOf(slot);
    SAVE_SlotFiles f{};
    char old[80];
    std::snprintf(old, sizeof old, "%s" SAVE_OLD_SUFFIX, n.main);
    f.previous = Exists(old);
    const char* suffix = f.previous ? SAVE_OLD_SUFFIX : "";
    std::snprintf(f.main, sizeof f.main, "%s%s", n.main, suffix);
    std::snprintf(f.events, sizeof f.events, "%s%s", n.events, suffix);
    std::snprintf(f.food, sizeof f.food, "%s%s", n.food, suffix);
    return f;
}

// ---------------------------------------------------------------- saving

bool CScene::SaveGame(int slot) {
    const bool ok = WriteSave(slot);
    SCENE_SetLastSaveResult(ok);
    return ok;
}

bool CScene::SaveGameOrTell(int slot) {
    if (SaveGame(slot)) return true;
    char text[64];
    SCENE_SaveFailedText(text, sizeof text);
    TellPlayer(text, false);
    return false;
}

bool CScene::WriteSave(int slot) {
    char label[16];
    std::snprintf(label, sizeof label, SAVE_MAIN_FILE, slot);
    if (slot < SAVE_QUICK_SLOT || slot > SAVE_LAST_SLOT) {
        SaveLog("SaveFile Error!!! name:'%s'\n", label, "no such save slot\n");
        return false;
    }
    if (!Exists("Save")) CreateDirectory("Save", nullptr);
    const SlotNames names = NamesOf(slot);
    // Companions first, the main file last: it is what the load list reads.
    const char* files[3] = {names.events, names.food, names.main};
    std::string tmp[3], old[3];
    for (int i = 0; i < 3; ++i) {
        tmp[i] = std::string(files[i]) + ".tmp";
        old[i] = std::string(files[i]) + SAVE_OLD_SUFFIX;
        // Leftovers of a save that stopped while writing.
        if (Exists(tmp[i].c_str())) DeleteFile(tmp[i].c_str());
    }

    std::string reason;
    bool ok = WriteTemp(tmp[0], [](FILE* fp) { return EVE_WriteEvent(fp); }, reason) &&
              WriteTemp(tmp[1], [this](FILE* fp) { return m_Party.GetFoodTable().Write(fp); }, reason) &&
              WriteTemp(tmp[2], [this](FILE* fp) {
                  std::vector<uint8_t> head(SAVE_OFFSET_PARTY, 0);
                  std::memcpy(head.data() + SAVE_OFFSET_BANNER, SAVE_BANNER, std::strlen(SAVE_BANNER));
                  std::memcpy(head.data() + SAVE_OFFSET_NOTICE, kNotice, sizeof kNotice);
                  PutInt(head, SAVE_OFFSET_VERSION, SAVE_VERSION);
                  SYSTEMTIME now;
                  GetLocalTime(&now);
                  const WORD time[8] = {now.wYear, now.wMonth, now.wDayOfWeek, now.wDay,
                                        now.wHour, now.wMinute, now.wSecond, now.wMilliseconds};
                  std::memcpy(head.data() + SAVE_OFFSET_TIME, time, SAVE_TIME_SIZE);
                  head[SAVE_OFFSET_RANDOM] = static_cast<uint8_t>(RandomRange(SAVE_RANDOM_LOW, SAVE_RANDOM_HIGH));
                  StrCopy(reinterpret_cast<char*>(head.data() + SAVE_OFFSET_MAP), SAVE_MAP_NAME_SIZE, m_Map.szMapFile);
                  for (int f = 0; f < SAVE_FLAG_COUNT; ++f) {
                      const long at = SAVE_OFFSET_FLAGS + static_cast<long>(f) * SAVE_FLAG_RECORD_SIZE;
                      StrCopy(reinterpret_cast<char*>(head.data() + at), SAVE_FLAG_NAME_SIZE, g_ScriptFlags[f].szName);
                      PutInt(head, at + SAVE_FLAG_NAME_SIZE, g_ScriptFlags[f].nValue);
                  }
                  for (int p = 0; p < SAVE_WORLD_POINT_COUNT; ++p) PutInt(head, SAVE_OFFSET_WORLD_POINTS + 4L * p, m_WorldPoints[p]);
                  for (int r = 0; r < SAVE_ROLE_CELL_COUNT; ++r) {
                      const POINT c = m_pRoles[r] != nullptr ? m_RoleCells[r] : POINT{-1, -1};
                      PutInt(head, SAVE_OFFSET_ROLE_CELLS + 8L * r, c.x);
                      PutInt(head, SAVE_OFFSET_ROLE_CELLS + 8L * r + 4, c.y);
                  }
                  return std::fwrite(head.data(), 1, head.size(), fp) == head.size() && m_Party.Save(fp) &&
                         g_GameMission.Write(fp) == 1;
              }, reason);

    // Step 2: the old slot aside, as a whole set. A set already aside is the last whole save
    // of a save that stopped: it stays, and the slot's own files, maybe mixed, are replaced.
    bool aside = Exists(old[2].c_str());
    if (ok && !aside) {
        for (int i = 0; i < 2; ++i)
            if (Exists(old[i].c_str())) DeleteFile(old[i].c_str());
        if (Exists(files[2])) {
            for (int i = 0; ok && i < 2; ++i)
                if (Exists(files[i])) ok = CopyWhole(files[i], old[i], reason);
            if (ok && MoveFileEx(files[2], old[2].c_str(), MOVEFILE_REPLACE_EXISTING) == FALSE) {
                reason = std::string("cannot set aside ") + files[2];
                ok = false;
            }
            aside = ok;
        }
    }
    // Step 3: the new files in; step 4: the set aside goes.
    bool renamedIn[3] = {};
    for (int i = 0; ok && i < 3; ++i) {
        renamedIn[i] = MoveFileEx(tmp[i].c_str(), files[i], MOVEFILE_REPLACE_EXISTING) != FALSE;
        if (!renamedIn[i]) {
            reason = std::string("cannot rename ") + tmp[i] + " to " + files[i];
            ok = false;
        }
    }
    if (ok && aside && DeleteFile(old[2].c_str()) == FALSE) {
        reason = std::string("cannot remove ") + old[2];
        ok = false;
    }
    if (!ok) {
        if (aside) {
            // The set aside back in its places, the main file last, each step only after the
            // one before it worked: whatever stops here, the ".old" set stays whole.
            bool back = true;
            for (int i = 0; back && i < 2; ++i) {
                if (Exists(old[i].c_str()))
                    back = CopyWhole(old[i].c_str(), tmp[i], reason) &&
                           MoveFileEx(tmp[i].c_str(), files[i], MOVEFILE_REPLACE_EXISTING) != FALSE;
                else if (Exists(files[i]))
                    back = DeleteFile(files[i]) != FALSE;
            }
            if (back) back = MoveFileEx(old[2].c_str(), files[2], MOVEFILE_REPLACE_EXISTING) != FALSE;
            if (back)
                for (int i = 0; i < 2; ++i)
                    if (Exists(old[i].c_str())) DeleteFile(old[i].c_str());
        } else {
            // No old slot: the companions that came in go again, and the slot stays empty.
            for (int i = 0; i < 2; ++i) {
                if (renamedIn[i]) DeleteFile(files[i]);
                if (Exists(old[i].c_str())) DeleteFile(old[i].c_str());
            }
        }
        for (int i = 0; i < 3; ++i)
            if (Exists(tmp[i].c_str())) DeleteFile(tmp[i].c_str());
        SaveLog("SaveFile Error!!! name:'%s'\n", names.main, (reason + "\n").c_str());
        plat::FlushPathCache();
        return false;
    }
    for (int i = 0; i < 2; ++i)
        if (Exists(old[i].c_str())) DeleteFile(old[i].c_str());
    plat::FlushPathCache();
    return true;
}

// ---------------------------------------------------------------- loading

namespace {

// The main file's fields, read from the bytes of a load, which reads the file whole, or one
// field at a time from the open file for a check, which reads only what it checks: under two
// hundred fields of a small game's file, up to some 1,200 of a full one's 1.8 MB (a thousand
// of them the inventory's slots, each item record read whole), and the quest log.
// A field the file cannot give reads as zeros and marks the file unreadable.
class SaveFields {
public:
    SaveFields(FILE* fp, const std::vector<uint8_t>& whole) : m_fp(fp), m_Whole(whole) {}
    void Get(long at, void* to, size_t n) {
        if (!m_Whole.empty()) {
            std::memcpy(to, m_Whole.data() + at, n);
        } else if (std::fseek(m_fp, at, SEEK_SET) != 0 || std::fread(to, 1, n, m_fp) != n) {
            std::memset(to, 0, n);
            m_bFailed = true;
        }
    }
    int32_t Int(long at) {
        int32_t v;
        Get(at, &v, 4);
        return v;
    }
    bool Failed() const { return m_bFailed; }

private:
    FILE* m_fp;
    const std::vector<uint8_t>& m_Whole;
    bool m_bFailed = false;
};

template <size_t N>
bool Ends(const char (&text)[N]) {
    return std::memchr(text, 0, N) != nullptr;
}

// An item record of the inventory or of a worn slot as a load can take it: an id above 0 and
// texts that end inside their fields. The id need not be one the item database holds: the
// record is whole in the slot, and an item a newer data set dropped stays the party's.
bool ItemWhole(const ITEM_Struct& item) {
    return item.nID > 0 && Ends(item.szName) && Ends(item.szDescription) && Ends(item.szShortText) && Ends(item.szText3) && Ends(item.szText4);
}

}  // namespace

bool CScene::ReadSave(int slot, SAVE_Checked& out, bool whole) {
    char label[16];
    std::snprintf(label, sizeof label, SAVE_MAIN_FILE, slot);
    auto log = [&](const char* reason) {
        SaveLog("Open Load File Error!!! name:'%s'\n", label, reason);
        return false;
    };
    // A damaged slot is damaged, whatever else it needs that this data set lacks.
    auto refuse = [&](const char* reason) {
        out.unfit[0] = 0;
        out.dataDamaged = false;
        return log(reason);
    };
    // Whole, but for another data set: what it needs and this one lacks, in the player's words.
    auto unfit = [&](const char* format, const char* what) {
        if (out.unfit[0] == 0) std::snprintf(out.unfit, sizeof out.unfit, format, what);
    };
    if (slot < SAVE_QUICK_SLOT || slot > SAVE_LAST_SLOT) return refuse("no such save slot\n");
    const SAVE_SlotFiles names = SAVE_FilesToRead(slot);
    if (names.previous)
        SaveLog("Load File Note!!! name:'%s'\n", label,
                "the last save of this slot did not finish: loading the whole save before it\n");
    std::snprintf(out.eventFile, sizeof out.eventFile, "%s", names.events);
    out.unfit[0] = 0;
    out.dataDamaged = false;

    const long largest = SAVE_FileSize(SAVE_MAX_MEMBERS, SAVE_QUEST_MAX);
    const long size = FileSize(names.main);
    if (size < 0) return refuse("the file cannot be opened\n");
    if (size < SAVE_FileSize(0, 0) || size > largest) return refuse("the file has a wrong size\n");
    std::unique_ptr<FILE, int (*)(FILE*)> fp(plat::OpenFile(names.main, "rb"), std::fclose);
    if (fp == nullptr) return refuse("the file cannot be opened\n");
    out.main.clear();
    if (whole) {
        out.main.resize(static_cast<size_t>(size));
        if (std::fread(out.main.data(), 1, out.main.size(), fp.get()) != out.main.size())
            return refuse("the file cannot be read\n");
    }
    SaveFields f(fp.get(), out.main);
    // The checks below read only fields that lie inside a file of the size checked above.
    auto check = [&]() -> const char* {
        char banner[SAVE_BANNER_SIZE];
        f.Get(SAVE_OFFSET_BANNER, banner, sizeof banner);
        if (strnlen(banner, SAVE_BANNER_SIZE) != std::strlen(SAVE_BANNER) || std::memcmp(banner, SAVE_BANNER, std::strlen(SAVE_BANNER)) != 0)
            return "not a saved game\n";
        if (f.Int(SAVE_OFFSET_VERSION) != SAVE_VERSION) return "a saved game of another version\n";
        const int n = f.Int(SAVE_OFFSET_MEMBERS);
        if (n < 0 || n > SAVE_MAX_MEMBERS) return "a wrong member count\n";
        const long questAt = SAVE_QuestLogOffset(n);
        if (size < questAt + 4) return "the file has a wrong size\n";
        const int q = f.Int(questAt);
        if (q < 0 || q > SAVE_QUEST_MAX || size != SAVE_FileSize(n, q)) return "the file has a wrong size\n";
        const int items = f.Int(SAVE_InventoryOffset(n) + SAVE_INVENTORY_OFFSET_COUNT);
        if (items < 0 || items > SAVE_ITEM_SLOTS) return "a wrong item count\n";
        if (f.Int(SAVE_OFFSET_MONEY) < 0) return "negative money\n";
        const std::unique_ptr<CRoleRecord> record(ZE_NEW CRoleRecord);
        const bool characters = ROLE_FileReadable(nullptr);
        const bool charactersCut = characters && ROLE_FileCut(nullptr);
        for (int k = 0; k < n; ++k) {
            const long member = SAVE_MemberOffset(k);
            const int id = f.Int(member + SAVE_MEMBER_OFFSET_ID);
            if (id < 1) return "a member without id\n";
            // The party writes each member's own record under its id, and its other form's
            // record, or an empty one (id -1, or 0 from the data tools).
            if (f.Int(member + SAVE_MEMBER_OFFSET_RECORD + ROLE_OFFSET_ID) != id) return "a member's record has another id\n";
            if (f.Int(member + SAVE_MEMBER_OFFSET_FORM + ROLE_OFFSET_ID) < -1) return "a member's other form has a wrong id\n";
            // The load builds each member from the character file before it takes the saved
            // record: a member the file lacks would be left out of the party. A character
            // file that cannot be read lacks everyone, and says nothing of the slot (the
            // game does not start without it, and says so). One cut short may have lost the
            // member with its end: the file is damaged, not the slot made for another set.
            if (characters && !ROLE_ReadFromFile(id, nullptr, record.get())) {
                char number[16];
                std::snprintf(number, sizeof number, "%d", id);
                if (!charactersCut) {
                    unfit("缺少人物 %s", number);
                } else if (out.unfit[0] == 0) {
                    unfit("人物文件 %s 已损坏", ROLE_FILE);
                    out.dataDamaged = true;
                }
            }
            // Every record the game holds keeps the character file reader's rule: one it
            // would have to mend was written by no game.
            for (long at : {SAVE_MEMBER_OFFSET_RECORD, SAVE_MEMBER_OFFSET_FORM}) {
                f.Get(member + at, record.get(), ROLE_RECORD_SIZE);
                if (const char* why = ROLE_HoldRule(*record)) return why;
            }
            for (int e = 0; e < SAVE_EQUIP_COUNT; ++e) {
                ITEM_Struct worn;
                f.Get(member + SAVE_MEMBER_OFFSET_EQUIP + static_cast<long>(e) * SAVE_EQUIP_SIZE, &worn, SAVE_ITEM_SIZE);
                if (worn.nID != 0 && !ItemWhole(worn)) return "a member wears a record that is no whole item\n";
            }
        }
        for (int i = 0; i < items; ++i) {
            ITEM_Struct item;
            f.Get(SAVE_InventoryOffset(n) + SAVE_INVENTORY_OFFSET_SLOTS + static_cast<long>(i) * SAVE_ITEM_SIZE, &item, SAVE_ITEM_SIZE);
            if (!ItemWhole(item)) return "the inventory holds a record that is no whole item\n";
        }
        // The quest log as the load reads it: given (0) and finished (1) missions of ids
        // from 0 up.
        CGameMission log;
        if (std::fseek(fp.get(), questAt, SEEK_SET) != 0) return "the file cannot be read\n";
        log.Read(fp.get());
        for (int i = 0; i < q; ++i) {
            const MISSION_Struct* m = log.GetAt(i);
            if (m == nullptr || m->nID < 0 || (m->nState != 0 && m->nState != 1)) return "a quest the quest log cannot hold\n";
        }
        for (int i = 0; i < SAVE_FLAG_COUNT; ++i) {
            char name[SAVE_FLAG_NAME_SIZE];
            f.Get(SAVE_OFFSET_FLAGS + static_cast<long>(i) * SAVE_FLAG_RECORD_SIZE, name, sizeof name);
            if (!Ends(name)) return "a story flag's name without its end\n";
        }
        for (int r = 0; r < SAVE_ROLE_CELL_COUNT; ++r) {
            const int x = f.Int(SAVE_OFFSET_ROLE_CELLS + 8L * r);
            const int y = f.Int(SAVE_OFFSET_ROLE_CELLS + 8L * r + 4);
            const bool none = x == -1 && y == -1;
            if (!none && (x < 0 || y < 0 || x >= MAP_COLS || y >= MAP_ROWS)) return "a role cell off the grid\n";
        }
        out.members = n;
        f.Get(SAVE_OFFSET_MAP, out.mapFile, SAVE_MAP_NAME_SIZE);
        if (!Ends(out.mapFile)) return "the map's name without its end\n";
        return nullptr;
    };
    const char* wrong = check();
    fp.reset();
    if (f.Failed()) return refuse("the file cannot be read\n");
    if (wrong != nullptr) return refuse(wrong);

    const long events = FileSize(names.events);
    out.hasEvents = events >= 0;
    if (out.hasEvents) {
        bool wholeEvents = false;
        if (events >= 4) {
            FILE* ev = plat::OpenFile(names.events, "rb");
            int32_t count = -1;
            if (ev != nullptr) {
                if (std::fread(&count, 4, 1, ev) != 1) count = -1;
                std::fclose(ev);
            }
            wholeEvents = count >= 0 && count <= kEventMaxRecords && events == 4 + static_cast<long>(count) * kEventRecordSize;
        }
        if (!wholeEvents) return refuse("the event file has a wrong size\n");
    }
    // The recipes as the load takes them; a slot without its recipe file loads knowing none.
    out.food.reset();
    if (Exists(names.food)) {
        out.food.reset(ZE_NEW CFoodTable);
        if (out.food->Load(names.food) != 1) return refuse("the recipe file is no whole recipe table\n");
        if (!out.food->AsSetLeavesIt()) return refuse("the recipe file holds recipes no game writes\n");
    }

    if (!SAVE_IsDataName(out.mapFile)) return refuse("the saved map name leaves the data folder\n");
    if (out.unfit[0] == 0) {
        if (m_pSaveMap == nullptr) m_pSaveMap.reset(ZE_NEW MAP_Struct);
        if (!MAP_ReadFileInto(out.mapFile, *m_pSaveMap))
            unfit(Exists(out.mapFile) ? "无法读取地图 %s" : "缺少地图 %s", out.mapFile);
        // A load shows the map: its background must come with it.
        else if (!SCENE_BackgroundReadable(*m_pSaveMap))
            unfit("缺少地图背景 %s", out.mapFile);
    }
    if (out.unfit[0] != 0) {
        const char* why = out.dataDamaged ? "the slot needs what a damaged file of this data set lost: " : "the slot needs what this data set lacks: ";
        return log((std::string(why) + out.unfit + "\n").c_str());
    }
    out.map = m_pSaveMap.get();
    return true;
}

bool CScene::CheckSave(int slot, char* unfit, size_t size, bool* dataDamaged) {
    SAVE_Checked save;
    const bool loads = ReadSave(slot, save, false);
    if (unfit != nullptr && size > 0) std::snprintf(unfit, size, "%s", save.unfit);
    if (dataDamaged != nullptr) *dataDamaged = save.dataDamaged;
    return loads;
}

bool CScene::LoadGame(int slot) {
    SAVE_Checked save;
    const bool loaded = ReadSave(slot, save, true) && ApplySave(save);
    m_pSaveMap.reset();
    return loaded;
}

bool CScene::LoadOverRunningGame(int slot, char* unfit, size_t size, bool* dataDamaged) {
    SAVE_Checked save;
    const bool read = ReadSave(slot, save, true);
    if (read) {
        Reset();
        EVENT_Clear();
        g_GameMission.Clear();
        ApplySave(save);
    }
    std::snprintf(unfit, size, "%s", save.unfit);
    *dataDamaged = save.dataDamaged;
    m_pSaveMap.reset();
    return read;
}

bool CScene::ApplySave(const SAVE_Checked& save) {
    const std::vector<uint8_t>& b = save.main;
    // The saved aliases replace the running game's: added behind them, they would never be
    // found first.
    g_CurrentCmd.Clear();
    if (save.hasEvents) EVE_LoadEvent(save.eventFile);
    for (int f = 0; f < SAVE_FLAG_COUNT; ++f) {
        const long at = SAVE_OFFSET_FLAGS + static_cast<long>(f) * SAVE_FLAG_RECORD_SIZE;
        std::memcpy(g_ScriptFlags[f].szName, b.data() + at, SAVE_FLAG_NAME_SIZE);
        g_ScriptFlags[f].szName[SAVE_FLAG_NAME_SIZE - 1] = 0;
        g_ScriptFlags[f].nValue = GetInt(b, at + SAVE_FLAG_NAME_SIZE);
    }
    for (int p = 0; p < SAVE_WORLD_POINT_COUNT; ++p) m_WorldPoints[p] = GetInt(b, SAVE_OFFSET_WORLD_POINTS + 4L * p);
    ChangeMap(*save.map, save.mapFile, 0, false);

    FILE* fp = fmemopen(const_cast<uint8_t*>(b.data() + SAVE_OFFSET_PARTY), b.size() - SAVE_OFFSET_PARTY, "rb");
    if (fp != nullptr) {
        m_Party.Load(fp);
        g_GameMission.Read(fp);
        std::fclose(fp);
    }
    // Reset left the party knowing no recipe: a slot without its recipe file stays so.
    if (save.food != nullptr) m_Party.GetFoodTable() = *save.food;
    MirrorParty();
    TellUndrawableRoles();
    for (int r = 0; r < SAVE_ROLE_CELL_COUNT; ++r) {
        const int x = GetInt(b, SAVE_OFFSET_ROLE_CELLS + 8L * r);
        const int y = GetInt(b, SAVE_OFFSET_ROLE_CELLS + 8L * r + 4);
        if (x < 0 || m_pRoles[r] == nullptr) break;
        PutMemberNear(r, x, y);
    }
    return true;
}

void CScene::PutMemberNear(int slot, int cellX, int cellY) {
    if (PutRoleInScene(slot, cellX * MAP_CELL_PIXELS, cellY * MAP_CELL_PIXELS, FALSE)) return;
    // The saved cell is taken (a map character now starts there) or off this map: the
    // nearest free cell the member could have walked to, never in the first row or column.
    const MAP_Cell* saved = GetCell(cellX, cellY);
    const int level = saved != nullptr ? saved->nLevel : 0;
    long best = std::numeric_limits<long>::max();
    int bx = -1, by = -1;
    for (int y = 1; y < m_nCellHeight; ++y)
        for (int x = 1; x < m_nCellWidth; ++x) {
            const MAP_Cell& c = m_Map.Cells[y][x];
            if (c.nOccupant != -1 || c.nObject != -1 || std::abs(c.nLevel - level) > 9) continue;
            const long d = static_cast<long>(x - cellX) * (x - cellX) + static_cast<long>(y - cellY) * (y - cellY);
            if (d < best) {
                best = d;
                bx = x;
                by = y;
            }
        }
    if (bx >= 0 && PutRoleInScene(slot, bx * MAP_CELL_PIXELS, by * MAP_CELL_PIXELS, FALSE)) return;
    char text[128];
    std::snprintf(text, sizeof text, "队员 %d 在地图上找不到空位\n", slot);
    PrintErrorWithTime(text);
}

namespace {
bool g_bLastSaveResult = false;
}  // namespace

void SCENE_SetLastSaveResult(bool ok) { g_bLastSaveResult = ok; }
bool SCENE_GetLastSaveResult() { return g_bLastSaveResult; }

void SCENE_SaveFailedText(char* text, size_t size) {
    g_StringSheet.Open();
    const char* words = g_StringSheet.GetString("HotelPrompt3");
    std::snprintf(text, size, "%s", words != nullptr && words[0] != 0 ? words : "存档失败！");
    g_StringSheet.Close();
}
