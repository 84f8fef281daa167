/*
 * Saves streaming images, reads them back through their handler and checks which mip chains they
 * keep and how a reload ends. The reload tests follow one path: the new version is built and
 * saved, the previous one is built and held, Load reads the new bytes into another asset of the
 * same id, and InitAsset ends the load stage. Chain answers arrive as queued events or by a direct
 * call, and a recorder made before InitAsset counts the announcements. A reload must end once, as
 * reloaded with its chains or as an error. Further tests cover tags and connections made by
 * several threads.
 */
#include <Tests/RPI/ProductAssetFixture.h>
#include "StreamingImageBuilder.h"

#include <Lumora/RPI.Reflect/Asset/AssetTagBus.h>
#include <Lumora/RPI.Reflect/Image/ImageMipChainAssetCreator.h>
#include <Lumora/RPI.Reflect/Image/StreamingImageAssetCreator.h>
#include <Lumora/RPI.Reflect/Image/StreamingImageAssetHandler.h>

#include <Tests/Common/CollidingNames.h>
#include <Tests/Support/StressDuration.h>

#include <map>
#include <thread>

namespace RpiTest
{
    namespace
    {
        //! Answers the image tag requests from a fixed table and records the registrations.
        class TagTable : public AssetTagBus<ImageAsset>::Handler
        {
        public:
            explicit TagTable(std::map<std::string, AssetQuality> qualities)
                : m_qualities(std::move(qualities))
            {
                // Connects last, when the table and the list of registrations are already built,
                // so a request that comes in at once meets a complete object.
                BusConnect();
            }
            // The members are destroyed after this body has run, so the bus lets go of the object
            // while they still exist.
            ~TagTable() override { BusDisconnect(); }

            AssetQuality GetQuality(VQ::Name tag) const override
            {
                const auto found = m_qualities.find(std::string(tag.GetStringView()));
                // A tag that is not in the table gets quality 0, which drops no chain; the
                // "unknown" case below rests on this.
                return found == m_qualities.end() ? 0 : found->second;
            }
            VQStd::vector<VQ::Name> GetTags() const override { return {}; }
            // Keeps the order and any duplicates, so registering a tag twice shows up as a larger
            // count.
            void RegisterAsset(VQ::Name tag, const AssetId& id) override { m_registered.emplace_back(tag.GetStringView(), id); }
            void RegisterTag(VQ::Name) override {}
            void SetQuality(VQ::Name, AssetQuality) override {}

            std::map<std::string, AssetQuality> m_qualities;
            std::vector<std::pair<std::string, AssetId>> m_registered;
        };
    } // namespace

    class StreamingImageAssetHandlerTest : public ProductAssetTest
    {
    protected:
        //! The saved product of a 6-mip image in chains of 2, 2 and 2 mips (the last the tail), with the given tags.
        std::vector<VQ::u8> Product(const char* name, const std::vector<const char*>& tags)
        {
            // The chains and the image are let go on return and the caller gets nothing but bytes,
            // so a later load does not depend on handles kept here.
            std::vector<Asset<ImageMipChainAsset>> chains;
            const Asset<StreamingImageAsset> image = BuildStreamingImage(name, chains, tags);
            return Save(m_handler, *image.Get());
        }

        // One handler serves the saves, the loads and the chain answers of a test, so whatever a
        // reload leaves behind in it is still there for the next load.
        StreamingImageAssetHandler m_handler;
    };

    TEST_F(StreamingImageAssetHandlerTest, TheSmallestTagQualityDropsThatManyDetailedChainsButNeverTheTail)
    {
        TagTable table({ { "high", 2 }, { "low", 1 }, { "lowest", 7 } });
        struct Case
        {
            std::vector<const char*> m_tags;
            std::size_t m_chainsLeft;
        };
        // An image has three chains of two mips. With "high" at 2 and "low" at 1 the smaller value
        // counts, so one chain goes and two stay, which is four mips. "lowest" asks for 7 to be
        // dropped, more than there are, and stops at the tail: one chain, two mips. No tag, or one
        // without a quality, leaves all three.
        const Case cases[] = {
            { {}, 3 },
            { { "high", "low" }, 2 },
            { { "unknown" }, 3 },
            { { "lowest" }, 1 },
        };
        int index = 0;
        for (const Case& c : cases)
        {
            // Makes the count below cover this image alone: two registrations for the case with
            // two tags, none for the case without tags.
            table.m_registered.clear();
            // A name for each case gives each image an id of its own, so no case can meet the
            // asset of the one before.
            const std::string name = "tagged" + std::to_string(index++);
            const std::vector<VQ::u8> bytes = Product(name.c_str(), c.m_tags);
            Asset<StreamingImageAsset> loaded(AssetId(VQ::Uuid::CreateName(name.c_str()), 0), new StreamingImageAsset(), VQ::Data::AssetLoadBehavior::Default);
            ASSERT_EQ(Load(m_handler, *loaded.Get(), bytes), VQ::Data::AssetHandler::LoadResult::LoadComplete) << name;
            EXPECT_EQ(loaded->GetMipChainCount(), c.m_chainsLeft) << name;
            EXPECT_EQ(loaded->GetImageDescriptor().m_mipLevels, c.m_chainsLeft * 2) << name;
            EXPECT_EQ(table.m_registered.size(), c.m_tags.size()) << name;
            for (const auto& [tag, id] : table.m_registered)
            {
                EXPECT_EQ(id, loaded->GetId()) << name;
            }
            // The embedded tail is usable right after loading.
            const auto tail = loaded->GetSubImageData(static_cast<uint32_t>(c.m_chainsLeft * 2 - 1), 0);
            // The index is that of the last mip left, 5, 3 or 1 for three, two or one chains. It
            // must reach the same stored byte, 6, each time: dropping detailed chains renumbers
            // the mips but leaves the tail's data as it was.
            ASSERT_EQ(tail.size(), 1u) << name;
            EXPECT_EQ(tail[0], 6) << name;
        }
    }

