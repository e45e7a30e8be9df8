#pragma once
// The processes below a process, read from /proc.
#include <QDir>
#include <QFile>
#include <QList>
#include <QMultiMap>

namespace testing_support {

// The process and every live process below it.
inline QList<qint64> ProcessTree(qint64 root)
{
    QList<qint64> tree{root};
    QMultiMap<qint64, qint64> children;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        if (!number || !stat.open(QIODevice::ReadOnly))
            continue;
        // The parent is the second field after the name, which ends with ")".
        const QByteArray line = stat.readAll();
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1 && fields[0] != "Z")
            children.insert(fields[1].toLongLong(), pid);
    }
    for (qsizetype i = 0; i < tree.size(); ++i)
        tree += children.values(tree[i]);
    return tree;
}

inline QByteArray CommandLine(qint64 pid)
{
    QFile command(QStringLiteral("/proc/%1/cmdline").arg(pid));
    return command.open(QIODevice::ReadOnly) ? command.readAll() : QByteArray();
}

} // namespace testing_support
