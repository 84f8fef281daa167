/*
 * Checks what ResolveEntityAliases does to the alias list of a new spawnable: it takes the write
 * lock, reports an unsorted list, lets bus handlers change it, and leaves it sorted and optimized.
 * Stored writes a list in the exact order given, a recorder listens on the bus and can add an
 * alias of its own, and Aliases reads the outcome back as pairs. The recorder has to exist before
 * the call, and a visitor that is still open makes the call give up.
 */
#include <VqFramework/Spawnable/SpawnableAssetBus.h>
#include <VqFramework/Spawnable/SpawnableAssetUtils.h>

#include <Common/RecordingTrace.h>

#include <gtest/gtest.h>

namespace
{
    using VqFramework::Spawnable;
    using Type = Spawnable::EntityAliasType;

    // Connected to the bus for exactly as long as it lives, so a local in a test is enough. It
    // counts the events and, when m_addDisable is set, changes the list from inside the callback.
    class AliasEventRecorder : public VqFramework::SpawnableAssetEventsBus::Handler
    {
    public:
        AliasEventRecorder() { BusConnect(); }
        ~AliasEventRecorder() override { BusDisconnect(); }

        void OnResolvingAliases(Spawnable::EntityAliasVisitor& aliases, const VqFramework::SpawnableMetaData&, const Spawnable::EntityList& entities) override
        {
            ++m_calls;
            m_entityCount = entities.size();
            if (m_addDisable)
            {
                // The change goes through the visitor passed in, which already holds the list for
                // writing. It adds a Disable for source entity 0.
                aliases.AddAlias({}, VQ::Crc32(0u), 0, 0, Type::Disable, false);
            }
        }

        int m_calls = 0;
        size_t m_entityCount = 0;
        bool m_addDisable = false;
    };

    //! A spawnable of three entities whose alias list is stored as given, unsorted and unoptimised.
    std::unique_ptr<Spawnable> Stored(const std::vector<std::pair<VQ::u32, Type>>& aliases)
    {
        auto spawnable = std::make_unique<Spawnable>();
        for (int i = 0; i < 3; ++i)
        {
            spawnable->GetEntities().push_back(std::make_unique<VQ::Entity>());
        }
        Spawnable::EntityAliasVisitor writer = spawnable->TryGetAliases();
        // Entries are pushed straight into the list so that nothing reorders them. The writer ends
        // with the function, so the caller gets a spawnable that is not locked.
        auto& list = const_cast<Spawnable::EntityAliasList&>(*writer.GetEntityAliasList());
        for (const auto& [source, type] : aliases)
        {
            Spawnable::EntityAlias alias;
            alias.m_sourceIndex = source;
            alias.m_targetIndex = 0;
            alias.m_aliasType = type;
            list.push_back(alias);
        }
        return spawnable;
    }

    std::vector<std::pair<VQ::u32, Type>> Aliases(const Spawnable& spawnable)
    {
        std::vector<std::pair<VQ::u32, Type>> result;
        // The temporary visitor lives for the length of the loop, so the read lock is gone again
        // when the function returns.
        for (const Spawnable::EntityAlias& alias : spawnable.TryGetAliasesConst())
        {
            result.emplace_back(alias.m_sourceIndex, alias.m_aliasType);
        }
        return result;
    }

    TEST(ResolveEntityAliases, AnEmptyListRaisesNoEvent)
    {
        AliasEventRecorder recorder;
        auto spawnable = Stored({});
        VqFramework::SpawnableAssetUtils::ResolveEntityAliases(spawnable.get(), "empty.spawnable", 0, 0, {});
        EXPECT_EQ(recorder.m_calls, 0);
        // A share state of 0 shows that the early way out leaves no lock behind.
        EXPECT_EQ(spawnable->GetShareState(), 0);
    }

    TEST(ResolveEntityAliases, AnUnsortedStoredListIsReportedOnceThenSortedAndOptimized)
    {
        VqTest::RecordingTrace trace;
        AliasEventRecorder recorder;
        // The order 2, 1, 0 has to be reversed. A Keep that stands alone gives the same result as
        // no alias at all, so three entries go in and two come out.
        auto spawnable = Stored({ { 2, Type::Keep }, { 1, Type::Replace }, { 0, Type::Disable } });
        VqFramework::SpawnableAssetUtils::ResolveEntityAliases(spawnable.get(), "level.spawnable", 0, 0, {});
        EXPECT_EQ(trace.Errors(), (std::vector<std::string>{ "Spawnables: Spawnable 'level.spawnable' has an unsorted entity alias list." }));
        EXPECT_EQ(recorder.m_calls, 1);
        EXPECT_EQ(recorder.m_entityCount, 3u);
        EXPECT_EQ(Aliases(*spawnable), (std::vector<std::pair<VQ::u32, Type>>{ { 0, Type::Disable }, { 1, Type::Replace } }))
            << "sorted, and the lone Keep dropped";
    }

    TEST(ResolveEntityAliases, HandlersMayAdjustTheListBeforeItIsOptimized)
    {
        VqTest::RecordingTrace trace;
        AliasEventRecorder recorder;
        recorder.m_addDisable = true;
        // This list is already sorted, so no error is expected. The handler then adds a Disable
        // for source 0 behind the Replace for source 1, so the list must be sorted and optimized
        // after the event: the Disable moves to the front and overrules the Keep.
        auto spawnable = Stored({ { 0, Type::Keep }, { 1, Type::Replace } });
        VqFramework::SpawnableAssetUtils::ResolveEntityAliases(spawnable.get(), "level.spawnable", 0, 0, {});
        EXPECT_TRUE(trace.Errors().empty());
        EXPECT_EQ(Aliases(*spawnable), (std::vector<std::pair<VQ::u32, Type>>{ { 0, Type::Disable }, { 1, Type::Replace } }));
    }

    TEST(ResolveEntityAliases, ALockedSpawnableIsReportedAndLeftAlone)
    {
        VqTest::RecordingTrace trace;
        AliasEventRecorder recorder;
        // The list is left unsorted on purpose, so that any work done on it in spite of the lock
        // would show in the last expectation.
        auto spawnable = Stored({ { 2, Type::Keep }, { 1, Type::Replace } });
        {
            // One open reader is enough to keep the resolver from getting its write lock. It must
            // stay in scope across the call and be gone before the results are read.
            Spawnable::EntityAliasConstVisitor reader = spawnable->TryGetAliasesConst();
            VqFramework::SpawnableAssetUtils::ResolveEntityAliases(spawnable.get(), "busy.spawnable", 0, 0, {});
        }
        EXPECT_EQ(trace.Errors(), (std::vector<std::string>{ "Spawnables: Newly created Spawnable 'busy.spawnable' was already locked." }));
        EXPECT_EQ(recorder.m_calls, 0);
        EXPECT_EQ(Aliases(*spawnable), (std::vector<std::pair<VQ::u32, Type>>{ { 2, Type::Keep }, { 1, Type::Replace } }));
    }
} // namespace
