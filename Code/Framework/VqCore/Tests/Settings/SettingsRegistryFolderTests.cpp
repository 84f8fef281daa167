/*
 * Merges whole folders of settings files and checks which files take part, in what order, and how
 * bad names, clashes, overlong paths and too many files are reported. The tests write files into a
 * temporary folder, merge it with a list of active tags and then read the registry back. Merge
 * order is made visible by patch files that each append their own name to a list. A merge reports
 * through two channels, the returned result and the traced errors, and the tests tell them apart.
 * The last test covers the tag list itself.
 */
#include <VqCore/Settings/SettingsRegistryImpl.h>

#include "Common/RecordingTrace.h"
#include "Settings/SettingsTempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{
    using VQ::SettingsRegistryImpl;
    using Registry = VQ::SettingsRegistryInterface;
    using Specializations = Registry::Specializations;
    using Code = Registry::MergeSettingsReturnCode;

    class SettingsRegistryFolder : public ::testing::Test
    {
    protected:

        //! Each file appends its own name to /order, so the merge order can be read back.
        void AddOrderFile(const std::string& relativePath)
        {
            const std::filesystem::path path = std::filesystem::path(m_folder) / relativePath;
            std::filesystem::create_directories(path.parent_path());
            const std::string name = relativePath;
            // In a JSON patch the path part "-" means the end of an array, so each merged file
            // adds one entry behind those merged before it. The array must already exist, or the
            // add has nowhere to go.
            std::ofstream(path) << R"([{"op": "add", "path": "/order/-", "value": ")" + name + R"("}])";
        }
        void AddFile(const std::string& relative, const std::string& text) { m_temp.Write(relative, text); }
        //! Order files are patches: give them ".setregpatch" names and start the list first.
        std::vector<std::string> Order()
        {
            std::vector<std::string> order;
            // Only Value actions carry an entry; the ones that mark the start and end of the array
            // are passed over. The strings come in array order, which is merge order.
            m_registry.Visit([&order](const Registry::VisitArgs& args, Registry::VisitAction action)
            {
                if (action == Registry::VisitAction::Value)
                {
                    VQStd::string value;
                    args.m_registry.Get(value, args.m_jsonKeyPath);
                    order.emplace_back(value);
                }
                return Registry::VisitResponse::Continue;
            }, "/order");
            return order;
        }

        VqTest::SettingsTempFolder m_temp;
        // Read from m_temp, so it must stay declared after it: members are initialised in the
        // order of their declaration.
        const std::string m_folder = m_temp.Path();
        SettingsRegistryImpl m_registry;
    };

    TEST_F(SettingsRegistryFolder, MergesInSpecialisationOrderWithPlatformFilesAfterTheirNamesakes)
    {
        // Starts the empty list that the patches append to.
        ASSERT_TRUE(m_registry.MergeSettings(R"({"order": []})", Registry::Format::JsonMergePatch));
        // The files are created out of order, so the expected sequence has to come from sorting
        // and not from creation. The server file carries a tag that is not active and must be left
        // out.
        for (const char* name : {"b.setregpatch", "a.editor.linux.setregpatch", "a.linux.setregpatch", "a.setregpatch",
                 "a.editor.setregpatch", "a.server.setregpatch", "Platform/linux/a.setregpatch", "Platform/linux/a.editor.setregpatch"})
        {
            AddOrderFile(name);
        }
        AddFile("readme.txt", "not json");
        // The order of the tags is their priority, and "Editor" still matches the lower-case
        // "editor" in the file names.
        const Specializations active{"Editor", "linux"};
        const auto result = m_registry.MergeSettingsFolder(m_folder, active, "linux");
        // A clean file merge leaves its result unset, and so the folder's.
        EXPECT_EQ(result.GetResultCode(), Code::Unset) << result.GetMessages();
        EXPECT_TRUE(result);
        // Names sort first, so b comes after each a. Within a, the file without tags leads, then
        // editor (priority 0), linux (priority 1) and the one with both. A platform file directly
        // follows the file with the same name in the main folder.
        EXPECT_EQ(Order(), (std::vector<std::string>{"a.setregpatch", "Platform/linux/a.setregpatch", "a.editor.setregpatch",
                               "Platform/linux/a.editor.setregpatch", "a.linux.setregpatch", "a.editor.linux.setregpatch", "b.setregpatch"}));
    }

    TEST_F(SettingsRegistryFolder, SameSpecialisationFailsTheWholeFolder)
    {
        // Three ways to clash: names that differ only in case, the same name with both extensions,
        // and the same tags in a different order.
        const std::vector<std::vector<std::string>> conflicts = {{"A.setreg", "a.setreg"}, {"a.setreg", "a.setregpatch"},
            {"a.x.y.setreg", "a.y.x.setreg"}};
        for (const auto& names : conflicts)
        {
            // Empties the folder so that files of the previous pair cannot clash with this one.
            std::filesystem::remove_all(m_folder);
            std::filesystem::create_directories(m_folder);
            AddFile(names[0], R"({"first": 1})");
            AddFile(names[1], R"({"second": 2})");
            // Has no part in the clash. That "/third" stays absent shows that the whole folder is
            // refused and not just the clashing pair.
            AddFile("b.setreg", R"({"third": 3})");
            SettingsRegistryImpl registry;
            const auto result = registry.MergeSettingsFolder(m_folder, Specializations{"x", "y"});
            EXPECT_EQ(result.GetResultCode(), Code::Failure) << names[0];
            EXPECT_NE(result.GetMessages().find("point to the same specialization"), VQStd::string::npos) << result.GetMessages();
            EXPECT_EQ(registry.GetType("/third").m_type, Registry::Type::NoType) << names[0];
        }
    }

    // Two spellings of one name with another name between them byte-wise
    // (A < B < a) cannot be ordered consistently; the clash of the two must
    // still fail the folder, whatever order the folder lists them in. Each
    // folder has its own names and creation order, so listings differ.
    TEST_F(SettingsRegistryFolder, ASpellingClashFailsTheFolderInEveryListingOrder)
    {
        // Three files can be created in 3! = 6 orders, so the 24 folders go through each order
        // four times.
        std::vector<int> order = {0, 1, 2};
        for (int folder = 0; folder < 24; ++folder)
        {
            const std::string suffix = std::to_string(folder);
            const std::string names[] = {"A" + suffix + ".setreg", "B" + suffix + ".setreg", "a" + suffix + ".setreg"};
            const std::string path = m_folder + "/clash" + suffix;
            std::filesystem::create_directories(path);
            for (int index : order)
            {
                std::ofstream(path + "/" + names[index]) << R"({"merged": true})";
            }
            std::next_permutation(order.begin(), order.end()); // back to the first order after the last

            SettingsRegistryImpl registry;
            const auto result = registry.MergeSettingsFolder(path, Specializations{});
            EXPECT_EQ(result.GetResultCode(), Code::Failure) << path;
            EXPECT_NE(result.GetMessages().find("point to the same specialization"), VQStd::string::npos) << path;
            EXPECT_EQ(registry.GetType("/merged").m_type, Registry::Type::NoType) << path;
        }
    }

    TEST_F(SettingsRegistryFolder, RejectedNamesAreReportedAndSkipped)
    {
        VqTest::RecordingTrace trace;
        AddFile("noextension", "{}");
        AddFile(".setreg", "{}");
        AddFile("a.editor.editor.setreg", R"({"dup": 1})");
        AddFile("good.setreg", R"({"good": 1})");
        // Its name is fine but its content is not, so it shows up in the returned result and makes
        // it a failure, while "good.setreg" still merges. The refused names are reported through
        // the trace instead.
        AddFile("broken.setreg", "{ not json");
        const auto result = m_registry.MergeSettingsFolder(m_folder, Specializations{"editor"});
        EXPECT_EQ(result.GetResultCode(), Code::Failure);
        EXPECT_NE(result.GetMessages().find("broken.setreg"), VQStd::string::npos);
        VQ::s64 good = 0;
        EXPECT_TRUE(m_registry.Get(good, "/good"));
        EXPECT_EQ(m_registry.GetType("/dup").m_type, Registry::Type::NoType);
        std::vector<std::string> errors = trace.Errors();
        // The order in which a folder lists its files is not fixed, so the errors are sorted
        // before they are compared.
        std::sort(errors.begin(), errors.end());
        EXPECT_EQ(errors, (std::vector<std::string>{"Settings Registry: One or more tags are duplicated in registry file \"a.editor.editor.setreg\"",
                              "Settings Registry: Settings file without extension found: \".setreg\"",
                              "Settings Registry: Settings file without extension found: \"noextension\""}));
    }

    // Names whose stem holds only dots and blanks have no name part to order them by: they are refused
    // as nameless, not merged unordered.
    TEST_F(SettingsRegistryFolder, NamesWithoutANamePartAreRejected)
    {
        VqTest::RecordingTrace trace;
        AddFile("..setreg", R"({"dots": 1})");
        AddFile(". .setregpatch", R"([{"op": "add", "path": "/blank", "value": 1}])");
        AddFile("a.setreg", R"({"a": 1})");
        const auto result = m_registry.MergeSettingsFolder(m_folder, Specializations{});
        // Refusing a name does not fail the merge: the result still counts as success, and only
        // the traced errors tell of the two files.
        EXPECT_TRUE(result) << result.GetMessages();
        EXPECT_EQ(m_registry.GetType("/dots").m_type, Registry::Type::NoType);
        EXPECT_EQ(m_registry.GetType("/blank").m_type, Registry::Type::NoType);
        EXPECT_EQ(m_registry.GetType("/a").m_type, Registry::Type::Integer);
        EXPECT_EQ(trace.Asserts(), std::vector<std::string>{});
        EXPECT_EQ(trace.Errors(), (std::vector<std::string>{"Settings Registry: Settings file without name found",
                                      "Settings Registry: Settings file without name found"}));
    }

    TEST_F(SettingsRegistryFolder, EmptyFolderIsUnsetAndBadPathsFail)
    {
        const auto empty = m_registry.MergeSettingsFolder(m_folder, {});
        EXPECT_EQ(empty.GetResultCode(), Code::Unset);
        EXPECT_TRUE(empty.GetMessages().empty());
        EXPECT_EQ(m_registry.MergeSettingsFolder("", {}).GetMessages(), "Path provided for MergeSettingsFolder is empty.");
        // No folder has this name, so an accepted length finds nothing to merge and returns Unset,
        // while one that is too long returns Failure.
        const std::string longPath(1020, 'p');
        EXPECT_EQ(m_registry.MergeSettingsFolder(longPath, {}).GetResultCode(), Code::Unset);
        EXPECT_EQ(m_registry.MergeSettingsFolder(longPath + "pp", {}).GetResultCode(), Code::Failure);
        // The platform subfolder "/Platform/linux" adds 15 characters. 1005 + 15 gives 1020, the
        // length accepted above, and one character more is refused.
        EXPECT_EQ(m_registry.MergeSettingsFolder(longPath.substr(0, 1005), {}, "linux").GetResultCode(), Code::Unset);
        EXPECT_EQ(m_registry.MergeSettingsFolder(longPath.substr(0, 1006), {}, "linux").GetResultCode(), Code::Failure);
    }

    TEST_F(SettingsRegistryFolder, TooManyFilesMergesTheFirstHundredAndTwentyEight)
    {
        VqTest::RecordingTrace trace;
        for (int index = 0; index < 130; ++index)
        {
            // Each file sets a key of its own, so the number of values in the registry equals the
            // number of files merged.
            AddFile("f" + std::to_string(index) + ".setreg", "{\"f" + std::to_string(index) + "\": 1}");
        }
        const auto result = m_registry.MergeSettingsFolder(m_folder, {});
        EXPECT_EQ(result.GetResultCode(), Code::Failure);
        EXPECT_NE(result.GetMessages().find("The limit is 128"), VQStd::string::npos);
        std::size_t merged = 0;
        m_registry.Visit([&merged](const Registry::VisitArgs&, Registry::VisitAction action)
        {
            // Counts values only; the actions that open and close the root object would otherwise
            // add to the total.
            merged += action == Registry::VisitAction::Value ? 1 : 0;
            return Registry::VisitResponse::Continue;
        }, "");
        EXPECT_EQ(merged, 128u);
        EXPECT_EQ(trace.Errors(), (std::vector<std::string>{"Settings Registry: Too many files in registry folder."}));
    }

    TEST(SettingsRegistrySpecializations, AppendLimitsPrioritiesAndHashes)
    {
        VqTest::RecordingTrace trace;
        Specializations tags;
        // Fifteen tags fit. The sixteenth is refused with a traced error and leaves the count as
        // it was.
        for (int index = 0; index < 15; ++index)
        {
            EXPECT_TRUE(tags.Append("Tag" + std::to_string(index)));
        }
        EXPECT_FALSE(tags.Append("extra"));
        EXPECT_EQ(tags.GetCount(), 15u);
        // Tags are stored in lower case, and an index at or past the count gives an empty text.
        EXPECT_EQ(tags.GetSpecialization(3), "tag3");
        EXPECT_EQ(tags.GetSpecialization(15), "");
        // A tag's priority is its position in the list, and the lookup ignores case.
        EXPECT_EQ(tags.GetPriority("TAG4"), 4u);
        EXPECT_EQ(tags.GetPriority("missing"), Specializations::NotFound);
        EXPECT_TRUE(tags.Contains(Specializations::Hash("tag14")));

        Specializations small;
        // A tag may be up to 64 characters long. This refusal and that of "extra" above are the
        // two errors counted below.
        EXPECT_FALSE(small.Append(std::string(65, 'x')));
        EXPECT_TRUE(small.Append(std::string(64, 'x')));
        EXPECT_EQ(trace.Errors().size(), 2u);
        // FNV-1a 64 of "a" and of the empty text.
        EXPECT_EQ(Specializations::Hash(""), 14695981039346656037ull);
        // The upper-case letter gives the hash of the lower-case one, so case is folded before
        // hashing.
        EXPECT_EQ(Specializations::Hash("A"), 0xaf63dc4c8601ec8cull);
    }
} // namespace
