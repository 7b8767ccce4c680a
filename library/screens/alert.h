#pragma once

#include <functional>

#include <QString>

class QMessageBox;
class QWidget;

namespace lorvane {

// A window-modal message over `parent`'s window with one "OK" button; `dismissed` runs when it
// closes. Returns the box (deleted when closed).
QMessageBox* showAlert(QWidget* parent, const QString& title, const QString& text,
                       std::function<void()> dismissed = {});

// "Cancel" and a destructive `confirmText` button; `confirmed` runs only for the latter.
QMessageBox* showConfirmation(QWidget* parent, const QString& title, const QString& text,
                              const QString& confirmText, std::function<void()> confirmed);

}  // namespace lorvane
