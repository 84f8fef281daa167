/*
 * Runs catchment over small prefab documents and checks the products that come out: ids, entities
 * and their order, serialized bytes, referenced assets and reported errors. Most tests store an
 * instance in a DOM, wrap it in a context through ContextWith, run the processor directly or
 * through a pipeline loaded from a stack profile, and read the context's processed objects. The
 * context carries the documents in and the products out, so a second run over the same context
 * still sees the first run's product. Reported messages are read back from m_trace.
 */
#include "SpawnableConversionFixture.h"

#include <VqToolsFramework/Prefab/Spawnable/PrefabProcessorContext.h>
#include <VqToolsFramework/Prefab/Spawnable/SpawnableUtils.h>

#include <VqCore/Asset/AssetManagerComponent.h>
#include <VqCore/IO/ByteContainerStream.h>
#include <VqCore/Serialization/ObjectStreamUtils.h>

#include <memory>

namespace
{
    using namespace VqToolsFramework::Prefab;
    using namespace VqToolsFramework::Prefab::PrefabConversionUtils;

    // Source id of every context made here, so the asset ids of two products differ only in the
    // sub id, which is built from the product's name.
    const VQ::Uuid SourceUuid = VQ::Uuid::CreateString("{7C3A9E10-2B4D-4F61-8A5C-0D9E1F2A3B4C}");

    //! A component that refers to an asset, for the referenced assets of a product.
    class AssetHolderComponent : public VQ::Component
    {
    public:
        VQ_COMPONENT(AssetHolderComponent, "{9D3F5B72-4C1E-4A08-B6D9-3E7F1A2C5B84}", VQ::Component)
        static void Reflect(VQ::ReflectContext* context)
        {
            // The cast gives null for a context of another kind, and then nothing is reflected.
            if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
            {
                // Reflecting the field is what carries the asset reference through the DOM and
                // into the loaded spawnable; without it the product would have no reference to
                // report.
                serialize->Class<AssetHolderComponent, VQ::Component>()->Field("Asset", &AssetHolderComponent::m_asset);
            }
        }
        void Activate() override {}
        void Deactivate() override {}
        VQ::Data::Asset<VQ::Data::AssetData> m_asset;
    };

    //! A catchment processor with a format that its settings cannot express.
    class FormatCatchmentProcessor : public PrefabCatchmentProcessor
    {
    public:
        // Sets the inherited member directly and without a check, so a cast value such as 7
        // reaches Process unchanged.
        explicit FormatCatchmentProcessor(SerializationFormats format) { m_serializationFormat = format; }
    };

    // Adds the two steps that the tests repeat: getting a DOM into a context, and getting the
    // spawnable out of a product.
    class PrefabCatchmentProcessorTest : public VqTest::SpawnableConversionFixture
    {
    protected:
        //! A context holding one document of the DOM under the name.
        std::unique_ptr<PrefabProcessorContext> ContextWith(const char* name, const PrefabDom& dom)
        {
            auto context = std::make_unique<PrefabProcessorContext>(SourceUuid);
            PrefabDocument document(name);
            // EXPECT and not ASSERT, because a fatal assertion returns without a value and this
            // method has to return the context.
            EXPECT_TRUE(document.SetPrefabDom(dom));
            // The document is moved into the context, so from here on a test reaches it only
            // through the context, for example with ListPrefabs.
            EXPECT_TRUE(context->AddPrefab(std::move(document)));
            return context;
        }
        static VqFramework::Spawnable& SpawnableOf(ProcessedObjectStore& product)
        {
            // The cast checks nothing at run time: it holds only for a product whose asset is a
            // Spawnable.
            return static_cast<VqFramework::Spawnable&>(product.GetAsset());
        }
    };

