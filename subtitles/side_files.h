#pragma once

#include <string>
#include <vector>

#include "text/subtitle_extensions.h"

namespace lorvane {

// What a side subtitle file is, decided in one place: a file in the media file's folder named
// after it with one of the subtitle extensions, and the character set its text is read in.

// Whether `entryBaseName` names a side file of a media file whose base name is `mediaBaseName`:
// the media base name starts it, or its first occurrence ends it.
bool isSideFileBaseName(const std::string& entryBaseName, const std::string& mediaBaseName);

// The side subtitle files of `mediaPath`, absolute, in directory order. The .sub of a VobSub
// pair is left out: it is read through its .idx.
std::vector<std::string> sideSubtitleFiles(const std::string& mediaPath);

// The character set the text decoders of the subtitle file `path` are told, so that they deliver
// UTF-8; empty for a file that starts with a byte-order mark (FFmpeg's text reader converts
// those already, and converting them again garbles them) or holds no text.
std::string sideFileCharset(const std::string& path);

// A copy of a side file that FFmpeg reads whole: FFmpeg 5's WebVTT reader loses every cue of a
// file with a STYLE or REGION block, so those blocks (which hold no dialogue) are left out of a
// temporary copy, removed again when this goes. Other files are read where they are.
class ReadableSideFile {
  public:
    explicit ReadableSideFile(const std::string& path);
    ~ReadableSideFile();
    ReadableSideFile(const ReadableSideFile&) = delete;
    ReadableSideFile& operator=(const ReadableSideFile&) = delete;

    const std::string& path() const { return path_; }

  private:
    std::string path_;
    bool temporary_ = false;
};

// `file` without its WebVTT STYLE and REGION blocks.
std::string withoutWebVttStyles(const std::string& file);

}  // namespace lorvane
