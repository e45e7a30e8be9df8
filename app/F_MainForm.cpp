/*
 * Builds the main window and wires its parts together. The constructor first makes the actions,
 * the update timer and the status bar. FormCreate then lays out the left bar, toggle strip, client
 * area and bottom bar, creates the two fixed browsers and the tab pager, and connects the library,
 * play tracker, player settings, input filter, game view and screenshot objects through signals.
 * The window filters every application event, so browser layout, status bar placement and status
 * bar link clicks all run from eventFilter beside the input filter. Start-up ends in
 * FinishStartUp, which runs once, either after the home page loads or after a grace timeout.
 */
#include "F_MainForm.h"
#include "SidewaysButton.h"

#include "GameScreen.h"
#include "MessageFilter.h"
#include "OwnedWindows.h"
#include "Skin.h"
#include "TrayIcon.h"
#include "U_Config.h"
#include "browser/BrowserProfile.h"
#include "browser/FlashPlayer.h"
#include "browser/GameShot.h"
#include "browser/GameView.h"
#include "library/LibrarySearch.h"
#include "library/PlayerSettings.h"
#include "library/PlayTracker.h"
#include "browser/THTMLDocument.h"
#include "browser/HiddenTabs.h"
#include "browser/O_WebPageControlEx.h"
#include "browser/TEmbeddedWB.h"
#include "library/GameLibrary.h"
#include "browser/ToolbarController.h"
#include "ApplicationExceptions.h"
#include "services/BuiltInSite.h"
#include "services/F_UpdateHint.h"
#include "services/UpdateCheck.h"
#include "services/VolumeControl.h"

#include <QAbstractButton>
#include <QAction>
#include <QTabBar>
#include <QApplication>
#include <QCloseEvent>
#include <QDateTime>
#include <QFile>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QProcess>
#include <QSignalBlocker>
#include <QLayout>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QScreen>
#include <QSlider>
#include <QTimer>
#include <QWebEngineView>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Config strings are held as UTF-8 std::string; this turns them into QString for Qt calls.
QString Text(const std::string& utf8) { return QString::fromStdString(utf8); }

// A borderless frame that fills its own background, so the colour set by Paint shows.
QFrame* NewPanel(const char* name, QWidget* parent)
{
    auto* panel = new QFrame(parent);
    panel->setObjectName(QLatin1String(name));
    panel->setFrameShape(QFrame::NoFrame);
    panel->setAutoFillBackground(true);
    return panel;
}

// Sets only the Window role, which is what an autofilled frame paints its background with.
void Paint(QWidget* widget, const QColor& colour)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, colour);
    widget->setPalette(palette);
}

} // namespace

TMainForm::TMainForm(const TConfig& config, const std::filesystem::path& programFolder, QWidget* parent,
                     const TMixerTarget& mixer)
    : QWidget(parent), Files(programFolder), config_(config)
{
    // Volume is created before the status bar so the mixer read starts as early as possible;
    // FormCreate connects to its results.
    Volume = new TVolumeControl(mixer, this);
    // Read while the window is made; FormCreate shows it.
    Volume->ReadInBackground();
    // Any exception reported by the application object goes to appEventsException, which appends
    // it to the log.
    connect(ApplicationExceptions(), &TApplicationExceptions::OnException, this, &TMainForm::appEventsException);
    // The filter is installed before any member exists. eventFilter copes with that: it compares
    // against null pointers, and appEventsMessage returns false while MessageFilter is null.
    qApp->installEventFilter(this);
    // Must run before FormCreate, which adds pnl_bottom (made by CreateStatusBar) to the window
    // layout and fills lbl_softversion and tb_wave.
    CreateFormComponents();
    FormCreate();
}

TMainForm::~TMainForm() = default;

