#include "subtitles/subtitle_view.h"

#include <QVBoxLayout>

#include "platform/defaults.h"
#include "subtitles/subtitle_label.h"

namespace lorvane {

SubtitleView::SubtitleView(QWidget* parent)
    : QWidget(parent), subtitleLabel_(new SubtitleLabel(this)) {
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    subtitleLabel_->setTextColor(Defaults::colour("SubtitleTextColorPreference", Qt::white));
    subtitleLabel_->setBorderColor(Defaults::colour("SubtitleBorderColorPreference", Qt::black));
    QFont font("Open Sans");
    font.setWeight(QFont::DemiBold);
    font.setPointSize(Defaults::integer("SubtitleFontSizePreference", 24));
    subtitleLabel_->setTextFont(font);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(subtitleLabel_);
}

void SubtitleView::displaySubtitle(const QString& text) {
    subtitleLabel_->setText(text);
}

void SubtitleView::hideSubtitle() {
    subtitleLabel_->setText({});
}

}  // namespace lorvane
