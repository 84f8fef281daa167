/*
 * Checks that values set through MetadataManager land as JSON in a side file next to the source
 * file, and that UuidUtilComponent keeps a source file's identifier in that same side file. The
 * fixture reflects the test types into a stub application's serialize context. Tests then write
 * through the manager and read back both through the manager and straight from the file, so a
 * matching mistake in writing and reading would still show. Refused writes are checked on disk:
 * the text must be unchanged, or no file may have appeared. The last two tests do without the
 * fixture, to see the errors when the serialize context or the manager is absent.
 */
#include <VqToolsFramework/Metadata/MetadataManager.h>
#include <VqToolsFramework/Metadata/UuidUtils.h>

#include "Common/RecordingTrace.h"
#include "Common/ReflectionApplicationStub.h"
#include "Settings/SettingsTempFolder.h"

#include <VqCore/Serialization/Json/JsonUtils.h>

#include <gtest/gtest.h>

#include <limits>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace
{
    using VqToolsFramework::MetadataManager;
    using VqToolsFramework::MetaUuidEntry;
    using VqToolsFramework::UuidUtilComponent;

    // SetUp registers this class with version 3, the number expected later under "__version" in
    // the stored object.
    struct ToolSettings
    {
        VQ_TYPE_INFO(ToolSettings, "{5B0E6A43-7C2D-4E57-9A0B-3C1D2E4F5A61}")
        int m_quality = 1;
        VQStd::string m_name;
    };

    //! A class that keeps a field under the manager's reserved member name.
    struct Versioned
    {
        VQ_TYPE_INFO(Versioned, "{5B0E6A43-7C2D-4E57-9A0B-3C1D2E4F5A62}")
        int m_version = 0;
    };

    // Has type info but is left out of SetUp, so the manager can name its type in an error yet
    // finds no class registered for it.
    struct Unregistered
    {
        // The same id is spelled out in the error text expected by
        // FailuresAreReportedAndNeverWriteTheFile, so the two must change together.
        VQ_TYPE_INFO(Unregistered, "{5B0E6A43-7C2D-4E57-9A0B-3C1D2E4F5A63}")
        int m_value = 0;
    };

    // Reads in binary mode so the text compares byte for byte with what was written. A file that
    // cannot be opened gives an empty string, the same as an empty file, so tests that need a file
    // to be absent ask the file system instead.
    std::string ReadText(const std::string& path)
    {
        std::ifstream file(path, std::ios::binary);
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }

    class MetadataManagerTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            VQ::SerializeContext& context = m_application.Serialize();
            // Tests store and load MetaUuidEntry through the manager, which refuses types the
            // context does not know, so the component's types must be reflected as well.
            UuidUtilComponent::Reflect(&context);
            context.Class<ToolSettings>()->Version(3)->Field("quality", &ToolSettings::m_quality)->Field("name", &ToolSettings::m_name);
            // Version 2 differs from the 9 that the test puts in the field, so the stored number
            // tells which of the two was written.
            context.Class<Versioned>()->Version(2)->Field("__version", &Versioned::m_version);
        }

        std::string File(const char* name) const { return m_folder.Path(name); }

        // Parses the side file without going through MetadataManager. A failed read is reported
        // with EXPECT because ASSERT cannot be used in a function that returns a value; the caller
        // then gets a null document, which must not be indexed by member name.
        rapidjson::Document Stored(const std::string& file)
        {
            auto read = VQ::JsonSerializationUtils::ReadJsonFile(file + ".meta");
            EXPECT_TRUE(read.IsSuccess()) << file;
            rapidjson::Document document;
            if (read.IsSuccess())
            {
                // The parsed document belongs to the local outcome and dies with it, so its values
                // are deep-copied into the allocator of the document that is returned.
                document.CopyFrom(read.GetValue(), document.GetAllocator());
            }
            return document;
        }

        // Members are built in this order and destroyed in reverse: the trace is listening before
        // the application and the manager exist, and the manager goes before the application whose
        // context it uses.
        VqTest::RecordingTrace m_trace;
        VqTest::ReflectionApplicationStub m_application;
        VqTest::SettingsTempFolder m_folder;
        MetadataManager m_manager;
    };

    TEST_F(MetadataManagerTest, MetadataPaths)
    {
        // The suffix is added to the whole name and does not replace the extension, so "b.png" and
        // "b.tar.gz" in one folder keep separate side files. A path that already ends in ".meta"
        // is returned as it is.
        const std::pair<const char*, const char*> cases[] = {
            { "a/b.meta", "a/b.meta" },
            { "a/b.png", "a/b.png.meta" },
            { "a/b", "a/b.meta" },
            { "a/b.tar.gz", "a/b.tar.gz.meta" },
        };
        for (const auto& [file, meta] : cases)
        {
            EXPECT_EQ(std::string(MetadataManager::ToMetadataPath(VQ::IO::Path(file)).c_str()), meta);
        }
    }

    // The outcome has two layers: IsSuccess tells that nothing went wrong, and the bool inside
    // tells whether a value was found. No side file, or one of zero length, is success with false.
    TEST_F(MetadataManagerTest, MissingAndEmptySideFilesReadAsNothing)
    {
        const std::string file = File("rock.png");
        ToolSettings settings;
        // Differs from the default of 1, so the last check would notice if a read that found
        // nothing had reset the caller's object.
        settings.m_quality = 7;
        auto missing = m_manager.GetValue(file.c_str(), "/Tool", settings);
        ASSERT_TRUE(missing.IsSuccess());
        EXPECT_FALSE(missing.GetValue());
        // Opening for output and closing at once leaves a file of zero length.
        std::ofstream(file + ".meta").close();
        auto empty = m_manager.GetValue(file.c_str(), "/Tool", settings);
        ASSERT_TRUE(empty.IsSuccess());
        EXPECT_FALSE(empty.GetValue());
        EXPECT_EQ(settings.m_quality, 7);
    }

    TEST_F(MetadataManagerTest, ValuesAreStoredBesideEachOtherWithTheirVersion)
    {
        const std::string file = File("rock.png");
        ToolSettings settings;
        settings.m_quality = 4;
        settings.m_name = "fine";
        ASSERT_TRUE(m_manager.SetValue(file.c_str(), "/Group/Tool", settings).IsSuccess());
        // The second write has to load the file and add to it; replacing the file would lose
        // "/Group/Tool" from the first.
        ASSERT_TRUE(m_manager.SetValue(file.c_str(), "/Count", 5).IsSuccess());

        const rapidjson::Document stored = Stored(file);
        ASSERT_TRUE(stored.IsObject());
        // The file's own format version is expected as the first member, ahead of whatever the
        // keys add.
        EXPECT_STREQ(stored.MemberBegin()->name.GetString(), "FileVersion");
        EXPECT_EQ(stored["FileVersion"].GetInt(), 1);
        EXPECT_EQ(stored["Count"].GetInt(), 5);
        const rapidjson::Value& tool = stored["Group"]["Tool"];
        EXPECT_EQ(tool["quality"].GetInt(), 4);
        // MemberEnd() is one past the last member, so this is the last one: the version follows
        // the reflected fields.
        EXPECT_STREQ((tool.MemberEnd() - 1)->name.GetString(), "__version");
        // This 3 is the class version from SetUp and is separate from the file's "FileVersion" of
        // 1.
        EXPECT_EQ(tool["__version"].GetInt(), 3);

        ToolSettings loaded;
        auto read = m_manager.GetValue(file.c_str(), "/Group/Tool", loaded);
        ASSERT_TRUE(read.IsSuccess()) << read.GetError().c_str();
        EXPECT_TRUE(read.GetValue());
        EXPECT_EQ(loaded.m_quality, 4);
        EXPECT_EQ(std::string(loaded.m_name.c_str()), "fine");

        int version = -1;
        auto versionRead = m_manager.GetValueVersion(file.c_str(), "/Group/Tool", version);
        ASSERT_TRUE(versionRead.IsSuccess());
        EXPECT_EQ(version, 3);
        // A plain number such as the 5 under "/Count" has no members and so no place for a
        // version; asking for one is an error, not version 0.
        auto notObject = m_manager.GetValueVersion(file.c_str(), "/Count", version);
        ASSERT_FALSE(notObject.IsSuccess());
        EXPECT_EQ(std::string(notObject.GetError().c_str()),
            "Cannot get version for key /Count in file " + file + ".  Stored value is not an object");
    }

    TEST_F(MetadataManagerTest, AStoredVersionThatIsNoNonNegativeIntIsRefused)
    {
        // Read as 0 with success, such a version would have the caller upgrade current data from the oldest form.
        const std::string file = File("rock.png");
        // The second value is the version expected, with -7 standing for a refusal. 2147483647 is
        // the largest 32-bit int and passes; 2147483648 is one more and does not. "3.0" and "1e3"
        // are whole numbers in value, but JSON parsing yields doubles for them, so they are
        // refused too.
        const std::pair<const char*, int> cases[] = {
            { "0", 0 }, { "3", 3 }, { "2147483647", 2147483647 }, { "2147483648", -7 }, { "4294967295", -7 }, { "-1", -7 }, { "2.5", -7 },
            { "3.0", -7 }, { "1e3", -7 }, { "null", -7 }, { "\"3\"", -7 }, { "true", -7 }, { "[3]", -7 },
        };
        for (const auto& [stored, expected] : cases)
        {
            // The text goes in unquoted, so the entry with its own quotes becomes a JSON string
            // and the others stay bare literals. The temporary stream truncates the old file and
            // closes at the end of the statement, before the read below.
            std::ofstream(file + ".meta") << "{\"FileVersion\": 1, \"Tool\": {\"__version\": " << stored << "}}";
            // No accepted version can be -7, so finding it afterwards proves that a refused read
            // left the caller's variable alone.
            int version = -7;
            auto read = m_manager.GetValueVersion(file.c_str(), "/Tool", version);
            EXPECT_EQ(version, expected) << stored;
            if (expected == -7)
            {
                ASSERT_FALSE(read.IsSuccess()) << stored;
                EXPECT_EQ(std::string(read.GetError().c_str()),
                    "Cannot get version for key /Tool in file " + file + ".  Stored version is not a non-negative 32-bit integer")
                    << stored;
            }
            else
            {
                ASSERT_TRUE(read.IsSuccess()) << stored;
                EXPECT_TRUE(read.GetValue()) << stored;
            }
        }
    }

    TEST_F(MetadataManagerTest, FailuresAreReportedAndNeverWriteTheFile)
    {
        const std::string file = File("broken.png");
        std::ofstream(file + ".meta") << "{ not json";
        ToolSettings settings;
        auto read = m_manager.GetValue(file.c_str(), "/Tool", settings);
        ASSERT_FALSE(read.IsSuccess());
        EXPECT_NE(std::string(read.GetError().c_str()).find("Metadata file `" + file + "`: Failed to load metadata JSON - "), std::string::npos);
        // A write first loads what is there in order to keep it. When that load fails the write
        // must stop, or the unreadable content would be replaced by a file holding just "/Tool".
        auto write = m_manager.SetValue(file.c_str(), "/Tool", settings);
        ASSERT_FALSE(write.IsSuccess());
        EXPECT_NE(std::string(write.GetError().c_str()).find("exists on disk but failed to read.  Metadata file may be corrupt.  Aborting Set for /Tool"),
            std::string::npos);
        EXPECT_EQ(ReadText(file + ".meta"), "{ not json");

        const std::string good = File("good.png");
        // A JSON pointer that is not empty must begin with a slash, so this key is rejected before
        // anything is created.
        auto badKey = m_manager.SetValue(good.c_str(), "no/slash", settings);
        ASSERT_FALSE(badKey.IsSuccess());
        EXPECT_EQ(std::string(badKey.GetError().c_str()), "Invalid JSONPath key `no/slash` provided for file " + good);
        auto unregistered = m_manager.SetValue(good.c_str(), "/X", Unregistered{});
        ASSERT_FALSE(unregistered.IsSuccess());
        EXPECT_EQ(std::string(unregistered.GetError().c_str()),
            "Type {5B0E6A43-7C2D-4E57-9A0B-3C1D2E4F5A63} must be registered with serialize context.");
        EXPECT_FALSE(std::filesystem::exists(good + ".meta"));

        ASSERT_TRUE(m_manager.SetValue(good.c_str(), "/Tool", settings).IsSuccess());
        // Once the side file has content, a key that is not in it is an error, unlike the missing
        // or empty file, which reads as success with false.
        auto absent = m_manager.GetValue(good.c_str(), "/Other", settings);
        ASSERT_FALSE(absent.IsSuccess());
        EXPECT_EQ(std::string(absent.GetError().c_str()), "Metadata file `" + good + "`: JSONPath key /Other does not exist");
    }

    TEST_F(MetadataManagerTest, AValueJsonHasNoFormForIsRefusedAndTheStoredOneKept)
    {
        const std::string file = File("rock.png");
        // 2.5 has an exact binary form, so the value read back can be compared with plain
        // equality.
        ASSERT_TRUE(m_manager.SetValue(file.c_str(), "/Gain", 2.5f).IsSuccess());
        const std::string before = ReadText(file + ".meta");
        // JSON numbers have no spelling for NaN or infinity. The refusal must come before the file
        // is touched, so both the raw text and the value read through the manager are compared
        // with the earlier state.
        for (const float refused : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() })
        {
            auto write = m_manager.SetValue(file.c_str(), "/Gain", refused);
            ASSERT_FALSE(write.IsSuccess()) << refused;
            EXPECT_NE(std::string(write.GetError().c_str()).find("failed to serialize /Gain value to JSON"), std::string::npos)
                << write.GetError().c_str();
            EXPECT_EQ(ReadText(file + ".meta"), before);
            float gain = 0.0f;
            ASSERT_TRUE(m_manager.GetValue(file.c_str(), "/Gain", gain).IsSuccess());
            EXPECT_EQ(gain, 2.5f);
        }
    }

    TEST_F(MetadataManagerTest, ASideFileOfAnotherShapeIsNeverOverwritten)
    {
        struct Case
        {
            const char* text;
            const char* key;
        };
        // The first three have a root that is not an object. The next three meet an array, a
        // number or a string where the key needs a named member. The empty key names the root
        // itself, and index 5 lies past the end of a two-element array.
        const Case cases[] = {
            { "[1, 2]", "/Tool" },
            { "5", "/Tool" },
            { "\"text\"", "/Tool" },
            { "{\"Group\": [1, 2]}", "/Group/Tool" },
            { "{\"Group\": 7}", "/Group/Tool" },
            { "{\"Group\": {\"Inner\": \"kept\"}}", "/Group/Inner/Tool" },
            { "{\"Kept\": 1}", "" },
            { "{\"Group\": [1, 2]}", "/Group/5/Tool" },
        };
        ToolSettings settings;
        settings.m_quality = 9;
        for (const Case& c : cases)
        {
            const std::string file = File("shaped.png");
            // The cases share one file name, so the file is truncated and rewritten for each.
            std::ofstream(file + ".meta", std::ios::trunc) << c.text;
            auto write = m_manager.SetValue(file.c_str(), c.key, settings);
            EXPECT_FALSE(write.IsSuccess()) << c.text;
            EXPECT_EQ(ReadText(file + ".meta"), c.text) << "the other data stays";
        }
        // Members that are missing on the way are made; an array element is reached by its index.
        const std::string file = File("shaped.png");
        std::ofstream(file + ".meta", std::ios::trunc) << "{\"Group\": [1, {\"Old\": 2}]}";
        ASSERT_TRUE(m_manager.SetValue(file.c_str(), "/Group/1/Tool", settings).IsSuccess());
        ASSERT_TRUE(m_manager.SetValue(file.c_str(), "/New/Tool", settings).IsSuccess());
        const rapidjson::Document stored = Stored(file);
        EXPECT_EQ(stored["Group"][0].GetInt(), 1);
        EXPECT_EQ(stored["Group"][1]["Old"].GetInt(), 2);
        EXPECT_EQ(stored["Group"][1]["Tool"]["quality"].GetInt(), 9);
        EXPECT_EQ(stored["New"]["Tool"]["quality"].GetInt(), 9);
    }

    TEST_F(MetadataManagerTest, AKeyAtOrUnderTheFileVersionIsRefused)
    {
        // The member itself and paths below it are covered, including one that looks like an array
        // index, since writing through any of them would change the file's format version.
        const char* keys[] = { "/FileVersion", "/FileVersion/Tool", "/FileVersion/0" };
        ToolSettings settings;
        settings.m_quality = 9;
        for (const char* key : keys)
        {
            const std::string fresh = File("fresh.png");
            // Makes sure the file is absent, so that the refusal is also shown not to create one.
            // Removing a file that does not exist is not an error.
            std::filesystem::remove(fresh + ".meta");
            EXPECT_FALSE(m_manager.SetValue(fresh.c_str(), key, settings).IsSuccess()) << key;
            EXPECT_FALSE(std::filesystem::exists(fresh + ".meta")) << key;

            const std::string existing = File("existing.png");
            const char* text = "{\"FileVersion\": 1, \"Kept\": 2}";
            std::ofstream(existing + ".meta", std::ios::trunc) << text;
            EXPECT_FALSE(m_manager.SetValue(existing.c_str(), key, settings).IsSuccess()) << key;
            EXPECT_EQ(ReadText(existing + ".meta"), text) << key;
        }
        // A member that only starts with the same letters is an ordinary key.
        const std::string file = File("near.png");
        // The reserved name has to be compared as a whole path step; a plain prefix test on the
        // key would wrongly refuse "/FileVersions/Tool".
        ASSERT_TRUE(m_manager.SetValue(file.c_str(), "/FileVersions/Tool", settings).IsSuccess());
        ASSERT_TRUE(m_manager.SetValue(file.c_str(), "/Other", 3).IsSuccess());
        const rapidjson::Document stored = Stored(file);
        EXPECT_EQ(stored["FileVersion"].GetInt(), 1);
        EXPECT_EQ(stored["FileVersions"]["Tool"]["quality"].GetInt(), 9);
    }

    TEST_F(MetadataManagerTest, AReservedVersionFieldIsKeptAndWarnedAbout)
    {
        const std::string file = File("v.png");
        Versioned value;
        value.m_version = 9;
        ASSERT_TRUE(m_manager.SetValue(file.c_str(), "/V", value).IsSuccess());
        const rapidjson::Document stored = Stored(file);
        EXPECT_EQ(stored["V"]["__version"].GetInt(), 9);
        // JSON objects built in memory can hold the same name twice, so the count shows that the
        // class version 2 was not appended as a second "__version".
        EXPECT_EQ(stored["V"].MemberCount(), 1u);
        ASSERT_EQ(m_trace.Warnings().size(), 1u);
        EXPECT_NE(m_trace.Warnings()[0].find("already has reserved field __version which is intended for version tracking"), std::string::npos);
    }

    // The component is given no manager: it finds the fixture's through an interface. The base
    // part is built first and destroyed last, so the manager outlives the component.
    class UuidUtilTest : public MetadataManagerTest
    {
    protected:
        UuidUtilComponent m_uuids;
    };

    TEST_F(UuidUtilTest, ASourceFileGetsOneIdentifier)
    {
        const std::string file = File("mesh.fbx");
        auto first = m_uuids.CreateSourceUuid(file.c_str());
        ASSERT_TRUE(first.IsSuccess()) << first.GetError().c_str();
        EXPECT_FALSE(first.GetValue().IsNull());
        const rapidjson::Document stored = Stored(file);
        EXPECT_EQ(std::string(stored["UUID"]["uuid"].GetString()), std::string(first.GetValue().ToString<VQStd::string>().c_str()));
        // The version is written even when it is 0.
        EXPECT_EQ(stored["UUID"]["__version"].GetInt(), 0);

        // An identifier is given once. A second request fails, and its message carries the
        // identifier already stored.
        auto second = m_uuids.CreateSourceUuid(file.c_str());
        ASSERT_FALSE(second.IsSuccess());
        EXPECT_EQ(std::string(second.GetError().c_str()), "CreateSourceUuid failed - metadata file already exists and contains a UUID for " + file + " " +
                first.GetValue().ToString<VQStd::string>().c_str());
    }

    TEST_F(UuidUtilTest, ExistingSideFilesWithoutOrWithANullIdentifier)
    {
        // A side file that other tools keep their values in has no identifier yet: it gets one beside them.
        const std::string other = File("other.fbx");
        ASSERT_TRUE(m_manager.SetValue(other.c_str(), "/Count", 1).IsSuccess());
        auto noMember = m_uuids.CreateSourceUuid(other.c_str());
        ASSERT_TRUE(noMember.IsSuccess()) << noMember.GetError().c_str();
        {
            const rapidjson::Document stored = Stored(other);
            EXPECT_EQ(stored["Count"].GetInt(), 1);
            EXPECT_EQ(std::string(stored["UUID"]["uuid"].GetString()), std::string(noMember.GetValue().ToString<VQStd::string>().c_str()));
        }
        EXPECT_FALSE(m_uuids.CreateSourceUuid(other.c_str()).IsSuccess()) << "and keeps it";
        // A side file of another shape is still refused and left as it is.
        const std::string shaped = File("shaped.fbx");
        std::ofstream(shaped + ".meta", std::ios::trunc) << "[1, 2]";
        EXPECT_FALSE(m_uuids.CreateSourceUuid(shaped.c_str()).IsSuccess());
        EXPECT_EQ(ReadText(shaped + ".meta"), "[1, 2]");

        const std::string old = File("old.fbx");
        // m_uuid is left null, so the entry exists but holds no identifier yet. Creating one must
        // fill in that field and keep the legacy ids, path and time beside it.
        MetaUuidEntry legacy;
        legacy.m_legacyUuids.insert(VQ::Uuid::CreateRandom());
        legacy.m_originalPath = "was/here.fbx";
        legacy.m_creationUnixEpochMS = 1234;
        ASSERT_TRUE(m_manager.SetValue(old.c_str(), "/UUID", legacy).IsSuccess());
        const VQ::Uuid id = VQ::Uuid::CreateRandom();
        ASSERT_TRUE(m_uuids.CreateSourceUuid(old.c_str(), id).IsSuccess());
        MetaUuidEntry loaded;
        ASSERT_TRUE(m_manager.GetValue(old.c_str(), "/UUID", loaded).IsSuccess());
        EXPECT_EQ(loaded.m_uuid, id);
        EXPECT_EQ(loaded.m_legacyUuids, legacy.m_legacyUuids);
        EXPECT_EQ(std::string(loaded.m_originalPath.c_str()), "was/here.fbx");
        EXPECT_EQ(loaded.m_creationUnixEpochMS, 1234u);
    }

    TEST(MetadataManagerWithoutApplicationTest, NothingIsWrittenWithoutASerializeContext)
    {
        VqTest::SettingsTempFolder folder;
        MetadataManager manager;
        const std::string file = folder.Path("lonely.png");
        // Even a plain int needs the serialize context, and with no application here there is none
        // to find.
        auto result = manager.SetValue(file.c_str(), "/Count", 1);
        ASSERT_FALSE(result.IsSuccess());
        EXPECT_EQ(std::string(result.GetError().c_str()), "Could not retrieve SerializeContext");
        EXPECT_FALSE(std::filesystem::exists(file + ".meta"));
    }

    TEST(UuidUtilWithoutManagerTest, TheMissingInterfaceIsAProgrammerError)
    {
        // Must exist before the call, because the message is expected both in the returned error
        // and in the trace.
        VqTest::RecordingTrace trace;
        UuidUtilComponent uuids;
        auto result = uuids.CreateSourceUuid("x.png");
        ASSERT_FALSE(result.IsSuccess());
        EXPECT_EQ(std::string(result.GetError().c_str()), "Programmer Error - IMetadataRequests interface is not available");
        EXPECT_TRUE(trace.Saw("Programmer Error - IMetadataRequests interface is not available"));
    }
} // namespace
