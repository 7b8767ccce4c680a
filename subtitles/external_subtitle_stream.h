#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/subtitle_stream.h"

namespace lorvane {

class SubtitleScene;

// A subtitle track read completely from a side file when the movie is loaded.
class ExternalSubtitleStream : public SubtitleStream {
  public:
    using Messages = std::map<int64_t, std::shared_ptr<SubtitleMessage>>;

    ExternalSubtitleStream(std::string name, Messages messages,
                           std::shared_ptr<SubtitleScene> scene = {});

    // The tracks of a side file, one per subtitle stream in it (none when it holds no
    // subtitles); nothing at all when the file cannot be opened or its streams not found.
    static std::optional<std::vector<std::shared_ptr<ExternalSubtitleStream>>> read(
        const std::string& path);

    void resetQueue() override {}
    void abortQueue() override {}
    void finishQueue() override {}
    std::string name() const override { return name_; }
    bool pushPacket(std::shared_ptr<Packet>, bool) override { return true; }
    bool nextMessage(std::shared_ptr<SubtitleMessage>& message) override;
    // The cursor goes to the last message starting at or before `position` (the first message
    // when all start later).
    bool seek(int64_t position) override;
    int streamIndex() const override { return -1; }
    std::shared_ptr<SubtitleComposer> composer() const override;

    std::size_t messageCount() const { return messages_.size(); }

  private:
    std::string name_;
    Messages messages_;
    Messages::const_iterator cursor_;
    // Holds every event of the file from the start, so seeks leave it as it is.
    std::shared_ptr<SubtitleScene> scene_;
};

}  // namespace lorvane
