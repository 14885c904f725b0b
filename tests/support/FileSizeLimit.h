#pragma once

// Writes that would make a file of this process larger than a bound fail (EFBIG), as writes to a
// full disk fail (ENOSPC), while new files can still be made: for a test without the right to
// mount a small disk of its own (SmallDisk), so that it runs rather than skips. The limit holds for
// the whole process while the object lives; SIGXFSZ is ignored meanwhile, so that the write fails
// rather than the process ending.
//
//   test::FileSizeLimit full(0);  // no file can grow

#include <csignal>

#include <sys/resource.h>

namespace qst::test {

class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        previous_ = std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit { bytes, saved_.rlim_max };
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }

    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previous_);
    }

    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit saved_ {};
    void (*previous_)(int) = SIG_DFL;
};

} // namespace qst::test
