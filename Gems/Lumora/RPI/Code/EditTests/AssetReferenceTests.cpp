/*
 * Checks how references written in material files turn into source paths, asset ids and image
 * assets, and how material type paths map to generated files in the cache and back. The tests
 * register sources with a fake asset system where they need them, call AssetUtils or
 * MaterialUtils, and compare the results and often the reports captured by the recording trace.
 * The fixture supplies the process-wide services behind these calls, a file IO instance and a
 * settings registry, and withdraws them afterwards.
 */
#include <Lumora/RPI.Edit/Common/AssetUtils.h>
#include <Lumora/RPI.Edit/Material/MaterialUtils.h>
#include <Lumora/RPI.Reflect/Image/AttachmentImageAsset.h>
#include <Lumora/RPI.Reflect/Image/StreamingImageAsset.h>

#include <VqCore/Interface/Interface.h>
#include <VqCore/Settings/SettingsRegistryImpl.h>

#include <VqFramework/IO/LocalFileIO.h>

#include <VqToolsFramework/AssetSystem/AssetSystemRequestBus.h>

#include <FakeAssetSystem.h>
#include <Tests/Common/DecimalCommaLocale.h>
#include <Tests/Common/NameDictionaryScope.h>
#include <Tests/Common/RecordingTrace.h>
#include <Tests/RPI/MaterialPropertiesLayoutTester.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace AssetReferenceTests
{
    using namespace VQ::RPI;
    using RpiEditTest::FakeAssetSystem;

    // Installs process-wide state for the length of one test. gtest builds a new fixture object
    // for each test, so registered sources, recorded reports and settings do not carry over, but
    // the folder on disk would without TearDown.
    class AssetReferenceTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // The process id keeps test processes that run at the same time out of each other's
            // folder. Tests within one process get the same path.
            m_folder = std::filesystem::temp_directory_path() / ("rpi_asset_utils_" + std::to_string(::getpid()));
            std::filesystem::create_directories(m_folder);
            // The earlier instance has to be read before SetInstance replaces it, or TearDown
            // could not put it back.
            m_previousFileIO = VQ::IO::FileIOBase::GetInstance();
            VQ::IO::FileIOBase::SetInstance(&m_fileIO);
            VQ::Interface<VQ::SettingsRegistryInterface>::Register(&m_settings);
            // Predicted paths of intermediate material types start from this setting. The Cache
            // folder itself is not created here, so a test that writes into it makes the
            // directories first.
            m_settings.Set("/ZENO/Runtime/FilePaths/CacheProjectRootFolder", (m_folder / "Cache").string());
        }
        void TearDown() override
        {
            // The registry and the file IO instance are members of this fixture, so the global
            // pointers to them are withdrawn before those members are destroyed.
            VQ::Interface<VQ::SettingsRegistryInterface>::Unregister(&m_settings);
            VQ::IO::FileIOBase::SetInstance(m_previousFileIO);
            // A generated material type left on disk would be found by a later run of a test that
            // first expects none.
            std::filesystem::remove_all(m_folder);
        }

        // Declared first, so it is constructed before the other members and destroyed after them;
        // names they hold are gone before the dictionary scope ends.
        VqTest::NameDictionaryScope m_names;
        VqTest::RecordingTrace m_trace;
        FakeAssetSystem m_assets;
        VQ::IO::LocalFileIO m_fileIO;
        VQ::IO::FileIOBase* m_previousFileIO = nullptr;
        VQ::SettingsRegistryImpl m_settings;
        std::filesystem::path m_folder;
    };

    // An empty reference stays empty, an absolute one is just normalised, and a relative one is
    // tried beside the referrer before the scan folders. For granite.material,
    // /project/Assets/Materials/Stone joined with ../Wood/./oak.png gives
    // /project/Assets/Materials/Wood/oak.png, which is registered.
    TEST_F(AssetReferenceTest, ReferencesResolveBesideTheReferrerThenInScanFolders)
    {
        // Just the two images are registered. The material paths in the table are unknown to the
        // asset system, so resolving must not require the referrer to be a known source.
        m_assets.Add("/project/Assets", "Materials/Wood/oak.png");
        m_assets.Add("/project/Assets", "Textures/shared.png");
        const struct
        {
            const char* m_referring;
            const char* m_referenced;
            // A reference found nowhere comes back normalised, not empty: Textures/./missing.png
            // gives Textures/missing.png.
            const char* m_expected;
        } cases[] = {
            { "/project/Assets/Materials/Wood/oak.material", "", "" },
            { "/project/Assets/Materials/Wood/oak.material", "/abs/./path/../file.png", "/abs/file.png" },
            { "/project/Assets/Materials/Wood/oak.material", "oak.png", "/project/Assets/Materials/Wood/oak.png" },
            { "/project/Assets/Materials/Stone/granite.material", "../Wood/./oak.png", "/project/Assets/Materials/Wood/oak.png" },
            { "Materials/Wood/oak.material", "oak.png", "/project/Assets/Materials/Wood/oak.png" },
            { "/project/Assets/Materials/Wood/oak.material", "Textures/shared.png", "/project/Assets/Textures/shared.png" },
            { "/project/Assets/Materials/Wood/oak.material", "Textures/./missing.png", "Textures/missing.png" },
        };
        for (const auto& c : cases)
        {
            EXPECT_EQ(AssetUtils::ResolvePathReference(c.m_referring, c.m_referenced), c.m_expected) << c.m_referenced;
        }
        // Checked after the whole table, so even the missing image must be resolved without a
        // report; complaining is left to callers such as MakeAssetId.
        EXPECT_TRUE(m_trace.Reports().empty());
    }

    TEST_F(AssetReferenceTest, AssetIdsOfKnownSourcesAndReportedFailures)
    {
        // Add returns the guid of the registered source, from which the expected ids are built.
        const VQ::Uuid guid = m_assets.Add("/project/Assets", "Types/standard.materialtype");
        const auto id = AssetUtils::MakeAssetId("/project/Assets/Types/standard.materialtype", 7);
        // The value exists only on success, so a failed lookup has to stop the test before
        // GetValue.
        ASSERT_TRUE(id);
        EXPECT_EQ(id.GetValue(), VQ::Data::AssetId(guid, 7));
        // This overload resolves the reference against the referrer first: ../Types from
        // /project/Assets/Materials leads to /project/Assets/Types, hence the same guid with the
        // requested sub id 0.
        EXPECT_EQ(AssetUtils::MakeAssetId("/project/Assets/Materials/a.material", "../Types/standard.materialtype", 0).GetValue(),
            VQ::Data::AssetId(guid, 0));

        // Expected reports for one failed lookup. The trace level picks the kind of report, and
        // None silences it while the call still fails.
        const struct
        {
            AssetUtils::TraceLevel m_level;
            std::size_t m_errors;
            std::size_t m_warnings;
            std::size_t m_asserts;
        } cases[] = {
            { AssetUtils::TraceLevel::None, 0, 0, 0 },
            { AssetUtils::TraceLevel::Warning, 0, 1, 0 },
            { AssetUtils::TraceLevel::Error, 1, 0, 0 },
            { AssetUtils::TraceLevel::Assert, 0, 0, 1 },
        };
        for (const auto& c : cases)
        {
            // Without this the counts would add up over the cases, and the Error case would still
            // see the warning of the case before it.
            m_trace.Clear();
            EXPECT_FALSE(AssetUtils::MakeAssetId("nowhere.png", 0, c.m_level));
            EXPECT_EQ(m_trace.Errors().size(), c.m_errors);
            EXPECT_EQ(m_trace.Warnings().size(), c.m_warnings);
            EXPECT_EQ(m_trace.Asserts().size(), c.m_asserts);
        }
        m_trace.Clear();
        // The message quotes the path as the caller gave it. Comparing the whole list also pins
        // the count to one error.
        AssetUtils::MakeAssetId("nowhere.png", 0, AssetUtils::TraceLevel::Error);
        EXPECT_EQ(m_trace.Errors(), (std::vector<std::string>{ "AssetUtils: Could not find asset for source file [nowhere.png]" }));
    }

    // The fixture sets no @products@ alias, and LoadAsset answers that with an assert and a failed
    // result before it tries to load anything.
    TEST_F(AssetReferenceTest, LoadAssetRefusesToRunWithoutProducts)
    {
        const auto loaded = AssetUtils::LoadAsset<StreamingImageAsset>(VQ::Data::AssetId(VQ::Uuid::CreateRandom(), 0), "a.png");
        EXPECT_FALSE(loaded);
        EXPECT_EQ(m_trace.Asserts(),
            (std::vector<std::string>{ "It appears AssetUtils::LoadAsset() is being called in CreateJobs(). It can only be used in ProcessJob()." }));
    }

    TEST_F(AssetReferenceTest, LoadAssetFailsWithoutAnAssetManager)
    {
        // A host with products but no asset manager (not made yet, or already gone): a failure, not a crash.
        ASSERT_FALSE(VQ::Data::AssetManager::IsReady());
        // Setting the alias gets LoadAsset past the check for products, so the failure now comes
        // from the loading step and is an error instead of an assert.
        m_fileIO.SetAlias("@products@", (m_folder / "Cache").string().c_str());
        const VQ::Data::AssetId id(VQ::Uuid::CreateRandom(), 0);
        const auto loaded = AssetUtils::LoadAsset<StreamingImageAsset>(id, "a.png");
        EXPECT_FALSE(loaded);
        EXPECT_EQ(m_trace.Asserts(), std::vector<std::string>{});
        // The id is random, so the expected text is built from it. The cache path reads <unknown>,
        // and the space after the closing bracket is part of the message.
        EXPECT_EQ(m_trace.Errors(), std::vector<std::string>{ "AssetUtils: Could not load StreamingImageAsset [Source='a.png' Cache='<unknown>' AssetID=" +
                                       std::string(id.ToString().c_str()) + "] " });
    }

    TEST_F(AssetReferenceTest, ImageReferencesAreTypedByTheirExtension)
    {
        const VQ::Uuid streaming = m_assets.Add("/project/Assets", "Materials/oak.png");
        const VQ::Uuid attachment = m_assets.Add("/project/Assets", "Materials/target.attimage");
        // One handle is reused for all the calls below, so each successful or missing result must
        // overwrite the id and type left by the call before.
        VQ::Data::Asset<ImageAsset> image;

        // An empty reference is a result of its own, neither found nor missing, and leaves the
        // handle without a valid id.
        EXPECT_EQ(MaterialUtils::GetImageAssetReference(image, "/project/Assets/Materials/oak.material", ""), MaterialUtils::GetImageAssetResult::Empty);
        EXPECT_FALSE(image.GetId().IsValid());

        EXPECT_EQ(MaterialUtils::GetImageAssetReference(image, "/project/Assets/Materials/oak.material", "oak.png"),
            MaterialUtils::GetImageAssetResult::Found);
        // The sub id depends on the kind of image: 1000 for the streaming image here, 0 for the
        // attachment image below.
        EXPECT_EQ(image.GetId(), VQ::Data::AssetId(streaming, 1000));
        EXPECT_EQ(image.GetType(), VQ::VqTypeInfo<StreamingImageAsset>::Uuid());
        // The hint keeps the reference as written in the material, not the resolved source path.
        EXPECT_EQ(image.GetHint(), "oak.png");
        EXPECT_EQ(image.GetAutoLoadBehavior(), VQ::Data::AssetLoadBehavior::PreLoad);

        EXPECT_EQ(MaterialUtils::GetImageAssetReference(image, "/project/Assets/Materials/oak.material", "target.attimage"),
            MaterialUtils::GetImageAssetResult::Found);
        EXPECT_EQ(image.GetId(), VQ::Data::AssetId(attachment, 0));
        EXPECT_EQ(image.GetType(), VQ::VqTypeInfo<AttachmentImageAsset>::Uuid());
        EXPECT_TRUE(m_trace.Reports().empty());

        EXPECT_EQ(MaterialUtils::GetImageAssetReference(image, "/project/Assets/Materials/oak.material", "gone.attimage"),
            MaterialUtils::GetImageAssetResult::Missing);
        // A missing image gets a fixed, recognisable id instead of a null one, so it can be told
        // apart from an empty reference, whose id is not valid.
        EXPECT_EQ(image.GetId(), VQ::Data::AssetId(VQ::Uuid::CreateString("{00000BAD-0BAD-0BAD-0BAD-000000000BAD}"), 0));
        // The .attimage extension has no say here: the type falls back to streaming, although the
        // handle held an attachment image just before.
        EXPECT_EQ(image.GetType(), VQ::VqTypeInfo<StreamingImageAsset>::Uuid()) << "a missing image is a streaming image";
        // The placeholder is queued, whereas a found image is preloaded.
        EXPECT_EQ(image.GetAutoLoadBehavior(), VQ::Data::AssetLoadBehavior::QueueLoad);
        ASSERT_EQ(m_trace.Errors().size(), 1u);
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test. Text after the prefix may change without failing it.
        EXPECT_EQ(m_trace.Errors()[0].rfind("MaterialUtils: Material at path /project/Assets/Materials/oak.material could not resolve image "
                                            "gone.attimage, using invalid UUID {00000BAD-0BAD-0BAD-0BAD-000000000BAD}.",
                      0),
            0u)
            << m_trace.Errors()[0];
    }

    // An enum name resolves to its position in the descriptor's list, so Cutout in { Opaque,
    // Cutout } becomes 1.
    TEST_F(AssetReferenceTest, EnumNamesAndImageLookingValues)
    {
        const MaterialPropertyDescriptor mode = MakeDescriptor("opacity.mode", MaterialPropertyDataType::Enum, { "Opaque", "Cutout" });
        // Starting from a float shows that success replaces the type of the value as well as its
        // content.
        MaterialPropertyValue value(7.0f);
        EXPECT_TRUE(MaterialUtils::ResolveMaterialPropertyEnumValue(&mode, VQ::Name("Cutout"), value));
        EXPECT_EQ(value, MaterialPropertyValue(uint32_t(1)));
        EXPECT_FALSE(MaterialUtils::ResolveMaterialPropertyEnumValue(&mode, VQ::Name("Blend"), value));
        // An unknown name must leave the output as it was, here the 1 from the successful call.
        EXPECT_EQ(value, MaterialPropertyValue(uint32_t(1)));
        EXPECT_EQ(m_trace.Errors(), (std::vector<std::string>{ "MaterialUtils: Enum name \"Blend\" can't be found in property \"opacity.mode\"." }));

        EXPECT_TRUE(MaterialUtils::LooksLikeImageFileReference(MaterialPropertyValue(VQStd::string("wood.png"))));
        // A string without an extension does not count as an image file, and neither does a value
        // that is not a string.
        EXPECT_FALSE(MaterialUtils::LooksLikeImageFileReference(MaterialPropertyValue(VQStd::string("wood"))));
        EXPECT_FALSE(MaterialUtils::LooksLikeImageFileReference(MaterialPropertyValue(1.5f)));
    }

    // The prediction lower-cases the relative path and puts _generated before the extension, under
    // Intermediate Assets in the cache: Types/Skin/Skin.materialtype becomes
    // types/skin/skin_generated.materialtype. Predicting does not need the file to exist; the Get
    // functions further down do.
    TEST_F(AssetReferenceTest, IntermediateMaterialTypesArePredictedInTheCache)
    {
        const std::string assets = (m_folder / "Assets").string();
        m_assets.Add(assets, "Types/Skin/Skin.materialtype");
        const std::string source = assets + "/Types/Skin/Skin.materialtype";
        const std::string predicted = (m_folder / "Cache" / "Intermediate Assets" / "types/skin/skin_generated.materialtype").string();
        EXPECT_EQ(MaterialUtils::PredictIntermediateMaterialTypeSourcePath(source), predicted);
        EXPECT_EQ(MaterialUtils::PredictIntermediateMaterialTypeSourcePath(assets + "/Materials/a.material", "../Types/Skin/Skin.materialtype"),
            predicted);
        // The relative path comes from the asset system, so an unregistered source has no
        // prediction and yields an empty string.
        EXPECT_EQ(MaterialUtils::PredictIntermediateMaterialTypeSourcePath("unknown.materialtype"), "");
        {
            // The generated file's name does not depend on the case rules of the process locale.
            m_assets.Add(assets, "Types/Iris/IRIS.materialtype");
            VqTest::ScopedTurkishLocale turkish;
            // If the locale could not be activated, the check below would pass without testing
            // anything, so the test stops with the reason.
            ASSERT_TRUE(turkish.Active()) << turkish.WhyNot();
            EXPECT_EQ(MaterialUtils::PredictIntermediateMaterialTypeSourcePath(assets + "/Types/Iris/IRIS.materialtype"),
                (m_folder / "Cache" / "Intermediate Assets" / "types/iris/iris_generated.materialtype").string());
        }

        // Only a generated file that exists is used.
        EXPECT_EQ(MaterialUtils::GetIntermediateMaterialTypeSourcePath(source), "");
        // With no generated file on disk the final path falls back to the original source. This
        // has to be checked before the file is written below.
        EXPECT_EQ(MaterialUtils::GetFinalMaterialTypeSourcePath(assets + "/Materials/a.material", "../Types/Skin/Skin.materialtype"), source);
        // An output stream does not create directories, so they must exist before the file is
        // opened.
        std::filesystem::create_directories(std::filesystem::path(predicted).parent_path());
        // The temporary stream is closed at the end of this statement, so the file is there for
        // the next call.
        std::ofstream(predicted) << "{}";
        // The same call returned an empty string a moment ago, so the answer must follow the disk
        // and not be remembered.
        EXPECT_EQ(MaterialUtils::GetIntermediateMaterialTypeSourcePath(source), predicted);
        EXPECT_EQ(MaterialUtils::GetFinalMaterialTypeSourcePath(assets + "/Materials/a.material", "../Types/Skin/Skin.materialtype"), predicted);

        // The generated file is not a known source here, so its asset id cannot be made.
        m_trace.Clear();
        // The id is made for the final path, which is now the generated file, and not for the
        // registered original.
        EXPECT_FALSE(MaterialUtils::GetFinalMaterialTypeAssetId(assets + "/Materials/a.material", "../Types/Skin/Skin.materialtype"));
        EXPECT_EQ(m_trace.Errors().size(), 1u);
    }

    TEST_F(AssetReferenceTest, GeneratedMaterialTypesMapBackToTheirOriginals)
    {
        // Both files are registered, so the capital G in the suffix is the one thing that prevents
        // the mapping.
        m_assets.Add("/cache/Intermediate Assets", "types/skin_Generated.materialtype");
        m_assets.Add("/project/Assets", "types/skin.materialtype");
        EXPECT_EQ(MaterialUtils::PredictOriginalMaterialTypeSourcePath("/cache/Intermediate Assets/types/skin_Generated.materialtype"),
            "/cache/Intermediate Assets/types/skin_Generated.materialtype")
            << "the suffix must match exactly";

        // Dropping _generated from types/skin_generated.materialtype gives
        // types/skin.materialtype, which is then found under /project/Assets.
        m_assets.Add("/cache/Intermediate Assets", "types/skin_generated.materialtype");
        EXPECT_EQ(MaterialUtils::PredictOriginalMaterialTypeSourcePath("/cache/Intermediate Assets/types/skin_generated.materialtype"),
            "/project/Assets/types/skin.materialtype");
        // The suffix alone is not enough: a path the asset system does not know is returned
        // unchanged, as is one without the suffix.
        EXPECT_EQ(MaterialUtils::PredictOriginalMaterialTypeSourcePath("/elsewhere/x_generated.materialtype"), "/elsewhere/x_generated.materialtype");
        EXPECT_EQ(MaterialUtils::PredictOriginalMaterialTypeSourcePath("plain.materialtype"), "plain.materialtype");
    }
} // namespace AssetReferenceTests
