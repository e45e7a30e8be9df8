// A game's source as an address (a download) or as a local file (an
// import): its file name in the games folder is the time and the source's
// extension of letters and digits, a plain name that the kept-files folder
// rule and the start-up clean-up both know; the name it is listed under is
// text a list stores unchanged. And any name a local list may hold: only a
// name of the download rule has a folder of kept files.
#include "FuzzInput.h"
#include "library/KeptFiles.h"
#include "library/ListText.h"
#include "library/LocalGameFile.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace {

const QDateTime kWhen(QDate(2026, 12, 11), QTime(9, 30, 5));

bool IsExtension(const QString& extension)
{
    static const QRegularExpression letters(QRegularExpression::anchoredPattern(QStringLiteral("\\.[A-Za-z0-9]+")));
    return letters.match(extension).hasMatch();
}

void CheckFileName(const QUrl& source)
{
    const QString extension = GameFileExtension(source);
    CHECK(extension.isEmpty() || IsExtension(extension));
    // The extension is that of the last name of the path, when it has one.
    const QString path = source.path(QUrl::FullyDecoded);
    const QString last = path.section(QLatin1Char('/'), -1);
    const qsizetype dot = last.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0 && IsExtension(last.mid(dot)))
        CHECK(extension == last.mid(dot));
    else
        CHECK(extension.isEmpty());

    const QString name = LocalGameFileName(kWhen, source);
    CHECK(name == QStringLiteral("20261211093005") + extension);
    static const QRegularExpression leftover(
        QRegularExpression::anchoredPattern(QStringLiteral("[0-9]{14}(\\.[A-Za-z0-9]+)?(\\.part(\\.download)?)?")));
    CHECK(leftover.match(name).hasMatch());
    CHECK(leftover.match(name + QStringLiteral(".part")).hasMatch());
    const std::optional<QString> kept = KeptFolderOf(QStringLiteral("/games"), name);
    CHECK(kept.has_value() == !extension.isEmpty());
    if (kept)
        CHECK(*kept == QStringLiteral("/games/20261211093005"));
}

void CheckListedName(const QString& file)
{
    const QString name = ListName(QFileInfo(file).completeBaseName());
    CHECK(name.toUtf8().size() <= kListTextMaxBytes);
    CHECK(ListName(name) == name);
    CHECK(ListText(name) == name);
    CHECK(!name.startsWith(QLatin1Char(' ')) && !name.endsWith(QLatin1Char(' ')) && !name.contains(QStringLiteral("  ")));
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t c = name.at(i).unicode();
        CHECK(name.at(i).category() != QChar::Other_Control && c != 0x2028 && c != 0x2029);
        CHECK(!(c >= 0x202A && c <= 0x202E) && !(c >= 0x2066 && c <= 0x2069) && c != 0x200E && c != 0x200F && c != 0x61C);
        CHECK(c != 0xFFFE && c != 0xFFFF);
        if (QChar::isHighSurrogate(c))
            CHECK(i + 1 < name.size() && name.at(++i).isLowSurrogate());
        else
            CHECK(!QChar::isLowSurrogate(c));
    }
}

// 14 digits, ".", letters and digits, and nothing else.
bool DownloadRuleName(const QString& name)
{
    if (name.size() < 16 || name.at(14) != QLatin1Char('.'))
        return false;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t c = name.at(i).unicode();
        const bool digit = c >= '0' && c <= '9';
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (i != 14 && !(digit || (i > 14 && letter)))
            return false;
    }
    return true;
}

void CheckKeptFolder(const QString& listed)
{
    const std::optional<QString> kept = KeptFolderOf(QStringLiteral("/games"), listed);
    CHECK(kept.has_value() == DownloadRuleName(listed));
    if (kept)
        CHECK(*kept == QStringLiteral("/games/") + listed.left(14));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QList<QByteArray> fields = fuzz::Fields(data, size, 3);
    CheckFileName(QUrl(QString::fromUtf8(fields[0])));
    CheckFileName(QUrl(QString::fromUtf8(fields[0]), QUrl::StrictMode));
    const QString file = QString::fromUtf8(fields[1]);
    CheckFileName(QUrl::fromLocalFile(file));
    CheckListedName(file);
    CheckKeptFolder(QString::fromUtf8(fields[2]));
    return 0;
}
