// Threads, events, mutexes, critical sections and the single-instance lock.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/headless.h"
#include "platform/single_instance.h"
#include "platform/win.h"
#include "support/scratch_dir.h"
#include "support/watchdog.h"

namespace {

// Returns the raised value as the thread's exit code. The counter is atomic because it is shared
// between the new thread and the one that made it.
DWORD AddOne(LPVOID p) {
    auto* n = static_cast<std::atomic<int>*>(p);
    return static_cast<DWORD>(++*n);
}

TEST(Sync, ThreadHandleIsSignalledWhenTheThreadEnds) {
    std::atomic<int> n{41};
    DWORD id = 0;
    // The thread gets the address of a local variable, so the test has to wait for its end before
    // that variable goes out of scope.
    HANDLE t = CreateThread(nullptr, 0, AddOne, &n, 0, &id);
    ASSERT_NE(t, nullptr);
    EXPECT_NE(id, 0u);
    EXPECT_NE(id, GetCurrentThreadId());
    // The wait has no timeout of its own, so it runs inside Bounded, which passes its result on.
    EXPECT_EQ(testsupport::Bounded("the thread's end", [t] { return WaitForSingleObject(t, INFINITE); }), (DWORD)WAIT_OBJECT_0);
    EXPECT_EQ(n.load(), 42);
    EXPECT_EQ(WaitForSingleObject(t, 0), (DWORD)WAIT_OBJECT_0);  // stays signalled
    EXPECT_TRUE(CloseHandle(t));
    // A closed handle is no longer valid: closing it again fails, and waiting on it reports
    // failure instead of a timeout.
    EXPECT_FALSE(CloseHandle(t));
    EXPECT_EQ(WaitForSingleObject(t, 0), (DWORD)WAIT_FAILED);
}

TEST(Sync, AutoResetEventReleasesOneWaitManualResetStaysSet) {
    // The second argument selects manual reset and the third the starting state. This one resets
    // itself and starts unset; the next is reset by hand and starts set.
    HANDLE autoEv = CreateEvent(nullptr, FALSE, FALSE, nullptr);
    HANDLE manual = CreateEvent(nullptr, TRUE, TRUE, nullptr);
    EXPECT_EQ(WaitForSingleObject(autoEv, 0), (DWORD)WAIT_TIMEOUT);
    SetEvent(autoEv);
    EXPECT_EQ(WaitForSingleObject(autoEv, 0), (DWORD)WAIT_OBJECT_0);
    // One SetEvent satisfies one wait; the wait above has already taken the signal.
    EXPECT_EQ(WaitForSingleObject(autoEv, 0), (DWORD)WAIT_TIMEOUT);
    EXPECT_EQ(WaitForSingleObject(manual, 0), (DWORD)WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(manual, 0), (DWORD)WAIT_OBJECT_0);
    ResetEvent(manual);
    EXPECT_EQ(WaitForSingleObject(manual, 0), (DWORD)WAIT_TIMEOUT);

    // Any-of reports the first signalled; all-of needs every one.
    HANDLE both[2] = {autoEv, manual};
    SetEvent(manual);
    // The event at index 0 is unset and the one at index 1 is set, so the result is WAIT_OBJECT_0
    // + 1.
    EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 0), (DWORD)WAIT_OBJECT_0 + 1);
    // A wait for both that times out takes nothing, which is why setting the first event alone is
    // enough for the next one to succeed.
    EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, 0), (DWORD)WAIT_TIMEOUT);
    SetEvent(autoEv);
    EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, 0), (DWORD)WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(autoEv, 0), (DWORD)WAIT_TIMEOUT);  // consumed by the all-of wait
    CloseHandle(autoEv);
    CloseHandle(manual);
}

