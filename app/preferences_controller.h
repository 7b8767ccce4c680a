#pragma once

#include <functional>
#include <memory>

#include "platform/view_controller.h"

class QAbstractButton;
class QCheckBox;
class QVBoxLayout;

namespace lorvane {

class Database;

// The preferences screen: switches for the stored preferences, and the rows that lead to the
// password, subtitle and resume-point actions. Every switch is written and saved at once.
class PreferencesController : public ViewController {
    Q_OBJECT

  public:
    // The screens that the disclosure rows push, made when chosen.
    struct Screens {
        std::function<ViewController*()> changePassword;
        std::function<ViewController*()> subtitles;
    };

    // `formSheet`: shown as a window of its own, with a Close button instead of the menu one.
    PreferencesController(std::shared_ptr<Database> database, Screens screens, bool formSheet,
                          QWidget* parent = nullptr);

  signals:
    void closeRequested();
    void revealMenuRequested();

  private:
    void addHeader(QVBoxLayout* layout, const QString& text, int height);
    QCheckBox* addSwitch(QVBoxLayout* layout, const QString& text, const char* key,
                         const QString& objectName, std::function<void(bool)> changed);
    QAbstractButton* addDisclosure(QVBoxLayout* layout, const QString& text,
                                   const QString& objectName, std::function<void()> chosen);
    // A row with a line of text stored under `key` when editing ends.
    void addTextField(QVBoxLayout* layout, const QString& text, const char* key,
                      const QString& objectName, const QString& placeholder);
    void confirmClearResumePoints();
    void push(const std::function<ViewController*()>& make);

    std::shared_ptr<Database> database_;
    Screens screens_;
};

}  // namespace lorvane
