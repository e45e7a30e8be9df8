#pragma once
// A JSON file of the program's own beside the two lists, read leniently: a
// missing file is an empty object; one that cannot be read (too large, cut
// short, not JSON, not an object) is an empty object too, with a line in the
// error log, and is set aside whole as <file>.bad for a person to look at,
// so that the next change writes a new one.
#include <QJsonObject>
#include <QString>

// what names the file in the log line ("The game settings").
QJsonObject ReadJsonDataFile(const QString& path, qint64 mostBytes, const QString& what);
