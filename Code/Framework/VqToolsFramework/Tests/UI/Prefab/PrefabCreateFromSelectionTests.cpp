// The settings registry and the serialization fixture come before any Qt header: their declarations use names Qt defines as macros.
#include "Prefab/PrefabSerializationFixture.h"

#include "PrefabUiStandIns.h"
#include "Slice/SliceToolingStandIns.h"

#include <VqToolsFramework/UI/EditorEntityUi/EditorEntityUiSystemComponent.h>
#include <VqToolsFramework/UI/Prefab/PrefabIntegrationManager.h>

#include <VqFramework/IO/LocalFileIO.h>

#include <Common/RecordingTrace.h>
#include <Common/ReflectionApplicationStub.h>
#include <Common/TempFolder.h>
#include <Editor/AnswerModal.h>
#include <Editor/EditorTestHost.h>

#include <QAbstractButton>
#include <QFileDialog>
#include <QMessageBox>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>

namespace
{
    using VqToolsFramework::EntityIdList;
    using VqToolsFramework::Prefab::PrefabIntegrationManager;

    // Stands in for the prefab service at the end of the creation command. It refuses every
    // request with a fixed message, so a test sees both what the manager asked for and how it
    // shows a failure, and no prefab file is written.
    class CreatingPrefabs : public VqPrefabUiTest::ProceduralAwarePrefabs
    {
    public:
        VqToolsFramework::Prefab::CreatePrefabResult CreatePrefabAndSaveToDisk(const EntityIdList& ids, VQ::IO::PathView path) override
        {
            std::vector<VQ::u64> sorted;
            for (const VQ::EntityId& id : ids)
            {
                // Ids are kept as plain integers so that a test can compare the whole request with
                // a literal list such as { 20, 21 }.
                sorted.push_back(VQ::u64(id));
            }
            std::sort(sorted.begin() + 1, sorted.end());
            m_created.push_back({ sorted, std::string(path.Native().data(), path.Native().size()) });
            return VqToolsFramework::Prefab::CreatePrefabResult::Failure("Disk full.");
        }
        // One entry for each creation request: the entity ids and the target path. It stays empty
        // when the command stops before it reaches the service.
        std::vector<std::pair<std::vector<VQ::u64>, std::string>> m_created;
    };

    class PrefabCreateFromSelectionTest : public VqTest::EditorTest
    {
    protected:
        void SetUp() override
        {
            VQ::Entity::Reflect(&m_app.Serialize());
            VqTest::ReferenceComponent::Reflect(&m_app.Serialize());
            // Entity lookups are answered from m_entities alone. An id that was never added yields
            // null, which is how a test gets a reference to a deleted entity.
            m_app.m_findEntity = [this](const VQ::EntityId& id) -> VQ::Entity*
            {
                auto found = m_entities.find(VQ::u64(id));
                return found == m_entities.end() ? nullptr : found->second.get();
            };
            VQ::IO::FileIOBase::SetInstance(&m_fileIO);
            m_fileIO.SetAlias("@projectroot@", m_project.Path().string().c_str());
            // The project folder is the one safe folder. A path in m_outside therefore counts as
            // an invalid save location.
            m_assets.m_safeFolders = { m_project.Path().string().c_str() };
            m_manager = std::make_unique<PrefabIntegrationManager>();
        }
        void TearDown() override
        {
            // The manager goes while the file IO instance is still set, in the reverse order of
            // SetUp.
            m_manager.reset();
            VQ::IO::FileIOBase::SetInstance(nullptr);
        }

        //! An entity named after its id; its reference component points at `target`.
        VQ::EntityId Add(VQ::u64 id, VQ::u64 target)
        {
            // The name matters to the references test, which searches the box's details for it: id
            // 30 becomes "E30".
            auto entity = std::make_unique<VQ::Entity>(VQ::EntityId(id), ("E" + std::to_string(id)).c_str());
            auto* component = new VqTest::ReferenceComponent();
            // A target of 0 means no reference, and the component then holds a default-constructed
            // id.
            component->m_target = target ? VQ::EntityId(target) : VQ::EntityId();
            entity->AddComponent(component);
            m_entities[id] = std::move(entity);
            return VQ::EntityId(id);
        }

