#include "platform/images.h"

#include <QFile>
#include <QIconEngine>
#include <QPainter>
#include <QSvgRenderer>

namespace lorvane::images {
namespace {

// Draws the SVG at whatever size the icon is asked for; disabled icons are drawn faded.
class SvgIconEngine : public QIconEngine {
  public:
    explicit SvgIconEngine(QString file) : file_(std::move(file)) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
        QSvgRenderer renderer(file_);
        painter->save();
        if (mode == QIcon::Disabled) {
            painter->setOpacity(0.35);
        }
        renderer.render(painter, rect);
        painter->restore();
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        QPixmap result(size);
        result.fill(Qt::transparent);
        QPainter painter(&result);
        paint(&painter, QRect(QPoint(0, 0), size), mode, state);
        return result;
    }

    QIconEngine* clone() const override { return new SvgIconEngine(file_); }

  private:
    QString file_;
};

}  // namespace

QString path(const QString& name) {
    return QStringLiteral(":/images/%1.svg").arg(name);
}

bool exists(const QString& name) {
    return QFile::exists(path(name));
}

QIcon icon(const QString& name) {
    if (!exists(name)) {
        return {};
    }
    return QIcon(new SvgIconEngine(path(name)));
}

QPixmap pixmap(const QString& name, QSize size, qreal devicePixelRatio) {
    if (!exists(name) || size.isEmpty()) {
        return {};
    }
    QPixmap result(size * devicePixelRatio);
    result.fill(Qt::transparent);
    {
        QPainter painter(&result);
        QSvgRenderer(path(name)).render(&painter, QRectF(QPointF(0, 0), result.size()));
    }
    result.setDevicePixelRatio(devicePixelRatio);
    return result;
}

}  // namespace lorvane::images
