#include "app/preferences_controller.h"

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>

#include "app/preferences.h"
#include "library/database.h"
#include "platform/alert_width.h"
#include "platform/defaults.h"
#include "platform/images.h"
#include "platform/navigation_controller.h"
#include "platform/notification_center.h"
#include "platform/theme.h"

namespace lorvane {

namespace {

QString text(const char* english) {
    return QCoreApplication::translate("Lorvane", english);
}

constexpr int kRowHeight = 48;

// A row with its text at the left and a switch at the right; a click anywhere on the row
// toggles it, and the switch takes the keyboard focus. Never highlighted.
class SwitchCell : public QWidget {
  public:
    SwitchCell(const QString& label, QWidget* parent)
        : QWidget(parent), switch_(new QCheckBox(this)) {
        setMinimumHeight(kRowHeight);
        setAutoFillBackground(true);
        QPalette row = palette();
        row.setColor(QPalette::Window, theme::kSurface);
        setPalette(row);
        switch_->setAccessibleName(label);
        switch_->setCursor(Qt::PointingHandCursor);
        switch_->setStyleSheet(QStringLiteral(R"(
QCheckBox { spacing: 0; }
QCheckBox::indicator { width: 40px; height: 24px; image: url(:/images/SwitchOff.svg); }
QCheckBox::indicator:checked { image: url(:/images/SwitchOn.svg); }
QCheckBox:focus { border: 1px solid %1; border-radius: 12px; }
)")
                                   .arg(theme::kAccent.name()));
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(14, 0, 14, 0);
        layout->addWidget(new QLabel(label, this), 1);
        layout->addWidget(switch_);
    }

    QCheckBox* toggle() const { return switch_; }

  protected:
    void mousePressEvent(QMouseEvent*) override { switch_->toggle(); }

  private:
    QCheckBox* switch_;
};

// A row that leads to another screen or an action: its text and a chevron at the right.
class DisclosureCell : public QPushButton {
  public:
    explicit DisclosureCell(const QString& label, QWidget* parent) : QPushButton(parent) {
        setMinimumHeight(kRowHeight);
        setAccessibleName(label);
        setFlat(true);
        setCursor(Qt::PointingHandCursor);
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(14, 0, 14, 0);
        auto* name = new QLabel(label, this);
        auto* chevron = theme::disclosureChevron(this);
        layout->addWidget(name, 1);
        layout->addWidget(chevron);
        setStyleSheet(QStringLiteral(R"(
QPushButton { background: %1; border: none; border-radius: 0; text-align: left; }
QPushButton:focus { border: 1px solid %2; }
)")
                          .arg(theme::kSurface.name(), theme::kAccent.name()));
    }
};

}  // namespace

PreferencesController::PreferencesController(std::shared_ptr<Database> database, Screens screens,
                                             bool formSheet, QWidget* parent)
    : ViewController(parent), database_(std::move(database)), screens_(std::move(screens)) {
    setObjectName(QStringLiteral("preferences"));
    setTitle(text("Preferences"));

    auto* leading = formSheet ? new QAction(text("Close"), this)
                              : new QAction(images::icon(QStringLiteral("RevealMenuButton")),
                                            text("Menu"), this);
    leading->setObjectName(formSheet ? QStringLiteral("closeButton")
                                     : QStringLiteral("revealMenuButton"));
    connect(leading, &QAction::triggered, this,
            formSheet ? &PreferencesController::closeRequested
                      : &PreferencesController::revealMenuRequested);
    setLeftBarActions({leading});

    auto* content = new QWidget;
    auto* rows = new QVBoxLayout(content);
    rows->setContentsMargins(16, 0, 16, 16);
    rows->setSpacing(1);

    addHeader(rows, text("General"), 42);
    addSwitch(rows, text("Include Documents in backups"), kITunesBackupPreference,
              QStringLiteral("iTunesBackupSwitch"), [](bool) {
                  NotificationCenter::defaultCenter().post(kUpdateBackupAttributeNotification);
              });
    addDisclosure(rows, text("Clear Resume Points"), QStringLiteral("clearResumePointsRow"),
                  [this] { confirmClearResumePoints(); });
    addDisclosure(rows, text("Change Password"), QStringLiteral("changePasswordRow"),
                  [this] { push(screens_.changePassword); });

    addHeader(rows, text("Video"), 32);
    addSwitch(rows, text("Hardware Acceleration"), kHardwareAccelerationPreference,
              QStringLiteral("hardwareAccelerationSwitch"), {});
    addSwitch(rows, text("Full resolution on HiDPI screens"), kRetinaResolutionPreference,
              QStringLiteral("retinaResolutionSwitch"), {});
    addDisclosure(rows, text("Subtitles"), QStringLiteral("subtitlesRow"),
                  [this] { push(screens_.subtitles); });
    addTextField(rows, text("Sound languages"), kPreferredAudioLanguagesPreference,
                 QStringLiteral("audioLanguagesField"), text("for example en, fr"));
    addTextField(rows, text("Subtitle languages"), kPreferredSubtitleLanguagesPreference,
                 QStringLiteral("subtitleLanguagesField"), text("for example en, fr"));

    addHeader(rows, text("Audio"), 32);
    addSwitch(rows, text("Remember Position"), kRememberPositionPreference,
              QStringLiteral("rememberPositionSwitch"), [](bool) {
                  NotificationCenter::defaultCenter().post(kRefreshMediaFilesNotification);
              });
    rows->addStretch();

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(content);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll);
}