        //! Answers the next save dialog with a file in the project's prefab folder, recording that it opened. With
        //! `meanwhile`, that runs while the dialog is open, and no creation follows whose failure would be shown.
        void AnswerSaveDialog(std::function<void()> meanwhile = {})
        {
            // The callback runs after this method has returned, so `meanwhile` is captured by
            // value.
            VqTest::AnswerNextModal(
                [this, meanwhile](QWidget* window)
                {
                    auto* dialog = qobject_cast<QFileDialog*>(window);
                    // A message box appearing where the save dialog is expected fails here, since
                    // the cast then gives null. This also catches an unexpected question about
                    // references.
                    ASSERT_NE(dialog, nullptr);
                    // Read before selectFile below replaces it, so this is the path the manager
                    // suggested. value(0) gives an empty string when nothing is selected.
                    m_saveDialogs.push_back(dialog->selectedFiles().value(0).toStdString());
                    // An overwrite confirmation would be one more modal window, and it would use
                    // up the answer queued for the failure box.
                    dialog->setOption(QFileDialog::DontConfirmOverwrite);
                    dialog->selectFile(QString::fromStdString((m_project.Path() / "Prefabs/Lamp.prefab").string()));
                    if (meanwhile)
                    {
                        // Runs before the dialog is accepted, so the manager meets the changed
                        // state once the dialog returns.
                        meanwhile();
                    }
                    else
                    {
                        // The creation failure is shown next.
                        VqTest::AnswerNextModal([this](QWidget* box) { RecordAndClose(box, QMessageBox::Ok); });
                    }
                    // QFileDialog makes accept() protected while QDialog has it public, hence the
                    // cast. The call is virtual and still runs QFileDialog's own version.
                    static_cast<QDialog*>(dialog)->accept();
                });
        }
        void RecordAndClose(QWidget* window, QMessageBox::StandardButton button)
        {
            auto* box = qobject_cast<QMessageBox*>(window);
            ASSERT_NE(box, nullptr);
            // Title and text are joined with " | " so that one string comparison covers both, as
            // in "Prefab Creation Error | Disk full.".
            m_boxes.push_back(box->windowTitle().toStdString() + " | " + box->text().toStdString());
            // The box has to offer the given standard button, because button() returns null for
            // one it lacks.
            box->button(button)->click();
        }
        //! Answers the external-references box with the button of that text.
        void AnswerReferences(const QString& buttonText, bool thenSave)
        {
            VqTest::AnswerNextModal(
                [this, buttonText, thenSave](QWidget* window)
                {
                    auto* box = qobject_cast<QMessageBox*>(window);
                    ASSERT_NE(box, nullptr);
                    m_boxes.push_back(box->windowTitle().toStdString());
                    // The lists of entities are in the detailed text, which the references test
                    // searches.
                    m_details.push_back(box->detailedText().toStdString());
                    if (thenSave)
                    {
                        // Queued before the click below, which closes the question and lets the
                        // command go on to the save dialog.
                        AnswerSaveDialog();
                    }
                    for (QAbstractButton* button : box->buttons())
                    {
                        // Buttons are found by their visible text. If none matches, the box is
                        // rejected, so the command is not left waiting for an answer.
                        if (button->text() == buttonText)
                        {
                            button->click();
                            return;
                        }
                    }
                    box->reject();
                });
        }

        VqTest::RecordingTrace m_trace;
        VqTest::ReflectionApplicationStub m_app;
        VqTest::TempFolder m_project{ "vqprefabui-" };
        VqTest::TempFolder m_outside{ "vqprefabui-outside-" };
        VQ::IO::LocalFileIO m_fileIO;
        VqSliceTest::LocalUserSettings m_userSettings;
        VqSliceTest::AssetProcessorStandIn m_assets;
        VqToolsFramework::Components::EditorEntityUiSystemComponent m_uiRegistry;
        CreatingPrefabs m_prefabs;
        VqPrefabUiTest::ContainerStandIn m_containers;
        VqPrefabUiTest::RegisteredFocus m_focusService;
        VqPrefabUiTest::FocusPublicStandIn m_focus;
        VqPrefabUiTest::OverrideStandIn m_overrides;
        std::map<VQ::u64, std::unique_ptr<VQ::Entity>> m_entities;
        std::unique_ptr<PrefabIntegrationManager> m_manager;
        std::vector<std::string> m_saveDialogs;
        std::vector<std::string> m_boxes;
        std::vector<std::string> m_details;
    };

