/*
 * Checks when a MeshDrawPacket rebuilds and which of its material's shader items end up in it. A
 * typical test makes a packet over the fixture's one-mesh LOD, changes the packet, its material or
 * the registries, calls Update with the scene, then reads the draw packet, the active shader list
 * and the captured messages. Update's return value tells whether a build ran, not whether it
 * produced a draw packet. The base fixture has a raster material, which needs a scene pass to be
 * drawn; the derived one registers "forward" and makes dispatch materials, which need none.
 */
#include "../Material/MaterialTestFixture.h"

#include <Lumora/RPI.Public/MeshDrawPacket.h>
#include <Lumora/RPI.Public/Pass/RasterPass.h>
#include <Lumora/RPI.Public/RenderPipeline.h>
#include <Lumora/RPI.Public/Model/ModelLod.h>
#include <Lumora/RPI.Public/Model/ModelSystem.h>
#include <Lumora/RPI.Public/Scene.h>
#include <Lumora/RPI.Reflect/Model/ModelAsset.h>
#include <Lumora/RPI.Reflect/Model/ModelLodAsset.h>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace RpiTest
{
    //! One mesh without buffers whose material has one raster item over a shader with the options o_fog (owned by
    //! the material) and o_system.
    class MeshDrawPacketTest : public MaterialRuntimeTest
    {
    protected:
        // Builds from the bottom up: the base fixture first, then the model system that the LOD
        // instance relies on, then the material, LOD and scene. A fatal assertion here keeps the
        // test body from running, but googletest still calls TearDown, so TearDown must cope with
        // members that are null.
        void SetUp() override
        {
            MaterialRuntimeTest::SetUp();
            ModelSystem::Init();
            const VQ::Data::Asset<ShaderAsset> shader = MaterialShader(Layout({ Bool("o_fog", 0, 0), Bool("o_system", 1, 1) }));
            const VQ::Data::Asset<MaterialTypeAsset> type = MaterialType(
                [&shader](MaterialTypeAssetCreator& c)
                {
                    c.AddShader(shader, ShaderVariantId(), VQ::Name("main"));
                    // Ownership by the material is what makes a packet refuse an override of
                    // o_fog, while o_system stays open to overrides.
                    c.ClaimShaderOptionOwnership(VQ::Name("o_fog"));
                });
            m_material = Keep(Material::FindOrCreate(MaterialOf(type)));
            ASSERT_TRUE(m_material);
            // The empty material asset leaves the model's slot without a material, so a packet
            // gets one only through its constructor argument.
            m_lod = LodWith(VQ::Data::Asset<MaterialAsset>());
            VQ::RPI::SceneDescriptor descriptor;
            descriptor.m_nameId = VQ::Name("Meshes");
            m_scene = Scene::CreateScene(descriptor);
            // Drops the messages captured during setup, because tests compare the warnings and
            // errors with exact lists.
            m_trace.Clear();
        }
        // Releases in the reverse order of SetUp: the scene, LOD and material instances must be
        // let go before the model system and the base fixture are shut down.
        void TearDown() override
        {
            m_scene.reset();
            m_lod = nullptr;
            m_material = nullptr;
            ModelSystem::Shutdown();
            MaterialRuntimeTest::TearDown();
        }

        // Makes a LOD instance of one default mesh, inside a model whose only material slot
        // carries slotMaterial. Both assets are created in memory under random ids, so repeated
        // calls don't find each other's instances.
        static VQ::Data::Instance<ModelLod> LodWith(const VQ::Data::Asset<MaterialAsset>& slotMaterial)
        {
            VQ::Data::Asset<ModelLodAsset> lod(VQ::Data::AssetId(VQ::Uuid::CreateRandom(), 0), new ModelLodAsset(), VQ::Data::AssetLoadBehavior::Default);
            lod->AddMesh(ModelLodAsset::Mesh());
            // The LOD is filled before it is marked ready, and the same goes for the model below;
            // only then are the two handed to FindOrCreate.
            lod->SetReady();
            VQ::Data::Asset<ModelAsset> model(VQ::Data::AssetId(VQ::Uuid::CreateRandom(), 0), new ModelAsset(), VQ::Data::AssetLoadBehavior::Default);
            const VQ::Data::Asset<ModelLodAsset> lods[] = { lod };
            model->InitData(VQ::Name("model"), lods, {}, ModelMaterialSlot{ 3, VQ::Name("paint"), slotMaterial }, {});
            model->SetReady();
            return ModelLod::FindOrCreate(lod, model);
        }

        // Its one item is a raster item, so a packet over it stays empty until "forward" is
        // registered and a pass of the scene draws that list.
        VQ::Data::Instance<Material> m_material;
        // Holds a single mesh, so 0 is the only mesh index within range.
        VQ::Data::Instance<ModelLod> m_lod;
        VQ::RPI::ScenePtr m_scene;
    };

    // With null as the constructor's material and none in the slot, there is nothing to build
    // from. The build still counts as done: Update returns true once, then false until something
    // changes or the caller forces it, so a mesh without a material doesn't repeat its warning
    // each frame.
    TEST_F(MeshDrawPacketTest, WithoutAMaterialNothingIsBuiltAndAWarningSaysWhy)
    {
        ASSERT_TRUE(m_lod);
        MeshDrawPacket packet(*m_lod, 0, 5, nullptr, nullptr);
        EXPECT_EQ(packet.GetMaterial(), nullptr) << "the mesh has no material of its own either";
        EXPECT_TRUE(packet.Update(*m_scene)) << "the first update always rebuilds";
        EXPECT_EQ(packet.GetRHIDrawPacket(), nullptr);
        EXPECT_EQ(m_trace.Warnings(), (std::vector<std::string>{ "MeshDrawPacket: No material provided for mesh. Skipping." }));
        EXPECT_FALSE(packet.Update(*m_scene)) << "nothing changed since";
        // The second argument forces a build even though no change is pending.
        EXPECT_TRUE(packet.Update(*m_scene, true));
    }

    // Walks through the setters one after another. Each Update in between consumes the pending
    // rebuild, so that the next check sees only the effect of the setter just before it.
    TEST_F(MeshDrawPacketTest, OverridesMarkThePacketForRebuildOnlyWhenTheyChangeSomething)
    {
        MeshDrawPacket packet(*m_lod, 0, 5, m_material, nullptr);
        EXPECT_TRUE(packet.NeedsUpdate());
        packet.Update(*m_scene);
        EXPECT_FALSE(packet.NeedsUpdate());

        EXPECT_FALSE(packet.SetShaderOption(VQ::Name("o_fog"), ShaderOptionValue(1))) << "the material owns it";
        EXPECT_FALSE(packet.NeedsUpdate());
        EXPECT_TRUE(packet.SetShaderOption(VQ::Name("o_system"), ShaderOptionValue(1)));
        EXPECT_TRUE(packet.SetShaderOption(VQ::Name("o_unknown"), ShaderOptionValue(1))) << "accepted, but no item has it";
        // Two overrides were accepted but one is stored: a name found in no item returns true
        // without entering the list. A true result therefore doesn't mean that the option is now
        // overridden.
        ASSERT_EQ(packet.GetShaderOptions().size(), 1u);
        EXPECT_EQ(packet.GetShaderOptions()[0].first, VQ::Name("o_system"));
        // Setting the same option again overwrites its entry, so the list keeps one entry per name
        // and index 0 still refers to o_system, now with value 0 instead of 1.
        EXPECT_TRUE(packet.SetShaderOption(VQ::Name("o_system"), ShaderOptionValue(0)));
        EXPECT_EQ(packet.GetShaderOptions()[0].second.GetIndex(), 0u) << "replaced in place";
        EXPECT_TRUE(packet.Update(*m_scene));

        // Fails because the unknown name was never stored, whereas the stored o_system can be
        // removed and brings a rebuild.
        EXPECT_FALSE(packet.UnsetShaderOption(VQ::Name("o_unknown")));
        EXPECT_TRUE(packet.UnsetShaderOption(VQ::Name("o_system")));
        EXPECT_TRUE(packet.Update(*m_scene));
        packet.ClearShaderOptions();
        EXPECT_FALSE(packet.NeedsUpdate()) << "clearing an empty list changes nothing";

        // Zero is what a new packet already has for both the sort key and the stencil reference,
        // so writing it again asks for no rebuild.
        packet.SetSortKey(0);
        packet.SetStencilRef(0);
        EXPECT_FALSE(packet.NeedsUpdate());
        packet.SetSortKey(9);
        EXPECT_TRUE(packet.Update(*m_scene));
        packet.SetStencilRef(3);
        EXPECT_TRUE(packet.Update(*m_scene));

        VQ::RHI::DrawListTag forward(7);
        packet.SetEnableDraw(forward, false);
        EXPECT_FALSE(packet.GetDrawListFilter().test(7));
        // The filter has one bit for each of 64 draw lists, set where drawing is allowed.
        // Disabling tag 7 clears that bit alone, which leaves 63.
        EXPECT_EQ(packet.GetDrawListFilter().count(), 63u);
        packet.ClearDrawListFilter();
        EXPECT_TRUE(packet.GetDrawListFilter().all());
        EXPECT_TRUE(packet.NeedsUpdate());
        // The raster item was never built, since "forward" isn't registered in this test, so there
        // is no draw SRG even at index 0.
        EXPECT_EQ(packet.GetDrawSrg(0), MeshDrawPacket::InvalidSrg);
    }

    // A raster item has to pass two conditions: its draw list name must be registered, and the
    // scene must have an output for that list. The test meets neither, then only the first. Both
    // cases leave the item out quietly, without an error.
    TEST_F(MeshDrawPacketTest, ItemsWhoseDrawListIsUnknownOrHasNoOutputAreLeftOut)
    {
        MeshDrawPacket packet(*m_lod, 0, 5, m_material, nullptr);
        // "forward" is not registered with the hardware interface: no item.
        EXPECT_TRUE(packet.Update(*m_scene));
        EXPECT_EQ(packet.GetRHIDrawPacket(), nullptr);
        EXPECT_TRUE(packet.GetActiveShaderList().empty());

        // Registered, but no raster pass of the scene draws it.
        const VQ::RHI::DrawListTag forward = m_rhi->System().GetDrawListTagRegistry()->AcquireTag(VQ::Name("forward"));
        ASSERT_TRUE(forward.IsValid());
        // Forced, because registering a tag changes nothing in the packet and so marks no rebuild
        // by itself.
        EXPECT_TRUE(packet.Update(*m_scene, true));
        EXPECT_EQ(packet.GetRHIDrawPacket(), nullptr);
        EXPECT_TRUE(packet.GetActiveShaderList().empty());
        m_rhi->System().GetDrawListTagRegistry()->ReleaseTag(forward);
        // The message is evaluated only when the expectation fails, that is when the list has an
        // element, so front() isn't called on an empty list.
        EXPECT_TRUE(m_trace.Errors().empty()) << m_trace.Errors().front();
    }

    // The constructor accepts an index beyond the LOD. The range is checked when the mesh is
    // needed: Update reports an error and builds nothing, and GetMesh asserts and returns a mesh
    // with an invalid slot id.
    TEST_F(MeshDrawPacketTest, AMeshIndexBeyondTheLodIsReportedNotRead)
    {
        MeshDrawPacket packet(*m_lod, 4, 5, m_material, nullptr);
        EXPECT_TRUE(packet.Update(*m_scene));
        EXPECT_EQ(packet.GetRHIDrawPacket(), nullptr);
        EXPECT_EQ(m_trace.Errors(), (std::vector<std::string>{ "MeshDrawPacket: Mesh index 4 is beyond the 1 meshes of the model LOD." }));

        // Asked for directly, the mesh is refused too rather than read from past the LOD's list.
        m_trace.Clear();
        EXPECT_EQ(packet.GetMesh().m_materialSlotStableId, ModelMaterialSlot::InvalidStableId);
        EXPECT_TRUE(m_trace.HasAssert("m_modelLodMeshIndex 4 is out of range 1"));
    }

    // A dispatch item needs only a registered draw list. No raster pass is added to the scene
    // here, yet the item is built, unlike the raster item of the fixture's material.
    TEST_F(MeshDrawPacketTest, ADispatchItemIsBuiltWithItsVariantAndTheMaterialPipelinesFilterTag)
    {
        const VQ::Data::Asset<ShaderAsset> shader = MaterialShader(Layout({ Bool("o_fog", 0, 0) }));
        const VQ::Data::Asset<MaterialTypeAsset> type = MaterialType(
            [&shader](MaterialTypeAssetCreator& c)
            { c.AddShader(shader, ShaderVariantId(), VQ::Name("compute"), ShaderCollection::Item::DrawItemType::Dispatch, VQ::Name("LowEnd")); });
        const VQ::Data::Instance<Material> material = Keep(Material::FindOrCreate(MaterialOf(type)));
        ASSERT_TRUE(material);
        const VQ::RHI::DrawListTag forward = m_rhi->System().GetDrawListTagRegistry()->AcquireTag(VQ::Name("forward"));
        {
            // The inner scope destroys the packet before the "forward" tag it was built with is
            // released below.
            MeshDrawPacket packet(*m_lod, 0, 5, material, nullptr);
            packet.SetStencilRef(9);
            EXPECT_TRUE(packet.Update(*m_scene));
            ASSERT_NE(packet.GetRHIDrawPacket(), nullptr) << ::testing::PrintToString(m_trace.Errors());
            ASSERT_EQ(packet.GetActiveShaderList().size(), 1u);
            // Refers into the packet's own list, so it is used up before the next Update, which
            // may refill that list.
            const MeshDrawPacket::ShaderData& data = packet.GetActiveShaderList()[0];
            EXPECT_EQ(data.m_shaderTag, VQ::Name("compute"));
            EXPECT_EQ(data.m_materialPipelineName, VQ::Name("LowEnd"));
            EXPECT_EQ(data.m_activeShaderVariantStableId, RootShaderVariantStableId);
            const DrawFilterTag lowEnd = m_scene->GetDrawFilterTagRegistry()->FindTag(VQ::Name("LowEnd"));
            EXPECT_TRUE(lowEnd.IsValid()) << "the material pipeline took a draw-filter tag";

            packet.SetEnableDraw(forward, false);
            EXPECT_TRUE(packet.Update(*m_scene, true));
            EXPECT_EQ(packet.GetRHIDrawPacket(), nullptr) << "its draw list is filtered out";
        }
        m_rhi->System().GetDrawListTagRegistry()->ReleaseTag(forward);
    }

    // Follows the number of packets using the "LowEnd" filter tag: 1 after the first packet's
    // build, still 1 after 40 rebuilds, 2 with the second packet, 1 when the first is destroyed, 0
    // when the second builds without its item, 1 when the item returns, and 0 once both are gone.
    TEST_F(MeshDrawPacketTest, RebuildsHoldOneUserOfTheFilterTagAndThePacketGivesItBack)
    {
        const VQ::Data::Asset<ShaderAsset> shader = MaterialShader(Layout({ Bool("o_fog", 0, 0) }));
        const VQ::Data::Asset<MaterialTypeAsset> type = MaterialType(
            [&shader](MaterialTypeAssetCreator& c)
            { c.AddShader(shader, ShaderVariantId(), VQ::Name("compute"), ShaderCollection::Item::DrawItemType::Dispatch, VQ::Name("LowEnd")); });
        const VQ::Data::Instance<Material> material = Keep(Material::FindOrCreate(MaterialOf(type)));
        ASSERT_TRUE(material);
        const VQ::RHI::DrawListTag forward = m_rhi->System().GetDrawListTagRegistry()->AcquireTag(VQ::Name("forward"));
        // Held outside the scope below, so that the registry can still be asked after both packets
        // are destroyed.
        const VQ::RHI::Ptr<DrawFilterTagRegistry> registry = m_scene->GetDrawFilterTagRegistry();
        {
            // On the heap, so that it can be destroyed while the second packet is still alive.
            auto first = std::make_unique<MeshDrawPacket>(*m_lod, 0, 5, material, nullptr);
            MeshDrawPacket second(*m_lod, 0, 6, material, nullptr);
            ASSERT_TRUE(first->Update(*m_scene));
            ASSERT_NE(first->GetRHIDrawPacket(), nullptr) << ::testing::PrintToString(m_trace.Errors());
            const DrawFilterTag lowEnd = registry->FindTag(VQ::Name("LowEnd"));
            ASSERT_TRUE(lowEnd.IsValid());
            // If a rebuild took another user without giving back the previous one, 40 extra users
            // would remain after the first packet is reset, and the tag would still be found when
            // the second packet drops its item.
            for (int i = 0; i < 40; ++i)
            {
                ASSERT_TRUE(first->Update(*m_scene, true));
            }
            EXPECT_EQ(registry->FindTag(VQ::Name("LowEnd")), lowEnd) << "a rebuild keeps the pipeline's index";
            ASSERT_TRUE(second.Update(*m_scene));

            first.reset();
            EXPECT_EQ(registry->FindTag(VQ::Name("LowEnd")), lowEnd) << "the other packet still uses it";
            second.SetEnableDraw(forward, false);
            ASSERT_TRUE(second.Update(*m_scene));
            ASSERT_EQ(second.GetRHIDrawPacket(), nullptr);
            // Only a full return of the first packet's uses makes this hold, as the second packet
            // had a single use to give back.
            EXPECT_FALSE(registry->FindTag(VQ::Name("LowEnd")).IsValid()) << "a build without the item gives its tag back";
            second.SetEnableDraw(forward, true);
            ASSERT_TRUE(second.Update(*m_scene));
            EXPECT_TRUE(registry->FindTag(VQ::Name("LowEnd")).IsValid());
        }
        EXPECT_FALSE(registry->FindTag(VQ::Name("LowEnd")).IsValid()) << "the last packet gave it back";
        EXPECT_EQ(registry->GetAllocatedTagCount(), 0u);
        m_rhi->System().GetDrawListTagRegistry()->ReleaseTag(forward);
    }

    // Supplies what the fixture's raster item lacks: a registered "forward" tag and a pass in the
    // scene that draws it. With both in place the same material that gave no packet before now
    // gives one active item.
    TEST_F(MeshDrawPacketTest, ARasterItemIsBuiltOnceTheScenesPipelineDrawsItsList)
    {
        const VQ::RHI::DrawListTag forward = m_rhi->System().GetDrawListTagRegistry()->AcquireTag(VQ::Name("forward"));
        {
            VQ::RPI::RenderPipelineDescriptor pipelineDescriptor;
            pipelineDescriptor.m_name = "Main";
            VQ::RPI::RenderPipelinePtr pipeline = VQ::RPI::RenderPipeline::CreateRenderPipeline(pipelineDescriptor);
            auto pass = VQ::RPI::RasterPass::Create(VQ::RPI::PassDescriptor(VQ::Name("Opaque")));
            pass->SetDrawListTag(forward);
            // Describes one colour target used by one subpass, which gives the pass an output that
            // a pipeline state can be built against.
            VQ::RHI::RenderAttachmentConfiguration target;
            target.m_renderAttachmentLayout.m_attachmentCount = 1;
            target.m_renderAttachmentLayout.m_attachmentFormats[0] = VQ::RHI::Format::R8G8B8A8_UNORM;
            target.m_renderAttachmentLayout.m_subpassCount = 1;
            target.m_renderAttachmentLayout.m_subpassLayouts[0].m_rendertargetCount = 1;
            pass->SetRenderAttachmentConfiguration(target);
            pipeline->GetRootPass()->AddChild(pass.get());
            // The pass gets its draw list and attachments before its pipeline joins the scene, and
            // the assertion below confirms that the scene now has an output for the tag.
            m_scene->AddRenderPipeline(pipeline);
            ASSERT_TRUE(m_scene->HasOutputForPipelineState(forward));

            MeshDrawPacket packet(*m_lod, 0, 5, m_material, nullptr);
            packet.SetSortKey(42);
            EXPECT_TRUE(packet.Update(*m_scene));
            ASSERT_NE(packet.GetRHIDrawPacket(), nullptr) << ::testing::PrintToString(m_trace.Errors());
            ASSERT_EQ(packet.GetActiveShaderList().size(), 1u);
            EXPECT_EQ(packet.GetActiveShaderList()[0].m_shaderTag, VQ::Name("main"));
            EXPECT_TRUE(packet.GetActiveShaderList()[0].m_materialPipelineName.IsEmpty());
            EXPECT_FALSE(packet.Update(*m_scene)) << "nothing changed";
            // The name must match the descriptor's m_name. The pipeline leaves the scene while the
            // tag its pass draws is still held, because the scene itself lives on until TearDown.
            m_scene->RemoveRenderPipeline(VQ::Name("Main"));
        }
        m_rhi->System().GetDrawListTagRegistry()->ReleaseTag(forward);
    }

    namespace
    {
        //! Materials of dispatch items over "forward", which the hardware interface knows for the test's lifetime.
        class MeshDrawPacketDispatchTest : public MeshDrawPacketTest
        {
        protected:
            void SetUp() override
            {
                MeshDrawPacketTest::SetUp();
                m_forward = m_rhi->System().GetDrawListTagRegistry()->AcquireTag(VQ::Name("forward"));
                ASSERT_TRUE(m_forward.IsValid());
            }
            // The tag goes back before the base TearDown, while m_rhi, which belongs to the base
            // fixtures, is still in place.
            void TearDown() override
            {
                m_rhi->System().GetDrawListTagRegistry()->ReleaseTag(m_forward);
                MeshDrawPacketTest::TearDown();
            }

            //! A material with one item per type, each over its own shader with the options o_fog and o_system.
            VQ::Data::Instance<Material> MaterialWithItems(const std::vector<ShaderCollection::Item::DrawItemType>& types)
            {
                std::vector<VQ::Data::Asset<ShaderAsset>> shaders;
                for (size_t i = 0; i < types.size(); ++i)
                {
                    // Shader i belongs to the item named "item" plus i, so a test can tell from a
                    // shader tag which entry of types was built.
                    shaders.push_back(MaterialShader(Layout({ Bool("o_fog", 0, 0), Bool("o_system", 1, 1) })));
                }
                const VQ::Data::Asset<MaterialTypeAsset> type = MaterialType(
                    [&](MaterialTypeAssetCreator& c)
                    {
                        for (size_t i = 0; i < types.size(); ++i)
                        {
                            c.AddShader(shaders[i], ShaderVariantId(), VQ::Name(("item" + std::to_string(i)).c_str()), types[i]);
                        }
                    });
                return Keep(Material::FindOrCreate(MaterialOf(type)));
            }

            //! A compute shader on the draw list whose pipeline layout has 16 bytes of root constants.
            VQ::Data::Asset<ShaderAsset> ShaderWithRootConstants(const char* drawListName)
            {
                auto rootConstants = VQ::RHI::ConstantsLayout::Create();
                rootConstants->AddShaderInput(VQ::RHI::ShaderInputConstantDescriptor(VQ::Name("m_rootData"), 0, 16, 0, 0));
                // The constants layout is completed before the pipeline layout takes it, and the
                // pipeline layout in turn before it is passed to the supervariant.
                EXPECT_TRUE(rootConstants->Finalize());
                auto pipelineLayout = VQ::RHI::PipelineLayoutDescriptor::Create();
                pipelineLayout->SetRootConstantsLayout(*rootConstants);
                EXPECT_EQ(pipelineLayout->Finalize(), VQ::RHI::ResultCode::Success);
                auto materialSrg = VQ::RHI::ShaderResourceGroupLayout::Create();
                materialSrg->SetName(VQ::Name("MaterialSrg"));
                materialSrg->SetBindingSlot(2);
                ShaderAssetCreator creator;
                creator.Begin(VQ::Data::AssetId(VQ::Uuid::CreateRandom(), 0));
                creator.SetName(VQ::Name("RootConstantsShader"));
                creator.SetDrawListName(VQ::Name(drawListName));
                const ShaderOptionGroup::LayoutPtr options = Layout({ Bool("o_fog", 0, 0) });
                // Layout returns a pointer to a const layout, but the creator takes a mutable one.
                // Making a second intrusive pointer from the raw pointer is sound, because the
                // count lives in the layout itself and both pointers share it.
                creator.SetShaderOptionGroupLayout(VQStd::intrusive_ptr<ShaderOptionGroupLayout>(const_cast<ShaderOptionGroupLayout*>(options.get())));
                creator.BeginAPI(VQ::Crc32(TestApiType));
                AddSupervariant(creator, "", { materialSrg }, { VQ::RHI::ShaderStage::Compute }, false, nullptr, pipelineLayout);
                EXPECT_TRUE(creator.EndAPI());
                VQ::Data::Asset<ShaderAsset> shader;
                EXPECT_TRUE(creator.End(shader));
                m_shaders.push_back(shader);
                return shader;
            }

            //! A material of one dispatch item with the float property "roughness".
            VQ::Data::Instance<Material> MaterialWithRoughness()
            {
                const VQ::Data::Asset<ShaderAsset> shader = MaterialShader(Layout({ Bool("o_fog", 0, 0) }));
                const VQ::Data::Asset<MaterialTypeAsset> type = MaterialType(
                    [&shader](MaterialTypeAssetCreator& c)
                    {
                        c.AddShader(shader, ShaderVariantId(), VQ::Name("compute"), ShaderCollection::Item::DrawItemType::Dispatch);
                        c.BeginMaterialProperty(VQ::Name("roughness"), MaterialPropertyDataType::Float);
                        c.EndMaterialProperty();
                    });
                return Keep(Material::FindOrCreate(MaterialOf(type)));
            }

            // MaterialShader's shaders are on this list, so disabling the tag on a packet removes
            // their items.
            VQ::RHI::DrawListTag m_forward;
        };
    } // namespace

    // Of 20 items, item0 to item15 are built and the last four are dropped. The limit gives a
    // single error for the whole build instead of one for each dropped item.
    TEST_F(MeshDrawPacketDispatchTest, AtMostSixteenItemsAreBuiltAndTheLimitIsReportedOnce)
    {
        const VQ::Data::Instance<Material> material =
            MaterialWithItems(std::vector<ShaderCollection::Item::DrawItemType>(20, ShaderCollection::Item::DrawItemType::Dispatch));
        ASSERT_TRUE(material);
        MeshDrawPacket packet(*m_lod, 0, 5, material, nullptr);
        EXPECT_TRUE(packet.Update(*m_scene));
        ASSERT_NE(packet.GetRHIDrawPacket(), nullptr);
        EXPECT_EQ(packet.GetActiveShaderList().size(), 16u);
        EXPECT_EQ(packet.GetActiveShaderList()[15].m_shaderTag, VQ::Name("item15"));
        EXPECT_EQ(m_trace.Errors(), std::vector<std::string>{ "MeshDrawPacket: Material has more than the limit of 16 active shader items." });
    }

    // Of the four items, only item1 is a dispatch item. The others are skipped and the build
    // carries on, so a skipped type ahead of item1 doesn't end it.
    TEST_F(MeshDrawPacketDispatchTest, OnlyRasterAndDispatchItemsAreBuilt)
    {
        using Type = ShaderCollection::Item::DrawItemType;
        const VQ::Data::Instance<Material> material = MaterialWithItems({ Type::Deferred, Type::Dispatch, Type::RayTracing, Type::Custom });
        ASSERT_TRUE(material);
        MeshDrawPacket packet(*m_lod, 0, 5, material, nullptr);
        packet.Update(*m_scene);
        ASSERT_EQ(packet.GetActiveShaderList().size(), 1u);
        EXPECT_EQ(packet.GetActiveShaderList()[0].m_shaderTag, VQ::Name("item1"));
    }

    TEST_F(MeshDrawPacketDispatchTest, DisablingADrawListRebuildsWithoutItAndEnablingItAgainRestoresIt)
    {
        const VQ::Data::Instance<Material> material = MaterialWithItems({ ShaderCollection::Item::DrawItemType::Dispatch });
        MeshDrawPacket packet(*m_lod, 0, 5, material, nullptr);
        EXPECT_TRUE(packet.Update(*m_scene));
        ASSERT_NE(packet.GetRHIDrawPacket(), nullptr);

        packet.SetEnableDraw(m_forward, true);
        EXPECT_FALSE(packet.NeedsUpdate()) << "the list was allowed already";
        packet.SetEnableDraw(m_forward, false);
        EXPECT_TRUE(packet.NeedsUpdate());
        EXPECT_TRUE(packet.Update(*m_scene));
        EXPECT_EQ(packet.GetRHIDrawPacket(), nullptr);
        // The active list can thus describe an earlier build. Code that needs to know whether
        // something is drawn has to look at the draw packet, not at this list.
        EXPECT_EQ(packet.GetActiveShaderList().size(), 1u) << "a build without a packet keeps the last active list";

        packet.SetEnableDraw(m_forward, true);
        EXPECT_TRUE(packet.Update(*m_scene));
        EXPECT_NE(packet.GetRHIDrawPacket(), nullptr);
        packet.SetEnableDraw(VQ::RHI::DrawListTag(), false);
        EXPECT_FALSE(packet.NeedsUpdate()) << "the null tag changes nothing";
    }

    // Clearing an empty override list must leave the pending flag as it is. If it wrote "no
    // change" into the flag, the rebuild asked for by SetSortKey would be lost.
    TEST_F(MeshDrawPacketDispatchTest, ClearingNoOverridesKeepsARebuildAnotherSetterAskedFor)
    {
        const VQ::Data::Instance<Material> material = MaterialWithItems({ ShaderCollection::Item::DrawItemType::Dispatch });
        MeshDrawPacket packet(*m_lod, 0, 5, material, nullptr);
        packet.Update(*m_scene);
        packet.SetSortKey(7);
        packet.ClearShaderOptions();
        EXPECT_TRUE(packet.NeedsUpdate());
        EXPECT_TRUE(packet.Update(*m_scene));
    }

    // Compares the requested variant id before, during and after an override of o_system, since
    // the request is where an override shows up first.
    TEST_F(MeshDrawPacketDispatchTest, OverriddenOptionsAreWhatTheItemsRequest)
    {
        const VQ::Data::Instance<Material> material = MaterialWithItems({ ShaderCollection::Item::DrawItemType::Dispatch });
        MeshDrawPacket packet(*m_lod, 0, 5, material, nullptr);
        packet.Update(*m_scene);
        ASSERT_EQ(packet.GetActiveShaderList().size(), 1u);
        // Copied rather than referenced, as later updates rebuild the list this entry comes from.
        const ShaderVariantId defaults = packet.GetActiveShaderList()[0].m_requestedShaderVariantId;

        ASSERT_TRUE(packet.SetShaderOption(VQ::Name("o_system"), ShaderOptionValue(1)));
        EXPECT_TRUE(packet.Update(*m_scene));
        ASSERT_EQ(packet.GetActiveShaderList().size(), 1u);
        const ShaderVariantId overridden = packet.GetActiveShaderList()[0].m_requestedShaderVariantId;
        EXPECT_NE(overridden.m_key, defaults.m_key) << "o_system defaults to false; the override asks for true";
        // Requested and active variants are separate: the request now differs, while the root
        // variant remains the one in use.
        EXPECT_EQ(packet.GetActiveShaderList()[0].m_activeShaderVariantStableId, RootShaderVariantStableId);

        packet.ClearShaderOptions();
        EXPECT_TRUE(packet.Update(*m_scene));
        EXPECT_EQ(packet.GetActiveShaderList()[0].m_requestedShaderVariantId.m_key, defaults.m_key);
    }

    // Builds a shader with its own draw SRG, which the shaders of the other tests don't need, and
    // reads back the mesh info index the packet wrote into it.
    TEST_F(MeshDrawPacketDispatchTest, EachDrawSrgKnowsItsMeshAndTheIndexPastTheLastIsInvalid)
    {
        auto materialSrg = VQ::RHI::ShaderResourceGroupLayout::Create();
        materialSrg->SetName(VQ::Name("MaterialSrg"));
        materialSrg->SetBindingSlot(2);
        auto drawSrg = VQ::RHI::ShaderResourceGroupLayout::Create();
        drawSrg->SetName(VQ::Name("DrawSrg"));
        drawSrg->SetBindingSlot(0);
        // The two constants take 4 bytes each, at offsets 0 and 4, and the packet finds them by
        // name.
        drawSrg->AddShaderInput(VQ::RHI::ShaderInputConstantDescriptor(VQ::Name("m_meshInfoIndex"), 0, 4, 0, 0));
        drawSrg->AddShaderInput(VQ::RHI::ShaderInputConstantDescriptor(VQ::Name("m_modelLodMeshIndex"), 4, 4, 0, 0));
        ShaderAssetCreator creator;
        creator.Begin(VQ::Data::AssetId(VQ::Uuid::CreateRandom(), 0));
        creator.SetName(VQ::Name("DrawSrgShader"));
        creator.SetDrawListName(VQ::Name("forward"));
        const ShaderOptionGroup::LayoutPtr options = Layout({ Bool("o_fog", 0, 0) });
        creator.SetShaderOptionGroupLayout(VQStd::intrusive_ptr<ShaderOptionGroupLayout>(const_cast<ShaderOptionGroupLayout*>(options.get())));
        creator.BeginAPI(VQ::Crc32(TestApiType));
        // Listing drawSrg next to the material's layout is what gives the item a draw SRG.
        AddSupervariant(creator, "", { materialSrg, drawSrg }, { VQ::RHI::ShaderStage::Compute });
        ASSERT_TRUE(creator.EndAPI());
        VQ::Data::Asset<ShaderAsset> shader;
        ASSERT_TRUE(creator.End(shader));
        m_shaders.push_back(shader);
        const VQ::Data::Asset<MaterialTypeAsset> type = MaterialType(
            [&shader](MaterialTypeAssetCreator& c)
            { c.AddShader(shader, ShaderVariantId(), VQ::Name("compute"), ShaderCollection::Item::DrawItemType::Dispatch); });
        const VQ::Data::Instance<Material> material = Keep(Material::FindOrCreate(MaterialOf(type)));
        ASSERT_TRUE(material);

        MeshDrawPacket packet(*m_lod, 0, 5, material, nullptr);
        packet.Update(*m_scene);
        ASSERT_NE(packet.GetRHIDrawPacket(), nullptr) << ::testing::PrintToString(m_trace.Errors());
        const VQ::Data::Instance<ShaderResourceGroup>& srg = packet.GetDrawSrg(0);
        ASSERT_NE(srg, nullptr);
        // Returns the constant's raw bytes, so the size is checked first and the value is then
        // copied out with memcpy, which has no demands on alignment.
        const auto meshInfo = srg->GetConstantRaw(srg->FindShaderInputConstantIndex(VQ::Name("m_meshInfoIndex")));
        ASSERT_EQ(meshInfo.size(), 4u);
        int32_t value = 0;
        std::memcpy(&value, meshInfo.data(), sizeof(value));
        // 5 is the packet's third constructor argument.
        EXPECT_EQ(value, 5);
        EXPECT_EQ(packet.GetDrawSrg(1), MeshDrawPacket::InvalidSrg);
    }

    // A draw packet has one root constants layout for its items, and the first item built decides
    // it. Having none counts as a decision too: the second item is then the one that disagrees, is
    // reported once and is left out.
    TEST_F(MeshDrawPacketDispatchTest, ItemsWhoseRootConstantsDifferAreReportedAndLeftOut)
    {
        // The first item's shader has no root constants, the second's 16 bytes of them.
        const VQ::Data::Asset<ShaderAsset> withConstants = ShaderWithRootConstants("forward");
        ASSERT_TRUE(withConstants.IsReady());
        const VQ::Data::Asset<ShaderAsset> without = MaterialShader(Layout({ Bool("o_fog", 0, 0) }));

        const VQ::Data::Asset<MaterialTypeAsset> type = MaterialType(
            [&](MaterialTypeAssetCreator& c)
            {
                c.AddShader(without, ShaderVariantId(), VQ::Name("first"), ShaderCollection::Item::DrawItemType::Dispatch);
                c.AddShader(withConstants, ShaderVariantId(), VQ::Name("second"), ShaderCollection::Item::DrawItemType::Dispatch);
            });
        const VQ::Data::Instance<Material> material = Keep(Material::FindOrCreate(MaterialOf(type)));
        ASSERT_TRUE(material);
        MeshDrawPacket packet(*m_lod, 0, 5, material, nullptr);
        packet.Update(*m_scene);
        // The second item's shader would read 16 bytes of root constants from a packet that records none.
        ASSERT_EQ(packet.GetActiveShaderList().size(), 1u) << "only the first item is drawn";
        EXPECT_EQ(packet.GetActiveShaderList()[0].m_shaderTag, VQ::Name("first"));
        ASSERT_NE(packet.GetRHIDrawPacket(), nullptr);
        EXPECT_EQ(packet.GetRHIDrawPacket()->GetDrawItemCount(), 1u);
        EXPECT_EQ(packet.GetRootConstantsLayout(), nullptr) << "the first item's layout, which is none, is the packet's";
        const std::vector<std::string> errors = m_trace.Errors();
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].find("has mis-matched root constant layout in material"), std::string::npos) << errors[0];
    }

    // The layout decided by the first item must be forgotten at the start of each build. If it
    // were kept after the "shadow" item is disabled, the two remaining items would be compared
    // with it and rejected again.
    TEST_F(MeshDrawPacketDispatchTest, ARebuildKeepsNoRootConstantsLayoutOfAnItemItLeftOut)
    {
        // The first item, on its own draw list, has root constants; the two after it have none.
        const VQ::RHI::DrawListTag shadow = m_rhi->System().GetDrawListTagRegistry()->AcquireTag(VQ::Name("shadow"));
        ASSERT_TRUE(shadow.IsValid());
        const VQ::Data::Asset<ShaderAsset> withConstants = ShaderWithRootConstants("shadow");
        const VQ::Data::Asset<ShaderAsset> without = MaterialShader(Layout({ Bool("o_fog", 0, 0) }));
        const VQ::Data::Asset<MaterialTypeAsset> type = MaterialType(
            [&](MaterialTypeAssetCreator& c)
            {
                c.AddShader(withConstants, ShaderVariantId(), VQ::Name("shadow"), ShaderCollection::Item::DrawItemType::Dispatch);
                c.AddShader(without, ShaderVariantId(), VQ::Name("second"), ShaderCollection::Item::DrawItemType::Dispatch);
                c.AddShader(without, ShaderVariantId(), VQ::Name("third"), ShaderCollection::Item::DrawItemType::Dispatch);
            });
        const VQ::Data::Instance<Material> material = Keep(Material::FindOrCreate(MaterialOf(type)));
        ASSERT_TRUE(material);
        {
            MeshDrawPacket packet(*m_lod, 0, 5, material, nullptr);
            packet.Update(*m_scene);
            ASSERT_EQ(packet.GetActiveShaderList().size(), 1u) << "both later items disagree with the first and are left out";
            EXPECT_NE(packet.GetRootConstantsLayout(), nullptr) << "the first item's layout";
            EXPECT_EQ(m_trace.Errors().size(), 2u) << "both later items disagree with it";

            m_trace.Clear();
            // Takes the first item out of the next build, so "second" becomes the item that
            // decides the layout, and "third", over the same shader, agrees with it.
            packet.SetEnableDraw(shadow, false);
            EXPECT_TRUE(packet.Update(*m_scene));
            ASSERT_EQ(packet.GetActiveShaderList().size(), 2u);
            EXPECT_EQ(packet.GetRootConstantsLayout(), nullptr) << "no item of this build has root constants";
            EXPECT_TRUE(m_trace.Errors().empty()) << ::testing::PrintToString(m_trace.Errors());
        }
        m_rhi->System().GetDrawListTagRegistry()->ReleaseTag(shadow);
    }

    // A changed property alone brings no rebuild. The packet waits until Compile has run, rebuilds
    // once, and then has nothing more to do.
    TEST_F(MeshDrawPacketDispatchTest, AMaterialChangeRebuildsOnlyOnceTheMaterialHasCompiled)
    {
        const VQ::Data::Instance<Material> material = MaterialWithRoughness();
        ASSERT_TRUE(material);
        MeshDrawPacket packet(*m_lod, 0, 5, material, nullptr);
        EXPECT_TRUE(packet.Update(*m_scene));
        EXPECT_FALSE(packet.Update(*m_scene));

        ASSERT_TRUE(material->SetPropertyValue(material->FindPropertyIndex(VQ::Name("roughness")), 0.5f));
        ASSERT_TRUE(material->NeedsCompile());
        EXPECT_FALSE(packet.Update(*m_scene)) << "a material still to compile is not built from";
        ASSERT_TRUE(material->Compile());
        EXPECT_TRUE(packet.Update(*m_scene));
        EXPECT_FALSE(packet.Update(*m_scene));
    }

    // A rebuild for another reason may run while the material still waits for Compile. Such a
    // build must not count the material's change as handled, or the packet would keep what it read
    // before the compile.
    TEST_F(MeshDrawPacketDispatchTest, ARebuildBeforeTheMaterialCompiledIsFollowedByOneFromTheCompiledMaterial)
    {
        const VQ::Data::Instance<Material> material = MaterialWithRoughness();
        ASSERT_TRUE(material);
        // What brings the rebuild while the material's change waits for its compile: a forced update, or a setter.
        const std::function<bool(MeshDrawPacket&)> rebuilds[] = {
            [this](MeshDrawPacket& packet) { return packet.Update(*m_scene, true); },
            [this](MeshDrawPacket& packet)
            {
                packet.SetSortKey(7);
                return packet.Update(*m_scene);
            },
        };
        float roughness = 0.25f;
        for (size_t i = 0; i < std::size(rebuilds); ++i)
        {
            SCOPED_TRACE(i);
            // A new packet for each pass starts with sort key 0, so setting 7 is a real change.
            MeshDrawPacket packet(*m_lod, 0, 5, material, nullptr);
            EXPECT_TRUE(packet.Update(*m_scene));
            // Both passes share one material, so each writes a new value: 0.5 in the first and
            // 0.75 in the second.
            roughness += 0.25f;
            ASSERT_TRUE(material->SetPropertyValue(material->FindPropertyIndex(VQ::Name("roughness")), roughness));
            ASSERT_TRUE(material->NeedsCompile());
            EXPECT_TRUE(rebuilds[i](packet));
            ASSERT_TRUE(material->Compile());
            EXPECT_TRUE(packet.Update(*m_scene)) << "the last build read the material before it compiled";
            EXPECT_FALSE(packet.Update(*m_scene));
        }
    }

    // A signal that arrives during a build must survive that build. If Update cleared pending
    // changes at its end, the one raised in between would be lost and the second Update would
    // return false.
    TEST_F(MeshDrawPacketDispatchTest, AVariantMadeReadyWhileThePacketBuildsBringsAnotherRebuild)
    {
        const VQ::Data::Asset<ShaderAsset> shader = MaterialShader(Layout({ Bool("o_fog", 0, 0) }));
        const VQ::Data::Asset<MaterialTypeAsset> type = MaterialType(
            [&shader](MaterialTypeAssetCreator& c)
            { c.AddShader(shader, ShaderVariantId(), VQ::Name("compute"), ShaderCollection::Item::DrawItemType::Dispatch); });
        const VQ::Data::Instance<Material> material = Keep(Material::FindOrCreate(MaterialOf(type)));
        ASSERT_TRUE(material);
        const VQ::Data::Instance<VQ::RPI::Shader> shaderInstance = VQ::RPI::Shader::FindOrCreate(shader);
        ASSERT_TRUE(shaderInstance);
        MeshDrawPacket packet(*m_lod, 0, 5, material, nullptr);

        // The variant's load ends on another thread while the build is under way; here, while its pipeline state is made.
        int signalled = 0;
        // The callback runs inside packet.Update, when the simulated device logs this call, which
        // puts the signal in the middle of the build without needing a second thread.
        m_rhi->Log().RunOn("DevicePipelineState0.InitDispatch",
            [&]
            {
                ++signalled;
                material->OnShaderVariantReinitialized(shaderInstance->GetRootVariant());
            });
        EXPECT_TRUE(packet.Update(*m_scene));
        // Passes an empty callback for the same call, since the first one refers to locals of this
        // test and has done its work.
        m_rhi->Log().RunOn("DevicePipelineState0.InitDispatch", {});
        // Proves that the signal came during the build. With 0 the call name would not have
        // matched, and the checks below would say nothing about a change in mid-build.
        ASSERT_EQ(signalled, 1) << ::testing::PrintToString(m_rhi->Log().Calls());
        EXPECT_TRUE(packet.Update(*m_scene)) << "the packet was built before the variant was ready";
        // The one signal brings one more rebuild, not an endless series of them.
        EXPECT_FALSE(packet.Update(*m_scene));
    }
} // namespace RpiTest
