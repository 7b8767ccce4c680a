/*
 * Finds the subtitle files that belong to a media file by name and prepares them for reading.
 * sideSubtitleFiles() lists the folder and filters by base name, extension and file type, then
 * drops the .sub half of each .idx pair. For a single file, sideFileCharset() tells which
 * character set to decode from, and ReadableSideFile supplies a path to read, which is a temporary
 * copy when WebVTT blocks had to be removed.
 */
#include "subtitles/side_files.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <iterator>
#include <set>

#include <unistd.h>
#include <string_view>

#include <Poco/DirectoryIterator.h>
#include <Poco/Exception.h>
#include <Poco/File.h>
#include <Poco/Path.h>

#include "text/charset.h"

namespace lorvane {

namespace {

// An entry that cannot be examined counts as no file. Letting the exception out would end the
// whole listing in sideSubtitleFiles().
bool isRegularFile(const Poco::File& file) {
    try {
        return file.exists() && file.isFile();
    } catch (const Poco::Exception&) {
        return false;
    }
}

std::string readWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Binary side files (VobSub's index and pictures, pictures of PGS) carry no text to detect.
bool isPictureFile(const std::string& path) {
    const std::string extension = Poco::Path(path).getExtension();
    return extension == "idx" || extension == "sub" || extension == "sup";
}

}  // namespace

bool isSideFileBaseName(const std::string& entryBaseName, const std::string& mediaBaseName) {
    const auto position = entryBaseName.find(mediaBaseName);
    if (position == std::string::npos) {
        return false;
    }
    // For the media name "film", "film.en" matches at the start and "en.film" at the end (3 + 4 =
    // 7, its length), while "my film 2" does neither.
    return position == 0 || position + mediaBaseName.size() == entryBaseName.size();
}

std::vector<std::string> sideSubtitleFiles(const std::string& mediaPath) {
    std::vector<std::string> result;
    std::set<std::string> indexed;  // base paths of the .idx files found
    try {
        Poco::Path media(mediaPath);
        // A bare file name has no folder part to list, so the path is made absolute before its
        // parent is taken.
        media.makeAbsolute();
        const std::string mediaBaseName = media.getBaseName();
        for (Poco::DirectoryIterator entry(media.parent()), end; entry != end; ++entry) {
            const Poco::Path& entryPath = entry.path();
            if (isSideFileBaseName(entryPath.getBaseName(), mediaBaseName) &&
                isSubtitleExtension(entryPath.getExtension()) && isRegularFile(*entry)) {
                result.push_back(entryPath.toString());
                if (entryPath.getExtension() == "idx") {
                    indexed.insert(Poco::Path(entryPath).setExtension("").toString());
                }
            }
        }
    } catch (const Poco::Exception&) {
        // A URL or a folder that cannot be listed has no side files.
    }
    // Done after the listing because a folder has no promised order and film.sub may come before
    // film.idx. A .sub with no .idx of the same base path stays.
    std::erase_if(result, [&](const std::string& path) {
        Poco::Path entry(path);
        return entry.getExtension() == "sub" && indexed.count(entry.setExtension("").toString());
    });
    return result;
}

std::string sideFileCharset(const std::string& path) {
    if (isPictureFile(path)) {
        return {};
    }
    const std::string bytes = readWholeFile(path);
    return startsWithByteOrderMark(bytes) ? std::string() : detectCharset(bytes);
}

// Works line by line, where a block starts at the top of the file or after a blank line. A dropped
// block goes together with the blank line that ends it, while the blank line before it stays, so
// its neighbours remain separated. A cue line reading STYLE is kept, as it does not start a block.
// Line endings are copied unchanged.
std::string withoutWebVttStyles(const std::string& file) {
    std::string result;
    bool blockStart = true;
    bool dropping = false;
    std::size_t start = 0;
    while (start < file.size()) {
        std::size_t end = file.find('\n', start);
        end = end == std::string::npos ? file.size() : end + 1;
        const std::string_view line(file.data() + start, end - start);
        start = end;
        const bool blank = line.find_first_not_of("\r\n") == std::string_view::npos;
        if (blockStart && !blank) {
            dropping = line.substr(0, 5) == "STYLE" || line.substr(0, 6) == "REGION";
        }
        blockStart = blank;
        if (!dropping) {
            result.append(line);
        }
        if (blank) {
            dropping = false;
        }
    }
    return result;
}

// path_ starts as the original file and changes only once a complete copy exists, so each early
// return leaves the original to be read.
ReadableSideFile::ReadableSideFile(const std::string& path) : path_(path) {
    if (Poco::Path(path).getExtension() != "vtt") {
        return;
    }
    const std::string bytes = readWholeFile(path);
    const std::string cleaned = withoutWebVttStyles(bytes);
    // Cleaning only ever removes text, so equal sizes mean that nothing was dropped and no copy is
    // needed.
    if (cleaned.size() == bytes.size()) {
        return;
    }
    std::string name = (Poco::Path::temp() + "lorvane-XXXXXX.vtt");
    // The 4 is the length of ".vtt": mkstemps replaces the six X's before that suffix, writing the
    // final name into `name` itself.
    const int descriptor = mkstemps(name.data(), 4);
    if (descriptor < 0) {
        return;
    }
    // A short write counts as a failure too, and the partial copy is deleted below.
    const bool written =
        write(descriptor, cleaned.data(), cleaned.size()) == static_cast<ssize_t>(cleaned.size());
    close(descriptor);
    if (written) {
        path_ = name;
        temporary_ = true;
    } else {
        unlink(name.c_str());
    }
}

ReadableSideFile::~ReadableSideFile() {
    // Without this check the user's own subtitle file would be deleted whenever no copy was made.
    if (temporary_) {
        unlink(path_.c_str());
    }
}

}  // namespace lorvane
