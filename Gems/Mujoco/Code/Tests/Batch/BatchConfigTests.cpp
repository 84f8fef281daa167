/*
 * Checks how a batch configuration is read from XML: first the text-to-value parsers on their own,
 * then LoadBatchConfig on whole files written to a temporary folder. The parser tests run tables
 * of texts, with null standing for an absent attribute. The loading tests compare the returned
 * status, the options, the file list and the exact warnings, so a change in a warning's wording or
 * order fails them too.
 */
#include <Importer/Batch/BatchConfig.h>

#include <Common/TempFolder.h>

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

namespace
{
    // The match is exact, with no trimming and no case folding. Any other text gives false, just
    // as an absent attribute does.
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

    // Leading blanks and a sign are accepted, and reading stops at the first character that does
    // not fit: "12abc" gives 12, and "0.5" gives 0 because it stops at the dot. Text with no
    // leading number gives 0.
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

    // Tells a number that was really read from one that was cut short or replaced: "12abc" parses
    // to 12 and "x" to 0, yet neither is whole. Blanks may follow the number, but nothing else
    // may, so "7 " passes and "1 2" does not.
    TEST(BatchConfigTest, WholeIntegersAreThoseTheReaderReadsToTheirEnd)
    {
        for (const char* whole : { "0", " 7", "7 ", "-3", "+4", "2147483647" })
        {
            EXPECT_TRUE(Mujoco::IsWholeConfigInt(whole)) << whole;
        }
        for (const char* other : { "", "nan", "0.5", "12abc", "1 2", "4294967297", "x" })
        {
            EXPECT_FALSE(Mujoco::IsWholeConfigInt(other)) << other;
        }
        // Null is checked apart from the list, whose loop prints its text on failure.
        EXPECT_FALSE(Mujoco::IsWholeConfigInt(nullptr));
    }

    TEST(BatchConfigTest, AValueTheReaderCannotUseIsWarnedOfWithTheValueTaken)
    {
        MujocoTest::TempFolder folder;
        const std::string path = folder.Write("config.xml", R"(<?xml version="1.0"?>
<config use_hub_cli="yes" smooth_ratio="nan" split_usd="0" generate_lod="false" smooth_mesh="TRUE"
        generate_global_config="1"><mjcf_files/></config>)");
        Mujoco::BatchConfig config;
        // An unusable value does not fail the load; it leaves a warning and the value taken.
        ASSERT_EQ(Mujoco::LoadBatchConfig(path, config), Mujoco::BatchConfigStatus::Loaded);
        // The order is not that of the attributes in the file, where use_hub_cli comes first and
        // smooth_mesh last. The 2 is the line on which the config element opens, below the XML
        // declaration. The values "0", "false" and "1" bring no warning.
        EXPECT_EQ((std::vector<std::string>{
                      path + R"(:2: smooth_mesh="TRUE" is not true, 1, false or 0; false is taken)",
                      path + R"(:2: use_hub_cli="yes" is not true, 1, false or 0; false is taken)",
                      path + R"(:2: smooth_ratio="nan" is not a whole number of 32 bits; 0 is taken)",
                  }),
                  config.warnings);
        EXPECT_FALSE(config.use_hub_cli);
        EXPECT_TRUE(config.generate_global_config);

        // A number the reader cuts short is said with what it took.
        const std::string cut = folder.Write("cut.xml", R"(<config smooth_ratio="12abc"><mjcf_files/></config>)");
        // A separate object, so the exact comparison below sees this file's warning without the
        // three from above.
        Mujoco::BatchConfig cutConfig;
        ASSERT_EQ(Mujoco::LoadBatchConfig(cut, cutConfig), Mujoco::BatchConfigStatus::Loaded);
        EXPECT_EQ((std::vector<std::string>{ cut + R"(:1: smooth_ratio="12abc" is not a whole number of 32 bits; 12 is taken)" }), cutConfig.warnings);
        EXPECT_EQ(12, cutConfig.smooth_ratio);
    }

