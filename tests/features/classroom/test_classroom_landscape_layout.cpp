// The classroom page layout: its two forms on either side of 600 pixels, the
// left rail, and the side slot opening and closing.
#include "features/classroom/classroom_landscape_layout.h"
#include "ui/icons.h"
#include "ui/theme.h"

#include <QApplication>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

namespace {

constexpr int kHeight = 500;
constexpr int kTopBarHeight = 56;
constexpr int kBottomHeight = 120;

QWidget *view(const char *name, int fixedHeight = -1)
{
    auto *widget = new QWidget;
    widget->setObjectName(QString::fromLatin1(name));
    if (fixedHeight >= 0)
        widget->setFixedHeight(fixedHeight);
    return widget;
}

// The views of a page around a layout inside a shown window, sized like the
// window a page gets, and what the rail's actions have been tapped.
class Page
{
public:
    Page(int width, bool withSidePanel, bool sidePanelOpen, bool withRail)
        : m_layout(new ClassroomLandscapeLayout(
            view("topBar", kTopBarHeight), view("banner", 0), view("board"),
            withSidePanel ? view("sidePanel") : nullptr, view("bottomPanel", kBottomHeight), sidePanelOpen,
            withRail ? railActions(sidePanelOpen) : QList<ClassroomLeftRailAction>(), &m_window))
    {
        m_window.resize(1200, 800);
        m_layout->resize(width, kHeight);
        m_window.show();
    }

    QList<ClassroomLeftRailAction> railActions(bool bankOpen)
    {
        return {{QStringLiteral("题库"), QStringLiteral("library_books"),
                 [this] { m_taps.append(QStringLiteral("题库")); }, bankOpen},
                {QStringLiteral("成绩单"), QStringLiteral("assignment"),
                 [this] { m_taps.append(QStringLiteral("成绩单")); }, false}};
    }

    ClassroomLandscapeLayout &layout() const { return *m_layout; }
    QWidget &window() { return m_window; }
    QStringList taps() const { return m_taps; }

private:
    QWidget m_window;
    ClassroomLandscapeLayout *m_layout;
    QStringList m_taps;
};

} // namespace

