// The pieces at the top of the classroom pages: the connection chip and banner,
// the room code label, the collaboration switch and hint, and both top bars.
#include "features/classroom/classroom_top_bar.h"
#include "features/classroom/collaboration_hint_banner.h"
#include "features/classroom/collaboration_toggle.h"
#include "features/classroom/connection_banner.h"
#include "features/classroom/connection_status_chip.h"
#include "features/classroom/room_code_label.h"
#include "features/classroom/student_top_bar.h"
#include "features/classroom/teacher_top_bar.h"
#include "ui/icons.h"
#include "ui/progress_spinner.h"
#include "ui/theme.h"
#include "ui/themed_button.h"
#include "ui/toggle_switch.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <optional>

namespace {

// Takes the colour by value, so the caller's token stays opaque. The fill checks compare whole
// colours, alpha included, so each expected tint is built here from its base colour.
QColor withAlpha(QColor color, float alpha)
{
    color.setAlphaF(alpha);
    return color;
}

// Reads the palette role a QLabel draws its text with, so the check is on the label itself and not
// on what the surrounding widget reports. The label must not be null.
QColor textColor(const QLabel *label)
{
    return label->palette().color(QPalette::WindowText);
}

// What the teacher's bar has run, one entry per callback call.
struct TeacherCalls
{
    QStringList log;

    // The lambdas capture this object, so it has to stay in place for as long as the bar can call
    // them. The tests declare it before the window: locals are destroyed in reverse order, so the
    // bar goes first.
    TeacherTopBarCallbacks callbacks()
    {
        // The initialiser is positional: members, collaboration, end, scoreboard. The bool goes
        // through arg() as a number, so switching on is logged as "collaboration 1" and switching
        // off as "collaboration 0".
        return {[this] { log.append(QStringLiteral("members")); },
                [this](bool enabled) { log.append(QStringLiteral("collaboration %1").arg(enabled)); },
                [this] { log.append(QStringLiteral("end")); }, [this] { log.append(QStringLiteral("scoreboard")); }};
    }
};

// Sets only the fields the tests read back. The others keep their defaults, and teacherTopBar()
// relies on those: no scoreboard button, no pending change, collaboration off.
TeacherTopBarState teacherState()
{
    TeacherTopBarState state;
    state.roomCode = QStringLiteral("482913");
    state.memberCount = 7;
    state.connectionState = WsConnectionState::connected;
    return state;
}

} // namespace

// QtTest calls the private slots as tests, initTestCase() before the rest, and runs a test once
// for each row of the slot with the same name plus "_data". The tests build their own widgets and
// share only the application's theme and icon font.
class TestClassroomChrome : public QObject
{
    Q_OBJECT

private slots:
    // Runs before any widget exists, so they are all built under the same theme the expected
    // colours are taken from. If the font check fails here, QtTest runs none of the tests.
    void initTestCase()
    {
        QVERIFY(registerMaterialIconFont());
        applyAppTheme(*qApp, createAppTheme());
    }

    // One row per state. The two states with an attempt under way, connecting and reconnecting,
    // share the warning colour and differ only in their word.
    void connectionChip_data()
    {
        const ClassroomTokens tokens;
        QTest::addColumn<WsConnectionState>("state");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QColor>("color");
        QTest::newRow("disconnected") << WsConnectionState::disconnected << QStringLiteral("未连接") << tokens.muted();
        QTest::newRow("connecting") << WsConnectionState::connecting << QStringLiteral("连接中") << tokens.warning();
        QTest::newRow("connected") << WsConnectionState::connected << QStringLiteral("已连接") << tokens.success();
        QTest::newRow("reconnecting") << WsConnectionState::reconnecting << QStringLiteral("重连中")
                                      << tokens.warning();
        // The failure colour comes from the app theme's scheme, unlike the other four, which come
        // from the classroom tokens.
        QTest::newRow("failed") << WsConnectionState::failed << QStringLiteral("连接失败")
                                << createAppTheme().colors.error;
    }

