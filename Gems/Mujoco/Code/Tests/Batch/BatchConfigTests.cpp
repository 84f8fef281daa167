#include <Importer/Batch/BatchConfig.h>

#include <Common/TempFolder.h>

#include <gtest/gtest.h>

namespace
{
    TEST(BatchConfigTest, BooleansAreTrueOnlyWhenWrittenTrueOrOne)
    {
        struct Case
        {
            const char* value;
            bool expected;
        };
        const Case cases[] = {
            { "true", true }, { "1", true }, { "True", false }, { "TRUE", false }, { "yes", false },
            { " true", false }, { "0", false }, { "", false }, { nullptr, false },
        };
        for (const Case& c : cases)
        {
            EXPECT_EQ(Mujoco::ParseConfigBool(c.value), c.expected) << (c.value ? c.value : "(absent)");
        }
    }

    TEST(BatchConfigTest, IntegersParseLikeTheCLibrary)
    {
        struct Case
        {
            const char* value;
            std::int32_t expected;
        };
        const Case cases[] = {
            { nullptr, 0 }, { "0.5", 0 }, { "12abc", 12 }, { " 7", 7 }, { "-3", -3 }, { "+4", 4 }, { "x", 0 },
            { "4294967297", 0 }, { "-2147483649", 0 }, // no 32-bit value: unreadable, not wrapped to 1
            { "2147483647", 2147483647 },
        };
        for (const Case& c : cases)
        {
            EXPECT_EQ(Mujoco::ParseConfigInt(c.value), c.expected) << (c.value ? c.value : "(absent)");
        }
    }

    TEST(BatchConfigTest, ReadsOptionsAndFilesInDocumentOrder)
    {
        MujocoTest::TempFolder folder;
        const std::string path = folder.Write("config.xml", R"(<?xml version="1.0"?>
<anything split_usd="1" smooth_mesh="true" generate_lod="yes" use_hub_cli="true" smooth_ratio="3">
  <other><file>ignored.xml</file></other>
  <mjcf_files>
    <file> a model.xml</file>
    <note>skipped</note>
    <file></file>
    <file>b.xml</file>
  </mjcf_files>
  <mjcf_files><file>second-list.xml</file></mjcf_files>
</anything>)");
        Mujoco::BatchConfig config;
        ASSERT_EQ(Mujoco::LoadBatchConfig(path, config), Mujoco::BatchConfigStatus::Loaded);
        EXPECT_TRUE(config.split_usd);
        EXPECT_TRUE(config.smooth_mesh);
        EXPECT_FALSE(config.generate_lod);
        EXPECT_FALSE(config.generate_global_config);
        EXPECT_TRUE(config.use_hub_cli);
        EXPECT_EQ(config.smooth_ratio, 3);
        // Paths are used exactly as written, blanks included; an empty element stays as an empty entry.
        EXPECT_EQ(config.files, (std::vector<std::string>{ " a model.xml", "", "b.xml" }));
    }

    TEST(BatchConfigTest, NulCharacterReferencesAreFoundInAnyForm)
    {
        for (const char* text : { "&#0;", "x&#00000;y", "&#x0;", "&#X00;" })
        {
            EXPECT_TRUE(Mujoco::HasNulCharacterReference(text)) << text;
        }
        for (const char* text : { "", "&#;", "&#x;", "&#10;", "&#x20;", "&#0", "&amp;#0;x", "&#01;" })
        {
            EXPECT_FALSE(Mujoco::HasNulCharacterReference(text)) << text;
        }
    }

    TEST(BatchConfigTest, ReportsEachKindOfBadFile)
    {
        MujocoTest::TempFolder folder;
        struct Case
        {
            const char* text; // null: the file does not exist
            Mujoco::BatchConfigStatus expected;
        };
        const Case cases[] = {
            { nullptr, Mujoco::BatchConfigStatus::LoadFailed },
            { "<config><mjcf_files></config>", Mujoco::BatchConfigStatus::LoadFailed },
            { "<?xml version=\"1.0\"?><!-- nothing -->", Mujoco::BatchConfigStatus::NoElement },
            { "<config split_usd=\"true\"/>", Mujoco::BatchConfigStatus::NoMjcfFiles },
            // Two roots: tinyxml2 would read the first and drop the second.
            { "<config><mjcf_files/></config><config><mjcf_files><file>a.xml</file></mjcf_files></config>", Mujoco::BatchConfigStatus::NoElement },
            // XML has no character 0: the parser would cut "a.xml" to "a" without a word.
            { "<config><mjcf_files><file>a&#0;.xml</file></mjcf_files></config>", Mujoco::BatchConfigStatus::LoadFailed },
            { "<config><mjcf_files><file>a&#x000;.xml</file></mjcf_files></config>", Mujoco::BatchConfigStatus::LoadFailed },
        };
        int index = 0;
        for (const Case& c : cases)
        {
            const std::string name = "config" + std::to_string(index++) + ".xml";
            const std::string path = c.text ? folder.Write(name, c.text) : (folder.Path() / name).string();
            Mujoco::BatchConfig config;
            EXPECT_EQ(Mujoco::LoadBatchConfig(path, config), c.expected) << name;
        }
    }
} // namespace
