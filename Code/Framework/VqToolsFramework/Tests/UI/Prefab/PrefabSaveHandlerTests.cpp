/*
 * Checks how prefab save locations are suggested, asked for and refused, and which services the
 * save handler needs while it lives. The fixture sets up a world with test entities and asset
 * answers, then builds a handler on top of it. A modal dialog holds up its caller, so a test first
 * queues an answer with one of the helpers and then runs the query. The queued answer acts inside
 * the open dialog, and the query leaves its result in the fixture's name and path. Warning boxes
 * and trace messages are recorded along the way, so a test can check what the user was told.
 */
#include "PrefabUiTestWorld.h"

#include <VqToolsFramework/UI/Prefab/PrefabSaveHandler.h>
#include <VqToolsFramework/UI/Prefab/PrefabUserSettings.h>

#include <VqCore/Math/Crc.h>

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <map>

namespace
{
    using VqToolsFramework::Prefab::PrefabSaveHandler;
    using VqToolsFramework::Prefab::PrefabUserSettings;
    using VqToolsFramework::Prefab::PrefabUserSettingsCategory;
    using VqToolsFramework::Prefab::PrefabUserSettingsId;

    // The last used folder is stored per id. Query passes this one, so a test that reads or
    // presets the remembered folder must use it too.
    constexpr VQ::u32 CallerSettingsId = 0x5151;

    // Holds everything one test needs. m_entities owns the entities, and the lookup installed in
    // SetUp hands out plain pointers into it.
    class PrefabSaveHandlerTest : public VqPrefabUiTest::PrefabUiTestWorld
    {
    protected:
        void SetUp() override
        {
            PrefabUiTestWorld::SetUp();
            // An id that AddEntity never stored gives null, which lets a test ask about an entity
            // that cannot be found.
            m_app.m_findEntity = [this](const VQ::EntityId& id) -> VQ::Entity*
            {
                auto found = m_entities.find(VQ::u64(id));
                return found == m_entities.end() ? nullptr : found->second.get();
            };
            // With numbering off a suggested path carries no _001 suffix, so tests that need
            // numbers turn it on themselves.
            SetAutoNumber(false);
            // The handler's construction fetches the prefab services its static queries use.
            m_handler = std::make_unique<PrefabSaveHandler>();
        }
        void TearDown() override
        {
            // The handler goes first, while the services it was built on are still there.
            m_handler.reset();
            PrefabUiTestWorld::TearDown();
        }

        VQ::EntityId AddEntity(const char* name)
        {
            auto entity = std::make_unique<VQ::Entity>(name);
            // The id is read before the move, because the local pointer is null afterwards.
            const VQ::EntityId id = entity->GetId();
            m_entities[VQ::u64(id)] = std::move(entity);
            return id;
        }

        static void SetAutoNumber(bool on)
        {
            // The settings object is reached by id and category rather than through the handler,
            // since the queries that read it are static.
            VQ::UserSettings::CreateFind<PrefabUserSettings>(PrefabUserSettingsId, PrefabUserSettingsCategory)->m_autoNumber = on;
        }

        // Makes a one-byte file, enough for a check that a path is taken. The folder must exist
        // already, because a file stream does not create directories.
        void Touch(const std::string& path) { std::ofstream(path) << "x"; }

        //! Answers the next save dialog with the path (cancels it when empty) and records where it started.
        void AnswerSaveDialog(const std::string& path, std::function<void()> then = {})
        {
            // The lambda runs once a dialog is open, after this helper has returned, so path and
            // then are captured by value.
            VqTest::AnswerNextModal(
                [this, path, then](QWidget* window)
                {
                    auto* dialog = qobject_cast<QFileDialog*>(window);
                    ASSERT_NE(dialog, nullptr);
                    // Read before anything else is selected, so it shows the dialog's own starting
                    // point. value(0) gives an empty string when nothing is selected.
                    m_dialogStarts.push_back(dialog->selectedFiles().value(0).toStdString());
                    if (then)
                    {
                        // The save dialog is already open here, so an answer queued now goes to
                        // the box that follows it.
                        then();
                    }
                    if (path.empty())
                    {
                        dialog->reject();
                        return;
                    }
                    // Qt would otherwise ask about an existing file itself, and that box would
                    // take the answer meant for the handler's own warning.
                    dialog->setOption(QFileDialog::DontConfirmOverwrite);
                    dialog->selectFile(QString::fromStdString(path));
                    // QFileDialog declares accept() protected. Calling it through the QDialog base
                    // reaches the same virtual method.
                    static_cast<QDialog*>(dialog)->accept();
                });
        }

