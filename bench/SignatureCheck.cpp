// Not a Google Benchmark: how long the main thread of the updater stops
// while a downloaded archive's signature is checked.
//
//   bench_SignatureCheck [MIB]       (default 1024, the largest download)
//
// Writes MIB of random bytes into the temporary folder, signs them, then
// checks the signature once on the main thread (as the updater once did) and
// once through SignatureCheck while a timer ticks every 10 ms on the main
// thread, and prints the check's time and the longest gap between ticks.

#include "updates/framework/SignatureCheck.h"
#include "updates/framework/Ed25519.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryFile>
#include <QTimer>

#include <cstdio>

using namespace loomia::updates;

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    const qint64 mib = argc > 1 ? QByteArray(argv[1]).toLongLong() : 1024;
    QTemporaryFile file;
    if (!file.open()) {
        return 1;
    }
    QByteArray block(1 << 20, '\0');
    for (qint64 i = 0; i < mib; ++i) {
        QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(block.data()), block.size() / 4);
        file.write(block);
    }
    file.flush();
    const Ed25519KeyPair key = generateEd25519KeyPair();
    file.seek(0);
    const QByteArray signature = signEd25519(key.privateKey, file.readAll()).value_or(QByteArray());

    QElapsedTimer clock;
    clock.start();
    const bool direct = verifyEd25519File(key.publicKey, signature, file.fileName());
    const qint64 onMainThread = clock.elapsed();

    qint64 longestGap = 0;
    qint64 lastTick = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        longestGap = std::max(longestGap, clock.elapsed() - lastTick);
        lastTick = clock.elapsed();
    });
    bool threaded = false;
    qint64 checked = 0;
    clock.restart();
    tick.start(10);
    SignatureCheck check(
        [](const QByteArray& k, const QByteArray& s, const QString& f) { return verifyEd25519File(k, s, f); },
        key.publicKey, signature, file.fileName());
    QObject::connect(&check, &SignatureCheck::finished, [&](bool valid) {
        threaded = valid;
        checked = clock.elapsed();
        QCoreApplication::quit();
    });
    QCoreApplication::exec();
    std::printf("%lld MiB: on the main thread %lld ms (valid %d); on its own thread %lld ms (valid %d), "
                "longest main-thread gap %lld ms\n",
                mib, onMainThread, direct, checked, threaded, longestGap);
    return direct && threaded ? 0 : 1;
}
