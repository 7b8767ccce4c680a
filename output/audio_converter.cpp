/*
 * Turns blocks of PCM into interleaved floats; configure fixes the layout that convert then reads
 * by, so it must run first.
 */
#include "output/audio_converter.h"

#include <cstring>

#include "engine/audio_render.h"

namespace lorvane {

void AudioConverter::configure(uint32_t layout, int channels) {
    planar_ = layout == AudioRender::Int16Planar || layout == AudioRender::Float32Planar;
    float_ = layout == AudioRender::Float32Interleaved || layout == AudioRender::Float32Planar;
    channels_ = channels;
    planeCount_ = planar_ ? channels : 1;
    const int sampleBytes = float_ ? 4 : 2;
    // Stereo 16-bit audio takes 2 bytes per frame in each of two planes, or 4 in the single
    // interleaved one.
    bytesPerPlaneFrame_ = planar_ ? sampleBytes : sampleBytes * channels;
}

void AudioConverter::convert(const std::vector<std::vector<uint8_t>>& planes, int frames,
                             float* out) const {
    const int samples = frames * channels_;
    for (int i = 0; i < samples; ++i) {
        // Sample i of the interleaved output is frame i / channels of channel i % channels.
        const int plane = planar_ ? i % channels_ : 0;
        const int index = planar_ ? i / channels_ : i;
        const uint8_t* source = planes[plane].data();
        if (float_) {
            std::memcpy(&out[i], source + index * 4, 4);
        } else {
            int16_t value;
            std::memcpy(&value, source + index * 2, 2);
            // Dividing by 32768 maps -32768 to -1.0 and 32767 to just under 1.0.
            out[i] = value / 32768.0f;
        }
    }
}

}  // namespace lorvane
