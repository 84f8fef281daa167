/*
 * Checks that templates loaded from procedural prefab products follow changes to those products,
 * and that a prefab document held as asset data survives JSON storing and loading. A catalog stub
 * turns paths into asset ids, and the active component ties those ids to templates. The reload
 * tests write a prefab file, load it, rewrite it and broadcast a catalog change, then read the
 * container's name to see which template was reloaded. The serializer tests work on documents in
 * memory.
 */
#include "PrefabSerializationFixture.h"

#include <VqToolsFramework/Prefab/Procedural/ProceduralPrefabAsset.h>
#include <VqToolsFramework/Prefab/Procedural/ProceduralPrefabSystemComponent.h>

#include <VqCore/Asset/AssetCatalogBus.h>
#include <VqCore/Interface/Interface.h>
#include <VqCore/Serialization/Json/JsonSerialization.h>

#include <Component/PublishedComponentLifecycle.h>

#include <rapidjson/pointer.h>

#include <filesystem>
#include <map>

namespace
{
    using namespace VqToolsFramework::Prefab;
    using VqTest::ParsePrefabDom;
    using VqTest::WriteJson;

    //! Knows the product paths the test gives it.
    class CatalogStub : public VQ::Data::AssetCatalogRequestBus::Handler
    {
    public:
        // Connected for the object's whole life, so path lookups are answered from construction
        // on, and disconnected before the map is destroyed.
        CatalogStub() { BusConnect(); }
        ~CatalogStub() override { BusDisconnect(); }

        // Add the path before loading its file, because registration looks the id up at once.
        // Adding a path again replaces its id with a new one.
        VQ::Data::AssetId Add(const std::string& path)
        {
            const VQ::Data::AssetId id(VQ::Uuid::Create());
            m_ids[path] = id;
            return id;
        }
        // Also checks how the caller asks: for the procedural prefab type, and without having the
        // catalog register unknown paths. An unknown path gives a default, invalid id.
        VQ::Data::AssetId GetAssetIdByPath(const char* path, const VQ::Data::AssetType& type, bool autoRegister) override
        {
            EXPECT_EQ(type, VQ::VqTypeInfo<VQ::Prefab::ProceduralPrefabAsset>::Uuid());
            EXPECT_FALSE(autoRegister);
            auto found = m_ids.find(path);
            return found == m_ids.end() ? VQ::Data::AssetId() : found->second;
        }

    private:
        std::map<std::string, VQ::Data::AssetId> m_ids;
    };

    class ProceduralPrefabTest : public VqTest::PrefabSerializationFixture
    {
    protected:
        void SetUp() override
        {
            // The base comes first in SetUp and last in TearDown, so the application and loader
            // are ready around the component's active time.
            PrefabSerializationFixture::SetUp();
            ProceduralPrefabSystemComponent::Reflect(&m_app.Serialize());
            ProceduralPrefabSystemComponent::Reflect(&m_app.Registration());
            m_procedural.Activate();
        }
        void TearDown() override
        {
            m_procedural.Deactivate();
            // With removal enabled, the same Reflect call takes back the JSON registrations made
            // in SetUp.
            m_app.Registration().EnableRemoveReflection();
            ProceduralPrefabSystemComponent::Reflect(&m_app.Registration());
            m_app.Registration().DisableRemoveReflection();
            PrefabSerializationFixture::TearDown();
        }
        // Writes the file and loads it as a template; the parent folders are created first because
        // the path may name new ones.
        TemplateId Load(const std::string& path, const char* name)
        {
            std::filesystem::create_directories((m_project.Path() / path).parent_path());
            Write(path, name);
            return m_loader->LoadTemplateFromFile(VQ::IO::PathView(VQStd::string_view(path.data(), path.size())));
        }
        void Write(const std::string& path, const char* name)
        {
            // The name "Tree" gives {"ContainerEntity":{"Id":"ContainerEntity","Name":"Tree"}}. It
            // is inserted unescaped, so it must not contain quotes or backslashes.
            WriteFile(path, std::string(R"({"ContainerEntity":{"Id":"ContainerEntity","Name":")") + name + "\"}}");
        }
        // The id must belong to a live template with a container name, since the result is
        // dereferenced unchecked.
        std::string NameIn(TemplateId id) { return rapidjson::Pointer("/ContainerEntity/Name").Get(m_system.FindTemplateDom(id))->GetString(); }
        void Changed(const VQ::Data::AssetId& id)
        {
            VqFramework::AssetCatalogEventBus::Broadcast(&VqFramework::AssetCatalogEvents::OnCatalogAssetChanged, id);
        }

        // Declared before the component, so the catalog is there first and is destroyed after it.
        CatalogStub m_catalog;
        ProceduralPrefabSystemComponent m_procedural;
    };

