/*
 * Reads subtitle tracks from a file's packets and from side files, and hands the current track's
 * entries to a clock tick. The demux worker moves packets from the container into the current
 * stream's queue; the display worker takes decoded messages from that queue and posts them to the
 * slot, where take() finds them. A secondary track skips the slot: its packets are decoded on the
 * demux worker for its composer to draw. Tracks are chosen while stopped, and a seek drops what
 * the workers had in hand before they run again.
 */
#include "subtitles/subtitle_reader.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "engine/diagnostics.h"
#include "engine/format_context.h"
#include "engine/media_stream.h"
#include "engine/packet.h"
#include "engine/subtitle_message.h"
#include "engine/subtitle_render.h"
#include "engine/subtitle_stream.h"
#include "subtitles/embedded_subtitle_stream.h"
#include "subtitles/external_subtitle_stream.h"
#include "subtitles/side_file_streams.h"

extern "C" {
#include <libavformat/avformat.h>
}

namespace lorvane {

namespace {

// The compiler's spelling of a pointer to this class, which starts the reader's messages.
constexpr const char* kReaderMessagePrefix = "P14SubtitleReader";

}  // namespace

std::shared_ptr<SubtitleReader> SubtitleReader::create(const std::string& mediaPath,
                                                       std::shared_ptr<SubtitleRender> output,
                                                       std::function<bool()> interrupt) {
    // The stream list is built as embedded streams first, then side files, and the public calls
    // use positions in it as their indexes. With two embedded streams, the first side file's track
    // is number 2.
    const auto container = FormatContext::open(mediaPath, std::move(interrupt));
    if (!container || !container->findStreams()) {
        return {};
    }
    std::vector<std::shared_ptr<SubtitleStream>> streams;
    for (const auto& stream : container->subtitleStreams()) {
        streams.push_back(std::make_shared<EmbeddedSubtitleStream>(stream));
    }
    // Unlike the engine, which keeps what it could read, a side file that fails means no
    // subtitles at all on this path.
    auto sideFiles = readSideFileStreams(*container);
    if (!sideFiles.allOpened) {
        return {};
    }
    streams.insert(streams.end(), sideFiles.streams.begin(), sideFiles.streams.end());
    // The constructor is private, so std::make_shared could not reach it.
    return std::shared_ptr<SubtitleReader>(
        new SubtitleReader(std::move(output), container, std::move(streams)));
}

// Members are initialised in the order they are declared, and duration_ comes before container_,
// so the duration is read from the argument before the move empties it. Swapping the two
// declarations would dereference a null pointer here.
SubtitleReader::SubtitleReader(std::shared_ptr<SubtitleRender> output,
                               std::shared_ptr<FormatContext> container,
                               std::vector<std::shared_ptr<SubtitleStream>> streams)
    : output_(std::move(output)),
      duration_(containerDuration(container->context()->duration)),
      container_(std::move(container)),
      streams_(std::move(streams)),
      displayWorker_([this] { return displayStep(); }, &SubtitleReader::reportWorkerError),
      demuxWorker_([this] { return demuxStep(); }, &SubtitleReader::reportWorkerError) {}

SubtitleReader::~SubtitleReader() {
    // The workers may wait on the queue or the slot; stop() wakes them before joining.
    stop();
}

// The file is read before the lock is taken, so a slow disk does not hold up other callers. Adding
// only appends: earlier indexes stay valid, and the workers do not use the list, so this works
// while they run. With three tracks listed, the first new one is number 3.
int SubtitleReader::addFile(const std::string& path) {
    const auto tracks = ExternalSubtitleStream::read(path);
    if (!tracks || tracks->empty()) {
        return -1;
    }
    std::lock_guard guard(lock_);
    const auto first = static_cast<int>(streams_.size());
    streams_.insert(streams_.end(), tracks->begin(), tracks->end());
    return first;
}

std::vector<std::string> SubtitleReader::subtitleStreams() {
    std::lock_guard guard(lock_);
    std::vector<std::string> names;
    names.reserve(streams_.size());
    for (const auto& stream : streams_) {
        names.push_back(stream->name());
    }
    return names;
}

std::vector<StreamDescription> SubtitleReader::subtitleStreamDescriptions() {
    std::lock_guard guard(lock_);
    std::vector<StreamDescription> descriptions;
    descriptions.reserve(streams_.size());
    for (const auto& stream : streams_) {
        descriptions.push_back(stream->description());
    }
    return descriptions;
}

int SubtitleReader::currentSubtitleStream() {
    std::lock_guard guard(lock_);
    const auto found = std::find(streams_.begin(), streams_.end(), current_);
    return current_ && found != streams_.end() ? static_cast<int>(found - streams_.begin()) : -1;
}

std::shared_ptr<SubtitleComposer> SubtitleReader::setSecondarySubtitleStream(int index,
                                                                             double position) {
    std::lock_guard guard(lock_);
    // While running, the request changes nothing and the composer in use is returned.
    if (!stopped_) {
        return secondary_ ? secondary_->composer() : nullptr;
    }
    secondary_.reset();
    if (index >= 0 && static_cast<std::size_t>(index) < streams_.size() &&
        streams_[static_cast<std::size_t>(index)] != current_) {
        secondary_ = streams_[static_cast<std::size_t>(index)];
        // startLocked() resets only the current stream's queue, so the secondary's is reset here.
        // The seek then places the container, which both tracks share, and the current track moves
        // with it.
        secondary_->resetQueue();
        seekLocked(position);
    }
    return secondary_ ? secondary_->composer() : nullptr;
}

int SubtitleReader::secondarySubtitleStream() {
    std::lock_guard guard(lock_);
    const auto found = std::find(streams_.begin(), streams_.end(), secondary_);
    return secondary_ && found != streams_.end() ? static_cast<int>(found - streams_.begin()) : -1;
}

std::shared_ptr<SubtitleComposer> SubtitleReader::currentComposer() {
    std::lock_guard guard(lock_);
    return current_ ? current_->composer() : nullptr;
}

void SubtitleReader::setCurrentSubtitleStream(int index, double position) {
    {
        std::lock_guard guard(lock_);
        if (!stopped_) {
            return;
        }
        if (index < 0 || static_cast<std::size_t>(index) >= streams_.size()) {
            current_.reset();
        } else {
            current_ = streams_[index];
        }
        // One track is drawn once, as the current one.
        if (current_ && current_ == secondary_) {
            secondary_.reset();
        }
        // Seeks the new stream (and the container) to the position.
        seekLocked(position);
    }
    // Whatever the old stream showed is no longer current.
    if (output_) {
        // seekLocked() returns before its own hide when no track is left, so turning subtitles off
        // relies on this one to clear the screen.
        output_->hide();
    }
}

// Stop, seek and start happen under one hold of the lock, so no other caller can start the reader
// or change its track in between. The workers must be stopped first because seekLocked() resets
// the pending packet and message, which belong to them while they run.
void SubtitleReader::seek(double fraction) {
    std::lock_guard guard(lock_);
    const bool running = !stopped_;
    if (running) {
        stopLocked();
    }
    seekLocked(fraction);
    if (running) {
        startLocked();
    }
}

void SubtitleReader::seekLocked(double fraction) {
    pendingPacket_.reset();
    pendingMessage_.reset();
    if (!current_ && !secondary_) {
        return;
    }
    // Not a number (a position over a zero duration) means the start.
    fraction = std::isnan(fraction) ? 0.0 : std::clamp(fraction, 0.0, 1.0);
    // With a duration of 7,200,000,000,000 ns (two hours), a fraction of 0.25 gives
    // 1,800,000,000,000 ns, thirty minutes in.
    const auto position = static_cast<int64_t>(fraction * static_cast<double>(duration_));
    for (const auto& stream : {current_, secondary_}) {
        if (stream) {
            stream->seek(position);
        }
    }
    if (output_) {
        output_->hide();
    }
    // With stream index -1, libavformat takes the time in microseconds, hence the division:
    // 1,800,000,000,000 ns becomes 1,800,000,000. A failed seek is only written to the
    // diagnostics, and the reader stays usable.
    if (av_seek_frame(container_->context(), -1, position / 1000,
                      AVSEEK_FLAG_BACKWARD | AVSEEK_FLAG_FRAME) < 0) {
        writeDiagnostic("seek failed");
    }
}

void SubtitleReader::start() {
    std::lock_guard guard(lock_);
    if (stopped_) {
        startLocked();
    }
}

void SubtitleReader::stop() {
    std::lock_guard guard(lock_);
    if (!stopped_) {
        stopLocked();
    }
}

// The caller holds lock_. The reader counts as running even with no track chosen, so a track can
// be set only after a stop. The slot and the current queue were aborted by the last stop and are
// reset before a worker can use them.
void SubtitleReader::startLocked() {
    stopped_ = false;
    slot_.reset();
    // Without a stream to show there is nothing to read: the file is left alone.
    if (!current_ && !secondary_) {
        return;
    }
    // Only the current track needs the display worker, since the secondary one posts nothing to
    // the slot.
    if (current_) {
        current_->resetQueue();
        displayWorker_.start();
    }
    // A side file's track is in memory already; the container is read only for an embedded one.
    const auto embedded = [](const std::shared_ptr<SubtitleStream>& stream) {
        return stream && stream->streamIndex() >= 0;
    };
    if (embedded(current_) || embedded(secondary_)) {
        demuxWorker_.start();
    }
}

// The caller holds lock_. The queue and the slot are aborted before either worker is stopped: a
// worker still waiting on one of them would keep the stop from finishing.
void SubtitleReader::stopLocked() {
    stopped_ = true;
    if (current_) {
        current_->abortQueue();
    }
    slot_.abort();
    displayWorker_.stop();
    demuxWorker_.stop();
}

// The reader's lock is not taken, so the clock tick does not wait while a seek or a stop holds it.
bool SubtitleReader::take(int64_t now, int64_t& hideTime, std::string& text) {
    return slot_.take(now, hideTime, text);
}

bool SubtitleReader::demuxStep() {
    if (!container_ || (!current_ && !secondary_)) {
        return false;
    }
    // The packet left over from the last run goes in before a new one is read, which keeps the
    // packets in file order. If it is refused again, it stays pending.
    if (pendingPacket_ && current_) {
        if (!current_->pushPacket(pendingPacket_, false)) {
            return false;
        }
        pendingPacket_.reset();
    }
    int error = 0;
    const auto packet = container_->readPacket(error);
    if (!packet) {
        // An I/O error ends the reading just as the end of the file does. Finishing the queue
        // tells the display side that no more packets will come.
        if (error == AVERROR_EOF || error == AVERROR(EIO)) {
            if (current_) {
                current_->finishQueue();
            }
            return false;
        }
        writeDiagnostic(std::string(kReaderMessagePrefix) + ": read packet failed(" +
                        errorText(error) + ")");
        return true;
    }
    // The secondary track is decoded at once into what draws it; it never waits on the clock.
    if (secondary_ && packet->get()->stream_index == secondary_->streamIndex()) {
        // The decoded message is dropped on purpose: decoding has already given the text or
        // picture to the secondary track's composer.
        std::shared_ptr<SubtitleMessage> decoded;
        if (secondary_->pushPacket(packet, true)) {
            secondary_->nextMessage(decoded);
        }
    }
    // Packets of other streams, such as video and audio, are dropped here and reading goes on.
    if (!current_ || packet->get()->stream_index != current_->streamIndex()) {
        return true;
    }
    if (!current_->pushPacket(packet, false)) {
        // The container has already moved past this packet, so without keeping it the entry would
        // be lost after a stop and start.
        pendingPacket_ = packet;
        return false;
    }
    return true;
}

bool SubtitleReader::displayStep() {
    if (!current_) {
        return false;
    }
    // Moving out leaves pendingMessage_ empty, so a message is offered again only if the slot
    // refuses it below. nextMessage() may succeed without giving a message; the step then posts
    // nothing and asks for another.
    std::shared_ptr<SubtitleMessage> message = std::move(pendingMessage_);
    if (!message && !current_->nextMessage(message)) {
        return false;
    }
    // The entry carries its text: the tick shows exactly the text of the entry it takes.
    if (message && !slot_.post(message->start, message->duration, message->text)) {
        pendingMessage_ = message;
        return false;
    }
    return true;
}

// Static, so that it can be handed to both workers as a plain function. The line is built in a
// stream because a thread id can be written to one directly.
void SubtitleReader::reportWorkerError(const std::thread::id& thread, const std::string& text) {
    std::ostringstream line;
    line << "thread " << thread << " exception: " << text;
    writeDiagnostic(line.str());
}

}  // namespace lorvane