TEST(Sync, EventWakesAWaitingThread) {
    HANDLE ev = CreateEvent(nullptr, FALSE, FALSE, nullptr);
    // The starting value differs from WAIT_OBJECT_0, so a result that was never stored fails the
    // check.
    std::atomic<DWORD> result{0xDEAD};
    std::thread waiter([&] { result = WaitForSingleObject(ev, INFINITE); });
    // It does not matter whether the thread is already waiting. An auto-reset event stays set
    // until a wait takes it, so an early signal is not lost.
    SetEvent(ev);
    testsupport::Bounded("the woken wait", [&] { waiter.join(); });
    EXPECT_EQ(result.load(), (DWORD)WAIT_OBJECT_0);
    CloseHandle(ev);
}

TEST(Sync, MutexIsRecursiveForItsOwnerAndExcludesOthers) {
    HANDLE m = CreateMutex(nullptr, FALSE, nullptr);
    EXPECT_EQ(WaitForSingleObject(m, 0), (DWORD)WAIT_OBJECT_0);
    // The owner's second wait succeeds at once and raises the hold to two, so two releases are
    // needed before another thread can get in.
    EXPECT_EQ(WaitForSingleObject(m, 0), (DWORD)WAIT_OBJECT_0);
    DWORD other = 0;
    // The thread is joined in the same statement, so its result is stored before it is read below.
    std::thread([&] { other = WaitForSingleObject(m, 0); }).join();
    EXPECT_EQ(other, (DWORD)WAIT_TIMEOUT);
    EXPECT_TRUE(ReleaseMutex(m));
    std::thread([&] { other = WaitForSingleObject(m, 0); }).join();
    EXPECT_EQ(other, (DWORD)WAIT_TIMEOUT);  // still held once
    EXPECT_TRUE(ReleaseMutex(m));
    EXPECT_FALSE(ReleaseMutex(m));  // not owned any more
    // The thread lets go of the mutex before it ends; a thread that ended as the owner would leave
    // the mutex abandoned.
    std::thread([&] {
        other = WaitForSingleObject(m, 0);
        ReleaseMutex(m);
    }).join();
    EXPECT_EQ(other, (DWORD)WAIT_OBJECT_0);
    CloseHandle(m);
}

TEST(Sync, CriticalSectionIsRecursiveAndExcludes) {
    CRITICAL_SECTION cs;
    InitializeCriticalSection(&cs);
    // A plain int on purpose: without exclusion the two threads could lose increments and miss 2
    // times 10000.
    int counter = 0;
    auto work = [&] {
        for (int i = 0; i < 10000; ++i) {
            EnterCriticalSection(&cs);
            EnterCriticalSection(&cs);
            ++counter;
            // The first leave just lowers the depth from two to one; the section opens to the
            // other thread at the second.
            LeaveCriticalSection(&cs);
            LeaveCriticalSection(&cs);
        }
    };
    std::thread a(work), b(work);
    testsupport::Bounded("the two threads' work", [&] {
        a.join();
        b.join();
    });
    EXPECT_EQ(counter, 20000);
    DeleteCriticalSection(&cs);
}

TEST(Sync, NamedObjectsAreShared) {
    HANDLE a = CreateEvent(nullptr, TRUE, FALSE, "KelSharedEvent");
    // The last error tells a new object from an existing one, since both calls return a usable
    // handle. It has to be read before another call can change it.
    EXPECT_EQ(GetLastError(), 0u);
    HANDLE b = CreateEvent(nullptr, TRUE, FALSE, "KelSharedEvent");
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_ALREADY_EXISTS);
    SetEvent(a);
    // The signal was set through the first handle and is seen through the second, so both stand
    // for one object.
    EXPECT_EQ(WaitForSingleObject(b, 0), (DWORD)WAIT_OBJECT_0);
    CloseHandle(a);
    CloseHandle(b);
    HANDLE c = CreateEvent(nullptr, TRUE, FALSE, "KelSharedEvent");
    EXPECT_EQ(GetLastError(), 0u);  // the last handle closed: a new object
    CloseHandle(c);
}