        //! Types the name into the next save dialog's file name field and presses Save, as a person does.
        void TypeIntoSaveDialog(const QString& name, std::function<void()> then = {})
        {
            VqTest::AnswerNextModal(
                [name, then](QWidget* window)
                {
                    auto* dialog = qobject_cast<QFileDialog*>(window);
                    ASSERT_NE(dialog, nullptr);
                    // These are the object names Qt gives the widgets of its own file dialog. A
                    // native platform dialog has no such children, and the asserts below would
                    // then fail.
                    auto* field = dialog->findChild<QLineEdit*>("fileNameEdit");
                    auto* buttons = dialog->findChild<QDialogButtonBox*>("buttonBox");
                    ASSERT_NE(field, nullptr);
                    ASSERT_NE(buttons, nullptr);
                    // Typed over the suggested name, as a person does: select it all, then type.
                    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
                    QTest::keyClicks(field, name);
                    if (then)
                    {
                        // Queued before Save is pressed, so the answer is in place when a warning
                        // box opens.
                        then();
                    }
                    QPushButton* save = buttons->button(QDialogButtonBox::Save);
                    ASSERT_NE(save, nullptr);
                    save->click();
                });
        }

        // Blocks until the dialog closes, so an answer must be queued beforehand. "New Prefab" is
        // the suggested name, which the dialog shows as New_Prefab.prefab. The result goes to
        // m_name and m_path, which a refused choice must leave as they were.
        bool Query(const std::string& initialDirectory)
        {
            return PrefabSaveHandler::QueryUserForPrefabSaveLocation(
                "New Prefab", initialDirectory.c_str(), CallerSettingsId, nullptr, m_name, m_path);
        }

        std::unique_ptr<PrefabSaveHandler> m_handler;
        std::map<VQ::u64, std::unique_ptr<VQ::Entity>> m_entities;
        std::vector<std::string> m_dialogStarts;
        VQStd::string m_name;
        VQStd::string m_path;
    };

    // SetAutoNumber looks the settings up by this id, so the constant and the hash of the name
    // must stay in step.
    TEST_F(PrefabSaveHandlerTest, SettingsIdIsTheCrcOfTheTypeName)
    {
        EXPECT_EQ(VQ::u32(VQ::Crc32("prefabusersettings")), PrefabUserSettingsId);
    }

    // Names are joined without a separator and blanks become underscores. An entity that is not
    // found adds nothing, and a result with no usable text falls back to NewPrefab.
    TEST_F(PrefabSaveHandlerTest, SuggestedNamesJoinEntityNamesUntilTheyPass32Bytes)
    {
        const VQ::EntityId rock = AddEntity("Big Rock");
        const VQ::EntityId tree = AddEntity("Tree");
        const VQ::EntityId twentyA = AddEntity("AAAAAAAAAAAAAAAAAAAA");
        const VQ::EntityId twentyB = AddEntity("BBBBBBBBBBBBBBBBBBBB");
        const VQ::EntityId third = AddEntity("Third");
        const VQ::EntityId chinese = AddEntity("\xE7\x9F\xB3\xE5\xA4\xB4");
        const VQ::EntityId missing(VQ::u64(987654));
        struct Case
        {
            std::vector<VQ::EntityId> m_ids;
            const char* m_expected;
        };
        // The length is tested after a name has been added, so the limit is not a hard maximum.
        // The first 20 bytes are under 32, the second name makes 40, and only then does joining
        // stop, leaving out Third.
        const Case cases[] = {
            { { rock, tree }, "Big_RockTree" },
            { { twentyA, twentyB, third }, "AAAAAAAAAAAAAAAAAAAABBBBBBBBBBBBBBBBBBBB" },
            { { chinese }, "NewPrefab" },
            { {}, "NewPrefab" },
            { { missing }, "NewPrefab" },
            { { missing, tree }, "Tree" },
        };
        for (const Case& c : cases)
        {
            // The stale text must be gone afterwards: the method replaces the name and does not
            // append to it.
            VQStd::string name = "stale";
            PrefabSaveHandler::GenerateSuggestedFilenameFromEntities(VqToolsFramework::Prefab::EntityIdList(c.m_ids.begin(), c.m_ids.end()), name);
            EXPECT_EQ(std::string(name.c_str()), c.m_expected);
        }
    }

