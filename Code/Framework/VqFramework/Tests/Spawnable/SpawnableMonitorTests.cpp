/*
 * Sends asset events on the bus by hand and checks which hooks a spawnable monitor calls, in what
 * order, and what it traces. The fixture owns one ready spawnable, so events can be sent without
 * loading anything. A recording subclass turns each hook into a string, and the trace recorder
 * collects asserts, errors and prints; the tests compare both as whole lists. A last group of
 * cases lets the monitor delete itself inside a hook, to prove that an event ends there.
 */
#include <VqFramework/Spawnable/SpawnableMonitor.h>

#include <Common/RecordingTrace.h>

#include <gtest/gtest.h>

#include <functional>

#include <string>
#include <vector>

namespace
{
    using VqFramework::Spawnable;
    using VqFramework::SpawnableMonitor;
    using VQ::Data::AssetBus;
    using VQ::Data::AssetEvents;

    // Hooks share one list, so a single comparison checks both their order and their number. The
    // inherited constructors let a test start unconnected or connect at once by passing an id.
    class RecordingMonitor : public SpawnableMonitor
    {
    public:
        using SpawnableMonitor::SpawnableMonitor;
        std::vector<std::string> m_hooks;

    protected:
        void OnSpawnableLoaded() override { m_hooks.push_back("loaded"); }
        void OnSpawnableUnloaded() override { m_hooks.push_back("unloaded"); }
        void OnSpawnableIssue(IssueType type, VQStd::string_view message) override
        {
            // The type is logged as its number: an error reads "issue 0", a cancellation "issue 1"
            // and a failed reload "issue 2". Reordering the enumerators therefore breaks the
            // expected lists.
            m_hooks.push_back("issue " + std::to_string(static_cast<int>(type)));
            SpawnableMonitor::OnSpawnableIssue(type, message);
        }
    };

    class SpawnableMonitorTest : public ::testing::Test
    {
    protected:
        // This extra count keeps the spawnable alive when the last temporary Reference() goes. The
        // unique_ptr ends its life, not the count, so this must run before the first reference is
        // made.
        void SetUp() override { m_spawnable->Acquire(); }
        // One test lowers the level to 2 and leaves it there, so 3 is put back after each test.
        void TearDown() override { m_trace.SetTraceLogLevel(3); }

        VQ::Data::Asset<VQ::Data::AssetData> Reference()
        {
            VQ::Data::Asset<VQ::Data::AssetData> asset(m_spawnable.get(), VQ::Data::AssetLoadBehavior::Default);
            return asset;
        }
        void Ready() { AssetBus::Event(m_id, &AssetEvents::OnAssetReady, Reference()); }
        std::string IdText() const { return m_id.ToString().c_str(); }

        VqTest::RecordingTrace m_trace;
        // Must stay declared before m_spawnable, whose initializer reads it: members are
        // initialized in order of declaration.
        VQ::Data::AssetId m_id{ VQ::Uuid::CreateString("{6B4D2A10-0000-4000-8000-000000000001}"), 2 };
        std::unique_ptr<Spawnable> m_spawnable = std::make_unique<Spawnable>(m_id, VQ::Data::AssetStatus::Ready);
    };

    TEST_F(SpawnableMonitorTest, ConnectsOnceAndFollowsOnlyItsOwnSpawnable)
    {
        RecordingMonitor monitor;
        EXPECT_FALSE(monitor.IsConnected());
        EXPECT_TRUE(monitor.Connect(m_id));
        EXPECT_FALSE(monitor.Connect(VQ::Data::AssetId(VQ::Uuid::CreateRandom()))) << "the first id is kept";
        // The reference is to the monitor's own spawnable, but the event goes to another address.
        // The address decides who hears it, not the asset passed along.
        AssetBus::Event(VQ::Data::AssetId(VQ::Uuid::CreateRandom()), &AssetEvents::OnAssetReady, Reference());
        EXPECT_FALSE(monitor.IsLoaded());
        Ready();
        EXPECT_TRUE(monitor.IsLoaded());
        EXPECT_EQ(monitor.m_hooks, (std::vector<std::string>{ "loaded" }));
    }

    TEST_F(SpawnableMonitorTest, DisconnectingForgetsTheLoadSoALaterReadyIsNoSecondLoad)
    {
        RecordingMonitor monitor(m_id);
        EXPECT_TRUE(monitor.IsConnected());
        Ready();
        EXPECT_TRUE(monitor.Disconnect());
        EXPECT_FALSE(monitor.IsConnected() || monitor.IsLoaded());
        EXPECT_FALSE(monitor.Disconnect());
        // The hook count stays at 1, which also shows that Disconnect() calls no unloaded hook
        // although the spawnable was loaded.
        Ready();
        EXPECT_EQ(monitor.m_hooks.size(), 1u) << "a disconnected monitor hears nothing";
        monitor.Connect(m_id);
        Ready();
        EXPECT_TRUE(m_trace.Asserts().empty());
        // The first Ready() after reconnecting was a fresh load without an assert. This one finds
        // the loaded flag set, and only now the assert appears.
        Ready();
        EXPECT_EQ(m_trace.Asserts(),
            (std::vector<std::string>{ "Trying to load spawnable  (" + IdText() + ") for a second time." }));
    }

