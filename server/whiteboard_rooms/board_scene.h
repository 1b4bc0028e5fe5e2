#pragma once

#include "wire/board/board_operations.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <map>
#include <optional>
#include <vector>

namespace server {

// One element of a board as stored: the seq of the operation that added it.
struct StoredElement
{
    qint64 seq = 0;
    QString id;
    int page = 0;
    QByteArray json;
};

// One logged operation as stored.
struct StoredOp
{
    qint64 seq = 0;
    QString id;
    QString author;
    QByteArray body; // operationJson()
    bool inEffect = true;
};

// A board as stored: the compacted snapshot (as of snapshotSeq) and the log after it.
struct StoredBoard
{
    qint64 snapshotSeq = 0;
    int pages = 1;
    int currentPage = 0;
    QList<StoredElement> elements; // ascending seq
    QList<StoredOp> ops; // ascending seq, all after snapshotSeq
};

// An accepted operation, checked but not yet applied: what storage must hold.
struct PreparedOp
{
    StoredOp op;
    // The operation as stored (an erase names only elements that exist).
    BoardOp operation;
    // The element it adds (stroke, image).
    std::optional<StoredElement> element;
    // undo/redo: the operation it names and that operation's new state.
    qint64 toggledSeq = 0;
    bool toggledInEffect = false;
    // The accepted-operation frame the other members receive, in UTF-8.
    QByteArray frame;
};

// The oldest operations folded into the snapshot.
struct FoldPlan
{
    qint64 upToSeq = 0;
    int pages = 1;
    int currentPage = 0;
    // Elements of folded operations that join the snapshot.
    QList<StoredElement> addedElements;
    // Elements that leave for good (snapshot rows among them are deleted).
    QList<qint64> droppedElements;
    // The ids of the folded operations, so a late resend is still recognised.
    QList<std::pair<QString, qint64>> foldedIds;
};

// The scene of one board: snapshot elements, the operation log after the
// snapshot with each operation's in-effect state, and the pages. An element is
// in the scene when the operation that added it is in effect and no erase in
// effect names it; the scene keeps per page how many elements are in it.
// prepare() checks an operation against the rules without changing anything;
// apply() changes the scene once storage holds the operation.
class BoardScene
{
public:
    // Rebuilds the scene from storage. Throws BoardRefusal when stored text
    // does not decode (never for text this class wrote).
    explicit BoardScene(const StoredBoard &stored);

    qint64 seq() const { return m_seq; }
    int pages() const { return m_pages; }
    int currentPage() const { return m_currentPage; }

    // The seq of a logged operation with this id.
    std::optional<qint64> loggedSeq(const QString &id) const;
    // Whether operations were folded into the snapshot (or reset away): only
    // then may storage know an operation id that the log does not.
    bool hasFoldedOps() const { return m_snapshotSeq > 0; }

    // Checks an operation of `author` (its id already checked to be the
    // author's and new); an element it adds carries that id and author, as
    // BoardFrameReader reads it. Throws BoardRefusal naming the id.
    PreparedOp prepare(const QString &id, const QString &author, BoardOp operation) const;
    void apply(const PreparedOp &prepared);

    // The elements in the scene, in drawing order.
    std::vector<QByteArray> elements() const;
    // Whether the log holds every operation after `since`.
    bool holdsAfter(qint64 since) const { return since >= m_snapshotSeq && since <= m_seq; }
    // The member frames of the logged operations after `since`.
    QList<QByteArray> framesAfter(qint64 since) const;

    // When the log holds more than `maxLogged` operations: the plan that
    // folds all but `keptLogged` of them into the snapshot.
    std::optional<FoldPlan> foldPlan(int maxLogged, int keptLogged) const;
    void applyFold(const FoldPlan &plan);

    // The service's reset as the next operation: the board emptied, one page.
    PreparedOp prepareReset(const QString &id) const;
    // The ids the reset folds (every logged operation and the reset itself).
    QList<std::pair<QString, qint64>> resetFoldedIds(const PreparedOp &reset) const;
    void applyReset(const PreparedOp &reset);

private:
    enum class Kind { add, erase, history, page };

    struct LoggedOp
    {
        QString id;
        QString author;
        Kind kind = Kind::add;
        bool inEffect = true;
        QStringList erased; // erase: the element ids it names
        std::optional<int> goPage; // page: the page it goes to, else it adds one
        QByteArray frame; // UTF-8: half the memory of a QString, for every logged operation
    };

    struct Element
    {
        QString id;
        int page = 0;
        QByteArray json;
        bool added = true; // the adding operation is in effect
        int erasedBy = 0; // erase operations in effect that name it
        bool present() const { return added && erasedBy == 0; }
    };

    // `frame` is the operation's member frame (memberFrame()), built once.
    static LoggedOp loggedOp(const StoredOp &stored, const BoardOp &operation, QByteArray frame);
    static QByteArray memberFrame(const StoredOp &op);
    // Records the operation's effect in the scene (its elements and pages).
    void record(qint64 seq, LoggedOp logged, const std::optional<StoredElement> &element);
    // Changes one element, keeping the page's count of present elements.
    template<typename Change>
    void changeElement(const QString &id, Change change);
    void setInEffect(LoggedOp &logged, bool inEffect);
    // The elements that taking back (or putting back) the target makes appear.
    QList<QByteArray> elementsBroughtBack(const LoggedOp &target, qint64 targetSeq, bool redo) const;
    int presentOn(int page) const;

    qint64 m_seq = 0;
    qint64 m_snapshotSeq = 0;
    int m_pages = 1;
    int m_currentPage = 0;
    // Page state as of the snapshot, for folding.
    int m_snapshotPages = 1;
    int m_snapshotCurrentPage = 0;
    std::map<qint64, Element> m_elements;
    QHash<QString, qint64> m_elementSeq;
    std::map<qint64, LoggedOp> m_log;
    QHash<QString, qint64> m_logSeq;
    QHash<int, int> m_presentPerPage;
};

} // namespace server