    // An entity's name is the user's text: as a file name it must name a file in the folder the dialog opens in,
    // not a sub-folder, a folder above or a name the file system refuses.
    TEST_F(PrefabSaveHandlerTest, SuggestedNamesKeepEntityNamesFromNamingAnotherFolder)
    {
        struct Case
        {
            const char* m_entityName;
            const char* m_expected;
        };
        // Each separator or reserved character turns into one underscore, while dots stay. In
        // "C:\\Temp\\Rock" the colon and the first backslash give the two underscores after C.
        // Without its slashes, ".." is only part of a file name and no longer leads upwards.
        const Case cases[] = {
            { "Props/Crate", "Props_Crate" },
            { "../../Outside", ".._.._Outside" },
            { "C:\\Temp\\Rock", "C__Temp_Rock" },
            { "What?*<|>\"", "What______" },
            { "Tab\tEnd", "Tab_End" },
        };
        const std::string folder = ProjectPath("Prefabs");
        SetAutoNumber(false);
        for (const Case& c : cases)
        {
            const VQ::EntityId entity = AddEntity(c.m_entityName);
            VQStd::string name;
            PrefabSaveHandler::GenerateSuggestedFilenameFromEntities({ entity }, name);
            EXPECT_EQ(std::string(name.c_str()), c.m_expected) << c.m_entityName;
            VQStd::string suggested;
            PrefabSaveHandler::GenerateSuggestedPrefabPath(name, folder.c_str(), suggested);
            // The parent of the full path is the real test: a separator left in the name would
            // make it a deeper or different folder.
            EXPECT_EQ(std::filesystem::path(suggested.c_str()).parent_path().string(), folder) << c.m_entityName;
        }
    }

    // Numbering takes the first free three-digit suffix. With Foo_001 and Foo_002 on disk the next
    // is Foo_003, while Bar has no files and starts at 001.
    TEST_F(PrefabSaveHandlerTest, SuggestedPathsUnderscoreBlanksAndNumberPastExistingFiles)
    {
        // Must outlive the table below, which keeps a plain pointer to its text.
        const std::string LongName(1100, 'n');
        const std::string folder = ProjectPath("Prefabs");
        std::filesystem::create_directories(folder);
        Touch(folder + "/Foo_001.prefab");
        Touch(folder + "/Foo_002.prefab");
        struct Case
        {
            bool m_autoNumber;
            const char* m_name;
            std::string m_expected;
        };
        const Case cases[] = {
            { false, "My Prefab", folder + "/My_Prefab.prefab" },
            { true, "Foo", folder + "/Foo_003.prefab" },
            { true, "Bar", folder + "/Bar_001.prefab" },
            // Longer than a fixed path: still numbered and with its extension.
            { true, LongName.c_str(), folder + "/" + LongName + "_001.prefab" },
        };
        for (const Case& c : cases)
        {
            SetAutoNumber(c.m_autoNumber);
            VQStd::string suggested;
            PrefabSaveHandler::GenerateSuggestedPrefabPath(c.m_name, folder.c_str(), suggested);
            EXPECT_EQ(std::string(suggested.c_str()), c.m_expected);
        }
    }

    // The suffix runs from 001 to 999. With all of them on disk there is nothing left to suggest,
    // and the output keeps its former value instead of naming an existing file.
    TEST_F(PrefabSaveHandlerTest, AllNumbersTakenLeavesTheSuggestionUnchanged)
    {
        const std::string folder = ProjectPath("Full");
        std::filesystem::create_directories(folder);
        for (int n = 1; n <= 999; ++n)
        {
            char name[32];
            std::snprintf(name, sizeof(name), "/s_%03d.prefab", n);
            Touch(folder + name);
        }
        SetAutoNumber(true);
        VQStd::string suggested = "previous";
        PrefabSaveHandler::GenerateSuggestedPrefabPath("s", folder.c_str(), suggested);
        EXPECT_EQ(std::string(suggested.c_str()), "previous");
    }

