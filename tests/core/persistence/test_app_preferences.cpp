/*
 * Runs AppPreferences against a real INI file under a temporary home and checks what it stores,
 * what it accepts back and how the file is protected. The store directory is removed before every
 * test, so a test either opens an empty store or first plants raw values with seedStore() and then
 * opens it. Results are read through the object and, where the form on disk matters, straight from
 * the file. The store path is process-wide state, so a test that redirects it has to put it back.
 */
#include "core/persistence/app_preferences.h"
#include "support/await_task.h"
#include "support/preference_store.h"

#include <QCoroTask>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <stdexcept>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace {

// Spins an event loop until the asynchronous open has finished, so the tests can stay plain
// synchronous functions.
std::shared_ptr<AppPreferences> openPreferences()
{
    return QCoro::waitFor(AppPreferences::open());
}

// Writes raw values into the store the way an earlier run of the program (or
// another version of it) would have left them.
void seedStore(const QList<std::pair<QString, QVariant>> &values)
{
    QSettings settings(AppPreferences::storeFilePath(), QSettings::IniFormat);
    for (const auto &[key, value] : values)
        settings.setValue(key, value);
    // Writes the values out now, so that status() can report a failed write and the following
    // open() finds them in the file.
    settings.sync();
    QCOMPARE(settings.status(), QSettings::NoError);
}

