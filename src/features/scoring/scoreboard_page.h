#pragma once

#include <QCoro/QCoroTask>
#include <QWidget>

class ClassroomSessionController;
class ProgressSpinner;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;
class TopBar;

// "本课成绩单": the scores given in the controller's room, one row per scored
// answer, rebuilt whenever the controller's scores or member names change.
// The refresh button reloads them from the server (a failure leaves the list
// as it was); on servers of protocol 3 or higher the export button downloads
// the room's CSV file and saves it, byte for byte, where the teacher chooses
// in a save dialog starting in the documents folder. The page goes when the
// room ends, also while that dialog is open: the dialog stays with the window
// and its answer is dropped. The page only reads the controller, which must
// outlive it.
class ScoreboardPage : public QWidget
{
    Q_OBJECT

public:
    explicit ScoreboardPage(ClassroomSessionController &controller, QWidget *parent = nullptr);

    TopBar *topBar() const { return m_topBar; }

private:
    void showExportState();
    void rebuildRows();
    QString nameFor(const QString &clientId) const;
    QCoro::Task<> refresh();
    QCoro::Task<> exportCsv();

    ClassroomSessionController &m_controller;
    TopBar *m_topBar;
    QToolButton *m_exportButton;
    ProgressSpinner *m_exportSpinner;
    QStackedWidget *m_body;
    QVBoxLayout *m_rows;
};
