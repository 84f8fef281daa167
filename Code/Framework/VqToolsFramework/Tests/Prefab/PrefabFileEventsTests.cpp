/*
 * Checks that loaded prefab templates keep up with the files behind them. Each test writes prefab
 * text below the fixture's project folder, loads it, and then either broadcasts a file or catalog
 * notification or asks the template system to save. The outcome is read back through the system's
 * path lookup, the template DOM, the recorded trace or the file itself. Notifications about source
 * files carry absolute paths, while templates are known by paths relative to the project, so the
 * tests also cover that conversion.
 */
#include "PrefabSerializationFixture.h"

#include <VqToolsFramework/AssetBrowser/AssetBrowserFileActionBus.h>
#include <VqToolsFramework/Prefab/Template/Template.h>

#include <VqCore/Asset/AssetCatalogBus.h>
#include <VqFramework/Asset/AssetCatalogBus.h>

#include <rapidjson/pointer.h>

#include <filesystem>
#include <map>

namespace
{
    using namespace VqToolsFramework::Prefab;
    using VqTest::ParsePrefabDom;

    constexpr const char* Lamp = R"({"ContainerEntity":{"Id":"ContainerEntity","Name":"Lamp"}})";

    //! Knows the products the test gives it, by id.
    class CatalogStub : public VQ::Data::AssetCatalogRequestBus::Handler
    {
    public:
        // The stub answers catalog requests from here until its destructor disconnects it, so its
        // scope in a test decides when the products are known.
        CatalogStub() { BusConnect(); }
        ~CatalogStub() override { BusDisconnect(); }

        VQ::Data::AssetId Add(const char* productPath)
        {
            VQ::Data::AssetInfo info;
            info.m_assetId = VQ::Data::AssetId(VQ::Uuid::Create());
            info.m_relativePath = productPath;
            // Keyed by the guid alone: an id carrying the same guid finds the product whatever
            // else it holds.
            m_products[info.m_assetId.m_guid] = info;
            return info.m_assetId;
        }
        VQ::Data::AssetInfo GetAssetInfoById(const VQ::Data::AssetId& id) override
        {
            auto found = m_products.find(id.m_guid);
            // An unknown id yields a default AssetInfo with an empty relative path. The reload
            // test relies on this with an id that was never added.
            return found == m_products.end() ? VQ::Data::AssetInfo() : found->second;
        }

    private:
        std::map<VQ::Uuid, VQ::Data::AssetInfo> m_products;
    };

    class PrefabFileEventsTest : public VqTest::PrefabSerializationFixture
    {
    protected:
        // Takes a path relative to the project. The parent folders are created first because the
        // file is written directly into them, and the loader is then given the same relative path,
        // which becomes the template's key.
        TemplateId Load(const std::string& path, const char* text = Lamp)
        {
            std::filesystem::create_directories((m_project.Path() / path).parent_path());
            WriteFile(path, text);
            return m_loader->LoadTemplateFromFile(VQ::IO::PathView(VQStd::string_view(path.data(), path.size())));
        }
        std::string Absolute(const std::string& relative) const { return (m_project.Path() / relative).string(); }
        // Needs the id of a loaded template, since the lookup result is dereferenced without a
        // check; the tests assert the id first where a load could fail.
        std::string PathOf(TemplateId id) { return m_system.FindTemplate(id)->get().GetFilePath().c_str(); }
        std::string NameIn(TemplateId id) { return rapidjson::Pointer("/ContainerEntity/Name").Get(m_system.FindTemplateDom(id))->GetString(); }
    };

    TEST_F(PrefabFileEventsTest, AMovedFolderTakesTheTemplatesBelowItAlong)
    {
        const TemplateId inside = Load("Prefabs/Sub/A.prefab");
        // This folder name starts with the same letters as the moved one but is not inside it, so
        // comparing paths as plain text prefixes would wrongly move B.
        const TemplateId beside = Load("PrefabsOther/B.prefab");
        ASSERT_NE(inside, InvalidTemplateId);
        ASSERT_NE(beside, InvalidTemplateId);
        VqToolsFramework::AssetBrowser::AssetBrowserFileActionNotificationBus::Broadcast(
            &VqToolsFramework::AssetBrowser::AssetBrowserFileActionNotifications::OnSourceFolderPathNameChanged, VQStd::string_view(Absolute("Prefabs")),
            Absolute("Assets/Prefabs2"));
        EXPECT_EQ(PathOf(inside), "Assets/Prefabs2/Sub/A.prefab");
        EXPECT_EQ(m_system.GetTemplateIdFromFilePath(VQ::IO::PathView("Assets/Prefabs2/Sub/A.prefab")), inside);
        // The path is held in the template, in the lookup by path and in the DOM's own Source. All
        // three have to change together or a later save or lookup would use the old location.
        EXPECT_STREQ(m_system.FindTemplateDom(inside)["Source"].GetString(), "Assets/Prefabs2/Sub/A.prefab");
        EXPECT_EQ(PathOf(beside), "PrefabsOther/B.prefab");
    }

