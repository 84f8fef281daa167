/*
 * Checks file name cleaning, the lookup of product and source paths by asset id, and the
 * conversion of alias lists into an AssetAliases object. Two fakes answer on the asset system and
 * catalog buses in place of real services and count the path and id queries they receive, so a
 * test can also prove that no query was made. Sources have to be added to the fake before a
 * lookup, and their guids are derived from their relative paths, which lets tests rebuild the
 * expected ids.
 */
#include "SourceDataFixture.h"

#include <Lumora/RPI.Edit/Common/AssetAliasesSourceData.h>
#include <Lumora/RPI.Edit/Common/AssetUtils.h>
#include <Lumora/RPI.Reflect/System/AssetAliases.h>

#include <VqToolsFramework/AssetSystem/AssetSystemRequestBus.h>

#include <VqQtComponents/Components/Widgets/FileDialog.h>

#include <VqCore/Asset/AssetCatalogBus.h>

#include <QString>

#include <map>
#include <string>
#include <utility>

namespace AssetUtilsTests
{
    using namespace VQ::RPI;
    using VQ::Data::AssetId;

    //! Knows sources by path and by guid, each with its watch folder; counts the questions.
    class FakeAssetSystem : public VqToolsFramework::AssetSystem::AssetSystemRequestBus::Handler
    {
    public:
        // Connecting in the constructor means that holding an instance is enough for bus calls to
        // reach it.
        FakeAssetSystem() { BusConnect(); }
        // The destructor body runs before members are destroyed, so no bus call can arrive once
        // m_sources is gone.
        ~FakeAssetSystem() override { BusDisconnect(); }

        void AddSource(const std::string& watchFolder, const std::string& relativePath)
        {
            // The relative path is the key, so adding it again replaces the earlier entry, even
            // with another watch folder. The guid depends on the path alone.
            m_sources[relativePath] = { VQ::Uuid::CreateName(relativePath.c_str()), watchFolder };
        }

        bool GetSourceInfoBySourcePath(const char* sourcePath, VQ::Data::AssetInfo& info, VQStd::string& watchFolder) override
        {
            ++m_questions;
            // The match is exact and on the relative path: Passes/Forward.pass is found, the same
            // file with its watch folder in front is not. A miss leaves the output arguments
            // untouched.
            const auto found = m_sources.find(sourcePath);
            if (found == m_sources.end())
            {
                return false;
            }
            info.m_assetId = AssetId(found->second.first, 0);
            info.m_relativePath = found->first.c_str();
            watchFolder = found->second.second.c_str();
            return true;
        }
        bool GetSourceInfoBySourceUUID(const VQ::Uuid& guid, VQ::Data::AssetInfo& info, VQStd::string& watchFolder) override
        {
            // Failed lookups count too, since the increment comes before the search.
            ++m_questions;
            for (const auto& [path, source] : m_sources)
            {
                if (source.first == guid)
                {
                    info.m_assetId = AssetId(guid, 0);
                    info.m_relativePath = path.c_str();
                    watchFolder = source.second.c_str();
                    return true;
                }
            }
            return false;
        }

        int m_questions = 0;

    private:
        std::map<std::string, std::pair<VQ::Uuid, std::string>> m_sources;
    };

    // Ignores the guid and knows a path for sub id 7 alone; other ids get an empty string, as for
    // an uncatalogued asset.
    class FakeCatalog : public VQ::Data::AssetCatalogRequestBus::Handler
    {
    public:
        FakeCatalog() { BusConnect(); }
        ~FakeCatalog() override { BusDisconnect(); }
        VQStd::string GetAssetPathById(const AssetId& id) override
        {
            ++m_questions;
            // The path is deliberately not normalised, so that a test can see whether the caller
            // cleans it up.
            return id.m_subId == 7 ? "passes//forward/../Forward.pass" : "";
        }
        int m_questions = 0;
    };

    // The fakes are members, so each test starts with both connected, no sources and counters at
    // zero.
    class AssetUtilsTest : public RpiEditTest::SourceDataTest
    {
    protected:
        FakeAssetSystem m_assetSystem;
        FakeCatalog m_catalog;
    };

