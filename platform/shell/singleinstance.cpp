#include "platform/shell/singleinstance.h"

#include <QDir>
#include <QLockFile>
#include <QStandardPaths>

namespace tonvista::shell {

SingleInstanceLock::SingleInstanceLock(const QString &name)
{
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty())
        dir = QDir::tempPath();
    QDir().mkpath(dir);
    m_lock = std::make_unique<QLockFile>(dir + u'/' + name + u".lock");
    // A live holder is never stale; only a dead process's lock is taken over.
    m_lock->setStaleLockTime(0);
}

SingleInstanceLock::~SingleInstanceLock() = default;

bool SingleInstanceLock::tryLock()
{
    return m_lock->isLocked() || m_lock->tryLock(0);
}

} // namespace tonvista::shell
