#pragma once

#include <QWidget>

// Frames a board: its title (when not empty) in a row above it, and the board
// filling the rest of the width and height.
class BoardShell : public QWidget
{
    Q_OBJECT

public:
    BoardShell(const QString &title, QWidget *board, QWidget *parent = nullptr);

    QWidget *board() const { return m_board; }
    // Replaces the board; the previous one is deleted.
    void setBoard(QWidget *board);

private:
    QWidget *m_board;
};
