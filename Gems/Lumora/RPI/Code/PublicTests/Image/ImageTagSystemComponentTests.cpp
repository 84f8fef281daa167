/*
 * Exercises the image tag registry both through ImageTagBus broadcasts and by direct calls on the
 * component. A tag has to be registered before it can take a quality or image assets. Changing its
 * quality tells the tag's listeners at once, while the reloads of its images wait on SystemTickBus
 * until the queue is executed. The fixture activates one registry on top of a running asset
 * system, and listeners connect by tag name and keep what they hear. The last two tests call back
 * into the registry from inside an announcement, first to set another quality and then to delete
 * it.
 */
#include <Lumora/RPI.Public/Image/ImageTagSystemComponent.h>

#include <VqCore/Component/TickBus.h>
#include <VqCore/Name/NameDictionary.h>

#include <Tests/Asset/AssetTestFixture.h>
#include <Tests/Common/RecordingTrace.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace RpiPublicTest
{
    using namespace VQ::RPI;
    using VQ::Name;

    //! Records the quality announcements of one tag.
    class QualityListener : public ImageTagNotificationBus::Handler
    {
    public:
        // Connecting needs only the name, so a listener can wait on a tag the registry does not
        // know, as "missing" and "other" do below.
        explicit QualityListener(const char* tag) { BusConnect(Name(tag)); }
        ~QualityListener() override { BusDisconnect(); }
        void OnAssetTagQualityUpdated(AssetQuality quality) override { m_qualities.push_back(quality); }
        std::vector<AssetQuality> m_qualities;
    };

    class ImageTagSystemComponentTest : public VqAssetTest::AssetFixture
    {
    protected:
        void SetUp() override
        {
            // The dictionary is process-wide and may exist already; only a fixture that created it
            // destroys it in TearDown.
            if (!VQ::NameDictionary::IsReady())
            {
                VQ::NameDictionary::Create();
                m_ownsNames = true;
            }
            AssetFixture::SetUp();
            m_tags.Activate();
        }
        void TearDown() override
        {
            m_tags.Deactivate();
            // Reloads a test queued but never ticked are dropped here, before the asset system
            // they need goes down.
            VQ::SystemTickBus::ClearQueuedEvents();
            AssetFixture::TearDown();
            if (m_ownsNames)
            {
                VQ::NameDictionary::Destroy();
            }
        }

        // Asks over the bus and copies the names into std::string, so that expectations can
        // compare them with plain literals.
        static std::vector<std::string> TagTexts()
        {
            VQStd::vector<Name> tags;
            ImageTagBus::BroadcastResult(tags, &AssetTagInterface<ImageAsset>::GetTags);
            std::vector<std::string> texts;
            for (const Name& tag : tags)
            {
                texts.emplace_back(tag.GetStringView());
            }
            return texts;
        }

        bool m_ownsNames = false;
        VqTest::RecordingTrace m_trace;
        ImageTagSystemComponent m_tags;
    };

    TEST_F(ImageTagSystemComponentTest, TagsAreRegisteredOnceAndListedInTextOrder)
    {
        for (const char* tag : { "b", "a", "ab" })
        {
            ImageTagBus::Broadcast(&AssetTagInterface<ImageAsset>::RegisterTag, Name(tag));
        }
        EXPECT_EQ(TagTexts(), (std::vector<std::string>{ "a", "ab", "b" }));
        ImageTagBus::Broadcast(&AssetTagInterface<ImageAsset>::SetQuality, Name("a"), 2u);
        // Registering "a" again must warn and leave its quality at 2 rather than start it afresh
        // at 0.
        ImageTagBus::Broadcast(&AssetTagInterface<ImageAsset>::RegisterTag, Name("a"));
        EXPECT_EQ(m_tags.GetQuality(Name("a")), 2u);
        EXPECT_EQ(m_tags.GetQuality(Name("b")), 0u);
        EXPECT_EQ(m_trace.Warnings(), std::vector<std::string>{ "ImageTagSystemComponent: Image tag a has already been registered" });
    }

    TEST_F(ImageTagSystemComponentTest, UnregisteredTagsAreWarnedAboutAndChangeNothing)
    {
        QualityListener listener("missing");
        EXPECT_EQ(m_tags.GetQuality(Name("missing")), 0u);
        m_tags.RegisterAsset(Name("missing"), VQ::Data::AssetId(VQ::Uuid::CreateName("image"), 0));
        m_tags.SetQuality(Name("missing"), 3);
        EXPECT_TRUE(listener.m_qualities.empty());
        EXPECT_TRUE(TagTexts().empty());
        // One warning for each of the three calls: GetQuality, RegisterAsset and SetQuality. None
        // of them registers the tag on the side.
        EXPECT_EQ(m_trace.Warnings(), std::vector<std::string>(3, "ImageTagSystemComponent: Image tag missing has not been registered"));
    }

    TEST_F(ImageTagSystemComponentTest, AQualityChangeIsAnnouncedAndReloadsEachRegisteredImageOnTheSystemTick)
    {
        const VQ::Data::AssetId first = AddTextAsset("first.txt", "one");
        const VQ::Data::AssetId second = AddTextAsset("second.txt", "two");
        auto a = VQ::Data::AssetManager::Instance().GetAsset(first, VqAssetTest::TextAsset::RTTI_Type(), VQ::Data::AssetLoadBehavior::Default);
        auto b = VQ::Data::AssetManager::Instance().GetAsset(second, VqAssetTest::TextAsset::RTTI_Type(), VQ::Data::AssetLoadBehavior::Default);
        // Both first loads must be over before loads are counted, or they would pass for reloads.
        ASSERT_EQ(BlockUntilReady(a), VQ::Data::AssetStatus::Ready);
        ASSERT_EQ(BlockUntilReady(b), VQ::Data::AssetStatus::Ready);

        m_tags.RegisterTag(Name("terrain"));
        m_tags.RegisterAsset(Name("terrain"), first);
        // The repeated registration must not add a reload: two images are expected to load twice
        // in all, not three times.
        m_tags.RegisterAsset(Name("terrain"), first);
        m_tags.RegisterAsset(Name("terrain"), second);
        QualityListener listener("terrain");
        QualityListener other("other");

        // A new tag already has quality 0, so this is no change and nobody is told.
        m_tags.SetQuality(Name("terrain"), 0);
        EXPECT_TRUE(listener.m_qualities.empty());
        m_tags.SetQuality(Name("terrain"), 1);
        EXPECT_EQ(listener.m_qualities, std::vector<AssetQuality>{ 1 });
        EXPECT_TRUE(other.m_qualities.empty());

        // Nothing reloads before the tick; each image reloads once after it.
        const int loadsBefore = m_handler->m_loads.load();
        VqAssetTest::AssetEventRecorder firstEvents(first);
        VqAssetTest::AssetEventRecorder secondEvents(second);
        VQ::SystemTickBus::ExecuteQueuedEvents();
        // Reloads finish asynchronously, so events are dispatched until both are seen. The wait
        // accepts two or more loads; the exact check after it catches a surplus one.
        EXPECT_TRUE(DispatchUntil([&] { return m_handler->m_loads.load() >= loadsBefore + 2 && firstEvents.Count("reloaded") == 1 && secondEvents.Count("reloaded") == 1; }));
        EXPECT_EQ(m_handler->m_loads.load(), loadsBefore + 2);
    }

    // Whichever listener hears 1 first sets 2 while 1 is still being announced. If the outer walk
    // simply went on, the other listener would hear 2 and then 1, and end on the stale value.
    TEST_F(ImageTagSystemComponentTest, AQualitySetFromInsideItsAnnouncementIsTheLastEveryListenerHears)
    {
        //! Asks for quality 2 as soon as it hears of quality 1.
        class Raiser : public QualityListener
        {
        public:
            Raiser(const char* tag, ImageTagSystemComponent& tags)
                : QualityListener(tag)
                , m_tags(tags)
            {
            }
            void OnAssetTagQualityUpdated(AssetQuality quality) override
            {
                QualityListener::OnAssetTagQualityUpdated(quality);
                // Reacting to 1 alone ends the recursion, since the nested announcement of 2 sets
                // nothing.
                if (quality == 1)
                {
                    m_tags.SetQuality(Name("terrain"), 2);
                }
            }
            ImageTagSystemComponent& m_tags;
        };
        m_tags.RegisterTag(Name("terrain"));
        Raiser first("terrain", m_tags);
        Raiser second("terrain", m_tags);
        m_tags.SetQuality(Name("terrain"), 1);
        EXPECT_EQ(m_tags.GetQuality(Name("terrain")), 2u);
        for (const Raiser* listener : { &first, &second })
        {
            ASSERT_FALSE(listener->m_qualities.empty());
            EXPECT_EQ(listener->m_qualities.back(), 2u) << "a listener left believing the older quality";
        }
    }

    TEST_F(ImageTagSystemComponentTest, AListenerThatDestroysTheRegistryLeavesTheOthersToHearTheQuality)
    {
        //! Takes the registry down as soon as it hears of a quality.
        class Destroyer : public QualityListener
        {
        public:
            Destroyer(const char* tag, ImageTagSystemComponent* tags)
                : QualityListener(tag)
                , m_tags(tags)
            {
            }
            void OnAssetTagQualityUpdated(AssetQuality quality) override
            {
                QualityListener::OnAssetTagQualityUpdated(quality);
                m_tags->Deactivate();
                // The pointer dangles from here on, so this handler must not be called a second
                // time. SetQuality is still on the stack and may not touch its own members once
                // the announcement returns.
                delete m_tags;
            }
            ImageTagSystemComponent* m_tags;
        };
        // A separate heap instance, because the fixture still deactivates its own registry in
        // TearDown. Only this one knows "terrain", so the announcement comes from it.
        auto* tags = new ImageTagSystemComponent();
        tags->Activate();
        tags->RegisterTag(Name("terrain"));
        tags->RegisterAsset(Name("terrain"), VQ::Data::AssetId(VQ::Uuid::CreateName("rock"), 0));
        Destroyer destroyer("terrain", tags);
        QualityListener other("terrain");
        ImageTagBus::Broadcast(&AssetTagInterface<ImageAsset>::SetQuality, Name("terrain"), 1u);
        EXPECT_EQ(destroyer.m_qualities, std::vector<AssetQuality>{ 1 });
        EXPECT_EQ(other.m_qualities, std::vector<AssetQuality>{ 1 });
    }
} // namespace RpiPublicTest
