#include "app/streams_command.h"

#include <filesystem>
#include <iostream>
#include <memory>

#include "app/home_option.h"
#include "library/database.h"
#include "library/stream_store.h"
#include "platform/paths.h"

extern "C" {
#include <libavformat/avformat.h>
}

namespace lorvane {

namespace {

constexpr const char* kUsage =
    "usage: lorvane streams list|add TITLE URL|change OLD NEW URL|remove TITLE [--home DIR]";

int fail(const std::string& message) {
    std::cerr << message << std::endl;
    return 1;
}

}  // namespace

int streamsCommand(const std::vector<std::string>& arguments, std::ostream& out) {
    std::string home;
    std::vector<std::string> words;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (readHomeOption(arguments, i, home)) {
            continue;
        }
        if (argument.rfind("--", 0) == 0) {
            std::cerr << "lorvane streams: unknown option " << argument << std::endl;
            return 2;
        } else {
            words.push_back(argument);
        }
    }
    const std::size_t expected = words.empty()               ? 0
                                 : words.front() == "list"   ? 1
                                 : words.front() == "add"    ? 3
                                 : words.front() == "change" ? 4
                                 : words.front() == "remove" ? 2
                                                             : 0;
    if (expected == 0 || words.size() != expected) {
        std::cerr << kUsage << std::endl;
        return 2;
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
