// Prints the cues of subtitle files as the players read them (side-file streams, character set
// detected): one line per cue, "FILE<TAB>START_NS<TAB>TEXT" with the text's line breaks as "\n".
// With --charsets first, prints "FILE<TAB>CHARSET" instead: the set detected for each file.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "text/charset.h"

#include "engine/subtitle_message.h"
#include "subtitles/external_subtitle_stream.h"

int main(int argc, char** argv) {
    if (argc > 1 && std::string(argv[1]) == "--charsets") {
        for (int i = 2; i < argc; ++i) {
            std::stringstream bytes;
            bytes << std::ifstream(argv[i], std::ios::binary).rdbuf();
            std::printf("%s\t%s\n", argv[i], lorvane::detectCharset(bytes.str()).c_str());
        }
        return 0;
    }
    for (int i = 1; i < argc; ++i) {
        const auto streams = lorvane::ExternalSubtitleStream::read(argv[i]);
        if (!streams || streams->empty()) {
            continue;
        }
        std::shared_ptr<lorvane::SubtitleMessage> message;
        while (streams->front()->nextMessage(message)) {
            std::string text;
            for (const char c : message->text) {
                text += c == '\n' ? std::string("\\n") : std::string(1, c);
            }
            std::printf("%s\t%lld\t%s\n", argv[i], static_cast<long long>(message->start),
                        text.c_str());
        }
    }
    return 0;
}
