#include "output/sdl_audio_sink.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <string>

#include <SDL2/SDL.h>
#include <alsa/asoundlib.h>

#include "engine/steady_clock.h"
#include "output/route_change.h"

namespace lorvane {

namespace {

constexpr int kBufferFrames = 1024;
std::mutex sdlLock;  // SDL's audio subsystem is process-wide

// ALSA reports a missing sound card on standard error by itself; a missing card only means the
// dummy driver takes over, so say nothing.
void silentAlsaErrors(const char*, int, const char*, int, const char*, ...) {}

// Opens a device for float samples; falls back to the dummy driver where no real one works.
SDL_AudioDeviceID openDevice(const SDL_AudioSpec& wanted) {
    std::lock_guard guard(sdlLock);
    snd_lib_error_set_handler(&silentAlsaErrors);
    // SDL's events would otherwise take SIGINT and SIGTERM for its own quit event, and the
    // application would no longer end on them.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (!SDL_WasInit(SDL_INIT_AUDIO) && SDL_InitSubSystem(SDL_INIT_AUDIO | SDL_INIT_EVENTS) != 0) {
        SDL_setenv("SDL_AUDIODRIVER", "dummy", 1);
        SDL_InitSubSystem(SDL_INIT_AUDIO | SDL_INIT_EVENTS);
    }
    SDL_AudioSpec obtained;
    SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    const char* driver = SDL_GetCurrentAudioDriver();
    if (device == 0 && (!driver || std::string(driver) != "dummy")) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        SDL_setenv("SDL_AUDIODRIVER", "dummy", 1);
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
            device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
        }
    }
    return device;
}

}  // namespace

SdlAudioSink::~SdlAudioSink() {
    close();
}

int SdlAudioSink::open(int sampleRate, int channels, Pull pull) {
    close();
    channels_ = channels;
    sampleRate_ = sampleRate;
    pull_ = std::move(pull);
    SDL_AudioSpec wanted = {};
    wanted.freq = sampleRate;
    wanted.format = AUDIO_F32SYS;
    wanted.channels = static_cast<Uint8>(channels);
    wanted.samples = kBufferFrames;
    wanted.callback = &SdlAudioSink::callback;
    wanted.userdata = this;
    device_ = openDevice(wanted);
    if (device_ == 0) {
        return -1;
    }
    SDL_AddEventWatch(&SdlAudioSink::watchEvents, this);
    return 0;
}

int SdlAudioSink::start() {
    if (device_ == 0) {
        return -1;
    }
    SDL_PauseAudioDevice(device_, 0);
    return 0;
}

int SdlAudioSink::stop() {
    // SDL pauses under the device lock: the callback is not running once this returns.
    if (device_ != 0) {
        SDL_PauseAudioDevice(device_, 1);
    }
    return 0;
}

void SdlAudioSink::close() {
    if (device_ != 0) {
        SDL_DelEventWatch(&SdlAudioSink::watchEvents, this);
        SDL_CloseAudioDevice(device_);
        device_ = 0;
    }
}

// The device plays the buffer it pulled last: about one buffer of latency.
int64_t SdlAudioSink::deviceLatencyNanoseconds() const {
    return sampleRate_ > 0 ? kBufferFrames * 1'000'000'000LL / sampleRate_ : 0;
}

// What is left of the buffer pulled last, as time goes by since it started playing.
int64_t SdlAudioSink::latencyNanoseconds() const {
    const int64_t buffer = deviceLatencyNanoseconds();
    const int64_t pulled = lastPull_;
    if (pulled == 0) {
        return buffer;
    }
    return std::clamp<int64_t>(buffer - (steadyNanoseconds() - pulled), 0, buffer);
}

void SdlAudioSink::callback(void* context, uint8_t* stream, int length) {
    auto* sink = static_cast<SdlAudioSink*>(context);
    sink->lastPull_ = steadyNanoseconds();
    const int frames = length / static_cast<int>(sizeof(float) * sink->channels_);
    sink->pull_(reinterpret_cast<float*>(stream), frames);
}

int SdlAudioSink::watchEvents(void* context, SDL_Event* event) {
    const auto* sink = static_cast<SdlAudioSink*>(context);
    if (event->type == SDL_AUDIODEVICEREMOVED && !event->adevice.iscapture &&
        event->adevice.which == sink->device_) {
        audioRouteChanged(kRouteChangeOldDeviceUnavailable);
    }
    return 0;
}

}  // namespace lorvane
