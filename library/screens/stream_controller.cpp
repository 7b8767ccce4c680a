/*
 * Takes a title and a URL from two fields and has a StreamStore save them off the main thread.
 * updateDone decides from the fields and saving_ whether Done is enabled, and doneTapped relies on
 * that decision. A save runs from doneTapped to a background task and back to finishSave on the
 * main thread, which either hands the record to the delegate or shows an alert and lets the user
 * try again. The choice between adding and changing rests on streamTitle_, so setStreamTitle has
 * to come before the form is shown.
 */
#include "library/screens/stream_controller.h"

#include <QAction>
#include <QCoreApplication>
#include <QDialog>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>

#include "library/screens/alert.h"
#include "library/screens/screen_text.h"
#include "library/stream_store.h"
#include "platform/dispatch.h"
#include "platform/navigation_controller.h"
#include "platform/progress_overlay.h"
#include "platform/theme.h"

namespace lorvane {

namespace {

// Makes a caption whose text sits at the bottom of its fixed height, 6 pixels above the row that
// follows. A larger height therefore adds space above the text: the first header takes 42 and the
// second 32.
QLabel* sectionHeader(const QString& text, int height, QWidget* parent) {
    auto* header = new QLabel(text, parent);
    QFont font(QStringLiteral("Open Sans"));
    font.setWeight(QFont::DemiBold);
    font.setPixelSize(17);
    header->setFont(font);
    header->setFixedHeight(height);
    header->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
    header->setContentsMargins(10, 0, 10, 6);
    QPalette palette = header->palette();
    palette.setColor(QPalette::WindowText, theme::kSecondaryText);
    header->setPalette(palette);
    return header;
}

// One grouped row holding a field, with 10-point sides and 7-point top and bottom.
QWidget* fieldRow(QLineEdit* field, QWidget* parent) {
    auto* row = new QWidget(parent);
    // A plain child widget does not paint its palette's window colour by itself, so without this
    // the surface colour would not show.
    row->setAutoFillBackground(true);
    QPalette palette = row->palette();
    palette.setColor(QPalette::Window, theme::kSurface);
    row->setPalette(palette);
    auto* layout = new QVBoxLayout(row);
    layout->setContentsMargins(10, 7, 10, 7);
    layout->addWidget(field);
    return row;
}

}  // namespace

StreamController::StreamController(std::shared_ptr<Database> database, std::string path,
                                   QWidget* parent)
    : ViewController(parent),
      database_(std::move(database)),
      path_(std::move(path)),
      doneItem_(new QAction(lorvaneText("Done"), this)),
      cancelItem_(new QAction(lorvaneText("Cancel"), this)),
      titleField_(new QLineEdit(this)),
      urlField_(new QLineEdit(this)),
      indicator_(new ProgressOverlay(this)) {
    setObjectName(QStringLiteral("streamController"));
    setTitle(lorvaneText("Add Stream"));
    setAutoFillBackground(true);
    QPalette background = palette();
    background.setColor(QPalette::Window, theme::kWindow);
    setPalette(background);

    doneItem_->setObjectName(QStringLiteral("doneButton"));
    // Both fields start empty, and updateDone turns Done on once they hold something usable.
    doneItem_->setEnabled(false);
    connect(doneItem_, &QAction::triggered, this, &StreamController::doneTapped);
    cancelItem_->setObjectName(QStringLiteral("cancelButton"));
    cancelItem_->setShortcut(QKeySequence::Cancel);
    cancelItem_->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    // A shortcut works only for an action that has been added to a widget; with this context it
    // fires while the focus is anywhere inside the form.
    addAction(cancelItem_);
    connect(cancelItem_, &QAction::triggered, this, [this] {
        // Cancel does nothing while a save is running, so the delegate is not asked to dismiss a
        // form that still waits for its result.
        if (!saving_ && delegate_) {
            delegate_->dismissStreamController(*this);
        }
    });
    setLeftBarActions({cancelItem_});
    setRightBarActions({doneItem_});

    titleField_->setObjectName(QStringLiteral("titleField"));
    titleField_->setPlaceholderText(lorvaneText("Enter title"));
    titleField_->setAccessibleName(lorvaneText("Title"));
    titleField_->setClearButtonEnabled(true);
    urlField_->setObjectName(QStringLiteral("urlField"));
    urlField_->setPlaceholderText(QStringLiteral("http://www.example.com/movie.mp4"));
    urlField_->setAccessibleName(QStringLiteral("URL"));
    urlField_->setClearButtonEnabled(true);
    urlField_->setInputMethodHints(Qt::ImhUrlCharactersOnly | Qt::ImhNoAutoUppercase |
                                   Qt::ImhNoPredictiveText);
    connect(titleField_, &QLineEdit::textChanged, this, &StreamController::updateDone);
    connect(urlField_, &QLineEdit::textChanged, this, &StreamController::updateDone);
    // Return moves on from the title; in the URL it is Done.
    connect(titleField_, &QLineEdit::returnPressed, this, [this] {
        urlField_->setFocus(Qt::TabFocusReason);
        urlField_->selectAll();
    });
    // Return reaches doneTapped even when the Done action is disabled, which is why doneTapped
    // tests for that itself.
    connect(urlField_, &QLineEdit::returnPressed, this, &StreamController::doneTapped);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(sectionHeader(lorvaneText("Title"), 42, this));
    layout->addWidget(fieldRow(titleField_, this));
    layout->addWidget(sectionHeader(QStringLiteral("URL"), 32, this));
    layout->addWidget(fieldRow(urlField_, this));
    layout->addStretch(1);
    setTabOrder(titleField_, urlField_);
    indicator_->hide();
}

// Switches the form to changing an existing stream. The title is kept as the old name, which
// doneTapped compares with the typed one and passes to the store with the save.
void StreamController::setStreamTitle(const std::string& title) {
    streamTitle_ = title;
    // The form changes a stream that exists: its title says so.
    setTitle(lorvaneText("Edit Stream"));
    StreamStore store(path_, database_);
    streamUrl_ = store.url(title);
    titleField_->setText(decoded(title));
    // A stream whose URL cannot be read leaves the field empty, and Done then stays off until one
    // is typed.
    urlField_->setText(QString::fromStdString(streamUrl_.value_or(std::string())));
    // The fields signal only when their text really changes, so the state is worked out once more
    // here.
    updateDone();
}

void StreamController::showEvent(QShowEvent* event) {
    ViewController::showEvent(event);
    // Only the first showing sets the focus; later ones leave it where the user had it. A new
    // stream starts at the title, an existing one at its URL.
    if (!focusedOnce_) {
        focusedOnce_ = true;
        (streamTitle_ ? urlField_ : titleField_)->setFocus(Qt::OtherFocusReason);
    }
}

// Sets Done from the current state, so it must be called after each change of saving_ as well as
// of the fields. The title is checked in its encoded form, the same bytes that doneTapped saves.
void StreamController::updateDone() {
    const QString title = titleField_->text();
    doneItem_->setEnabled(!saving_ && !title.isEmpty() && !urlField_->text().isEmpty() &&
                          StreamStore::isValidTitle(encoded(title)));
}

// Starts a save and returns before it has ended; the outcome comes through saveFinished. When Done
// is off or a save is running, it returns without that signal.
void StreamController::doneTapped() {
    if (!doneItem_->isEnabled() || saving_) {
        return;
    }
    const std::string title = encoded(titleField_->text());
    const std::string url = urlField_->text().toStdString();
    StreamStore store(path_, database_);
    // Keeping its own title is no clash for a stream being changed. With "News" open, saving as
    // "News" passes, while renaming it to "Radio" is refused if "Radio" exists. A new stream is
    // refused for any title in use.
    if ((!streamTitle_ || *streamTitle_ != title) && store.exists(title)) {
        showAlert(this, lorvaneText("Error"),
                  lorvaneText("Stream \"%1\" already exists").arg(titleField_->text()));
        emit saveFinished(false);
        return;
    }
    // This must be set before updateDone, which then turns Done off for the length of the save.
    saving_ = true;
    updateDone();
    indicator_->showWithText(lorvaneText("Please wait..."));
    // The task works on copies and its own store, because the form may be closed before it ends.
    // In that case the save still runs to its end and only the report is dropped, since guard has
    // become null.
    runInBackground([database = database_, path = path_, title, url, oldTitle = streamTitle_,
                     timeout = probeTimeout_, guard = QPointer(this)] {
        StreamStore store(path, database);
        // Zero, the initial value, means that no limit was set, and the store then keeps its own.
        if (timeout > 0) {
            store.setProbeTimeout(std::chrono::milliseconds(timeout));
        }
        const auto result = store.save(title, url, oldTitle);
        runOnMain([guard, result, title, url] {
            if (guard) {
                guard->finishSave(static_cast<int>(result.status), result.record, title, url);
            }
        });
    });
}

// Ends a save on the main thread. The status travels as an int, so the class declaration does not
// need the store's enum, and is cast back here.
void StreamController::finishSave(int status, const MediaFile& record, const std::string& title,
                                  const std::string& url) {
    saving_ = false;
    switch (static_cast<StreamStore::Status>(status)) {
        case StreamStore::Status::Saved: {
            indicator_->setText(lorvaneText("Done"));
            // The record is copied to the heap because the reference is gone by the time the timer
            // fires.
            auto saved = std::make_shared<MediaFile>(record);
            // The indicator shows its success for a moment before the form goes.
            QTimer::singleShot(500, this, [this, saved] {
                indicator_->hideOverlay();
                if (delegate_) {
                    delegate_->streamControllerAddStream(*this, saved);
                }
                emit saveFinished(true);
            });
            return;
        }
        // doneTapped has already looked for the title, but the store can still report a clash, for
        // instance when the title was taken in the meantime.
        case StreamStore::Status::AlreadyExists:
            indicator_->hideOverlay();
            showAlert(this, lorvaneText("Error"),
                      lorvaneText("Stream \"%1\" already exists").arg(decoded(title)));
            break;
        case StreamStore::Status::WriteFailed:
            indicator_->hideOverlay();
            showAlert(this, lorvaneText("Error"),
                      lorvaneText("Cannot save stream \"%1\"").arg(decoded(title)));
            break;
        // Any other status is reported as a stream that could not be opened, and the alert names
        // the URL instead of the title.
        default:
            indicator_->hideOverlay();
            showAlert(this, lorvaneText("Error"),
                      lorvaneText("Unable to open stream \"%1\"").arg(QString::fromStdString(url)));
            break;
    }
    // saving_ is already false, so Done comes back on if the fields still allow it.
    updateDone();
    emit saveFinished(false);
}

// Opens the sheet without blocking, so the caller gets it back while it is still on screen. The
// window title is copied from the controller now, so setStreamTitle must have been called before
// if the form is to say "Edit Stream".
QDialog* StreamController::presentAsSheet(StreamController* controller, QWidget* over) {
    auto* sheet = new QDialog(over ? over->window() : nullptr);
    sheet->setObjectName(QStringLiteral("streamSheet"));
    sheet->setWindowTitle(controller->title());
    sheet->setWindowModality(Qt::WindowModal);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    auto* navigation = new NavigationController(controller, sheet);
    navigation->setObjectName(QStringLiteral("streamNavigation"));
    auto* layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(navigation);
    sheet->resize(520, 300);
    sheet->open();
    return sheet;
}

}  // namespace lorvane
