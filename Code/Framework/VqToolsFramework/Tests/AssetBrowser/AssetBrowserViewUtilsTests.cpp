// Before any Qt header: the registry names a member after a word Qt defines.
#include <Support/ScopedSettingsRegistry.h>
#include "../Asset/FakeSocketConnection.h"
#include "AssetProcessorReadiness.h"
#include "EntryTreeTestWorld.h"
#include "FakeChangeProcessor.h"
#include "PickerTestWorld.h"

#include <VqToolsFramework/AssetBrowser/AssetBrowserFileActionBus.h>
#include <VqToolsFramework/AssetBrowser/Views/AssetBrowserViewUtils.h>

#include <Common/TempFolder.h>

#include <VqCore/UserSettings/UserSettingsProvider.h>
#include <Editor/AnswerModal.h>
#include <Editor/EditorTestHost.h>
#include <Support/MessageContext.h>

#include <VqFramework/Asset/AssetSystemBus.h>
#include <VqFramework/Asset/DazazIredizireMessages.h>
#include <VqCore/Utils/EnginePaths.h>

#include <QAbstractButton>
#include <QMessageBox>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>

namespace
{
    using namespace VqToolsFramework::AssetBrowser;
    using Request = VqFramework::AssetSystem::AssetChangeReportRequest;
    using Response = VqFramework::AssetSystem::AssetChangeReportResponse;
    namespace AS = VqFramework::AssetSystem;

    class PathChanges : public AssetBrowserFileActionNotificationBus::Handler
    {
    public:
        // Connected from construction to destruction, so renames and moves a test triggers while
        // the fixture lives are noted here in the order they are announced.
        PathChanges() { BusConnect(); }
        ~PathChanges() override { BusDisconnect(); }
        void OnSourceFilePathNameChanged(VQStd::string_view from, VQStd::string_view to) override
        {
            // The views are copied into an owned string, since the log is read long after the
            // notification has returned.
            m_log.push_back("file " + std::string(from) + " -> " + std::string(to));
        }
        void OnSourceFolderPathNameChanged(VQStd::string_view from, VQStd::string_view to) override
        {
            m_log.push_back("folder " + std::string(from) + " -> " + std::string(to));
        }
        std::vector<std::string> m_log;
    };

    //! Clicks the button with the text in the next modal box, after noting its text.
    void Click(const QString& buttonText, QString* boxText = nullptr)
    {
        VqTest::ClickInNextMessageBox(buttonText, boxText);
    }

    // Puts a fake asset processor and a small entry tree behind AssetBrowserViewUtils. The tree
    // holds a.png (10), the folder full (11) and full/b.png (12), but these are entries alone: a
    // test that needs something on disk has to create it under m_root itself.
    class ViewUtilsTest : public VqTest::EditorTest
    {
    protected:
        ViewUtilsTest()
        {
            // The responder works on the fixture's own containers: tests queue replies with
            // Answer() after this point and read the requests back from m_requests.
            m_connection.SetResponder(VqTest::RecordingChangeResponder(m_requests, m_answers));
            m_world.ScanFolder(1, m_root.c_str());
            m_world.File(10, 1, "a.png");
            m_world.File(11, 1, "full", true);
            m_world.File(12, 1, "full/b.png");
        }
        // The pointer belongs to the tree. Tests that remove an entry during a modal box have
        // already passed this pointer on, so the called function is left holding the address of an
        // entry that is gone.
        const AssetBrowserEntry* FileEntry(VQ::s64 id) { return m_world.Cache().m_fileIdMap[id]; }
        // Queues one reply; requests use them up in order. A full operation needs two, first for
        // the check and then for the change itself. The lines become the reply's report, and
        // whether there are any decides which box is shown.
        void Answer(bool success, std::vector<VQStd::string> lines = {}) { m_answers.push_back(Response(VQStd::vector<VQStd::string>(lines.begin(), lines.end()), success)); }

