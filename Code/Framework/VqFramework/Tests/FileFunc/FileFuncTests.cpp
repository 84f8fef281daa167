/*
 * Checks the file helpers, the gem list and the project check against real files in temporary
 * folders and settings built in memory. Two folder listings are compared with care, because they
 * treat filters, subfolders and links differently. The cfg look-up is tried on short texts, on
 * very long runs of characters and through files. Walks that might never end run under a time
 * limit, and the look-up that might exhaust the stack runs in a child process.
 */
#include <VqFramework/FileFunc/FileFunc.h>
#include <VqFramework/Gem/GemInfo.h>
#include <VqFramework/IO/LocalFileIO.h>
#include <VqFramework/ProjectManager/ProjectManager.h>

#include <Common/RecordingTrace.h>
#include <Common/SmallStack.h>
#include <Settings/SettingsTempFolder.h>
#include <Tests/Support/Deadline.h>
#include <Tests/Support/ReadBesideFifo.h>

#include <VqCore/Settings/SettingsRegistryImpl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <unistd.h>

namespace
{
    namespace FileFunc = VqFramework::FileFunc;

    // Cuts the root and its separator off each path and sorts the rest, since a listing promises
    // no order. Capitals sort first, so "B.TXT" comes before "a.txt". Duplicates are kept, which
    // shows a file listed twice. Each path must lie below the root: the root itself would make
    // substr throw.
    std::vector<std::string> Sorted(const VQStd::list<VQStd::string>& paths, const std::string& root)
    {
        std::vector<std::string> relative;
        for (const VQStd::string& path : paths)
        {
            relative.push_back(std::string(path.c_str()).substr(root.size() + 1));
        }
        std::sort(relative.begin(), relative.end());
        return relative;
    }

