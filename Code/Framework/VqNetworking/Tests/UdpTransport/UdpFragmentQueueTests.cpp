/*
 * Checks how UdpFragmentQueue cuts an encoded datagram into chunks and puts received chunks back
 * together. Datagram() encodes a packet, Cut() splits it, and Deliver() serializes one chunk and
 * feeds it to ProcessReceivedChunk, which hands a completed packet to the recording listener or,
 * for a core packet type, to the recording dispatch hooks. The queue, the packet window and the
 * manual clock belong to the fixture, so sequences, held chunks and time-outs carry over from one
 * delivery to the next within a test. Time moves only through m_clock, and time-outs take effect
 * when Update() runs.
 */
#include <VqNetworking/ConnectionLayer/IConnectionListener.h>
#include <VqNetworking/Serialization/NetworkSerializers.h>
#include <VqNetworking/UdpTransport/UdpConnectionHooks.h>
#include <VqNetworking/UdpTransport/UdpFragmentQueue.h>
#include <VqNetworking/UdpTransport/UdpPacketHeader.h>
#include <VqNetworking/UdpTransport/UdpPacketIdWindow.h>

#include "Console/ConsoleFixture.h"
#include "ManualClock.h"

#include <Tests/Support/HeapBytes.h>

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

namespace UdpFragmentQueueTests
{
    using namespace VqNetworking;
    using Bytes = std::vector<VQ::u8>;

    //! The receiving connection's side: its window, and what it dispatched.
    class RecordingDispatch final : public IFragmentDispatchHooks
    {
    public:
        // These tests run without a connection. That works because the listeners below ignore the
        // IConnection pointer they are handed.
        IConnection* GetConnection() override { return nullptr; }
        // Returned by reference, so whatever is recorded in the window for one chunk is still
        // there when the next chunk arrives.
        UdpPacketIdWindow& GetPacketIdWindow() override { return m_window; }
        void RecordAck(PacketId packetId, VQ::TimeMs) override { m_acks.push_back(packetId); }
        PacketDispatchResult HandleCorePacket(IConnectionListener&, UdpPacketHeader& header, ISerializer&) override
        {
            m_corePackets.push_back(header.GetPacketType());
            return PacketDispatchResult::Handled;
        }

        UdpPacketIdWindow m_window;
        std::vector<PacketId> m_acks;
        std::vector<PacketType> m_corePackets;
    };

    //! Keeps the application packets it receives: their type and payload.
    class RecordingListener final : public IConnectionListener
    {
    public:
        VQ::u32 ApproveConnection(const IpAddress&, const IPacketHeader&, ISerializer&) override { return 1; }
        void OnConnect(IConnection*) override {}
        // The header has already been read when this is called, so GetSize() is the read position
        // and GetCapacity() the end of the datagram. With a 12-byte header in a 3000-byte
        // datagram, 2988 payload bytes are kept.
        PacketDispatchResult OnPacketReceived(IConnection*, const IPacketHeader& header, ISerializer& serializer) override
        {
            m_types.push_back(header.GetPacketType());
            // The rest of the datagram, as raw bytes.
            const VQ::u8* rest = serializer.GetBuffer() + serializer.GetSize();
            m_payloads.emplace_back(rest, serializer.GetBuffer() + serializer.GetCapacity());
            return PacketDispatchResult::Handled;
        }
        void OnPacketLost(IConnection*, PacketId) override {}
        void OnDisconnect(IConnection*, DisconnectReason, DisconnectSide) override {}
        void OnRawDatagramReceived(IConnection*, const VQ::u8*, VQ::u32) override {}

        std::vector<PacketType> m_types;
        std::vector<Bytes> m_payloads;
    };

