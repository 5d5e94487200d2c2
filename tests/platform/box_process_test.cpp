// A box on the real host, on a real X server (Xvfb): the box stands in the middle of the
// game's window, and a signal ends the game with the box up, leaving no process of the box
// and no lock behind, and one line on the terminal. The game's side runs in a process of its
// own (this test program again, running the hidden test below), so that it can be
// signalled and killed.
#include "own_x_server.h"

#include <X11/Xutil.h>
#include <sys/file.h>

#include <fstream>
#include <iterator>
#include <vector>

#include "platform/files.h"
#include "platform/host.h"
#include "platform/single_instance.h"

using xtest::GameProc;
using xtest::Geometry;
using xtest::OnScreen;
using xtest::WaitFor;

namespace fs = std::filesystem;

namespace {

constexpr const char* kLockName = "KelBoxTest";
// An assertion's box: its text is its caption too.
constexpr const char* kAssertion = "Assert(false);\nFile box_process_test.cpp, line 1.";
// The game's start-up box for a label sheet cut short: one line wider than the window.
constexpr const char* kLongLine =
    "Pictures\\StringSheet.ini：文件已损坏：没有 StartFucList。菜单和战斗里的文字将是空白。";

}  // namespace

// The game's side: the single-copy lock, then either (KEL_BOX_TEST_FIRST set) a question
// before any window, as the game asks at its start, or the shown window, an assertion's box
// (KEL_BOX_TEST_LONG set: an error box of one long line) over it, and after the box the
// message loop until the window is destroyed. Run only by the tests below.
TEST(BoxProcess, DISABLED_GameWithABoxUp) {
    plat::SetSingleInstanceCheck(true);
    ASSERT_TRUE(plat::AcquireSingleInstance(kLockName));
    plat::SelectHost(plat::HostKind::Sdl);
    plat::SetEndOnSignal(true);
    if (std::getenv("KEL_BOX_TEST_FIRST") != nullptr) {
        MessageBox(nullptr, "Full screen?", "Kelvarin", MB_YESNO | MB_ICONQUESTION);
        std::exit(0);
    }
    WNDCLASS wc{};
    wc.lpfnWndProc = GameProc;
    wc.lpszClassName = "BoxProcessGame";
    RegisterClass(&wc);
    HWND window = CreateWindowEx(0, "BoxProcessGame", "Kelvarin box test", WS_POPUP, 0, 0, 640, 480, nullptr,
                                 nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    ShowWindow(window, SW_SHOW);
    // The box is laid over the window as the server has it: shown first.
    const xtest::SdlX11Window game = xtest::GameXWindow();
    ASSERT_NE(game.window, 0u);
    xtest::PumpUntil(20000, [&] {
        XWindowAttributes a;
        return XGetWindowAttributes(game.display, game.window, &a) && a.map_state == IsViewable;
    });
    MSG msg;
    if (std::getenv("KEL_BOX_TEST_LONG") != nullptr)
        MessageBox(window, kLongLine, "Error", MB_OK | MB_ICONEXCLAMATION);
    else
        MessageBox(window, kAssertion, kAssertion, MB_ABORTRETRYIGNORE | MB_ICONHAND);
    while (GetMessage(&msg, nullptr, 0, 0) > 0) DispatchMessage(&msg);
    std::exit(0);
}

namespace {

struct Case {
    const char* name;
    int signal;
    const char* screen;  // Xvfb's screen: the game's window takes a size that fits it
    bool first;          // the question before any window, instead of an assertion over it
};

std::string CaseName(const testing::TestParamInfo<Case>& info) { return info.param.name; }

// Children of a process that its main thread started (the box is shown from there).
std::vector<pid_t> ChildrenOf(pid_t parent) {
    std::ifstream list("/proc/" + std::to_string(parent) + "/task/" + std::to_string(parent) + "/children");
    std::vector<pid_t> found;
    for (pid_t pid; list >> pid;) found.push_back(pid);
    return found;
}

// Whether a process still runs (a zombie waiting for its new parent has ended).
bool Runs(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return false;
    const size_t close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] != 'Z';
}

// The shown box: a mapped window of the screen that is transient for another window (the
// game's window, which SDL makes transient for the screen itself); or, with no window of
// the game to own it, any mapped window.
bool FindBox(Display* d, bool owned, Window* box, Window* owner) {
    Window root, parent, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count)) return false;
    bool found = false;
    for (unsigned i = 0; i < count && !found; ++i) {
        XWindowAttributes a;
        Window o = 0;
        if (XGetWindowAttributes(d, children[i], &a) && a.map_state == IsViewable &&
            (!owned || (XGetTransientForHint(d, children[i], &o) && o != 0 && o != root))) {
            *box = children[i];
            *owner = o;
            found = true;
        }
    }
    if (children != nullptr) XFree(children);
    return found;
}

