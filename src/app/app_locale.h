#pragma once

class QCoreApplication;

// The program speaks Chinese of China; English, the other supported locale,
// is the built-in language of Qt's controls and needs no translation.
// Makes zh_CN the default locale and installs Qt's own translations of its
// built-in controls (dialog buttons, context menus) for it.
// Returns false when the translations could not be loaded.
bool installAppLocale(QCoreApplication &application);
