/*
 * Lets the teacher search the question bank and send a found item to the room or to chosen
 * students. The constructor builds either a side rail or a strip that expands, around one shared
 * search body. search() starts QuestionSearchModel, whose signals lead back to showSearchState,
 * rebuildTiles and showItem; changes in the room or the selection lead to showRoomState. A tap on
 * a tile runs displayItem as a detached coroutine, which may outlive the panel, so it checks
 * guarded pointers after waiting.
 */
#include "features/questions/question_list_panel.h"

#include "core/detached_task.h"
#include "core/network/api_exception.h"
#include "features/questions/member_selection.h"
#include "features/questions/question_content_view.h"
#include "features/questions/question_image_loader.h"
#include "features/questions/question_item_tile.h"
#include "features/questions/question_search_model.h"
#include "session/classroom/classroom_members.h"
#include "ui/fitted_scroll_area.h"
#include "ui/icons.h"
#include "ui/labels.h"
#include "ui/notice.h"
#include "ui/panel_placeholder.h"
#include "ui/progress_spinner.h"
#include "ui/tap_frame.h"
#include "ui/theme.h"
#include "ui/themed_button.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

// The bottom form's expand chevron: the icon turned by an angle that follows
// the open state in 200 ms.
class ExpandChevron : public QWidget
{
public:
    explicit ExpandChevron(QWidget *parent)
        : QWidget(parent)
        , m_turn(new QVariantAnimation(this))
    {
        setFixedSize(iconSize, iconSize);
        // Clicks pass through to the row beneath, which does the toggling.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        m_turn->setDuration(200);
        connect(m_turn, &QVariantAnimation::valueChanged, this, [this](const QVariant &angle) {
            m_angle = angle.toDouble();
            update();
        });
    }

    // Starts from the angle now drawn, so a reversal in mid-turn does not jump: closing at 90
    // degrees runs from 90 back to 0.
    void turnTo(double angle)
    {
        m_turn->stop();
        m_turn->setStartValue(m_angle);
        m_turn->setEndValue(angle);
        m_turn->start();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // Moves the origin to the widget's centre so that rotate() turns about it; the icon's
        // square then runs from -12 to 12 on both axes.
        painter.translate(width() / 2.0, height() / 2.0);
        painter.rotate(m_angle);
        const QIcon icon = materialIcon(QStringLiteral("expand_more"), palette().color(QPalette::WindowText), iconSize);
        icon.paint(&painter, QRect(-iconSize / 2, -iconSize / 2, iconSize, iconSize));
    }

private:
    static constexpr int iconSize = 24;
    QVariantAnimation *m_turn;
    double m_angle = 0;
};

namespace {

constexpr int searchingRingSize = 36;
constexpr int boundedListHeight = 320;
constexpr int revealDurationMs = 220;
const QString titleText = QStringLiteral("题库");

// The colour's own alpha is ignored; opacity takes its place.
QString rgba(QColor color, double opacity)
{
    return QStringLiteral("rgba(%1, %2, %3, %4)").arg(color.red()).arg(color.green()).arg(color.blue()).arg(opacity);
}

// The results' scroll area over their column. Bounded, it is as tall as its
// content up to the bound and scrolls beyond it; unbounded it takes the height
// it is given.
QScrollArea *resultsScrollArea(QWidget *column, int bound, QWidget *parent)
{
    QScrollArea *scroll = nullptr;
    // A bound of 0 stands for unbounded, which is what the side rail passes.
    if (bound > 0) {
        scroll = new FittedScrollArea(column, parent);
        scroll->setMaximumHeight(bound);
    } else {
        scroll = new QScrollArea(parent);
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setWidget(column);
    }
    scroll->setAccessibleName(QStringLiteral("搜索结果"));
    return scroll;
}

} // namespace

