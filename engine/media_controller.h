#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/background_worker.h"
#include "engine/packet_queue.h"
#include "engine/serial_synchronizer.h"
#include "engine/tempo_stage.h"

struct AVStream;

namespace lorvane {

class AudioRender;
class FormatContext;
class Frame;
class Packet;
class MediaStream;
class MediaSynchronizer;
class SeekReader;
class SubtitleRender;
class SubtitleStream;
class SubtitleStreamSource;
class VideoRender;
struct SubtitleMessage;

// How long one picture of the stream lasts (ns): from its frame rate, else 40 ms.
int64_t pictureDuration(const AVStream& stream);

// The playback engine's entry point: one instance plays one media source.
//
// Lock order: the controller lock, then a hand-over's lock, then one leaf (the clock's, the
// subtitle slot's, a packet queue's or the position lock), under which no other lock is taken
// (see engine/README.md).
class MediaController {
  public:
    enum State : int32_t { Playing = 0, Paused = 1, Finished = 2 };

    using PositionCallback = std::function<void(double)>;
    using StateCallback = std::function<void(State)>;
    using LogCallback = std::function<void(const std::string&)>;

    static constexpr int kQueueCapacity = 128;
    // Reads failing one after the other that end the source.
    static constexpr int kReadFailureLimit = 32;

    // Opens the container; a source that cannot be opened leaves isOpened() false. `interrupt`,
    // when given, is asked during blocking network I/O and ends it by returning true.
    MediaController(const std::string& path, PositionCallback positionCallback,
                    StateCallback stateCallback, LogCallback logCallback,
                    std::shared_ptr<AudioRender> audioRender,
                    std::shared_ptr<VideoRender> videoRender,
                    std::shared_ptr<SubtitleRender> subtitleRender,
                    std::function<bool()> interrupt = {});
    ~MediaController();
    MediaController(const MediaController&) = delete;
    MediaController& operator=(const MediaController&) = delete;

    bool isOpened() const { return formatContext_ != nullptr; }

    // Lists the streams, chooses the first video and audio stream and makes the clock. A video
    // gets the subtitle tracks `subtitles` finds (none without it). False when stream information
    // cannot be read or there is nothing to play.
    bool load(const SubtitleStreamSource* subtitles = nullptr);

    // Accessors for the bridge; each takes the controller lock around its read.
    std::shared_ptr<FormatContext> formatContext();
    std::shared_ptr<MediaStream> audioStream();
    std::shared_ptr<MediaStream> videoStream();
    std::vector<std::shared_ptr<SubtitleStream>> subtitleStreams();
    std::shared_ptr<SubtitleStream> subtitleStream();
    State state();
    // Packets waiting in the audio and video queues, for diagnostics.
    std::size_t queuedAudioPackets() { return audioQueue_.size(); }
    std::size_t queuedVideoPackets() { return videoQueue_.size(); }

    // Whether the sound output could not be opened or started since the last play: the end
    // reported then is the output's failure, not the end of the source.
    bool outputFailed() const { return outputFailed_; }
    // Whether the source ended without giving a single packet: nothing in it could be read.
    bool foundNothing() const;

    // The playing speed, 0.25 to 4, the pitch kept; from the next block of sound on, at any
    // time. The pictures follow the sound.
    void setSpeed(double speed);
    double speed() const { return speed_; }
    // Told once per play when the pictures (without pictures: the sound) reach `end` ns, on a
    // worker's thread: it must only re-dispatch. The callback is set before the first play; the
    // end at any time, the maximum for none.
    void setLoopEndCallback(std::function<void()> callback) {
        loopEndCallback_ = std::move(callback);
    }
    void setLoopEnd(int64_t end) { loopEnd_ = end; }
    // Seconds the sound, or the subtitles, come after the pictures; at any time after load.
    void setAudioDelay(double seconds);
    void setSubtitleDelay(double seconds);

    // Starts the workers when paused; reports Playing.
    void play();
    // Stops the workers when playing; reports Paused.
    void pause();

    // The position as a fraction of the duration (IEEE quotient: a duration of 0 gives infinity
    // or not-a-number).
    double position();
    // The position in ns: the picture's time with video, else the audio's; 0 when finished.
    int64_t positionNanoseconds();