    TEST_F(StreamingImageAssetHandlerTest, EmptyUnreadableOrForeignProductsAreErrors)
    {
        // Serves twice: cut to a third it gives a product that begins well and then ends too
        // early, and whole it is used for the type check, where the bytes themselves cannot be the
        // reason for the error.
        const std::vector<VQ::u8> good = Product("good", {});
        struct Case
        {
            const char* m_name;
            std::vector<VQ::u8> m_bytes;
        };
        const Case cases[] = {
            { "empty", {} },
            { "garbage", { 'x', 'y', 'z' } },
            { "truncated", std::vector<VQ::u8>(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(good.size() / 3)) },
        };
        for (const Case& c : cases)
        {
            Asset<StreamingImageAsset> loaded(new StreamingImageAsset(), VQ::Data::AssetLoadBehavior::Default);
            EXPECT_EQ(Load(m_handler, *loaded.Get(), c.m_bytes), VQ::Data::AssetHandler::LoadResult::Error) << c.m_name;
        }
        // An asset of another class together with good image bytes: the handler has to look at the
        // asset it is to fill, not just at the data.
        Asset<ImageMipChainAsset> chain(new ImageMipChainAsset(), VQ::Data::AssetLoadBehavior::Default);
        EXPECT_EQ(Load(m_handler, *chain.Get(), good), VQ::Data::AssetHandler::LoadResult::Error);
        EXPECT_TRUE(m_trace.HasAssert("Asset is of the wrong type."));
    }
    // A reload has to be ready to take an answer from its first request on. If it only began to
    // listen or count after asking for all its chains, the answer that comes in between would be
    // lost and the reload would wait for it without end.
    TEST_F(StreamingImageAssetHandlerTest, AChainAnswerDeliveredWhileTheReloadStillAsksForChainsIsCounted)
    {
        // The new version names chains 11 and 12. Only 12 has a product, so asking for 11 queues its error at once.
        const VQ::Uuid guid = VQ::Uuid::CreateName("racing");
        std::vector<VQ::u8> newBytes;
        std::vector<VQ::u8> chain12Bytes;
        {
            // Let go at the end of this scope. A chain 11 still in memory would be found when the
            // reload asks for it, and the error this test needs would not be queued.
            std::vector<Asset<ImageMipChainAsset>> chains;
            // Chain sub ids count up from the 11 given here, so chains[0] is chain 11 and
            // chains[1], saved below, is chain 12.
            const Asset<StreamingImageAsset> next = BuildStreamingImage("racing", chains, {}, 11);
            newBytes = Save(m_handler, *next.Get());
            chain12Bytes = Save(HandlerOf<ImageMipChainAsset>(), *chains[1].Get());
        }
        const AssetId chain11(guid, 11);
        const AssetId chain12(guid, 12);
        AddProduct(chain12, "racing12.imagemipchain", chain12Bytes, VQ::VqTypeInfo<ImageMipChainAsset>::Uuid());
        std::vector<Asset<ImageMipChainAsset>> previousChains;
        const Asset<StreamingImageAsset> previous = BuildStreamingImage("racing", previousChains);
        VQ::Data::AssetManager& manager = VQ::Data::AssetManager::Instance();
        // Both starting conditions are checked first: the manager knows the previous version under
        // the image's id, which makes the later load a reload, and it has no asset for chain 11.
        ASSERT_EQ(manager.FindAsset(previous.GetId(), VQ::Data::AssetLoadBehavior::Default).GetData(), previous.GetData());
        ASSERT_EQ(manager.FindAsset(chain11, VQ::Data::AssetLoadBehavior::Default).GetData(), nullptr);

        // While the reload asks the catalog about chain 12, this thread delivers the events queued so far, as
        // the thread that dispatches them may do at that moment: chain 11's error is among them.
        manager.SetParallelDependentLoadingEnabled(false);
        // The hook may be entered from loader threads too. Comparing thread ids keeps the delivery
        // on the thread that runs Load, in the middle of its requests, which is the moment under
        // test.
        const std::thread::id self = std::this_thread::get_id();
        std::atomic<int> deliveries{ 0 };
        m_catalog->SetAssetInfoHook(
            [&](const AssetId& id)
            {
                // Once, at the first question about chain 12 (the reload may ask more than one).
                if (id == chain12 && std::this_thread::get_id() == self && deliveries.load() == 0)
                {
                    // Counted before dispatching, because an event delivered here may lead to
                    // another question about chain 12 and enter the hook again; the count then
                    // stops a nested delivery.
                    ++deliveries;
                    VQ::Data::AssetManager::DispatchEvents();
                }
            });
        VqAssetTest::AssetEventRecorder recorder(previous.GetId());
        Asset<StreamingImageAsset> reloaded(previous.GetId(), new StreamingImageAsset(), VQ::Data::AssetLoadBehavior::Default);
        const auto result = Load(m_handler, *reloaded.Get(), newBytes);
        // The hook and the manager's setting are put back before the first assertion that can
        // leave the test from here on, as the hook holds references to locals of this body.
        m_catalog->SetAssetInfoHook({});
        manager.SetParallelDependentLoadingEnabled(true);
        ASSERT_EQ(result, VQ::Data::AssetHandler::LoadResult::LoadComplete);
        EXPECT_EQ(deliveries.load(), 1);

        // The reload ends as a chain that cannot load ends it: with a reload error, and only once.
        m_handler.InitAsset(reloaded, true, true);
        EXPECT_TRUE(DispatchUntil([&] { return recorder.Count("reloadError") + recorder.Count("reloaded") > 0; }))
            << "the reload waits for an answer that was already delivered";
        // Goes on dispatching for at least 20 milliseconds after the first announcement, so that a
        // second one would have time to arrive and spoil the counts.
        for (int i = 0; i < 20; ++i)
        {
            VQ::Data::AssetManager::DispatchEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_EQ(recorder.Count("reloadError"), 1);
        EXPECT_EQ(recorder.Count("reloaded"), 0);
    }

    // Two reloads are under way at once and their image ids differ in the sub id alone. Waiting
    // reloads that were told apart by guid would be mixed up here, and one image could be left
    // without an announcement.
    TEST_F(StreamingImageAssetHandlerTest, TwoImagesOfOneSourceReloadedTogetherAreEachAnnounced)
    {
        // Two products of one source share its guid; each has mip chains of its own sub ids.
        const VQ::Uuid guid = VQ::Uuid::CreateName("twins");
        struct Twin
        {
            uint32_t m_imageSubId;
            uint32_t m_previousChains;
            uint32_t m_nextChains;
        };
        // The sub ids are spaced so that none is used twice under the shared guid: with three
        // chains each, the first image has chains from 1 and then from 11, the second from 101 and
        // then from 111.
        const Twin twins[] = { { 0, 1, 11 }, { 100, 101, 111 } };
        std::vector<Asset<ImageMipChainAsset>> previousChains;
        std::vector<Asset<StreamingImageAsset>> previous;
        std::vector<std::vector<VQ::u8>> nextBytes;
        // The new versions are saved and let go before the versions they replace are made.
        for (const Twin& twin : twins)
        {
            std::vector<Asset<ImageMipChainAsset>> chains;
            const Asset<StreamingImageAsset> next = BuildStreamingImage("twins", chains, {}, twin.m_nextChains, twin.m_imageSubId);
            nextBytes.push_back(Save(m_handler, *next.Get()));
            for (uint32_t chain = 0; chain < 3; ++chain)
            {
                const std::string path = "twins" + std::to_string(twin.m_nextChains + chain) + ".imagemipchain";
                // Lists the new chains in the catalog with their saved bytes, so that asking for
                // them during the reload can succeed. In the racing test above, a chain that is
                // not listed is what produces an error.
                AddProduct(AssetId(guid, twin.m_nextChains + chain), path.c_str(), Save(HandlerOf<ImageMipChainAsset>(), *chains[chain].Get()),
                    VQ::VqTypeInfo<ImageMipChainAsset>::Uuid());
            }
        }
        for (const Twin& twin : twins)
        {
            previous.push_back(BuildStreamingImage("twins", previousChains, {}, twin.m_previousChains, twin.m_imageSubId));
        }
        VqAssetTest::AssetEventRecorder first(previous[0].GetId());
        VqAssetTest::AssetEventRecorder second(previous[1].GetId());
        std::vector<Asset<StreamingImageAsset>> reloaded;
        // Both loads are done before either InitAsset below, so that the two reloads are waiting
        // side by side rather than one after the other.
        for (std::size_t i = 0; i < 2; ++i)
        {
            reloaded.emplace_back(previous[i].GetId(), new StreamingImageAsset(), VQ::Data::AssetLoadBehavior::Default);
            ASSERT_EQ(Load(m_handler, *reloaded[i].Get(), nextBytes[i]), VQ::Data::AssetHandler::LoadResult::LoadComplete) << i;
        }
        for (const Asset<StreamingImageAsset>& image : reloaded)
        {
            m_handler.InitAsset(image, true, true);
        }

        // Either ending stops the wait, so a failed reload is told apart by the counts below
        // instead of running into the time limit.
        EXPECT_TRUE(DispatchUntil([&] { return first.Count("reloaded") + first.Count("reloadError") > 0; }))
            << "the first image's reload is never announced";
        EXPECT_TRUE(DispatchUntil([&] { return second.Count("reloaded") + second.Count("reloadError") > 0; }));
        EXPECT_EQ(first.Count("reloaded"), 1);
        EXPECT_EQ(second.Count("reloaded"), 1);
        EXPECT_EQ(first.Count("reloadError") + second.Count("reloadError"), 0);
    }
    TEST_F(StreamingImageAssetHandlerTest, AReloadWhoseChainsCarryAnotherGuidIsStillAnnounced)
    {
        // The new version's chains are products of another source: nothing in a product ties their guid to the
        // image's, so their answers must still end the reload that waits for them.
        const VQ::Uuid foreign = VQ::Uuid::CreateName("foreignChains");
        std::vector<VQ::u8> nextBytes;
        {
            std::vector<Asset<ImageMipChainAsset>> chains;
            // The last argument names the source whose guid the chains get. The image keeps the
            // guid of "adopted", while its chains count up from sub id 21 under "foreignChains".
            const Asset<StreamingImageAsset> next = BuildStreamingImage("adopted", chains, {}, 21, 0, {}, "foreignChains");
            nextBytes = Save(m_handler, *next.Get());
            for (uint32_t chain = 0; chain < 3; ++chain)
            {
                const std::string path = "foreign" + std::to_string(21 + chain) + ".imagemipchain";
                AddProduct(AssetId(foreign, 21 + chain), path, Save(HandlerOf<ImageMipChainAsset>(), *chains[chain].Get()),
                    VQ::VqTypeInfo<ImageMipChainAsset>::Uuid());
            }
        }
        std::vector<Asset<ImageMipChainAsset>> previousChains;
        const Asset<StreamingImageAsset> previous = BuildStreamingImage("adopted", previousChains);
        VqAssetTest::AssetEventRecorder recorder(previous.GetId());
        Asset<StreamingImageAsset> reloaded(previous.GetId(), new StreamingImageAsset(), VQ::Data::AssetLoadBehavior::Default);
        ASSERT_EQ(Load(m_handler, *reloaded.Get(), nextBytes), VQ::Data::AssetHandler::LoadResult::LoadComplete);
        m_handler.InitAsset(reloaded, true, true);

        EXPECT_TRUE(DispatchUntil([&] { return recorder.Count("reloaded") + recorder.Count("reloadError") > 0; }))
            << "the reload is never announced";
        EXPECT_EQ(recorder.Count("reloaded"), 1);
        EXPECT_EQ(recorder.Count("reloadError"), 0);
        // The announcement alone would not show that the answers were used: the chains with the
        // foreign guid must also have been placed in the reloaded image.
        EXPECT_TRUE(reloaded->HasFullMipChainAssets());
    }

    TEST_F(StreamingImageAssetHandlerTest, TwoReloadsWaitingForTheSameChainsAreEachAnnounced)
    {
        // The new versions of two images name the same chain products: nothing in a product keeps a chain to one
        // image, and each reload waits for the chains' answers.
        const VQ::Uuid shared = VQ::Uuid::CreateName("sharedChains");
        const char* const names[] = { "sharerA", "sharerB" };
        std::vector<std::vector<VQ::u8>> nextBytes;
        for (const char* name : names)
        {
            std::vector<Asset<ImageMipChainAsset>> chains;
            const Asset<StreamingImageAsset> next = BuildStreamingImage(name, chains, {}, 31, 0, {}, "sharedChains");
            nextBytes.push_back(Save(m_handler, *next.Get()));
            // Both images name the same three chain ids, so their products are added once, from
            // the first image's chains.
            if (nextBytes.size() == 1)
            {
                for (uint32_t chain = 0; chain < 3; ++chain)
                {
                    const std::string path = "shared" + std::to_string(31 + chain) + ".imagemipchain";
                    AddProduct(AssetId(shared, 31 + chain), path, Save(HandlerOf<ImageMipChainAsset>(), *chains[chain].Get()),
                        VQ::VqTypeInfo<ImageMipChainAsset>::Uuid());
                }
            }
        }
        std::vector<Asset<ImageMipChainAsset>> previousChains;
        std::vector<Asset<StreamingImageAsset>> previous;
        for (const char* name : names)
        {
            // The previous versions take the default chain numbering under their own names, so the
            // shared chains belong to the new versions alone and still have to be loaded.
            previous.push_back(BuildStreamingImage(name, previousChains));
        }
        VqAssetTest::AssetEventRecorder first(previous[0].GetId());
        VqAssetTest::AssetEventRecorder second(previous[1].GetId());
        std::vector<Asset<StreamingImageAsset>> reloaded;
        for (std::size_t i = 0; i < 2; ++i)
        {
            reloaded.emplace_back(previous[i].GetId(), new StreamingImageAsset(), VQ::Data::AssetLoadBehavior::Default);
            ASSERT_EQ(Load(m_handler, *reloaded[i].Get(), nextBytes[i]), VQ::Data::AssetHandler::LoadResult::LoadComplete) << i;
        }
        for (const Asset<StreamingImageAsset>& image : reloaded)
        {
            m_handler.InitAsset(image, true, true);
        }

        // Counts both endings, since the wait is over for an image whether its reload succeeded or
        // failed; the checks after it want success.
        const auto announced = [](VqAssetTest::AssetEventRecorder& recorder)
        { return recorder.Count("reloaded") + recorder.Count("reloadError"); };
        // Waits for both images in one condition. An answer from a shared chain has to be credited
        // to each reload that waits for it; if the first one used it up, the second would stay
        // unannounced.
        EXPECT_TRUE(DispatchUntil([&] { return announced(first) > 0 && announced(second) > 0; }))
            << "announced: " << announced(first) << " and " << announced(second);
        EXPECT_EQ(first.Count("reloaded"), 1);
        EXPECT_EQ(second.Count("reloaded"), 1);
        EXPECT_EQ(first.Count("reloadError") + second.Count("reloadError"), 0);
        EXPECT_TRUE(reloaded[0]->HasFullMipChainAssets());
        EXPECT_TRUE(reloaded[1]->HasFullMipChainAssets());
    }

    // The id of a chain comes from the product and may belong to anything. Passing it on to the
    // manager as a chain to reload would disturb whatever is loaded under it, so the type has to
    // be looked at before the request.
    TEST_F(StreamingImageAssetHandlerTest, AChainThatNamesAnotherKindOfAssetFailsTheReloadAndLeavesThatAssetAlone)
    {
        // The new version's first chain has the id of a streaming image that is loaded: the reload must not reload
        // that image as one of its chains, and cannot complete with it.
        std::vector<VQ::u8> nextBytes;
        {
            std::vector<Asset<ImageMipChainAsset>> chains;
            // Numbering the chains from 0 under "bystander" gives the first chain the id of the
            // bystander image itself, whose sub id is 0 as well.
            const Asset<StreamingImageAsset> next = BuildStreamingImage("misnamed", chains, {}, 0, 0, {}, "bystander");
            nextBytes = Save(m_handler, *next.Get());
        }
        std::vector<Asset<ImageMipChainAsset>> bystanderChains;
        // Its own chains start at 10, clear of the low sub ids that the misnamed chains use under
        // the same guid.
        const Asset<StreamingImageAsset> bystander = BuildStreamingImage("bystander", bystanderChains, {}, 10);
        ASSERT_EQ(bystander.GetId(), AssetId(VQ::Uuid::CreateName("bystander"), 0));
        std::vector<Asset<ImageMipChainAsset>> previousChains;
        const Asset<StreamingImageAsset> previous = BuildStreamingImage("misnamed", previousChains);
        VqAssetTest::AssetEventRecorder recorder(previous.GetId());
        VqAssetTest::AssetEventRecorder bystanderEvents(bystander.GetId());
        Asset<StreamingImageAsset> reloaded(previous.GetId(), new StreamingImageAsset(), VQ::Data::AssetLoadBehavior::Default);
        ASSERT_EQ(Load(m_handler, *reloaded.Get(), nextBytes), VQ::Data::AssetHandler::LoadResult::LoadComplete);
        m_handler.InitAsset(reloaded, true, true);

        EXPECT_TRUE(DispatchUntil([&] { return recorder.Count("reloaded") + recorder.Count("reloadError") > 0; }))
            << "the reload is never announced";
        // The announcement may come while other requests are still running. Waiting until the
        // manager is idle and then dispatching once more brings in late events, so the counts
        // below are final for both images.
        EXPECT_TRUE(DispatchUntil([] { return !VQ::Data::AssetManager::Instance().HasActiveJobsOrStreamerRequests(); }));
        VQ::Data::AssetManager::DispatchEvents();
        EXPECT_EQ(recorder.Count("reloadError"), 1);
        EXPECT_EQ(recorder.Count("reloaded"), 0);
        // Not even the start of a reload may be seen on the bystander, hence preReload is counted
        // along with the two endings.
        EXPECT_EQ(bystanderEvents.Count("preReload") + bystanderEvents.Count("reloaded") + bystanderEvents.Count("reloadError"), 0);
        // The message has to name both the chain and the image, as the chain's id alone would not
        // tell which product refers to it.
        EXPECT_TRUE(SawError("Mip chain " + std::string(bystander.GetId().ToString().c_str()) + " of streaming image " +
            std::string(previous.GetId().ToString().c_str()) +
            " names an asset that is no mip chain."));
        // NoLoad looks up what is in memory without starting a load; the same data pointer shows
        // that the bystander was not replaced.
        EXPECT_EQ(VQ::Data::AssetManager::Instance().FindAsset(bystander.GetId(), VQ::Data::AssetLoadBehavior::NoLoad).GetData(),
            bystander.GetData());
    }

    // Here no loaded asset gives the wrong type away, so the reload has to learn it from the
    // catalog or from the asset it is handed. Both cases must end in an error, and neither may
    // leave the image waiting.
    TEST_F(StreamingImageAssetHandlerTest, AChainWhoseProductIsAnotherKindOfAssetFailsTheReload)
    {
        // The new version's first chain has the id of a product of another kind that nobody has loaded: the asset
        // manager takes it for what the catalog says it is, a streaming image or a kind no handler takes, and
        // neither can be a chain of this image.
        struct Case
        {
            const char* m_name;
            VQ::Data::AssetType m_type;
        };
        // The other product's sub id, 1, is the first chain's: a kind no handler takes is never loaded, and no
        // answer ever comes for it.
        const Case cases[] = {
            { "aStreamingImage", VQ::VqTypeInfo<StreamingImageAsset>::Uuid() },
            { "aKindNoHandlerTakes", VQ::Uuid::CreateName("a product kind without a handler") },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_name);
            const std::string otherName = std::string("unloaded_") + c.m_name;
            const VQ::Uuid other = VQ::Uuid::CreateName(otherName.c_str());
            const AssetId otherProduct(other, 1);
            std::vector<VQ::u8> otherBytes;
            {
                std::vector<Asset<ImageMipChainAsset>> chains;
                // A real streaming image is saved for both cases, with image sub id 1 and its own
                // chains from 11. What differs between the cases is the type under which the
                // catalog lists it.
                otherBytes = Save(m_handler, *BuildStreamingImage(otherName.c_str(), chains, {}, 11, 1).Get());
            }
            const std::string imageName = std::string("misnamed_") + c.m_name;
            std::vector<VQ::u8> nextBytes;
            {
                std::vector<Asset<ImageMipChainAsset>> chains;
                // Chains count up from sub id 1 under the other name, so the first chain's id is
                // that of otherProduct.
                const Asset<StreamingImageAsset> next = BuildStreamingImage(imageName.c_str(), chains, {}, 1, 0, {}, otherName.c_str());
                nextBytes = Save(m_handler, *next.Get());
                // Begins at 1 because the id of chains[0] is taken by the other product. chains[1]
                // has sub id 2 and chains[2] has 3, hence the chain + 1. With these listed, the
                // first chain is the one reason for the reload to fail.
                for (uint32_t chain = 1; chain < 3; ++chain)
                {
                    AddProduct(AssetId(other, chain + 1), otherName + std::to_string(chain) + ".imagemipchain",
                        Save(HandlerOf<ImageMipChainAsset>(), *chains[chain].Get()), VQ::VqTypeInfo<ImageMipChainAsset>::Uuid());
                }
            }
            AddProduct(otherProduct, otherName + ".product", otherBytes, c.m_type);
            // With the product already in memory this would be the bystander test over again; the
            // wrong kind must be met while it is still to be loaded.
            ASSERT_EQ(VQ::Data::AssetManager::Instance().FindAsset(otherProduct, VQ::Data::AssetLoadBehavior::NoLoad).GetData(), nullptr);

            std::vector<Asset<ImageMipChainAsset>> previousChains;
            const Asset<StreamingImageAsset> previous = BuildStreamingImage(imageName.c_str(), previousChains);
            VqAssetTest::AssetEventRecorder recorder(previous.GetId());
            Asset<StreamingImageAsset> reloaded(previous.GetId(), new StreamingImageAsset(), VQ::Data::AssetLoadBehavior::Default);
            ASSERT_EQ(Load(m_handler, *reloaded.Get(), nextBytes), VQ::Data::AssetHandler::LoadResult::LoadComplete);
            m_handler.InitAsset(reloaded, true, true);

            // For the kind without a handler there is no answer to wait for, so the reload has to
            // settle that chain as failed on its own. Waiting for it like the others would never
            // end.
            EXPECT_TRUE(DispatchUntil([&] { return recorder.Count("reloaded") + recorder.Count("reloadError") > 0; }))
                << "the reload is never announced";
            EXPECT_TRUE(DispatchUntil([] { return !VQ::Data::AssetManager::Instance().HasActiveJobsOrStreamerRequests(); }));
            VQ::Data::AssetManager::DispatchEvents();
            EXPECT_EQ(recorder.Count("reloadError"), 1);
            EXPECT_EQ(recorder.Count("reloaded"), 0);
        }
    }