// Runs `body` in a forked child and returns its exit code.
template <class F>
int InChild(F body) {
    // The child starts as a copy of this process, including whatever locks it holds. It leaves
    // through _exit so that it does not run the test program's own exit handlers or flush its
    // buffered output a second time.
    pid_t pid = fork();
    if (pid == 0) _exit(body());
    int status = 0;
    waitpid(pid, &status, 0);
    // A child that was killed by a signal gives -1, which cannot be confused with the 0 and 1 the
    // callers return.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The lock files of a test go into a scratch folder that is removed afterwards, so test
// runs leave nothing behind in the shared runtime folder.
class LockFolder {
public:
    // The scratch folder is a member and so exists before this body runs. The old value is copied
    // into a string, because setenv may invalidate the pointer that getenv returned.
    LockFolder() {
        const char* old = std::getenv("XDG_RUNTIME_DIR");
        // Kept apart from the value so that a variable that was unset is unset again afterwards,
        // not left empty.
        m_hadOld = old != nullptr;
        if (m_hadOld) m_old = old;
        setenv("XDG_RUNTIME_DIR", m_dir.Path().c_str(), 1);
    }
    ~LockFolder() {
        // Members are destroyed after this body, so the variable is back to its old value before
        // the scratch folder goes away.
        if (m_hadOld) setenv("XDG_RUNTIME_DIR", m_old.c_str(), 1);
        else unsetenv("XDG_RUNTIME_DIR");
    }

private:
    testsupport::ScratchDir m_dir;
    bool m_hadOld = false;
    std::string m_old;
};

TEST(SingleInstance, OneProcessAtATimeAndReleasedOnExit) {
    LockFolder folder;
    plat::SetSingleInstanceCheck(true);
    std::string name = "KelTest-" + std::to_string(getpid());
    const char* n = name.c_str();

    ASSERT_TRUE(plat::AcquireSingleInstance(n));
    EXPECT_TRUE(plat::AcquireSingleInstance(n));  // this process holds it already
    // The child answers 1 if it got the lock. Here 0 means it was refused although it began as a
    // copy of the holder.
    EXPECT_EQ(InChild([n] { return plat::AcquireSingleInstance(n) ? 1 : 0; }), 0);
    plat::ReleaseSingleInstance(n);
    EXPECT_EQ(InChild([n] { return plat::AcquireSingleInstance(n) ? 1 : 0; }), 1);

    // A child that holds the lock keeps the parent out until it exits, however it exits.
    int toParent[2], toChild[2];
    // One pipe carries the child's answer to the parent; the other keeps the child alive, blocked
    // in its read, until the parent writes to it.
    ASSERT_EQ(pipe(toParent), 0);
    ASSERT_EQ(pipe(toChild), 0);
    pid_t pid = fork();
    if (pid == 0) {
        char c = plat::AcquireSingleInstance(n) ? 'y' : 'n';
        (void)!write(toParent[1], &c, 1);
        (void)!read(toChild[0], &c, 1);
        // The child exits without releasing the lock, so it must be the end of the process that
        // frees it.
        _exit(0);
    }
    char c = 0;
    // This read blocks until the child has tried for the lock, so the checks that follow cannot
    // run too early.
    ASSERT_EQ(read(toParent[0], &c, 1), 1);
    EXPECT_EQ(c, 'y');
    EXPECT_FALSE(plat::AcquireSingleInstance(n));
    // Through the named mutex the game creates: "already exists".
    HANDLE m = CreateMutex(nullptr, FALSE, n);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_ALREADY_EXISTS);
    CloseHandle(m);
    (void)!write(toChild[1], &c, 1);
    // The wait has to come before the next attempt, since the lock is free only once the child is
    // gone.
    waitpid(pid, nullptr, 0);
    EXPECT_TRUE(plat::AcquireSingleInstance(n));
    plat::ReleaseSingleInstance(n);

    // With the name free again, creating the mutex takes the lock itself, which the child's
    // refusal two lines down confirms.
    m = CreateMutex(nullptr, FALSE, n);
    EXPECT_EQ(GetLastError(), 0u);
    EXPECT_EQ(InChild([n] { return plat::AcquireSingleInstance(n) ? 1 : 0; }), 0);
    CloseHandle(m);  // the last handle of the named mutex lets go of the lock
    EXPECT_EQ(InChild([n] { return plat::AcquireSingleInstance(n) ? 1 : 0; }), 1);

    for (int fd : {toParent[0], toParent[1], toChild[0], toChild[1]}) close(fd);
    // The switch outlives the test, and the next test expects to find it off.
    plat::SetSingleInstanceCheck(false);
}

