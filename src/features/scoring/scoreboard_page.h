#pragma once

#include <QCoro/QCoroTask>
#include <QWidget>

#include <functional>

class ClassroomSessionController;
class ProgressSpinner;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;
class TopBar;

// Asks where to save a file: the path chosen, or an empty text when the user
// cancelled. filter names the only file type offered.
using SavePathChooser =
    std::function<QString(QWidget *parent, const QString &title, const QString &suggestedName, const QString &filter)>;

// The platform's save-file dialog, starting in the documents folder.
QString chooseSavePathWithDialog(QWidget *parent, const QString &title, const QString &suggestedName,
                                 const QString &filter);

// "本课成绩单": the scores given in the controller's room, one row per scored
// answer, rebuilt whenever the controller's scores or member names change.
// The refresh button reloads them from the server (a failure leaves the list
// as it was); on servers of protocol 3 or higher the export button downloads
// the room's CSV file and saves it, byte for byte, where the teacher chooses.
// The page only reads the controller, which must outlive it.
class ScoreboardPage : public QWidget
{
    Q_OBJECT

public:
    explicit ScoreboardPage(ClassroomSessionController &controller, QWidget *parent = nullptr);

    TopBar *topBar() const { return m_topBar; }
    // Replaces the save-file dialog, e.g. in tests.
    void setSavePathChooser(SavePathChooser chooser);

private:
    void showExportState();
    void rebuildRows();
    QString nameFor(const QString &clientId) const;
    QCoro::Task<> refresh();
    QCoro::Task<> exportCsv();

    ClassroomSessionController &m_controller;
    SavePathChooser m_chooseSavePath = chooseSavePathWithDialog;
    TopBar *m_topBar;
    QToolButton *m_exportButton;
    ProgressSpinner *m_exportSpinner;
    QStackedWidget *m_body;
    QVBoxLayout *m_rows;
};
