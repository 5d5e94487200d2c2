// The path resolver and the file operations on a temporary tree.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <algorithm>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/files_test.h"
#include "platform/win.h"

namespace fs = std::filesystem;

namespace {

std::string U8(const char8_t* s) { return reinterpret_cast<const char*>(s); }

std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void Write(const fs::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary);
    out << bytes;
}

// A temporary tree that is also the current directory, as the game's data folder is.
class Files : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/kel-files-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        m_root = tmpl;
        m_oldCwd = fs::current_path();
        fs::current_path(m_root);
        fs::create_directories(m_root / "Pictures" / "Sub");
        fs::create_directories(m_root / U8(u8"存档"));
        fs::create_directories(m_root / U8(u8"乗Dir"));  // GBK 81 5C: its trail byte is '\'
        Write(m_root / "Pictures" / "QEL_Menu.INI", "[menu]\r\n");
        Write(m_root / "Pictures" / "Sub" / "Face.bmp", "BM");
        Write(m_root / U8(u8"存档") / U8(u8"进度1.sav"), "slot1");
        Write(m_root / U8(u8"乗Dir") / "x.txt", "x");
    }
    void TearDown() override {
        fs::current_path(m_oldCwd);
        std::error_code ec;
        for (auto& e : fs::recursive_directory_iterator(m_root, ec)) fs::permissions(e.path(), fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(m_root, ec);
        plat::FlushPathCache();
    }
    fs::path m_root, m_oldCwd;
};

