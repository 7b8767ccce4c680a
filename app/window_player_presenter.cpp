/*
 * Shows the player over a host window, one visit at a time. presentMediaPlayer drops the current
 * visit, builds the playlist and makes a Visit, which connects an audio graph, a video surface and
 * a subtitle forwarder to a new screen and then starts it. A visit ends through
 * dismissMediaPlayer, through the next presentation or, by a queued call, through the screen's
 * dismissed signal. Its destructor puts back the host's title and placement. The generation number
 * ties a queued call to the visit it came from.
 */
#include "app/window_player_presenter.h"

#include <filesystem>

#include <QEvent>

#include "app/command_outputs.h"
#include "app/forwarding_subtitle_render.h"
#include "app/player_video_view.h"
#include "app/preferences.h"
#include "backends/av_media_player.h"
#include "backends/backend_choice.h"
#include "backends/chosen_media_player.h"
#include "backends/media_player.h"
#include "library/device_library_index.h"
#include "output/audio_graph.h"
#include "output/gl_video_render.h"
#include "output/sdl_audio_sink.h"
#include "platform/defaults.h"
#include "player/display_title.h"
#include "player/play_list.h"
#include "player/screens/media_player_controller.h"

namespace lorvane {

// One visit of the player: its outputs and its screen, made and dropped together. While it
// lasts the host window is titled after what plays, as desktop players do.
class WindowPlayerPresenter::Visit : public PlayerSessionListener {
  public:
    // Copies the owner's `played_` callback, so a callback set later takes effect from the next
    // visit. The host may be null; the screen is then a window of its own.
    Visit(WindowPlayerPresenter& owner, std::shared_ptr<Database> database, QWidget* host,
          std::string libraryIndex)
        : played_(owner.played_),
          surface_(std::make_shared<GLVideoRender>(960, 540)),
          subtitles_(std::make_shared<ForwardingSubtitleRender>()) {
        auto graph = std::make_shared<AudioGraph>(std::make_unique<SdlAudioSink>());
        auto outputs =
            std::make_shared<CommandOutputs>(graph, nullptr, surface_, surface_, subtitles_);
        MediaPlayerController::Environment environment;
        // Called with a media file to make its player. The lambda holds the outputs by shared
        // pointer, so the players made for this visit share one audio graph and one video surface.
        environment.backends = [outputs, libraryIndex](const MediaFile& file) {
            auto resolver = [libraryIndex](const std::string& key) {
                return resolveDeviceLibraryKey(key, libraryIndex);
            };
            // The choice may read the file (over the network, with a time limit of seconds):
            // the spinner shows meanwhile.
            const bool acceleration = Defaults::boolean(kHardwareAccelerationPreference, true);
            return std::static_pointer_cast<MediaPlayerProtocol>(ChosenMediaPlayer::create(
                [file, acceleration, resolver] {
                    return chooseBackend(file, acceleration, resolver);
                },
                [outputs, resolver](bool system) -> std::shared_ptr<MediaPlayerProtocol> {
                    if (system) {
                        auto player = AVMediaPlayer::create(outputs);
                        player->setSourceResolver(resolver);
                        return player;
                    }
                    auto player = MediaPlayer::create(outputs);
                    player->setSourceResolver(resolver);
                    return player;
                }));
        };
        environment.database = std::move(database);
        environment.createVideoView = [this](QWidget* parent) {
            return makePlayerVideoView(surface_, *subtitles_, parent);
        };
        environment.videoFrame = [surface = surface_] { return videoFrameImage(*surface); };
        screen_ = new MediaPlayerController(std::move(environment), host);
        host_ = host;
        // Title and placement are noted before playback changes them, for the destructor to put
        // back.
        hostTitle_ = host ? host->windowTitle() : QString();
        hostState_ = host ? host->windowState() & kPlacement : Qt::WindowStates{};
        screen_->setObjectName(QStringLiteral("playerScreen"));
        if (host) {
            screen_->setGeometry(host->rect());
        } else {
            screen_->resize(960, 600);
        }
        QObject::connect(screen_, &MediaPlayerController::mediaFileUpdated, &owner,
                         &WindowPlayerPresenter::mediaFileUpdated);
        QObject::connect(
            screen_, &MediaPlayerController::dismissed, &owner,
            [owner = &owner, generation = owner.generation_] {
                // The queued call may arrive after another presentation has begun. If visit 1 is
                // dismissed and visit 2 starts before the call runs, the numbers differ and visit
                // 2 is left alone.
                if (owner->generation_ == generation) {
                    owner->endVisit();
                }
            },
            Qt::QueuedConnection);  // the screen is still in the call
    }