    TEST_F(PrefabSaveHandlerTest, ChosenSafePathIsTakenAndItsFolderRemembered)
    {
        // The folder must exist for the dialog to accept a file in it, and it differs from the
        // starting folder so that the remembered location can be told apart from the initial one.
        std::filesystem::create_directories(ProjectPath("Sub"));
        const std::string chosen = ProjectPath("Sub/Door.prefab");
        AnswerSaveDialog(chosen);
        ASSERT_TRUE(Query(m_project.Path().string()));
        EXPECT_EQ(std::string(m_name.c_str()), "Door");
        EXPECT_EQ(std::string(m_path.c_str()), chosen);
        ASSERT_EQ(m_dialogStarts.size(), 1u);
        // The dialog opened in the initial directory, as no folder had been remembered yet, with
        // the blank in the suggested name replaced.
        EXPECT_EQ(m_dialogStarts[0], ProjectPath("New_Prefab.prefab"));

        VQStd::string remembered;
        ASSERT_TRUE(PrefabSaveHandler::GetPrefabSaveLocation(remembered, CallerSettingsId));
        EXPECT_EQ(std::string(remembered.c_str()), ProjectPath("Sub"));
        EXPECT_TRUE(m_boxes.empty());
    }

    // An empty remembered folder still counts as remembered. The query must not treat it as
    // missing and fall back to the project folder it is given.
    TEST_F(PrefabSaveHandlerTest, RememberedEmptyLocationWinsOverTheInitialDirectory)
    {
        PrefabSaveHandler::SetPrefabSaveLocation("", CallerSettingsId);
        AnswerSaveDialog("");
        EXPECT_FALSE(Query(m_project.Path().string()));
        ASSERT_EQ(m_dialogStarts.size(), 1u);
        EXPECT_EQ(m_dialogStarts[0].find(m_project.Path().string()), std::string::npos) << m_dialogStarts[0];
    }

    // Each case trips a different check, and every refusal must leave the path alone and remember
    // no folder.
    TEST_F(PrefabSaveHandlerTest, RefusedPathsShowTheirWarningAndChooseNothing)
    {
        // Only Taken.prefab exists on disk. Known.prefab is refused through its catalog id and
        // Loaded.prefab through its relative path, so neither is stopped by the check for an
        // existing file.
        Touch(ProjectPath("Taken.prefab"));
        m_assets.m_relativePaths[ProjectPath("Known.prefab")] = "known.prefab";
        m_catalog.m_ids["known.prefab"] = VQ::Data::AssetId(VQ::Uuid::CreateRandom(), 0);
        m_assets.m_relativePaths[ProjectPath("Loaded.prefab")] = "Car.prefab";
        struct Case
        {
            std::string m_chosen;
            std::string m_boxStart;
        };
        const Case cases[] = {
            { ProjectPath("\xE6\xA1\x8C.prefab"), "Prefab Creation Failed. | Unicode file name is not supported." },
            { ProjectPath("Taken.prefab"), "Prefab Already Exists | You are attempting to overwrite an existing prefab: \"" + ProjectPath("Taken.prefab") },
            { ProjectPath("Known.prefab"), "Prefab Path Error | A prefab with the relative path \"known.prefab\" already exists" },
            { ProjectPath("Loaded.prefab"), "Prefab Path Error | A prefab with the path 'Car.prefab' already exists" },
        };
        for (const Case& c : cases)
        {
            m_boxes.clear();
            AnswerSaveDialog(c.m_chosen, [this]() { AnswerMessageBox(QMessageBox::Ok); });
            m_path = "untouched";
            EXPECT_FALSE(Query(m_project.Path().string())) << c.m_chosen << " gave " << m_path.c_str();
            ASSERT_EQ(m_boxes.size(), 1u) << c.m_chosen;
            // rfind with position 0 can match only at the start, so this is a prefix test and the
            // rest of the message is free to vary.
            EXPECT_EQ(m_boxes[0].rfind(c.m_boxStart, 0), 0u) << m_boxes[0];
            EXPECT_EQ(std::string(m_path.c_str()), "untouched");
        }
        VQStd::string remembered;
        // The folder is stored only after a path has passed the checks, so four refusals leave
        // nothing to find.
        EXPECT_FALSE(PrefabSaveHandler::GetPrefabSaveLocation(remembered, CallerSettingsId));
    }

