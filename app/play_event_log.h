#pragma once

#include <cstdio>
#include <string>

#include "player/player_session.h"

namespace lorvane {

class JsonWriter;

// `lorvane play --events=PATH`: one JSON object per line and event, flushed as it happens.
//   {"event":"loaded","index":0,"name":"a.mp3","duration":3.0}
//       a video's also: "audio":1,"audioLanguage":"fre","subtitle":0,"subtitleLanguage":"eng"
//       (subtitle -1 for none; a language "" when the stream names none)
//   {"event":"state","state":0}                      0 playing, 1 paused, 2 finished
//   {"event":"failed","name":"b.mp3","alert":"Unable to load media file \"b.mp3\""}
//   {"event":"position","name":"a.mp3","position":0.25}
//   {"event":"preview","name":"a.mkv","width":160,"height":90}   width 0 when none was made
//   {"event":"finished"}                             the playlist has ended
class PlayEventLog : public PlayerSessionListener {
  public:
    // Throws std::runtime_error when the file cannot be created.
    explicit PlayEventLog(const std::string& path);
    ~PlayEventLog() override;
    PlayEventLog(const PlayEventLog&) = delete;
    PlayEventLog& operator=(const PlayEventLog&) = delete;

    // The session whose choice of streams the loaded lines name; may stay unset.
    void setSession(const PlayerSession* session) { session_ = session; }

    void fileLoaded(const MediaFile& file, int index, double duration) override;
    void loadFailed(const MediaFile& file, const std::string& alertText) override;
    void stateChanged(int state) override;
    void positionSaved(const MediaFile& file) override;
    void previewSaved(const MediaFile& file) override;
    void playlistFinished() override;

  private:
    void write(const JsonWriter& line);

    std::FILE* file_;
    const PlayerSession* session_ = nullptr;
};

}  // namespace lorvane
