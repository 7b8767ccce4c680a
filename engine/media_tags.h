#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/cue_sheet.h"

struct AVDictionaryEntry;

namespace lorvane {

class FormatContext;

struct Chapter {
    std::string title;  // UTF-8
    double start = 0;   // seconds
};

// What a source says about itself. Texts come back as UTF-8 whatever they were written in.

// The container's entry for `key` (any letter case), else the first stream of `fallbackType`
// (an AVMediaType, or -1 for none) that has it.
const AVDictionaryEntry* findTag(const FormatContext& context, const char* key, int fallbackType);
std::string titleTag(const FormatContext& context);
std::string artistTag(const FormatContext& context);
std::string albumTag(const FormatContext& context);
// "track" read as C reads numbers (base 0: "08" is 0, "7/12" is 7); 0 when absent.
int trackNumber(const FormatContext& context);
// "totaltracks", else what follows the '/' in "track"; 0 when absent.
int trackCount(const FormatContext& context);
// Chapters with titles, in order.
std::vector<Chapter> chapterList(const FormatContext& context);
// The cover picture as RGBA rows, decoded once and kept; null when there is none.
const uint8_t* attachedPictureImage(FormatContext& context, int& width, int& height);
// An embedded "cuesheet" tag, or a sheet named like the source with the extension ".cue".
bool hasCueSheet(const FormatContext& context);
std::vector<CueTrackEntry> cueTracks(const FormatContext& context);

}  // namespace lorvane