    TEST_F(PrefabCatchmentProcessorTest, AStackConvertsAPrefabIntoASortedSerializedSpawnable)
    {
        CatchmentProfile("Play");
        PrefabConversionPipeline pipeline;
        ASSERT_TRUE(pipeline.LoadStackProfile("Play"));
        auto context = ContextWith("Level", MakeLevelDom());
        std::vector<std::string> postProcessed;
        // The lambda holds postProcessed by reference, so the vector is declared before the
        // handler and outlives it.
        PrefabProcessorContext::PrefabSpawnablePostProcessEvent::Handler postProcess(
            [&postProcessed](const VQStd::string& prefabName, VqFramework::Spawnable& spawnable)
            {
                // Records the number of entities at the moment of the event, not at the end of the
                // run. An event sent before the entities were moved in would give a smaller number
                // than the 6 expected below.
                postProcessed.push_back(std::string(prefabName.c_str()) + ":" + std::to_string(spawnable.GetEntities().size()));
            });
        context->AddPrefabSpawnablePostProcessEventHandler(postProcess);

        pipeline.ProcessPrefab(*context);

        EXPECT_TRUE(context->HasCompletedSuccessfully());
        // Has to be fatal, since front() on an empty list is undefined.
        ASSERT_EQ(context->GetProcessedObjects().size(), 1u);
        ProcessedObjectStore& product = context->GetProcessedObjects().front();
        EXPECT_EQ(product.GetId(), "Level.spawnable");
        EXPECT_EQ(product.GetAssetType(), VQ::VqTypeInfo<VqFramework::Spawnable>::Uuid());
        // The asset id pairs the source id with a sub id built from the full product name,
        // extension included. Renaming a product therefore changes its asset id.
        EXPECT_EQ(product.GetAsset().GetId(), VQ::Data::AssetId(SourceUuid, ProcessedObjectStore::BuildSubId("Level.spawnable")));
        EXPECT_EQ(postProcessed, std::vector<std::string>{ "Level:6" }) << "sent once the entities are in";

        // Both container entities are entities of the spawnable like any other.
        const std::vector<std::string> names = Names(SpawnableOf(product));
        ASSERT_EQ(names.size(), 6u);
        // These four and the two containers make up the six entities.
        for (const char* name : { "Child", "Parent", "Plain", "C" })
        {
            // IndexOf gives names.size() for a name that is absent, so a smaller index means that
            // the entity is there.
            EXPECT_LT(IndexOf(names, name), names.size()) << name;
        }
        // A parent has to come before its child in the spawnable. The loop above has already ruled
        // out that either is missing.
        EXPECT_LT(IndexOf(names, "Parent"), IndexOf(names, "Child"));

        // Catchment moves the entities out of the document: looking up an entity or the container
        // now finds nothing, while the nested instance itself stays in place.
        context->ListPrefabs(
            [](const PrefabDocument& document)
            {
                EXPECT_FALSE(document.GetInstance().GetEntity("Entity_Child").has_value());
                EXPECT_FALSE(document.GetInstance().GetContainerEntity().has_value());
                EXPECT_TRUE(document.GetInstance().FindNestedInstance("Instance_N").has_value());
            });

        VQStd::vector<VQ::u8> bytes;
        ASSERT_TRUE(product.Serialize(bytes));
        // Guards the reads below, which use the tag byte and the four version bytes after it.
        ASSERT_GT(bytes.size(), 5u);
        EXPECT_EQ(bytes[0], 0u) << "binary object stream by default";
        // The version is stored with its highest byte first: bytes 0, 0, 0, 3 would give 3. Each
        // byte is widened to u32 before its shift, so a high bit moved up by 24 stays in unsigned
        // arithmetic.
        EXPECT_EQ((VQ::u32(bytes[1]) << 24) | (VQ::u32(bytes[2]) << 16) | (VQ::u32(bytes[3]) << 8) | VQ::u32(bytes[4]),
            VQ::ObjectStream::FormatVersion);
        VQ::IO::ByteContainerStream stream(&bytes);
        // The loader hands back a raw pointer that the caller owns, hence the unique_ptr.
        std::unique_ptr<VqFramework::Spawnable> loaded(VQ::Utils::LoadObjectFromStream<VqFramework::Spawnable>(stream, &m_app.Serialize()));
        ASSERT_NE(loaded, nullptr);
        // Compares whole lists, so the round trip has to keep the order as well as the entities.
        EXPECT_EQ(Names(*loaded), names);

        auto again = ContextWith("Level", MakeLevelDom());
        // The pipeline runs a second context without being loaded again.
        pipeline.ProcessPrefab(*again);
        ASSERT_EQ(again->GetProcessedObjects().size(), 1u);
        EXPECT_EQ(again->GetProcessedObjects().front().GetAsset().GetId(), product.GetAsset().GetId()) << "same source, same asset id";
        EXPECT_EQ(m_trace.Asserts(), std::vector<std::string>{});
        EXPECT_EQ(m_trace.Errors(), std::vector<std::string>{});
    }

