// Game-mode holders, the ring queue and the deferred event queue.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "event/element.h"
#include "platform/headless.h"
#include "core/eventqueue.h"
#include "core/gamestate.h"

// Checks three pieces of core state: mode holders that remember the value before the current one,
// a fixed-capacity ring queue, and the queue of deferred script events. The event tests post
// statement lines and then call EVENT_ProcessAll, which runs at most one script event per call
// through the connected engine. That engine is three plain functions that log to g_ran and answer
// from g_running. The queue and these variables are globals, so the fixture resets them before
// each test and disconnects the engine afterwards.
TEST(GameState, SetStateKeepsThePreviousMode) {
    CGameState gs;
    EXPECT_EQ(gs.GetState(), 0);
    EXPECT_TRUE(gs.SetState(1));
    EXPECT_TRUE(gs.SetState(0));
    EXPECT_EQ(gs.GetState(), 0);
    EXPECT_EQ(gs.GetPrevState(), 1);

    CSceneState ss;
    // The calls chain on ss itself, not on a copy: otherwise ss would still hold 3 here, and its
    // previous mode would not be 3.
    EXPECT_EQ(ss.SetState(3).SetState(2).GetState(), 2);
    EXPECT_EQ(ss.GetPrevState(), 3);
}

TEST(RingQueue, HoldsCapacityLessOneInOrderAndWrapsAround) {
    struct Rec {
        int v;
    };
    CRingQueue<Rec, 4> q;
    EXPECT_EQ(q.GetCapacity(), 4u);
    Rec out{};
    EXPECT_EQ(q.Pop(&out), 0);
    // Several rounds so the indices wrap past the end of the slots.
    int next = 1, expect = 1;
    // Nine pushes pass through four slots in all, so later rounds reuse slots from earlier ones;
    // expect keeps counting across rounds to show that the order survives the wrap.
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < 3; ++i) EXPECT_EQ(q.Push(Rec{next++}), 1);
        EXPECT_EQ(q.Push(Rec{99}), 0) << "one slot always stays free";
        EXPECT_EQ(q.GetCount(), 3u);
        ASSERT_EQ(q.GetAt(1, &out), 1);
        EXPECT_EQ(out.v, expect) << "position 1 is the oldest";
        for (int i = 0; i < 3; ++i) {
            ASSERT_EQ(q.Pop(&out), 1);
            EXPECT_EQ(out.v, expect++);
        }
        EXPECT_EQ(q.Pop(&out), 0);
        EXPECT_EQ(q.GetCount(), 0u);
    }
    q.Push(Rec{0});  // an all-zero record queues but reads back as nothing through GetAt
    EXPECT_EQ(q.GetAt(1, &out), 0);
    q.Clear();
    // Nine records have been popped by now, so an index stepping once per pop through four slots
    // would stand at 1; Clear has to bring it back to 0.
    EXPECT_EQ(q.GetReadIndex(), 0u);
    EXPECT_EQ(q.GetAt(1, &out), 0);
}

namespace {

// Log of what the engine was asked to run, in order. The "cmd:" and "file:" prefixes let a test
// tell which of the two callbacks received the text.
std::vector<std::string> g_ran;
bool g_running = false;

void RunCommand(const char* text) { g_ran.push_back(std::string("cmd:") + text); }
void RunScript(const char* file) { g_ran.push_back(std::string("file:") + file); }
bool IsRunning() { return g_running; }

class EventQueue : public ::testing::Test {
protected:
    void SetUp() override {
        plat::headless::Reset();
        g_ran.clear();
        g_running = false;
        // Static because the engine is handed over by address and is used after SetUp has
        // returned.
        static const EVENT_ScriptEngine engine{IsRunning, RunCommand, RunScript};
        EVENT_SetScriptEngine(&engine);
        EVENT_Clear();
    }
    void TearDown() override {
        EVENT_SetScriptEngine(nullptr);
        EVENT_Clear();
    }
};

}  // namespace

// Both kinds of event share one order. The first word of each line is dropped and only the second
// is kept, so "extra" never reaches the engine.
TEST_F(EventQueue, EventsRunOnePerCallOldestFirst) {
    EXPECT_EQ(EVENT_PostScriptText("ScriptCmd Talk(1)"), 1);
    EXPECT_EQ(EVENT_PostScriptFile("RunScriptFile Script\\A.scr extra"), 1);
    EXPECT_EQ(EVENT_PostScriptText("ScriptCmd Wait(2)"), 1);
    EXPECT_TRUE(EVENT_ProcessAll());
    EXPECT_TRUE(EVENT_ProcessAll());
    EXPECT_TRUE(EVENT_ProcessAll());
    EXPECT_FALSE(EVENT_ProcessAll());
    EXPECT_EQ(g_ran, (std::vector<std::string>{"cmd:Talk(1)", "file:Script\\A.scr", "cmd:Wait(2)"}));
}

