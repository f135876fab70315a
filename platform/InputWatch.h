#pragma once

#include <QObject>

class QSocketNotifier;
typedef struct _XDisplay Display;

// Tells when anything happens on the X11 desktop that a resting clock must
// react to: the pointer moves, a button or key goes down or up anywhere
// (XInput2 raw events on the root window), or a watched window moves,
// changes its title or the active window changes.
//
// It has its own connection to the X server, so that a resting clock is only
// woken by what it watches and never by Qt's own traffic. While armed it
// reports the first event once and disarms itself: a moving mouse would
// otherwise wake the clock hundreds of times a second.
class InputWatch : public QObject {
    Q_OBJECT
public:
    explicit InputWatch(QObject *parent = nullptr);
    ~InputWatch() override;

    // False without X11 or without XInput 2: the clock then never rests.
    bool available() const { return m_display != nullptr; }

    // Report the next input anywhere; also watch window (its frame, its title)
    // and the root window's active-window and stacking properties when window
    // is not 0.
    void arm(unsigned long window = 0);
    void disarm();
    bool armed() const { return m_armed; }

    // This connection, for the questions a resting clock asks; call
    // questionsDone() after them.
    Display *connection() const { return m_display; }
    void questionsDone();
    // A connection that nothing watches, for questions whose answers may wait
    // in it unread until the next wake (instead of waking the clock). Opened
    // at its first use: a clock that never rests needs none.
    Display *unwatchedConnection();

signals:
    void activity();

private:
    void drain();
    void select(bool on);

    Display *m_display = nullptr;
    Display *m_unwatched = nullptr;
    int m_opcode = 0;
    // Root: active window, stacking; then a window's name, title, state, frame.
    unsigned long m_atoms[7] = {};
    unsigned long m_root = 0;
    unsigned long m_window = 0; // watched client window
    unsigned long m_frame = 0;  // its top-level frame
    bool m_armed = false;
    unsigned long m_lookedAt = 0; // the request number at the last questionsDone()
    QSocketNotifier *m_notifier = nullptr;
};
