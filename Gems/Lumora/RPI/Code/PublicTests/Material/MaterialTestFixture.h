#pragma once
// The world of the runtime material tests: the test hardware interface, the
// shader system, an image system without pools and a running material system,
// with helpers that build shaders carrying a material SRG, material types
// (through the material type creator, as the type builder does) and materials.

#include <Tests/RPI/MaterialProductSetup.h>
#include <Tests/RPI/ShaderAssetTestFixture.h>

#include <Lumora/RPI.Public/Buffer/BufferSystem.h>
#include <Lumora/RPI.Public/Material/Material.h>
#include <Lumora/RPI.Public/Material/MaterialSystem.h>
#include <Lumora/RPI.Public/Shader/ShaderSystem.h>
#include <Lumora/RPI.Reflect/Material/MaterialAsset.h>
#include <Lumora/RPI.Reflect/Material/MaterialAssetCreator.h>
#include <Lumora/RPI.Reflect/Material/MaterialTypeAssetCreator.h>
#include <Lumora/RPI.Reflect/Model/ModelAsset.h>
#include <Lumora/RPI.Reflect/Model/ModelLodAsset.h>

#include <RHI/TestRhiEnvironment.h>

#include <gtest/gtest.h>

#include "../Image/TestImageSystem.h"

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace RpiTest
{
    class MaterialRuntimeTest : public ShaderAssetTest
    {
    protected:
        void SetUp() override
        {
            ShaderAssetTest::SetUp();
            VQ::SerializeContext& context = Context();
            ReflectMaterialProducts(&context);
            // The material system's parameter buffers are built as buffer products in memory.
            VQ::Data::AssetManager::Instance().RegisterHandler(new AssetHandler<BufferAsset>(), BufferAsset::RTTI_Type());
            // The model tests on this fixture make their LODs and models in memory; released, they
            // return to these handlers, which delete them.
            VQ::Data::AssetManager::Instance().RegisterHandler(new AssetHandler<ModelLodAsset>(), ModelLodAsset::RTTI_Type());
            VQ::Data::AssetManager::Instance().RegisterHandler(new AssetHandler<ModelAsset>(), ModelAsset::RTTI_Type());

            m_rhi = std::make_unique<VqTest::Rhi::TestRhiEnvironment>();
            m_rhi->System().SetPipelineStateCache(VQ::RHI::PipelineStateCache::Create(1));
            m_shaderSystem = std::make_unique<ShaderSystem>();
            m_shaderSystem->Init();
            m_bufferSystem = std::make_unique<BufferSystem>();
            m_bufferSystem->Init();
            m_imageSystem = std::make_unique<TestImageSystem>(nullptr);
            m_materialSystem = std::make_unique<MaterialSystem>();
            m_materialSystem->Init();
            m_trace.Clear();
        }
        void TearDown() override
        {
            m_materials.clear();
            m_materialAssets.clear();
            m_types.clear();
            m_shaders.clear();
            m_materialSystem.reset();
            m_imageSystem.reset();
            m_bufferSystem->Shutdown();
            m_bufferSystem.reset();
            m_shaderSystem.reset();
            m_rhi.reset();
            ShaderAssetTest::TearDown();
        }

        //! A shader with the options and a material SRG (slot 2) whose constants carry the named 4-byte members.
        VQ::Data::Asset<ShaderAsset> MaterialShader(ShaderOptionGroup::LayoutPtr options, std::initializer_list<const char*> constants = {},
            bool withSamplers = false)
        {
            auto srg = VQ::RHI::ShaderResourceGroupLayout::Create();
            srg->SetName(VQ::Name("MaterialSrg"));
            srg->SetBindingSlot(2);
            uint32_t offset = 0;
            for (const char* constant : constants)
            {
                srg->AddShaderInput(VQ::RHI::ShaderInputConstantDescriptor(VQ::Name(constant), offset, 4, 4, 1));
                offset += 4;
            }
            if (withSamplers)
            {
                srg->AddShaderInput(VQ::RHI::ShaderInputSamplerDescriptor(VQ::Name("m_samplers"), 4, 0, 1));
            }
            return ShaderWithSrg(options, srg);
        }

        //! A shader with the options and the one SRG layout.
        VQ::Data::Asset<ShaderAsset> ShaderWithSrg(ShaderOptionGroup::LayoutPtr options, VQStd::intrusive_ptr<VQ::RHI::ShaderResourceGroupLayout> srg)
        {
            ShaderAssetCreator creator;
            creator.Begin(VQ::Data::AssetId(VQ::Uuid::CreateRandom(), 0));
            creator.SetName(VQ::Name("MaterialShader"));
            creator.SetDrawListName(VQ::Name("forward"));
            creator.SetShaderOptionGroupLayout(VQStd::intrusive_ptr<ShaderOptionGroupLayout>(const_cast<ShaderOptionGroupLayout*>(options.get())));
            creator.BeginAPI(VQ::Crc32(TestApiType));
            AddSupervariant(creator, "", { srg });
            EXPECT_TRUE(creator.EndAPI());
            VQ::Data::Asset<ShaderAsset> shader;
            EXPECT_TRUE(creator.End(shader));
            m_shaders.push_back(shader);
            return shader;
        }

        //! A material type from the creator calls of `build` (shaders, properties, defaults), with its shader parameter
        //! layout made from the connections, as the type builder makes it.
        VQ::Data::Asset<MaterialTypeAsset> MaterialType(const std::function<void(MaterialTypeAssetCreator&)>& build)
        {
            MaterialTypeAssetCreator creator;
            creator.Begin(VQ::Data::AssetId(VQ::Uuid::CreateRandom(), 0));
            build(creator);
            creator.SetMaterialShaderParameterLayout(creator.CreateMaterialShaderParameterLayout());
            creator.UpdateShaderParameterConnections();
            VQ::Data::Asset<MaterialTypeAsset> type;
            EXPECT_TRUE(creator.End(type)) << ::testing::PrintToString(m_trace.Errors());
            m_types.push_back(type);
            return type;
        }

        //! A material of the type with the values set by name.
        VQ::Data::Asset<MaterialAsset> MaterialOf(
            const VQ::Data::Asset<MaterialTypeAsset>& type, const std::vector<std::pair<const char*, MaterialPropertyValue>>& values = {})
        {
            MaterialAssetCreator creator;
            creator.Begin(VQ::Data::AssetId(VQ::Uuid::CreateRandom(), 0), type);
            for (const auto& [name, value] : values)
            {
                creator.SetPropertyValue(VQ::Name(name), value);
            }
            VQ::Data::Asset<MaterialAsset> material;
            EXPECT_TRUE(creator.End(material)) << ::testing::PrintToString(m_trace.Errors());
            m_materialAssets.push_back(material);
            return material;
        }

        VQ::Data::Instance<Material> Keep(VQ::Data::Instance<Material> material)
        {
            m_materials.push_back(material);
            return material;
        }

        //! The bytes of the named member in the material's shader parameters, on device 0.
        static std::vector<uint8_t> ParameterBytes(const Material& material, const MaterialTypeAsset& type, const char* member)
        {
            const MaterialShaderParameterLayout& layout = type.GetMaterialShaderParameterLayout();
            const auto parameter = material.GetMaterialShaderParameter();
            if (!parameter)
            {
                return {};
            }
            const std::span<const uint8_t> bytes = parameter->GetRawBufferParameterData(layout.GetDescriptor(layout.GetParameterIndex(member)), 0);
            return std::vector<uint8_t>(bytes.begin(), bytes.end());
        }

        std::unique_ptr<VqTest::Rhi::TestRhiEnvironment> m_rhi;
        std::unique_ptr<ShaderSystem> m_shaderSystem;
        std::unique_ptr<BufferSystem> m_bufferSystem;
        std::unique_ptr<TestImageSystem> m_imageSystem;
        std::unique_ptr<MaterialSystem> m_materialSystem;
        std::vector<VQ::Data::Asset<ShaderAsset>> m_shaders;
        std::vector<VQ::Data::Asset<MaterialTypeAsset>> m_types;
        std::vector<VQ::Data::Asset<MaterialAsset>> m_materialAssets;
        std::vector<VQ::Data::Instance<Material>> m_materials;
    };
} // namespace RpiTest
