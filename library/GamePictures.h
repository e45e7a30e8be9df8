#pragma once
// Small pictures of the games played, shown beside their names in the left
// view: a frame of the movie as it shows, 160×120, one PNG a game in a
// folder beside the lists, named after the game's key.
#include <QObject>
#include <QSet>
#include <QString>

class TWebPageEx;

class TGamePictures : public QObject {
    Q_OBJECT
public:
    TGamePictures(QString folder, QObject* parent = nullptr);

    // The picture's file name in the folder.
    static QString FileOf(const QString& game);
    QString PathOf(const QString& game) const;
    // Whether the game has a picture that can be read.
    bool Readable(const QString& game) const;
    // Takes the picture of the page's movie for the game; Taken tells when
    // it is written (nothing is said when it cannot be had).
    void Take(TWebPageEx* page, const QString& game);
    void Remove(const QString& game);
    // Removes every picture but those of these games.
    void KeepOnly(const QSet<QString>& games);

    static constexpr int kWidth = 160;
    static constexpr int kHeight = 120;

signals:
    void Taken(const QString& game);

private:
    QString folder_;
    QSet<QString> taking_;
};
