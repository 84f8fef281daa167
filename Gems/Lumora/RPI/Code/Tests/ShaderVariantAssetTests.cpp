/*
 * Builds shader variant assets with the creator and checks their ids, stage functions and stored
 * form. A build runs through Begin, any number of SetShaderFunction calls and End, and it is End
 * that judges the combination of stages and either hands out the asset or leaves the handle empty.
 * Product sub ids are tested separately as plain bit packing. The fixture registers a variant
 * handler with the asset manager, and the last test calls that handler directly to load a saved
 * variant.
 */
#include <Tests/RPI/ShaderProductTestFixture.h>

#include <RHI/TestPipelineState.h>

#include <string>
#include <vector>

namespace
{
    using namespace VQ::RPI;
    using VQ::RHI::ShaderStage;
    using Function = VqTest::Rhi::TestShaderStageFunction;

    class ShaderVariantAssetTest : public RpiTest::ShaderProductTest
    {
    protected:
        // The base class is set up first, because the lines after it already use the asset
        // manager.
        void SetUp() override
        {
            ShaderProductTest::SetUp();
            m_handler = new ShaderVariantAssetHandler();
            VQ::Data::AssetManager::Instance().RegisterHandler(m_handler, ShaderVariantAsset::RTTI_Type());
        }

        // The returned pointer is the sole owner, so the function's use count starts at 1, which
        // the replacement test relies on.
        static VQStd::intrusive_ptr<VQ::RHI::ShaderStageFunction> MakeFunction(ShaderStage stage)
        {
            return VQStd::intrusive_ptr<VQ::RHI::ShaderStageFunction>(new Function(stage, 7));
        }

        // The random part makes each id a new asset, while the sub id is the same each time: back
        // end 1, supervariant 2, stable id 5. The stable id that a variant reports is the one
        // given to Begin, not this 5.
        VQ::Data::AssetId NextId() { return VQ::Data::AssetId(VQ::Uuid::CreateRandom(), ShaderVariantAsset::MakeAssetProductSubId(1, 2, ShaderVariantStableId(5))); }

        ShaderVariantAssetHandler* m_handler = nullptr;
    };

    TEST_F(ShaderVariantAssetTest, SubIdsPackBackEndSupervariantTypeAndStableId)
    {
        struct Case
        {
            // The order here is that of the arguments, not of the bits: the type comes last
            // although it sits above the stable id in the packed number.
            uint32_t m_api, m_supervariant, m_stableId, m_type;
            uint32_t m_subId;
            const char* m_assert;
        };
        // From the top, the back end takes 2 bits, the supervariant 8, the type 5 and the stable
        // id 17. So 1, 2, 5 with type 0 gives 0x40000000 + 0x00800000 + 5 = 0x40800005. A value
        // too large for its field asserts and is cut to the field's width without touching its
        // neighbours: back end 5 becomes 1, supervariant 257 becomes 1, and stable id 0x20001
        // becomes 1.
        const Case cases[] = {
            { 1, 2, 5, 0, 0x40800005u, nullptr },
            { 1, 2, 5, 1, (1u << 30) + 2 * (1u << 22) + (1u << 17) + 5, nullptr },
            { 3, 255, 0x1FFFF, 31, 0xFFFFFFFFu, nullptr },
            { 0, 0, 0, 0, 0, nullptr },
            { 4, 0, 0, 0, 0, "Invalid rhiApiUniqueIndex [4]" },
            { 5, 2, 5, 0, 0x40800005u, "Invalid rhiApiUniqueIndex [5]" },
            { 0, 256, 0, 0, 0, "Invalid supervariantIndex [256]" },
            { 0, 257, 0, 0, 1u << 22, "Invalid supervariantIndex [257]" },
            { 0, 0, 0, 33, 1u << 17, "Invalid subProductType [33]" },
            { 0, 0, 0x20001, 0, 1, "Invalid variantStableId [131073]" },
        };
        for (const Case& c : cases)
        {
            m_trace.Clear();
            EXPECT_EQ(ShaderVariantAsset::MakeAssetProductSubId(c.m_api, c.m_supervariant, ShaderVariantStableId(c.m_stableId), c.m_type), c.m_subId)
                << c.m_subId;
            EXPECT_EQ(m_trace.Asserts(), c.m_assert ? std::vector<std::string>{ c.m_assert } : std::vector<std::string>{});
        }

        ShaderVariantAssetCreator creator;
        creator.Begin(NextId(), ShaderVariantId(), ShaderVariantStableId(5), false);
        VQ::Data::Asset<ShaderVariantAsset> variant;
        ASSERT_TRUE(creator.End(variant));
        // Begin was given no supervariant, so the 2 has to be unpacked from the sub id of the
        // asset id.
        EXPECT_EQ(variant->GetSupervariantIndex(), 2u);
    }