    // Each state's word and colour, the pill tinted with that colour at 12 %,
    // whether built with the state or changed to it.
    void connectionChip()
    {
        QFETCH(WsConnectionState, state);
        QFETCH(QString, text);
        QFETCH(QColor, color);
        // The starting state must differ from the row's, or setState() would have nothing to
        // change. The "connected" row starts from failed; the other rows start from connected.
        const WsConnectionState other = state == WsConnectionState::connected ? WsConnectionState::failed
                                                                              : WsConnectionState::connected;
        ConnectionStatusChip built(state);
        ConnectionStatusChip changed(other);
        changed.setState(state);
        // Both chips go through the same checks, so a state set later must leave nothing behind
        // from the earlier one.
        for (const ConnectionStatusChip *chip : {&built, &changed}) {
            QCOMPARE(chip->text(), text);
            QCOMPARE(chip->color(), color);
            // color() is only what the chip reports; this looks at the label that shows the word.
            QCOMPARE(textColor(chip->findChild<QLabel *>()), color);
            QCOMPARE(chip->fill(), withAlpha(color, 0.12f));
        }
    }

    // Hidden it takes no space; a reconnect opens it, the restored message
    // replaces it in place, and hiding collapses it with the last message
    // still showing until it has closed.
    void connectionBanner()
    {
        const ClassroomTokens tokens;
        // The banner is a child of a shown window, because isVisible() is true only when the
        // ancestors are shown too. The window owns the banner and deletes it at the end of the
        // test.
        QWidget window;
        auto *banner = new ConnectionBanner(ConnectionBannerState::hidden, &window);
        window.show();
        // isHidden() stays true only if the banner itself is hidden: showing the window must not
        // have brought it up along with the other children.
        QVERIFY(banner->isHidden());
        QCOMPARE(banner->height(), 0);

        banner->setState(ConnectionBannerState::reconnecting);
        const auto *text = banner->findChild<QLabel *>(QStringLiteral("connectionBannerText"));
        QCOMPARE(banner->text(), QStringLiteral("连接中断，正在重连…"));
        QCOMPARE(textColor(text), tokens.warning());
        QVERIFY(banner->isVisible());
        // The banner grows over time, so this polls until it is as tall as the widget holding the
        // text. The test for more than 0 keeps two heights of 0 from passing as fully open.
        QTRY_VERIFY(banner->height() > 0 && banner->height() == text->parentWidget()->height());
        // Kept as the reference height for the in-place message change and for the banner that is
        // open from the start.
        const int open = banner->height();

        banner->setState(ConnectionBannerState::restored);
        QCOMPARE(banner->text(), QStringLiteral("连接已恢复"));
        QCOMPARE(textColor(text), tokens.success());
        // Compared at once, without polling: a change of message must not start a new opening or
        // closing.
        QCOMPARE(banner->height(), open);

        banner->setState(ConnectionBannerState::hidden);
        // Straight after the call the banner must still be on screen, since it hides itself only
        // at the end of the collapse.
        QVERIFY(banner->isVisible());
        QTRY_VERIFY(banner->isHidden());
        QCOMPARE(banner->height(), 0);
        QCOMPARE(banner->text(), QStringLiteral("连接已恢复"));

        // Never shown and given no time to animate, so the full height has to be there from the
        // constructor.
        ConnectionBanner shownFromStart(ConnectionBannerState::reconnecting);
        QCOMPARE(shownFromStart.height(), open);
    }

