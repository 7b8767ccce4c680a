#pragma once

#include <QIcon>
#include <QPixmap>
#include <QSize>
#include <QString>

namespace lorvane::images {

// Artwork is ours, drawn as SVG and compiled into Qt resources as ":/images/NAME.svg", where
// NAME is the image's designed name ("RevealMenuButton", "FolderPlaceholder", ...). A screen
// target adds its images with `qt_add_resources(TARGET "..." PREFIX "/images" BASE ... FILES ...)`.
QString path(const QString& name);

// Whether an image of that name is compiled in.
bool exists(const QString& name);

// The image as an icon that stays sharp at every size (also for the disabled state).
QIcon icon(const QString& name);

// The image drawn at `size` (device-independent pixels) for a screen of `devicePixelRatio`;
// a null pixmap when there is no such image.
QPixmap pixmap(const QString& name, QSize size, qreal devicePixelRatio = 1.0);

}  // namespace lorvane::images
