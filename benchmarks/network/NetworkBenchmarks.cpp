// The asset-processor connection over loopback against a plain blocking TCP
// socket moving the same bytes, in the same run:
// - round trip: a ping request and its response through the connection's send
//   and receive threads, against writing the request frame's bytes to an echo
//   server and reading them back; median and 99th percentile of each;
// - bulk notifications: frames of 100 product notifications each, received
//   and unpacked by a handler of the connection, against reading the same
//   frames' bytes from a socket, and against unpacking the frames alone. The
//   peer's side costs the same in both: it sends bytes it built once.
// Both sides run on one shared, loaded machine; the percentiles show it.

#include <VqFramework/Asset/DazazIredizireMessages.h>
#include <VqFramework/Network/DazazIredizireConnection.h>
#include <VqFramework/Network/MessageFrame.h>

#include <Tests/Support/LoopbackPeer.h>

#include <VqCore/Interface/Interface.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace
{
    using namespace VqFramework::AssetSystem;
    using VqFramework::MessageFrame::Build;
    using VqFrameworkTest::LoopbackPeer;
    using Clock = std::chrono::steady_clock;

    // Serves both as the fixed iteration count of the round-trip benchmarks and as the capacity
    // reserved for their samples, so that push_back never reallocates inside the loop.
    constexpr int s_roundTrips = 5000;
    constexpr int s_bulkFrames = 200;
    constexpr int s_notificationsPerFrame = 100;

    //! The message reflection the payloads are written and read with.
    struct Context
    {
        // The messages are reflected before the context is registered, so nobody can find it
        // through the interface while it is still empty.
        Context()
        {
            ReflectDazazIredizireMessages(&m_context);
            VQ::Interface<VQ::SerializeContext>::Register(&m_context);
        }
        // The destructor body runs before members are destroyed, so the context is unregistered
        // while it still exists.
        ~Context() { VQ::Interface<VQ::SerializeContext>::Unregister(&m_context); }
        VQ::SerializeContext m_context;
    };

    // The function-local static is built on the first call and lives until the program exits, so
    // the registration happens once however many benchmarks run. Each benchmark calls this before
    // it packs or unpacks anything.
    Context& Messages()
    {
        static Context context;
        return context;
    }

    // The payload is packed first because the frame is built from its finished bytes and their
    // size. The returned vector holds header and payload together, ready to be written to a
    // socket.
    VQStd::vector<VQ::u8> Frame(const BaseDazazIredizireMessage& message, VQ::u32 serial)
    {
        VQStd::vector<VQ::u8> payload;
        PackMessage(message, payload);
        return Build(message.GetMessageType(), serial, payload.data(), static_cast<VQ::u32>(payload.size()));
    }

    //! One bulk frame of product changes, as the asset processor announces a finished scan.
    const VQStd::vector<VQ::u8>& BulkFrame()
    {
        // The lambda runs once, on the first call, and later calls return the same bytes. That
        // keeps the cost of building and packing 100 messages out of the timed loops, provided the
        // first call comes before the loop.
        static const VQStd::vector<VQ::u8> frame = []()
        {
            BulkAssetNotificationMessage bulk;
            for (int index = 0; index < s_notificationsPerFrame; ++index)
            {
                // The index is padded to three digits, so number 7 gives
                // assets/robots/robot007/model.usda and all 100 paths have the same length. The
                // asset id is derived from the path and so differs per entry, while the type is
                // the same for all.
                const VQStd::string path = VQStd::string::format("assets/robots/robot%03d/model.usda", index);
                AssetNotificationMessage message(path, AssetNotificationMessage::NotificationType::AssetChanged, VQ::Uuid::CreateName("Stage"), "pc");
                message.m_assetId = VQ::Data::AssetId(VQ::Uuid::CreateName(path.c_str()), 0);
                message.m_sizeBytes = 4096;
                bulk.m_messages.push_back(message);
            }
            return Frame(bulk, 0);
        }();
        return frame;
    }

    // Sorts the caller's samples in place, so their order in time is lost afterwards. Percentiles
    // are read by position: with 5000 samples the median is element 2500 and the 99th percentile
    // element 4950, which leaves 49 samples behind it.
    void Report(benchmark::State& state, std::vector<double>& microseconds)
    {
        // Without samples there is no element to read, so no counters are set.
        if (microseconds.empty())
        {
            return;
        }
        std::sort(microseconds.begin(), microseconds.end());
        state.counters["median_us"] = microseconds[microseconds.size() / 2];
        state.counters["p99_us"] = microseconds[std::min(microseconds.size() - 1, microseconds.size() * 99 / 100)];
    }

    //! A connection negotiated with the in-process peer.
    struct ConnectedPair
    {
        // The peer is declared before the connection, so its port is known when Connect is called
        // and it is destroyed after the connection. The constructor waits up to 20 seconds and
        // reports nothing when that runs out; users have to check IsConnected themselves.
        explicit ConnectedPair(LoopbackPeer::Handler handler)
            : m_peer(std::move(handler))
        {
            m_connection.Configure("0x12345678", "pc", "Benchmark", "Robots");
            m_connection.Connect("127.0.0.1", m_peer.Port());
            const Clock::time_point end = Clock::now() + std::chrono::seconds(20);
            while (!m_connection.IsConnected() && Clock::now() < end)
            {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
        // Disconnects while both members are still alive, before the connection and then the peer
        // are destroyed.
        ~ConnectedPair() { m_connection.Disconnect(true); }

        LoopbackPeer m_peer;
        DazazIredizireConnection m_connection;
    };

    //! A blocking TCP pair on loopback with the connection's socket options: the server thread runs serve on its end.
    class PlainPair
    {
    public:
        // The serve callable is copied into the server thread and gets the accepted socket. It
        // must return once its reads fail, because the destructor joins that thread.
        template<class Serve>
        explicit PlainPair(Serve serve)
        {
            VQ::VqSock::Startup();
            m_listen = VQ::VqSock::Socket();
            VQ::VqSock::VqSocketAddress address;
            // Port 0 lets the system pick a free port; GetSockName reads back which one it was,
            // and the client connects to that address.
            address.SetAddress(0x7F000001u, 0);
            VQ::VqSock::Bind(m_listen, address);
            VQ::VqSock::Listen(m_listen, 1);
            VQ::VqSock::VqSocketAddress bound;
            VQ::VqSock::GetSockName(m_listen, bound);
            // The socket is already listening when the thread starts, so the client's connect can
            // complete from the backlog even if the thread has not reached Accept yet.
            m_server = std::thread(
                [this, serve]()
                {
                    VQ::VqSock::VqSocketAddress from;
                    const int peer = VQ::VqSock::Accept(m_listen, from);
                    VQ::VqSock::EnableTCPNoDelay(peer, true);
                    serve(peer);
                    VQ::VqSock::CloseSocket(peer);
                });
            m_client = VQ::VqSock::Socket();
            VQ::VqSock::Connect(m_client, bound);
            // Set on both ends, so that a small frame leaves at once and is not held back to be
            // merged with later data.
            VQ::VqSock::EnableTCPNoDelay(m_client, true);
        }
        ~PlainPair()
        {
            // The shutdown has to come before the join: it ends the server's blocking read, which
            // lets serve return. Joining first would wait forever on a thread that is itself
            // waiting for bytes.
            VQ::VqSock::Shutdown(m_client, 2);
            m_server.join();
            VQ::VqSock::CloseSocket(m_client);
            VQ::VqSock::CloseSocket(m_listen);
            VQ::VqSock::Cleanup();
        }
        int Client() const { return m_client; }

    private:
        int m_listen = -1;
        int m_client = -1;
        std::thread m_server;
    };

    // A stream socket may take fewer bytes than offered, so the loop carries on from where the
    // last call stopped: of 1000 bytes with 600 taken, the next call offers the remaining 400. A
    // size of 0 succeeds without touching the socket.
    bool SendAll(int sock, const VQ::u8* data, std::size_t size)
    {
        for (std::size_t sent = 0; sent < size;)
        {
            const VQ::s32 result = VQ::VqSock::Send(sock, reinterpret_cast<const char*>(data + sent), static_cast<VQ::s32>(size - sent), 0);
            if (result <= 0)
            {
                return false;
            }
            sent += static_cast<std::size_t>(result);
        }
        return true;
    }

    // Collects exactly size bytes, however the stream splits them. A result of 0 means the other
    // end has closed, and it counts as failure like an error does; the server loops rely on that
    // to finish.
    bool ReceiveAll(int sock, VQ::u8* data, std::size_t size)
    {
        for (std::size_t received = 0; received < size;)
        {
            const VQ::s32 result = VQ::VqSock::Recv(sock, reinterpret_cast<char*>(data + received), static_cast<VQ::s32>(size - received), 0);
            if (result <= 0)
            {
                return false;
            }
            received += static_cast<std::size_t>(result);
        }
        return true;
    }

    void ConnectionRoundTrip(benchmark::State& state)
    {
        Messages();
        ConnectedPair pair(
            [](LoopbackPeer& peer, const LoopbackPeer::Header& header, const std::vector<VQ::u8>& payload)
            {
                // The handshake gets the first look at every message; only what it does not take
                // is checked for being a ping. This runs on the peer's side, while the benchmark
                // waits in SendRequestToConnection.
                if (!peer.AnswerHandshake(header, payload) && header.m_type == RequestPing::MessageType)
                {
                    peer.Answer(header, ResponsePing());
                }
            });
        if (!pair.m_connection.IsConnected())
        {
            state.SkipWithError("no connection");
            return;
        }
        std::vector<double> samples;
        samples.reserve(s_roundTrips);
        for (auto _ : state)
        {
            // The sample spans the whole request as a caller sees it: building the ping, both
            // directions, and filling in the response.
            const Clock::time_point start = Clock::now();
            ResponsePing pong;
            if (!SendRequestToConnection(RequestPing(), pong, &pair.m_connection))
            {
                state.SkipWithError("a ping was not answered");
                return;
            }
            samples.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
        }
        Report(state, samples);
    }

    void PlainEchoRoundTrip(benchmark::State& state)
    {
        Messages();
        // The bytes of the ping request's frame, echoed back whole.
        const VQStd::vector<VQ::u8> request = Frame(RequestPing(), 1);
        // Only the size is captured, since the echo needs no knowledge of the frame's content. The
        // empty loop body is intended: the condition does the work and turns false when the client
        // shuts its socket down.
        PlainPair pair(
            [size = request.size()](int peer)
            {
                std::vector<VQ::u8> bytes(size);
                while (ReceiveAll(peer, bytes.data(), bytes.size()) && SendAll(peer, bytes.data(), bytes.size()))
                {
                }
            });
        // The answer buffer and the sample storage are allocated before the loop, so the timed
        // part consists of socket calls alone.
        std::vector<VQ::u8> answer(request.size());
        std::vector<double> samples;
        samples.reserve(s_roundTrips);
        for (auto _ : state)
        {
            const Clock::time_point start = Clock::now();
            if (!SendAll(pair.Client(), request.data(), request.size()) || !ReceiveAll(pair.Client(), answer.data(), answer.size()))
            {
                state.SkipWithError("the echo broke off");
                return;
            }
            samples.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
        }
        Report(state, samples);
        state.SetLabel(std::to_string(request.size()) + " bytes each way");
    }

    // Shared by the three bulk benchmarks so that their rates rest on the same amounts: 20
    // iterations of 200 frames with 100 notifications each make 400000 notifications. The library
    // divides a kIsRate counter by the elapsed time. The byte count uses the whole frame, header
    // included, even where only the payload is unpacked.
    void SetNotificationRates(benchmark::State& state)
    {
        const double frames = static_cast<double>(state.iterations()) * s_bulkFrames;
        state.counters["notifications_per_second"] = benchmark::Counter(frames * s_notificationsPerFrame, benchmark::Counter::kIsRate);
        state.SetBytesProcessed(static_cast<int64_t>(frames * static_cast<double>(BulkFrame().size())));
        state.SetLabel(std::to_string(BulkFrame().size()) + " bytes a frame");
    }

    void ConnectionBulkNotifications(benchmark::State& state)
    {
        Messages();
        const VQStd::vector<VQ::u8>& bulk = BulkFrame();
        // Asked with a ping, the peer sends the bulk frames and then the answer, which therefore arrives after all of them.
        ConnectedPair pair(
            [&bulk](LoopbackPeer& peer, const LoopbackPeer::Header& header, const std::vector<VQ::u8>& payload)
            {
                if (!peer.AnswerHandshake(header, payload) && header.m_type == RequestPing::MessageType)
                {
                    // The answer goes out behind the last frame on the same stream, so its arrival
                    // marks the end of the batch and no separate completion message is needed.
                    for (int frame = 0; frame < s_bulkFrames; ++frame)
                    {
                        peer.SendRaw(bulk.data(), bulk.size());
                    }
                    peer.Answer(header, ResponsePing());
                }
            });
        if (!pair.m_connection.IsConnected())
        {
            state.SkipWithError("no connection");
            return;
        }
        // Atomic because the handler adds to it while the benchmark's own thread resets and reads
        // it.
        std::atomic<std::size_t> received{ 0 };
        pair.m_connection.AddMessageHandler(BulkAssetNotificationMessage::MessageType,
            [&received](VQ::u32, VQ::u32, const void* data, VQ::u32 size)
            {
                BulkAssetNotificationMessage message;
                // Frames that fail to unpack add nothing, so they surface as a wrong total in the
                // loop below.
                if (UnpackMessage(data, size, message))
                {
                    received += message.m_messages.size();
                }
            });
        for (auto _ : state)
        {
            // Reset before the ping goes out, as the peer sends frames only in reply to one. Each
            // iteration must then count exactly 200 x 100 = 20000 notifications; a single lost
            // frame leaves 19900 and ends the run.
            received = 0;
            ResponsePing pong;
            if (!SendRequestToConnection(RequestPing(), pong, &pair.m_connection) ||
                received.load() != static_cast<std::size_t>(s_bulkFrames) * s_notificationsPerFrame)
            {
                state.SkipWithError("notifications went missing");
                return;
            }
        }
        SetNotificationRates(state);
    }

    //! The decoding alone, without a socket: what the connection's handler spends per frame.
    void UnpackBulkFrames(benchmark::State& state)
    {
        Messages();
        const VQStd::vector<VQ::u8>& bulk = BulkFrame();
        // UnpackMessage takes the payload alone, so the start moves past the frame header and the
        // size shrinks by the same amount.
        const VQ::u8* payload = bulk.data() + VqFramework::MessageFrame::HeaderSize;
        const std::size_t size = bulk.size() - VqFramework::MessageFrame::HeaderSize;
        for (auto _ : state)
        {
            for (int frame = 0; frame < s_bulkFrames; ++frame)
            {
                // A new message per frame repeats the allocations that the connection's handler
                // makes, which keeps the two figures comparable.
                BulkAssetNotificationMessage message;
                if (!UnpackMessage(payload, size, message) || message.m_messages.size() != s_notificationsPerFrame)
                {
                    state.SkipWithError("the bulk frame does not unpack");
                    return;
                }
            }
        }
        SetNotificationRates(state);
    }

    void PlainBulkTransfer(benchmark::State& state)
    {
        Messages();
        const VQStd::vector<VQ::u8>& bulk = BulkFrame();
        const VQStd::vector<VQ::u8> request = Frame(RequestPing(), 1);
        PlainPair pair(
            [&bulk, size = request.size()](int peer)
            {
                std::vector<VQ::u8> asked(size);
                // Waits for one complete request before each batch, so the client sets the pace
                // and batches do not run into each other.
                while (ReceiveAll(peer, asked.data(), asked.size()))
                {
                    for (int frame = 0; frame < s_bulkFrames; ++frame)
                    {
                        if (!SendAll(peer, bulk.data(), bulk.size()))
                        {
                            // A failed send means the client has gone; returning ends the server
                            // thread's work so that the join can finish.
                            return;
                        }
                    }
                }
            });
        // One buffer of exactly a frame's size is reused, each frame overwriting the last; the
        // bytes are received but not decoded.
        std::vector<VQ::u8> buffer(bulk.size());
        for (auto _ : state)
        {
            if (!SendAll(pair.Client(), request.data(), request.size()))
            {
                state.SkipWithError("the transfer broke off");
                return;
            }
            // The batch is over when 200 frames' worth of bytes have been read. Reading fewer
            // would leave bytes in the stream for the next iteration to mistake for its own.
            for (int frame = 0; frame < s_bulkFrames; ++frame)
            {
                if (!ReceiveAll(pair.Client(), buffer.data(), buffer.size()))
                {
                    state.SkipWithError("the transfer broke off");
                    return;
                }
            }
        }
        SetNotificationRates(state);
    }
} // namespace

// Wall-clock time is used because the work is spread over several threads: the benchmark's own
// thread mostly waits, and its processor time would leave that out.
BENCHMARK(ConnectionRoundTrip)->Iterations(s_roundTrips)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(PlainEchoRoundTrip)->Iterations(s_roundTrips)->UseRealTime()->Unit(benchmark::kMicrosecond);
// Each of the 20 iterations already moves 200 frames, so a few of them suffice, and the same count
// for all three bulk benchmarks keeps their totals equal.
BENCHMARK(ConnectionBulkNotifications)->Iterations(20)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(UnpackBulkFrames)->Iterations(20)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(PlainBulkTransfer)->Iterations(20)->UseRealTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
