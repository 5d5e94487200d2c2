// A long scripted run of the whole game on the demo data set: start, the title intro, the
// start menu, the credits, the load list, back and quit, and every other round a recorded
// road, again and again, on the fake clock. After the second round the tracked allocator's
// live blocks and bytes, the open file handles and the threads are noted; every later round
// must leave them as they were; at least four rounds are played, so that two, one with a road,
// come after the noting. The game time comes from KEL_SOAK_MINUTES (scripts/soak.sh), whose
// road is the whole-game replay's (tests/e2e/data/playthrough.rec). Without it (the test
// suite) the run is two minutes long and its road the short one of the quick save and load
// (quicksave.rec): the whole road is played by the replay's own test.
#include <gtest/gtest.h>

#include <malloc.h>
#include <time.h>
#include <unistd.h>
#ifdef __SANITIZE_ADDRESS__
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "demo/demo_fixture.h"
#include "draw/ddapi.h"
#include "menu/gamemenu.h"
#include "menu/savemenu.h"
#include "menu/startmenu.h"
#include "platform/ddraw_test.h"
#include "platform/headless.h"
#include "app/gamemain.h"
#include "core/gamestate.h"
#include "app/title.h"
#include "platform/recording.h"
#include "support/game_run.h"
#include "support/replay.h"
#include "support/timeline.h"
#include "tools/debugapi.h"

namespace fs = std::filesystem;
using testsupport::Timeline;

namespace {

struct Resources {
    DWORD blocks = 0, bytes = 0;
    int files = 0, threads = 0;
};

// How much the bytes in use may grow after the second round, whatever the number of rounds.
constexpr size_t kGrowthBound = 4u << 20;

// How much resident memory may grow after the second round, in MB, from KEL_SOAK_RESIDENT_MB
// (scripts/soak.sh states it and caps the sanitizer's quarantine of freed memory, which
// otherwise fills for hundreds of MB); no bound when it is not set.
size_t ResidentGrowthBound() {
    const char* env = std::getenv("KEL_SOAK_RESIDENT_MB");
    return env != nullptr && *env != 0 ? size_t(std::atof(env) * 1048576.0) : 0;
}

size_t ResidentBytes() {
    FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f) return 0;
    unsigned long pages = 0, resident = 0;
    const int n = std::fscanf(f, "%lu %lu", &pages, &resident);
    std::fclose(f);
    return n == 2 ? size_t(resident) * size_t(sysconf(_SC_PAGESIZE)) : 0;
}

size_t HeapInUse() {
#ifdef __SANITIZE_ADDRESS__
    return __sanitizer_get_current_allocated_bytes();
#else
    return mallinfo2().uordblks;
#endif
}

int Entries(const char* dir) {
    int n = 0;
    for (const auto& e : fs::directory_iterator(dir)) {
        (void)e;
        ++n;
    }
    return n;
}

Resources Measure() {
    Resources r;
    MEM_GetLive(&r.blocks, &r.bytes);
    // The iterator's own handle is counted each time alike.
    r.files = Entries("/proc/self/fd");
    r.threads = Entries("/proc/self/task");
    return r;
}

std::string Describe(const Resources& r) {
    return std::to_string(r.blocks) + " blocks, " + std::to_string(r.bytes) + " bytes, " + std::to_string(r.files) +
           " files, " + std::to_string(r.threads) + " threads";
}

double WallSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) + ts.tv_nsec / 1e9;
}

struct Round {
    uint64_t gameMs = 0;
    uint64_t frames = 0;
    bool menu = false, credits = false, loadList = false, quit = false;
    // Taken on the start menu, back from the load list, while the game runs.
    Resources running;
};

CStartMenu* StartMenu() { return g_GameMenu != nullptr ? g_GameMenu->GetStartMenu() : nullptr; }

// One start of the game: the intro plays out, then the start menu opens the credits and the
// load list, leaves each with Esc and quits.
Round PlayRound() {
    plat::headless::Reset();
    plat::headless::SetDebugEcho(false);
    plat::ddtest::Reset();
    if (g_GameState == nullptr) g_GameState = new CGameState;

    Round round;
    uint64_t menuAt = 0;
    int step = 0;
    // Key presses, in ms after the menu has shown.
    struct Step {
        uint64_t after;
        int vk;
    };
    static const Step kSteps[] = {
        {1500, VK_DOWN},   {1800, VK_DOWN},   {2100, VK_RETURN},  // New Game, Load, Credits: open
        {3500, VK_ESCAPE}, {4500, VK_UP},     {4800, VK_RETURN},  // back, Load: the list opens
        {6300, VK_ESCAPE}, {7500, VK_DOWN},   {7800, VK_DOWN},    // back, down to Quit
        {8100, VK_RETURN},
    };
    Timeline t;
    t.Every(50, [&] {
        const uint64_t now = plat::headless::Now();
        if (menuAt == 0) {
            if (g_pTitle != nullptr && g_pTitle->GetState() == CTitle::START_MENU) {
                menuAt = now;
                round.menu = true;
            }
            return;
        }
        CStartMenu* menu = StartMenu();
        if (menu != nullptr && menu->GetCredits() != nullptr) round.credits = true;
        if (menu != nullptr && menu->GetLastID() == SAVE_LIST_ID) round.loadList = true;
        if (step == 7 && now >= menuAt + 7200 && round.running.files == 0) round.running = Measure();
        if (step < int(std::size(kSteps)) && now >= menuAt + kSteps[step].after) {
            plat::headless::PressKey(kSteps[step].vk);
            ++step;
        }
    });
    // Only if the menu never let the player out.
    t.At(90000, [] { PostMessage(DD_GetMainWindow(), WM_DESTROY, 0, 0); });
    t.Start();
    const int code = testsupport::RunGame();
    t.Stop();
    round.gameMs = plat::headless::Now();
    round.frames = plat::headless::FrameCount();
    round.quit = code == 0 && step == int(std::size(kSteps)) && round.gameMs < 90000;
    testsupport::EndGameRun();
    return round;
}

