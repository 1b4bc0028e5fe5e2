/*
 * Runs the whole program window on a preference store in a temporary directory and checks when
 * consent is asked for, how it is given and what it leaves behind. Each test seeds the store
 * before it starts the program, because the stored values decide whether the dialog shows. It then
 * acts through buttons, keys or the router and reads the outcome from the window, the store or
 * both. The store file is shared by all tests, so seeding also wipes what an earlier one wrote.
 */
#include "app/sorvaly_app.h"
#include "core/network/api_client.h"
#include "core/persistence/app_preferences.h"
#include "features/home/home_page.h"
#include "features/legal/privacy_consent_dialog.h"
#include "features/legal/privacy_page.h"
#include "support/await_task.h"
#include "support/page_harness.h"
#include "support/preference_store.h"
#include "support/widget_lookup.h"
#include "ui/app_router.h"
#include "ui/icons.h"
#include "ui/theme.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <memory>

using StoredValues = QList<std::pair<QString, QVariant>>;

namespace {

// Replaces the store's content with what an earlier run would have left.
void seedStore(const StoredValues &values)
{
    QSettings settings(AppPreferences::storeFilePath(), QSettings::IniFormat);
    settings.clear();
    for (const auto &[key, value] : values)
        settings.setValue(key, value);
    settings.sync();
}

// A missing key gives an invalid QVariant, which reads as an empty string or false, so a check for
// a stored value fails instead of passing by accident.
QVariant storedValue(const QString &key)
{
    return QSettings(AppPreferences::storeFilePath(), QSettings::IniFormat).value(key);
}

// Asks through a newly opened AppPreferences and not the running program, so the answer reflects
// the store and not the state of a dialog.
bool hasConsent()
{
    return awaitTask(AppPreferences::open())->hasConsent();
}

// The whole program's window at 480 pixels wide; nothing here reaches a server.
std::unique_ptr<SorvalyApp> startProgram()
{
    auto app = std::make_unique<SorvalyApp>(
        createAppTheme(), [] { return std::make_unique<ApiClient>(QStringLiteral("http://127.0.0.1:9/api/v0")); });
    app->resize(480, 860);
    app->show();
    settle();
    return app;
}

// value(0) on an empty list yields nullptr, which the tests read as "not asked".
PrivacyConsentDialog *visibleConsentDialog(const SorvalyApp &app)
{
    return visibleChildren<PrivacyConsentDialog>(&app).value(0);
}

} // namespace

