#pragma once

struct AVFrame;

namespace lorvane {

class Frame;

// The layout the video outputs take: planar YUV 4:2:0 whose chroma rows are exactly half as long
// as the luma rows (one stride for all three planes). FFmpeg aligns each plane of a buffer it
// allocates on its own, so a chroma row is often longer than that: at most widths that are not a
// multiple of 64.
bool hasOutputLayout(const AVFrame& frame);

// (Re)allocates `target` as a width x height picture in the output layout, with FFmpeg's
// alignment on the luma rows (which the chroma rows, half as long, keep at half). False when
// out of memory.
bool allocateOutputLayout(Frame& target, int width, int height);

// Copies a planar YUV 4:2:0 picture into `target` in the output layout. False when out of memory.
bool copyIntoOutputLayout(const AVFrame& source, Frame& target);

}  // namespace lorvane