        VqFrameworkTest::MessageContext m_messages;
        VqTest::TempFolder m_folder;
        // Initialised from m_folder, so it has to stay declared after it.
        std::string m_root = m_folder.Path().string();
        VqToolsFrameworkTest::FakeSocketConnection m_connection;
        VqTest::AssetProcessorReadiness m_readiness;
        PathChanges m_changes;
        std::deque<Response> m_answers;
        std::vector<std::string> m_requests;
        VqTest::EntryTreeWorld m_world;
    };

    TEST_F(ViewUtilsTest, SeveralEntriesWithAFolderAndUnreadyProcessorsDeleteNothing)
    {
        // Two entries of which one is a folder: the whole call is refused, including the plain
        // file that could have been deleted alone.
        AssetBrowserViewUtils::DeleteEntries({ FileEntry(10), FileEntry(11) }, nullptr);
        // From here on the entry is a single file, which is otherwise accepted, so the refusal
        // comes from the readiness alone.
        m_readiness.m_ready = false;
        AssetBrowserViewUtils::DeleteEntries({ FileEntry(10) }, nullptr);
        EXPECT_FALSE(AssetBrowserViewUtils::RenameEntry({ FileEntry(10) }, nullptr));
        EXPECT_TRUE(m_requests.empty());
    }

    TEST_F(ViewUtilsTest, DeletingAFolderChecksAsksAndRemovesItsDirectory)
    {
        // The directory is empty on disk, yet the processor is still asked; renaming or moving an
        // empty folder skips that.
        std::filesystem::create_directories(m_root + "/full");
        // One reply for the check and one for the deletion. Neither has report lines, so the box
        // that opens is the general warning and not a list of references.
        Answer(true);
        Answer(true);
        QString warning;
        Click("Delete", &warning);
        AssetBrowserViewUtils::DeleteEntries({ FileEntry(11) }, nullptr);
        EXPECT_TRUE(warning.startsWith("MORVA is unable to detect")) << warning.toStdString();
        EXPECT_EQ(m_requests, (std::vector<std::string>{ "2 " + m_root + "/full/* >  folder", "3 " + m_root + "/full/* >  folder" }));
        // The fake connection merely replies, so it is DeleteEntries that removes the directory
        // once the second reply reports success.
        EXPECT_FALSE(std::filesystem::exists(m_root + "/full"));
    }

    TEST_F(ViewUtilsTest, AnEntryThatLeavesTheTreeWhileAnEarlierOneIsDeletedIsNotAskedAbout)
    {
        // Deleting a source takes its products with it: their entries go while the boxes run the event loop.
        m_world.File(16, 1, "d.png");
        // Both replies are for a.png. d.png gets none, because no request about it is expected.
        Answer(true);
        Answer(true);
        VqTest::AnswerNextModal(
            [this](QWidget* window)
            {
                // Removed while the box about a.png is still open, so DeleteEntries is in the
                // middle of its list when its second entry vanishes.
                ASSERT_TRUE(m_world.m_root->RemoveFile(16));
                VqTest::ClickInNextMessageBox("Cancel", nullptr, 50); // would answer a box about the freed entry
                // The box is confirmed only after the removal, so the deletion of a.png goes on
                // and the loop reaches the entry that has gone.
                for (QAbstractButton* button : static_cast<QMessageBox*>(window)->buttons())
                {
                    if (button->text() == "Delete")
                    {
                        button->click();
                    }
                }
            });
        // Both pointers are fetched before the call starts, and a.png comes first so that its box
        // is the one during which entry 16 leaves.
        AssetBrowserViewUtils::DeleteEntries({ FileEntry(10), FileEntry(16) }, nullptr);
        EXPECT_EQ(m_requests, (std::vector<std::string>{ "2 " + m_root + "/a.png > ", "3 " + m_root + "/a.png > " }));
    }

