#pragma once

// The picture fixtures of tests/web/fixtures, built into each web test as
// resources, so no test depends on where the source tree lies.

#include <QByteArray>
#include <QFile>
#include <QString>

namespace webfixtures {

inline QString resource(const char *name)
{
    return QStringLiteral(":/fixtures/") + QLatin1String(name);
}

inline QByteArray bytes(const char *name)
{
    QFile file(resource(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Writes the fixture into folder under a name of its own; true when done.
inline bool copyTo(const char *name, const QString &target)
{
    const QByteArray content = bytes(name);
    QFile file(target);
    return !content.isEmpty() && file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

} // namespace webfixtures
