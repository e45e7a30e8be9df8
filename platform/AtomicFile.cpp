#include "AtomicFile.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

namespace platform {

bool ReplaceFileContent(const QString& file, QByteArrayView bytes)
{
    // The temporary file would take the place of a read-only file too.
    const QFileInfo info(file);
    if (info.exists() && !info.isWritable())
        return false;
    // Unbuffered: every write reaches the file at once and its failure is
    // seen here, not after the new file has replaced the old one.
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return false;
    if (out.write(bytes.data(), bytes.size()) != bytes.size()) {
        out.cancelWriting();
        return false;
    }
    return out.commit();
}

int RemoveUnfinishedReplacements(const QString& file)
{
    const QFileInfo info(file);
    const QRegularExpression temporary(
        QRegularExpression::anchoredPattern(QRegularExpression::escape(info.fileName()) + QStringLiteral("\\.[A-Za-z0-9]{6}")));
    const QDir folder = info.dir();
    int removed = 0;
    for (const QString& name : folder.entryList(QDir::Files | QDir::NoSymLinks | QDir::Hidden | QDir::System))
        if (temporary.match(name).hasMatch() && QFile::remove(folder.filePath(name)))
            ++removed;
    return removed;
}

} // namespace platform