// The widgets are built before the signals are connected, since the slots use them without null
// checks. The slices and the selection are used long after construction, so they must live as long
// as the panel.
QuestionListPanel::QuestionListPanel(QuestionsSlice &questions, const MembersSlice &members, MemberSelection &selection,
                                     ApiClient &apiClient, QuestionListPanelOptions options, QWidget *parent)
    : QWidget(parent)
    , m_questions(questions)
    , m_members(members)
    , m_selection(selection)
    , m_options(std::move(options))
    , m_model(new QuestionSearchModel(apiClient, this))
    , m_imageLoader(new QuestionImageLoader(this))
    , m_layout(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("questionListPanel"));
    m_layout->setSpacing(8);
    if (m_options.sideRail) {
        m_layout->setContentsMargins(12, 12, 12, 12);
        m_layout->addWidget(buildSideRailHeader());
        m_layout->addWidget(buildSearchBody(), 1);
    } else {
        // A thin line on top separates the strip from the board above.
        const QColor outline = createAppTheme().colors.outline;
        // A QWidget subclass paints the background and border of a style sheet only with this
        // attribute set; without it the top line would be missing.
        setAttribute(Qt::WA_StyledBackground);
        setStyleSheet(
            QStringLiteral("QWidget#questionListPanel { border-top: 1px solid %1; }").arg(rgba(outline, 0.6)));
        m_layout->setContentsMargins(12, 8, 12, 8);
        m_layout->addWidget(buildExpandRow());
        m_reveal = new QWidget(this);
        m_reveal->setObjectName(QStringLiteral("questionSearchReveal"));
        auto *revealLayout = new QVBoxLayout(m_reveal);
        // Left unconstrained, the reveal can be animated below its content's height.
        revealLayout->setSizeConstraint(QLayout::SetNoConstraint);
        revealLayout->setContentsMargins(0, 0, 0, 0);
        revealLayout->addWidget(buildSearchBody());
        // The strip starts closed, matching the rule that a closed reveal is both capped at 0 and
        // hidden.
        m_reveal->setMaximumHeight(0);
        m_reveal->hide();
        m_layout->addWidget(m_reveal);
        m_revealAnimation = new QPropertyAnimation(m_reveal, "maximumHeight", this);
        m_revealAnimation->setDuration(revealDurationMs);
        m_revealAnimation->setEasingCurve(QEasingCurve::OutCubic);
        // Runs only when a move reaches its end, not when setExpanded stops it. An open body loses
        // its cap so that later results can make it taller; a closed one is hidden, which also
        // removes its layout spacing and takes its controls out of the Tab order.
        connect(m_revealAnimation, &QPropertyAnimation::finished, this, [this] {
            if (m_expanded)
                m_reveal->setMaximumHeight(QWIDGETSIZE_MAX);
            else
                m_reveal->hide();
        });
    }

    connect(m_model, &QuestionSearchModel::searchStateChanged, this, &QuestionListPanel::showSearchState);
    connect(m_model, &QuestionSearchModel::resultsChanged, this, &QuestionListPanel::rebuildTiles);
    connect(m_model, &QuestionSearchModel::itemChanged, this, &QuestionListPanel::showItem);
    connect(&m_questions, &QuestionsSlice::changed, this, &QuestionListPanel::showRoomState);
    connect(&m_selection, &MemberSelection::changed, this, &QuestionListPanel::showRoomState);
    // The signals report changes only, so the starting state is fetched here by hand. This also
    // hides the error row and gives the search button its text.
    showSearchState();
    showRoomState();
}

void QuestionListPanel::setAssignToFocusedStudent(bool assign)
{
    m_options.assignToFocusedStudent = assign;
    // The option is part of targets(), so the hints on the tiles must be worked out again.
    showRoomState();
}

// Opening grows the search body from the top, closing shrinks it away.
void QuestionListPanel::setExpanded(bool expanded)
{
    // The side rail has no reveal, chevron or subtitle, so the pointers used below are set only
    // for the strip.
    if (m_options.sideRail || expanded == m_expanded)
        return;
    m_expanded = expanded;
    m_subtitle->setVisible(!expanded);
    m_chevron->turnTo(expanded ? 180 : 0);
    m_revealAnimation->stop();
    // A reversal goes on from the current height: reopening a body that has shrunk to 150 starts
    // at 150, not at 0.
    const int from = m_reveal->isVisible() ? m_reveal->height() : 0;
    // The cap is set before show(), so the body does not appear at full height for a moment.
    m_reveal->setMaximumHeight(from);
    m_reveal->show();
    m_revealAnimation->setStartValue(from);
    // The target is the height wanted now. If results change it during the move, the finished
    // handler lifts the cap and the layout corrects it.
    m_revealAnimation->setEndValue(expanded ? m_reveal->sizeHint().height() : 0);
    m_revealAnimation->start();
}

QList<QuestionItemTile *> QuestionListPanel::tiles() const
{
    // Searches the object tree, so there is no separate list to keep in step. It relies on the
    // tiles being created below m_results.
    return m_results->findChildren<QuestionItemTile *>();
}

