#pragma once
// What the fuzz targets share: a check that names what failed, and the
// input cut into fields.
#include <QByteArray>
#include <QCoreApplication>
#include <QList>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace fuzz {

inline void Check(bool condition, const char* what, const char* file, int line)
{
    if (!condition) {
        std::fprintf(stderr, "%s:%d: failed: %s\n", file, line, what);
        std::abort();
    }
}

// The input's fields, separated by the byte 0x1E (record separator): any
// other byte, NUL too, can be part of a field. Missing fields are empty.
inline QList<QByteArray> Fields(const std::uint8_t* data, std::size_t size, qsizetype count)
{
    QList<QByteArray> fields = QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)).split('\x1e');
    while (fields.size() < count)
        fields.append(QByteArray());
    return fields;
}

// A QCoreApplication for the targets whose code wants one.
inline void NeedApplication()
{
    static int argc = 1;
    static char name[] = "fuzzer";
    static char* argv[] = {name, nullptr};
    static QCoreApplication application(argc, argv);
}

} // namespace fuzz

#define CHECK(condition) ::fuzz::Check(condition, #condition, __FILE__, __LINE__)