void TMainForm::CreateFormComponents()
{
    setObjectName(QStringLiteral("MainForm"));
    setWindowIcon(skin::ApplicationIcon());
    setFont(skin::DefaultFont());
    setStyleSheet(skin::StyleSheet());

    Menu_Max = new QAction(QStringLiteral("最大化"), this);
    Menu_Max->setVisible(false);
    Menu_Hide = new QAction(QStringLiteral("隐藏"), this);
    N1 = new QAction(this);
    N1->setSeparator(true);
    Menu_Close = new QAction(QStringLiteral("关闭"), this);
    menu_delete = new QAction(QStringLiteral("删除"), this);
    menu_addLocal = new QAction(QStringLiteral("添加本地游戏"), this);
    menu_exportSaves = new QAction(QStringLiteral("导出存档"), this);
    menu_importSaves = new QAction(QStringLiteral("导入存档"), this);
    menu_gameSettings = new QAction(QStringLiteral("键位设置"), this);
    tmr_update = new QTimer(this);
    // The update check waits 8000 ms after the window is made, fires once, and tmr_updateTimer
    // starts the check.
    tmr_update->setInterval(8000);
    // A coarse timer may fire up to 5 % early.
    tmr_update->setTimerType(Qt::PreciseTimer);
    tmr_update->setSingleShot(true);
    connect(tmr_update, &QTimer::timeout, this, &TMainForm::tmr_updateTimer);
    tmr_update->start();
    UpdateCheck = new TUpdateCheck({}, this);
    // The hint balloon appears only when the check reports true; a false result or a failed check
    // shows nothing.
    connect(UpdateCheck, &TUpdateCheck::Finished, this, [this](bool updateOut) {
        if (updateOut)
            ShowUpdateHint();
    });
    pm_tray = new QMenu(this);
    pm_tray->addActions({Menu_Max, Menu_Hide, N1, Menu_Close});
    pm_left = new QMenu(this);
    pm_left->addActions({menu_delete, menu_exportSaves, menu_importSaves, menu_gameSettings, menu_addLocal});
    connect(menu_delete, &QAction::triggered, this, &TMainForm::menu_deleteClick);
    connect(menu_addLocal, &QAction::triggered, this, &TMainForm::menu_addLocalClick);
    // These lambdas use Library, which FormCreate sets before any menu can be shown.
    connect(menu_exportSaves, &QAction::triggered, this, [this] { Library->ExportPickedSaves(); });
    connect(menu_importSaves, &QAction::triggered, this, [this] { Library->ImportPickedSaves(); });
    connect(menu_gameSettings, &QAction::triggered, this, [this] { Library->RequestPickedSettings(); });
    CreateStatusBar();
}

