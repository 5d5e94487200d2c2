/*
 * Gives the program a checking memory allocator, assertion and error boxes, and small debug log
 * writers. Each allocation gets a guard on both sides and a record in a list of live blocks.
 * Freeing compares the guards, moves the record to a queue of freed blocks and fills the memory
 * with a pattern, which is compared again before the memory really returns to the heap. One lock
 * covers both lists and their counters, so the helpers working on them expect it to be held.
 * Faults found in memory are reported to the debugger output and the program goes on, but running
 * out of memory ends it.
 */
#include "tools/debugapi.h"

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "platform/files.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
// With AddressSanitizer a kept block is also poisoned, so instrumented code that touches it is
// stopped at the access itself, not just noticed later by the pattern check.
#define KEL_POISON(p, n) ASAN_POISON_MEMORY_REGION((p), (n))
#define KEL_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION((p), (n))
#else
// Evaluating the arguments to void keeps variables passed only here from drawing unused warnings.
#define KEL_POISON(p, n) ((void)(p), (void)(n))
#define KEL_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

// ================================================================ tracked allocator

char MEM_szFile[256] = {};
// -1 means that no call site is known: CopySite then stores an empty name and MEM_MallocAt writes
// a warning.
int MEM_nLine = -1;

namespace {

// The caller's pointer lies this far into the heap block, so 16 also preserves an alignment of up
// to 16 bytes that malloc gave.
constexpr std::size_t kGuardSize = 16;
// Both guards are compared over all 16 bytes; the tails are arbitrary but fixed.
constexpr unsigned char kFrontGuard[kGuardSize] = {'s', 'T', 'A', 'R', 'T', 0xA5, 0x5A, 0xC3,
                                                   0x3C, 0x96, 0x69, 0xF0, 0x0F, 0xE1, 0x1E, 0x77};
constexpr unsigned char kBackGuard[kGuardSize] = {0x00, 'e', 'N', 'D', 0x5A, 0xA5, 0x3C, 0xC3,
                                                  0x69, 0x96, 0x0F, 0xF0, 0x1E, 0xE1, 0x77, 0x88};

// Allocated apart from the block it describes, so running over the end of a block does not run
// straight into the links. A record is in exactly one list: live blocks, linked both ways, or
// freed blocks, which are walked through next.
struct BlockRecord {
    BlockRecord* next;
    BlockRecord* prev;
    unsigned char* ptr;  // the caller's pointer
    DWORD size;
    char file[256];
    int line;
    // 0 while the block is live, 1 once KeepFreed has taken it.
    BYTE freed;
    char freedFile[256];
    int freedLine;
};

// A freed block is not handed back to the heap at once: it is filled with a repeated pattern
// and kept, so a write through a stale pointer shows when it is checked (on leaving the keep
// or in MEM_CheckFreed). The keep holds at most this many bytes; the oldest go first.
constexpr std::size_t kFreedKeepBytes = 4u << 20;
// Written as single characters, so there is no terminating zero and sizeof gives the true period
// of 6.
constexpr unsigned char kFreedFill[] = {'n', 'o', '3', 'e', 'y', 'e'};

// Everything below is constant-initialised, so allocations from static constructors in any
// translation unit find a valid empty list.
constinit std::atomic<int> g_busy{0};
// Live blocks, newest first.
constinit BlockRecord* g_head = nullptr;
constinit DWORD g_liveCount = 0;
// Grows with every allocation and is not reduced by a free, like g_totalSize below; both wrap at
// 2^32.
constinit DWORD g_madeCount = 0;
constinit DWORD g_totalSize = 0;
// Bytes the callers asked for, without guards, whereas g_freedBytes counts whole blocks with both
// guards.
constinit DWORD g_liveSize = 0;
// Freed blocks, oldest first, linked through `next`.
constinit BlockRecord* g_freedHead = nullptr;
constinit BlockRecord* g_freedTail = nullptr;
constinit std::size_t g_freedBytes = 0;

// A spin lock held for the life of the object. It is not recursive: code that holds it and calls a
// MEM_ function that locks would wait for itself forever.
class ListLock {
public:
    ListLock() {
        int expected = 0;
        while (!g_busy.compare_exchange_weak(expected, 1, std::memory_order_acquire)) {
            // A failed exchange stores the value it found in expected; without the reset the next
            // try would swap 1 for 1 and take a lock that someone else holds.
            expected = 0;
            std::this_thread::yield();
        }
    }
    ~ListLock() { g_busy.store(0, std::memory_order_release); }
    ListLock(const ListLock&) = delete;
    ListLock& operator=(const ListLock&) = delete;
};

void DebugPrintf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// Formats into a stack buffer, not through the tracked allocator, so it can be used while the list
// lock is held. Longer text is cut at 4095 characters.
void DebugPrintf(const char* fmt, ...) {
    char text[4096];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(text, sizeof text, fmt, args);
    va_end(args);
    OutputDebugStringA(text);
}

// Reads exactly 16 bytes, so the caller must point at least that far from the end of the block.
void DumpBytes(const unsigned char* bytes) {
    char chars[kGuardSize + 1];
    for (std::size_t i = 0; i < kGuardSize; ++i)
        chars[i] = (bytes[i] >= 0x20 && bytes[i] < 0x7F) ? static_cast<char>(bytes[i]) : '.';
    chars[kGuardSize] = 0;
    OutputDebugStringA(chars);
    OutputDebugStringA("    ");
    for (std::size_t i = 0; i < kGuardSize; ++i) DebugPrintf("%02x ", bytes[i]);
    OutputDebugStringA("\n");
}

// The headline is itself the format string and must take a name, a line and a size, in that order.
void ReportGuard(const char* headline, const BlockRecord& rec, const unsigned char* found,
                 const unsigned char* pattern, const char* file, int line) {
    DebugPrintf(headline, rec.file, rec.line, static_cast<int>(rec.size));
    OutputDebugStringA("       Overwritten with: ");
    DumpBytes(found);
    OutputDebugStringA("       Should be       : ");
    DumpBytes(pattern);
    DebugPrintf("       Error discovered while freeing memory at %s:%d.\n", line == -1 ? "" : file, line);
}

// Does not return, which is why MEM_MallocAt never hands out null.
[[noreturn]] void OutOfMemory(DWORD size) {
    std::fprintf(stderr, "MEM_Malloc: out of memory allocating %u bytes\n", static_cast<unsigned>(size));
    std::abort();
}

// dst must be one of the 256-byte name fields. Longer paths lose their end, and the last byte is
// set because strncpy does not terminate a full copy.
void CopySite(char* dst, const char* file, int line) {
    if (line == -1 || file == nullptr) {
        std::memset(dst, 0, 256);
        return;
    }
    std::strncpy(dst, file, 255);
    dst[255] = 0;
}

// Widened before adding, so that a size near 2^32 does not wrap. A request of 100 bytes takes 132.
std::size_t WholeBlock(const BlockRecord& rec) { return std::size_t{rec.size} + 2 * kGuardSize; }

// The fill repeated over a span that is a whole number of its periods: blocks are filled and
// compared a span at a time (a freed map is half a megabyte).
constexpr std::size_t kFillSpan = 4096 / sizeof kFreedFill * sizeof kFreedFill;
// Holds 4096 / 6 * 6 = 4092 bytes, computed at compile time. As a whole number of periods, it lets
// every span of a block start again at the first pattern byte.
struct FillSpan {
    unsigned char bytes[kFillSpan];
    constexpr FillSpan() : bytes{} {
        for (std::size_t i = 0; i < kFillSpan; ++i) bytes[i] = kFreedFill[i % sizeof kFreedFill];
    }
};
constexpr FillSpan kFill;

void FillFreed(unsigned char* block, std::size_t n) {
    // The last span is cut to what is left: 10000 bytes are filled as 4092, 4092 and 1816.
    for (std::size_t at = 0; at < n; at += kFillSpan) std::memcpy(block + at, kFill.bytes, std::min(kFillSpan, n - at));
}

// The offset of the first byte that differs from the fill, or n.
std::size_t FirstUnlikeFill(const unsigned char* block, std::size_t n) {
    for (std::size_t at = 0; at < n; at += kFillSpan) {
        const std::size_t span = std::min(kFillSpan, n - at);
        if (std::memcmp(block + at, kFill.bytes, span) == 0) continue;
        // Needs no upper bound, because memcmp has just found a difference in this span. Indexing
        // the pattern by the offset in the block works since spans start at multiples of 6.
        for (std::size_t i = at;; ++i)
            if (block[i] != kFreedFill[i % sizeof kFreedFill]) return i;
    }
    return n;
}

// Compares a kept block with the fill and reports the first 16 bytes that differ; then the
// block goes back to the heap. The list lock is held.
void CheckAndDropFreed(BlockRecord* rec) {
    unsigned char* block = rec->ptr - kGuardSize;
    const std::size_t n = WholeBlock(*rec);
    // Must come before the comparison, which would otherwise trip the sanitizer on its own
    // poisoned block.
    KEL_UNPOISON(block, n);
    if (const std::size_t i = FirstUnlikeFill(block, n); i < n) {
        // Dump 16 bytes from the first damaged one, or the last 16 when it sits near the end.
        const std::size_t at = (i + kGuardSize <= n) ? i : n - kGuardSize;
        // For a 100-byte request n is 132. Damage at offset 125 leaves fewer than 16 bytes, so at
        // becomes 116 and the expected bytes start at pattern position 116 % 6 = 2. n is at least
        // 32, so the subtraction cannot go below zero.
        unsigned char expected[kGuardSize];
        for (std::size_t k = 0; k < kGuardSize; ++k) expected[k] = kFreedFill[(at + k) % sizeof kFreedFill];
        DebugPrintf("ERROR! Memory was overwritten after block allocated at %s:%d with size %d was freed!\n",
                    rec->file, rec->line, static_cast<int>(rec->size));
        OutputDebugStringA("       Overwritten with: ");
        DumpBytes(block + at);
        OutputDebugStringA("       Should have been: ");
        DumpBytes(expected);
        DebugPrintf("       Block was first freed at %s:%d.\n", rec->freedFile, rec->freedLine);
    }
    std::free(block);
    g_freedBytes -= n;
    std::free(rec);
}

// The queue must not be empty. The record is unlinked first because CheckAndDropFreed releases it.
void DropOldestFreed() {
    BlockRecord* rec = g_freedHead;
    g_freedHead = rec->next;
    // Without this the next KeepFreed would link its record to one that is already released.
    if (g_freedHead == nullptr) g_freedTail = nullptr;
    CheckAndDropFreed(rec);
}

// The record must already be out of the live list, since its links are overwritten here. The fill
// covers the guards too, so a late write just outside the caller's bytes shows as well.
void KeepFreed(BlockRecord* rec, const char* file, int line) {
    unsigned char* block = rec->ptr - kGuardSize;
    const std::size_t n = WholeBlock(*rec);
    FillFreed(block, n);
    KEL_POISON(block, n);
    rec->freed = 1;
    CopySite(rec->freedFile, file, line);
    rec->freedLine = line;
    rec->next = nullptr;
    rec->prev = g_freedTail;
    if (g_freedTail != nullptr)
        g_freedTail->next = rec;
    else
        g_freedHead = rec;
    g_freedTail = rec;
    // Added before trimming, so a block larger than the whole keep empties the queue and goes back
    // to the heap itself within this call.
    g_freedBytes += n;
    while (g_freedBytes > kFreedKeepBytes && g_freedHead != nullptr) DropOldestFreed();
}

}  // namespace

