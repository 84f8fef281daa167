/*
 * Exercises the image system from start to stop: its asset handlers, pools, system images,
 * registered attachment names, per-frame streaming and console variables. Tests start a system
 * through the fixture's Started, which calls Init, and most then look at it directly or through
 * ImageSystemInterface, where one running system at a time is registered. Device refusals are
 * scripted by the name of a log entry on m_rhi, and the same log is counted to see which device
 * calls were made. Several tests stop and start the same object, so what Init makes and what
 * Shutdown releases have to mirror each other.
 */
#include <Lumora/RPI.Public/Image/AttachmentImageAssetCreator.h>
#include <Lumora/RPI.Public/Image/ImageSystem.h>
#include <Lumora/RPI.Public/Image/StreamingImage.h>

#include <LumoraCore/Instance/InstanceDatabase.h>

#include <Lumora/RHI.Reflect/PoolDescriptors.h>

#include <VqCore/Asset/AssetTypeInfoBus.h>

#include <VqCore/Settings/SettingsRegistryImpl.h>

#include <Tests/Asset/AssetTestFixture.h>
#include <Tests/Console/ConsoleFixture.h>
#include <Tests/Common/RecordingTrace.h>
#include <Tests/RHI/TestDevice.h>
#include <Tests/RHI/TestRhiEnvironment.h>
#include <Tests/Support/LifecycleMatrix.h>

#include <gtest/gtest.h>

