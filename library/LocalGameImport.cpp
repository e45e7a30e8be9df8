/*
 * Imports SWF files in three steps that share games_. The constructor names each file. Check
 * refuses names the list already has or that repeat within the import. Copy copies each remaining
 * file under a fresh name in the games folder, recording either that name or why it was refused.
 * Finish reopens the list, appends the copies and saves once. A Game whose fileName is set has a
 * copy on disk that is not listed yet. RemoveCopies deletes exactly those copies and runs on stop,
 * on failure and on destruction. Once the list is saved, Finish clears fileName so that the copies
 * stay.
 */
#include "LocalGameImport.h"

#include "KeptFiles.h"
#include "ListText.h"
#include "LocalGameFile.h"
#include "TGameList.h"
#include "platform/ErrorReport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QUrl>
#include <algorithm>
#include <optional>
#include <utility>

namespace {

enum class Copied { Done, NotSwf, TooLarge, Failed, Stopped };

// Copies source to target through "<target>.part", which only a complete
// copy leaves, renamed; the start-up clean-up knows that name. A source
// that grows past `most` while it is copied is as one that was too large.
Copied CopyGame(const QString& source, const QString& target, qint64 most,
              const std::function<bool(qint64 copied, qint64 size)>& goOn)
{
    QFile in(source);
    if (!QFileInfo(source).isFile() || !in.open(QIODevice::ReadOnly))
        return Copied::Failed;
    // peek does not move the read position, so the header bytes are still copied.
    if (!HasSwfHeader(in.peek(3)))
        return Copied::NotSwf;
    // This only checks the size at the start. The check inside the loop catches a source that
    // grows while it is copied.
    if (in.size() > most)
        return Copied::TooLarge;
    QFile part(target + QStringLiteral(".part"));
    // NewOnly fails when a ".part" of that name already exists, so a leftover is never
    // overwritten; this counts as Failed.
    if (!part.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered))
        return Copied::Failed;
    Copied copied = Copied::Done;
    while (copied == Copied::Done && !in.atEnd()) {
        // The file is copied in 1 MiB blocks. An empty read before atEnd means the read failed.
        const QByteArray block = in.read(1 << 20);
        if (block.isEmpty() || part.write(block) != block.size())
            copied = Copied::Failed;
        else if (part.pos() > most)
            copied = Copied::TooLarge;
        else if (!goOn(part.pos(), in.size()))
            copied = Copied::Stopped;
    }
    part.close();
    // The rename happens only after a clean loop and with neither file reporting an error.
    if (copied == Copied::Done
        && (in.error() != QFileDevice::NoError || part.error() != QFileDevice::NoError || !part.rename(target)))
        copied = Copied::Failed;
    if (copied != Copied::Done)
        part.remove();
    return copied;
}

// Opens the list, or says why not.
std::optional<TGameList> OpenList(const QString& listFile)
{
    try {
        // A missing list opens empty. Only a load error is caught, and it is reported.
        return std::optional<TGameList>(std::in_place, listFile, TGameList::IfMissing::StartEmpty);
    } catch (const EGameListLoad& error) {
        platform::ReportException(QString::fromUtf8(error.what()));
        return std::nullopt;
    }
}

bool Listed(const TGameList& list, const QString& name)
{
    try {
        return list.Find(TGameList::Name, name).has_value();
    } catch (const EGameListField&) {
        return true; // an entry that cannot be read could be this one
    }
}

const char16_t kListUnreadable[] = u"添加失败：无法读取本地游戏列表，列表没有改动。";

QString ListedLine(const QString& name) { return QStringLiteral("本地游戏中已有“%1”，没有添加。").arg(name); }

} // namespace

bool HasSwfHeader(const QByteArray& bytes)
{
    // Fewer than three bytes can never match.
    const QByteArray head = bytes.left(3);
    return head == "FWS" || head == "CWS" || head == "ZWS";
}

TLocalGameImport::TLocalGameImport(const QStringList& files, QString listFile, QString gamesFolder, QDateTime now,
                                   const TGameLimits& limits)
    : listFile_(std::move(listFile)), gamesFolder_(std::move(gamesFolder)), now_(std::move(now)), limits_(limits)
{
    // completeBaseName drops only the last suffix: "a.b.swf" is named "a.b".
    for (const QString& file : files)
        games_.push_back({file, ListName(QFileInfo(file).completeBaseName()), {}, {}});
}

TLocalGameImport::~TLocalGameImport() { RemoveCopies(); }