    TEST_F(ViewUtilsTest, AnEntryThatLeavesTheTreeWhileItsRenameIsAskedAboutIsNotOfferedForRenaming)
    {
        // The view starts editing its current row once the check passes: with the entry gone, that row is another's.
        Answer(true, { "used by x.prefab" });
        // The returned count tells afterwards whether the box really appeared, which the result of
        // RenameEntry alone cannot show.
        const VqTest::AnswerCount asked = VqTest::AnswerNextModal(
            [this](QWidget* window)
            {
                // The entry goes before the button is pressed, so the user's consent arrives for
                // something that no longer exists.
                ASSERT_TRUE(m_world.m_root->RemoveFile(10));
                for (QAbstractButton* button : static_cast<QMessageBox*>(window)->buttons())
                {
                    if (button->text() == "Rename")
                    {
                        button->click();
                    }
                }
            });
        // The same click on "Rename" gives true while the entry stays in the tree, so false here
        // stems from its absence.
        EXPECT_FALSE(AssetBrowserViewUtils::RenameEntry({ FileEntry(10) }, nullptr));
        // A rename refused without the question would give the same answer without the entry ever leaving.
        EXPECT_EQ(*asked, 1) << "the references were not asked about";
        EXPECT_EQ(m_requests.size(), 1u) << "only the check";
    }

    TEST_F(ViewUtilsTest, CancellingTheDeletionWarningDeletesNothing)
    {
        // A single reply is enough: the check passes, the warning is cancelled and the second
        // request is not sent.
        Answer(true);
        Click("Cancel");
        AssetBrowserViewUtils::DeleteEntries({ FileEntry(10) }, nullptr);
        EXPECT_EQ(m_requests.size(), 1u) << "only the check";
    }

    TEST_F(ViewUtilsTest, TheBrowserMayCloseWhileADeletionReportIsOpenAndNothingMoreIsAsked)
    {
        auto window = std::make_unique<QWidget>();
        window->show();
        // A QPointer turns null when its widget is destroyed, so it can be asked about the window
        // after the handler has deleted it.
        QPointer<QWidget> watched = window.get();
        Answer(true, { "a.png is used by lamp.prefab" });
        // The reply for b.png is there to be used if the loop wrongly went on; a second entry in
        // m_requests would then show it.
        Answer(true, { "b.png is used by lamp.prefab" });
        bool answered = false;
        // The report is the browser's child; the browser closing takes it along before it is answered.
        VqTest::AnswerNextModal(
            [&](QWidget*)
            {
                answered = true;
                // Deleting the parent deletes the report box too, while the box's own event loop
                // is still running inside DeleteEntries. The function must afterwards touch
                // neither the box nor the parent.
                window.reset();
            });
        AssetBrowserViewUtils::DeleteEntries({ FileEntry(10), FileEntry(12) }, watched.data());
        EXPECT_TRUE(answered);
        EXPECT_TRUE(watched.isNull());
        EXPECT_EQ(m_requests.size(), 1u) << "the second file is not checked under a browser that is gone";
    }