void TMainForm::FormCreate()
{
    // 1-2: caption, application title, version label.
    const QString softName = Text(config_.SoftName);
    setWindowTitle(softName);
    QApplication::setApplicationDisplayName(softName);
    lbl_softversion->setText(QStringLiteral("主程序版本：") + Text(config_.SoftVersion));

    // 3: the volume controls show the mixer as it is, read off the window's
    // thread while the window was made; until then the slider waits, greyed.
    ShowMute(false);
    tb_wave->setEnabled(false);
    connect(Volume, &TVolumeControl::MuteChanged, this, &TMainForm::ShowMute);
    // Read carries the muted flag and the volume on the slider's 0..65535 scale.
    connect(Volume, &TVolumeControl::Read, this, [this](bool muted, int volume) {
        ShowMute(muted);
        {
            // The blocker keeps valueChanged from firing, so a value just read from the mixer is
            // not written straight back through SetVolume.
            const QSignalBlocker reading(tb_wave);
            tb_wave->setValue(volume);
        }
        tb_wave->setEnabled(true);
    });
    // Connected after the read handler, so only user moves of the slider set the mixer volume.
    connect(tb_wave, &QSlider::valueChanged, this, &TMainForm::suitemptb_waveChange);
    // The read began with the window and is over by now, but on a busy
    // computer: the controls show the mixer from the first picture.
    Volume->TellReadIfDone(100);

    // 4: the tray icon, with the application title as its tip.
    AddTrayIcon();

    // 5: the two local pages.
    LeftPagePath = Files.LeftPage();
    TopPagePath = Files.DataFile(QStringLiteral("top.html"));

    // 6: size and colour.
    resize(960, 680);
    setMinimumSize(800, 600);
    Paint(this, skin::WindowColour());

    // 7-9: the left bar, the strip right of it, the client area with the top panel.
    pnl_left = NewPanel("pnl_left", this);
    // Fixed widths: the left bar is 170 pixels and the strip 10. The client area takes the rest,
    // for example 960 − 170 − 10 = 780 at the starting width.
    pnl_left->setFixedWidth(170);
    Paint(pnl_left, skin::WindowColour());
    pnl_toggle = NewPanel("pnl_toggle", this);
    pnl_toggle->setFixedWidth(10);
    Paint(pnl_toggle, skin::StripColour());

    btn_toggle = new TSidewaysButton(pnl_toggle);
    btn_toggle->setObjectName(QStringLiteral("btn_toggle"));
    btn_toggle->setAutoRaise(true);
    btn_toggle->setFont(skin::ToggleButtonFont());
    btn_toggle->setText(QStringLiteral("▲"));
    // The button spans the strip's width and is 80 pixels tall; LayoutBrowsers centres it
    // vertically.
    btn_toggle->setGeometry(0, 0, pnl_toggle->width(), 80);
    btn_toggle->setCursor(Qt::PointingHandCursor);
    btn_toggle->setFocusPolicy(Qt::NoFocus);
    connect(btn_toggle, &QToolButton::clicked, this, &TMainForm::ToggleLeftView);

    pnl_client = NewPanel("pnl_client", this);
    pnl_top = NewPanel("pnl_top", pnl_client);
    pnl_top->setFixedHeight(35);
    Paint(pnl_top, skin::WindowColour());

    auto* body = new QHBoxLayout;
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    body->addWidget(pnl_left);
    body->addWidget(pnl_toggle);
    // Stretch 1 gives all spare width to the client area; the two fixed-width panels never grow.
    body->addWidget(pnl_client, 1);
    auto* window = new QVBoxLayout(this);
    window->setContentsMargins(0, 0, 0, 0);
    window->setSpacing(0);
    window->addLayout(body, 1);
    // pnl_bottom already exists because CreateStatusBar ran in CreateFormComponents; it sits under
    // the whole body at its fixed 20-pixel height.
    window->addWidget(pnl_bottom);

    // 10: the two fixed browsers.
    wb_left = new TEmbeddedWB(pnl_left);
    wb_left->setObjectName(QStringLiteral("wb_left"));
    // With windows detached, a new window asked for by the left page reaches LeftViewNewWindow,
    // which turns it into a tab in the pager.
    wb_left->SetWindowsDetached(true);
    connect(wb_left, &TEmbeddedWB::OnNewWindow2, this, &TMainForm::LeftViewNewWindow);
    wb_left->OfferPageScript(QStringLiteral(":/scripts/left_view.js"));
    wb_top = new TEmbeddedWB(pnl_top);
    wb_top->setObjectName(QStringLiteral("wb_top"));
    wb_top->OfferDocumentEvents();
    for (TEmbeddedWB* browser : {wb_left, wb_top}) {
        browser->page()->setBackgroundColor(skin::WindowColour());
        // The program's own pages come back by themselves after a crash.
        browser->SetReloadAfterCrash(true);
    }

    // 11: the tab pager below the top panel.
    flash::Install(BrowserProfile(), Files.RuffleFolder());
    pager_web = new TWebPageControlEx(pnl_client);
    pager_web->setObjectName(QStringLiteral("pager_web"));
    pager_web->SetTabAreaBackground(skin::WindowColour(), skin::WindowColour(), Qt::Vertical);
    // Both settings are copied once here; later changes to the config do not reach the pager or
    // the hidden-tab handler.
    pager_web->AnyMovieDownload = config_.AnyMovieDownload;
    auto* hiddenTabs = new THiddenTabs(pager_web, this);
    hiddenTabs->KeepRunning = config_.KeepHiddenTabsRunning;
    // The toolbar controller drives both fixed browsers and the pager. Its requests come back to
    // this form through the signals connected below.
    Toolbar = new TToolbarController(wb_top, wb_left, pnl_left, pager_web, Text(config_.HomePage), this);
    connect(Toolbar, &TToolbarController::ToggleLeftViewRequested, this, &TMainForm::ToggleLeftView);
    connect(Toolbar, &TToolbarController::CollectRequested, this, &TMainForm::CollectGame);
    connect(Toolbar, &TToolbarController::DownloadRequested, this, &TMainForm::DownloadGame);
    connect(Toolbar, &TToolbarController::BossKeyRequested, this, &TMainForm::BossKey);
    auto* client = new QVBoxLayout(pnl_client);
    client->setContentsMargins(0, 0, 0, 0);
    client->setSpacing(0);
    client->addWidget(pnl_top);
    client->addWidget(pager_web, 1);

    // Library must exist before PlayTracker and MessageFilter, whose lambdas call it, and before
    // the left page is navigated further down.
    Library = new TGameLibrary(wb_left, pager_web, this, Files, config_.GameLimits, this);
    LibrarySearch = new TLibrarySearch(wb_left, this);
    PlayerSettings = new TPlayerSettings(pager_web, Files.DataFile(QStringLiteral("gamesettings.json")), this, this);
    connect(Toolbar, &TToolbarController::GameSettingsRequested, PlayerSettings, &TPlayerSettings::EditActive);
    connect(Library, &TGameLibrary::LocalGameSettingsRequested, PlayerSettings, &TPlayerSettings::EditLocal);
    connect(Library, &TGameLibrary::LocalGameDeleted, PlayerSettings, &TPlayerSettings::ForgetLocal);
    PlayTracker = new TPlayTracker(pager_web, this, wb_left, Files.DataFile(QStringLiteral("library.json")),
                                   Files.DataFile(QStringLiteral("pictures")),
                                   [this](const QString& file) { return Library->LocalGameName(file); }, this);
    connect(Library, &TGameLibrary::LocalGameDeleted, PlayTracker, &TPlayTracker::ForgetLocal);
    connect(Library, &TGameLibrary::FavoriteDeleted, PlayTracker, &TPlayTracker::ForgetFavorite);
    connect(PlayTracker, &TPlayTracker::Changed, this,
            [this] { wb_left->Document()->CallFunction(QStringLiteral("get_library"), {}); });
    connect(PlayTracker, &TPlayTracker::PlayLocalRequested, this, [this](const QString& name) {
        // Pick selects the named local game first; PlayPicked then starts whatever is picked, so
        // the order matters.
        Library->Pick(platform::ListKind::Local, name);
        Library->PlayPicked();
    });
    connect(Library, &TGameLibrary::StatusText, lbl_status, [this](const QString& text) {
        // The format is reset to plain text each time because the screenshot handler may have left
        // the label in rich text, and library text must not be read as HTML.
        lbl_status->setTextFormat(Qt::PlainText);
        lbl_status->setText(text);
        lbl_status->setToolTip(text);
    });
    connect(Library, &TGameLibrary::EntryMenuRequested, pm_left, [this](QPoint screen, platform::ListKind kind) {
        // Only a local game has saved data of its own.
        menu_exportSaves->setVisible(kind == platform::ListKind::Local);
        menu_importSaves->setVisible(kind == platform::ListKind::Local);
        menu_gameSettings->setVisible(kind == platform::ListKind::Local);
        pm_left->popup(screen);
    });

    // The filter gets the left view's input hook as a lambda, so Library decides what the left
    // page's input does.
    MessageFilter = new TMessageFilter(this, pager_web, wb_left, [this](QObject* watched, QEvent* event) {
        return Library->LeftViewInput(watched, event);
    }, this);
    connect(MessageFilter, &TMessageFilter::BossKeyPressed, this, &TMainForm::BossKey);
    // Held only by its Qt parent, this window; no member points to it.
    new TOwnedWindows(this);
    // Tray is set by AddTrayIcon in step 4, so it is not null here. Right-button releases the
    // filter sees go to the tray icon.
    connect(MessageFilter, &TMessageFilter::RightButtonReleased, Tray, &TTrayIcon::RightButtonReleased);
    GameView = new TGameView(pager_web, this);
    // These parts are hidden in whole-screen game mode; the pager's tab bar goes with the panels
    // so only the game is left.
    auto* gameScreen = new TGameScreen(this, QList<QWidget*>{pnl_left, pnl_toggle, pnl_top, pnl_bottom, pager_web->tabBar()}, this);
    connect(Toolbar, &TToolbarController::GameViewRequested, GameView, &TGameView::Step);
    Shots = new TGameShot(pager_web, TGameShot::PicturesFolder(), this);
    connect(Toolbar, &TToolbarController::ScreenshotRequested, Shots, &TGameShot::Take);
    connect(MessageFilter, &TMessageFilter::ScreenshotKeyPressed, Shots, &TGameShot::Take);
    connect(Shots, &TGameShot::Saved, this, [this](const QString& file) {
        // The link opens the folder.
        const QFileInfo saved(file);
        lbl_status->setTextFormat(Qt::RichText);
        // The link's target is the folder of the screenshot as a file URL, and the visible text is
        // just the file name. Both are HTML-escaped because the label is in rich text.
        lbl_status->setText(QStringLiteral("截图已保存：<a href=\"%1\">%2</a>")
                                .arg(QUrl::fromLocalFile(saved.absolutePath()).toString(QUrl::FullyEncoded).toHtmlEscaped(),
                                     saved.fileName().toHtmlEscaped()));
        // The tooltip gives the full path with the platform's separators.
        lbl_status->setToolTip(QDir::toNativeSeparators(file));
    });
    connect(Shots, &TGameShot::Failed, this, [this](const QString& reason) {
        lbl_status->setTextFormat(Qt::PlainText);
        lbl_status->setText(QStringLiteral("截图没能保存：") + reason);
        lbl_status->setToolTip(lbl_status->text());
    });
    connect(lbl_status, &QLabel::linkActivated, this, [this](const QString& link) {
        // The file URL from the link goes back to a local folder path, which the desktop browser
        // command opens.
        OpenInWebBrowser(QUrl(link).toLocalFile().toStdString());
    });
    connect(MessageFilter, &TMessageFilter::GameViewKeyPressed, GameView, [this](bool escape) {
        // Escape leaves the game view entirely; the other game-view key moves it on one step.
        if (escape)
            GameView->Leave();
        else
            GameView->Step();
    });
    connect(GameView, &TGameView::ModeChanged, this, [this, gameScreen](TGameView::Mode mode) {
        // In any mode other than Page, the filter knows a game is shown by itself; only Screen
        // mode takes the window to the whole screen.
        MessageFilter->SetGameShown(mode != TGameView::Mode::Page);
        if (mode == TGameView::Mode::Screen)
            gameScreen->Enter();
        else
            gameScreen->Leave();
    });
    connect(MessageFilter, &TMessageFilter::PointerMoved, this, [this, gameScreen](bool atLeftEdge) {
        // While the left bar is hidden, the strip shows at the left edge.
        if (!gameScreen->Active() && pnl_left->isHidden() && pnl_toggle->isHidden() == atLeftEdge) {
            pnl_toggle->setVisible(atLeftEdge);
            LayoutBrowsers();
        }
    });

    // Runs before the left page loads, so the games folder is cleaned before the library list is
    // first read.
    Library->CleanGamesFolder();

    const QUrl site = StartBuiltInSite();

    // 12-14.
    LayoutBrowsers();
    // The left page's categories and games point at the home page's site.
    wb_left->Navigate(LeftPagePath + QStringLiteral("?site=") + QString::fromLatin1(QUrl::toPercentEncoding(site.toString())));
    wb_top->Navigate(TopPagePath);
    // The home page opens as the pager's first tab, which is why the next step watches Page(0).
    pager_web->OpenPage(Text(config_.HomePage), false);

    // The rest of the start waits until the home page is up.
    connect(pager_web->Page(0)->WebBrowser, &QWebEngineView::loadFinished, this,
            [this] { QTimer::singleShot(AfterHomePageMs, this, &TMainForm::FinishStartUp); },
            Qt::SingleShotConnection);
    // The grace timer covers a home page that never finishes loading. Whichever call comes first
    // does the work, and the StartedUp flag turns the second call away.
    QTimer::singleShot(StartUpGraceMs, this, &TMainForm::FinishStartUp);
}

