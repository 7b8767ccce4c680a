#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/background_worker.h"
#include "engine/stream_description.h"
#include "engine/subtitle_slot.h"

namespace lorvane {

class FormatContext;
class Packet;
class SubtitleComposer;
class SubtitleRender;
class SubtitleStream;
struct SubtitleMessage;

// The subtitles of a file that another player plays: a second, subtitle-only view of the file
// whose current track is demuxed and decoded on two workers, one entry ahead of the screen. The
// caller's clock tick takes each entry when it is due and shows its text.
//
// Lock order: the reader's lock, then a stream queue's lock or the slot's lock. The workers never
// take the reader's lock; the current stream changes only while they are stopped.
class SubtitleReader {
  public:
    // Opens its own view of `mediaPath` (a second FormatContext) and lists the embedded subtitle
    // streams, then the side files' streams; empty when the file cannot be opened or when any side
    // file fails to open (then the item has no subtitles on this path). `interrupt` ends a read
    // that waits on a network peer once it answers true.
    static std::shared_ptr<SubtitleReader> create(const std::string& mediaPath,
                                                  std::shared_ptr<SubtitleRender> output,
                                                  std::function<bool()> interrupt = {});

    ~SubtitleReader();
    SubtitleReader(const SubtitleReader&) = delete;
    SubtitleReader& operator=(const SubtitleReader&) = delete;

    std::vector<std::string> subtitleStreams();
    // Adds the tracks of the subtitle file at `path` to the end of the list; the index of the
    // first, or -1 when the file holds none.
    int addFile(const std::string& path);
    // The language and title of each, in the same order.
    std::vector<StreamDescription> subtitleStreamDescriptions();
    int currentSubtitleStream();  // -1 when none
    // What draws the current track over the pictures, when it can be drawn so.
    std::shared_ptr<SubtitleComposer> currentComposer();
    // A second track decoded along (-1 or the current one: none), drawn by the video output
    // only; its composer, empty for none. Only while stopped.
    std::shared_ptr<SubtitleComposer> setSecondarySubtitleStream(int index, double position);
    int secondarySubtitleStream();
    // Only while stopped. An index of -1 or outside the list clears the current stream. position:
    // fraction of the duration.
    void setCurrentSubtitleStream(int index, double position);
    // Negative fractions clamp to 0, > 1 to 1. A running reader stops and starts again.
    void seek(double fraction);
    void start();
    void stop();
    // The clock tick: true when an entry is due at `now` (ns), with its end and its text. Show
    // `text` (setText, then show) and hide it once the clock passes `hideTime`.
    bool take(int64_t now, int64_t& hideTime, std::string& text);

  private:
    SubtitleReader(std::shared_ptr<SubtitleRender> output, std::shared_ptr<FormatContext> container,
                   std::vector<std::shared_ptr<SubtitleStream>> streams);

    bool demuxStep();
    bool displayStep();
    void stopLocked();
    void startLocked();
    void seekLocked(double fraction);
    static void reportWorkerError(const std::thread::id& thread, const std::string& text);

    const std::shared_ptr<SubtitleRender> output_;
    // Guarded by lock_.
    bool stopped_ = true;
    const int64_t duration_;  // ns
    const std::shared_ptr<FormatContext> container_;
    std::vector<std::shared_ptr<SubtitleStream>> streams_;  // guarded by lock_
    // Written under lock_ while the workers are stopped; read by the workers without it.
    std::shared_ptr<SubtitleStream> current_;
    std::shared_ptr<SubtitleStream> secondary_;
    // What a stop interrupted on its way: offered again at the next start, dropped by a seek.
    // Owned by the workers while they run.
    std::shared_ptr<Packet> pendingPacket_;
    std::shared_ptr<SubtitleMessage> pendingMessage_;
    BackgroundWorkerWrapper<HardwareSubtitle> displayWorker_;
    BackgroundWorkerWrapper<HardwareSubtitlePacketizer> demuxWorker_;
    SubtitleSlot slot_;
    std::mutex lock_;
};

}  // namespace lorvane