void PreferencesController::addHeader(QVBoxLayout* layout, const QString& label, int height) {
    auto* header = new QLabel(label.toUpper(), this);
    header->setFixedHeight(height);
    header->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
    header->setContentsMargins(14, 0, 0, 6);
    QPalette dim = header->palette();
    dim.setColor(QPalette::WindowText, theme::kSecondaryText);
    header->setPalette(dim);
    QFont small = header->font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    small.setBold(true);
    header->setFont(small);
    layout->addWidget(header);
}

QCheckBox* PreferencesController::addSwitch(QVBoxLayout* layout, const QString& label,
                                            const char* key, const QString& objectName,
                                            std::function<void(bool)> changed) {
    auto* cell = new SwitchCell(label, this);
    QCheckBox* toggle = cell->toggle();
    toggle->setObjectName(objectName);
    toggle->setChecked(Defaults::boolean(key, false));
    connect(toggle, &QCheckBox::toggled, this, [key, changed = std::move(changed)](bool on) {
        Defaults::setBoolean(key, on);
        Defaults::sync();
        if (changed) {
            changed(on);
        }
    });
    layout->addWidget(cell);
    return toggle;
}

QAbstractButton* PreferencesController::addDisclosure(QVBoxLayout* layout, const QString& label,
                                                      const QString& objectName,
                                                      std::function<void()> chosen) {
    auto* cell = new DisclosureCell(label, this);
    cell->setObjectName(objectName);
    connect(cell, &QPushButton::clicked, this, std::move(chosen));
    layout->addWidget(cell);
    return cell;
}

// The languages a new video plays in, most wanted first.
void PreferencesController::addTextField(QVBoxLayout* layout, const QString& label, const char* key,
                                         const QString& objectName, const QString& placeholder) {
    auto* cell = new QWidget(this);
    cell->setMinimumHeight(kRowHeight);
    cell->setAutoFillBackground(true);
    QPalette row = cell->palette();
    row.setColor(QPalette::Window, theme::kSurface);
    cell->setPalette(row);
    auto* line = new QHBoxLayout(cell);
    line->setContentsMargins(14, 0, 14, 0);
    line->addWidget(new QLabel(label, cell), 1);
    auto* field = new QLineEdit(QString::fromStdString(Defaults::text(key, "")), cell);
    field->setObjectName(objectName);
    field->setAccessibleName(label);
    field->setPlaceholderText(placeholder);
    field->setMaximumWidth(220);
    line->addWidget(field);
    connect(field, &QLineEdit::editingFinished, this, [key, field] {
        Defaults::setText(key, field->text().trimmed().toStdString());
        Defaults::sync();
    });
    layout->addWidget(cell);
}

void PreferencesController::confirmClearResumePoints() {
    auto* sheet = new QMessageBox(QMessageBox::NoIcon, text("Clear Resume Points"), QString(),
                                  QMessageBox::NoButton, this);
    sheet->setObjectName(QStringLiteral("clearResumePointsSheet"));
    // What the button will do, in words, as every other question of the application.
    sheet->setText(QStringLiteral("<b>%1</b>").arg(text("Clear Resume Points").toHtmlEscaped()));
    sheet->setInformativeText(
        text("Every movie and song will play from its beginning again, "
             "and movies show their first picture."));
    QPushButton* cancel = sheet->addButton(text("Cancel"), QMessageBox::RejectRole);
    sheet->setDefaultButton(cancel);
    sheet->setEscapeButton(cancel);
    QPushButton* clear =
        sheet->addButton(text("Clear Resume Points"), QMessageBox::DestructiveRole);
    clear->setObjectName(QStringLiteral("clearButton"));
    QPalette danger = clear->palette();
    danger.setColor(QPalette::ButtonText, theme::kDanger);
    clear->setPalette(danger);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    fitAlertToText(sheet);
    connect(sheet, &QMessageBox::buttonClicked, this, [this, clear](QAbstractButton* button) {
        if (button == clear && database_) {
            database_->clearResumePoints();
        }
    });
    openFocused(sheet);
}

void PreferencesController::push(const std::function<ViewController*()>& make) {
    if (!make || !navigationController()) {
        return;
    }
    navigationController()->pushViewController(make());
}

}  // namespace lorvane