    TEST_F(PrefabSaveHandlerTest, ATypedNameWithoutThePrefabExtensionIsSavedWithIt)
    {
        // The asset browser lists prefabs by their extension: a prefab saved without it could never be found. The
        // refused name comes early: the queries after it start afresh.
        Touch(ProjectPath("Taken.prefab"));
        struct Case
        {
            QString typed;
            std::string path;  // empty: refused
            std::string name;
            std::string box;
        };
        // The extension is matched without regard to case and kept as typed, so Crate.PreFab gets
        // no second one. Another extension is kept in front of the added one, and trailing dots
        // are dropped first. The name ends at the first dot: Notes.txt.prefab gives Notes. Taken
        // is refused because the check for an existing file sees the completed name.
        const Case cases[] = {
            { "Door", ProjectPath("Door.prefab"), "Door", "" },
            { "Taken", "", "", "Prefab Already Exists | You are attempting to overwrite an existing prefab: \"" + ProjectPath("Taken.prefab") + "\"" },
            { "Gate.prefab", ProjectPath("Gate.prefab"), "Gate", "" },
            { "Crate.PreFab", ProjectPath("Crate.PreFab"), "Crate", "" },
            { "Notes.txt", ProjectPath("Notes.txt.prefab"), "Notes", "" },
            { "Hatch.", ProjectPath("Hatch.prefab"), "Hatch", "" },
            { "Latch..", ProjectPath("Latch.prefab"), "Latch", "" },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.typed.toStdString());
            m_boxes.clear();
            m_name = "untouched";
            m_path = "untouched";
            // Only the refused case queues an answer for a warning box. The others pass an empty
            // function, which the helper skips.
            TypeIntoSaveDialog(c.typed, c.box.empty() ? std::function<void()>() : [this]() { AnswerMessageBox(QMessageBox::Ok); });
            const bool chosen = Query(m_project.Path().string());
            if (c.path.empty())
            {
                EXPECT_FALSE(chosen);
                ASSERT_EQ(m_boxes.size(), 1u);
                EXPECT_EQ(m_boxes[0].rfind(c.box, 0), 0u) << m_boxes[0];
                EXPECT_EQ(std::string(m_path.c_str()), "untouched");
                continue;
            }
            EXPECT_TRUE(chosen);
            EXPECT_EQ(std::string(m_path.c_str()), c.path);
            EXPECT_EQ(std::string(m_name.c_str()), c.name);
            EXPECT_TRUE(m_boxes.empty());
        }
    }

    // An unsafe folder offers a retry. Choosing it opens a second save dialog, which must start in
    // a folder that is allowed, not in the one just refused.
    TEST_F(PrefabSaveHandlerTest, RetryAfterAnUnsafeFolderReopensInTheFirstSafeFolder)
    {
        // The parent of the project folder lies outside the places where prefabs may be saved.
        const std::string elsewhere = (m_project.Path().parent_path() / "elsewhere-lamp.prefab").string();
        AnswerSaveDialog(elsewhere,
            [this]()
            {
                // The answers are nested in the order the windows appear: save dialog, warning
                // box, then the second save dialog, which is cancelled to end the loop.
                AnswerMessageBox(QMessageBox::Retry, [this]() { AnswerSaveDialog(""); });
            });
        EXPECT_FALSE(Query(m_project.Path().string()));
        ASSERT_EQ(m_boxes.size(), 1u);
        EXPECT_EQ(m_boxes[0].rfind("Invalid save location | You can only save prefabs to either your game project folder", 0), 0u) << m_boxes[0];
        ASSERT_EQ(m_dialogStarts.size(), 2u);
        EXPECT_EQ(m_dialogStarts[1], m_project.Path().string());
        ASSERT_EQ(m_trace.Errors().size(), 1u);
        EXPECT_EQ(m_trace.Errors()[0].rfind("Prefab: You can only save prefabs", 0), 0u);

        // The same check called directly: Cancel gives Abort and must not write a folder to retry
        // in.
        VQStd::string retry = "unchanged";
        AnswerMessageBox(QMessageBox::Cancel);
        EXPECT_EQ(PrefabSaveHandler::IsPrefabPathValidForAssets(nullptr, QString::fromStdString(elsewhere), retry),
            PrefabSaveHandler::PrefabSaveResult::Abort);
        EXPECT_EQ(std::string(retry.c_str()), "unchanged");
    }

    TEST_F(PrefabSaveHandlerTest, TheWindowMayCloseWhileTheInvalidLocationBoxIsOpen)
    {
        const std::string elsewhere = (m_project.Path().parent_path() / "elsewhere-lamp.prefab").string();
        auto window = std::make_unique<QWidget>();
        window->show();
        // A QPointer turns null when its widget is destroyed, so it can still be asked after the
        // window is gone.
        QPointer<QWidget> watched = window.get();
        bool answered = false;
        // The box is the window's child; the window closing takes it along before it is answered.
        VqTest::AnswerNextModal(
            [&](QWidget*)
            {
                answered = true;
                // Destroys the box while its own event loop is running. The handler must notice on
                // return and answer Abort without reading the dead box.
                window.reset();
            });
        VQStd::string retry = "unchanged";
        EXPECT_EQ(PrefabSaveHandler::IsPrefabPathValidForAssets(watched.data(), QString::fromStdString(elsewhere), retry),
            PrefabSaveHandler::PrefabSaveResult::Abort);
        EXPECT_TRUE(answered);
        EXPECT_TRUE(watched.isNull());
    }

    // When nobody reports the safe folders the path cannot be judged. The handler then lets it
    // through and leaves a warning in the trace. No answer is queued, since no box is expected.
    TEST_F(PrefabSaveHandlerTest, UnansweredSafeFoldersLetThePathThroughWithAWarning)
    {
        m_assets.m_answerSafeFolders = false;
        VQStd::string retry;
        EXPECT_EQ(PrefabSaveHandler::IsPrefabPathValidForAssets(nullptr, "/anywhere/x.prefab", retry),
            PrefabSaveHandler::PrefabSaveResult::Proceed);
        EXPECT_EQ(m_trace.Warnings(), std::vector<std::string>{ "Prefab: Unable to verify that the prefab file to create is in a valid path." });
    }

    // Uses no fixture, so there is no world and no prefab service to find.
    TEST(PrefabSaveHandlerConstruction, MissingServiceIsAssertedAndStopsConstruction)
    {
        VqTest::RecordingTrace trace;
        PrefabSaveHandler handler;
        EXPECT_EQ(trace.Asserts(), std::vector<std::string>{ "PrefabSaveHandler - could not get PrefabLoaderInterface on construction." });
        // The qualified name picks one bus base of the handler. Being unconnected shows that
        // construction stopped before it joined the notifications.
        EXPECT_FALSE(handler.VqToolsFramework::AssetSystem::AssetSystemNotificationBus::Handler::BusIsConnected());
    }

    // The counterpart to the missing service: with the whole world present nothing is asserted and
    // the handler joins the bus.
    TEST_F(PrefabSaveHandlerTest, ConstructedInAFullWorldItListensToAssetNotifications)
    {
        EXPECT_TRUE(m_trace.Asserts().empty()) << ::testing::PrintToString(m_trace.Asserts());
        EXPECT_TRUE(m_handler->VqToolsFramework::AssetSystem::AssetSystemNotificationBus::Handler::BusIsConnected());
    }
    TEST_F(PrefabSaveHandlerTest, AHandlerOfAHostWithoutPrefabServicesUsesNoneOfAnEarlierHosts)
    {
        const VqToolsFramework::Prefab::TemplateId car = TemplateOf("Car.prefab");
        ASSERT_NE(car, VqToolsFramework::Prefab::InvalidTemplateId);
        // A dirty template would give the close dialog something to list, so an absent dialog
        // later on means that the old system was not asked.
        m_system.SetTemplateDirtyFlag(car, true);
        // The first host's handler goes and then its prefab services; the process goes on and makes a
        // second host, whose handler finds no prefab services.
        m_handler.reset();
        m_system.Deactivate();
        // Drops the messages of the first host, so that the comparison below sees only what the
        // second handler reports.
        m_trace.Clear();
        {
            PrefabSaveHandler second;
            EXPECT_EQ(m_trace.Asserts(), std::vector<std::string>{ "PrefabSaveHandler - could not get PrefabLoaderInterface on construction." });
            int result = -1;
            EXPECT_FALSE(VqTest::OpensModal([&]() { result = second.ExecuteClosePrefabDialog(car); }))
                << "the close dialog listed the dirty prefabs of a prefab system that is gone";
            EXPECT_EQ(result, PrefabSaveHandler::CloseDiscarded);
        }
        // The second handler is already destroyed here. The system is started again so that the
        // dirty flag can be cleared and the fixture torn down as usual.
        m_system.Activate();
        m_system.SetTemplateDirtyFlag(car, false);
    }
} // namespace
