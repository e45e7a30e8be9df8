// Any list file and anything the left page reports of the element under
// the pointer: an entry is found only where the list holds it, and only as
// it was drawn (its name and address there have the lengths the page sent
// and begin with what it sent); without an identity, only the first entry
// of that name; a release plays only on an entry of the local list.
#include "FuzzInput.h"
#include "library/LeftViewEntry.h"
#include "library/TGameList.h"

#include <QFile>
#include <QTemporaryDir>

namespace {

bool Drawn(const std::optional<QString>& stored, const QString& sent, qsizetype length)
{
    return stored && stored->size() == length && stored->startsWith(sent);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::NeedApplication();
    static QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("gamelocal.xml"));
    const QList<QByteArray> fields = fuzz::Fields(data, size, 9);
    {
        QFile out(file);
        CHECK(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        CHECK(out.write(fields[0]) == fields[0].size());
    }
    const auto text = [&](int i) { return QString::fromUtf8(fields[i]); };
    const QVariantMap facts{{QStringLiteral("className"), text(1)},   {QStringLiteral("innerText"), text(2)},
                            {QStringLiteral("index"), text(3)},       {QStringLiteral("name"), text(4)},
                            {QStringLiteral("nameLength"), text(5)},  {QStringLiteral("address"), text(6)},
                            {QStringLiteral("addressLength"), text(7)}, {QStringLiteral("what"), text(8)},
                            {QStringLiteral("hit"), true}};
    const LeftViewHit hit = LeftViewHit::FromPage(facts);
    if (hit.entry)
        CHECK(hit.entry->index >= 0);
    if (PlaysOnRelease(facts))
        CHECK(text(8) == QStringLiteral("leftButtonUp") && text(1) == QStringLiteral("gamelocal"));

    std::optional<TGameList> list;
    try {
        list.emplace(file);
    } catch (const EGameListLoad&) {
        return 0;
    }
    std::optional<int> found;
    try {
        found = Locate(*list, hit.text, hit.entry);
    } catch (const EGameListField&) {
        return 0; // the caller's to handle: a field that cannot be read
    }
    if (!found)
        return 0;
    CHECK(*found >= 0 && *found < list->Count());
    if (hit.entry) {
        CHECK(*found == hit.entry->index);
        CHECK(Drawn(list->Value(*found, TGameList::Name), hit.entry->name, hit.entry->nameLength));
        CHECK(Drawn(list->Value(*found, TGameList::Address), hit.entry->address, hit.entry->addressLength));
    } else {
        CHECK(list->Value(*found, TGameList::Name) == hit.text);
        for (int i = 0; i < *found; ++i) {
            std::optional<QString> name;
            try {
                name = list->Value(i, TGameList::Name);
            } catch (const EGameListField&) {
            }
            CHECK(name != hit.text);
        }
    }
    return 0;
}