    class UdpFragmentQueueTest : public VqTests::ConsoleFixture
    {
    protected:
        //! An encoded datagram: flag byte, an unreliable header of the given type, then payload bytes.
        static Bytes Datagram(PacketType type, SequenceId localSequence, VQ::u32 payloadSize)
        {
            // The buffer starts at full encoding size because the header's length is known only
            // once it is written. The resize after serializing cuts it back to the written bytes,
            // 12 for this unreliable header, and the payload is appended behind them.
            Bytes bytes(UdpFragmentQueue::EncodingBufferSize);
            NetworkInputSerializer writer(bytes.data(), static_cast<VQ::u32>(bytes.size()));
            UdpPacketHeader header;
            header.m_packetType = type;
            header.m_localSequence = localSequence;
            header.m_remoteSequence = 0;
            EXPECT_TRUE(header.GetPacketFlags().Serialize(writer) && header.Serialize(writer));
            bytes.resize(writer.GetSize());
            for (VQ::u32 i = 0; i < payloadSize; ++i)
            {
                // The factor is odd, so the pattern repeats only after 256 bytes (i = 20 gives
                // 260, stored as 4). Chunks of 992 bytes start at different points of that
                // pattern, so two swapped chunks would change the reassembled bytes.
                bytes.push_back(static_cast<VQ::u8>(i * 13));
            }
            return bytes;
        }

        // The datagram's own sequence is passed as 5 whatever the header says, while
        // fragmentSequence is the number that ties the chunks of one packet together. Chunks are
        // copied out of the callback so that a test can reorder, alter or repeat them.
        static std::vector<CorePackets::FragmentedPacket> Cut(const Bytes& datagram, SequenceId fragmentSequence, VQ::u32 mtu = 1024)
        {
            std::vector<CorePackets::FragmentedPacket> chunks;
            EXPECT_TRUE(UdpFragmentQueue::CutIntoChunks(datagram.data(), static_cast<VQ::u32>(datagram.size()), mtu, 5, fragmentSequence,
                [&](CorePackets::FragmentedPacket& chunk) { chunks.push_back(chunk); }));
            return chunks;
        }

        //! Delivers one chunk as the payload of a datagram carried unreliably (or reliably).
        PacketDispatchResult Deliver(CorePackets::FragmentedPacket chunk, bool reliable = false)
        {
            // NetworkInputSerializer writes and NetworkOutputSerializer reads. The reader is given
            // the written size and not the 2000 bytes of the buffer, so the queue sees a payload
            // that ends where the chunk ends.
            Bytes payload(2000);
            NetworkInputSerializer writer(payload.data(), static_cast<VQ::u32>(payload.size()));
            EXPECT_TRUE(chunk.Serialize(writer));
            NetworkOutputSerializer reader(payload.data(), writer.GetSize());
            UdpPacketHeader carrying;
            carrying.m_packetType = CorePackets::Fragmented;
            // A valid reliable sequence is what marks the chunk as reliably carried. The same
            // number 3 serves for each reliable delivery, so the tests depend on its being valid
            // and not on its value.
            carrying.m_reliableSequence = reliable ? 3 : InvalidSequenceId;
            return m_queue.ProcessReceivedChunk(m_dispatch, m_listener, carrying, reader);
        }

        // Declared before the queue, so the manual clock exists before the queue is built and
        // outlives it.
        VqNetworkingTest::ManualClock m_clock;
        RecordingDispatch m_dispatch;
        RecordingListener m_listener;
        UdpFragmentQueue m_queue;
    };

    TEST_F(UdpFragmentQueueTest, ADatagramIsCutIntoChunksOfTheMtuLessTheOverhead)
    {
        const Bytes datagram = Datagram(9, 5, 3000 - 12);
        ASSERT_EQ(datagram.size(), 3000u);
        const auto chunks = Cut(datagram, m_queue.NextOutgoingSequence());
        ASSERT_EQ(chunks.size(), 4u);
        // An MTU of 1024 leaves 992 bytes per chunk, 32 less. Three full chunks carry 2976 of the
        // 3000 bytes and the fourth takes the remaining 24.
        const VQ::u16 sizes[] = { 992, 992, 992, 24 };
        for (VQ::u8 i = 0; i < 4; ++i)
        {
            EXPECT_EQ(chunks[i].m_chunkBuffer.GetSize(), sizes[i]);
            EXPECT_EQ(chunks[i].m_chunkIndex, i);
            EXPECT_EQ(chunks[i].m_chunkCount, 4);
            EXPECT_EQ(chunks[i].m_fragmentSequence, 0);
            EXPECT_EQ(chunks[i].m_unfragmentedSequence, 5);
        }
        // The first call, made for the cut above, returned 0 and moved the counter on. Cutting is
        // static and draws no number itself, so a caller has to take one for each packet it cuts.
        EXPECT_EQ(m_queue.NextOutgoingSequence(), 1);

        // No room for a chunk, or more than 255 chunks: nothing is sent.
        int sent = 0;
        const auto count = [&](CorePackets::FragmentedPacket&) { ++sent; };
        // An MTU of 32 is used up by the overhead. An MTU of 40 leaves 8 bytes per chunk, which
        // would need 375 chunks for 3000 bytes. Both have to be refused before the first callback,
        // or a peer would receive part of a packet that can never be completed.
        EXPECT_FALSE(UdpFragmentQueue::CutIntoChunks(datagram.data(), 3000, 32, 5, 0, count));
        EXPECT_FALSE(UdpFragmentQueue::CutIntoChunks(datagram.data(), 3000, 40, 5, 0, count));
        EXPECT_EQ(sent, 0);
    }

