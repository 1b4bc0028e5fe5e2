#include "app/theme.h"
#include "ui/cross_fade_stack.h"
#include "ui/icons.h"
#include "ui/notice.h"
#include "ui/segmented_selector.h"
#include "ui/themed_button.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

using namespace std::chrono_literals;

namespace {

// A page of a fixed height, to tell the stack's pages apart by size.
QWidget *pageOfHeight(int height)
{
    auto *page = new QWidget;
    page->setFixedHeight(height);
    return page;
}

} // namespace

class TestWidgetKit : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(registerMaterialIconFont());
        applyAppTheme(*qApp, createAppTheme());
    }

    void aNewNoticeReplacesTheVisibleOne()
    {
        QWidget window;
        window.resize(480, 600);
        auto *inner = new QWidget(&window);
        window.show();

        Notice::showIn(inner, QStringLiteral("第一条"));
        Notice *second = Notice::showIn(&window, QStringLiteral("第二条"));

        QCOMPARE(window.findChildren<Notice *>().size(), 1);
        QCOMPARE(Notice::current(inner), second);
        QCOMPARE(second->text(), QStringLiteral("第二条"));
    }

    void noticeGoesAwayAfterItsDuration()
    {
        QWidget window;
        window.resize(480, 600);
        window.show();
        Notice::showIn(&window, QStringLiteral("稍后消失"), 20ms);
        QVERIFY(Notice::current(&window));
        QTRY_VERIFY(!Notice::current(&window));
    }

    void noticeStaysAtTheBottomWhenTheWindowResizes()
    {
        QWidget window;
        window.resize(480, 600);
        window.show();
        Notice *notice = Notice::showIn(&window, QStringLiteral("底部提示"));

        window.resize(800, 400);
        const QRect placed = notice->geometry();
        QCOMPARE(placed.bottom(), 400 - 1 - 16);
        QVERIFY(qAbs(placed.left() - (window.width() - 1 - placed.right())) <= 1); // centred
        QVERIFY(placed.width() <= 800 - 32);
    }

    void selectorKeepsOneSegmentAndReportsOnlyUserChanges()
    {
        SegmentedSelector selector(
            {{QStringLiteral("教师"), QStringLiteral("school")}, {QStringLiteral("学生"), QStringLiteral("person")}});
        QSignalSpy changes(&selector, &SegmentedSelector::selectionChanged);
        QCOMPARE(selector.selectedIndex(), 0);

        selector.segmentButton(1)->click();
        QCOMPARE(selector.selectedIndex(), 1);
        QVERIFY(!selector.segmentButton(0)->isChecked());
        selector.segmentButton(1)->click(); // already selected: stays, no change
        QCOMPARE(selector.selectedIndex(), 1);
        selector.setSelectedIndex(0);
        QCOMPARE(selector.selectedIndex(), 0);

        QCOMPARE(changes.size(), 1);
        QCOMPARE(changes.first().first().toInt(), 1);
    }

    void busyButtonIsDisabledAndComesBackWithItsIcon()
    {
        ThemedButton button(ButtonVariant::filled, QStringLiteral("加入房间"), QStringLiteral("login"));
        const QImage idleIcon = button.icon().pixmap(18).toImage();

        button.setBusy(true);
        QVERIFY(!button.isEnabled());
        QVERIFY(button.icon().pixmap(18).toImage() != idleIcon);

        button.setBusy(false);
        QVERIFY(button.isEnabled());
        QCOMPARE(button.icon().pixmap(18).toImage(), idleIcon);
    }

    void stackTakesTheHeightOfItsCurrentPageOnly()
    {
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *stack = new CrossFadeStack;
        stack->setDuration(30ms);
        QWidget *tall = pageOfHeight(300);
        QWidget *shortPage = pageOfHeight(80);
        stack->addPage(tall);
        stack->addPage(shortPage);
        layout->addWidget(stack);
        layout->addStretch(1);
        window.resize(400, 600);
        window.show();
        QTRY_COMPARE(stack->height(), 300);

        stack->setCurrentIndex(1);
        QCOMPARE(stack->currentPage(), shortPage);
        QVERIFY(shortPage->isVisible());
        QVERIFY(!tall->isVisible());
        QTRY_COMPARE(stack->height(), 80);

        stack->setCurrentIndex(0);
        QTRY_COMPARE(stack->height(), 300);
    }
};

QTEST_MAIN(TestWidgetKit)
#include "test_widget_kit.moc"
