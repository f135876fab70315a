#pragma once

// SIGTERM, SIGINT and SIGHUP (logout or shutdown, Ctrl+C, a closed terminal)
// reach the GUI thread as a Qt signal, so that the program can end the way
// its own exit command does instead of dying with its settings unsaved.
// One instance per process.

#include <QObject>

class QSocketNotifier;

class TerminationSignals : public QObject {
    Q_OBJECT
public:
    explicit TerminationSignals(QObject *parent = nullptr);
    // Puts the default handlers back.
    ~TerminationSignals() override;

signals:
    void received(int signalNumber);

private:
    QSocketNotifier *m_notifier = nullptr;
};