    // Moves a paused or finished controller to `fraction` of the duration and shows the picture
    // there. Does nothing while playing.
    void seekFrame(double fraction);
    // Shows the next picture (`direction` 1) or the one before (-1) while paused, exactly, and
    // plays on from there; false when there is none or it is playing.
    bool stepFrame(int direction);
    // Moves a paused controller to `seconds` exactly: the picture there on screen, only the sound
    // from there on queued.
    void seekExactly(double seconds);
    // Switches to audio stream `index` of the container's list, or the subtitle stream `index` of
    // the subtitle list (-1 for none), while not playing.
    void setAudioStream(unsigned index);
    void setSubtitleStream(int index);
    // Adds tracks read from elsewhere (a subtitle file the user opened) to the end of the
    // subtitle list; the index of the first, or -1 when none was given.
    int addSubtitleStreams(const std::vector<std::shared_ptr<SubtitleStream>>& streams);
    // A second track of the list drawn at the same time, at the top (-1 for none); not the
    // current one. Only while not playing.
    void setSecondarySubtitleStream(int index);
    int secondarySubtitleStream();
    // Re-shows the paused picture, for a new fill mode or view size.
    void redraw();

    // The output's data callback: hands over the next block of PCM, or silence while the audio
    // is ahead of the pictures. Runs on the output's real-time thread.
    bool audioRenderCallback(std::vector<std::vector<uint8_t>>& planes);

    // The timestamp (ns) of the picture presented last. For measuring sync.
    int64_t presentedPictureNanoseconds() const { return presentedPicture_; }

    // The timestamp (ns) of the audio the output is playing now: the block last handed out, less
    // what the output still holds of it. For measuring sync.
    int64_t audioPlayingNanoseconds();
    // The same, or nothing before the output took its first block after play.
    std::optional<int64_t> heardAudio();

  private:
    void stopPlayback();
    void wakeWorkers();
    int64_t unlockedPositionNanoseconds() const;
    double unlockedPosition() const;
    void finishSource();
    void drainAudioOutput();
    bool routePacket(const std::shared_ptr<Packet>& packet);
    bool readFailed(int error);
    void limitChannels();
    bool handOverAudioBlock(std::shared_ptr<Frame> block);
    bool openAudioOutput();
    void failOutput(const std::string& report);
    bool fillAudioBuffer(const Frame& block);
    bool stretchAudio(const std::vector<const uint8_t*>& sources, int samples);
    bool handOverStretchEnd();
    bool handOverFirstAudio(std::vector<std::vector<uint8_t>>& planes);
    void joinAudioStartThread();
    void drawPicture(const Frame& frame);
    bool handOverPicture(std::shared_ptr<Frame> frame);
    bool dropLatePicture(int64_t picture);
    bool presentPicture();
    // Where decoding after a move came to: a picture at the target, the key picture after it
    // (or none at all), or pictures that end or stop decoding before the target.
    enum class Landing { OnTarget, Overshot, Short };
    void unlockedSeekFrame(double fraction);
    // The container's first time (ns): positions are reported from there.
    int64_t containerStart() const;
    void forgetThePlace();
    bool moveAtOrBefore(int64_t target);
    bool seekToTheStart();
    bool seekByTheFirstStream();
    bool primeAfterSeek(int64_t target, bool fromTheStart);
    Landing decodeUpToTarget(SeekReader& reader, int64_t target, std::shared_ptr<Frame>& picture);
    void dropSoundBefore(SeekReader& reader, int64_t floor);
    void bringUpTheSound(SeekReader& reader);
    void queueReadAhead(SeekReader& reader);
    // After an exact seek, for a step of one picture: decodes on up to `target`, shows the last
    // picture and leaves queued only the sound from there on.
    void decodeUpTo(int64_t target);
    // Work functions of the six workers: one iteration each; false ends the worker.
    bool packetizerWorkerFunction();
    bool audioPrerenderWorkerFunction();
    bool videoPrerenderWorkerFunction();
    bool subtitleDecoderWorkerFunction();
    void routeSecondarySubtitle(const std::shared_ptr<Packet>& packet);
    void seekSecondarySubtitle(int64_t position);
    bool videoSchedulerWorkerFunction();
    bool positionWatcherWorkerFunction();
    void setPositionWatcherStopping(bool stopping);

    static void reportWorkerError(const std::thread::id& thread, const std::string& text);
    template <typename Role>
    BackgroundWorkerWrapper<Role> makeWorker(bool (MediaController::*work)());