    TEST_F(UdpFragmentQueueTest, ChunksInAnyOrderReassembleTheDatagramOnce)
    {
        const Bytes datagram = Datagram(9, 5, 3000 - 12);
        const auto chunks = Cut(datagram, 0);
        // The last chunk arrives before the second, so the queue can neither rely on arrival order
        // nor take the highest index as the sign that a packet is complete.
        for (int index : { 2, 0, 3 })
        {
            EXPECT_EQ(Deliver(chunks[index]), PacketDispatchResult::Handled);
        }
        EXPECT_TRUE(m_listener.m_types.empty());
        EXPECT_EQ(m_queue.GetIncompleteCount(), 1u);
        EXPECT_EQ(Deliver(chunks[1]), PacketDispatchResult::Handled);
        ASSERT_EQ(m_listener.m_types, std::vector<PacketType>{ 9 });
        // The first 12 bytes are the datagram's flag byte and header. They are decoded again after
        // reassembly, and the listener sees what follows them.
        EXPECT_EQ(m_listener.m_payloads[0], Bytes(datagram.begin() + 12, datagram.end()));
        EXPECT_EQ(m_queue.GetIncompleteCount(), 0u);

        // The duplicate message is expected once this log channel is enabled. Clearing the earlier
        // messages lets the comparison below demand exactly one line. The late copy counts as
        // handled and must not open a new incomplete packet for sequence 0.
        m_console->PerformCommand("LoggerSystemComponent.EnableLog NET_FragmentQueue");
        m_logged.clear();
        EXPECT_EQ(Deliver(chunks[1]), PacketDispatchResult::Handled);
        EXPECT_EQ(LoggedMessages(), std::vector<std::string>{ "Received duplicate of fragmented packet 0, discarding" });
        EXPECT_EQ(m_listener.m_types.size(), 1u);
        EXPECT_EQ(m_queue.GetIncompleteCount(), 0u);
    }

    TEST_F(UdpFragmentQueueTest, AReassembledCorePacketGoesToTheConnection)
    {
        // The 1512-byte datagram makes two chunks, 992 and 520 bytes. The type inside the
        // reassembled header decides the route: Heartbeat goes to HandleCorePacket, and the
        // application listener hears nothing.
        const auto chunks = Cut(Datagram(CorePackets::Heartbeat, 5, 1500), 0);
        for (const auto& chunk : chunks)
        {
            Deliver(chunk);
        }
        EXPECT_EQ(m_dispatch.m_corePackets, std::vector<PacketType>{ CorePackets::Heartbeat });
        EXPECT_TRUE(m_listener.m_types.empty());
    }

