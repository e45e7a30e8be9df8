#include "OwnedWindows.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <utility>

TOwnedWindows::TOwnedWindows(QWidget* window) : QObject(window), window_(window)
{
    // Windows opened later show themselves: only the application sees that
    // happen for all of them.
    qApp->installEventFilter(this);
}

bool TOwnedWindows::Owned(const QWidget* widget) const
{
    for (const QWidget* parent = widget->parentWidget(); parent; parent = parent->parentWidget())
        if (parent == window_)
            return true;
    return false;
}

void TOwnedWindows::Hold(QWidget* widget)
{
    if (held_.contains(widget))
        return;
    held_ << widget;
    // A dialog answered or closed meanwhile stays closed.
    if (auto* dialog = qobject_cast<QDialog*>(widget))
        connect(dialog, &QDialog::finished, this, [this, dialog] { held_.removeAll(dialog); });
}

void TOwnedWindows::TakeAway()
{
    away_ = true;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget == window_ || !widget->isVisible() || !Owned(widget))
            continue;
        // A menu is closed, as a click elsewhere would close it.
        if (widget->windowType() != Qt::Popup)
            Hold(widget);
        widget->hide();
    }
}

void TOwnedWindows::BringBack()
{
    if (away_)
        return;
    const QList<QPointer<QWidget>> held = std::exchange(held_, {});
    for (const QPointer<QWidget>& widget : held) {
        if (!widget)
            continue;
        if (widget->testAttribute(Qt::WA_DontShowOnScreen)) {
            // Opened while away: Qt counts it as shown, so it is shown anew.
            widget->setAttribute(Qt::WA_DontShowOnScreen, false);
            if (!widget->isVisible())
                continue;
            widget->hide();
        }
        widget->show();
        widget->raise();
    }
}

bool TOwnedWindows::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if ((type != QEvent::Show && type != QEvent::Hide && type != QEvent::Close) || event->spontaneous())
        return false;
    if (watched == window_) {
        if (type == QEvent::Hide)
            TakeAway();
        else if (type == QEvent::Show) {
            away_ = false;
            // Once the window itself is on the screen again, over it.
            QTimer::singleShot(0, this, &TOwnedWindows::BringBack);
        }
        return false;
    }
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || !widget->isWindow())
        return false;
    if (type == QEvent::Close) {
        held_.removeAll(widget);
    } else if (type == QEvent::Show && away_ && Owned(widget) && widget->windowType() != Qt::Popup) {
        // The show event comes before the window is mapped: it never is.
        widget->setAttribute(Qt::WA_DontShowOnScreen);
        Hold(widget);
    }
    return false;
}
