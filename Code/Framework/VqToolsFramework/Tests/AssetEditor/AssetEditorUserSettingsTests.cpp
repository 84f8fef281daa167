/*
 * Checks how the asset editor's user settings remember opened files. A call to AddRecentPath feeds
 * two records: a list of files, newest first, and one folder for the asset type passed with the
 * path. The tests add paths in a chosen order, then read the list through the Files helper and the
 * folder through GetRecentPathForAssetType. The last two tests also swap the process-wide file IO
 * instance, because a relative path is resolved through its project root alias, and they put the
 * earlier instance back when done.
 */
#include <VqToolsFramework/AssetEditor/AssetEditorUserSettings.h>

#include <VqCore/IO/FileIO.h>
#include <VqCore/Math/Uuid.h>
#include <VqFramework/IO/LocalFileIO.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
    using VqToolsFramework::AssetEditor::AssetEditorWidgetUserSettings;

    // Copies the list into standard strings, in the same order, so that whole lists can be
    // compared with std::vector literals and a mismatch prints as readable text.
    std::vector<std::string> Files(const AssetEditorWidgetUserSettings& settings)
    {
        std::vector<std::string> files;
        for (const VQStd::string& file : settings.m_recentFiles)
        {
            files.emplace_back(file.c_str());
        }
        return files;
    }

    TEST(AssetEditorUserSettingsTest, RecentFilesAreNewestFirstUniqueIgnoringCaseAndAtMostTen)
    {
        const VQ::Uuid type = VQ::Uuid::CreateName("note");
        AssetEditorWidgetUserSettings settings;
        // Adds f0 up to f9. Each new path goes to the front, so f9 ends up first and f0 last, and
        // the list is exactly full.
        for (int i = 0; i < 10; ++i)
        {
            settings.AddRecentPath(type, ("/p/f" + std::to_string(i) + ".note").c_str());
        }
        ASSERT_EQ(settings.m_recentFiles.size(), 10u);
        EXPECT_EQ(Files(settings).front(), "/p/f9.note");
        EXPECT_EQ(Files(settings).back(), "/p/f0.note");

        // Already listed (in another spelling): the list keeps its order.
        settings.AddRecentPath(type, "/P/F3.NOTE");
        EXPECT_EQ(Files(settings).front(), "/p/f9.note");
        EXPECT_EQ(settings.m_recentFiles.size(), 10u);

        // A new path on a full list pushes out the oldest: f0 drops off the end, f1 becomes the
        // last entry and the size stays at ten.
        settings.AddRecentPath(type, "/q/eleventh.note");
        ASSERT_EQ(settings.m_recentFiles.size(), 10u);
        EXPECT_EQ(Files(settings).front(), "/q/eleventh.note");
        EXPECT_EQ(Files(settings).back(), "/p/f1.note");
        EXPECT_EQ(std::string(settings.GetRecentPathForAssetType(type).c_str()), "/q");
        // Folders are kept per type, so a type that never had a path gives an empty result and not
        // the folder of another type.
        EXPECT_TRUE(settings.GetRecentPathForAssetType(VQ::Uuid::CreateName("other")).empty());

        settings.Clear();
        EXPECT_TRUE(settings.m_recentFiles.empty());
        EXPECT_TRUE(settings.GetRecentPathForAssetType(type).empty());
    }

    TEST(AssetEditorUserSettingsTest, TheRememberedFolderKeepsItsSpellingWhenOnlyTheCaseDiffers)
    {
        const VQ::Uuid type = VQ::Uuid::CreateName("note");
        AssetEditorWidgetUserSettings settings;
        settings.AddRecentPath(type, "/Assets/Notes/a.note");
        // This folder equals the remembered one apart from case, so the first spelling stays. The
        // third path lies in a really different folder and does replace it.
        settings.AddRecentPath(type, "/assets/notes/b.note");
        EXPECT_EQ(std::string(settings.GetRecentPathForAssetType(type).c_str()), "/Assets/Notes");
        settings.AddRecentPath(type, "/elsewhere/c.note");
        EXPECT_EQ(std::string(settings.GetRecentPathForAssetType(type).c_str()), "/elsewhere");
    }

    // An asset opened by reference that has no source file hands over an empty path: it names no file to list, and
    // must not take the place of the folder remembered for its type.
    TEST(AssetEditorUserSettingsTest, AnEmptyPathRecordsNothing)
    {
        const VQ::Uuid type = VQ::Uuid::CreateName("note");
        AssetEditorWidgetUserSettings settings;
        settings.AddRecentPath(type, "/Assets/Notes/a.note");
        settings.AddRecentPath(type, "");
        // The list still holds one entry, so the empty path neither added a blank line nor moved
        // the existing file.
        EXPECT_EQ(Files(settings), std::vector<std::string>{ "/Assets/Notes/a.note" });
        EXPECT_EQ(std::string(settings.GetRecentPathForAssetType(type).c_str()), "/Assets/Notes");
    }

    TEST(AssetEditorUserSettingsTest, ARelativePathIsListedUnderTheProjectRoot)
    {
        const VQ::Uuid type = VQ::Uuid::CreateName("note");
        // The instance is global to the process, so the one in place is kept here and restored
        // below. Each change goes through null first, so that one live instance never directly
        // replaces another.
        VQ::IO::FileIOBase* const previous = VQ::IO::FileIOBase::GetInstance();
        VQ::IO::LocalFileIO fileIO;
        fileIO.SetAlias("@projectroot@", "/work/Game");
        VQ::IO::FileIOBase::SetInstance(nullptr);
        VQ::IO::FileIOBase::SetInstance(&fileIO);
        AssetEditorWidgetUserSettings settings;
        settings.AddRecentPath(type, "Notes/a.note");
        // The restore comes before the checks: a failing ASSERT returns from the test at once, and
        // the global pointer would then still point at the local fileIO after its destruction.
        VQ::IO::FileIOBase::SetInstance(nullptr);
        VQ::IO::FileIOBase::SetInstance(previous);
        ASSERT_EQ(settings.m_recentFiles.size(), 1u);
        EXPECT_EQ(Files(settings).front(), "/work/Game/Notes/a.note");
        // The two records differ on purpose: the list holds the path resolved under the project
        // root, while the folder is taken from the path as it was given, so it stays relative.
        EXPECT_EQ(std::string(settings.GetRecentPathForAssetType(type).c_str()), "Notes");
    }

    TEST(AssetEditorUserSettingsTest, ARelativePathWithoutAProjectRootIsNotListedAsAFileUnderTheDiskRoot)
    {
        // Where the project root does not resolve there is no folder to put the relative path under: it is listed
        // as given, never as a file of that name at the top of the disk or below the unresolved alias.
        const VQ::Uuid type = VQ::Uuid::CreateName("note");
        VQ::IO::FileIOBase* const previous = VQ::IO::FileIOBase::GetInstance();
        VQ::IO::LocalFileIO fileIO;
        // Two ways for the root to be unknown: no file IO instance at all, and an instance on
        // which the alias was never set. Both must give the same result.
        const struct
        {
            const char* m_name;
            VQ::IO::FileIOBase* m_io;
        } rows[] = { { "no file IO", nullptr }, { "a file IO without the alias", &fileIO } };
        for (const auto& row : rows)
        {
            SCOPED_TRACE(row.m_name);
            VQ::IO::FileIOBase::SetInstance(nullptr);
            VQ::IO::FileIOBase::SetInstance(row.m_io);
            // Fresh settings for each row, so an entry left by the first row can't satisfy the
            // checks of the second.
            AssetEditorWidgetUserSettings settings;
            settings.AddRecentPath(type, "Notes/a.note");
            VQ::IO::FileIOBase::SetInstance(nullptr);
            EXPECT_EQ(Files(settings), std::vector<std::string>{ "Notes/a.note" });
            EXPECT_EQ(std::string(settings.GetRecentPathForAssetType(type).c_str()), "Notes");
        }
        VQ::IO::FileIOBase::SetInstance(previous);
    }
} // namespace
