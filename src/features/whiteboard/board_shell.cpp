#include "features/whiteboard/board_shell.h"

#include "ui/labels.h"

#include <QLabel>
#include <QVBoxLayout>

namespace {

constexpr int kTitlePixelSize = 14; // small title style
constexpr int kTitleGap = 8;

} // namespace

BoardShell::BoardShell(const QString &title, QWidget *board, QWidget *parent)
    : QWidget(parent)
    , m_board(board)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(kTitleGap);
    if (!title.isEmpty()) {
        QLabel *heading = plainLabel(title, kTitlePixelSize, QFont::Medium, this);
        heading->setObjectName(QStringLiteral("boardTitle"));
        layout->addWidget(heading);
    }
    layout->addWidget(m_board, 1);
}

void BoardShell::setBoard(QWidget *board)
{
    layout()->replaceWidget(m_board, board);
    delete m_board;
    m_board = board;
}
