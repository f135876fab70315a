#pragma once

#include <QDBusConnection>
#include <QObject>

// Wakes from suspend as logind announces them: PrepareForSleep(false) on the
// system bus. Without a system bus (or logind) nothing is heard, and the
// clock still notices a wake by the jump of the wall clock between two ticks.
class SleepWatch : public QObject {
    Q_OBJECT
public:
    explicit SleepWatch(const QDBusConnection &systemBus, QObject *parent = nullptr);

    bool listening() const { return m_listening; }

signals:
    void wokeUp();

private slots:
    void prepareForSleep(bool goingToSleep);

private:
    bool m_listening = false;
};
