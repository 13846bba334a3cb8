/*
 * Plays a wave from memory in the background, through the platform layer on Windows and through
 * QAudioSink elsewhere. In both builds Play first stops the current sound, then decodes the new
 * bytes, and returns true only once playback has been started. Windows playback is tracked by an
 * expected end time, the other build by the sink's state.
 */
#include "ui/sound_player.h"

#ifdef Q_OS_WIN
#include "platform/platform.h"
#else
#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QBuffer>
#include <QMediaDevices>
#endif

#include "sound/wave_decode.h"

namespace tarvex {

#ifdef Q_OS_WIN

TSoundPlayer::TSoundPlayer(QObject* parent) : QObject(parent) {}

TSoundPlayer::~TSoundPlayer() {
  Stop();
}

bool TSoundPlayer::HasOutput() {
  return platform::HasWaveOutput();
}

void TSoundPlayer::Stop() {
  platform::StopWave();
  // A default time point is the clock's epoch, so IsPlaying turns false at once.
  playingUntil_ = {};
}

bool TSoundPlayer::IsPlaying() const {
  return std::chrono::steady_clock::now() < playingUntil_;
}

bool TSoundPlayer::Play(std::span<const std::uint8_t> waveBytes) {
  Stop();
  if (!HasOutput()) return false;
  auto sound = DecodeWave(waveBytes);
  // Both values are divisors below, so zero must not get past here.
  if (!sound || sound->channels <= 0 || sound->sampleRate <= 0) return false;
  // The samples of all channels lie in one list: 88200 samples in 2 channels are 44100 frames,
  // which at 44100 frames a second last 1000000 microseconds.
  const auto frames = sound->samples.size() / static_cast<std::size_t>(sound->channels);
  const auto length =
      std::chrono::microseconds(static_cast<std::int64_t>(frames) * 1000000 / sound->sampleRate);
  if (!platform::PlayWaveInBackground(PcmWaveFile(*sound))) return false;
  // Set only after a successful start, so a failed Play leaves IsPlaying false.
  playingUntil_ = std::chrono::steady_clock::now() + length;
  return true;
}

#else

TSoundPlayer::TSoundPlayer(QObject* parent) : QObject(parent) {}

TSoundPlayer::~TSoundPlayer() {
  Stop();
}

bool TSoundPlayer::HasOutput() {
  return !QMediaDevices::audioOutputs().isEmpty();
}

void TSoundPlayer::Stop() {
  if (sink_) sink_->stop();
  // The sink goes before the buffer, because it reads from it.
  sink_.reset();
  pcm_.reset();
}

bool TSoundPlayer::IsPlaying() const {
  // A sink that has run out of data is idle or stopped, not active, and so counts as not playing.
  return sink_ && (sink_->state() == QAudio::ActiveState);
}

bool TSoundPlayer::Play(std::span<const std::uint8_t> waveBytes) {
  Stop();
  const QAudioDevice device = QMediaDevices::defaultAudioOutput();
  if (device.isNull()) return false;
  auto sound = DecodeWave(waveBytes);
  if (!sound) return false;

  QAudioFormat format;
  format.setSampleRate(sound->sampleRate);
  format.setChannelCount(sound->channels);
  format.setSampleFormat(QAudioFormat::Int16);
  if (!device.isFormatSupported(format)) return false;

  pcm_ = std::make_unique<QBuffer>();
  // setData copies the bytes, so the decoded sound may go when Play returns; pcm_ has to live as
  // long as the sink reads.
  pcm_->setData(reinterpret_cast<const char*>(sound->samples.data()),
                static_cast<qsizetype>(sound->samples.size() * sizeof(std::int16_t)));
  pcm_->open(QIODevice::ReadOnly);
  sink_ = std::make_unique<QAudioSink>(device, format);
  connect(sink_.get(), &QAudioSink::stateChanged, this, [this](QAudio::State state) {
    // The whole buffer has been played: the output is given back.
    if (state == QAudio::IdleState && sink_) sink_->stop();
  });
  sink_->start(pcm_.get());
  // start() returns nothing, so a failure shows only in error(); Stop then drops both the sink and
  // the buffer.
  if (sink_->error() != QAudio::NoError) {
    Stop();
    return false;
  }
  return true;
}

#endif

}  // namespace tarvex
