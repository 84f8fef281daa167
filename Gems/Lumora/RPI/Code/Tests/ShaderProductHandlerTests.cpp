/*
 * Checks the asset handlers for shader variant trees and shader variants, from the type
 * information they publish to loading and saving. One test runs the same checks over a table of
 * both products, while the others follow a tree, first through the asset manager and its catalog
 * and then by direct calls on the handler. The fixture's trace collects reports, so a test clears
 * it before it looks for a second report with the same text.
 */
#include <Tests/RPI/ShaderProductTestFixture.h>

#include <VqCore/Asset/AssetTypeInfoBus.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{
    using namespace VQ::RPI;
    using VQ::Data::Asset;
    using VQ::Data::AssetData;
    using VQ::Data::AssetHandler;
    using RpiTest::None;

    class ShaderProductHandlerTest : public RpiTest::ShaderProductTest
    {
    protected:
        // Holds what a handler should publish for one product, together with a factory, since each
        // product has its own concrete handler class.
        struct Product
        {
            const char* m_displayName;
            const char* m_extension;
            VQ::Uuid m_type;
            std::function<std::unique_ptr<AssetHandler>()> m_create;
        };

        // A product added here goes through all the checks of the first test without further code.
        static std::vector<Product> Products()
        {
            return {
                { "ShaderVariantTree", "vqshadervarianttree", ShaderVariantTreeAsset::RTTI_Type(),
                    [] { return std::make_unique<ShaderVariantTreeAssetHandler>(); } },
                { "ShaderVariant", "vqshadervariant", ShaderVariantAsset::RTTI_Type(), [] { return std::make_unique<ShaderVariantAssetHandler>(); } },
            };
        }
    };

    TEST_F(ShaderProductHandlerTest, HandlersNameTheirProductAndLeaveTheManagerWhenDestroyed)
    {
        for (const Product& product : Products())
        {
            std::unique_ptr<AssetHandler> handler = product.m_create();
            EXPECT_STREQ(handler->RTTI_GetTypeName(), "GenericAssetHandler<AssetType>");

            // The start values are ones that the checks reject: null for the texts and a random id
            // where a null id is expected. A query that nobody answers therefore fails instead of
            // passing by chance.
            const char* displayName = nullptr;
            const char* group = nullptr;
            VQStd::vector<VQStd::string> extensions;
            VQ::Uuid componentType = VQ::Uuid::CreateRandom();
            // The handler has been constructed but not yet registered with the manager, so
            // construction alone must connect it to the type information bus.
            VQ::AssetTypeInfoBus::EventResult(displayName, product.m_type, &VQ::AssetTypeInfo::GetAssetTypeDisplayName);
            VQ::AssetTypeInfoBus::EventResult(group, product.m_type, &VQ::AssetTypeInfo::GetGroup);
            VQ::AssetTypeInfoBus::EventResult(componentType, product.m_type, &VQ::AssetTypeInfo::GetComponentTypeId);
            VQ::AssetTypeInfoBus::Event(product.m_type, &VQ::AssetTypeInfo::GetAssetTypeExtensions, extensions);
            EXPECT_STREQ(displayName, product.m_displayName);
            EXPECT_STREQ(group, "Shader");
            EXPECT_TRUE(componentType.IsNull());
            EXPECT_EQ(std::vector<std::string>(extensions.begin(), extensions.end()), std::vector<std::string>{ product.m_extension });

            const std::string path = std::string("shaders/a.") + product.m_extension;
            EXPECT_TRUE(handler->AcceptsAsset(AddProductFile(path, "", product.m_type)));
            // The type is the right one and just the extension differs, which shows that a
            // matching type is not enough to be accepted.
            EXPECT_FALSE(handler->AcceptsAsset(AddProductFile("shaders/a.VQSHADER", "", product.m_type)));

            VQ::Data::AssetManager::Instance().RegisterHandler(handler.get(), product.m_type);
            EXPECT_EQ(VQ::Data::AssetManager::Instance().GetHandler(product.m_type), handler.get());
            // Destroying the handler is the only step taken here to remove it. If its destructor
            // left the registration behind, the manager would keep a dangling pointer.
            handler.reset();
            EXPECT_EQ(VQ::Data::AssetManager::Instance().GetHandler(product.m_type), nullptr) << product.m_displayName;
            EXPECT_FALSE(VQ::AssetTypeInfoBus::HasHandlers(product.m_type));
        }
        EXPECT_EQ(m_trace.Asserts(), std::vector<std::string>{}) << m_trace.Asserts().size();
    }

    TEST_F(ShaderProductHandlerTest, ATreeLoadsThroughTheAssetManager)
    {
        auto* handler = new ShaderVariantTreeAssetHandler();
        handler->Register();
        // Register has to tell the catalog about both the extension and the type; back() looks at
        // the latest entry of each list.
        EXPECT_EQ(m_catalog->Extensions().back(), "vqshadervarianttree");
        EXPECT_EQ(m_catalog->EnabledTypes().back(), ShaderVariantTreeAsset::RTTI_Type());
        // Register informed the catalog of the type; this call goes the other way and tells the
        // manager which catalog serves it.
        VQ::Data::AssetManager::Instance().RegisterCatalog(m_catalog, ShaderVariantTreeAsset::RTTI_Type());

        for (VQ::DataStream::StreamType type : { VQ::DataStream::StreamXml, VQ::DataStream::StreamBinary })
        {
            // The stream type is part of the path, so the two rounds add two different products.
            const std::string path = "shadervariants/t" + std::to_string(type) + ".vqshadervarianttree";
            // The first number of each pair comes back as the stable id of a node, so the third
            // pair makes node 2 answer 5.
            const VQ::Data::AssetId id =
                AddProductFile(path, TreeBytes({ { 0, 1 }, { None, 0 }, { 5, 0 } }, type), ShaderVariantTreeAsset::RTTI_Type());
            auto tree = VQ::Data::AssetManager::Instance().GetAsset<ShaderVariantTreeAsset>(id, VQ::Data::AssetLoadBehavior::QueueLoad);
            // The status must be Ready before the tree is dereferenced, so this is an ASSERT and
            // not an EXPECT.
            ASSERT_EQ(BlockUntilReady(tree), VQ::Data::AssetStatus::Ready) << type;
            ASSERT_EQ(tree->GetNodeCount(), 3u);
            EXPECT_EQ(tree->GetNode(2).GetStableId().GetIndex(), 5u);
            EXPECT_TRUE(handler->PostLoadInit(tree));
        }

        const VQ::Data::AssetId damaged = AddProductFile("shadervariants/bad.vqshadervarianttree", "<ObjectStream", ShaderVariantTreeAsset::RTTI_Type());
        // A damaged product still has to finish loading: the wait ends with the status Error.
        auto bad = VQ::Data::AssetManager::Instance().GetAsset<ShaderVariantTreeAsset>(damaged, VQ::Data::AssetLoadBehavior::QueueLoad);
        EXPECT_EQ(BlockUntilReady(bad), VQ::Data::AssetStatus::Error);
    }

    TEST_F(ShaderProductHandlerTest, DataOfAnotherClassFailsLoadsSavesAndPostLoad)
    {
        ShaderVariantTreeAssetHandler& handler = RegisterTreeHandler();
        // An asset of an unrelated class, held through the common base type, as the handler
        // interface receives it.
        Asset<AssetData> other(new VqAssetTest::TextAsset(), VQ::Data::AssetLoadBehavior::PreLoad);
        const std::string bytes = TreeBytes({ { 0, 0 } });

        // The bytes are those of a proper tree, so the error can come from the class of the target
        // alone.
        EXPECT_EQ(handler.LoadAssetData(other, StreamOf(bytes), {}), AssetHandler::LoadResult::Error);
        EXPECT_TRUE(m_trace.Saw("Asset is of the wrong type."));
        // Save reports the same text as load. Without clearing, the next check would be met by the
        // earlier report.
        m_trace.Clear();
        VQ::IO::ByteContainerStream::Container written;
        VQ::IO::ByteContainerStream out(&written);
        EXPECT_FALSE(handler.SaveAssetData(other, &out));
        EXPECT_TRUE(m_trace.Saw("Asset is of the wrong type."));
        // The class is checked before anything is written. That matters further down as well,
        // where the same stream takes the good save and its whole content is read back.
        EXPECT_TRUE(written.empty());
        EXPECT_FALSE(handler.PostLoadInit(other));
        EXPECT_FALSE(handler.PostLoadInit(Asset<AssetData>()));

        // A tree saved by its handler reads back through it.
        Asset<AssetData> tree(handler.CreateAsset({}, ShaderVariantTreeAsset::RTTI_Type()), VQ::Data::AssetLoadBehavior::PreLoad);
        // Two nodes are loaded, saved and loaded into a second asset; the stable id 4 of node 1
        // has to survive both trips.
        EXPECT_EQ(handler.LoadAssetData(tree, StreamOf(TreeBytes({ { 0, 1 }, { 4, 0 } })), {}), AssetHandler::LoadResult::LoadComplete);
        EXPECT_TRUE(handler.SaveAssetData(tree, &out));
        Asset<AssetData> copy(handler.CreateAsset({}, ShaderVariantTreeAsset::RTTI_Type()), VQ::Data::AssetLoadBehavior::PreLoad);
        EXPECT_EQ(handler.LoadAssetData(copy, StreamOf(std::string(written.begin(), written.end())), {}), AssetHandler::LoadResult::LoadComplete);
        ASSERT_EQ(static_cast<ShaderVariantTreeAsset*>(copy.GetData())->GetNodeCount(), 2u);
        EXPECT_EQ(static_cast<ShaderVariantTreeAsset*>(copy.GetData())->GetNode(1).GetStableId().GetIndex(), 4u);
        // The target already holds a good tree here, and damaged input is still reported as an
        // error.
        EXPECT_EQ(handler.LoadAssetData(copy, StreamOf("<ObjectStream"), {}), AssetHandler::LoadResult::Error);
    }
} // namespace
