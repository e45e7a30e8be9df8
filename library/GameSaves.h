#pragma once
// A downloaded game's saved data: what its movie stored in the storage of
// the game's own origin, reached through an empty page of that origin. Each
// call waits for the page, at most a few seconds.
#include "GameLimits.h"

#include <QObject>
#include <QString>
#include <QVariantMap>
#include <optional>

class TGameSaves : public QObject {
    Q_OBJECT
public:
    // Each page has waitMs to load and as long to answer.
    explicit TGameSaves(QString gamesFolder, int waitMs = TGameLimits().savesPageMs, QObject* parent = nullptr);

    // Everything the game of fileName saved (key -> value), or nothing when
    // its storage could not be reached. Saved data carried from the web
    // that the game has not taken yet counts as saved.
    std::optional<QVariantMap> Read(const QString& fileName);
    enum class Replaced { Yes, No, Unknown };
    // Puts saves in the place of all the game's saved data, whole or not at
    // all: No, with the old data left as it was, when the storage refuses it
    // or writing takes too long; Unknown when the game's storage could not
    // be reached to tell which.
    Replaced Replace(const QString& fileName, const QVariantMap& saves);
    // Removes all the game's saved data.
    bool Clear(const QString& fileName);

private:
    // The script's answer; ran, when given, tells whether the page was
    // given the script at all.
    QVariant RunInOrigin(const QString& fileName, const QString& script, bool* ran = nullptr);

    QString gamesFolder_;
    int waitMs_;
};