    TEST_F(PrefabCatchmentProcessorTest, TheFormatSettingChoosesBinaryOrTextAndAnyOtherValueWritesText)
    {
        struct Case
        {
            PrefabCatchmentProcessor::SerializationFormats m_format;
            VQ::u8 m_firstByte;
        };
        // The first byte tells the formats apart: 0 opens a binary stream and '<' opens text. The
        // value 7 is cast in to show that a format other than Binary ends up as text.
        const Case cases[] = {
            { PrefabCatchmentProcessor::SerializationFormats::Binary, 0 },
            { PrefabCatchmentProcessor::SerializationFormats::Text, '<' },
            { static_cast<PrefabCatchmentProcessor::SerializationFormats>(7), '<' },
        };
        for (const Case& c : cases)
        {
            auto context = ContextWith("Level", MakeLevelDom());
            FormatCatchmentProcessor processor(c.m_format);
            processor.Process(*context);
            ASSERT_EQ(context->GetProcessedObjects().size(), 1u);
            VQStd::vector<VQ::u8> bytes;
            ASSERT_TRUE(context->GetProcessedObjects().front().Serialize(bytes));
            ASSERT_FALSE(bytes.empty());
            EXPECT_EQ(bytes[0], c.m_firstByte) << static_cast<int>(c.m_format);
            VQ::IO::ByteContainerStream stream(&bytes);
            // The loader is not told the format and has to recognize it from the stream, so the
            // same call reads all three cases.
            std::unique_ptr<VqFramework::Spawnable> loaded(VQ::Utils::LoadObjectFromStream<VqFramework::Spawnable>(stream, &m_app.Serialize()));
            ASSERT_NE(loaded, nullptr) << static_cast<int>(c.m_format);
            EXPECT_EQ(loaded->GetEntities().size(), 6u);
        }

        // The same choice made through a stack's settings.
        CatchmentProfile("Text", R"("Text")");
        PrefabConversionPipeline pipeline;
        ASSERT_TRUE(pipeline.LoadStackProfile("Text"));
        auto context = ContextWith("Level", MakeLevelDom());
        pipeline.ProcessPrefab(*context);
        ASSERT_EQ(context->GetProcessedObjects().size(), 1u);
        VQStd::vector<VQ::u8> bytes;
        ASSERT_TRUE(context->GetProcessedObjects().front().Serialize(bytes));
        EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 1), "<");
    }

    TEST_F(PrefabCatchmentProcessorTest, AnEntityThatCannotBeActivatedIsLeftOutAndFailsTheConversion)
    {
        // A new instance already has a container entity, so this document holds three entities
        // before conversion.
        Instance root;
        auto broken = std::make_unique<VQ::Entity>("Broken");
        broken->AddComponent(new VqTest::NeedsMissingServiceComponent());
        root.AddEntity(std::move(broken), "Entity_Broken");
        root.AddEntity(MakeEntity("Fine", VQ::EntityId(), 2), "Entity_Fine");
        PrefabDom dom;
        ASSERT_TRUE(PrefabDomUtils::StoreInstanceInPrefabDom(root, dom));
        auto context = ContextWith("Level", dom);
        // The id is read before Process runs, because catchment takes the entities out of the
        // document and the alias would find nothing afterwards. It comes from the context's
        // document and not from root, since loading a DOM draws new ids.
        const VQ::EntityId brokenId = [&context]
        {
            VQ::EntityId id;
            context->ListPrefabs([&id](PrefabDocument& document) { id = document.GetInstance().GetEntityIdFromAliasPath(VQ::IO::Path("Entity_Broken")); });
            return id;
        }();

        PrefabCatchmentProcessor processor;
        processor.Process(*context);

        EXPECT_FALSE(context->HasCompletedSuccessfully());
        ASSERT_EQ(context->GetProcessedObjects().size(), 1u) << "the rest of the document is still a product";
        const std::vector<std::string> names = Names(SpawnableOf(context->GetProcessedObjects().front()));
        // The container and 'Fine' remain of the three entities.
        EXPECT_EQ(names.size(), 2u);
        // An index equal to the size means that the entity is absent.
        EXPECT_EQ(IndexOf(names, "Broken"), names.size());
        EXPECT_LT(IndexOf(names, "Fine"), names.size());
        const std::vector<std::string> errors = m_trace.Errors();
        ASSERT_EQ(errors.size(), 1u);
        const std::string expectedStart =
            "Prefabs: Entity 'Broken' [" + std::to_string(static_cast<VQ::u64>(brokenId)) + "] cannot be activated for the following reason: ";
        // rfind with position 0 can match only at the start, which makes this a prefix test. The
        // id appears in the message as a decimal number.
        EXPECT_EQ(errors[0].rfind(expectedStart, 0), 0u) << errors[0];
        // Something has to follow the prefix; its wording is left open.
        EXPECT_GT(errors[0].size(), expectedStart.size()) << "the reason is given";
    }

    TEST_F(PrefabCatchmentProcessorTest, TheProductRefersToTheAssetsItsDocumentRefersTo)
    {
        // The component has to be reflected before the instance is stored in a DOM and loaded from
        // it again, or its data could not make that trip.
        AssetHolderComponent::Reflect(&m_app.Serialize());
        VQ::AssetManagerComponent::Reflect(&m_app.Registration());
        VQ::ComponentDescriptor* descriptor = AssetHolderComponent::CreateDescriptor();
        // The sub id is not zero, so losing it on the way would show in the comparison below.
        const VQ::Data::AssetId meshId(VQ::Uuid::CreateName("car.mesh"), 3);
        Instance root;
        auto holder = std::make_unique<VQ::Entity>("Holder");
        auto* component = new AssetHolderComponent();
        component->m_asset = VQ::Data::Asset<VQ::Data::AssetData>(meshId, VQ::VqTypeInfo<VQ::Data::AssetData>::Uuid(), "car.mesh");
        holder->AddComponent(component);
        root.AddEntity(std::move(holder), "Entity_Holder");
        PrefabDom dom;
        ASSERT_TRUE(PrefabDomUtils::StoreInstanceInPrefabDom(root, dom));

        auto context = ContextWith("Car", dom);
        PrefabCatchmentProcessor().Process(*context);
        ASSERT_EQ(context->GetProcessedObjects().size(), 1u);
        const auto& referenced = context->GetProcessedObjects().front().GetReferencedAssets();
        // One asset field in the document gives exactly one referenced asset.
        ASSERT_EQ(referenced.size(), 1u);
        EXPECT_EQ(referenced.front().GetId(), meshId);
        EXPECT_TRUE(context->HasCompletedSuccessfully());
        // Teardown follows an order: the context goes first and takes the product's
        // AssetHolderComponent with it, then the descriptor is released.
        context.reset();
        descriptor->ReleaseDescriptor();
        // While removal is enabled, the same Reflect call takes back what it registered at the
        // start of the test. The mode is switched off again so that later Reflect calls add once
        // more.
        m_app.Registration().EnableRemoveReflection();
        VQ::AssetManagerComponent::Reflect(&m_app.Registration());
        m_app.Registration().DisableRemoveReflection();
    }

    TEST_F(PrefabCatchmentProcessorTest, ADocumentOfOnlyItsContainerYieldsAOneEntitySpawnable)
    {
        // Nothing is added, yet the container is there, so the spawnable gets one entity and not
        // none.
        Instance empty;
        PrefabDom dom;
        ASSERT_TRUE(PrefabDomUtils::StoreInstanceInPrefabDom(empty, dom));
        auto context = ContextWith("Empty", dom);
        PrefabCatchmentProcessor().Process(*context);
        ASSERT_EQ(context->GetProcessedObjects().size(), 1u);
        EXPECT_EQ(context->GetProcessedObjects().front().GetId(), "Empty.spawnable");
        EXPECT_EQ(SpawnableOf(context->GetProcessedObjects().front()).GetEntities().size(), 1u);
        EXPECT_TRUE(context->HasCompletedSuccessfully());
    }

    TEST_F(PrefabCatchmentProcessorTest, CreatingASpawnableFromADomAppendsItsEntitiesUnderFreshIds)
    {
        const PrefabDom dom = MakeLevelDom();
        VqFramework::Spawnable spawnable;
        spawnable.GetEntities().push_back(std::make_unique<VQ::Entity>("Existing"));
        ASSERT_TRUE(SpawnableUtils::CreateSpawnable(spawnable, dom));
        // The entity already present plus the six of the level document.
        ASSERT_EQ(spawnable.GetEntities().size(), 7u);
        EXPECT_EQ(Names(spawnable).front(), "Existing") << "entities already there stay in front";

        VqFramework::Spawnable second;
        SpawnableUtils::AssetList assets;
        ASSERT_TRUE(SpawnableUtils::CreateSpawnable(second, dom, assets));
        ASSERT_EQ(second.GetEntities().size(), 6u);
        // The first spawnable is one ahead because of 'Existing': second[0] is compared with
        // spawnable[1], and second[5] with spawnable[6].
        for (std::size_t i = 0; i < second.GetEntities().size(); ++i)
        {
            EXPECT_EQ(second.GetEntities()[i]->GetName(), spawnable.GetEntities()[i + 1]->GetName());
            EXPECT_NE(second.GetEntities()[i]->GetId(), spawnable.GetEntities()[i + 1]->GetId()) << "every load draws new ids";
        }

        VqFramework::Spawnable failed;
        VqTest::RecordingTrace trace;
        // The entity's value is a string where an object belongs, so the load fails, and a failed
        // load must leave no entities behind.
        EXPECT_FALSE(SpawnableUtils::CreateSpawnable(failed, VqTest::ParsePrefabDom(R"({"Entities":{"Entity_X":"no"}})")));
        EXPECT_TRUE(failed.GetEntities().empty());
    }
} // namespace

