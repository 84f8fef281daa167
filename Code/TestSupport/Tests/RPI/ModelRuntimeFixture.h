#pragma once
// A running buffer system and model system over a test renderer, with
// builders of small model products in memory: each mesh names its index
// buffer and its streams (semantic text, custom name, element format and
// size), so a test states exactly the streams it needs beside its assertion.

#include <Tests/RPI/BufferTestFixture.h>

#include <Lumora/RPI.Public/Model/Model.h>
#include <Lumora/RPI.Public/Model/ModelLod.h>
#include <Lumora/RPI.Public/Model/ModelSystem.h>
#include <Lumora/RPI.Reflect/Model/ModelAsset.h>
#include <Lumora/RPI.Reflect/Model/ModelLodAssetCreator.h>

#include <LumoraCore/Instance/InstanceDatabase.h>

#include <Lumora/RHI.Reflect/Format.h>

#include <string>
#include <vector>

namespace RpiTest
{
    struct StreamSource
    {
        std::string m_semantic;
        std::string m_customName;
        VQ::RHI::Format m_format = VQ::RHI::Format::R32G32B32_FLOAT;
        uint32_t m_elementSize = 12;
        //! Shared with another stream when set; else a buffer of its own.
        Asset<BufferAsset> m_buffer;
        //! The view's first element and element count in the buffer.
        uint32_t m_elementOffset = 0;
        uint32_t m_elementCount = 3;
    };

    inline StreamSource Stream(const std::string& semantic, const std::string& customName = "",
        VQ::RHI::Format format = VQ::RHI::Format::R32G32B32_FLOAT, uint32_t elementSize = 12)
    {
        return StreamSource{ semantic, customName, format, elementSize, {} };
    }

    struct MeshDescription
    {
        std::vector<StreamSource> m_streams;
        uint32_t m_indexElementSize = 4;
        uint32_t m_indexCount = 3;
        //! Shared with another mesh when set.
        Asset<BufferAsset> m_indexBuffer;
        uint32_t m_materialSlot = ModelMaterialSlot::InvalidStableId;
    };

    class ModelRuntimeTest : public BufferTest
    {
    protected:
        void SetUp() override
        {
            BufferTest::SetUp();
            ModelSystem::Init();
        }
        void TearDown() override
        {
            ModelSystem::Shutdown();
            BufferTest::TearDown();
        }

        //! A ready buffer of the bytes in the static input-assembly pool.
        static Asset<BufferAsset> BufferOf(const std::vector<uint8_t>& bytes, uint32_t elementSize)
        {
            // The bind flags of the static input-assembly pool, which validation requires of its buffers.
            return MakeAsset("model buffer", Descriptor(bytes.size(), VQ::RHI::BufferBindFlags::InputAssembly | VQ::RHI::BufferBindFlags::ShaderRead), bytes,
                CommonBufferPoolType::StaticInputAssembly, {}, elementSize);
        }
        static Asset<BufferAsset> BufferOf(uint32_t elementSize, uint32_t count)
        {
            return BufferOf(std::vector<uint8_t>(std::size_t(elementSize) * count, 0), elementSize);
        }
        static Asset<BufferAsset> FloatBuffer(const std::vector<float>& values, uint32_t elementSize)
        {
            std::vector<uint8_t> bytes(values.size() * sizeof(float));
            std::memcpy(bytes.data(), values.data(), bytes.size());
            return BufferOf(bytes, elementSize);
        }

        static BufferAssetView ViewOf(
            const Asset<BufferAsset>& buffer, uint32_t elementSize, uint32_t count, VQ::RHI::Format format, uint32_t elementOffset = 0)
        {
            VQ::RHI::BufferViewDescriptor descriptor;
            descriptor.m_elementOffset = elementOffset;
            descriptor.m_elementSize = elementSize;
            descriptor.m_elementCount = count;
            descriptor.m_elementFormat = format;
            return BufferAssetView(buffer, descriptor);
        }

        Asset<ModelLodAsset> Lod(const std::vector<MeshDescription>& meshes)
        {
            ModelLodAssetCreator creator;
            creator.Begin(AssetId(VQ::Uuid::CreateRandom(), 0));
            for (const MeshDescription& mesh : meshes)
            {
                creator.BeginMesh();
                creator.SetMeshAabb(VQ::Aabb::CreateFromMinMaxValues(-1, -1, -1, 1, 1, 1));
                creator.SetMeshMaterialSlot(mesh.m_materialSlot);
                const Asset<BufferAsset> index = mesh.m_indexBuffer ? mesh.m_indexBuffer : BufferOf(mesh.m_indexElementSize, mesh.m_indexCount);
                creator.SetMeshIndexBuffer(ViewOf(index, mesh.m_indexElementSize, mesh.m_indexCount, VQ::RHI::Format::Unknown));
                for (const StreamSource& stream : mesh.m_streams)
                {
                    const Asset<BufferAsset> buffer = stream.m_buffer ? stream.m_buffer : BufferOf(stream.m_elementSize, 3);
                    EXPECT_TRUE(creator.AddMeshStreamBuffer(VQ::RHI::ShaderSemantic::Parse(stream.m_semantic), VQ::Name(stream.m_customName),
                        ViewOf(buffer, stream.m_elementSize, stream.m_elementCount, stream.m_format, stream.m_elementOffset)));
                }
                creator.EndMesh();
            }
            Asset<ModelLodAsset> lod;
            EXPECT_TRUE(creator.End(lod));
            return lod;
        }

        //! A ready model product of the LODs, under a new id or, as a changed product is, under the given one.
        static Asset<ModelAsset> ModelOf(const std::vector<Asset<ModelLodAsset>>& lods, const ModelMaterialSlotMap& slots = {},
            const VQ::Aabb& aabb = VQ::Aabb::CreateFromMinMaxValues(-1, -1, -1, 1, 1, 1), const AssetId& id = AssetId(VQ::Uuid::CreateRandom(), 0))
        {
            Asset<ModelAsset> model(id, new ModelAsset(), VQ::Data::AssetLoadBehavior::Default);
            model->InitData(VQ::Name("model"), lods, slots, ModelMaterialSlot(), {});
            model->SetAabb(aabb);
            model->SetReady();
            return model;
        }

        static std::size_t LodCount() { return VQ::Data::InstanceDatabase<ModelLod>::Instance().GetInstanceCount(); }
    };
} // namespace RpiTest
