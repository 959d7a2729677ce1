// Views hear of model changes once per turn of the event loop, after the
// values are stored.
#include "ui/binding/ModelBinding.h"
#include "PreviewModel.h"

#include <QSignalSpy>
#include <QTest>

using namespace loomia;

// Covers the coalescing of changes in ModelBinding and what happens once a binding has been
// destroyed.
class ModelBindingTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Three sets within one turn must produce one `changed` signal, listing both properties that
    // changed.
    void announcementsOfOneTurnBecomeOneRefresh() {
        PreviewModel preview;
        ArchiveModel& model = *preview.model();
        ModelBinding binding(preview.model());
        std::vector<std::string> statusSeen;
        int refreshes = 0;
        ChangedProperties last;
        connect(&binding, &ModelBinding::changed, this, [&](const ChangedProperties& changed) {
            ++refreshes;
            last = changed;
            statusSeen.push_back(model.status.get());
        });

        model.status.set("Packe …");
        model.busy.set(true);
        model.status.set("Fertig");
        // Nothing is delivered synchronously from inside set(); delivery waits for the event loop.
        QCOMPARE(refreshes, 0); // never inside the announcement
        QTRY_COMPARE(refreshes, 1);
        QVERIFY(last.contains(model.status));
        QVERIFY(last.contains(model.busy));
        QVERIFY(!last.contains(model.queue));
        // any() is true when at least one listed property changed; here busy did, while queue did
        // not.
        QVERIFY(last.any({&model.queue, &model.busy}));
        QVERIFY(!last.any({&model.queue, &model.files}));
        // The handler reads the model when the refresh arrives, so it sees only the last stored
        // status.
        QCOMPARE(statusSeen, std::vector<std::string>{"Fertig"}); // the stored value

        QCoreApplication::processEvents();
        QCOMPARE(refreshes, 1); // nothing more without a change
        // A later change starts a new batch, listing only what changed since the previous refresh.
        model.busy.set(false);
        QTRY_COMPARE(refreshes, 2);
        QVERIFY(last.contains(model.busy));
        QVERIFY(!last.contains(model.status));
    }

    void aBindingGoneHearsNothing() {
        PreviewModel preview;
        int refreshes = 0;
        {
            ModelBinding binding(preview.model());
            connect(&binding, &ModelBinding::changed, this, [&] { ++refreshes; });
            // This set queues a refresh that the binding would deliver on a later turn.
            preview.model()->status.set("x");
        }
        // The binding was destroyed with its connection before any event processing, so neither
        // change reaches the handler.
        preview.model()->status.set("y");
        QCoreApplication::processEvents();
        QCOMPARE(refreshes, 0);
    }
};

// Generates main(), which runs both slots above as tests.
QTEST_MAIN(ModelBindingTest)
#include "ModelBindingTest.moc"
