/*
 * Carries subtitle text from the calling thread to the view: setText stores it under the lock, and
 * show copies it, decodes it and queues it for display. Call setText before show, because show
 * displays whatever was stored last.
 */
#include "subtitles/view_subtitle_render.h"

#include <QStringDecoder>

#include "platform/dispatch.h"
#include "subtitles/subtitle_view.h"

namespace lorvane {

ViewSubtitleRender::ViewSubtitleRender(SubtitleView* view) : view_(view) {}

void ViewSubtitleRender::setText(const std::string& text) {
    std::lock_guard guard(lock_);
    text_ = text;
}

void ViewSubtitleRender::show() {
    std::string text;
    {
        std::lock_guard guard(lock_);
        text = text_;
    }
    // Text that is not UTF-8 shows as nothing rather than as replacement marks.
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString shown = decoder(QByteArray::fromStdString(text));
    if (decoder.hasError()) {
        shown.clear();
    }
    // The task holds a QPointer, which turns null if the view is destroyed before it runs.
    runOnMain([view = view_, shown] {
        if (view) {
            view->displaySubtitle(shown);
        }
    });
}

void ViewSubtitleRender::hide() {
    runOnMain([view = view_] {
        if (view) {
            view->hideSubtitle();
        }
    });
}

}  // namespace lorvane
