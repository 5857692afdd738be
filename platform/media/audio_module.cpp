// The audio module (libqn_audio.so): the only code that calls Qt Multimedia.
// The program loads it when the first sound plays (audio_calls.cpp) and calls
// it through the table of plain functions it answers.
#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QIODevice>
#include <QMediaDevices>
#include <QSoundEffect>
#include <QUrl>

#include <memory>

#include "platform/media/audio_calls.h"

namespace {

// The sound file that plays, kept until the next one replaces it or a stop.
std::unique_ptr<QSoundEffect>& Playing() {
    static std::unique_ptr<QSoundEffect> effect;
    return effect;
}

int32_t HasOutput() {
    return QMediaDevices::defaultAudioOutput().isNull() ? 0 : 1;
}

int32_t SoundPlay(const char* path, int32_t loop) {
    auto effect = std::make_unique<QSoundEffect>();
    effect->setSource(QUrl::fromLocalFile(QString::fromUtf8(path)));
    effect->setLoopCount(loop ? QSoundEffect::Infinite : 1);
    effect->play();
    Playing() = std::move(effect);
    return 1;
}

void SoundStop() {
    if (Playing())
        Playing()->stop();
    Playing().reset();
}

// Hands the caller's buffers to the output as it asks for data.
class Feed : public QIODevice {
public:
    Feed(QnAudioPull pull, QnAudioAvailable available, void* feed)
        : pull_(pull), available_(available), feed_(feed) {
        open(QIODevice::ReadOnly);
    }

protected:
    qint64 readData(char* data, qint64 size) override { return pull_(feed_, data, size); }
    qint64 writeData(const char*, qint64) override { return -1; }
    qint64 bytesAvailable() const override { return QIODevice::bytesAvailable() + available_(feed_); }

private:
    QnAudioPull pull_;
    QnAudioAvailable available_;
    void* feed_;
};

} // namespace

// An open output and the feed it pulls from (declared before the sink, so
// that the sink goes first).
struct QnAudioSink {
    std::unique_ptr<Feed> feed;
    std::unique_ptr<QAudioSink> sink;
};

namespace {

QnAudioSink* SinkOpen(int32_t rate, int32_t channels, int32_t bits, QnAudioPull pull,
                      QnAudioAvailable available, void* feed, int32_t* error) {
    const QAudioDevice output = QMediaDevices::defaultAudioOutput();
    if (output.isNull()) {
        *error = kQnAudioNoDevice;
        return nullptr;
    }
    QAudioFormat format;
    format.setSampleRate(rate);
    format.setChannelCount(channels);
    format.setSampleFormat(bits == 8 ? QAudioFormat::UInt8 : QAudioFormat::Int16);
    if (!output.isFormatSupported(format)) {
        *error = kQnAudioBadFormat;
        return nullptr;
    }
    auto sink = std::make_unique<QnAudioSink>();
    sink->feed = std::make_unique<Feed>(pull, available, feed);
    sink->sink = std::make_unique<QAudioSink>(output, format);
    *error = kQnAudioOpened;
    return sink.release();
}

int32_t SinkState(QnAudioSink* sink) {
    switch (sink->sink->state()) {
    case QAudio::ActiveState:
        return kQnAudioActive;
    case QAudio::SuspendedState:
        return kQnAudioSuspended;
    case QAudio::IdleState:
        return kQnAudioIdle;
    case QAudio::StoppedState:
        break;
    }
    return kQnAudioStopped;
}

void SinkStart(QnAudioSink* sink) {
    sink->sink->start(sink->feed.get());
}
void SinkSuspend(QnAudioSink* sink) {
    sink->sink->suspend();
}
void SinkResume(QnAudioSink* sink) {
    sink->sink->resume();
}
void SinkReset(QnAudioSink* sink) {
    sink->sink->reset();
}
void SinkStop(QnAudioSink* sink) {
    sink->sink->stop();
}
void SinkClose(QnAudioSink* sink) {
    delete sink;
}

constexpr QnAudioCalls kCalls{
    plat::kQnAudioVersion, HasOutput,  SoundPlay, SoundStop, SinkOpen, SinkState, SinkStart,
    SinkSuspend,           SinkResume, SinkReset, SinkStop,  SinkClose};

} // namespace

extern "C" __attribute__((visibility("default"))) const void* qn_audio_calls(void) {
    return &kCalls;
}
