#include "app/platform/PoolWork.h"
#include "tests/app/support/AppTest.h"

#include <QTest>
#include <QThread>

#include <chrono>
#include <future>
#include <memory>
#include <optional>
#include <vector>

namespace plovik {

class PoolWorkTest : public QObject {
    Q_OBJECT

private slots:
    // What releaseInPool is handed is freed on a pool thread, never the caller's: a large result takes the GUI
    // thread milliseconds to free.
    void releasedValuesAreFreedOnAPoolThread() {
        // Shared with the deleters, which may outlive a failed wait.
        const auto freedOn = std::make_shared<std::vector<std::promise<QThread*>>>(2);
        const auto noted = [freedOn](size_t index) {
            return std::shared_ptr<int>(new int(0), [freedOn, index](int* value) {
                (*freedOn)[index].set_value(QThread::currentThread());
                delete value;
            });
        };
        std::optional<std::shared_ptr<int>> held = noted(1);
        releaseInPool(noted(0), std::move(held));
        for (std::promise<QThread*>& promise : *freedOn) {
            std::future<QThread*> thread = promise.get_future();
            QCOMPARE(thread.wait_for(std::chrono::seconds(30)), std::future_status::ready);
            QVERIFY(thread.get() != QThread::currentThread());
        }
    }
};

PLOVIK_APP_TEST(PoolWorkTest);

}  // namespace plovik

#include "PoolWorkTest.moc"
