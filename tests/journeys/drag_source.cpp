// A small X client for the journeys that drags files and addresses onto another window, as a
// desktop's file manager or browser does: `drag_source ITEM...` shows a window titled "Drag
// Source"; a press of the left button in it starts an XDND drag of the items (paths become
// file URLs): "dragging" is printed once the drag runs, and its outcome as one line ("dropped
// copy", "dropped none") when the button is let go.
#include <cstdio>

#include <QApplication>
#include <QDrag>
#include <QFileInfo>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QTimer>
#include <QUrl>

namespace {

class Source : public QLabel {
  public:
    explicit Source(QList<QUrl> urls) : QLabel(QStringLiteral("Drag me")), urls_(std::move(urls)) {
        setWindowTitle(QStringLiteral("Drag Source"));
        setAlignment(Qt::AlignCenter);
        setStyleSheet(QStringLiteral("background: #205020; color: white; font-size: 20px"));
        resize(200, 120);
    }

  protected:
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton) {
            return;
        }
        auto* data = new QMimeData;
        data->setUrls(urls_);
        auto* drag = new QDrag(this);
        drag->setMimeData(data);
        // Said from inside the drag's own loop: from then on the pointer's moves drag.
        QTimer::singleShot(0, [] {
            std::printf("dragging\n");
            std::fflush(stdout);
        });
        const Qt::DropAction action = drag->exec(Qt::CopyAction | Qt::LinkAction, Qt::CopyAction);
        std::printf("dropped %s\n", action == Qt::CopyAction   ? "copy"
                                    : action == Qt::LinkAction ? "link"
                                                               : "none");
        std::fflush(stdout);
    }

  private:
    const QList<QUrl> urls_;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QList<QUrl> urls;
    for (const QString& item : QApplication::arguments().mid(1)) {
        urls << (item.contains(QStringLiteral("://"))
                     ? QUrl(item)
                     : QUrl::fromLocalFile(QFileInfo(item).absoluteFilePath()));
    }
    Source source(urls);
    source.show();
    return QApplication::exec();
}
