// The file operations of the Windows API over the path resolver. Read-only is the
// absence of the owner's write bit and is enforced here (not left to the kernel, which
// lets root write anything), so deleting or overwriting a read-only file fails as on
// Windows.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "files_internal.h"
#include "platform/files.h"
#include "platform/win.h"

namespace {

// Carries out Windows file calls with POSIX ones: names go through ResolvePath, failures become
// Windows error codes, and Fail stores the code and returns false so that a failing branch is a
// single return. Delete, copy, move and attribute calls look at the files with stat first and ask
// ChangeRefused only just before the change, so a call turned down by those checks does not use up
// a test's count. Copying goes through CopyContents, which builds the new file under a temporary
// name.
bool Fail(DWORD err) {
    SetLastError(err);
    return false;
}

// Reads errno, so it must run before any other call that could overwrite it. Errors without a
// case, such as a full disk, come out as access denied.
DWORD ErrnoToError() {
    switch (errno) {
        case ENOENT: return ERROR_FILE_NOT_FOUND;
        case ENOTDIR: return ERROR_PATH_NOT_FOUND;
        case EEXIST: return ERROR_ALREADY_EXISTS;
        case EACCES:
        case EPERM:
        case EISDIR:
        case EROFS: return ERROR_ACCESS_DENIED;
        default: return ERROR_ACCESS_DENIED;
    }
}

// Looks at the owner's bit alone, whoever is running the program.
bool ReadOnly(const struct stat& st) { return (st.st_mode & S_IWUSR) == 0; }

// Copies into a new file beside the target and renames it into place, so a failed copy
// leaves the old target whole.
bool CopyContents(const std::string& from, const std::string& to, mode_t mode) {
    int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return Fail(ErrnoToError());
    // The temporary name lies in the target's own folder, which keeps the final rename within one
    // file system. mkstemp replaces the X's in tmp, so tmp then holds the real name.
    std::string tmp = to + ".copy-XXXXXX";
    int out = mkstemp(tmp.data());
    if (out < 0) {
        // Taken before close, which may change errno.
        DWORD e = ErrnoToError();
        close(in);
        return Fail(e);
    }
    DWORD err = 0;
    char buf[65536];
    for (;;) {
        ssize_t n = read(in, buf, sizeof buf);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            err = ErrnoToError();
            break;
        }
        for (ssize_t done = 0; done < n && !err;) {
            ssize_t w = write(out, buf + done, static_cast<size_t>(n - done));
            if (w < 0 && errno == EINTR) continue;
            // A write may take only part of the block, so the loop goes on from done. Zero counts
            // as failure too, or the loop could spin without progress.
            if (w <= 0) err = ERROR_ACCESS_DENIED;
            else done += w;
        }
        if (err) break;
    }
    close(in);
    // mkstemp makes the file with owner-only access, so the source's mode is set before the rename
    // and the target never appears with the wrong one. A read-only source thus gives a read-only
    // copy.
    if (!err && fchmod(out, mode & 07777) != 0) err = ErrnoToError();
    // Some file systems report a failed write only at close, so its result counts, but it does not
    // replace an earlier error.
    if (close(out) != 0 && !err) err = ErrnoToError();
    if (!err && rename(tmp.c_str(), to.c_str()) != 0) err = ErrnoToError();
    if (err) {
        unlink(tmp.c_str());
        return Fail(err);
    }
    return true;
}

}  // namespace

BOOL DeleteFile(LPCSTR path) {
    if (!path || !*path) return Fail(ERROR_INVALID_PARAMETER);
    std::string host = plat::ResolvePath(path);
    struct stat st;
    if (stat(host.c_str(), &st) != 0) return Fail(ErrnoToError());
    // unlink asks for write access to the folder, not the file, so without this test a read-only
    // file would be deleted.
    if (S_ISDIR(st.st_mode) || ReadOnly(st)) return Fail(ERROR_ACCESS_DENIED);
    if (plat::ChangeRefused()) return Fail(ERROR_ACCESS_DENIED);
    if (unlink(host.c_str()) != 0) return Fail(ErrnoToError());
    return TRUE;
}

BOOL CopyFile(LPCSTR from, LPCSTR to, BOOL failIfExists) {
    if (!from || !to || !*from || !*to) return Fail(ERROR_INVALID_PARAMETER);
    std::string src = plat::ResolvePath(from);
    std::string dst = plat::ResolvePath(to);
    struct stat ss, ds;
    if (stat(src.c_str(), &ss) != 0) return Fail(ErrnoToError());
    if (S_ISDIR(ss.st_mode)) return Fail(ERROR_ACCESS_DENIED);
    if (stat(dst.c_str(), &ds) == 0) {
        // Tested first, so an existing target gives this error even when it is also read-only or a
        // folder.
        if (failIfExists) return Fail(ERROR_FILE_EXISTS);
        if (S_ISDIR(ds.st_mode) || ReadOnly(ds)) return Fail(ERROR_ACCESS_DENIED);
        // The same device and inode mean both names lead to one file: nothing is copied and no
        // change is counted.
        if (ds.st_dev == ss.st_dev && ds.st_ino == ss.st_ino) return TRUE;
    }
    if (plat::ChangeRefused()) return Fail(ERROR_ACCESS_DENIED);
    return CopyContents(src, dst, ss.st_mode) ? TRUE : FALSE;
}