    TEST_F(PrefabCreateFromSelectionTest, SelectionWithoutExternalReferencesGoesStraightToTheSaveDialog)
    {
        // Entity 20 refers to 21, but both are selected, so the reference stays inside the
        // selection and no question is due.
        Add(20, 21);
        Add(21, 0);
        AnswerSaveDialog();
        m_manager->ContextMenu_CreatePrefab({ VQ::EntityId(20), VQ::EntityId(21) });
        ASSERT_EQ(m_saveDialogs.size(), 1u);
        EXPECT_EQ(m_saveDialogs[0], (m_project.Path() / "Prefabs/NewPrefab.prefab").string()) << "the default folder is made and suggested";
        ASSERT_EQ(m_prefabs.m_created.size(), 1u);
        EXPECT_EQ(m_prefabs.m_created[0].first, (std::vector<VQ::u64>{ 20, 21 }));
        EXPECT_EQ(m_prefabs.m_created[0].second, (m_project.Path() / "Prefabs/Lamp.prefab").string());
        // The exact list shows that the failure box was the only message box recorded.
        EXPECT_EQ(m_boxes, std::vector<std::string>{ "Prefab Creation Error | Disk full." });
    }

    TEST_F(PrefabCreateFromSelectionTest, ACreationThePrefabServiceWentUnderIsReportedDropped)
    {
        Add(20, 0);
        // The service is withdrawn while the dialog is open, so the manager finds it gone when the
        // dialog returns with a valid path.
        AnswerSaveDialog([this] { m_prefabs.Withdraw(); });
        m_manager->ContextMenu_CreatePrefab({ VQ::EntityId(20) });
        EXPECT_EQ(m_saveDialogs.size(), 1u);
        EXPECT_TRUE(m_prefabs.m_created.empty());
        EXPECT_EQ(m_trace.Errors(),
            std::vector<std::string>{ "Prefab: Prefab creation was dropped: the prefab system went while its dialog was open." });
        // Puts back the service that the dialog callback withdrew, before the fixture is torn
        // down.
        m_prefabs.Publish();
    }

    TEST_F(PrefabCreateFromSelectionTest, ExternalReferencesAreMovedRetainedOrCancelAll)
    {
        // A chain of references: 30 to 31 to 32. Only 30 gets selected, so 31 is an external
        // reference and 32 is reached only through 31.
        Add(30, 31);
        Add(31, 32);
        Add(32, 0);
        struct Case
        {
            const char* m_button;
            bool m_created;
            std::vector<VQ::u64> m_entities;
        };
        // Retain creates from the selection alone, { 30 }. Move takes in the whole chain, { 30,
        // 31, 32 }. Cancel ends the command, so neither a save dialog nor a creation may follow.
        const Case cases[] = {
            { "Retain", true, { 30 } },
            { "Move", true, { 30, 31, 32 } },
            { "Cancel", false, {} },
        };
        for (const Case& c : cases)
        {
            // The cases share one fixture, so the records checked below are emptied each time.
            // m_boxes may grow, as this test does not read it.
            m_prefabs.m_created.clear();
            m_saveDialogs.clear();
            m_details.clear();
            // A save dialog answer is queued only for the cases that go on to create. For Cancel,
            // a leftover answer would wait for a window that never opens.
            AnswerReferences(c.m_button, c.m_created);
            m_manager->ContextMenu_CreatePrefab({ VQ::EntityId(30) });
            ASSERT_EQ(m_details.size(), 1u) << c.m_button;
            // The selection is listed under "Selected Entities", what it references under "Referenced Entities".
            const std::string& details = m_details[0];
            const auto selected = details.find("Selected Entities");
            const auto referenced = details.find("Referenced Entities");
            // find() returns npos, the largest value, for missing text. Without this check, "E30
            // comes before the heading" would hold even if the heading were absent. A missing
            // "Selected Entities" needs no such check, since the first comparison below then
            // fails.
            ASSERT_NE(referenced, std::string::npos) << details;
            EXPECT_LT(selected, details.find("    E30"));
            EXPECT_LT(details.find("    E30"), referenced);
            // Checked for the same reason: a missing name would give npos and pass as lying after
            // the heading.
            ASSERT_NE(details.find("    E31"), std::string::npos);
            ASSERT_NE(details.find("    E32"), std::string::npos);
            EXPECT_GT(details.find("    E31"), referenced);
            EXPECT_GT(details.find("    E32"), referenced);
            EXPECT_EQ(m_saveDialogs.size(), c.m_created ? 1u : 0u) << c.m_button;
            ASSERT_EQ(m_prefabs.m_created.size(), c.m_created ? 1u : 0u) << c.m_button;
            if (c.m_created)
            {
                EXPECT_EQ(m_prefabs.m_created[0].first, c.m_entities) << c.m_button;
            }
        }
    }

