/*
 * Tests the MaterialSystem on a test RHI: how it numbers material types and instances, which
 * materials share the scene material SRG, and what its Compile uploads. A material registers when
 * it is created and gets its type and instance id; Compile then fills a parameter buffer per
 * shared type, the table of buffer indices and the sampler arrays. Several tests force an awkward
 * order, such as a shutdown with live materials, a refused buffer allocation or a shader reload
 * between two Compile calls. The tests on asset handlers and reflection need no running system.
 */
#include "MaterialTestFixture.h"

#include <Tests/Common/NameDictionaryScope.h>
#include <Tests/Common/ReflectionApplicationStub.h>
#include <Tests/Support/CallbackMatrix.h>
#include <Tests/Support/LifecycleMatrix.h>

#include <Lumora/RPI.Public/Image/AttachmentImagePool.h>
#include <Lumora/RPI.Reflect/Asset/AssetHandler.h>
#include <Lumora/RPI.Reflect/ResourcePoolAsset.h>

#include <Lumora/RHI.Reflect/PoolDescriptors.h>

#include <Tests/Asset/AssetEventListener.h>
#include <Tests/Asset/AssetTestFixture.h>
#include <Tests/RHI/TestBufferPool.h>
#include <Tests/RHI/TestImagesAndBuffers.h>
#include <Tests/RHI/ValidationScope.h>

#include <Lumora/RHI/ReflectSystemComponent.h>

#include <LumoraCore/Instance/InstanceDatabase.h>

