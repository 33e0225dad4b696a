#include "platform/audio/audioengine.h"

#include <cmath>

namespace tonvista::audio {

namespace {
thread_local ErrorCode t_lastError = ErrorCode::Ok;
bool fail(ErrorCode code)
{
    t_lastError = code;
    return false;
}
} // namespace

class AudioEngine::Private
{
};

AudioEngine::AudioEngine() : d(std::make_unique<Private>()) {}
AudioEngine::~AudioEngine() = default;
std::uint32_t AudioEngine::version() { return 0; }
QStringList AudioEngine::missingComponents() { return {}; }
bool AudioEngine::init() { return fail(ErrorCode::NoOutput); }
bool AudioEngine::free() { return fail(ErrorCode::NotInitialised); }
bool AudioEngine::isInitialised() const { return false; }
bool AudioEngine::setConfig(ConfigOption, int) { return fail(ErrorCode::NotInitialised); }
int AudioEngine::config(ConfigOption) const { return 0; }
void AudioEngine::setProxy(const std::optional<QByteArray> &) {}
std::optional<QByteArray> AudioEngine::proxy() const { return std::nullopt; }
float AudioEngine::volume() const { return 1.0f; }
bool AudioEngine::setVolume(float) { return fail(ErrorCode::NotInitialised); }
StreamHandle AudioEngine::createStream(const QByteArray &, DownloadProc, void *)
{
    fail(ErrorCode::NotInitialised);
    return 0;
}
bool AudioEngine::freeStream(StreamHandle) { return fail(ErrorCode::BadHandle); }
bool AudioEngine::play(StreamHandle) { return fail(ErrorCode::BadHandle); }
bool AudioEngine::stop(StreamHandle) { return fail(ErrorCode::BadHandle); }
std::int64_t AudioEngine::filePosition(StreamHandle, FilePosition) const { return -1; }
QByteArray AudioEngine::tags(StreamHandle, TagType) const { return {}; }
SyncHandle AudioEngine::setSync(StreamHandle, SyncType, std::uint64_t, SyncProc, void *) { return 0; }
bool AudioEngine::setStreamVolume(StreamHandle, float) { return fail(ErrorCode::BadHandle); }
std::optional<float> AudioEngine::streamVolume(StreamHandle) const { return std::nullopt; }
ActiveState AudioEngine::isActive(StreamHandle) const { return ActiveState::Stopped; }
std::int64_t AudioEngine::level(StreamHandle) const { return -1; }
FxHandle AudioEngine::addParamEq(StreamHandle) { return 0; }
bool AudioEngine::fxGetParameters(FxHandle, ParamEqParameters &) const { return fail(ErrorCode::BadHandle); }
bool AudioEngine::fxSetParameters(FxHandle, const ParamEqParameters &) { return fail(ErrorCode::BadHandle); }
ErrorCode AudioEngine::lastError() { return t_lastError; }

double semitonesToHz(double centerHz, double semitones)
{
    const double half = semitones / 24.0;
    return centerHz * (std::pow(2.0, half) - std::pow(2.0, -half));
}

} // namespace tonvista::audio