TEST(SingleInstance, OffForTestsByDefaultAndWhenSwitchedOff) {
    LockFolder folder;
    EXPECT_FALSE(plat::SingleInstanceCheck());
    std::string name = "KelTestOff-" + std::to_string(getpid());
    plat::SetSingleInstanceCheck(true);
    ASSERT_TRUE(plat::AcquireSingleInstance(name.c_str()));
    plat::SetSingleInstanceCheck(false);
    const char* n = name.c_str();
    // The parent still holds the lock, yet the child is let through: with the check off, the call
    // succeeds regardless of other holders.
    EXPECT_EQ(InChild([n] { return plat::AcquireSingleInstance(n) ? 1 : 0; }), 1);
    plat::ReleaseSingleInstance(n);
}

// A program the game starts while it holds the lock (SDL's message-box helper) must not
// hold it too: when the game goes, the next start must find it free.
TEST(SingleInstance, AProgramStartedByTheHolderDoesNotKeepTheLock) {
    LockFolder folder;
    plat::SetSingleInstanceCheck(true);
    std::string name = "KelTestExec-" + std::to_string(getpid());
    const char* n = name.c_str();
    ASSERT_TRUE(plat::AcquireSingleInstance(n));
    pid_t helper = 0;
    // Writable arrays are used because posix_spawnp takes its arguments as pointers to non-const
    // char.
    char arg0[] = "sleep";
    char arg1[] = "30";
    char* argv[] = {arg0, arg1, nullptr};
    // The helper is started while the lock is held and sleeps for 30 seconds, so it is still alive
    // when the lock is tried again below.
    ASSERT_EQ(posix_spawnp(&helper, "sleep", nullptr, nullptr, argv, environ), 0);
    plat::ReleaseSingleInstance(n);
    EXPECT_EQ(InChild([n] { return plat::AcquireSingleInstance(n) ? 1 : 0; }), 1);
    // The helper is killed and then waited for, so the test neither lasts 30 seconds nor leaves a
    // dead process behind.
    kill(helper, SIGKILL);
    waitpid(helper, nullptr, 0);
    plat::SetSingleInstanceCheck(false);
}

// Without a runtime folder the lock lies in the shared /tmp under the user's own id.
TEST(SingleInstance, TheSharedFolderHoldsOneLockPerUser) {
    LockFolder folder;
    // Done after the folder object has saved the old value, so its destructor can still restore
    // it.
    unsetenv("XDG_RUNTIME_DIR");
    plat::SetSingleInstanceCheck(true);
    std::string name = "KelTestUser-" + std::to_string(getpid());
    ASSERT_TRUE(plat::AcquireSingleInstance(name.c_str()));
    const std::filesystem::path mine = "/tmp/kelvarin-" + std::to_string(getuid()) + "-" + name + ".lock";
    EXPECT_TRUE(std::filesystem::exists(mine));
    plat::ReleaseSingleInstance(name.c_str());
    // This file lies outside the scratch folder, so the test has to remove it itself.
    std::filesystem::remove(mine);
    plat::SetSingleInstanceCheck(false);
}

}  // namespace