    // Forbidden characters and runs of dots become underscores, runs of underscores shrink to one,
    // and a single trailing dot is dropped. In "a. ." the space becomes an underscore and the last
    // dot goes, leaving "a._". In "a__.." the dots become an underscore that merges with the two
    // before it, leaving "a_".
    TEST_F(AssetUtilsTest, SanitizedNamesPassTheFileDialog)
    {
        const std::pair<std::string, std::string> cases[] = {
            { "my file.txt", "my_file.txt" },
            { "a..b", "a_b" },
            { "name...", "name_" },
            { "name.", "name" },
            { "a _b", "a_b" },
            { "dir/name", "dir_name" },
            { ".hidden", ".hidden" },
            { "caf\xC3\xA9 na\xC3\xAFve", "caf_na_ve" },
            { "", "" },
            { "ok-name_1.vqasset", "ok-name_1.vqasset" },
            { "a__..", "a_" },
            { "a. .", "a._" },
            // Long names are sanitised like short ones, without a walk as deep as the name is long.
            { std::string(100000, ' '), "_" },
            { "a" + std::string(100000, '.'), "a_" },
            { std::string(100000, 'b') + "..", std::string(100000, 'b') + "_" },
        };
        for (const auto& [input, expected] : cases)
        {
            const std::string sanitized(AssetUtils::SanitizeFileName(input.c_str()).c_str());
            // The input is cut to 40 characters in the message because some cases are 100000
            // characters long.
            EXPECT_EQ(sanitized, expected) << input.substr(0, 40);
            // The dialog has its own rule for names, so this ties the two together: a change to
            // either that makes them disagree fails here, the empty name included.
            EXPECT_TRUE(VqQtComponents::FileDialog::IsValidFileName(QString::fromStdString(sanitized))) << input;
        }
        EXPECT_TRUE(m_trace.Asserts().empty());
    }

    TEST_F(AssetUtilsTest, NullGuidAsksNoService)
    {
        // Sub id 7 matters because the fake catalog would return a path for it if asked. The null
        // guid must be rejected whatever the sub id.
        for (uint32_t subId : { 0u, 7u })
        {
            EXPECT_EQ(AssetUtils::GetProductPathByAssetId(AssetId(VQ::Uuid(), subId)), "");
            EXPECT_EQ(AssetUtils::GetSourcePathByAssetId(AssetId(VQ::Uuid(), subId)), "");
        }
        // Empty results alone would not show that the services were skipped, as both fakes also
        // answer unknown ids with nothing.
        EXPECT_EQ(m_catalog.m_questions, 0);
        EXPECT_EQ(m_assetSystem.m_questions, 0);
    }

    TEST_F(AssetUtilsTest, ProductPathIsTheCatalogsNormalisedPath)
    {
        const AssetId id(VQ::Uuid::CreateName("forward"), 7);
        const VQStd::string path = AssetUtils::GetProductPathByAssetId(id);
        // Has to be checked before the last call of this test, which asks the catalog again.
        EXPECT_EQ(m_catalog.m_questions, 1);
        // The double slash collapses and forward/.. cancels out, so
        // passes//forward/../Forward.pass becomes passes/Forward.pass with its case kept.
        EXPECT_EQ(path, "passes/Forward.pass");
        EXPECT_EQ(AssetUtils::GetProductPathByAssetId(AssetId(VQ::Uuid::CreateName("forward"), 1)), "");
    }

    TEST_F(AssetUtilsTest, SourcePathJoinsAnAbsoluteWatchFolder)
    {
        m_assetSystem.AddSource("/project/Assets", "Passes/Forward.pass");
        m_assetSystem.AddSource("relative/Assets", "Passes/Relative.pass");
        // Sub id 3 makes no difference, because a source is looked up by guid.
        EXPECT_EQ(AssetUtils::GetSourcePathByAssetId(AssetId(VQ::Uuid::CreateName("Passes/Forward.pass"), 3)), "/project/Assets/Passes/Forward.pass");
        // This source is known, but a relative watch folder cannot give an absolute path, so the
        // result is empty just as for an unknown guid.
        EXPECT_EQ(AssetUtils::GetSourcePathByAssetId(AssetId(VQ::Uuid::CreateName("Passes/Relative.pass"), 0)), "");
        EXPECT_EQ(AssetUtils::GetSourcePathByAssetId(AssetId(VQ::Uuid::CreateName("unknown"), 0)), "");
    }

