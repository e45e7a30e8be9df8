#pragma once
// The status bar's master volume and mute switch over the mixer.
#include "U_VolumeCtrl.h"

#include <QObject>
#include <QThread>
#include <memory>

class TVolumeControl : public QObject {
    Q_OBJECT
public:
    explicit TVolumeControl(const TMixerTarget& mixer, QObject* parent = nullptr);
    // Waits for a read still under way.
    ~TVolumeControl() override;

    // The mixer as it is now: 0-65535, and whether the master line is muted.
    int Volume() const;
    bool Muted() const;

    // Reads the mute switch, then the volume, on a thread of its own (a
    // sound server may take a moment to answer), and tells them with Read,
    // once.
    void ReadInBackground();
    // Tells the read now if it is over within waitMs, rather than when the
    // event loop comes to it.
    void TellReadIfDone(int waitMs);

    void SetVolume(int position);
    // Flips the mute switch from the state read before the write.
    void ToggleMute();

signals:
    // The switch was just toggled: muted tells the state the mixer now holds.
    void MuteChanged(bool muted);
    void Read(bool muted, int volume);

private:
    TMixerTarget mixer_;
    std::unique_ptr<QThread> reading_;
    std::shared_ptr<std::pair<bool, int>> read_;
    bool told_ = false;
};