// The game's side started on the test's X server (Xvfb on a free display), and what it says.
class BoxGame : public xtest::OwnXServer {
protected:
    void StartGame(bool first, bool longLine = false) {
        m_game = fork();
        ASSERT_GE(m_game, 0);
        if (m_game == 0) {
            setenv("DISPLAY", m_displayName.c_str(), 1);
            setenv("XDG_RUNTIME_DIR", (m_dir / "run").c_str(), 1);
            unsetenv("SDL_VIDEODRIVER");
            // The sound bus library that SDL loads keeps a buffer to the end.
            setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
            unsetenv("WAYLAND_DISPLAY");
            if (first)
                setenv("KEL_BOX_TEST_FIRST", "1", 1);
            else
                unsetenv("KEL_BOX_TEST_FIRST");
            if (longLine)
                setenv("KEL_BOX_TEST_LONG", "1", 1);
            else
                unsetenv("KEL_BOX_TEST_LONG");
            // As from a terminal, whatever the test runner ignores.
            signal(SIGINT, SIG_DFL);
            signal(SIGTERM, SIG_DFL);
            // What the game says on the terminal; the test runner's own lines go to stdout.
            const int said = open(SaidPath().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (said >= 0) dup2(said, 2);
            execl("/proc/self/exe", "box-game", "--gtest_filter=BoxProcess.DISABLED_GameWithABoxUp",
                  "--gtest_also_run_disabled_tests", static_cast<char*>(nullptr));
            _exit(127);
        }
    }

    std::string SaidPath() const { return (m_dir / "said.txt").string(); }

    // The lines the game wrote to its terminal.
    std::vector<std::string> Said() const {
        std::ifstream in(SaidPath());
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

    // The game's terminal as it stands: whole lines and a line not yet ended.
    std::string SaidSoFar() const {
        std::ifstream in(SaidPath());
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
};

class BoxProcess : public BoxGame, public testing::WithParamInterface<Case> {
protected:
    void SetUp() override { StartX(GetParam().name, GetParam().screen); }

    std::string LockPath() const { return (m_dir / "run" / (std::string("kelvarin-") + kLockName + ".lock")).string(); }

    bool LockFree() const {
        const int fd = open(LockPath().c_str(), O_RDWR);
        if (fd < 0) return true;
        const bool free = flock(fd, LOCK_EX | LOCK_NB) == 0;
        close(fd);
        return free;
    }

    bool HoldsTheLock(pid_t pid) const {
        std::error_code ec;
        for (const auto& e : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec))
            if (fs::read_symlink(e.path(), ec).string() == LockPath()) return true;
        return false;
    }
};

}  // namespace

TEST_P(BoxProcess, TheBoxIsCentredAndSaidOnceAndASignalEndsItWithTheGame) {
    const Case& c = GetParam();
    StartGame(c.first);
    Window box = 0, owner = 0;
    ASSERT_TRUE(WaitFor(30000, [&] { return FindBox(m_display, !c.first, &box, &owner); })) << "no box came up";
    const std::vector<pid_t> boxes = ChildrenOf(m_game);
    ASSERT_EQ(boxes.size(), 1u) << "the box's process, of " << m_game;
    const pid_t boxProcess = boxes.front();
    EXPECT_FALSE(HoldsTheLock(boxProcess)) << "the box's process holds a copy of the game's lock";
    EXPECT_TRUE(HoldsTheLock(m_game));

    if (!c.first) {
        // The box is moved into place just after it shows.
        Geometry b, w;
        WaitFor(10000, [&] {
            b = OnScreen(m_display, box);
            w = OnScreen(m_display, owner);
            return std::abs(b.CentreX() - w.CentreX()) <= 1 && std::abs(b.CentreY() - w.CentreY()) <= 1;
        });
        EXPECT_NEAR(b.CentreX(), w.CentreX(), 1) << "window " << w.x << "," << w.y << " " << w.width << "x"
                                                 << w.height << "; box " << b.x << "," << b.y << " " << b.width
                                                 << "x" << b.height;
        EXPECT_NEAR(b.CentreY(), w.CentreY(), 1);
    }

    kill(m_game, c.signal);
    int status = 0;
    // Bounds here are generous: a loaded machine is slow to end a process (a process under the
    // sanitizers takes a second or two on a machine loaded to four times its cores), but a box
    // that held the game, or a box's process left to run, would stay for good.
    const bool ended = WaitFor(30000, [&] { return waitpid(m_game, &status, WNOHANG) == m_game; });
    ASSERT_TRUE(ended) << "the game still runs thirty seconds after the signal";
    m_game = -1;
    if (c.signal == SIGKILL || c.first) {
        // Before the window the game takes no signal: it ends by the signal itself.
        EXPECT_TRUE(WIFSIGNALED(status)) << status;
        if (WIFSIGNALED(status)) {
            EXPECT_EQ(WTERMSIG(status), c.signal);
        }
    } else {
        // Ended by its own message loop, not by the signal's default action.
        EXPECT_TRUE(WIFEXITED(status)) << status;
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
    if (c.signal == SIGKILL) {
        // Nothing runs in the game to end the box: the kernel ends it as the game goes.
        EXPECT_TRUE(WaitFor(10000, [&] { return !Runs(boxProcess); })) << "the box's process outlived the game";
    } else {
        // The game ended the box's process and collected it before it ended itself.
        EXPECT_FALSE(fs::exists("/proc/" + std::to_string(boxProcess))) << "the box's process outlived the game";
    }
    EXPECT_TRUE(LockFree()) << "the lock outlived the game";
    // An assertion's box is said once, on one line, and nothing is said of its closing; a
    // question is not said at all.
    const std::vector<std::string> said = Said();
    std::string all;
    for (const std::string& line : said) all += line + "\n";
    if (c.first) {
        EXPECT_TRUE(said.empty()) << all;
    } else {
        ASSERT_EQ(said.size(), 1u) << all;
        EXPECT_EQ(said.front(), "Assert(false); File box_process_test.cpp, line 1.");
    }
}

INSTANTIATE_TEST_SUITE_P(Signals, BoxProcess,
                         testing::Values(Case{"Term_1024x768", SIGTERM, "1024x768x24", false},
                                         Case{"Int_1920x1080", SIGINT, "1920x1080x24", false},
                                         Case{"Kill_1024x768", SIGKILL, "1024x768x24", false},
                                         Case{"TermBeforeTheWindow", SIGTERM, "1024x768x24", true},
                                         Case{"IntBeforeTheWindow", SIGINT, "1024x768x24", true},
                                         Case{"KillBeforeTheWindow", SIGKILL, "1024x768x24", true}),
                         CaseName);

namespace {
// A server with only its built-in fonts, where SDL finds none to draw a box's text in and
// cannot show the box.
class UnshowableBox : public BoxGame {
protected:
    void SetUp() override { StartX("unshowable", "1024x768x24", "built-ins"); }
};
}  // namespace

// A box that cannot be shown on the display is said once, on one line with the answer the
// game took for the user (an assertion's: ignore), and the game goes on.
TEST_F(UnshowableBox, IsSaidOnOneLineWithTheAnswerTaken) {
    StartGame(false);
    ASSERT_TRUE(WaitFor(60000, [&] {
        const std::string said = SaidSoFar();
        return said.find("no one to answer") != std::string::npos && said.back() == '\n';
    })) << "nothing said of the box: " << SaidSoFar();
    // The game went on to its message loop: a signal ends it there.
    EXPECT_TRUE(Runs(m_game));
    kill(m_game, SIGTERM);
    int status = 0;
    ASSERT_TRUE(WaitFor(30000, [&] { return waitpid(m_game, &status, WNOHANG) == m_game; }));
    m_game = -1;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(SaidSoFar(), "Assert(false); File box_process_test.cpp, line 1.  (no one to answer: 5)\n");
}

namespace {
// A screen just the size of the game's window.
class LongLineBox : public BoxGame {
protected:
    void SetUp() override { StartX("long-line", "640x480x24"); }
};
}  // namespace

// A box whose text is one line wider than the game's window (the start-up box naming a label
// sheet cut short; in one line the box is wider than the window) breaks its line: centred
// over the window, the whole box lies on the screen. The terminal still says it on one line.
TEST_F(LongLineBox, BreaksItsLineToFitTheScreen) {
    StartGame(false, true);
    Window box = 0, owner = 0;
    ASSERT_TRUE(WaitFor(30000, [&] { return FindBox(m_display, true, &box, &owner); })) << "no box came up";
    Geometry b, w;
    WaitFor(10000, [&] {
        b = OnScreen(m_display, box);
        w = OnScreen(m_display, owner);
        return std::abs(b.CentreX() - w.CentreX()) <= 1 && std::abs(b.CentreY() - w.CentreY()) <= 1;
    });
    const std::string where = "window " + std::to_string(w.x) + "," + std::to_string(w.y) + " " +
                              std::to_string(w.width) + "x" + std::to_string(w.height) + "; box " +
                              std::to_string(b.x) + "," + std::to_string(b.y) + " " + std::to_string(b.width) + "x" +
                              std::to_string(b.height);
    EXPECT_NEAR(b.CentreX(), w.CentreX(), 1) << where;
    EXPECT_GE(b.x, 0) << where;
    EXPECT_LE(b.x + b.width, 640) << where;
    EXPECT_TRUE(WaitFor(10000, [&] { return SaidSoFar().find("StartFucList") != std::string::npos; })) << SaidSoFar();
    EXPECT_EQ(SaidSoFar(), "[Error] " + plat::GbkToUtf8(kLongLine));
}
