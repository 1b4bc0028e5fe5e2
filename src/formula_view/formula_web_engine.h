#pragma once

#include <QUrl>

class QWebEngineProfile;

// Qt WebEngine for formula pages. Nothing here starts the web engine: it starts
// when the first formula view asks for formulaWebProfile().

// Settings that must be in place before the QApplication exists; call at the top
// of main. Shares OpenGL contexts (the web engine needs that), lets all formula
// pages share one renderer process and runs its JavaScript engine sized for
// memory (switches appended to QTWEBENGINE_CHROMIUM_FLAGS, each unless the user
// set it there), and disables the web engine's sandbox when the program runs as
// root, where the sandbox cannot start.
void prepareFormulaWebEngine();

// The profile of every formula page: off the record, and every request blocked
// except the page itself and the packaged KaTeX files under formulaPageBaseUrl().
// Created on first use and owned by the application object.
QWebEngineProfile *formulaWebProfile();

// Where formula pages find KaTeX's files ("qrc:/katex/").
QUrl formulaPageBaseUrl();
