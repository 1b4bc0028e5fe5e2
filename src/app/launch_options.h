#pragma once

#include "features/home/join_link.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QStringList>

#include <optional>

// What the program was started with.
struct LaunchOptions
{
    // --profile DIR: where the preferences are kept instead of the user's
    // configuration directory.
    std::optional<QString> profileDirectory;
    // --join CODE (or --join LINK) or the link sorvaly://join/CODE as the one
    // positional argument, as the desktop entry's %u passes it. A bad request
    // is kept refused, for the window to explain; two or more are refused.
    std::optional<JoinLink> joinLink;
};

// The program's command line: --help, --version, --profile DIR, --join CODE
// and a join link.
class LaunchCommandLine
{
public:
    LaunchCommandLine();

    // Reads arguments (the program's name first) as QCommandLineParser::process
    // does: help, version and unknown options are printed and end the program.
    LaunchOptions process(const QStringList &arguments);
    // Reads arguments without ending the program; none when the parser
    // refuses them (an unknown option, --profile without its directory).
    std::optional<LaunchOptions> parse(const QStringList &arguments);

private:
    LaunchOptions read() const;

    QCommandLineParser m_parser;
    QCommandLineOption m_profile;
    QCommandLineOption m_join;
};
