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
                QStringLiteral("Keep the preferences (client id, last room, consent) in <DIR> instead of the "
                               "per-user configuration directory, e.g. to run a teacher and a student side by side."),
                QStringLiteral("DIR"))
    , m_join(joinOption,
             QStringLiteral("Open the home page as a student and join the room <CODE>, as pressing the join "
                            "button does, once the privacy consent is given. <CODE> is the six-digit room code "
                            "or the whole link sorvaly://join/CODE. A bad code is explained in the window."),
             QStringLiteral("CODE"))
{
    m_parser.setApplicationDescription(QStringLiteral("Sorvaly classroom client."));
    m_parser.addHelpOption();
    m_parser.addVersionOption();
    m_parser.addOption(m_profile);
    m_parser.addOption(m_join);
    m_parser.addPositionalArgument(QStringLiteral("link"),
                                   QStringLiteral("A join link sorvaly://join/CODE, as the desktop entry passes "
                                                  "it: the same as --join CODE."),
                                   QStringLiteral("[link]"));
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