    TEST_F(ViewUtilsTest, ReportedChecksContinueOnlyThroughTheConfirmButtonAndResultsAreShown)
    {
        struct Case { bool isMove; QString failedText; QMessageBox::Icon failedIcon; };
        // The two operations differ in more than their wording: a failed move is shown as
        // critical, a failed deletion as mere information.
        for (const Case& c : { Case{ true, "The asset could not be moved.", QMessageBox::Critical },
                               Case{ false, "Deletion has failed.", QMessageBox::Information } })
        {
            // Both cases run in one fixture, so the requests of the first must go before the
            // second is counted. The replies need no clearing, as each case uses up its two.
            m_requests.clear();
            // Success with lines means that the change is possible but has references to confirm;
            // the failure that follows belongs to the change itself.
            Answer(true, { "used by x.prefab", "and y.prefab" });
            Answer(false, { "locked" });
            QString check, details, result;
            QMessageBox::Icon icon = QMessageBox::NoIcon;
            const QString confirm = c.isMove ? "Move" : "Delete";
            VqTest::AnswerNextModal([&](QWidget* window) {
                auto* box = qobject_cast<QMessageBox*>(window);
                check = box->text();
                details = box->detailedText();
                // Has to be armed before the confirm button is clicked, because that click lets
                // the operation run on to the result box, which is modal as well.
                VqTest::AnswerNextModal([&](QWidget* second) {
                    auto* resultBox = qobject_cast<QMessageBox*>(second);
                    result = resultBox->text();
                    icon = resultBox->icon();
                    resultBox->button(QMessageBox::Ok)->click();
                });
                // The button is found by its text, since the confirming button is named after the
                // operation: "Move" or "Delete".
                for (QAbstractButton* button : box->buttons())
                {
                    if (button->text() == confirm)
                    {
                        button->click();
                    }
                }
            });
            if (c.isMove)
            {
                // MoveEntry takes plain paths, so neither an entry nor a file on disk has to exist
                // for them.
                AssetBrowserViewUtils::MoveEntry("/p/a.png", "/q/a.png", false, nullptr);
            }
            else
            {
                AssetBrowserViewUtils::DeleteEntries({ FileEntry(10) }, nullptr);
            }
            EXPECT_TRUE(check.endsWith("may be referenced in other assets.")) << check.toStdString();
            // The report lines are joined by line breaks in the box's detailed text, with none
            // after the last.
            EXPECT_EQ(details, "used by x.prefab\nand y.prefab");
            EXPECT_EQ(result, c.failedText);
            EXPECT_EQ(icon, c.failedIcon);
            EXPECT_EQ(m_requests.size(), 2u);
        }
        // The log covers both cases and holds one line: the move is announced, the deletion is
        // not.
        EXPECT_EQ(m_changes.m_log, std::vector<std::string>{ "file /p/a.png -> /q/a.png" }) << "announced even when it failed";
    }

    TEST_F(ViewUtilsTest, ARenameAskedAboutAndFailedShowsItsOwnTexts)
    {
        Answer(true, { "used by x.prefab" });
        QString check;
        VqTest::AnswerNextModal([&](QWidget* window) {
            auto* box = qobject_cast<QMessageBox*>(window);
            check = box->text();
            for (QAbstractButton* button : box->buttons())
            {
                if (button->text() == "Rename")
                {
                    button->click();
                }
            }
        });
        // True tells the view that editing may start. No new name has been given yet; that comes
        // with AfterRename.
        EXPECT_TRUE(AssetBrowserViewUtils::RenameEntry({ FileEntry(10) }, nullptr));
        EXPECT_EQ(check, "The asset you are renaming may be referenced in other assets.");

        struct Case { bool success; QString text; QMessageBox::Icon icon; };
        // For AfterRename both outcomes open a box here because the reply has a line. A success
        // without lines passes silently, as the test of the kept extension shows.
        for (const Case& c : { Case{ false, "The asset cannot be renamed.", QMessageBox::Critical },
                               Case{ true, "The asset has been renamed.", QMessageBox::Information } })
        {
            // One reply per round: AfterRename sends the change alone, as the check was already
            // made by RenameEntry.
            Answer(c.success, { "x.prefab" });
            QString result, title;
            QMessageBox::Icon icon = QMessageBox::NoIcon;
            VqTest::AnswerNextModal([&](QWidget* window) {
                auto* box = qobject_cast<QMessageBox*>(window);
                result = box->text();
                title = box->windowTitle();
                icon = box->icon();
                box->button(QMessageBox::Ok)->click();
            });
            AssetBrowserViewUtils::AfterRename("b", { FileEntry(10) }, nullptr);
            EXPECT_EQ(result, c.text);
            EXPECT_EQ(title, "After Rename Asset Information");
            EXPECT_EQ(icon, c.icon);
        }
    }