    TEST_F(UdpFragmentQueueTest, MalformedChunksAreRefused)
    {
        auto chunks = Cut(Datagram(9, 5, 3000 - 12), 0);
        ASSERT_EQ(Deliver(chunks[0]), PacketDispatchResult::Handled);
        CorePackets::FragmentedPacket wrongCount = chunks[1];
        // Sequence 0 was opened with a count of 4, so a chunk that claims 5 contradicts it and is
        // refused without disturbing what is already held.
        wrongCount.m_chunkCount = 5;
        EXPECT_EQ(Deliver(wrongCount), PacketDispatchResult::Failed);
        CorePackets::FragmentedPacket indexTooLarge = chunks[1];
        // A fresh sequence leaves the index as the one thing wrong: with 4 chunks the valid
        // indices are 0 to 3.
        indexTooLarge.m_fragmentSequence = 1;
        indexTooLarge.m_chunkIndex = 4;
        EXPECT_EQ(Deliver(indexTooLarge), PacketDispatchResult::Failed);
        CorePackets::FragmentedPacket noChunks = chunks[1];
        noChunks.m_fragmentSequence = 2;
        noChunks.m_chunkIndex = 0;
        noChunks.m_chunkCount = 0;
        EXPECT_EQ(Deliver(noChunks), PacketDispatchResult::Failed);
        EXPECT_EQ(m_queue.GetIncompleteCount(), 1u) << "refused chunks start no incomplete packet";

        // An undecodable chunk.
        const VQ::u8 junk[] = { 1, 2, 3 };
        // Three bytes are too few to decode as a chunk, so the failure has to come from
        // deserializing, before a sequence or an index is looked at.
        NetworkOutputSerializer reader(junk, 3);
        UdpPacketHeader carrying;
        EXPECT_EQ(m_queue.ProcessReceivedChunk(m_dispatch, m_listener, carrying, reader), PacketDispatchResult::Failed);
    }

    TEST_F(UdpFragmentQueueTest, AReassembledDatagramThatIsItselfAChunkIsRefused)
    {
        // A chunk whose packet is one chunk long, carried in a datagram that is cut in turn: reassembling the
        // outer datagram would hand its chunk on to be reassembled, and so on, as deep as a peer nests them.
        const Bytes innermost = Datagram(9, 5, 40);
        const auto inner = Cut(innermost, 1);
        ASSERT_EQ(inner.size(), 1u);
        // The outer datagram is a header of type Fragmented followed by a serialized chunk, the
        // shape that reassembly would otherwise pass on as a core packet. Sequences 1 and 2
        // differ, so the refusal cannot come from a duplicate.
        Bytes outer = Datagram(CorePackets::Fragmented, 6, 0);
        Bytes chunkBytes(2000);
        NetworkInputSerializer writer(chunkBytes.data(), static_cast<VQ::u32>(chunkBytes.size()));
        CorePackets::FragmentedPacket innerChunk = inner[0];
        ASSERT_TRUE(innerChunk.Serialize(writer));
        outer.insert(outer.end(), chunkBytes.begin(), chunkBytes.begin() + writer.GetSize());
        const auto chunks = Cut(outer, 2);
        ASSERT_EQ(chunks.size(), 1u);
        EXPECT_EQ(Deliver(chunks[0]), PacketDispatchResult::Failed);
        EXPECT_TRUE(m_dispatch.m_corePackets.empty()) << "a sender never cuts a chunk again";
        EXPECT_TRUE(m_listener.m_types.empty());
    }

    TEST_F(UdpFragmentQueueTest, ChunksThatAddUpToMoreThanOneBufferAreDroppedWhole)
    {
        const VQ::u8 filler[1024] = {};
        // Sixteen chunks of 1024 bytes fill 16384 bytes exactly and are accepted. The claimed
        // count of 30 keeps the packet incomplete, so the single byte of the seventeenth chunk
        // meets the size limit, and the whole packet goes with the chunks it held.
        for (VQ::u8 index = 0; index < 16; ++index)
        {
            ASSERT_EQ(Deliver(CorePackets::FragmentedPacket(5, 7, index, 30, CorePackets::ChunkBuffer(filler, 1024))),
                PacketDispatchResult::Handled);
        }
        EXPECT_EQ(m_queue.GetIncompleteCount(), 1u);
        EXPECT_EQ(Deliver(CorePackets::FragmentedPacket(5, 7, 16, 30, CorePackets::ChunkBuffer(filler, 1))), PacketDispatchResult::Failed);
        EXPECT_EQ(m_queue.GetIncompleteCount(), 0u);
        EXPECT_EQ(m_queue.GetHeldChunkCount(), 0u);
        EXPECT_EQ(LoggedMessages(), std::vector<std::string>{ "Fragmented packet is too large to fit in UdpPacketEncodingBuffer" });
    }