    TEST_F(PrefabCreateFromSelectionTest, AReferenceToADeletedEntityOpensNoBoxAndIsDropped)
    {
        // The lookup in SetUp returns null for 99, so the reference leads to no entity.
        Add(40, 99); // 99 does not exist
        AnswerSaveDialog();
        m_manager->ContextMenu_CreatePrefab({ VQ::EntityId(40) });
        // Only the creation failure was shown, so the dead reference raised no question.
        EXPECT_EQ(m_boxes, std::vector<std::string>{ "Prefab Creation Error | Disk full." });
        ASSERT_EQ(m_prefabs.m_created.size(), 1u);
        EXPECT_EQ(m_prefabs.m_created[0].first, std::vector<VQ::u64>{ 40 });
    }

    // The window that was active when the command started may close while the save dialog is up; the box about an
    // invalid location must then not be parented to it.
    TEST_F(PrefabCreateFromSelectionTest, TheActiveWindowClosingDuringTheSaveDialogLeavesTheLocationBoxWithoutIt)
    {
        Add(60, 0);
        auto* window = new QWidget();
        window->show();
        QApplication::setActiveWindow(window);
        ASSERT_EQ(QApplication::activeWindow(), window);
        std::vector<QWidget*> boxParents;
        VqTest::AnswerNextModal(
            [&](QWidget* dialogWindow)
            {
                auto* dialog = qobject_cast<QFileDialog*>(dialogWindow);
                ASSERT_NE(dialog, nullptr);
                // Qt deletes child widgets with their parent, so the lines below also rely on the
                // save dialog not being a child of this window.
                delete window;
                dialog->setOption(QFileDialog::DontConfirmOverwrite);
                // A path outside the safe folder, which brings up the location box once the dialog
                // is accepted.
                dialog->selectFile(QString::fromStdString((m_outside.Path() / "Lamp.prefab").string()));
                VqTest::AnswerNextModal(
                    [&](QWidget* box)
                    {
                        // The parent is read before the box is closed. Null is expected, since the
                        // former active window no longer exists.
                        boxParents.push_back(box->parentWidget());
                        RecordAndClose(box, QMessageBox::Cancel);
                    });
                static_cast<QDialog*>(dialog)->accept();
            });
        m_manager->ContextMenu_CreatePrefab({ VQ::EntityId(60) });
        ASSERT_EQ(boxParents.size(), 1u);
        EXPECT_EQ(boxParents[0], nullptr);
        EXPECT_TRUE(m_prefabs.m_created.empty());
    }

    // The question about external references comes up over the active window, which may close while it is open.
    TEST_F(PrefabCreateFromSelectionTest, TheWindowUnderTheReferencesQuestionMayCloseWhileItIsOpenAndNothingIsCreated)
    {
        Add(70, 71);
        Add(71, 0);
        auto* window = new QWidget();
        window->show();
        QApplication::setActiveWindow(window);
        ASSERT_EQ(QApplication::activeWindow(), window);
        bool overWindow = false;
        VqTest::AnswerNextModal(
            [&](QWidget* box)
            {
                // Compared before the window is deleted. It proves that the question was a child
                // of the window, so that deleting the window really takes the open question with
                // it.
                overWindow = box->parentWidget() == window;
                // Would answer a save dialog opened after the question went unanswered.
                VqTest::AnswerNextModal([this](QWidget* next) { m_boxes.push_back("asked again"); next->close(); }, 50);
                // The question is destroyed with its parent and no button is ever clicked. The
                // command has to treat that as no answer.
                delete window;
            });
        m_manager->ContextMenu_CreatePrefab({ VQ::EntityId(70) });
        // Lets queued events run, so that a window opened late would still be recorded before the
        // checks.
        QApplication::processEvents();
        EXPECT_TRUE(overWindow);
        EXPECT_TRUE(m_boxes.empty()) << "nothing more is asked";
        EXPECT_TRUE(m_prefabs.m_created.empty());
    }

    TEST_F(PrefabCreateFromSelectionTest, SelectingOnlyTheFocusedPrefabsContainerDoesNothing)
    {
        Add(50, 0);
        // The focus stand-in reports the invalid id as the focused container.
        m_manager->ContextMenu_CreatePrefab({ VQ::EntityId() });
        QApplication::processEvents();
        EXPECT_TRUE(m_saveDialogs.empty());
        EXPECT_TRUE(m_prefabs.m_created.empty());
    }
} // namespace
