/*
 * Exercises a generic asset handler from construction to disk: the extension it stores, its type
 * identity, its registration, which products it accepts, and how it creates, saves and loads
 * assets. The tests share what the fixture supplies: a catalog, a serialize context, a folder, and
 * a trace that gathers asserts and errors. Where data is wrapped in an Asset reference, a handler
 * for its type has to be registered first and outlive the reference, because the data goes back to
 * that handler when the last reference goes. Round trips save into a byte vector and load from a
 * stream over the same bytes. The file tests go through the asset manager instead: its save job
 * runs, the test dispatches events until the outcome arrives, and then the file on disk is read.
 */
#include <VqFramework/Asset/Benchmark/BenchmarkAsset.h>
#include <VqFramework/Asset/GenericAssetHandler.h>
#include <VqFramework/Asset/XmlSchemaAsset.h>
#include <VqFramework/IO/LocalFileIO.h>

#include "AssetTypesFixture.h"

#include <Tests/Support/BoundedFileSize.h>

#include <VqCore/Asset/AssetDataStream.h>
#include <VqCore/Asset/AssetManager.h>
#include <VqCore/IO/ByteContainerStream.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace
{
    using namespace VqFramework;
    using VQ::Data::Asset;
    using VQ::Data::AssetData;
    using VQ::Data::AssetHandler;
    using VQ::Data::AssetId;

    template<class T>
    using Handler = GenericAssetHandler<T>;

    // Takes the handler through its AssetTypeInfo interface, so the result is what a client asking
    // for type information would be told. The strings are converted to the std types so that the
    // tests can compare them with std vectors.
    std::vector<std::string> Extensions(VQ::AssetTypeInfo& info)
    {
        VQStd::vector<VQStd::string> extensions;
        info.GetAssetTypeExtensions(extensions);
        return std::vector<std::string>(extensions.begin(), extensions.end());
    }

    // Each call opens a new stream, so the same bytes can be loaded twice without the second load
    // starting where the first one stopped reading.
    std::shared_ptr<VQ::Data::AssetDataStream> StreamOf(const VQStd::vector<VQ::u8>& bytes)
    {
        auto stream = std::make_shared<VQ::Data::AssetDataStream>();
        stream->Open(bytes);
        return stream;
    }

    //! A schema three elements deep with every field away from its default.
    XmlSchemaAsset* FilledSchema()
    {
        // The caller owns the returned object and should wrap it in an Asset reference at once. A
        // handler for the schema type must be registered by then, so that the reference has
        // somewhere to give the data back.
        auto* schema = new XmlSchemaAsset();
        schema->m_versionSearchRule.m_rootNodeAttributeName = "versionnumber";
        MatchingRule rule;
        rule.m_filePathPattern = "*Fonts/*.xml";
        rule.m_excludedFilePathPattern = "*Fonts/old/*.xml";
        rule.m_versionConstraints = { ">=1.2.3", "~>2.0" };
        schema->m_matchingRules.push_back(rule);

        // The five strings differ from one another, so two of them swapped on the way through a
        // save and a load would show up in the comparison.
        XmlSchemaAttribute attribute;
        attribute.m_name = "path";
        attribute.m_expectedExtension = "ttf";
        attribute.m_matchPattern = ".*";
        attribute.m_findPattern = "a";
        attribute.m_replacePattern = "b";
        attribute.m_type = XmlSchemaAttribute::AttributeType::Asset;
        attribute.m_pathDependencyType = XmlSchemaAttribute::AttributePathDependencyType::ProductFile;
        attribute.m_relativeToSourceAssetFolder = true;
        attribute.m_optional = true;
        attribute.m_cacheRelativePath = true;
        // The tree is built from the inside out because push_back stores a copy: a change to the
        // leaf after it has been pushed into the middle element would not reach the schema.
        XmlSchemaElement leaf;
        leaf.m_name = "leaf";
        leaf.m_optional = true;
        leaf.m_attributes.push_back(attribute);
        XmlSchemaElement middle;
        middle.m_name = "middle";
        middle.m_childElements.push_back(leaf);
        // The definition holds its root element directly rather than in a list, so the depth comes
        // out as root, middle, leaf.
        SearchRuleDefinition definition;
        definition.m_searchRuleStructure.m_name = "root";
        definition.m_searchRuleStructure.m_childElements.push_back(middle);
        definition.m_relativeToXmlRoot = true;
        DependencySearchRule dependencyRule;
        dependencyRule.m_searchRuleDefinitions.push_back(definition);
        dependencyRule.m_versionConstraints = { "<3" };
        schema->m_dependencySearchRules.push_back(dependencyRule);
        schema->m_useVQSerialization = true;
        return schema;
    }

    using GenericAssetHandlerTest = VqFrameworkTest::AssetTypesTest;

    // One leading dot is dropped and the rest is kept, so "..benchmark" is stored as ".benchmark".
    // A lone "." has nothing left after that and is reported like the empty string, while null has
    // a message of its own. The handler still lists one extension after a bad argument, an empty
    // one.
    TEST_F(GenericAssetHandlerTest, ExtensionsAreStoredWithoutOneLeadingDot)
    {
        struct Case
        {
            const char* m_given;
            std::string m_stored;
            // The text the trace must contain, or null when construction must not assert.
            const char* m_assert;
        };
        const Case cases[] = {
            { "benchmark", "benchmark", nullptr },
            { ".benchmark", "benchmark", nullptr },
            { "..benchmark", ".benchmark", nullptr },
            { ".", "", "Invalid extension provided." },
            { "", "", "Invalid extension provided." },
            { nullptr, "", "Extension is required." },
        };
        for (const Case& c : cases)
        {
            // The "." and "" rows expect the same message, so without clearing, the second could
            // pass on the assert left by the first.
            m_trace.Clear();
            Handler<BenchmarkAsset> handler("Benchmark Asset", "Other", c.m_given, VQ::Uuid(), &m_context);
            EXPECT_EQ(Extensions(handler), std::vector<std::string>{ c.m_stored }) << (c.m_given ? c.m_given : "(null)");
            if (c.m_assert)
            {
                EXPECT_TRUE(m_trace.Saw(c.m_assert)) << (c.m_given ? c.m_given : "(null)");
            }
            else
            {
                EXPECT_TRUE(m_trace.Asserts().empty()) << c.m_given;
            }
        }
    }

    // The template reports the same type id and name for every asset class tried here, so RTTI
    // cannot tell a schema handler from a benchmark handler. The ids are written out instead of
    // being taken from the classes, so changing one in a class makes this test fail.
    TEST_F(GenericAssetHandlerTest, EveryInstanceHasOneIdentityOfThreeTypes)
    {
        Handler<XmlSchemaAsset> schemas("XML Schema", "XmlSchema", "xmlschema", VQ::Uuid(), &m_context);
        Handler<BenchmarkAsset> benchmarks("Benchmark Asset", "Other", "benchmark", VQ::Uuid(), &m_context);
        const VQ::Uuid own = VQ::Uuid::CreateString("{8B36B3E8-8C0B-4297-BDA2-1648C155C78E}");
        const VQ::Uuid base = VQ::Uuid::CreateString("{B153B8B5-25CC-4BB7-A2BD-9A47ECF4123C}");
        const VQ::Uuid handler = VQ::Uuid::CreateString("{58BD1FDF-E668-42E5-9091-16F46022F551}");

        EXPECT_EQ(schemas.RTTI_GetType(), own);
        EXPECT_EQ(benchmarks.RTTI_GetType(), own);
        EXPECT_STREQ(schemas.RTTI_GetTypeName(), "GenericAssetHandler<AssetType>");
        EXPECT_STREQ(benchmarks.RTTI_GetTypeName(), "GenericAssetHandler<AssetType>");

        std::vector<VQ::Uuid> enumerated;
        // The callback receives its target as a void pointer, which is why the lambda captures
        // nothing and casts the vector back. The expected order runs from the most derived type to
        // the base: the handler itself, its generic base, then AssetHandler.
        schemas.RTTI_EnumTypes([](const VQ::Uuid& id, void* out) { static_cast<std::vector<VQ::Uuid>*>(out)->push_back(id); }, &enumerated);
        EXPECT_EQ(enumerated, (std::vector<VQ::Uuid>{ own, base, handler }));
        for (const VQ::Uuid& id : enumerated)
        {
            EXPECT_TRUE(schemas.RTTI_IsTypeOf(id));
            EXPECT_NE(schemas.RTTI_AddressOf(id), nullptr);
        }
        // The asset class a handler serves is no part of the handler's own type, so asking for it
        // gives false and a null address.
        EXPECT_FALSE(schemas.RTTI_IsTypeOf(XmlSchemaAsset::RTTI_Type()));
        EXPECT_EQ(schemas.RTTI_AddressOf(XmlSchemaAsset::RTTI_Type()), nullptr);
        EXPECT_EQ(VQ::RttiCast<GenericAssetHandlerBase>(static_cast<AssetHandler*>(&schemas)), &schemas);
    }

    // Registration has to show in three places: the catalog's enabled types, the catalog's
    // extensions and the manager's handler for the type. The extension is given here with its dot
    // and must reach the catalog without it.
    TEST_F(GenericAssetHandlerTest, RegisterTellsTheCatalogAndTheManagerAndDestructionUnregisters)
    {
        auto handler = std::make_unique<Handler<BenchmarkSettingsAsset>>("Benchmark Settings Asset", "Other", ".benchmarksettings");
        handler->Register();
        EXPECT_EQ(m_catalog->EnabledTypes(), std::vector<VQ::Data::AssetType>{ BenchmarkSettingsAsset::RTTI_Type() });
        EXPECT_EQ(m_catalog->Extensions(), std::vector<std::string>{ "benchmarksettings" });
        EXPECT_EQ(VQ::Data::AssetManager::Instance().GetHandler(BenchmarkSettingsAsset::RTTI_Type()), handler.get());

        const char* displayName = nullptr;
        // The display name is asked for over the bus, addressed by asset type, which is how code
        // that holds no pointer to the handler would get it.
        VQ::AssetTypeInfoBus::EventResult(displayName, BenchmarkSettingsAsset::RTTI_Type(), &VQ::AssetTypeInfo::GetAssetTypeDisplayName);
        EXPECT_STREQ(displayName, "Benchmark Settings Asset");

        // No explicit unregistering comes before this: destroying the handler must by itself
        // remove it from the manager and disconnect it from the type's bus address.
        handler.reset();
        EXPECT_EQ(VQ::Data::AssetManager::Instance().GetHandler(BenchmarkSettingsAsset::RTTI_Type()), nullptr);
        EXPECT_FALSE(VQ::AssetTypeInfoBus::HasHandlers(BenchmarkSettingsAsset::RTTI_Type()));
        EXPECT_TRUE(m_trace.Asserts().empty());
    }

    // While a registered handler goes, the asset manager finishes its work with it and dispatches the asset
    // events meanwhile; one of them may let go of the last use of an asset of the handler's type, which the
    // handler must then still be whole to destroy.
    TEST_F(GenericAssetHandlerTest, AnAssetLetGoWhileItsHandlerGoesIsDestroyedByTheWholeHandler)
    {
        auto handler = std::make_unique<Handler<BenchmarkSettingsAsset>>("Benchmark Settings Asset", "Other", "benchmarksettings", VQ::Uuid(), &m_context);
        handler->Register();
        // The manager makes the asset through the registered handler, so Register has to come
        // first and the handler is what must later destroy the data.
        Asset<AssetData> asset = VQ::Data::AssetManager::Instance().CreateAsset(
            AssetId(VQ::Uuid::CreateName("settings.benchmarksettings"), 0), BenchmarkSettingsAsset::RTTI_Type(), VQ::Data::AssetLoadBehavior::Default);
        ASSERT_NE(asset.GetData(), nullptr);
        // Moving the reference into the queued function makes the queue the last holder. The asset
        // then lives until somebody dispatches the bus, and nothing in this test does so directly.
        VQ::Data::AssetBus::QueueFunction([held = std::move(asset)] {});

        handler.reset();
        // An empty queue shows that the function ran, and so released the asset, during the reset
        // above and not at some later point.
        EXPECT_TRUE(VQ::Data::AssetBus::IsQueueEmpty());
        EXPECT_EQ(VQ::Data::AssetManager::Instance().GetHandler(BenchmarkSettingsAsset::RTTI_Type()), nullptr);
        EXPECT_TRUE(m_trace.Errors().empty()) << ::testing::PrintToString(m_trace.Errors());
    }

    TEST_F(GenericAssetHandlerTest, RegisterWithoutAnAssetManagerOnlyReachesTheCatalog)
    {
        // The catalog is unregistered through the manager's instance, so this has to happen before
        // the manager is destroyed.
        VQ::Data::AssetManager::Instance().UnregisterCatalog(m_catalog);
        VQ::Data::AssetManager::Destroy();
        Handler<BenchmarkAsset> handler("Benchmark Asset", "Other", "benchmark", VQ::Uuid(), &m_context);
        handler.Register();
        EXPECT_TRUE(m_trace.Saw("AssetManager isn't ready!"));
        EXPECT_EQ(m_catalog->Extensions(), std::vector<std::string>{ "benchmark" });
        // Register reports the absent manager and carries on: the catalog still learns the
        // extension, but the handler counts no type as handled.
        EXPECT_EQ(handler.GetHandledTypeCount(), 0);
    }

    // The two extensions are chosen because "benchmark" is a prefix of "benchmarksettings": a
    // prefix or substring comparison would let the benchmark handler take tree.benchmarksettings.
    // The comparison also respects case, so shout.BENCHMARK is refused by both handlers.
    TEST_F(GenericAssetHandlerTest, AcceptsOnlyProductsWithItsExactExtension)
    {
        Handler<BenchmarkAsset> benchmarks("Benchmark Asset", "Other", "benchmark", VQ::Uuid(), &m_context);
        Handler<BenchmarkSettingsAsset> settings("Benchmark Settings Asset", "Other", "benchmarksettings", VQ::Uuid(), &m_context);
        struct Case
        {
            VQ::Data::AssetId m_id;
            bool m_benchmark;
            bool m_settings;
        };
        // The third and fourth rows have the benchmark type but not the extension, which shows
        // that a matching type is not enough. The last id is not in the catalog, so there is no
        // product to take an extension from, and both handlers refuse it.
        const Case cases[] = {
            { AddProduct("tree.benchmarksettings", "", BenchmarkSettingsAsset::RTTI_Type()), false, true },
            { AddProduct("leaf.benchmark", "", BenchmarkAsset::RTTI_Type()), true, false },
            { AddProduct("shout.BENCHMARK", "", BenchmarkAsset::RTTI_Type()), false, false },
            { AddProduct("noextension", "", BenchmarkAsset::RTTI_Type()), false, false },
            { VQ::Data::AssetId(VQ::Uuid::CreateName("unknown"), 0), false, false },
        };
        for (const Case& c : cases)
        {
            EXPECT_EQ(benchmarks.AcceptsAsset(c.m_id), c.m_benchmark) << c.m_id.ToString().c_str();
            EXPECT_EQ(settings.AcceptsAsset(c.m_id), c.m_settings) << c.m_id.ToString().c_str();
        }
    }

    TEST_F(GenericAssetHandlerTest, CreatedAssetsHaveTheClassDefaultsAndNoId)
    {
        Handler<BenchmarkSettingsAsset> handler("Benchmark Settings Asset", "Other", "benchmarksettings", VQ::Uuid(), &m_context);
        // A valid id is passed on purpose: the handler must not stamp it on the new data, whose id
        // is still invalid afterwards.
        const VQ::Data::AssetId id(VQ::Uuid::CreateName("settings"), 7);
        AssetData* data = handler.CreateAsset(id, BenchmarkSettingsAsset::RTTI_Type());
        auto* settings = VQ::RttiCast<BenchmarkSettingsAsset>(data);
        ASSERT_NE(settings, nullptr);
        EXPECT_EQ(settings->m_primaryAssetByteSize, 1024u);
        EXPECT_EQ(settings->m_dependentAssetByteSize, 0u);
        EXPECT_EQ(settings->m_numAssetsPerDependency, 0u);
        EXPECT_EQ(settings->m_dependencyDepth, 0u);
        EXPECT_EQ(settings->m_assetStorageType, VQ::DataStream::StreamBinary);
        EXPECT_FALSE(data->GetId().IsValid());
        // No Asset reference ever holds this data, so the test has to give it back by hand.
        // Destroying null must be harmless.
        handler.DestroyAsset(data);
        handler.DestroyAsset(nullptr);
    }

    TEST_F(GenericAssetHandlerTest, SavedSchemaIsAnXmlStreamThatLoadsBackWhole)
    {
        Handler<XmlSchemaAsset> handler("XML Schema", "XmlSchema", "xmlschema", VQ::Uuid(), &m_context);
        handler.Register(); // so that the references give their data back to it
        const Asset<AssetData> saved(FilledSchema(), VQ::Data::AssetLoadBehavior::Default);
        VQStd::vector<VQ::u8> bytes;
        VQ::IO::ByteContainerStream out(&bytes);
        ASSERT_TRUE(handler.SaveAssetData(saved, &out));
        const std::string text(bytes.begin(), bytes.end());
        ASSERT_FALSE(text.empty());
        EXPECT_EQ(text[0], '<');

        // The four fields and nothing of the asset's load state, in their order.
        const std::vector<std::string> fields = { "\"VersionSearchRule\"", "\"MatchingRules\"", "\"DependencySearchRules\"", "\"useVQSerialization\"" };
        // Each name must start after the one before it. Zero works as the first bound because the
        // text begins with '<', so no field name can be found at position 0. The names are
        // searched for with their quotes, so a longer word containing one does not match.
        std::size_t last = 0;
        for (const std::string& field : fields)
        {
            const std::size_t at = text.find(field);
            ASSERT_NE(at, std::string::npos) << field;
            EXPECT_GT(at, last) << field;
            last = at;
        }
        // The id of the AssetData base class would appear if the base were written as part of the
        // schema, so its absence shows that the load state stays out of the file.
        EXPECT_EQ(text.find(VQ::Data::AssetData::RTTI_Type().ToFixedString().c_str()), std::string::npos);

        // Loading fills an asset that already exists; it does not create one. The target therefore
        // starts as a fresh object with the class defaults, and each value found below must have
        // come from the stream.
        Asset<AssetData> loaded(handler.CreateAsset({}, XmlSchemaAsset::RTTI_Type()), VQ::Data::AssetLoadBehavior::Default);
        EXPECT_EQ(handler.LoadAssetData(loaded, StreamOf(bytes), {}), AssetHandler::LoadResult::LoadComplete);
        const auto* schema = VQ::RttiCast<XmlSchemaAsset>(loaded.GetData());
        const auto* original = VQ::RttiCast<XmlSchemaAsset>(saved.GetData());
        EXPECT_EQ(schema->GetVersionSearchRule().GetRootNodeAttributeName(), "versionnumber");
        ASSERT_EQ(schema->GetMatchingRules().size(), 1u);
        EXPECT_EQ(schema->GetMatchingRules()[0].GetFilePathPattern(), "*Fonts/*.xml");
        EXPECT_EQ(schema->GetMatchingRules()[0].GetExcludedFilePathPattern(), "*Fonts/old/*.xml");
        EXPECT_EQ(schema->GetMatchingRules()[0].GetVersionConstraints(), original->m_matchingRules[0].m_versionConstraints);
        EXPECT_TRUE(schema->m_useVQSerialization);
        ASSERT_EQ(schema->GetDependencySearchRules().size(), 1u);
        const DependencySearchRule rule = schema->GetDependencySearchRules()[0];
        EXPECT_EQ(rule.GetVersionConstraints(), original->m_dependencySearchRules[0].m_versionConstraints);
        ASSERT_EQ(rule.GetSearchRules().size(), 1u);
        EXPECT_TRUE(rule.GetSearchRules()[0].IsRelativeToXmlRoot());
        const XmlSchemaElement root = rule.GetSearchRules()[0].GetSearchRuleStructure();
        EXPECT_EQ(root.GetName(), "root");
        ASSERT_EQ(root.GetChildElements().size(), 1u);
        ASSERT_EQ(root.GetChildElements()[0].GetChildElements().size(), 1u);
        // Walks root, middle, leaf. The sizes are checked with ASSERT before each index, because
        // going on after a wrong size would read past the end of an empty list.
        const XmlSchemaElement leaf = root.GetChildElements()[0].GetChildElements()[0];
        EXPECT_EQ(leaf.GetName(), "leaf");
        EXPECT_TRUE(leaf.IsOptional());
        ASSERT_EQ(leaf.GetAttributes().size(), 1u);
        const XmlSchemaAttribute attribute = leaf.GetAttributes()[0];
        EXPECT_EQ(attribute.GetName(), "path");
        EXPECT_EQ(attribute.GetExpectedExtension(), "ttf");
        EXPECT_EQ(attribute.GetMatchPattern(), ".*");
        EXPECT_EQ(attribute.GetFindPattern(), "a");
        EXPECT_EQ(attribute.GetReplacePattern(), "b");
        EXPECT_EQ(attribute.GetType(), XmlSchemaAttribute::AttributeType::Asset);
        EXPECT_EQ(attribute.GetPathDependencyType(), XmlSchemaAttribute::AttributePathDependencyType::ProductFile);
        EXPECT_TRUE(attribute.IsRelativeToSourceAssetFolder());
        EXPECT_TRUE(attribute.IsOptional());
        EXPECT_TRUE(attribute.CacheRelativePath());
    }

    TEST_F(GenericAssetHandlerTest, BenchmarkAssetsKeepTheirBufferAndDependenciesInEveryForm)
    {
        const AssetId dependency(VQ::Uuid::CreateName("leaf"), 3);
        for (const VQ::DataStream::StreamType form : { VQ::DataStream::StreamXml, VQ::DataStream::StreamJson, VQ::DataStream::StreamBinary })
        {
            // The order of these locals matters. They are destroyed in reverse, so both assets are
            // released while the handler is still registered, and the handler is gone before the
            // next pass registers another one for the same type.
            Handler<BenchmarkAsset> handler("Benchmark Asset", "Other", "benchmark", VQ::Uuid(), &m_context, form);
            handler.Register();
            auto* original = new BenchmarkAsset();
            original->m_bufferSize = 3;
            // The zero in the middle would cut the buffer short if a form treated it as a
            // terminated string, and 255 is the largest value a byte can hold.
            original->m_buffer = { 1, 0, 255 };
            original->m_assetReferences.emplace_back(dependency, BenchmarkAsset::RTTI_Type(), "leaf.benchmark");
            const Asset<AssetData> saved(original, VQ::Data::AssetLoadBehavior::Default);
            VQStd::vector<VQ::u8> bytes;
            VQ::IO::ByteContainerStream out(&bytes);
            ASSERT_TRUE(handler.SaveAssetData(saved, &out)) << form;

            const Asset<AssetData> loaded(handler.CreateAsset({}, BenchmarkAsset::RTTI_Type()), VQ::Data::AssetLoadBehavior::Default);
            // The filter keeps the load from fetching the referenced leaf, which this test does
            // not add to the catalog. The reference must still come back with its id and hint.
            EXPECT_EQ(handler.LoadAssetData(loaded, StreamOf(bytes), &VQ::Data::AssetFilterNoAssetLoading), AssetHandler::LoadResult::LoadComplete)
                << form;
            const auto* asset = VQ::RttiCast<BenchmarkAsset>(loaded.GetData());
            EXPECT_EQ(asset->m_bufferSize, 3u) << form;
            EXPECT_EQ(asset->m_buffer, original->m_buffer) << form;
            ASSERT_EQ(asset->m_assetReferences.size(), 1u) << form;
            EXPECT_EQ(asset->m_assetReferences[0].GetId(), dependency) << form;
            EXPECT_EQ(asset->m_assetReferences[0].GetHint(), "leaf.benchmark") << form;
        }
        EXPECT_TRUE(m_trace.Errors().empty());
    }

    // Covers both ways the classes can disagree: the asset fits the handler but the stream holds
    // another class, and the stream fits the asset but the handler serves another class.
    TEST_F(GenericAssetHandlerTest, DataOfAnotherClassIsRefused)
    {
        Handler<XmlSchemaAsset> schemas("XML Schema", "XmlSchema", "xmlschema", VQ::Uuid(), &m_context);
        Handler<BenchmarkAsset> benchmarks("Benchmark Asset", "Other", "benchmark", VQ::Uuid(), &m_context);
        schemas.Register();
        benchmarks.Register();
        const Asset<AssetData> benchmark(benchmarks.CreateAsset({}, BenchmarkAsset::RTTI_Type()), VQ::Data::AssetLoadBehavior::Default);
        VQStd::vector<VQ::u8> bytes;
        VQ::IO::ByteContainerStream out(&bytes);
        ASSERT_TRUE(benchmarks.SaveAssetData(benchmark, &out));

        // A stream of another class into the handler's own asset.
        const Asset<AssetData> schema(schemas.CreateAsset({}, XmlSchemaAsset::RTTI_Type()), VQ::Data::AssetLoadBehavior::Default);
        EXPECT_EQ(schemas.LoadAssetData(schema, StreamOf(bytes), {}), AssetHandler::LoadResult::Error);

        // An asset of another class handed to the handler.
        m_trace.Clear();
        EXPECT_EQ(schemas.LoadAssetData(benchmark, StreamOf(bytes), {}), AssetHandler::LoadResult::Error);
        EXPECT_TRUE(m_trace.Saw("Asset is of the wrong type."));
        // Saving and loading report the same message, so the trace is cleared to keep the load's
        // report from satisfying the check on the save.
        m_trace.Clear();
        EXPECT_FALSE(schemas.SaveAssetData(benchmark, &out));
        EXPECT_TRUE(m_trace.Saw("Asset is of the wrong type."));
    }

    TEST_F(GenericAssetHandlerTest, WithoutASerializeContextSavingFailsQuietlyAndLoadingReports)
    {
        // No application answers, so the handler finds no context.
        Handler<BenchmarkAsset> handler("Benchmark Asset", "Other", "benchmark");
        // Registration does not depend on a serialize context. It is needed here so that the asset
        // reference can give its data back at the end of the test.
        handler.Register();
        const Asset<AssetData> asset(handler.CreateAsset({}, BenchmarkAsset::RTTI_Type()), VQ::Data::AssetLoadBehavior::Default);
        VQStd::vector<VQ::u8> bytes;
        VQ::IO::ByteContainerStream out(&bytes);
        EXPECT_FALSE(handler.SaveAssetData(asset, &out));
        // This has to be checked before the load, which does leave a message in the same trace.
        EXPECT_TRUE(m_trace.Asserts().empty());
        EXPECT_EQ(handler.LoadAssetData(asset, StreamOf({ '<' }), {}), AssetHandler::LoadResult::Error);
        EXPECT_TRUE(m_trace.Saw("Unable to retrieve serialize context."));
    }
    using VQ::Data::AssetLoadBehavior;
    using VQ::Data::AssetManager;
    using VqAssetTest::AssetEventRecorder;
    using VqAssetTest::TextAsset;

    //! Saves onto the local disk: the save job opens the file the catalog names for saving.
    class AssetSaveFileTest : public VqFrameworkTest::AssetTypesTest
    {
    protected:
        void SetUp() override
        {
            VqFrameworkTest::AssetTypesTest::SetUp();
            // The file IO instance is global and is given a pointer to a member of this fixture,
            // so it is installed after the base has been set up and withdrawn before the base is
            // torn down.
            VQ::IO::FileIOBase::SetInstance(&m_fileIO);
        }
        void TearDown() override
        {
            VQ::IO::FileIOBase::SetInstance(nullptr);
            VqFrameworkTest::AssetTypesTest::TearDown();
        }

        // A member rather than a local of SetUp, because the global instance points to it for the
        // whole test.
        VQ::IO::LocalFileIO m_fileIO;
    };

    // A file that cannot be opened is an outcome of the save, told through its event, not a misuse of the stream.
    TEST_F(AssetSaveFileTest, TheSaveFileIsWrittenOrTheSaveFailsWithoutAssertions)
    {
        struct Case
        {
            const char* name;
            std::filesystem::path folder; // where the catalog puts the save file
            bool saved;
        };
        // Nothing creates the "missing" folder, so opening a file in it fails. The case names also
        // serve as the source of the asset ids, so they must differ from each other.
        const Case cases[] = {
            { "an existing folder", m_folder, true },
            { "a folder that does not exist", m_folder / "missing", false },
        };
        for (const Case& c : cases)
        {
            const AssetId id(VQ::Uuid::CreateName(c.name), 0);
            const std::string path = (c.folder / "text.txt").string();
            m_catalog->Add(id, path, TextAsset::RTTI_Type());
            auto* data = new TextAsset(id);
            data->m_text = "written";
            const Asset<AssetData> asset(data, AssetLoadBehavior::Default);
            // The recorder has to exist before the save starts, otherwise the event that tells the
            // outcome could be missed.
            AssetEventRecorder recorder(id);
            // The case is judged by how many asserts it adds, not by whether the trace is empty.
            const std::size_t assertsBefore = m_trace.Asserts().size();

            AssetManager::Instance().SaveAsset(asset);
            // SaveAsset does not return the outcome; it arrives as an event while the test
            // dispatches. Waiting for the sum of both counts to reach 1 ends the wait on success
            // and on failure alike.
            ASSERT_TRUE(DispatchUntil([&] { return recorder.Count("saved") + recorder.Count("saveFailed") == 1; })) << c.name;
            EXPECT_EQ(recorder.Count("saved"), c.saved ? 1 : 0) << c.name;
            EXPECT_EQ(m_trace.Asserts().size(), assertsBefore) << c.name << ": " << (m_trace.Asserts().empty() ? "" : m_trace.Asserts().back());
            // The content goes to the catalog's path with ".saved" appended. When the save failed
            // there is no such file, and reading the unopened stream gives an empty string, which
            // is the value expected for that case.
            std::ifstream file(path + ".saved", std::ios::binary);
            EXPECT_EQ(std::string(std::istreambuf_iterator<char>(file), {}), c.saved ? "written" : "") << c.name;
        }
    }
    // A save whose write is refused part-way (a full disk, a size limit) fails and keeps the file saved before whole.
    TEST_F(AssetSaveFileTest, ASaveCutShortKeepsTheFileSavedBefore)
    {
        const AssetId id(VQ::Uuid::CreateName("cut short"), 0);
        const std::string path = (m_folder / "text.txt").string();
        m_catalog->Add(id, path, TextAsset::RTTI_Type());
        const std::string saved = "the text saved before";
        // The temporary stream is closed at the end of this statement, so the earlier file is
        // complete on disk before the size bound below takes effect.
        std::ofstream(path + ".saved", std::ios::binary) << saved;
        auto* data = new TextAsset(id);
        // A thousand characters against a bound of 4, so the write is refused after it has begun
        // rather than when the file is opened.
        data->m_text = std::string(1000, 'n').c_str();
        const Asset<AssetData> asset(data, AssetLoadBehavior::Default);
        AssetEventRecorder recorder(id);
        {
            // The bound stays in place until the outcome has been dispatched, because the save may
            // still be writing after SaveAsset returns. It is lifted before the results are read.
            const VqTest::ScopedFileSizeBound bound(4);
            // If the bound could not be set, the save would succeed and the checks below would
            // mean nothing, so the test stops here.
            ASSERT_TRUE(bound.Holds());
            AssetManager::Instance().SaveAsset(asset);
            ASSERT_TRUE(DispatchUntil([&] { return recorder.Count("saved") + recorder.Count("saveFailed") == 1; }));
        }
        EXPECT_EQ(recorder.Count("saveFailed"), 1);
        std::ifstream file(path + ".saved", std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(file), {}), saved);
        // The one entry is text.txt.saved; text.txt itself exists only as a path in the catalog. A
        // partly written file left behind by the failed save would raise the count to 2.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_folder), std::filesystem::directory_iterator()), 1)
            << "nothing is left beside the file";
    }
    // The save job hands over the file even when it did not open; writing into it would be a misuse of the stream.
    TEST_F(AssetSaveFileTest, AGenericHandlerGivenAFileThatDidNotOpenFailsWithoutAssertions)
    {
        Handler<XmlSchemaAsset> handler("XML Schema", "XmlSchema", "xmlschema", VQ::Uuid(), &m_context);
        handler.Register();
        const Asset<AssetData> saved(FilledSchema(), VQ::Data::AssetLoadBehavior::Default);
        // The parent folder does not exist, so opening for writing fails and leaves a closed
        // stream, the same state the save job can pass on.
        VQ::IO::FileIOStream closed((m_folder / "missing" / "schema.xmlschema").string().c_str(), VQ::IO::OpenMode::Write);
        ASSERT_FALSE(closed.IsOpen());
        EXPECT_FALSE(handler.SaveAssetData(saved, &closed));
        // Comparing with an empty list instead of testing for emptiness makes a failure print the
        // asserts that were raised.
        EXPECT_EQ(m_trace.Asserts(), std::vector<std::string>{});
    }
} // namespace
