#pragma once
// Shader assets built in memory for the tests, with a variant finder and a
// shader system that record what they are asked and answer what the test
// sets, and the test back end's factory to select the running API.

#include <Tests/RPI/ShaderProductTestFixture.h>

#include <Lumora/RPI.Reflect/Shader/ShaderAsset.h>
#include <Lumora/RPI.Reflect/Shader/ShaderAssetCreator.h>
#include <Lumora/RPI.Reflect/Shader/ShaderSystemInterface.h>

#include <Lumora/RHI.Reflect/ShaderResourceGroupLayout.h>
#include <Lumora/RHI/ReflectSystemComponent.h>

#include <VqCore/Asset/AssetManagerBus.h>

#include <RHI/TestFactory.h>
#include <RHI/TestPipelineState.h>

#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace RpiTest
{
    //! The test back end's API type, and another API a shader may be built for.
    inline constexpr uint32_t TestApiType = 0x54455354u;
    inline constexpr uint32_t OtherApiType = 0x4F544852u;

    class RecordingVariantFinder : public VQ::Interface<IShaderVariantFinder>::Registrar
    {
    public:
        bool QueueLoadShaderVariantAssetByVariantId(VQ::Data::Asset<ShaderAsset>, const ShaderVariantId&, SupervariantIndex supervariant) override
        {
            return Record("QueueByVariantId " + std::to_string(supervariant.GetIndex()));
        }
        bool QueueLoadShaderVariantTreeAsset(const VQ::Data::AssetId&) override
        {
            const bool queued = Record("QueueTree");
            // A copy: the action may replace itself.
            if (const std::function<void()> action = m_onQueueTree)
            {
                action();
            }
            return queued;
        }
        bool QueueLoadShaderVariantAsset(const VQ::Data::AssetId&, ShaderVariantStableId stableId, const VQ::Name& supervariantName) override
        {
            return Record("QueueVariant " + std::to_string(stableId.GetIndex()) + " " + supervariantName.GetCStr());
        }
        VQ::Data::Asset<ShaderVariantAsset> GetShaderVariantAssetByVariantId(
            VQ::Data::Asset<ShaderAsset>, const ShaderVariantId&, SupervariantIndex) override
        {
            Record("GetByVariantId");
            return m_variant;
        }
        VQ::Data::Asset<ShaderVariantAsset> GetShaderVariantAssetByStableId(VQ::Data::Asset<ShaderAsset>, ShaderVariantStableId, SupervariantIndex) override
        {
            Record("GetByStableId");
            return m_variant;
        }
        VQ::Data::Asset<ShaderVariantTreeAsset> GetShaderVariantTreeAsset(const VQ::Data::AssetId&) override
        {
            Record("GetTree");
            return m_tree;
        }
        VQ::Data::Asset<ShaderVariantAsset> GetShaderVariantAsset(const VQ::Data::AssetId&, ShaderVariantStableId stableId, SupervariantIndex) override
        {
            Record("GetVariant " + std::to_string(stableId.GetIndex()));
            // A copy: the action may replace itself.
            if (const std::function<void()> action = m_onGetVariant)
            {
                action();
            }
            return m_variant;
        }
        void Reset() override {}

        std::vector<std::string> TakeCalls()
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            return std::exchange(m_calls, {});
        }

        VQ::Data::Asset<ShaderVariantAsset> m_variant;
        VQ::Data::Asset<ShaderVariantTreeAsset> m_tree;
        //! Runs inside QueueLoadShaderVariantTreeAsset, as a finder that answers at once would.
        std::function<void()> m_onQueueTree;
        //! Runs inside GetShaderVariantAsset, where a reload on another thread may overtake the lookup that asks.
        std::function<void()> m_onGetVariant;

    private:
        bool Record(std::string call)
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_calls.push_back(std::move(call));
            return true;
        }
        std::mutex m_mutex;
        std::vector<std::string> m_calls;
    };

    class TestShaderSystem : public VQ::Interface<ShaderSystemInterface>::Registrar
    {
    public:
        void SetGlobalShaderOption(const VQ::Name&, ShaderOptionValue) override {}
        ShaderOptionValue GetGlobalShaderOption(const VQ::Name&) override { return {}; }
        const GlobalShaderOptionMap& GetGlobalShaderOptions() const override { return m_options; }
        void Connect(GlobalShaderOptionUpdatedEvent::Handler&) override {}
        void SetSupervariantName(const VQ::Name& name) override { m_supervariantName = name; }
        const VQ::Name& GetSupervariantName() const override { return m_supervariantName; }

    private:
        GlobalShaderOptionMap m_options;
        VQ::Name m_supervariantName;
    };

    class ShaderAssetTest : public ShaderProductTest
    {
    protected:
        void SetUp() override
        {
            ShaderProductTest::SetUp();
            VQ::SerializeContext& context = Context();
            // The hardware interface's records as one set; it repeats the stage function the base fixture
            // already registered, and that refusal is no concern of these tests.
            VQ::RHI::ReflectSystemComponent::Reflect(&context);
            ShaderInputContract::Reflect(&context);
            ShaderOutputContract::Reflect(&context);
            ShaderAsset::Reflect(&context);
            // Assets the creators hand to the manager return to their handlers when released.
            VQ::Data::AssetManager::Instance().RegisterHandler(new ShaderVariantAssetHandler(), ShaderVariantAsset::RTTI_Type());
            VQ::Data::AssetManager::Instance().RegisterHandler(new ShaderVariantTreeAssetHandler(), ShaderVariantTreeAsset::RTTI_Type());
            VQ::Data::AssetManager::Instance().RegisterHandler(new ShaderAssetHandler(), ShaderAsset::RTTI_Type());
            m_trace.Clear();
        }
        void TearDown() override
        {
            UseBackEnd(false);
            ShaderProductTest::TearDown();
        }

        void UseBackEnd(bool use)
        {
            if (use && !m_backEndRegistered)
            {
                VQ::RHI::Factory::Register(&m_factory);
            }
            else if (!use && m_backEndRegistered)
            {
                VQ::RHI::Factory::Unregister(&m_factory);
            }
            m_backEndRegistered = use;
        }

        //! A ready root variant with functions for the given stages.
        VQ::Data::Asset<ShaderVariantAsset> RootVariant(std::initializer_list<VQ::RHI::ShaderStage> stages = { VQ::RHI::ShaderStage::Vertex })
        {
            ShaderVariantAssetCreator creator;
            creator.Begin(VQ::Data::AssetId(VQ::Uuid::CreateRandom(), 0), ShaderVariantId(), RootShaderVariantStableId, false);
            for (VQ::RHI::ShaderStage stage : stages)
            {
                creator.SetShaderFunction(stage, VQStd::intrusive_ptr<VQ::RHI::ShaderStageFunction>(new VqTest::Rhi::TestShaderStageFunction(stage, 1)));
            }
            VQ::Data::Asset<ShaderVariantAsset> variant;
            EXPECT_TRUE(creator.End(variant));
            return variant;
        }

        static VQStd::intrusive_ptr<VQ::RHI::ShaderResourceGroupLayout> SrgLayout(const char* name, uint32_t slot, bool fallback = false)
        {
            auto layout = VQ::RHI::ShaderResourceGroupLayout::Create();
            layout->SetName(VQ::Name(name));
            layout->SetBindingSlot(slot);
            if (fallback)
            {
                layout->AddShaderInput(VQ::RHI::ShaderInputConstantDescriptor(VQ::Name("m_key"), 0, 16, 0, 0));
                layout->SetShaderVariantKeyFallback(VQ::Name("m_key"), 128);
            }
            return layout;
        }

        static ShaderStageAttributeMapList AttributeMaps()
        {
            ShaderStageAttributeMapList maps;
            maps.resize(ShaderStageCount);
            auto& compute = maps[static_cast<std::size_t>(VQ::RHI::ShaderStage::Compute)];
            compute[VQ::Name("numthreads")] = { VQStd::any(8), VQStd::any(4) };
            // Counts a 16-bit thread count cannot hold, for the readers that must refuse them.
            compute[VQ::Name("numthreads_wide")] = { VQStd::any(8), VQStd::any(65537) };
            compute[VQ::Name("numthreads_negative")] = { VQStd::any(-1) };
            // A group of no threads, which no dispatch can be divided into.
            compute[VQ::Name("numthreads_zero")] = { VQStd::any(8), VQStd::any(0) };
            return maps;
        }

        //! A ready "CommonSrgs" shader asset whose one supervariant holds the layouts, as the pipeline system's
        //! common shader asset would.
        VQ::Data::Asset<ShaderAsset> CreateCommonSrgsAsset(std::initializer_list<VQStd::intrusive_ptr<VQ::RHI::ShaderResourceGroupLayout>> layouts)
        {
            ShaderAssetCreator creator;
            creator.Begin(VQ::Data::AssetId(VQ::Uuid::CreateRandom(), 0));
            creator.SetName(VQ::Name("CommonSrgs"));
            creator.SetDrawListName(VQ::Name("forward"));
            const ShaderOptionGroup::LayoutPtr options = Layout({ Bool("o_unused", 0, 0) });
            creator.SetShaderOptionGroupLayout(VQStd::intrusive_ptr<ShaderOptionGroupLayout>(const_cast<ShaderOptionGroupLayout*>(options.get())));
            creator.BeginAPI(VQ::Crc32(RpiTest::TestApiType));
            AddSupervariant(creator, "", layouts);
            EXPECT_TRUE(creator.EndAPI());
            VQ::Data::Asset<ShaderAsset> asset;
            EXPECT_TRUE(creator.End(asset));
            return asset;
        }

        //! Opens and fills one supervariant with layouts, a pipeline layout (an empty one unless given), attribute maps and a root variant.
        void AddSupervariant(ShaderAssetCreator& creator, const char* name,
            std::initializer_list<VQStd::intrusive_ptr<VQ::RHI::ShaderResourceGroupLayout>> layouts = {},
            std::initializer_list<VQ::RHI::ShaderStage> stages = { VQ::RHI::ShaderStage::Vertex }, bool specialize = false,
            const ShaderInputContract* inputContract = nullptr, VQStd::intrusive_ptr<VQ::RHI::PipelineLayoutDescriptor> pipelineLayout = nullptr)
        {
            ShaderResourceGroupLayoutList list;
            for (const auto& layout : layouts)
            {
                list.push_back(layout);
            }
            creator.BeginSupervariant(VQ::Name(name));
            creator.SetSrgLayoutList(list);
            creator.SetPipelineLayout(pipelineLayout ? pipelineLayout : VQ::RHI::PipelineLayoutDescriptor::Create());
            creator.SetShaderStageAttributeMapList(AttributeMaps());
            creator.SetRootShaderVariantAsset(RootVariant(stages));
            creator.SetUseSpecializationConstants(specialize);
            if (inputContract)
            {
                creator.SetInputContract(*inputContract);
            }
            EXPECT_TRUE(creator.EndSupervariant()) << name;
        }

        //! A shader over `layout` with the named supervariants for each API (by default another API's data, then the test back end's),
        //! under `id` or a new one, named `name`, whose resource groups are `groups` (by default an object and a draw group) and
        //! whose draws go to the draw list `drawList`.
        VQ::Data::Asset<ShaderAsset> Shader(ShaderOptionGroup::LayoutPtr layout, std::initializer_list<const char*> supervariants = { "" },
            bool specialize = false, std::initializer_list<uint32_t> apis = { OtherApiType, TestApiType }, VQ::Data::AssetId id = {},
            const char* name = "shader", std::initializer_list<VQStd::intrusive_ptr<VQ::RHI::ShaderResourceGroupLayout>> groups = {},
            const char* drawList = "forward")
        {
            ShaderAssetCreator creator;
            creator.Begin(id.IsValid() ? id : VQ::Data::AssetId(VQ::Uuid::CreateRandom(), 0));
            creator.SetName(VQ::Name(name));
            creator.SetDrawListName(VQ::Name(drawList));
            creator.SetShaderOptionGroupLayout(VQStd::intrusive_ptr<ShaderOptionGroupLayout>(const_cast<ShaderOptionGroupLayout*>(layout.get())));
            for (uint32_t api : apis)
            {
                creator.BeginAPI(VQ::Crc32(api));
                for (const char* name : supervariants)
                {
                    if (groups.size() == 0)
                    {
                        AddSupervariant(creator, name, { SrgLayout("ObjectSrg", 3), SrgLayout("DrawSrg", 0, true) },
                            { VQ::RHI::ShaderStage::Vertex }, specialize);
                    }
                    else
                    {
                        AddSupervariant(creator, name, groups, { VQ::RHI::ShaderStage::Vertex }, specialize);
                    }
                }
                EXPECT_TRUE(creator.EndAPI());
            }
            VQ::Data::Asset<ShaderAsset> shader;
            EXPECT_TRUE(creator.End(shader));
            return shader;
        }

        //! `shader` rebuilt under its own id for the test back end, named "reloaded", with an object group only and
        //! drawing into `drawList` (none when null): what a changed source brings.
        VQ::Data::Asset<ShaderAsset> RebuiltShader(const VQ::Data::Asset<ShaderAsset>& shader, const char* drawList = "forward")
        {
            ShaderAssetCreator creator;
            creator.Begin(shader.GetId());
            creator.SetName(VQ::Name("reloaded"));
            if (drawList)
            {
                creator.SetDrawListName(VQ::Name(drawList));
            }
            creator.SetShaderOptionGroupLayout(
                VQStd::intrusive_ptr<ShaderOptionGroupLayout>(const_cast<ShaderOptionGroupLayout*>(shader->GetShaderOptionGroupLayout())));
            creator.BeginAPI(VQ::Crc32(TestApiType));
            AddSupervariant(creator, "", { SrgLayout("ObjectSrg", 3) });
            EXPECT_TRUE(creator.EndAPI());
            VQ::Data::Asset<ShaderAsset> rebuilt;
            EXPECT_TRUE(creator.End(rebuilt));
            return rebuilt;
        }

        //! Reloads `original` as `rebuilt`: the rebuilt shader arrives, then the original's root variant id, which
        //! completes the reload of a shader of one supervariant.
        static void ReloadShader(const VQ::Data::Asset<ShaderAsset>& original, const VQ::Data::Asset<ShaderAsset>& rebuilt)
        {
            for (const VQ::Data::Asset<VQ::Data::AssetData>& arrived :
                { VQ::Data::Asset<VQ::Data::AssetData>(rebuilt), VQ::Data::Asset<VQ::Data::AssetData>(original->GetRootVariantAsset(DefaultSupervariantIndex)) })
            {
                DeliverReload(arrived);
            }
        }

        //! Delivers one reloaded asset as the asset manager's dispatch does: the event, then the calls it queued
        //! (a shader tells its listeners of the re-initialisation from there, outside the event's lock).
        static void DeliverReload(const VQ::Data::Asset<VQ::Data::AssetData>& arrived)
        {
            VQ::Data::AssetBus::Event(arrived.GetId(), &VQ::Data::AssetEvents::OnAssetReloaded, arrived);
            VQ::Data::AssetBus::ExecuteQueuedEvents();
        }

        VqTest::Rhi::TestFactory m_factory;
        bool m_backEndRegistered = false;
    };
} // namespace RpiTest