    // A sub id of 0 is a valid one as long as the guid is set. A test on the sub id alone would
    // take chain 0 for an empty entry, and the reload would be announced before that chain is
    // there.
    TEST_F(StreamingImageAssetHandlerTest, AChainOfSubIdZeroIsWaitedForLikeAnyOther)
    {
        // The new version's chains are products of another source with sub ids 0 and 1 (the third chain is the
        // embedded tail). Chain 1 answers first; the reload must still wait for chain 0 and take its asset.
        const char* const source = "zeroChains";
        const VQ::Uuid guid = VQ::Uuid::CreateName(source);
        std::vector<VQ::u8> nextBytes;
        {
            std::vector<Asset<ImageMipChainAsset>> chains;
            // The chains' source has another name than the image, because under the image's own
            // guid sub id 0 is the image itself.
            nextBytes = Save(m_handler, *BuildStreamingImage("waitsForZero", chains, {}, 0, 0, {}, source).Get());
            for (uint32_t chain = 0; chain < 2; ++chain)
            {
                AddProduct(AssetId(guid, chain), std::string(source) + std::to_string(chain) + ".imagemipchain",
                    Save(HandlerOf<ImageMipChainAsset>(), *chains[chain].Get()), VQ::VqTypeInfo<ImageMipChainAsset>::Uuid());
            }
        }
        std::vector<Asset<ImageMipChainAsset>> previousChains;
        const Asset<StreamingImageAsset> previous = BuildStreamingImage("waitsForZero", previousChains);
        VqAssetTest::AssetEventRecorder recorder(previous.GetId());
        Asset<StreamingImageAsset> reloaded(previous.GetId(), new StreamingImageAsset(), VQ::Data::AssetLoadBehavior::Default);
        ASSERT_EQ(Load(m_handler, *reloaded.Get(), nextBytes), VQ::Data::AssetHandler::LoadResult::LoadComplete);
        m_handler.InitAsset(reloaded, true, true);

        // Chain 1's answer, before any queued event is delivered: the asset the reload asked for stands for it.
        const Asset<AssetData> answer(reloaded->GetMipChainAsset(1));
        // Makes sure that the handle taken from the image is the one for chain 1 and carries an
        // asset object, since the call below passes it on as an answer.
        ASSERT_EQ(answer.GetId(), AssetId(guid, 1));
        ASSERT_NE(answer.GetData(), nullptr);
        // Calling the handler directly fixes the order of the answers: chain 1 comes first however
        // fast the loader threads are. Should chain 1's own event follow later, it must not be
        // taken for chain 0's, and the reload must still be announced once.
        m_handler.HandleMipChainAssetLoad(answer, true);

        EXPECT_TRUE(DispatchUntil([&] { return recorder.Count("reloaded") + recorder.Count("reloadError") > 0; }));
        EXPECT_TRUE(DispatchUntil([] { return !VQ::Data::AssetManager::Instance().HasActiveJobsOrStreamerRequests(); }));
        VQ::Data::AssetManager::DispatchEvents();
        EXPECT_EQ(recorder.Count("reloaded"), 1);
        EXPECT_EQ(recorder.Count("reloadError"), 0);
        // The count of announcements would look right even if chain 0 had been skipped, so the
        // chain itself is checked as well.
        EXPECT_NE(reloaded->GetMipChainAsset(0).GetData(), nullptr) << "announced without chain 0, which it never took";
        EXPECT_TRUE(reloaded->HasFullMipChainAssets());
    }