void TLocalGameImport::RemoveCopies()
{
    for (Game& game : games_)
        if (!game.fileName.isEmpty())
            QFile::remove(QDir(gamesFolder_).filePath(std::exchange(game.fileName, QString())));
}

void TLocalGameImport::Check()
{
    const std::optional<TGameList> list = OpenList(listFile_);
    if (!list) {
        failed_ = QString::fromUtf16(kListUnreadable);
        return;
    }
    QSet<QString> names;
    for (Game& game : games_) {
        // An empty name is refused too. The name is inserted whether or not it was refused, so the
        // second file with a name is refused even when the first was refused as well.
        if (game.name.isEmpty() || names.contains(game.name) || Listed(*list, game.name))
            game.line = ListedLine(game.name);
        names.insert(game.name);
    }
}

void TLocalGameImport::Copy(const Progress& goOn)
{
    if (!failed_.isEmpty())
        return;
    // files counts what Check left, so progress reads "file of files" over just those.
    const int files = int(std::count_if(games_.begin(), games_.end(), [](const Game& game) { return game.line.isEmpty(); }));
    // A file must fit both limits; e.g. 50 and 100 MB give 50.
    const qint64 most = std::min(limits_.fileBytes, limits_.gameBytes);
    const QDir games(gamesFolder_);
    QDateTime when = now_;
    int file = 0;
    for (Game& game : games_) {
        if (!game.line.isEmpty())
            continue;
        ++file;
        const QString shown = QFileInfo(game.source).fileName();
        const QUrl source = QUrl::fromLocalFile(game.source);
        QString fileName = LocalGameFileName(when, source);
        // when moves one second per taken name and carries over to later files. Each file
        // therefore gets a name no earlier than the last one used.
        while (GameFileNameTaken(games.path(), fileName))
            fileName = LocalGameFileName(when = when.addSecs(1), source);
        switch (CopyGame(game.source, games.filePath(fileName), most,
                         [&](qint64 copied, qint64 size) { return goOn(file, files, copied, size); })) {
        case Copied::Done:
            game.fileName = fileName;
            break;
        case Copied::NotSwf:
            game.line = QStringLiteral("“%1”不是 Flash 游戏文件（SWF），没有添加。").arg(shown);
            break;
        case Copied::TooLarge:
            game.line = QStringLiteral("“%1”大于 %2 MB，没有添加。").arg(shown).arg(most / TGameLimits::kMegabyte);
            break;
        case Copied::Failed:
            game.line = QStringLiteral("无法复制“%1”，没有添加。").arg(shown);
            break;
        case Copied::Stopped:
            stopped_ = true;
            // A stop removes every copy made so far, not only the current one.
            RemoveCopies();
            return;
        }
    }
}

TImportReport TLocalGameImport::Finish()
{
    TImportReport report;
    if (stopped_)
        return report;
    std::optional<TGameList> list;
    // The list is read again because it may have changed since Check.
    if (failed_.isEmpty() && !(list = OpenList(listFile_)))
        failed_ = QString::fromUtf16(kListUnreadable);
    if (!failed_.isEmpty()) {
        RemoveCopies();
        report.lines << failed_;
        return report;
    }
    for (Game& game : games_) {
        // The list took this name after Check, so its copy is removed and it is refused.
        if (!game.fileName.isEmpty() && Listed(*list, game.name)) {
            QFile::remove(QDir(gamesFolder_).filePath(std::exchange(game.fileName, QString())));
            game.line = ListedLine(game.name);
        } else if (!game.fileName.isEmpty()) {
            list->Append(game.name, game.fileName);
            game.line = QStringLiteral("已添加“%1”。").arg(game.name);
            ++report.added;
        }
        // Every file gets a line, in input order, including those refused by Check or Copy.
        report.lines << game.line;
    }
    if (report.added == 0)
        return report;
    // On a failed save the copies go and the report is replaced by one line with nothing added.
    if (!list->Save()) {
        RemoveCopies();
        return {QStringList{QStringLiteral("添加失败：无法保存本地游戏列表，列表没有改动。")}, 0};
    }
    // Listed now: they stay.
    for (Game& game : games_)
        game.fileName.clear();
    return report;
}

TImportReport ImportLocalGames(const QStringList& files, const QString& listFile, const QString& gamesFolder,
                               const QDateTime& now, const TGameLimits& limits)
{
    TLocalGameImport import(files, listFile, gamesFolder, now, limits);
    import.Check();
    import.Copy([](int, int, qint64, qint64) { return true; });
    return import.Finish();
}