class TestClassroomLandscapeLayout : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(registerMaterialIconFont());
        applyAppTheme(*qApp, createAppTheme());
    }

    void formFollowsWidth_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("wide");
        QTest::newRow("599 narrow") << 599 << false;
        QTest::newRow("600 wide") << 600 << true;
    }

    // Wide: rail, board and a 35 % side slot under top bar and banner, no bottom
    // panel. Narrow: the board over the bottom panel, no rail, no side slot.
    void formFollowsWidth()
    {
        QFETCH(int, width);
        QFETCH(bool, wide);
        Page page(width, true, true, true);
        ClassroomLandscapeLayout &layout = page.layout();

        QCOMPARE(layout.isWide(), wide);
        QCOMPARE(layout.topBar()->geometry(), QRect(0, 0, width, kTopBarHeight));
        const QRect board = layout.board()->geometry();
        const QPoint boardTopLeft = layout.board()->mapTo(&layout, QPoint(0, 0));
        QCOMPARE(boardTopLeft.y(), kTopBarHeight);
        QCOMPARE(layout.rail()->isVisible(), wide);
        QCOMPARE(layout.sideSlot()->isVisible(), wide);
        QCOMPARE(layout.sidePanel()->isVisible(), wide);
        QCOMPARE(layout.bottomPanel()->isVisible(), !wide);
        if (wide) {
            const int slotWidth = 210;
            const int railWidth = layout.rail()->width();
            QVERIFY(railWidth >= 88 + 2 * 8);
            QCOMPARE(boardTopLeft.x(), railWidth);
            QCOMPARE(board.size(), QSize(width - railWidth - slotWidth, kHeight - kTopBarHeight));
            QCOMPARE(layout.sideSlot()->geometry(), QRect(width - slotWidth, 0, slotWidth, kHeight - kTopBarHeight));
            // Divider, then the panel.
            QCOMPARE(layout.sidePanel()->mapTo(layout.sideSlot(), QPoint(0, 0)), QPoint(1, 0));
            QCOMPARE(layout.sidePanel()->width(), slotWidth - 1);
        } else {
            QCOMPARE(boardTopLeft.x(), 0);
            QCOMPARE(board.size(), QSize(width, kHeight - kTopBarHeight - kBottomHeight));
            QCOMPARE(layout.bottomPanel()->geometry(), QRect(0, kHeight - kBottomHeight, width, kBottomHeight));
        }
    }

    // Crossing 600 pixels changes the form with the resize itself, and a resize
    // with the slot open moves no animation: the slot is 35 % of the new width.
    void resizeSwitchesAtOnce()
    {
        Page page(600, true, true, true);
        ClassroomLandscapeLayout &layout = page.layout();
        QVERIFY(layout.isWide());

        layout.resize(599, kHeight);
        QVERIFY(!layout.isWide());
        QVERIFY(!layout.rail()->isVisible());
        QVERIFY(!layout.sideSlot()->isVisible());
        QVERIFY(layout.bottomPanel()->isVisible());
        QCOMPARE(layout.board()->geometry().size(), QSize(599, kHeight - kTopBarHeight - kBottomHeight));

        layout.resize(1000, kHeight);
        QVERIFY(layout.isWide());
        QVERIFY(!layout.bottomPanel()->isVisible());
        QCOMPARE(layout.sideSlot()->geometry(), QRect(650, 0, 350, kHeight - kTopBarHeight));
        QCOMPARE(layout.board()->geometry().right() + 1, 650);
    }

    // Without rail actions the side panel shows whether or not it is marked
    // open, from the first frame on (the student's question panel).
    void sidePanelWithoutRailAlwaysShows()
    {
        Page page(800, true, false, false);
        ClassroomLandscapeLayout &layout = page.layout();
        QVERIFY(!layout.rail()->isVisible());
        QVERIFY(layout.isSideSlotOpen());
        QCOMPARE(layout.sideSlot()->geometry(), QRect(520, 0, 280, kHeight - kTopBarHeight));
        QCOMPARE(layout.board()->geometry(), QRect(0, 0, 520, kHeight - kTopBarHeight));
    }

    // The teacher's question bank: closed there is no slot; opening grows it to
    // 35 % with the rail button highlighted; closing shrinks it away, keeping
    // the leaving panel on screen until the slot has closed.
    void sideSlotOpensAndCloses()
    {
        Page page(1000, false, false, true);
        ClassroomLandscapeLayout &layout = page.layout();
        const int rowHeight = kHeight - kTopBarHeight;
        QVERIFY(!layout.isSideSlotOpen());
        QVERIFY(!layout.sideSlot()->isVisible());
        QCOMPARE(layout.board()->geometry().right() + 1, 1000);
        QVERIFY(!layout.railButtons().at(0)->isSelected());

        auto *panel = view("sidePanel");
        layout.setSidePanel(panel);
        layout.setSidePanelOpen(true);
        layout.setRailActions(page.railActions(true));
        QVERIFY(layout.isSideSlotOpen());
        QVERIFY(layout.railButtons().at(0)->isSelected());
        QTRY_COMPARE(layout.sideSlot()->geometry(), QRect(650, 0, 350, rowHeight));
        QCOMPARE(layout.board()->geometry().right() + 1, 650);
        QCOMPARE(panel->mapTo(&layout, QPoint(0, 0)).x(), 651);
        QCOMPARE(panel->width(), 349);

        const QPointer<QWidget> leaving = panel;
        layout.setSidePanel(nullptr);
        layout.setSidePanelOpen(false);
        layout.setRailActions(page.railActions(false));
        QVERIFY(!layout.isSideSlotOpen());
        QVERIFY(leaving);
        QCOMPARE(leaving->parentWidget()->width(), 350);
        QTRY_VERIFY(!layout.sideSlot()->isVisible());
        QCOMPARE(layout.board()->geometry().right() + 1, 1000);
        QTRY_VERIFY(!leaving);
        QCOMPARE(layout.board()->height(), rowHeight);
    }

    // The rail lists its buttons from the top, 8 pixels apart, in list order; a
    // click or Enter runs the action; new actions update the buttons in place.
    void railButtons()
    {
        Page page(800, false, false, true);
        ClassroomLandscapeLayout &layout = page.layout();
        const QList<LeftRailActionButton *> buttons = layout.railButtons();
        QCOMPARE(buttons.size(), 2);
        QCOMPARE(buttons[0]->label(), QStringLiteral("题库"));
        QCOMPARE(buttons[1]->label(), QStringLiteral("成绩单"));
        QCOMPARE(buttons[0]->y(), 8);
        QCOMPARE(buttons[1]->y(), buttons[0]->geometry().bottom() + 1 + 8);
        QVERIFY(buttons[0]->width() >= 88);
        QVERIFY(buttons[0]->height() >= 48);

        QTest::mouseClick(buttons[1], Qt::LeftButton);
        buttons[0]->setFocus();
        QTest::keyClick(buttons[0], Qt::Key_Return);
        QCOMPARE(page.taps(), QStringList({QStringLiteral("成绩单"), QStringLiteral("题库")}));

        layout.setRailActions(page.railActions(true));
        QCOMPARE(layout.railButtons(), buttons);
        QVERIFY(buttons[0]->isSelected());
        QVERIFY(!buttons[1]->isSelected());

        layout.setRailActions({});
        QVERIFY(layout.railButtons().isEmpty());
        QVERIFY(!layout.rail()->isVisible());
        QCOMPARE(layout.board()->x(), 0);
    }
};

QTEST_MAIN(TestClassroomLandscapeLayout)
#include "test_classroom_landscape_layout.moc"
