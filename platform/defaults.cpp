#include "platform/defaults.h"

#include <QSettings>
#include <QVariantList>

namespace lorvane {

namespace {

QSettings settings() {
    return QSettings(QSettings::IniFormat, QSettings::UserScope, "lorvane", "lorvane");
}

}  // namespace

std::optional<std::vector<float>> Defaults::floatList(const std::string& key) {
    const QVariant value = settings().value(QString::fromStdString(key));
    if (!value.isValid()) {
        return std::nullopt;
    }
    std::vector<float> values;
    for (const QVariant& item : value.toList()) {
        values.push_back(item.toFloat());
    }
    return values;
}

void Defaults::setFloatList(const std::string& key, const std::vector<float>& values) {
    QVariantList list;
    for (const float value : values) {
        list.append(value);
    }
    settings().setValue(QString::fromStdString(key), list);
}

QColor Defaults::colour(const std::string& key, const QColor& fallback) {
    const QVariant value = settings().value(QString::fromStdString(key));
    return value.canConvert<QColor>() ? value.value<QColor>() : fallback;
}

void Defaults::setColour(const std::string& key, const QColor& colour) {
    settings().setValue(QString::fromStdString(key), colour);
}

bool Defaults::boolean(const std::string& key, bool fallback) {
    const QVariant value = settings().value(QString::fromStdString(key));
    return value.isValid() ? value.toBool() : fallback;
}

void Defaults::setBoolean(const std::string& key, bool value) {
    settings().setValue(QString::fromStdString(key), value);
}

int Defaults::integer(const std::string& key, int fallback) {
    bool ok = false;
    const int value = settings().value(QString::fromStdString(key)).toInt(&ok);
    return ok ? value : fallback;
}

void Defaults::setInteger(const std::string& key, int value) {
    settings().setValue(QString::fromStdString(key), value);
}

}  // namespace lorvane
