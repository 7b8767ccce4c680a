/*
 * Talks to media servers over plain HTTP and turns their answers into objects. fetchURL and
 * ContentDirectory::post both go through exchange, which reports a failed transfer as status 0, so
 * callers decide by the status alone. For a listing, browseDirectChildren builds an envelope,
 * posts it and hands the answer to the parsers of didl_lite, page after page, and containerAtPath
 * repeats such a listing for each level of a path. No call leaves anything behind for the next
 * one: every exchange has its own session.
 */
#include "library/upnp/content_directory.h"

#include <algorithm>
#include <iostream>
#include <sstream>
#include <vector>

#include <Poco/Exception.h>
#include <Poco/Net/HTTPClientSession.h>
#include <Poco/Net/HTTPRequest.h>
#include <Poco/Net/HTTPResponse.h>
#include <Poco/StreamCopier.h>
#include <Poco/Timespan.h>
#include <Poco/URI.h>

#include "library/upnp/device_description.h"

namespace lorvane {
namespace {

// Bodies larger than this are no answer of a media server (a DIDL page of thousands of items
// stays far below).
constexpr std::streamsize kMaxBody = 64 * 1024 * 1024;

// Works through the input one character at a time, so the ampersands it inserts are not escaped
// again. Single quotes pass unchanged: the result fits element text and double-quoted attributes,
// such as the namespace in browseEnvelope, but not single-quoted ones.
std::string escapeText(const std::string& text) {
    std::string escaped;
    escaped.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&':
                escaped += "&amp;";
                break;
            case '<':
                escaped += "&lt;";
                break;
            case '>':
                escaped += "&gt;";
                break;
            case '"':
                escaped += "&quot;";
                break;
            default:
                escaped += c;
        }
    }
    return escaped;
}

// Check the status before using the body: when an exchange breaks off while reading, the status is
// still 0 but the body may already hold a part of the answer.
struct HttpResult {
    int status = 0;
    std::string body;
};

HttpResult exchange(const std::string& url, const std::string& method, const std::string& body,
                    const std::string& soapAction, int timeoutSeconds) {
    HttpResult result;
    try {
        const Poco::URI uri(url);
        // The session class used below speaks no TLS, so other schemes end here with status 0 and
        // without a log line. So does an empty or relative URL, which has no scheme.
        if (uri.getScheme() != "http") {
            return result;
        }
        Poco::Net::HTTPClientSession session(uri.getHost(), uri.getPort());
        // Applies to each wait for connecting, sending and receiving, not to the sum of them.
        session.setTimeout(Poco::Timespan(timeoutSeconds, 0));
        Poco::Net::HTTPRequest request(method,
                                       uri.getPathAndQuery().empty() ? "/" : uri.getPathAndQuery(),
                                       Poco::Net::HTTPMessage::HTTP_1_1);
        // The session ends with this call, so the server is told not to hold the connection open
        // for another request.
        request.setKeepAlive(false);
        // GET requests come with an empty action and get none of these headers. For a POST they
        // must be set before sendRequest, which writes the headers out. UPnP wants the action in
        // double quotes.
        if (!soapAction.empty()) {
            request.setContentType("text/xml; charset=\"utf-8\"");
            request.set("SOAPACTION", "\"" + soapAction + "\"");
            request.setContentLength(static_cast<std::streamsize>(body.size()));
        }
        std::ostream& out = session.sendRequest(request);
        out << body;
        Poco::Net::HTTPResponse response;
        std::istream& in = session.receiveResponse(response);
        // Read no further than the limit: an answer that goes on and on (by mistake or on
        // purpose) must not fill the memory first.
        if (response.hasContentLength() && response.getContentLength64() > kMaxBody) {
            return {};
        }
        std::vector<char> block(64 * 1024);
        // The last block is usually short, which makes read fail although data arrived, so gcount
        // decides. A body of 100 KB comes as 64 KB, then 36 KB from a failed read, and the next
        // attempt yields 0 and ends the loop.
        while (in.read(block.data(), static_cast<std::streamsize>(block.size())) ||
               in.gcount() > 0) {
            result.body.append(block.data(), static_cast<std::size_t>(in.gcount()));
            // Covers answers that state no length, such as chunked ones. The body passes the limit
            // by at most one block before it is dropped.
            if (static_cast<std::streamsize>(result.body.size()) > kMaxBody) {
                return {};
            }
        }
        // Set last on purpose: an exception anywhere above leaves 0, which no caller takes for an
        // answer.
        result.status = static_cast<int>(response.getStatus());
    } catch (const Poco::Exception& error) {
        std::cerr << "ContentDirectory: " << method << " " << url << " failed ("
                  << error.displayText() << ")" << std::endl;
    } catch (const std::exception& error) {
        std::cerr << "ContentDirectory: " << method << " " << url << " failed (" << error.what()
                  << ")" << std::endl;
    }
    return result;
}

