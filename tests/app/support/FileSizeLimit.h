#pragma once

#include "core/common/FileSizeSignal.h"

#include <sys/resource.h>

namespace plovik::test {

// Sets the process's file-size limit (ulimit -f) for its lifetime, with writes past it failing as EFBIG rather than
// ending the process. It binds root too, so a test can make a write fail half way on CI, where permissions cannot.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        ignoreFileSizeSignal();
        ::getrlimit(RLIMIT_FSIZE, &m_saved);
        rlimit limit = m_saved;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() { ::setrlimit(RLIMIT_FSIZE, &m_saved); }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit m_saved{};
};

}  // namespace plovik::test
