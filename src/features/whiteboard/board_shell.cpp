/*
 * Lays out a board under an optional title and builds the centred content that can stand in its
 * place. boardProgress assembles a ring and optional text, then leaves the placing to
 * centredOnBoard. Widgets handed in are reparented by the layouts they are added to, so the
 * returned or enclosing widget owns them.
 */
#include "features/whiteboard/board_shell.h"

#include "ui/labels.h"
#include "ui/progress_spinner.h"

#include <QLabel>
#include <QVBoxLayout>

namespace {

constexpr int kTitlePixelSize = 14; // small title style
constexpr int kTitleGap = 8;
constexpr int kTitleSideMargin = 16;
constexpr int kTitleTopMargin = 8;
constexpr int kSpinnerSize = 36;
constexpr int kTextGap = 12;
constexpr int kTextPixelSize = 14;

} // namespace

BoardShell::BoardShell(const QString &title, QWidget *board, QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(kTitleGap);
    if (!title.isEmpty()) {
        QLabel *heading = plainLabel(title, kTitlePixelSize, QFont::Medium, this);
        heading->setObjectName(QStringLiteral("boardTitle"));
        // The page's margin: the title lines up with the top bar's text, not the window's edge.
        heading->setContentsMargins(kTitleSideMargin, kTitleTopMargin, kTitleSideMargin, 0);
        layout->addWidget(heading);
    }
    // The only item with a stretch factor, so it takes all the height the title leaves.
    layout->addWidget(board, 1);
}

QWidget *centredOnBoard(QWidget *content, QWidget *parent)
{
    auto *area = new QWidget(parent);
    auto *layout = new QVBoxLayout(area);
    // Equal stretches above and below share the spare height, which keeps the content in the
    // middle as the area resizes.
    layout->addStretch(1);
    layout->addWidget(content, 0, Qt::AlignHCenter);
    layout->addStretch(1);
    return area;
}

QWidget *boardProgress(const QString &text, QWidget *parent)
{
    // Created without a parent; centredOnBoard's layout adopts it.
    auto *content = new QWidget;
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(kTextGap);
    layout->addWidget(new ProgressSpinner(kSpinnerSize, content), 0, Qt::AlignHCenter);
    if (!text.isEmpty())
        layout->addWidget(plainLabel(text, kTextPixelSize, QFont::Normal, content), 0, Qt::AlignHCenter);
    return centredOnBoard(content, parent);
}