    TEST_F(UdpFragmentQueueTest, IncompleteUnreliablePacketsTimeOutButReliableOnesWait)
    {
        const auto lost = Cut(Datagram(9, 5, 3000 - 12), 0);
        const auto reliable = Cut(Datagram(9, 6, 3000 - 12), 1);
        Deliver(lost[0]);
        Deliver(reliable[0], true);
        EXPECT_EQ(m_queue.GetIncompleteCount(), 2u);
        // The chunks arrived at 0 ms and the limit is strict: at exactly 5000 ms both packets
        // stay, at 5001 ms the unreliable one goes. The reliable one has no such timer, since its
        // missing chunks can still be resent.
        m_clock.SetMs(5000);
        m_queue.Update();
        EXPECT_EQ(m_queue.GetIncompleteCount(), 2u) << "not more than 5000 ms yet";
        m_clock.SetMs(5001);
        m_queue.Update();
        EXPECT_EQ(m_queue.GetIncompleteCount(), 1u);
        EXPECT_EQ(m_queue.GetHeldChunkCount(), 1u) << "the timed-out packet's chunk is no longer held";

        // A later chunk of the timed-out sequence starts a new incomplete packet.
        EXPECT_EQ(Deliver(lost[1]), PacketDispatchResult::Handled);
        EXPECT_EQ(m_queue.GetIncompleteCount(), 2u);
    }
    // A peer (or a network that duplicates datagrams) sends the same unreliable chunk over and over: each copy
    // must neither hold memory of its own for the time-out's span nor time out a packet started after its own.
    TEST_F(UdpFragmentQueueTest, RepeatedUnreliableChunksHoldOneTimeoutForTheirPacket)
    {
        if (VqTest::HeapIsReplaced)
        {
            GTEST_SKIP() << VqTest::HeapIsReplacedReason;
        }
        const auto chunks = Cut(Datagram(9, 5, 1500), 0);
        ASSERT_EQ(chunks.size(), 2u);
        Deliver(chunks[0]);
        const std::int64_t oneCopy = VqTest::HeapBytesInUse();
        for (int copy = 0; copy < 50000; ++copy)
        {
            ASSERT_EQ(Deliver(chunks[0]), PacketDispatchResult::Handled);
        }
        EXPECT_LT(VqTest::HeapBytesInUse() - oneCopy, 16 * 1024) << "50000 copies of one chunk";
        EXPECT_EQ(m_queue.GetHeldChunkCount(), 1u);

        // The packet still goes 5000 ms after its first chunk, though copies came later.
        m_clock.SetMs(4000);
        // This copy at 4000 ms must not extend the first packet's time, nor leave a timer behind.
        // A leftover one would run out after 9000 ms, which is why the update at 9001 ms below has
        // to spare the packet started at 6000 ms.
        Deliver(chunks[0]);
        m_clock.SetMs(5001);
        m_queue.Update();
        EXPECT_EQ(m_queue.GetIncompleteCount(), 0u);

        // A copy arriving afterwards starts a packet of its own, timed from its own arrival only.
        m_clock.SetMs(6000);
        Deliver(chunks[1]);
        m_clock.SetMs(9001);
        m_queue.Update();
        EXPECT_EQ(m_queue.GetIncompleteCount(), 1u) << "timed out by the copy that came at 4000 ms";
        m_clock.SetMs(11001);
        m_queue.Update();
        EXPECT_EQ(m_queue.GetIncompleteCount(), 0u);
    }

