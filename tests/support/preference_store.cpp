/*
 * Sets process-wide state, which stays changed after the call, and checks the resulting store path
 * against `home` as the last step.
 */
#include "preference_store.h"

#include "core/persistence/app_preferences.h"

#include <QCoreApplication>
#include <QFile>
#include <QStandardPaths>

bool usePreferenceStoreUnder(const QString &home)
{
    qputenv("HOME", QFile::encodeName(home));
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication::setOrganizationName(QStringLiteral("Korvid"));
    QCoreApplication::setApplicationName(QStringLiteral("Sorvaly"));
    return AppPreferences::storeFilePath().startsWith(home);
}
