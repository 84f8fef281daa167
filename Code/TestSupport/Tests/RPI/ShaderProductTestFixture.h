#pragma once
// A running asset system for the shader product tests: the asset manager with
// its jobs, streamer and test catalog, the name dictionary, a recording trace,
// and an application stub whose serialize context knows every shader product
// class. Products are written as object-stream files and entered in the
// catalog under cache-relative paths with folders.

#include <Tests/RPI/ShaderOptionTestFixture.h>

#include <Lumora/RPI.Reflect/Shader/ShaderVariantAsset.h>
#include <Lumora/RPI.Reflect/Shader/ShaderVariantTreeAsset.h>

#include <Asset/AssetTestFixture.h>
#include <Common/NameDictionaryScope.h>
#include <Common/RecordingTrace.h>
#include <Common/ReflectionApplicationStub.h>

#include <VqCore/IO/ByteContainerStream.h>
#include <VqCore/IO/GenericStreams.h>
#include <VqCore/Serialization/ObjectStreamUtils.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace RpiTest
{
    //! The option value of a tree node that stands for no value.
    inline constexpr uint32_t None = 0xFFFFFFFF;

    //! The stored form of a variant tree, written from a plain node list: the product file a builder would write.
    //! Only the tree class is stood in for; its nodes are the real ones, so their stored form is the product's.
    struct StoredTree : VQ::Data::AssetData
    {
        VQ_RTTI(StoredTree, "{EBF48506-F8BB-4B37-8FAC-F132BF83E42D}", VQ::Data::AssetData)
        uint64_t m_shaderHash = 0;
        VQStd::vector<ShaderVariantTreeNode> m_nodes;

        static void Reflect(VQ::SerializeContext& context)
        {
            VQ::Data::AssetData::Reflect(&context);
            ShaderVariantTreeNode::Reflect(&context);
            context.Class<StoredTree, VQ::Data::AssetData>()->Version(1)->Field("ShaderHash", &StoredTree::m_shaderHash)->Field("Nodes", &StoredTree::m_nodes);
        }
    };

    class ShaderProductTest
        : public VqAssetTest::AssetFixture
        , public ShaderOptionBuilders
    {
    protected:
        void SetUp() override
        {
            VqAssetTest::AssetFixture::SetUp();
            VQ::SerializeContext& context = m_application.Serialize();
            VQ::Data::AssetData::Reflect(&context);
            VQ::Name::Reflect(&context);
            ShaderVariantId::Reflect(&context);
            ShaderOptionGroupLayout::Reflect(&context);
            ShaderVariantTreeAsset::Reflect(&context);
            VQ::RHI::ShaderStageFunction::Reflect(&context);
            ShaderVariantAsset::Reflect(&context);
        }

        VQ::SerializeContext& Context() { return m_application.Serialize(); }

        //! A tree handler owned by the manager, which hands every tree back to it when the tree is released.
        ShaderVariantTreeAssetHandler& RegisterTreeHandler()
        {
            auto* handler = new ShaderVariantTreeAssetHandler();
            VQ::Data::AssetManager::Instance().RegisterHandler(handler, ShaderVariantTreeAsset::RTTI_Type());
            return *handler;
        }

        template<class T>
        std::string Save(const T& object, VQ::DataStream::StreamType type = VQ::DataStream::StreamXml)
        {
            VQ::IO::ByteContainerStream::Container bytes;
            VQ::IO::ByteContainerStream out(&bytes);
            EXPECT_TRUE(VQ::Utils::SaveObjectToStream(out, type, &object, VQ::VqTypeInfo<T>::Uuid(), &Context()));
            return std::string(bytes.begin(), bytes.end());
        }

        //! Writes the bytes as a product known to the catalog by `productPath`; answers its id.
        VQ::Data::AssetId AddProductFile(const std::string& productPath, const std::string& bytes, const VQ::Data::AssetType& type,
            const VQ::Data::AssetId& id = {})
        {
            const std::filesystem::path file = m_folder / productPath;
            std::filesystem::create_directories(file.parent_path());
            std::ofstream(file, std::ios::binary) << bytes;
            const VQ::Data::AssetId assetId = id.IsValid() ? id : VQ::Data::AssetId(VQ::Uuid::CreateName(productPath.c_str()), 0);
            m_catalog->AddAt(assetId, productPath, file.string(), type);
            return assetId;
        }

        //! The stream of a whole product, as the asset manager hands it to a handler.
        static std::shared_ptr<VQ::Data::AssetDataStream> StreamOf(const std::string& bytes)
        {
            VQStd::vector<VQ::u8> data(bytes.begin(), bytes.end());
            auto stream = std::make_shared<VQ::Data::AssetDataStream>();
            stream->Open(data);
            return stream;
        }

        //! The bytes of a tree product with these (stable id, offset) nodes.
        std::string TreeBytes(const std::vector<std::pair<uint32_t, uint32_t>>& nodes, VQ::DataStream::StreamType type = VQ::DataStream::StreamXml)
        {
            VQ::SerializeContext context;
            StoredTree::Reflect(context);
            StoredTree tree;
            for (const auto& [stableId, offset] : nodes)
            {
                tree.m_nodes.emplace_back(ShaderVariantStableId(stableId), offset);
            }
            VQ::IO::ByteContainerStream::Container bytes;
            VQ::IO::ByteContainerStream out(&bytes);
            EXPECT_TRUE(VQ::Utils::SaveObjectToStream(out, type, &tree, VQ::VqTypeInfo<StoredTree>::Uuid(), &context));
            return std::string(bytes.begin(), bytes.end());
        }

        //! A tree read from such a product, as a loaded asset holds it.
        VQ::Data::Asset<ShaderVariantTreeAsset> Tree(const std::vector<std::pair<uint32_t, uint32_t>>& nodes)
        {
            VQ::Data::Asset<ShaderVariantTreeAsset> tree(
                VQ::Data::AssetId(VQ::Uuid::CreateRandom(), 0), new ShaderVariantTreeAsset(), VQ::Data::AssetLoadBehavior::PreLoad);
            const std::string bytes = TreeBytes(nodes);
            VQ::IO::MemoryStream in(bytes.data(), bytes.size());
            EXPECT_TRUE(VQ::Utils::LoadObjectFromStreamInPlace(in, &Context(), VQ::VqTypeInfo<ShaderVariantTreeAsset>::Uuid(), tree.Get()));
            return tree;
        }

        VqTest::NameDictionaryScope m_names;
        VqTest::RecordingTrace m_trace;
        VqTest::ReflectionApplicationStub m_application;
    };
} // namespace RpiTest