class TestPrivacyConsent : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        // Has to come before the first seedStore, which clears whatever file storeFilePath names
        // at that moment.
        QVERIFY(usePreferenceStoreUnder(m_home.path()));
        registerMaterialIconFont();
        applyAppTheme(*qApp, createAppTheme());
    }

    // Runs after each test function and each data row, when the test's own window has already been
    // destroyed.
    void cleanup() { settle(); }

    void storedConsentDecidesWhetherToAsk_data()
    {
        QTest::addColumn<StoredValues>("stored");
        QTest::addColumn<bool>("asks");
        const QString version = QStringLiteral("privacy_consent_version");
        const QString legacy = QStringLiteral("consent_v1");
        QTest::newRow("fresh installation") << StoredValues{} << true;
        QTest::newRow("legacy flag only") << StoredValues{{legacy, true}} << false;
        QTest::newRow("current version") << StoredValues{{version, QString(AppPreferences::currentPolicyVersion)}}
                                         << false;
        // A stored version outranks the legacy flag: the flag alone suffices two rows up, but
        // beside version 0.0.1 it no longer counts and the dialog is shown.
        QTest::newRow("older version despite legacy flag")
            << StoredValues{{version, QStringLiteral("0.0.1")}, {legacy, true}} << true;
    }
    void storedConsentDecidesWhetherToAsk()
    {
        QFETCH(StoredValues, stored);
        QFETCH(bool, asks);
        seedStore(stored);
        const auto app = startProgram();
        QCOMPARE(visibleConsentDialog(*app) != nullptr, asks);
    }

    void acceptingIsTheOnlyWayOnAndIsRemembered()
    {
        seedStore({});
        auto app = startProgram();
        PrivacyConsentDialog *dialog = visibleConsentDialog(*app);
        QVERIFY(dialog);
        // Inside the window, centred over the dimmed page.
        QVERIFY(!dialog->isWindow());
        QCOMPARE(dialog->window(), app.get());
        // Integer centres round down, for example to 239 for a width of 480, so one pixel of
        // difference is allowed.
        QVERIFY(qAbs(dialog->geometry().center().x() - app->rect().center().x()) <= 1);
        QVERIFY(qAbs(dialog->geometry().center().y() - app->rect().center().y()) <= 1);
        auto *scrim = app->findChild<QWidget *>(QStringLiteral("modalBarrier"));
        QVERIFY(scrim && scrim->isVisible());
        QCOMPARE(scrim->geometry(), app->rect());

        // Three ways to get rid of a dialog are tried in a row: Escape, a click on the scrim near
        // its corner, and close. The same dialog object must still be showing afterwards, with no
        // consent stored.
        QTest::keyClick(dialog, Qt::Key_Escape);
        QTest::mouseClick(scrim, Qt::LeftButton, {}, QPoint(4, 4));
        dialog->close();
        settle();
        QCOMPARE(visibleConsentDialog(*app), dialog);
        QVERIFY(!hasConsent());

        buttonWithText(dialog, QStringLiteral("同意并继续"))->click();
        settle();
        // Polled, so the test does not depend on the store being written by the time the click
        // returns.
        QTRY_VERIFY(hasConsent());
        QVERIFY(!visibleConsentDialog(*app));
        QCOMPARE(storedValue(QStringLiteral("privacy_consent_version")).toString(),
                 QString(AppPreferences::currentPolicyVersion));
        // Accepting writes the old flag beside the version, along with a time that is checked just
        // for being present.
        QCOMPARE(storedValue(QStringLiteral("consent_v1")).toBool(), true);
        QVERIFY(!storedValue(QStringLiteral("privacy_consent_at")).toString().isEmpty());

        // The first window is destroyed before the second starts, and the store is not seeded
        // again, so the missing dialog can come only from what accepting saved.
        app.reset();
        settle();
        app = startProgram();
        QVERIFY(!visibleConsentDialog(*app));
    }

    void policyPageShowsAboveTheDialogWhichComesBackAfterIt()
    {
        seedStore({});
        const auto app = startProgram();
        AppRouter *router = app->router();
        PrivacyConsentDialog *dialog = visibleConsentDialog(*app);
        QVERIFY(dialog);

        buttonWithText(dialog, QStringLiteral("查看完整政策"))->click();
        QCOMPARE(router->currentLocation(), QStringLiteral("/legal/privacy"));
        QVERIFY(qobject_cast<PrivacyPage *>(router->currentPage()));
        QVERIFY(router->currentPage()->isVisible());
        // The dialog is hidden and not destroyed; the pointer is compared again after going back,
        // to show that the same dialog returns.
        QVERIFY(!dialog->isVisible());
        // The policy page is not dimmed.
        QVERIFY(!app->findChild<QWidget *>(QStringLiteral("modalBarrier"))->isVisible());

        router->currentPage()->findChild<QToolButton *>(QStringLiteral("topBarBack"))->click();
        settle();
        QCOMPARE(router->currentLocation(), QStringLiteral("/"));
        QCOMPARE(visibleConsentDialog(*app), dialog);
        QVERIFY(app->findChild<QWidget *>(QStringLiteral("modalBarrier"))->isVisible());
        QVERIFY(!hasConsent());
    }

    void policyPageFromTheHomePageRecordsNothing()
    {
        // An outdated version makes a wrong write visible: had the visit recorded consent, the
        // value would differ from 0.0.1 and the dialog would be gone.
        seedStore({{QStringLiteral("privacy_consent_version"), QStringLiteral("0.0.1")}});
        const auto app = startProgram();
        AppRouter *router = app->router();
        // click() triggers the button directly and not through a mouse event, so the scrim lying
        // over the home page does not intercept it.
        buttonWithText(router->currentPage(), QStringLiteral("隐私政策"))->click();
        QVERIFY(qobject_cast<PrivacyPage *>(router->currentPage()));
        router->pop();
        settle();
        QCOMPARE(storedValue(QStringLiteral("privacy_consent_version")).toString(), QStringLiteral("0.0.1"));
        QVERIFY(visibleConsentDialog(*app));
    }

    void policyPageHasTheVersionAndEightSelectableSections()
    {
        // The legacy flag alone keeps the consent dialog away, so the policy page is opened
        // without it.
        seedStore({{QStringLiteral("consent_v1"), true}});
        const auto app = startProgram();
        app->router()->push(QStringLiteral("/legal/privacy"));
        const QWidget *page = app->router()->currentPage();

        QStringList texts;
        int selectable = 0;
        const auto labels = page->findChildren<QLabel *>();
        for (const QLabel *label : labels) {
            texts.append(label->text());
            if (label->textInteractionFlags() & Qt::TextSelectableByMouse)
                ++selectable;
        }
        QVERIFY(texts.contains(QStringLiteral("Sorvaly App 隐私政策")));
        QVERIFY(texts.contains(QStringLiteral("版本 0.0.1plus-1")));
        const QStringList titles = {
            QStringLiteral("1. 引言"),       QStringLiteral("2. 我们收集的信息"), QStringLiteral("3. 我们如何使用信息"),
            QStringLiteral("4. 第三方服务"), QStringLiteral("5. 数据存储与保留"), QStringLiteral("6. 学生协作书写"),
            QStringLiteral("7. 您的权利"),   QStringLiteral("8. 未成年人")};
        // Starting at -1 lets the first title sit at index 0. A missing title also gives -1, which
        // is never greater than previous, so one comparison catches both absent and misplaced
        // titles.
        qsizetype previous = -1;
        for (const QString &title : titles) {
            const qsizetype at = texts.indexOf(title);
            QVERIFY2(at > previous, qPrintable(title));
            // value() returns an empty string past the end of the list, so a last title without a
            // body fails here instead of reading out of range.
            QVERIFY(texts.value(at + 1).size() > 20); // its body follows it
            previous = at;
        }
        // Compares counts: eight titles call for exactly eight selectable labels on the page, so
        // making a further label selectable breaks this.
        QCOMPARE(selectable, titles.size());
    }

private:
    QTemporaryDir m_home;
};

// Unlike a GUI-less runner, this one creates the QApplication that the widgets and the qApp use in
// initTestCase need.
QTEST_MAIN(TestPrivacyConsent)
#include "test_privacy_consent.moc"