    TEST_F(ViewUtilsTest, TheEngineAndProjectFoldersAreNeitherDeletedNorMovedNorRenamed)
    {
        std::filesystem::create_directories(m_root + "/full");
        VqFrameworkTest::ScopedSettingsRegistry registry;
        // Each key is pointed at the folder in turn while the other leads elsewhere, so either one
        // is shown to protect it without the other's help.
        for (const char* key : { "/ZENO/Runtime/FilePaths/EngineRootFolder", "/ZENO/Runtime/FilePaths/SourceProjectPath" })
        {
            registry->Set(key, (m_root + "/full").c_str());
            // Without this the refusals below could have some other cause, so the test stops if
            // the folder is not recognised.
            ASSERT_TRUE(AssetBrowserViewUtils::IsEngineOrProjectFolder(m_root + "/full")) << key;
            // Replies are queued although none should be used: an operation that slipped through
            // would then succeed and be seen in m_requests or on disk.
            Answer(true);
            Answer(true);
            AssetBrowserViewUtils::DeleteEntries({ FileEntry(11) }, nullptr);
            AssetBrowserViewUtils::MoveEntries({ FileEntry(11) }, nullptr); // no destination is even asked for
            EXPECT_FALSE(AssetBrowserViewUtils::RenameEntry({ FileEntry(11) }, nullptr)) << key;
            EXPECT_TRUE(m_requests.empty()) << key;
            EXPECT_TRUE(std::filesystem::is_directory(m_root + "/full")) << key;
            // Takes the protection of this key away before the next one is tried, and leaves none
            // for the final check after the loop.
            registry->Set(key, "/elsewhere");
            // Unused replies would otherwise pile up from one key to the next.
            m_answers.clear();
        }
        EXPECT_FALSE(AssetBrowserViewUtils::IsEngineOrProjectFolder(m_root + "/full"));
    }

    TEST_F(ViewUtilsTest, ARefusedCheckWithoutReportEndsTheOperation)
    {
        // Failure without lines: there is nothing to confirm, so a plain error box with "OK"
        // appears and the operation stops after the check.
        Answer(false);
        QString text;
        Click("OK", &text);
        AssetBrowserViewUtils::MoveEntry("/p/a.png", "/q/a.png", false, nullptr);
        EXPECT_EQ(text, "The asset cannot be moved.  Check the console log for additional information.");
        EXPECT_EQ(m_requests.size(), 1u);
        // The announcement belongs to the second request. A move that fails there is still
        // announced, but one that is refused at the check is not.
        EXPECT_TRUE(m_changes.m_log.empty());
    }

    TEST_F(ViewUtilsTest, MovingAFolderSendsStarPathsAndAnnouncesThePlainOnes)
    {
        Answer(true);
        Answer(true);
        AssetBrowserViewUtils::MoveEntry(m_root + "/full/*", m_root + "/other/full/*", true, nullptr);
        EXPECT_EQ(m_requests, (std::vector<std::string>{ "0 " + m_root + "/full/* > " + m_root + "/other/full/*",
                                                          "1 " + m_root + "/full/* > " + m_root + "/other/full/*" }));
        EXPECT_EQ(m_changes.m_log, std::vector<std::string>{ "folder " + m_root + "/full -> " + m_root + "/other/full" });
    }

