#pragma once
// The left view's search field: offers the page-side script that filters
// the two lists as the user types, and answers its questions for the pinyin
// of the names it shows.
#include <QObject>
#include <QVariantMap>

class TEmbeddedWB;

class TLibrarySearch : public QObject {
    Q_OBJECT
public:
    // Before the left view's first page loads.
    explicit TLibrarySearch(TEmbeddedWB* leftView, QObject* parent = nullptr);

    // For {"what": "searchKeys", "names": [...]}, a JSON array with
    // [pinyin, initials] for each name; any other request is left alone.
    static void Answer(const QVariantMap& request, QString& answer);
};
