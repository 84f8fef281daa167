/*
 * Drives the component that groups model assets under tags and gives each tag a quality. The first
 * test goes through the request bus, the second calls the component directly, and two small
 * listeners record what it sends out. A new quality is announced to the tag's listeners at once,
 * while the change reports for the tagged assets wait in the system tick queue until a test runs
 * it.
 */
#include <Lumora/RPI.Public/Model/ModelTagSystemComponent.h>

#include <VqFramework/Asset/AssetCatalogBus.h>

#include <VqCore/Component/TickBus.h>

#include <Tests/Common/NameDictionaryScope.h>
#include <Tests/Common/RecordingTrace.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
    using namespace VQ::RPI;
    using VQ::Name;

    class QualityListener : public ModelTagNotificationBus::Handler
    {
    public:
        // The bus is addressed by tag name, so this listener hears about its own tag and no other.
        explicit QualityListener(const char* tag) { BusConnect(Name(tag)); }
        ~QualityListener() override { BusDisconnect(); }
        void OnAssetTagQualityUpdated(AssetQuality quality) override { m_qualities.push_back(quality); }
        std::vector<AssetQuality> m_qualities;
    };

    class ChangeListener : public VqFramework::AssetCatalogEventBus::Handler
    {
    public:
        ChangeListener() { BusConnect(); }
        ~ChangeListener() override { BusDisconnect(); }
        void OnCatalogAssetChanged(const VQ::Data::AssetId& assetId) override { m_changed.push_back(assetId); }
        std::vector<VQ::Data::AssetId> m_changed;
    };

    class ModelTagSystemComponentTest : public ::testing::Test
    {
    protected:
        ModelTagSystemComponentTest() { m_tags.Activate(); }
        ~ModelTagSystemComponentTest() override
        {
            m_tags.Deactivate();
            // Change reports still queued here would otherwise run during a later test.
            VQ::SystemTickBus::ClearQueuedEvents();
        }

        // The id is derived from the name, so the same text gives the same asset each time.
        static VQ::Data::AssetId Model(const char* name) { return VQ::Data::AssetId(VQ::Uuid::CreateName(name), 0); }

        // Members are destroyed in reverse order, so the name dictionary outlives the component,
        // which holds names.
        VqTest::NameDictionaryScope m_names;
        VqTest::RecordingTrace m_trace;
        ModelTagSystemComponent m_tags;
    };

    TEST_F(ModelTagSystemComponentTest, TagsAreListedInTextOrderAndRegisteredOnce)
    {
        // Registered out of order, and with "ab" beside "a", so that the sorted result cannot come
        // from insertion order.
        for (const char* tag : { "b", "a", "ab" })
        {
            ModelTagBus::Broadcast(&AssetTagInterface<ModelAsset>::RegisterTag, Name(tag));
        }
        ModelTagBus::Broadcast(&AssetTagInterface<ModelAsset>::RegisterTag, Name("a"));
        VQStd::vector<Name> tags;
        ModelTagBus::BroadcastResult(tags, &AssetTagInterface<ModelAsset>::GetTags);
        std::vector<std::string> texts;
        for (const Name& tag : tags)
        {
            texts.emplace_back(tag.GetStringView());
        }
        EXPECT_EQ(texts, (std::vector<std::string>{ "a", "ab", "b" }));
        EXPECT_EQ(m_trace.Warnings(), std::vector<std::string>{ "ModelTagSystemComponent: Model tag a has already been registered" });

        // A starting value other than 0 proves that the 0 was written by the component for the
        // unknown tag.
        AssetQuality quality = 7;
        ModelTagBus::BroadcastResult(quality, &AssetTagInterface<ModelAsset>::GetQuality, Name("unknown"));
        EXPECT_EQ(quality, 0u);
        EXPECT_EQ(m_trace.Warnings().back(), "ModelTagSystemComponent: Model tag unknown has not been registered");
    }

    TEST_F(ModelTagSystemComponentTest, AQualityChangeIsAnnouncedOnceAndReportsEachModelAsChangedOnTheNextTick)
    {
        QualityListener listener("lod");
        ChangeListener changes;
        // The tag does not exist yet, so this asset is not kept under it: no change is reported
        // for it later.
        m_tags.RegisterAsset(Name("lod"), Model("early"));
        m_tags.RegisterTag(Name("lod"));
        // "a" comes twice but must be reported once.
        for (const char* model : { "a", "b", "c", "a" })
        {
            m_tags.RegisterAsset(Name("lod"), Model(model));
        }
        m_tags.SetQuality(Name("lod"), 2);
        // Setting the value that the tag already has is no change and notifies nobody.
        m_tags.SetQuality(Name("lod"), 2);
        EXPECT_EQ(listener.m_qualities, std::vector<AssetQuality>{ 2 });
        EXPECT_EQ(m_tags.GetQuality(Name("lod")), 2u);
        EXPECT_TRUE(changes.m_changed.empty());

        VQ::SystemTickBus::ExecuteQueuedEvents();
        ASSERT_EQ(changes.m_changed.size(), 3u);
        EXPECT_EQ(std::count(changes.m_changed.begin(), changes.m_changed.end(), Model("early")), 0);
        for (const char* model : { "a", "b", "c" })
        {
            EXPECT_EQ(std::count(changes.m_changed.begin(), changes.m_changed.end(), Model(model)), 1) << model;
        }

        // An unregistered tag has no assets, so the count stays at three after the queue has run.
        m_tags.SetQuality(Name("missing"), 1);
        VQ::SystemTickBus::ExecuteQueuedEvents();
        EXPECT_EQ(changes.m_changed.size(), 3u);
    }
} // namespace
