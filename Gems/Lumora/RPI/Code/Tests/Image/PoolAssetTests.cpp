/*
 * Builds pool assets through their creators and checks what End hands back, for good builds and
 * refused ones. A build runs from Begin through the setters to End, and End gives out an asset
 * only when a descriptor was set; the name may be left out or set on either side of the
 * descriptor. The trace gathers errors and asserts over a whole test, so it is cleared wherever
 * later messages must be told from earlier ones. The resource pool also goes through its handler,
 * to show that the descriptor's class survives saving.
 */
#include <Tests/RPI/ProductAssetFixture.h>

#include <Lumora/RPI.Reflect/Asset/AssetHandler.h>

#include <Lumora/RHI.Reflect/PoolDescriptors.h>

namespace RpiTest
{
    using PoolAssetTest = ProductAssetTest;

    TEST_F(PoolAssetTest, AStreamingPoolNeedsADescriptorAndKeepsTheLastOneGiven)
    {
        {
            // A creator and a scope of its own keep the error counted against this build away from
            // the good build below.
            StreamingImagePoolAssetCreator creator;
            creator.Begin(AssetId(VQ::Uuid::CreateName("nameOnly"), 0));
            creator.SetPoolName("pool");
            Asset<StreamingImagePoolAsset> result;
            EXPECT_FALSE(creator.End(result));
            EXPECT_TRUE(SawError("Streaming image pool was not assigned a pool descriptor."));
            // The failed End left its one error on the open build, so the next setter is turned
            // away with that count in the message.
            creator.SetPoolDescriptor(nullptr);
            EXPECT_TRUE(SawError("Cannot continue building StreamingImagePoolAsset because 1 error(s) reported"));
        }
        m_trace.Clear();
        StreamingImagePoolAssetCreator creator;
        creator.Begin(AssetId(VQ::Uuid::CreateName("twice"), 0));
        auto first = std::make_unique<VQ::RHI::StreamingImagePoolDescriptor>();
        first->m_budgetInBytes = 1;
        auto second = std::make_unique<VQ::RHI::StreamingImagePoolDescriptor>();
        second->m_budgetInBytes = 2;
        creator.SetPoolDescriptor(std::move(first));
        // The creator takes ownership of both descriptors and the later one wins: the budget read
        // back is 2, not 1, and replacing the first is not reported as an error.
        creator.SetPoolDescriptor(std::move(second));
        creator.SetPoolName("system");
        Asset<StreamingImagePoolAsset> result;
        ASSERT_TRUE(creator.End(result));
        ASSERT_NE(result->GetPoolDescriptor(), nullptr);
        EXPECT_EQ(result->GetPoolDescriptor()->m_budgetInBytes, 2u);
        EXPECT_EQ(result->GetPoolName(), "system");
        EXPECT_TRUE(m_trace.Errors().empty());
    }