#include <VqCore/Asset/AssetTypeInfoBus.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{
    using namespace VQ::RPI;
    using VQ::Data::Asset;
    using VQ::Data::Instance;
    using DataType = MaterialPropertyDataType;

    // The system is already running when a test body starts. Materials that should live to the end
    // go through Keep; a test that has to release one holds the Instance itself, since the ids are
    // given back when the last reference goes.
    class MaterialSystemTest : public RpiTest::MaterialRuntimeTest
    {
    protected:
        //! A type whose shader has a material SRG of its own (with a sampler array when asked) and a float property.
        Asset<MaterialTypeAsset> OwnSrgType(bool withSamplers = false)
        {
            // The shader brings an SRG that does not match the scene's, so a material of this type
            // gets a group of its own.
            return RoughnessType(MaterialShader(Layout({ Bool("o_fog", 0, 0) }), {}, withSamplers));
        }

        //! The scene material SRG's layout: the per-type index buffer, the null texture index and eight samplers;
        //! a layout of another build may list other buffers first, or lack the index buffer.
        static VQStd::intrusive_ptr<VQ::RHI::ShaderResourceGroupLayout> SceneSrgLayout(
            std::vector<const char*> buffers = { "m_materialTypeBufferIndices" }, uint32_t samplerCount = MaterialSystem::MaxSceneSamplers)
        {
            // A new object at each call. Two calls with equal arguments give equal but separate
            // layouts, and a type made from one still matches a scene shader made from the other,
            // so the match does not rest on the pointer.
            auto srg = VQ::RHI::ShaderResourceGroupLayout::Create();
            // The name marks the layout as the scene SRG: a rebuilt shader whose SRG is called
            // something else leaves the system without one.
            srg->SetName(VQ::Name("SceneMaterialSrg"));
            srg->SetBindingSlot(2);
            for (std::size_t i = 0; i < buffers.size(); ++i)
            {
                // Buffer i sits at register i, so the order of the list decides the inputs'
                // places. The reload tests use this to move m_materialTypeBufferIndices from place
                // 0 to place 1.
                srg->AddShaderInput(VQ::RHI::ShaderInputBufferDescriptor(VQ::Name(buffers[i]), VQ::RHI::ShaderInputBufferAccess::Read,
                    VQ::RHI::ShaderInputBufferType::Typed, 1, 4, static_cast<uint32_t>(i), 1));
            }
            srg->AddShaderInput(VQ::RHI::ShaderInputConstantDescriptor(VQ::Name("m_nullTextureIndex"), 0, 4, 0, 1));
            srg->AddShaderInput(VQ::RHI::ShaderInputSamplerDescriptor(VQ::Name("m_samplers"), samplerCount, 1, 1));
            return srg;
        }

        //! The scene material SRG shader, found by the material system under its product path.
        Asset<ShaderAsset> AddSceneShader(VQStd::intrusive_ptr<VQ::RHI::ShaderResourceGroupLayout> srg = SceneSrgLayout())
        {
            const Asset<ShaderAsset> shader = ShaderWithSrg(Layout({ Bool("o_fog", 0, 0) }), srg);
            // The system looks the shader up under this path when a material registers, and tries
            // again at the next registration if it was not found. Call this before creating the
            // material that is to share the SRG.
            m_catalog->AddAt(shader.GetId(), "shaders/scenematerialsrg.vqshader", (m_folder / "scenematerialsrg.vqshader").string(),
                ShaderAsset::RTTI_Type());
            return shader;
        }

        //! A type whose material SRG is the scene SRG's layout, with a float property.
        Asset<MaterialTypeAsset> SharedType(VQStd::intrusive_ptr<VQ::RHI::ShaderResourceGroupLayout> srg = SceneSrgLayout())
        {
            // The type's match with the scene SRG comes from this layout, so a test that gives the
            // scene shader other buffers or fewer samplers has to pass the same shape here.
            return RoughnessType(ShaderWithSrg(Layout({ Bool("o_fog", 0, 0) }), srg));
        }

        //! A type of the one shader with a float property "roughness" connected to its shader parameter.
        Asset<MaterialTypeAsset> RoughnessType(const Asset<ShaderAsset>& shader)
        {
            return MaterialType(
                [&](MaterialTypeAssetCreator& c)
                {
                    c.AddShader(shader);
                    // A property is opened, connected and closed before the next one; the
                    // connection applies to the one that is open.
                    c.BeginMaterialProperty(VQ::Name("roughness"), DataType::Float);
                    c.ConnectMaterialPropertyToShaderParameter(VQ::Name("roughness"));
                    c.EndMaterialProperty();
                });
        }

        //! A build of the one material type asset id: the shader and a float property per name, each connected to
        //! its shader parameter.
        Asset<MaterialTypeAsset> BuildOfType(const Asset<ShaderAsset>& shader, const std::vector<const char*>& properties)
        {
            MaterialTypeAssetCreator creator;
            // The id comes from a fixed name and is therefore the same at every call: a second
            // call acts as a rebuild of the same type, with other properties or another shader.
            creator.Begin(VQ::Data::AssetId(VQ::Uuid::CreateName("a rebuilt material type"), 0));
            creator.AddShader(shader);
            for (const char* property : properties)
            {
                creator.BeginMaterialProperty(VQ::Name(property), DataType::Float);
                creator.ConnectMaterialPropertyToShaderParameter(VQ::Name(property));
                creator.EndMaterialProperty();
            }
            // Comes after the loop, because the parameter layout is made from the connections the
            // properties have by then. The connections are updated against that layout before End
            // closes the asset.
            creator.SetMaterialShaderParameterLayout(creator.CreateMaterialShaderParameterLayout());
            creator.UpdateShaderParameterConnections();
            Asset<MaterialTypeAsset> type;
            EXPECT_TRUE(creator.End(type));
            // The fixture holds a reference, so an earlier build stays alive when a later one
            // takes over its id.
            m_types.push_back(type);
            return type;
        }

        static std::vector<uint8_t> Memory(const Buffer& buffer)
        {
            // Reads what device 0 was given, by going from the buffer to its pool and from there
            // to the memory of the test back end. The casts hold for buffers made by the test RHI
            // and for no others.
            const auto& pool = static_cast<const VQ::RHI::BufferPool&>(*buffer.GetRHIBuffer()->GetPool());
            return static_cast<VqTest::Rhi::TestDeviceBufferPool&>(*pool.GetDeviceBufferPool(0)).Memory(*buffer.GetRHIBuffer()->GetDeviceBuffer(0));
        }
        static std::vector<uint32_t> Words(const std::vector<uint8_t>& bytes)
        {
            // A tail shorter than four bytes is dropped: 10 bytes give 2 words. The copy avoids
            // reading a byte array through a uint32_t pointer.
            std::vector<uint32_t> words(bytes.size() / 4);
            std::memcpy(words.data(), bytes.data(), words.size() * 4);
            return words;
        }
    };

    TEST_F(MaterialSystemTest, TypesAndInstancesGetDenseIdsThatAreReused)
    {
        const Asset<MaterialTypeAsset> typeA = OwnSrgType();
        const Asset<MaterialTypeAsset> typeB = OwnSrgType();
        const Asset<MaterialAsset> a = MaterialOf(typeA);
        // Plain locals instead of Keep, because the test frees ids by setting these to null.
        Instance<Material> a0 = Material::Create(a);
        Instance<Material> a1 = Material::Create(a);
        Instance<Material> b0 = Material::Create(MaterialOf(typeB));
        ASSERT_TRUE(a0 && a1 && b0);
        EXPECT_EQ(std::make_pair(a0->GetMaterialTypeId(), a0->GetMaterialInstanceId()), std::make_pair(0, 0));
        EXPECT_EQ(std::make_pair(a1->GetMaterialTypeId(), a1->GetMaterialInstanceId()), std::make_pair(0, 1));
        // Instances are counted per type: the first material of the second type is instance 0
        // again, under type 1.
        EXPECT_EQ(std::make_pair(b0->GetMaterialTypeId(), b0->GetMaterialInstanceId()), std::make_pair(1, 0));

        // Instance 0 goes: the type stays and the next material of it takes instance 0 again.
        a0 = nullptr;
        // The old material is let go first. Assigned in one step, Create would run while instance
        // 0 was still taken and would hand out 2, since a1 holds 1.
        a0 = Material::Create(a);
        EXPECT_EQ(std::make_pair(a0->GetMaterialTypeId(), a0->GetMaterialInstanceId()), std::make_pair(0, 0));

        // Every material of type 0 goes: its id is free for the next new type.
        a1 = nullptr;
        a0 = nullptr;
        // b0 still uses type 1, so the freed 0 is what the new type gets.
        Instance<Material> c0 = Material::Create(MaterialOf(OwnSrgType()));
        EXPECT_EQ(std::make_pair(c0->GetMaterialTypeId(), c0->GetMaterialInstanceId()), std::make_pair(0, 0));

        // With every material gone the tables are empty and numbering starts over.
        c0 = nullptr;
        b0 = nullptr;
        // typeB had id 1 before and gets 0 now, so an id is not tied to an asset beyond the life
        // of its materials.
        Instance<Material> again = Material::Create(MaterialOf(typeB));
        EXPECT_EQ(std::make_pair(again->GetMaterialTypeId(), again->GetMaterialInstanceId()), std::make_pair(0, 0));
    }

    TEST_F(MaterialSystemTest, TypesWithTheirOwnMaterialSrgGiveEachMaterialOneAndOnlyThoseWithALayout)
    {
        const Instance<Material> own = Keep(Material::Create(MaterialOf(OwnSrgType())));
        ASSERT_TRUE(own);
        EXPECT_FALSE(own->UsesSceneMaterialSrg());
        ASSERT_TRUE(own->GetShaderResourceGroup());
        EXPECT_EQ(own->GetRHIShaderResourceGroup(), own->GetShaderResourceGroup()->GetRHIShaderResourceGroup());
        EXPECT_TRUE(own->GetMaterialShaderParameter());
        // Made from the same asset and still given a group of its own: the SRG belongs to the
        // material, not to the asset.
        const Instance<Material> second = Keep(Material::Create(own->GetAsset()));
        EXPECT_NE(second->GetShaderResourceGroup().get(), own->GetShaderResourceGroup().get());

        // A type without shaders has no material SRG layout, so there is nothing to make a group
        // or shader parameters from. The material is still created, and its RHI group is null.
        const Instance<Material> bare = Keep(Material::Create(MaterialOf(MaterialType([](MaterialTypeAssetCreator&) {}))));
        ASSERT_TRUE(bare);
        EXPECT_FALSE(bare->GetShaderResourceGroup());
        EXPECT_FALSE(bare->GetMaterialShaderParameter());
        EXPECT_EQ(bare->GetRHIShaderResourceGroup(), nullptr);
        // Without a scene SRG shader the first registration warned, and nothing is on the shared path.
        const std::vector<std::string> warnings = m_trace.Warnings();
        // The three registrations are own, second and bare.
        EXPECT_EQ(std::count(warnings.begin(), warnings.end(), "MaterialSystem: Unable to locate the Material SRG shader asset, try again"), 3)
            << "one per registration: the load is tried again each time";
        // Compile has to run through without a scene SRG; it makes no index table, as there is
        // nothing to bind the table to.
        m_materialSystem->Compile();
        EXPECT_FALSE(m_materialSystem->GetMaterialTypeBufferIndicesBuffer()) << "no scene SRG: the buffer step waits";
    }

    TEST_F(MaterialSystemTest, SamplersAreSharedPerStateInTheMaterialsOwnRegistry)
    {
        const Instance<Material> material = Keep(Material::Create(MaterialOf(OwnSrgType(true))));
        ASSERT_TRUE(material);
        const int32_t type = material->GetMaterialTypeId();
        const int32_t instance = material->GetMaterialInstanceId();
        const VQ::RHI::SamplerState clamp = VQ::RHI::SamplerState::CreateAnisotropic(2, VQ::RHI::AddressMode::Clamp);

        // The result stays in first for the whole test, which keeps its slot taken for the checks
        // below.
        const auto first = m_materialSystem->RegisterTextureSampler(type, instance, clamp);
        ASSERT_TRUE(first);
        // An equal state gives back the very same object, so two users of one state take one slot.
        EXPECT_EQ(m_materialSystem->RegisterTextureSampler(type, instance, clamp), first);
        EXPECT_EQ(m_materialSystem->GetRegisteredTextureSampler(type, instance, first->m_samplerIndex), clamp);
        const VQ::RHI::SamplerState fallback = m_materialSystem->GetRegisteredTextureSampler(type, instance, 99);
        EXPECT_EQ(fallback.m_anisotropyMax, 16u) << "an index out of range gives the registry's default entry";
        EXPECT_TRUE(fallback.m_anisotropyEnable);

        // Compiling the material's SRG writes the registry's states into its sampler array.
        EXPECT_TRUE(material->SetPropertyValue(material->FindPropertyIndex(VQ::Name("roughness")), 0.5f));
        // The property was changed just before, so the material has something to compile when the
        // system runs.
        m_materialSystem->Compile();
        ShaderResourceGroup& srg = *material->GetShaderResourceGroup();
        const std::span<const VQ::RHI::SamplerState> samplers = srg.GetSamplerArray(srg.FindShaderInputSamplerIndex(VQ::Name("m_samplers")));
        ASSERT_EQ(samplers.size(), 4u);
        // The index handed out by the registry is also the place in the SRG's array; shaders can
        // therefore use the one number to find the sampler.
        EXPECT_EQ(samplers[first->m_samplerIndex], clamp);

        // A material without a registry, and ids that name nothing, get a default-constructed state.
        const Instance<Material> plain = Keep(Material::Create(MaterialOf(OwnSrgType(false))));
        // Without a sampler array in its SRG the material has no registry: registering gives null,
        // and reading gives a default state instead of a registry's entry. The ids 7 and 7 name no
        // material and end the same way.
        EXPECT_FALSE(m_materialSystem->RegisterTextureSampler(plain->GetMaterialTypeId(), plain->GetMaterialInstanceId(), clamp));
        EXPECT_EQ(m_materialSystem->GetRegisteredTextureSampler(plain->GetMaterialTypeId(), plain->GetMaterialInstanceId(), 0),
            VQ::RHI::SamplerState());
        EXPECT_EQ(m_materialSystem->GetRegisteredTextureSampler(7, 7, 0), VQ::RHI::SamplerState());
        EXPECT_EQ(m_materialSystem->RegisterMaterialTexture(type, instance, nullptr), -1);
    }

    TEST_F(MaterialSystemTest, TypesMatchingTheSceneSrgShareItAndTheirParametersLiveInOneBufferPerType)
    {
        // Comes before the first material, so that its registration already finds the scene SRG.
        AddSceneShader();
        const Asset<MaterialTypeAsset> shared = SharedType();
        const Instance<Material> first = Keep(Material::Create(MaterialOf(shared)));
        const Instance<Material> second = Keep(Material::Create(MaterialOf(shared)));
        // A type that does not match runs next to the shared one. It takes type id 1 and gets no
        // parameter buffer, so the index table has an entry without a buffer to test.
        const Instance<Material> own = Keep(Material::Create(MaterialOf(OwnSrgType())));
        ASSERT_TRUE(first && second && own);
        ASSERT_TRUE(m_materialSystem->GetSceneMaterialSrg());
        EXPECT_TRUE(first->UsesSceneMaterialSrg());
        EXPECT_EQ(first->GetShaderResourceGroup().get(), m_materialSystem->GetSceneMaterialSrg().get());
        EXPECT_EQ(second->GetShaderResourceGroup().get(), m_materialSystem->GetSceneMaterialSrg().get());
        EXPECT_FALSE(own->UsesSceneMaterialSrg());

        EXPECT_TRUE(second->SetPropertyValue(second->FindPropertyIndex(VQ::Name("roughness")), 0.25f));
        // The material is compiled first, so that its shader parameters hold 0.25 when the system
        // uploads them.
        EXPECT_TRUE(second->Compile());
        m_materialSystem->Compile();

        // Instance i's bytes at i x the parameter size; the type index buffer names only shared types.
        const Instance<Buffer> parameters = m_materialSystem->GetMaterialParameterBuffer(first->GetMaterialTypeId());
        ASSERT_TRUE(parameters);
        EXPECT_FALSE(m_materialSystem->GetMaterialParameterBuffer(own->GetMaterialTypeId()));
        const std::vector<uint32_t> words = Words(Memory(*parameters));
        // Two instances of equal size fill the buffer, so half its words is the stride. Within an
        // instance, word 0 is the type id, word 1 the instance id and word 2 roughness; with a
        // stride of 4, the second roughness would be word 6.
        ASSERT_EQ(words.size() % 2, 0u);
        const std::size_t stride = words.size() / 2;
        ASSERT_GE(stride, 3u) << "type id, instance id, roughness";
        EXPECT_EQ(words[0], 0u);
        EXPECT_EQ(words[1], 0u);
        EXPECT_EQ(words[stride + 0], 0u);
        EXPECT_EQ(words[stride + 1], 1u);
        float roughness = 0.0f;
        std::memcpy(&roughness, &words[stride + 2], 4);
        EXPECT_EQ(roughness, 0.25f);

        const Instance<Buffer> indices = m_materialSystem->GetMaterialTypeBufferIndicesBuffer();
        ASSERT_TRUE(indices);
        ShaderResourceGroup& scene = *m_materialSystem->GetSceneMaterialSrg();
        // The table is found by the input's name, as a shader would find it, and must be the
        // buffer the system reports.
        EXPECT_EQ(scene.GetBuffer(scene.FindShaderInputBufferIndex(VQ::Name("m_materialTypeBufferIndices"))).get(), indices.get());
        // The back end gives the parameter buffer's view a bindless index; the next registration change publishes it.
        const VQ::RHI::Ptr<VQ::RHI::BufferView> view = parameters->GetRHIBuffer()->GetBufferView(
            VQ::RHI::BufferViewDescriptor::CreateRaw(0, static_cast<uint32_t>(parameters->GetBufferSize())));
        // The first number is the read index, and 42 is therefore what the table has to publish.
        static_cast<VqTest::Rhi::TestDeviceView<VQ::RHI::DeviceBufferView>&>(*view->GetDeviceBufferView(0)).SetBindlessIndices(42, 43);
        // One more type registers, which is the change that makes Compile write the table again.
        // The new type becomes entry 2.
        const Instance<Material> third = Keep(Material::Create(MaterialOf(OwnSrgType())));
        m_materialSystem->Compile();
        const std::vector<uint32_t> typeIndices = Words(Memory(*indices));
        ASSERT_GE(typeIndices.size(), 3u);
        EXPECT_EQ(typeIndices[0], 42u);
        EXPECT_EQ(typeIndices[1], 0xFFFFFFFFu) << "type 1 has SRGs of its own";
        EXPECT_EQ(typeIndices[2], 0xFFFFFFFFu);

        // A shared sampler is registered once and reaches the scene SRG at the next Compile.
        const VQ::RHI::SamplerState clamp = VQ::RHI::SamplerState::CreateAnisotropic(2, VQ::RHI::AddressMode::Clamp);
        const auto sampler = m_materialSystem->RegisterTextureSampler(first->GetMaterialTypeId(), first->GetMaterialInstanceId(), clamp);
        ASSERT_TRUE(sampler);
        // Materials on the shared path use one registry, so second gets the object that first was
        // given although its instance id differs.
        EXPECT_EQ(m_materialSystem->RegisterTextureSampler(second->GetMaterialTypeId(), second->GetMaterialInstanceId(), clamp), sampler);
        m_materialSystem->Compile();
        EXPECT_EQ(scene.GetSamplerArray(scene.FindShaderInputSamplerIndex(VQ::Name("m_samplers")))[sampler->m_samplerIndex], clamp);
        EXPECT_TRUE(m_trace.Asserts().empty()) << ::testing::PrintToString(m_trace.Asserts());
    }

    // A registration given back twice (or one never handed out) must not put its instance id into the free list a
    // second time: two later materials would then share one slot, and the later one's release would wipe the other's.
    TEST_F(MaterialSystemTest, AReleaseOfAnInstanceThatIsNotRegisteredChangesNothing)
    {
        const Asset<MaterialTypeAsset> type = OwnSrgType();
        const Asset<MaterialAsset> asset = MaterialOf(type);
        Instance<Material> first = Material::Create(asset);
        const Instance<Material> kept = Keep(Material::Create(asset));
        ASSERT_TRUE(first && kept);
        // Takes the ids down while the material lives, to hand them back by hand later.
        MaterialInstanceData record;
        record.m_materialTypeId = first->GetMaterialTypeId();
        record.m_materialInstanceId = first->GetMaterialInstanceId();
        first = nullptr;
        // first has gone and given back instance 0 already, so this is a second release of the
        // same pair.
        m_materialSystem->ReleaseMaterialInstance(record);
        MaterialInstanceData unused;
        unused.m_materialTypeId = kept->GetMaterialTypeId();
        // Never handed out: the type has used instances 0 and 1 so far.
        unused.m_materialInstanceId = 5;
        m_materialSystem->ReleaseMaterialInstance(unused);

        const Instance<Material> a = Keep(Material::Create(asset));
        const Instance<Material> b = Keep(Material::Create(asset));
        const Instance<Material> c = Keep(Material::Create(asset));
        ASSERT_TRUE(a && b && c);
        // kept holds 1, so the three new materials share out 0, 2 and 3. With 0 in the free list
        // twice, a and b would both get it, and the sorted list would begin with 0, 0.
        std::vector<int32_t> ids = { kept->GetMaterialInstanceId(), a->GetMaterialInstanceId(), b->GetMaterialInstanceId(),
            c->GetMaterialInstanceId() };
        std::sort(ids.begin(), ids.end());
        EXPECT_EQ(ids, (std::vector<int32_t>{ 0, 1, 2, 3 })) << "two live materials were given one instance id";
        EXPECT_NE(a->GetShaderResourceGroup().get(), b->GetShaderResourceGroup().get());
    }

    TEST_F(MaterialSystemTest, ShutdownUnregistersOnceAndMaterialsOutlivingItReleaseNothing)
    {
        Instance<Material> survivor = Material::Create(MaterialOf(OwnSrgType()));
        ASSERT_TRUE(survivor);
        // Stops the system while survivor is still registered. The interface and the material
        // database go; the material object stays with the test.
        m_materialSystem->Shutdown();
        EXPECT_EQ(VQ::Interface<IMaterialInstanceHandler>::Get(), nullptr);
        EXPECT_FALSE(VQ::Data::InstanceDatabase<Material>::IsReady());
        // A second stop finds nothing left to undo.
        m_materialSystem->Shutdown();
        m_trace.Clear();
        // The last reference goes with no system to report to, so the release has to be skipped
        // without an assert.
        survivor = nullptr;
        EXPECT_TRUE(m_trace.Asserts().empty()) << ::testing::PrintToString(m_trace.Asserts());

        // Init without an image system asserts and goes on without a null texture.
        m_imageSystem.reset();
        m_trace.Clear();
        // Init is where the null texture is made, so this is the call that notices the absent
        // image system. It reports that once, carries on and registers the system all the same.
        m_materialSystem->Init();
        EXPECT_EQ(m_trace.Asserts(), std::vector<std::string>{ "ImageSystem needs to be initialized before the MaterialSystem." });
        EXPECT_FALSE(m_materialSystem->GetNullTexture());
        EXPECT_EQ(VQ::Interface<IMaterialInstanceHandler>::Get(), m_materialSystem.get());
    }

    // A material from before a restart holds ids of the earlier run: given back to the new one, they would free the
    // slot of the material that holds them now.
    TEST_F(MaterialSystemTest, AMaterialOutlivingARestartLeavesTheNewRunsRegistrationsAlone)
    {
        const Asset<MaterialTypeAsset> type = OwnSrgType();
        // Gets type 0, instance 0 in the first run; the restart below hands the same pair to
        // current.
        Instance<Material> survivor = Material::Create(MaterialOf(type));
        ASSERT_TRUE(survivor);
        m_materialSystem->Shutdown();
        // The restart empties the tables, so numbering begins at 0 again while survivor still
        // exists from the run before.
        m_materialSystem->Init();
        const Instance<Material> current = Keep(Material::Create(MaterialOf(type)));
        ASSERT_TRUE(current);
        EXPECT_EQ(std::make_pair(current->GetMaterialTypeId(), current->GetMaterialInstanceId()), std::make_pair(0, 0));

        survivor = nullptr;
        const Instance<Material> next = Keep(Material::Create(MaterialOf(type)));
        ASSERT_TRUE(next);
        // Had the old pair been accepted, instance 0 would count as free and next would get (0, 0)
        // while current still uses it.
        EXPECT_EQ(std::make_pair(next->GetMaterialTypeId(), next->GetMaterialInstanceId()), std::make_pair(0, 1))
            << "the survivor gave back the registration of the current material";
        EXPECT_TRUE(m_trace.Asserts().empty()) << ::testing::PrintToString(m_trace.Asserts());
    }

    // The shader parameters of a material that outlives the system followed the layout copy the system kept for its
    // type, gone with the system's tables.
    TEST_F(MaterialSystemTest, AMaterialOutlivingItsSystemCanStillBeChangedAndCompiled)
    {
        Instance<Material> survivor = Material::Create(MaterialOf(OwnSrgType()));
        ASSERT_TRUE(survivor && survivor->GetMaterialShaderParameter());
        m_materialSystem->Shutdown();
        m_trace.Clear();
        // Changes a value with the system gone. The write needs the parameter layout to find its
        // place, so the material has to keep that layout alive by itself.
        EXPECT_TRUE(survivor->SetPropertyValue(survivor->FindPropertyIndex(VQ::Name("roughness")), 0.75f));
        survivor->Compile();
        // Shutdown took the registration away; -1 says that the material is registered nowhere.
        EXPECT_EQ(survivor->GetMaterialTypeId(), -1);
        EXPECT_TRUE(m_trace.Asserts().empty()) << ::testing::PrintToString(m_trace.Asserts());
        EXPECT_TRUE(m_trace.Errors().empty()) << ::testing::PrintToString(m_trace.Errors());
        survivor = nullptr;
        // Started again after the survivor has gone, so the test ends with a running system as it
        // began.
        m_materialSystem->Init();
    }

    TEST_F(MaterialSystemTest, ASecondInitOrASecondSystemLeavesOneRegistrationAndTheRunningOnesDatabase)
    {
        // The system runs already. A second Init must not register it twice, which the one
        // Shutdown further down would bring to light.
        m_materialSystem->Init();
        EXPECT_EQ(VQ::Interface<IMaterialInstanceHandler>::Get(), m_materialSystem.get());
        {
            // Lives in a block of its own, so that its destructor has run as well before the
            // checks on the first system.
            MaterialSystem second;
            second.Init();
            second.Shutdown();
        }
        EXPECT_EQ(VQ::Interface<IMaterialInstanceHandler>::Get(), m_materialSystem.get());
        EXPECT_TRUE(VQ::Data::InstanceDatabase<Material>::IsReady()) << "the second system destroyed the running one's database";
        EXPECT_TRUE(Material::Create(MaterialOf(OwnSrgType())));
        // One stop answers two Init calls: starts are not counted.
        m_materialSystem->Shutdown();
        EXPECT_EQ(VQ::Interface<IMaterialInstanceHandler>::Get(), nullptr) << "a system started twice stayed registered after its stop";
        m_materialSystem->Init();
    }

    TEST_F(MaterialSystemTest, LifecycleMatrixOfTheSystem)
    {
        // The matrix makes systems of its own, and a system that is already running would keep
        // them from registering.
        m_materialSystem->Shutdown();
        VqTest::LifecycleCalls<MaterialSystem> calls;
        calls.make = [] { return std::make_unique<MaterialSystem>(); };
        calls.start = [](MaterialSystem& system)
        {
            system.Init();
            // A start counts as done when the interface points to this very system, so one that
            // was refused answers false.
            return VQ::Interface<IMaterialInstanceHandler>::Get() == &system;
        };
        calls.stop = [](MaterialSystem& system) { system.Shutdown(); };
        calls.state = [](MaterialSystem& system)
        {
            // Puts what can be seen of a system from outside into one text: whether it holds the
            // interface, whether the material database exists and whether a null texture was made.
            return std::string(VQ::Interface<IMaterialInstanceHandler>::Get() == &system ? "registered" : "not registered") + ", database " +
                (VQ::Data::InstanceDatabase<Material>::IsReady() ? "ready" : "gone") + ", null texture " +
                (system.GetNullTexture() ? "made" : "none");
        };
        // Started while another system runs: refused, and the other one's database stays.
        calls.failingStart = [](MaterialSystem& system)
        {
            MaterialSystem running;
            running.Init();
            // running holds the interface, so this Init is refused. The Shutdown after it belongs
            // to the check: stopping a system that never got started must leave the other one's
            // database alone.
            system.Init();
            const bool registered = VQ::Interface<IMaterialInstanceHandler>::Get() == &system;
            system.Shutdown();
            // Read before running stops, since that stop removes the database too.
            const bool databaseKept = VQ::Data::InstanceDatabase<Material>::IsReady();
            running.Shutdown();
            // Answers true if the start got through or the database was lost, so false is the
            // wanted outcome.
            return registered || !databaseKept;
        };
        VqTest::RunLifecycleMatrix(calls);
        EXPECT_EQ(VQ::Interface<IMaterialInstanceHandler>::Get(), nullptr);
        m_materialSystem->Init();
    }

    // A buffer that could not grow for a new instance holds no room for its bytes: the frame that failed must not
    // count them as uploaded, and the buffer grows at a later frame though no material comes or goes.
    TEST_F(MaterialSystemTest, AGrowingParameterBufferUploadsEveryInstanceAgain)
    {
        // Added once for both passes. Each pass makes a new shared type and so begins with a
        // parameter buffer of its own, although the first pass's materials are still kept.
        AddSceneShader();
        for (const bool refusedOnce : { false, true })
        {
            SCOPED_TRACE(refusedOnce ? "growth refused once" : "growth granted");
            const Asset<MaterialTypeAsset> shared = SharedType();
            const Instance<Material> first = Keep(Material::Create(MaterialOf(shared, { { "roughness", MaterialPropertyValue(0.5f) } })));
            ASSERT_TRUE(first && first->UsesSceneMaterialSrg());
            m_materialSystem->Compile();
            const Instance<Buffer> parameters = m_materialSystem->GetMaterialParameterBuffer(first->GetMaterialTypeId());
            ASSERT_TRUE(parameters);
            // With one instance in the buffer, its size is the size of one instance in bytes.
            const uint64_t stride = parameters->GetBufferSize();

            // A second instance of the same type makes the buffer too small, so the next Compile
            // has to grow it.
            const Instance<Material> second = Keep(Material::Create(MaterialOf(shared, { { "roughness", MaterialPropertyValue(0.75f) } })));
            if (refusedOnce)
            {
                const std::string bufferInit = "BufferPool0.InitBufferInternal";
                // Makes the test back end answer OutOfMemory when a buffer is initialised, until
                // StopFailing. That limits the failure to the one Compile in between.
                m_rhi->Log().FailOn(bufferInit, VQ::RHI::ResultCode::OutOfMemory);
                m_materialSystem->Compile();
                m_rhi->Log().StopFailing(bufferInit);
                ASSERT_EQ(parameters->GetBufferSize(), stride) << "the failure did not reach the buffer";
            }
            // In the refused pass nothing has changed since the failure, so the system has to
            // remember by itself that the growth and the upload are still owed.
            m_materialSystem->Compile();
            ASSERT_EQ(parameters->GetBufferSize(), 2 * stride);
            const std::vector<uint32_t> words = Words(Memory(*parameters));
            ASSERT_EQ(words.size(), 2 * stride / 4);
            float values[2] = {};
            std::memcpy(&values[0], &words[2], 4);
            // stride counts bytes and words counts fours: with 16 bytes per instance, the second
            // one would start at word 4 and its roughness would be word 6.
            std::memcpy(&values[1], &words[stride / 4 + 2], 4);
            EXPECT_EQ(values[0], 0.5f) << "the first instance's bytes are written again into the new buffer";
            EXPECT_EQ(values[1], 0.75f);
            // Word 1 of the second instance is its instance id, which shows that the whole record
            // was written and not just the property.
            EXPECT_EQ(words[stride / 4 + 1], 1u);
        }
    }

    // A frame whose parameter buffer could not be made uploaded nothing: the materials' bytes are still owed to the
    // buffer made at a later frame, though they have not changed since.
    TEST_F(MaterialSystemTest, ParametersCompiledWhileTheirBufferCouldNotBeMadeReachTheBufferMadeLater)
    {
        AddSceneShader();
        const Instance<Material> material = Keep(Material::Create(MaterialOf(SharedType(), { { "roughness", MaterialPropertyValue(0.5f) } })));
        ASSERT_TRUE(material && material->UsesSceneMaterialSrg());
        const std::string bufferInit = "BufferPool0.InitBufferInternal";
        m_rhi->Log().FailOn(bufferInit, VQ::RHI::ResultCode::OutOfMemory);
        // Unlike in the growth test there is no older buffer here, so the refused allocation
        // leaves the type with none at all.
        m_materialSystem->Compile();
        m_rhi->Log().StopFailing(bufferInit);
        ASSERT_FALSE(m_materialSystem->GetMaterialParameterBuffer(material->GetMaterialTypeId())) << "the failure did not reach the buffer";

        // Nothing was set or registered in between. The 0.5 arrives because the failed frame did
        // not mark the material's bytes as uploaded.
        m_materialSystem->Compile();
        const Instance<Buffer> parameters = m_materialSystem->GetMaterialParameterBuffer(material->GetMaterialTypeId());
        ASSERT_TRUE(parameters);
        const std::vector<uint32_t> words = Words(Memory(*parameters));
        // Words 0 and 1 are the two ids and word 2 is roughness, so three words are the least that
        // can be read.
        ASSERT_GE(words.size(), 3u);
        float roughness = 0.0f;
        std::memcpy(&roughness, &words[2], 4);
        EXPECT_EQ(roughness, 0.5f);
    }

    // The per-type index table could not grow for a new type: the frame that failed to publish it must not count as
    // having done so, or the shaders go on reading the short table until some other type comes or goes.
    TEST_F(MaterialSystemTest, ATypeIndexTableThatCouldNotGrowIsWrittenAtTheNextCompile)
    {
        AddSceneShader();
        const Instance<Material> shared = Keep(Material::Create(MaterialOf(SharedType())));
        ASSERT_TRUE(shared && shared->UsesSceneMaterialSrg());
        m_materialSystem->Compile();
        ASSERT_TRUE(m_materialSystem->GetMaterialTypeBufferIndicesBuffer());
        // The size in bytes; at four bytes per type it tells how many types the table has room
        // for.
        const uint64_t before = m_materialSystem->GetMaterialTypeBufferIndicesBuffer()->GetBufferSize();

        std::vector<Instance<Material>> own;
        // Adds types until the present number no longer fits. A table of 16 bytes would stop this
        // at four types of their own plus the shared one, which need 20 bytes.
        while (4u * (own.size() + 1) <= before)
        {
            own.push_back(Keep(Material::Create(MaterialOf(OwnSrgType()))));
        }
        // One more on top, the type whose entry is checked at the end. In the example, own then
        // has 5 elements, typeCount is 6 and the entry is words[5].
        own.push_back(Keep(Material::Create(MaterialOf(OwnSrgType()))));
        const std::size_t typeCount = own.size() + 1;
        const std::string bufferInit = "BufferPool0.InitBufferInternal";
        m_rhi->Log().FailOn(bufferInit, VQ::RHI::ResultCode::OutOfMemory);
        m_materialSystem->Compile();
        m_rhi->Log().StopFailing(bufferInit);
        // The old table has to stay in use after the failure, at its old size. A different size
        // would mean that the refusal hit something else.
        ASSERT_EQ(m_materialSystem->GetMaterialTypeBufferIndicesBuffer()->GetBufferSize(), before) << "the failure did not reach the table";

        // No type has come or gone since, so it is the unfinished write of the failed frame that
        // makes Compile grow the table now.
        m_materialSystem->Compile();
        const Instance<Buffer> indices = m_materialSystem->GetMaterialTypeBufferIndicesBuffer();
        ASSERT_TRUE(indices);
        const std::vector<uint32_t> words = Words(Memory(*indices));
        ASSERT_GE(words.size(), typeCount) << "the table still has room for the types before the failure only";
        EXPECT_EQ(words[typeCount - 1], 0xFFFFFFFFu) << "the last type has SRGs of its own";
    }

    using MaterialSystemHandlerTest = VqAssetTest::AssetFixture;

    TEST_F(MaterialSystemHandlerTest, TheMaterialHandlersAreTheTypeThenTheMaterialInTheMaterialGroup)
    {
        // The dictionary is declared before the handlers and so outlives them. No material system
        // runs here, as the handlers come from a static function.
        VqTest::NameDictionaryScope names;
        VQStd::vector<std::unique_ptr<VQ::Data::AssetHandler>> handlers;
        MaterialSystem::GetAssetHandlers(handlers);
        ASSERT_EQ(handlers.size(), 2u);
        // The order is part of what is tested: the type handler comes before the material handler,
        // and the loop compares by position.
        const std::vector<std::pair<VQ::Uuid, std::string>> expected = { { MaterialTypeAsset::RTTI_Type(), "vqmaterialtype" },
            { MaterialAsset::RTTI_Type(), "vqmaterial" } };
        for (std::size_t i = 0; i < handlers.size(); ++i)
        {
            VQ::Data::AssetTypeList types;
            handlers[i]->GetHandledAssetTypes(types);
            ASSERT_EQ(types.size(), 1u);
            EXPECT_EQ(types[0], expected[i].first);
            // GetAssetHandlers also registers what it makes: the asset manager knows the same
            // objects that the vector owns.
            EXPECT_EQ(VQ::Data::AssetManager::Instance().GetHandler(types[0]), handlers[i].get());
            const char* group = nullptr;
            // group stays null if nobody answers on the bus for this type, and the string
            // comparison below then fails instead of reading through a null pointer.
            VQ::AssetTypeInfoBus::EventResult(group, types[0], &VQ::AssetTypeInfo::GetGroup);
            EXPECT_STREQ(group, "Material");
            VQStd::vector<VQStd::string> extensions;
            VQ::AssetTypeInfoBus::Event(types[0], &VQ::AssetTypeInfo::GetAssetTypeExtensions, extensions);
            ASSERT_EQ(extensions.size(), 1u);
            EXPECT_EQ(extensions[0], expected[i].second.c_str());
        }
    }

    TEST_F(MaterialSystemTest, TheNullTextureIndexReachesTheSceneSrgAndOwnSrgsThatAskForIt)
    {
        // An image system with an attachment pool: the material system makes its null texture there.
        VQ::Data::AssetManager::Instance().RegisterHandler(new AssetHandler<ResourcePoolAsset>(), ResourcePoolAsset::RTTI_Type());
        VQ::Data::AssetManager::Instance().RegisterHandler(new AssetHandler<AttachmentImageAsset>(), AttachmentImageAsset::RTTI_Type());
        // Pools and attachment images are instances made from assets, so both kinds need a
        // database before the pool can be created. The create functions cast the asset without a
        // check; this holds because each database is set up for that one asset type.
        VQ::Data::InstanceHandler<AttachmentImagePool> poolHandler;
        poolHandler.m_createFunction = [](VQ::Data::AssetData* asset) { return AttachmentImagePool::CreateInternal(*static_cast<ResourcePoolAsset*>(asset)); };
        VQ::Data::InstanceDatabase<AttachmentImagePool>::Create(ResourcePoolAsset::RTTI_Type(), poolHandler);
        VQ::Data::InstanceHandler<AttachmentImage> imageHandler;
        imageHandler.m_createFunction = [](VQ::Data::AssetData* asset) { return AttachmentImage::CreateInternal(*static_cast<AttachmentImageAsset*>(asset)); };
        VQ::Data::InstanceDatabase<AttachmentImage>::Create(AttachmentImageAsset::RTTI_Type(), imageHandler);
        ResourcePoolAssetCreator poolCreator;
        poolCreator.Begin(VQ::Data::AssetId(VQ::Uuid::CreateName("material system pool"), 0));
        poolCreator.SetPoolDescriptor(std::make_unique<VQ::RHI::ImagePoolDescriptor>());
        poolCreator.SetPoolName("SystemAttachmentPool");
        Asset<ResourcePoolAsset> poolAsset;
        ASSERT_TRUE(poolCreator.End(poolAsset));
        // The null texture is made in Init, so the system is stopped here and started again when
        // the image system with the pool is in place.
        m_materialSystem->Shutdown();
        Instance<AttachmentImagePool> pool = AttachmentImagePool::FindOrCreate(poolAsset);
        ASSERT_TRUE(pool) << ::testing::PrintToString(m_trace.Errors());
        // Emptied first, because the assignment alone would construct the new image system while
        // the old one still exists.
        m_imageSystem.reset();
        m_imageSystem = std::make_unique<RpiTest::TestImageSystem>(pool);
        m_materialSystem->Init();

        const Instance<AttachmentImage>& nullTexture = m_materialSystem->GetNullTexture();
        ASSERT_TRUE(nullTexture);
        EXPECT_EQ(nullTexture->GetDescriptor().m_size.m_width, 8u);
        EXPECT_EQ(nullTexture->GetDescriptor().m_size.m_height, 8u);
        EXPECT_EQ(nullTexture->GetDescriptor().m_format, VQ::RHI::Format::R8G8B8A8_UNORM);
        ASSERT_TRUE(nullTexture->GetImageView());
        // Read index 7 is what has to show up in the SRG constants. It is set before the first
        // material and the first Compile of this run, so no earlier index has been published.
        static_cast<VqTest::Rhi::TestDeviceView<VQ::RHI::DeviceImageView>&>(*nullTexture->GetImageView()->GetDeviceImageView(0))
            .SetBindlessIndices(7, 8);

        AddSceneShader();
        const Instance<Material> shared = Keep(Material::Create(MaterialOf(SharedType())));
        // The extra name gives the shader's own material SRG a constant m_nullTextureIndex, which
        // is how such an SRG asks for the index.
        const Asset<ShaderAsset> ownShader = MaterialShader(Layout({ Bool("o_fog", 0, 0) }), { "m_nullTextureIndex" });
        const Instance<Material> own = Keep(Material::Create(MaterialOf(MaterialType([&](MaterialTypeAssetCreator& c) { c.AddShader(ownShader); }))));
        ASSERT_TRUE(shared && own);
        m_materialSystem->Compile();

        const auto constantOf = [](ShaderResourceGroup& srg)
        {
            const std::span<const uint8_t> bytes = srg.GetConstantRaw(srg.FindShaderInputConstantIndex(VQ::Name("m_nullTextureIndex")));
            uint32_t value = 0;
            // A constant that does not have four bytes leaves the result at 0, which cannot be
            // taken for the expected 7.
            if (bytes.size() == 4)
            {
                std::memcpy(&value, bytes.data(), 4);
            }
            return value;
        };
        EXPECT_EQ(constantOf(*m_materialSystem->GetSceneMaterialSrg()), 7u);
        EXPECT_EQ(constantOf(*own->GetShaderResourceGroup()), 7u);

        // Taken down by hand, users before what they use: the fixture's materials, the system with
        // its null texture, the image system, then the pool and its asset. The two databases go
        // last, after these holders of their instances.
        m_materials.clear();
        m_materialSystem->Shutdown();
        m_imageSystem.reset();
        pool = nullptr;
        poolAsset.Reset();
        VQ::Data::InstanceDatabase<AttachmentImage>::Destroy();
        VQ::Data::InstanceDatabase<AttachmentImagePool>::Destroy();
    }

    TEST_F(MaterialSystemTest, AReloadedSceneShaderGivesItsNewSrgTheTypeBufferIndicesAtTheNextCompile)
    {
        const Asset<ShaderAsset> scene = AddSceneShader();
        const Instance<Material> shared = Keep(Material::Create(MaterialOf(SharedType())));
        ASSERT_TRUE(shared && shared->UsesSceneMaterialSrg());
        m_materialSystem->Compile();
        const Instance<Buffer> indices = m_materialSystem->GetMaterialTypeBufferIndicesBuffer();
        ASSERT_TRUE(indices);
        // Held until the end of the test. While the old group lives, the new one cannot be given
        // its address, so the comparison of the two pointers means something.
        const Instance<ShaderResourceGroup> before = m_materialSystem->GetSceneMaterialSrg();

        // The rebuilt product, as the asset manager hands it over; no material registers or leaves afterwards.
        const Asset<ShaderAsset> rebuilt = ShaderWithSrg(Layout({ Bool("o_fog", 0, 0) }), SceneSrgLayout());
        // The event goes to the id of the first product, the one the system loaded, and carries
        // the rebuilt asset with it.
        VQ::Data::AssetBus::Event(scene.GetId(), &VQ::Data::AssetEvents::OnAssetReloaded, Asset<VQ::Data::AssetData>(rebuilt));
        const Instance<ShaderResourceGroup> after = m_materialSystem->GetSceneMaterialSrg();
        ASSERT_TRUE(after);
        ASSERT_NE(after.get(), before.get()) << "the reload re-creates the scene SRG";
        // No registration has changed, so the new SRG itself has to be the reason for Compile to
        // bind the table again.
        m_materialSystem->Compile();
        EXPECT_EQ(after->GetBuffer(after->FindShaderInputBufferIndex(VQ::Name("m_materialTypeBufferIndices"))).get(), indices.get())
            << "shaders reading the re-created scene SRG find no parameter buffers";
    }

    // A rebuild of the scene shader that has no scene SRG (an edit half done), then one that has it again: a material
    // of a shared type that registered in between must end up drawing with the scene SRG like the others.
    TEST_F(MaterialSystemTest, AMaterialRegisteredWhileTheRebuiltSceneShaderHadNoSrgJoinsTheSceneSrgLater)
    {
        const Asset<ShaderAsset> scene = AddSceneShader();
        const Asset<MaterialTypeAsset> type = SharedType();
        const Instance<Material> first = Keep(Material::Create(MaterialOf(type)));
        ASSERT_TRUE(first && first->UsesSceneMaterialSrg());
        m_materialSystem->Compile();

        auto noSceneSrg = SceneSrgLayout();
        // The same inputs under another name, so the rebuilt shader has no SRG that the system
        // would take for the scene's.
        noSceneSrg->SetName(VQ::Name("SomeOtherSrg"));
        const Asset<ShaderAsset> broken = ShaderWithSrg(Layout({ Bool("o_fog", 0, 0) }), noSceneSrg);
        VQ::Data::AssetBus::Event(scene.GetId(), &VQ::Data::AssetEvents::OnAssetReloaded, Asset<VQ::Data::AssetData>(broken));
        // Registers while there is no scene SRG to share. What it draws with in the meantime is
        // left open; here it just has to exist.
        const Instance<Material> between = Keep(Material::Create(MaterialOf(type)));
        ASSERT_TRUE(between);
        m_materialSystem->Compile();

        const Asset<ShaderAsset> mended = ShaderWithSrg(Layout({ Bool("o_fog", 0, 0) }), SceneSrgLayout());
        VQ::Data::AssetBus::Event(scene.GetId(), &VQ::Data::AssetEvents::OnAssetReloaded, Asset<VQ::Data::AssetData>(mended));
        // The mended shader alone does not finish the job in this test: the materials are looked
        // at after a Compile with the new scene SRG in place.
        m_materialSystem->Compile();
        const Instance<ShaderResourceGroup> sceneSrg = m_materialSystem->GetSceneMaterialSrg();
        ASSERT_TRUE(sceneSrg);
        // first shared the scene SRG before the broken build and between was made during it. Both
        // must end on the mended group, as the RPI object and as the RHI group that a draw binds.
        for (const Instance<Material>& material : { first, between })
        {
            EXPECT_EQ(material->GetShaderResourceGroup().get(), sceneSrg.get());
            EXPECT_EQ(material->GetRHIShaderResourceGroup(), sceneSrg->GetRHIShaderResourceGroup());
            EXPECT_TRUE(material->GetMaterialShaderParameter()) << "the material's parameters reach no buffer";
        }
    }

    // A material type rebuilt under the same asset id with its shader parameters moved, while a material of the earlier
    // build is still registered: a material initialised again from the rebuilt type must be laid out by the rebuild,
    // and the earlier material keeps its own layout until it goes.
    TEST_F(MaterialSystemTest, AMaterialOfARebuiltTypeIsLaidOutByTheRebuildWhileTheEarlierBuildIsInUse)
    {
        const Asset<ShaderAsset> shader = MaterialShader(Layout({ Bool("o_fog", 0, 0) }));
        // The shader is the same for both builds and the property list differs, so what moves is
        // the place of the parameters.
        const auto build = [&](std::vector<const char*> properties) { return BuildOfType(shader, properties); };
        const auto floatOf = [](const std::vector<uint8_t>& bytes)
        {
            // A read that does not give four bytes is answered with -1, which none of the checks
            // expects.
            float value = -1.0f;
            if (bytes.size() == sizeof(value))
            {
                std::memcpy(&value, bytes.data(), sizeof(value));
            }
            return value;
        };
        const Asset<MaterialTypeAsset> first = build({ "roughness" });
        // Not passed to Keep, because the test has to release it later.
        Instance<Material> earlier = Material::Create(MaterialOf(first, { { "roughness", MaterialPropertyValue(0.75f) } }));
        const Instance<Material> again = Keep(Material::Create(MaterialOf(first)));
        ASSERT_TRUE(earlier && again);

        // roughness moves from the first place to the third, behind metallic and extra. With the
        // earlier layout, its value would be written to the place that now belongs to metallic.
        const Asset<MaterialTypeAsset> rebuilt = build({ "metallic", "extra", "roughness" });
        const Asset<MaterialAsset> fromRebuilt = MaterialOf(rebuilt, { { "roughness", MaterialPropertyValue(0.5f) }, { "extra", MaterialPropertyValue(0.25f) } });
        // Initialises a living material again instead of creating one: it has to give up its
        // registration under the first build and take one under the rebuild.
        ASSERT_EQ(again->Init(*fromRebuilt.Get()), VQ::RHI::ResultCode::Success);
        EXPECT_TRUE(again->Compile());
        EXPECT_TRUE(earlier->Compile());
        m_materialSystem->Compile();

        EXPECT_EQ(floatOf(ParameterBytes(*again, *rebuilt.Get(), "roughness")), 0.5f);
        EXPECT_EQ(floatOf(ParameterBytes(*again, *rebuilt.Get(), "extra")), 0.25f);
        // The earlier material is read with the first build's layout, which has to stay intact
        // while the rebuild is in use beside it.
        EXPECT_EQ(floatOf(ParameterBytes(*earlier, *first.Get(), "roughness")), 0.75f);
        // Both builds have the same asset id, so that id cannot tell them apart. As long as both
        // have a material, they need two type ids.
        EXPECT_NE(again->GetMaterialTypeId(), earlier->GetMaterialTypeId());

        // The earlier build goes with its last material; the rebuild's type is still found by the asset's id.
        const int32_t rebuiltType = again->GetMaterialTypeId();
        earlier = nullptr;
        // Removing the first build must not take the rebuild's entry for the shared asset id with
        // it. If it did, this material would be given a new type id instead of rebuiltType.
        const Instance<Material> later = Keep(Material::Create(MaterialOf(rebuilt)));
        ASSERT_TRUE(later);
        EXPECT_EQ(later->GetMaterialTypeId(), rebuiltType);
        EXPECT_TRUE(m_trace.Asserts().empty()) << ::testing::PrintToString(m_trace.Asserts());
    }

    // The same rebuild with the material SRG changed and the parameters kept: the type shared the scene SRG, and the
    // rebuild's material, whose shaders now read an SRG of their own, must get one.
    TEST_F(MaterialSystemTest, AMaterialOfATypeRebuiltWithItsOwnSrgNoLongerSharesTheSceneSrg)
    {
        AddSceneShader();
        // The scene layout in the type's shader puts its materials on the shared path. The build
        // made later has the same id and the same property, so the SRG is what tells the two
        // apart.
        const Asset<MaterialTypeAsset> shared = BuildOfType(ShaderWithSrg(Layout({ Bool("o_fog", 0, 0) }), SceneSrgLayout()), { "roughness" });
        const Instance<Material> earlier = Keep(Material::Create(MaterialOf(shared)));
        const Instance<Material> again = Keep(Material::Create(MaterialOf(shared)));
        ASSERT_TRUE(earlier && again && again->UsesSceneMaterialSrg());

        const Asset<MaterialTypeAsset> own = BuildOfType(MaterialShader(Layout({ Bool("o_fog", 0, 0) })), { "roughness" });
        const Asset<MaterialAsset> fromOwn = MaterialOf(own);
        ASSERT_EQ(again->Init(*fromOwn.Get()), VQ::RHI::ResultCode::Success);
        // Which path a material takes is decided again at Init; the answer from its earlier
        // registration must not be carried over.
        EXPECT_FALSE(again->UsesSceneMaterialSrg());
        ASSERT_TRUE(again->GetShaderResourceGroup());
        EXPECT_NE(again->GetShaderResourceGroup().get(), m_materialSystem->GetSceneMaterialSrg().get())
            << "the material draws with an SRG its shaders do not read";
        // This one was not initialised again, so it stays with the build it came from.
        EXPECT_TRUE(earlier->UsesSceneMaterialSrg());
    }

    // A scene SRG whose sampler array is shorter than the shared registry (asserted when the SRG is made, and still
    // used): the samplers that fit must reach it, and a refused write must not pass for a written one.
    TEST_F(MaterialSystemTest, ASceneSamplerArrayShorterThanTheRegistryReceivesTheSamplersThatFit)
    {
        constexpr uint32_t ArraySize = 4;
        // With validation on, a write that does not fit the array is refused, which is the case
        // the system has to handle here.
        const VqTest::Rhi::ValidationScope validation(true);
        // One layout for the scene shader and for the type. The type needs the short array as
        // well, or it would not match and its material would get an SRG of its own.
        const auto layout = SceneSrgLayout({ "m_materialTypeBufferIndices" }, ArraySize);
        AddSceneShader(layout);
        const Instance<Material> shared = Keep(Material::Create(MaterialOf(SharedType(layout))));
        ASSERT_TRUE(shared && shared->UsesSceneMaterialSrg());
        // Holding the results keeps their slots taken. Once let go, a slot could be given to the
        // next state, and the registry would not outgrow the array.
        std::vector<VQStd::shared_ptr<SharedSamplerState>> kept;
        // Runs from 2 to 6: five different states, one more than the array has places.
        for (uint32_t anisotropy = 2; anisotropy < 2 + ArraySize + 1; ++anisotropy)
        {
            kept.push_back(m_materialSystem->RegisterTextureSampler(shared->GetMaterialTypeId(), shared->GetMaterialInstanceId(),
                VQ::RHI::SamplerState::CreateAnisotropic(anisotropy, VQ::RHI::AddressMode::Clamp)));
            ASSERT_TRUE(kept.back());
        }
        m_materialSystem->Compile();

        const Instance<ShaderResourceGroup> scene = m_materialSystem->GetSceneMaterialSrg();
        ASSERT_TRUE(scene);
        // Reads the data of the RHI group and not that of the RPI object, since this is what a
        // compile has handed on.
        const std::span<const VQ::RHI::SamplerState> samplers =
            scene->GetRHIShaderResourceGroup()->GetData().GetSamplerArray(scene->FindShaderInputSamplerIndex(VQ::Name("m_samplers")));
        ASSERT_EQ(samplers.size(), ArraySize);
        for (uint32_t i = 0; i < ArraySize; ++i)
        {
            EXPECT_EQ(samplers[i], m_materialSystem->GetRegisteredTextureSampler(shared->GetMaterialTypeId(), shared->GetMaterialInstanceId(), i))
                << "sampler " << i;
        }
        // A state different from the default proves that something was written, even if the
        // registry's answers above were defaults themselves.
        EXPECT_NE(samplers[1], VQ::RHI::SamplerState()) << "no sampler reached the scene SRG";
    }

    //! The scene SRG's buffers in the first build of its shader and in the rebuilt one.
    struct SceneBuildsCase
    {
        const char* m_name;
        // Both lists go to SceneSrgLayout as they are, so a name's position in the list is the
        // place of that buffer among the inputs.
        std::vector<const char*> m_before;
        std::vector<const char*> m_after;

        // GoogleTest finds this through argument-dependent lookup and prints the case's name in
        // its messages instead of the raw bytes of the struct.
        friend void PrintTo(const SceneBuildsCase& c, std::ostream* os) { *os << c.m_name; }
    };

    // MaterialSystemTest is a plain fixture, so a second base adds the parameter. TEST_P needs it,
    // and GetParam comes from there.
    class MaterialSystemSceneRebuildTest
        : public MaterialSystemTest
        , public ::testing::WithParamInterface<SceneBuildsCase>
    {
    };

    TEST_P(MaterialSystemSceneRebuildTest, TheTypeBufferIndicesGoWhereTheRebuiltLayoutHasThem)
    {
        const SceneBuildsCase& c = GetParam();
        const Asset<ShaderAsset> scene = AddSceneShader(SceneSrgLayout(c.m_before));
        // Built from the same list as the scene shader; with another one the type would not match
        // and the material would leave the shared path.
        const Instance<Material> shared = Keep(Material::Create(MaterialOf(SharedType(SceneSrgLayout(c.m_before)))));
        ASSERT_TRUE(shared && shared->UsesSceneMaterialSrg());
        m_materialSystem->Compile();
        const Instance<Buffer> indices = m_materialSystem->GetMaterialTypeBufferIndicesBuffer();
        // The table is made even if the first build has no input for it, as in the second case, so
        // it is ready to be bound after the reload.
        ASSERT_TRUE(indices);

        const Asset<ShaderAsset> rebuilt = ShaderWithSrg(Layout({ Bool("o_fog", 0, 0) }), SceneSrgLayout(c.m_after));
        VQ::Data::AssetBus::Event(scene.GetId(), &VQ::Data::AssetEvents::OnAssetReloaded, Asset<VQ::Data::AssetData>(rebuilt));
        const Instance<ShaderResourceGroup> after = m_materialSystem->GetSceneMaterialSrg();
        ASSERT_TRUE(after);
        // The input has to be looked up in the new layout. In the first case it moves from place 0
        // to 1; in the second the earlier build had no place to remember.
        m_materialSystem->Compile();
        EXPECT_EQ(after->GetBuffer(after->FindShaderInputBufferIndex(VQ::Name("m_materialTypeBufferIndices"))).get(), indices.get())
            << "shaders reading the rebuilt scene SRG find no parameter buffers";
        // m_lightBuffer is at place 0 in both rebuilt layouts. In the first case, a place
        // remembered from the earlier build would put the table here.
        EXPECT_EQ(after->GetBuffer(after->FindShaderInputBufferIndex(VQ::Name("m_lightBuffer"))).get(), nullptr)
            << "the index buffer went to the input that held it in the first build";
    }

    // The last argument names each test after its case. GoogleTest takes letters, digits and
    // underscores in such names, so m_name has to keep to these.
    INSTANTIATE_TEST_SUITE_P(SceneShaderBuilds, MaterialSystemSceneRebuildTest,
        ::testing::Values(
            SceneBuildsCase{ "AnotherBufferNowComesFirst", { "m_materialTypeBufferIndices" }, { "m_lightBuffer", "m_materialTypeBufferIndices" } },
            SceneBuildsCase{ "TheFirstBuildHadNoIndexBuffer", { "m_lightBuffer" }, { "m_lightBuffer", "m_materialTypeBufferIndices" } }),
        [](const ::testing::TestParamInfo<SceneBuildsCase>& info) { return std::string(info.param.m_name); });

    TEST_F(MaterialSystemTest, AMaterialMadeBeforeASceneShaderReloadBindsTheNewSrgWithTheSamplersRegisteredAfterIt)
    {
        const Asset<ShaderAsset> scene = AddSceneShader();
        const Instance<Material> shared = Keep(Material::Create(MaterialOf(SharedType())));
        ASSERT_TRUE(shared && shared->UsesSceneMaterialSrg());
        m_materialSystem->Compile();
        // Keeps the old group alive, so that its use count can be read at the end.
        const Instance<ShaderResourceGroup> before = m_materialSystem->GetSceneMaterialSrg();
        ASSERT_TRUE(before);

        const Asset<ShaderAsset> rebuilt = ShaderWithSrg(Layout({ Bool("o_fog", 0, 0) }), SceneSrgLayout());
        VQ::Data::AssetBus::Event(scene.GetId(), &VQ::Data::AssetEvents::OnAssetReloaded, Asset<VQ::Data::AssetData>(rebuilt));
        const Instance<ShaderResourceGroup> after = m_materialSystem->GetSceneMaterialSrg();
        ASSERT_TRUE(after);
        ASSERT_NE(after.get(), before.get());
        const VQ::RHI::SamplerState clamp = VQ::RHI::SamplerState::CreateAnisotropic(2, VQ::RHI::AddressMode::Clamp);
        // Registered after the reload and before the Compile, so that Compile is what has to carry
        // this state into the new group.
        const auto sampler = m_materialSystem->RegisterTextureSampler(shared->GetMaterialTypeId(), shared->GetMaterialInstanceId(), clamp);
        ASSERT_TRUE(sampler);
        m_materialSystem->Compile();

        EXPECT_EQ(shared->GetShaderResourceGroup().get(), after.get());
        const VQ::RHI::ShaderResourceGroup* bound = shared->GetRHIShaderResourceGroup();
        // Ends the test if the material is bound elsewhere, because the sampler input below is
        // looked up in the new group's layout and would not fit another one.
        ASSERT_EQ(bound, after->GetRHIShaderResourceGroup()) << "the material draws with the group its shader replaced";
        // What the draw binds is what the last compile gave the hardware group.
        const std::span<const VQ::RHI::SamplerState> samplers =
            bound->GetData().GetSamplerArray(after->FindShaderInputSamplerIndex(VQ::Name("m_samplers")));
        // The index comes from the registry and the span from the layout, so the bound is checked
        // before the subscript.
        ASSERT_GT(samplers.size(), sampler->m_samplerIndex);
        EXPECT_EQ(samplers[sampler->m_samplerIndex], clamp);
        // The one reference left is the local variable itself.
        EXPECT_EQ(before->GetUseCount(), 1) << "a slot, the material or its shader parameters still hold the replaced group";
        EXPECT_TRUE(m_trace.Asserts().empty()) << ::testing::PrintToString(m_trace.Asserts());
    }

    //! A system of its own with one material on the shared path, and the product a reload of its scene shader brings.
    struct SystemWithSceneShader
    {
        // Declared first and so destroyed last: the material is released while its system still
        // exists.
        std::unique_ptr<MaterialSystem> m_system;
        Instance<Material> m_material;
        Asset<ShaderAsset> m_scene;
        Asset<ShaderAsset> m_rebuilt;
    };

    TEST_F(MaterialSystemTest, TheSceneShaderReloadHandlerSurvivesWhatTheOtherHandlersDo)
    {
        // Each subject brings a system of its own, which can register itself only while the
        // fixture's is stopped.
        m_materialSystem->Shutdown();
        // One product under the path: every system of the matrix loads this one.
        const Asset<ShaderAsset> scene = AddSceneShader();
        // A subject is driven through these functions: another listener on the same asset event
        // runs a callback, which can use, stop or destroy the system while the reload is still
        // being handed out.
        VqTest::CallbackCalls<SystemWithSceneShader> calls;
        calls.make = [&]
        {
            auto subject = std::make_unique<SystemWithSceneShader>();
            subject->m_system = std::make_unique<MaterialSystem>();
            subject->m_system->Init();
            subject->m_scene = scene;
            subject->m_material = Material::Create(MaterialOf(SharedType()));
            EXPECT_TRUE(subject->m_material && subject->m_system->GetSceneMaterialSrg());
            // One Compile before any reload, so the table exists and is bound to the first group;
            // the reload then has something to carry over.
            subject->m_system->Compile();
            subject->m_rebuilt = ShaderWithSrg(Layout({ Bool("o_fog", 0, 0) }), SceneSrgLayout());
            return subject;
        };
        // Listens on the asset id that the system listens on too. The token owns the listener, so
        // the subscription lasts as long as the token is held.
        calls.subscribe = [](SystemWithSceneShader& subject, std::function<void()> callback) -> VqTest::CallbackCalls<SystemWithSceneShader>::Token
        { return std::make_shared<VqTest::AssetEventListener>(subject.m_scene.GetId(), std::move(callback)); };
        // The subject may be gone when the event returns: the trigger keeps what it sends.
        calls.trigger = [](SystemWithSceneShader& subject)
        {
            const Asset<VQ::Data::AssetData> rebuilt(subject.m_rebuilt);
            VQ::Data::AssetBus::Event(subject.m_scene.GetId(), &VQ::Data::AssetEvents::OnAssetReloaded, rebuilt);
        };
        calls.ask = [](SystemWithSceneShader& subject)
        {
            const Instance<ShaderResourceGroup>& srg = subject.m_system->GetSceneMaterialSrg();
            // A failed ASSERT leaves the lambda with a plain return, which works because the
            // lambda returns nothing.
            ASSERT_TRUE(srg);
            // This can run before the system's own handler has seen the reload. Compile must then
            // work with the old group, and the checks compare with whichever group the system has
            // at that moment.
            subject.m_system->Compile();
            EXPECT_EQ(srg->GetBuffer(srg->FindShaderInputBufferIndex(VQ::Name("m_materialTypeBufferIndices"))).get(),
                subject.m_system->GetMaterialTypeBufferIndicesBuffer().get());
            // Whether this handler runs before or after the system's, the material binds the group the system has.
            EXPECT_EQ(subject.m_material->GetShaderResourceGroup().get(), srg.get());
            EXPECT_EQ(subject.m_material->GetRHIShaderResourceGroup(), srg->GetRHIShaderResourceGroup());
        };
        // Shutdown takes the place of removing all subscribers: the system stops listening,
        // possibly in the middle of the event.
        calls.clear = [](SystemWithSceneShader& subject) { subject.m_system->Shutdown(); };
        VqTest::RunCallbackMatrix(calls);
        EXPECT_TRUE(m_trace.Asserts().empty()) << ::testing::PrintToString(m_trace.Asserts());
        // The fixture's system takes the interface again now that the subjects are done.
        m_materialSystem->Init();
    }

    TEST_F(MaterialSystemHandlerTest, ReflectionKnowsTheMaterialProductsAndTheirValues)
    {
        VqTest::NameDictionaryScope names;
        VqTest::ReflectionApplicationStub application;
        VQ::SerializeContext& context = application.Serialize();
        // Asset data, names and the RHI types are reflected first, since the material classes
        // build on them.
        VQ::Data::AssetData::Reflect(&context);
        VQ::Name::Reflect(&context);
        VQ::RHI::ReflectSystemComponent::Reflect(&context);
        MaterialSystem::Reflect(&context);
        // The one Reflect call of the material system has to cover all five: the two assets, and
        // also the property value, the properties layout and the functor, which the assets' data
        // is made of.
        for (const VQ::Uuid& type : { MaterialAsset::RTTI_Type(), MaterialTypeAsset::RTTI_Type(), VQ::VqTypeInfo<MaterialPropertyValue>::Uuid(),
                 VQ::VqTypeInfo<MaterialPropertiesLayout>::Uuid(), MaterialFunctor::RTTI_Type() })
        {
            // A type nobody reflected gives null here, and the message then shows its id.
            EXPECT_NE(context.FindClassData(type), nullptr) << type.ToString<std::string>();
        }
    }
} // namespace
