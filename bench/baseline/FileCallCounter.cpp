// Counts the calls that ask the file system for a path (stat in its forms, access, open,
// opendir) and the entries read from folders, made anywhere in the process: the executable's
// definitions come before the C library's, for Qt's calls too. Each forwards to the C library.
// Kept apart from the C library's headers, whose declarations (and fortified inline forms of
// open) would clash with these definitions.

#include "baseline/FileCallCounter.h"

#include <dlfcn.h>

#include <cstdarg>

namespace qst::bench {

std::atomic<long long> FileCallCounter::paths { 0 };
std::atomic<long long> FileCallCounter::folderEntries { 0 };

} // namespace qst::bench

namespace {

template <typename Function> Function libraryFunction(const char* name)
{
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

void countPath()
{
    qst::bench::FileCallCounter::paths.fetch_add(1, std::memory_order_relaxed);
}

// Linux's flags of open() that come with a mode.
constexpr int kCreate = 0100;
constexpr int kTemporaryFile = 020000000;

} // namespace

struct stat;
struct stat64;
struct statx;
struct __dirstream;
struct dirent;
struct dirent64;

extern "C" {

int stat(const char* path, struct stat* buffer)
{
    static const auto real = libraryFunction<int (*)(const char*, struct stat*)>("stat");
    countPath();
    return real(path, buffer);
}

int stat64(const char* path, struct stat64* buffer)
{
    static const auto real = libraryFunction<int (*)(const char*, struct stat64*)>("stat64");
    countPath();
    return real(path, buffer);
}

int lstat(const char* path, struct stat* buffer)
{
    static const auto real = libraryFunction<int (*)(const char*, struct stat*)>("lstat");
    countPath();
    return real(path, buffer);
}

int lstat64(const char* path, struct stat64* buffer)
{
    static const auto real = libraryFunction<int (*)(const char*, struct stat64*)>("lstat64");
    countPath();
    return real(path, buffer);
}

int statx(int directory, const char* path, int flags, unsigned int mask, struct statx* buffer)
{
    static const auto real = libraryFunction<int (*)(int, const char*, int, unsigned int, struct statx*)>("statx");
    countPath();
    return real(directory, path, flags, mask, buffer);
}

int access(const char* path, int mode)
{
    static const auto real = libraryFunction<int (*)(const char*, int)>("access");
    countPath();
    return real(path, mode);
}

int open(const char* path, int flags, ...)
{
    static const auto real = libraryFunction<int (*)(const char*, int, ...)>("open");
    unsigned int mode = 0;
    if ((flags & kCreate) != 0 || (flags & kTemporaryFile) == kTemporaryFile) {
        va_list arguments;
        va_start(arguments, flags);
        mode = va_arg(arguments, unsigned int);
        va_end(arguments);
    }
    countPath();
    return real(path, flags, mode);
}

int open64(const char* path, int flags, ...)
{
    static const auto real = libraryFunction<int (*)(const char*, int, ...)>("open64");
    unsigned int mode = 0;
    if ((flags & kCreate) != 0 || (flags & kTemporaryFile) == kTemporaryFile) {
        va_list arguments;
        va_start(arguments, flags);
        mode = va_arg(arguments, unsigned int);
        va_end(arguments);
    }
    countPath();
    return real(path, flags, mode);
}

__dirstream* opendir(const char* path)
{
    static const auto real = libraryFunction<__dirstream* (*)(const char*)>("opendir");
    countPath();
    return real(path);
}

dirent* readdir(__dirstream* directory)
{
    static const auto real = libraryFunction<dirent* (*)(__dirstream*)>("readdir");
    dirent* entry = real(directory);
    if (entry) {
        qst::bench::FileCallCounter::folderEntries.fetch_add(1, std::memory_order_relaxed);
    }
    return entry;
}

dirent64* readdir64(__dirstream* directory)
{
    static const auto real = libraryFunction<dirent64* (*)(__dirstream*)>("readdir64");
    dirent64* entry = real(directory);
    if (entry) {
        qst::bench::FileCallCounter::folderEntries.fetch_add(1, std::memory_order_relaxed);
    }
    return entry;
}

} // extern "C"