    TEST_F(UdpFragmentQueueTest, APeerThatNeverFinishesItsPacketsHoldsNoMoreThanTheBoundAndAWholePacketStillArrives)
    {
        if (VqTest::HeapIsReplaced)
        {
            GTEST_SKIP() << VqTest::HeapIsReplacedReason;
        }
        // The dearest packets a peer can leave open: 254 of 255 one-byte chunks each, carried reliably, so no
        // timer ever takes them away.
        const VQ::u8 byte = 7;
        SequenceId sequence = 0;
        std::size_t warnings = 0;
        // Opens the given number of packets and leaves each one chunk short. The sequence is
        // captured by reference and keeps counting across calls, so a later flood never reuses a
        // number. An ASSERT inside the lambda leaves the lambda only, not the test.
        const auto flood = [&](VQ::u32 packets)
        {
            for (VQ::u32 packet = 0; packet < packets; ++packet, ++sequence)
            {
                for (VQ::u8 index = 0; index < 254; ++index)
                {
                    ASSERT_EQ(Deliver(CorePackets::FragmentedPacket(5, sequence, index, 255, CorePackets::ChunkBuffer(&byte, 1)), true),
                        PacketDispatchResult::Handled);
                }
                const std::vector<std::string> logged = LoggedMessages();
                warnings += std::count_if(logged.begin(), logged.end(),
                    [](const std::string& line) { return line.rfind("Dropping incomplete fragmented packet", 0) == 0; });
                m_logged.clear(); // what the log and the trace keep of the warnings is not the queue's
                m_trace.Clear();
            }
        };
        // The division rounds down, so one packet more is certain to pass the bound, and to pass
        // it once: the chunk that would exceed it pushes out the oldest packet and frees its 254
        // chunks.
        const VQ::u32 toTheBound = UdpFragmentQueue::MaxHeldChunks / 254 + 1;
        const std::int64_t empty = VqTest::HeapBytesInUse();
        flood(toTheBound);
        const std::int64_t atTheBound = VqTest::HeapBytesInUse();
        EXPECT_LE(m_queue.GetHeldChunkCount(), UdpFragmentQueue::MaxHeldChunks);
        EXPECT_EQ(warnings, 1u) << "the chunk past the bound made the oldest packet go";
        // Allows 64 bytes of bookkeeping for each held chunk on top of the chunk itself.
        EXPECT_LT(atTheBound - empty, std::int64_t{ UdpFragmentQueue::MaxHeldChunks } * std::int64_t{ sizeof(CorePackets::FragmentedPacket) + 64 });

        flood(4 * toTheBound);
        EXPECT_LT(VqTest::HeapBytesInUse() - atTheBound, 64 * 1024) << "four times as many chunks again held more memory";
        EXPECT_LE(m_queue.GetHeldChunkCount(), UdpFragmentQueue::MaxHeldChunks);
        EXPECT_EQ(warnings, 4u * toTheBound + 1u) << "one packet went for each one started past the bound";

        const Bytes datagram = Datagram(9, 5, 3000 - 12);
        // The queue is still close to its bound here. Room for these four chunks has to come from
        // older packets, never from the one being completed.
        for (const auto& chunk : Cut(datagram, sequence))
        {
            EXPECT_EQ(Deliver(chunk, true), PacketDispatchResult::Handled);
        }
        ASSERT_EQ(m_listener.m_types, std::vector<PacketType>{ 9 });
        EXPECT_EQ(m_listener.m_payloads[0], Bytes(datagram.begin() + 12, datagram.end()));
    }

    TEST_F(UdpFragmentQueueTest, IncompleteReliablePacketsTheWindowMovesPastAreDropped)
    {
        // A peer that starts ever newer reliable packets and never finishes one.
        const auto chunks = Cut(Datagram(9, 5, 3000 - 12), 0);
        const VQ::u32 started = RingbufferBitset::WindowSize + 1000;
        for (VQ::u32 sequence = 0; sequence < started; ++sequence)
        {
            CorePackets::FragmentedPacket first = chunks[0];
            first.m_fragmentSequence = static_cast<SequenceId>(sequence);
            ASSERT_EQ(Deliver(first, true), PacketDispatchResult::Handled);
        }
        // Each packet holds one chunk, and the 1000 oldest sequences, 0 to 999, have fallen out of
        // the window. What stays is one incomplete packet per window position.
        EXPECT_EQ(m_queue.GetIncompleteCount(), RingbufferBitset::WindowSize);

        // The newest still completes; the oldest lies behind the window and is refused.
        const SequenceId newest = static_cast<SequenceId>(started - 1);
        for (std::size_t index = 1; index < chunks.size(); ++index)
        {
            CorePackets::FragmentedPacket rest = chunks[index];
            rest.m_fragmentSequence = newest;
            EXPECT_EQ(Deliver(rest, true), PacketDispatchResult::Handled);
        }
        EXPECT_EQ(m_listener.m_types, std::vector<PacketType>{ 9 });
        CorePackets::FragmentedPacket oldest = chunks[1];
        oldest.m_fragmentSequence = 0;
        EXPECT_EQ(Deliver(oldest, true), PacketDispatchResult::Failed);
        EXPECT_EQ(m_queue.GetIncompleteCount(), RingbufferBitset::WindowSize - 1);
        EXPECT_EQ(m_queue.GetHeldChunkCount(), RingbufferBitset::WindowSize - 1) << "the completed packet's chunks went with it";

        // A jump further than the window leaves only the packet that made it.
        CorePackets::FragmentedPacket far = chunks[0];
        far.m_fragmentSequence = static_cast<SequenceId>(newest + 20000);
        EXPECT_EQ(Deliver(far, true), PacketDispatchResult::Handled);
        EXPECT_EQ(m_queue.GetIncompleteCount(), 1u);
        EXPECT_EQ(m_queue.GetHeldChunkCount(), 1u);
    }
} // namespace UdpFragmentQueueTests

