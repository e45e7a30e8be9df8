/*
 * Keeps one 160×120 PNG per game in a folder, named by a hash of the game's key, cut from a frame
 * that TGameShot grabs from a page's movie. Take starts a grab and, when the frame arrives, crops
 * it, writes it and emits Taken; the other methods work on the same file names that FileOf
 * derives.
 */
#include "GamePictures.h"
#include "browser/GameShot.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>

TGamePictures::TGamePictures(QString folder, QObject* parent) : QObject(parent), folder_(std::move(folder)) {}

QString TGamePictures::FileOf(const QString& game)
{
    // The first 24 hex digits of the SHA-1 of the key in UTF-8, so any key, whatever its
    // characters, gives a 28-character file name.
    return QString::fromLatin1(QCryptographicHash::hash(game.toUtf8(), QCryptographicHash::Sha1).toHex().left(24))
           + QStringLiteral(".png");
}

QString TGamePictures::PathOf(const QString& game) const { return QDir(folder_).filePath(FileOf(game)); }

bool TGamePictures::Readable(const QString& game) const
{
    QImageReader reader(PathOf(game), "png");
    return reader.canRead() && reader.size() == QSize(kWidth, kHeight) && !reader.read().isNull();
}

void TGamePictures::Take(TWebPageEx* page, const QString& game)
{
    // An empty key, or one whose grab is still pending, starts nothing; the key is cleared in the
    // callback before any check, so a failed grab can be tried again.
    if (game.isEmpty() || taking_.contains(game))
        return;
    taking_.insert(game);
    TGameShot::GrabMovie(page, this, [this, game](const QImage& frame, const QString&) {
        taking_.remove(game);
        if (frame.isNull() || !QDir().mkpath(folder_))
            return;
        // Filled to the picture's shape, what is over cut off evenly.
        const QImage scaled = frame.scaled(kWidth, kHeight, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
        // For example a 400×200 frame scales to 240×120 and loses 40 columns on each side.
        const QImage picture =
            scaled.copy((scaled.width() - kWidth) / 2, (scaled.height() - kHeight) / 2, kWidth, kHeight);
        if (TGameShot::WritePng(picture, PathOf(game)))
            emit Taken(game);
    });
}

void TGamePictures::Remove(const QString& game) { QFile::remove(PathOf(game)); }

void TGamePictures::KeepOnly(const QSet<QString>& games)
{
    QSet<QString> kept;
    for (const QString& game : games)
        kept.insert(FileOf(game));
    const QDir folder(folder_);
    for (const QString& name : folder.entryList({QStringLiteral("*.png")}, QDir::Files))
        if (!kept.contains(name))
            QFile::remove(folder.filePath(name));
}
