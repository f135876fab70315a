#pragma once

#include <QString>

// The per-user single-instance lock (stands in for a named mutex): an advisory
// lock on a file in $XDG_RUNTIME_DIR (or the temp folder). The lock goes away
// with the process, even when it crashes.
class InstanceLock {
public:
    explicit InstanceLock(const QString &name);
    ~InstanceLock();
    InstanceLock(const InstanceLock &) = delete;
    InstanceLock &operator=(const InstanceLock &) = delete;

    // True when this process now owns the lock; false when another one does.
    bool tryAcquire();
    void release();
    QString path() const { return m_path; }

private:
    QString m_path;
    int m_fd = -1;
};