namespace UdpFragmentQueueTests
{
    //! Runs the given function from inside the delivery of each reassembled packet.
    class ReenteringListener final : public IConnectionListener
    {
    public:
        VQ::u32 ApproveConnection(const IpAddress&, const IPacketHeader&, ISerializer&) override { return 1; }
        void OnConnect(IConnection*) override {}
        PacketDispatchResult OnPacketReceived(IConnection*, const IPacketHeader& header, ISerializer&) override
        {
            m_types.push_back(header.GetPacketType());
            // Emptied before it is called, so a packet completed from inside the function is
            // recorded without running the function again.
            if (auto inside = std::exchange(m_inside, nullptr))
            {
                inside();
            }
            return PacketDispatchResult::Handled;
        }
        void OnPacketLost(IConnection*, PacketId) override {}
        void OnDisconnect(IConnection*, DisconnectReason, DisconnectSide) override {}
        void OnRawDatagramReceived(IConnection*, const VQ::u8*, VQ::u32) override {}

        std::vector<PacketType> m_types;
        std::function<void()> m_inside;
    };

    // The application handed a reassembled packet may make the queue take more chunks before it returns (its
    // handler pumps the socket): the same packet's chunks again, and the chunks of the next one, with the
    // queue's timers run in between. The first packet is handed over once, the next one whole, once.
    TEST_F(UdpFragmentQueueTest, ChunksTakenFromInsideTheDeliveryOfAPacketAreHandledInTurn)
    {
        ReenteringListener listener;
        const auto first = Cut(Datagram(9, 5, 2000), 0);
        const auto next = Cut(Datagram(10, 6, 2000), 1);
        ASSERT_GE(first.size(), 2u);
        ASSERT_GE(next.size(), 2u);
        const auto deliver = [this, &listener](const CorePackets::FragmentedPacket& chunk)
        {
            Bytes payload(2000);
            NetworkInputSerializer writer(payload.data(), static_cast<VQ::u32>(payload.size()));
            EXPECT_TRUE(CorePackets::FragmentedPacket(chunk).Serialize(writer));
            NetworkOutputSerializer reader(payload.data(), writer.GetSize());
            UdpPacketHeader carrying;
            carrying.m_packetType = CorePackets::Fragmented;
            carrying.m_reliableSequence = InvalidSequenceId;
            return m_queue.ProcessReceivedChunk(m_dispatch, listener, carrying, reader);
        };
        // Runs while the last chunk of the first packet is still being processed. The three
        // repeated chunks must count as duplicates, although the delivery they belong to has not
        // returned, and the second packet completes inside the first one's delivery.
        listener.m_inside = [&]
        {
            for (const auto& chunk : first)
            {
                EXPECT_EQ(deliver(chunk), PacketDispatchResult::Handled);
            }
            EXPECT_EQ(deliver(next[0]), PacketDispatchResult::Handled);
            // The clock has not moved, so the timers find nothing to expire. The run must still
            // leave both the packet being delivered and the one just started intact.
            m_queue.Update();
            for (size_t i = 1; i < next.size(); ++i)
            {
                EXPECT_EQ(deliver(next[i]), PacketDispatchResult::Handled);
            }
        };
        for (const auto& chunk : first)
        {
            EXPECT_EQ(deliver(chunk), PacketDispatchResult::Handled);
        }
        EXPECT_EQ(listener.m_types, (std::vector<PacketType>{ 9, 10 }));
        EXPECT_EQ(m_queue.GetIncompleteCount(), 0u);
    }
} // namespace UdpFragmentQueueTests
