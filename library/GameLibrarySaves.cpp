// A local game's saved data, exported to a file and imported from one.
#include "GameLibrary.h"
#include "FileDialog.h"
#include "GameSaves.h"
#include "KeptFiles.h"
#include "PageWait.h"
#include "SavesFile.h"
#include "browser/LocalGamePages.h"
#include "browser/O_WebPageControlEx.h"
#include "browser/TEmbeddedWB.h"
#include "platform/AtomicFile.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QRegularExpression>
#include <QWebEnginePage>
#include <QWebEngineScript>

namespace {

const QString kSavesFilter = QStringLiteral("游戏存档 (*.json);;所有文件 (*)");

// A file name made of a game's name: no separators, no characters that some
// file systems refuse, not too long.
QString SavesFileName(const QString& game)
{
    // Control characters, both slashes and each of :*?"<>| become an underscore; for example "a/b:
    // c" gives "a_b_ c".
    static const QRegularExpression refused(QStringLiteral("[\\x00-\\x1f/\\\\:*?\"<>|]"));
    QString name = QString(game).replace(refused, QStringLiteral("_")).trimmed().left(60);
    // Trimming can leave nothing, and a leading dot would make a hidden file on Unix-like systems,
    // so a fixed word goes in front, as with "..".
    if (name.isEmpty() || name.startsWith(QLatin1Char('.')))
        name.prepend(QStringLiteral("游戏"));
    return name + QStringLiteral("的存档.json");
}

// How long an open tab of a game may take to hear that its saved data is
// about to change.
constexpr int kTabAnswer = 2000;

} // namespace

// Marks or unmarks the document of each open tab whose scheme and host match the saves page of
// this file, waiting on each tab in turn for up to kTabAnswer ms.
void TGameLibrary::HoldOpenTabsSaves(const QString& file, bool hold)
{
    const QUrl origin = local_games::SavesPage(files_.FlashFolder(), file);
    // The page's own guard of its storage reads this mark of the document.
    const QString script = hold ? QStringLiteral("document.documentElement.setAttribute('data-orvanzev-saves-held','')")
                                : QStringLiteral("document.documentElement.removeAttribute('data-orvanzev-saves-held')");
    for (int i = 0; i < pager_->PageCount(); ++i) {
        QWebEnginePage* page = pager_->Page(i)->WebBrowser->page();
        // Only scheme and host are compared, so every tab of the game's origin is marked, whatever
        // its path.
        if (page->url().scheme() != origin.scheme() || page->url().host() != origin.host())
            continue;
        AwaitAnswer(kTabAnswer, [&](auto done) {
            page->runJavaScript(script, QWebEngineScript::ApplicationWorld, [done](const QVariant&) { done(); });
        });
    }
}

// Reads the picked game's saves before any dialog opens, so an unreadable or empty storage is
// reported first; the chosen file then goes to ExportSaves with copies of the game and the data
// read.
void TGameLibrary::ExportPickedSaves()
{
    const std::optional<LocalGame> game = PickedLocalGame();
    if (!game)
        return;
    const std::optional<QVariantMap> saves = saves_->Read(game->file);
    if (!saves) {
        ShowMessage(QStringLiteral("导出存档失败：无法读取这个游戏的存档。"));
        return;
    }
    if (saves->isEmpty()) {
        ShowMessage(QStringLiteral("这个游戏还没有存档。"));
        return;
    }
    AskForFiles(dialogParent_, QStringLiteral("导出存档"), QDir::home().filePath(SavesFileName(game->name)),
                kSavesFilter, FileDialogUse::Save, QStringLiteral("保存"), this,
                [this, game = *game, saves = *saves](const QStringList& chosen) { ExportSaves(game, saves, chosen.first()); });
}

void TGameLibrary::ExportSaves(const LocalGame& game, const QVariantMap& saves, const QString& target)
{
    // The game's movie is written into the file beside the saves, so ImportSaves can compare it
    // later.
    const QString movie = KeptMovie(files_.FlashFolder(), game.file);
    if (!platform::ReplaceFileContent(target, SavesFileContent(game.name, movie, saves, QDateTime::currentDateTime()))) {
        ShowMessage(QStringLiteral("导出存档失败：无法写入文件 %1。").arg(QDir::toNativeSeparators(target)));
        return;
    }
    ShowMessage(QStringLiteral("存档已导出到 %1。").arg(QDir::toNativeSeparators(target)));
}

