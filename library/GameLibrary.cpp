// Collect and download for the active page, and the start-up clean-up of
// the games folder.
#include "GameLibrary.h"
#include "BackgroundImport.h"
#include "DownloadLeftovers.h"
#include "FileDialog.h"
#include "GameDownload.h"
#include "ListText.h"
#include "LocalGameFile.h"
#include "GameSaves.h"
#include "KeptFiles.h"
#include "KeptFilesTopUp.h"
#include "LocalGameImport.h"
#include "TGameList.h"
#include "browser/O_WebPageControlEx.h"
#include "browser/PageRequests.h"
#include "browser/TEmbeddedWB.h"
#include "browser/THTMLDocument.h"
#include "platform/AtomicFile.h"
#include "platform/ErrorReport.h"
#include "platform/FolderUse.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QJsonDocument>
#include <QJsonArray>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QAbstractButton>
#include <QMessageBox>
#include <QPointer>
#include <QProgressDialog>
#include <QTimer>
#include <memory>
#include <optional>
#include <utility>

using platform::ListKind;

namespace {

// Runs work under the list operations' silent handler: a field that cannot
// be read ends the operation without a word.
template <typename Work>
bool Silently(Work&& work)
{
    try {
        work();
        return true;
    } catch (const EGameListField&) {
        return false;
    }
}

// Opens a list for a change. A missing list starts empty and the first
// save creates it; a list that cannot be read goes to the error log and
// gives nothing.
bool OpenForChange(std::optional<TGameList>& list, const QString& file)
{
    try {
        list.emplace(file, TGameList::IfMissing::StartEmpty);
        return true;
    } catch (const EGameListLoad& error) {
        platform::ReportException(QString::fromUtf8(error.what()));
        return false;
    }
}

// What a collect came to: the message for the user, and whether the list
// was changed.
struct Collected {
    QString message;
    bool saved = false;
};

Collected Collect(const QString& file, const QString& address, const QString& title, bool hasDocument)
{
    std::optional<TGameList> list;
    if (!OpenForChange(list, file))
        return {QStringLiteral("收藏失败：无法读取收藏列表，列表没有改动。")};
    bool duplicate = false;
    if (!Silently([&] { duplicate = list->Find(TGameList::Address, address).has_value(); }))
        return {};
    if (duplicate)
        return {QStringLiteral("该游戏已经收藏！")};
    if (!hasDocument)
        return {};
    list->Append(title, address);
    if (!list->Save())
        return {QStringLiteral("收藏失败：无法保存收藏列表，列表没有改动。")};
    return {QStringLiteral("该游戏收藏成功！"), true};
}

// Opens the local list for a game of this name. False when the game is not
// to be added: message then says why, or is empty where the list
// operations' silent handler ended it.
bool OpenForGame(std::optional<TGameList>& list, const QString& file, const QString& name, QString& message)
{
    if (!OpenForChange(list, file)) {
        message = QStringLiteral("下载失败：无法读取本地游戏列表，列表没有改动。");
        return false;
    }
    bool duplicate = false;
    if (!Silently([&] { duplicate = list->Find(TGameList::Name, name).has_value(); }))
        return false;
    if (duplicate) {
        message = QStringLiteral("该游戏已经下载！");
        return false;
    }
    return true;
}

} // namespace

TGameLibrary::TGameLibrary(TEmbeddedWB* leftView, TWebPageControlEx* pager, QWidget* dialogParent,
                           platform::TProgramFiles files, const TGameLimits& limits, QObject* parent)
    : QObject(parent), leftView_(leftView), pager_(pager), dialogParent_(dialogParent), files_(std::move(files)),
      limits_(limits),
      saves_(new TGameSaves(files_.FlashFolder(), limits.savesPageMs, this))
{
    connect(leftView_, &TEmbeddedWB::OnPageRequest, this,
            [this](TEmbeddedWB*, const QVariantMap& request, QString& answer) { LeftViewRequest(request, answer); });
}

void TGameLibrary::ShowMessage(const QString& text)
{
    // Shown over the window without waiting for the answer: the window may
    // be hidden and shown again meanwhile, and nothing hangs on it.
    auto* box = new QMessageBox(QMessageBox::NoIcon, QApplication::applicationDisplayName(), text, QMessageBox::Ok,
                                dialogParent_);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->button(QMessageBox::Ok)->setText(QStringLiteral("确定"));
    // Names of games and files come from pages and the user's folders.
    box->setTextFormat(Qt::PlainText);
    box->open();
}