void TMainForm::FinishStartUp()
{
    if (StartedUp)
        return;
    StartedUp = true;
    Site->Start();
    flash::OpenSoundOutput(wb_top->page());
}

// Installed on the application: sees every event of every object once.
bool TMainForm::eventFilter(QObject* watched, QEvent* event)
{
    // An event the input filter consumes is neither laid out nor treated as a status bar click.
    if (appEventsMessage(watched, event))
        return true;
    // The panels get their sizes from the window's layout after the window's
    // own resize; place the browsers again once they have them.
    if (event->type() == QEvent::Resize && (watched == pnl_left || watched == pnl_top || watched == pnl_toggle))
        LayoutBrowsers();
    // The status bar's own size comes from the window layout, so its controls are placed again
    // when it changes size.
    if (event->type() == QEvent::Resize && watched == pnl_bottom)
        PlaceStatusBarControls();
    if (event->type() == QEvent::MouseButtonRelease) {
        // A click is a left-button release over the link it began on.
        const auto* click = static_cast<QMouseEvent*>(event);
        auto over = [&](QWidget* a, QWidget* b) {
            QWidget* link = watched == a ? a : watched == b ? b : nullptr;
            // The event is taken as a click only if it arrives at the picture or the label of a
            // pair, is a left-button release, and lies inside that widget. A press dragged off the
            // label is released outside its rect, so nothing opens.
            return link && click->button() == Qt::LeftButton && link->rect().contains(click->position().toPoint());
        };
        if (over(img_update, lbl_update))
            lbl_updateClick();
        else if (over(img_home, lbl_home))
            lbl_homeClick();
        else if (over(img_report, lbl_report))
            lbl_reportClick();
        else if (over(img_wave, img_wave))
            img_waveClick();
    }
    // The event goes on to its target; this filter only watches.
    return QWidget::eventFilter(watched, event);
}