    // Given up, the banner says so with the time to the next attempt, counts
    // it down and offers "重新连接"; an attempt under way takes the button away.
    void connectionBannerAfterGivingUp()
    {
        QWidget window;
        auto *banner = new ConnectionBanner(ConnectionBannerState::reconnecting, &window);
        window.show();
        QSignalSpy reconnect(banner, &ConnectionBanner::reconnectRequested);
        // The button exists from construction and is merely not visible, so the same pointer
        // serves for the whole test.
        auto *button = banner->findChild<QPushButton *>(QStringLiteral("reconnectButton"));
        QVERIFY(button && !button->isVisible());

        // Seconds are rounded up: 2500 ms reads as 3. Once half a second has passed, at most 2000
        // ms are left and the text reads 2, which the next check polls for.
        banner->setState(ConnectionBannerState::failed, std::chrono::milliseconds(2500));
        QCOMPARE(banner->text(), QStringLiteral("连接失败，3 秒后自动重试"));
        QTRY_COMPARE(banner->text(), QStringLiteral("连接失败，2 秒后自动重试"));
        QCOMPARE(textColor(banner->findChild<QLabel *>(QStringLiteral("connectionBannerText"))),
                 createAppTheme().colors.error);
        QVERIFY(button->isVisible());
        QTest::mouseClick(button, Qt::LeftButton);
        // One click gives exactly one signal. The spy only records it; the test makes the
        // following state changes itself.
        QCOMPARE(reconnect.size(), 1);

        // Without a delay the message carries no countdown, and the seconds from the earlier call
        // must be gone.
        banner->setState(ConnectionBannerState::failed);
        QCOMPARE(banner->text(), QStringLiteral("连接失败"));
        banner->setState(ConnectionBannerState::reconnecting);
        QCOMPARE(banner->text(), QStringLiteral("连接中断，正在重连…"));
        QVERIFY(!button->isVisible());
    }

    // Caption above the code, both as plain text.
    void roomCodeLabel()
    {
        // The code holds markup on purpose. text() returns the string as it was set even when a
        // label renders it as rich text, so only the textFormat() check shows that the tags would
        // appear literally.
        RoomCodeLabel label(QStringLiteral("<b>12</b>"), QStringLiteral("房间码"));
        const auto *code = label.findChild<QLabel *>(QStringLiteral("roomCode"));
        const auto *caption = label.findChild<QLabel *>(QStringLiteral("roomCodeCaption"));
        QCOMPARE(code->text(), QStringLiteral("<b>12</b>"));
        QCOMPARE(code->textFormat(), Qt::PlainText);
        QCOMPARE(caption->text(), QStringLiteral("房间码"));
        QCOMPARE(code->font().letterSpacing(), 2.0);
        label.setCode(QStringLiteral("777"));
        QCOMPARE(label.code(), QStringLiteral("777"));
    }

    // The switch asks for the opposite value by click, Space or Enter and keeps
    // showing its value until told otherwise; the pill's tint follows the value.
    void collaborationToggle()
    {
        const AppColorScheme colors = createAppTheme().colors;
        QList<bool> requests;
        // The callback records the request and does not call setValue(), which is what lets the
        // test see that the toggle does not change by itself. The list is declared first because
        // the lambda holds a reference to it.
        CollaborationToggle toggle(false, [&requests](bool value) { requests.append(value); });
        QCOMPARE(toggle.toolTip(), QStringLiteral("开启后学生可在白板上书写"));
        QCOMPARE(toggle.fill(), withAlpha(colors.surfaceContainerHighest, 0.5f));
        ToggleSwitch *toggleSwitch = toggle.toggleSwitch();

        QTest::mouseClick(toggleSwitch, Qt::LeftButton);
        QTest::keyClick(toggleSwitch, Qt::Key_Space);
        QTest::keyClick(toggleSwitch, Qt::Key_Enter);
        // Had the switch flipped on its own, the requests would alternate: true, false, true.
        // Three times true means each one was worked out from an unchanged value of false.
        QCOMPARE(requests, QList<bool>({true, true, true}));
        QVERIFY(!toggle.value());

        // Only setValue() moves the value; the inner switch and the tint have to follow it.
        toggle.setValue(true);
        QVERIFY(toggleSwitch->isChecked());
        QCOMPARE(toggle.fill(), withAlpha(colors.primaryContainer, 0.5f));
        // Qt has two codes for this key: Key_Return for the main keyboard and Key_Enter for the
        // keypad. The keypad one was tried above. The value is now true, so the request is false,
        // and the value again stays as it was.
        QTest::keyClick(toggleSwitch, Qt::Key_Return);
        QCOMPARE(requests.last(), false);
        QVERIFY(toggle.value());
    }

