#include "app/launch_options.h"

namespace {

const QString joinOption = QStringLiteral("join");

// QCommandLineParser takes whatever follows --join as its value, and ends the
// program when nothing does. A room code or a link never begins with '-', so
// a --join followed by nothing or by another option is given an empty value
// instead: the window then says that the code is missing, and the option
// after it still counts.
QStringList withMissingJoinValuesEmpty(QStringList arguments)
{
    const QString bareOption = QStringLiteral("--") + joinOption;
    for (qsizetype i = 1; i < arguments.size() && arguments[i] != QLatin1String("--"); ++i) {
        if (arguments[i] == bareOption && (i + 1 == arguments.size() || arguments[i + 1].startsWith(u'-')))
            arguments[i] = bareOption + u'=';
    }
    return arguments;
}

} // namespace

LaunchCommandLine::LaunchCommandLine()
    : m_profile(QStringLiteral("profile"),
                QStringLiteral("把偏好设置（客户端标识、上次的房间、隐私同意）保存在目录 <DIR>，"
                               "而不是用户的配置目录，例如让教师和学生并排运行。"),
                QStringLiteral("DIR"))
    , m_join(joinOption,
             QStringLiteral("以学生身份打开首页，并在同意隐私政策后加入房间 <CODE>，与点击“加入房间”相同。"
                            "<CODE> 是六位房间码，或完整的链接 sorvaly://join/CODE。"
                            "房间码有误时，窗口中会说明原因。"),
             QStringLiteral("CODE"))
{
    m_parser.setApplicationDescription(QStringLiteral("Sorvaly 课堂客户端。"));
    m_parser.addHelpOption();
    m_parser.addVersionOption();
    m_parser.addOption(m_profile);
    m_parser.addOption(m_join);
    m_parser.addPositionalArgument(QStringLiteral("link"),
                                   QStringLiteral("加入链接 sorvaly://join/CODE（桌面启动项这样传入），"
                                                  "与 --join CODE 相同。"),
                                   QStringLiteral("[链接]"));
}

LaunchOptions LaunchCommandLine::process(const QStringList &arguments)
{
    m_parser.process(withMissingJoinValuesEmpty(arguments));
    return read();
}

std::optional<LaunchOptions> LaunchCommandLine::parse(const QStringList &arguments)
{
    if (!m_parser.parse(withMissingJoinValuesEmpty(arguments)))
        return std::nullopt;
    return read();
}

LaunchOptions LaunchCommandLine::read() const
{
    LaunchOptions options;
    if (m_parser.isSet(m_profile))
        options.profileDirectory = m_parser.value(m_profile);
    const QStringList codes = m_parser.values(m_join);
    const QStringList links = m_parser.positionalArguments();
    if (codes.size() + links.size() > 1)
        options.joinLink = JoinLink::refused(QStringLiteral("一次只能加入一个房间，请只打开一个加入链接"));
    else if (!codes.isEmpty())
        options.joinLink = JoinLink::fromOptionValue(codes.first());
    else if (!links.isEmpty())
        options.joinLink = JoinLink::fromLink(links.first());
    return options;
}
