#pragma once

#include <QObject>
#include <chrono>
#include <cstdint>
#include <memory>
#include <span>

class QAudioSink;
class QBuffer;

namespace tarvex {

// Plays wave bytes in the background through the default sound output. The sound is decoded into a
// buffer of its own, so the bytes it was given may be reused at once. Through Qt's sound module;
// on Windows through the system's own wave playback, the decoded sound handed over as a plain
// 16-bit wave file.
class TSoundPlayer : public QObject {
 public:
  explicit TSoundPlayer(QObject* parent = nullptr);
  ~TSoundPlayer() override;

  // True when the system has at least one sound output.
  static bool HasOutput();

  // Stops the sound that is playing, then starts this one. False when nothing plays: no output,
  // bytes that are not a sound, or an output that refuses to start.
  bool Play(std::span<const std::uint8_t> waveBytes);
  void Stop();
  bool IsPlaying() const;

 private:
#ifdef Q_OS_WIN
  std::chrono::steady_clock::time_point playingUntil_;
#else
  std::unique_ptr<QAudioSink> sink_;
  std::unique_ptr<QBuffer> pcm_;
#endif
};

}  // namespace tarvex