    // The hint's message as plain text; "知道了" runs onDismiss by click or Enter.
    void collaborationHint()
    {
        int dismissed = 0;
        CollaborationHintBanner hint(QStringLiteral("<i>多</i>"), [&dismissed] { ++dismissed; });
        QCOMPARE(hint.fill(), withAlpha(ClassroomTokens().warning(), 0.1f));
        QCOMPARE(hint.message(), QStringLiteral("<i>多</i>"));
        // Goes through all the labels, so one added later has to be plain text as well. Labels
        // with no text are let through, as there is nothing in them to interpret.
        for (const QLabel *label : hint.findChildren<QLabel *>())
            QVERIFY(label->textFormat() == Qt::PlainText || label->text().isEmpty());
        QCOMPARE(hint.dismissButton()->text(), QStringLiteral("知道了"));
        QTest::mouseClick(hint.dismissButton(), Qt::LeftButton);
        QTest::keyClick(hint.dismissButton(), Qt::Key_Enter);
        QCOMPARE(dismissed, 2);
    }

    // With a state the chip sits between the room label and the actions; without
    // one it is gone and the room label reaches the first action.
    void topBarChip()
    {
        // Created without a parent and handed to the bar. Its fixed size keeps the layout from
        // stretching it, so its x() is a firm mark for the gap measured at the end.
        auto *action = new QWidget;
        action->setFixedSize(40, 40);
        QWidget window;
        auto *bar = new ClassroomTopBar(new RoomCodeLabel(QStringLiteral("1"), QStringLiteral("房间")), {action},
                                        WsConnectionState::reconnecting, &window);
        bar->resize(500, ClassroomTopBar::barHeight);
        window.show();
        // Written as a number, although the resize above uses the constant, so a change of
        // barHeight shows up here.
        QCOMPARE(bar->height(), 56);
        QVERIFY(bar->connectionChip()->isVisible());
        QCOMPARE(bar->connectionChip()->text(), QStringLiteral("重连中"));
        // right() is the last pixel inside a rectangle, x + width - 1, so a strict "less than"
        // already means that the two do not overlap.
        QVERIFY(bar->roomLabel()->geometry().right() < bar->connectionChip()->x());
        QVERIFY(bar->connectionChip()->geometry().right() < action->x());

        bar->setConnectionState(std::nullopt);
        QTRY_VERIFY(!bar->connectionChip()->isVisible());
        // right() + 1 is the first pixel past the label, and 8 is the gap before the action. With
        // the action at x = 400 the label would have to end at pixel 391. Polled, because layouts
        // settle through the event loop.
        QTRY_COMPARE(bar->roomLabel()->geometry().right() + 1 + 8, action->x());
    }

