#include "QSTPlatform/ResidentPages.h"

// The C library's loader must hold its lock over the list of loaded objects while it calls a
// dl_iterate_phdr callback, and let the callback walk the list again: glibc's does both.
#if defined(__linux__) && defined(__GLIBC__)

#include "QSTShared/Log.h"

#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstddef>
#include <string_view>
#include <vector>

namespace qst {

namespace {

// Text read whole from a file of /proc into pages of its own rather than the heap: the smaps of an
// application with its libraries run to a megabyte or more, which would stay in the heap once
// freed, and each large block freed raises the allocator's threshold for giving later large blocks
// pages of their own.
class ProcTextPages {
public:
    ProcTextPages() = default;
    ~ProcTextPages()
    {
        if (data_ != nullptr) {
            ::munmap(data_, capacity_);
        }
    }
    ProcTextPages(const ProcTextPages&) = delete;
    ProcTextPages& operator=(const ProcTextPages&) = delete;

    // /proc files report no size: reads until the end, within a bound.
    bool readWhole(const char* path)
    {
        constexpr std::size_t firstCapacity = 256 * 1024;
        constexpr std::size_t limit = 64 * 1024 * 1024;
        constexpr int interruptionsAllowed = 100;
        size_ = 0;
        const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            return false;
        }
        bool complete = false;
        int interruptions = 0;
        while (size_ < limit) {
            if (size_ == capacity_ && !grow(capacity_ == 0 ? firstCapacity : 2 * capacity_)) {
                break;
            }
            const auto count = ::read(fd, static_cast<char*>(data_) + size_, capacity_ - size_);
            if (count == 0) {
                complete = true;
                break;
            }
            if (count < 0) {
                if (errno != EINTR || ++interruptions > interruptionsAllowed) {
                    break;
                }
                continue;
            }
            size_ += static_cast<std::size_t>(count);
        }
        ::close(fd);
        return complete;
    }

    std::string_view text() const { return { static_cast<const char*>(data_), size_ }; }

private:
    bool grow(std::size_t capacity)
    {
        void* grown = data_ != nullptr
            ? ::mremap(data_, capacity_, capacity, MREMAP_MAYMOVE)
            : ::mmap(nullptr, capacity, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (grown == MAP_FAILED) {
            return false;
        }
        data_ = grown;
        capacity_ = capacity;
        return true;
    }

    void* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

// The resident file pages of the process, in KiB, from /proc/self/status ("RssFile:  1234 kB").
std::uint64_t residentFileKiB()
{
    ProcTextPages status;
    if (!status.readWhole("/proc/self/status")) {
        return 0;
    }
    constexpr std::string_view key = "\nRssFile:";
    const auto text = status.text();
    const auto at = text.find(key);
    if (at == std::string_view::npos) {
        return 0;
    }
    auto figure = text.substr(at + key.size());
    figure = figure.substr(std::min(figure.size(), figure.find_first_not_of(" \t")));
    std::uint64_t kib = 0;
    std::from_chars(figure.data(), figure.data() + figure.size(), kib);
    return kib;
}

// A stretch of a loaded object that its program headers load without write access: its code and
// read-only data.
struct LoadedReadOnlySegment {
    std::uintptr_t start = 0;
    std::uintptr_t end = 0;
};

using LoadedReadOnlySegments = std::vector<LoadedReadOnlySegment>;

// Whether the loader writes into the object's code when it relocates it (text relocations): its
// code may then hold pages of its own that the loader is still writing.
bool relocatesItsCode(const dl_phdr_info& info)
{
    for (ElfW(Half) index = 0; index < info.dlpi_phnum; ++index) {
        const auto& header = info.dlpi_phdr[index];
        if (header.p_type != PT_DYNAMIC) {
            continue;
        }
        const auto* entry = reinterpret_cast<const ElfW(Dyn)*>(info.dlpi_addr + header.p_vaddr);
        const std::size_t count = header.p_memsz / sizeof(ElfW(Dyn));
        for (std::size_t at = 0; at < count && entry[at].d_tag != DT_NULL; ++at) {
            if (entry[at].d_tag == DT_TEXTREL
                || (entry[at].d_tag == DT_FLAGS && (entry[at].d_un.d_val & DF_TEXTREL) != 0)) {
                return true;
            }
        }
    }
    return false;
}

int collectReadOnlySegments(dl_phdr_info* info, std::size_t, void* data)
{
    auto& segments = *static_cast<LoadedReadOnlySegments*>(data);
    if (relocatesItsCode(*info)) {
        return 0;
    }
    for (ElfW(Half) index = 0; index < info->dlpi_phnum; ++index) {
        const auto& header = info->dlpi_phdr[index];
        if (header.p_type == PT_LOAD && (header.p_flags & PF_W) == 0 && header.p_memsz > 0) {
            const std::uintptr_t start = info->dlpi_addr + header.p_vaddr;
            segments.push_back({ start, start + header.p_memsz });
        }
    }
    return 0;
}

struct ReleasePass {
    std::uintptr_t pageSize = 4096;
    ProcTextPages smaps;
    bool smapsUnreadable = false;
    int refused = 0;
};

// Runs while the loader holds its lock over the list of loaded objects (as it does for every
// call of a dl_iterate_phdr callback): no library is added or removed, and so none is mapped
// anew or unmapped, until it returns. Only the parts of the chosen mappings that lie in a
// read-only segment of a loaded object are given back: anything else that maps files may unmap
// them and map other memory in their place at any time from another thread.
int releaseWhileTheLoaderWaits(dl_phdr_info*, std::size_t, void* data)
{
    auto& pass = *static_cast<ReleasePass*>(data);
    // The loader's lock is recursive: the list is walked whole again, under the same hold.
    LoadedReadOnlySegments segments;
    ::dl_iterate_phdr(&collectReadOnlySegments, &segments);
    if (!pass.smaps.readWhole("/proc/self/smaps")) {
        pass.smapsUnreadable = true;
        return 1;
    }
    const std::uintptr_t pageMask = ~(pass.pageSize - 1);
    for (const auto& mapping : releasableMappings(pass.smaps.text())) {
        for (const auto& segment : segments) {
            const std::uintptr_t start = std::max(mapping.start, segment.start & pageMask);
            const std::uintptr_t end = std::min(mapping.end, (segment.end + pass.pageSize - 1) & pageMask);
            if (start < end && ::madvise(reinterpret_cast<void*>(start), end - start, MADV_DONTNEED) != 0) {
                ++pass.refused;
            }
        }
    }
    // One call does the work: the remaining objects need not be visited.
    return 1;
}

} // namespace

std::uint64_t releaseCleanFilePages()
{
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    if (pageSize <= 0 || (pageSize & (pageSize - 1)) != 0) {
        return 0;
    }
    const std::uint64_t beforeKiB = residentFileKiB();
    ReleasePass pass;
    pass.pageSize = static_cast<std::uintptr_t>(pageSize);
    ::dl_iterate_phdr(&releaseWhileTheLoaderWaits, &pass);
    if (pass.smapsUnreadable) {
        QST_LOG_WARNING("Could not read /proc/self/smaps: resident library pages kept");
        return 0;
    }
    const std::uint64_t afterKiB = residentFileKiB();
    const std::uint64_t givenBackKiB = beforeKiB > afterKiB ? beforeKiB - afterKiB : 0;
    QST_LOG_DEBUG(
        "Gave back {} KiB of resident program and library pages ({} ranges refused)", givenBackKiB, pass.refused);
    return givenBackKiB * 1024;
}

} // namespace qst

#endif
