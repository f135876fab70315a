#pragma once

// Qt's own standard dialogs (message box buttons, file dialogs) in Japanese,
// whatever the desktop's language: the rest of the clock speaks Japanese
// everywhere. Uses Qt's translations (Debian qt6-translations-l10n).

class QCoreApplication;

// Installs Qt's Japanese translation on app; false, with nothing changed,
// when the translation files are not installed.
bool installJapaneseDialogs(QCoreApplication &app);
