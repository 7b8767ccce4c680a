#include "app/window_player_presenter.h"

#include <filesystem>

#include <QFile>

#include "app/command_outputs.h"
#include "app/forwarding_subtitle_render.h"
#include "app/play_window.h"
#include "backends/media_player.h"
#include "output/audio_graph.h"
#include "output/gl_video_render.h"
#include "output/sdl_audio_sink.h"
#include "platform/dispatch.h"
#include "player/player_session.h"
#include "subtitles/view_subtitle_render.h"

namespace lorvane {

// One visit of the player: its outputs, its session and its window, made and dropped together.
class WindowPlayerPresenter::Visit : public PlayerSessionListener {
  public:
    Visit(WindowPlayerPresenter& owner, std::shared_ptr<PlayList> playlist,
          std::shared_ptr<Database> database)
        : owner_(owner),
          surface_(std::make_shared<GLVideoRender>(960, 540)),
          subtitles_(std::make_shared<ForwardingSubtitleRender>()) {
        auto graph = std::make_shared<AudioGraph>(std::make_unique<SdlAudioSink>());
        auto outputs = std::make_shared<CommandOutputs>(graph, nullptr, surface_, surface_,
                                                        subtitles_, std::nullopt);
        session_ = std::make_unique<PlayerSession>(
            std::move(playlist),
            [outputs](const MediaFile&) { return MediaPlayer::create(outputs); },
            std::move(database), this);
        window_ = std::make_unique<PlayWindow>(
            surface_,
            PlayWindow::Actions{
                [this] { session_->togglePlayPause(); },
                [this](double seconds) { seconds < 0 ? session_->rewind() : session_->forward(); },
                [this] {
                    if (const auto file = session_->currentItem()) {
                        session_->setFullscreen(!file->fullscreen);
                    }
                },
                [this] {
                    if (const auto& player = session_->mediaPlayer()) {
                        player->updateScreenSize(window_->width(), window_->height());
                    }
                },
                [this] {
                    if (!session_->isDismissed()) {
                        session_->dismiss();
                    }
                },
                [this] { session_->nextTrack(); },
                [this] { session_->prevTrack(); },
            });
        subtitles_->setNext(std::make_shared<ViewSubtitleRender>(window_->subtitleView()));
        window_->setObjectName(QStringLiteral("playerWindow"));
    }

    ~Visit() override {
        subtitles_->setNext(nullptr);
        if (!session_->isDismissed()) {
            session_->dismiss();
        }
        session_->finishPendingWork();
        session_.reset();
        window_.reset();
    }

    void start() {
        showTitle();
        window_->show();
        window_->raise();
        window_->activateWindow();
        session_->start();
    }
    void fileLoaded(const MediaFile&, int, double) override { showTitle(); }
    void updateMediaFile(const std::shared_ptr<MediaFile>& file) override {
        emit owner_.mediaFileUpdated(file);
    }
    void positionSaved(const MediaFile&) override { refreshCurrent(); }
    void previewSaved(const MediaFile&) override { refreshCurrent(); }
    // The session is still in the call that ends it: the visit goes once that call is done.
    void dismiss() override {
        window_->hide();
        QMetaObject::invokeMethod(
            &owner_,
            [owner = &owner_, generation = owner_.generation_] {
                if (owner->generation_ == generation) {
                    owner->endVisit();
                }
            },
            Qt::QueuedConnection);
    }

  private:
    void refreshCurrent() {
        if (auto file = session_->currentItem()) {
            emit owner_.mediaFileUpdated(file);
        }
    }
    void showTitle() {
        const auto file = session_->currentItem();
        if (!file) {
            return;
        }
        const QString name = QFile::decodeName(
            QByteArray::fromStdString(std::filesystem::path(file->filename).filename().string()));
        window_->setWindowTitle(file->title ? QString::fromStdString(*file->title) : name);
    }

    WindowPlayerPresenter& owner_;
    std::shared_ptr<GLVideoRender> surface_;
    std::shared_ptr<ForwardingSubtitleRender> subtitles_;
    std::unique_ptr<PlayerSession> session_;
    std::unique_ptr<PlayWindow> window_;
};

WindowPlayerPresenter::WindowPlayerPresenter(std::shared_ptr<Database> database)
    : database_(std::move(database)) {}

WindowPlayerPresenter::~WindowPlayerPresenter() = default;

void WindowPlayerPresenter::presentMediaPlayer(std::shared_ptr<MediaFile> current,
                                               std::vector<std::shared_ptr<MediaFile>> files,
                                               int repeatMode, bool randomShuffle) {
    visit_.reset();
    ++generation_;
    auto exists = [](const std::string& path) {
        std::error_code error;
        return path.find("://") != std::string::npos || std::filesystem::exists(path, error);
    };
    auto playlist = std::make_shared<PlayList>(std::move(files), std::move(current), repeatMode,
                                               randomShuffle, true, PlayList::Random{}, exists);
    visit_ = std::make_unique<Visit>(*this, std::move(playlist), database_);
    visit_->start();
}

bool WindowPlayerPresenter::isPresentingMediaPlayer() const {
    return visit_ != nullptr;
}

void WindowPlayerPresenter::dismissMediaPlayer(bool) {
    visit_.reset();
}

void WindowPlayerPresenter::endVisit() {
    visit_.reset();
}

}  // namespace lorvane
