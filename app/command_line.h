#pragma once

#include <map>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace lorvane {

// The grammar every `lorvane` command shares: "--name VALUE" and "--name=VALUE" alike, flags,
// "--" before arguments that start with a dash, "--help" (or "-h"). Arguments are bytes, since
// file names need not be UTF-8, and come back exactly as given.
class CommandLine {
  public:
    // `command`: the word after "lorvane" (empty for the application itself); `synopsis`: what
    // follows it on the usage line; `summary`: one sentence for --help.
    CommandLine(std::string command, std::string synopsis, std::string summary = {});

    // An option with a value, named in --help as "--NAME VALUE".
    CommandLine& option(const std::string& name, const std::string& value, const std::string& help);
    CommandLine& flag(const std::string& name, const std::string& help);
    // The folder that holds Documents and Library, which every command takes; read() refuses it
    // empty.
    CommandLine& homeOption();

    // Reads `arguments` (without the command word). False, with `error` set to one line, for an
    // unknown option, a missing value or a value given to a flag.
    bool read(const std::vector<std::string>& arguments, std::string& error);
    // read(), then: empty when the command goes on; 0 when --help was asked for (the help is
    // printed to `out`); 2 after a bad argument (reported as fail() does).
    std::optional<int> parse(const std::vector<std::string>& arguments, std::ostream& out);

    bool helpAsked() const { return help_; }
    bool isSet(const std::string& name) const;
    // The last value given, or `fallback` when the option is absent.
    std::string value(const std::string& name, const std::string& fallback = {}) const;
    const std::vector<std::string>& positional() const { return positional_; }
    // The value of --home (never empty when given), or empty for the default home.
    std::string home() const { return value("home"); }

    // Reports a bad argument in one line on standard error, with the usage, and returns the
    // status for it, 2.
    int fail(const std::string& message) const;
    std::string usage() const;
    std::string help() const;

  private:
    struct Option {
        std::string name;
        std::string value;  // empty for a flag
        std::string help;
    };

    std::string command_;
    std::string synopsis_;
    std::string summary_;
    std::vector<Option> options_;
    std::map<std::string, std::string> values_;
    std::set<std::string> set_;
    std::vector<std::string> positional_;
    bool help_ = false;
};

}  // namespace lorvane