void TMainForm::LayoutBrowsers()
{
    if (wb_left && pnl_left)
        wb_left->setGeometry(-2, -2, pnl_left->width() + 4, pnl_left->height() + 4);
    if (wb_top && pnl_top)
        wb_top->setGeometry(-2, -2, pnl_top->width() + 4, pnl_top->height() + 4);
    if (btn_toggle && pnl_toggle)
        btn_toggle->move(btn_toggle->x(), (pnl_toggle->height() - btn_toggle->height()) / 2);
}

void TMainForm::ToggleLeftView()
{
    // The left bar and the strip show and hide together; the arrow tells which way the next click
    // goes.
    const bool show = pnl_left->isHidden();
    pnl_left->setVisible(show);
    pnl_toggle->setVisible(show);
    btn_toggle->setText(show ? QStringLiteral("▲") : QStringLiteral("▼"));
    // Without this, LayoutBrowsers would read the panels' old sizes, because the layout would only
    // update on a later event.
    layout()->activate(); // the panels take their new places now, not later
    LayoutBrowsers();
    UpdateToolbarState(nullptr);
}

void TMainForm::BossKey() { hide(); }

void TMainForm::CollectGame() { Library->Collect(); }
void TMainForm::DownloadGame() { Library->Download(); }
void TMainForm::menu_deleteClick() { Library->DeletePicked(); }
void TMainForm::menu_addLocalClick() { Library->ChooseLocalGames(); }

