/*
 * Reads a command's arguments by a grammar declared beforehand, and makes its usage text, help and
 * error line from the same declarations. A command adds its options through chained calls, then
 * calls parse(), which runs read() and settles --help and bad arguments; afterwards the getters
 * answer from what read() stored. Qt does the splitting, with a new parser for each read(), and
 * strings go into it and come back through a pair of byte-preserving conversions.
 */
#include "app/command_line.h"

#include <iostream>
#include <sstream>

#include <QCommandLineParser>

namespace lorvane {

namespace {

// Latin-1 maps every byte to one character and back, so names that are not UTF-8 survive the
// parser, which works on QString.
QString fromBytes(const std::string& bytes) {
    // The byte 0xE9 becomes the character U+00E9, and toBytes() turns it back into 0xE9.
    return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

std::string toBytes(const QString& text) {
    // Exact for characters up to U+00FF, which is all that fromBytes() produces.
    return text.toLatin1().toStdString();
}

}  // namespace

CommandLine::CommandLine(std::string command, std::string synopsis, std::string summary)
    : command_(std::move(command)), synopsis_(std::move(synopsis)), summary_(std::move(summary)) {}

CommandLine& CommandLine::option(const std::string& name, const std::string& value,
                                 const std::string& help) {
    // The value's name must not be empty here, as an empty one is what marks a flag in read() and
    // help().
    options_.push_back({name, value, help});
    return *this;
}

CommandLine& CommandLine::flag(const std::string& name, const std::string& help) {
    options_.push_back({name, {}, help});
    return *this;
}

CommandLine& CommandLine::homeOption() {
    return option("home", "DIR",
                  "the folder that holds Documents and Library (else $LORVANE_HOME, else "
                  "~/.local/share/lorvane)");
}

bool CommandLine::read(const std::vector<std::string>& arguments, std::string& error) {
    QCommandLineParser parser;
    // "-home" reads as "--home" rather than as the letters h, o, m and e.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.addOption(QCommandLineOption(QStringList{QStringLiteral("h"), QStringLiteral("help")}));
    for (const Option& option : options_) {
        // Giving Qt a value name is what makes the option expect a value; without one it is a
        // plain switch.
        parser.addOption(option.value.empty() ? QCommandLineOption(fromBytes(option.name))
                                              : QCommandLineOption(fromBytes(option.name), {},
                                                                   fromBytes(option.value)));
    }
    // Qt skips the first entry as the program's name, so without it the first real argument would
    // be lost.
    QStringList list{QStringLiteral("lorvane")};
    for (const auto& argument : arguments) {
        list.append(fromBytes(argument));
    }
    // Cleared before the parse, so that refused arguments do not leave the results of an earlier
    // read behind.
    values_.clear();
    set_.clear();
    positional_.clear();
    if (!parser.parse(list)) {
        const QStringList unknown = parser.unknownOptionNames();
        if (!unknown.isEmpty()) {
            const std::string name = toBytes(unknown.front());
            // Rebuilds the dashes, which Qt leaves off: "x" is reported as "-x" and "colour" as
            // "--colour".
            error = "unknown option " + std::string(name.size() == 1 ? "-" : "--") + name;
        } else {
            // Qt's own sentence, such as "Missing value after '--home'.", as a clause.
            error = toBytes(parser.errorText());
            if (!error.empty() && error.back() == '.') {
                error.pop_back();
            }
            // The text follows "lorvane NAME: " in fail(), hence the small first letter: "missing
            // value after '--home'". Other first characters are left alone.
            if (!error.empty() && error[0] >= 'A' && error[0] <= 'Z') {
                error[0] = static_cast<char>(error[0] - 'A' + 'a');
            }
        }
        return false;
    }
    help_ = parser.isSet(QStringLiteral("help"));
    for (const Option& option : options_) {
        const QString name = fromBytes(option.name);
        if (!parser.isSet(name)) {
            continue;
        }
        // Presence is kept apart from the value, so that isSet() works for flags and can tell
        // "--preview=" from no option at all.
        set_.insert(option.name);
        if (!option.value.empty()) {
            // When an option is repeated the last one wins: "--home a --home b" gives "b".
            values_[option.name] = toBytes(parser.values(name).constLast());
        }
    }
    for (const QString& argument : parser.positionalArguments()) {
        positional_.push_back(toBytes(argument));
    }
    // An empty home would silently mean the default one.
    if (isSet("home") && value("home").empty()) {
        error = "--home needs a folder";
        return false;
    }
    return true;
}

std::optional<int> CommandLine::parse(const std::vector<std::string>& arguments,
                                      std::ostream& out) {
    std::string error;
    if (!read(arguments, error)) {
        return fail(error);
    }
    if (help_) {
        out << help() << std::flush;
        return 0;
    }
    return std::nullopt;
}

bool CommandLine::isSet(const std::string& name) const {
    return set_.count(name) > 0;
}

std::string CommandLine::value(const std::string& name, const std::string& fallback) const {
    const auto found = values_.find(name);
    // The fallback stands in for an absent option, not for an empty value: "--preview=" gives ""
    // whatever the fallback is.
    return found == values_.end() ? fallback : found->second;
}

int CommandLine::fail(const std::string& message) const {
    // Gives, for example, "lorvane analyze: --preview needs an existing folder; usage: lorvane
    // analyze ...", all on one line.
    const std::string program = command_.empty() ? "lorvane" : "lorvane " + command_;
    std::cerr << program << ": " << message << "; " << usage() << std::endl;
    return 2;
}

std::string CommandLine::usage() const {
    return "usage: lorvane" + (command_.empty() ? "" : " " + command_) +
           (synopsis_.empty() ? "" : " " + synopsis_);
}

std::string CommandLine::help() const {
    std::ostringstream text;
    text << usage() << "\n";
    if (!summary_.empty()) {
        text << "\n" << summary_ << "\n";
    }
    text << "\nOptions (--NAME VALUE or --NAME=VALUE):\n";
    std::vector<std::string> names;
    // Starts at the length of the built-in last row, 10, so that the unsigned subtractions below
    // cannot wrap around.
    std::size_t width = std::string("-h, --help").size();
    for (const Option& option : options_) {
        names.push_back("--" + option.name + (option.value.empty() ? "" : " " + option.value));
        width = std::max(width, names.back().size());
    }
    for (std::size_t i = 0; i < options_.size(); ++i) {
        // Pads the names to one column, two spaces past the longest. With "--home DIR" (10) and
        // "--screenshot PNG" (16) the width is 16, so the home row gets 16 - 10 + 2 = 8 spaces.
        text << "  " << names[i] << std::string(width - names[i].size() + 2, ' ')
             << options_[i].help << "\n";
    }
    // The 10 is the length of "-h, --help" and has to change with that text. This row is written
    // by hand because read() adds the option itself, outside options_.
    text << "  -h, --help" << std::string(width - 10 + 2, ' ') << "this help\n";
    return text.str();
}

}  // namespace lorvane