QWidget *QuestionListPanel::buildSideRailHeader()
{
    auto *header = new QWidget(this);
    auto *layout = new QHBoxLayout(header);
    layout->setContentsMargins(4, 0, 0, 0);
    layout->setSpacing(12);
    layout->addWidget(iconLabel(QStringLiteral("menu_book"), palette().color(QPalette::Highlight), 24, header));
    layout->addWidget(plainLabel(titleText, 16, QFont::Medium, header), 1);
    auto *collapse = new QToolButton(header);
    collapse->setObjectName(QStringLiteral("collapseQuestionBankButton"));
    nameIconControl(collapse, QStringLiteral("收起题库"));
    collapse->setIcon(materialIcon(QStringLiteral("chevron_right"), palette().color(QPalette::WindowText)));
    collapse->setIconSize(QSize(24, 24));
    collapse->setAutoRaise(true);
    connect(collapse, &QToolButton::clicked, this, [this] {
        // The callback is optional; without one the button does nothing.
        if (m_options.onCollapse)
            m_options.onCollapse();
    });
    layout->addWidget(collapse);
    return header;
}

QWidget *QuestionListPanel::buildExpandRow()
{
    auto *row = new TapFrame(this);
    row->setObjectName(QStringLiteral("questionBankExpandRow"));
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(12);
    layout->addWidget(iconLabel(QStringLiteral("menu_book"), palette().color(QPalette::Highlight), 24, row));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(0);
    texts->addWidget(plainLabel(titleText, 16, QFont::Medium, row));
    auto *subtitle = plainLabel(QStringLiteral("点击展开搜题"), 13, QFont::Normal, row);
    subtitle->setObjectName(QStringLiteral("questionBankSubtitle"));
    subtitle->setForegroundRole(QPalette::PlaceholderText);
    m_subtitle = subtitle;
    texts->addWidget(subtitle);
    layout->addLayout(texts, 1);
    m_chevron = new ExpandChevron(row);
    layout->addWidget(m_chevron);
    // Reads m_expanded at the tap, so a tap during the animation turns it round.
    connect(row, &TapFrame::activated, this, [this] { setExpanded(!m_expanded); });
    return row;
}

QWidget *QuestionListPanel::buildSearchBody()
{
    // The panel is only the first parent: adding the body to a layout moves it to that layout's
    // widget, in the strip the reveal.
    auto *body = new QWidget(this);
    auto *layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(buildSearchControls());
    layout->addWidget(buildErrorRow());
    // The side rail's list takes the remaining height; the strip's list is as tall as its tiles.
    layout->addWidget(buildResultsList(), m_options.sideRail ? 1 : 0);
    // Height beyond what the strip's list needs gathers at the bottom instead of spreading the
    // controls apart.
    if (!m_options.sideRail)
        layout->addStretch(1);
    return body;
}

QWidget *QuestionListPanel::buildSearchControls()
{
    auto *controls = new QWidget(this);
    auto *layout = new QHBoxLayout(controls);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);

    m_subject = new QComboBox(controls);
    m_subject->setObjectName(QStringLiteral("questionSubject"));
    // The label is what the user sees; the code travels as item data and is what the model gets.
    for (const QuestionSubject &subject : questionSubjects())
        m_subject->addItem(subject.label, subject.code);
    // Connected after the items are added: the first addItem moves the index from -1 to 0 and
    // would otherwise call setSubject during construction.
    connect(m_subject, &QComboBox::currentIndexChanged, this,
            [this] { m_model->setSubject(m_subject->currentData().toString()); });
    layout->addWidget(m_subject, 1);

    m_keyword = new QLineEdit(controls);
    m_keyword->setObjectName(QStringLiteral("questionKeyword"));
    m_keyword->setPlaceholderText(QStringLiteral("关键词"));
    m_keyword->setAccessibleName(QStringLiteral("关键词"));
    m_keyword->setClearButtonEnabled(true);
    // Enter and the button share search(), so its guard against a second search covers both.
    connect(m_keyword, &QLineEdit::returnPressed, this, &QuestionListPanel::search);
    layout->addWidget(m_keyword, 2);
    // The dropdown stands as tall as the outlined field beside it.
    m_subject->setMinimumHeight(m_keyword->sizeHint().height());

    // Created without a text: showSearchState sets it at the end of the constructor and swaps it
    // with the ring afterwards.
    m_searchButton = new ThemedButton(ButtonVariant::filled, QString(), QString(), controls);
    m_searchButton->setObjectName(QStringLiteral("questionSearchButton"));
    connect(m_searchButton, &QPushButton::clicked, this, &QuestionListPanel::search);
    layout->addWidget(m_searchButton);
    return controls;
}

