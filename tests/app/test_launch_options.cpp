/*
 * Table-driven checks of how a launch argument list becomes a profile directory and a join
 * request. Each row holds the arguments without the program name, which the test puts in front
 * before a fresh LaunchCommandLine parses them. The join request is then flattened to text, so
 * that a room code, a refusal and no request at all fit one column. A second table covers argument
 * lists for which parse yields no options.
 */
#include "app/launch_options.h"

#include <QTest>

namespace {

// What the window is asked to do: "none", "join CODE" or "refuse TEXT".
QString describe(const std::optional<JoinLink> &request)
{
    if (!request)
        return QStringLiteral("none");
    // A refused link is still a present request, so its text is compared word for word and a
    // changed wording fails the row.
    if (request->isRefused())
        return QStringLiteral("refuse ") + request->refusal();
    return QStringLiteral("join ") + request->roomCode();
}

const QString missingCode = QStringLiteral("refuse 缺少要加入的房间码");
const QString oneAtATime = QStringLiteral("refuse 一次只能加入一个房间，请只打开一个加入链接");

} // namespace

class TestLaunchOptions : public QObject
{
    Q_OBJECT

private slots:
    void argumentsGiveTheProfileAndTheJoinRequest_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("profile");
        QTest::addColumn<QString>("join");
        // QTestData turns a plain literal into a QString, which is why "none" fits the QString
        // column without a conversion.
        QTest::newRow("nothing") << QStringList{} << QString() << "none";
        QTest::newRow("profile") << QStringList{"--profile", "trial/student"} << "trial/student"
                                 << "none";
        QTest::newRow("link from the desktop entry")
            << QStringList{"sorvaly://join/482913"} << QString() << "join 482913";
        QTest::newRow("--join and a code, then the profile") << QStringList{"--join", "482913", "--profile", "p"} << "p"
                                                             << "join 482913";
        QTest::newRow("--join=link") << QStringList{"--join=sorvaly://join/482913"} << QString() << "join 482913";
        QTest::newRow("profile, then a link") << QStringList{"--profile", "p", "sorvaly://join/482913"} << "p"
                                              << "join 482913";
        // Five digits where six are needed: parsing still succeeds and the refusal travels inside
        // the options, as QVERIFY(options) below demands.
        QTest::newRow("a bad link is kept for the window")
            << QStringList{"sorvaly://join/48291"} << QString() << "refuse 要加入的房间码无效，房间码应为 6 位数字";
        QTest::newRow("a code without --join is no link")
            << QStringList{"482913"} << QString()
            << "refuse 无法打开该链接：只能打开 sorvaly://join/房间码 形式的加入链接";
        QTest::newRow("--join last") << QStringList{"--profile", "p", "--join"} << "p" << missingCode;
        // --join must not swallow --profile as its code: the row expects both the profile "p" and
        // the refusal.
        QTest::newRow("--join before another option") << QStringList{"--join", "--profile", "p"} << "p" << missingCode;
        QTest::newRow("--join=") << QStringList{"--join="} << QString() << missingCode;
        QTest::newRow("two links") << QStringList{"sorvaly://join/482913", "sorvaly://join/100200"} << QString()
                                   << oneAtATime;
        QTest::newRow("--join and a link")
            << QStringList{"--join", "482913", "sorvaly://join/100200"} << QString() << oneAtATime;
        // Two codes conflict just as two links do; neither the first nor the last one wins.
        QTest::newRow("--join twice") << QStringList{"--join", "482913", "--join", "100200"} << QString() << oneAtATime;
    }
    void argumentsGiveTheProfileAndTheJoinRequest()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, profile);
        QFETCH(QString, join);
        LaunchCommandLine commandLine;
        const std::optional<LaunchOptions> options = commandLine.parse(QStringList{"sorvaly"} + arguments);
        QVERIFY(options);
        // value_or makes an absent profile directory equal to an empty one, so rows with QString()
        // do not tell the two apart.
        QCOMPARE(options->profileDirectory.value_or(QString()), profile);
        QCOMPARE(describe(options->joinLink), join);
    }

    // These stay with the parser, which prints them and ends the program.
    void unknownOptionsAndAMissingProfileAreLeftToTheParser_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("unknown option") << QStringList{"--teacher"};
        QTest::newRow("--profile last") << QStringList{"--join", "482913", "--profile"};
    }
    void unknownOptionsAndAMissingProfileAreLeftToTheParser()
    {
        QFETCH(QStringList, arguments);
        LaunchCommandLine commandLine;
        QVERIFY(!commandLine.parse(QStringList{"sorvaly"} + arguments));
    }
};

QTEST_GUILESS_MAIN(TestLaunchOptions)
#include "test_launch_options.moc"
