#include "app/single_instance.h"

#include <unistd.h>

#include <optional>

#include <QCryptographicHash>
#include <QLocalServer>
#include <QLocalSocket>

namespace lorvane {

namespace {

// The paths of one message, or nothing while its end has not arrived.
std::optional<std::vector<std::string>> parseMessage(const QByteArray& bytes) {
    std::vector<std::string> paths;
    qsizetype start = 0;
    while (start < bytes.size()) {
        const qsizetype end = bytes.indexOf('\0', start);
        if (end < 0) {
            return std::nullopt;
        }
        if (end == start) {
            return paths;
        }
        paths.emplace_back(bytes.constData() + start, static_cast<std::size_t>(end - start));
        start = end + 1;
    }
    return std::nullopt;
}

}  // namespace

QString SingleInstance::serverName(const std::string& home) {
    const QByteArray digest =
        QCryptographicHash::hash(QByteArray::fromStdString(home), QCryptographicHash::Sha256);
    return QStringLiteral("lorvane-%1-%2")
        .arg(::getuid())
        .arg(QString::fromLatin1(digest.toHex().left(16)));
}

bool SingleInstance::handOver(const QString& name, const std::vector<std::string>& paths,
                              int timeoutMilliseconds) {
    QLocalSocket socket;
    socket.connectToServer(name);
    if (!socket.waitForConnected(timeoutMilliseconds)) {
        return false;
    }
    QByteArray message;
    for (const auto& path : paths) {
        message.append(path.data(), static_cast<qsizetype>(path.size()));
        message.append('\0');
    }
    message.append('\0');
    socket.write(message);
    if (!socket.waitForBytesWritten(timeoutMilliseconds)) {
        return false;
    }
    while (socket.bytesAvailable() == 0) {
        if (!socket.waitForReadyRead(timeoutMilliseconds)) {
            return false;
        }
    }
    socket.disconnectFromServer();
    return true;
}

SingleInstance::SingleInstance(QObject* parent) : QObject(parent), server_(new QLocalServer(this)) {
    connect(server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = server_->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                // The message stays on the socket until its end has arrived.
                const auto paths = parseMessage(socket->peek(socket->bytesAvailable()));
                if (!paths) {
                    return;
                }
                socket->readAll();
                socket->write("1", 1);
                socket->flush();
                emit filesReceived(*paths);
            });
        }
    });
}

bool SingleInstance::listen(const QString& name) {
    // Qt puts a socket with access options in place by renaming, which would silently take the
    // name from a live instance: ask first whether somebody answers there. A file that nobody
    // accepts on was left by a crash and goes.
    QLocalSocket probe;
    probe.connectToServer(name);
    if (probe.waitForConnected(1000)) {
        return false;
    }
    QLocalServer::removeServer(name);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    return server_->listen(name);
}

}  // namespace lorvane