    // Guards the choice of streams and the control operations' use of the format context. Not
    // recursive.
    std::mutex lock_;
    std::shared_ptr<MediaSynchronizer> synchronizer_;
    PositionCallback positionCallback_;
    StateCallback stateCallback_;
    LogCallback logCallback_;
    std::shared_ptr<FormatContext> formatContext_;
    std::vector<std::shared_ptr<SubtitleStream>> subtitleStreams_;
    std::shared_ptr<MediaStream> audioStream_;
    std::shared_ptr<MediaStream> videoStream_;
    std::shared_ptr<SubtitleStream> subtitleStream_;
    // Decoded as its packets are read, drawn by the video output only.
    std::shared_ptr<SubtitleStream> secondarySubtitleStream_;
    // The subtitle a pause took back from the slot before it was shown: offered again at the next
    // play, dropped by a seek or a change of track. Used by the subtitle worker while it runs,
    // under lock_ otherwise.
    std::shared_ptr<SubtitleMessage> pendingSubtitle_;
    // The packet a pause refused on its way into a queue: routed first at the next play, dropped
    // by a seek or a change of track. Used by the reader while it runs, under lock_ otherwise.
    std::shared_ptr<Packet> refusedPacket_;
    // The audio packet in decoding and its block that a pause refused: handed over first at the
    // next play, dropped by a seek. Used by the audio pre-render while it runs.
    std::shared_ptr<Packet> decodingAudio_;
    std::shared_ptr<Frame> refusedBlock_;
    // The decoded picture a pause refused: handed over first at the next play, dropped by a seek.
    // Used by the video pre-render while it runs.
    std::shared_ptr<Frame> refusedPicture_;
    // Pictures dropped in a row for being late, and whether the decoder skips the pictures no
    // other refers to meanwhile. Used by the video pre-render only.
    int droppedInARow_ = 0;
    bool skippingPictures_ = false;
    std::shared_ptr<AudioRender> audioRender_;
    std::shared_ptr<VideoRender> videoRender_;
    std::shared_ptr<SubtitleRender> subtitleRender_;
    // Changed under lock_ by play and pause; the end of the source changes it without the lock,
    // so every change is a compare-and-swap from Playing.
    std::atomic<State> state_ = Paused;
    // Set while a stop waits for the workers: ends the reads that wait on the network or a pipe.
    std::atomic<bool> stopping_ = false;
    SerialSynchronizer audioHandOver_;
    SerialSynchronizer videoHandOver_;
    PacketQueue audioQueue_{kQueueCapacity};
    PacketQueue videoQueue_{kQueueCapacity};
    // The reader's run of failed reads and the last failure; used by the Packetizer only.
    int readFailures_ = 0;
    int lastReadError_ = 0;
    // Written by play and the Packetizer only.
    bool audioQueued_ = false;
    bool videoQueued_ = false;
    bool audioOutputOpened_ = false;
    // Set when the audio output could not be opened or started; cleared by play.
    std::atomic<bool> outputFailed_ = false;
    int32_t positionCounter_ = 0;
    // Wakes the position watcher's sleep when a pause stops it. A leaf lock: the watcher reads the
    // position under it, and the end of the source leaves Playing under it.
    std::mutex positionLock_;
    std::condition_variable positionSignal_;
    bool positionWatcherStopping_ = false;  // guarded by positionLock_
    std::vector<std::vector<uint8_t>> audioBuffer_;
    // The speed asked for, and the stretch that plays it (the audio pre-render's alone; a seek
    // empties it while the workers are stopped).
    std::atomic<double> speed_ = 1.0;
    std::function<void()> loopEndCallback_;
    std::atomic<int64_t> loopEnd_ = INT64_MAX;
    // Subtitles drawn over the pictures come that many ns after their own times.
    std::atomic<int64_t> subtitleDelay_ = 0;
    std::atomic<bool> loopArmed_ = false;  // set by play, taken by the first report
    void reportLoopEnd(int64_t reached);
    std::unique_ptr<TempoStage> tempo_;
    std::thread audioStartThread_;
    // The picture in the video hand-over: written by the pre-render's step, read by the
    // scheduler's step, both under the hand-over's lock.
    int64_t drawnPicture_ = 0;
    // Set by the scheduler when a pause stopped its wait for the drawn picture's moment; the
    // pre-render then hands the same picture over first at the next play. Dropped by a seek.
    std::atomic<bool> interruptedPresent_ = false;
    // The video output draws the current track itself, so its text is not shown as well.
    std::atomic<bool> overlayDrawsSubtitles_ = false;
    std::atomic<int64_t> presentedPicture_ = 0;
    // Declared last so that they are destroyed, and their threads joined, first.
    BackgroundWorkerWrapper<Packetizer> packetizer_;
    BackgroundWorkerWrapper<AudioPrerender> audioPrerender_;
    BackgroundWorkerWrapper<VideoPrerender> videoPrerender_;
    BackgroundWorkerWrapper<SubtitleDecoder> subtitleDecoder_;
    BackgroundWorkerWrapper<VideoScheduler> videoScheduler_;
    BackgroundWorkerWrapper<PositionWatcher> positionWatcher_;
};

}  // namespace lorvane