// Lays out front guard, caller's bytes, back guard: for 100 bytes they start at 0, 16 and 116. The
// caller's bytes are zeroed, and a size of 0 still gives a distinct pointer that has to be freed.
void* MEM_MallocAt(DWORD size, const char* file, int line) {
    ListLock lock;
    auto* block = static_cast<unsigned char*>(std::malloc(std::size_t{size} + 2 * kGuardSize));
    auto* rec = static_cast<BlockRecord*>(std::malloc(sizeof(BlockRecord)));
    if (block == nullptr || rec == nullptr) OutOfMemory(size);
    std::memcpy(block, kFrontGuard, kGuardSize);
    std::memset(block + kGuardSize, 0, size);
    std::memcpy(block + kGuardSize + size, kBackGuard, kGuardSize);

    rec->ptr = block + kGuardSize;
    rec->size = size;
    rec->next = g_head;
    rec->prev = nullptr;
    rec->line = line;
    rec->freed = 0;
    if (line == -1) DebugPrintf("WARNING! Memory was allocated without CHK (%d bytes)!\n", static_cast<int>(size));
    CopySite(rec->file, file, line);

    if (g_head != nullptr) g_head->prev = rec;
    g_head = rec;
    ++g_liveCount;
    ++g_madeCount;
    g_totalSize += size;
    g_liveSize += size;
    return rec->ptr;
}

