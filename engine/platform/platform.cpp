#include "platform.h"

#include "codepage.h"
#include "whole_file.h"

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace tarnwell {
namespace {

// File names cross to the system as UTF-8 whatever the locale: that is how
// the wide paths are meant to be read back.
bool toSystemPath(const tw_wchar_t *path, std::string &out)
{
    const int needed = wideToMultiByte(CP_UTF8, path, -1, nullptr, 0);
    if (needed <= 0)
        return false;
    out.resize(needed);
    if (wideToMultiByte(CP_UTF8, path, -1, out.data(), needed) != needed)
        return false;
    out.pop_back();
    return true;
}

std::size_t wideLength(const tw_wchar_t *s)
{
    std::size_t n = 0;
    while (s[n])
        ++n;
    return n;
}

bool fromSystemPath(const std::string &path, tw_wchar_t (&out)[kMaxPath])
{
    return multiByteToWide(CP_UTF8, path.c_str(), -1, out, kMaxPath) > 0;
}

// Looks in `directory` for a regular file named `name` but for case; the
// smallest such name when several differ only in case, so the choice is
// repeatable. A directory of such a name must not hide the file.
bool findIgnoringCase(const std::string &directory, const std::string &name, std::string &found)
{
    std::unique_ptr<DIR, int (*)(DIR *)> dir(opendir(directory.c_str()), closedir);
    if (!dir)
        return false;
    bool any = false;
    while (const dirent *entry = readdir(dir.get())) {
        struct stat st;
        if (strcasecmp(entry->d_name, name.c_str()) == 0 && (!any || found > entry->d_name) &&
            fstatat(dirfd(dir.get()), entry->d_name, &st, 0) == 0 && S_ISREG(st.st_mode)) {
            found = entry->d_name;
            any = true;
        }
    }
    return any;
}

bool stampOf(FILE *file, FileStamp &stamp)
{
    struct stat st;
    if (fstat(fileno(file), &st) != 0)
        return false;
    constexpr uint64_t kNano = 1000000000;
    stamp = {static_cast<uint64_t>(st.st_size),
             static_cast<uint64_t>(st.st_mtim.tv_sec) * kNano + static_cast<uint64_t>(st.st_mtim.tv_nsec),
             static_cast<uint64_t>(st.st_ctim.tv_sec) * kNano + static_cast<uint64_t>(st.st_ctim.tv_nsec)};
    return true;
}

}  // namespace

bool GetModuleDirectory(const void *module, tw_wchar_t (&directory)[kMaxPath])
{
    std::string path;
    if (module) {
        Dl_info info;
        if (!dladdr(module, &info) || !info.dli_fname)
            return false;
        std::unique_ptr<char, void (*)(void *)> resolved(realpath(info.dli_fname, nullptr), std::free);
        if (!resolved)
            return false;
        path = resolved.get();
    } else {
        char buffer[PATH_MAX];
        const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer);
        if (n <= 0 || n == sizeof buffer)
            return false;
        path.assign(buffer, n);
    }
    const std::size_t slash = path.rfind('/');
    path.erase(slash == std::string::npos ? 0 : (slash == 0 ? 1 : slash));
    return fromSystemPath(path, directory);
}

bool PathCombineW(tw_wchar_t (&out)[kMaxPath], const tw_wchar_t *directory, const tw_wchar_t *name)
{
    const std::size_t dirLength = wideLength(directory);
    const bool needsSlash = dirLength > 0 && directory[dirLength - 1] != u'/';
    const std::size_t nameLength = wideLength(name);
    if (dirLength + needsSlash + nameLength + 1 > kMaxPath)
        return false;
    std::copy(directory, directory + dirLength, out);
    if (needsSlash)
        out[dirLength] = u'/';
    std::copy(name, name + nameLength + 1, out + dirLength + needsSlash);

    std::string exact, dir, fileName, found;
    struct stat st;
    if (!toSystemPath(out, exact) || stat(exact.c_str(), &st) == 0 || !toSystemPath(directory, dir) ||
        !toSystemPath(name, fileName) || !findIgnoringCase(dir.empty() ? "." : dir, fileName, found))
        return true;  // the exact name stands, found or not
    const std::string matched = dir + (needsSlash ? "/" : "") + found;
    tw_wchar_t converted[kMaxPath];
    if (!fromSystemPath(matched, converted))
        return true;
    std::copy(converted, converted + kMaxPath, out);
    return true;
}

FileRead ReadWholeFile(const tw_wchar_t *path, std::size_t padding, ImageBytes &content)
{
    std::string systemPath;
    if (!toSystemPath(path, systemPath))
        return FileRead::kFailed;
    // Opened without waiting and read only when it is a regular file: a FIFO
    // or a device under a database's name would hold the reload until someone
    // writes to it, or forever.
    const int fd = open(systemPath.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return FileRead::kFailed;
    struct stat st;
    const int flags = fcntl(fd, F_GETFL);
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        close(fd);
        return FileRead::kFailed;
    }
    std::unique_ptr<FILE, int (*)(FILE *)> file(fdopen(fd, "rb"), std::fclose);
    if (!file) {
        close(fd);
        return FileRead::kFailed;
    }
    return ReadWholeOpenFile(file.get(), padding, stampOf, content);
}

}  // namespace tarnwell
