/*
 * Sends asset notifications from an in-process peer to an AssetSystemComponent and checks what
 * reaches the registered catalog and the info bus. A test first queues packed or raw frames on the
 * fixture; Deliver() then connects and pings, which makes the peer send the queue ahead of its
 * ping answer. Once the ping returns, the frames have been handled and the recorded text can be
 * compared. Warnings are checked through a recording trace. The last test needs no connection and
 * looks at message construction alone.
 */
#include <VqFramework/Asset/AssetSystemComponent.h>
#include <VqFramework/Asset/NetworkAssetUpdateInterface.h>

#include <Tests/Common/RecordingTrace.h>
#include <Tests/Support/LoopbackPeer.h>
#include <Tests/Support/MessageContext.h>
#include <Tests/Support/ScopedSettingsRegistry.h>

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

namespace
{
    using namespace VqFramework::AssetSystem;
    using VqFrameworkTest::LoopbackPeer;
    using Type = AssetNotificationMessage::NotificationType;

    // Turns each catalog call into one line of text, so a test can check the number, order and
    // content of the calls with a single vector comparison. Both callbacks and the reader take the
    // same mutex, which allows a callback to arrive on another thread than the test's.
    struct RecordingCatalog : NetworkAssetUpdateInterface
    {
        void AssetChanged(const VQStd::vector<AssetNotificationMessage>& messages, bool isCatalogInitialize) override
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // The path and dependency count come from the first message alone, so the batch must
            // not be empty. A bulk of c, d and e with one dependency each gives "changed 3 bulk
            // Assets/c.usda deps 1".
            m_calls.push_back("changed " + std::to_string(messages.size()) + (isCatalogInitialize ? " bulk " : " single ") +
                messages.front().m_data.c_str() + " deps " + std::to_string(messages.front().m_dependencies.size()));
        }
        void AssetRemoved(const VQStd::vector<AssetNotificationMessage>& messages) override
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_calls.push_back("removed " + std::to_string(messages.size()));
        }
        // Returns a copy made while the lock is held, so the caller compares a fixed snapshot.
        std::vector<std::string> Calls()
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            return m_calls;
        }
        std::mutex m_mutex;
        std::vector<std::string> m_calls;
    };

    // Records two of the bus events in arrival order, for example "info3 hello" or "queue 12". It
    // receives nothing until BusConnect() is called on it, which the fixture does in SetUp().
    struct RecordingInfo : AssetSystemInfoBus::Handler
    {
        void OnInfoText3(const VQStd::string& text) override { Add(std::string("info3 ") + text.c_str()); }
        void OnAssetsInQueue(const int& count) override { Add("queue " + std::to_string(count)); }
        void Add(std::string text)
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_events.push_back(std::move(text));
        }
        std::vector<std::string> Events()
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            return m_events;
        }
        std::mutex m_mutex;
        std::vector<std::string> m_events;
    };

    // Ids are derived from names, so the same path gives the same asset id on each call. The one
    // dependency, with just bit 1 of its flags set (value 2), is the "deps 1" in the expected
    // text.
    AssetNotificationMessage Product(const char* path)
    {
        AssetNotificationMessage message(path, Type::AssetChanged, VQ::Uuid::CreateName("Stage"), "pc");
        message.m_assetId = VQ::Data::AssetId(VQ::Uuid::CreateName(path), 1);
        message.m_dependencies.emplace_back(VQ::Data::AssetId(VQ::Uuid::CreateName("mesh"), 2), VQStd::bitset<64>(2));
        return message;
    }

    //! Connects a component to a peer that, when pinged, first pushes the given frames.
    class NotificationTest : public ::testing::Test
    {
    protected:
        void Push(const BaseDazazIredizireMessage& message)
        {
            VQStd::vector<VQ::u8> bytes;
            // A failing ASSERT leaves this function only: the frame is then not queued, and the
            // calling test runs on with the failure recorded.
            ASSERT_TRUE(PackMessage(message, bytes));
            m_frames.emplace_back(message.GetMessageType(), std::vector<VQ::u8>(bytes.begin(), bytes.end()));
        }
        // Bypasses PackMessage(), so a test can pair a real message type with bytes that do not
        // decode, or with no bytes.
        void PushRaw(VQ::u32 type, std::vector<VQ::u8> bytes) { m_frames.emplace_back(type, std::move(bytes)); }

        //! Connects, lets the peer push everything, and waits until it was handled.
        void Deliver()
        {
            // The handler reads m_frames through the fixture when the ping arrives, so everything
            // has to be pushed before Deliver() is called. The queue is not cleared afterwards.
            LoopbackPeer peer(
                [this](LoopbackPeer& self, const LoopbackPeer::Header& header, const std::vector<VQ::u8>& payload)
                {
                    if (self.AnswerHandshake(header, payload))
                    {
                        return;
                    }
                    if (header.m_type == RequestPing::MessageType)
                    {
                        for (const auto& [type, bytes] : m_frames)
                        {
                            self.Send(type, 0, bytes.data(), static_cast<VQ::u32>(bytes.size()));
                        }
                        self.Answer(header, ResponsePing()); // frames are handled in order, so this comes last
                    }
                });
            ConnectionSettings settings;
            settings.projectName = "Robots";
            settings.processorPort = peer.Port();
            settings.launchOnFailedConnect = false;
            settings.connectTimeout = 20.0f;
            ASSERT_TRUE(m_component.EstablishDazazIredizireConnection(settings));
            // A positive time means the answer arrived, and with it the frames sent before it.
            // Without this wait a test could compare its records while frames were still under
            // way.
            ASSERT_GT(m_component.GetDazazIredizirePingTimeMilliseconds(), 0.0f);
            m_component.StartDisconnectingDazazIredizire();
        }

        // The recorder joins the bus before a test body can call Deliver(), so no event is missed.
        // TearDown() disconnects it before the component is deactivated.
        void SetUp() override
        {
            m_component.Init();
            m_component.Activate();
            m_info.BusConnect();
        }
        void TearDown() override
        {
            m_info.BusDisconnect();
            m_component.Deactivate();
        }

        // Members are constructed in this order and destroyed in reverse: the context, trace and
        // settings registry exist before the component and outlive it.
        VqFrameworkTest::MessageContext m_context;
        VqTest::RecordingTrace m_trace;
        VqFrameworkTest::ScopedSettingsRegistry m_registry;
        AssetSystemComponent m_component;
        RecordingInfo m_info;
        std::vector<std::pair<VQ::u32, std::vector<VQ::u8>>> m_frames;
    };

    TEST_F(NotificationTest, NotificationsReachTheCatalogAndTheInfoEvents)
    {
        RecordingCatalog catalog;
        ASSERT_TRUE(VQ::Interface<NetworkAssetUpdateInterface>::Register(&catalog).IsSuccess());

        Push(Product("Assets/a.usda"));
        AssetNotificationMessage removed = Product("Assets/b.usda");
        removed.m_type = Type::AssetRemoved;
        Push(removed);
        Push(AssetNotificationMessage("12", Type::AssetsInQueue, VQ::Uuid(), "pc"));
        Push(AssetNotificationMessage("hello", Type::InfoText3, VQ::Uuid(), "pc"));
        BulkAssetNotificationMessage bulk;
        bulk.m_messages = { Product("Assets/c.usda"), Product("Assets/d.usda"), Product("Assets/e.usda") };
        Push(bulk);
        BulkAssetNotificationMessage bulkFlush;
        // A bulk of this type does not reach the catalog; it produces a warning instead, again for
        // the identical second frame.
        bulkFlush.m_type = Type::FlushCachedFile;
        bulkFlush.m_messages = { Product("Assets/f.usda") };
        Push(bulkFlush);
        Push(bulkFlush); // reported every time
        PushRaw(BulkAssetNotificationMessage::MessageType, { 1, 2, 3 });
        PushRaw(BulkAssetNotificationMessage::MessageType, { 4, 5, 6 }); // undecodable: reported once
        PushRaw(AssetNotificationMessage::MessageType, {}); // empty: ignored
        Deliver();

        // Catalog calls and info events are kept in separate lists, so order is checked within
        // each list but not between the two.
        EXPECT_EQ(catalog.Calls(), (std::vector<std::string>{ "changed 1 single Assets/a.usda deps 1", "removed 1", "changed 3 bulk Assets/c.usda deps 1" }));
        EXPECT_EQ(m_info.Events(), (std::vector<std::string>{ "queue 12", "info3 hello" }));
        std::vector<std::string> bulkWarnings;
        for (const std::string& warning : m_trace.Warnings())
        {
            if (warning.find("BulkAssetNotificationMessage") != std::string::npos)
            {
                bulkWarnings.push_back(warning);
            }
        }
        // Two warnings come from the flush bulk sent twice, and one from the pair of undecodable
        // bulks.
        EXPECT_EQ(bulkWarnings.size(), 3u);
        // The catalog is a local registered by address, so it has to be unregistered before it
        // goes out of scope.
        VQ::Interface<NetworkAssetUpdateInterface>::Unregister(&catalog);
    }

    // Each text gives exactly one event. Leading blanks and one sign are accepted, reading stops
    // at the first non-digit ("7x" gives 7), and text without a leading number counts as 0. Values
    // outside int are held at its nearest limit, so "-99999999999" gives -2147483648.
    TEST_F(NotificationTest, AQueueCountIsReadAsANumberHeldAtTheEdgesOfInt)
    {
        // The peer's text is read wide: cut to 32 bits, 99999999999 became 1215752191 and 9999999999999999999 became -1.
        const struct
        {
            const char* m_text;
            const char* m_event;
        } cases[] = {
            { "12", "queue 12" },
            { "-3", "queue -3" },
            { "99999999999", "queue 2147483647" },
            { "9999999999999999999", "queue 2147483647" },
            { "-99999999999", "queue -2147483648" },
            { "2147483647", "queue 2147483647" },
            { "-2147483648", "queue -2147483648" },
            { "7x", "queue 7" },
            { " \t5", "queue 5" },
            { "+5", "queue 5" },
            { "+-3", "queue 0" },
            { "x", "queue 0" },
            { "none", "queue 0" },
            { "-", "queue 0" },
            { "", "queue 0" },
        };
        std::vector<std::string> expected;
        for (const auto& c : cases)
        {
            // The fields are set one by one because the constructor that takes the text asserts on
            // an empty string, and the last case is empty.
            AssetNotificationMessage message;
            message.m_data = c.m_text;
            message.m_type = Type::AssetsInQueue;
            Push(message);
            expected.push_back(c.m_event);
        }
        Deliver();
        EXPECT_EQ(m_info.Events(), expected);
    }

    // No catalog is registered here, so neither a single nor a bulk change has a receiver. The
    // search text "Notification" matches both message type names, while unrelated warnings are
    // tolerated.
    TEST_F(NotificationTest, WithoutACatalogChangesAreDroppedSilently)
    {
        Push(Product("Assets/a.usda"));
        BulkAssetNotificationMessage bulk;
        bulk.m_messages = { Product("Assets/c.usda") };
        Push(bulk);
        Deliver();
        for (const std::string& warning : m_trace.Warnings())
        {
            EXPECT_EQ(warning.find("Notification"), std::string::npos) << warning;
        }
    }

    TEST(AssetNotificationMessage, ConstructorChecksItsText)
    {
        // Has to exist before the message is built, since the assert is raised inside the
        // constructor. The object is still usable afterwards, with its remaining fields at their
        // defaults.
        VqTest::RecordingTrace trace;
        AssetNotificationMessage message("", Type::AssetRemoved, VQ::Uuid(), "pc");
        EXPECT_EQ(trace.Asserts(), (std::vector<std::string>{ "AssetNotificationMessage: empty string" }));
        EXPECT_EQ(message.m_sizeBytes, 0u);
        EXPECT_FALSE(message.m_assetId.IsValid());
        EXPECT_TRUE(message.m_dependencies.empty());
        EXPECT_FALSE(message.RequireFencing());
        AssetChangeReportRequest deleteFolder("Assets/Old/*", "", AssetChangeReportRequest::ChangeType::CheckDelete, true);
        // Pins the numeric value of the enumerator, so reordering the enumeration fails here.
        EXPECT_EQ(static_cast<VQ::u32>(deleteFolder.m_type), 2u);
        EXPECT_TRUE(deleteFolder.m_toPath.empty());
    }
} // namespace