    class FileFuncFiles : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // The tree holds an extension in capitals and a folder whose own name matches "*.txt";
            // together they tell apart how the two listings treat case and folder names.
            m_temp.Write("a.txt", "");
            m_temp.Write("B.TXT", "");
            m_temp.Write("c.log", "");
            m_temp.Write("sub/d.txt", "");
            m_temp.Write("dir.txt/e.txt", "");
        }
        VqTest::SettingsTempFolder m_temp;
    };

    TEST_F(FileFuncFiles, FindFilesInPathEntersOnlyMatchingFolders)
    {
        // An empty filter lets everything through, files and folders alike.
        EXPECT_EQ(Sorted(FileFunc::FindFilesInPath(m_temp.Path().c_str(), "", true), m_temp.Path()),
            (std::vector<std::string>{ "B.TXT", "a.txt", "c.log", "dir.txt/e.txt", "sub/d.txt" }));
        // "sub" does not match the filter, so it is not entered and sub/d.txt is missing;
        // "dir.txt" matches and is. B.TXT shows that case does not count.
        EXPECT_EQ(Sorted(FileFunc::FindFilesInPath(m_temp.Path().c_str(), "*.txt", true), m_temp.Path()),
            (std::vector<std::string>{ "B.TXT", "a.txt", "dir.txt/e.txt" }));
        // The folder dir.txt matches by name but is left out, because this function lists files
        // only.
        EXPECT_EQ(Sorted(FileFunc::FindFilesInPath(m_temp.Path().c_str(), "*.txt", false), m_temp.Path()),
            (std::vector<std::string>{ "B.TXT", "a.txt" }));
    }

    // A link to a folder was listed as a file; followed, the links back up the tree must not walk it round for good.
    TEST_F(FileFuncFiles, FindFilesInPathSearchesLinkedFoldersOnce)
    {
        // Lies outside the searched tree, so f.txt can be found only by following the link.
        VqTest::SettingsTempFolder elsewhere;
        elsewhere.Write("f.txt", "");
        std::filesystem::create_directory_symlink(elsewhere.Path(), m_temp.Path("sub/linked"));
        // This link leads back to the start and the next one to the folder it lies in. Both lead
        // to folders already searched, so neither may add a path.
        std::filesystem::create_directory_symlink(m_temp.Path(), m_temp.Path("sub/up"));
        std::filesystem::create_directory_symlink(m_temp.Path("sub"), m_temp.Path("sub/here"));

        const VqTest::Deadline deadline("the walk of linked folders");
        VqTest::RecordingTrace trace;
        EXPECT_EQ(Sorted(FileFunc::FindFilesInPath(m_temp.Path().c_str(), "", true), m_temp.Path()),
            (std::vector<std::string>{ "B.TXT", "a.txt", "c.log", "dir.txt/e.txt", "sub/d.txt", "sub/linked/f.txt" }));
        EXPECT_TRUE(trace.Asserts().empty()) << trace.Asserts().size() << " paths grew past what a listing takes";
    }

    TEST_F(FileFuncFiles, FindFileListWalksThroughTheFileIO)
    {
        VqTest::RecordingTrace trace;
        // No file IO is installed yet, so the search fails and says so instead of returning an
        // empty list.
        EXPECT_FALSE(FileFunc::FindFileList(m_temp.Path().c_str(), "*", true));
        EXPECT_EQ(trace.Errors(), (std::vector<std::string>{ "FindFilesList: Couldn't get fileIO Instance" }));

        VQ::IO::LocalFileIO fileIO;
        VQ::IO::FileIOBase::SetInstance(&fileIO);
        // Here the filter picks names but does not keep the walk out of "sub", so sub/d.txt is
        // listed, unlike with FindFilesInPath.
        auto recursive = FileFunc::FindFileList(m_temp.Path().c_str(), "*.txt", true);
        ASSERT_TRUE(recursive);
        EXPECT_EQ(Sorted(recursive.GetValue(), m_temp.Path()), (std::vector<std::string>{ "B.TXT", "a.txt", "dir.txt/e.txt", "sub/d.txt" }));
        // Without recursion the folder dir.txt is itself in the list: names are matched whether
        // they belong to a file or a folder.
        auto flat = FileFunc::FindFileList(m_temp.Path().c_str(), "*.txt", false);
        ASSERT_TRUE(flat);
        EXPECT_EQ(Sorted(flat.GetValue(), m_temp.Path()), (std::vector<std::string>{ "B.TXT", "a.txt", "dir.txt" }));
        // An empty filter matches nothing here, the opposite of FindFilesInPath.
        auto emptyFilter = FileFunc::FindFileList(m_temp.Path().c_str(), "", false);
        ASSERT_TRUE(emptyFilter);
        EXPECT_TRUE(emptyFilter.GetValue().empty());
        // A folder that does not exist gives a successful, empty result, not an error.
        auto missing = FileFunc::FindFileList(m_temp.Path("missing").c_str(), "*", true);
        ASSERT_TRUE(missing);
        EXPECT_TRUE(missing.GetValue().empty());
        // The installed instance is a local object, so the global pointer has to be cleared before
        // it goes.
        VQ::IO::FileIOBase::SetInstance(nullptr);
    }

    //! Lists every folder but those named `m_refused`, as a folder the process may not read.
    class RefusingFileIO : public VQ::IO::LocalFileIO
    {
    public:
        VQ::IO::Result FindFiles(const char* filePath, const char* filter, FindFilesCallbackType callback) override
        {
            const std::string path(filePath);
            // Compares the end of the path. The length is checked first because the subtraction
            // would otherwise wrap round for a path shorter than the refused name. An empty name
            // would match every path, so it has to be set before a search.
            if (path.size() >= m_refused.size() && path.compare(path.size() - m_refused.size(), m_refused.size(), m_refused) == 0)
            {
                return VQ::IO::ResultCode::Error;
            }
            return LocalFileIO::FindFiles(filePath, filter, callback);
        }
        std::string m_refused;
    };

    // One folder that can't be listed fails the whole search, while a folder that does not exist
    // does not.
    TEST_F(FileFuncFiles, FindFileListFailsForAFolderItCannotList)
    {
        VqTest::RecordingTrace trace;
        RefusingFileIO fileIO;
        VQ::IO::FileIOBase::SetInstance(&fileIO);
        // "/sub" does not match the filter and "/dir.txt" does; the walk enters both, so refusing
        // either has to count.
        for (const char* refused : { "/sub", "/dir.txt" })
        {
            fileIO.m_refused = refused;
            const auto found = FileFunc::FindFileList(m_temp.Path().c_str(), "*.txt", true);
            EXPECT_FALSE(found) << refused << ": a list without that folder's files is not the folder's list";
        }
        // The full path of the temporary folder refuses only the start of the search, as the
        // folders below it end differently.
        fileIO.m_refused = m_temp.Path();
        EXPECT_FALSE(FileFunc::FindFileList(m_temp.Path().c_str(), "*.txt", true)) << "nor is one without the folder's own";
        VQ::IO::FileIOBase::SetInstance(nullptr);
    }

    // A link to a folder above it leads the breadth-first walk back into folders it has listed: it went round
    // for good (two such links double the queue at every level). Each folder is listed once.
    TEST_F(FileFuncFiles, FindFileListListsAFolderReachedThroughALinkOnce)
    {
        // The first link leads up to the start of the search, the second to the folder that holds
        // it.
        std::filesystem::create_directory_symlink(m_temp.Path(), m_temp.Path("sub/up"));
        std::filesystem::create_directory_symlink(m_temp.Path("sub"), m_temp.Path("sub/here"));
        const std::vector<std::string> expected{ "B.TXT", "a.txt", "dir.txt/e.txt", "sub/d.txt" };
        const auto walk = [&]
        {
            // Ends the child with SIGALRM after 20 seconds, so a walk without end fails the test
            // and does not hang the run.
            alarm(20);
            VqTest::RecordingTrace trace;
            VQ::IO::LocalFileIO fileIO;
            VQ::IO::FileIOBase::SetInstance(&fileIO);
            const auto found = FileFunc::FindFileList(m_temp.Path().c_str(), "*.txt", true);
            VQ::IO::FileIOBase::SetInstance(nullptr);
            // The child can hand back only its exit code, so the comparison is made here: 0 for
            // the expected list, 1 for a failure or any other list. A file listed twice also gives
            // 1.
            std::_Exit(found && Sorted(found.GetValue(), m_temp.Path()) == expected ? 0 : 1);
        };
        // The lambda never returns, so it has to run in the child process that EXPECT_EXIT starts.
        EXPECT_EXIT(walk(), testing::ExitedWithCode(0), "");
    }

    TEST(FileFunc, ReadTextFileByLineKeepsLineEndsAndStopsWhenAsked)
    {
        VqTest::SettingsTempFolder temp;
        // The last line has no line end, which shows that the reader passes it on without adding
        // one.
        temp.Write("lines.txt", "one\ntwo\nthree");
        std::vector<std::string> lines;
        EXPECT_TRUE(FileFunc::ReadTextFileByLine(temp.Path("lines.txt").c_str(),
            [&lines](const char* line)
            {
                lines.emplace_back(line);
                return true;
            }));
        EXPECT_EQ(lines, (std::vector<std::string>{ "one\n", "two\n", "three" }));
        lines.clear();
        // Returning false after the first line stops the reading, so "two" and "three" never
        // arrive.
        FileFunc::ReadTextFileByLine(temp.Path("lines.txt").c_str(),
            [&lines](const char* line)
            {
                lines.emplace_back(line);
                return false;
            });
        EXPECT_EQ(lines.size(), 1u);
        // The error names the path, so the caller can report it without adding anything.
        auto missing = FileFunc::ReadTextFileByLine(temp.Path("none.txt").c_str(), [](const char*) { return true; });
        ASSERT_FALSE(missing);
        EXPECT_EQ(std::string(missing.GetError().c_str()), "Error opening file '" + temp.Path("none.txt") + "' for reading");
    }

    // A path that names no regular file: a FIFO once held the read until a writer came, and a folder read as an
    // empty file. Each is refused, naming the file.
    TEST(FileFunc, ReadersRefuseWhatIsNoRegularFileWithoutWaiting)
    {
        struct Case
        {
            const char* what;
            std::function<std::string(const std::string&)> read; // the error, or "read"
        };
        const Case cases[] = {
            { "lines read",
                [](const std::string& path)
                {
                    // The word "read" stands for success. It holds none of the expected error
                    // text, so a reader that accepts the path fails the checks below.
                    auto read = FileFunc::ReadTextFileByLine(path.c_str(), [](const char*) { return true; });
                    return read ? std::string("read") : std::string(read.GetError().c_str());
                } },
            { "a cfg file read",
                [](const std::string& path)
                {
                    auto read = FileFunc::GetCfgFileContents(path.c_str());
                    return read ? std::string("read") : std::string(read.GetError().c_str());
                } },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.what);
            // A new folder for each reader, so both can use the same two names.
            VqTest::SettingsTempFolder temp;
            const std::string fifo = temp.Path("pipe.cfg");
            const std::string fifoError = VqTest::ReadBesideFifo(fifo, [&] { return c.read(fifo); });
            EXPECT_NE(fifoError.find("'" + fifo + "' is not a regular file"), std::string::npos) << fifoError;

            const std::string folder = temp.Path("folder.cfg");
            std::filesystem::create_directory(folder);
            // On Linux a folder can be opened for reading and only the read itself fails, so a
            // successful open does not prove a regular file.
            const std::string folderError = c.read(folder);
            EXPECT_NE(folderError.find("'" + folder + "' is not a regular file"), std::string::npos) << folderError;
        }
    }

    TEST(FileFunc, ValuesForKeysInCfgText)
    {
        struct Case
        {
            const char* m_text;
            const char* m_key;
            const char* m_value; //!< null: not found
        };
        // A key counts at the very start of the text, or after a line break and white space;
        // blanks before it are thus refused on the first line and allowed on later ones. The '='
        // has to stand on the key's own line, and the first match wins: key=2 before key=3 gives
        // 2. The last key is a malformed expression and ends as not found.
        const Case cases[] = {
            { "a=1", "a", "1" },
            { "x = 2\n  key =\tvalue here\r\nz=3", "key", "value here" }, // a CRLF line end stays out of the value
            { "  key = first-line", "key", nullptr },
            { "other key = 1", "key", nullptr },
            { "k=", "k", "" },
            { "\n\n \t\nkey\t= v", "key", "v" }, // blank lines before the key line
            { "key\n=1\n\n key2=2", "key", nullptr },
            { "x=1\nkey=2\nkey=3", "key", "2" },
            { "x=1\nkzy = 4", "k.y", "4" }, // the key is an expression
            { "x=1\nkey = \tv", "(k)ey", " \t" }, // a group in the key takes the value's number
            { "x=1\nkey=5", "k(", nullptr },
        };
        for (const Case& c : cases)
        {
            auto value = FileFunc::GetValueForKeyInCfgFileContents(c.m_text, c.m_key);
            // A null value expects the error, while an empty string expects a key that is found
            // with nothing after its '='.
            if (c.m_value)
            {
                ASSERT_TRUE(value) << c.m_text;
                EXPECT_EQ(std::string(value.GetValue().c_str()), c.m_value) << c.m_text;
            }
            else
            {
                ASSERT_FALSE(value) << c.m_text;
                EXPECT_EQ(std::string(value.GetError().c_str()), std::string("Could not find key ") + c.m_key);
            }
        }
    }

    TEST(FileFunc, ValuesForKeysInCfgTextWithLongLines)
    {
        // Long enough that a matcher calling itself once per character would run out of a small
        // stack.
        constexpr std::size_t Long = 200000;
        const std::string longValue(Long, 'v');
        struct Case
        {
            std::string m_text;
            const char* m_key;
            std::string m_value;
        };
        // The long run is placed in turn in the value, in the blanks or empty lines before the
        // key, and between the key and '='. Escaped parentheses are plain characters and give "v";
        // the bare "(k)ey" forms a group and gives the blanks after '=' instead of the value.
        const Case cases[] = {
            { "x=1\nkey=" + longValue + "\nz=2", "key", longValue },
            { "x=1\n" + std::string(Long, ' ') + "key=1", "key", "1" },
            { "x=1\n" + std::string(Long, '\n') + "key=2", "key", "2" },
            { "key" + std::string(Long, '\t') + "=3", "key", "3" },
            { "x=1\nk_y=" + longValue, "k.y", longValue },
            // A key that is an expression crosses the same runs of white space and blanks.
            { "x=1\n" + std::string(Long, ' ') + "k_y=4", "k.y", "4" },
            { "x=1\n" + std::string(Long, '\n') + "(k)ey = \tv", "\\(k\\)ey", "v" },
            { "k_y" + std::string(Long, '\t') + "=5", "k.y", "5" },
            { "x=1\nkey" + std::string(Long, ' ') + "= \t6", "(k)ey", " \t" },
        };
        // Used for both runs below. A key that isn't found is recorded as text, so the list keeps
        // one entry per case and the mismatch shows up in the comparison.
        const auto lookUp = [&](std::vector<std::string>& values)
        {
            for (const Case& c : cases)
            {
                auto value = FileFunc::GetValueForKeyInCfgFileContents(c.m_text.c_str(), c.m_key);
                values.push_back(value ? std::string(value.GetValue().c_str()) : "not found: " + std::string(value.GetError().c_str()));
            }
        };
        // Filled in the child process only and still empty here afterwards, which is why the
        // look-up is run a second time for its values.
        std::vector<std::string> onSmallStack;
        ASSERT_EXIT(VqTest::ExitAfterRunningOnSmallStack([&] { lookUp(onSmallStack); }), ::testing::ExitedWithCode(0), "")
            << "the look-up recursed per character of a line";
        std::vector<std::string> values;
        lookUp(values);
        // Asserted before the loop, which uses one index for both lists.
        ASSERT_EQ(values.size(), std::size(cases));
        for (std::size_t i = 0; i < values.size(); ++i)
        {
            // Sizes are compared first, and the texts inside EXPECT_TRUE, so a mismatch does not
            // print 200000 characters.
            EXPECT_EQ(values[i].size(), cases[i].m_value.size()) << i;
            EXPECT_TRUE(values[i] == cases[i].m_value) << i;
        }
    }

    TEST(FileFunc, ValuesForKeysInCfgFiles)
    {
        VqTest::SettingsTempFolder temp;
        temp.Write("game.cfg", "sys_game_folder=MyProject\n");
        // The line end after the value is not part of the result.
        auto value = FileFunc::GetValueForKeyInCfgFile(temp.Path("game.cfg").c_str(), "sys_game_folder");
        ASSERT_TRUE(value);
        EXPECT_EQ(std::string(value.GetValue().c_str()), "MyProject");
        auto absent = FileFunc::GetValueForKeyInCfgFile(temp.Path("game.cfg").c_str(), "nothing");
        ASSERT_FALSE(absent);
        // The same message as for a look-up in plain text, with the file name added.
        EXPECT_EQ(std::string(absent.GetError().c_str()), "Could not find key nothing in file " + temp.Path("game.cfg"));
        auto missing = FileFunc::GetValueForKeyInCfgFile(temp.Path("none.cfg").c_str(), "k");
        ASSERT_FALSE(missing);
        // A missing file has an error of its own, so it can be told from a missing key.
        EXPECT_EQ(std::string(missing.GetError().c_str()), "Cfg file '" + temp.Path("none.cfg") + "' does not exist.");
    }

    TEST(GemInfo, CollectsTargetsAndPathsAndExtendsExistingEntries)
    {
        VQ::SettingsRegistryImpl registry;
        // The gem's targets and its source path lie in two separate branches of the settings, tied
        // together only by the gem's name.
        ASSERT_TRUE(registry.MergeSettings(R"({ "ZENO": { "Gems": { "Mujoco": { "Targets": { "Mujoco.Static": {}, "Mujoco.Editor": {} } } },
            "Runtime": { "Manifest": { "Gems": { "Mujoco": { "Path": "/gems/Mujoco" } } } } } })",
            VQ::SettingsRegistryInterface::Format::JsonMergePatch));
        VQStd::vector<VqFramework::GemInfo> gems;
        EXPECT_TRUE(VqFramework::GetGemsInfo(gems, registry));
        ASSERT_EQ(gems.size(), 1u);
        EXPECT_EQ(std::string(gems[0].m_gemName.c_str()), "Mujoco");
        ASSERT_EQ(gems[0].m_gemTargetNames.size(), 2u);
        // Targets keep the order of the settings text; sorted by name, the Editor target would
        // come first.
        EXPECT_EQ(std::string(gems[0].m_gemTargetNames[0].c_str()), "Mujoco.Static");
        ASSERT_EQ(gems[0].m_absoluteSourcePaths.size(), 1u);
        EXPECT_EQ(std::string(gems[0].m_absoluteSourcePaths[0].c_str()), "/gems/Mujoco");

        // A second call finds the gem by name and adds to its entry without dropping duplicates: 2
        // + 2 = 4 targets and 1 + 1 = 2 paths, still in one entry.
        VqFramework::GetGemsInfo(gems, registry);
        ASSERT_EQ(gems.size(), 1u);
        EXPECT_EQ(gems[0].m_gemTargetNames.size(), 4u);
        EXPECT_EQ(gems[0].m_absoluteSourcePaths.size(), 2u);
    }

    TEST(GemInfo, GemNamesHoldingPointerCharactersFindTheirOwnSourceFolder)
    {
        struct Case
        {
            const char* m_name; // as the settings hold it, escaped for a JSON pointer
            const char* m_gemName;
        };
        // In a JSON pointer "~1" stands for '/' and "~0" for '~'. "Two~01" shows that the order of
        // decoding matters: it has to give "Two~1", but replacing "~0" first would make a new "~1"
        // and end as "Two/".
        const Case cases[] = { { "Robots~1Arms", "Robots/Arms" }, { "Tilde~0Gem", "Tilde~Gem" }, { "Two~01", "Two~1" } };
        for (const Case& c : cases)
        {
            VQ::SettingsRegistryImpl registry;
            // Both branches are addressed with the escaped name, as a pointer needs it; the result
            // is compared with the decoded one.
            const std::string gem = std::string("/ZENO/Gems/") + c.m_name;
            const std::string manifest = std::string("/ZENO/Runtime/Manifest/Gems/") + c.m_name;
            ASSERT_TRUE(registry.Set((gem + "/Targets/Arm.Static").c_str(), VQ::s64(1)));
            ASSERT_TRUE(registry.Set((manifest + "/Path").c_str(), VQStd::string_view("/gems/own")));
            // What the raw name would name as a pointer: another folder that must not be taken for this gem's.
            ASSERT_TRUE(registry.Set("/ZENO/Runtime/Manifest/Gems/Robots/Arms/Path", VQStd::string_view("/gems/other")));
            // Read as a pointer, the plain name "Two~1" means "Two/", and this is the path that
            // would then be found by mistake.
            ASSERT_TRUE(registry.Set("/ZENO/Runtime/Manifest/Gems/Two~1/Path", VQStd::string_view("/gems/other")));
            VQStd::vector<VqFramework::GemInfo> gems;
            EXPECT_TRUE(VqFramework::GetGemsInfo(gems, registry));
            ASSERT_EQ(gems.size(), 1u) << c.m_name;
            EXPECT_EQ(std::string(gems[0].m_gemName.c_str()), c.m_gemName);
            ASSERT_EQ(gems[0].m_gemTargetNames.size(), 1u) << c.m_name;
            ASSERT_EQ(gems[0].m_absoluteSourcePaths.size(), 1u) << c.m_name;
            EXPECT_EQ(std::string(gems[0].m_absoluteSourcePaths[0].c_str()), "/gems/own") << c.m_name;
        }
    }

    TEST(ProjectManager, AProjectFolderWithItsProjectFileIsFound)
    {
        VqTest::SettingsTempFolder temp;
        temp.Write("project.json", R"({ "project_name": "Robots" })");
        // Kept in a named, non-const string because argv takes char pointers, and data() stays
        // valid only as long as the string lives unchanged.
        std::string argument = "--project-path=" + temp.Path();
        char program[] = "tool";
        char* argv[] = { program, argument.data() };
        // The count of 2 covers the program name and the one option.
        EXPECT_EQ(VqFramework::ProjectManager::CheckProjectPathProvided(2, argv), VqFramework::ProjectManager::ProjectPathCheckResult::ProjectPathFound);
    }

    TEST(ProjectManager, AFolderWithoutProjectFileTriesToLaunchTheProjectManager)
    {
        VqTest::SettingsTempFolder temp;
        VqTest::RecordingTrace trace;
        // The folder exists but is empty, so the check fails on the project file and not on the
        // path.
        std::string argument = "--project-path=" + temp.Path();
        char program[] = "tool";
        char* argv[] = { program, argument.data() };
        // No project-manager program lies beside the test program, so its launch fails.
        EXPECT_EQ(VqFramework::ProjectManager::CheckProjectPathProvided(2, argv),
            VqFramework::ProjectManager::ProjectPathCheckResult::ProjectManagerLaunchFailed);
        const std::vector<std::string> errors = trace.Errors();
        // Asserted first, since both entries are read by index.
        ASSERT_EQ(errors.size(), 2u);
        // Only the start is compared, because the rest of the message depends on where the test
        // program lies.
        EXPECT_TRUE(errors[0].starts_with("ProjectManager: The Project Manager was not found at '"));
        EXPECT_EQ(errors[1], "ProjectManager: Project Manager failed to launch and no project selected!");
        ASSERT_FALSE(trace.Printfs().empty());
        // The message names the full file that was looked for, the given folder with
        // "/project.json" added, not just the folder.
        EXPECT_NE(trace.Printfs()[0].find("No project was found at '" + temp.Path() + "/project.json'."), std::string::npos);
    }
} // namespace
