/*
 * A small balloon hint that shows a picture and deletes itself on closing. It closes after ten
 * seconds, on a left click inside it (emitting Clicked first), or as soon as the mouse leaves it.
 */
#include "F_UpdateHint.h"

#include <QLabel>
#include <QMouseEvent>

TUpdateHintForm::TUpdateHintForm(const QPixmap& picture, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("UpdateHintForm"));
    setAttribute(Qt::WA_DeleteOnClose);
    // Without a parent it is a top-level tool window with no frame.
    if (!parent)
        setWindowFlags(Qt::FramelessWindowHint | Qt::Tool);
    setFixedSize(181, 72);
    img = new QLabel(this);
    img->setObjectName(QStringLiteral("img"));
    img->setGeometry(0, 0, 181, 72);
    tmr = new QTimer(this);
    tmr->setInterval(10000);
    // A coarse timer may fire up to 5 % early.
    tmr->setTimerType(Qt::PreciseTimer);
    tmr->setSingleShot(true);
    connect(tmr, &QTimer::timeout, this, &TUpdateHintForm::tmrTimer);
    FormCreate(picture);
    tmr->start();
}

void TUpdateHintForm::FormCreate(const QPixmap& picture)
{
    // Only the balloon is drawn: the picture's transparent surround lets
    // what lies beneath show through.
    img->setPixmap(picture);
    setMask(picture.mask());
    setAttribute(Qt::WA_TranslucentBackground);
    // The label lets clicks through, so that the form's own mouseReleaseEvent sees them.
    img->setAttribute(Qt::WA_TransparentForMouseEvents);
    setCursor(Qt::PointingHandCursor);
}

void TUpdateHintForm::imgClick()
{
    emit Clicked();
    close();
}

void TUpdateHintForm::tmrTimer() { close(); }

void TUpdateHintForm::mouseReleaseEvent(QMouseEvent* event)
{
    // A release outside the form, after a press that began inside it, is no click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        imgClick();
}

void TUpdateHintForm::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    close();
}
