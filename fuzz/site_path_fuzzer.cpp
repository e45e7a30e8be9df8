// Any request path (as the built-in site gets it, percent-decoded) on a
// site folder with files, a subfolder, hidden names and links in and out:
// a file answered is a readable file inside the folder, reached by no
// hidden name; a folder answered sends the browser to the same path with
// a slash, on the same site.
#include "FuzzInput.h"
#include "services/SitePath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrl>

namespace {

struct Site {
    QTemporaryDir place;
    QString root;

    Site()
    {
        root = QDir(place.path()).filePath(QStringLiteral("Site"));
        const QDir top(place.path());
        for (const char* folder : {"Site/sub/deeper", "Site/.git", "outside"})
            top.mkpath(QString::fromLatin1(folder));
        for (const char* file : {"Site/index.html", "Site/a.txt", "Site/sub/index.html", "Site/sub/b.swf",
                                 "Site/.hidden", "Site/sub/.secret", "Site/.git/config", "outside/secret.txt",
                                 "Site/游戏.html", "Site/sub/deeper/c d.txt"}) {
            QFile out(top.filePath(QString::fromUtf8(file)));
            if (out.open(QIODevice::WriteOnly))
                out.write(file);
        }
        QFile::link(top.filePath(QStringLiteral("outside/secret.txt")), top.filePath(QStringLiteral("Site/out.txt")));
        QFile::link(top.filePath(QStringLiteral("outside")), top.filePath(QStringLiteral("Site/outdir")));
        QFile::link(QStringLiteral("../outside/secret.txt"), top.filePath(QStringLiteral("Site/sub/up.txt")));
        QFile::link(top.filePath(QStringLiteral("Site/a.txt")), top.filePath(QStringLiteral("Site/sub/in.txt")));
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::NeedApplication();
    static Site site;
    static const QString root = QFileInfo(site.root).canonicalFilePath();
    CHECK(!root.isEmpty());
    const QString path = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const services::TSiteTarget target = services::SiteTarget(site.root, path);
    if (target.Is == services::TSiteTarget::Kind::None) {
        CHECK(target.Path.isEmpty());
        return 0;
    }
    CHECK(path.startsWith(QLatin1Char('/')));
    CHECK(!path.contains(QChar(0)) && !path.contains(QLatin1Char('\\')));
    for (const QString& name : path.mid(1).split(QLatin1Char('/')))
        CHECK(!name.startsWith(QLatin1Char('.')));
    if (target.Is == services::TSiteTarget::Kind::Folder) {
        CHECK(target.Path == path + QLatin1Char('/'));
        const QFileInfo folder(root + path);
        CHECK(folder.isDir());
        CHECK(folder.canonicalFilePath().startsWith(root + QLatin1Char('/')));
        // The Location header the site sends: a path of the same site, one line.
        const QUrl location(target.Path);
        CHECK(location.scheme().isEmpty() && location.host().isEmpty());
        const QByteArray header = location.toString(QUrl::FullyEncoded).toUtf8();
        CHECK(header.startsWith('/') && !header.startsWith("//"));
        CHECK(!header.contains('\r') && !header.contains('\n'));
        return 0;
    }
    const QFileInfo file(target.Path);
    CHECK(file.isFile() && file.isReadable());
    CHECK(target.Path == file.canonicalFilePath());
    CHECK(target.Path.startsWith(root + QLatin1Char('/')));
    CHECK(!target.Path.mid(root.size()).contains(QStringLiteral("/.")));
    return 0;
}
