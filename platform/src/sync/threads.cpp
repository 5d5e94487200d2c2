// Threads, events, mutexes and the waits on them, in the Windows manner: a HANDLE names
// one reference to a kernel object; the object lives while any handle or running thread
// holds it. All state changes happen under the kernel lock (sync/kernel.h), which lets
// WaitForMultipleObjects and timed waits on the fake clock be one condition wait.
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/single_instance.h"
#include "platform/win.h"
#include "sync/kernel.h"

namespace {

std::atomic<DWORD> g_nextThreadId{1};
thread_local DWORD t_threadId = 0;
thread_local DWORD t_lastError = 0;

struct KObject {
    enum class Kind { Event, Mutex, Thread };
    explicit KObject(Kind k) : kind(k) {}
    virtual ~KObject() = default;
    const Kind kind;
    std::string name;
};

struct Event : KObject {
    Event(bool manual, bool initial) : KObject(Kind::Event), manualReset(manual), signalled(initial) {}
    bool manualReset;
    bool signalled;
};

struct Mutex : KObject {
    Mutex() : KObject(Kind::Mutex) {}
    ~Mutex() override {
        if (!name.empty()) plat::ReleaseSingleInstance(name.c_str());
    }
    DWORD owner = 0;
    unsigned count = 0;
};

struct Thread : KObject {
    Thread() : KObject(Kind::Thread) {}
    bool finished = false;
    DWORD exitCode = 0;
    std::thread thread;
    ~Thread() override {
        if (thread.joinable()) thread.detach();
    }
};

// Handle -> object. A handle is the address of its own slot, so two handles of one named
// object differ and each is closed once. Never destroyed: static objects of the game close
// their handles while the statics are destroyed at the program's end.
struct Slot {
    std::shared_ptr<KObject> obj;
};
std::set<Slot*>& Handles() {
    static auto* s = new std::set<Slot*>;
    return *s;
}
std::map<std::string, std::weak_ptr<KObject>>& Named() {
    static auto* m = new std::map<std::string, std::weak_ptr<KObject>>;
    return *m;
}

// Kernel lock held.
HANDLE NewHandle(std::shared_ptr<KObject> obj) {
    Slot* s = new Slot{std::move(obj)};
    Handles().insert(s);
    return s;
}

// Kernel lock held.
KObject* Lookup(HANDLE h) {
    Slot* s = static_cast<Slot*>(h);
    if (!h || !Handles().count(s)) return nullptr;
    return s->obj.get();
}

DWORD Me() {
    if (t_threadId == 0) t_threadId = g_nextThreadId.fetch_add(1);
    return t_threadId;
}

// Kernel lock held.
bool IsSignalled(KObject* o) {
    switch (o->kind) {
        case KObject::Kind::Event: return static_cast<Event*>(o)->signalled;
        case KObject::Kind::Mutex: {
            auto* m = static_cast<Mutex*>(o);
            return m->count == 0 || m->owner == Me();
        }
        case KObject::Kind::Thread: return static_cast<Thread*>(o)->finished;
    }
    return false;
}

// Kernel lock held: the side effect of a satisfied wait.
void Acquire(KObject* o) {
    if (o->kind == KObject::Kind::Event) {
        auto* e = static_cast<Event*>(o);
        if (!e->manualReset) e->signalled = false;
    } else if (o->kind == KObject::Kind::Mutex) {
        auto* m = static_cast<Mutex*>(o);
        m->owner = Me();
        ++m->count;
    }
}

// Kernel lock held. A named object of that name and kind, or null (and an error code
// when the name is taken by another kind).
std::shared_ptr<KObject> FindNamed(LPCSTR name) {
    if (!name || !*name) return nullptr;
    auto it = Named().find(name);
    if (it == Named().end()) return nullptr;
    return it->second.lock();
}

}  // namespace

DWORD GetCurrentThreadId() { return Me(); }
DWORD GetLastError() { return t_lastError; }
void SetLastError(DWORD err) { t_lastError = err; }

HANDLE CreateThread(void*, size_t, LPTHREAD_START_ROUTINE start, LPVOID param, DWORD, LPDWORD threadId) {
    if (!start) return nullptr;
    auto t = std::make_shared<Thread>();
    DWORD id = g_nextThreadId.fetch_add(1);
    if (threadId) *threadId = id;
    std::lock_guard<std::mutex> lk(plat::kernel::Lock());
    HANDLE h = NewHandle(t);
    // The running thread keeps its object alive until it has signalled its end.
    t->thread = std::thread([t, start, param, id]() mutable {
        t_threadId = id;
        DWORD code = start(param);
        std::lock_guard<std::mutex> lk2(plat::kernel::Lock());
        t->finished = true;
        t->exitCode = code;
        plat::kernel::Changed().notify_all();
        t.reset();
    });
    return h;
}

