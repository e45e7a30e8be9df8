/*
 * Reads and sets the master volume and mute switch of one mixer target. A background read runs on
 * a QThread that fills a shared pair; the pair is told once through Read, either when the thread
 * finishes or when TellReadIfDone finds it over. The destructor waits for a thread still running.
 */
#include "VolumeControl.h"

#include <memory>
#include <utility>

TVolumeControl::TVolumeControl(const TMixerTarget& mixer, QObject* parent) : QObject(parent), mixer_(mixer) {}

TVolumeControl::~TVolumeControl()
{
    if (reading_)
        reading_->wait();
}

void TVolumeControl::ReadInBackground()
{
    // A second call after a read has started or ended does nothing.
    if (reading_ || read_)
        return;
    read_ = std::make_shared<std::pair<bool, int>>();
    // The thread captures copies of mixer_ and the shared pair, not this.
    reading_.reset(QThread::create([mixer = mixer_, read = read_] {
        read->first = GetMasterMute(0, mixer);
        read->second = GetMasterVolume(0, mixer);
    }));
    connect(reading_.get(), &QThread::finished, this, [this] {
        // Releasing first leaves reading_ null, so TellReadIfDone treats the read as over.
        reading_.release()->deleteLater();
        TellReadIfDone(0);
    });
    reading_->start();
}

void TVolumeControl::TellReadIfDone(int waitMs)
{
    if (reading_ && waitMs > 0)
        reading_->wait(QDeadlineTimer(waitMs));
    // told_ keeps Read from firing twice when both the finished handler and a caller get here.
    if (told_ || !read_ || (reading_ && !reading_->isFinished()))
        return;
    told_ = true;
    emit Read(read_->first, read_->second);
}

int TVolumeControl::Volume() const { return GetMasterVolume(0, mixer_); }

bool TVolumeControl::Muted() const { return GetMasterMute(0, mixer_); }

void TVolumeControl::SetVolume(int position) { SetMasterVolume(0, static_cast<std::uint16_t>(position), mixer_); }

void TVolumeControl::ToggleMute()
{
    SetMasterMute(0, !GetMasterMute(0, mixer_), mixer_);
    // What the mixer holds now: a mixer that is missing or refused the
    // change is not shown as changed.
    emit MuteChanged(GetMasterMute(0, mixer_));
}
