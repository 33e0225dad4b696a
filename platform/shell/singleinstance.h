#pragma once

#include <QString>

#include <memory>

class QLockFile;

namespace tonvista::shell {

// Held by the running instance for its whole life; a second instance cannot
// take it. The lock lives in the user's runtime folder, so instances of other
// users do not count, and a crashed instance's stale lock is taken over.
class SingleInstanceLock final
{
public:
    explicit SingleInstanceLock(const QString &name);
    ~SingleInstanceLock();
    SingleInstanceLock(const SingleInstanceLock &) = delete;
    SingleInstanceLock &operator=(const SingleInstanceLock &) = delete;

    // True when this process now holds the lock (or already did).
    [[nodiscard]] bool tryLock();

private:
    std::unique_ptr<QLockFile> m_lock;
};

} // namespace tonvista::shell