    // The outcome depends on all the answers, whatever their order. A reload that took the last
    // answer merely as the end of the wait would report success here with one chain absent.
    TEST_F(StreamingImageAssetHandlerTest, AChainThatFailsLastFailsTheReload)
    {
        // Chains 1 and 2 of another source; only chain 1 is listed, so asking for chain 2 queues its failure, which
        // is delivered after chain 1 has answered: the last chain to answer is the one that failed.
        const char* const source = "failsLast";
        const VQ::Uuid guid = VQ::Uuid::CreateName(source);
        std::vector<VQ::u8> nextBytes;
        {
            std::vector<Asset<ImageMipChainAsset>> chains;
            nextBytes = Save(m_handler, *BuildStreamingImage("lastChainFails", chains, {}, 1, 0, {}, source).Get());
            // Numbering starts at 1, so chains[0] is chain 1. Its product is the only one added;
            // chain 2 is left out of the catalog on purpose.
            AddProduct(AssetId(guid, 1), std::string(source) + "1.imagemipchain", Save(HandlerOf<ImageMipChainAsset>(), *chains[0].Get()),
                VQ::VqTypeInfo<ImageMipChainAsset>::Uuid());
        }
        std::vector<Asset<ImageMipChainAsset>> previousChains;
        const Asset<StreamingImageAsset> previous = BuildStreamingImage("lastChainFails", previousChains);
        VqAssetTest::AssetEventRecorder recorder(previous.GetId());
        Asset<StreamingImageAsset> reloaded(previous.GetId(), new StreamingImageAsset(), VQ::Data::AssetLoadBehavior::Default);
        ASSERT_EQ(Load(m_handler, *reloaded.Get(), nextBytes), VQ::Data::AssetHandler::LoadResult::LoadComplete);
        m_handler.InitAsset(reloaded, true, true);

        const Asset<AssetData> answer(reloaded->GetMipChainAsset(0));
        // Index 0 in the image is sub id 1 in the source: the image counts its chains from 0
        // whatever numbers their ids carry.
        ASSERT_EQ(answer.GetId(), AssetId(guid, 1));
        ASSERT_NE(answer.GetData(), nullptr);
        // No events have been dispatched by the test since the chains were asked for, so chain 2's
        // failure is still in the queue and this success is counted before it.
        m_handler.HandleMipChainAssetLoad(answer, true);

        EXPECT_TRUE(DispatchUntil([&] { return recorder.Count("reloaded") + recorder.Count("reloadError") > 0; }));
        EXPECT_TRUE(DispatchUntil([] { return !VQ::Data::AssetManager::Instance().HasActiveJobsOrStreamerRequests(); }));
        VQ::Data::AssetManager::DispatchEvents();
        EXPECT_EQ(recorder.Count("reloadError"), 1);
        EXPECT_EQ(recorder.Count("reloaded"), 0) << "announced whole without chain 2";
    }

