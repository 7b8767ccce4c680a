#pragma once

#include <QCoreApplication>
#include <QString>

namespace lorvane {

// The player screens' words, from the application's string table (context "Lorvane").
inline QString screenText(const char* source) {
    return QCoreApplication::translate("Lorvane", source);
}

}  // namespace lorvane
