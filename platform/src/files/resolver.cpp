// The path resolver. Directory listings are cached by absolute directory path and checked
// against the directory's change time on every use; a name the cached listing lacks makes
// one fresh read, because a file created within the same clock tick leaves the change
// time as it was, unless the listing was read well after that change time: then any later
// change would have moved it.
#include <dirent.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <vector>

#include "files_internal.h"
#include "platform/files.h"
#include "platform/files_test.h"
#include "platform/win.h"

namespace plat {

namespace {

struct Listing {
    struct timespec mtime{};
    struct timespec readAt{};  // the system time of the read
    ino_t ino = 0;
    std::vector<std::string> names;  // sorted, so the first case-insensitive match is stable
};

std::mutex g_cacheLock;
// Reached through a function so that static objects of the game may open files before
// this file's own statics are built.
std::map<std::string, Listing>& Cache() {
    static std::map<std::string, Listing> cache;
    return cache;
}

bool SameFolded(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z') x += 32;
        if (y >= 'A' && y <= 'Z') y += 32;
        if (x != y) return false;
    }
    return true;
}

bool ReadListing(const std::string& dir, const struct stat& st, Listing* out) {
    DIR* d = opendir(dir.c_str());
    if (!d) return false;
    out->names.clear();
    while (struct dirent* e = readdir(d)) {
        if (e->d_name[0] == '.' && (e->d_name[1] == 0 || (e->d_name[1] == '.' && e->d_name[2] == 0))) continue;
        out->names.emplace_back(e->d_name);
    }
    closedir(d);
    std::sort(out->names.begin(), out->names.end());
    out->mtime = st.st_mtim;
    out->ino = st.st_ino;
    clock_gettime(CLOCK_REALTIME, &out->readAt);
    return true;
}

// Whether the listing was read more than a second after the folder last changed: change
// times move in ticks of the system clock, so a change since the read would show.
bool ReadWellAfterChange(const Listing& l) { return l.readAt.tv_sec - l.mtime.tv_sec > 1; }

const std::string* FindIn(const Listing& l, const std::string& name) {
    if (std::binary_search(l.names.begin(), l.names.end(), name)) return &name;
    for (const auto& n : l.names)
        if (SameFolded(n, name)) return &n;
    return nullptr;
}

// The name under which `name` exists in the directory `absDir`, or `name` itself.
std::string MatchComponent(const std::string& absDir, const std::string& name) {
    struct stat st;
    if (stat(absDir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return name;
    std::lock_guard<std::mutex> lk(g_cacheLock);
    auto it = Cache().find(absDir);
    bool fresh = false;
    if (it == Cache().end() || it->second.ino != st.st_ino || it->second.mtime.tv_sec != st.st_mtim.tv_sec ||
        it->second.mtime.tv_nsec != st.st_mtim.tv_nsec) {
        Listing l;
        if (!ReadListing(absDir, st, &l)) return name;
        it = Cache().insert_or_assign(absDir, std::move(l)).first;
        fresh = true;
    }
    if (const std::string* found = FindIn(it->second, name)) return *found;
    if (!fresh && !ReadWellAfterChange(it->second) && ReadListing(absDir, st, &it->second)) {
        if (const std::string* found = FindIn(it->second, name)) return *found;
    }
    return name;
}

std::string CurrentDir() {
    char buf[4096];
    if (!getcwd(buf, sizeof buf)) return ".";
    return buf;
}

// A game path cut at '\' and '/' (never inside a GBK character), each part in UTF-8.
std::vector<std::string> SplitGamePath(const char* path, bool* absolute) {
    std::vector<std::string> parts;
    *absolute = path && (path[0] == '/' || path[0] == '\\');
    if (!path) return parts;
    std::string cur;
    for (const char* p = path; *p; ++p) {
        unsigned char c = static_cast<unsigned char>(*p);
        // A GBK lead byte takes the next byte with it: trail bytes include '\' (0x5C).
        if (c >= 0x81 && c <= 0xFE && p[1]) {
            cur.push_back(*p);
            cur.push_back(*++p);
            continue;
        }
        if (c == '\\' || c == '/') {
            if (!cur.empty()) parts.push_back(GbkToUtf8(cur.c_str(), cur.size()));
            cur.clear();
            continue;
        }
        cur.push_back(*p);
    }
    if (!cur.empty()) parts.push_back(GbkToUtf8(cur.c_str(), cur.size()));
    return parts;
}

// The path a test watches (lower case, slashes, no "./"), and how often it was resolved.
std::mutex g_watchLock;
std::string g_watched;
std::atomic<bool> g_watching{false};
std::atomic<long> g_watchedResolves{0};
std::atomic<bool> g_noting{false};
std::set<std::string> g_noted;

// Lower case with slashes and without "." components, for comparing relative paths.
std::string Comparable(const std::string& path) {
    std::string out, part;
    auto flush = [&] {
        if (!part.empty() && part != ".") {
            if (!out.empty()) out += '/';
            out += part;
        }
        part.clear();
    };
    for (char c : path) {
        if (c == '/' || c == '\\') {
            flush();
            continue;
        }
        part.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
    }
    flush();
    return out;
}

void CountIfWatched(const std::string& hostPath) {
    if (!g_watching.load(std::memory_order_relaxed) && !g_noting.load(std::memory_order_relaxed)) return;
    const std::string resolved = Comparable(hostPath);
    std::lock_guard<std::mutex> lk(g_watchLock);
    if (!g_watched.empty() && resolved == g_watched) g_watchedResolves.fetch_add(1);
    if (g_noting.load()) g_noted.insert(resolved);
}

}  // namespace

namespace test {

void WatchPath(const std::string& path) {
    std::lock_guard<std::mutex> lk(g_watchLock);
    g_watched = Comparable(path);
    g_watchedResolves.store(0);
    g_watching.store(!g_watched.empty());
}

long WatchedPathResolves() { return g_watchedResolves.load(); }

void NotePaths(bool on) {
    std::lock_guard<std::mutex> lk(g_watchLock);
    g_noted.clear();
    g_noting.store(on);
}

std::vector<std::string> TakeNotedPaths() {
    std::lock_guard<std::mutex> lk(g_watchLock);
    std::vector<std::string> out(g_noted.begin(), g_noted.end());
    g_noted.clear();
    return out;
}

}  // namespace test

std::string ResolvePath(const char* gamePath) {
    bool absolute;
    std::vector<std::string> parts = SplitGamePath(gamePath, &absolute);
    std::string base = absolute ? "" : CurrentDir();  // where listings are read
    std::string out = absolute ? "/" : "";            // what the caller gets
    for (size_t i = 0; i < parts.size(); ++i) {
        std::string name = parts[i];
        if (name != "." && name != "..") name = MatchComponent(base.empty() ? "/" : base, name);
        base += "/" + name;
        if (!out.empty() && out.back() != '/') out += '/';
        out += name;
    }
    if (out.empty()) return std::string(1, '.');
    CountIfWatched(out);
    return out;
}

FILE* OpenFile(const char* gamePath, const char* mode) {
    if (!gamePath || !mode) return nullptr;
    std::string m;
    for (const char* p = mode; *p; ++p)
        if (*p != 't') m.push_back(*p);
    std::string host = ResolvePath(gamePath);
    // Only plain files: a folder is no file, and a pipe or a device (a name taken from a
    // data file may point anywhere) would block the open or the reads.
    struct stat st;
    if (stat(host.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) return nullptr;
    if (std::strpbrk(m.c_str(), "wa+") != nullptr && ChangeRefused()) {
        errno = EIO;
        return nullptr;
    }
    return WrapForFaults(fopen(host.c_str(), m.c_str()), gamePath, m.c_str());
}

bool ReplaceFile(const char* gamePath, const std::function<bool(FILE*)>& write) {
    if (!gamePath || !*gamePath) return false;
    const std::string temp = std::string(gamePath) + ".new";
    FILE* fp = OpenFile(temp.c_str(), "wb");
    if (!fp) return false;
    bool ok = write(fp);
    ok = SyncFile(fp) && ok;
    ok = CloseFile(fp) && ok;
    const std::string tempPath = ResolvePath(temp.c_str());
    if (ok) ok = MoveFileEx(temp.c_str(), gamePath, MOVEFILE_REPLACE_EXISTING) != FALSE;
    if (!ok) remove(tempPath.c_str());
    FlushPathCache();
    return ok;
}

bool FileExists(const char* gamePath) {
    if (!gamePath || !*gamePath) return false;
    struct stat st;
    return stat(ResolvePath(gamePath).c_str(), &st) == 0;
}

void FlushPathCache() {
    std::lock_guard<std::mutex> lk(g_cacheLock);
    Cache().clear();
}

}  // namespace plat
