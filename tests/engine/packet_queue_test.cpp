#include "engine/packet_queue.h"

#include <atomic>
#include <random>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "engine/packet.h"
#include "support/eventually.h"

extern "C" {
#include <libavcodec/packet.h>
}

namespace lorvane {
namespace {

std::shared_ptr<Packet> packetNumbered(int64_t number) {
    auto packet = Packet::create();
    packet->get()->pts = number;
    return packet;
}

TEST(PacketQueueTest, ForcedPushesGoPastTheCapacity) {
    PacketQueue queue(2);
    EXPECT_TRUE(queue.push(packetNumbered(0), false));
    EXPECT_TRUE(queue.push(packetNumbered(1), false));
    EXPECT_TRUE(queue.push(packetNumbered(2), true));
    // Above the capacity an unforced push does not wait either: only equality blocks.
    EXPECT_TRUE(queue.push(packetNumbered(3), false));
    EXPECT_EQ(queue.size(), 4u);
    std::shared_ptr<Packet> packet;
    for (int64_t expected = 0; expected < 4; ++expected) {
        ASSERT_TRUE(queue.pop(packet));
        EXPECT_EQ(packet->get()->pts, expected);
    }
}

TEST(PacketQueueTest, UnforcedPushWaitsForRoom) {
    PacketQueue queue(2);
    queue.push(packetNumbered(0), false);
    queue.push(packetNumbered(1), false);
    std::atomic<bool> pushed = false;
    std::thread writer([&] {
        EXPECT_TRUE(queue.push(packetNumbered(2), false));
        pushed = true;
    });
    std::shared_ptr<Packet> packet;
    ASSERT_TRUE(queue.pop(packet));
    writer.join();
    EXPECT_TRUE(pushed);
    EXPECT_EQ(queue.size(), 2u);
}

// A writer that already waits for room goes through once overflow is allowed, and later
// writers wait again once it is withdrawn.
TEST(PacketQueueTest, OverflowReleasesAWaitingWriter) {
    PacketQueue queue(1);
    queue.push(packetNumbered(0), false);
    std::thread writer([&] { EXPECT_TRUE(queue.push(packetNumbered(1), false)); });
    queue.setOverflow(true);
    writer.join();
    EXPECT_EQ(queue.size(), 2u);
    queue.setOverflow(false);
    std::shared_ptr<Packet> packet;
    ASSERT_TRUE(queue.pop(packet));
    std::atomic<bool> pushed = false;
    std::thread late([&] {
        EXPECT_TRUE(queue.push(packetNumbered(2), false));
        pushed = true;
    });
    ASSERT_TRUE(queue.pop(packet));
    late.join();
    EXPECT_TRUE(pushed);
    EXPECT_EQ(packet->get()->pts, 1);
}

// Only a queue read to its finish has ended; one aborted first (a pause after the reader
// reached the end) has not, and a reset starts over.
TEST(PacketQueueTest, EndedOnlyWhenDrainedAfterFinish) {
    PacketQueue queue(4);
    std::shared_ptr<Packet> packet;
    queue.push(packetNumbered(0), false);
    queue.finish();
    queue.abort();
    EXPECT_FALSE(queue.pop(packet));
    EXPECT_FALSE(queue.ended());
    queue.reset();
    queue.finish();
    ASSERT_TRUE(queue.pop(packet));
    EXPECT_FALSE(queue.ended());
    EXPECT_FALSE(queue.pop(packet));
    EXPECT_TRUE(queue.ended());
    queue.reset();
    EXPECT_FALSE(queue.ended());
}

TEST(PacketQueueTest, AbortWakesABlockedWriterAndReader) {
    PacketQueue full(1);
    full.push(packetNumbered(0), false);
    std::thread writer([&] { EXPECT_FALSE(full.push(packetNumbered(1), false)); });
    PacketQueue empty(1);
    std::thread reader([&] {
        std::shared_ptr<Packet> packet;
        EXPECT_FALSE(empty.pop(packet));
    });
    full.abort();
    empty.abort();
    writer.join();
    reader.join();
    // Packets are kept for the next play.
    EXPECT_EQ(full.size(), 1u);
}

TEST(PacketQueueTest, FinishedQueueDrainsThenRefusesUntilReset) {
    PacketQueue queue(4);
    queue.push(packetNumbered(0), false);
    queue.finish();
    std::shared_ptr<Packet> packet;
    EXPECT_TRUE(queue.pop(packet));
    EXPECT_FALSE(queue.pop(packet));
    EXPECT_FALSE(queue.push(packetNumbered(1), false));  // drained means aborted
    queue.reset();
    EXPECT_TRUE(queue.push(packetNumbered(2), false));
    EXPECT_TRUE(queue.pop(packet));
    EXPECT_EQ(packet->get()->pts, 2);
}

TEST(PacketQueueTest, FinishWakesAWaitingReader) {
    PacketQueue queue(4);
    std::thread reader([&] {
        std::shared_ptr<Packet> packet;
        EXPECT_FALSE(queue.pop(packet));
    });
    queue.finish();
    reader.join();
}

// A writer and a reader run while the main thread aborts and resets at random: nothing hangs,
// and packets come out in the order they went in.
TEST(PacketQueueTest, RandomAbortsAndResets) {
    PacketQueue queue(8);
    std::mt19937 random(7);
    std::atomic<int64_t> next = 0;
    std::atomic<int64_t> lastRead = -1;
    for (int round = 0; round < 200; ++round) {
        queue.reset();
        std::thread writer([&] {
            while (queue.push(packetNumbered(next), random() % 4 == 0)) {
                next++;
            }
        });
        std::thread reader([&] {
            std::shared_ptr<Packet> packet;
            while (queue.pop(packet)) {
                ASSERT_GT(packet->get()->pts, lastRead);
                lastRead = packet->get()->pts;
            }
        });
        const int64_t target = next + 20 + static_cast<int64_t>(round % 7);
        ASSERT_TRUE(test::eventually([&] { return next >= target; }));
        queue.abort();
        writer.join();
        reader.join();
    }
}

}  // namespace
}  // namespace lorvane
