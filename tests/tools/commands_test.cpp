// The commands of tools/cmd as a user runs them: the built program with its options, its
// exit code, its message and the file it writes.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <string>
#include <vector>

#include "demo/demo_fixture.h"
#include "le.h"
#include "lib/hmn_writer.h"
#include "platform/files.h"
#include "support/scratch_dir.h"

extern char** environ;

using namespace kt_test;

namespace {

struct Ran {
    int status = -1;  // the exit code, -1 when the program did not end by itself
    std::string said;  // its stderr
};

// Runs a command of the build's bin folder with the scratch folder as its current directory.
Ran RunTool(const std::string& name, std::vector<std::string> args) {
    const std::string path = std::string(KEL_TOOLS_BIN_DIR) + "/" + name;
    args.insert(args.begin(), path);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 2, "said.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    Ran ran;
    const int spawned = posix_spawn(&pid, path.c_str(), &files, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&files);
    if (spawned != 0) {
        ADD_FAILURE() << "cannot start " << path;
        return ran;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFEXITED(status)) ran.status = WEXITSTATUS(status);
    ran.said = testsupport::ReadBytes("said.txt");
    return ran;
}

// Two characters: 1, and 2 whose alternate form is 3.
void WriteCharacters() {
    kt::HmnDesc file;
    for (int id : {1, 2, 3}) {
        kt::RoleDesc r;
        r.id = id;
        r.hp = 100 + id;
        if (id == 2) r.altForm = 3;
        file.roles.push_back(r);
    }
    ASSERT_TRUE(kt::WriteHmnFile("QEL.hmn", file));
}

kt::Bytes FileBytes(const std::string& path) {
    const std::string s = testsupport::ReadBytes(path);
    return kt::Bytes(s.begin(), s.end());
}

// Every option, repeated ones interleaved as a user types them; the values land at the
// offsets of the saved game's documented layout.
TEST(SaveFileCommand, EveryOptionReachesTheFile) {
    testsupport::ScratchDir dir;
    WriteCharacters();
    const Ran ran = RunTool("savefile", {"QEL.hmn", "Map\\Village.map", "out", "--member", "2", "--cell", "3,4",
                                         "--flag", "Started=1", "--member", "1", "--cell", "5,6", "--flag",
                                         "Door=7", "--money", "500"});
    ASSERT_EQ(ran.status, 0) << ran.said;
    const kt::Bytes f = FileBytes("out");
    // 9,357 + two members of 27,228 + the inventory of 1,809,812 + the quest count.
    ASSERT_EQ(f.size(), 9357u + 2 * 27228u + 1809812u + 4u);
    EXPECT_EQ(Text(f, 213, 260), "Map\\Village.map");
    EXPECT_EQ(Text(f, 473, 64), "Started");
    EXPECT_EQ(I32(f, 537), 1);
    EXPECT_EQ(Text(f, 541, 64), "Door");
    EXPECT_EQ(I32(f, 605), 7);
    EXPECT_EQ(Text(f, 609, 64), "") << "two flags only";
    const std::int32_t cells[10] = {3, 4, 5, 6, -1, -1, -1, -1, -1, -1};
    for (int i = 0; i < 10; ++i) EXPECT_EQ(I32(f, 9297 + 4 * i), cells[i]) << i;
    EXPECT_EQ(I32(f, 9337), 2);
    EXPECT_EQ(I32(f, 9353), 500);
    // Members in the order given: the id, then the record (its id at 12, HP at 280), then the
    // alternate form's record.
    EXPECT_EQ(I32(f, 9357), 2);
    EXPECT_EQ(I32(f, 9361 + 12), 2);
    EXPECT_EQ(I32(f, 9361 + 280), 102);
    EXPECT_EQ(I32(f, 9361 + 9980 + 12), 3);
    EXPECT_EQ(I32(f, 9357 + 27228), 1);
    EXPECT_EQ(I32(f, 9361 + 27228 + 280), 101);
    EXPECT_EQ(I32(f, 9361 + 27228 + 9980 + 12), 0) << "no alternate form";
}

TEST(SaveFileCommand, BadOptionsAreRefusedWithTheirReason) {
    struct Case {
        std::vector<std::string> options;
        int status;
        const char* said;
    };
    const std::vector<Case> cases = {
        {{"--cell", "3"}, 2, "--cell takes X,Y"},
        {{"--flag", "Started"}, 2, "--flag takes NAME=VALUE"},
        {{"--money"}, 2, "--money needs a value"},
        {{"--member", "9"}, 1, "the character file has no record 9"},
        {{"--colour", "red"}, 2, "a character file, a map name and an output file are needed"},
    };
    testsupport::ScratchDir dir;
    WriteCharacters();
    for (const Case& c : cases) {
        std::vector<std::string> args = {"QEL.hmn", "Map\\Village.map", "out"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const Ran ran = RunTool("savefile", args);
        EXPECT_EQ(ran.status, c.status) << c.options[0];
        EXPECT_NE(ran.said.find(c.said), std::string::npos) << c.options[0] << ": " << ran.said;
        EXPECT_FALSE(std::filesystem::exists("out")) << c.options[0];
    }
}

}  // namespace

// The 3D viewer without a window, on a texture packer cut to its first byte or missing: it
// fails, and since no box was seen its message says why, naming the packer; no assertion.
TEST(M3DViewCommand, TheHeadlessViewerPrintsWhyItCouldNotRun) {
    struct Case {
        const char* what;
        const char* packer;  // null: no packer
        const char* why;
    };
    for (const Case c : {Case{"cut to its first byte", "\x27", "无法识别图像打包文件格式 - 3D\\Texture.pak"},
                         Case{"missing", nullptr, "无法打开图像打包文件 - 3D\\Texture.pak"}}) {
        SCOPED_TRACE(c.what);
        testsupport::ScratchDir dir;
        std::filesystem::create_directories("3D");
        if (c.packer) testsupport::WriteBytes("3D/Texture.pak", c.packer);
        const Ran ran = RunTool("m3dview", {"--headless", "--frames", "2"});
        EXPECT_EQ(ran.status, 1) << ran.said;
        // The terminal's text is UTF-8; the test's texts are GBK.
        EXPECT_NE(ran.said.find(plat::GbkToUtf8(c.why)), std::string::npos) << ran.said;
        EXPECT_EQ(ran.said.find("see its message"), std::string::npos) << ran.said;
        EXPECT_EQ(ran.said.find("Assert("), std::string::npos) << ran.said;
    }
}

// The headless viewer on the demo's scene with the robot's key file damaged: its message
// names the key file, not the scene that names it; no assertion.
TEST(M3DViewCommand, TheHeadlessViewerNamesADamagedKeyFile) {
    const std::filesystem::path set = demotest::BuildShared("tools-3d", {"3d-textures", "3d-scene"});
    const std::string keys = testsupport::ReadBytes((set / "3D/Robot.ini").string());
    ASSERT_GT(keys.size(), 128u);
    struct Case {
        const char* what;
        std::string bytes;
    };
    std::string middle = keys;
    for (size_t i = middle.size() / 2; i < middle.size() / 2 + 64; ++i) middle[i] = char(0x5A ^ i);
    for (const Case& c : {Case{"cut to its first byte", keys.substr(0, 1)}, Case{"64 bytes of its middle overwritten", middle}}) {
        SCOPED_TRACE(c.what);
        testsupport::ScratchDir dir;
        std::filesystem::copy(set / "3D", "3D", std::filesystem::copy_options::recursive);
        testsupport::WriteBytes("3D/Robot.ini", c.bytes);
        const Ran ran = RunTool("m3dview", {"--headless", "--frames", "2", "--scene", "3D\\Demo.ini"});
        EXPECT_EQ(ran.status, 1) << ran.said;
        EXPECT_NE(ran.said.find("3D\\Robot.ini"), std::string::npos) << ran.said;
        EXPECT_EQ(ran.said.find("3D\\Demo.ini :"), std::string::npos) << ran.said;
        EXPECT_EQ(ran.said.find("Assert("), std::string::npos) << ran.said;
    }
}