// One play of the recorded road, in a copy of the data set that starts without saved games;
// false when the recording did not play to its end.
bool PlayRoad(const fs::path& copy, const std::string& file, Round* round) {
    plat::headless::Reset();
    plat::headless::SetDebugEcho(false);
    plat::ddtest::Reset();
    if (g_GameState == nullptr) g_GameState = new CGameState;
    plat::rec::Recording r;
    std::string error;
    if (!plat::rec::ReadFile(std::string(KEL_E2E_DATA_DIR) + "/" + file, &r, &error)) {
        ADD_FAILURE() << error;
        return false;
    }
    const fs::path previous = fs::current_path();
    fs::remove_all(copy / "Save");
    demotest::EnterDir(copy);
    testsupport::Replay replay(std::move(r));
    replay.Start();
    const int code = testsupport::RunGame();
    replay.Stop();
    round->gameMs = plat::headless::Now();
    round->frames = plat::headless::FrameCount();
    testsupport::EndGameRun();
    demotest::EnterDir(previous);
    return code == 0 && replay.Ended();
}

}  // namespace

TEST(Soak, RoundsOfTitleAndMenusLeaveNoMemoryFileOrThreadBehind) {
    const fs::path previous = fs::current_path();
    const fs::path data = demotest::BuildShared("e2e-data");
    // The road saves: it plays in a copy of the set.
    const fs::path copy = fs::temp_directory_path() / ("kel-soak-road-" + std::to_string(getpid()));
    fs::remove_all(copy);
    fs::copy(data, copy, fs::copy_options::recursive);
    demotest::EnterDir(data);

    double minutes = 2;
    std::string roadFile = "quicksave.rec";
    if (const char* env = std::getenv("KEL_SOAK_MINUTES")) {
        minutes = std::atof(env);
        roadFile = "playthrough.rec";
    }
    const uint64_t total = uint64_t(minutes * 60000);

    const double wallStart = WallSeconds();
    uint64_t gameMs = 0, frames = 0;
    int rounds = 0, roads = 0;
    Resources first, firstRunning, lastRunning;
    std::vector<size_t> heap, resident;
    do {
        // Every other round plays the road after the title's round.
        if (rounds % 2 == 1) {
            Round road;
            ASSERT_TRUE(PlayRoad(copy, roadFile, &road)) << "road " << roads + 1 << " did not play to the recording's end";
            ++roads;
            gameMs += road.gameMs;
            frames += road.frames;
        }
        const Round r = PlayRound();
        ++rounds;
        gameMs += r.gameMs;
        frames += r.frames;
        ASSERT_TRUE(r.menu && r.credits && r.loadList && r.quit)
            << "round " << rounds << ": menu " << r.menu << ", credits " << r.credits << ", load list " << r.loadList
            << ", quit " << r.quit;
        lastRunning = r.running;
        heap.push_back(HeapInUse());
        resident.push_back(ResidentBytes());
        std::printf("soak: round %d: %.1f MB resident, %.1f MB in use\n", rounds, resident.back() / 1048576.0,
                    heap.back() / 1048576.0);
        // Noted once the road has played too, so what it keeps for good is in both.
        if (rounds == 2) {
            first = Measure();
            firstRunning = r.running;
        }
    } while (gameMs < total || rounds < 4);
    const Resources last = Measure();
    const double wall = WallSeconds() - wallStart;

    std::printf("soak: %d roads of the replay\n", roads);
    std::printf("soak: %d rounds, %.1f minutes of game time, %llu frames in %.1f s: %.0f frames per second\n", rounds,
                gameMs / 60000.0, static_cast<unsigned long long>(frames), wall, wall > 0 ? frames / wall : 0.0);
    std::printf("soak: on the menu of the first round %s, of the last %s\n", Describe(firstRunning).c_str(),
                Describe(lastRunning).c_str());
    std::printf("soak: after the first round %s; at the end %s\n", Describe(first).c_str(), Describe(last).c_str());
    EXPECT_GE(rounds, 2);
    EXPECT_GE(roads, 1);
    for (const auto& [a, b] : {std::pair{firstRunning, lastRunning}, std::pair{first, last}}) {
        EXPECT_EQ(b.blocks, a.blocks);
        EXPECT_EQ(b.bytes, a.bytes);
        EXPECT_EQ(b.files, a.files);
        EXPECT_EQ(b.threads, a.threads);
    }

    ASSERT_GE(heap.size(), 2u);
    EXPECT_LE(heap.back(), heap[1] + kGrowthBound)
        << "the bytes in use grew from " << heap[1] << " after the second round to " << heap.back() << " after round "
        << heap.size();
    if (const size_t bound = ResidentGrowthBound(); bound != 0) {
        std::printf("soak: resident after round 2 %.1f MB, highest later %.1f MB, bound +%.1f MB\n",
                    resident[1] / 1048576.0, *std::max_element(resident.begin() + 1, resident.end()) / 1048576.0,
                    bound / 1048576.0);
        for (size_t i = 2; i < resident.size(); ++i)
            EXPECT_LE(resident[i], resident[1] + bound) << "resident memory after round " << i + 1 << " grew from "
                                                        << resident[1] << " after the second round to " << resident[i];
    }

    demotest::EnterDir(previous);
    plat::ddtest::Reset();
    plat::headless::Reset();
    std::error_code ec;
    fs::remove_all(copy, ec);
}