    TEST_F(ViewUtilsTest, RenamingKeepsTheExtensionAndAnEmptyFolderIsRenamedOnDisk)
    {
        Answer(true);
        EXPECT_TRUE(AssetBrowserViewUtils::RenameEntry({ FileEntry(10) }, nullptr));
        // The check runs before the user has typed anything, so a made-up target name in the same
        // folder stands in for the new one.
        EXPECT_EQ(m_requests.back(), "0 " + m_root + "/a.png > " + m_root + "/a.renameFileTestExtension");
        struct Case { const char* typed; std::string to; };
        // The extension is taken from the entry and not from the typed text: "b" gains .png, and
        // "b.jpg" loses .jpg and becomes b.png as well.
        for (const Case& c : { Case{ "b", m_root + "/b.png" }, Case{ "b.jpg", m_root + "/b.png" } })
        {
            Answer(true);
            AssetBrowserViewUtils::AfterRename(c.typed, { FileEntry(10) }, nullptr);
            EXPECT_EQ(m_requests.back(), "1 " + m_root + "/a.png > " + c.to) << c.typed;
        }
        const size_t before = m_requests.size();
        // "a" with the entry's extension is a.png again, so source and target are equal and the
        // request is skipped.
        AssetBrowserViewUtils::AfterRename("a", { FileEntry(10) }, nullptr);
        EXPECT_EQ(m_requests.size(), before) << "an unchanged name sends nothing";
        // A name is meant to stay within the entry's folder, so text that climbs out of it, goes
        // into a subfolder or is an absolute path is turned down before a request is made.
        for (const char* typed : { "../b", "sub/b", "/tmp/b", "..", "" })
        {
            AssetBrowserViewUtils::AfterRename(typed, { FileEntry(10) }, nullptr);
            EXPECT_EQ(m_requests.size(), before) << "a name that leaves the folder sends nothing: " << typed;
        }

        // The tree still lists b.png under this entry, but the new directory has no files.
        // Emptiness is judged by the disk, so the processor is bypassed.
        std::filesystem::create_directories(m_root + "/full");
        EXPECT_TRUE(AssetBrowserViewUtils::RenameEntry({ FileEntry(11) }, nullptr)) << "an empty folder needs no check";
        // Runs with no reply queued: the directory is renamed directly, and the unchanged request
        // count below confirms it.
        AssetBrowserViewUtils::AfterRename("renamed", { FileEntry(11) }, nullptr);
        EXPECT_TRUE(std::filesystem::is_directory(m_root + "/renamed"));
        EXPECT_EQ(m_requests.size(), before);
    }

    TEST_F(ViewUtilsTest, DuplicatesAndCopiesTakeTheNextFreeCopyName)
    {
        // Copying works on real files and not through the asset processor, so this time a.png must
        // exist.
        m_folder.Write("a.png", "png");
        // The same source is duplicated twice. The first call takes a-copy1.png, the second finds
        // that taken and counts on to a-copy2.png.
        AssetBrowserViewUtils::DuplicateEntries({ FileEntry(10) });
        AssetBrowserViewUtils::DuplicateEntries({ FileEntry(10) });
        EXPECT_TRUE(std::filesystem::exists(m_root + "/a-copy1.png"));
        EXPECT_TRUE(std::filesystem::exists(m_root + "/a-copy2.png"));
        // A copy onto its own path does not overwrite the file but looks for a free name too; 1
        // and 2 are in use, so it gets 3.
        AssetBrowserViewUtils::CopyEntry(m_root + "/a.png", m_root + "/a.png", false);
        EXPECT_TRUE(std::filesystem::exists(m_root + "/a-copy3.png"));
        AssetBrowserViewUtils::CopyEntry(m_root + "/full", m_root + "/full2", true);
        EXPECT_FALSE(std::filesystem::exists(m_root + "/full2")) << "folders are not copied";
        EXPECT_TRUE(m_requests.empty());
    }

    TEST_F(ViewUtilsTest, FoldersWithOnlyHiddenFilesAndMissingPathsAreEmpty)
    {
        // The directory holds a file, but one whose name starts with a dot does not count.
        m_folder.Write("hidden/.keep", "");
        m_folder.Write("shown/x", "");
        EXPECT_TRUE(AssetBrowserViewUtils::IsFolderEmpty(m_root + "/hidden"));
        EXPECT_TRUE(AssetBrowserViewUtils::IsFolderEmpty(m_root + "/missing"));
        EXPECT_FALSE(AssetBrowserViewUtils::IsFolderEmpty(m_root + "/shown"));
    }
} // namespace

