#pragma once

#include <QString>

// Points the preference store of this process at a folder under `home`: HOME,
// Qt's test locations and the application names the program sets in main.
// Returns whether the store's file now lies below `home`.
[[nodiscard]] bool usePreferenceStoreUnder(const QString &home);
