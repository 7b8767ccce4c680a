/*
 * Checks how DeviceTable reports its changes and how devices run out. Time points are passed in as
 * arguments, so expiry is tested without waiting. Recorder reads the table back from inside each
 * callback, so its log shows the contents just before and just after a change.
 */
#include <gtest/gtest.h>

#include "library/upnp/device_table.h"

namespace lorvane {
namespace {

// Sets just the fields these tests look at.
MediaServer device(const std::string& udn, const std::string& type = kMediaServerDeviceType) {
    MediaServer server;
    server.udn = udn;
    server.friendlyName = "name of " + udn;
    server.deviceType = type;
    return server;
}

// Writes down what it is told, and what the table held at each call.
class Recorder : public DeviceTableObserver {
  public:
    // Keeps a reference, so the table must outlive each call made to the recorder.
    explicit Recorder(DeviceTable& table) : table_(table) {}
    void deviceTableWillChange() override { log.push_back("will " + udns()); }
    void deviceTableDidChange() override { log.push_back("did " + udns()); }
    std::vector<std::string> log;

  private:
    // Each udn is followed by a comma and an empty table gives empty text, which is why the first
    // log entry is just "will ".
    std::string udns() const {
        std::string text;
        for (const auto& server : table_.devices()) {
            text += server.udn + ",";
        }
        return text;
    }
    DeviceTable& table_;
};

TEST(DeviceTable, ObserversAreToldAroundEachChange) {
    DeviceTable table;
    auto recorder = std::make_shared<Recorder>(table);
    table.addObserver(recorder);
    const auto now = DeviceTable::Clock::now();
    table.update(device("a"), now + std::chrono::seconds(10));
    table.update(device("b", "urn:schemas-upnp-org:device:MediaRenderer:1"),
                 now + std::chrono::seconds(10));
    table.update(device("c"), now + std::chrono::seconds(10));
    table.remove("a");
    table.remove("unknown");  // no change, nobody told
    // Four changes give eight entries, and the renderer counts as a change like any other device.
    EXPECT_EQ(recorder->log,
              (std::vector<std::string>{"will ", "did a,", "will a,", "did a,b,", "will a,b,",
                                        "did a,b,c,", "will a,b,c,", "did b,c,"}));
    // Only media servers of the exact type are servers.
    ASSERT_EQ(table.mediaServers().size(), 1u);
    EXPECT_EQ(table.mediaServers()[0].udn, "c");

    // An observer that is gone is not told.
    recorder.reset();
    table.remove("c");
}

TEST(DeviceTable, DevicesLeaveWhenTheirMaxAgeRunsOutUnlessRenewed) {
    DeviceTable table;
    const auto start = DeviceTable::Clock::now();
    table.update(device("short"), start + std::chrono::seconds(5));
    table.update(device("long"), start + std::chrono::seconds(100));
    table.update(device("renewed"), start + std::chrono::seconds(5));
    // The result tells whether the udn was known; renewing a stranger does not add it.
    EXPECT_TRUE(table.renew("renewed", start + std::chrono::seconds(50)));
    EXPECT_FALSE(table.renew("stranger", start + std::chrono::seconds(50)));

    // Nothing is due after 1 second; the result is the earliest deadline still ahead.
    EXPECT_EQ(table.expire(start + std::chrono::seconds(1)), start + std::chrono::seconds(5));
    EXPECT_EQ(table.devices().size(), 3u);
    // A deadline that is reached exactly counts as over, so "short" leaves at 5. The renewed
    // device now runs until 50, ahead of "long" at 100.
    EXPECT_EQ(table.expire(start + std::chrono::seconds(5)), start + std::chrono::seconds(50));
    ASSERT_EQ(table.devices().size(), 2u);
    EXPECT_EQ(table.devices()[0].udn, "long");
    EXPECT_EQ(table.devices()[1].udn, "renewed");
    // With the table empty there is no next deadline to give.
    EXPECT_EQ(table.expire(start + std::chrono::seconds(200)), std::nullopt);
    EXPECT_TRUE(table.devices().empty());

    // A device found again keeps its place in the order.
    table.update(device("x"), start + std::chrono::seconds(10));
    table.update(device("y"), start + std::chrono::seconds(10));
    MediaServer renamed = device("x");
    renamed.friendlyName = "renamed";
    table.update(renamed, start + std::chrono::seconds(10));
    EXPECT_EQ(table.devices()[0].friendlyName, "renamed");
}

}  // namespace
}  // namespace lorvane