namespace
{
    // A stack may name the processor twice: the document's entities are in the first product, and a second one
    // under the same id and asset id would hold none and be written over it.
    TEST_F(PrefabCatchmentProcessorTest, ADocumentCaughtAgainKeepsItsOneProduct)
    {
        Instance empty;
        PrefabDom dom;
        ASSERT_TRUE(PrefabDomUtils::StoreInstanceInPrefabDom(empty, dom));
        auto context = ContextWith("Empty", dom);
        PrefabCatchmentProcessor().Process(*context);
        // Drops whatever the first run reported, so the warning compared below can only come from
        // the second run.
        m_trace.Clear();
        PrefabCatchmentProcessor().Process(*context);
        ASSERT_EQ(context->GetProcessedObjects().size(), 1u);
        // The entity is still in the first product: the second run neither replaced nor emptied
        // it.
        EXPECT_EQ(SpawnableOf(context->GetProcessedObjects().front()).GetEntities().size(), 1u);
        EXPECT_EQ(m_trace.Warnings(), std::vector<std::string>{
            "Prefabs: Prefab 'Empty' has been made into the product 'Empty.spawnable' already; it is not made into another one." });
    }

    // A listener of a product's post-processing may add a document: it is caught in the same run, once, and not
    // left in the context without a product.
    TEST_F(PrefabCatchmentProcessorTest, ADocumentAddedWhileTheOthersAreCaughtGetsItsProductToo)
    {
        Instance empty;
        PrefabDom dom;
        ASSERT_TRUE(PrefabDomUtils::StoreInstanceInPrefabDom(empty, dom));
        auto context = ContextWith("First", dom);
        std::vector<std::string> postProcessed;
        // Captures context, dom and postProcessed by reference; all three are declared earlier and
        // stay alive throughout the run.
        PrefabProcessorContext::PrefabSpawnablePostProcessEvent::Handler postProcess(
            [&](const VQStd::string& name, VqFramework::Spawnable&)
            {
                postProcessed.push_back(name.c_str());
                // Without this test the event for 'Late' would try to add yet another document.
                if (name == "First")
                {
                    PrefabDocument late("Late");
                    EXPECT_TRUE(late.SetPrefabDom(dom));
                    // Adds to the context while Process is still working through its documents, so
                    // the processor has to cope with a list that grows under it.
                    EXPECT_TRUE(context->AddPrefab(std::move(late)));
                }
            });
        context->AddPrefabSpawnablePostProcessEventHandler(postProcess);
        PrefabCatchmentProcessor().Process(*context);
        std::vector<std::string> ids;
        for (ProcessedObjectStore& product : context->GetProcessedObjects())
        {
            ids.push_back(product.GetId().c_str());
            EXPECT_EQ(SpawnableOf(product).GetEntities().size(), 1u) << ids.back();
        }
        // The outer parentheses are needed: the preprocessor would otherwise split the macro's
        // arguments at the comma inside the braces.
        EXPECT_EQ(ids, (std::vector<std::string>{ "First.spawnable", "Late.spawnable" }));
        EXPECT_EQ(postProcessed, (std::vector<std::string>{ "First", "Late" }));
        // Catching 'First' a second time for the sake of the late document would have warned, as
        // in the test above.
        EXPECT_TRUE(m_trace.Warnings().empty());
    }
} // namespace
