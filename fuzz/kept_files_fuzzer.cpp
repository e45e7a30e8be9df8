// Any manifest bytes, and the addresses a page reports: the movie, the
// page and the loads its movie made. Each load's kept path is names of one
// folder or file each, none a way up, a separator, a name a system reserves
// or refuses, or too long, so it stays in the game's folder; the files kept
// are at most their share, once each, never the movie; the manifest written
// for them names the movie that the manifest reader gives back, and a
// manifest of any bytes reads without harm.
#include "FuzzInput.h"
#include "library/KeptFilePath.h"
#include "library/KeptFiles.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QTemporaryDir>

namespace {

const QString kGameFile = QStringLiteral("20261211093005.swf");

bool Write(const QString& file, const QByteArray& bytes)
{
    QFile out(file);
    return out.open(QIODevice::WriteOnly | QIODevice::Truncate) && out.write(bytes) == bytes.size();
}

void CheckName(const QString& name)
{
    static const QStringList reserved = [] {
        QStringList names{QStringLiteral("con"), QStringLiteral("prn"), QStringLiteral("aux"), QStringLiteral("nul")};
        for (int i = 0; i <= 9; ++i)
            names << QStringLiteral("com%1").arg(i) << QStringLiteral("lpt%1").arg(i);
        return names;
    }();
    CHECK(!name.isEmpty());
    CHECK(name != QStringLiteral(".") && name != QStringLiteral(".."));
    CHECK(name.toUtf8().size() <= kKeptNameMaxBytes);
    CHECK(!reserved.contains(name.section(QLatin1Char('.'), 0, 0).toLower()));
    for (const QChar c : name) {
        CHECK(c.unicode() >= 0x20 && c.unicode() != 0x7F);
        CHECK(!QStringLiteral("/\\:*?\"<>|").contains(c));
        CHECK(!c.isSurrogate());
    }
}

void CheckPath(const QUrl& address)
{
    const std::optional<QString> path = KeptFilePath(address);
    if (!path)
        return;
    CHECK(address.scheme().toLower() == QStringLiteral("http") || address.scheme().toLower() == QStringLiteral("https"));
    CHECK(!address.host().isEmpty());
    for (const QString& name : path->split(QLatin1Char('/')))
        CheckName(name);
    const QString base = QStringLiteral("/games/20261211093005");
    CHECK(QDir::cleanPath(base + QLatin1Char('/') + *path).startsWith(base + QLatin1Char('/')));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::NeedApplication();
    static QTemporaryDir games;
    const QString folder = QDir(games.path()).filePath(QStringLiteral("20261211093005"));
    static const bool made = QDir().mkpath(folder);
    CHECK(made);
    const QString manifest = QDir(folder).filePath(QStringLiteral("manifest.json"));

    const QList<QByteArray> fields = fuzz::Fields(data, size, 3);
    CHECK(Write(manifest, fields[0]));
    KeptMovie(games.path(), kGameFile);

    const QUrl movie(QString::fromUtf8(fields[1]), QUrl::StrictMode);
    const QUrl page(QString::fromUtf8(fields[2]), QUrl::StrictMode);
    QList<QUrl> loads;
    for (qsizetype i = 1; i < fields.size(); ++i) {
        const QString url = QString::fromUtf8(fields[i]);
        CheckPath(QUrl(url));
        CheckPath(QUrl(url, QUrl::StrictMode));
        if (i >= 3)
            loads << QUrl(url, QUrl::StrictMode);
    }

    const QList<TKeptFile> kept = FilesToKeep(loads, movie);
    CHECK(kept.size() <= kMaxKeptFiles);
    QSet<QString> paths;
    for (const TKeptFile& file : kept) {
        CHECK(KeptFilePath(file.address) == file.path);
        CHECK(file.path != KeptFilePath(movie));
        CHECK(!paths.contains(file.path));
        paths.insert(file.path);
    }

    const QByteArray written = KeptManifest(page, movie, kept, QDateTime(QDate(2026, 12, 11), QTime(9, 30, 5)));
    const QJsonObject read = QJsonDocument::fromJson(written).object();
    const QJsonArray files = read.value(QStringLiteral("files")).toArray();
    CHECK(files.size() == kept.size());
    for (qsizetype i = 0; i < kept.size(); ++i)
        CHECK(files[i].toObject().value(QStringLiteral("path")).toString() == kept[i].path);
    CHECK(Write(manifest, written));
    CHECK(KeptMovie(games.path(), kGameFile) == movie.toString(QUrl::FullyEncoded));
    return 0;
}