QWidget *QuestionListPanel::buildErrorRow()
{
    const QColor error = createAppTheme().colors.error;
    m_errorRow = new QWidget(this);
    m_errorRow->setObjectName(QStringLiteral("questionSearchError"));
    auto *layout = new QHBoxLayout(m_errorRow);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(iconLabel(QStringLiteral("error_outline"), error, 18, m_errorRow), 0, Qt::AlignTop);
    auto *text = plainLabel(QString(), 14, QFont::Normal, m_errorRow);
    // showSearchState finds the label by this name and uses the result unchecked, so both places
    // must change together.
    text->setObjectName(QStringLiteral("questionSearchErrorText"));
    text->setWordWrap(true);
    text->setStyleSheet(QStringLiteral("color: %1;").arg(error.name()));
    layout->addWidget(text, 1);
    return m_errorRow;
}

// Three pages: the placeholder, the ring of a first search, and the tiles.
QWidget *QuestionListPanel::buildResultsList()
{
    // showSearchState selects pages by number, so the order of the addWidget calls is fixed: 0
    // placeholder, 1 searching, 2 tiles.
    m_results = new QStackedWidget(this);
    m_results->setObjectName(QStringLiteral("questionResults"));

    auto *placeholderPage = new QWidget(m_results);
    placeholderPage->setObjectName(QStringLiteral("questionPlaceholder"));
    auto *placeholderLayout = new QVBoxLayout(placeholderPage);
    placeholderLayout->setContentsMargins(16, 24, 16, 24);
    placeholderLayout->addWidget(
        new PanelPlaceholder(QStringLiteral("search"), QStringLiteral("输入关键词后搜索题目"), placeholderPage), 0,
        Qt::AlignCenter);
    m_results->addWidget(placeholderPage);

    auto *searchingPage = new QWidget(m_results);
    searchingPage->setObjectName(QStringLiteral("questionSearching"));
    auto *searchingLayout = new QVBoxLayout(searchingPage);
    searchingLayout->setContentsMargins(16, 24, 16, 24);
    searchingLayout->addWidget(new ProgressSpinner(searchingRingSize, searchingPage), 0, Qt::AlignCenter);
    m_results->addWidget(searchingPage);

    auto *column = new QWidget;
    m_tiles = new QVBoxLayout(column);
    m_tiles->setContentsMargins(0, 0, 0, 0);
    m_tiles->setSpacing(8);
    // This stretch stays the last item of the column. It keeps a few tiles at the top, and
    // rebuildTiles counts on it when inserting.
    m_tiles->addStretch(1);
    QScrollArea *scroll = resultsScrollArea(column, m_options.sideRail ? 0 : boundedListHeight, m_results);
    scroll->setObjectName(QStringLiteral("questionTiles"));
    m_results->addWidget(scroll);
    return m_results;
}

QWidget *QuestionListPanel::buildCurrentQuestionBanner()
{
    // Needs a current question, as the optional is dereferenced unchecked; showRoomState calls
    // this only when there is one.
    const QuestionSnapshot &question = *m_questions.currentQuestion();
    const AppColorScheme colors = createAppTheme().colors;
    auto *banner = new QFrame(this);
    banner->setObjectName(QStringLiteral("currentQuestionBanner"));
    // Naming the object keeps the background and rounding off the labels inside, since QLabel
    // derives from QFrame.
    banner->setStyleSheet(QStringLiteral("QFrame#currentQuestionBanner { background: %1; border-radius: 12px; }")
                              .arg(rgba(colors.primaryContainer, 0.35)));
    auto *layout = new QHBoxLayout(banner);
    layout->setContentsMargins(12, 10, 8, 10);
    layout->setSpacing(8);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    texts->addWidget(plainLabel(QStringLiteral("当前展示中"), 14, QFont::DemiBold, banner));
    // At most three lines of the stem with its own formulas, compact images.
    auto *content = new QuestionContentView(question.stem, std::nullopt, question.stemImages, 3, true, banner,
                                            m_imageLoader);
    content->setObjectName(QStringLiteral("questionContent"));
    texts->addWidget(content);
    layout->addLayout(texts, 1);
    auto *close = new ThemedButton(ButtonVariant::text, QStringLiteral("关闭"), QString(), banner);
    close->setObjectName(QStringLiteral("closeQuestionButton"));
    // A click handler cannot wait for a coroutine, so the request runs detached. The banner is not
    // removed here; it goes when the questions slice reports the change.
    connect(close, &QPushButton::clicked, this, [this] { startDetached(closeQuestion()); });
    layout->addWidget(close, 0, Qt::AlignVCenter);
    return banner;
}

