/*
 * Forwards to QFileDialog's static open call, naming no starting directory.
 */
#include "ui/open_file_chooser.h"

#include <QFileDialog>

QString chooseOpenFileWithDialog(QWidget *parent, const QString &title, const QString &filter)
{
    return QFileDialog::getOpenFileName(parent, title, QString(), filter);
}
