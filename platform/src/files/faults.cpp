// Injected file failures. A stream opened for writing under an armed name is a cookie
// stream over the real file, so the C library's buffering, fwrite results and fclose
// result behave as they would on a full disk; fsync reaches the real descriptor.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include "files_internal.h"
#include "platform/files.h"

namespace plat {

namespace {

// Lets tests make file writes, closes and renames fail at a chosen point. The test functions arm
// three records under g_faultLock: a write fault and a rename fault, each used up by its first
// match, and a stop that stays until it is set again or cleared. WrapForFaults turns a matching
// open into a cookie stream whose callbacks pass data to the real file until the fault is due,
// while RenameFaultFires and ChangeRefused are asked before a change is made. The lock is not
// recursive and CookieWrite may take it, so no stream is flushed or closed while it is held.
struct Fault {
    bool armed = false;
    std::string name;
    long byteIndex = 0;
};

std::mutex g_faultLock;
Fault g_writeFault;
Fault g_renameFault;

// While armed, left counts the changes still let through; once stopped is set, left no longer
// matters.
struct Stop {
    bool armed = false;
    long left = 0;
    bool stopped = false;
};
Stop g_stop;

struct Cookie {
    FILE* real;
    long written;
    long failAt;  // -1: only the close fails
};

// The cookie streams and the real descriptor under each, for SyncFile.
std::map<FILE*, int>& Streams() {
    static std::map<FILE*, int> streams;
    return streams;
}

// Folds ASCII letters only, so "save1" is found in "data/SAVE1.DAT"; other bytes must match
// exactly. An empty needle matches nothing.
bool ContainsFolded(const std::string& hay, const std::string& needle) {
    if (needle.empty() || needle.size() > hay.size()) return false;
    for (size_t i = 0; i + needle.size() <= hay.size(); ++i) {
        size_t k = 0;
        for (; k < needle.size(); ++k) {
            unsigned char a = static_cast<unsigned char>(hay[i + k]), b = static_cast<unsigned char>(needle[k]);
            if (a >= 'A' && a <= 'Z') a += 32;
            if (b >= 'A' && b <= 'Z') b += 32;
            if (a != b) break;
        }
        if (k == needle.size()) return true;
    }
    return false;
}

ssize_t CookieWrite(void* c, const char* buf, size_t size) {
    Cookie* ck = static_cast<Cookie*>(c);
    size_t allowed = size;
    // Bytes before failAt still reach the real file: with failAt 10 and 8 written, a write of 5
    // stores 2 and then fails with ENOSPC. A write ending exactly at 10 succeeds, and any later
    // one stores nothing and fails.
    const bool fails = ck->failAt >= 0 && ck->written + static_cast<long>(size) > ck->failAt;
    if (fails) allowed = static_cast<size_t>(ck->failAt - ck->written);
    if (allowed > 0 && std::fwrite(buf, 1, allowed, ck->real) != allowed) {
        errno = EIO;
        return -1;
    }
    ck->written += static_cast<long>(allowed);
    if (fails) {
        {
            std::lock_guard<std::mutex> lk(g_faultLock);
            // With a stop armed, the failed write also ends all later changes, whatever is left in
            // its count.
            if (g_stop.armed) g_stop.stopped = true;
        }
        errno = ENOSPC;
        return -1;
    }
    return static_cast<ssize_t>(size);
}

int CookieClose(void* c) {
    Cookie* ck = static_cast<Cookie*>(c);
    const bool failClose = ck->failAt < 0;
    // The real file is closed even when the close is set to fail, so its descriptor is not leaked
    // and its data stays written.
    const int r = std::fclose(ck->real);
    delete ck;
    if (failClose || r != 0) {
        errno = EIO;
        return -1;
    }
    return 0;
}

}  // namespace

FILE* WrapForFaults(FILE* real, const char* gamePath, const char* mode) {
    if (real == nullptr || std::strpbrk(mode, "wa+") == nullptr) return real;
    long failAt;
    {
        std::lock_guard<std::mutex> lk(g_faultLock);
        if (!g_writeFault.armed || !ContainsFolded(gamePath, g_writeFault.name)) return real;
        // Disarmed at the open, not at the failing byte, so a second open of the same name gets
        // the plain stream.
        g_writeFault.armed = false;
        failAt = g_writeFault.byteIndex;
    }
    // The real stream writes through at once: the cookie stream buffers already.
    std::setvbuf(real, nullptr, _IONBF, 0);
    Cookie* ck = new Cookie{real, 0, failAt};
    cookie_io_functions_t io{};
    io.write = CookieWrite;
    io.close = CookieClose;
    FILE* fp = fopencookie(ck, mode, io);
    if (fp == nullptr) {
        delete ck;
        return real;
    }
    std::lock_guard<std::mutex> lk(g_faultLock);
    // A cookie stream has no descriptor of its own, so the real one is noted here for SyncFile.
    Streams()[fp] = fileno(real);
    return fp;
}

void ForgetWrapped(FILE* fp) {
    std::lock_guard<std::mutex> lk(g_faultLock);
    Streams().erase(fp);
}

bool ChangeRefused() {
    std::lock_guard<std::mutex> lk(g_faultLock);
    if (!g_stop.armed) return false;
    // With left at 2, two changes pass and the third sets stopped; from then on each call is
    // refused.
    if (!g_stop.stopped && g_stop.left > 0) {
        --g_stop.left;
        return false;
    }
    g_stop.stopped = true;
    return true;
}

bool RenameFaultFires(const char* from, const char* to) {
    std::lock_guard<std::mutex> lk(g_faultLock);
    if (!g_renameFault.armed) return false;
    // A rename that names neither file leaves the fault armed for a later one.
    if (!ContainsFolded(from, g_renameFault.name) && !ContainsFolded(to, g_renameFault.name)) return false;
    g_renameFault.armed = false;
    return true;
}

bool SyncFile(FILE* fp) {
    // The flush comes before the lock because it can run CookieWrite, which may take the same
    // lock.
    if (fp == nullptr || std::fflush(fp) != 0) return false;
    int fd = fileno(fp);
    if (fd < 0) {
        std::lock_guard<std::mutex> lk(g_faultLock);
        auto it = Streams().find(fp);
        if (it == Streams().end()) return false;
        fd = it->second;
    }
    return fsync(fd) == 0;
}

bool CloseFile(FILE* fp) {
    if (fp == nullptr) return false;
    // Forgotten before the close: afterwards a new stream may get the same address, and erasing
    // then would drop its entry.
    ForgetWrapped(fp);
    return std::fclose(fp) == 0;
}

void SyncFolderOf(const std::string& hostPath) {
    const size_t slash = hostPath.rfind('/');
    // "a/b.dat" gives "a", "/b.dat" gives "/", and a bare "b.dat" gives the current folder.
    const std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : hostPath.substr(0, slash));
    int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);
    close(fd);
}

namespace test {

void FailWrite(const char* name, long byteIndex) {
    std::lock_guard<std::mutex> lk(g_faultLock);
    g_writeFault = Fault{name != nullptr && *name, name ? name : "", byteIndex};
}

void FailRename(const char* name) {
    std::lock_guard<std::mutex> lk(g_faultLock);
    g_renameFault = Fault{name != nullptr && *name, name ? name : "", 0};
}

void StopFileChangesAfter(long changes) {
    std::lock_guard<std::mutex> lk(g_faultLock);
    // Zero refuses the very first change; a negative count leaves the stop unarmed.
    g_stop = Stop{changes >= 0, changes, false};
}

bool FileChangesStopped() {
    std::lock_guard<std::mutex> lk(g_faultLock);
    return g_stop.stopped;
}

void ClearFileFaults() {
    std::lock_guard<std::mutex> lk(g_faultLock);
    g_writeFault = Fault{};
    g_renameFault = Fault{};
    g_stop = Stop{};
}

bool FileFaultPending() {
    std::lock_guard<std::mutex> lk(g_faultLock);
    return g_writeFault.armed || g_renameFault.armed;
}

}  // namespace test

}  // namespace plat