// Looks the pointer up among the live blocks before touching any memory, so a null, foreign or
// already freed pointer is reported and otherwise ignored. The search is linear from the newest
// block, so freeing old blocks costs more when many are live.
void MEM_FreeAt(void* p, const char* file, int line) {
    ListLock lock;
    BlockRecord* rec = g_head;
    while (rec != nullptr && rec->ptr != p) rec = rec->next;
    if (rec == nullptr) {
        OutputDebugStringA("ERROR! Trying to free something that is not allocated!\n");
        DebugPrintf("       Error discovered while freeing memory at %s:%d.\n",
                    (line == -1 || file == nullptr) ? "" : file, line);
        return;
    }
    unsigned char* block = rec->ptr - kGuardSize;
    // A damaged guard is only reported; the free goes on, and the fill then replaces the damaged
    // bytes.
    if (std::memcmp(block, kFrontGuard, kGuardSize) != 0)
        ReportGuard("ERROR! Memory was overwritten before block allocated at %s:%d with size %d!\n", *rec, block,
                    kFrontGuard, file, line);
    const unsigned char* back = rec->ptr + rec->size;
    if (std::memcmp(back, kBackGuard, kGuardSize) != 0)
        ReportGuard("ERROR! Memory was overwritten after block allocated at %s:%d with size %d!\n", *rec, back,
                    kBackGuard, file, line);

    // Unlinking has to finish before KeepFreed, which reuses both links for the freed queue.
    if (rec->next != nullptr) rec->next->prev = rec->prev;
    if (rec->prev != nullptr)
        rec->prev->next = rec->next;
    else
        g_head = rec->next;
    --g_liveCount;
    g_liveSize -= rec->size;
    KeepFreed(rec, file, line);
}