    TEST_F(ProceduralPrefabTest, ActivateAndDeactivateInEveryOrder)
    {
        // The fixture's own component must leave the interface first, or it would occupy the slot
        // the matrix publishes to. It is activated again below so that TearDown finds it active.
        m_procedural.Deactivate();
        VqTest::RunLifecycleMatrix(VqTest::PublishedComponentCalls<ProceduralPrefabSystemComponent, ProceduralPrefabSystemComponentInterface>());
        EXPECT_TRUE(VqTest::NothingLeftPublished<ProceduralPrefabSystemComponentInterface>()) << "a component destroyed while active left itself published";
        m_procedural.Activate();
        EXPECT_EQ(VQ::Interface<ProceduralPrefabSystemComponentInterface>::Get(), &m_procedural);
    }

    TEST_F(ProceduralPrefabTest, AChangedProductReloadsTheTemplateLoadedFromIt)
    {
        const VQ::Data::AssetId product = m_catalog.Add("Gen/tree.procprefab");
        const TemplateId tree = Load("Gen/tree.procprefab", "Tree");
        ASSERT_NE(tree, InvalidTemplateId);
        EXPECT_TRUE(m_trace.Errors().empty()) << ::testing::PrintToString(m_trace.Errors());

        // Rewriting the file changes nothing by itself: the name stays "Tree" after a notice for a
        // random id and becomes "Regrown" only after the product's own notice.
        Write("Gen/tree.procprefab", "Regrown");
        Changed(VQ::Data::AssetId(VQ::Uuid::Create()));
        EXPECT_EQ(NameIn(tree), "Tree") << "an unknown asset is ignored";
        EXPECT_TRUE(m_trace.Errors().empty());
        Changed(product);
        // Looked up by path again, so the check does not rely on the old id surviving the reload.
        EXPECT_EQ(NameIn(m_system.GetTemplateIdFromFilePath(VQ::IO::PathView("Gen/tree.procprefab"))), "Regrown");

        // A removed template forgets its product.
        m_system.RemoveTemplate(m_system.GetTemplateIdFromFilePath(VQ::IO::PathView("Gen/tree.procprefab")));
        m_trace.Clear();
        // Had the link to the product remained, this notice would report a template that cannot be
        // found, as the next test shows for id 999.
        Changed(product);
        EXPECT_TRUE(m_trace.Errors().empty());
    }

    TEST_F(ProceduralPrefabTest, RegistrationNeedsAKnownProductAndTheLastOneWins)
    {
        // Template 3 need not exist, because the path lookup fails first.
        m_procedural.RegisterProceduralPrefab("Gen/unknown.procprefab", TemplateId(3));
        EXPECT_EQ(m_trace.Errors(), std::vector<std::string>{ "Prefab: Failed to find AssetId for prefab Gen/unknown.procprefab" });

        const VQ::Data::AssetId product = m_catalog.Add("Gen/rock.procprefab");
        const TemplateId first = Load("Gen/rock.procprefab", "Rock");
        const TemplateId second = Load("Gen/pebble.procprefab", "Pebble");
        // The rock product now points to the pebble template. A change to rock therefore reloads
        // pebble as "Gravel", while the rock template keeps "Rock" although its file already says
        // "Boulder".
        m_procedural.RegisterProceduralPrefab("Gen/rock.procprefab", second);
        Write("Gen/rock.procprefab", "Boulder");
        Write("Gen/pebble.procprefab", "Gravel");
        Changed(product);
        EXPECT_EQ(NameIn(first), "Rock");
        EXPECT_EQ(NameIn(m_system.GetTemplateIdFromFilePath(VQ::IO::PathView("Gen/pebble.procprefab"))), "Gravel");

        // A template that went away unannounced is reported.
        m_procedural.RegisterProceduralPrefab("Gen/rock.procprefab", TemplateId(999));
        // Drops earlier errors, such as the one for the unknown path, so that the comparison sees
        // only what this change reports.
        m_trace.Clear();
        Changed(product);
        EXPECT_EQ(m_trace.Errors(),
            std::vector<std::string>{ "Prefab: ProceduralPrefabSystemComponent::OnCatalogAssetChanged - Failed to find template 999" });
    }

