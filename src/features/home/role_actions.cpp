/*
 * Builds the two role panels of the home card and holds no room logic. A button press leaves a
 * panel only as createRequested or joinRequested. The results come back through setBusy,
 * showCreatedRoomCode and setRoomCodeText, so whoever handles the signals must also end the busy
 * state. Both panels share the layout and header helpers, and the student's field is kept short by
 * a validator that limits length but does not check for digits.
 */
#include "features/home/role_actions.h"

#include "ui/icons.h"
#include "ui/pill.h"
#include "ui/themed_button.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QValidator>

#include <algorithm>

namespace {

constexpr int roomCodeLength = 6;

// Typing and pasting stop at six characters; blanks around what is typed or
// pasted ("123456 " copied from a message) are dropped first. Text set by the
// program is not limited, like the field's content restored from the preferences.
class RoomCodeLengthValidator : public QValidator
{
public:
    using QValidator::QValidator;

    // QLineEdit runs this on each edit by the user, and changes made to input and position here go
    // back into the field. Returning Invalid makes the field refuse the edit and keep its earlier
    // text.
    State validate(QString &input, int &position) const override
    {
        const QString trimmed = input.trimmed();
        if (trimmed.size() != input.size()) {
            // With "  123456 " and the cursor at 9, leading is 2, so the cursor moves to 7 and is
            // clamped to 6, the end of the trimmed text. Input of nothing but blanks has no first
            // character to look for; leading is then the whole size and the cursor lands at 0.
            const qsizetype leading = trimmed.isEmpty() ? input.size() : input.indexOf(trimmed.front());
            position = int(std::clamp<qsizetype>(position - leading, 0, trimmed.size()));
            input = trimmed;
        }
        // Shorter text counts as Acceptable rather than Intermediate because QLineEdit emits
        // returnPressed only for acceptable input; otherwise Enter on a partial code would do
        // nothing.
        return input.size() <= roomCodeLength ? Acceptable : Invalid;
    }
};

QVBoxLayout *columnLayout(QWidget *owner)
{
    auto *layout = new QVBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return layout;
}

void addHeader(QVBoxLayout *layout, const QString &title, const QString &line, QWidget *owner)
{
    auto *titleLabel = new QLabel(title, owner);
    QFont titleFont = titleLabel->font();
    titleFont.setPixelSize(16);
    titleFont.setWeight(QFont::DemiBold);
    titleLabel->setFont(titleFont);
    layout->addWidget(titleLabel);
    layout->addSpacing(6);

    auto *lineLabel = new QLabel(line, owner);
    lineLabel->setWordWrap(true);
    lineLabel->setForegroundRole(QPalette::PlaceholderText);
    layout->addWidget(lineLabel);
    layout->addSpacing(16);
}

} // namespace

// m_createdRoomText is a child of m_createdRoom, so the pill must stay declared before the label
// in the class: members are initialised in declaration order.
TeacherActions::TeacherActions(QWidget *parent)
    : QWidget(parent)
    , m_create(new ThemedButton(ButtonVariant::filled, QStringLiteral("创建房间"), QStringLiteral("add"), this))
    , m_createdRoom(new Pill(QColor(), 12, this))
    , m_createdRoomText(new QLabel(m_createdRoom))
{
    auto *layout = columnLayout(this);
    addHeader(layout, QStringLiteral("教师端"), QStringLiteral("创建房间后将获得 6 位房间码，分享给学生加入。"), this);
    connect(m_create, &QPushButton::clicked, this, &TeacherActions::createRequested);
    layout->addWidget(m_create);

    QColor tint = palette().color(QPalette::Highlight);
    tint.setAlphaF(0.08f);
    m_createdRoom->setFill(tint);
    m_createdRoom->row()->setContentsMargins(12, 10, 12, 10);
    auto *tag = new QLabel(m_createdRoom);
    tag->setPixmap(materialIcon(QStringLiteral("tag"), palette().color(QPalette::Highlight), 18).pixmap(18));
    m_createdRoom->row()->addWidget(tag);
    m_createdRoomText->setTextFormat(Qt::PlainText);
    m_createdRoom->row()->addWidget(m_createdRoomText, 1);
    // Stays hidden until showCreatedRoomCode has a code to display.
    m_createdRoom->hide();
    layout->addSpacing(12);
    layout->addWidget(m_createdRoom);
}

void TeacherActions::setBusy(bool busy)
{
    m_create->setBusy(busy);
}

// Each call replaces the code shown before, and the pill then stays visible.
void TeacherActions::showCreatedRoomCode(const QString &code)
{
    m_createdRoomText->setText(QStringLiteral("上次房间码：") + code);
    m_createdRoom->show();
}

StudentActions::StudentActions(QWidget *parent)
    : QWidget(parent)
    , m_code(new QLineEdit(this))
    , m_join(new ThemedButton(ButtonVariant::filled, QStringLiteral("加入房间"), QStringLiteral("login"), this))
{
    auto *layout = columnLayout(this);
    addHeader(layout, QStringLiteral("学生端"), QStringLiteral("向教师索取 6 位数字房间码后输入加入。"), this);

    auto *label = new QLabel(QStringLiteral("房间码"), this);
    label->setForegroundRole(QPalette::PlaceholderText);
    label->setBuddy(m_code);
    layout->addWidget(label);
    layout->addSpacing(6);

    m_code->setObjectName(QStringLiteral("roomCodeField"));
    m_code->setPlaceholderText(QStringLiteral("000000"));
    // setValidator does not take ownership, so the field is passed as parent to delete the
    // validator with it.
    m_code->setValidator(new RoomCodeLengthValidator(m_code));
    m_code->setAlignment(Qt::AlignCenter);
    // Only a hint to on-screen keyboards; letters from a physical keyboard still get in.
    m_code->setInputMethodHints(Qt::ImhDigitsOnly);
    QFont codeFont = m_code->font();
    codeFont.setPixelSize(24);
    codeFont.setWeight(QFont::DemiBold);
    codeFont.setLetterSpacing(QFont::AbsoluteSpacing, 8);
    m_code->setFont(codeFont);
    layout->addWidget(m_code);
    layout->addSpacing(16);

    connect(m_join, &QPushButton::clicked, this, &StudentActions::joinRequested);
    // Enter in the field joins as the button does; the field is disabled while a join runs.
    connect(m_code, &QLineEdit::returnPressed, this, &StudentActions::joinRequested);
    layout->addWidget(m_join);
}

void StudentActions::setBusy(bool busy)
{
    m_code->setEnabled(!busy);
    m_join->setBusy(busy);
}

// Returns the field as it stands, possibly empty, too short or with characters other than digits,
// so check it before using it as a room code.
QString StudentActions::roomCodeText() const
{
    return m_code->text();
}

void StudentActions::setRoomCodeText(const QString &code)
{
    m_code->setText(code);
}
