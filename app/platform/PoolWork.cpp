#include "app/platform/PoolWork.h"

#include <QThread>
#include <QThreadPool>

#include <algorithm>

namespace plovik {

QThreadPool& workPool() {
    static QThreadPool* const pool = [] {
        auto* made = new QThreadPool;
        made->setMaxThreadCount(std::max(2, QThread::idealThreadCount()));
        return made;
    }();
    return *pool;
}

}  // namespace plovik