// Empties the whole keep, comparing each block with the pattern on its way out. Later writes
// through stale pointers to those blocks are no longer noticed.
void MEM_CheckFreed() {
    ListLock lock;
    while (g_freedHead != nullptr) DropOldestFreed();
}

void* MEM_Malloc(DWORD size) { return MEM_MallocAt(size, MEM_szFile, MEM_nLine); }
void MEM_Free(void* p) { MEM_FreeAt(p, MEM_szFile, MEM_nLine); }

// Both numbers are read under one lock, so they belong to the same moment. Either pointer may be
// null.
void MEM_GetLive(DWORD* blocks, DWORD* bytes) {
    ListLock lock;
    if (blocks != nullptr) *blocks = g_liveCount;
    if (bytes != nullptr) *bytes = g_liveSize;
}

DWORD MEM_GetAllocationCount() {
    ListLock lock;
    return g_madeCount;
}

// Walks the live list with the lock held, newest block first. Sizes are those requested, without
// guards.
void MEM_ReportLeaks() {
    ListLock lock;
    const char* bar = "-----------------------------------------------\n";
    OutputDebugStringA(bar);
    OutputDebugStringA("--------------- memory block list -------------------\n");
    OutputDebugStringA(bar);
    unsigned long unfreed = 0;
    for (const BlockRecord* rec = g_head; rec != nullptr; rec = rec->next) {
        if (rec->freed != 0) continue;
        DebugPrintf("UnFreed Block At : %08lX (%ld bytes)  File:%s .Line:%d\n",
                    static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(rec->ptr)),
                    static_cast<long>(rec->size), rec->file, rec->line);
        unfreed += rec->size;
    }
    OutputDebugStringA(bar);
    OutputDebugStringA("------------ Total Unfreed of memory block list ----------\n");
    OutputDebugStringA(bar);
    DebugPrintf("Total Memory Malloc Size : %ld\n", static_cast<long>(g_totalSize));
    DebugPrintf("Total Memory UnFreed Block Size : %ld\n", static_cast<long>(unfreed));
    OutputDebugStringA(bar);
    OutputDebugStringA("--------------- end of memory block list --------------\n");
    OutputDebugStringA(bar);
}