namespace
{
    // The user picks the destination in the folder picker, as MoveEntries asks.
    class MoveEntriesTest : public ViewUtilsTest
    {
    protected:
        MoveEntriesTest()
        {
            // The picker is a real dialog, and the fixture keeps both a local and a global
            // settings provider active for as long as it may be opened.
            m_settings.Activate(VQ::UserSettings::CT_LOCAL);
            m_pickerSettings.Activate(VQ::UserSettings::CT_GLOBAL);
            m_world.File(13, 1, "other", true);
            m_world.File(14, 1, "other/c.png");
            m_world.File(15, 1, "empty", true);
            // Entries and directories are set up separately. The picker shows the entries, while
            // the moves of empty folders act on these directories.
            for (const char* folder : { "full", "other", "empty" })
            {
                std::filesystem::create_directories(m_folder.Path() / folder);
            }
            // This file makes full non-empty on disk, so moving it goes through the asset
            // processor; other and empty have no files and are moved directly.
            m_folder.Write("full/b.png", "png");
            // The model shares the fixture's root, so the rows offered by the picker are the
            // entries added above.
            m_model.SetRootEntry(VqTest::ShareRoot(m_world));
        }
        ~MoveEntriesTest() override
        {
            // Deactivated in the reverse order of activation.
            m_pickerSettings.Deactivate();
            m_settings.Deactivate();
        }

        VQ::UserSettingsProvider m_settings;
        VQ::UserSettingsProvider m_pickerSettings;
        AssetBrowserModel m_model;
        // Built on a pointer to m_model, so it is declared after the model and destroyed before
        // it.
        VqTest::PickerBrowser m_browser{ &m_model };
    };

    TEST_F(MoveEntriesTest, FilesAndFoldersGoIntoThePickedFolder)
    {
        Answer(true);
        Answer(true);
        // Armed before MoveEntries, which opens the picker and does not return until it has been
        // answered.
        VqTest::AnswerNextPicker("full", AssetBrowserEntry::AssetEntryType::Folder);
        AssetBrowserViewUtils::MoveEntries({ FileEntry(10) }, nullptr);
        // The target is the picked folder plus the entry's own name. Nothing is asked in a box,
        // since both replies are successes without lines.
        EXPECT_EQ(m_requests, (std::vector<std::string>{ "0 " + m_root + "/a.png > " + m_root + "/full/a.png",
                                                          "1 " + m_root + "/a.png > " + m_root + "/full/a.png" }));
        EXPECT_EQ(m_changes.m_log, std::vector<std::string>{ "file " + m_root + "/a.png -> " + m_root + "/full/a.png" });

        m_requests.clear();
        Answer(true);
        Answer(true);
        VqTest::AnswerNextPicker("other", AssetBrowserEntry::AssetEntryType::Folder);
        AssetBrowserViewUtils::MoveEntries({ FileEntry(11) }, nullptr);
        EXPECT_EQ(m_requests, (std::vector<std::string>{ "0 " + m_root + "/full/* > " + m_root + "/other/full/*",
                                                          "1 " + m_root + "/full/* > " + m_root + "/other/full/*" }));
    }

    TEST_F(MoveEntriesTest, AnEntryThatLeavesTheTreeWhileThePickerIsOpenIsNotMoved)
    {
        // The picker runs the event loop, in which the asset database may report a file gone and its entry is freed.
        m_world.File(16, 1, "d.png");
        // Two replies suffice for d.png, the one entry that is still there when the picker closes.
        Answer(true);
        Answer(true);
        VqTest::AnswerNextModal(
            [this](QWidget* picker)
            {
                // The entry goes before a destination is chosen, so MoveEntries comes back from
                // the picker with a list whose first item is stale.
                ASSERT_TRUE(m_world.m_root->RemoveFile(10));
                VqTest::ClickPickerRow(picker, "full", AssetBrowserEntry::AssetEntryType::Folder);
                QTest::mouseClick(VqTest::PickerButton(picker, QDialogButtonBox::Ok), Qt::LeftButton);
            });
        // The lost entry stands first on purpose: it must be skipped without ending the loop, so
        // that d.png is still moved.
        AssetBrowserViewUtils::MoveEntries({ FileEntry(10), FileEntry(16) }, nullptr);
        EXPECT_EQ(m_requests, (std::vector<std::string>{ "0 " + m_root + "/d.png > " + m_root + "/full/d.png",
                                                          "1 " + m_root + "/d.png > " + m_root + "/full/d.png" }));
    }