    ~Visit() override {
        // The screen is a child of the host window: it is gone already when the window went
        // first, and must not be deleted twice.
        if (!screen_) {
            return;
        }
        // Listening stops first, so that nothing the session reports during the dismissal below
        // can set the window title again.
        if (PlayerSession* session = screen_->session()) {
            session->removeListener(this);
        }
        if (host_) {
            host_->setWindowTitle(hostTitle_);
            // The player may have gone full screen: the window returns to how it was found.
            if ((host_->windowState() & kPlacement) != hostState_) {
                // Only the placement bits are replaced; others, such as whether the window is
                // active, stay as they are now.
                host_->setWindowState((host_->windowState() & ~kPlacement) | hostState_);
            }
        }
        // The outputs hold the forwarder too, so it may outlive the screen; its target is cleared
        // before the screen is deleted.
        subtitles_->setNext(nullptr);
        // A session that ended by itself is not dismissed a second time.
        if (PlayerSession* session = screen_->session(); session && !session->isDismissed()) {
            session->dismiss();
        }
        delete screen_;
    }

    // The screen is shown and raised above the host's other children before it takes the focus.
    // The listener is added through the callback given to present(), which supplies the session.
    void start(std::shared_ptr<PlayList> playlist) {
        screen_->show();
        screen_->raise();
        screen_->setFocus();
        screen_->present(std::move(playlist),
                         [this](PlayerSession& session) { session.addListener(this); });
    }

    void fileLoaded(const MediaFile& file, int, double) override { nameWindow(file); }
    void cueTrackChanged(const MediaFile& nowPlaying, int) override { nameWindow(nowPlaying); }

    // With a host titled "Lorvane" and a file titled "Film" the window reads "Film — Lorvane";
    // with no host title it reads "Film". The `played_` callback runs here too, so it is told of
    // each cue track change as well as each loaded file.
    void nameWindow(const MediaFile& file) {
        const QString name = displayTitle(file);
        QWidget* window = host_ ? host_.data() : screen_.data();
        window->setWindowTitle(hostTitle_.isEmpty() ? name : name + " — " + hostTitle_);
        if (played_) {
            played_(file);
        }
    }

    MediaPlayerController* screen() const { return screen_; }

  private:
    const std::function<void(const MediaFile&)> played_;
    std::shared_ptr<GLVideoRender> surface_;
    std::shared_ptr<ForwardingSubtitleRender> subtitles_;
    QPointer<MediaPlayerController> screen_;
    // The states that place the window on the screen (not whether it is active).
    static constexpr Qt::WindowStates kPlacement =
        Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen;

    // Becomes null when the window is destroyed, which the destructor and nameWindow check for.
    QPointer<QWidget> host_;
    QString hostTitle_;
    Qt::WindowStates hostState_;
};

WindowPlayerPresenter::WindowPlayerPresenter(std::shared_ptr<Database> database)
    : database_(std::move(database)) {}

// Defined here because Visit is a complete type only in this file, and destroying the visit needs
// that.
WindowPlayerPresenter::~WindowPlayerPresenter() = default;

// The filter is taken off the former host first, so that its resizes no longer reach the player.
// Null leaves the presenter without a host.
void WindowPlayerPresenter::setHost(QWidget* host) {
    if (host_) {
        host_->removeEventFilter(this);
    }
    host_ = host;
    if (host) {
        host->installEventFilter(this);
    }
}

bool WindowPlayerPresenter::eventFilter(QObject* watched, QEvent* event) {
    // The screen keeps covering the whole window as it is resized.
    if (watched == host_ && event->type() == QEvent::Resize && visit_) {
        visit_->screen()->setGeometry(host_->rect());
    }
    return QObject::eventFilter(watched, event);
}

void WindowPlayerPresenter::presentMediaPlayer(std::shared_ptr<MediaFile> current,
                                               std::vector<std::shared_ptr<MediaFile>> files,
                                               int repeatMode, bool randomShuffle) {
    // The old visit must be gone before the new one is made: its destructor restores the host's
    // title and placement, which the new Visit then notes as the ones to return to.
    visit_.reset();
    ++generation_;
    auto exists = [](const std::string& path) {
        std::error_code error;
        // Anything containing "://" counts as present without a check, since an address cannot be
        // looked up in the file system.
        return path.find("://") != std::string::npos || std::filesystem::exists(path, error);
    };
    auto playlist = std::make_shared<PlayList>(std::move(files), std::move(current), repeatMode,
                                               randomShuffle, true, PlayList::Random{}, exists);
    visit_ = std::make_unique<Visit>(*this, database_, host_.data(), libraryIndex_);
    visit_->start(std::move(playlist));
}

bool WindowPlayerPresenter::isPresentingMediaPlayer() const {
    return visit_ != nullptr;
}

// Ends the visit at once, within this call; the argument makes no difference.
void WindowPlayerPresenter::dismissMediaPlayer(bool) {
    visit_.reset();
}

// Dismisses the session but keeps `visit_`, which endVisit drops after the screen's dismissed
// signal. Does nothing without a visit, without a session or when the session is already
// dismissed.
void WindowPlayerPresenter::leavePlayer() {
    MediaPlayerController* shown = screen();
    if (PlayerSession* session = shown ? shown->session() : nullptr;
        session && !session->isDismissed()) {
        session->dismiss(true);
    }
}

MediaPlayerController* WindowPlayerPresenter::screen() const {
    return visit_ ? visit_->screen() : nullptr;
}

// Reached from the queued dismissed signal after the generation check; harmless if the visit has
// already been dropped.
void WindowPlayerPresenter::endVisit() {
    visit_.reset();
}

}  // namespace lorvane