// ---------------------------------------------------------------- class-level allocation

namespace {
// The allocator takes a 32-bit size, and a plain cast would drop the upper bits: 0x100000010 bytes
// would become 16. The limit lies 32, the size of both guards, below 2^32.
DWORD ObjectSize(std::size_t size) {
    if (size > 0xFFFFFFE0u) OutOfMemory(0xFFFFFFFFu);
    return static_cast<DWORD>(size);
}
}  // namespace

// Passes no call site, so each object made this way draws the allocation warning; the form with
// file and line records its place.
void* CMemObject::operator new(std::size_t size) { return MEM_MallocAt(ObjectSize(size), nullptr, -1); }
void* CMemObject::operator new(std::size_t size, const char* file, int line) {
    return MEM_MallocAt(ObjectSize(size), file, line);
}
void* CMemObject::operator new[](std::size_t size) { return MEM_MallocAt(ObjectSize(size), nullptr, -1); }
void* CMemObject::operator new[](std::size_t size, const char* file, int line) {
    return MEM_MallocAt(ObjectSize(size), file, line);
}
void CMemObject::operator delete(void* p) noexcept {
    // Deleting null is allowed in C++, but MEM_FreeAt would report it as not allocated.
    if (p != nullptr) MEM_FreeAt(p, nullptr, -1);
}
// The language calls this form by itself when a constructor throws after the matching new with
// file and line.
void CMemObject::operator delete(void* p, const char* file, int line) noexcept {
    if (p != nullptr) MEM_FreeAt(p, file, line);
}
void CMemObject::operator delete[](void* p) noexcept {
    if (p != nullptr) MEM_FreeAt(p, nullptr, -1);
}
void CMemObject::operator delete[](void* p, const char* file, int line) noexcept {
    if (p != nullptr) MEM_FreeAt(p, file, line);
}

// ================================================================ assertions and error boxes

namespace {
constinit std::atomic<DEBUG_MainWindowFunc> g_mainWindowFunc{nullptr};

HWND MainWindow() {
    // Loaded once, so that the pointer tested is also the one called, even if another thread
    // replaces it in between.
    DEBUG_MainWindowFunc func = g_mainWindowFunc.load();
    return func != nullptr ? func() : nullptr;
}

void ShowIfAny(HWND window, int cmd) {
    if (window != nullptr) ShowWindow(window, cmd);
}

// "Error(<number>)<text>" and, when wanted, "<detail>".
void BuildErrorText(char* out, std::size_t size, unsigned number, const char* text, const char* detail,
                    bool withDetail) {
    // snprintf returns the length it wanted to write, so a result of size or more means the text
    // was cut and there is no room for the detail. Number 605, text "No file" and detail "a.bmp"
    // give "Error(605)No file<a.bmp>".
    int used = std::snprintf(out, size, "Error(%u)%s", number, text != nullptr ? text : "");
    if (withDetail && used >= 0 && static_cast<std::size_t>(used) < size)
        std::snprintf(out + used, size - used, "<%s>", detail);
}
}  // namespace

void DEBUG_SetMainWindowFunc(DEBUG_MainWindowFunc func) { g_mainWindowFunc.store(func); }

// Tests nothing itself: calling it means the check has failed. It can return, after Ignore or
// after Retry under a debugger, so the code behind an assertion must cope with the failed
// condition. The parentheses keep a function-like macro of the same name from expanding here.
void(DEBUG_Assert)(const char* expression, const char* file, int line, const char* extra) {
    HWND mainWindow = MainWindow();
    ShowIfAny(mainWindow, SW_HIDE);

    char text[1024];
    if (extra != nullptr)
        std::snprintf(text, sizeof text, "Assert(%s);\nFile %s, line %d.  %s", expression, file, line, extra);
    else
        std::snprintf(text, sizeof text, "Assert(%s);\nFile %s, line %d.", expression, file, line);
    DEBUG_OutputFileLine(__FILE__, __LINE__);
    OutputDebugStringA(text);

    HWND owner = GetActiveWindow();
    switch (MessageBoxA(owner, text, text, MB_ABORTRETRYIGNORE | MB_ICONHAND)) {
    case IDRETRY:
        // A developer at a debugger stops here and may step on; anyone else asked to end.
        if (IsDebuggerPresent()) {
            DebugBreak();
            break;
        }
        [[fallthrough]];
    case IDABORT:
        // The window closes (the game shuts down) and the program ends here: going on
        // would only bring the next box.
        if (owner != nullptr) SendMessageA(owner, WM_CLOSE, 0, 0);
        ExitProcess(3);
    default:
        ShowIfAny(mainWindow, SW_SHOW);
        break;
    }
}