// Returns the raw bytes, so a test can check the key=value text itself. A file that cannot be
// opened gives an empty array, which fails the callers' contains() checks.
QByteArray storeFileText()
{
    QFile file(AppPreferences::storeFilePath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

#ifdef Q_OS_UNIX
// The permission bits without the file type. A failed stat gives 0, which equals neither 0600 nor
// 0700, so a missing path fails the comparison.
mode_t modeOf(const QString &path)
{
    struct stat info
    {
    };
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? (info.st_mode & 07777) : 0;
}
#endif

// Accepts only lower-case hex in groups of 8-4-4-4-12, without braces. In
// 3f1c2a54-0b7e-4d8a-9c61-5e2f7a9b0c1d the third group starts with the version digit 4 and the
// fourth with 9, one of the allowed variant digits 8, 9, a and b.
bool isCanonicalUuidV4(const QString &text)
{
    static const QRegularExpression pattern(
        QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
    return pattern.match(text).hasMatch();
}

} // namespace

class TestAppPreferences : public QObject
{
    Q_OBJECT

private slots:
    // Must succeed before anything touches the store: if a check fails here, Qt Test runs no test
    // function and so no init(), which deletes whatever directory storeDirectory() names.
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        QVERIFY(usePreferenceStoreUnder(m_home.path()));
    }

    // Every test starts from a fresh installation: no directory, no file.
    void init() { QVERIFY(QDir(storeDirectory()).removeRecursively()); }

    void freshInstallationHasNothingAndCreatesTheClientIdOnce()
    {
        const auto preferences = openPreferences();
        QVERIFY(!preferences->hasConsent());
        QCOMPARE(preferences->savedHomeRole(), std::nullopt);
        QCOMPARE(preferences->lastRoomCode(), std::nullopt);

        const QString clientId = QCoro::waitFor(preferences->getOrCreateClientId());
        QVERIFY2(isCanonicalUuidV4(clientId), qPrintable(clientId));
        // The second call has to return the first id, not generate another.
        QCOMPARE(QCoro::waitFor(preferences->getOrCreateClientId()), clientId);
        // The id is already in the file when the task completes; nothing is put off until the
        // object is destroyed.
        QVERIFY(storeFileText().contains("client_id=" + clientId.toLatin1()));
    }

    // A key that is present but empty counts as missing: a new id is generated and replaces it in
    // the file.
    void storedEmptyClientIdIsReplaced()
    {
        seedStore({{QStringLiteral("client_id"), QString()}});
        const auto preferences = openPreferences();
        const QString clientId = QCoro::waitFor(preferences->getOrCreateClientId());
        QVERIFY2(isCanonicalUuidV4(clientId), qPrintable(clientId));
        QVERIFY(storeFileText().contains("client_id=" + clientId.toLatin1()));
    }

    void storedClientIdIsKept()
    {
        const QString stored = QStringLiteral("3f1c2a54-0b7e-4d8a-9c61-5e2f7a9b0c1d");
        seedStore({{QStringLiteral("client_id"), stored}});
        QCOMPARE(QCoro::waitFor(openPreferences()->getOrCreateClientId()), stored);
    }

    // The comparison neither trims nor folds case, so "Teacher" and " student" give nullopt just
    // as the unknown word "admin" does.
    void savedHomeRoleReadsOnlyExactTexts_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<std::optional<WhiteboardRole>>("expected");
        QTest::newRow("teacher") << "teacher" << std::optional(WhiteboardRole::teacher);
        QTest::newRow("student") << "student" << std::optional(WhiteboardRole::student);
        QTest::newRow("capitalised") << "Teacher" << std::optional<WhiteboardRole>();
        QTest::newRow("upper case") << "STUDENT" << std::optional<WhiteboardRole>();
        QTest::newRow("padded") << " student" << std::optional<WhiteboardRole>();
        QTest::newRow("empty") << "" << std::optional<WhiteboardRole>();
        QTest::newRow("other") << "admin" << std::optional<WhiteboardRole>();
    }
    void savedHomeRoleReadsOnlyExactTexts()
    {
        QFETCH(QString, stored);
        QFETCH(std::optional<WhiteboardRole>, expected);
        seedStore({{QStringLiteral("home_role"), stored}});
        QCOMPARE(openPreferences()->savedHomeRole(), expected);
    }

    void savedValuesReachEveryObjectAndTheFile()
    {
        const auto writer = openPreferences();
        // Opened before the first save, so what the reader returns later cannot come from loading
        // the file at open.
        const auto reader = openPreferences();
        QCoro::waitFor(writer->saveHomeRole(WhiteboardRole::student));
        QCoro::waitFor(writer->saveLastRoomCode(QStringLiteral("012345")));
        QCOMPARE(reader->savedHomeRole(), std::optional(WhiteboardRole::student));
        // The code is kept as text: read as a number, 012345 would lose its leading zero.
        QCOMPARE(reader->lastRoomCode(), std::optional(QStringLiteral("012345")));

        QCoro::waitFor(reader->saveHomeRole(WhiteboardRole::teacher));
        QCOMPARE(writer->savedHomeRole(), std::optional(WhiteboardRole::teacher));

        // The role was last saved through one object and the room code through the other; both
        // must be in the file, so neither save may drop the other's value.
        const QByteArray text = storeFileText();
        QVERIFY2(text.contains("home_role=teacher"), text.constData());
        QVERIFY2(text.contains("last_room_code=012345"), text.constData());
    }

    void valuesSurviveReopening()
    {
        QString clientId;
        {
            // The scope drops this test's reference before the store is opened again.
            const auto preferences = openPreferences();
            clientId = QCoro::waitFor(preferences->getOrCreateClientId());
            QCoro::waitFor(preferences->saveHomeRole(WhiteboardRole::student));
        }
        const auto reopened = openPreferences();
        QCOMPARE(QCoro::waitFor(reopened->getOrCreateClientId()), clientId);
        QCOMPARE(reopened->savedHomeRole(), std::optional(WhiteboardRole::student));
    }

    // A chosen directory (a profile) holds a store of its own; the default comes back.
    void chosenDirectoryHoldsItsOwnStore()
    {
        const QString defaultPath = AppPreferences::storeFilePath();
        QTemporaryDir profiles;
        QVERIFY(profiles.isValid());
        // The directory has to be set before open(), which works on the store path in force at
        // that moment. The temporary object lives until waitFor() has returned.
        const auto clientIdIn = [&](const QString &profile) {
            AppPreferences::setStoreDirectory(profiles.filePath(profile));
            return QCoro::waitFor(openPreferences()->getOrCreateClientId());
        };
        const QString teacher = clientIdIn(QStringLiteral("teacher"));
        const QString student = clientIdIn(QStringLiteral("student"));
        QVERIFY(teacher != student);
        QVERIFY(QFile::exists(profiles.filePath(QStringLiteral("student/preferences.ini"))));
        // Going back to the first profile finds its first id, so opening the second one did not
        // overwrite it.
        QCOMPARE(clientIdIn(QStringLiteral("teacher")), teacher);

        // A null string restores the default path. Left out, later tests would work in a profile
        // directory that is deleted together with `profiles`.
        AppPreferences::setStoreDirectory(QString());
        QCOMPARE(AppPreferences::storeFilePath(), defaultPath);
        QVERIFY(!QFile::exists(defaultPath));
    }

    // A non-empty version decides alone and must match exactly; the legacy flag counts only when
    // the version is absent or empty. So "0.0.1" with the flag true gives false, while an empty
    // version with the flag true gives true.
    void hasConsent_data()
    {
        QTest::addColumn<QVariant>("version");
        QTest::addColumn<QVariant>("legacyFlag");
        QTest::addColumn<bool>("expected");
        const QVariant absent;
        QTest::newRow("nothing stored") << absent << absent << false;
        QTest::newRow("only legacy flag") << absent << QVariant(true) << true;
        QTest::newRow("legacy flag false") << absent << QVariant(false) << false;
        // QVariant::toBool() turns the text "yes" into true, so this row demands a stricter
        // reading of the flag.
        QTest::newRow("legacy flag not a boolean") << absent << QVariant(QStringLiteral("yes")) << false;
        QTest::newRow("current version") << QVariant(QStringLiteral("0.0.1plus-1")) << absent << true;
        QTest::newRow("current version, legacy false")
            << QVariant(QStringLiteral("0.0.1plus-1")) << QVariant(false) << true;
        QTest::newRow("older version, legacy true") << QVariant(QStringLiteral("0.0.1")) << QVariant(true) << false;
        QTest::newRow("version differing in case") << QVariant(QStringLiteral("0.0.1PLUS-1")) << absent << false;
        QTest::newRow("empty version, legacy true") << QVariant(QString()) << QVariant(true) << true;
    }
    void hasConsent()
    {
        QFETCH(QVariant, version);
        QFETCH(QVariant, legacyFlag);
        QFETCH(bool, expected);
        QList<std::pair<QString, QVariant>> values;
        // An invalid QVariant means the key is not written at all. QVariant(QString()) is valid,
        // so the empty version row does write its key.
        if (version.isValid())
            values.append({QStringLiteral("privacy_consent_version"), version});
        if (legacyFlag.isValid())
            values.append({QStringLiteral("consent_v1"), legacyFlag});
        seedStore(values);
        QCOMPARE(openPreferences()->hasConsent(), expected);
    }

    void acceptPrivacyConsentWritesVersionMomentAndLegacyFlag()
    {
        // An outdated version is planted first, so accepting has to overwrite it and not merely
        // fill a gap.
        seedStore({{QStringLiteral("privacy_consent_version"), QStringLiteral("0.0.1")}});
        const auto preferences = openPreferences();
        QVERIFY(!preferences->hasConsent());

        const QDateTime before = QDateTime::currentDateTimeUtc();
        QCoro::waitFor(preferences->acceptPrivacyConsent());
        const QDateTime after = QDateTime::currentDateTimeUtc();
        QVERIFY(preferences->hasConsent());

        // Reads the keys without AppPreferences, so their names and text forms are checked as
        // well.
        QSettings raw(AppPreferences::storeFilePath(), QSettings::IniFormat);
        QCOMPARE(raw.value(QStringLiteral("privacy_consent_version")).toString(), QStringLiteral("0.0.1plus-1"));
        const QString at = raw.value(QStringLiteral("privacy_consent_at")).toString();
        QVERIFY2(QRegularExpression(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2}\\.\\d{3}Z$"))
                     .match(at)
                     .hasMatch(),
                 qPrintable(at));
        const QDateTime moment = QDateTime::fromString(at, Qt::ISODateWithMs);
        QCOMPARE(moment.timeSpec(), Qt::UTC);
        // One millisecond of slack at the lower end: with `before` at .100 a stamp of .099 still
        // passes.
        QVERIFY(moment >= before.addMSecs(-1) && moment <= after);
        QVERIFY2(storeFileText().contains("consent_v1=true"), storeFileText().constData());
    }

#ifdef Q_OS_UNIX
    // Several saves follow each other because a save that replaces the file could lose the mode it
    // had before.
    void storeIsReadableByItsOwnerOnlyAcrossRewrites()
    {
        const auto preferences = openPreferences();
        QCoro::waitFor(preferences->getOrCreateClientId());
        QCoro::waitFor(preferences->saveHomeRole(WhiteboardRole::teacher));
        QCoro::waitFor(preferences->acceptPrivacyConsent());
        QCOMPARE(modeOf(AppPreferences::storeFilePath()), mode_t(0600));
        QCOMPARE(modeOf(storeDirectory()), mode_t(0700));
    }

    // Opening alone must tighten the modes; nothing is saved between the chmod calls and the
    // check.
    void looselyProtectedStoreIsTightenedOnOpen()
    {
        seedStore({{QStringLiteral("client_id"), QStringLiteral("3f1c2a54-0b7e-4d8a-9c61-5e2f7a9b0c1d")}});
        QVERIFY(::chmod(QFile::encodeName(AppPreferences::storeFilePath()).constData(), 0644) == 0);
        QVERIFY(::chmod(QFile::encodeName(storeDirectory()).constData(), 0755) == 0);
        const auto preferences = openPreferences();
        QCOMPARE(modeOf(AppPreferences::storeFilePath()), mode_t(0600));
        QCOMPARE(modeOf(storeDirectory()), mode_t(0700));
    }

    // Both the directory and the file vanish under an open object, so the next write has to create
    // both again with the owner-only modes.
    void storeRemovedWhileOpenIsRecreatedOwnerOnly()
    {
        const auto preferences = openPreferences();
        QVERIFY(QDir(storeDirectory()).removeRecursively());
        QCoro::waitFor(preferences->getOrCreateClientId());
        QCOMPARE(modeOf(AppPreferences::storeFilePath()), mode_t(0600));
        QCOMPARE(modeOf(storeDirectory()), mode_t(0700));
    }
#endif

    void failedWriteIsReportedToTheCaller()
    {
        const auto preferences = openPreferences();
        QCoro::waitFor(preferences->saveHomeRole(WhiteboardRole::student));
        // A file where the directory belongs makes every save fail, even for root.
        QVERIFY(QDir(storeDirectory()).removeRecursively());
        QFile blocker(storeDirectory());
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();

        QVERIFY_THROWS_EXCEPTION(PreferencesError, awaitTask(preferences->saveLastRoomCode(QStringLiteral("123456"))));
        QVERIFY_THROWS_EXCEPTION(PreferencesError, awaitTask(preferences->acceptPrivacyConsent()));
        // init() uses QDir::removeRecursively(), which does not remove a plain file, so the
        // blocker has to go here or a later test could not create its store.
        QVERIFY(QFile::remove(storeDirectory()));
    }

private:
    // Derived from the current path on each call, so it follows setStoreDirectory().
    static QString storeDirectory()
    {
        return QFileInfo(AppPreferences::storeFilePath()).absolutePath();
    }

    // Holds the default store, so it has to last for the whole run; its contents are deleted with
    // the test object.
    QTemporaryDir m_home;
};

// Supplies the QCoreApplication that the event loops in waitFor() need.
QTEST_GUILESS_MAIN(TestAppPreferences)
#include "test_app_preferences.moc"
