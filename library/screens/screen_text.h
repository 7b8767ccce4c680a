#pragma once

#include <string>

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QString>

namespace lorvane {

// The library screens' words, from the application's string table (context "Lorvane").
inline QString lorvaneText(const char* text) {
    return QCoreApplication::translate("Lorvane", text);
}

// File names as the screens show them and as the file system stores them: names that are not
// UTF-8 keep their bytes both ways.
inline QString decoded(const std::string& bytes) {
    return QFile::decodeName(QByteArray::fromStdString(bytes));
}

inline std::string encoded(const QString& text) {
    return QFile::encodeName(text).toStdString();
}

}  // namespace lorvane
