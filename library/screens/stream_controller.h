#pragma once

#include <memory>
#include <optional>
#include <string>

#include <QPointer>

#include "library/media_file.h"
#include "platform/view_controller.h"

class QAction;
class QDialog;
class QLineEdit;

namespace lorvane {

class Database;
class ProgressOverlay;
class StreamController;

// Told what became of the form (the documents browser in streams mode).
class StreamControllerDelegate {
  public:
    virtual ~StreamControllerDelegate() = default;
    // The stream was saved; `mediaFile` is its stored record.
    virtual void streamControllerAddStream(StreamController& controller,
                                           const std::shared_ptr<MediaFile>& mediaFile) = 0;
    virtual void dismissStreamController(StreamController& controller) = 0;
};

// The "Add Stream" form: a title and a URL, saved as a stream file in `path`. With a stream
// title set it changes that stream. The probe of the URL runs in the background behind a busy
// indicator; a failure is shown as an alert and the form stays.
class StreamController : public ViewController {
    Q_OBJECT

  public:
    StreamController(std::shared_ptr<Database> database, std::string path,
                     QWidget* parent = nullptr);

    void setDelegate(StreamControllerDelegate* delegate) { delegate_ = delegate; }
    const std::string& path() const { return path_; }
    // The stream being changed; fills both fields from its file.
    void setStreamTitle(const std::string& title);
    const std::optional<std::string>& streamTitle() const { return streamTitle_; }
    const std::optional<std::string>& streamUrl() const { return streamUrl_; }
    // How long a probe may wait for a silent host (the store's own limit otherwise).
    void setProbeTimeout(int milliseconds) { probeTimeout_ = milliseconds; }

    QLineEdit* titleField() const { return titleField_; }
    QLineEdit* urlField() const { return urlField_; }
    QAction* doneItem() const { return doneItem_; }
    QAction* cancelItem() const { return cancelItem_; }
    bool isSaving() const { return saving_; }

    // Saves as Done does, when Done is enabled.
    void doneTapped();

    // A window-modal sheet holding `controller` under a title bar; deleted when closed.
    static QDialog* presentAsSheet(StreamController* controller, QWidget* over);

  signals:
    // A save has ended, saved or not (for those who wait on it).
    void saveFinished(bool saved);

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void updateDone();
    void finishSave(int status, const MediaFile& record, const std::string& title,
                    const std::string& url);

    const std::shared_ptr<Database> database_;
    const std::string path_;
    QAction* doneItem_;
    QAction* cancelItem_;
    std::optional<std::string> streamUrl_;
    std::optional<std::string> streamTitle_;
    StreamControllerDelegate* delegate_ = nullptr;
    QLineEdit* titleField_;
    QLineEdit* urlField_;
    ProgressOverlay* indicator_;
    bool saving_ = false;
    bool focusedOnce_ = false;
    int probeTimeout_ = 0;
};

}  // namespace lorvane
