#include "support/widget_lookup.h"
#include "ui/app_router.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

namespace {

// A page that shows which route built it and with which parameters.
QWidget *describingPage(const QString &routeName, const RouteContext &context)
{
    QStringList parameters;
    for (auto it = context.pathParameters.cbegin(); it != context.pathParameters.cend(); ++it)
        parameters.append(it.key() + QLatin1Char('=') + it.value());
    // Sorting makes the text independent of the container's order. Parameters id=7 and part=b give
    // "part id=7,part=b", while a route without parameters keeps a trailing space, as in "home ".
    parameters.sort();
    auto *page = new QLabel(routeName + QLatin1Char(' ') + parameters.join(QLatin1Char(',')));
    page->setObjectName(routeName);
    // The pointer form of any_cast gives null for an empty attachment or another type instead of
    // throwing, and the property then stays unset.
    if (const auto *note = std::any_cast<QString>(&context.attachment))
        page->setProperty("attachment", *note);
    return page;
}

PageBuilder describing(const QString &routeName)
{
    // The name is captured by value because the builder is called after this function has
    // returned.
    return [routeName](const RouteContext &context, Navigator &) { return describingPage(routeName, context); };
}

// The order matters: "/items/:id" stands before "/items/special" to prove that the earlier route
// wins, so no row expects the page named "shadowed".
QList<Route> testRoutes()
{
    return {
        {QStringLiteral("/"), describing(QStringLiteral("home"))},
        {QStringLiteral("/items/:id"), describing(QStringLiteral("item"))},
        {QStringLiteral("/items/:id/parts/:part"), describing(QStringLiteral("part"))},
        {QStringLiteral("/items/special"), describing(QStringLiteral("shadowed"))},
        {QStringLiteral("/about"), describing(QStringLiteral("about"))},
    };
}

// The not-found text is searched for among the page's descendants, so a describing page, itself a
// label, falls through to its own text. A null page gives an empty string.
QString describe(QWidget *page)
{
    if (findByText<QLabel>(page, QStringLiteral("页面不存在")))
        return QStringLiteral("not found");
    const auto *label = qobject_cast<QLabel *>(page);
    return label ? label->text() : QString();
}

void processDeferredDeletes()
{
    // Needed because no event loop runs between the steps of a test, and processEvents() alone
    // leaves deferred deletions pending.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

class TestAppRouter : public QObject
{
    Q_OBJECT

private slots:
    void locationsMatchTheFirstFittingRoute_data()
    {
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("shown");
        QTest::newRow("root") << "/"
                              << "home ";
        QTest::newRow("parameter") << "/items/42"
                                   << "item id=42";
        QTest::newRow("two parameters") << "/items/7/parts/b"
                                        << "part id=7,part=b";
        QTest::newRow("declared earlier wins") << "/items/special"
                                               << "item id=special";
        QTest::newRow("encoded space") << "/items/a%20b"
                                       << "item id=a b";
        // Requires splitting before decoding: "a%2Fb" is one segment and becomes "a/b". Decoded
        // first, it would make three segments, which no test route has.
        QTest::newRow("encoded slash stays in its segment") << "/items/a%2Fb"
                                                            << "item id=a/b";
        QTest::newRow("query ignored") << "/about?from=home"
                                       << "about ";
        QTest::newRow("fragment ignored") << "/about#top"
                                          << "about ";
        // The slash leaves an empty second segment, and a parameter must not match that.
        QTest::newRow("empty parameter") << "/items/"
                                         << "not found";
        // Three segments fall between the routes with two and four, so a route must match in full,
        // not by its beginning.
        QTest::newRow("extra segment") << "/items/1/2"
                                       << "not found";
        QTest::newRow("trailing slash") << "/about/"
                                        << "not found";
        QTest::newRow("letter case") << "/About"
                                     << "not found";
        QTest::newRow("relative") << "about"
                                  << "not found";
        QTest::newRow("empty") << ""
                               << "not found";
        QTest::newRow("unknown") << "/nowhere"
                                 << "not found";
    }
    void locationsMatchTheFirstFittingRoute()
    {
        QFETCH(QString, location);
        QFETCH(QString, shown);
        AppRouter router(testRoutes());
        router.go(location);
        QCOMPARE(describe(router.currentPage()), shown);
        // The location is reported exactly as given, with its query, fragment and escapes, even
        // when no route matched.
        QCOMPARE(router.currentLocation(), location);
        QCOMPARE(router.depth(), 1);
    }

    void attachmentReachesTheBuilder()
    {
        AppRouter router(testRoutes());
        // The literal is a QString, the exact type that describingPage() asks the attachment for;
        // a plain C string would not be found.
        router.go(QStringLiteral("/items/1"), QStringLiteral("from go"));
        QCOMPARE(router.currentPage()->property("attachment").toString(), QStringLiteral("from go"));
        router.push(QStringLiteral("/items/2"), QStringLiteral("from push"));
        QCOMPARE(router.currentPage()->property("attachment").toString(), QStringLiteral("from push"));
    }

    void pushAndPopKeepThePagesBelow()
    {
        AppRouter router(testRoutes());
        // Attached before the first go() so that this change is counted too.
        QSignalSpy changes(&router, &AppRouter::locationChanged);
        router.go(QStringLiteral("/"));
        QPointer<QWidget> home = router.currentPage();
        router.push(QStringLiteral("/about"));
        router.push(QStringLiteral("/items/3"));
        QCOMPARE(router.depth(), 3);
        QPointer<QWidget> item = router.currentPage();

        router.pop();
        processDeferredDeletes();
        QVERIFY(item.isNull());
        QCOMPARE(router.currentLocation(), QStringLiteral("/about"));
        router.pop();
        // Compares pointers: the page below must be the same widget, not one built again for the
        // same location.
        QCOMPARE(router.currentPage(), home.data());
        QCOMPARE(router.currentLocation(), QStringLiteral("/"));

        router.pop(); // the last page stays
        QCOMPARE(router.depth(), 1);
        QCOMPARE(router.currentPage(), home.data());

        // Three moves forward and two pops make five reports; the third pop changes nothing and
        // must stay silent.
        const QStringList reported = {"/", "/about", "/items/3", "/about", "/"};
        QCOMPARE(changes.size(), reported.size());
        for (qsizetype i = 0; i < reported.size(); ++i)
            QCOMPARE(changes.at(i).at(0).toString(), reported.at(i));
    }

    void goReplacesAndDestroysTheWholeStack()
    {
        AppRouter router(testRoutes());
        router.go(QStringLiteral("/"));
        QPointer<QWidget> home = router.currentPage();
        router.push(QStringLiteral("/about"));
        QPointer<QWidget> about = router.currentPage();

        router.go(QStringLiteral("/items/9"));
        QCOMPARE(router.depth(), 1);
        // Checked before deferred deletions run: the old pages must leave the router at once, even
        // if they are destroyed later.
        QCOMPARE(router.count(), 1);
        QCOMPARE(describe(router.currentPage()), QStringLiteral("item id=9"));
        processDeferredDeletes();
        QVERIFY(home.isNull());
        QVERIFY(about.isNull());

        // Were an old page still stacked underneath, this pop would reveal it; with one page left
        // it must do nothing.
        router.pop();
        QCOMPARE(router.currentLocation(), QStringLiteral("/items/9"));
    }

    // The not-found page navigates from its own button handler: the page must
    // survive until the handler has returned, and then go.
    void notFoundPageLeadsHome()
    {
        AppRouter router(testRoutes());
        router.go(QStringLiteral("/"));
        router.push(QStringLiteral("/missing"));
        // Guarded, because the click below leads to this page's deletion and a plain pointer would
        // dangle.
        QPointer<QWidget> notFound = router.currentPage();
        auto *home = findByText<QPushButton>(notFound, QStringLiteral("返回首页"));
        QVERIFY(home);
        home->click();
        processDeferredDeletes();
        QVERIFY(notFound.isNull());
        // A depth of 1 shows that home was not pushed on top of the missing page, which would give
        // 3.
        QCOMPARE(router.depth(), 1);
        QCOMPARE(router.currentLocation(), QStringLiteral("/"));
        QCOMPARE(describe(router.currentPage()), QStringLiteral("home "));
    }
};

// Supplies main() with the application object that widgets need. The include after it is required
// because a Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestAppRouter)
#include "test_app_router.moc"