    // The handler outlives a single load, so a record of a failed reload could stay in it under
    // the image's id. The test loads the same id twice, first as a reload that fails and then as a
    // plain load, and the second must not be judged by the first.
    TEST_F(StreamingImageAssetHandlerTest, AReloadWhoseLoadFailedLeavesNothingThatFailsALaterLoad)
    {
        // The reload's own load stage fails after it has asked for its chains, and one of them fails after that.
        // A later load of the image, whole, must be announced as ready, not as the failed reload.
        const char* const source = "staleChains";
        const AssetId imageId(VQ::Uuid::CreateName("staleRecord"), 0);
        std::vector<VQ::u8> nextBytes;
        {
            std::vector<Asset<ImageMipChainAsset>> chains;
            // None of these chains is given a product, so the requests made for them during Load
            // end in errors.
            nextBytes = Save(m_handler, *BuildStreamingImage("staleRecord", chains, {}, 1, 0, {}, source).Get());
        }
        // Made outside the inner scope, so that one recorder hears both the failed reload and the
        // later load under the shared id.
        VqAssetTest::AssetEventRecorder recorder(imageId);
        {
            std::vector<Asset<ImageMipChainAsset>> previousChains;
            const Asset<StreamingImageAsset> previous = BuildStreamingImage("staleRecord", previousChains);
            ASSERT_EQ(previous.GetId(), imageId);
            Asset<StreamingImageAsset> reloaded(imageId, new StreamingImageAsset(), VQ::Data::AssetLoadBehavior::Default);
            ASSERT_EQ(Load(m_handler, *reloaded.Get(), nextBytes), VQ::Data::AssetHandler::LoadResult::LoadComplete);
            // The first flag reports that the load stage failed, although Load itself returned
            // complete; the second marks this as a reload. The chains asked for in Load are still
            // unanswered at this point.
            m_handler.InitAsset(reloaded, false, true);
            EXPECT_TRUE(DispatchUntil([&] { return recorder.Count("reloadError") > 0; }));
            // The chain failures must all be delivered before the second load begins, since a
            // failure arriving after the reload has ended is what could leave a record behind.
            EXPECT_TRUE(DispatchUntil([] { return !VQ::Data::AssetManager::Instance().HasActiveJobsOrStreamerRequests(); }));
            VQ::Data::AssetManager::DispatchEvents();
        }
        // The previous version and the failed one went with the inner scope. If either were still
        // held, the next load would not start from an empty slot.
        ASSERT_EQ(VQ::Data::AssetManager::Instance().FindAsset(imageId, VQ::Data::AssetLoadBehavior::NoLoad).GetData(), nullptr);

        std::vector<VQ::u8> wholeBytes;
        {
            std::vector<Asset<ImageMipChainAsset>> chains;
            wholeBytes = Save(m_handler, *BuildStreamingImage("staleRecord", chains).Get());
        }
        Asset<StreamingImageAsset> loaded(imageId, new StreamingImageAsset(), VQ::Data::AssetLoadBehavior::Default);
        ASSERT_EQ(Load(m_handler, *loaded.Get(), wholeBytes), VQ::Data::AssetHandler::LoadResult::LoadComplete);
        // The last flag is false, so this is a plain load, which is announced as ready or error.
        // Those are counted apart from the reload's events, and the reloadError heard earlier does
        // not disturb the checks.
        m_handler.InitAsset(loaded, true, false);
        EXPECT_TRUE(DispatchUntil([&] { return recorder.Count("ready") + recorder.Count("error") > 0; }));
        EXPECT_EQ(recorder.Count("ready"), 1);
        EXPECT_EQ(recorder.Count("error"), 0) << "a whole load announced as failed";
    }

