/*
 * Shows the privacy policy as a scrolling column under a fixed top bar. The text comes from a
 * constant table that the constructor walks once, turning each entry into a title label and a body
 * label, so a section is added or reworded in the table alone. The version line is read from
 * AppPreferences instead, so a change to the text does not change the version shown.
 */
#include "features/legal/privacy_page.h"

#include "core/persistence/app_preferences.h"
#include "ui/navigator.h"
#include "ui/top_bar.h"

#include <QLabel>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Both pointers refer to null-terminated UTF-16 literals, which live for the whole run and let the
// table be constexpr.
struct PolicySection
{
    const char16_t *title;
    const char16_t *body;
};

constexpr PolicySection policySections[] = {
    {u"1. 引言",
     u"Korvid「Sorvaly」App 用于教师与学生之间的教学协作：同步白板笔迹与题库题目展示。适用版本：V0.0.1 / "
     u"V0.0.1plus 内测版（无账号登录）。"},
    {u"2. 我们收集的信息",
     u"设备标识（客户端生成的 client_id）、房间信息、白板笔迹、教师所选题目快照、本地偏好（角色、房间码记忆、"
     u"隐私同意版本）。我们不收集手机号、精确地理位置或学生作答内容。"},
    {u"3. 我们如何使用信息", u"在同一房间内实时同步白板与题目，供教学使用；不用于广告或出售给第三方。"},
    {u"4. 第三方服务", u"tobrin 题库、题目配图 image-proxy、Apple TestFlight 等平台分发服务。"},
    {u"5. 数据存储与保留",
     u"房间与白板数据保存在团队服务器，房间结束后按运维策略清理；本地同意记录保存在您的设备直至卸载或清除数据。"},
    {u"6. 学生协作书写",
     u"教师开启「允许学生书写」后，学生笔迹将与教师笔迹一并同步给房间内其他成员。笔迹可能带有设备级 client_id "
     u"归属，不关联实名账号。"},
    {u"7. 您的权利",
     u"可在应用内查看本政策；不同意时可停止使用。内测阶段如需删除服务器侧房间数据，请联系产品团队并提供房间码与时间。"},
    {u"8. 未成年人", u"本应用面向教学场景，建议未成年人在教师或监护人指导下使用。"},
};

// Plain text keeps Qt from guessing at rich text, so characters such as '<' would appear as
// written. Word wrap lets a long paragraph grow in height instead of widening the column.
QLabel *textLabel(const QString &text, int pixelSize, QFont::Weight weight, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    label->setFont(font);
    return label;
}

} // namespace

PrivacyPage::PrivacyPage(Navigator &navigator, QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *topBar = new TopBar(QStringLiteral("隐私政策"), this);
    connect(topBar->addBackButton(), &QToolButton::clicked, this, [&navigator] { navigator.pop(); });
    layout->addWidget(topBar);

    auto *scroll = new QScrollArea(this);
    scroll->setAccessibleName(QStringLiteral("隐私政策全文"));
    // Makes the column take the viewport's width, which the wrapped labels need to break their
    // lines; without it the column would keep its own size hint.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    layout->addWidget(scroll, 1);

    auto *column = new QWidget(scroll);
    auto *content = new QVBoxLayout(column);
    content->setContentsMargins(24, 24, 24, 24);
    content->setSpacing(0);
    content->addWidget(textLabel(QStringLiteral("Sorvaly App 隐私政策"), 24, QFont::Normal, column));
    content->addSpacing(8);
    auto *version = textLabel(QStringLiteral("版本 ") + QString(AppPreferences::currentPolicyVersion), 12,
                              QFont::Normal, column);
    version->setObjectName(QStringLiteral("policyVersion"));
    version->setForegroundRole(QPalette::PlaceholderText);
    content->addWidget(version);
    content->addSpacing(24);

    for (const PolicySection &section : policySections) {
        // fromUtf16 gets no length and reads up to the terminating null.
        content->addWidget(textLabel(QString::fromUtf16(section.title), 22, QFont::Normal, column));
        content->addSpacing(8);
        auto *body = textLabel(QString::fromUtf16(section.body), 14, QFont::Normal, column);
        // Setting the flags by hand allows selection by mouse and keyboard without making the text
        // editable.
        body->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        body->setCursor(Qt::IBeamCursor);
        content->addWidget(body);
        content->addSpacing(20);
    }
    // Takes up spare height in a tall window, so the sections stay together at the top.
    content->addStretch(1);
    // Set last, once the column has its layout and labels; the scroll area owns the column from
    // here on.
    scroll->setWidget(column);
}