bool TMainForm::appEventsMessage(QObject* watched, QEvent* event)
{
    // False while the filter is not yet created, which lets events through during construction.
    return MessageFilter && MessageFilter->Filter(watched, event);
}

QUrl TMainForm::StartBuiltInSite()
{
    // The site object is always made, on the configured port, even when it is not started here.
    Site = new services::TBuiltInSite(Files.SiteFolder(), quint16(config_.BuiltInSitePort), this);
    const QUrl homeSite = services::TBuiltInSite::SiteOf(Text(config_.HomePage), Site->Port());
    // The home page is on the built-in site when the home page's site equals the site's own origin
    // on its port.
    const bool homeOnSite = homeSite == services::TBuiltInSite::Origin(Site->Port());
    connect(Site, &services::TBuiltInSite::PortHeldByOther, this, [this, homeOnSite](quint16 port) {
        // A held port is reported only when the home page depends on the site; otherwise the
        // conflict is silent.
        if (!homeOnSite)
            return;
        auto* box = new QMessageBox(QMessageBox::Warning, QApplication::applicationDisplayName(),
                                    QStringLiteral("内置游戏站打不开：本机端口 %1 已被别的程序占用。\n"
                                                   "关闭那个程序后，内置游戏站会自动开启，刷新页面即可。").arg(port),
                                    QMessageBox::Ok, this);
        box->setObjectName(QStringLiteral("msg_sitePortHeld"));
        box->button(QMessageBox::Ok)->setText(QStringLiteral("确定"));
        // The box is not modal and deletes itself when closed, so construction and start-up go on
        // while it is shown.
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setWindowModality(Qt::NonModal);
        box->show();
    });
    // Elsewhere, the home page need not wait for the site (FinishStartUp).
    if (homeOnSite)
        Site->Start();
    // This is the home page's site, whether or not it is the built-in one; the left page gets it
    // as its site parameter.
    return homeSite;
}

void TMainForm::AddTrayIcon()
{
    Tray = new TTrayIcon(this, pm_tray, Menu_Hide, Menu_Close, this);
    Tray->Show();
}

void TMainForm::Menu_HideClick() { Tray->ToggleWindow(); }
void TMainForm::Menu_CloseClick() { close(); }

void TMainForm::closeEvent(QCloseEvent* event)
{
    // The tray icon is removed before the window closes, so no icon stays behind once the program
    // ends.
    Tray->Hide();
    QWidget::closeEvent(event);
    emit FormClosed();
}

