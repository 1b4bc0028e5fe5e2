// The student's lesson in the program's window against a real sorvaly-server:
// the leave dialog on every back navigation of the window.
#include "app/sorvaly_app.h"
#include "features/classroom/lesson_pages.h"
#include "support/widget_lookup.h"
#include "ui/app_router.h"
#include "ui/themed_button.h"

#include <functional>

using namespace Qt::StringLiterals;

namespace {

constexpr int kWait = LessonPages::wait;

} // namespace

class TestLessonBackNavigation : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(applyTestTheme()); }

    // Every back navigation of the window asks "离开课堂": "取消" (or
    // dismissing the dialog) stays, "离开" goes home or closes the window.
    void backNavigationAsksBeforeLeaving_data()
    {
        QTest::addColumn<QString>("gesture");
        // The row name doubles as the gesture value, so a string changed here must also change in
        // the comparisons inside leave; an unmatched one falls through to closing the window.
        for (const char *gesture : {"Esc", "Alt+Left", "mouse back button", "window close"})
            QTest::newRow(gesture) << QString::fromLatin1(gesture);
    }
    void backNavigationAsksBeforeLeaving()
    {
        QFETCH(QString, gesture);
        // Declared before the window and so destroyed after it, because the window's client
        // factory comes from this rig.
        LessonPages pages(3);
        QVERIFY(pages.start());
        SorvalyApp window(createAppTheme(), pages.rig().apiClientFactory());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        AppRouter &router = *window.router();
        const ClassroomRouteArgs args = pages.rig().joinStudent(pages.teacherArgs());
        const QString location = u"/classroom/student/"_s + args.roomId();
        router.go(location, args);
        auto *page = qobject_cast<StudentClassroomPage *>(router.currentPage());
        QVERIFY(page);
        // The lesson view is null until the lesson is up, and the mouse gesture below is sent to
        // that very widget.
        QTRY_VERIFY_WITH_TIMEOUT(page->lessonView(), kWait);

        // Performs the row's gesture once and is called three times: for cancel, dismiss and
        // leave. Keys go to the page, the mouse button to the lesson view and close to the window
        // itself.
        const std::function<void()> leave = [&] {
            if (gesture == u"Esc"_s)
                QTest::keyClick(page, Qt::Key_Escape);
            else if (gesture == u"Alt+Left"_s)
                QTest::keyClick(page, Qt::Key_Left, Qt::AltModifier);
            else if (gesture == u"mouse back button"_s)
                QTest::mouseClick(page->lessonView(), Qt::BackButton);
            else
                window.close();
        };
        // Polls until a dialog is open and keeps the list from the last poll. A timeout comes back
        // as nullptr, so callers verify the pointer before using it.
        const auto dialog = [&]() -> MessageDialog * {
            QList<MessageDialog *> shown;
            (void)QTest::qWaitFor([&] { return !(shown = openDialogs(page)).isEmpty(); }, kWait);
            return shown.isEmpty() ? nullptr : shown.front();
        };

        leave();
        MessageDialog *asked = dialog();
        QVERIFY(asked);
        QCOMPARE(asked->windowTitle(), u"离开课堂"_s);
        buttonWithText(asked, u"取消"_s)->click();
        // The first dialog has to be gone before the next gesture, or dialog() could return the
        // old one and the check would prove nothing.
        QTRY_VERIFY(openDialogs(page).isEmpty());
        leave();
        asked = dialog();
        QVERIFY(asked);
        asked->reject(); // dismissed
        QTRY_VERIFY(openDialogs(page).isEmpty());
        QCOMPARE(router.currentLocation(), location);
        QVERIFY(window.isVisible());

        leave();
        asked = dialog();
        QVERIFY(asked);
        asked->acceptButton()->click();
        // Closing hides the window and leaves the route as it was, while the other three gestures
        // change the route to home and keep the window open.
        if (gesture == u"window close"_s) {
            QTRY_VERIFY(!window.isVisible());
            QCOMPARE(router.currentLocation(), location);
        } else {
            QTRY_COMPARE(router.currentLocation(), u"/"_s);
            QVERIFY(window.isVisible());
        }
    }
};

QTEST_MAIN(TestLessonBackNavigation)
#include "test_lesson_back_navigation.moc"