void TGameLibrary::RefreshLeftView(ListKind kind)
{
    const QString name = platform::TProgramFiles::ListName(kind);
    leftView_->Document()->CallFunction(QStringLiteral("get_xml"), {name + QStringLiteral(".xml"), name});
}

void TGameLibrary::CleanGamesFolder()
{
    const QString games = files_.FlashFolder();
    // Only a program that is alone with the folder can tell what an
    // interrupted download left from what another one is fetching.
    auto* use = new platform::TFolderUse(games, this);
    if (use->Exclusive()) {
        RemoveDownloadLeftovers(games, files_.ListFile(ListKind::Local));
        for (const ListKind kind : {ListKind::Local, ListKind::Favorites})
            platform::RemoveUnfinishedReplacements(files_.ListFile(kind));
    }
    use->Share();
}

void TGameLibrary::Collect()
{
    TWebPageEx* page = pager_->ActivePage();
    if (!page)
        return;
    const QString address = page->WebBrowser->LocationURL();
    // A page busy in its own script may answer late or never: the user is
    // told after a while, and an answer after that changes nothing. Clicks
    // meanwhile are answered by that one message. A page without an HTML
    // document is collected silently or not at all; one whose process is
    // gone may never answer, and is not waited for.
    if (collecting_.contains(page))
        return;
    auto decided = std::make_shared<bool>(false);
    // The first of the answer and the timer decides; only it ends the wait,
    // since another collect on the tab may be waiting by the time the other
    // comes.
    const auto decide = [this, decided, tab = QPointer<TWebPageEx>(page)] {
        if (std::exchange(*decided, true))
            return false;
        collecting_.removeIf([&](const QPointer<TWebPageEx>& waiting) { return !waiting || waiting == tab; });
        return true;
    };
    if (page->WebBrowser->ReadyState() != 0) {
        collecting_.append(page);
        QTimer::singleShot(limits_.pageAnswerMs, this, [this, decide, tab = QPointer<TWebPageEx>(page)] {
            if (decide() && tab)
                ShowMessage(QStringLiteral("收藏失败：游戏页面没有回应，请稍后再试。"));
        });
    }
    // The title is the document's own, read from the page as soon as the
    // document is there, loaded to its end or not.
    page->WebBrowser->Document()->HtmlTitle([this, address, decide](const std::optional<QString>& title) {
        if (!decide())
            return;
        const Collected collected =
            ::Collect(files_.ListFile(ListKind::Favorites), address, title.value_or(QString()), title.has_value());
        if (collected.message.isEmpty())
            return;
        // The message waits until the page has its answer.
        QTimer::singleShot(0, this, [this, collected] {
            ShowMessage(collected.message);
            if (collected.saved)
                RefreshLeftView(ListKind::Favorites);
        });
    });
}

void TGameLibrary::Download()
{
    // One download at a time: the running one shows its progress.
    if (downloading_)
        return;
    TWebPageEx* page = pager_->ActivePage();
    if (!page)
        return;
    const QString listFile = files_.ListFile(ListKind::Local);
    const QString name = ListName(page->DownloadName());
    const QUrl source(page->GameFileURL);
    {
        QString message;
        if (std::optional<TGameList> list; !OpenForGame(list, listFile, name, message)) {
            if (!message.isEmpty())
                ShowMessage(message);
            return;
        }
    }
    if (source.isEmpty())
        return;

    // Two downloads within one second must not share a file.
    const QString games = files_.FlashFolder();
    QDateTime when = QDateTime::currentDateTime();
    QString fileName = LocalGameFileName(when, source);
    while (GameFileNameTaken(games, fileName))
        fileName = LocalGameFileName(when = when.addSecs(1), source);

    // What the movie loaded beside itself while it played here: without
    // them the copy would be missing files the movie loaded once and will
    // not load again here. The movie is one of the game's files.
    QWebEnginePage* gamePage = page->WebBrowser->page();
    const QList<TKeptFile> wanted = FilesToKeep(TPageRequests::Of(gamePage)->Fetched(), source, limits_.files - 1);
    auto* download = new TGameDownload(gamePage, {source, wanted, games, fileName}, limits_, this);

    // Shown while the page is asked too: that can take seconds.
    auto* progress = new QProgressDialog(QStringLiteral("正在下载游戏…"), QStringLiteral("取消"), 0, 0, dialogParent_);
    progress->setWindowTitle(QApplication::applicationDisplayName());
    progress->setWindowModality(Qt::WindowModal);
    progress->setMinimumDuration(0);
    progress->setAutoClose(false);
    progress->setAutoReset(false);
    connect(progress, &QProgressDialog::canceled, download, &TGameDownload::Cancel);
    connect(download, &TGameDownload::Progress, progress, [progress](const QString& text, int value, int maximum) {
        progress->setMaximum(maximum);
        progress->setValue(value);
        progress->setLabelText(text);
    });
    connect(download, &TGameDownload::destroyed, progress, &QObject::deleteLater);
    connect(download, &TGameDownload::Finished, this,
            [this, download, progress, gamePage = QPointer<QWebEnginePage>(gamePage), name, fileName, source](
                TGameDownload::Result result, const QString& failure) {
                downloading_ = false;
                progress->close();
                download->deleteLater();
                Downloaded(download, result, failure, gamePage, name, fileName, source);
            });
    downloading_ = true;
    progress->show();
    download->Start();
}

