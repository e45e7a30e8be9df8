#pragma once
// Tabs the player is not looking at cost nothing: a tab that has stayed
// hidden for a while, has finished loading and fetches no file for the
// program (a download, kept files being topped up), has its Flash players
// suspended (their sound too) and its page frozen. Shown again, the page is
// woken and the players it suspended go on where they were; a player the
// game or the player had stopped stays stopped. While the window itself is
// hidden (the boss key, the tray), no tab is shown: every tab sleeps at
// once, the one that was shown too, and that one wakes when it is back.
// A frozen tab asked to go to another page (by the page that opened it,
// say) wakes for it, and sleeps again once the new page has loaded.
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>

class QUrl;
class QWebEnginePage;
class TEmbeddedWB;
class TWebPageControlEx;

class THiddenTabs : public QObject {
    Q_OBJECT
public:
    THiddenTabs(TWebPageControlEx* pager, QObject* parent = nullptr);

    // Hidden tabs run on as before ([Options] KeepHiddenTabsRunning).
    bool KeepRunning = false;
    // How long a tab stays hidden before it is frozen.
    int FreezeAfterMs = 5000;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CurrentChanged();
    void FreezeHidden();
    void Sleep(QWebEnginePage* page, bool freeze);
    void Wake(QWebEnginePage* page);
    void NavigationAsked(TEmbeddedWB* browser, QObject* pDisp, const QUrl& url, bool& cancel);
    bool Shown(int index) const;

    TWebPageControlEx* pager_;
    QTimer freeze_;
    // The window with the tabs is hidden: no tab is shown.
    bool away_ = false;
    // Pages whose players were suspended here, frozen or about to be.
    QList<QPointer<QWebEnginePage>> asleep_;
};
