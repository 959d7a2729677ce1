/*
 * Tests how QtMainQueue delivers blocks posted from other threads. They run on the main thread in
 * the order posted, even across a block that runs a nested event loop. Blocks that wait together
 * are delivered by one queued meta-call, not one each. postDelayed holds its block back for about
 * the given delay. MetaCallCounter is installed as an application-wide event filter to count those
 * meta-calls.
 */
#include "platform/qt/QtMainQueue.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <numeric>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

// Counts the queued calls the event loop delivers.
class MetaCallCounter : public QObject {
public:
    // The number of MetaCall events seen while the filter is installed.
    int count = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::MetaCall) {
            ++count;
        }
        // Returns false, so each event still reaches its target and the filter only counts.
        return false;
    }
};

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
                    // Checked inside the block, since only there does the thread that runs it
                    // show.
                    allOnMain = allOnMain && QThread::currentThread() == mainThread;
                    seen.push_back(i);
                });
            }
        });
        // Joining first puts all 100 posts in the queue; QTRY_COMPARE then spins the event loop
        // that runs them.
        worker.join();
        QTRY_COMPARE(seen.size(), std::size_t(100));
        QVERIFY(allOnMain);
        for (int i = 0; i < 100; ++i) {
            QCOMPARE(seen[static_cast<std::size_t>(i)], i);
        }
    }

    // A busy worker posts a block per tool line: those that wait together
    // take one wake-up of the event loop, not one each.
    void blocksPostedMeanwhileShareOneWakeUp() {
        loomia::QtMainQueue queue;
        std::vector<int> seen;
        std::thread worker([&] {
            for (int i = 0; i < 1000; ++i) {
                queue.post([&seen, i] { seen.push_back(i); });
            }
        });
        // All 1000 blocks are queued before the loop runs, so the counter sees a single
        // processEvents pass.
        worker.join();
        MetaCallCounter counter;
        QCoreApplication::instance()->installEventFilter(&counter);
        QCoreApplication::processEvents();
        QCoreApplication::instance()->removeEventFilter(&counter);
        QCOMPARE(seen.size(), std::size_t(1000));
        QVERIFY(std::is_sorted(seen.begin(), seen.end()));
        // One MetaCall carried all 1000 blocks.
        QCOMPARE(counter.count, 1);
    }

    // A block that spins an event loop of its own: the blocks after it, and
    // those posted meanwhile, still run oldest first.
    void aNestedEventLoopKeepsTheOrder() {
        loomia::QtMainQueue queue;
        std::vector<int> seen;
        std::atomic<bool> nested = false;
        std::thread worker([&] {
            // Waits until block 10 is inside its nested loop, so blocks 100 to 199 are posted
            // while the outer delivery is still paused in it.
            while (!nested) {
                std::this_thread::yield();
            }
            for (int i = 100; i < 200; ++i) {
                queue.post([&seen, i] { seen.push_back(i); });
            }
        });
        for (int i = 0; i < 100; ++i) {
            queue.post([&, i] {
                seen.push_back(i);
                if (i == 10) {
                    nested = true;
                    QEventLoop loop;
                    QTimer poll;
                    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
                        // Quits once all 200 have run. To pass the order check, blocks 11 to 99
                        // must run inside this nested loop before 100 to 199.
                        if (seen.size() == 200) {
                            loop.quit();
                        }
                    });
                    poll.start(1);
                    // A 5-second cap ends the nested loop even if the count never reaches 200.
                    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
                    loop.exec();
                }
            });
        }
        QTRY_COMPARE(seen.size(), std::size_t(200));
        worker.join();
        std::vector<int> expected(200);
        // The expected order is 0 to 199 ascending.
        std::iota(expected.begin(), expected.end(), 0);
        QCOMPARE(seen, expected);
    }

    void delayedBlocksWaitTheirTime() {
        loomia::QtMainQueue queue;
        QElapsedTimer timer;
        timer.start();
        qint64 ranAfter = -1;
        std::thread worker([&] { queue.postDelayed(100ms, [&] { ranAfter = timer.elapsed(); }); });
        worker.join();
        QTRY_VERIFY(ranAfter >= 0);
        // 90 instead of 100 leaves room for timer imprecision.
        QVERIFY(ranAfter >= 90);
    }
};

QTEST_MAIN(QtMainQueueTest)
#include "QtMainQueueTest.moc"