void TGameLibrary::Downloaded(TGameDownload* download, TGameDownload::Result result, const QString& failure,
                              QWebEnginePage* gamePage, const QString& name, const QString& fileName, const QUrl& source)
{
    if (result == TGameDownload::Result::Cancelled)
        return;
    if (result == TGameDownload::Result::NoAnswer) {
        ShowMessage(QStringLiteral("下载失败：游戏页面没有回应，请稍后再试。"));
        return;
    }
    if (result == TGameDownload::Result::Failed) {
        ShowMessage(failure.isEmpty() ? QStringLiteral("该游戏下载失败！")
                                      : QStringLiteral("该游戏下载失败！无法下载：%1").arg(failure));
        return;
    }
    // The list as it is now: it may have changed during the transfer.
    std::optional<TGameList> list;
    if (QString message; !OpenForGame(list, files_.ListFile(ListKind::Local), name, message)) {
        download->Discard();
        if (!message.isEmpty())
            ShowMessage(message);
        return;
    }
    list->Append(name, fileName);
    if (!list->Save()) {
        download->Discard();
        ShowMessage(QStringLiteral("下载失败：无法保存本地游戏列表，已删除下载的文件。"));
        return;
    }
    // What the movie loads from now on in this tab is kept too.
    if (gamePage && KeptFolderOf(files_.FlashFolder(), fileName)) {
        auto* topUp = new TKeptFilesTopUp(gamePage, files_.FlashFolder(), fileName, source, download->Kept(), limits_, this);
        connect(topUp, &TKeptFilesTopUp::Status, this, &TGameLibrary::StatusText);
    }
    ShowMessage(QStringLiteral("该游戏下载成功！"));
    RefreshLeftView(ListKind::Local);
}

void TGameLibrary::AddLocalGames(const QStringList& files)
{
    if (files.isEmpty())
        return;
    if (downloading_) {
        ShowMessage(QStringLiteral("正在下载游戏，请在下载结束后再添加。"));
        return;
    }
    downloading_ = true;
    auto* import = new TBackgroundImport(std::make_unique<TLocalGameImport>(files, files_.ListFile(ListKind::Local),
                                                                            files_.FlashFolder(),
                                                                            QDateTime::currentDateTime(), limits_),
                                         dialogParent_, this);
    connect(import, &TBackgroundImport::Finished, this, [this, import](const TImportReport& report) {
        downloading_ = false;
        import->deleteLater();
        if (report.added > 0)
            RefreshLeftView(ListKind::Local);
        if (!report.lines.isEmpty())
            ShowMessage(report.lines.join(QLatin1Char('\n')));
    });
}

void TGameLibrary::ChooseLocalGames()
{
    AskForFiles(dialogParent_, QStringLiteral("添加本地游戏"), QDir::homePath(),
                QStringLiteral("Flash 游戏 (*.swf *.SWF);;所有文件 (*)"), FileDialogUse::OpenFiles,
                QStringLiteral("添加"), this, [this](const QStringList& files) { AddLocalGames(files); });
}