    TEST_F(ShaderVariantAssetTest, StageCombinationsAreCheckedAtTheEnd)
    {
        struct Case
        {
            std::vector<ShaderStage> m_stages;
            const char* m_error;
        };
        // A variant without any function is allowed. Draw stages need a vertex function beside
        // them, and draw and dispatch stages cannot be mixed.
        const Case cases[] = {
            { {}, nullptr },
            { { ShaderStage::Vertex, ShaderStage::Fragment }, nullptr },
            { { ShaderStage::Vertex, ShaderStage::Geometry, ShaderStage::Fragment }, nullptr },
            { { ShaderStage::Compute }, nullptr },
            { { ShaderStage::RayTracing }, nullptr },
            { { ShaderStage::Vertex, ShaderStage::Compute }, "ShaderVariantAsset: ShaderVariant contains both Draw functions and Dispatch functions." },
            { { ShaderStage::Fragment }, "ShaderVariantAsset: Shader Variant with StableId '12' has a fragment function but no vertex function." },
            { { ShaderStage::Geometry }, "ShaderVariantAsset: Shader Variant with StableId '12' has a geometry function but no vertex function." },
        };
        for (const Case& c : cases)
        {
            m_trace.Clear();
            ShaderVariantAssetCreator creator;
            ShaderVariantId id(MakeShaderVariantKey(3), MakeShaderVariantKey(7));
            // The key and the mask differ, so that an exchange of the two on the way into the
            // asset would show.
            creator.Begin(NextId(), id, ShaderVariantStableId(12), true);
            for (ShaderStage stage : c.m_stages)
            {
                creator.SetShaderFunction(stage, MakeFunction(stage));
            }
            VQ::Data::Asset<ShaderVariantAsset> variant;
            // End has to return false in just those cases that name an error.
            EXPECT_EQ(creator.End(variant), c.m_error == nullptr) << c.m_stages.size();
            if (c.m_error)
            {
                EXPECT_EQ(m_trace.Errors(), std::vector<std::string>{ c.m_error });
                EXPECT_FALSE(variant);
                // The handle is empty after a failed End, so the checks below would dereference
                // null.
                continue;
            }
            ASSERT_TRUE(variant);
            EXPECT_TRUE(variant->IsReady());
            EXPECT_TRUE(variant->IsFullyBaked());
            EXPECT_EQ(variant->GetStableId().GetIndex(), 12u);
            EXPECT_EQ(variant->GetShaderVariantId(), id);
            // Goes through all stages and not just those that were set, so a function stored under
            // the wrong stage is noticed and an absent one has to give null.
            for (uint32_t stage = 0; stage < ShaderVariantAsset::StageCount; ++stage)
            {
                const bool expected = std::find(c.m_stages.begin(), c.m_stages.end(), static_cast<ShaderStage>(stage)) != c.m_stages.end();
                const VQ::RHI::ShaderStageFunction* function = variant->GetShaderStageFunction(static_cast<ShaderStage>(stage));
                EXPECT_EQ(function != nullptr, expected) << stage;
                if (function)
                {
                    EXPECT_EQ(function->GetShaderStage(), static_cast<ShaderStage>(stage));
                }
            }
            EXPECT_TRUE(m_trace.Errors().empty());
        }
    }

