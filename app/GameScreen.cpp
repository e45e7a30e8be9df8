#include "GameScreen.h"

#include <QScreen>

TGameScreen::TGameScreen(QWidget* window, QList<QWidget*> parts, QObject* parent) : QObject(parent), window_(window)
{
    for (QWidget* part : parts)
        parts_.append(part);
}

void TGameScreen::Enter()
{
    if (active_)
        return;
    active_ = true;
    before_ = window_->windowState();
    geometry_ = window_->geometry();
    for (const QPointer<QWidget>& part : parts_) {
        if (part && !part->isHidden()) {
            part->hide();
            hidden_.append(part);
        }
    }
    // Where no window manager takes the window to the whole screen, the
    // window goes there itself; where one does, that is where it puts it.
    window_->setGeometry(window_->screen()->geometry());
    window_->setWindowState((before_ & ~Qt::WindowMinimized) | Qt::WindowFullScreen);
}

void TGameScreen::Leave()
{
    if (!active_)
        return;
    active_ = false;
    window_->setWindowState(before_);
    if (!(before_ & (Qt::WindowMaximized | Qt::WindowFullScreen)))
        window_->setGeometry(geometry_);
    for (const QPointer<QWidget>& part : hidden_)
        if (part)
            part->show();
    hidden_.clear();
}
