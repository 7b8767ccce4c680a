#pragma once

#include <string>
#include <vector>

#include <QObject>
#include <QString>

class QLocalServer;

namespace lorvane {

// One running application per user and home: the first one listens on a local socket, a later
// launch hands its files to it and leaves. Paths travel as bytes (each ended by a zero byte, an
// empty one ending the message); the receiver answers one byte once it has them.
class SingleInstance : public QObject {
    Q_OBJECT

  public:
    // The socket's name: the user's id and a digest of the home, so that two users, or two
    // homes of one user, each have their own instance.
    static QString serverName(const std::string& home);

    // Gives `paths` to the instance listening on `name`. True when it took them; false when
    // none runs (or it does not answer within `timeoutMilliseconds`).
    static bool handOver(const QString& name, const std::vector<std::string>& paths,
                         int timeoutMilliseconds = 10000);

    explicit SingleInstance(QObject* parent = nullptr);

    // Starts listening; a socket left behind by a crashed instance is removed first. False when
    // the name cannot be taken.
    bool listen(const QString& name);

  signals:
    void filesReceived(const std::vector<std::string>& paths);

  private:
    QLocalServer* server_;
};

}  // namespace lorvane