    TEST_F(ProceduralPrefabTest, PrefabDomDataIsStoredAsItsDocumentAndNeedsAnObjectWithMembers)
    {
        const VQ::Uuid type = VQ::VqTypeInfo<VQ::Prefab::PrefabDomData>::Uuid();
        VQ::Prefab::PrefabDomData data;
        // The keys are deliberately out of alphabetical order, so a store or load that sorted them
        // would fail the text comparison.
        const PrefabDom original = ParsePrefabDom(R"({"z":1,"a":{"b":[1,2]},"m":"x"})");
        data.CopyValue(original);

        PrefabDom stored;
        VQ::JsonSerializerSettings storeSettings;
        ASSERT_EQ(VQ::JsonSerialization::Store(stored, stored.GetAllocator(), &data, nullptr, type, storeSettings).GetProcessing(),
            VQ::JsonSerializationResult::Processing::Completed);
        EXPECT_EQ(WriteJson(stored), WriteJson(original));

        VQ::Prefab::PrefabDomData loaded;
        VQ::JsonDeserializerSettings loadSettings;
        VQ::JsonSerialization::Load(&loaded, type, stored, loadSettings);
        EXPECT_EQ(WriteJson(loaded.GetValue()), WriteJson(original)) << "member order included";

        struct Case
        {
            const char* json;
            const char* message;
        };
        // Both documents are refused with the outcome Missing but with different messages: an
        // empty object lacks members, while an array is no object at all.
        for (const Case& c : { Case{ "{}", "Missing members" }, Case{ "[1]", "Missing object" } })
        {
            std::vector<std::string> messages;
            VQ::JsonDeserializerSettings settings;
            // The callback collects the messages and returns the result unchanged, so it does not
            // influence the outcome.
            settings.m_issueCallback = [&messages](VQStd::string_view message, VQ::JsonSerializationResult::ResultCode result, VQStd::string_view)
            {
                messages.emplace_back(message);
                return result;
            };
            const PrefabDom bad = ParsePrefabDom(c.json);
            // Straight to the serializer: the framework itself takes "{}" for an explicit default.
            VQ::JsonDeserializerContext context(settings);
            VQ::Prefab::PrefabDomDataJsonSerializer serializer;
            const auto result = serializer.Load(&loaded, type, bad, context);
            EXPECT_EQ(result.GetResultCode().GetOutcome(), VQ::JsonSerializationResult::Outcomes::Missing);
            EXPECT_NE(std::find(messages.begin(), messages.end(), c.message), messages.end()) << ::testing::PrintToString(messages);
            // A refused load must leave the target as it was, here still holding the document from
            // the successful load.
            EXPECT_EQ(WriteJson(loaded.GetValue()), WriteJson(original));
        }
    }
    // The source lies inside the document being replaced, so a copy that cleared its target first
    // would read values already gone. The empty pointer selects the whole document, "/a" a nested
    // part of it.
    TEST_F(ProceduralPrefabTest, PrefabDomDataMayTakeAValueOfItsOwnDocument)
    {
        struct Case
        {
            const char* pointer; // into the held document
            const char* expected;
        };
        for (const Case& c : { Case{ "", R"({"a":{"b":[1,2],"c":"text"}})" }, Case{ "/a", R"({"b":[1,2],"c":"text"})" } })
        {
            VQ::Prefab::PrefabDomData data;
            data.CopyValue(ParsePrefabDom(R"({"a":{"b":[1,2],"c":"text"}})"));
            const PrefabDomValue* own = rapidjson::Pointer(c.pointer).Get(data.GetValue());
            ASSERT_NE(own, nullptr) << c.pointer;
            // From here on the pointer must not be used, as the document it pointed into has been
            // replaced.
            data.CopyValue(*own);
            EXPECT_EQ(WriteJson(data.GetValue()), c.expected) << c.pointer;
        }
    }

    TEST_F(ProceduralPrefabTest, ASerializerCallWithoutAnObjectIsReportedInsteadOfCrashing)
    {
        const PrefabDom dom = ParsePrefabDom(R"({"a":1})");
        // Passes each result through untouched, so Halted below comes from the serializer itself.
        const auto passOn = [](VQStd::string_view, VQ::JsonSerializationResult::ResultCode result, VQStd::string_view) { return result; };
        VQ::JsonDeserializerSettings loadSettings;
        loadSettings.m_issueCallback = passOn;
        VQ::JsonDeserializerContext loadContext(loadSettings);
        VQ::Prefab::PrefabDomDataJsonSerializer serializer;
        const auto loaded = serializer.Load(nullptr, VQ::VqTypeInfo<VQ::Prefab::PrefabDomData>::Uuid(), dom, loadContext);
        EXPECT_EQ(loaded.GetResultCode().GetProcessing(), VQ::JsonSerializationResult::Processing::Halted);

        PrefabDom out;
        VQ::JsonSerializerSettings storeSettings;
        storeSettings.m_issueCallback = passOn;
        VQ::JsonSerializerContext storeContext(storeSettings, out.GetAllocator());
        const auto stored = serializer.Store(out, nullptr, nullptr, VQ::VqTypeInfo<VQ::Prefab::PrefabDomData>::Uuid(), storeContext);
        EXPECT_EQ(stored.GetResultCode().GetProcessing(), VQ::JsonSerializationResult::Processing::Halted);
        // The recording trace lets the test run on after an assert; one is expected for each call,
        // Load before Store.
        EXPECT_EQ(m_trace.Asserts(), (std::vector<std::string>{ "PrefabDomDataJsonSerializer Load against null output",
                                         "Input value for PrefabDomDataJsonSerializer can't be null." }));
    }
} // namespace