    TEST_F(PrefabFileEventsTest, ARenamedPrefabFileIsFollowedAndOtherFilesAreIgnored)
    {
        const TemplateId lamp = Load("Lamp.prefab");
        // No template was loaded from Notes.txt, so this rename must leave the lamp's path as it
        // is.
        VqToolsFramework::AssetBrowser::AssetBrowserFileActionNotificationBus::Broadcast(
            &VqToolsFramework::AssetBrowser::AssetBrowserFileActionNotifications::OnSourceFilePathNameChanged, Absolute("Notes.txt"),
            Absolute("Moved.txt"));
        EXPECT_EQ(PathOf(lamp), "Lamp.prefab");
        VqToolsFramework::AssetBrowser::AssetBrowserFileActionNotificationBus::Broadcast(
            &VqToolsFramework::AssetBrowser::AssetBrowserFileActionNotifications::OnSourceFilePathNameChanged, Absolute("Lamp.prefab"),
            Absolute("Lights/Lamp.prefab"));
        EXPECT_EQ(PathOf(lamp), "Lights/Lamp.prefab");
        // The old path has to stop resolving, or a new file put there would be taken for the moved
        // template.
        EXPECT_EQ(m_system.GetTemplateIdFromFilePath(VQ::IO::PathView("Lamp.prefab")), InvalidTemplateId);
    }

    TEST_F(PrefabFileEventsTest, ChangedProductsReloadThePrefabTheyCameFrom)
    {
        // The procedural prefab's path is built from the last two folders of this setting and the
        // product path: Cache/linux plus x/y.procprefab.
        m_settings.Registry().Set("/ZENO/Runtime/FilePaths/CacheRootFolder", VQStd::string_view("/somewhere/Cache/linux"));
        const TemplateId level = Load("levels/a.prefab");
        const TemplateId procedural = Load("Cache/linux/x/y.procprefab");
        ASSERT_NE(level, InvalidTemplateId);
        ASSERT_NE(procedural, InvalidTemplateId);
        CatalogStub catalog;
        // A spawnable leads back to the prefab of the same path with the other extension:
        // levels/a.spawnable to levels/a.prefab.
        const VQ::Data::AssetId spawnable = catalog.Add("levels/a.spawnable");
        // The backslash is deliberate input: the template is registered with forward slashes, so
        // the product path must be normalized before the lookup.
        const VQ::Data::AssetId product = catalog.Add("x\\y.procprefab");
        const VQ::Data::AssetId other = catalog.Add("levels/b.spawnable");

        // Both files change after they were loaded, so the new names can appear in the templates
        // only if the text is read again.
        WriteFile("levels/a.prefab", R"({"ContainerEntity":{"Id":"ContainerEntity","Name":"Level"}})");
        WriteFile("Cache/linux/x/y.procprefab", R"({"ContainerEntity":{"Id":"ContainerEntity","Name":"Generated"}})");
        m_trace.SetTraceLogLevel(3);
        // The first two ids must have no effect: one product has no loaded prefab, the other id is
        // unknown to the catalog. The trace below therefore holds exactly two lines, in the order
        // of the last two ids.
        for (const VQ::Data::AssetId& id : { other, VQ::Data::AssetId(VQ::Uuid::Create()), spawnable, product })
        {
            VqFramework::AssetCatalogEventBus::Broadcast(&VqFramework::AssetCatalogEvents::OnCatalogAssetChanged, id);
        }
        EXPECT_EQ(NameIn(m_system.GetTemplateIdFromFilePath(VQ::IO::PathView("levels/a.prefab"))), "Level");
        EXPECT_EQ(NameIn(m_system.GetTemplateIdFromFilePath(VQ::IO::PathView("Cache/linux/x/y.procprefab"))), "Generated");
        EXPECT_EQ(m_trace.Printfs(),
            (std::vector<std::string>{ "Prefab: asset reload levels/a.prefab", "Prefab: asset reload Cache/linux/x/y.procprefab" }));
    }

    TEST_F(PrefabFileEventsTest, SavingWritesEveryDirtyTemplateBelowTheRootOnce)
    {
        Load("Lamp.prefab");
        // The lamp is nested twice, so a walk over the instances meets its template two times
        // while the dirty paths must name it once.
        const char* car = R"({"ContainerEntity":{"Id":"ContainerEntity","Name":"Car"},
            "Instances":{"Instance_[1]":{"Source":"Lamp.prefab"},"Instance_[2]":{"Source":"Lamp.prefab"}}})";
        const TemplateId carId = Load("Car.prefab", car);
        const TemplateId lampId = m_system.GetTemplateIdFromFilePath(VQ::IO::PathView("Lamp.prefab"));
        // Writing into the DOM directly does not go through an edit that marks the template, so
        // the flag is set by hand on the next line.
        rapidjson::Pointer("/ContainerEntity/Name").Set(m_system.FindTemplateDom(lampId), "Saved lamp");
        m_system.SetTemplateDirtyFlag(lampId, true);
        ASSERT_EQ(m_system.GetDirtyTemplatePaths(carId).size(), 1u);

        m_system.SaveAllDirtyTemplates(carId);
        EXPECT_FALSE(m_system.IsTemplateDirty(lampId));
        EXPECT_NE(ReadFile("Lamp.prefab").find("Saved lamp"), std::string::npos);
        // The text has its own line break and indentation, so an exact match shows that the file
        // was not serialized again.
        EXPECT_EQ(ReadFile("Car.prefab"), car) << "a clean template is left alone";
    }
} // namespace
