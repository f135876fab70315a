#pragma once

#include <QString>

// The machine facts the clock probes once at start.
namespace MachineFacts {

// Version level: 2 stands for a current system with layered windows.
int osLevel();
// The screen's bits per pixel (24 or 32 on any current X server).
int colorDepth();
// Whether the system has user account control; never on Linux, so the lists
// beside the program are always written and no administrator message shows.
bool hasImageNameApi();
// Running with the effective uid 0.
bool isAdmin();
// The login name of the user (getpwuid), falling back to $USER.
QString userName();
// System uptime in milliseconds (/proc/uptime); 0 when unknown.
qint64 uptimeMs();
// Milliseconds since this process started (10 ms resolution); -1 when unknown.
qint64 processAgeMs();

} // namespace MachineFacts