TEST_F(Files, ResolvesAnyCaseBackslashesAndGbkNames) {
    struct Case {
        const char* game;
        std::string host;
    } cases[] = {
        {"Pictures\\QEL_Menu.INI", "Pictures/QEL_Menu.INI"},
        {"pictures\\qel_menu.ini", "Pictures/QEL_Menu.INI"},
        {"PICTURES/sub\\FACE.BMP", "Pictures/Sub/Face.bmp"},
        {".\\Pictures\\\\Sub\\face.bmp", "./Pictures/Sub/Face.bmp"},
        {"存档\\进度1.SAV", U8(u8"存档/进度1.sav")},
        {"乗dir\\X.TXT", U8(u8"乗Dir/x.txt")},
        {"Save\\SaveFile0", "Save/SaveFile0"},  // nothing there yet: kept as written
        {"pictures\\New.ini", "Pictures/New.ini"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(plat::ResolvePath(c.game), c.host) << c.game;
    }
    std::string abs = (m_root / "Pictures").string() + "\\qel_menu.ini";
    EXPECT_EQ(plat::ResolvePath(abs.c_str()), (m_root / "Pictures" / "QEL_Menu.INI").string());
}

// A watched path counts every way the game reaches for it, in any case and with "."
// components, missing or not; other paths do not count, and an empty path stops the count.
TEST_F(Files, WatchedPathCountsItsResolves) {
    plat::test::WatchPath("Pictures/Sub/Face.bmp");
    EXPECT_EQ(plat::test::WatchedPathResolves(), 0);
    FILE* f = plat::OpenFile("pictures\\sub\\FACE.BMP", "rb");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    EXPECT_TRUE(plat::FileExists(".\\Pictures\\Sub\\face.bmp"));
    EXPECT_FALSE(plat::FileExists("Pictures\\Sub\\Face.bmp2"));
    EXPECT_FALSE(plat::FileExists("Pictures\\Face.bmp"));
    EXPECT_EQ(plat::test::WatchedPathResolves(), 2);
    // A file that is not there counts as well: the game reached for it.
    plat::test::WatchPath(U8(u8"存档/Missing.sav"));
    EXPECT_EQ(plat::OpenFile("存档\\missing.SAV", "rb"), nullptr);
    EXPECT_EQ(plat::test::WatchedPathResolves(), 1);
    plat::test::WatchPath("");
    EXPECT_FALSE(plat::FileExists("存档\\missing.SAV"));
    EXPECT_EQ(plat::test::WatchedPathResolves(), 0);
}

// Noted paths are every path reached for since the last take, each once in the watched
// form, missing or not; nothing is noted once the notes stop.
TEST_F(Files, NotedPathsAreTakenOnceEach) {
    plat::test::NotePaths(true);
    EXPECT_FALSE(plat::FileExists("Pictures\\Nowhere.bmp"));
    FILE* f = plat::OpenFile("pictures\\sub\\FACE.BMP", "rb");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    EXPECT_TRUE(plat::FileExists(".\\Pictures\\Sub\\face.bmp"));
    std::vector<std::string> noted = plat::test::TakeNotedPaths();
    std::sort(noted.begin(), noted.end());
    EXPECT_EQ(noted, (std::vector<std::string>{"pictures/nowhere.bmp", "pictures/sub/face.bmp"}));
    EXPECT_TRUE(plat::test::TakeNotedPaths().empty());
    plat::test::NotePaths(false);
    EXPECT_TRUE(plat::FileExists("Pictures\\Sub\\Face.bmp"));
    EXPECT_TRUE(plat::test::TakeNotedPaths().empty());
}

TEST_F(Files, OpenReadsExistingFilesAndCreatesInTheExistingFolder) {
    FILE* f = plat::OpenFile("PICTURES\\qel_menu.ini", "rt");
    ASSERT_NE(f, nullptr);
    char buf[16] = {};
    // No CR LF translation in text mode.
    EXPECT_EQ(fread(buf, 1, sizeof buf, f), 8u);
    EXPECT_STREQ(buf, "[menu]\r\n");
    fclose(f);

    f = plat::OpenFile("pictures\\SUB\\Created.txt", "wt");
    ASSERT_NE(f, nullptr);
    fputs("a\r\nb\n", f);
    fclose(f);
    EXPECT_EQ(ReadAll(m_root / "Pictures" / "Sub" / "Created.txt"), "a\r\nb\n");
    EXPECT_TRUE(plat::FileExists("PICTURES\\SUB\\created.TXT"));
    EXPECT_FALSE(fs::exists(m_root / "pictures"));

    EXPECT_EQ(plat::OpenFile("Pictures\\Missing.ini", "rb"), nullptr);
    EXPECT_EQ(plat::OpenFile("Pictures", "rb"), nullptr);  // a folder is not a file
    EXPECT_FALSE(plat::FileExists("Misc\\QEL.BIN"));
}

// Names can come from data files (a saved game names its map file): one that points at a
// pipe or a device must fail to open, not wait for a writer or a keyboard.
TEST_F(Files, OpenRefusesWhatIsNotAPlainFile) {
    ASSERT_EQ(mkfifo((m_root / "Pictures" / "Pipe").c_str(), 0600), 0);
    EXPECT_EQ(plat::OpenFile("Pictures\\pipe", "rb"), nullptr);
    EXPECT_EQ(plat::OpenFile("Pictures\\Pipe", "wb"), nullptr);
    EXPECT_TRUE(plat::FileExists("Pictures\\Pipe"));
}

TEST_F(Files, SeesFilesMadeBehindItsBack) {
    EXPECT_FALSE(plat::FileExists("pictures\\late.ini"));
    // Made by someone else within the same clock tick as the listing it cached.
    Write(m_root / "Pictures" / "Late.INI", "x");
    EXPECT_TRUE(plat::FileExists("pictures\\late.ini"));
    fs::remove(m_root / "Pictures" / "Late.INI");
    Write(m_root / "Pictures" / "LATE.ini", "y");
    FILE* f = plat::OpenFile("Pictures\\Late.ini", "rb");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(fgetc(f), 'y');
    fclose(f);
}

// A listing read well after its folder last changed answers for the names it lacks without
// reading the folder again; a file made later moves the folder's change time and is seen.
TEST_F(Files, SeesFilesMadeLongAfterTheFolderChanged) {
    const fs::path pictures = m_root / "Pictures";
    struct timespec times[2];
    clock_gettime(CLOCK_REALTIME, &times[0]);
    times[0].tv_sec -= 60;
    times[1] = times[0];
    ASSERT_EQ(utimensat(AT_FDCWD, pictures.c_str(), times, 0), 0);
    plat::FlushPathCache();
    EXPECT_FALSE(plat::FileExists("pictures\\later.ini"));
    EXPECT_FALSE(plat::FileExists("pictures\\later.ini"));
    Write(pictures / "Later.INI", "x");
    EXPECT_TRUE(plat::FileExists("pictures\\later.ini"));
}

TEST_F(Files, DeleteCopyMoveAndAttributes) {
    // Copy into a new name, refuse to overwrite when asked, overwrite otherwise.
    EXPECT_TRUE(CopyFile("存档\\进度1.sav", "存档\\backup.sav", TRUE));
    EXPECT_EQ(ReadAll(m_root / U8(u8"存档") / "backup.sav"), "slot1");
    Write(m_root / U8(u8"存档") / U8(u8"进度1.sav"), "slot1-new");
    EXPECT_FALSE(CopyFile("存档\\进度1.sav", "存档\\BACKUP.sav", TRUE));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_EXISTS);
    EXPECT_TRUE(CopyFile("存档\\进度1.sav", "存档\\BACKUP.sav", FALSE));
    EXPECT_EQ(ReadAll(m_root / U8(u8"存档") / "backup.sav"), "slot1-new");
    EXPECT_FALSE(CopyFile("存档\\none.sav", "存档\\x.sav", FALSE));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_NOT_FOUND);

    // Read-only files are neither deleted nor overwritten until the attribute is cleared.
    EXPECT_TRUE(SetFileAttributes("存档\\BACKUP.SAV", FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(GetFileAttributes("存档\\backup.sav"), (DWORD)FILE_ATTRIBUTE_READONLY);
    EXPECT_FALSE(DeleteFile("存档\\backup.sav"));
    EXPECT_FALSE(CopyFile("存档\\进度1.sav", "存档\\backup.sav", FALSE));
    EXPECT_TRUE(SetFileAttributes("存档\\backup.sav", FILE_ATTRIBUTE_NORMAL));
    EXPECT_EQ(GetFileAttributes("存档\\backup.sav"), (DWORD)FILE_ATTRIBUTE_NORMAL);
    EXPECT_TRUE(DeleteFile("存档\\BACKUP.sav"));
    EXPECT_FALSE(fs::exists(m_root / U8(u8"存档") / "backup.sav"));
    EXPECT_FALSE(DeleteFile("存档\\backup.sav"));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_NOT_FOUND);

    EXPECT_EQ(GetFileAttributes("PICTURES"), (DWORD)FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_EQ(GetFileAttributes("nothing"), INVALID_FILE_ATTRIBUTES);
    EXPECT_FALSE(DeleteFile("Pictures"));

    EXPECT_TRUE(CreateDirectory("Save", nullptr));
    EXPECT_FALSE(CreateDirectory("SAVE", nullptr));
    EXPECT_TRUE(MoveFile("存档\\进度1.sav", "save\\SaveFile1"));
    EXPECT_EQ(ReadAll(m_root / "Save" / "SaveFile1"), "slot1-new");
    EXPECT_FALSE(MoveFile("Pictures\\QEL_Menu.INI", "Save\\savefile1"));  // target exists
}

TEST_F(Files, MoveFileExReplacesTheTargetWhenAsked) {
    Write(m_root / "Pictures" / "new.ini", "new");
    EXPECT_FALSE(MoveFileEx("Pictures\\new.ini", "pictures\\qel_menu.ini", 0));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_ALREADY_EXISTS);
    ASSERT_TRUE(MoveFileEx("Pictures\\new.ini", "pictures\\qel_menu.ini", MOVEFILE_REPLACE_EXISTING));
    // The existing name, in its own letter case, now holds the new bytes.
    EXPECT_EQ(ReadAll(m_root / "Pictures" / "QEL_Menu.INI"), "new");
    EXPECT_FALSE(fs::exists(m_root / "Pictures" / "new.ini"));
    EXPECT_FALSE(fs::exists(m_root / "Pictures" / "qel_menu.ini"));
    EXPECT_FALSE(MoveFileEx("Pictures\\gone.ini", "Pictures\\QEL_Menu.INI", MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_NOT_FOUND);
    // A read-only target or a folder is not replaced.
    Write(m_root / "Pictures" / "other.ini", "other");
    ASSERT_TRUE(SetFileAttributes("Pictures\\QEL_Menu.INI", FILE_ATTRIBUTE_READONLY));
    EXPECT_FALSE(MoveFileEx("Pictures\\other.ini", "Pictures\\QEL_Menu.INI", MOVEFILE_REPLACE_EXISTING));
    EXPECT_FALSE(MoveFileEx("Pictures\\other.ini", "Pictures\\Sub", MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(ReadAll(m_root / "Pictures" / "QEL_Menu.INI"), "new");
}

// What a full disk or a failed rename does, injected for one file at a time.
TEST_F(Files, InjectedWriteAndRenameFailures) {
    const std::string bytes(10000, 'z');
    struct Case {
        const char* what;
        long failAt;
        size_t kept;  // bytes that reached the file
    };
    const Case cases[] = {
        {"first byte", 0, 0},
        {"a middle byte", 4100, 4100},
        {"last byte", 9999, 9999},
        {"the close", -1, 10000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        plat::test::FailWrite("SAVEFILE1.tmp", c.failAt);
        // Another name is not touched by the fault.
        FILE* other = plat::OpenFile("Pictures\\plain.bin", "wb");
        ASSERT_NE(other, nullptr);
        EXPECT_EQ(fwrite(bytes.data(), 1, bytes.size(), other), bytes.size());
        EXPECT_TRUE(plat::SyncFile(other));
        EXPECT_TRUE(plat::CloseFile(other));
        EXPECT_TRUE(plat::test::FileFaultPending());

        FILE* fp = plat::OpenFile("Pictures\\savefile1.TMP", "wb");
        ASSERT_NE(fp, nullptr);
        EXPECT_FALSE(plat::test::FileFaultPending());
        // Buffered writes may succeed; the failure shows at the latest at the sync or close.
        const bool written = fwrite(bytes.data(), 1, bytes.size(), fp) == bytes.size();
        const bool synced = plat::SyncFile(fp);
        const bool closed = plat::CloseFile(fp);
        if (c.failAt >= 0) {
            EXPECT_FALSE(written && synced);
        } else {
            EXPECT_TRUE(written && synced);
            EXPECT_FALSE(closed);
        }
        EXPECT_EQ(ReadAll(m_root / "Pictures" / "savefile1.TMP").size(), c.kept);

        // The fault fired once: the next open writes normally.
        fp = plat::OpenFile("Pictures\\savefile1.TMP", "wb");
        ASSERT_NE(fp, nullptr);
        EXPECT_EQ(fwrite(bytes.data(), 1, bytes.size(), fp), bytes.size());
        EXPECT_TRUE(plat::SyncFile(fp));
        EXPECT_TRUE(plat::CloseFile(fp));
        EXPECT_EQ(ReadAll(m_root / "Pictures" / "savefile1.TMP"), bytes);
    }
    // Readers are never wrapped.
    plat::test::FailWrite("savefile1", 0);
    FILE* in = plat::OpenFile("Pictures\\savefile1.TMP", "rb");
    ASSERT_NE(in, nullptr);
    EXPECT_TRUE(plat::test::FileFaultPending());
    fclose(in);
    plat::test::ClearFileFaults();
    EXPECT_FALSE(plat::test::FileFaultPending());

    plat::test::FailRename("menu.ini");
    Write(m_root / "Pictures" / "n.ini", "n");
    EXPECT_FALSE(MoveFileEx("Pictures\\n.ini", "Pictures\\QEL_Menu.INI", MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(ReadAll(m_root / "Pictures" / "QEL_Menu.INI"), "[menu]\r\n");
    EXPECT_TRUE(MoveFileEx("Pictures\\n.ini", "Pictures\\QEL_Menu.INI", MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(ReadAll(m_root / "Pictures" / "QEL_Menu.INI"), "n");

    // ReplaceFile leaves the old file whole when its write, close or rename fails.
    const auto fill = [](FILE* fp) { return fwrite("replaced", 1, 8, fp) == 8; };
    plat::test::FailWrite("QEL_Menu.INI.new", 3);
    EXPECT_FALSE(plat::ReplaceFile("Pictures\\QEL_Menu.INI", fill));
    plat::test::FailWrite("QEL_Menu.INI.new", -1);
    EXPECT_FALSE(plat::ReplaceFile("Pictures\\QEL_Menu.INI", fill));
    plat::test::FailRename("QEL_Menu.INI.new");
    EXPECT_FALSE(plat::ReplaceFile("Pictures\\QEL_Menu.INI", fill));
    EXPECT_EQ(ReadAll(m_root / "Pictures" / "QEL_Menu.INI"), "n");
    EXPECT_FALSE(fs::exists(m_root / "Pictures" / "QEL_Menu.INI.new"));
    EXPECT_TRUE(plat::ReplaceFile("Pictures\\QEL_Menu.INI", fill));
    EXPECT_EQ(ReadAll(m_root / "Pictures" / "QEL_Menu.INI"), "replaced");
}

TEST_F(Files, CurrentDirectoryGoesThroughTheResolver) {
    EXPECT_TRUE(SetCurrentDirectory("存档"));
    char buf[MAX_PATH];
    DWORD n = GetCurrentDirectory(sizeof buf, buf);
    ASSERT_GT(n, 0u);
    EXPECT_EQ(std::string(buf, n), plat::Utf8ToGbk((m_root / U8(u8"存档")).string().c_str()));
    EXPECT_EQ(GetCurrentDirectory(3, buf), n + 1);  // too small: the size it needs
    EXPECT_TRUE(plat::FileExists("进度1.SAV"));
    EXPECT_TRUE(SetCurrentDirectory("..\\pictures"));
    EXPECT_TRUE(plat::FileExists("qel_menu.ini"));
    EXPECT_FALSE(SetCurrentDirectory("nowhere"));
}

}  // namespace