    TEST(BatchConfigTest, ReadsOptionsAndFilesInDocumentOrder)
    {
        MujocoTest::TempFolder folder;
        // The root element may have any name. A file element counts inside mjcf_files, so the one
        // under "other" must not appear in the list, nor must the note.
        const std::string path = folder.Write("config.xml", R"(<?xml version="1.0"?>
<anything split_usd="1" smooth_mesh="true" generate_lod="yes" use_hub_cli="true" smooth_ratio="3">
  <other><file>ignored.xml</file></other>
  <mjcf_files>
    <file> a model.xml</file>
    <note>skipped</note>
    <file></file>
    <file>b.xml</file>
  </mjcf_files>
</anything>)");
        Mujoco::BatchConfig config;
        ASSERT_EQ(Mujoco::LoadBatchConfig(path, config), Mujoco::BatchConfigStatus::Loaded);
        EXPECT_TRUE(config.split_usd);
        EXPECT_TRUE(config.smooth_mesh);
        EXPECT_FALSE(config.generate_lod);
        // The attribute is absent here, which reads as false.
        EXPECT_FALSE(config.generate_global_config);
        EXPECT_TRUE(config.use_hub_cli);
        EXPECT_EQ(config.smooth_ratio, 3);
        // Paths are used exactly as written, blanks included; an empty element stays as an empty entry.
        EXPECT_EQ(config.files, (std::vector<std::string>{ " a model.xml", "", "b.xml" }));
    }

    // Decimal and hexadecimal forms count, with either case of x and any number of zeros.
    TEST(BatchConfigTest, NulCharacterReferencesAreFoundInAnyForm)
    {
        for (const char* text : { "&#0;", "x&#00000;y", "&#x0;", "&#X00;" })
        {
            EXPECT_TRUE(Mujoco::HasNulCharacterReference(text)) << text;
        }
        // Near misses: no digits, a digit other than zero ("&#10;", "&#01;"), no closing
        // semicolon, or an escaped ampersand that leaves "#0;" as plain text.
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
        // NoElement covers both no root and more than one. NoMjcfFiles means the list element is
        // missing; an empty list loads, as the tests above show.
        const Case cases[] = {
            { nullptr, Mujoco::BatchConfigStatus::LoadFailed },
            { "<config><mjcf_files></config>", Mujoco::BatchConfigStatus::LoadFailed },
            { "<?xml version=\"1.0\"?><!-- nothing -->", Mujoco::BatchConfigStatus::NoElement },
            { "<config split_usd=\"true\"/>", Mujoco::BatchConfigStatus::NoMjcfFiles },
            // Two roots: tinyxml2 would read the first and drop the second.
            { "<config><mjcf_files/></config><config><mjcf_files><file>a.xml</file></mjcf_files></config>", Mujoco::BatchConfigStatus::NoElement },
            // Two lists: the second's models would be dropped as well.
            { "<config><mjcf_files/><mjcf_files><file>a.xml</file></mjcf_files></config>", Mujoco::BatchConfigStatus::SeveralMjcfFiles },
            // XML has no character 0: the parser would cut "a.xml" to "a" without a word.
            { "<config><mjcf_files><file>a&#0;.xml</file></mjcf_files></config>", Mujoco::BatchConfigStatus::LoadFailed },
            { "<config><mjcf_files><file>a&#x000;.xml</file></mjcf_files></config>", Mujoco::BatchConfigStatus::LoadFailed },
        };
        int index = 0;
        for (const Case& c : cases)
        {
            // The name is numbered per case, so the null case's config0.xml is never written by
            // another case and stays absent.
            const std::string name = "config" + std::to_string(index++) + ".xml";
            const std::string path = c.text ? folder.Write(name, c.text) : (folder.Path() / name).string();
            Mujoco::BatchConfig config;
            EXPECT_EQ(Mujoco::LoadBatchConfig(path, config), c.expected) << name;
        }

        // Neither a folder, a device nor a socket is read (a FIFO: MjcfFileReadTests).
        std::filesystem::create_directories(folder.Path() / "folder.xml");
        const int socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
        // Zeroed, so the path copied in without its terminator still ends in a zero.
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::string socketPath = (folder.Path() / "socket.xml").string();
        // Strictly less, to leave room for that terminating zero.
        ASSERT_LT(socketPath.size(), sizeof address.sun_path);
        std::copy(socketPath.begin(), socketPath.end(), address.sun_path);
        // Binding creates the socket's entry in the folder; nothing needs to listen, since the
        // kind of file is what counts.
        ASSERT_EQ(0, ::bind(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address));
        // These paths exist, so the status differs from the LoadFailed of a missing file.
        for (const std::string& path : { (folder.Path() / "folder.xml").string(), std::string("/dev/null"), socketPath })
        {
            Mujoco::BatchConfig config;
            EXPECT_EQ(Mujoco::LoadBatchConfig(path, config), Mujoco::BatchConfigStatus::NotRegular) << path;
        }
        ::close(socket);
    }
} // namespace