    TEST_F(SpawnableMonitorTest, AnErrorAfterALoadUnloadsBeforeTheIssue)
    {
        RecordingMonitor monitor(m_id);
        Ready();
        AssetBus::Event(m_id, &AssetEvents::OnAssetError, Reference());
        EXPECT_EQ(monitor.m_hooks, (std::vector<std::string>{ "loaded", "unloaded", "issue 0" }));
        EXPECT_FALSE(monitor.IsLoaded());
        EXPECT_EQ(m_trace.Errors(),
            (std::vector<std::string>{ "Spawnables: An error occurred during the loading of spawnable '' (" + IdText() + ")." }));

        monitor.m_hooks.clear();
        AssetBus::Event(m_id, &AssetEvents::OnAssetError, Reference());
        EXPECT_EQ(monitor.m_hooks, (std::vector<std::string>{ "issue 0" })) << "nothing was loaded to unload";
    }

    // The cancellation comes before any load and so gives just "issue 1". The failed reload
    // follows a load and gives "unloaded" before "issue 2".
    TEST_F(SpawnableMonitorTest, CancellationsAndFailedReloadsArePrintedOnlyAtInfoLevel)
    {
        RecordingMonitor monitor(m_id);
        AssetBus::Event(m_id, &AssetEvents::OnAssetCanceled, m_id);
        Ready();
        AssetBus::Event(m_id, &AssetEvents::OnAssetReloadError, Reference());
        EXPECT_EQ(monitor.m_hooks, (std::vector<std::string>{ "issue 1", "loaded", "unloaded", "issue 2" }));
        EXPECT_EQ(m_trace.Printfs(), (std::vector<std::string>{ "Spawnables: The loading of spawnable '" + IdText() + "' was canceled.",
                                         "Spawnables: An error occurred while trying to reload spawnable '' (" + IdText() + ")." }));
        // The two earlier prints must be dropped first, or the check for no prints at level 2
        // would fail on them.
        m_trace.Clear();
        m_trace.SetTraceLogLevel(2);
        AssetBus::Event(m_id, &AssetEvents::OnAssetCanceled, m_id);
        EXPECT_TRUE(m_trace.Printfs().empty());
        EXPECT_TRUE(m_trace.Errors().empty());
    }

    TEST_F(SpawnableMonitorTest, OutOfOrderEventsAssertAndAreHandledAnyway)
    {
        RecordingMonitor monitor(m_id);
        // Nothing was loaded, yet the unloaded hook runs after the assert. The reload that follows
        // adds "unloaded" and "loaded", which makes three hooks and two asserts.
        AssetBus::Event(m_id, &AssetEvents::OnAssetUnloaded, m_id, VQ::VqTypeInfo<Spawnable>::Uuid());
        AssetBus::Event(m_id, &AssetEvents::OnAssetReloaded, Reference());
        EXPECT_EQ(monitor.m_hooks, (std::vector<std::string>{ "unloaded", "unloaded", "loaded" })) << "a reload is an unload and a load";
        EXPECT_FALSE(monitor.IsLoaded()) << "a reload does not change the loaded flag";
        EXPECT_EQ(m_trace.Asserts(), (std::vector<std::string>{ "Trying to unload a spawnable " + IdText() + " that was never loaded.",
                                         "Trying to reload a spawnable  (" + IdText() + ") that wasn't loaded." }));
    }

    //! Destroys itself when told its spawnable went: an owner that lets go of the monitor from that hook.
    class SelfDestroyingMonitor : public RecordingMonitor
    {
    public:
        // The list belongs to the test and must outlive the monitor, because it is read after the
        // monitor has deleted itself.
        SelfDestroyingMonitor(const VQ::Data::AssetId& id, std::vector<std::string>& heard)
            : RecordingMonitor(id)
            , m_heard(heard)
        {
        }

    protected:
        void OnSpawnableLoaded() override { m_heard.push_back("loaded"); }
        void OnSpawnableUnloaded() override
        {
            // Logged before the delete, since m_heard is a member and is gone afterwards. Deleting
            // itself also means the object must come from new.
            m_heard.push_back("unloaded");
            delete this;
        }
        void OnSpawnableIssue(IssueType, VQStd::string_view) override { m_heard.push_back("issue"); }

    private:
        std::vector<std::string>& m_heard;
    };

    // An unload told from inside a failure or a reload may be the monitor's last event: nothing of it is used after
    // the hook (valgrind: invalid reads in the issue and loaded hooks of the freed monitor).
    TEST_F(SpawnableMonitorTest, AMonitorDestroyedByItsUnloadHookHearsNothingMore)
    {
        // Each event makes a loaded monitor call its unloaded hook first, with an issue or loaded
        // hook due after it. A third entry in the list would mean the monitor went on after its
        // deletion.
        const struct
        {
            std::function<void()> m_event;
            const char* m_name;
        } cases[] = {
            { [this] { AssetBus::Event(m_id, &AssetEvents::OnAssetError, Reference()); }, "a load error" },
            { [this] { AssetBus::Event(m_id, &AssetEvents::OnAssetCanceled, m_id); }, "a cancellation" },
            { [this] { AssetBus::Event(m_id, &AssetEvents::OnAssetReloadError, Reference()); }, "a failed reload" },
            { [this] { AssetBus::Event(m_id, &AssetEvents::OnAssetReloaded, Reference()); }, "a reload" },
        };
        for (const auto& c : cases)
        {
            SCOPED_TRACE(c.m_name);
            std::vector<std::string> heard;
            // No pointer is kept: the unloaded hook frees the monitor when the event of the case
            // arrives.
            new SelfDestroyingMonitor(m_id, heard);
            Ready();
            c.m_event();
            EXPECT_EQ(heard, (std::vector<std::string>{ "loaded", "unloaded" }));
            AssetBus::Event(m_id, &AssetEvents::OnAssetError, Reference());
            EXPECT_EQ(heard.size(), 2u) << "a destroyed monitor is no longer connected";
        }
    }
} // namespace
