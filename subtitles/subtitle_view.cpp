#include "subtitles/subtitle_view.h"

#include <QShowEvent>
#include <QVBoxLayout>

#include "subtitles/subtitle_label.h"
#include "subtitles/subtitle_settings.h"

namespace lorvane {

SubtitleView::SubtitleView(QWidget* parent)
    : QWidget(parent), subtitleLabel_(new SubtitleLabel(this)) {
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    applySubtitleSettings(*subtitleLabel_, SubtitleSettings::stored());
    // The tracks drawn over the picture take the same settings.
    SubtitleSettings::publish();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(subtitleLabel_);
}

void SubtitleView::showEvent(QShowEvent* event) {
    // A window coming back from the task bar is no new file.
    if (!event->spontaneous()) {
        applySubtitleSettings(*subtitleLabel_, SubtitleSettings::stored());
        SubtitleSettings::publish();
    }
    QWidget::showEvent(event);
}

void SubtitleView::displaySubtitle(const QString& text) {
    subtitleLabel_->setText(text);
}

void SubtitleView::hideSubtitle() {
    subtitleLabel_->setText({});
}

}  // namespace lorvane
