#include <Lumora/RPI.Public/Image/StreamingImage.h>
#include <Lumora/RPI.Public/Image/StreamingImagePool.h>
#include <Lumora/RPI.Reflect/Asset/AssetHandler.h>
#include <Lumora/RPI.Reflect/Image/ImageMipChainAssetCreator.h>
#include <Lumora/RPI.Reflect/Image/StreamingImageAssetCreator.h>

#include <Lumora/RHI.Reflect/PoolDescriptors.h>

#include <LumoraCore/Instance/InstanceDatabase.h>

#include <Tests/Asset/AssetEventListener.h>
#include <Tests/Asset/AssetTestFixture.h>
#include <Tests/Common/RecordingTrace.h>
#include <Tests/RHI/TestImagePool.h>
#include <Tests/RHI/TestRhiEnvironment.h>
#include <Tests/Support/CallbackMatrix.h>
#include <Tests/Support/WaitFor.h>

#include <gtest/gtest.h>

#include "../../Tests/Image/StreamingImageBuilder.h"
#include "RuntimeImageFixture.h"
#include "TestImageSystem.h"

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{
    using namespace VQ::RPI;
    using VQ::Data::Asset;
    using VQ::Data::AssetId;
    using VQ::RHI::ResultCode;

    class StreamingImageTest : public RpiTest::RuntimeImageTest
    {
    protected:
        void SetUp() override
        {
            RuntimeImageTest::SetUp();
            RegisterHandler(new AssetHandler<StreamingImagePoolAsset>());
            RegisterHandler(new AssetHandler<StreamingImageAsset>());
            RegisterHandler(new ImageMipChainAssetHandler());
            CreateDatabase<StreamingImagePool, StreamingImagePoolAsset>();
            CreateDatabase<StreamingImage, StreamingImageAsset>();

            StreamingImagePoolAssetCreator creator;
            creator.Begin(AssetId(VQ::Uuid::CreateName("system streaming pool"), 0));
            creator.SetPoolDescriptor(std::make_unique<VQ::RHI::StreamingImagePoolDescriptor>());
            creator.SetPoolName("SystemStreamingPool");
            ASSERT_TRUE(creator.End(m_poolAsset));
            m_imageSystem = std::make_unique<RpiTest::TestImageSystem>(nullptr, StreamingImagePool::FindOrCreate(m_poolAsset));
            ASSERT_TRUE(Pool());
            m_trace.Clear();
        }
        void TearDown() override
        {
            // Uploads still in flight hold their images; finishing them lets the images go.
            DevicePool().SetCompletesWhileExpanding(false);
            DevicePool().CompleteExpansions();
            m_images.clear();
            m_chains.clear();
            m_imageSystem.reset();
            m_poolAsset.Reset();
            VQ::Data::InstanceDatabase<StreamingImage>::Destroy();
            VQ::Data::InstanceDatabase<StreamingImagePool>::Destroy();
            RuntimeImageTest::TearDown();
        }

        StreamingImagePool* Pool() const { return m_imageSystem->GetSystemStreamingPool().get(); }
        VqTest::Rhi::TestDeviceStreamingImagePool& DevicePool() const
        {
            return static_cast<VqTest::Rhi::TestDeviceStreamingImagePool&>(*Pool()->GetRHIPool()->GetDeviceStreamingImagePool(0));
        }
        int Uploads() const { return m_rhi->Log().Count("StreamingPool0.ExpandImageInternal 2"); }
        //! A second pool beside the system pool.
        static VQ::Data::Instance<StreamingImagePool> AnotherPool()
        {
            StreamingImagePoolAssetCreator creator;
            creator.Begin(AssetId(VQ::Uuid::CreateName("another streaming pool"), 0));
            creator.SetPoolDescriptor(std::make_unique<VQ::RHI::StreamingImagePoolDescriptor>());
            creator.SetPoolName("AnotherStreamingPool");
            Asset<StreamingImagePoolAsset> asset;
            return creator.End(asset) ? StreamingImagePool::FindOrCreate(asset) : nullptr;
        }


        Asset<StreamingImageAsset> ImageAsset(const char* name) { return RpiTest::BuildStreamingImage(name, m_chains); }

        VQ::Data::Instance<StreamingImage> Image(const char* name)
        {
            VQ::Data::Instance<StreamingImage> image = StreamingImage::FindOrCreate(ImageAsset(name));
            m_images.push_back(image);
            return image;
        }

        //! A streamed image the controller brought to full detail, with the uploads of its two chains still in flight.
        VQ::Data::Instance<StreamingImage> FullDetailImage(const char* name)
        {
            m_rhi->Factory().SetImagesStreamable(true);
            VQ::Data::Instance<StreamingImage> image = Image(name);
            for (int frame = 0; frame < 4; ++frame)
            {
                Pool()->Update();
            }
            EXPECT_EQ(image->GetUploadedChain(), 0);
            return image;
        }

        //! Lets the owner's reference go and returns the image's id: the image lives on through its uploads in flight.
        static VQ::Data::InstanceId LetGo(VQ::Data::Instance<StreamingImage>& image)
        {
            const VQ::Data::InstanceId id =
                VQ::Data::InstanceId::CreateFromAsset(Asset<VQ::Data::AssetData>(image->GetStreamingImageAsset()));
            image = nullptr;
            EXPECT_TRUE(IsAlive(id)) << "held by its uploads in flight";
            return id;
        }
        static bool IsAlive(const VQ::Data::InstanceId& id) { return VQ::Data::InstanceDatabase<StreamingImage>::Instance().Find(id) != nullptr; }

        //! Inside the next expansion the uploads in flight finish, as on a back end's own thread, and the expansion
        //! itself completes at once, as on a back end that waits for its upload.
        void FinishUploadsInsideTheNextExpansion()
        {
            DevicePool().SetDuringNextExpansion(
                [this]
                {
                    DevicePool().SetCompletesWhileExpanding(true);
                    DevicePool().CompleteExpansions();
                });
        }

        int ImageInits() const
        {
            int inits = 0;
            for (const std::string& call : m_rhi->Log().Calls())
            {
                inits += call.rfind("StreamingPool0.InitImageInternal", 0) == 0 ? 1 : 0;
            }
            return inits;
        }

        Asset<StreamingImagePoolAsset> m_poolAsset;
        std::unique_ptr<RpiTest::TestImageSystem> m_imageSystem;
        std::vector<Asset<ImageMipChainAsset>> m_chains;
        std::vector<VQ::Data::Instance<StreamingImage>> m_images;
    };

    //! An image with the product its reload brings; the last reference to the image is held here.
    struct ReloadedImage
    {
        VQ::Data::Instance<StreamingImage> m_image;
        Asset<StreamingImageAsset> m_reload;
    };

    TEST_F(StreamingImageTest, AReloadEventReinitialisesTheImageOnceWhateverItsOtherHandlersDo)
    {
        m_rhi->Factory().SetImagesStreamable(true);
        int made = 0;
        VqTest::CallbackCalls<ReloadedImage> calls;
        calls.make = [&]
        {
            const std::string name = "reloaded " + std::to_string(made++);
            auto subject = std::make_unique<ReloadedImage>();
            // The same id, new chains: what a rebuilt product brings. Built first, so that the image starts from
            // the older product and the reload event brings it data it does not hold.
            subject->m_reload = RpiTest::BuildStreamingImage(name.c_str(), m_chains, {}, 10);
            subject->m_image = StreamingImage::FindOrCreate(ImageAsset(name.c_str()));
            EXPECT_TRUE(subject->m_image);
            EXPECT_NE(subject->m_image->GetStreamingImageAsset().Get(), subject->m_reload.Get());
            return subject;
        };
        calls.subscribe = [](ReloadedImage& subject, std::function<void()> callback) -> VqTest::CallbackCalls<ReloadedImage>::Token
        { return std::make_shared<VqTest::AssetEventListener>(subject.m_reload.GetId(), std::move(callback)); };
        // The subject may be gone when the event returns: the trigger holds nothing of it.
        calls.trigger = [](ReloadedImage& subject)
        {
            const Asset<VQ::Data::AssetData> reload(subject.m_reload);
            VQ::Data::AssetBus::Event(reload.GetId(), &VQ::Data::AssetEvents::OnAssetReloaded, reload);
        };
        calls.ask = [](ReloadedImage& subject)
        {
            EXPECT_TRUE(subject.m_image->IsInitialized());
            EXPECT_EQ(subject.m_image->GetStreamingImageAsset().Get(), subject.m_reload.Get());
            EXPECT_EQ(subject.m_image->GetMipChainCount(), 3);
        };
        calls.clear = [](ReloadedImage& subject) { subject.m_image->Shutdown(); };
        VqTest::RunCallbackMatrix(calls);

        std::unique_ptr<ReloadedImage> subject = calls.make();
        const Asset<VQ::Data::AssetData> reload(subject->m_reload);
        bool release = false;
        VqTest::AssetEventListener releasing(reload.GetId(), [&] {
            if (release)
            {
                subject.reset();
            }
        });
        int before = ImageInits();
        VQ::Data::AssetBus::Event(reload.GetId(), &VQ::Data::AssetEvents::OnAssetReloaded, reload);
        EXPECT_EQ(ImageInits() - before, 1) << "the handler reconnects during the walk and must not be reached again";
        calls.ask(*subject);
        // Reconnected by its reload, the image now comes after the listener: released there, it is not reached.
        release = true;
        before = ImageInits();
        VQ::Data::AssetBus::Event(reload.GetId(), &VQ::Data::AssetEvents::OnAssetReloaded, reload);
        EXPECT_EQ(subject, nullptr);
        EXPECT_EQ(ImageInits() - before, 0);
        EXPECT_TRUE(m_trace.Asserts().empty());
    }

    TEST_F(StreamingImageTest, AnImageWhoseReloadFailedIsReinitialisedByTheNextReload)
    {
        VQ::Data::Instance<StreamingImage> image = Image("reload fails");
        ASSERT_TRUE(image);
        const auto reload = [this](uint32_t firstChainSubId)
        {
            const Asset<VQ::Data::AssetData> product(RpiTest::BuildStreamingImage("reload fails", m_chains, {}, firstChainSubId));
            VQ::Data::AssetBus::Event(product.GetId(), &VQ::Data::AssetEvents::OnAssetReloaded, product);
            return product;
        };

        m_rhi->Log().FailOn("StreamingPool0.InitImageInternal 2", ResultCode::Fail);
        reload(10);
        EXPECT_FALSE(image->IsInitialized());
        EXPECT_EQ(m_trace.Asserts().size(), 1u) << "the failed reinitialisation is reported";

        // The product is mended and reloaded again: the image is still the one of that asset.
        m_rhi->Log().StopFailing("StreamingPool0.InitImageInternal 2");
        const Asset<VQ::Data::AssetData> mended = reload(20);
        EXPECT_TRUE(image->IsInitialized());
        EXPECT_EQ(image->GetStreamingImageAsset().Get(), mended.Get());
        EXPECT_EQ(image->GetMipChainCount(), 3);
    }

    TEST_F(StreamingImageTest, AnImageTheHardwareCannotStreamRequestsEveryChainAndReachesFullDetailByItself)
    {
        const VQ::Data::Instance<StreamingImage> image = Image("unstreamed");
        ASSERT_TRUE(image);
        EXPECT_EQ(image->GetStreamingContext(), nullptr);
        EXPECT_EQ(Pool()->GetStreamableImageCount(), 0u);
        EXPECT_EQ(image->GetRequestedChain(), 0);
        EXPECT_EQ(image->GetUploadedChain(), 0);
        EXPECT_EQ(Uploads(), 2);
        EXPECT_EQ(image->GetResidentMipLevel(), 0u);
        EXPECT_TRUE(image->IsStreamed());
        EXPECT_FALSE(image->IsExpanding());
        EXPECT_EQ(StreamingImage::FindOrCreate(image->GetStreamingImageAsset()), image);

        // Once uploaded, the chains' CPU data go; the tail chain is never dropped.
        DevicePool().CompleteExpansions();
        for (uint16_t chain = 0; chain < 2; ++chain)
        {
            EXPECT_FALSE(image->IsMipChainAssetReady(chain));
        }
        EXPECT_TRUE(image->IsMipChainAssetReady(2));
        EXPECT_TRUE(m_trace.Errors().empty());
    }

    // A chain whose upload the pool refused is not resident: counting it as uploaded left the image short of detail
    // for good, and a later chain would have been uploaded over the gap.
    TEST_F(StreamingImageTest, AChainWhoseUploadFailedIsUploadedByTheNextExpansion)
    {
        m_rhi->Log().FailOn("StreamingPool0.ExpandImageInternal 2", ResultCode::Fail);
        const VQ::Data::Instance<StreamingImage> image = Image("refused");
        ASSERT_TRUE(image);
        EXPECT_EQ(image->GetRequestedChain(), 0);
        EXPECT_EQ(image->GetUploadedChain(), 2) << "no upload went through";
        EXPECT_TRUE(image->IsExpanding());
        EXPECT_EQ(image->GetResidentMipLevel(), 4u);
        EXPECT_TRUE(image->IsMipChainAssetReady(1)) << "the refused chain keeps its data for the next try";

        m_rhi->Log().StopFailing("StreamingPool0.ExpandImageInternal 2");
        EXPECT_EQ(image->ExpandMipChain(), ResultCode::Success);
        EXPECT_EQ(image->GetUploadedChain(), 0);
        EXPECT_FALSE(image->IsExpanding());
        EXPECT_EQ(image->GetResidentMipLevel(), 0u);
        DevicePool().CompleteExpansions();
        EXPECT_FALSE(image->IsMipChainAssetReady(1));
    }

    // A chain whose product failed to load never becomes ready: the expansion waiting for it ends with an error,
    // with or without a controller, instead of leaving the image expanding for good.
    TEST_F(StreamingImageTest, AChainWhoseLoadFailedEndsTheExpansionWithAnError)
    {
        for (const bool streamed : { false, true })
        {
            SCOPED_TRACE(streamed ? "under the controller" : "by itself");
            m_rhi->Factory().SetImagesStreamable(streamed);
            const Asset<StreamingImageAsset> asset = ImageAsset(streamed ? "lostStreamed" : "lost");
            // The middle chain failed to load, as the loader reports it.
            const Asset<VQ::Data::AssetData> lost = m_chains[m_chains.size() - 2];
            VQ::Data::AssetManagerBus::Broadcast(&VQ::Data::AssetManagerEvents::OnAssetError, lost);
            const VQ::Data::Instance<StreamingImage> image = StreamingImage::FindOrCreate(asset);
            ASSERT_TRUE(image);
            m_images.push_back(image);
            for (int update = 0; update < 3; ++update)
            {
                VQ::Data::AssetManager::DispatchEvents();
                if (streamed)
                {
                    Pool()->Update();
                }
            }
            // Each expansion that needed the chain ended with the error; the controller asks again at its next step.
            const std::string error = "StreamingImage: Failed to load mip chain 1 of streaming image " + std::string(asset.GetId().ToString().c_str()) + ".";
            const std::vector<std::string> errors = m_trace.Errors();
            EXPECT_EQ(errors.size(), streamed ? 3u : 1u);
            EXPECT_EQ(errors, std::vector<std::string>(errors.size(), error));
            EXPECT_EQ(image->GetUploadedChain(), 2);
            EXPECT_EQ(image->GetResidentMipLevel(), 4u);
            if (!streamed)
            {
                EXPECT_FALSE(image->IsExpanding());
            }

            // Once the chain loads, the next request goes through.
            VQ::Data::AssetManagerBus::Broadcast(&VQ::Data::AssetManagerEvents::OnAssetReady, lost);
            VQ::Data::AssetManager::DispatchEvents();
            if (!streamed)
            {
                image->QueueExpandToMipChainLevel(0);
            }
            for (int update = 0; streamed && update < 4; ++update)
            {
                Pool()->Update();
            }
            EXPECT_EQ(image->GetResidentMipLevel(), 0u);
            EXPECT_FALSE(image->IsExpanding());
            EXPECT_EQ(Pool()->GetController()->GetExpandingImageCount(), 0u);
            m_trace.Clear();
        }
    }

    // Under a controller a refused upload ends the expansion: the image goes back to the lists and asks for the chain
    // again, instead of waiting as expanding for an upload nobody retries.
    TEST_F(StreamingImageTest, TheControllerAsksAgainForAChainWhoseUploadFailed)
    {
        m_rhi->Factory().SetImagesStreamable(true);
        m_rhi->Log().FailOn("StreamingPool0.ExpandImageInternal 2", ResultCode::Fail);
        const VQ::Data::Instance<StreamingImage> image = Image("refusedStreamed");
        ASSERT_TRUE(image);
        Pool()->Update();
        Pool()->Update();
        EXPECT_EQ(image->GetUploadedChain(), 2) << "the refused chain is not counted";
        EXPECT_EQ(image->GetResidentMipLevel(), 4u);

        m_rhi->Log().StopFailing("StreamingPool0.ExpandImageInternal 2");
        for (int update = 0; update < 8 && image->GetResidentMipLevel() != 0; ++update)
        {
            Pool()->Update();
        }
        EXPECT_EQ(image->GetUploadedChain(), 0);
        EXPECT_EQ(image->GetResidentMipLevel(), 0u);
        EXPECT_EQ(Pool()->GetController()->GetExpandingImageCount(), 0u);
    }

    TEST_F(StreamingImageTest, TheControllerGrowsAnImageOneChainPerStepAndTrimsItBackForAFartherTarget)
    {
        m_rhi->Factory().SetImagesStreamable(true);
        const VQ::Data::Instance<StreamingImage> image = Image("streamed");
        ASSERT_TRUE(image);
        ASSERT_NE(image->GetStreamingContext(), nullptr);
        EXPECT_EQ(Pool()->GetStreamableImageCount(), 1u);
        EXPECT_EQ(image->GetRequestedChain(), 2);
        EXPECT_EQ(image->GetResidentMipLevel(), 4u);
        EXPECT_FALSE(image->IsTrimmable());

        // Each update requests the next chain, which is ready at once and uploaded by the following update.
        Pool()->Update();
        EXPECT_EQ(image->GetRequestedChain(), 1);
        EXPECT_TRUE(image->IsExpanding());
        EXPECT_EQ(Pool()->GetController()->GetExpandingImageCount(), 1u);
        Pool()->Update();
        EXPECT_EQ(image->GetUploadedChain(), 1);
        EXPECT_EQ(image->GetResidentMipLevel(), 2u);
        Pool()->Update();
        Pool()->Update();
        EXPECT_EQ(image->GetUploadedChain(), 0);
        EXPECT_EQ(image->GetResidentMipLevel(), 0u);
        EXPECT_EQ(Uploads(), 2);
        EXPECT_EQ(Pool()->GetController()->GetExpandingImageCount(), 0u);
        EXPECT_TRUE(image->IsTrimmable());

        // Mip 5 lies in the chain that starts at mip 4: the target is rounded up to it and the image trimmed there.
        image->SetTargetMip(5);
        EXPECT_EQ(image->GetStreamingContext()->GetTargetMip(), 4);
        EXPECT_EQ(image->GetRequestedChain(), 2);
        EXPECT_EQ(image->GetResidentMipLevel(), 4u);
        EXPECT_EQ(m_rhi->Log().Count("StreamingPool0.TrimImageInternal 4"), 1);
        Pool()->Update();
        EXPECT_EQ(image->GetRequestedChain(), 2);
        EXPECT_TRUE(image->IsStreamed());
    }

    TEST_F(StreamingImageTest, AnUploadThatCompletesAfterItsChainWasTrimmedAndFetchedAgainLeavesTheNewFetchAlone)
    {
        const VQ::Data::Instance<StreamingImage> image = FullDetailImage("stale upload");
        // The two uploads are still in flight when the image is trimmed to its tail and asked for full detail again.
        image->SetTargetMip(4);
        ASSERT_EQ(image->GetRequestedChain(), 2);
        image->SetTargetMip(0);
        Pool()->Update();
        ASSERT_EQ(image->GetRequestedChain(), 1);
        ASSERT_TRUE(image->IsMipChainAssetReady(1));
        // The old uploads finish now: they must not drop the chain fetched since.
        DevicePool().CompleteExpansions();
        EXPECT_TRUE(image->IsMipChainAssetReady(1));
        for (int frame = 0; frame < 4; ++frame)
        {
            Pool()->Update();
        }
        EXPECT_EQ(image->GetUploadedChain(), 0);
        EXPECT_EQ(image->GetResidentMipLevel(), 0u);
        EXPECT_FALSE(image->IsExpanding());
    }

    // A back end completes uploads on a thread of its own, here while the image is trimmed to its tail: both let the
    // uploaded chains go, and each chain goes once, with its marks whole, so that the image streams back to full detail.
    TEST_F(StreamingImageTest, UploadsCompletingWhileTheImageIsTrimmedLetEachChainGoOnce)
    {
        const VQ::Data::Instance<StreamingImage> image = FullDetailImage("raced");
        std::thread completer([this] { DevicePool().CompleteExpansions(); });
        image->SetTargetMip(4);
        completer.join();
        EXPECT_EQ(image->GetRequestedChain(), 2);
        EXPECT_FALSE(image->IsMipChainAssetReady(0));
        EXPECT_FALSE(image->IsMipChainAssetReady(1));
        image->SetTargetMip(0);
        for (int frame = 0; frame < 4; ++frame)
        {
            Pool()->Update();
        }
        EXPECT_EQ(image->GetUploadedChain(), 0);
        EXPECT_EQ(image->GetResidentMipLevel(), 0u);
        EXPECT_EQ(m_trace.Asserts(), std::vector<std::string>{});
    }

    // The back end's thread leaves the chain buses to the controller's thread: until the image's next trim a chain
    // whose upload completed there still hears its bus, and a late readiness of it is no fetch of it.
    TEST_F(StreamingImageTest, AChainLetGoByACompletedUploadIgnoresItsBusUntilTheImageLeavesIt)
    {
        const VQ::Data::Instance<StreamingImage> image = FullDetailImage("late readiness");
        std::thread completer([this] { DevicePool().CompleteExpansions(); });
        completer.join();
        for (const Asset<VQ::Data::AssetData> chain : { m_chains[0], m_chains[1] })
        {
            VQ::Data::AssetBus::Event(chain.GetId(), &VQ::Data::AssetEvents::OnAssetReady, chain);
        }
        EXPECT_FALSE(image->IsMipChainAssetReady(0));
        EXPECT_FALSE(image->IsMipChainAssetReady(1));
        EXPECT_EQ(m_trace.Asserts(), std::vector<std::string>{});
        image->SetTargetMip(4);
        ASSERT_EQ(image->GetRequestedChain(), 2);
        EXPECT_FALSE(image->BusIsConnectedId(m_chains[0].GetId()));
        EXPECT_FALSE(image->BusIsConnectedId(m_chains[1].GetId()));
    }

    // Shown under valgrind: the owner has let the image go and only the upload of its middle chain holds it. That
    // upload finishes while the controller expands the image's last chain, which the back end completes at once:
    // the expansion's own reference was then the last, and the controller went on with an image destroyed under it.
    TEST_F(StreamingImageTest, AnImageLetGoWhileTheControllerExpandsItIsDestroyedOnlyAfterTheExpansion)
    {
        m_rhi->Factory().SetImagesStreamable(true);
        VQ::Data::Instance<StreamingImage> image = StreamingImage::FindOrCreate(ImageAsset("let go"));
        ASSERT_TRUE(image);
        // Steps until the middle chain's upload is in flight and the last chain is ready for the next step.
        for (int frame = 0; frame < 4 && image->GetUploadedChain() != 1; ++frame)
        {
            Pool()->Update();
        }
        ASSERT_EQ(image->GetUploadedChain(), 1);
        ASSERT_EQ(image->GetRequestedChain(), 0);
        ASSERT_EQ(image->GetResidentMipLevel(), 2u);
        const VQ::Data::InstanceId id = LetGo(image);
        FinishUploadsInsideTheNextExpansion();
        Pool()->Update();
        EXPECT_FALSE(IsAlive(id)) << "let go once nothing holds it";
        EXPECT_EQ(Pool()->GetStreamableImageCount(), 0u);
        EXPECT_EQ(Pool()->GetController()->GetExpandingImageCount(), 0u);
    }

    // The same by itself, without a controller: the image its owner let go is reloaded while its uploads are in
    // flight, and they finish while the reinitialised image uploads its first chain.
    TEST_F(StreamingImageTest, AnImageLetGoAndReloadedWhileItsUploadsFinishIsDestroyedOnlyAfterTheReload)
    {
        VQ::Data::Instance<StreamingImage> image = StreamingImage::FindOrCreate(ImageAsset("reloaded let go"));
        ASSERT_TRUE(image);
        ASSERT_EQ(image->GetStreamingContext(), nullptr);
        ASSERT_EQ(Uploads(), 2);
        const VQ::Data::InstanceId id = LetGo(image);
        FinishUploadsInsideTheNextExpansion();
        const Asset<VQ::Data::AssetData> product(RpiTest::BuildStreamingImage("reloaded let go", m_chains, {}, 10));
        VQ::Data::AssetBus::Event(product.GetId(), &VQ::Data::AssetEvents::OnAssetReloaded, product);
        EXPECT_EQ(Uploads(), 4) << "the reinitialised image uploaded both its chains";
        EXPECT_FALSE(IsAlive(id)) << "let go once nothing holds it";
    }

    TEST_F(StreamingImageTest, LowMemoryEvictsChainByChainDownToTheTailAndHoldsExpansionUntilUsageFalls)
    {
        m_rhi->Factory().SetImagesStreamable(true);
        const VQ::Data::Instance<StreamingImage> image = Image("evicted");
        for (int frame = 0; frame < 4; ++frame)
        {
            Pool()->Update();
        }
        ASSERT_EQ(image->GetUploadedChain(), 0);
        StreamingImageController& controller = *Pool()->GetController();

        DevicePool().SetUsedResidentBytes(4096);
        EXPECT_FALSE(DevicePool().LowMemory()(1024));
        EXPECT_EQ(m_rhi->Log().Count("StreamingPool0.TrimImageInternal 2"), 1);
        EXPECT_EQ(m_rhi->Log().Count("StreamingPool0.TrimImageInternal 4"), 1);
        EXPECT_EQ(image->GetRequestedChain(), 2);
        EXPECT_TRUE(controller.IsMemoryLow());

        Pool()->Update();
        Pool()->Update();
        EXPECT_EQ(image->GetRequestedChain(), 2);
        EXPECT_EQ(controller.GetExpandingImageCount(), 0u);

        // Usage below the figure recorded at the low-memory call: the next update expands again.
        DevicePool().SetUsedResidentBytes(512);
        Pool()->Update();
        EXPECT_FALSE(controller.IsMemoryLow());
        EXPECT_EQ(image->GetRequestedChain(), 1);
    }

    // The same under low memory: the controller trims the image its owner let go, and the uploads holding it finish
    // inside the trim.
    TEST_F(StreamingImageTest, AnImageLetGoWhileLowMemoryTrimsItIsDestroyedOnlyAfterTheTrim)
    {
        VQ::Data::Instance<StreamingImage> image = FullDetailImage("trimmed let go");
        m_images.clear();
        const VQ::Data::InstanceId id = LetGo(image);
        DevicePool().SetDuringNextTrim([this] { DevicePool().CompleteExpansions(); });
        DevicePool().SetUsedResidentBytes(4096);
        EXPECT_FALSE(DevicePool().LowMemory()(1024));
        EXPECT_FALSE(IsAlive(id)) << "let go once nothing holds it";
        EXPECT_EQ(Pool()->GetStreamableImageCount(), 0u);
    }

    // The same when a new mip bias trims the image its owner let go: the controller walks every image it streams,
    // and the one whose uploads finish inside its trim leaves that walk.
    TEST_F(StreamingImageTest, AnImageLetGoWhileABiasTrimsItIsDestroyedOnlyAfterTheTrim)
    {
        VQ::Data::Instance<StreamingImage> image = FullDetailImage("biased let go");
        const VQ::Data::Instance<StreamingImage> other = FullDetailImage("biased kept");
        m_images.clear();
        const VQ::Data::InstanceId id = LetGo(image);
        DevicePool().SetDuringNextTrim([this] { DevicePool().CompleteExpansions(); });
        Pool()->SetMipBias(4);
        EXPECT_FALSE(IsAlive(id)) << "let go once nothing holds it";
        EXPECT_EQ(Pool()->GetStreamableImageCount(), 1u);
        EXPECT_EQ(other->GetRequestedChain(), 2) << "the walk goes on past the image that left it";
    }

    // Another thread lets the last reference to an image go while a new bias walks the images: its release has begun
    // and waits for the walk's lock to leave the lists. The walk must not take a reference to the dying image.
    TEST_F(StreamingImageTest, AnImageWhoseLastReferenceAnotherThreadLetGoIsLeftAloneByTheBiasWalk)
    {
        VQ::Data::Instance<StreamingImage> images[] = { FullDetailImage("walked first"), FullDetailImage("walked later") };
        DevicePool().CompleteExpansions();
        m_images.clear();
        ASSERT_EQ(images[0]->GetUseCount(), 1);
        ASSERT_EQ(images[1]->GetUseCount(), 1);
        std::thread releaser;
        std::atomic<StreamingImage*> dying{ nullptr };
        DevicePool().SetDuringNextTrim(
            [&]
            {
                // The image trimmed now is held by the walk; the other one is still to be walked.
                VQ::Data::Instance<StreamingImage>& later = images[0]->GetUseCount() == 1 ? images[0] : images[1];
                dying = later.get();
                releaser = std::thread([&later] { later = nullptr; });
                EXPECT_TRUE(VqFrameworkTest::WaitFor([&] { return dying.load()->GetUseCount() < 0; })) << "the release never began";
            });
        m_trace.Clear();
        Pool()->SetMipBias(4);
        releaser.join();
        EXPECT_EQ(m_trace.Asserts(), std::vector<std::string>{});
        EXPECT_EQ(Pool()->GetStreamableImageCount(), 1u);
        const VQ::Data::Instance<StreamingImage>& kept = images[0] ? images[0] : images[1];
        ASSERT_TRUE(kept);
        EXPECT_EQ(kept->GetRequestedChain(), 2) << "the walk trimmed the image it holds";
    }

    TEST_F(StreamingImageTest, TheMipBiasShiftsTargetsWithinTheImagesMips)
    {
        m_rhi->Factory().SetImagesStreamable(true);
        const VQ::Data::Instance<StreamingImage> image = Image("biased");
        StreamingImageController& controller = *Pool()->GetController();
        struct Case
        {
            uint16_t target;
            int16_t bias;
            uint16_t biased;
        };
        // The largest bias asks for the least detail: the sum is clamped, never wrapped into a negative target.
        const Case cases[] = { { 5, 2, 5 }, { 0, -3, 0 }, { 1, 2, 2 }, { 4, -1, 3 }, { 5, 32767, 5 } };
        for (const Case& c : cases)
        {
            Pool()->SetMipBias(c.bias);
            EXPECT_EQ(Pool()->GetMipBias(), c.bias);
            image->SetTargetMip(c.target);
            EXPECT_EQ(controller.GetImageTargetMip(image.get()), c.biased) << c.target << " " << c.bias;
        }
    }

    // A bias that trims an expansion of two chains halfway keeps the chain still to upload: the image must not count
    // as holding a chain it never uploaded, or it would stay at the tail for good.
    TEST_F(StreamingImageTest, ABiasThatTrimsAnExpansionHalfwayStillUploadsTheChainItKeeps)
    {
        m_rhi->Factory().SetImagesStreamable(true);
        const VQ::Data::Instance<StreamingImage> image = Image("halfway");
        image->QueueExpandToMipChainLevel(0);
        ASSERT_EQ(image->GetRequestedChain(), 0);
        ASSERT_EQ(image->GetUploadedChain(), 2);
        // Target 0 biased by 2 is mip 2, the first mip of chain 1.
        Pool()->SetMipBias(2);
        EXPECT_EQ(image->GetRequestedChain(), 1);
        EXPECT_EQ(image->GetUploadedChain(), 2) << "chain 1 was never uploaded";
        for (int update = 0; update < 4; ++update)
        {
            Pool()->Update();
        }
        EXPECT_EQ(image->GetUploadedChain(), 1);
        EXPECT_EQ(image->GetResidentMipLevel(), 2u);
        EXPECT_FALSE(image->IsExpanding());
        EXPECT_EQ(Pool()->GetController()->GetExpandingImageCount(), 0u);
    }

    // An expansion a bias trims away is over: the image is counted as expanding no longer and is listed again.
    TEST_F(StreamingImageTest, AnExpansionTheBiasTrimsAwayIsNoLongerCounted)
    {
        m_rhi->Factory().SetImagesStreamable(true);
        const VQ::Data::Instance<StreamingImage> image = Image("trimmed away");
        Pool()->Update();
        ASSERT_TRUE(image->IsExpanding());
        ASSERT_EQ(Pool()->GetController()->GetExpandingImageCount(), 1u);
        Pool()->SetMipBias(4);
        EXPECT_FALSE(image->IsExpanding());
        EXPECT_EQ(Pool()->GetController()->GetExpandingImageCount(), 0u);
        Pool()->SetMipBias(0);
        Pool()->Update();
        EXPECT_TRUE(image->IsExpanding()) << "listed again, the image expands at the next step";
        EXPECT_EQ(Pool()->GetController()->GetExpandingImageCount(), 1u);
    }

    // A chain was ready and its image queued when a bias trimmed the expansion away; low memory then dropped the queue.
    // The dropped image must be able to queue again: it reaches full detail once memory is back.
    TEST_F(StreamingImageTest, AnImageWhoseReadyChainLowMemoryDroppedStreamsOnceMemoryIsBack)
    {
        m_rhi->Factory().SetImagesStreamable(true);
        const VQ::Data::Instance<StreamingImage> image = Image("dropped");
        StreamingImageController& controller = *Pool()->GetController();
        Pool()->Update();
        ASSERT_TRUE(image->IsExpanding());
        ASSERT_TRUE(image->IsMipChainAssetReady(1));
        Pool()->SetMipBias(4);
        ASSERT_FALSE(image->IsExpanding());

        DevicePool().SetUsedResidentBytes(4096);
        EXPECT_TRUE(DevicePool().LowMemory()(8192));
        ASSERT_TRUE(controller.IsMemoryLow());
        Pool()->Update();

        DevicePool().SetUsedResidentBytes(512);
        Pool()->SetMipBias(0);
        for (int update = 0; update < 6; ++update)
        {
            Pool()->Update();
        }
        EXPECT_FALSE(controller.IsMemoryLow());
        EXPECT_EQ(image->GetUploadedChain(), 0);
        EXPECT_EQ(image->GetResidentMipLevel(), 0u);
        EXPECT_FALSE(image->IsExpanding());
        EXPECT_EQ(controller.GetExpandingImageCount(), 0u);
    }

    TEST_F(StreamingImageTest, ShutdownDetachesDropsTheChainsAndRunsOnce)
    {
        m_rhi->Factory().SetImagesStreamable(true);
        const VQ::Data::Instance<StreamingImage> image = Image("closing");
        Pool()->Update();
        image->Shutdown();
        EXPECT_EQ(image->GetRequestedChain(), StreamingImage::NoChain);
        EXPECT_EQ(image->GetUploadedChain(), StreamingImage::NoChain);
        EXPECT_EQ(image->GetMipChainCount(), 0);
        EXPECT_EQ(image->GetStreamingContext(), nullptr);
        EXPECT_EQ(Pool()->GetStreamableImageCount(), 0u);
        EXPECT_FALSE(image->IsInitialized());
        image->Shutdown();
        Pool()->Update();
        EXPECT_EQ(Pool()->GetController()->GetExpandingImageCount(), 0u);
    }

    // Started again while started, the image would list its chains twice and take the new tail as resident over
    // chains still streaming: it refuses. Started again after its stop, it streams as a new image.
    TEST_F(StreamingImageTest, AnImageStartedTwiceOrAfterItsStopHasOneStateAndOneContext)
    {
        m_rhi->Factory().SetImagesStreamable(true);
        const VQ::Data::Instance<StreamingImage> image = Image("started twice");
        ASSERT_TRUE(image);
        VQ::Data::Asset<StreamingImageAsset> asset = image->GetStreamingImageAsset();
        const uint16_t chains = image->GetMipChainCount();
        const StreamingImageContext* context = image->GetStreamingContext();
        m_trace.Clear();
        EXPECT_EQ(image->Init(*asset.Get()), VQ::RHI::ResultCode::InvalidOperation);
        EXPECT_EQ(m_trace.Errors(), std::vector<std::string>{ std::string("StreamingImage: The streaming image ") + asset.GetId().ToString().c_str() +
                                        " is initialized already: shut it down first." });
        EXPECT_EQ(image->GetMipChainCount(), chains);
        EXPECT_EQ(image->GetStreamingContext(), context);
        EXPECT_EQ(Pool()->GetStreamableImageCount(), 1u);

        image->Shutdown();
        ASSERT_EQ(image->Init(*asset.Get()), VQ::RHI::ResultCode::Success);
        EXPECT_EQ(image->GetMipChainCount(), chains);
        EXPECT_EQ(image->GetUploadedChain(), chains - 1);
        EXPECT_NE(image->GetStreamingContext(), nullptr);
        EXPECT_EQ(Pool()->GetStreamableImageCount(), 1u);
        Pool()->Update();
        EXPECT_TRUE(image->IsExpanding());
    }

    // A second context would leave the first in the controller's lists, ordered by statistics nobody updates any
    // more, and there after the image is gone.
    TEST_F(StreamingImageTest, AttachingAnAttachedImageAgainKeepsItsOneContext)
    {
        m_rhi->Factory().SetImagesStreamable(true);
        VQ::Data::Instance<StreamingImage> image = Image("attached twice");
        ASSERT_TRUE(image);
        const StreamingImageContext* context = image->GetStreamingContext();
        ASSERT_NE(context, nullptr);
        Pool()->Update();
        ASSERT_TRUE(image->IsExpanding());
        Pool()->AttachImage(image.get());
        EXPECT_EQ(image->GetStreamingContext(), context);
        EXPECT_EQ(Pool()->GetStreamableImageCount(), 1u);

        // Gone, the image must be in none of the controller's lists.
        DevicePool().CompleteExpansions();
        m_images.clear();
        image = nullptr;
        EXPECT_EQ(Pool()->GetStreamableImageCount(), 0u);
        for (int frame = 0; frame < 4; ++frame)
        {
            Pool()->Update();
        }
        EXPECT_EQ(Pool()->GetController()->GetExpandingImageCount(), 0u);
    }

    // A pool that never took the image in has nothing to let go of: clearing the image's context there would leave
    // the image in its own pool's lists, where the controller reaches it after it is gone.
    TEST_F(StreamingImageTest, DetachingAnImageFromAPoolThatDoesNotStreamItLeavesItInItsOwn)
    {
        const VQ::Data::Instance<StreamingImagePool> other = AnotherPool();
        ASSERT_TRUE(other);

        m_rhi->Factory().SetImagesStreamable(true);
        VQ::Data::Instance<StreamingImage> image = Image("detached elsewhere");
        ASSERT_TRUE(image);
        const StreamingImageContext* context = image->GetStreamingContext();
        ASSERT_NE(context, nullptr);
        other->DetachImage(image.get());
        EXPECT_EQ(image->GetStreamingContext(), context);
        EXPECT_EQ(Pool()->GetStreamableImageCount(), 1u);
        Pool()->Update();
        EXPECT_TRUE(image->IsExpanding());

        DevicePool().CompleteExpansions();
        m_images.clear();
        image = nullptr;
        EXPECT_EQ(Pool()->GetStreamableImageCount(), 0u);
        for (int frame = 0; frame < 4; ++frame)
        {
            Pool()->Update();
        }
        EXPECT_EQ(Pool()->GetController()->GetExpandingImageCount(), 0u);
    }

    // The image lives in its own pool's memory and leaves through its own pool: streamed by another pool's
    // controller, it would be expanded in memory that pool does not hold, and stay in its lists after it is gone.
    TEST_F(StreamingImageTest, AnotherPoolRefusesToStreamAnImageThatDoesNotLiveInIt)
    {
        const VQ::Data::Instance<StreamingImagePool> other = AnotherPool();
        ASSERT_TRUE(other);

        m_rhi->Factory().SetImagesStreamable(true);
        VQ::Data::Instance<StreamingImage> image = Image("attached elsewhere");
        ASSERT_TRUE(image);
        Pool()->DetachImage(image.get());
        ASSERT_EQ(image->GetStreamingContext(), nullptr);
        other->AttachImage(image.get());
        EXPECT_EQ(image->GetStreamingContext(), nullptr);
        EXPECT_EQ(other->GetStreamableImageCount(), 0u);

        // Back in its own pool it streams again.
        Pool()->AttachImage(image.get());
        EXPECT_NE(image->GetStreamingContext(), nullptr);
        EXPECT_EQ(Pool()->GetStreamableImageCount(), 1u);

        m_images.clear();
        image = nullptr;
        EXPECT_EQ(other->GetStreamableImageCount(), 0u);
        EXPECT_EQ(Pool()->GetStreamableImageCount(), 0u);
        for (int frame = 0; frame < 4; ++frame)
        {
            other->Update();
            Pool()->Update();
        }
    }

    TEST_F(StreamingImageTest, ImagesFromMemoryAreOneResidentMipAndRefuseDataOfTheWrongSize)
    {
        const std::vector<uint8_t> pixels(4 * 4 * 4, 9);
        const VQ::Data::Instance<StreamingImage> image = StreamingImage::CreateFromCpuData(*Pool(), VQ::RHI::ImageDimension::Image2D,
            VQ::RHI::Size(4, 4, 1), VQ::RHI::Format::R8G8B8A8_UNORM, pixels.data(), pixels.size(), VQ::Uuid::CreateName("memory"));
        ASSERT_TRUE(image);
        EXPECT_EQ(image->GetMipLevelCount(), 1u);
        EXPECT_EQ(image->GetMipChainCount(), 1);
        EXPECT_EQ(image->GetResidentMipLevel(), 0u);
        EXPECT_EQ(image->GetStreamingContext(), nullptr);
        EXPECT_FALSE(image->IsStreamable());

        EXPECT_FALSE(StreamingImage::CreateFromCpuData(*Pool(), VQ::RHI::ImageDimension::Image2D, VQ::RHI::Size(4, 4, 1),
            VQ::RHI::Format::R8G8B8A8_UNORM, pixels.data(), pixels.size() - 1, VQ::Uuid::CreateName("short")));
        EXPECT_EQ(m_trace.Errors(),
            std::vector<std::string>{ "StreamingImage: StreamingImage::CreateFromCpuData expected '64' bytes of image data, but got '63' instead." });

        // An instance already under the id is reported and left alone: the id stands for one image.
        m_trace.Clear();
        const VQ::Uuid taken = VQ::Uuid::CreateName("taken");
        const auto holder = VQ::Data::InstanceDatabase<StreamingImage>::Instance().FindOrCreate(
            VQ::Data::InstanceId::CreateUuid(taken), image->GetStreamingImageAsset());
        ASSERT_TRUE(holder);
        const auto made = StreamingImage::CreateFromCpuData(*Pool(), VQ::RHI::ImageDimension::Image2D, VQ::RHI::Size(4, 4, 1),
            VQ::RHI::Format::R8G8B8A8_UNORM, pixels.data(), pixels.size(), taken);
        EXPECT_FALSE(made);
        EXPECT_EQ(holder->GetStreamingImageAsset().Get(), image->GetStreamingImageAsset().Get());
        EXPECT_EQ(m_trace.Errors(), std::vector<std::string>{
            "StreamingImage: StreamingImage::CreateFromCpuData found an existing entry in the instance database for the provided id." });
    }

    TEST_F(StreamingImageTest, ASecondImageFromMemoryUnderTheSameIdIsReportedUntilTheFirstIsGone)
    {
        const std::vector<uint8_t> pixels(4 * 4 * 4, 9);
        const std::vector<uint8_t> others(4 * 4 * 4, 7);
        const VQ::Uuid id = VQ::Uuid::CreateName("twice");
        const auto create = [&](const std::vector<uint8_t>& data)
        {
            return StreamingImage::CreateFromCpuData(*Pool(), VQ::RHI::ImageDimension::Image2D, VQ::RHI::Size(4, 4, 1),
                VQ::RHI::Format::R8G8B8A8_UNORM, data.data(), data.size(), id);
        };
        const std::vector<std::string> reported{
            "StreamingImage: StreamingImage::CreateFromCpuData found an existing entry in the instance database for the provided id." };
        m_trace.Clear();
        VQ::Data::Instance<StreamingImage> first = create(pixels);
        ASSERT_TRUE(first);
        EXPECT_TRUE(m_trace.Errors().empty()) << "the id was new";
        const StreamingImageAsset* firstAsset = first->GetStreamingImageAsset().Get();

        // The image the first call made is under the id now: every later call is refused and reported, and that
        // image keeps its own asset, not one made of the later pixels.
        for (int call = 2; call <= 3; ++call)
        {
            SCOPED_TRACE(call);
            EXPECT_FALSE(create(others));
            VQ::Data::AssetManager::DispatchEvents();
            EXPECT_EQ(first->GetStreamingImageAsset().Get(), firstAsset);
            EXPECT_EQ(m_trace.Errors(), reported);
            m_trace.Clear();
        }

        // Once no image holds the id, it is free again.
        first = nullptr;
        const VQ::Data::Instance<StreamingImage> fresh = create(others);
        ASSERT_TRUE(fresh);
        EXPECT_TRUE(m_trace.Errors().empty()) << testing::PrintToString(m_trace.Errors());
    }

    TEST_F(StreamingImageTest, ShutdownAfterTheDeviceWasRemovedSaysWhatItLeaves)
    {
        const VQ::Data::Instance<StreamingImage> image = Image("removed");
        const std::string id = image->GetStreamingImageAsset().GetId().ToString().c_str();
        const unsigned chains = image->GetMipChainCount();
        const std::string resident = std::to_string(image->GetRHIImage()->GetResidentMipLevel());
        m_rhi->Device(0).SetDeviceRemoved();
        m_trace.Clear();
        image->Shutdown();
        EXPECT_EQ(m_trace.Warnings(), std::vector<std::string>{ "StreamingImage: Shutdown during GPU device removal: asset=" + id +
            ", residentMip=" + resident + ", mipChainCount=" + std::to_string(chains) });
    }

    TEST_F(StreamingImageTest, RaisingOrLiftingTheBudgetEndsALowMemoryState)
    {
        // Resident memory that a target of zero cannot get below, with nothing to evict.
        DevicePool().SetUsedResidentBytes(4096);
        StreamingImageController& controller = *Pool()->GetController();
        struct Case
        {
            uint64_t from;
            uint64_t to;
            bool stillLow;
        };
        const uint64_t mib = 1024 * 1024;
        const Case cases[] = { { 256 * mib, 512 * mib, false }, { 512 * mib, 256 * mib, true }, { 256 * mib, 0, false }, { 0, 256 * mib, true } };
        for (const Case& c : cases)
        {
            // The budget the back end reports, as after an earlier budget change.
            DevicePool().SetBudgetOfHeaps(c.from);
            ASSERT_EQ(Pool()->GetMemoryBudget(), c.from);
            // Usage above a target of zero cannot be reached by evicting nothing: memory is low from now on.
            controller.ReleaseMemory(0);
            const bool low = controller.IsMemoryLow();
            ASSERT_TRUE(low);
            ASSERT_TRUE(Pool()->SetMemoryBudget(c.to));
            EXPECT_EQ(Pool()->IsMemoryLow(), c.stillLow) << c.from << " -> " << c.to;
            controller.ResetLowMemoryState();
        }
    }

    // A back end out of memory calls for memory inside the upload the controller's frame started: the other images
    // give their chains back, and the uploading one finishes or is cancelled, never left half expanded.
    TEST_F(StreamingImageTest, LowMemoryCalledInsideAnUploadOfTheFrameTrimsTheOthersAndLeavesNoExpansionHalfDone)
    {
        const VQ::Data::Instance<StreamingImage> full = FullDetailImage("full before");
        DevicePool().CompleteExpansions();
        const VQ::Data::Instance<StreamingImage> growing = Image("growing");
        StreamingImageController& controller = *Pool()->GetController();
        int calls = 0;
        bool released = true;
        DevicePool().SetDuringNextExpansion(
            [&]
            {
                ++calls;
                DevicePool().SetUsedResidentBytes(4096);
                released = DevicePool().LowMemory()(1024);
            });
        m_trace.Clear();
        for (int frame = 0; frame < 4; ++frame)
        {
            Pool()->Update();
        }
        EXPECT_EQ(calls, 1);
        EXPECT_FALSE(released);
        EXPECT_TRUE(controller.IsMemoryLow());
        EXPECT_EQ(m_trace.Asserts(), std::vector<std::string>{});
        EXPECT_EQ(full->GetRequestedChain(), 2);
        EXPECT_EQ(controller.GetExpandingImageCount(), 0u);
        EXPECT_FALSE(growing->IsExpanding());
        DevicePool().CompleteExpansions();
        DevicePool().SetUsedResidentBytes(512);
        for (int frame = 0; frame < 12; ++frame)
        {
            Pool()->Update();
            DevicePool().CompleteExpansions();
        }
        EXPECT_FALSE(controller.IsMemoryLow());
        EXPECT_EQ(full->GetUploadedChain(), 0);
        EXPECT_EQ(growing->GetUploadedChain(), 0);
        EXPECT_EQ(controller.GetExpandingImageCount(), 0u);
        EXPECT_EQ(m_trace.Asserts(), std::vector<std::string>{});
    }
} // namespace