HANDLE CreateEvent(void*, BOOL manualReset, BOOL initialState, LPCSTR name) {
    std::lock_guard<std::mutex> lk(plat::kernel::Lock());
    SetLastError(0);
    if (auto existing = FindNamed(name)) {
        SetLastError(ERROR_ALREADY_EXISTS);
        return NewHandle(existing);
    }
    auto e = std::make_shared<Event>(manualReset != 0, initialState != 0);
    if (name && *name) {
        e->name = name;
        Named()[name] = e;
    }
    return NewHandle(e);
}

BOOL SetEvent(HANDLE h) {
    std::lock_guard<std::mutex> lk(plat::kernel::Lock());
    KObject* o = Lookup(h);
    if (!o || o->kind != KObject::Kind::Event) return FALSE;
    static_cast<Event*>(o)->signalled = true;
    plat::kernel::Changed().notify_all();
    return TRUE;
}

BOOL ResetEvent(HANDLE h) {
    std::lock_guard<std::mutex> lk(plat::kernel::Lock());
    KObject* o = Lookup(h);
    if (!o || o->kind != KObject::Kind::Event) return FALSE;
    static_cast<Event*>(o)->signalled = false;
    return TRUE;
}

HANDLE CreateMutex(void*, BOOL initialOwner, LPCSTR name) {
    std::unique_lock<std::mutex> lk(plat::kernel::Lock());
    SetLastError(0);
    if (auto existing = FindNamed(name)) {
        SetLastError(ERROR_ALREADY_EXISTS);
        return NewHandle(existing);
    }
    auto m = std::make_shared<Mutex>();
    if (name && *name) {
        // A named mutex stands for the whole machine: another process holding the same
        // name means "already exists", as on Windows.
        if (!plat::AcquireSingleInstance(name)) SetLastError(ERROR_ALREADY_EXISTS);
        else m->name = name;
        Named()[name] = m;
    }
    if (initialOwner && GetLastError() == 0) {
        m->owner = Me();
        m->count = 1;
    }
    return NewHandle(m);
}

BOOL ReleaseMutex(HANDLE h) {
    std::lock_guard<std::mutex> lk(plat::kernel::Lock());
    KObject* o = Lookup(h);
    if (!o || o->kind != KObject::Kind::Mutex) return FALSE;
    auto* m = static_cast<Mutex*>(o);
    if (m->count == 0 || m->owner != Me()) return FALSE;
    if (--m->count == 0) {
        m->owner = 0;
        plat::kernel::Changed().notify_all();
    }
    return TRUE;
}

DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD ms) {
    if (count == 0 || !handles) return WAIT_FAILED;
    std::unique_lock<std::mutex> lk(plat::kernel::Lock());
    std::vector<std::shared_ptr<KObject>> objs;
    for (DWORD i = 0; i < count; ++i) {
        if (!Lookup(handles[i])) return WAIT_FAILED;
        objs.push_back(static_cast<Slot*>(handles[i])->obj);
    }
    uint64_t deadline = ms == INFINITE ? plat::kernel::kNoDeadline : plat::kernel::ClockNow() + ms;
    DWORD which = 0;
    auto ready = [&] {
        if (waitAll) {
            for (auto& o : objs)
                if (!IsSignalled(o.get())) return false;
            return true;
        }
        for (DWORD i = 0; i < count; ++i)
            if (IsSignalled(objs[i].get())) {
                which = i;
                return true;
            }
        return false;
    };
    if (!plat::kernel::WaitUntil(lk, deadline, ready)) return WAIT_TIMEOUT;
    if (waitAll) {
        for (auto& o : objs) Acquire(o.get());
        return WAIT_OBJECT_0;
    }
    Acquire(objs[which].get());
    return WAIT_OBJECT_0 + which;
}

DWORD WaitForSingleObject(HANDLE h, DWORD ms) { return WaitForMultipleObjects(1, &h, FALSE, ms); }

BOOL CloseHandle(HANDLE h) {
    std::shared_ptr<KObject> last;  // destroyed after the lock is released
    std::lock_guard<std::mutex> lk(plat::kernel::Lock());
    Slot* s = static_cast<Slot*>(h);
    if (!h || !Handles().erase(s)) return FALSE;
    last = std::move(s->obj);
    delete s;
    if (last.use_count() == 1 && !last->name.empty()) Named().erase(last->name);
    if (last.use_count() == 1 && last->kind == KObject::Kind::Thread) {
        auto* t = static_cast<Thread*>(last.get());
        if (t->finished && t->thread.joinable()) t->thread.join();
    }
    return TRUE;
}

// ---------------------------------------------------------------- critical sections
void InitializeCriticalSection(LPCRITICAL_SECTION cs) {
    if (cs) cs->impl = new std::recursive_mutex;
}

void DeleteCriticalSection(LPCRITICAL_SECTION cs) {
    if (!cs || !cs->impl) return;
    delete static_cast<std::recursive_mutex*>(cs->impl);
    cs->impl = nullptr;
}

void EnterCriticalSection(LPCRITICAL_SECTION cs) { static_cast<std::recursive_mutex*>(cs->impl)->lock(); }
void LeaveCriticalSection(LPCRITICAL_SECTION cs) { static_cast<std::recursive_mutex*>(cs->impl)->unlock(); }
