/*
 * Loads Qt's own Japanese translation from Qt's translations path and installs it
 * application-wide, parented to the application.
 */
#include "JapaneseDialogs.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

bool installJapaneseDialogs(QCoreApplication &app)
{
    auto *qt = new QTranslator(&app);
    if (!qt->load(QStringLiteral("qtbase_ja"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        // Not found: the translator is deleted and nothing is installed.
        delete qt;
        return false;
    }
    return QCoreApplication::installTranslator(qt);
}
