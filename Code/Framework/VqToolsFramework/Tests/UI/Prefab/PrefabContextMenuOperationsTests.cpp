// The settings registry comes before any Qt header: its declarations use names Qt defines as macros.
#include <Support/ScopedSettingsRegistry.h>

#include "PrefabPickerStandIn.h"
#include "PrefabUiStandIns.h"
#include "ToolsComponents/RecordingToolsApplication.h"

#include <VqToolsFramework/API/EditorRequestBus.h>
#include <VqToolsFramework/AssetBrowser/AssetSelectionModel.h>
#include <VqToolsFramework/Entity/ReadOnly/ReadOnlyEntityInterface.h>
#include <VqToolsFramework/Prefab/Procedural/ProceduralPrefabAsset.h>
#include <VqToolsFramework/UI/EditorEntityUi/EditorEntityUiSystemComponent.h>
#include <VqToolsFramework/UI/Prefab/PrefabIntegrationManager.h>

#include <Common/RecordingTrace.h>
#include <Component/TransformStandIn.h>
#include <Editor/AnswerModal.h>
#include <Editor/EditorTestHost.h>

#include "AssetBrowser/NamedAssetType.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QSpinBox>
#include <QStackedWidget>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace PrefabContextMenuOperationsTests
{
    using VqToolsFramework::EntityIdList;
    using VqPrefabUiTest::Ids;
    using VqToolsFramework::Prefab::PrefabIntegrationManager;
    using Op = VqToolsFramework::Prefab::PrefabOperationResult;

    //! Prefab answers for a small scene: containers, an unsaved flag, and operations that record and may fail.
    class ScenePrefabs : public VqPrefabUiTest::ProceduralAwarePrefabs
    {
    public:
        bool IsInstanceContainerEntity(VQ::EntityId id) const override { return m_containerIds.count(VQ::u64(id)) != 0; }
        // Logs the number of ids, not which ones, and does so before the failure check, so a
        // refused delete still shows up as a call.
        Op DeleteEntitiesAndAllDescendantsInInstance(const EntityIdList& ids) override
        {
            m_calls.push_back("delete " + std::to_string(ids.size()));
            return m_fail ? Op::Failure("Cannot delete the level.") : Op::Success();
        }
        Op DetachPrefab(const VQ::EntityId& id) override
        {
            m_calls.push_back("detach " + std::to_string(VQ::u64(id)));
            return m_fail ? Op::Failure("Not a prefab.") : Op::Success();
        }
        // Succeeds even when m_fail is set. A test that wants a failing detach has to steer the
        // manager to DetachPrefab instead.
        Op DetachPrefabAndRemoveContainerEntity(const VQ::EntityId& id) override
        {
            m_calls.push_back("detach and remove " + std::to_string(VQ::u64(id)));
            return Op::Success();
        }
        // Only X of the position goes into the log, cut to a whole number. That is enough to tell
        // the sources apart: 10 for the host's new instance position, 5 for its fallback, 3 for
        // the moved transform and 0 for the origin.
        VqToolsFramework::Prefab::InstantiatePrefabResult InstantiatePrefab(VQStd::string_view path, VQ::EntityId parent, const VQ::Vector3& position) override
        {
            m_calls.push_back("instantiate " + std::string(path.data(), path.size()) + " under " + std::to_string(VQ::u64(parent)) + " at " +
                std::to_string(int(position.GetX())));
            return m_fail ? VqToolsFramework::Prefab::InstantiatePrefabResult::Failure("Broken product.")
                          : VqToolsFramework::Prefab::InstantiatePrefabResult::Success(VQ::EntityId(VQ::u64(77)));
        }
        // Writes the whole request as one line, so a single comparison covers path, parent, name,
        // first number and the order of the positions. The line is logged before the failure
        // check.
        VqToolsFramework::Prefab::BatchInstantiatePrefabResult BatchInstantiatePrefab(VQStd::string_view path, VQ::EntityId parent,
            const VQStd::vector<VQ::Vector3>& positions, const VQStd::string& baseName, int firstIndex) override
        {
            std::string call = "batch " + std::string(path.data(), path.size()) + " under " + std::to_string(VQ::u64(parent)) + " named '" +
                baseName.c_str() + "' from " + std::to_string(firstIndex) + " at";
            for (const VQ::Vector3& position : positions)
            {
                call += " (" + std::to_string(int(position.GetX())) + "," + std::to_string(int(position.GetY())) + "," +
                    std::to_string(int(position.GetZ())) + ")";
            }
            m_calls.push_back(call);
            m_positions = positions;
            return m_fail ? VqToolsFramework::Prefab::BatchInstantiatePrefabResult::Failure("Template is broken.")
                          : VqToolsFramework::Prefab::BatchInstantiatePrefabResult::Success({});
        }
        // Holds raw id values rather than VQ::EntityId, so tests can fill it with plain numbers.
        std::set<VQ::u64> m_containerIds;
        std::vector<std::string> m_calls;
        VQStd::vector<VQ::Vector3> m_positions;
        // Makes delete, detach, instantiate and batch fail, each with its own text, so a warning
        // box shows which answer it came from.
        bool m_fail = false;
    };

    class ReadOnlyStandIn : public VqPrefabUiTest::Registered<VqToolsFramework::ReadOnlyEntityPublicInterface>
    {
    public:
        // An entity is writable unless its id is listed, so the scene starts out fully writable.
        bool IsReadOnly(const VQ::EntityId& id) override { return m_readOnly.count(VQ::u64(id)) != 0; }
        std::set<VQ::u64> m_readOnly;
    };

    class DuplicatingHost : public VqPrefabUiTest::MainWindowHost
    {
    public:
        // Stores the flag as it came in and leaves it unchanged, since the test is about its
        // starting value.
        void DuplicateSelectedEntities(bool& handled) override { m_duplicateStartedHandled.push_back(handled); }
        // Differs in X from GetNewInstancePosition, 5 against 10, so a logged call reveals which
        // of the two the manager used.
        VQ::Vector3 GetNewInstanceFallbackPosition() override { return VQ::Vector3(5.0f, 0.0f, 0.0f); }
        VQ::Vector3 GetNewInstancePosition() override { return VQ::Vector3(10.0f, 20.0f, 5.0f); }
        //! The picker hands back the entry the test set, if any.
        void OpenAssetPicker(VqToolsFramework::AssetBrowser::AssetSelectionModel& selection) override
        {
            // What the picker offers: products of the procedural prefab type, nothing else.
            struct TypedProduct : VqToolsFramework::AssetBrowser::ProductAssetBrowserEntry
            {
                // The asset type is a member of the base entry, so a small derived type is used to
                // set it without a real asset database.
                explicit TypedProduct(const VQ::Data::AssetType& type) { m_assetType = type; }
            } procedural(VQ::Prefab::ProceduralPrefabAsset::RTTI_Type()), other(VQ::Uuid::CreateName("other type"));
            const auto filter = selection.GetSelectionFilter();
            // Checks both directions: a filter that lets everything through, or no filter at all,
            // is recorded as "something else" just like one that rejects the procedural type.
            m_pickedTypes.push_back(
                filter && filter->Match(&procedural) && !filter->Match(&other) ? "ProceduralPrefabAsset" : "something else");
            // Runs before the pick is handed over, so whatever it changes has already happened
            // when the manager gets control back with a valid result.
            if (m_meanwhile)
            {
                m_meanwhile();
            }
            // Without a pick the results stay empty, which is how a picker closed without a choice
            // looks to the manager.
            if (m_pick)
            {
                selection.GetResults().push_back(m_pick);
            }
        }
        //! Named as its asset handler names it in the editor, so the picker finds it by name.
        VqTest::NamedAssetType m_typeInfo{ VQ::Prefab::ProceduralPrefabAsset::RTTI_Type(), "ProceduralPrefabAsset", "Prefab" };
        std::vector<bool> m_duplicateStartedHandled;
        std::vector<std::string> m_pickedTypes;
        // Not owned. Tests point it at local entries, which must live until the menu call that
        // opens the picker has returned.
        const VqToolsFramework::AssetBrowser::AssetBrowserEntry* m_pick = nullptr;
        //! What happens elsewhere while the picker's event loop runs.
        std::function<void()> m_meanwhile;
    };

    class PrefabContextMenuOperationsTest : public VqTest::EditorTest
    {
    protected:
        PrefabContextMenuOperationsTest()
        {
            // Scene: the level (1) holds entity 2 and the prefab container 3, whose instance holds entity 4.
            m_prefabs.m_containerIds = { 1, 3 };
            // Hangs container 3 below the level, which makes it a nested instance rather than a
            // root.
            m_child.m_parentId = VQ::EntityId(VQ::u64(1));
            // Container 3 is not listed as focused itself, yet the selection cases accept it for
            // create and detach as a nested container. Entity 4, inside its instance, is refused
            // when selected alone.
            m_focus.m_focused = { 1, 2 };
        }

        // Declared first, so it is constructed before the other members and destroyed after them,
        // and can record throughout their lives.
        VqTest::RecordingTrace m_trace;
        VqToolsFramework::Components::EditorEntityUiSystemComponent m_uiRegistry;
        ScenePrefabs m_prefabs;
        VqPrefabUiTest::ContainerStandIn m_containers;
        VqPrefabUiTest::RegisteredFocus m_focusService;
        VqPrefabUiTest::FocusPublicStandIn m_focus;
        VqPrefabUiTest::OverrideStandIn m_overrides;
        ReadOnlyStandIn m_readOnly;
        VqTest::RecordingToolsApplication m_tools;
        DuplicatingHost m_host;
        // The one transform in the scene, for entity 3. Asking for the position of another entity
        // finds none, which the procedural prefab test relies on for entity 4.
        VqTest::TransformStandIn m_child{ VQ::EntityId(VQ::u64(3)) };
        VqPrefabUiTest::PrefabPickerStandIn m_picker;
        VqPrefabUiTest::PickedSource m_tree{ "/p/Project/Trees/Tree.prefab" };
        PrefabIntegrationManager m_manager;

        //! Answers the next warning box with OK and records "title | text".
        void AnswerWarning()
        {
            // Must be called before the operation that opens the box: the operation does not
            // return until the modal is closed, so nothing after it could answer.
            VqTest::AnswerNextModal(
                [this](QWidget* window)
                {
                    auto* box = qobject_cast<QMessageBox*>(window);
                    // A fatal assertion only leaves this handler, not the test. The test then
                    // fails on the missing entry in m_boxes as well.
                    ASSERT_NE(box, nullptr);
                    m_boxes.push_back(box->windowTitle().toStdString() + " | " + box->text().toStdString());
                    box->button(QMessageBox::Ok)->click();
                });
        }
        // Checked after the operation returns. Comparing the whole list also catches a missing or
        // an extra box.
        std::vector<std::string> m_boxes;
    };

    TEST_F(PrefabContextMenuOperationsTest, SelectionTestsFollowFocusReadOnlyAndContainers)
    {
        struct Case
        {
            const char* m_name;
            EntityIdList m_selection;
            bool m_create;
            bool m_detach;
            bool m_instantiate;
        };
        // An empty selection gives nothing to create from or detach, but still allows a new
        // instance. Two entities can become a prefab yet offer no single parent to instantiate
        // under. Entity 4 is refused alone but accepted together with 2.
        const Case cases[] = {
            { "nothing", {}, false, false, true },
            { "a focused entity", Ids({ 2 }), true, false, true },
            { "two entities", Ids({ 2, 4 }), true, false, false },
            { "the focused level's container", Ids({ 1 }), false, false, false },
            { "a nested container under the focus", Ids({ 3 }), true, true, false },
            { "an entity outside the focus", Ids({ 4 }), false, false, false },
        };
        for (const Case& c : cases)
        {
            EXPECT_EQ(m_manager.CanCreatePrefabWithCurrentSelection(c.m_selection), c.m_create) << c.m_name;
            EXPECT_EQ(m_manager.CanDetachPrefabWithCurrentSelection(c.m_selection), c.m_detach) << c.m_name;
            EXPECT_EQ(m_manager.CanInstantiatePrefabWithCurrentSelection(c.m_selection), c.m_instantiate) << c.m_name;
        }

        // Entity 2 passed both checks in the table, so the read-only state alone causes these two
        // refusals.
        m_readOnly.m_readOnly = { 2 };
        EXPECT_FALSE(m_manager.CanCreatePrefabWithCurrentSelection(Ids({ 2 })));
        EXPECT_FALSE(m_manager.CanInstantiatePrefabWithCurrentSelection(Ids({ 2 })));
        // Puts entity 4 into another instance than entity 2. The same pair was accepted in the
        // table while both counted as one instance.
        m_prefabs.m_foreign = { 4 };
        // Without this, entity 2 would still be read-only and the last refusal would not prove
        // anything about instances.
        m_readOnly.m_readOnly.clear();
        EXPECT_FALSE(m_manager.CanCreatePrefabWithCurrentSelection(Ids({ 2, 4 }))) << "entities of two instances";
    }

    TEST_F(PrefabContextMenuOperationsTest, SaveIsOfferedOnlyForAContainerWithUnsavedChanges)
    {
        m_prefabs.m_path = VQ::IO::Path("Prefabs/Car.prefab");
        EXPECT_FALSE(m_manager.CanSaveUnsavedPrefabChangedInCurrentSelection(Ids({ 3 })));
        // From here on the flag stays set, so each refusal below has another cause: entity 2 is no
        // container, and two containers are more than one selection can save.
        m_prefabs.m_dirty = true;
        EXPECT_TRUE(m_manager.CanSaveUnsavedPrefabChangedInCurrentSelection(Ids({ 3 })));
        EXPECT_FALSE(m_manager.CanSaveUnsavedPrefabChangedInCurrentSelection(Ids({ 2 })));
        EXPECT_FALSE(m_manager.CanSaveUnsavedPrefabChangedInCurrentSelection(Ids({ 3, 1 })));
        // The dirty flag is still true, so the refusal comes from the failed query and not from a
        // saved prefab.
        m_prefabs.m_loaded = false;
        EXPECT_FALSE(m_manager.CanSaveUnsavedPrefabChangedInCurrentSelection(Ids({ 3 }))) << "a failed query counts as saved";
    }

    TEST_F(PrefabContextMenuOperationsTest, FocusAndOpenStateOperationsGoToTheFocusService)
    {
        m_manager.ContextMenu_EditPrefab(VQ::EntityId(VQ::u64(3)));
        m_manager.ContextMenu_ClosePrefab();
        m_manager.ContextMenu_OpenPrefabInstance(VQ::EntityId(VQ::u64(3)));
        m_manager.ContextMenu_ClosePrefabInstance(VQ::EntityId(VQ::u64(3)));
        // One log for all four calls proves their order too. Closing a prefab takes no entity and
        // moves the focus to the parent, while the other three pass on the id they were given.
        EXPECT_EQ(m_focus.m_calls, (std::vector<std::string>{ "owning 3", "parent", "open 3", "close 3" }));
    }

    TEST_F(PrefabContextMenuOperationsTest, DuplicateAsksTheHostWithHandledStartingTrue)
    {
        m_manager.ContextMenu_Duplicate();
        // The comparison with a one-element list checks two things: the host is asked exactly
        // once, and the flag is true on arrival.
        EXPECT_EQ(m_host.m_duplicateStartedHandled, std::vector<bool>{ true });
    }

    TEST_F(PrefabContextMenuOperationsTest, FailedDeleteAndDetachShowTheirWarning)
    {
        m_tools.m_selected = Ids({ 2, 4 });
        // No answer is armed here, as a successful delete has no box to show.
        m_manager.ContextMenu_DeleteSelected();
        EXPECT_EQ(m_prefabs.m_calls, std::vector<std::string>{ "delete 2" });

        m_prefabs.m_fail = true;
        std::vector<std::string> boxes;
        // Each call arms an answer for one box, so it has to be repeated before every operation
        // that is expected to fail.
        const auto answer = [&boxes]()
        {
            VqTest::AnswerNextModal(
                [&boxes](QWidget* window)
                {
                    auto* box = qobject_cast<QMessageBox*>(window);
                    ASSERT_NE(box, nullptr);
                    boxes.push_back(box->windowTitle().toStdString() + " | " + box->text().toStdString());
                    box->button(QMessageBox::Ok)->click();
                });
        };
        answer();
        m_manager.ContextMenu_DeleteSelected();
        VqFrameworkTest::ScopedSettingsRegistry settings;
        settings->Set("/Vantor/Preferences/Editor/General/DetachPrefabRemovesContainer", false);
        answer();
        m_manager.ContextMenu_DetachPrefab(VQ::EntityId(VQ::u64(3)));
        EXPECT_EQ(boxes, (std::vector<std::string>{ "Delete selected entities error | Cannot delete the level.", "Detach Prefab error | Not a prefab." }));
    }

    TEST_F(PrefabContextMenuOperationsTest, DetachRemovesTheContainerUnlessThePreferenceSaysNo)
    {
        // Three states are tried in turn: no settings registry set up by the test, a fresh
        // registry without the preference, and the preference set to false. The first two must
        // both fall back to removing the container.
        m_manager.ContextMenu_DetachPrefab(VQ::EntityId(VQ::u64(3)));
        {
            VqFrameworkTest::ScopedSettingsRegistry settings;
            m_manager.ContextMenu_DetachPrefab(VQ::EntityId(VQ::u64(3)));
            settings->Set("/Vantor/Preferences/Editor/General/DetachPrefabRemovesContainer", false);
            m_manager.ContextMenu_DetachPrefab(VQ::EntityId(VQ::u64(3)));
        }
        EXPECT_EQ(m_prefabs.m_calls, (std::vector<std::string>{ "detach and remove 3", "detach and remove 3", "detach 3" }));
    }

    TEST_F(PrefabContextMenuOperationsTest, RevertingOverridesRevertsAllOfTheEntity)
    {
        m_manager.ContextMenu_RevertOverrides(VQ::EntityId(VQ::u64(2)));
        EXPECT_EQ(m_overrides.m_reverts, std::vector<std::string>{ "2 ''" });
    }
    TEST_F(PrefabContextMenuOperationsTest, ProceduralPrefabsAreInstantiatedWhereTheSelectionIs)
    {
        // Nothing picked, or a pick that is no product: nothing is instantiated.
        m_manager.ContextMenu_InstantiateProceduralPrefab();
        // A folder entry passes through the picker's result list like any other entry, so the
        // manager has to check the kind of entry before using it.
        VqToolsFramework::AssetBrowser::FolderAssetBrowserEntry notAProduct;
        m_host.m_pick = &notAProduct;
        m_manager.ContextMenu_InstantiateProceduralPrefab();
        EXPECT_TRUE(m_prefabs.m_calls.empty());
        // Two entries show that the picker was opened both times, so the empty call log is due to
        // the picks and not to an early return.
        EXPECT_EQ(m_host.m_pickedTypes, (std::vector<std::string>{ "ProceduralPrefabAsset", "ProceduralPrefabAsset" }));

        //! A product as the asset browser's tree would hand it to the picker.
        struct PickedProduct : VqToolsFramework::AssetBrowser::ProductAssetBrowserEntry
        {
            // The relative path set here is what reaches InstantiatePrefab, as the expected calls
            // show.
            explicit PickedProduct(const char* relativePath) { m_relativePath = relativePath; }
        } product("gen/rocks.procprefab");
        m_host.m_pick = &product;
        // Gives container 3 a position of its own, so "at 3" can only come from its transform.
        m_child.m_world.SetTranslation(VQ::Vector3(3.0f, 0.0f, 0.0f));
        m_tools.m_selected = Ids({ 3 });
        m_manager.ContextMenu_InstantiateProceduralPrefab();
        // With two entities selected there is no single parent: the instance goes to the top
        // level, at the host's fallback position with X = 5.
        m_tools.m_selected = Ids({ 2, 4 });
        m_manager.ContextMenu_InstantiateProceduralPrefab();
        m_tools.m_selected = Ids({ 4 }); // no transform answers for it: the origin
        m_manager.ContextMenu_InstantiateProceduralPrefab();
        EXPECT_EQ(m_prefabs.m_calls, (std::vector<std::string>{ "instantiate gen/rocks.procprefab under 3 at 3",
                                         "instantiate gen/rocks.procprefab under " + std::to_string(VQ::InvalidEntityId) + " at 5",
                                         "instantiate gen/rocks.procprefab under 4 at 0" }));

        // Entity 4 is still selected and the product still picked, so the next call gets as far as
        // the service and fails there.
        m_prefabs.m_fail = true;
        std::vector<std::string> boxes;
        VqTest::AnswerNextModal(
            [&boxes](QWidget* window)
            {
                auto* box = qobject_cast<QMessageBox*>(window);
                ASSERT_NE(box, nullptr);
                boxes.push_back(box->windowTitle().toStdString() + " | " + box->text().toStdString());
                box->button(QMessageBox::Ok)->click();
            });
        m_manager.ContextMenu_InstantiateProceduralPrefab();
        EXPECT_EQ(boxes, std::vector<std::string>{ "Procedural Prefab Instantiation Error | Broken product." });
    }

    TEST_F(PrefabContextMenuOperationsTest, PrefabsAreInstantiatedAtTheNewInstancePositionUnderAnOpenWritableEntity)
    {
        // An instance without a parent is logged with the invalid entity id, so the expected text
        // is built from that constant rather than from a written-out number.
        const std::string top = std::to_string(VQ::InvalidEntityId);
        m_picker.m_pick = &m_tree;
        m_manager.ContextMenu_InstantiatePrefab();
        // Marks entity 2 as open, so that it may take the instance as a child. The first call had
        // no selection and went to the top level. Both use the host's new instance position, X =
        // 10.
        m_containers.m_open = { 2 };
        m_tools.m_selected = Ids({ 2 });
        m_manager.ContextMenu_InstantiatePrefab();
        EXPECT_EQ(m_prefabs.m_calls, (std::vector<std::string>{ "instantiate /p/Project/Trees/Tree.prefab under " + top + " at 10",
                                         "instantiate /p/Project/Trees/Tree.prefab under 2 at 10" }));

        // Two entities, a read-only one or a closed container: the picker is not even opened.
        m_prefabs.m_calls.clear();
        // The picker was already opened by the calls above, so the refusals are measured against
        // this count and not against zero.
        const int asked = m_picker.m_requests;
        m_tools.m_selected = Ids({ 2, 4 });
        m_manager.ContextMenu_InstantiatePrefab();
        m_tools.m_selected = Ids({ 4 });
        m_manager.ContextMenu_InstantiatePrefab();
        // Entity 2 is open and was accepted before, which leaves the read-only state as the only
        // reason to refuse it now.
        m_readOnly.m_readOnly = { 2 };
        m_tools.m_selected = Ids({ 2 });
        m_manager.ContextMenu_InstantiatePrefab();
        EXPECT_EQ(m_picker.m_requests, asked);

        // Nothing picked: nothing instantiated.
        m_readOnly.m_readOnly.clear();
        m_picker.m_pick = nullptr;
        m_manager.ContextMenu_InstantiatePrefab();
        // One more request shows that the selection is acceptable again and that the missing pick
        // is what stopped the call.
        EXPECT_EQ(m_picker.m_requests, asked + 1);
        EXPECT_TRUE(m_prefabs.m_calls.empty());

        m_picker.m_pick = &m_tree;
        m_prefabs.m_fail = true;
        AnswerWarning();
        m_manager.ContextMenu_InstantiatePrefab();
        EXPECT_EQ(m_boxes, std::vector<std::string>{ "Prefab Instantiation Error | Broken product." });
    }

    //! The field of the batch dialog's row with the label.
    template<class Widget>
    Widget* Field(QDialog* dialog, const char* label)
    {
        // Rows are found by their visible label, so renaming a label in the dialog breaks the
        // tests that use it. The text must match in full, colon included, and the first match
        // wins.
        for (QLabel* candidate : dialog->findChildren<QLabel*>())
        {
            if (candidate->text() == QString::fromUtf8(label))
            {
                // The label's buddy is its input field. The cast gives null if there is no buddy
                // or it is of another widget type, so callers have to check before using it.
                return qobject_cast<Widget*>(candidate->buddy());
            }
        }
        // Records a failure without stopping, because a function that returns a value cannot use a
        // fatal assertion.
        ADD_FAILURE() << "no row " << label;
        return nullptr;
    }

    //! Replaces the spin box's text by typing, as a user would.
    void Type(QWidget* field, const QString& text)
    {
        ASSERT_NE(field, nullptr);
        if (auto* spinBox = qobject_cast<QSpinBox*>(field))
        {
            // Selects the present value so that the keys replace it. Typing "4" into a count of 10
            // would otherwise add a digit to it. Line edits are not selected, so their text is
            // typed into what is there.
            spinBox->selectAll();
        }
        QTest::keyClicks(field, text);
    }

    TEST_F(PrefabContextMenuOperationsTest, BatchDialogLaysOutASpiralGridAndNamesTheInstances)
    {
        m_picker.m_pick = &m_tree;
        std::vector<std::string> seen;
        // The handler runs inside ContextMenu_BatchInstantiatePrefab, while the dialog is open. It
        // therefore collects what it sees in a local list that is compared after the call has
        // returned.
        VqTest::AnswerNextModal(
            [&seen](QWidget* window)
            {
                auto* dialog = qobject_cast<QDialog*>(window);
                ASSERT_NE(dialog, nullptr);
                seen.push_back(dialog->windowTitle().toStdString());
                seen.push_back(std::to_string(dialog->width()) + "x" + std::to_string(dialog->height()));
                auto* pages = dialog->findChild<QStackedWidget*>();
                ASSERT_NE(pages, nullptr);
                // Page 0 is the one shown before the random layout is switched on; the next test
                // expects page 1 afterwards.
                seen.push_back("page " + std::to_string(pages->currentIndex()));
                auto* count = Field<QSpinBox>(dialog, "总预制体数:");
                ASSERT_NE(count, nullptr);
                // Read before anything is typed, so this is the dialog's default count together
                // with its limits.
                seen.push_back("count " + std::to_string(count->value()) + " of " + std::to_string(count->minimum()) + ".." +
                    std::to_string(count->maximum()));
                Type(Field<QSpinBox>(dialog, "行间隔:"), "2");
                Type(Field<QSpinBox>(dialog, "列间隔:"), "3");
                Type(count, "4");
                Type(Field<QSpinBox>(dialog, "起始编号:"), "7");
                Type(Field<QLineEdit>(dialog, "预制体命名:"), "Tree");
                // Must come last: accepting closes the dialog, and the values typed so far are
                // what the batch is made from.
                QTest::mouseClick(dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
            });
        m_manager.ContextMenu_BatchInstantiatePrefab();
        EXPECT_EQ(seen, (std::vector<std::string>{ "Batch Instance", "200x150", "page 0", "count 10 of 1..1000" }));
        // From the base (10,20,5) the row spacing 2 moves X to 12, the column spacing 3 moves Y to
        // 23, and the next run goes back to X = 10. The typed name and first number are passed on
        // as they are.
        EXPECT_EQ(m_prefabs.m_calls, std::vector<std::string>{ "batch /p/Project/Trees/Tree.prefab under " + std::to_string(VQ::InvalidEntityId) +
                                         " named 'Tree' from 7 at (10,20,5) (12,20,5) (12,23,5) (10,23,5)" });
    }

    TEST_F(PrefabContextMenuOperationsTest, BatchDialogRandomLayoutUsesTheRandomPageUnderTheOneSelectedEntity)
    {
        m_picker.m_pick = &m_tree;
        m_containers.m_open = { 2 };
        m_tools.m_selected = Ids({ 2 });
        // Matches neither page, so the check below also fails if the handler never got to read the
        // index.
        int shownPage = -1;
        VqTest::AnswerNextModal(
            [&shownPage](QWidget* window)
            {
                auto* dialog = qobject_cast<QDialog*>(window);
                ASSERT_NE(dialog, nullptr);
                auto* random = Field<QCheckBox>(dialog, "随机分布:");
                ASSERT_NE(random, nullptr);
                // Toggles the box by keyboard, as a user would, so the dialog's own reaction to
                // the change is what switches the page.
                QTest::keyClick(random, Qt::Key_Space);
                shownPage = dialog->findChild<QStackedWidget*>()->currentIndex();
                // The grid's spacings are not used once the random layout is chosen.
                Type(Field<QSpinBox>(dialog, "行间隔:"), "50");
                // The count is still read with the random layout chosen: three positions are
                // expected, not the default ten.
                Type(Field<QSpinBox>(dialog, "总预制体数:"), "3");
                QTest::mouseClick(dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
            });
        m_manager.ContextMenu_BatchInstantiatePrefab();
        EXPECT_EQ(shownPage, 1);
        // Both ranges at their default 1: every instance after the first is offset by exactly (1, 1).
        EXPECT_EQ(m_prefabs.m_calls, std::vector<std::string>{ "batch /p/Project/Trees/Tree.prefab under 2 named '' from 0 at (10,20,5) (11,21,5) (11,21,5)" });
    }

    // The prefab system may be deactivated while the batch dialog is open, and its service made anew or not yet: the
    // instances are asked of the service there is when the dialog closes, and of none when there is none.
    TEST_F(PrefabContextMenuOperationsTest, TheBatchIsAskedOfThePrefabServiceThereIsWhenItsDialogCloses)
    {
        m_picker.m_pick = &m_tree;
        // An optional lets the handlers create and destroy the second service at a chosen moment
        // while the dialog is open.
        std::optional<ScenePrefabs> successor;
        // The callback is copied into the handler, because the parameter is gone by the time the
        // dialog opens and runs it.
        const auto closeAfter = [](std::function<void()> meanwhile)
        {
            VqTest::AnswerNextModal(
                [meanwhile](QWidget* window)
                {
                    meanwhile();
                    QTest::mouseClick(window->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
                });
        };
        // The old service withdraws before the new one is built, so that the two are not
        // registered side by side. Building the new one is enough to make it available, as the
        // call it receives shows.
        closeAfter([&]() { m_prefabs.Withdraw(); successor.emplace(); });
        m_manager.ContextMenu_BatchInstantiatePrefab();
        EXPECT_TRUE(m_prefabs.m_calls.empty()) << "the service that went";
        ASSERT_TRUE(successor);
        EXPECT_EQ(successor->m_calls.size(), 1u) << "the service made anew";

        // In this round the successor is the service when the dialog opens. Destroying it leaves
        // none, as m_prefabs is still withdrawn, and the request must end without reaching the old
        // one.
        closeAfter([&]() { successor.reset(); });
        m_manager.ContextMenu_BatchInstantiatePrefab();
        EXPECT_TRUE(m_prefabs.m_calls.empty());
        // Puts the fixture's own service back, so the test ends in the state it started in.
        m_prefabs.Publish();
    }

    // The user asked for something in the dialog; a request no service is left to take is said to be dropped.
    TEST_F(PrefabContextMenuOperationsTest, ARequestThePrefabServiceWentUnderIsReportedDropped)
    {
        struct PickedProduct : VqToolsFramework::AssetBrowser::ProductAssetBrowserEntry
        {
            explicit PickedProduct(const char* relativePath) { m_relativePath = relativePath; }
        } product("gen/rocks.procprefab");
        m_picker.m_pick = &m_tree;
        m_host.m_pick = &product;
        // Shared by all three requests, which differ only in which window is open when the service
        // goes.
        const auto withdraw = [this] { m_prefabs.Withdraw(); };
        struct Request
        {
            const char* m_name;
            std::function<void()> m_ask;
            std::string m_report;
        };
        const Request requests[] = {
            { "instantiate",
                [&] {
                    // The service goes while the source picker is open. The pick itself is still
                    // valid, so the manager cannot mistake this for a cancelled choice.
                    m_picker.m_meanwhile = withdraw;
                    m_manager.ContextMenu_InstantiatePrefab();
                },
                "Prefab: Prefab instantiation was dropped: the prefab system went while its dialog was open." },
            { "instantiate procedural",
                [&] {
                    m_host.m_meanwhile = withdraw;
                    m_manager.ContextMenu_InstantiateProceduralPrefab();
                },
                "Prefab: Procedural prefab instantiation was dropped: the prefab system went while its dialog was open." },
            { "batch",
                [&] {
                    // Here the picker finishes normally and the service goes in the batch dialog
                    // that follows, just before OK is clicked.
                    VqTest::AnswerNextModal(
                        [&](QWidget* window)
                        {
                            withdraw();
                            QTest::mouseClick(window->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
                        });
                    m_manager.ContextMenu_BatchInstantiatePrefab();
                },
                "Prefab: Prefab batch instantiation was dropped: the prefab system went while its dialog was open." },
        };
        for (const Request& request : requests)
        {
            SCOPED_TRACE(request.m_name);
            // Drops the errors of the previous request, so the comparison below sees exactly one
            // report from this one.
            m_trace.Clear();
            request.m_ask();
            // Both hooks are cleared so that they do not fire for a later request. Otherwise the
            // batch case would lose the service in the picker instead of in its own dialog.
            m_picker.m_meanwhile = nullptr;
            m_host.m_meanwhile = nullptr;
            EXPECT_TRUE(m_prefabs.m_calls.empty());
            EXPECT_EQ(m_trace.Errors(), std::vector<std::string>{ request.m_report });
            // Each request has to begin with a service in place, or it would not be testing one
            // that goes midway.
            m_prefabs.Publish();
        }
    }

    TEST_F(PrefabContextMenuOperationsTest, BatchInstantiationStopsAtEveryRefusalAndShowsAFailure)
    {
        // No place for instances: neither picker nor dialog opens.
        for (const EntityIdList& selection : { Ids({ 2, 4 }), Ids({ 4 }) })
        {
            m_tools.m_selected = selection;
            // Entity 4 is not marked as open and two entities give no single parent, so the
            // manager must give up before showing anything.
            EXPECT_FALSE(VqTest::OpensModal([this]() { m_manager.ContextMenu_BatchInstantiatePrefab(); }));
        }
        EXPECT_EQ(m_picker.m_requests, 0);

        // Nothing picked: no dialog.
        m_tools.m_selected.clear();
        // With an empty selection the top level is a valid place, so the picker is asked once. It
        // has no pick set yet, which must end the operation before the batch dialog.
        EXPECT_FALSE(VqTest::OpensModal([this]() { m_manager.ContextMenu_BatchInstantiatePrefab(); }));
        EXPECT_EQ(m_picker.m_requests, 1);

        // The dialog cancelled: nothing created.
        m_picker.m_pick = &m_tree;
        VqTest::AnswerNextModal(
            [](QWidget* window)
            {
                QTest::mouseClick(window->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel), Qt::LeftButton);
            });
        m_manager.ContextMenu_BatchInstantiatePrefab();
        // Nothing has reached the service so far in this test, which covers the refusals and the
        // missing pick as well as the cancelled dialog.
        EXPECT_TRUE(m_prefabs.m_calls.empty());

        m_prefabs.m_fail = true;
        VqTest::AnswerNextModal(
            [this](QWidget* window)
            {
                // The warning's answer is armed from inside the dialog's handler, since the
                // warning is the modal that comes after this one. It has to be armed before OK is
                // clicked, because the batch runs once the dialog closes.
                AnswerWarning();
                QTest::mouseClick(window->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
            });
        m_manager.ContextMenu_BatchInstantiatePrefab();
        // The failed attempt is logged once, so the manager asks the service a single time and
        // does not retry after a failure.
        EXPECT_EQ(m_prefabs.m_calls.size(), 1u);
        EXPECT_EQ(m_boxes, std::vector<std::string>{ "Prefab BatchInstantiation Error | Template is broken." });
    }
} // namespace PrefabContextMenuOperationsTests
