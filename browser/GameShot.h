#pragma once
// A picture of the active tab's game: the movie's area as it is shown, in
// PNG, into a folder of the player's pictures, named after the game and the
// time. A file is there whole or not at all.
#include <QObject>
#include <QString>
#include <functional>

class QImage;
class TWebPageControlEx;
class TWebPageEx;

class TGameShot : public QObject {
    Q_OBJECT
public:
    // Pictures go into folder, made when missing.
    TGameShot(TWebPageControlEx* pager, QString folder, QObject* parent = nullptr);

    QString Folder() const { return folder_; }
    void SetFolder(const QString& folder) { folder_ = folder; }
    // Takes the picture; Saved or Failed tells how it went.
    void Take();

    // The folder in the player's pictures.
    static QString PicturesFolder();
    // A file name of the game's name (what a file name cannot hold left
    // out) and the time.
    static QString FileName(const QString& game, const QDateTime& time);

    // The page's movie as it shows now, handed to done (with why not, and
    // a null picture, when it cannot be had); nothing once context is gone.
    static void GrabMovie(TWebPageEx* page, QObject* context,
                          std::function<void(const QImage& picture, const QString& failure)> done);
    // Written whole or not at all.
    static bool WritePng(const QImage& picture, const QString& file);

signals:
    void Saved(const QString& file);
    void Failed(const QString& reason);

private:
    TWebPageControlEx* pager_;
    QString folder_;
    bool taking_ = false;
};
