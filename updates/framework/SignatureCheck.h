#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

namespace loomia::updates {

// Checks a downloaded archive's signature on a thread of its own (a large
// archive takes seconds, which the windows must not wait for) and reports
// on the thread that made the check.  The check cannot be stopped: a check
// that is dropped finishes unheard, and the process waits for running
// checks only when its application object goes.
class SignatureCheck : public QObject {
    Q_OBJECT
public:
    using Verify =
        std::function<bool(const QByteArray& publicKey, const QByteArray& signature, const QString& file)>;

    SignatureCheck(Verify verify, QByteArray publicKey, QByteArray signature, QString file,
                   QObject* parent = nullptr);
    ~SignatureCheck() override;

Q_SIGNALS:
    void finished(bool valid);

private:
    struct Link;
    std::shared_ptr<Link> link_;
};

} // namespace loomia::updates