// Blocks until the box is closed, then shows the window again and returns. An empty detail is left
// out, whereas DEBUG_ErrorQuit prints it as "<>".
void DEBUG_Error(HWND window, unsigned number, const char* text, const char* detail) {
    char built[1024];
    BuildErrorText(built, sizeof built, number, text, detail, detail != nullptr && detail[0] != 0);
    ShowIfAny(window, SW_HIDE);
    MessageBoxA(window, built, "ERROR", MB_OK);
    ShowIfAny(window, SW_SHOW);
}

void DEBUG_ErrorQuit(HWND window, unsigned number, const char* text, const char* detail) {
    char built[1024];
    BuildErrorText(built, sizeof built, number, text, detail, detail != nullptr);
    ShowIfAny(window, SW_HIDE);
    MessageBoxA(window, built, "ERROR", MB_OK);
    // Only posts the quit message and returns; the program ends when its message loop sees it,
    // with -1 as the exit code. The window stays hidden.
    PostQuitMessage(-1);
}

// ================================================================ debugger output and logs

void DEBUG_OutputNumber(int value, const char* text, int radix) {
    if (radix < 2 || radix > 36) radix = 10;
    // Like the C runtime's _itoa: a sign only in decimal, other radixes show the 32-bit pattern.
    char digits[40];
    // Digits come out lowest first, so they are written backwards from the end of the buffer. The
    // longest case, 32 binary digits and the terminator, fits in the 40 bytes.
    char* end = digits + sizeof digits - 1;
    char* p = end;
    *p = 0;
    bool negative = radix == 10 && value < 0;
    // Negating as unsigned also works for the smallest int, -2147483648, whose positive value an
    // int cannot hold. In radix 16, -255 is taken as its bit pattern and prints as ffffff01.
    unsigned v = negative ? 0u - static_cast<unsigned>(value) : static_cast<unsigned>(value);
    // Runs at least once, so that 0 prints as "0".
    do {
        unsigned d = v % static_cast<unsigned>(radix);
        *--p = static_cast<char>(d < 10 ? '0' + d : 'a' + d - 10);
        v /= static_cast<unsigned>(radix);
    } while (v != 0);
    if (negative) *--p = '-';
    DebugPrintf("%s%s", p, text != nullptr ? text : "");
}

void DEBUG_OutputFileLine(const char* file, int line) { DebugPrintf("File<%s>. Line<%d>\n", file, line); }

namespace {
// Opens and closes the file on every call, so each entry is handed over before the program goes
// on. A file that does not open is skipped without notice. The format has to match the arguments,
// so callers pass it as a literal.
template <typename... Args>
void AppendFormatted(const char* path, const char* fmt, Args... args) {
    FILE* fp = plat::OpenFile(path, "at");
    if (fp == nullptr) return;
    std::fprintf(fp, fmt, args...);
    std::fclose(fp);
}

const char* OrEmpty(const char* text) { return text != nullptr ? text : ""; }
}  // namespace

// The text goes through "%s", not in as the format, so a percent sign in it is written as it is.
void DEBUG_AppendText(const char* path, const char* text) { AppendFormatted(path, "%s", OrEmpty(text)); }
void DEBUG_AppendInt(const char* path, int value, const char* text) {
    AppendFormatted(path, "%d%s", value, OrEmpty(text));
}
void DEBUG_AppendFloat(const char* path, float value, const char* text) {
    AppendFormatted(path, "%f%s", static_cast<double>(value), OrEmpty(text));
}
// Writes in exponent form, so very small and very large values keep their digits: 0.00001234 gives
// 1.234000e-05, where DEBUG_AppendFloat's %f would show 0.000012.
void LogDouble(const char* path, double value, const char* text) { AppendFormatted(path, "%e%s", value, OrEmpty(text)); }