QuestionItemTile *QuestionListPanel::buildItemTile(const PaperItemSummary &item)
{
    // The parent is the column inside the scroll area, which is what lets tiles() find the tile
    // below m_results.
    auto *tile = new QuestionItemTile(item.id, m_imageLoader, m_tiles->parentWidget());
    tile->setHint(tileHint());
    // Copied because item refers into the model's results, which a later search can replace while
    // the tile's handler is still connected.
    const QString itemId = item.id;
    connect(tile, &QuestionItemTile::activated, this, [this, itemId] { startDetached(displayItem(itemId)); });
    return tile;
}

void QuestionListPanel::search()
{
    // A search in progress is left to finish; a further request is dropped, not queued.
    if (!m_model->searching())
        m_model->search(m_keyword->text());
}

void QuestionListPanel::showSearchState()
{
    const bool searching = m_model->searching();
    m_subject->setEnabled(!searching);
    m_keyword->setEnabled(!searching);
    // The ring takes the text's place.
    m_searchButton->setBusy(searching);
    m_searchButton->setText(searching ? QString() : QStringLiteral("搜"));

    const std::optional<QString> &error = m_model->searchError();
    m_errorRow->findChild<QLabel *>(QStringLiteral("questionSearchErrorText"))->setText(error.value_or(QString()));
    m_errorRow->setVisible(error.has_value());

    // The ring appears only when there is nothing to show yet; with results present, a new search
    // keeps the tiles on screen. After a failed search without results, page 2 leaves an empty
    // list below the error row, not the placeholder's invitation to search.
    const bool noResults = m_model->results().isEmpty();
    if (noResults && !searching && !error)
        m_results->setCurrentIndex(0);
    else if (noResults && searching)
        m_results->setCurrentIndex(1);
    else
        m_results->setCurrentIndex(2);
}

// Tab goes from the search button through the tiles in order.
void QuestionListPanel::rebuildTiles()
{
    // Deleted at once, not later: tiles() searches the object tree, and showItem below would
    // otherwise still find old tiles with the same id.
    qDeleteAll(tiles());
    QWidget *previous = m_searchButton;
    for (const PaperItemSummary &item : m_model->results()) {
        QuestionItemTile *tile = buildItemTile(item);
        // Inserts before the trailing stretch. With no tiles the count is 1 and the index 0; with
        // two tiles the count is 3 and the index 2, so the order of the results is kept.
        m_tiles->insertWidget(m_tiles->count() - 1, tile);
        // Fills the new tile through the same path as a later itemChanged, so a detail or error
        // the model already has shows right away. The tile must exist by now, because showItem
        // looks it up by id.
        showItem(item.id);
        setTabOrder(previous, tile);
        previous = tile;
    }
}

void QuestionListPanel::showItem(const QString &itemId)
{
    const auto &items = m_model->results();
    const auto found = std::find_if(items.cbegin(), items.cend(),
                                    [&itemId](const PaperItemSummary &item) { return item.id == itemId; });
    // A change for an item that is no longer among the results is ignored.
    if (found == items.cend())
        return;
    const PaperItemDetail *detail = m_model->detailFor(itemId);
    // The loop does not stop at the first match, so if an id occurs twice in the results, both
    // tiles are updated.
    for (QuestionItemTile *tile : tiles()) {
        if (tile->itemId() != itemId)
            continue;
        tile->setTypeLabel(preferredTypeLabel(*found, detail));
        // Cheap to repeat: the tile rebuilds its content only when the stem or images differ, so a
        // change in loading or error alone keeps its images.
        tile->setQuestion(preferredStem(*found, detail), preferredImages(*found, detail));
        tile->setLoading(m_model->loadingDetail(itemId));
        tile->setError(m_model->detailError(itemId));
    }
}