TEST_F(EventQueue, FullQueueRefusesUntilOneIsTaken) {
    // The queue takes 255 events and refuses the next with 0; processing one makes room for
    // exactly one more.
    for (int i = 0; i < 255; ++i) ASSERT_EQ(EVENT_PostScriptText("ScriptCmd x"), 1) << i;
    EXPECT_EQ(EVENT_PostScriptText("ScriptCmd y"), 0);
    EXPECT_TRUE(EVENT_ProcessAll());
    EXPECT_EQ(EVENT_PostScriptText("ScriptCmd y"), 1);
    EVENT_Clear();
    EXPECT_FALSE(EVENT_ProcessAll());
}

TEST_F(EventQueue, LineWithoutSecondWordQueuesEmptyText) {
    EXPECT_EQ(EVENT_PostScriptText("ScriptCmd"), 1);
    EXPECT_TRUE(EVENT_ProcessAll());
    EXPECT_EQ(g_ran, (std::vector<std::string>{"cmd:"}));
}

TEST_F(EventQueue, LongStatementIsCutToTheRecord) {
    std::string word(600, 'a');
    EXPECT_EQ(EVENT_PostScriptText(("ScriptCmd " + word).c_str()), 1);
    CEvent ev{};
    // GetAt looks at the oldest event without removing it, so the EVENT_ProcessAll below still
    // finds it to run.
    ASSERT_EQ(g_EventQueue.GetAt(1, &ev), 1);
    EXPECT_EQ(std::strlen(ev.szText), 255u);
    EXPECT_TRUE(EVENT_ProcessAll());
    EXPECT_EQ(g_ran[0], "cmd:" + std::string(255, 'a'));

    // A cut inside a double-byte character leaves none of it.
    std::string han = "a";
    // Each character takes two bytes. With the leading "a", 1 + 127 * 2 = 255 bytes fit exactly;
    // without it, the 255th byte would be half a character, so only 254 are kept.
    for (int i = 0; i < 200; ++i) han += "字";
    EXPECT_EQ(EVENT_PostScriptText(("ScriptCmd " + han).c_str()), 1);
    EXPECT_TRUE(EVENT_ProcessAll());
    EXPECT_EQ(g_ran[1], "cmd:" + han.substr(0, 255));
    EXPECT_EQ(EVENT_PostScriptText(("ScriptCmd " + han.substr(1)).c_str()), 1);
    EXPECT_TRUE(EVENT_ProcessAll());
    EXPECT_EQ(g_ran[2], "cmd:" + han.substr(1, 254));
}

TEST_F(EventQueue, RunningScriptKeepsEventsQueued) {
    EVENT_PostScriptText("ScriptCmd Later()");
    g_running = true;
    // False here means that nothing was run, not that the queue is empty: the event stays queued
    // until the script ends.
    EXPECT_FALSE(EVENT_ProcessAll());
    EXPECT_TRUE(g_ran.empty());
    EXPECT_EQ(g_EventQueue.GetCount(), 1u);
    g_running = false;
    EXPECT_TRUE(EVENT_ProcessAll());
    EXPECT_EQ(g_ran, (std::vector<std::string>{"cmd:Later()"}));
}

TEST_F(EventQueue, EventsWaitForAnEngineToBeConnected) {
    EVENT_SetScriptEngine(nullptr);
    EVENT_PostScriptText("ScriptCmd Early()");
    EVENT_PostScriptFile("RunScriptFile Script\\B.scr");
    EXPECT_FALSE(EVENT_ProcessAll());
    EXPECT_FALSE(EVENT_ProcessAll());
    EXPECT_EQ(g_EventQueue.GetCount(), 2u) << "nothing taken without an engine";
    static const EVENT_ScriptEngine engine{IsRunning, RunCommand, RunScript};
    EVENT_SetScriptEngine(&engine);
    EXPECT_TRUE(EVENT_ProcessAll());
    EXPECT_TRUE(EVENT_ProcessAll());
    EXPECT_EQ(g_ran, (std::vector<std::string>{"cmd:Early()", "file:Script\\B.scr"}));
}

TEST_F(EventQueue, UnknownKindsAheadAreDropped) {
    CEvent odd{};
    odd.nKind = 7;
    std::strcpy(odd.szText, "odd");
    g_EventQueue.Push(odd);
    EVENT_PostScriptText("ScriptCmd Known()");
    // The known event is second in line. It is found with false but not with true, because the odd
    // event stands ahead of it.
    EXPECT_TRUE(g_EventQueue.HasEvent(CEvent::SCRIPT_TEXT, false));
    EXPECT_FALSE(g_EventQueue.HasEvent(CEvent::SCRIPT_TEXT, true));
    // One call both drops the unknown event and runs the known one behind it, so a dropped event
    // does not use up the call.
    EXPECT_TRUE(EVENT_ProcessAll());
    EXPECT_EQ(g_ran, (std::vector<std::string>{"cmd:Known()"}));
    EXPECT_EQ(g_EventQueue.GetCount(), 0u);
}

TEST_F(EventQueue, ClearForgetsTheEventFilesAliases) {
    EVE_SetAlias("who", "me");
    EVENT_PostScriptText("ScriptCmd x");
    EVENT_Clear();
    // EVENT_Clear empties g_CurrentCmd as well as the queue, so an alias set before it does not
    // outlive it.
    EXPECT_EQ(g_CurrentCmd.GetCount(), 0u);
    EXPECT_EQ(g_EventQueue.GetCount(), 0u);
}