    // The one handler listens to the chains of every image: reloads on loader threads connect it while chain answers
    // on other threads disconnect it. Its connections stay whole whatever threads change them at once.
    TEST_F(StreamingImageAssetHandlerTest, ChainConnectionsMadeOnSeveralThreadsAtOnceStayWhole)
    {
        // With two listened chains to an image, up to 3 * 16 * 2 = 96 connections can exist at
        // once, while each thread keeps adding and removing its own 32.
        constexpr int ThreadCount = 3;
        constexpr int ImagesPerThread = 16;
        // Collects the chains of all the images in one place and holds them until the end of the
        // test, past the last use of their ids.
        std::vector<Asset<ImageMipChainAsset>> chains;
        std::vector<std::vector<Asset<StreamingImageAsset>>> images(ThreadCount);
        for (int thread = 0; thread < ThreadCount; ++thread)
        {
            for (int image = 0; image < ImagesPerThread; ++image)
            {
                const std::string name = "listened" + std::to_string(thread) + "_" + std::to_string(image);
                // The thread and image numbers in the name give each image its own guid, so no two
                // threads change the connection of the same chain. What they share is the handler.
                images[thread].push_back(BuildStreamingImage(name.c_str(), chains));
            }
        }
        const VqTest::StressClock clock;
        std::vector<std::thread> threads;
        for (int thread = 0; thread < ThreadCount; ++thread)
        {
            // Each thread gets a reference to its own list. The outer vector was sized up front
            // and is left alone while the threads run, so these references, like the one to the
            // clock, stay valid until the joins.
            threads.emplace_back(
                [this, &clock, &mine = images[thread]]()
                {
                    // The clock is asked between rounds only, so a round once begun also
                    // disconnects what it connected. However the threads are stopped, the expected
                    // number of connections afterwards is 0.
                    while (clock.Running())
                    {
                        // The whole batch is connected before any of it is dropped, which keeps
                        // many connections alive at once while the other threads change theirs.
                        for (const Asset<StreamingImageAsset>& image : mine)
                        {
                            m_handler.HandleMipChainAssetBuses(image, true);
                        }
                        for (const Asset<StreamingImageAsset>& image : mine)
                        {
                            m_handler.HandleMipChainAssetBuses(image, false);
                        }
                    }
                });
        }
        for (std::thread& thread : threads)
        {
            // The checks below read the connections without a lock of their own, so all the
            // threads have to be finished first.
            thread.join();
        }
        // Counts the chains of an image that have a listener on their id. The embedded tail adds
        // nothing, so a fully connected image gives 2, not 3.
        const auto listened = [](const Asset<StreamingImageAsset>& image)
        {
            int count = 0;
            for (std::size_t chain = 0; chain < image->GetMipChainCount(); ++chain)
            {
                const AssetId id = image->GetMipChainAsset(chain).GetId();
                // The conditional takes in the whole && expression, so 1 is added only for a valid
                // id with a listener; the validity test comes first and keeps the bus from being
                // asked about an empty id.
                count += id.IsValid() && VQ::Data::AssetBus::HasHandlers(id) ? 1 : 0;
            }
            return count;
        };
        for (const auto& mine : images)
        {
            for (const Asset<StreamingImageAsset>& image : mine)
            {
                EXPECT_EQ(listened(image), 0) << "left connected: " << image.GetId().ToString();
            }
        }
        const Asset<StreamingImageAsset>& last = images.back().back();
        // A count of 0 would also come out if the helper could not see connections at all.
        // Connecting one image and finding 2 shows that it can, and that the handler still
        // connects and disconnects properly after the threads.
        m_handler.HandleMipChainAssetBuses(last, true);
        EXPECT_EQ(listened(last), 2);
        m_handler.HandleMipChainAssetBuses(last, false);
        EXPECT_EQ(listened(last), 0);
    }