    TEST_F(AssetUtilsTest, AliasesConvertInOrderAndStopAtTheFirstBadRecord)
    {
        m_assetSystem.AddSource("/project/Assets", "Passes/Forward.pass");
        m_assetSystem.AddSource("/project/Assets", "Passes/Shadow.pass");
        struct Case
        {
            std::vector<std::pair<std::string, std::string>> m_records;
            bool m_succeeds;
            // Only the last error is compared, because a failed path lookup logs an error of its
            // own before the converter's.
            std::string m_lastError;
        };
        // Alias names are case-sensitive, so Forward and forward can coexist. Repeating a name
        // fails even with the same path, and an empty list converts to an empty mapping.
        const Case cases[] = {
            { {}, true, "" },
            { { { "Forward", "Passes/Forward.pass" }, { "forward", "Passes/Shadow.pass" } }, true, "" },
            { { { "Forward", "Passes/Forward.pass" }, { "Forward", "Passes/Forward.pass" } }, false, "Asset Builder: Duplicate asset alias [Forward]" },
            { { { "Lost", "Passes/Lost.pass" } }, false, "Asset Builder: Failed to find asset id with path [Passes/Lost.pass]" },
        };
        for (const Case& test : cases)
        {
            m_trace.Clear();
            AssetAliasesSourceData source;
            for (const auto& [name, path] : test.m_records)
            {
                source.m_assetPaths.push_back({ name.c_str(), path.c_str() });
            }
            VQ::Uuid typeId;
            // A recognisable object in the output shows whether Convert replaced it or left it in
            // place.
            auto previous = std::make_shared<int>(5);
            std::shared_ptr<void> data = previous;
            EXPECT_EQ(source.Convert(typeId, data), test.m_succeeds);
            // The type id is set on failure as well, so it cannot be used to tell whether the
            // conversion worked.
            EXPECT_EQ(typeId, AssetAliases::RTTI_Type());
            if (!test.m_succeeds)
            {
                EXPECT_EQ(data, previous) << "a failed conversion leaves the output alone";
                const auto errors = m_trace.Errors();
                ASSERT_FALSE(errors.empty());
                EXPECT_EQ(errors.back(), test.m_lastError);
                // After a failure data still points to the int, so the cast below must not be
                // reached.
                continue;
            }
            // A void pointer carries no type, so the cast relies on the type id checked above and
            // on the conversion having succeeded.
            const auto* aliases = static_cast<const AssetAliases*>(data.get());
            ASSERT_NE(data, previous);
            ASSERT_EQ(aliases->GetAssetMapping().size(), test.m_records.size());
            for (const auto& [name, path] : test.m_records)
            {
                // Aliases map to sub id 0 of the source, with the guid the fake derived from the
                // path.
                EXPECT_EQ(aliases->FindAssetId(VQ::Name(name.c_str())), AssetId(VQ::Uuid::CreateName(path.c_str()), 0)) << name;
            }
            EXPECT_FALSE(aliases->FindAssetId(VQ::Name("NotThere")).IsValid());
        }
    }

    // The lookup reports first and the converter second. Both quote the path as written, with
    // @projectroot@ unexpanded, and the null output stays null.
    TEST_F(AssetUtilsTest, UnresolvedPathIsReportedTwice)
    {
        AssetAliasesSourceData source;
        source.m_assetPaths.push_back({ "Lost", "@projectroot@/Lost.pass" });
        VQ::Uuid typeId;
        std::shared_ptr<void> data;
        EXPECT_FALSE(source.Convert(typeId, data));
        const auto errors = m_trace.Errors();
        ASSERT_EQ(errors.size(), 2u);
        EXPECT_EQ(errors[0], "AssetUtils: Could not find asset for source file [@projectroot@/Lost.pass]");
        EXPECT_EQ(errors[1], "Asset Builder: Failed to find asset id with path [@projectroot@/Lost.pass]");
        EXPECT_EQ(data, nullptr);
    }

    TEST_F(AssetUtilsTest, AliasSourceReflectsItsFields)
    {
        // The JSON loader relies on the reflected fields, so this has to run before LoadJson.
        AssetAliasesSourceData::Reflect(&m_application.Serialize());
        AssetAliasesSourceData source;
        // The JSON keys AssetPaths, Name and Path are the names used in source files; renaming one
        // in the reflection would stop existing files from filling these fields.
        ASSERT_TRUE(LoadJson(source, R"({ "AssetPaths": [ { "Name": "Forward", "Path": "Passes/Forward.pass" } ] })"));
        ASSERT_EQ(source.m_assetPaths.size(), 1u);
        EXPECT_EQ(source.m_assetPaths[0].m_name, "Forward");
        EXPECT_EQ(source.m_assetPaths[0].m_path, "Passes/Forward.pass");
        const VQ::Serialize::ClassData* classData = m_application.Serialize().FindClassData(AssetAliasesSourceData::RTTI_Type());
        // The class data is dereferenced next, so a missing registration has to end the test here.
        ASSERT_NE(classData, nullptr);
        EXPECT_EQ(classData->m_version, 1u);
    }
} // namespace AssetUtilsTests
