#pragma once

#include <QCoro/QCoroTask>
#include <QMap>
#include <QString>
#include <QWidget>

class MembersSlice;
class ProgressSpinner;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;
class ScoresSlice;
class TopBar;

// "本课成绩单": the scores given in the room, one row per scored answer,
// rebuilt whenever the scores or the members' names change.
// The refresh button reloads them from the server (a failure leaves the list
// as it was); on servers of protocol 3 or higher the export button downloads
// the room's CSV file and saves it, byte for byte, where the teacher chooses
// in a save dialog starting in the documents folder. The page goes when the
// room ends, also while that dialog is open: the dialog stays with the window
// and its answer is dropped. While a download runs, the button shows a ring
// and takes no second press. The slices must outlive the page.
class ScoreboardPage : public QWidget
{
    Q_OBJECT

public:
    ScoreboardPage(ScoresSlice &scores, const MembersSlice &members, QWidget *parent = nullptr);

    TopBar *topBar() const { return m_topBar; }
    // Whether the CSV file's download runs.
    bool exporting() const { return m_exporting; }
    // The export button's action: completes once the download has ended and
    // its file is saved, or dropped when the page went meanwhile.
    QCoro::Task<> exportCsv();

private:
    void showExportState();
    void setExporting(bool exporting);
    void rebuildRows();
    QString nameFor(const QString &clientId) const;
    QCoro::Task<> refresh();

    ScoresSlice &m_scores;
    const MembersSlice &m_members;
    QMap<QString, QString> m_shownNames;
    bool m_exporting = false;
    TopBar *m_topBar;
    QToolButton *m_exportButton;
    ProgressSpinner *m_exportSpinner;
    QStackedWidget *m_body;
    QVBoxLayout *m_rows;
};