    // The tags' addresses are ordered by the names' hashes, and names of two texts may share one.
    TEST_F(StreamingImageAssetHandlerTest, TagsWhoseNamesShareAHashHaveAddressesOfTheirOwn)
    {
        using Notification = AssetTagNotification<ImageAsset>;
        // Listens at the address of one tag and keeps each quality heard there in order, so a
        // notification that reaches the wrong address shows up as an extra entry.
        struct Listener : AssetTagNotificationBus<ImageAsset>::Handler
        {
            explicit Listener(const VQ::Name& tag) { BusConnect(tag); }
            ~Listener() override { BusDisconnect(); }
            void OnAssetTagQualityUpdated(AssetQuality quality) override { m_heard.push_back(quality); }
            std::vector<AssetQuality> m_heard;
        };
        const VqTest::CollidingNames names;
        Listener first(names.First());
        Listener second(names.Second());
        // Both listeners are connected before the first event, and the values differ. If the two
        // names shared an address, each list would hold 3 and then 5, which comparing the whole
        // lists would reveal.
        AssetTagNotificationBus<ImageAsset>::Event(names.First(), &Notification::OnAssetTagQualityUpdated, 3u);
        AssetTagNotificationBus<ImageAsset>::Event(names.Second(), &Notification::OnAssetTagQualityUpdated, 5u);
        EXPECT_EQ(first.m_heard, std::vector<AssetQuality>{ 3u });
        EXPECT_EQ(second.m_heard, std::vector<AssetQuality>{ 5u });
    }
} // namespace RpiTest