BOOL MoveFile(LPCSTR from, LPCSTR to) {
    if (!from || !to || !*from || !*to) return Fail(ERROR_INVALID_PARAMETER);
    std::string src = plat::ResolvePath(from);
    std::string dst = plat::ResolvePath(to);
    struct stat ss, ds;
    if (stat(src.c_str(), &ss) != 0) return Fail(ErrnoToError());
    // An existing target fails, unless it is the source itself under another letter case.
    if (stat(dst.c_str(), &ds) == 0 && (ds.st_ino != ss.st_ino || ds.st_dev != ss.st_dev))
        return Fail(ERROR_ALREADY_EXISTS);
    // The rename fault is asked first; when it fires, ChangeRefused is not called and the stop's
    // count stays as it was.
    if (plat::RenameFaultFires(from, to) || plat::ChangeRefused()) return Fail(ERROR_ACCESS_DENIED);
    if (rename(src.c_str(), dst.c_str()) != 0) return Fail(ErrnoToError());
    return TRUE;
}

BOOL MoveFileEx(LPCSTR from, LPCSTR to, DWORD flags) {
    // Only the replace flag is looked at; without it an existing target is an error, as in
    // MoveFile.
    if ((flags & MOVEFILE_REPLACE_EXISTING) == 0) return MoveFile(from, to);
    if (!from || !to || !*from || !*to) return Fail(ERROR_INVALID_PARAMETER);
    std::string src = plat::ResolvePath(from);
    std::string dst = plat::ResolvePath(to);
    struct stat ss, ds;
    if (stat(src.c_str(), &ss) != 0) return Fail(ErrnoToError());
    // rename would replace a read-only target without complaint, as it does not look at the
    // target's mode.
    if (stat(dst.c_str(), &ds) == 0 && (S_ISDIR(ds.st_mode) || ReadOnly(ds))) return Fail(ERROR_ACCESS_DENIED);
    if (plat::RenameFaultFires(from, to) || plat::ChangeRefused()) return Fail(ERROR_ACCESS_DENIED);
    if (rename(src.c_str(), dst.c_str()) != 0) return Fail(ErrnoToError());
    // The rename is whole only once the folder's entry is on the disk.
    plat::SyncFolderOf(dst);
    plat::FlushPathCache();
    return TRUE;
}

BOOL CreateDirectory(LPCSTR path, void*) {
    if (!path || !*path) return Fail(ERROR_INVALID_PARAMETER);
    if (plat::ChangeRefused()) return Fail(ERROR_ACCESS_DENIED);
    // ENOENT from mkdir means a parent is missing: making "a/b" without "a" reports the path, not
    // the file, as not found.
    if (mkdir(plat::ResolvePath(path).c_str(), 0777) != 0) return Fail(errno == ENOENT ? ERROR_PATH_NOT_FOUND : ErrnoToError());
    return TRUE;
}

BOOL SetFileAttributes(LPCSTR path, DWORD attributes) {
    if (!path || !*path) return Fail(ERROR_INVALID_PARAMETER);
    std::string host = plat::ResolvePath(path);
    struct stat st;
    if (stat(host.c_str(), &st) != 0) return Fail(ErrnoToError());
    mode_t mode = st.st_mode & 07777;
    // Setting read-only clears all three write bits, but clearing it gives back only the owner's:
    // 0664 becomes 0444, then 0644. Other attribute flags have no effect.
    if (attributes & FILE_ATTRIBUTE_READONLY)
        mode &= ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH);
    else
        mode |= S_IWUSR;
    if (plat::ChangeRefused()) return Fail(ERROR_ACCESS_DENIED);
    if (chmod(host.c_str(), mode) != 0) return Fail(ErrnoToError());
    return TRUE;
}

DWORD GetFileAttributes(LPCSTR path) {
    if (!path || !*path) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_FILE_ATTRIBUTES;
    }
    struct stat st;
    if (stat(plat::ResolvePath(path).c_str(), &st) != 0) {
        SetLastError(ErrnoToError());
        return INVALID_FILE_ATTRIBUTES;
    }
    DWORD a = 0;
    if (S_ISDIR(st.st_mode)) a |= FILE_ATTRIBUTE_DIRECTORY;
    if (ReadOnly(st)) a |= FILE_ATTRIBUTE_READONLY;
    // The normal flag stands alone, returned only when no other flag is set.
    return a ? a : FILE_ATTRIBUTE_NORMAL;
}

DWORD GetCurrentDirectory(DWORD size, LPSTR buffer) {
    char buf[4096];
    if (!getcwd(buf, sizeof buf)) {
        SetLastError(ErrnoToError());
        return 0;
    }
    std::string gbk = plat::Utf8ToGbk(buf);
    // Too small a buffer is left untouched and the result counts the terminator; on success it
    // does not. For an 8-byte path, size 8 returns 9 and size 9 returns 8.
    if (!buffer || size < gbk.size() + 1) return static_cast<DWORD>(gbk.size() + 1);
    std::memcpy(buffer, gbk.c_str(), gbk.size() + 1);
    return static_cast<DWORD>(gbk.size());
}

BOOL SetCurrentDirectory(LPCSTR path) {
    if (!path || !*path) return Fail(ERROR_INVALID_PARAMETER);
    // chdir acts on the whole process, so relative host paths in every thread follow it.
    if (chdir(plat::ResolvePath(path).c_str()) != 0) return Fail(errno == ENOENT ? ERROR_PATH_NOT_FOUND : ErrnoToError());
    return TRUE;
}