    // The teacher's bar: its labels, its actions in order and their callbacks,
    // the scoreboard button only when asked, and the progress ring in place of
    // the switch while a change is pending.
    void teacherTopBar()
    {
        // Declared before the window so that it outlives the bar whose callbacks point into it.
        TeacherCalls calls;
        QWidget window;
        auto *bar = new TeacherTopBar(teacherState(), calls.callbacks(), &window);
        bar->resize(900, 56);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        QCOMPARE(bar->bar()->roomLabel()->caption(), QStringLiteral("房间码"));
        QCOMPARE(bar->bar()->roomLabel()->code(), QStringLiteral("482913"));
        QCOMPARE(bar->bar()->connectionChip()->text(), QStringLiteral("已连接"));
        QCOMPARE(bar->membersButton()->text(), QStringLiteral("7"));
        // The button is there to be asked even when it is not wanted; it just isn't visible.
        QVERIFY(!bar->scoreboardButton()->isVisible());
        QVERIFY(bar->collaborationToggle()->isVisible());
        QVERIFY(!bar->collaborationProgress()->isVisible());
        QCOMPARE(bar->endButton()->text(), QStringLiteral("结束"));
        QVERIFY(bar->membersButton()->x() < bar->collaborationToggle()->x());
        QVERIFY(bar->collaborationToggle()->x() < bar->endButton()->x());

        QTest::mouseClick(bar->membersButton(), Qt::LeftButton);
        // Collaboration is off in teacherState(), so the click asks for on and is logged as
        // "collaboration 1".
        QTest::mouseClick(bar->collaborationToggle()->toggleSwitch(), Qt::LeftButton);
        QTest::keyClick(bar->endButton(), Qt::Key_Return);
        // Comparing the whole list also proves that each action ran once and that nothing else was
        // called.
        QCOMPARE(calls.log,
                 QStringList({QStringLiteral("members"), QStringLiteral("collaboration 1"), QStringLiteral("end")}));

        // Changes several fields in a single setState(), so one call has to bring all the parts up
        // to date together.
        TeacherTopBarState state = teacherState();
        state.memberCount = 12;
        state.connectionState = WsConnectionState::failed;
        state.collaborationBusy = true;
        state.showScoreboard = true;
        bar->setState(state);
        QCOMPARE(bar->membersButton()->text(), QStringLiteral("12"));
        QCOMPARE(bar->bar()->connectionChip()->text(), QStringLiteral("连接失败"));
        QVERIFY(!bar->collaborationToggle()->isVisible());
        QVERIFY(bar->collaborationProgress()->isVisible());
        QCOMPARE(bar->collaborationProgress()->size(), QSize(20, 20));
        QVERIFY(bar->scoreboardButton()->isVisible());
        QCOMPARE(bar->scoreboardButton()->toolTip(), QStringLiteral("本课成绩单"));
        // Polled because the newly visible button gets its place only when the layout next runs.
        // The scoreboard button goes after the members button, and the ring takes the place of the
        // switch.
        QTRY_VERIFY(bar->membersButton()->x() < bar->scoreboardButton()->x()
                    && bar->scoreboardButton()->x() < bar->collaborationProgress()->x());
        QTest::mouseClick(bar->scoreboardButton(), Qt::LeftButton);
        QCOMPARE(calls.log.last(), QStringLiteral("scoreboard"));

        // The change has gone through: the switch comes back already showing the new value. The
        // other fields are kept from the state before.
        state.collaborationBusy = false;
        state.collaborationEnabled = true;
        bar->setState(state);
        QVERIFY(bar->collaborationToggle()->isVisible());
        QVERIFY(bar->collaborationToggle()->value());
    }

    // Tab walks the teacher's actions in order; none is left out.
    void teacherTopBarTabOrder()
    {
        TeacherCalls calls;
        TeacherTopBarState state = teacherState();
        // Brings in the optional button, so the walk covers all four actions.
        state.showScoreboard = true;
        QWidget window;
        // On the stack and a child of the window, so it must be declared after it: it is then
        // destroyed first and takes itself off the window's list of children.
        TeacherTopBar bar(state, calls.callbacks(), &window);
        bar.resize(900, 56);
        window.show();
        // Focus counts only in an active window; until then QApplication::focusWidget() would not
        // return the focused button.
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));

        bar.membersButton()->setFocus();
        // The stop is the switch inside the toggle, not the pill around it.
        const QList<QWidget *> order = {bar.scoreboardButton(), bar.collaborationToggle()->toggleSwitch(),
                                        bar.endButton()};
        for (QWidget *next : order) {
            // Sent to whichever widget has the focus now, so every step starts where the last one
            // ended and an extra stop fails the comparison.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), next);
        }
    }

    // The student's bar: "房间", the online count, and no connection chip.
    void studentTopBar()
    {
        QWidget window;
        StudentTopBar bar(QStringLiteral("482913"), 3, &window);
        window.show();
        QCOMPARE(bar.bar()->roomLabel()->caption(), QStringLiteral("房间"));
        QCOMPARE(bar.bar()->roomLabel()->code(), QStringLiteral("482913"));
        QCOMPARE(bar.onlineText(), QStringLiteral("在线 3 人"));
        // The chip can still be asked for, as in the teacher's bar; it is just not visible.
        QVERIFY(!bar.bar()->connectionChip()->isVisible());
        bar.setOnlineCount(30);
        QCOMPARE(bar.onlineText(), QStringLiteral("在线 30 人"));
    }
};

// Provides main() with a QApplication, which widgets need. The .moc include after it is required
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestClassroomChrome)
#include "test_classroom_chrome.moc"
