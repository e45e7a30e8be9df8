#pragma once
// The windows the main window owns (message boxes, questions, the file
// dialog, the download's progress, the update balloon) go when it is hidden
// and come back with it, and one that opens while it is hidden waits for it
// off the screen. So the boss key leaves nothing of the program on the
// screen, and nothing the user was told or asked is lost on the way.
// Minimising is left to the window manager.
#include <QList>
#include <QObject>
#include <QPointer>

class QWidget;

class TOwnedWindows : public QObject {
    Q_OBJECT
public:
    explicit TOwnedWindows(QWidget* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool Owned(const QWidget* widget) const;
    void Hold(QWidget* widget);
    void TakeAway();
    void BringBack();

    QWidget* window_;
    bool away_ = false;
    QList<QPointer<QWidget>> held_;
};
