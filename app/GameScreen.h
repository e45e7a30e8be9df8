#pragma once
// The whole screen for a game shown alone: the window's own parts hidden
// and the window full screen; then the parts and the window as they were.
#include <QList>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QWidget>

class TGameScreen : public QObject {
    Q_OBJECT
public:
    TGameScreen(QWidget* window, QList<QWidget*> parts, QObject* parent = nullptr);

    void Enter();
    void Leave();
    bool Active() const { return active_; }

private:
    QWidget* window_;
    QList<QPointer<QWidget>> parts_;
    QList<QPointer<QWidget>> hidden_;
    Qt::WindowStates before_;
    QRect geometry_;
    bool active_ = false;
};
