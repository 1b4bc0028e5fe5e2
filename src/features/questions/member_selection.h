#pragma once

#include <QObject>
#include <QSet>
#include <QString>

// The teacher's pick of students for a batch push: whether the member list
// selects students, and which. Screen state of the teacher's lesson view,
// shared by its member list, which changes it, and its question banks, which
// push to it. Emits changed() after each change.
class MemberSelection : public QObject
{
    Q_OBJECT

public:
    explicit MemberSelection(QObject *parent = nullptr);

    bool memberMultiSelectMode() const { return m_multiSelect; }
    const QSet<QString> &selectedStudentIds() const { return m_selected; }

    // Leaving multi-select mode clears the selection.
    void setMemberMultiSelectMode(bool enabled);
    void toggleStudentSelection(const QString &studentClientId);

signals:
    void changed();

private:
    bool m_multiSelect = false;
    QSet<QString> m_selected;
};