    TEST_F(PoolAssetTest, APoolCreatorRefusesStepsOutsideABuildAndBeginsAnewAfterEachEnd)
    {
        // The budget marks the build: 7 below belongs to the first one and 9 to the one after the
        // failure.
        const auto descriptor = [](VQ::u64 budget)
        {
            auto made = std::make_unique<VQ::RHI::StreamingImagePoolDescriptor>();
            made->m_budgetInBytes = budget;
            return made;
        };
        StreamingImagePoolAssetCreator creator;
        Asset<StreamingImagePoolAsset> result;
        creator.SetPoolName("early");
        EXPECT_FALSE(creator.End(result));
        // One assert comes from SetPoolName and one from End, so the setter is guarded as well as
        // the end of the build.
        EXPECT_EQ(Count("assert", "Begin() was not called"), 2u);
        EXPECT_EQ(result.Get(), nullptr);

        // A second Begin while a build goes on is refused and leaves that build whole.
        m_trace.Clear();
        creator.Begin(AssetId(VQ::Uuid::CreateName("firstBuild"), 0));
        creator.SetPoolDescriptor(descriptor(7));
        creator.Begin(AssetId(VQ::Uuid::CreateName("secondBuild"), 0));
        EXPECT_EQ(Count("assert", "Begin() was already called"), 1u);
        creator.SetPoolName("kept");
        ASSERT_TRUE(creator.End(result));
        EXPECT_EQ(result.GetId(), AssetId(VQ::Uuid::CreateName("firstBuild"), 0));
        EXPECT_EQ(result->GetPoolDescriptor()->m_budgetInBytes, 7u);
        EXPECT_EQ(result->GetPoolName(), "kept");

        // Ended, the creator holds nothing: another End is refused and leaves the result it gave.
        const Asset<StreamingImagePoolAsset> first = result;
        EXPECT_FALSE(creator.End(result));
        EXPECT_EQ(result.GetData(), first.GetData());

        // A failed End (no descriptor) leaves the build open; the next Begin starts afresh once it failed.
        m_trace.Clear();
        creator.Begin(AssetId(VQ::Uuid::CreateName("failedBuild"), 0));
        Asset<StreamingImagePoolAsset> failed;
        EXPECT_FALSE(creator.End(failed));
        EXPECT_EQ(failed.Get(), nullptr);
        creator.Begin(AssetId(VQ::Uuid::CreateName("afterFailure"), 0));
        creator.SetPoolDescriptor(descriptor(9));
        Asset<StreamingImagePoolAsset> after;
        ASSERT_TRUE(creator.End(after));
        EXPECT_EQ(after.GetId(), AssetId(VQ::Uuid::CreateName("afterFailure"), 0));
        EXPECT_EQ(after->GetPoolDescriptor()->m_budgetInBytes, 9u);
        // No name was set in this build. The empty one shows that "kept" did not carry over from
        // the first build.
        EXPECT_EQ(after->GetPoolName(), "");
    }

    TEST_F(PoolAssetTest, AResourcePoolReadsBackItsConcreteDescriptorClass)
    {
        ResourcePoolAssetCreator creator;
        creator.Begin(AssetId(VQ::Uuid::CreateName("images"), 0));
        auto descriptor = std::make_unique<VQ::RHI::ImagePoolDescriptor>();
        descriptor->m_budgetInBytes = 4096;
        creator.SetPoolDescriptor(std::move(descriptor));
        creator.SetPoolName("ImagePool");
        Asset<ResourcePoolAsset> pool;
        ASSERT_TRUE(creator.End(pool));

        AssetHandler<ResourcePoolAsset> handler;
        // Starts without a descriptor, so whatever the checks find afterwards was put there by the
        // load.
        Asset<ResourcePoolAsset> loaded(new ResourcePoolAsset(), VQ::Data::AssetLoadBehavior::Default);
        EXPECT_EQ(loaded->GetPoolDescriptor(), nullptr);
        ASSERT_EQ(Load(handler, *loaded.Get(), Save(handler, *pool.Get())), VQ::Data::AssetHandler::LoadResult::LoadComplete);
        EXPECT_EQ(loaded->GetPoolName(), "ImagePool");
        // The cast succeeds only if loading made an ImagePoolDescriptor again; a more general
        // descriptor with the same budget would not do.
        auto* image = VQ::RttiCast<VQ::RHI::ImagePoolDescriptor>(loaded->GetPoolDescriptor().get());
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->m_budgetInBytes, 4096u);

        m_trace.Clear();
        ResourcePoolAssetCreator empty;
        empty.Begin(AssetId(VQ::Uuid::CreateName("empty"), 0));
        // Holds a good asset before the failing End, so that a handle cleared on failure would be
        // noticed.
        Asset<ResourcePoolAsset> untouched = pool;
        EXPECT_FALSE(empty.End(untouched));
        EXPECT_EQ(untouched.GetData(), pool.GetData());
        // Compares the whole list: the failure must be reported once, with no second error
        // following from it.
        EXPECT_EQ(m_trace.Errors(), std::vector<std::string>{ "ResourcePoolAsset: The asset doesn't have valid pool descriptor" });
    }
} // namespace RpiTest
