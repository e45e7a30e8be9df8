#pragma once
// The active tab's game alone: its main movie filling the tab area on
// black with the page around it hidden, then the whole screen; and the page
// back as it was (scroll position, the game still running, nothing
// reloaded). Leaves by itself when the tab changes, the page goes to
// another address or its process ends, or the page takes its movie away.
#include <QObject>
#include <QPointer>
#include <QTimer>

class QWebEnginePage;
class TWebPageControlEx;
class TWebPageEx;

class TGameView : public QObject {
    Q_OBJECT
public:
    enum class Mode { Page, Tab, Screen };

    explicit TGameView(TWebPageControlEx* pager, QObject* parent = nullptr);

    // Gives a page, and each of its frames, what shows its movie alone.
    static void OfferTo(QWebEnginePage* page);

    Mode Current() const { return mode_; }
    // The page to the tab area (when it plays a movie), the tab area to
    // the whole screen, the whole screen back to the page.
    void Step();
    // The page back as it was.
    void Leave();

signals:
    void ModeChanged(TGameView::Mode mode);

private:
    void SetMode(Mode mode);
    void Follow(TWebPageEx* page);

    TWebPageControlEx* pager_;
    QPointer<TWebPageEx> page_;
    Mode mode_ = Mode::Page;
    // Answers still to come from a page asked to show its movie.
    int asking_ = 0;
    QTimer watch_;
    QList<QMetaObject::Connection> followed_;
};