// The banner follows the room's current question; hints follow the
// selection and the panel's input.
void QuestionListPanel::showRoomState()
{
    const std::optional<QuestionSnapshot> &question = m_questions.currentQuestion();
    // The key joins id, stem and images, the parts whose change rebuilds the banner; a change in
    // the options alone leaves it standing. No question gives an empty key, which a real question
    // cannot produce because its key has at least two line breaks.
    const QString key = question ? question->itemId + u'\n' + question->stem + u'\n' + question->stemImages.join(u'\n')
                                 : QString();
    if (key != m_bannerKey) {
        m_bannerKey = key;
        // Deleting the banner also takes it out of m_layout. The pointer is replaced in the next
        // statement, so it does not stay dangling.
        delete m_banner;
        m_banner = question ? buildCurrentQuestionBanner() : nullptr;
        // Index 0 puts the banner above the header or the expand row in both layouts.
        if (m_banner)
            m_layout->insertWidget(0, m_banner);
    }
    // Runs even when the banner is unchanged, because a new selection changes the hints without
    // changing the question.
    const QString hint = tileHint();
    for (QuestionItemTile *tile : tiles())
        tile->setHint(hint);
}

// Read afresh on each call, so hints and sending both see the selection, the option and the
// focused student as they are at that moment.
QuestionTargets QuestionListPanel::targets() const
{
    return {m_selection.memberMultiSelectMode(), m_selection.selectedStudentIds(), m_options.assignToFocusedStudent,
            m_members.focusedStudentClientId()};
}

QString QuestionListPanel::tileHint() const
{
    // Uses the same targets() that displayItem sends, so the hint describes where a tap would go
    // now. With three students selected it reads 发给选中 3 人.
    switch (m_questions.questionAudience(targets())) {
    case QuestionAudience::selectedStudents:
        return QStringLiteral("发给选中 %1 人").arg(m_selection.selectedStudentIds().size());
    case QuestionAudience::focusedStudent:
        return QStringLiteral("发给该生");
    case QuestionAudience::room:
        break;
    }
    // Sending to the whole room needs no hint, and the tile hides an empty one.
    return QString();
}

// The id is taken by value: the coroutine's frame then holds its own copy, while a reference could
// dangle once the tile or its handler goes during the wait.
QCoro::Task<> QuestionListPanel::displayItem(QString itemId)
{
    // Both pointers are made before the first wait. Afterwards the panel may be gone, and then
    // m_selection cannot be reached through it, so the selection has a guard of its own.
    const QPointer<QuestionListPanel> self(this);
    const QPointer<MemberSelection> selection(&m_selection);
    try {
        // targets() is evaluated before the wait, so a selection changed while the request is
        // under way does not alter who gets the question.
        const QuestionPushed pushed = co_await m_questions.pushQuestion(itemId, targets());
        // Students who have their question are no longer picked, also when the panel went meanwhile.
        if (selection && pushed.audience == QuestionAudience::selectedStudents && pushed.studentCount > 0)
            selection->setMemberMultiSelectMode(false);
        if (!self)
            co_return;
        // A count of 0 means that nobody was chosen, so the notice asks for a choice instead of
        // confirming. Multi-select mode then stays on, since the check above needs a count over 0.
        switch (pushed.audience) {
        case QuestionAudience::selectedStudents:
            Notice::showIn(this,
                           pushed.studentCount == 0 ? QStringLiteral("请先在成员列表选择学生")
                                                    : QStringLiteral("已发给 %1 人").arg(pushed.studentCount));
            break;
        case QuestionAudience::focusedStudent:
            Notice::showIn(
                this, pushed.studentCount == 0 ? QStringLiteral("请先在顶栏选择学生") : QStringLiteral("已发给该生"));
            break;
        case QuestionAudience::room:
            // No notice: the banner appears with the room's event.
            break;
        }
    } catch (const ApiException &error) {
        // A failure leaves the selection as it was, so the teacher can tap again. With the panel
        // gone there is nowhere to show the message, and it is dropped.
        if (self)
            Notice::showIn(this, error.message());
    }
}

QCoro::Task<> QuestionListPanel::closeQuestion()
{
    // The banner's button starts this detached, so the panel can be destroyed during the wait;
    // self must be checked before this is used again.
    const QPointer<QuestionListPanel> self(this);
    try {
        // Success needs no further step here: showRoomState removes the banner when the slice
        // changes.
        co_await m_questions.closeQuestion();
    } catch (const ApiException &error) {
        if (self)
            Notice::showIn(this, error.message());
    }
}
