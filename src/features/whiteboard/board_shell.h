#pragma once

#include <QString>
#include <QWidget>

// Frames a board: its title (when not empty) in a row above it, and the board
// filling the rest of the width and height.
class BoardShell : public QWidget
{
    Q_OBJECT

public:
    BoardShell(const QString &title, QWidget *board, QWidget *parent = nullptr);
};

// What a board area shows instead of a board.
// `content` in the middle of the area.
QWidget *centredOnBoard(QWidget *content, QWidget *parent = nullptr);
// A progress ring in the middle of the area, with `text` below it unless empty.
QWidget *boardProgress(const QString &text, QWidget *parent = nullptr);
