/*
 * Feeds stored and inline XML to the parsers for device descriptions, DIDL-Lite lists, Browse
 * responses, SOAP faults and durations. No network is involved: the address passed along with the
 * text only serves to resolve relative links. Apart from durations, unusable input shows as a
 * result without a value. Two tests share expectMixedFolder because they expect the same objects,
 * once from a bare list and once from a list wrapped in a Browse response.
 */
#include <gtest/gtest.h>

#include "library/upnp/device_description.h"
#include "library/upnp/didl_lite.h"
#include "upnp/fixtures.h"

namespace lorvane {
namespace {

using test::upnpFixture;

// In the first case the URLBase wins over the address the description came from; in the second
// there is none, so the control URL takes the description's host and port.
TEST(DeviceDescription, UrlsResolveAgainstUrlBaseOrTheDescriptionsAddress) {
    struct Case {
        const char* fixture;
        const char* descriptionURL;
        const char* friendlyName;
        const char* udn;
        // Empty when the description gives none; the parser does not fill in the description's
        // address here.
        const char* urlBase;
        const char* icon;
        const char* control;
    } cases[] = {
        {"description_with_urlbase.xml", "http://10.0.0.5:1234/desc.xml",
         "Wohnzimmer \u2013 Medien", "uuid:4d696e69-444c-164e-9d41-b827eb000001",
         "http://192.168.1.20:9000/base/", "http://192.168.1.20:9000/base/icons/small.png",
         "http://192.168.1.20:9000/base/cd/control"},
        {"description_without_urlbase.xml", "http://127.0.0.1:8200/rootDesc.xml", "Attic NAS",
         "uuid:00000000-0000-0000-0000-000000000002", "", "",
         "http://127.0.0.1:8200/ctl/ContentDir"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        const auto server = parseDeviceDescription(upnpFixture(c.fixture), c.descriptionURL);
        ASSERT_TRUE(server);
        EXPECT_EQ(server->deviceType, kMediaServerDeviceType);
        EXPECT_EQ(server->friendlyName, c.friendlyName);
        EXPECT_EQ(server->udn, c.udn);
        EXPECT_EQ(server->urlBase, c.urlBase);
        EXPECT_EQ(server->iconURL, c.icon);
        EXPECT_EQ(server->contentDirectoryControlURL, c.control);
        EXPECT_EQ(server->contentDirectoryServiceType,
                  "urn:schemas-upnp-org:service:ContentDirectory:1");
        EXPECT_EQ(server->descriptionURL, c.descriptionURL);
    }
}

// Each bad size could win a careless comparison: the first width does not fit 64 bits, -4 times -4
// is a positive 16, and the largest signed 64-bit value overflows when multiplied by 48. The plain
// 200 by 200 icon must win although it comes last.
TEST(DeviceDescription, IconsWithoutSensibleSizesRankLast) {
    const std::string description =
        "<root><device><deviceType>t</deviceType><iconList>"
        "<icon><width>99999999999999999999</width><height>48</height><url>/huge.png</url></icon>"
        "<icon><width>-4</width><height>-4</height><url>/negative.png</url></icon>"
        "<icon><width>9223372036854775807</width><height>48</height><url>/max.png</url></icon>"
        "<icon><width>200</width><height>200</height><url>/big.png</url></icon>"
        "</iconList></device></root>";
    const auto server = parseDeviceDescription(description, "http://h:1/d.xml");
    ASSERT_TRUE(server);
    EXPECT_EQ(server->iconURL, "http://h:1/big.png");
}

TEST(DeviceDescription, OtherDevicesAndBrokenTextAreToldApart) {
    const auto renderer =
        parseDeviceDescription(upnpFixture("description_renderer.xml"), "http://h/d.xml");
    // A renderer is a valid device without a ContentDirectory, so it parses and only its control
    // URL is empty.
    ASSERT_TRUE(renderer);
    EXPECT_EQ(renderer->deviceType, "urn:schemas-upnp-org:device:MediaRenderer:1");
    EXPECT_TRUE(renderer->contentDirectoryControlURL.empty());

    // Unclosed markup, a root without a device and empty text give no result at all.
    EXPECT_FALSE(parseDeviceDescription("<root><device>", "http://h/d.xml"));
    EXPECT_FALSE(parseDeviceDescription("<root/>", "http://h/d.xml"));
    EXPECT_FALSE(parseDeviceDescription("", "http://h/d.xml"));
}

// Leaves the movie's resource address to the callers, because it is relative and depends on the
// base each of them passes.
void expectMixedFolder(const std::vector<UPnPObject>& objects) {
    ASSERT_EQ(objects.size(), 3u);  // the item without a resource is left out

    EXPECT_TRUE(objects[0].isContainer);
    EXPECT_EQ(objects[0].id, "64$1");
    EXPECT_EQ(objects[0].title, "\u00c5lbum \u00dcn\u00efcode");

    const UPnPObject& track = objects[1];
    EXPECT_FALSE(track.isContainer);
    EXPECT_EQ(track.id, "64$2");
    EXPECT_EQ(track.title, "\u0416\u0451\u043b\u0442\u044b\u0439 \u0442\u0440\u0435\u043a");
    EXPECT_EQ(track.artist, "\u0410\u0440\u0442\u0438\u0441\u0442");
    EXPECT_EQ(track.album, "\u65e5\u672c\u306e\u30a2\u30eb\u30d0\u30e0");
    // The RTSP resource comes first but cannot be played; the first HTTP one is taken.
    EXPECT_EQ(track.resourceURI, "http://192.168.1.20:9000/MediaItems/22.mp3");
    // 3 minutes and 25.5 seconds: 180 + 25.5. The movie below has 3600 + 120 + 3.5.
    EXPECT_DOUBLE_EQ(track.duration, 205.5);

    const UPnPObject& movie = objects[2];
    EXPECT_EQ(movie.title, "Relative movie");
    EXPECT_EQ(movie.artist, "Someone");  // dc:creator stands in for a missing artist
    EXPECT_DOUBLE_EQ(movie.duration, 3723.5);
}

TEST(DidlLite, ContainersAndPlayableItemsInDocumentOrder) {
    const auto objects =
        parseDidlLite(upnpFixture("didl_mixed.xml"), "http://192.168.1.20:9000/base/");
    ASSERT_TRUE(objects);
    expectMixedFolder(*objects);
    // The base's own path is kept in front of the relative address; in the next test the base is
    // the bare root, so "base/" is missing.
    EXPECT_EQ((*objects)[2].resourceURI, "http://192.168.1.20:9000/base/media/4.mp4");
}

TEST(DidlLite, BrowseResultIsEscapedMarkupParsedASecondTime) {
    const auto response =
        parseBrowseResponse(upnpFixture("browse_response.xml"), "http://192.168.1.20:9000/");
    ASSERT_TRUE(response);
    // Three objects come out of four counted entries, so paging has to advance by this number:
    // going by the size of the list would ask for the last entry again.
    EXPECT_EQ(response->numberReturned, 4u);  // as the server counted, the skipped item included
    EXPECT_EQ(response->totalMatches, 4u);
    expectMixedFolder(response->objects);
    EXPECT_EQ(response->objects[2].resourceURI, "http://192.168.1.20:9000/media/4.mp4");

    // A fault is well-formed XML but no Browse answer. In the second text the envelope parses and
    // the failure comes from the Result inside it.
    EXPECT_FALSE(parseBrowseResponse(upnpFixture("soap_fault_709.xml")));
    EXPECT_FALSE(
        parseBrowseResponse("<s:Envelope><s:Body><u:BrowseResponse><Result>not xml"
                            "</Result></u:BrowseResponse></s:Body></s:Envelope>"));
}

TEST(DidlLite, SoapFaultGivesItsUPnPErrorCode) {
    EXPECT_EQ(parseSoapFault(upnpFixture("soap_fault_709.xml")), 709);
    // An answer without a fault and text that is not XML both give no code.
    EXPECT_FALSE(parseSoapFault(upnpFixture("browse_response.xml")));
    EXPECT_FALSE(parseSoapFault("<<<"));
}

// The form is hours, minutes and seconds, with an optional decimal part or fraction: 12:00:00.1/4
// is 43200 + 0.25. Hours may run past two digits. A missing hours field, 61 minutes or a letter
// gives 0, the same as empty text, while a dot with nothing after it is accepted.
TEST(DidlLite, Durations) {
    const std::pair<const char*, double> cases[] = {
        {"0:03:25.500", 205.5},
        {"1:02:03", 3723},
        {"12:00:00.1/4", 43200.25},
        {"0:00:07.05", 7.05},
        {"100:00:00", 360000},
        {"", 0},
        {"3:25", 0},
        {"0:61:00", 0},
        {"a:00:00", 0},
        {"0:00:10.", 10},
    };
    for (const auto& [text, seconds] : cases) {
        EXPECT_DOUBLE_EQ(parseDuration(text), seconds) << text;
    }
}

}  // namespace
}  // namespace lorvane