    TEST_F(ShaderVariantAssetTest, ASecondFunctionForAStageReplacesAndReleasesTheFirst)
    {
        auto first = MakeFunction(ShaderStage::Vertex);
        auto second = MakeFunction(ShaderStage::Vertex);
        ShaderVariantAssetCreator creator;
        creator.Begin(NextId(), ShaderVariantId(), ShaderVariantStableId(1), false);
        creator.SetShaderFunction(ShaderStage::Vertex, first);
        // One reference belongs to the local variable and one to the asset being built. After the
        // replacement the local one is left, so a count of 2 there would mean a leaked function.
        EXPECT_EQ(first->use_count(), 2u);
        creator.SetShaderFunction(ShaderStage::Vertex, second);
        EXPECT_EQ(first->use_count(), 1u);
        // A stage past the last touches nothing.
        creator.SetShaderFunction(ShaderStage::Count, MakeFunction(ShaderStage::Vertex));
        // Count is one past the last stage, 5 as the message shows. The call asserts and then
        // leaves the functions already set as they are.
        EXPECT_EQ(m_trace.Asserts(), std::vector<std::string>{ "Invalid shader stage 5" });
        VQ::Data::Asset<ShaderVariantAsset> variant;
        ASSERT_TRUE(creator.End(variant));
        EXPECT_EQ(variant->GetShaderStageFunction(ShaderStage::Vertex), second.get());
        // Reading with the same value returns null instead of reaching past the stored functions.
        EXPECT_EQ(variant->GetShaderStageFunction(ShaderStage::Count), nullptr);
        // The last handle of the test is dropped first, and then the manager gets to run its
        // queued events before the test ends.
        variant.Reset();
        VQ::Data::AssetManager::Instance().DispatchEvents();
    }

    TEST_F(ShaderVariantAssetTest, AStoredVariantLoadsThroughItsHandler)
    {
        ShaderVariantAssetCreator creator;
        const VQ::Data::AssetId id = NextId();
        // No stage function is set, which End accepts; what is stored is the id, the stable id and
        // the baked flag.
        creator.Begin(id, ShaderVariantId(MakeShaderVariantKey(0x11, 0, 0, 0x80000000u), MakeShaderVariantKey(0x33)), ShaderVariantStableId(9), true);
        VQ::Data::Asset<ShaderVariantAsset> built;
        ASSERT_TRUE(creator.End(built));
        const std::string bytes = Save(*built.Get());

        VQ::Data::Asset<VQ::Data::AssetData> loaded(m_handler->CreateAsset({}, ShaderVariantAsset::RTTI_Type()), VQ::Data::AssetLoadBehavior::PreLoad);
        ASSERT_EQ(m_handler->LoadAssetData(loaded, StreamOf(bytes), {}), VQ::Data::AssetHandler::LoadResult::LoadComplete);
        EXPECT_TRUE(m_handler->PostLoadInit(loaded));
        // The asset was created by the handler for this very type, which is what makes the
        // static_cast valid.
        const auto* variant = static_cast<const ShaderVariantAsset*>(loaded.GetData());
        EXPECT_EQ(variant->GetStableId().GetIndex(), 9u);
        // Ids compare their masks and the key bits under them, here the mask 0x33 and the key part
        // 0x11.
        EXPECT_EQ(variant->GetShaderVariantId(), built->GetShaderVariantId());
        EXPECT_TRUE(variant->IsFullyBaked());
        EXPECT_EQ(variant->GetShaderStageFunction(ShaderStage::Vertex), nullptr);

        // Half of the stream is refused even though the target already holds a complete variant
        // from the load above.
        EXPECT_EQ(m_handler->LoadAssetData(loaded, StreamOf(bytes.substr(0, bytes.size() / 2)), {}), VQ::Data::AssetHandler::LoadResult::Error);
        EXPECT_FALSE(m_handler->PostLoadInit(VQ::Data::Asset<VQ::Data::AssetData>()));
    }
} // namespace
