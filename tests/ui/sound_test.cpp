#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <cstdlib>
#include <memory>

#include "ui/sound_player.h"
#include "ui/status_bar.h"
#include "window_fixture.h"

namespace tarvex::testing {
namespace {

constexpr int CaptureRate = 22050;

// A private PulseAudio server whose only output is a null sink; what is played into it can be
// recorded from the sink's monitor.
class TNullSoundServer {
 public:
  TNullSoundServer() {
    const QString daemon = QStandardPaths::findExecutable("pulseaudio");
    if (daemon.isEmpty() || QStandardPaths::findExecutable("parec").isEmpty()) {
      why_ = "pulseaudio or parec is not installed";
      return;
    }
    socket_ = QString::fromStdString(folder_.path()) + "/native";
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("HOME", QString::fromStdString(folder_.path()));
    environment.insert("XDG_RUNTIME_DIR", QString::fromStdString(folder_.path()));
    server_.setProcessEnvironment(environment);
    server_.setProcessChannelMode(QProcess::MergedChannels);
    server_.start(
        daemon,
        {"-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no", "--system=no",
         "--disallow-module-loading", "-L",
         QString("module-null-sink sink_name=tarvex_null rate=%1 channels=1").arg(CaptureRate),
         "-L", "module-native-protocol-unix auth-anonymous=1 socket=" + socket_});
    for (int waited = 0; waited < 100 && !QFileInfo::exists(socket_); ++waited) QTest::qWait(50);
    if (!QFileInfo::exists(socket_)) {
      server_.kill();
      server_.waitForFinished();
      why_ = "the sound server did not start: " + QString::fromUtf8(server_.readAll());
    }
  }
  ~TNullSoundServer() {
    if (server_.state() != QProcess::NotRunning) {
      server_.terminate();
      if (!server_.waitForFinished(3000)) server_.kill();
      server_.waitForFinished();
    }
  }
  bool Running() const { return why_.isEmpty(); }
  const QString& Why() const { return why_; }
  QString Address() const { return "unix:" + socket_; }

 private:
  TTempDir folder_;
  QProcess server_;
  QString socket_;
  QString why_;
};

std::unique_ptr<TNullSoundServer> server;

class SoundTest : public TWindowTest {
 protected:
  static void SetUpTestSuite() {
    server = std::make_unique<TNullSoundServer>();
    // Before the first use of the multimedia module, which connects to the server once.
    if (server->Running()) qputenv("PULSE_SERVER", server->Address().toUtf8());
  }
  static void TearDownTestSuite() { server.reset(); }
  void SetUp() override {
    if (!server->Running()) GTEST_SKIP() << server->Why().toStdString();
  }
};

// Samples louder than a whisper, from 16-bit little-endian mono bytes.
int LoudSamples(const QByteArray& capture) {
  int loud = 0;
  for (qsizetype i = 0; i + 1 < capture.size(); i += 2) {
    const auto low = static_cast<std::uint8_t>(capture[i]);
    const auto high = static_cast<std::uint8_t>(capture[i + 1]);
    const auto sample = static_cast<std::int16_t>(low | (high << 8));
    if (std::abs(static_cast<int>(sample)) > 500) ++loud;
  }
  return loud;
}

TEST_F(SoundTest, AWaveEntryIsHeardOnTheSoundOutputWhileOtherEntriesAreViewed) {
  ASSERT_TRUE(TSoundPlayer::HasOutput());
  QProcess recorder;
  const QString captureFile = QString::fromStdString(temp.file("capture.raw"));
  recorder.setStandardOutputFile(captureFile);
  recorder.start(QStandardPaths::findExecutable("parec"),
                 {"--server=" + server->Address(), "--device=tarvex_null.monitor", "--format=s16le",
                  QString("--rate=%1").arg(CaptureRate), "--channels=1", "--raw"});
  ASSERT_TRUE(recorder.waitForStarted());
  // The monitor streams silence from the start: bytes in the file mean the recording runs.
  EXPECT_TRUE(QTest::qWaitFor([&] { return QFileInfo(captureFile).size() > 0; }, 10000));

  OpenDemoArchive();
  ClickRow(RowOf("CLICK.WAV"));
  EXPECT_EQ(Status(), "CLICK.WAV Sound");
  // The next views refill EntryBuffer while the sound still plays from its own copy.
  ClickRow(RowOf("TITLE.BMP"));
  ClickRow(RowOf("UNITS.STR"));
  const auto recorded = [&captureFile] {
    QFile captured(captureFile);
    return captured.open(QIODevice::ReadOnly) ? captured.readAll() : QByteArray();
  };
  // Checked below with what was recorded.
  static_cast<void>(
      QTest::qWaitFor([&] { return LoudSamples(recorded()) > CaptureRate / 4; }, 10000));
  recorder.terminate();
  recorder.waitForFinished(3000);
  const QByteArray capture = recorded();
  // The demo sound is a 0.6 s tone that fades out; most of its samples are well above silence.
  EXPECT_GT(LoudSamples(capture), CaptureRate / 4)
      << capture.size() << " bytes recorded; " << recorder.readAllStandardError().toStdString()
      << " exit " << recorder.exitCode() << " " << recorder.error();
}

TEST_F(SoundTest, BytesThatAreNotASoundPlayNothing) {
  TSoundPlayer player;
  const std::vector<std::uint8_t> noise = BytesOf("RIFF....WAVEfmt not really");
  EXPECT_FALSE(player.Play(noise));
  EXPECT_FALSE(player.IsPlaying());
}

}  // namespace
}  // namespace tarvex::testing
