#pragma once

#include <QString>

#include <functional>

class QWidget;

// Asks for a file to open: the path chosen, or an empty text when the user
// cancelled. filter names the file types offered, in QFileDialog's form
// ("PDF 文件 (*.pdf)").
using OpenFileChooser = std::function<QString(QWidget *parent, const QString &title, const QString &filter)>;

// The platform's file-open dialog for one existing file.
QString chooseOpenFileWithDialog(QWidget *parent, const QString &title, const QString &filter);
