// The member list's selection for a batch push, which the teacher's lesson
// view shares between its member list and its question banks.
#include "features/questions/member_selection.h"

#include <QSignalSpy>
#include <QTest>

class TestMemberSelection : public QObject
{
    Q_OBJECT

private slots:
    void togglesAndLeavingClears()
    {
        MemberSelection selection;
        const QSignalSpy changed(&selection, &MemberSelection::changed);
        selection.setMemberMultiSelectMode(true);
        selection.toggleStudentSelection(QStringLiteral("a"));
        selection.toggleStudentSelection(QStringLiteral("b"));
        selection.toggleStudentSelection(QStringLiteral("b"));
        QCOMPARE(selection.selectedStudentIds(), QSet<QString>{QStringLiteral("a")});
        QVERIFY(selection.memberMultiSelectMode());
        QCOMPARE(changed.size(), 4);

        selection.setMemberMultiSelectMode(false);
        QVERIFY(!selection.memberMultiSelectMode());
        QVERIFY(selection.selectedStudentIds().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestMemberSelection)
#include "test_member_selection.moc"