void TMainForm::UpdateToolbarState(QObject*) { Toolbar->UpdateState(); }
void TMainForm::PagerChange(QObject*) { Toolbar->PagerChange(); }
bool TMainForm::ToolbarClick(TMSHTMLHTMLDocumentEvents* sender) { return Toolbar->Click(sender); }

void TMainForm::LeftViewNewWindow(TEmbeddedWB*, QObject*& ppDisp, bool& cancel)
{
    // A new window asked for by the left page becomes a new tab; the new tab's browser is given
    // back as the window to load into.
    TWebPageEx* page = pager_web->OpenPage(QString(), true);
    ppDisp = page->WebBrowser->Application();
    // Setting cancel to false lets the navigation go on into the tab just made.
    cancel = false;
}

void TMainForm::tmr_updateTimer()
{
    // The timer is single-shot, so the check runs once per run.
    tmr_update->stop();
    CheckForUpdate();
}

void TMainForm::CheckForUpdate() { UpdateCheck->Start({config_.CheckURL, config_.SoftVersion, config_.MachineCode}); }

void TMainForm::ShowUpdateHint()
{
    // On the status bar, its left edge in line with the update icon.
    auto* hint = new TUpdateHintForm(skin::Picture(QStringLiteral("balloon.bmp"), true), this);
    const QPoint icon = img_update->mapTo(this, QPoint(0, 0));
    // The balloon sits directly above the status bar, with its left edge at the update icon's x in
    // window coordinates. For example, with the bar at y 660 and a 40-pixel balloon, the balloon's
    // top is at 620.
    hint->move(icon.x(), pnl_bottom->y() - hint->height());
    connect(hint, &TUpdateHintForm::Clicked, this, &TMainForm::lbl_updateClick);
    hint->show();
    hint->raise();
}

void TMainForm::ShowMute(bool muted)
{
    // The picture is chosen from the muted flag alone, and the picture names are used as they
    // stand.
    img_wave->setPixmap(skin::Picture(muted ? QStringLiteral("VolumeMuteOff.bmp") : QStringLiteral("VolumeMuteOn.bmp"), true));
}

void TMainForm::img_waveClick() { Volume->ToggleMute(); }
void TMainForm::suitemptb_waveChange(int position) { Volume->SetVolume(position); }

void TMainForm::OpenInWebBrowser(const std::string& address)
{
    // The browser runs on its own, detached from this process; a failed start is not reported.
    QProcess::startDetached(BrowserCommand, {QString::fromStdString(address)});
}

void TMainForm::lbl_updateClick() { OpenInWebBrowser(config_.UpdatePath); }
void TMainForm::lbl_homeClick() { OpenInWebBrowser(config_.SoftwareWebSit); }
void TMainForm::lbl_reportClick() { OpenInWebBrowser(config_.ReportURL); }

void TMainForm::appEventsException(const QString& message)
{
    // One line per error, appended; a log that cannot be written is skipped.
    QFile log(Files.DataFile(QStringLiteral("Log.dat")));
    // The file is opened to append only, so earlier entries stay.
    if (!log.open(QIODevice::WriteOnly | QIODevice::Append))
        return;
    // Each entry is a local timestamp, a space, the UTF-8 message and CRLF.
    log.write(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toUtf8() + ' '
              + message.toUtf8() + "\r\n");
}

void TMainForm::FormShow()
{
    // The first show only: the frame size is known only once the window is shown, so the minimum
    // and the centring wait for it.
    if (!shown_) {
        shown_ = true;
        // The minimum applies to the outer window; centre it on the desktop.
        const QSize frame = frameGeometry().size() - geometry().size();
        // The minimum is cut by the frame's size, so the outer window is at least 800×600. For
        // example, a frame 16 wide and 39 tall gives a client minimum of 784×561.
        setMinimumSize(800 - frame.width(), 600 - frame.height());
        if (QScreen* screen = this->screen())
            move(screen->availableGeometry().center() - rect().center() - QPoint(frame.width() / 2, frame.height() / 2));
    }
    LayoutBrowsers();
}

void TMainForm::FormResize() { LayoutBrowsers(); }

void TMainForm::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    FormShow();
}

void TMainForm::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The status bar is placed here as well, so its controls follow the window even before its own
    // resize event arrives.
    PlaceStatusBarControls();
    FormResize();
}