void TGameLibrary::ImportPickedSaves()
{
    const std::optional<LocalGame> game = PickedLocalGame();
    if (!game)
        return;
    AskForFiles(dialogParent_, QStringLiteral("导入存档"), QDir::homePath(), kSavesFilter, FileDialogUse::OpenFile,
                QStringLiteral("导入"), this,
                [this, game = *game](const QStringList& chosen) { ImportSaves(game, chosen.first()); });
}

// Stops at the first failed check with a message that also says the game's saves were left alone;
// only a readable file of the right movie reaches the question to the player.
void TGameLibrary::ImportSaves(const LocalGame& game, const QString& source)
{
    const QString unchanged = QStringLiteral("游戏现有的存档没有改动。");
    // Opening a pipe or a device could wait for ever or do something of its own.
    if (!QFileInfo(source).isFile()) {
        ShowMessage(QStringLiteral("导入存档失败：%1 不是普通文件。").arg(QDir::toNativeSeparators(source)) + unchanged);
        return;
    }
    QFile file(source);
    if (!file.open(QIODevice::ReadOnly)) {
        ShowMessage(QStringLiteral("导入存档失败：无法读取文件 %1。").arg(QDir::toNativeSeparators(source)) + unchanged);
        return;
    }
    // At most one byte more than kMaxSavesFileBytes is read, enough to tell a file over that size
    // from one of exactly that size without reading it whole.
    const TSavesFile read = ReadSavesFile(file.read(kMaxSavesFileBytes + 1));
    if (!read.error.isEmpty()) {
        ShowMessage(QStringLiteral("导入存档失败：") + read.error + unchanged);
        return;
    }
    // Saved data of another movie would never be read by this one.
    const QString movie = KeptMovie(files_.FlashFolder(), game.file);
    // A missing movie on either side lets the import through; only two known, different movies
    // stop it.
    if (!movie.isEmpty() && !read.movie.isEmpty() && movie != read.movie) {
        ShowMessage(QStringLiteral("导入存档失败：这个存档属于另一个游戏。") + unchanged);
        return;
    }
    auto* ask = new QMessageBox(QMessageBox::Question, QApplication::applicationDisplayName(),
                                QStringLiteral("导入的存档将替换“%1”现有的存档，是否继续？").arg(game.name),
                                QMessageBox::Yes | QMessageBox::No, dialogParent_);
    // The box is opened without blocking and deletes itself once closed, so the answer's lambda
    // below carries its own copies; plain text keeps a game name from being read as markup.
    ask->setAttribute(Qt::WA_DeleteOnClose);
    ask->setTextFormat(Qt::PlainText);
    ask->button(QMessageBox::Yes)->setText(QStringLiteral("导入"));
    ask->button(QMessageBox::No)->setText(QStringLiteral("取消"));
    connect(ask, &QMessageBox::finished, this, [this, game, saves = read.saves, unchanged](int answer) {
        if (answer != QMessageBox::Yes)
            return;
        // Open tabs of the game are marked before the storage is replaced; the mark comes off
        // again only when Replace reports No, and stays after Yes and Unknown.
        HoldOpenTabsSaves(game.file, true);
        switch (saves_->Replace(game.file, saves)) {
        case TGameSaves::Replaced::Yes:
            ShowMessage(QStringLiteral("存档导入成功！下次打开这个游戏时生效。"));
            break;
        case TGameSaves::Replaced::No:
            HoldOpenTabsSaves(game.file, false);
            ShowMessage(QStringLiteral("导入存档失败：无法写入游戏的存档。") + unchanged);
            break;
        // Unknown means the storage could not be asked afterwards whether the new generation was
        // written; the storage then holds either all the new data or the old.
        case TGameSaves::Replaced::Unknown:
            ShowMessage(QStringLiteral("无法确定存档是否导入成功：游戏的存档没有回应。存档要么已全部替换，要么没有改动。"));
            break;
        }
    });
    ask->open();
}