    TEST_F(MoveEntriesTest, CancellingThePickerOrAnUnreadyProcessorMovesNothing)
    {
        // The row is selected and then Cancel is pressed, so a chosen destination alone must not
        // be enough to start a move.
        const VqTest::AnswerCount cancelled =
            VqTest::AnswerNextPicker("full", AssetBrowserEntry::AssetEntryType::Folder, QDialogButtonBox::Cancel);
        AssetBrowserViewUtils::MoveEntries({ FileEntry(10) }, nullptr);
        // Nothing is moved either when no picker opens: the cancel counts only if the picker was there to cancel.
        EXPECT_EQ(*cancelled, 1) << "no picker was shown";
        m_readiness.m_ready = false;
        // Armed although no picker should open: if one did, it would be accepted and the move
        // would show up in m_requests.
        VqTest::AnswerNextPicker("full", AssetBrowserEntry::AssetEntryType::Folder);
        AssetBrowserViewUtils::MoveEntries({ FileEntry(10) }, nullptr);
        EXPECT_TRUE(m_requests.empty());
        EXPECT_TRUE(m_changes.m_log.empty());
    }

    TEST_F(MoveEntriesTest, AnEmptyFolderMovesOnDiskAndNeverIntoItself)
    {
        // The destination is the moved folder itself, which would give the target empty/empty
        // inside the source.
        VqTest::AnswerNextPicker("empty", AssetBrowserEntry::AssetEntryType::Folder);
        AssetBrowserViewUtils::MoveEntries({ FileEntry(15) }, nullptr);
        EXPECT_TRUE(std::filesystem::is_directory(m_folder.Path() / "empty"));
        EXPECT_FALSE(std::filesystem::exists(m_folder.Path() / "empty" / "empty")) << "a folder moved into itself stays where it is";

        VqTest::AnswerNextPicker("other", AssetBrowserEntry::AssetEntryType::Folder);
        // The first attempt left the folder in place, so the same entry can be moved again, now to
        // other/empty.
        AssetBrowserViewUtils::MoveEntries({ FileEntry(15) }, nullptr);
        EXPECT_TRUE(std::filesystem::is_directory(m_folder.Path() / "other" / "empty"));
        EXPECT_FALSE(std::filesystem::exists(m_folder.Path() / "empty"));
        EXPECT_TRUE(m_requests.empty()) << "the asset processor is not asked about an empty folder";
        // The direct move on disk sends no path notification, unlike a move through the asset
        // processor.
        EXPECT_TRUE(m_changes.m_log.empty());
    }

    TEST_F(MoveEntriesTest, AnEmptyFolderMovedToTheFolderItIsInStaysThere)
    {
        m_world.File(17, 1, "other/inner", true);
        std::filesystem::create_directories(m_folder.Path() / "other" / "inner");
        // The picked folder is already the parent, so source and target are both other/inner. The
        // directory must survive this.
        VqTest::AnswerNextPicker("other", AssetBrowserEntry::AssetEntryType::Folder);
        AssetBrowserViewUtils::MoveEntries({ FileEntry(17) }, nullptr);
        EXPECT_TRUE(std::filesystem::is_directory(m_folder.Path() / "other" / "inner"));
        EXPECT_TRUE(m_requests.empty());
    }
} // namespace
