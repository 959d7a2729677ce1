#include "platform/qt/QtMainQueue.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>

#include <thread>
#include <vector>

using namespace std::chrono_literals;

class QtMainQueueTest : public QObject {
    Q_OBJECT

private slots:
    void blocksRunOnTheMainThreadInOrder() {
        loomia::QtMainQueue queue;
        std::vector<int> seen;
        bool allOnMain = true;
        const auto mainThread = QThread::currentThread();
        std::thread worker([&] {
            for (int i = 0; i < 100; ++i) {
                queue.post([&, i] {
                    allOnMain = allOnMain && QThread::currentThread() == mainThread;
                    seen.push_back(i);
                });
            }
        });
        worker.join();
        QTRY_COMPARE(seen.size(), std::size_t(100));
        QVERIFY(allOnMain);
        for (int i = 0; i < 100; ++i) {
            QCOMPARE(seen[static_cast<std::size_t>(i)], i);
        }
    }

    void delayedBlocksWaitTheirTime() {
        loomia::QtMainQueue queue;
        QElapsedTimer timer;
        timer.start();
        qint64 ranAfter = -1;
        std::thread worker([&] { queue.postDelayed(100ms, [&] { ranAfter = timer.elapsed(); }); });
        worker.join();
        QTRY_VERIFY(ranAfter >= 0);
        QVERIFY(ranAfter >= 90);
    }
};

QTEST_MAIN(QtMainQueueTest)
#include "QtMainQueueTest.moc"