// The service type here must equal the one in the SOAPACTION header, so the caller derives both
// from one string. Object IDs are the server's own text and may contain markup characters, hence
// the escaping. An empty sortCriteria asks for no particular order.
std::string browseEnvelope(const std::string& serviceType, const std::string& objectID,
                           unsigned startingIndex, unsigned requestedCount,
                           const std::string& sortCriteria) {
    std::ostringstream envelope;
    envelope << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\" "
                "s:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\">"
                "<s:Body><u:Browse xmlns:u=\""
             << escapeText(serviceType) << "\">"
             << "<ObjectID>" << escapeText(objectID) << "</ObjectID>"
             << "<BrowseFlag>BrowseDirectChildren</BrowseFlag>"
             << "<Filter>*</Filter>"
             << "<StartingIndex>" << startingIndex << "</StartingIndex>"
             << "<RequestedCount>" << requestedCount << "</RequestedCount>"
             << "<SortCriteria>" << escapeText(sortCriteria) << "</SortCriteria>"
             << "</u:Browse></s:Body></s:Envelope>";
    return envelope.str();
}

}  // namespace

// Redirects are not followed: a 301 gives nothing, just like a failed connection.
std::optional<std::string> fetchURL(const std::string& url, int timeoutSeconds) {
    HttpResult answer = exchange(url, Poco::Net::HTTPRequest::HTTP_GET, {}, {}, timeoutSeconds);
    if (answer.status != 200) {
        return std::nullopt;
    }
    // The body is a member of a local, which a plain return would copy, so it is moved explicitly.
    return std::move(answer.body);
}

std::optional<MediaServer> fetchMediaServer(const std::string& descriptionURL, int timeoutSeconds) {
    const auto body = fetchURL(descriptionURL, timeoutSeconds);
    if (!body) {
        return std::nullopt;
    }
    return parseDeviceDescription(*body, descriptionURL);
}

// Hands back the body whatever the status, because a SOAP fault arrives with status 500 and
// browseDirectChildren has to read its error code.
ContentDirectory::Answer ContentDirectory::post(const std::string& soapAction,
                                                const std::string& envelope) const {
    const HttpResult result =
        exchange(server_.contentDirectoryControlURL, Poco::Net::HTTPRequest::HTTP_POST, envelope,
                 soapAction, timeoutSeconds_);
    return {result.status, result.body};
}

// Gives the whole list or nothing: when a later page fails, the objects gathered so far are
// discarded. An empty list is therefore a successful answer, not an error.
std::optional<std::vector<UPnPObject>> ContentDirectory::browseDirectChildren(
    const std::string& objectID, unsigned pageSize) const {
    if (server_.contentDirectoryControlURL.empty()) {
        return std::nullopt;
    }
    const std::string serviceType = server_.contentDirectoryServiceType.empty()
                                        ? "urn:schemas-upnp-org:service:ContentDirectory:1"
                                        : server_.contentDirectoryServiceType;
    const std::string soapAction = serviceType + "#Browse";
    // Resources given as relative URIs resolve as the description's URLs do.
    const std::string base = server_.urlBase.empty() ? server_.descriptionURL : server_.urlBase;
    std::string sortCriteria = "+dc:title";
    std::vector<UPnPObject> objects;
    unsigned startingIndex = 0;
    for (;;) {
        const Answer answer = post(soapAction, browseEnvelope(serviceType, objectID, startingIndex,
                                                              pageSize, sortCriteria));
        if (answer.status != 200) {
            // A server that cannot sort says so; ask again unsorted.
            if (answer.status == 500 && !sortCriteria.empty() &&
                parseSoapFault(answer.body) == kErrorUnsupportedSortCriteria) {
                // Clearing the criteria also prevents an endless retry, since a second fault of
                // this kind fails the test above and returns nothing. The same page is asked for
                // again, and later pages go unsorted too.
                sortCriteria.clear();
                continue;
            }
            return std::nullopt;
        }
        auto page = parseBrowseResponse(answer.body, base);
        if (!page) {
            return std::nullopt;
        }
        for (auto& object : page->objects) {
            objects.push_back(std::move(object));
        }
        // Servers cap what one answer holds, even when all was asked for: go on from where this
        // page ended until the total has come. A page of nothing ends it, whatever the total says.
        startingIndex += page->numberReturned;
        // The index counts what the server returned, not what was kept, as the parser leaves out
        // unplayable items. With 120 matches in pages of 50 it goes 50, 100, 120 and stops. A
        // missing TotalMatches stays 0 and ends the loop after the first page.
        if (page->numberReturned == 0 || startingIndex >= page->totalMatches) {
            return objects;
        }
    }
}

// Costs one complete listing, all pages included, per title. An empty path returns the root
// without any request.
std::optional<std::string> ContentDirectory::containerAtPath(const std::vector<std::string>& titles,
                                                             unsigned pageSize) const {
    std::string objectID = "0";
    for (const std::string& title : titles) {
        const auto children = browseDirectChildren(objectID, pageSize);
        if (!children) {
            return std::nullopt;
        }
        // Titles must match exactly, case included. Items are passed over even when the title
        // fits, since only a container can be browsed at the next level.
        const auto found = std::find_if(children->begin(), children->end(), [&](const auto& child) {
            return child.isContainer && child.title == title;
        });
        if (found == children->end()) {
            return std::nullopt;
        }
        objectID = found->id;
    }
    return objectID;
}

}  // namespace lorvane