#include "../../Source/RPI.Public/Image/ImageSystemStartValues.h"
#include "../../Tests/Image/StreamingImageBuilder.h"
#include "RuntimeImageFixture.h"
#include <Tests/RHI/TestImagePool.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{
    using namespace VQ::RPI;

    // Leaves starting a system to the tests, since some need settings, a console, a scripted
    // failure or another device set in place before Init runs.
    class ImageSystemTest : public RpiTest::RuntimeImageTest
    {
    protected:
        void SetUp() override
        {
            RuntimeImageTest::SetUp();
            ImageSystem::GetAssetHandlers(m_handlers);
            // The system attachment pool's product is a resource pool asset, whose handler the
            // RPI system registers beside the image system's; without it the released product stays.
            m_poolHandler = std::make_unique<AssetHandler<ResourcePoolAsset>>();
            m_poolHandler->Register();
            // Messages from the set-up must not count in tests that compare the whole list of
            // warnings or asserts.
            m_trace.Clear();
        }
        void TearDown() override
        {
            // The system goes before the handlers, because the products it releases still need
            // them. The pointer may be empty here when a test started no system or reset it
            // itself.
            m_system.reset();
            // The manager lets go of the handlers it was given before they are freed here.
            for (auto& handler : m_handlers)
            {
                VQ::Data::AssetManager::Instance().UnregisterHandler(handler.get());
            }
            m_handlers.clear();
            VQ::Data::AssetManager::Instance().UnregisterHandler(m_poolHandler.get());
            m_poolHandler.reset();
            RuntimeImageTest::TearDown();
        }

        // Replaces the fixture's system and starts the new one. An earlier system is destroyed by
        // the assignment, before Init runs, so a second call is not refused as a second running
        // system. The returned reference is good until m_system is reset or replaced.
        ImageSystem& Started(const ImageSystemDescriptor& descriptor = {})
        {
            m_system = std::make_unique<ImageSystem>();
            m_system->Init(descriptor);
            return *m_system;
        }

        //! A streaming pool product of its own, beside the system's.
        static VQ::Data::Asset<StreamingImagePoolAsset> PoolAsset(const char* name)
        {
            StreamingImagePoolAssetCreator creator;
            // The id comes from the name, so each pool made this way within a test needs a name of
            // its own.
            creator.Begin(VQ::Data::AssetId(VQ::Uuid::CreateName(name), 0));
            creator.SetPoolDescriptor(std::make_unique<VQ::RHI::StreamingImagePoolDescriptor>());
            VQ::Data::Asset<StreamingImagePoolAsset> poolAsset;
            EXPECT_TRUE(creator.End(poolAsset));
            return poolAsset;
        }

        // Owns the handlers, while the asset manager knows them by plain pointer. Freeing them
        // without unregistering first would leave the manager with dangling pointers.
        VQStd::vector<std::unique_ptr<VQ::Data::AssetHandler>> m_handlers;
        std::unique_ptr<AssetHandler<ResourcePoolAsset>> m_poolHandler;
        std::unique_ptr<ImageSystem> m_system;
    };

    TEST_F(ImageSystemTest, TheImageHandlersAreFiveInTheImageGroup)
    {
        // An assertion and not an expectation: the loop below indexes the extensions by handler
        // position. The order of the handlers is part of what is checked.
        ASSERT_EQ(m_handlers.size(), 5u);
        const std::vector<std::string> extensions = { "image", "attimage", "imagemipchain", "streamingimage", "streamingimagepool" };
        for (std::size_t i = 0; i < m_handlers.size(); ++i)
        {
            VQ::Data::AssetTypeList types;
            m_handlers[i]->GetHandledAssetTypes(types);
            ASSERT_EQ(types.size(), 1u);
            // Stays null when nothing answers on the bus for this type, and the comparison then
            // fails.
            const char* group = nullptr;
            VQ::AssetTypeInfoBus::EventResult(group, types[0], &VQ::AssetTypeInfo::GetGroup);
            EXPECT_STREQ(group, "Image");
            VQStd::vector<VQStd::string> found;
            VQ::AssetTypeInfoBus::Event(types[0], &VQ::AssetTypeInfo::GetAssetTypeExtensions, found);
            ASSERT_EQ(found.size(), 1u);
            EXPECT_EQ(found[0], extensions[i].c_str());
        }
    }

    TEST_F(ImageSystemTest, InitMakesTheSystemPoolsAndImagesAndRegistersTheSystemUntilShutdown)
    {
        EXPECT_EQ(ImageSystemInterface::Get(), nullptr);
        ImageSystem& system = Started();
        EXPECT_EQ(ImageSystemInterface::Get(), &system);
        ASSERT_TRUE(system.GetSystemStreamingPool());
        // The addresses are compared, so both getters have to return a reference to the same
        // member and not to a copy.
        EXPECT_EQ(&system.GetStreamingPool(), &system.GetSystemStreamingPool());
        EXPECT_EQ(system.GetSystemStreamingPool()->GetMemoryBudget(), 0u);
        EXPECT_EQ(system.GetActiveStreamingPoolCount(), 1u);
        ASSERT_TRUE(system.GetSystemAttachmentPool());
        const auto& poolDescriptor = system.GetSystemAttachmentPool()->GetRHIPool()->GetDescriptor();
        // This is 512 MiB, 512 times 1048576 bytes.
        EXPECT_EQ(poolDescriptor.m_budgetInBytes, 536870912u);
        EXPECT_EQ(static_cast<uint32_t>(poolDescriptor.m_bindFlags), 127u);
        // The id is derived from a fixed name and is therefore the same at each start, unlike
        // those of the system images, which are new after a restart.
        EXPECT_EQ(system.GetSystemAttachmentPool()->GetAssetId(), VQ::Data::AssetId(VQ::Uuid::CreateName("ImageSystem::AttachmentImagePool"), 0));

        struct Case
        {
            SystemImage image;
            std::vector<uint8_t> pixel;
        };
        const Case cases[] = { { SystemImage::White, { 255, 255, 255, 255 } }, { SystemImage::Black, { 0, 0, 0, 255 } },
            { SystemImage::Grey, { 127, 127, 127, 255 } }, { SystemImage::Magenta, { 255, 0, 255, 255 } } };
        for (const Case& c : cases)
        {
            // The cast gives null when the system image is not a streaming image. The plain
            // pointer is good because the system itself holds the image.
            const auto* image = VQ::RttiCast<const StreamingImage>(system.GetSystemImage(c.image).get());
            ASSERT_NE(image, nullptr);
            EXPECT_EQ(image->GetDescriptor().m_format, VQ::RHI::Format::R8G8B8A8_UNORM_SRGB);
            EXPECT_EQ(image->GetDescriptor().m_size.m_width, 1u);
            // A single pixel of four bytes, one per channel, so the whole sub-image is compared
            // with the expected colour.
            const auto bytes = image->GetStreamingImageAsset()->GetTailMipChain().GetSubImageData(0);
            EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.end()), c.pixel);
        }

        // Copied before Shutdown, since the image and its product may be gone afterwards.
        const auto greyId = VQ::RttiCast<const StreamingImage>(system.GetSystemImage(SystemImage::Grey).get())->GetStreamingImageAsset().GetId();
        system.Shutdown();
        EXPECT_EQ(ImageSystemInterface::Get(), nullptr);
        EXPECT_FALSE(system.GetSystemStreamingPool());
        // Stopping a system that is already stopped has to be harmless.
        system.Shutdown();
        // Everything made by Init went with Shutdown, so the system can start again, with new system images.
        system.Init({});
        EXPECT_EQ(ImageSystemInterface::Get(), &system);
        EXPECT_EQ(system.GetActiveStreamingPoolCount(), 1u);
        const auto* grey = VQ::RttiCast<const StreamingImage>(system.GetSystemImage(SystemImage::Grey).get());
        ASSERT_NE(grey, nullptr);
        EXPECT_NE(grey->GetStreamingImageAsset().GetId(), greyId);
    }

    TEST_F(ImageSystemTest, ASecondSystemIsRefusedWholeAndItsShutdownLeavesTheRunningOnesDatabases)
    {
        ImageSystem& running = Started();
        // Kept to show at the end that the running system still has the same image, and did not
        // quietly make a new one.
        const VQ::Data::Instance<Image> grey = running.GetSystemImage(SystemImage::Grey);
        {
            // The inner scope makes the second system's destructor run as well as its Shutdown
            // before the running system is looked at again.
            ImageSystem second;
            second.Init({});
            EXPECT_EQ(ImageSystemInterface::Get(), &running);
            EXPECT_FALSE(second.GetSystemStreamingPool()) << "a refused system took the running one's pool as its own";
            second.Shutdown();
        }
        EXPECT_EQ(ImageSystemInterface::Get(), &running);
        EXPECT_TRUE(VQ::Data::InstanceDatabase<StreamingImage>::IsReady()) << "the second system destroyed the running one's databases";
        EXPECT_TRUE(VQ::Data::InstanceDatabase<AttachmentImagePool>::IsReady());
        EXPECT_EQ(running.GetSystemImage(SystemImage::Grey), grey);
        // Still one pool: the refused system added none and removed none.
        EXPECT_EQ(running.GetActiveStreamingPoolCount(), 1u);
    }

    // A system whose start could not make its attachment pool (the device refused it) is started all the same; the
    // next Init makes what is missing, rather than leaving the system without a pool until it is stopped.
    TEST_F(ImageSystemTest, AnInitAfterOneWhosePoolWasRefusedMakesThePool)
    {
        // The failure has to be set before Init, which makes the pool. It is lifted right after,
        // so that the next Init can succeed.
        m_rhi->Log().FailOn("ImagePool0.InitInternal", VQ::RHI::ResultCode::OutOfMemory);
        ImageSystem& system = Started();
        m_rhi->Log().StopFailing("ImagePool0.InitInternal");
        // The refusal costs the attachment pool alone; the streaming pool and the system images of
        // the same start are there.
        ASSERT_FALSE(system.GetSystemAttachmentPool());
        ASSERT_TRUE(system.GetSystemStreamingPool());
        const VQ::Data::Instance<Image> grey = system.GetSystemImage(SystemImage::Grey);
        ASSERT_TRUE(grey);

        system.Init({});
        EXPECT_TRUE(system.GetSystemAttachmentPool()) << "the start after the refused pool left the system without one";
        EXPECT_EQ(system.GetSystemImage(SystemImage::Grey), grey) << "what the first start made is kept";
        EXPECT_EQ(system.GetActiveStreamingPoolCount(), 1u);
        EXPECT_EQ(ImageSystemInterface::Get(), &system);
        // With the log emptied, the count below covers the third Init alone. A count of 0 shows
        // that a complete system does not touch the device pool again.
        m_rhi->Log().Clear();
        system.Init({});
        EXPECT_EQ(m_rhi->Log().Count("ImagePool0.InitInternal"), 0) << "a start with nothing missing makes the pool again";
    }

    // The same for the system images: those the device refused at the first start are made by the next one, and those
    // it made are kept.
    TEST_F(ImageSystemTest, AnInitAfterOneWhoseSystemImagesWereRefusedMakesThem)
    {
        // Here the streaming pool is made but refuses to initialise an image, so the system comes
        // up with its pool and without the grey image.
        m_rhi->Log().FailOn("StreamingPool0.InitImageInternal 1", VQ::RHI::ResultCode::OutOfMemory);
        ImageSystem& system = Started();
        m_rhi->Log().StopFailing("StreamingPool0.InitImageInternal 1");
        ASSERT_TRUE(system.GetSystemStreamingPool());
        ASSERT_FALSE(system.GetSystemImage(SystemImage::Grey));

        system.Init({});
        for (const SystemImage image : { SystemImage::White, SystemImage::Black, SystemImage::Grey, SystemImage::Magenta })
        {
            EXPECT_TRUE(system.GetSystemImage(image)) << static_cast<int>(image) << " stays missing for as long as the system runs";
        }
        const VQ::Data::Instance<Image> grey = system.GetSystemImage(SystemImage::Grey);
        // Nothing is left to make in this third start, so the image from the second has to come
        // back as the same instance.
        system.Init({});
        EXPECT_EQ(system.GetSystemImage(SystemImage::Grey), grey) << "what a start made is kept";
    }

    // Asked for before the pool exists, a system attachment image is not remembered as missing: once the next Init
    // has made the pool, the format gets its image.
    TEST_F(ImageSystemTest, ASystemAttachmentImageAskedForWithoutAPoolIsMadeOnceThePoolIs)
    {
        m_rhi->Log().FailOn("ImagePool0.InitInternal", VQ::RHI::ResultCode::OutOfMemory);
        ImageSystem& system = Started();
        m_rhi->Log().StopFailing("ImagePool0.InitInternal");
        ASSERT_FALSE(system.GetSystemAttachmentPool());
        // Asking too early gives an empty result. If that result were cached under the format, the
        // request after the next Init would return it again.
        EXPECT_FALSE(system.GetSystemAttachmentImage(VQ::RHI::Format::R16G16B16A16_FLOAT));

        system.Init({});
        ASSERT_TRUE(system.GetSystemAttachmentPool());
        const VQ::Data::Instance<AttachmentImage> image = system.GetSystemAttachmentImage(VQ::RHI::Format::R16G16B16A16_FLOAT);
        ASSERT_TRUE(image) << "the format stays without its image for as long as the system runs";
        EXPECT_EQ(image->GetDescriptor().m_format, VQ::RHI::Format::R16G16B16A16_FLOAT);
        // Once made, the image is cached: the second request gives the same instance.
        EXPECT_EQ(system.GetSystemAttachmentImage(VQ::RHI::Format::R16G16B16A16_FLOAT), image);
    }

    // Hands the system's start, stop and state to the shared lifecycle matrix, which drives them.
    // A start counts as successful when the interface points to this very system.
    TEST_F(ImageSystemTest, LifecycleMatrixOfTheSystem)
    {
        VqTest::LifecycleCalls<ImageSystem> calls;
        calls.make = [] { return std::make_unique<ImageSystem>(); };
        calls.start = [](ImageSystem& system)
        {
            system.Init({});
            return ImageSystemInterface::Get() == &system;
        };
        calls.stop = [](ImageSystem& system) { system.Shutdown(); };
        calls.state = [](ImageSystem& system)
        {
            // Folds registration, databases, pool count and system pool into one text, so that a
            // difference in one of them shows in the result.
            return std::string(ImageSystemInterface::Get() == &system ? "registered" : "not registered") + ", databases " +
                (VQ::Data::InstanceDatabase<StreamingImage>::IsReady() ? "ready" : "gone") + ", " +
                std::to_string(system.GetActiveStreamingPoolCount()) + " streaming pools, system pool " +
                (system.GetSystemStreamingPool() ? "made" : "none");
        };
        // Started while another system runs: refused, and the other one's databases stay.
        calls.failingStart = [](ImageSystem& system)
        {
            // A local system holds the interface first, so the Init of the system under test meets
            // a running one.
            ImageSystem running;
            running.Init({});
            system.Init({});
            // Read before Shutdown, which would withdraw a wrongly made registration and hide it.
            const bool registered = ImageSystemInterface::Get() == &system;
            system.Shutdown();
            // Read after the refused system's Shutdown but before the running one's, because the
            // running one takes the databases with it when it stops.
            const bool databasesKept = VQ::Data::InstanceDatabase<StreamingImage>::IsReady();
            running.Shutdown();
            // False is the expected answer. True means that the second start was accepted or that
            // its Shutdown destroyed the other system's databases.
            return registered || !databasesKept;
        };
        VqTest::RunLifecycleMatrix(calls);
        // After the matrix no system may be left registered.
        EXPECT_EQ(ImageSystemInterface::Get(), nullptr);
    }

    TEST_F(ImageSystemTest, TheSystemAttachmentPoolTakesShadingRateImagesOnlyWhenTheFirstDeviceHasThem)
    {
        // The second device's features do not count: the pool is made for the first.
        m_rhi.reset();
        // The old environment is reset first, since assigning directly would construct the new one
        // while the old one still exists. The argument gives it two devices, with indices 0 and 1.
        m_rhi = std::make_unique<VqTest::Rhi::TestRhiEnvironment>(2);
        VQ::RHI::DeviceFeatures shadingRate;
        shadingRate.m_shadingRateImages = true;
        static_cast<VqTest::Rhi::TestDevice&>(m_rhi->Device(1)).SetFeatures(shadingRate);
        // Starts a system, reads the flags and destroys the system again. The flags are fixed when
        // the pool is made, so a change of device features shows only in a new start.
        const auto bindFlags = [this]()
        {
            ImageSystem& system = Started();
            const auto flags = static_cast<uint32_t>(system.GetSystemAttachmentPool()->GetRHIPool()->GetDescriptor().m_bindFlags);
            m_system.reset();
            return flags;
        };
        // The second device alone has the feature here, and the flags are the same as in an
        // ordinary start.
        EXPECT_EQ(bindFlags(), 127u);
        static_cast<VqTest::Rhi::TestDevice&>(m_rhi->Device(0)).SetFeatures(shadingRate);
        // With the feature on the first device one more bit is set: 127 + 128 = 255.
        EXPECT_EQ(bindFlags(), 255u);
    }

    TEST_F(ImageSystemTest, SystemAttachmentImagesAreMadeOncePerFormatWithBindFlagsForTheFormat)
    {
        ImageSystem& system = Started();
        struct Case
        {
            VQ::RHI::Format format;
            uint32_t bindFlags;
        };
        // The flags follow from the format. D16 gives 9, which is 8 + 1; the format with stencil
        // adds 16 to that and gives 25; the colour format gives 7, which is 4 + 2 + 1.
        const Case cases[] = { { VQ::RHI::Format::D24_UNORM_S8_UINT, 25 }, { VQ::RHI::Format::D16_UNORM, 9 },
            { VQ::RHI::Format::R16G16B16A16_FLOAT, 7 } };
        for (const Case& c : cases)
        {
            const VQ::Data::Instance<AttachmentImage> image = system.GetSystemAttachmentImage(c.format);
            ASSERT_TRUE(image);
            EXPECT_EQ(static_cast<uint32_t>(image->GetDescriptor().m_bindFlags), c.bindFlags);
            EXPECT_EQ(image->GetDescriptor().m_format, c.format);
            // A second request for the format returns the cached image.
            EXPECT_EQ(system.GetSystemAttachmentImage(c.format), image);
        }
    }

    TEST_F(ImageSystemTest, AnAttachmentIdIsRegisteredOnceAndOnlyItsOwnerRemovesIt)
    {
        ImageSystem& system = Started();
        // Two products under different ids that claim the same unique name.
        const auto made = [](const char* id)
        {
            AttachmentImageAssetCreator creator;
            creator.Begin(VQ::Data::AssetId(VQ::Uuid::CreateName(id), 0));
            creator.SetImageDescriptor(VQ::RHI::ImageDescriptor::Create2D(VQ::RHI::ImageBindFlags::Color, 2, 2, VQ::RHI::Format::R8G8B8A8_UNORM));
            creator.SetName(VQ::Name("Shared"), true);
            VQ::Data::Asset<AttachmentImageAsset> asset;
            EXPECT_TRUE(creator.End(asset));
            return AttachmentImage::FindOrCreate(asset);
        };
        const VQ::Data::Instance<AttachmentImage> first = made("first");
        VQ::Data::Instance<AttachmentImage> second = made("second");
        ASSERT_TRUE(first && second);
        EXPECT_NE(first, second);
        // The clash is reported by one assert, but the second image is still created and usable.
        // The entry stays with the image that came first.
        EXPECT_EQ(m_trace.Asserts(), std::vector<std::string>{ "AttachmangeImage with name 'Shared' was already registered" });
        EXPECT_EQ(system.FindRegisteredAttachmentImage(VQ::Name("Shared")), first);

        // The second image never held the name, so its end leaves the first one's entry.
        second = nullptr;
        EXPECT_EQ(AttachmentImage::FindByUniqueName(VQ::Name("Shared")), first);
        // Removal goes by the image and not by the name. The first image is still alive here, so
        // the entry goes because of this call and not because the image ended.
        system.UnregisterAttachmentImage(first.get());
        EXPECT_FALSE(system.FindRegisteredAttachmentImage(VQ::Name("Shared")));
        // A null image is refused with false.
        EXPECT_FALSE(system.RegisterAttachmentImage(nullptr));
    }

    // An image that outlives the system's stop finds no system to withdraw its name from when it goes: the next run
    // must not still hold the name, pointing at the freed image.
    TEST_F(ImageSystemTest, ARestartedSystemHoldsNoNameOfAnImageThatWentWhileItWasStopped)
    {
        ImageSystem& system = Started();
        const auto made = [](const char* id)
        {
            AttachmentImageAssetCreator creator;
            creator.Begin(VQ::Data::AssetId(VQ::Uuid::CreateName(id), 0));
            creator.SetImageDescriptor(VQ::RHI::ImageDescriptor::Create2D(VQ::RHI::ImageBindFlags::Color, 2, 2, VQ::RHI::Format::R8G8B8A8_UNORM));
            creator.SetName(VQ::Name("Kept"), true);
            VQ::Data::Asset<AttachmentImageAsset> asset;
            EXPECT_TRUE(creator.End(asset));
            return AttachmentImage::FindOrCreate(asset);
        };
        // Not const, because the test has to drop it between the stop and the restart.
        VQ::Data::Instance<AttachmentImage> old = made("old");
        ASSERT_TRUE(old);
        // The order is the point of the test: the system stops first and the image goes after it,
        // when no system is registered. Swapped, the image would withdraw its own name in the
        // ordinary way.
        system.Shutdown();
        old = nullptr;
        system.Init({});
        // From here on an assert can only come from the new image or its product, and it would
        // mean that the old name was still held.
        m_trace.Clear();

        const VQ::Data::Instance<AttachmentImage> current = made("current");
        ASSERT_TRUE(current);
        ASSERT_TRUE(m_trace.Asserts().empty()) << ::testing::PrintToString(m_trace.Asserts());
        EXPECT_EQ(system.FindRegisteredAttachmentImage(VQ::Name("Kept")), current);
    }

    TEST_F(ImageSystemTest, EachUpdateStreamsTheImagesOfEveryLivePool)
    {
        // Set before the start, so that it already applies to the images the system makes in Init.
        m_rhi->Factory().SetImagesStreamable(true);
        ImageSystem& system = Started();
        const VQ::Data::Asset<StreamingImagePoolAsset> poolAsset = PoolAsset("second pool");
        ASSERT_TRUE(poolAsset);
        {
            // The scope ends the life of this pool. The count is 2 inside it and falls back to 1
            // after it, without an explicit call to remove the pool.
            const VQ::Data::Instance<StreamingImagePool> pool = StreamingImagePool::FindOrCreate(poolAsset);
            ASSERT_TRUE(pool);
            EXPECT_EQ(system.GetActiveStreamingPoolCount(), 2u);
            // The pool's controller counts updates, so one Update of the system has to raise this
            // value by exactly one.
            const uint64_t before = pool->GetController()->GetTimestamp();
            system.Update();
            EXPECT_EQ(pool->GetController()->GetTimestamp(), before + 1);
        }
        EXPECT_EQ(system.GetActiveStreamingPoolCount(), 1u);
    }
    // A pool of its own is held by its images only. The last of them, let go by its owner and held by its upload in
    // flight, goes during the pool's own update when that upload finishes: the pool went with it, inside the update
    // the system ran under the lock its removal takes.
    TEST_F(ImageSystemTest, APoolWhoseLastImageGoesDuringItsUpdateGoesAfterTheUpdate)
    {
        m_rhi->Factory().SetImagesStreamable(true);
        ImageSystem& system = Started();
        const VQ::Data::Asset<StreamingImagePoolAsset> poolAsset = PoolAsset("image's own pool");
        ASSERT_TRUE(poolAsset);
        std::vector<VQ::Data::Asset<ImageMipChainAsset>> chains;
        // The pool's id goes in as the last argument, which places the image in its own pool
        // instead of the system's.
        VQ::Data::Instance<StreamingImage> image =
            StreamingImage::FindOrCreate(RpiTest::BuildStreamingImage("in its own pool", chains, {}, 1, 0, poolAsset.GetId()));
        ASSERT_TRUE(image);
        ASSERT_NE(image->GetPool(), system.GetSystemStreamingPool());
        ASSERT_EQ(system.GetActiveStreamingPoolCount(), 2u);
        // The device pool belongs to the test environment, and the cast gives access to its
        // controls for finishing uploads at a chosen moment.
        auto& devicePool =
            static_cast<VqTest::Rhi::TestDeviceStreamingImagePool&>(*image->GetPool()->GetRHIPool()->GetDeviceStreamingImagePool(0));
        // Holds the device pool beyond the life of the image and its pool. The reference above and
        // the callback below use it during and after their end, and would dangle without this.
        VQ::RHI::Ptr<VQ::RHI::DeviceStreamingImagePool> keepDevicePool(&devicePool);
        // Runs updates until chain 1 is uploaded. The limit of four turns an upload that never
        // finishes into a failed assertion below instead of an endless loop.
        for (int frame = 0; frame < 4 && image->GetUploadedChain() != 1; ++frame)
        {
            system.Update();
        }
        ASSERT_EQ(image->GetUploadedChain(), 1);
        // The test's own reference has to go before the next Update, or the image would outlive it
        // and the pool would not end there.
        image = nullptr;
        // Runs inside the next expansion, and thus inside the system's Update. It finishes the
        // uploads there, so the last hold on the image falls while the pool is being updated.
        devicePool.SetDuringNextExpansion(
            [&devicePool]
            {
                devicePool.SetCompletesWhileExpanding(true);
                devicePool.CompleteExpansions();
            });
        system.Update();
        // The image's own pool is gone and the system's remains.
        EXPECT_EQ(system.GetActiveStreamingPoolCount(), 1u);
        // One more update, to show that the list of pools can still be walked after the removal.
        system.Update();
    }

    TEST_F(ImageSystemTest, TheStreamingPoolVariablesWaitInTheSettingsUntilThereIsASystemPool)
    {
        VQ::SettingsRegistryImpl settings;
        // The registry is in place before the console and its commands, since the variables write
        // to it.
        ASSERT_TRUE(VQ::Interface<VQ::SettingsRegistryInterface>::Register(&settings).IsSuccess());
        std::unique_ptr<VQ::Console> console = VqTests::CreateRegisteredConsole();
        const char* sizeKey = "/ZENO/Lumora/RPI/Initialization/ImageSystemDescriptor/SystemStreamingImagePoolSize";
        const char* biasKey = "/ZENO/Lumora/RPI/Initialization/ImageSystemDescriptor/SystemStreamingImagePoolMipBias";

        // The key holds bytes, as the descriptor read from it does; the variable counts megabytes.
        console->PerformCommand("r_streamingImagePoolBudgetMb 64");
        VQ::u64 size = 0;
        EXPECT_TRUE(settings.Get(size, sizeKey));
        // 64 megabytes are stored as 67108864 bytes. No system runs yet, so the settings are the
        // only place the value can go.
        EXPECT_EQ(size, 64u << 20);

        // Init hands the descriptor's values to the variables before the system is registered.
        ImageSystemDescriptor descriptor;
        descriptor.m_systemStreamingImagePoolMipBias = -2;
        ImageSystem& system = Started(descriptor);
        VQ::s64 bias = 0;
        EXPECT_TRUE(settings.Get(size, sizeKey));
        EXPECT_TRUE(settings.Get(bias, biasKey));
        // The descriptor's size was left at its default, and its 0 has replaced the 64 megabytes
        // set by the command.
        EXPECT_EQ(size, 0u);
        EXPECT_EQ(bias, -2);
        EXPECT_EQ(system.GetSystemStreamingPool()->GetMipBias(), -2);

        // Now they reach the system pool.
        console->PerformCommand("r_streamingImagePoolBudgetMb 128");
        // 128 times 1048576 is 134217728, so the device pool is given bytes although the command
        // counts megabytes.
        EXPECT_EQ(m_rhi->Log().Count("StreamingPool0.SetMemoryBudgetInternal 134217728"), 1);
        // A budget whose bytes do not fit 64 bits is refused, not wrapped (2^44 MiB would become 0 bytes).
        m_trace.Clear();
        // Shifted left by 20 bits, 2^44 becomes 2^64, one more than 64 bits can hold. A call with
        // 0 in the log would show the wrapped value.
        console->PerformCommand("r_streamingImagePoolBudgetMb 17592186044416");
        EXPECT_EQ(m_rhi->Log().Count("StreamingPool0.SetMemoryBudgetInternal 0"), 0);
        EXPECT_EQ(m_trace.Warnings(),
            std::vector<std::string>{ "StreamingImagePool: Can't update StreamingImagePool's memory budget to 17592186044416M" });
        console->PerformCommand("r_streamingImageMipBias 1");
        EXPECT_EQ(system.GetSystemStreamingPool()->GetMipBias(), 1);
        EXPECT_TRUE(settings.Get(bias, biasKey));
        // With a system pool present the command changes the pool and leaves the setting alone, so
        // the key keeps the -2 from Init.
        EXPECT_EQ(bias, -2);

        // The registry is a local of this test, while the fixture would stop the system only after
        // the test returns. So the system goes here, then the console, then the registration.
        m_system.reset();
        VqTests::DestroyRegisteredConsole(console);
        EXPECT_TRUE(VQ::Interface<VQ::SettingsRegistryInterface>::Unregister(&settings).IsSuccess());
    }

    TEST_F(ImageSystemTest, TheDescriptorsPoolBudgetInBytesReachesTheVariableInMegabytes)
    {
        struct Case
        {
            uint64_t m_bytes;
            uint64_t m_megabytes;
        };
        // In bytes and megabytes: 268435456 gives 256, and 3145729, one byte over three megabytes,
        // is rounded up to 4. Rounding down would turn a budget smaller than one megabyte into 0.
        const Case cases[] = {
            { 256u << 20, 256 },
            { (3u << 20) + 1, 4 }, // a part of a megabyte counts as a whole one, never as no budget
            { 0, 0 },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_bytes);
            // A registry and a console of its own for each case, so that no value carries over
            // from the one before.
            VQ::SettingsRegistryImpl settings;
            ASSERT_TRUE(VQ::Interface<VQ::SettingsRegistryInterface>::Register(&settings).IsSuccess());
            std::unique_ptr<VQ::Console> console = VqTests::CreateRegisteredConsole();
            ImageSystemDescriptor descriptor;
            descriptor.m_systemStreamingImagePoolSize = c.m_bytes;
            Started(descriptor);
            // Starts from a value that no case expects, so a read that leaves it untouched cannot
            // pass, not even in the case of 0.
            uint64_t megabytes = ~uint64_t(0);
            EXPECT_EQ(console->GetValueAs("r_streamingImagePoolBudgetMb", megabytes), VQ::GetValueResult::Success);
            EXPECT_EQ(megabytes, c.m_megabytes);
            VQ::u64 stored = 0;
            EXPECT_TRUE(settings.Get(stored, "/ZENO/Lumora/RPI/Initialization/ImageSystemDescriptor/SystemStreamingImagePoolSize"));
            // The rounded budget is what gets stored: the second case leaves 4194304 bytes under
            // the key and not the 3145729 of the descriptor.
            EXPECT_EQ(stored, c.m_megabytes << 20) << "the key keeps bytes";

            // Taken down in each round, users before what they use, because the next round
            // registers its own registry and console.
            m_system.reset();
            VqTests::DestroyRegisteredConsole(console);
            EXPECT_TRUE(VQ::Interface<VQ::SettingsRegistryInterface>::Unregister(&settings).IsSuccess());
        }
    }

    // The settings come from files that users edit: a value the variable cannot hold starts it from 0, as a missing
    // one does, and says so; it is never cut to the variable's width.
    TEST_F(ImageSystemTest, TheStreamingPoolVariablesStartOnlyFromSettingsTheyCanHold)
    {
        const std::string sizeKey = "/ZENO/Lumora/RPI/Initialization/ImageSystemDescriptor/SystemStreamingImagePoolSize";
        const std::string biasKey = "/ZENO/Lumora/RPI/Initialization/ImageSystemDescriptor/SystemStreamingImagePoolMipBias";
        // The shared endings of the two warnings. The complete text is compared below, so the key,
        // the value shown and the starting value all have to match.
        const std::string sizeRefused = ", which is not a size in bytes; r_streamingImagePoolBudgetMb starts from 0.";
        const std::string biasRefused = ", which is not a mip bias from -32768 to 32767; r_streamingImageMipBias starts from 0.";
        struct Case
        {
            const char* m_settings; //!< members of the image system descriptor's settings object
            int64_t m_budgetMb;
            int64_t m_mipBias;
            std::vector<std::string> m_warnings;
        };
        // A long text is shown cut short.
        const std::string longText = "\"" + std::string(70, 'x') + "\"";
        // A named string, because the case below stores only a pointer into it; a temporary would
        // be gone by the time the loop reads it. Its 70 characters are shown as the first 64
        // followed by three dots.
        const std::string longSetting = "\"SystemStreamingImagePoolMipBias\": " + longText;
        // The bias has to fit 16 signed bits, so 32767 and -32768 pass while 40000 and -32769 do
        // not; cut to 16 bits, 40000 would become -25536. The largest unsigned 64-bit number must
        // not slip through as -1 either. Fractions, texts, booleans and arrays are refused even
        // where they look like a number, as "-2" does. A size of 268435456 bytes gives 256
        // megabytes.
        const Case cases[] = {
            { nullptr, 0, 0, {} }, // no such keys
            { R"("SystemStreamingImagePoolSize": 268435456, "SystemStreamingImagePoolMipBias": -2)", 256, -2, {} },
            { R"("SystemStreamingImagePoolMipBias": 32767)", 0, 32767, {} },
            { R"("SystemStreamingImagePoolMipBias": -32768)", 0, -32768, {} },
            { R"("SystemStreamingImagePoolMipBias": 40000)", 0, 0, { "ImageSystem: The setting " + biasKey + " holds 40000" + biasRefused } },
            { R"("SystemStreamingImagePoolMipBias": -32769)", 0, 0, { "ImageSystem: The setting " + biasKey + " holds -32769" + biasRefused } },
            { R"("SystemStreamingImagePoolMipBias": 18446744073709551615)", 0, 0,
                { "ImageSystem: The setting " + biasKey + " holds 18446744073709551615" + biasRefused } },
            { R"("SystemStreamingImagePoolMipBias": 1.5)", 0, 0, { "ImageSystem: The setting " + biasKey + " holds 1.5" + biasRefused } },
            { R"("SystemStreamingImagePoolMipBias": "-2")", 0, 0, { "ImageSystem: The setting " + biasKey + " holds \"-2\"" + biasRefused } },
            { longSetting.c_str(), 0, 0,
                { "ImageSystem: The setting " + biasKey + " holds \"" + std::string(64, 'x') + "...\"" + biasRefused } },
            { R"("SystemStreamingImagePoolSize": -1)", 0, 0, { "ImageSystem: The setting " + sizeKey + " holds -1" + sizeRefused } },
            { R"("SystemStreamingImagePoolSize": true, "SystemStreamingImagePoolMipBias": [1])", 0, 0,
                { "ImageSystem: The setting " + sizeKey + " holds true" + sizeRefused,
                    "ImageSystem: The setting " + biasKey + " holds an array" + biasRefused } },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_settings ? c.m_settings : "no such keys");
            VQ::SettingsRegistryImpl settings;
            if (c.m_settings)
            {
                // Wraps the members of the case in the nested objects that the two keys name, so
                // that each value lands under its full path.
                const std::string file =
                    std::string(R"({"ZENO": {"Lumora": {"RPI": {"Initialization": {"ImageSystemDescriptor": {)") + c.m_settings + "}}}}}}";
                ASSERT_TRUE(settings.MergeSettings(file, VQ::SettingsRegistryInterface::Format::JsonMergePatch));
            }
            // Cleared after the merge, so that only the two reads below are judged.
            m_trace.Clear();
            // The size is read before the bias, and the last case lists its two warnings in that
            // order.
            EXPECT_EQ(static_cast<int64_t>(ImageSystemStart::PoolBudgetMb(&settings)), c.m_budgetMb);
            EXPECT_EQ(ImageSystemStart::MipBias(&settings), c.m_mipBias);
            EXPECT_EQ(m_trace.Warnings(), c.m_warnings);
        }
        // A null registry is allowed and gives the same zeros as absent keys.
        EXPECT_EQ(ImageSystemStart::PoolBudgetMb(nullptr), 0u);
        EXPECT_EQ(ImageSystemStart::MipBias(nullptr), 0);
    }

    // Images and pools their users keep past a stop outlive the databases that made them: a restart makes its own,
    // and the old ones go later without reaching the new system. Render threads ask for system attachment images at
    // once: each format is made once.
    TEST_F(ImageSystemTest, ImagesHeldPastAStopGoAfterTheRestartAndThreadsAskingForAFormatShareOneImage)
    {
        m_rhi->Factory().SetImagesStreamable(true);
        ImageSystem& system = Started();
        // These two references carry an image and a pool of the first run past its end.
        VQ::Data::Instance<Image> grey = system.GetSystemImage(SystemImage::Grey);
        VQ::Data::Instance<StreamingImagePool> pool = system.GetSystemStreamingPool();
        ASSERT_TRUE(grey);
        system.Shutdown();
        system.Init({});
        EXPECT_EQ(system.GetActiveStreamingPoolCount(), 1u);
        // The old pool is still held, so its address cannot have been reused, and comparing the
        // pointers proves that the new one is another pool.
        EXPECT_NE(system.GetSystemStreamingPool(), pool);
        // Updates while the old pool still exists, and again after it has gone. Neither its
        // presence nor its end may change the new system's count of 1.
        system.Update();
        grey = nullptr;
        pool = nullptr;
        system.Update();
        EXPECT_EQ(system.GetActiveStreamingPoolCount(), 1u);

        // Sized before the threads start: each thread writes its own slot and the vector never
        // grows, so the slots need no lock. Plain pointers do for the comparison because the
        // system keeps the image.
        std::vector<const AttachmentImage*> seen(4, nullptr);
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t)
        {
            // The index is captured by value, since the loop changes t while the threads run.
            threads.emplace_back([&, t] { seen[t] = system.GetSystemAttachmentImage(VQ::RHI::Format::D16_UNORM).get(); });
        }
        for (std::thread& thread : threads)
        {
            // The slots are read only after every thread has been joined.
            thread.join();
        }
        ASSERT_NE(seen[0], nullptr);
        for (const AttachmentImage* image : seen)
        {
            EXPECT_EQ(image, seen[0]);
        }
        system.Shutdown();
        // Updating a stopped system and asking it for an image are both allowed: the first raises
        // no assert and the second gives an empty result.
        system.Update();
        EXPECT_FALSE(system.GetSystemAttachmentImage(VQ::RHI::Format::D16_UNORM));
        EXPECT_EQ(m_trace.Asserts(), std::vector<std::string>{});
    }
} // namespace
