#include "app/streams_command.h"

#include <filesystem>
#include <iostream>
#include <memory>

#include "app/command_line.h"
#include "library/database.h"
#include "library/stream_store.h"
#include "platform/paths.h"

extern "C" {
#include <libavformat/avformat.h>
}

namespace lorvane {

namespace {

int fail(const std::string& message) {
    std::cerr << message << std::endl;
    return 1;
}

}  // namespace

int streamsCommand(const std::vector<std::string>& arguments, std::ostream& out) {
    CommandLine line("streams", "list|add TITLE URL|change OLD NEW URL|remove TITLE [--home DIR]",
                     "Lists, adds, changes or removes the saved network streams.");
    line.homeOption();
    if (const auto status = line.parse(arguments, out)) {
        return *status;
    }
    const std::string home = line.home();
    const std::vector<std::string>& words = line.positional();
    const std::size_t expected = words.empty()               ? 0
                                 : words.front() == "list"   ? 1
                                 : words.front() == "add"    ? 3
                                 : words.front() == "change" ? 4
                                 : words.front() == "remove" ? 2
                                                             : 0;
    if (expected == 0 || words.size() != expected) {
        return line.fail(words.empty() ? "say what to do: list, add, change or remove"
                                       : "wrong words for \"" + words.front() + "\"");
    }

    const Paths paths(home);
    std::error_code error;
    std::filesystem::create_directories(paths.streams(), error);
    auto database = std::make_shared<Database>(paths.database());
    StreamStore store(paths.streams(), database);
    const std::string& verb = words.front();

    if (verb == "list") {
        for (const auto& stream : store.list()) {
            out << stream.title << '\t' << stream.url << '\n';
        }
        out.flush();
        return 0;
    }
    if (verb == "remove") {
        switch (store.remove(words[1])) {
            case StreamStore::Status::Saved:
                return 0;
            case StreamStore::Status::InvalidTitle:
                return fail("lorvane streams: \"" + words[1] + "\" cannot be a stream title");
            default:
                return fail("lorvane streams: no stream \"" + words[1] + "\"");
        }
    }

    avformat_network_init();
    const bool adding = verb == "add";
    const std::string& title = adding ? words[1] : words[2];
    const std::string& url = adding ? words[2] : words[3];
    const auto result =
        store.save(title, url, adding ? std::nullopt : std::optional<std::string>(words[1]));
    switch (result.status) {
        case StreamStore::Status::Saved:
            return 0;
        case StreamStore::Status::InvalidTitle:
            return fail("lorvane streams: \"" +
                        (StreamStore::isValidTitle(title) ? words[1] : title) +
                        "\" cannot be a stream title");
        case StreamStore::Status::AlreadyExists:
            return fail(streamAlreadyExistsText(title));
        case StreamStore::Status::UnableToOpen:
            return fail(unableToOpenStreamText(url));
        case StreamStore::Status::WriteFailed:
            return fail(cannotSaveStreamText(title));
        case StreamStore::Status::NotFound:
            return fail("lorvane streams: no stream \"" + words[1] + "\"");
    }
    return 1;
}

}  // namespace lorvane
