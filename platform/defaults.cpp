/*
 * Reads and writes preferences as typed values in one INI file through QSettings. Each call builds
 * its own short-lived settings object; Qt lets objects for the same file share their data within a
 * process, so a value set through one is found by the next. Getters answer a missing key with the
 * caller's fallback, or with nothing for lists. Float lists pass through the double lists, so both
 * share one text format.
 */
#include "platform/defaults.h"

#include <cmath>

#include <QSettings>
#include <QStringList>
#include <QVariantList>

namespace lorvane {

namespace {

QSettings settings() {
    return QSettings(QSettings::IniFormat, QSettings::UserScope, "lorvane", "lorvane");
}

QString keyOf(const std::string& key) {
    return QString::fromStdString(key);
}

// One decimal, written as text: "-3.5", "0", "12".
QString numberText(double value) {
    // Rounding comes before formatting: -3.46 becomes -34.6, then -35, then -3.5. A small negative
    // such as -0.04 rounds to minus zero, which equals 0.0 and is replaced by it, so the text is
    // "0" and not "-0".
    const double rounded = std::round(value * 10.0) / 10.0;
    return QString::number(rounded == 0.0 ? 0.0 : rounded, 'g', 12);
}

}  // namespace

bool Defaults::contains(const std::string& key) {
    return settings().contains(keyOf(key));
}

void Defaults::remove(const std::string& key) {
    settings().remove(keyOf(key));
}

void Defaults::sync() {
    settings().sync();
}

std::optional<std::vector<double>> Defaults::numberList(const std::string& key) {
    const QVariant value = settings().value(keyOf(key));
    if (!value.isValid()) {
        return std::nullopt;
    }
    // An INI list reads back as strings, one of a single item as a plain string; files written
    // before the numbers were kept as text hold a list of variants.
    QStringList items;
    if (value.typeId() == QMetaType::QVariantList) {
        for (const QVariant& item : value.toList()) {
            items.append(item.toString());
        }
    } else if (value.typeId() == QMetaType::QStringList) {
        items = value.toStringList();
    } else {
        items.append(value.toString());
    }
    std::vector<double> values;
    for (const QString& item : items) {
        bool ok = false;
        const double number = item.trimmed().toDouble(&ok);
        // Text that is no number counts as 0.0 instead of being skipped, so later items keep their
        // positions.
        values.push_back(ok ? number : 0.0);
    }
    return values;
}

void Defaults::setNumberList(const std::string& key, const std::vector<double>& values) {
    QStringList list;
    for (const double value : values) {
        list.append(numberText(value));
    }
    settings().setValue(keyOf(key), list);
}

std::optional<std::vector<float>> Defaults::floatList(const std::string& key) {
    const auto numbers = numberList(key);
    if (!numbers) {
        return std::nullopt;
    }
    return std::vector<float>(numbers->begin(), numbers->end());
}

void Defaults::setFloatList(const std::string& key, const std::vector<float>& values) {
    // Widening 0.1f gives about 0.1000000015; setNumberList rounds that away and stores "0.1".
    setNumberList(key, std::vector<double>(values.begin(), values.end()));
}

QColor Defaults::colour(const std::string& key, const QColor& fallback) {
    const QVariant value = settings().value(keyOf(key));
    // A stored string passes canConvert whatever it says, so isValid also has to reject text that
    // names no colour.
    return value.canConvert<QColor>() && value.value<QColor>().isValid() ? value.value<QColor>()
                                                                         : fallback;
}

void Defaults::setColour(const std::string& key, const QColor& colour) {
    settings().setValue(keyOf(key), colour);
}

bool Defaults::boolean(const std::string& key, bool fallback) {
    const QVariant value = settings().value(keyOf(key));
    // The fallback is for a missing key only; stored text other than empty, "0" or "false" reads
    // as true.
    return value.isValid() ? value.toBool() : fallback;
}

void Defaults::setBoolean(const std::string& key, bool value) {
    settings().setValue(keyOf(key), value);
}

int Defaults::integer(const std::string& key, int fallback) {
    bool ok = false;
    const int value = settings().value(keyOf(key)).toInt(&ok);
    // A missing key and text that is not an integer both fail the conversion and give the
    // fallback.
    return ok ? value : fallback;
}

void Defaults::setInteger(const std::string& key, int value) {
    settings().setValue(keyOf(key), value);
}

std::string Defaults::text(const std::string& key, const std::string& fallback) {
    const QVariant value = settings().value(keyOf(key));
    return value.isValid() ? value.toString().toStdString() : fallback;
}

void Defaults::setText(const std::string& key, const std::string& value) {
    settings().setValue(keyOf(key), QString::fromStdString(value));
}

}  // namespace lorvane
