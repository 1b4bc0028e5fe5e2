/*
 * Builds a fixed page in its constructor: a title bar that depends on the role, above a block with
 * the room code, the role and a button that sends the navigator to "/".
 */
#include "features/classroom/classroom_placeholder_page.h"

#include "app/navigator.h"
#include "session/classroom/classroom_route_args.h"
#include "ui/top_bar.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

ClassroomPlaceholderPage::ClassroomPlaceholderPage(const ClassroomRouteArgs &args, Navigator &navigator,
                                                   QWidget *parent)
    : QWidget(parent)
{
    // Any role other than teacher gets the student texts.
    const bool teacher = args.role() == WhiteboardRole::teacher;
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new TopBar(teacher ? QStringLiteral("教师课堂") : QStringLiteral("学生课堂"), this));

    // This stretch and the equal one at the end centre the block vertically.
    layout->addStretch(1);
    auto *room = new QLabel(QStringLiteral("房间码：") + args.roomCode(), this);
    // Keeps Qt from interpreting markup in the room code.
    room->setTextFormat(Qt::PlainText);
    room->setAlignment(Qt::AlignCenter);
    layout->addWidget(room);
    auto *role = new QLabel(teacher ? QStringLiteral("身份：教师") : QStringLiteral("身份：学生"), this);
    role->setAlignment(Qt::AlignCenter);
    layout->addWidget(role);
    layout->addSpacing(16);
    auto *home = new QPushButton(QStringLiteral("返回首页"), this);
    home->setProperty("variant", QStringLiteral("filled"));
    // Holds the navigator by reference, so it must outlive this page.
    connect(home, &QPushButton::clicked, this, [&navigator] { navigator.go(QStringLiteral("/")); });
    layout->addWidget(home, 0, Qt::AlignHCenter);
    layout->addStretch(1);
}
