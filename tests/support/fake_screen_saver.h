#pragma once

#include <QList>
#include <QMutex>
#include <QObject>
#include <QString>

namespace lorvane::test {

// A stand-in for the desktop's org.freedesktop.ScreenSaver service. Tests register it on a
// connection of their own and move it to a thread of its own, as the desktop answers from its own
// process: the callers' calls block until they are answered. Cookies count up from 8.
class FakeScreenSaver : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")

  public slots:
    uint Inhibit(const QString& application, const QString& reason) {
        QMutexLocker locker(&lock_);
        lastApplication_ = application;
        lastReason_ = reason;
        held_.append(++next_);
        return next_;
    }
    void UnInhibit(uint cookie) {
        QMutexLocker locker(&lock_);
        released_.append(cookie);
    }

  public:
    QList<uint> held() {
        QMutexLocker locker(&lock_);
        return held_;
    }
    QList<uint> released() {
        QMutexLocker locker(&lock_);
        return released_;
    }
    QString lastApplication() {
        QMutexLocker locker(&lock_);
        return lastApplication_;
    }
    QString lastReason() {
        QMutexLocker locker(&lock_);
        return lastReason_;
    }

  private:
    QMutex lock_;
    uint next_ = 7;
    QList<uint> held_;
    QList<uint> released_;
    QString lastApplication_;
    QString lastReason_;
};

}  // namespace lorvane::test
