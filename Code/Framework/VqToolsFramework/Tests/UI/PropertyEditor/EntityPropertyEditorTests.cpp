#include <Common/PoisonFreedMemory.h>
#include "InspectorTestWorld.h"
#include <ActionManager/RecordingMenuManager.h>
#include <AssetBrowser/EntryTreeTestWorld.h>
#include <VqCore/Asset/AssetTypeInfoBus.h>

#include <Editor/AnswerModal.h>
#include <Editor/ShowWidget.h>
#include <Editor/HostileNames.h>
#include <Prefab/RecordingOverrideService.h>

#include <VqToolsFramework/ComponentMode/ComponentModeSystemRequestBus.h>
#include <VqCore/Interface/Interface.h>
#include <VqToolsFramework/ComponentMode/ViewportEditorModeTrackerNotificationBus.h>
#include <VqToolsFramework/ComponentMode/ViewportEditorModeTracker.h>
#include <VqToolsFramework/ComponentMode/ComponentModeCollectionInterface.h>
#include <VqCore/Component/TickBus.h>
#include <VqToolsFramework/Entity/EntityCompositionRequestBus.h>
#include <VqToolsFramework/ToolsComponents/EditorComponentBase.h>
#include <VqToolsFramework/ToolsComponents/EditorComponentDescriptor.h>
#include <VqToolsFramework/ToolsComponents/EditorCompositionBuses.h>
#include <VqToolsFramework/ToolsComponents/EditorEntityIconComponentBus.h>
#include <VqToolsFramework/ToolsComponents/ComponentMimeData.h>
#include <VqToolsFramework/ToolsComponents/ComponentAssetMimeDataContainer.h>
#include <VqToolsFramework/ToolsComponents/ComponentTypeMimeData.h>
#include <VqToolsFramework/ToolsComponents/EditorInspectorComponentBus.h>
#include <VqToolsFramework/ToolsComponents/EditorOnlyEntityComponentBus.h>
#include <VqToolsFramework/UI/ComponentPalette/ComponentPaletteWidget.h>
#include <VqToolsFramework/UI/PropertyEditor/ComponentEditor.h>
#include <VqToolsFramework/UI/PropertyEditor/ComponentEditorHeader.h>
#include <VqToolsFramework/UI/PropertyEditor/EntityPropertyEditor.h>
#include <VqToolsFramework/UI/PropertyEditor/EntityPropertyEditorOverlay.h>
#include <VqToolsFramework/UI/PropertyEditor/EntityPropertyEditorUI.h>
#include <VqToolsFramework/UI/PropertyEditor/PropertyRowWidget.h>
#include <VqToolsFramework/UI/PropertyEditor/ReflectedPropertyEditor.h>
#include <VqToolsFramework/UI/PropertyEditor/StatusComboBox.h>
#include <VqToolsFramework/UI/UICore/IconButton.h>

#include <VqQtComponents/Components/Widgets/ElidingLabel.h>

#include <QAbstractSpinBox>
#include <QAction>
#include <QContextMenuEvent>
#include <QImage>
#include <QInputMethodEvent>
#include <QPointer>
#include <QTemporaryDir>
#include <QDialog>
#include <QScrollArea>
#include <QScrollBar>
#include <QCursor>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QWheelEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QAbstractItemView>
#include <QTest>
#include <QToolButton>

#include <VqToolsFramework/Entity/EditorEntityModelBus.h>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>

namespace
{
    using namespace VqToolsFramework;
    using VqTest::FakeEditorHost;
    using VqTest::FakeInspectorServices;

    // The ordinary component of these tests. The fixture reflects it with a menu attribute of
    // "Game", and the tests rely on that: a lamp can be offered, copied, pasted and removed, yet a
    // level inspector refuses it.
    class LampComponent : public VQ::Component
    {
    public:
        VQ_COMPONENT(LampComponent, "{7A3E1B20-5C4D-4E6F-9A81-B2C3D4E5F601}", VQ::Component);
        static void Reflect(VQ::ReflectContext*) {}
        void Activate() override {}
        void Deactivate() override {}
        // Reflected as "Brightness". The search test types "bright" to show that a matching
        // property keeps its component visible even though the title "Lamp" does not match.
        float m_brightness = 1.0f;
    };

    // Left out of the fixture's reflection on purpose of the one test that uses it: that test
    // registers the type itself, under a title written outside Latin-1.
    class LanternComponent : public VQ::Component
    {
    public:
        VQ_COMPONENT(LanternComponent, "{3C1D5E7F-9A2B-4C6D-8E0F-1A2B3C4D5E6F}", VQ::Component);
        static void Reflect(VQ::ReflectContext*) {}
        void Activate() override {}
        void Deactivate() override {}
    };

    //! An editor component whose descriptor pairs only gauges of the same scale.
    class GaugeComponent : public VqToolsFramework::Components::EditorComponentBase
    {
    public:
        VQ_EDITOR_COMPONENT(GaugeComponent, "{5B2E8C14-7D3F-4A96-B0C1-2D3E4F5A6B7C}", VqToolsFramework::Components::EditorComponentBase);
        static void Reflect(VQ::ReflectContext*) {}
        // Decides whether two gauges may share one editor. With scales 1 and 2 on one entity and 3
        // and 2 on the other, only the two gauges of scale 2 match, so one group forms and the
        // other two gauges are not shown.
        static bool DoComponentsMatch(const GaugeComponent* first, const GaugeComponent* other) { return first->m_scale == other->m_scale; }
        explicit GaugeComponent(int scale = 0)
            : m_scale(scale)
        {
        }
        int m_scale;
    };

    // The counterpart of the lamp: it is reflected without the menu attribute, so the tests use it
    // as the component that can be shown but neither copied nor deleted. Adding that attribute
    // would turn several expectations round.
    class BatteryComponent : public VQ::Component
    {
    public:
        VQ_COMPONENT(BatteryComponent, "{7A3E1B20-5C4D-4E6F-9A81-B2C3D4E5F602}", VQ::Component);
        static void Reflect(VQ::ReflectContext*) {}
        void Activate() override {}
        void Deactivate() override {}
        float m_charge = 0.5f;
    };

    //! Holds an ordered list whose elements the user may reorder.
    class PlaylistComponent : public VQ::Component
    {
    public:
        VQ_COMPONENT(PlaylistComponent, "{7A3E1B20-5C4D-4E6F-9A81-B2C3D4E5F603}", VQ::Component);
        static void Reflect(VQ::ReflectContext*) {}
        void Activate() override {}
        void Deactivate() override {}
        // The distinct start values make a move readable from the result: moving the third element
        // to the front gives 3, 1, 2, and moving it up by one gives 1, 3, 2.
        VQStd::vector<int> m_tracks{ 1, 2, 3 };
    };

    //! Answers whether the editor is in component mode.
    class ComponentModeState : public ComponentModeFramework::ComponentModeSystemRequestBus::Handler
    {
    public:
        ComponentModeState() { BusConnect(); }
        ~ComponentModeState() override { BusDisconnect(); }
        bool InComponentMode() override { return m_inComponentMode; }
        // Records each type the panel asks to activate, so that a test can count the requests, and
        // answers with the same flag as InComponentMode. Asking outside component mode is
        // therefore recorded too, but answered with false.
        bool SelectActiveComponentMode(const VQ::Uuid& componentType) override
        {
            m_activated.push_back(componentType);
            return m_inComponentMode;
        }
        bool m_inComponentMode = false;
        std::vector<VQ::Uuid> m_activated;
    };

    //! The editor-only flag of the entities that have it set.
    class EditorOnlyFlags : public EditorOnlyEntityComponentRequestBus::MultiHandler
    {
    public:
        // One handler is connected to the id of each watched entity; the call without an id drops
        // all of these connections before the set they read is destroyed.
        ~EditorOnlyFlags() override { BusDisconnect(); }
        void Watch(VQ::EntityId id) { BusConnect(id); }
        // A single object answers for several entities, so the entity meant is read from the id
        // the current bus call was addressed to. That pointer is dereferenced unchecked: the
        // method has to be reached through the bus, not called directly.
        bool IsEditorOnlyEntity() override { return m_editorOnly.count(VQ::u64(*EditorOnlyEntityComponentRequestBus::GetCurrentBusId())) != 0; }
        void SetIsEditorOnlyEntity(bool editorOnly) override
        {
            const VQ::u64 id = VQ::u64(*EditorOnlyEntityComponentRequestBus::GetCurrentBusId());
            // The set holds only the ids whose flag is on, so clearing a flag erases the id. The
            // casts to void give both branches one type, since insert returns a pair and erase a
            // count.
            editorOnly ? (void)m_editorOnly.insert(id) : (void)m_editorOnly.erase(id);
        }
        std::set<VQ::u64> m_editorOnly;
    };

    // The base fixture. It owns everything a panel needs, and the order of its members matters,
    // because they are built from top to bottom and destroyed the other way round. Tests add
    // entities with MakeEntity, panels with MakePanel and drive the selection with Select.
    class EntityPropertyEditorTest : public VqTest::EditorTest
    {
    protected:
        EntityPropertyEditorTest()
        {
            // The console comes first and both switches are set before any panel exists, so a test
            // starts with the reflected property editor and without override marks unless it
            // changes a switch itself.
            m_console = VqTests::CreateRegisteredConsole();
            m_console->PerformCommand("ed_enableDPEInspector false");
            m_console->PerformCommand("ed_enableInspectorOverrideManagement false");

            // The base component class is registered before the classes that name it as their
            // base. The edit context created from the same serialize context then supplies the
            // titles and the row names that the panel displays.
            VQ::SerializeContext& serialize = m_app.Serialize();
            serialize.Class<VQ::Component>();
            serialize.Class<LampComponent, VQ::Component>()->Field("brightness", &LampComponent::m_brightness);
            serialize.Class<BatteryComponent, VQ::Component>()->Field("charge", &BatteryComponent::m_charge);
            VQ::EditContext* edit = serialize.CreateEditContext();
            // The menu attribute on the class element is what makes the lamp an addable game
            // component. The tests of the add button, of copying and of the level inspector all
            // depend on this one value.
            edit->Class<LampComponent>("Lamp", "")
                ->ClassElement(VQ::Crc32("EditorData"), "")
                ->Attribute(VQ::Crc32("AppearsInAddComponentMenu"), VQ::Crc32("Game"))
                ->DataElement(0, &LampComponent::m_brightness, "Brightness", "");
            // No class element here, and so no menu attribute: the battery gets a title and one
            // row, but stays out of the component menu.
            edit->Class<BatteryComponent>("Battery", "")->DataElement(0, &BatteryComponent::m_charge, "Charge", "");
            serialize.Class<PlaylistComponent, VQ::Component>()->Field("tracks", &PlaylistComponent::m_tracks);
            // The ids of the attributes that let the elements of a container be reordered and show them expanded.
            edit->Class<PlaylistComponent>("Playlist", "")
                ->ClassElement(VQ::Crc32("EditorData"), "")
                ->Attribute(VQ::Crc32("AppearsInAddComponentMenu"), VQ::Crc32("Game"))
                ->DataElement(0, &PlaylistComponent::m_tracks, "Tracks", "")
                ->Attribute(VQ::AttributeId(0x3e9e4d13), true)
                // Force-expanded, so the elements' rows show.
                ->Attribute(VQ::AttributeId(0x1a5c79d2), true);
            // The descriptors are kept in the fixture so that they live as long as the entities
            // and panels that use the types. A test that registers a further type appends its
            // descriptor to the same list.
            m_descriptors.emplace_back(PlaylistComponent::CreateDescriptor());
            m_descriptors.emplace_back(LampComponent::CreateDescriptor());
            m_descriptors.emplace_back(BatteryComponent::CreateDescriptor());
        }

        ~EntityPropertyEditorTest() override
        {
            // The panels have to go while the console is still registered, as it is destroyed in
            // the next line. Leaving them to the member destructors would destroy them after the
            // console.
            m_panels.clear();
            VqTests::DestroyRegisteredConsole(m_console);
        }

        // Builds an active entity from components made with new; the entity takes them over, so
        // callers keep only plain pointers. An id of 1 gives the name "Entity 1", which the name
        // tests compare against. Activation may reorder the components, so the argument order is
        // not a promise about GetComponents.
        VQ::Entity& MakeEntity(VQ::u64 id, std::initializer_list<VQ::Component*> components)
        {
            auto entity = std::make_unique<VQ::Entity>(VQ::EntityId(id), "Entity " + std::to_string(id));
            for (VQ::Component* component : components)
            {
                entity->AddComponent(component);
            }
            // The components are added before Init and Activate. Code that adds one later has to
            // deactivate the entity first, as the paste test does.
            entity->Init();
            entity->Activate();
            // The application owns the entity from here on. The reference returned points at the
            // heap object, so it stays good when the vector grows, but not once a test pops or
            // clears the list.
            m_app.m_entities.push_back(std::move(entity));
            return *m_app.m_entities.back();
        }

        // Creates, sizes and shows a panel owned by the fixture. The reference stays good until
        // m_panels is cleared or the panel is erased from it. Several panels may live at once, and
        // then each of them hears the broadcasts, so a loop that makes panels either clears them
        // or allows for the earlier ones.
        EntityPropertyEditor& MakePanel(bool levelInspector = false)
        {
            m_panels.push_back(std::make_unique<EntityPropertyEditor>(nullptr, Qt::WindowFlags(), levelInspector));
            // A fixed size gives the clicks and drops a predictable area to land in; tests that
            // need scrolling or more rows resize the panel again.
            m_panels.back()->resize(400, 600);
            m_panels.back()->show();
            return *m_panels.back();
        }

        //! The rebuild and the scroll after it run from the event loop; a loaded machine may take long to get there.
        static bool Settled(const EntityPropertyEditor& panel)
        {
            // Runs the event loop until no refresh is pending and gives up after ten seconds with
            // false. Callers therefore wrap the call in an assertion instead of going on with a
            // half-built panel.
            return QTest::qWaitFor([&panel] { return !panel.IsRefreshPending(); }, 10000);
        }

        //! As the host does: the new selection, then the event.
        void Select(const EntityIdList& selected, const EntityIdList& newlySelected, const EntityIdList& newlyDeselected)
        {
            // The first event goes out while the old selection is still in place, the second once
            // the new one is. The lists of newly selected and deselected ids are passed through as
            // given and not computed, so a caller has to keep them in step with the selection. The
            // rebuild is usually deferred, hence the event loop turn or UpdateContents call that
            // follows in the tests.
            ToolsApplicationEventBus::Broadcast(&ToolsApplicationEvents::BeforeEntitySelectionChanged);
            m_tools.m_selected = selected;
            ToolsApplicationEventBus::Broadcast(&ToolsApplicationEvents::AfterEntitySelectionChanged, newlySelected, newlyDeselected);
        }

        // The panel keeps the editors it no longer needs and hides them, so the full list may be
        // longer than what is shown. The test is isHidden and not isVisible, because it asks about
        // the editor itself and does not depend on whether its window is on screen.
        static std::vector<ComponentEditor*> VisibleEditors(const EntityPropertyEditor& panel)
        {
            std::vector<ComponentEditor*> visible;
            for (ComponentEditor* editor : panel.GetComponentEditors())
            {
                if (!editor->isHidden())
                {
                    visible.push_back(editor);
                }
            }
            return visible;
        }

        //! In panel order, which follows the first entity's inspector order.
        static std::vector<std::string> Titles(const EntityPropertyEditor& panel)
        {
            // Reads the titles from the headers of the shown editors, so hidden pooled editors do
            // not appear with an outdated name.
            std::vector<std::string> titles;
            for (ComponentEditor* editor : VisibleEditors(panel))
            {
                titles.push_back(editor->GetHeader()->titleLabel()->text().toStdString());
            }
            return titles;
        }

        // For comparisons in which the order does not matter: an entity's activation may rearrange
        // its components, so a test with a lamp and a battery compares sorted titles.
        static std::vector<std::string> Sorted(std::vector<std::string> texts)
        {
            std::sort(texts.begin(), texts.end());
            return texts;
        }

        // Held by pointer because it is created at the start of the constructor body and handed
        // back for destruction in the destructor, after the panels have gone.
        std::unique_ptr<VQ::Console> m_console;
        VqTest::RecordingTrace m_trace;
        VqTest::InspectorApplication m_app;
        // The document property editor's row pools and handler registry.
        VQ::InstancePoolManager m_pools;
        PropertyEditorToolsSystem m_handlers;
        // Owns the descriptors made in the constructor and those a test adds for its own types.
        std::vector<std::unique_ptr<VQ::ComponentDescriptor>> m_descriptors;
        FakeInspectorServices m_services;
        FakeEditorHost m_host;
        VqTest::RecordingToolsApplication m_tools;
        // Declared last, so the panels would go before the services, the host and the application
        // even without the explicit clearing in the destructor.
        std::vector<std::unique_ptr<EntityPropertyEditor>> m_panels;
    };

    // With no selection the form shows none of its entity rows, and no assertion may have been
    // raised. The second half sets the form up on a widget without a name, which takes the form's
    // own name; the panel keeps "EntityPropertyEditor".
    TEST_F(EntityPropertyEditorTest, AnEmptyPanelHidesEveryEntityRowAndKeepsItsName)
    {
        EntityPropertyEditor& panel = MakePanel();
        EntityPropertyEditorUI& form = *panel.GetForm();
        EXPECT_EQ(panel.objectName(), QStringLiteral("EntityPropertyEditor"));
        EXPECT_EQ(form.m_entityDetailsLabel->objectName(), QStringLiteral("LabelEntityDetails"));
        EXPECT_EQ(form.m_horizontalLayout_search->count(), 0);
        for (QWidget* widget : std::initializer_list<QWidget*>{ form.m_entityNameEditor, form.m_entityNameLabel, form.m_entityIcon,
                 form.m_pinButton, form.m_statusLabel, form.m_statusComboBox, form.m_entityIdLabel, form.m_entityIdText, form.m_darkBox,
                 form.m_entitySearchBox, form.m_prefabContainerWidget, form.m_addComponentButton, form.m_entityDetailsLabel })
        {
            EXPECT_TRUE(widget->isHidden()) << widget->metaObject()->className();
        }
        EXPECT_TRUE(form.m_entityDetailsLabel->text().isEmpty());
        // The two rows are the fixed order that the status tests rely on: row 0 is "Universal" and
        // row 1 is "Editor only".
        ASSERT_EQ(form.m_statusComboBox->count(), 2);
        EXPECT_EQ(form.m_statusComboBox->itemText(0), QStringLiteral("Universal"));
        EXPECT_EQ(form.m_statusComboBox->itemText(1), QStringLiteral("Editor only"));
        auto* statusModel = qobject_cast<QStandardItemModel*>(form.m_statusComboBox->model());
        ASSERT_NE(statusModel, nullptr);
        EXPECT_TRUE(statusModel->item(1)->isCheckable());
        EXPECT_EQ(statusModel->parent(), form.m_statusComboBox) << "the status model goes with its combo box";
        EXPECT_EQ(form.m_addComponentButton->text(), QStringLiteral("添加组件 ▾"));
        EXPECT_TRUE(m_trace.Asserts().empty());

        // A bare widget stands in for the panel here, to show what the form's setup does when no
        // object name has been set beforehand.
        QWidget nameless;
        EntityPropertyEditorUI other;
        other.setupUi(&nameless);
        EXPECT_EQ(nameless.objectName(), QStringLiteral("EntityPropertyEditorUI"));
    }

    //! The panel finds the form's widgets and layouts by their names, as a style sheet or a test would.
    TEST_F(EntityPropertyEditorTest, TheFormNamesEveryWidgetAndLayoutOfItsTree)
    {
        QWidget panel;
        EntityPropertyEditorUI form;
        form.setupUi(&panel);
        const std::pair<const char*, QObject*> named[] = { { "verticalLayout_2", form.verticalLayout_2 }, { "verticalLayout", form.verticalLayout },
            { "m_entityDetailsLabel", form.m_entityDetailsLabel }, { "gridLayout", form.gridLayout }, { "m_entityIcon", form.m_entityIcon },
            { "horizontalLayout_2", form.horizontalLayout_2 }, { "m_entityNameLabel", form.m_entityNameLabel },
            { "m_entityNameEditor", form.m_entityNameEditor }, { "m_pinButton", form.m_pinButton }, { "m_darkBox", form.m_darkBox },
            { "verticalLayout_4", form.verticalLayout_4 }, { "m_entityIdWidget", form.m_entityIdWidget },
            { "horizontalLayout_5", form.horizontalLayout_5 }, { "m_entityIdLabel", form.m_entityIdLabel }, { "m_entityIdText", form.m_entityIdText },
            { "m_prefabContainerWidget", form.m_prefabContainerWidget }, { "horizontalLayout_7", form.horizontalLayout_7 },
            { "m_prefabContainerLabel", form.m_prefabContainerLabel }, { "m_prefabContainerText", form.m_prefabContainerText },
            { "m_statusWidget", form.m_statusWidget }, { "horizontalLayout_4", form.horizontalLayout_4 }, { "m_statusLabel", form.m_statusLabel },
            { "m_statusComboBox", form.m_statusComboBox }, { "horizontalLayout", form.horizontalLayout },
            { "m_addComponentButton", form.m_addComponentButton }, { "m_entitySearchBox", form.m_entitySearchBox }, { "line", form.line },
            { "m_horizontalLayout_search", form.m_horizontalLayout_search }, { "m_componentList", form.m_componentList },
            { "m_componentListContents", form.m_componentListContents }, { "verticalLayout_3", form.verticalLayout_3 } };
        // The lookup goes through the whole tree below the panel, and asks for QObject so that
        // layouts are found as well as widgets. An object that was not named, or not parented into
        // the tree, is reported by its name.
        for (const auto& [name, object] : named)
        {
            EXPECT_EQ(panel.findChild<QObject*>(QLatin1String(name)), object) << name;
        }
    }

    TEST_F(EntityPropertyEditorTest, MissingEditorServicesAreEachAssertedInOrder)
    {
        VqTest::InterfaceStandIn<Prefab::PrefabPublicInterface> noPrefab(nullptr);
        VqTest::InterfaceStandIn<Prefab::InstanceUpdateExecutorInterface> noExecutor(nullptr);
        VqTest::InterfaceStandIn<ReadOnlyEntityPublicInterface> noReadOnly(nullptr);
        VqTest::InterfaceStandIn<FocusModeInterface> noFocus(nullptr);
        noPrefab.Install();
        noExecutor.Install();
        noReadOnly.Install();
        noFocus.Install();
        // A local panel and not one of the fixture's: being declared last it is destroyed first,
        // while the null services are still installed.
        EntityPropertyEditor panel;
        EXPECT_EQ(m_trace.Asserts(), (std::vector<std::string>{ "EntityPropertyEditor requires a PrefabPublicInterface instance on Initialize.",
                                                                "EntityPropertyEditor - Could not retrieve instance of InstanceUpdateExecutorInterface",
                                                                "EntityPropertyEditor requires a ReadOnlyEntityPublicInterface instance on Initialize.",
                                                                "EntityPropertyEditor requires a FocusModeInterface instance on Initialize." }));
    }

    // The rebuild counter used here and in other tests is the list of propagation calls: one
    // rebuild adds one false. Three requests in a row leave the list empty until the event loop
    // turns, and then there is a single entry.
    TEST_F(EntityPropertyEditorTest, SeveralRefreshRequestsBeforeTheEventLoopRunLeadToOneRebuild)
    {
        EntityPropertyEditor& panel = MakePanel();
        // Showing the panel may already have made calls; they are dropped so that only those of
        // the requests below are counted.
        m_services.m_pauseCalls.clear();
        panel.QueuePropertyRefresh();
        panel.QueuePropertyRefresh();
        panel.QueuePropertyRefresh();
        EXPECT_TRUE(m_services.m_pauseCalls.empty()) << "deferred";
        QCoreApplication::processEvents();
        EXPECT_EQ(m_services.m_pauseCalls, std::vector<bool>{ false }) << "exactly one rebuild, which resumes propagation";
    }

    // An editor appears only for a component each selected entity has. Entity 1 has a lamp and a
    // battery, entity 2 only a lamp, so selecting both leaves the lamp, whose editor then holds
    // two components, one per entity. The battery's editor is hidden but stays in the pool, so the
    // pool still counts two.
    TEST_F(EntityPropertyEditorTest, SharedComponentsOfTheSelectionGetOneEditorEach)
    {
        MakeEntity(1, { new LampComponent(), new BatteryComponent() });
        MakeEntity(2, { new LampComponent() });
        EntityPropertyEditor& panel = MakePanel();
        EntityPropertyEditorUI& form = *panel.GetForm();

        Select({ VQ::EntityId(1) }, { VQ::EntityId(1) }, {});
        QCoreApplication::processEvents();
        EXPECT_EQ(Sorted(Titles(panel)), (std::vector<std::string>{ "Battery", "Lamp" }));
        EXPECT_EQ(form.m_entityNameEditor->text(), QStringLiteral("Entity 1"));
        EXPECT_EQ(form.m_entityIdText->text(), QStringLiteral("1"));
        EXPECT_FALSE(form.m_entityNameEditor->isHidden());
        EXPECT_FALSE(form.m_pinButton->isHidden());
        EXPECT_FALSE(form.m_entitySearchBox->isHidden());
        EXPECT_TRUE(form.m_entityDetailsLabel->isHidden());
        EXPECT_FALSE(form.m_addComponentButton->isHidden()) << "the lamp may be added to ordinary entities";

        // The first list is the whole selection, the second only what was added to it: entity 1
        // was selected before and does not appear again.
        Select({ VQ::EntityId(1), VQ::EntityId(2) }, { VQ::EntityId(2) }, {});
        QCoreApplication::processEvents();
        EXPECT_EQ(Titles(panel), std::vector<std::string>{ "Lamp" }) << "only what both have";
        EXPECT_EQ(panel.GetComponentEditors().size(), 2u) << "editors are pooled, not made again";
        EXPECT_EQ(VisibleEditors(panel)[0]->GetComponents().size(), 2u);
        EXPECT_EQ(form.m_entityNameEditor->text(), QStringLiteral("2 entities selected"));
        EXPECT_TRUE(form.m_entityNameEditor->isReadOnly());
        EXPECT_FALSE(form.m_entityDetailsLabel->isHidden());
        EXPECT_EQ(form.m_entityDetailsLabel->text(), QStringLiteral("Common components shown"));
    }

    // Handing over an empty function has to mean "no filter of the caller's" and bring back the
    // panel's own choice by kind of selection. The test first proves that a filter was in force,
    // by one that rejects all classes and hides the add button.
    TEST_F(EntityPropertyEditorTest, AnEmptyComponentFilterGivesTheChoiceBackToTheSelection)
    {
        // A filter that is no function would be called by every refresh that offers or copies components.
        MakeEntity(1, { new LampComponent(), new BatteryComponent() });
        EntityPropertyEditor& panel = MakePanel();
        EntityPropertyEditorUI& form = *panel.GetForm();
        panel.SetAddComponentMenuFilter([](const VQ::Serialize::ClassData&) { return false; });
        Select({ VQ::EntityId(1) }, { VQ::EntityId(1) }, {});
        QCoreApplication::processEvents();
        EXPECT_TRUE(form.m_addComponentButton->isHidden()) << "the caller's filter offers nothing";

        panel.SetAddComponentMenuFilter({});
        // Rebuilds in the call itself, so the checks below need no turn of the event loop.
        panel.UpdateContents();
        EXPECT_EQ(Sorted(Titles(panel)), (std::vector<std::string>{ "Battery", "Lamp" }));
        EXPECT_FALSE(form.m_addComponentButton->isHidden()) << "ordinary entities are offered the game components again";
        // The restored default also decides what may be copied: the lamp is in the game menu and
        // is copyable, the battery is not.
        for (ComponentEditor* editor : VisibleEditors(panel))
        {
            const bool lamp = editor->GetHeader()->titleLabel()->text() == QStringLiteral("Lamp");
            EXPECT_EQ(panel.AreComponentsCopyable(editor->GetComponents()), lamp) << "only the lamp is in the game menu";
        }
    }

    // Several components of one type are paired by position: the first lamp of one entity with the
    // first of the other, and so on. Two against two gives two editors; two against one gives one,
    // as the second lamp has no partner on entity 3.
    TEST_F(EntityPropertyEditorTest, ComponentsOfOneTypePairInOrderAndAMissingPartnerDropsTheGroup)
    {
        VQ::Entity& first = MakeEntity(1, { new LampComponent(), new LampComponent() });
        VQ::Entity& second = MakeEntity(2, { new LampComponent(), new LampComponent() });
        MakeEntity(3, { new LampComponent() });
        EntityPropertyEditor& panel = MakePanel();

        Select({ VQ::EntityId(1), VQ::EntityId(2) }, { VQ::EntityId(1), VQ::EntityId(2) }, {});
        QCoreApplication::processEvents();
        std::vector<ComponentEditor*> editors = VisibleEditors(panel);
        ASSERT_EQ(editors.size(), 2u);
        // Each editor lists the components in the order of the selection, the first entity's one
        // in front. The order from GetComponents is used, not the order of creation, because
        // activation may have changed it.
        for (std::size_t index = 0; index < 2; ++index)
        {
            EXPECT_EQ(editors[index]->GetComponents(),
                      (VQStd::vector<VQ::Component*>{ first.GetComponents()[index], second.GetComponents()[index] }));
        }

        Select({ VQ::EntityId(1), VQ::EntityId(3) }, { VQ::EntityId(3) }, { VQ::EntityId(2) });
        QCoreApplication::processEvents();
        EXPECT_EQ(VisibleEditors(panel).size(), 1u);
    }

    // A type that supplies its own match function is grouped by content and not by position. The
    // equal gauges stand second on the one list and second on the other, beside gauges of scale 1
    // and 3, which drop out.
    TEST_F(EntityPropertyEditorTest, ATypeThatComparesContentsGroupsOnlyEqualComponents)
    {
        // The editor base class has to be known to the serialize context before the gauge can name
        // it as its base. The fixture reflects only the plain component base.
        VqToolsFramework::Components::EditorComponentBase::Reflect(&m_app.Serialize());
        m_app.Serialize().Class<GaugeComponent, VqToolsFramework::Components::EditorComponentBase>()->Field("scale", &GaugeComponent::m_scale);
        m_app.Serialize().GetEditContext()->Class<GaugeComponent>("Gauge", "")->DataElement(0, &GaugeComponent::m_scale, "Scale", "");
        m_descriptors.emplace_back(GaugeComponent::CreateDescriptor());
        // Kept as plain pointers so that the result can be compared by identity; the entities made
        // below own them.
        auto* firstSmall = new GaugeComponent(1);
        auto* firstLarge = new GaugeComponent(2);
        auto* secondLarge = new GaugeComponent(2);
        auto* secondHuge = new GaugeComponent(3);
        MakeEntity(1, { firstSmall, firstLarge });
        MakeEntity(2, { secondHuge, secondLarge });
        EntityPropertyEditor& panel = MakePanel();

        Select({ VQ::EntityId(1), VQ::EntityId(2) }, { VQ::EntityId(1), VQ::EntityId(2) }, {});
        QCoreApplication::processEvents();
        const std::vector<ComponentEditor*> editors = VisibleEditors(panel);
        ASSERT_EQ(editors.size(), 1u) << "the scales 1 and 3 have no partner on the other entity";
        EXPECT_EQ(editors[0]->GetComponents(), (VQStd::vector<VQ::Component*>{ firstLarge, secondLarge }));
    }

    // A selection that still holds something is rebuilt later, together with any further change.
    // An empty one is rebuilt within the broadcast, so the panel does not go on showing components
    // of entities nobody has selected. The counter goes from 0 to 1 after the event loop, and then
    // to 2 without one.
    TEST_F(EntityPropertyEditorTest, DeselectingRebuildsAtOnceOnlyWhenNothingStaysSelected)
    {
        MakeEntity(1, { new LampComponent() });
        MakeEntity(2, { new LampComponent() });
        EntityPropertyEditor& panel = MakePanel();
        Select({ VQ::EntityId(1), VQ::EntityId(2) }, { VQ::EntityId(1), VQ::EntityId(2) }, {});
        QCoreApplication::processEvents();

        m_services.m_pauseCalls.clear();
        Select({ VQ::EntityId(1) }, {}, { VQ::EntityId(2) });
        EXPECT_TRUE(m_services.m_pauseCalls.empty()) << "something is still selected: deferred";
        QCoreApplication::processEvents();
        EXPECT_EQ(m_services.m_pauseCalls.size(), 1u);

        Select({}, {}, { VQ::EntityId(1) });
        EXPECT_EQ(m_services.m_pauseCalls.size(), 2u) << "nothing selected: at once";
        EXPECT_TRUE(VisibleEditors(panel).empty());
        EXPECT_TRUE(panel.GetForm()->m_entityNameEditor->isHidden());
    }

    // The filter works on the title and on the property rows, without regard to case, and takes
    // effect with each key typed. A new selection empties the box, and that in itself rebuilds the
    // panel at once; the titles then show both components again.
    TEST_F(EntityPropertyEditorTest, SearchNarrowsTheEditorsAndASelectionChangeClearsIt)
    {
        MakeEntity(1, { new LampComponent(), new BatteryComponent() });
        MakeEntity(2, { new LampComponent(), new BatteryComponent() });
        EntityPropertyEditor& panel = MakePanel();
        Select({ VQ::EntityId(1) }, { VQ::EntityId(1) }, {});
        QCoreApplication::processEvents();

        QLineEdit* search = panel.GetForm()->m_entitySearchBox;
        QTest::keyClicks(search, "BATT");
        EXPECT_EQ(Titles(panel), std::vector<std::string>{ "Battery" }) << "the name matches in any case; the lamp has no matching row";
        search->clear();
        QTest::keyClicks(search, "bright");
        EXPECT_EQ(Titles(panel), std::vector<std::string>{ "Lamp" }) << "a matching property keeps its component";

        // Cleared so that the one call counted below can only come from the change of selection.
        m_services.m_pauseCalls.clear();
        Select({ VQ::EntityId(2) }, { VQ::EntityId(2) }, { VQ::EntityId(1) });
        EXPECT_TRUE(search->text().isEmpty());
        EXPECT_EQ(m_services.m_pauseCalls.size(), 1u) << "emptying the box rebuilt at once";
        QCoreApplication::processEvents();
        EXPECT_EQ(Sorted(Titles(panel)), (std::vector<std::string>{ "Battery", "Lamp" }));
    }

    // The title and the typed text are both UTF-8 bytes of the same two characters. The test
    // follows the text from the box into the filter of the editors, where a conversion through
    // Latin-1 on the way would lose it.
    TEST_F(EntityPropertyEditorTest, SearchFindsNamesOutsideLatin1)
    {
        // A component whose name is written in Chinese ("lantern").
        const std::string lantern = "\xE7\x81\xAF\xE7\xAC\xBC";
        m_app.Serialize().Class<LanternComponent, VQ::Component>();
        m_app.Serialize().GetEditContext()->Class<LanternComponent>(lantern.c_str(), "");
        m_descriptors.emplace_back(LanternComponent::CreateDescriptor());
        MakeEntity(1, { new LampComponent(), new LanternComponent() });
        EntityPropertyEditor& panel = MakePanel();
        Select({ VQ::EntityId(1) }, { VQ::EntityId(1) }, {});
        QCoreApplication::processEvents();
        ASSERT_EQ(Sorted(Titles(panel)), (std::vector<std::string>{ "Lamp", lantern }));

        // Such text is typed through an input method, which commits it to the box.
        QLineEdit* search = panel.GetForm()->m_entitySearchBox;
        search->setFocus();
        // Key clicks carry only characters a key can produce, so the text is committed through an
        // input method event, which needs the box to have the focus.
        QInputMethodEvent typed;
        typed.setCommitString(QString::fromUtf8(lantern.c_str()));
        QApplication::sendEvent(search, &typed);
        ASSERT_EQ(search->text().toStdString(), lantern);
        EXPECT_EQ(Titles(panel), std::vector<std::string>{ lantern });
        for (ComponentEditor* editor : VisibleEditors(panel))
        {
            EXPECT_EQ(editor->GetReflectedPropertyEditor()->GetFilterString(), lantern) << "the editors are handed the text unchanged";
        }
    }

    // A pinned panel shows the ids it was given and ignores the selection. Id 7 belongs to no
    // entity and is left out of the answer, while the lamp of entity 1 remains shown after entity
    // 2 is selected.
    TEST_F(EntityPropertyEditorTest, APinnedPanelKeepsItsSetAndLeavesOutDestroyedEntities)
    {
        MakeEntity(1, { new LampComponent() });
        MakeEntity(2, { new BatteryComponent() });
        EntityPropertyEditor& pinned = MakePanel();
        pinned.SetOverrideEntityIds({ VQ::EntityId(1), VQ::EntityId(7) });
        EXPECT_EQ(Titles(pinned), std::vector<std::string>{ "Lamp" });
        EXPECT_TRUE(pinned.GetForm()->m_pinButton->isHidden());

        Select({ VQ::EntityId(2) }, { VQ::EntityId(2) }, {});
        QCoreApplication::processEvents();
        EXPECT_EQ(Titles(pinned), std::vector<std::string>{ "Lamp" });

        // The placeholder 99 shows whether the list is replaced or left alone: the first call
        // overwrites it with the entity that exists, the second must not touch it.
        EntityIdList shown{ VQ::EntityId(99) };
        pinned.GetSelectedEntities(shown);
        EXPECT_EQ(shown, EntityIdList{ VQ::EntityId(1) }) << "the entity 7 does not exist";

        // Takes the keyboard focus away from the panel. An active window is needed for the focus
        // to move at all, which is why this is asserted before the panel is asked.
        QLineEdit elsewhere;
        ASSERT_TRUE(VqTest::ShowActive(elsewhere));
        elsewhere.setFocus();
        QCoreApplication::processEvents();
        ASSERT_FALSE(pinned.DoesOwnFocus());
        EntityIdList untouched{ VQ::EntityId(99) };
        pinned.GetSelectedAndPinnedEntities(untouched);
        EXPECT_EQ(untouched, EntityIdList{ VQ::EntityId(99) }) << "the panel has no keyboard focus";

        // A level inspector needs more than ids: it stays empty until the host reports an open
        // level, and the host's change is noticed at the next rebuild.
        EntityPropertyEditor& level = MakePanel(true);
        level.SetOverrideEntityIds({ VQ::EntityId(1) });
        EXPECT_TRUE(VisibleEditors(level).empty()) << "no level open";
        m_host.m_levelOpen = true;
        level.UpdateContents();
        EXPECT_EQ(Titles(level), std::vector<std::string>{ "Lamp" });
    }

    // The button does not pin the panel it sits on. It hands the set of shown ids to the host,
    // which the recording host stores, so the number of requests and their content can be checked.
    TEST_F(EntityPropertyEditorTest, ThePinButtonAsksTheHostForAPinnedInspectorOfTheShownEntities)
    {
        MakeEntity(1, { new LampComponent() });
        EntityPropertyEditor& panel = MakePanel();
        Select({ VQ::EntityId(1) }, { VQ::EntityId(1) }, {});
        QCoreApplication::processEvents();
        QTest::mouseClick(panel.GetForm()->m_pinButton, Qt::LeftButton);
        ASSERT_EQ(m_host.m_pinned.size(), 1u);
        EXPECT_EQ(m_host.m_pinned[0], (VQStd::unordered_set<VQ::EntityId>{ VQ::EntityId(1) }));
    }

    // After the second selection only the battery is shown, but the pool holds two editors, and
    // the visit covers both. The visitor's answer controls the walk: "below 100" lets it run to
    // the end with 2 visits, "below 1" is false at the first and stops it at 1.
    TEST_F(EntityPropertyEditorTest, VisitingReachesHiddenEditorsAndStopsWhenTheVisitorSaysSo)
    {
        MakeEntity(1, { new LampComponent(), new BatteryComponent() });
        MakeEntity(2, { new BatteryComponent() });
        EntityPropertyEditor& panel = MakePanel();
        Select({ VQ::EntityId(1) }, { VQ::EntityId(1) }, {});
        QCoreApplication::processEvents();
        Select({ VQ::EntityId(2) }, { VQ::EntityId(2) }, { VQ::EntityId(1) });
        QCoreApplication::processEvents();
        ASSERT_EQ(VisibleEditors(panel).size(), 1u);

        int visited = 0;
        EntityPropertyEditorRequestBus::Broadcast(&EntityPropertyEditorRequests::VisitComponentEditors,
                                                  [&visited](const ComponentEditor*) { return ++visited < 100; });
        EXPECT_EQ(visited, 2) << "the unused editor too";
        visited = 0;
        EntityPropertyEditorRequestBus::Broadcast(&EntityPropertyEditorRequests::VisitComponentEditors,
                                                  [&visited](const ComponentEditor*) { return ++visited < 1; });
        EXPECT_EQ(visited, 1);
    }

    // The visitor makes the pool grow while the panel is walking over it. The walk has to cover
    // the two editors it started with and stop there, although there are three by the time it
    // ends.
    TEST_F(EntityPropertyEditorTest, AVisitorThatRebuildsThePanelEndsTheWalkOverTheEditorsItBegan)
    {
        MakeEntity(1, { new LampComponent(), new BatteryComponent() });
        MakeEntity(2, { new LampComponent(), new BatteryComponent(), new PlaylistComponent() });
        EntityPropertyEditor& panel = MakePanel();
        Select({ VQ::EntityId(1) }, { VQ::EntityId(1) }, {});
        QCoreApplication::processEvents();
        ASSERT_EQ(panel.GetComponentEditors().size(), 2u);

        // A search typed from inside the visit rebuilds at once, and the new entity needs more editors.
        std::vector<const ComponentEditor*> visited;
        EntityPropertyEditorRequestBus::Broadcast(&EntityPropertyEditorRequests::VisitComponentEditors,
            [&](const ComponentEditor* editor)
            {
                visited.push_back(editor);
                if (visited.size() == 1)
                {
                    // The selection is set without its events, so no deferred rebuild is queued;
                    // the text set in the next line triggers the rebuild inside the visit. Entity
                    // 2 has three components, one more than the pool has editors.
                    m_tools.m_selected = { VQ::EntityId(2) };
                    panel.GetForm()->m_entitySearchBox->setText("a");
                }
                return true;
            });
        // The walk goes on over the editors it began with, none visited twice, none freed.
        ASSERT_EQ(visited.size(), 2u);
        EXPECT_NE(visited[0], visited[1]);
        EXPECT_EQ(panel.GetComponentEditors().size(), 3u);
    }

    // The notification names the panel it comes from. A panel that hears its own name keeps its
    // selection, and one that hears another's gives it up, so that only one inspector has selected
    // components at a time.
    TEST_F(EntityPropertyEditorTest, AnotherPanelsSelectionClearsThisOnesAndItsOwnDoesNot)
    {
        MakeEntity(1, { new LampComponent() });
        EntityPropertyEditor& panel = MakePanel();
        Select({ VQ::EntityId(1) }, { VQ::EntityId(1) }, {});
        QCoreApplication::processEvents();
        ComponentEditor* editor = VisibleEditors(panel).at(0);

        editor->SetSelected(true);
        EntityPropertyEditorNotificationBus::Broadcast(&EntityPropertyEditorNotifications::OnComponentSelectionChanged, &panel,
                                                       VQStd::unordered_set<VQ::EntityComponentIdPair>{});
        EXPECT_TRUE(editor->IsSelected());
        EntityPropertyEditor& other = MakePanel();
        EntityPropertyEditorNotificationBus::Broadcast(&EntityPropertyEditorNotifications::OnComponentSelectionChanged, &other,
                                                       VQStd::unordered_set<VQ::EntityComponentIdPair>{});
        EXPECT_FALSE(editor->IsSelected());
    }

    // A change of selection normally clears the saved editor state, and the next rebuild then
    // shows nothing selected. In component mode the state is kept, because the selected editor
    // stands for the component being edited. Both halves run the same calls and differ only in the
    // mode flag.
    TEST_F(EntityPropertyEditorTest, InComponentModeASelectionChangeKeepsTheEditorSelection)
    {
        MakeEntity(1, { new LampComponent() });
        ComponentModeState componentMode;
        EntityPropertyEditor& panel = MakePanel();
        Select({ VQ::EntityId(1) }, { VQ::EntityId(1) }, {});
        QCoreApplication::processEvents();
        VisibleEditors(panel).at(0)->SetSelected(true);
        // What a rebuild restores is the saved state and not the flag on the editor, so the state
        // has to be saved after selecting by hand.
        panel.SaveComponentEditorState();

        componentMode.m_inComponentMode = true;
        Select({ VQ::EntityId(1) }, {}, {});
        panel.UpdateContents();
        EXPECT_TRUE(VisibleEditors(panel).at(0)->IsSelected()) << "restored from the saved state";

        componentMode.m_inComponentMode = false;
        Select({ VQ::EntityId(1) }, {}, {});
        panel.UpdateContents();
        EXPECT_FALSE(VisibleEditors(panel).at(0)->IsSelected());
    }

    // The kind of property editor is chosen when a component editor is made, so changing that
    // switch has to replace the editors. The other command must leave the very same editor object
    // in place.
    TEST_F(EntityPropertyEditorTest, TheConsoleSwitchRecreatesEveryEditorAndOtherCommandsDoNothing)
    {
        MakeEntity(1, { new LampComponent() });
        EntityPropertyEditor& panel = MakePanel();
        Select({ VQ::EntityId(1) }, { VQ::EntityId(1) }, {});
        QCoreApplication::processEvents();
        const ComponentEditor* before = panel.GetComponentEditors().at(0);
        EXPECT_NE(before->GetReflectedPropertyEditor(), nullptr);

        m_console->PerformCommand("ed_enableInspectorOverrideManagement false");
        EXPECT_EQ(panel.GetComponentEditors().at(0), before);

        m_console->PerformCommand("ed_enableDPEInspector true");
        ASSERT_EQ(panel.GetComponentEditors().size(), 1u);
        EXPECT_NE(panel.GetComponentEditors().at(0), before);
        EXPECT_NE(panel.GetComponentEditors().at(0)->GetDocumentPropertyEditor(), nullptr) << "made with the new value";
        // Carries out the pending deferred deletions now, while the fixture is still whole. The
        // old editor's address could be compared above because the deletion had not yet run.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Walks through the kinds of selection: nothing, a prefab container, ordinary entities, both
    // together, and the level's container with an ordinary entity. Each kind decides the layout,
    // whether components may be changed, and whether they may be added, and these answers are not
    // the same: the mixed selection allows changes but no adding.
    TEST_F(EntityPropertyEditorTest, SelectionKindsDecideTheLayoutAndWhetherComponentsMayBeAdded)
    {
        MakeEntity(1, { new LampComponent() });
        MakeEntity(2, { new LampComponent() });
        // Entity 1 is a prefab container from here until the set is cleared further down; entity 2
        // is ordinary throughout.
        m_services.m_containers = { 1 };
        EntityPropertyEditor& panel = MakePanel();
        using Type = EntityPropertyEditor::SelectionEntityTypeInfo;
        using Layout = EntityPropertyEditor::InspectorLayout;

        EXPECT_EQ(panel.GetSelectionEntityTypeInfo({}), Type::Nothing);
        m_services.m_readOnlyQueries = 0;
        EXPECT_EQ(panel.GetSelectionEntityTypeInfo({ VQ::EntityId(1), VQ::EntityId(2) }), Type::Mixed);
        EXPECT_EQ(panel.GetSelectionEntityTypeInfo({ VQ::EntityId(2) }), Type::StandardEntities);

        Select({ VQ::EntityId(1) }, { VQ::EntityId(1) }, {});
        QCoreApplication::processEvents();
        EXPECT_EQ(panel.GetCurrentInspectorLayout(), Layout::PrefabContainers);
        EXPECT_FALSE(panel.GetForm()->m_prefabContainerWidget->isHidden());
        EXPECT_TRUE(panel.GetForm()->m_addComponentButton->isHidden());
        EXPECT_EQ(panel.GetForm()->m_prefabContainerText->text(), QStringLiteral("Prefabs/House.prefab"));
        EXPECT_FALSE(panel.AllowAnyComponentModification());
        m_services.m_prefabPath = "Prefabs/<i>a<b>c & R&amp;D.prefab"; // a path that reads as mark-up
        // Selecting the other entity and coming back makes the panel read the path again. The
        // label is then asked how its text reads to a person, which must be the path character for
        // character, with its angle brackets and ampersands.
        Select({ VQ::EntityId(2) }, { VQ::EntityId(2) }, {});
        Select({ VQ::EntityId(1) }, { VQ::EntityId(1) }, {});
        QCoreApplication::processEvents();
        const VqQtComponents::ElidingLabel& path = *panel.GetForm()->m_prefabContainerText;
        EXPECT_EQ(VqTest::ReadsAs(path, path.text()).toStdString(), m_services.m_prefabPath);

        // The container set is emptied and entity 1 becomes the level's container, so the same two
        // entities reach the mixed layout by another way.
        m_services.m_containers.clear();
        m_services.m_levelContainer = VQ::EntityId(1);
        Select({ VQ::EntityId(1), VQ::EntityId(2) }, { VQ::EntityId(2) }, {});
        QCoreApplication::processEvents();
        EXPECT_EQ(panel.GetCurrentInspectorLayout(), Layout::Mixed);
        EXPECT_TRUE(panel.AllowAnyComponentModification());
        EXPECT_FALSE(panel.CanAddComponentsToSelection(panel.GetSelectionEntityTypeInfo({ VQ::EntityId(1), VQ::EntityId(2) })));
        EXPECT_TRUE(panel.CanAddComponentsToSelection(Type::StandardEntities));

        // Entity 2 is in the shown selection, and one read-only entity is enough to forbid adding,
        // even when the question is asked for the ordinary kind.
        m_services.m_readOnlyEntities = { 2 };
        panel.UpdateContents();
        EXPECT_FALSE(panel.CanAddComponentsToSelection(Type::StandardEntities)) << "a read-only entity is shown";
    }

    // Each case asks one panel the same question twice, before and after the services are
    // destroyed and the fixture's own take their place. The second answer must equal that of a
    // panel built afterwards, which shows that the panel looks the services up instead of keeping
    // the ones it started with.
    TEST_F(EntityPropertyEditorTest, APanelBuiltBeforeItsServicesWereReplacedAsksTheCurrentOnes)
    {
        // The prefab and read-only services belong to system components that may be deactivated and activated
        // again while the inspector stays open.
        using Layout = EntityPropertyEditor::InspectorLayout;
        struct Case
        {
            const char* name;
            std::function<void(FakeInspectorServices&)> arrange;
            std::function<std::string(EntityPropertyEditor&)> ask;
        };
        const Case cases[] = {
            { "a read-only entity is shown", [](FakeInspectorServices& s) { s.m_readOnlyEntities = { 1 }; },
                [](EntityPropertyEditor& panel)
                {
                    panel.UpdateContents();
                    return std::string(panel.CanAddComponentsToSelection(EntityPropertyEditor::SelectionEntityTypeInfo::StandardEntities) ? "may add" : "may not add");
                } },
            { "a prefab container is shown", [](FakeInspectorServices& s) { s.m_containers = { 1 }; },
                [](EntityPropertyEditor& panel)
                {
                    panel.UpdateContents();
                    return std::string(panel.GetCurrentInspectorLayout() == Layout::PrefabContainers ? "containers" : "entities");
                } },
        };
        // Set before any panel exists: the panels made in the loop read the selection from the
        // tools application when they first build.
        Select({ VQ::EntityId(1) }, { VQ::EntityId(1) }, {});
        for (const Case& test : cases)
        {
            SCOPED_TRACE(test.name);
            // Constructed after the fixture's services, this second set is the one in force until
            // it is reset. The case changes it so that its answer differs from the fixture's.
            auto former = std::make_unique<FakeInspectorServices>();
            test.arrange(*former);
            EntityPropertyEditor& panel = MakePanel();
            ASSERT_TRUE(Settled(panel));
            const std::string stale = test.ask(panel);
            former.reset();
            EntityPropertyEditor& fresh = MakePanel();
            ASSERT_TRUE(Settled(fresh));
            // Guards the test itself: if both sets of services gave the same answer, the
            // comparison at the end would prove nothing.
            ASSERT_NE(test.ask(fresh), stale) << "the former services are the ones asked while they are published";

            const VqTest::ScopedFreedMemoryPoison poison;
            EXPECT_EQ(test.ask(panel), test.ask(fresh));
        }
    }

    // What a lock dims depends on what is shown. An empty panel has only its details label to dim,
    // while one with an entity dims the name and the component editors too.
    TEST_F(EntityPropertyEditorTest, LockingWithNothingShownDimsOnlyTheDetailsLabel)
    {
        EntityPropertyEditor& panel = MakePanel();
        EditorWindowUIRequestBus::Broadcast(&EditorWindowUIRequests::SetEditorUiEnabled, false);
        EXPECT_FALSE(panel.GetForm()->m_entityDetailsLabel->isEnabled());
        EXPECT_TRUE(panel.GetForm()->m_entityNameEditor->isEnabled());
        EditorWindowUIRequestBus::Broadcast(&EditorWindowUIRequests::SetEditorUiEnabled, true);
        EXPECT_TRUE(panel.GetForm()->m_entityDetailsLabel->isEnabled());

        MakeEntity(1, { new LampComponent() });
        Select({ VQ::EntityId(1) }, { VQ::EntityId(1) }, {});
        QCoreApplication::processEvents();
        EditorWindowUIRequestBus::Broadcast(&EditorWindowUIRequests::SetEditorUiEnabled, false);
        EXPECT_FALSE(panel.GetForm()->m_entityNameEditor->isEnabled());
        EXPECT_FALSE(VisibleEditors(panel).at(0)->isEnabled());
    }

    // The lock has to survive what normally sets the enabled state afresh: a rebuild for another
    // entity, a rebuild that needs more editors, and an announced status change. The last case
    // unlocks a read-only entity, where the status box has to stay disabled for the other reason.
    TEST_F(EntityPropertyEditorTest, TheEditorsLockHoldsOverRebuildsAndUnlockingKeepsTheReadOnlyLimit)
    {
        MakeEntity(1, { new LampComponent() });
        MakeEntity(2, { new LampComponent(), new BatteryComponent() });
        MakeEntity(3, { new LampComponent() });
        m_services.m_readOnlyEntities = { 3 };
        EntityPropertyEditor& panel = MakePanel();
        const auto setEditorUiEnabled = [](bool enabled)
        { EditorWindowUIRequestBus::Broadcast(&EditorWindowUIRequests::SetEditorUiEnabled, enabled); };
        // Rebuilds in the call itself, so the order of locking and showing in the loop is exactly
        // the order the panel sees.
        const auto show = [&](const EntityIdList& shown)
        {
            Select(shown, shown, {});
            panel.UpdateContents();
        };
        struct Case
        {
            const char* name;
            EntityIdList shownWhenLocked;
            EntityIdList shownAfter;
            bool statusAnnounced;
            bool unlocked;
        };
        const Case cases[] = {
            { "locked with nothing shown, then an entity shows", {}, { VQ::EntityId(1) }, false, false },
            { "locked, then another entity with more components shows", { VQ::EntityId(1) }, { VQ::EntityId(2) }, false, false },
            { "locked, then a status change is announced", { VQ::EntityId(1) }, { VQ::EntityId(1) }, true, false },
            { "a read-only entity locked and unlocked", { VQ::EntityId(3) }, { VQ::EntityId(3) }, false, true },
        };
        for (const Case& c : cases)
        {
            // Each case starts unlocked, because the lock of the case before it is otherwise still
            // held by the shared panel.
            setEditorUiEnabled(true);
            show(c.shownWhenLocked);
            setEditorUiEnabled(false);
            show(c.shownAfter);
            if (c.statusAnnounced)
            {
                VQ::EntitySystemBus::Broadcast(&VQ::EntitySystemEvents::OnEntityStartStatusChanged, c.shownAfter.front());
            }
            if (c.unlocked)
            {
                setEditorUiEnabled(true);
            }
            // Disabled in all four cases, for two reasons: the host's lock in the first three, the
            // read-only entity in the last. The name box and the editors are checked only where
            // the lock is still on.
            EXPECT_FALSE(panel.GetForm()->m_statusComboBox->isEnabled()) << c.name;
            if (!c.unlocked)
            {
                EXPECT_FALSE(panel.GetForm()->m_entityNameEditor->isEnabled()) << c.name;
                ASSERT_FALSE(VisibleEditors(panel).empty()) << c.name;
                for (ComponentEditor* editor : VisibleEditors(panel))
                {
                    EXPECT_FALSE(editor->isEnabled()) << c.name;
                }
            }
        }
    }

    // The lock of a pinned panel follows the focus mode: it holds while the entity lies under a
    // closed container. The event carries no useful ids here, so the outcome rests on what the
    // container service answers when the panel asks it.
    TEST_F(EntityPropertyEditorTest, AFocusChangeLocksAPinnedPanelWhoseEntityIsUnderAClosedContainer)
    {
        MakeEntity(1, { new LampComponent() });
        EntityPropertyEditor& pinned = MakePanel();
        pinned.SetOverrideEntityIds({ VQ::EntityId(1) });
        ASSERT_TRUE(Settled(pinned));
        QLineEdit* name = pinned.GetForm()->m_entityNameEditor;
        ASSERT_TRUE(name->isEnabled());
        // The panel settles its lock once every listener has heard of the change.
        m_services.m_underClosedContainer = { 1 };
        FocusModeNotificationBus::Event(GetEntityContextId(), &FocusModeNotifications::OnEditorFocusChanged, VQ::EntityId(), VQ::EntityId());
        EXPECT_TRUE(QTest::qWaitFor([name] { return !name->isEnabled(); }, 10000));

        m_services.m_underClosedContainer.clear();
        FocusModeNotificationBus::Event(GetEntityContextId(), &FocusModeNotifications::OnEditorFocusChanged, VQ::EntityId(), VQ::EntityId());
        EXPECT_TRUE(QTest::qWaitFor([name] { return name->isEnabled(); }, 10000));
    }

    // Two independent reasons can lock a panel, and it is usable only when neither holds. In the
    // first case only the host locks, so its unlock frees the panel. In the second the focus lock
    // is there as well, so the host's unlock changes nothing until the container is opened and the
    // focus changes again.
    TEST_F(EntityPropertyEditorTest, TheHostsLockAndTheFocusLockNeverLiftEachOther)
    {
        MakeEntity(1, { new LampComponent() });
        const auto setEditorUiEnabled = [](bool enabled)
        { EditorWindowUIRequestBus::Broadcast(&EditorWindowUIRequests::SetEditorUiEnabled, enabled); };
        const auto focusChanged = [this]()
        {
            FocusModeNotificationBus::Event(GetEntityContextId(), &FocusModeNotifications::OnEditorFocusChanged, VQ::EntityId(), VQ::EntityId());
            // The check runs a millisecond after the change.
            QTest::qWait(30);
        };
        struct Case
        {
            const char* name;
            bool pinned;
            //! The focus check locks the pinned panel: its entity goes under a closed container.
            bool underClosedContainer;
        };
        for (const Case& c : { Case{ "the host locks the panel that follows the selection, then the focus changes", false, false },
                 Case{ "the focus locks a pinned panel, then the host locks and unlocks", true, true } })
        {
            SCOPED_TRACE(c.name);
            // Both locks are released before the panel is made, since services and host are shared
            // with the case before it.
            m_services.m_underClosedContainer.clear();
            setEditorUiEnabled(true);
            EntityPropertyEditor& panel = MakePanel();
            if (c.pinned)
            {
                panel.SetOverrideEntityIds({ VQ::EntityId(1) });
            }
            else
            {
                Select({ VQ::EntityId(1) }, { VQ::EntityId(1) }, {});
                panel.UpdateContents();
            }
            ASSERT_TRUE(Settled(panel));
            QLineEdit* name = panel.GetForm()->m_entityNameEditor;
            ASSERT_TRUE(name->isEnabled());

            setEditorUiEnabled(false);
            if (c.underClosedContainer)
            {
                m_services.m_underClosedContainer = { 1 };
            }
            focusChanged();
            EXPECT_FALSE(name->isEnabled()) << "both locks hold";
            setEditorUiEnabled(true);
            // Expected enabled in the first case and disabled in the second: the flag of the case
            // is the focus lock, which the host's unlock has no say in.
            EXPECT_EQ(name->isEnabled(), !c.underClosedContainer) << "the host's unlock leaves the focus lock";
            EXPECT_EQ(VisibleEditors(panel).at(0)->isEnabled(), !c.underClosedContainer);
            m_services.m_underClosedContainer.clear();
            focusChanged();
            EXPECT_TRUE(name->isEnabled()) << "no lock is left";
        }
    }

    // Three kinds of panel hear the reset. Only the one that has its own ids and is no level
    // inspector asks the host to close it, although the level inspector was given ids as well.
    TEST_F(EntityPropertyEditorTest, AContextResetClosesPinnedPanelsButNotTheLevelInspectorOrTheMainOne)
    {
        MakeEntity(1, { new LampComponent() });
        EntityPropertyEditor& main = MakePanel();
        EntityPropertyEditor& pinned = MakePanel();
        pinned.SetOverrideEntityIds({ VQ::EntityId(1) });
        EntityPropertyEditor& level = MakePanel(true);
        level.SetOverrideEntityIds({ VQ::EntityId(1) });
        EditorEntityContextNotificationBus::Broadcast(&EditorEntityContextNotification::OnPrepareForContextReset);
        EXPECT_EQ(m_host.m_closed, std::vector<QWidget*>{ &pinned });
        (void)main;
    }

    // The host here really destroys panels from inside the announcement. In the first case three
    // pinned panels close one after another, giving 3 requests; in the second the first close
    // destroys all three, so no other is left to ask and there is 1.
    TEST_F(EntityPropertyEditorTest, AHostThatDestroysThePinnedPanelsItClosesLeavesTheOthersListening)
    {
        // The host deletes an inspector's window when asked to close it, in the middle of the reset's
        // announcement; the other pinned panels still hear it and close, and the main panel goes on working.
        MakeEntity(1, { new LampComponent() });
        EntityPropertyEditor& main = MakePanel();
        struct Case
        {
            const char* m_what;
            bool m_destroyAllAtFirst;
        };
        for (const Case& c : { Case{ "each destroyed as it closes", false }, Case{ "all destroyed at the first close", true } })
        {
            SCOPED_TRACE(c.m_what);
            for (int pinned = 0; pinned < 3; ++pinned)
            {
                MakePanel().SetOverrideEntityIds({ VQ::EntityId(1) });
            }
            m_host.m_closed.clear();
            // Runs inside the host's close request, while the announcement is still going round
            // the panels. It erases either the panel named or all pinned ones, and spares the main
            // panel, which the following checks use.
            m_host.m_whileClosing = [this, &c, &main](QWidget* inspector)
            {
                m_panels.erase(std::remove_if(m_panels.begin(), m_panels.end(),
                                   [&](const std::unique_ptr<EntityPropertyEditor>& panel)
                                   { return panel.get() != &main && (c.m_destroyAllAtFirst || panel.get() == inspector); }),
                    m_panels.end());
            };
            EditorEntityContextNotificationBus::Broadcast(&EditorEntityContextNotification::OnPrepareForContextReset);
            EXPECT_EQ(m_host.m_closed.size(), c.m_destroyAllAtFirst ? 1u : 3u);
            ASSERT_EQ(m_panels.size(), 1u);
            EXPECT_EQ(m_panels.front().get(), &main);
            // Removed before the second announcement: the count has to stay as it was, because the
            // only panel left is the main one, which does not close.
            m_host.m_whileClosing = nullptr;
            EditorEntityContextNotificationBus::Broadcast(&EditorEntityContextNotification::OnPrepareForContextReset);
            EXPECT_EQ(m_host.m_closed.size(), c.m_destroyAllAtFirst ? 1u : 3u) << "the main panel never closes";
        }
        Select({ VQ::EntityId(1) }, { VQ::EntityId(1) }, {});
        QCoreApplication::processEvents();
        EXPECT_FALSE(VisibleEditors(main).empty());
    }

    // The event is addressed to the entity and carries the component's id. The panel has to find
    // the one editor that holds this component and queue a refresh of its values, leaving the
    // battery's editor without one.
    TEST_F(EntityPropertyEditorTest, AnEditAnnouncedElsewhereRefreshesOnlyTheEditorHoldingTheComponent)
    {
        auto* lamp = new LampComponent();
        MakeEntity(1, { lamp, new BatteryComponent() });
        EntityPropertyEditor& panel = MakePanel();
        Select({ VQ::EntityId(1) }, { VQ::EntityId(1) }, {});
        QCoreApplication::processEvents();
        PropertyEditorEntityChangeNotificationBus::Event(VQ::EntityId(1), &PropertyEditorEntityChangeNotifications::OnEntityComponentPropertyChanged,
                                                         lamp->GetId());
        for (ComponentEditor* editor : VisibleEditors(panel))
        {
            const bool holdsLamp = editor->GetComponents().front() == lamp;
            EXPECT_EQ(editor->GetReflectedPropertyEditor()->GetQueuedRefreshLevel(), holdsLamp ? RefreshValues : RefreshNone)
                << editor->GetHeader()->titleLabel()->text().toStdString();
        }
    }

    // The box combines two facts for each entity, whether it is editor-only and whether it starts
    // active. When the entities agree one row is checked; when they differ a row that only some
    // share is partly checked and the header reads as a multiple selection. An inactive entity
    // alone is shown as "Editor only", but mixed with an active one it does not check that row.
    TEST_F(EntityPropertyEditorTest, TheStatusBoxShowsTheSharedStartStatusOrTheMixedState)
    {
        EditorOnlyFlags flags;
        for (VQ::u64 id : { 1, 2, 3 })
        {
            MakeEntity(id, { new LampComponent() });
            flags.Watch(VQ::EntityId(id));
        }
        // The third entity made, so index 2 is id 3. It starts inactive but is not flagged
        // editor-only, unlike entity 2, which is flagged but starts active.
        m_app.m_entities[2]->SetRuntimeActiveByDefault(false);
        flags.m_editorOnly = { 2 };
        EntityPropertyEditor& panel = MakePanel();
        StatusComboBox* box = panel.GetForm()->m_statusComboBox;
        auto* model = qobject_cast<QStandardItemModel*>(box->model());
        struct Case
        {
            const char* name;
            EntityIdList shown;
            QString header;
            Qt::CheckState universal;
            Qt::CheckState editorOnly;
            std::size_t warnings;
        };
        const Case cases[] = {
            { "active alone", { VQ::EntityId(1) }, QStringLiteral("Universal"), Qt::Checked, Qt::Unchecked, 0 },
            { "editor-only alone", { VQ::EntityId(2) }, QStringLiteral("Editor only"), Qt::Unchecked, Qt::Checked, 0 },
            { "active and editor-only", { VQ::EntityId(1), VQ::EntityId(2) }, QStringLiteral("- Multiple selected -"), Qt::PartiallyChecked,
              Qt::PartiallyChecked, 0 },
            { "all inactive", { VQ::EntityId(3) }, QStringLiteral("Editor only"), Qt::Unchecked, Qt::Checked, 2 },
            { "inactive and active", { VQ::EntityId(1), VQ::EntityId(3) }, QStringLiteral("- Multiple selected -"), Qt::PartiallyChecked,
              Qt::Unchecked, 1 },
        };
        for (const Case& c : cases)
        {
            // Warnings add up in the trace, so each case starts with an empty one and counts only
            // its own.
            m_trace.Clear();
            // The selection is set directly and the panel rebuilt by hand, which keeps each case
            // to one rebuild; a second would add its warnings to the count.
            m_tools.m_selected = c.shown;
            panel.UpdateContents();
            EXPECT_EQ(box->headerOverride(), c.header) << c.name;
            EXPECT_EQ(model->item(0)->checkState(), c.universal) << c.name;
            EXPECT_EQ(model->item(1)->checkState(), c.editorOnly) << c.name;
            const std::vector<std::string> warnings = m_trace.Warnings();
            // Counts only the lines that begin with the prefab prefix: searching backwards from
            // position 0 can match nowhere but at the start. Other warnings do not disturb the
            // number.
            EXPECT_EQ(std::count_if(warnings.begin(), warnings.end(), [](const std::string& line) { return line.rfind("Prefab: ", 0) == 0; }),
                      static_cast<std::ptrdiff_t>(c.warnings))
                << c.name;
        }
    }

    // The entity is both flagged and set to start inactive, so choosing "Universal" has two things
    // to change. Both have to happen inside one undo step, and the box must then show the new
    // status.
    TEST_F(EntityPropertyEditorTest, ChoosingUniversalClearsEditorOnlyInOneUndoStep)
    {
        EditorOnlyFlags flags;
        MakeEntity(1, { new LampComponent() });
        flags.Watch(VQ::EntityId(1));
        flags.m_editorOnly = { 1 };
        m_app.m_entities[0]->SetRuntimeActiveByDefault(false);
        EntityPropertyEditor& panel = MakePanel();
        Select({ VQ::EntityId(1) }, { VQ::EntityId(1) }, {});
        QCoreApplication::processEvents();
        // Emptied so that the first entry can only be the beginning of the step opened by the
        // choice below.
        m_tools.m_log.clear();

        panel.GetForm()->m_statusComboBox->setCurrentIndex(0);
        EXPECT_TRUE(flags.m_editorOnly.empty());
        EXPECT_TRUE(m_app.m_entities[0]->IsRuntimeActiveByDefault());
        ASSERT_FALSE(m_tools.m_log.empty());
        EXPECT_EQ(m_tools.m_log.front(), "begin Change Status");
        EXPECT_EQ(panel.GetForm()->m_statusComboBox->headerOverride(), QStringLiteral("Universal")) << "the box follows the change";
    }

    // A listener told that the entity will start active may delete it: the status goes on with the entities still there.
    TEST_F(EntityPropertyEditorTest, AStatusChangeWhoseListenerDeletesTheEntityTouchesItNoMore)
    {
        // Deletes whatever its callback deletes at the moment an entity's activation changes,
        // which is in the middle of the panel's status change. It connects on construction, so it
        // is made only after the panel has settled on its selection.
        struct Deleter : VqToolsFramework::EditorEntityRuntimeActivationChangeNotificationBus::Handler
        {
            Deleter() { BusConnect(); }
            ~Deleter() override { BusDisconnect(); }
            void OnEntityRuntimeActivationChanged(VQ::EntityId, bool) override { m_delete(); }
            std::function<void()> m_delete;
        };
        EditorOnlyFlags flags;
        MakeEntity(1, { new LampComponent() });
        flags.Watch(VQ::EntityId(1));
        flags.m_editorOnly = { 1 };
        EntityPropertyEditor& panel = MakePanel();
        Select({ VQ::EntityId(1) }, { VQ::EntityId(1) }, {});
        QCoreApplication::processEvents();
        Deleter deleter;
        deleter.m_delete = [this] { m_app.m_entities.pop_back(); };
        m_tools.m_log.clear();

        panel.GetForm()->m_statusComboBox->setCurrentIndex(0);
        EXPECT_TRUE(m_app.m_entities.empty());
        // The flag lives in the test's handler and not in the entity, so it can still be read, and
        // must be cleared, after the entity has gone.
        EXPECT_TRUE(flags.m_editorOnly.empty());
        ASSERT_FALSE(m_tools.m_log.empty());
        EXPECT_EQ(m_tools.m_log.front(), "begin Change Status");
    }

    // A combo box reports no change when its current row is picked again. Each case first shows
    // the single entity that leaves the box on the very row picked later, then the mixed pair, and
    // then picks: row 0 clears the flag of both, row 1 sets it on both.
    TEST_F(EntityPropertyEditorTest, EitherStatusPickedForAMixedSelectionIsApplied)
    {
        // The box shows the mixed state over whatever row it showed before; picking that same row must still apply.
        EditorOnlyFlags flags;
        for (VQ::u64 id : { 1, 2 })
        {
            MakeEntity(id, { new LampComponent() });
            flags.Watch(VQ::EntityId(id));
        }
        EntityPropertyEditor& panel = MakePanel();
        StatusComboBox* box = panel.GetForm()->m_statusComboBox;
        struct Case
        {
            const char* name;
            VQ::EntityId shownBefore;
            int picked;
            std::set<VQ::u64> editorOnlyAfter;
        };
        const Case cases[] = {
            { "Universal after the active entity alone", VQ::EntityId(1), 0, {} },
            { "Editor only after the editor-only entity alone", VQ::EntityId(2), 1, { 1, 2 } },
        };
        for (const Case& c : cases)
        {
            // Restored for each case, as the one before has changed the flags: entity 2 alone is
            // editor-only.
            flags.m_editorOnly = { 2 };
            Select({ c.shownBefore }, { c.shownBefore }, {});
            panel.UpdateContents();
            Select({ VQ::EntityId(1), VQ::EntityId(2) }, { VQ::EntityId(1), VQ::EntityId(2) }, {});
            panel.UpdateContents();
            ASSERT_EQ(box->headerOverride(), QStringLiteral("- Multiple selected -")) << c.name;

            // The pick goes through the open list with real keys, because setCurrentIndex with the
            // row already current would not count as a pick. Home and then one Down per step reach
            // the row wanted, and Return takes it.
            QTest::mouseClick(box, Qt::LeftButton, {}, box->rect().center());
            QAbstractItemView* view = box->view();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(view->window())) << c.name;
            QTest::keyClick(view, Qt::Key_Home);
            for (int step = 0; step < c.picked; ++step)
            {
                QTest::keyClick(view, Qt::Key_Down);
            }
            QTest::keyClick(view, Qt::Key_Return);
            ASSERT_FALSE(view->isVisible()) << c.name << ": the pick closes the list";
            EXPECT_EQ(flags.m_editorOnly, c.editorOnlyAfter) << c.name;
            EXPECT_EQ(box->headerOverride().toStdString(), box->itemText(c.picked).toStdString()) << c.name;
        }
    }

    // The wheel is turned one notch down, which would move the box from row 0 to row 1. Without
    // the focus the box has to ignore it, so that scrolling the panel does not change an entity's
    // status in passing.
    TEST_F(EntityPropertyEditorTest, TheWheelOverAnUnfocusedStatusBoxChangesNothing)
    {
        MakeEntity(1, { new LampComponent() });
        EntityPropertyEditor& panel = MakePanel();
        Select({ VQ::EntityId(1) }, { VQ::EntityId(1) }, {});
        QCoreApplication::processEvents();
        StatusComboBox* box = panel.GetForm()->m_statusComboBox;
        box->clearFocus();
        QWheelEvent wheel(QPointF(5, 5), box->mapToGlobal(QPoint(5, 5)), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(box, &wheel);
        EXPECT_EQ(box->currentIndex(), 0);
        EXPECT_TRUE(m_app.m_entities[0]->IsRuntimeActiveByDefault());
    }

    // The log has to read begin, dirty and end for one rename. Pressing Return again with the same
    // name must add nothing, and an empty name is refused by putting the old one back in the box.
    TEST_F(EntityPropertyEditorTest, RenamingASingleEntityIsOneUndoStepAndTheSameNameNone)
    {
        MakeEntity(1, { new LampComponent() });
        EntityPropertyEditor& panel = MakePanel();
        Select({ VQ::EntityId(1) }, { VQ::EntityId(1) }, {});
        QCoreApplication::processEvents();
        QLineEdit* name = panel.GetForm()->m_entityNameEditor;
        m_tools.m_log.clear();

        name->setFocus();
        name->selectAll();
        QTest::keyClicks(name, "Street lamp");
        QTest::keyClick(name, Qt::Key_Return);
        EXPECT_EQ(m_app.m_entities[0]->GetName(), "Street lamp");
        EXPECT_EQ(m_tools.m_log, (std::vector<std::string>{ "begin Modify Entity Name", "dirty 1", "end" }));

        m_tools.m_log.clear();
        QTest::keyClick(name, Qt::Key_Return);
        EXPECT_TRUE(m_tools.m_log.empty()) << "the same name records nothing";

        name->clear();
        QTest::keyClick(name, Qt::Key_Return);
        // The refused name is checked after a turn of the event loop, so a restored text that
        // arrives through a queued refresh counts as well.
        QCoreApplication::processEvents();
        EXPECT_EQ(name->text(), QStringLiteral("Street lamp")) << "an empty name is refused";
    }

    // A rename is announced once, by the entity taking its new name; a listener of the entity may delete it then,
    // and the rename still marks the entity it renamed dirty, by its id, without reading the deleted entity.
    TEST_F(EntityPropertyEditorTest, ARenameIsAnnouncedOnceAndTheListenerMayDeleteTheEntity)
    {
        // Hears the new name from the entity itself and may then delete it. It has no connection
        // of its own at first: the test connects it to one id after the panel has been set up.
        struct Listener : VQ::EntityBus::Handler
        {
            ~Listener() override { BusDisconnect(); }
            void OnEntityNameChanged(const VQStd::string& name) override
            {
                m_names.push_back(name);
                if (m_delete)
                {
                    m_delete();
                }
            }
            std::vector<VQStd::string> m_names;
            std::function<void()> m_delete;
        };
        for (const bool deletes : { false, true })
        {
            SCOPED_TRACE(deletes ? "the listener deletes the entity" : "the listener only listens");
            // The first pass leaves entity 1 alive, so the second works on entity 2. Deleting then
            // pops entity 2 off the list and entity 1 is the last, which is what the check on the
            // last entity's id tells apart.
            const VQ::u64 id = deletes ? 2 : 1;
            MakeEntity(id, { new LampComponent() });
            EntityPropertyEditor& panel = MakePanel();
            Select({ VQ::EntityId(id) }, { VQ::EntityId(id) }, {});
            QCoreApplication::processEvents();
            Listener listener;
            if (deletes)
            {
                listener.m_delete = [this] { m_app.m_entities.pop_back(); };
            }
            listener.BusConnect(VQ::EntityId(id));
            m_tools.m_log.clear();

            QLineEdit* name = panel.GetForm()->m_entityNameEditor;
            name->setFocus();
            name->selectAll();
            QTest::keyClicks(name, "Gone");
            QTest::keyClick(name, Qt::Key_Return);
            EXPECT_EQ(listener.m_names, std::vector<VQStd::string>{ "Gone" });
            EXPECT_EQ(m_app.m_entities.back()->GetId() == VQ::EntityId(id), !deletes);
            // The same three entries are expected in both passes: even when the entity is gone by
            // then, the step names its id as dirty and is closed.
            EXPECT_EQ(m_tools.m_log, (std::vector<std::string>{ "begin Modify Entity Name", "dirty " + std::to_string(id), "end" }));
        }
    }

    //! The entity icon requests of the watched entities: the chosen icon of each, and every change asked.
    class EntityIcons : public EditorEntityIconComponentRequestBus::MultiHandler
    {
    public:
        ~EntityIcons() override { BusDisconnect(); }
        // Stores the icon before connecting, so a question that comes in as soon as the handler is
        // connected finds an answer.
        void Watch(VQ::EntityId id, VQ::Data::AssetId icon)
        {
            m_icons[VQ::u64(id)] = icon;
            BusConnect(id);
        }
        // Stores the icon, records the change with its entity and then runs the optional callback.
        // The record comes first, so a callback that changes the selection finds this change
        // already noted.
        void SetEntityIconAsset(const VQ::Data::AssetId& assetId) override
        {
            const VQ::u64 id = VQ::u64(*EditorEntityIconComponentRequestBus::GetCurrentBusId());
            m_icons[id] = assetId;
            m_sets.emplace_back(id, assetId);
            if (m_onSet)
            {
                m_onSet(id);
            }
        }
        VQ::Data::AssetId GetEntityIconAssetId() override { return m_icons[VQ::u64(*EditorEntityIconComponentRequestBus::GetCurrentBusId())]; }
        // An entity with no path entered gets an empty string, because the lookup creates the
        // missing entry. The icon test uses an empty path to ask for the default picture.
        VQStd::string GetEntityIconPath() override { return m_paths[VQ::u64(*EditorEntityIconComponentRequestBus::GetCurrentBusId())]; }
        VQ::s32 GetEntityIconTextureId() override { return 0; }
        bool IsEntityIconHiddenInViewport() override { return false; }
        std::map<VQ::u64, VQ::Data::AssetId> m_icons;
        std::map<VQ::u64, VQStd::string> m_paths;
        std::vector<std::pair<VQ::u64, VQ::Data::AssetId>> m_sets;
        //! Runs after each change, given the entity's id.
        std::function<void(VQ::u64)> m_onSet;
    };

    //! Clicks the icon button and picks the named entry of its menu.
    static void ChooseFromIconMenu(EntityPropertyEditor& panel, const QString& entry)
    {
        // The choice is arranged before the click: the click opens the menu, and the entry has to
        // be picked while that menu is up.
        VqTest::ChooseFromNextPopup(entry);
        QTest::mouseClick(panel.GetForm()->m_entityIcon, Qt::LeftButton);
    }

    // The icons are told apart by colour. Two entities with the same path show that picture, two
    // with different paths fall back to the host's default, and an entity whose path is empty does
    // the same.
    TEST_F(EntityPropertyEditorTest, TheIconButtonShowsTheSharedIconElseTheDefault)
    {
        QTemporaryDir folder;
        ASSERT_TRUE(folder.isValid());
        // Writes a picture of one colour into the temporary folder and returns its path, so the
        // colour seen on the button tells which file was loaded.
        auto imageFile = [&folder](const char* name, Qt::GlobalColor colour)
        {
            QImage image(16, 16, QImage::Format_ARGB32);
            image.fill(colour);
            const QString path = folder.filePath(QString::fromLatin1(name));
            image.save(path);
            return VQStd::string(path.toUtf8().constData());
        };
        m_host.m_defaultEntityIcon = imageFile("default.png", Qt::green);
        const VQStd::string red = imageFile("red.png", Qt::red);
        const VQStd::string blue = imageFile("blue.png", Qt::blue);
        for (VQ::u64 id : { 1, 2, 3 })
        {
            MakeEntity(id, { new LampComponent() });
        }
        EntityIcons icons;
        icons.Watch(VQ::EntityId(1), {});
        icons.Watch(VQ::EntityId(2), {});
        icons.Watch(VQ::EntityId(3), {});
        icons.m_paths = { { 1, red }, { 2, red }, { 3, blue } };
        EntityPropertyEditor& panel = MakePanel();
        // Takes the pixel in the middle of a 16 by 16 picture, where the plain fill is not
        // affected by anything drawn at the edge.
        auto shownColour = [&panel]() { return panel.GetForm()->m_entityIcon->icon().pixmap(16, 16).toImage().pixelColor(8, 8); };

        struct Case
        {
            const char* what;
            EntityIdList selected;
            QColor colour;
        };
        const Case cases[] = {
            { "two entities with the same icon", { VQ::EntityId(1), VQ::EntityId(2) }, QColor(Qt::red) },
            { "two entities with different icons", { VQ::EntityId(1), VQ::EntityId(3) }, QColor(Qt::green) },
            { "one entity", { VQ::EntityId(3) }, QColor(Qt::blue) },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.what);
            Select(c.selected, c.selected, {});
            QCoreApplication::processEvents();
            EXPECT_EQ(shownColour(), c.colour);
        }
        icons.m_paths[3].clear();
        panel.UpdateContents();
        EXPECT_EQ(shownColour(), QColor(Qt::green)) << "an entity without an icon path shows the default";
    }

    // The selection is deliberately given as entity 2 and then 1, so "first" means first selected
    // and not lowest id: the picker must open on entity 2's icon. The chosen icon is then set on
    // both, in selection order, within one undo step.
    TEST_F(EntityPropertyEditorTest, ACustomIconIsPickedWithTheFirstEntitysIconPreselectedAndSetOnEveryEntity)
    {
        const VQ::Data::AssetId streetIcon(VQ::Uuid::CreateString("{5A1E0000-0000-0000-0000-000000000001}"), 0);
        const VQ::Data::AssetId parkIcon(VQ::Uuid::CreateString("{5A1E0000-0000-0000-0000-000000000002}"), 0);
        const VQ::Data::AssetId chosenIcon(VQ::Uuid::CreateString("{5A1E0000-0000-0000-0000-000000000003}"), 0);
        MakeEntity(1, { new LampComponent() });
        MakeEntity(2, { new LampComponent() });
        EntityIcons icons;
        icons.Watch(VQ::EntityId(2), parkIcon);
        icons.Watch(VQ::EntityId(1), streetIcon);
        EntityPropertyEditor& panel = MakePanel();
        Select({ VQ::EntityId(2), VQ::EntityId(1) }, { VQ::EntityId(2), VQ::EntityId(1) }, {});
        QCoreApplication::processEvents();

        // No pick has been arranged yet, so the picker comes back empty-handed. It still records
        // what was preselected, which makes it the first of three entries in that list.
        ChooseFromIconMenu(panel, QStringLiteral("Set custom icon"));
        ASSERT_EQ(m_host.m_pickerPreselections.size(), 1u);
        EXPECT_EQ(m_host.m_pickerPreselections[0], VQStd::vector<VQ::Data::AssetId>{ parkIcon }) << "the first selected entity's icon";
        EXPECT_TRUE(icons.m_sets.empty()) << "a cancelled picker changes nothing";

        // The tree fills a product's asset id; here the picker hands one over directly.
        struct PickedProduct : AssetBrowser::ProductAssetBrowserEntry
        {
            explicit PickedProduct(const VQ::Data::AssetId& assetId) { m_assetId = assetId; }
        } const chosen(chosenIcon);
        // The host returns this entry for as long as the pointer is set. It is taken away again
        // before the third opening, which only has to show the preselection.
        m_host.m_pick = &chosen;
        m_tools.m_log.clear();
        ChooseFromIconMenu(panel, QStringLiteral("Set custom icon"));
        m_host.m_pick = nullptr;
        EXPECT_EQ(icons.m_sets, (std::vector<std::pair<VQ::u64, VQ::Data::AssetId>>{ { 2, chosenIcon }, { 1, chosenIcon } }));
        EXPECT_EQ(m_tools.m_log.front(), "begin Change Entity Icon");

        ChooseFromIconMenu(panel, QStringLiteral("Set custom icon"));
        ASSERT_EQ(m_host.m_pickerPreselections.size(), 3u);
        EXPECT_EQ(m_host.m_pickerPreselections[2], VQStd::vector<VQ::Data::AssetId>{ chosenIcon }) << "the icon just chosen";
    }

    // The entities are settled when the picker opens. If the selection moves on to entity 2
    // meanwhile, the icon still goes to entity 1; if the panel has been closed, nobody is left to
    // set it and no change is recorded.
    TEST_F(EntityPropertyEditorTest, ACustomIconGoesToTheEntitiesAskedAboutWhateverHappensWhileThePickerIsOpen)
    {
        // The picker runs an event loop of its own, in which the selection may change or the panel close.
        const VQ::Data::AssetId chosenIcon(VQ::Uuid::CreateString("{5A1E0000-0000-0000-0000-000000000004}"), 0);
        MakeEntity(1, { new LampComponent() });
        MakeEntity(2, { new LampComponent() });
        EntityIcons icons;
        icons.Watch(VQ::EntityId(1), VQ::Data::AssetId());
        icons.Watch(VQ::EntityId(2), VQ::Data::AssetId());
        struct PickedProduct : AssetBrowser::ProductAssetBrowserEntry
        {
            explicit PickedProduct(const VQ::Data::AssetId& assetId) { m_assetId = assetId; }
        } const chosen(chosenIcon);
        m_host.m_pick = &chosen;
        struct Case
        {
            const char* m_what;
            std::function<void()> m_meanwhile;
            std::vector<std::pair<VQ::u64, VQ::Data::AssetId>> m_sets;
        };
        const Case cases[] = {
            { "another entity selected",
                [this]()
                {
                    Select({ VQ::EntityId(2) }, { VQ::EntityId(2) }, { VQ::EntityId(1) });
                    m_panels.back()->UpdateContents();
                },
                { { 1, chosenIcon } } },
            { "the panel closed", [this]() { m_panels.clear(); }, {} },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_what);
            icons.m_sets.clear();
            EntityPropertyEditor& panel = MakePanel();
            Select({ VQ::EntityId(1) }, { VQ::EntityId(1) }, {});
            panel.UpdateContents();
            // Runs while the picker is open and before it returns its choice. It is removed
            // afterwards so that it does not hold on to the case.
            m_host.m_whilePicking = c.m_meanwhile;
            ChooseFromIconMenu(panel, QStringLiteral("Set custom icon"));
            m_host.m_whilePicking = nullptr;
            EXPECT_EQ(icons.m_sets, c.m_sets);
            // Clears the panel of this case, so the next one starts with a single panel, which is
            // the one the icon menu is opened on.
            m_panels.clear();
        }
        m_host.m_pick = nullptr;
    }

    // The first change triggers a new selection of three other entities. The walk still has to
    // finish with entity 2, and none of 3, 4 and 5 may appear in the record.
    TEST_F(EntityPropertyEditorTest, TheDefaultIconGoesToTheEntitiesShownWhenItWasChosen)
    {
        // Setting an icon is announced: a listener may select other entities before the walk is over.
        const VqTest::ScopedFreedMemoryPoison poison;
        for (VQ::u64 id : { 1, 2, 3, 4, 5 })
        {
            MakeEntity(id, { new LampComponent() });
        }
        const VQ::Data::AssetId custom(VQ::Uuid::CreateString("{5A1E0000-0000-0000-0000-000000000005}"), 0);
        EntityIcons icons;
        icons.Watch(VQ::EntityId(1), custom);
        icons.Watch(VQ::EntityId(2), custom);
        EntityPropertyEditor& panel = MakePanel();
        Select({ VQ::EntityId(1), VQ::EntityId(2) }, { VQ::EntityId(1), VQ::EntityId(2) }, {});
        panel.UpdateContents();
        icons.m_onSet = [this, &icons](VQ::u64)
        {
            icons.m_onSet = nullptr;
            const EntityIdList others{ VQ::EntityId(3), VQ::EntityId(4), VQ::EntityId(5) };
            Select(others, others, { VQ::EntityId(1), VQ::EntityId(2) });
            m_panels.back()->UpdateContents();
        };
        ChooseFromIconMenu(panel, QStringLiteral("Set default icon"));
        // Choosing the default is recorded as setting an empty asset id, once for each of the two
        // entities shown when the menu was used, in selection order.
        EXPECT_EQ(icons.m_sets, (std::vector<std::pair<VQ::u64, VQ::Data::AssetId>>{ { 1, VQ::Data::AssetId() }, { 2, VQ::Data::AssetId() } }));
    }

    // The mark follows the kind of override: added and edited components have one each, a removed
    // one has none, and neither has a component without an override. The icon can be clicked only
    // when there is a mark, and a click then opens the override menu at the point clicked.
    TEST_F(EntityPropertyEditorTest, PrefabOverridesMarkTheComponentIconWhichThenOpensTheOverrideMenu)
    {
        QTemporaryDir folder;
        ASSERT_TRUE(folder.isValid());
        const QString iconFile = folder.filePath(QStringLiteral("lamp.png"));
        QImage icon(16, 16, QImage::Format_ARGB32);
        icon.fill(Qt::gray);
        ASSERT_TRUE(icon.save(iconFile));
        // The header shows its icon label only with a picture to load, and the test has to click
        // on that label.
        m_host.m_componentIconPath = iconFile.toUtf8().constData();
        // Both switches are set before the panel is made, so its editors are created with the new
        // property editor and with override marks on.
        m_console->PerformCommand("ed_enableDPEInspector true");
        m_console->PerformCommand("ed_enableInspectorOverrideManagement true");
        VqTest::RecordingMenuManager menus;
        VqTest::RecordingOverrideService overrides;

        struct Case
        {
            VQ::u64 entity;
            std::optional<Prefab::OverrideType> overrideType;
            bool container;
            const char* mark;
        };
        // The container comes first although its lamp is recorded as added, so a mark there could
        // not be explained by an earlier component's. The entity numbers only have to differ.
        const Case cases[] = {
            { 4, Prefab::OverrideType::AddComponent, true, "" }, // a prefab container shows no mark
            { 1, Prefab::OverrideType::AddComponent, false, ":/OverrideResources/component_added_as_override.svg" },
            { 2, Prefab::OverrideType::EditComponent, false, ":/OverrideResources/component_modified_as_override.svg" },
            { 3, Prefab::OverrideType::RemoveComponent, false, "" },
            { 5, std::nullopt, false, "" },
        };
        for (const Case& c : cases)
        {
            auto* lamp = new LampComponent();
            MakeEntity(c.entity, { lamp });
            if (c.overrideType)
            {
                // Overrides are recorded by component id, which the lamp has once it belongs to an
                // entity; that is why this follows MakeEntity.
                overrides.m_componentTypes[lamp->GetId()] = *c.overrideType;
            }
            if (c.container)
            {
                m_services.m_containers.insert(c.entity);
            }
        }
        EntityPropertyEditor& panel = MakePanel();
        for (const Case& c : cases)
        {
            Select({ VQ::EntityId(c.entity) }, { VQ::EntityId(c.entity) }, {});
            QCoreApplication::processEvents();
            ASSERT_EQ(VisibleEditors(panel).size(), 1u) << c.entity;
            ComponentEditor* editor = VisibleEditors(panel)[0];
            EXPECT_EQ(editor->property("IconOverlayPath").toString(), QString::fromLatin1(c.mark)) << c.entity;
            // An empty string begins with its terminating zero, so this compares "clickable" with
            // "a mark is expected".
            EXPECT_EQ(editor->GetHeader()->isIconClickable(), *c.mark != '\0') << c.entity;

            menus.m_shownAt.clear();
            auto* iconLabel = editor->GetHeader()->findChild<QLabel*>(QStringLiteral("Icon"));
            ASSERT_NE(iconLabel, nullptr);
            ASSERT_TRUE(iconLabel->isVisible()) << "the host's icon is shown";
            // A point off the corner, so the menu's position can be told from the label's own
            // origin. The same local point is mapped to the screen for the comparison below.
            QTest::mouseClick(iconLabel, Qt::LeftButton, Qt::NoModifier, QPoint(3, 4));
            if (*c.mark)
            {
                ASSERT_EQ(menus.m_shownAt.size(), 1u) << c.entity;
                EXPECT_EQ(menus.m_shownAt[0].first, "zeno.menu.editor.inspector.component.context");
                EXPECT_EQ(menus.m_shownAt[0].second, iconLabel->mapToGlobal(QPoint(3, 4)));
            }
            else
            {
                EXPECT_TRUE(menus.m_shownAt.empty()) << "an unmarked icon opens no menu (" << c.entity << ")";
            }
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Editors are pooled: the one that marked an overridden component is handed the next component shown, and a
    // mark left from before would say that component is overridden and open the override menu for it.
    TEST_F(EntityPropertyEditorTest, APooledEditorLosesTheOverrideMarkOfTheComponentItShowedBefore)
    {
        // Only the property editor kind is set here; the override switch is set for each step of
        // the loop.
        m_console->PerformCommand("ed_enableDPEInspector true");
        VqTest::RecordingMenuManager menus;
        VqTest::RecordingOverrideService overrides;
        const VQ::u64 overridden = 2;
        const VQ::u64 container = 4;
        const VQ::u64 plain = 5;
        // All three lamps are recorded as edited, also those expected to show no mark. What
        // removes the mark is therefore the container in one step and the switch in another, not a
        // missing override.
        for (const VQ::u64 entity : { overridden, container, plain })
        {
            auto* lamp = new LampComponent();
            MakeEntity(entity, { lamp });
            overrides.m_componentTypes[lamp->GetId()] = Prefab::OverrideType::EditComponent;
        }
        m_services.m_containers.insert(container);
        EntityPropertyEditor& panel = MakePanel();

        struct Step
        {
            VQ::u64 entity;
            bool overrideManagement;
            const char* mark;
        };
        // The marked entity is shown, then the container, then the marked one again, then the
        // plain one with the switch off. One editor is shown at each step, so a mark left behind
        // would turn up in the step after.
        const Step steps[] = {
            { overridden, true, ":/OverrideResources/component_modified_as_override.svg" },
            { container, true, "" }, // a prefab container shows no mark
            { overridden, true, ":/OverrideResources/component_modified_as_override.svg" },
            { plain, false, "" }, // with override management off nothing is marked
        };
        for (const Step& step : steps)
        {
            m_console->PerformCommand(step.overrideManagement ? "ed_enableInspectorOverrideManagement true"
                                                              : "ed_enableInspectorOverrideManagement false");
            Select({ VQ::EntityId(step.entity) }, { VQ::EntityId(step.entity) }, {});
            QCoreApplication::processEvents();
            ASSERT_EQ(VisibleEditors(panel).size(), 1u) << step.entity;
            ComponentEditor* editor = VisibleEditors(panel)[0];
            EXPECT_EQ(editor->property("IconOverlayPath").toString(), QString::fromLatin1(step.mark)) << step.entity;
            EXPECT_EQ(editor->GetHeader()->isIconClickable(), *step.mark != '\0') << step.entity;
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The menu manager is made again whenever the action manager's system component starts again, while the
    // inspector stays open: the override menu is asked of the manager published at the click.
    TEST_F(EntityPropertyEditorTest, TheOverrideMenuIsShownByTheMenuManagerPublishedAtTheClick)
    {
        m_console->PerformCommand("ed_enableDPEInspector true");
        m_console->PerformCommand("ed_enableInspectorOverrideManagement true");
        VqTest::RecordingOverrideService overrides;
        auto* lamp = new LampComponent();
        MakeEntity(1, { lamp });
        overrides.m_componentTypes[lamp->GetId()] = Prefab::OverrideType::AddComponent;
        // The manager in force while the panel and its editors are built. It is destroyed before
        // the click, and the one made after it has to receive the request.
        auto former = std::make_unique<VqTest::RecordingMenuManager>();
        EntityPropertyEditor& panel = MakePanel();
        Select({ VQ::EntityId(1) }, { VQ::EntityId(1) }, {});
        QCoreApplication::processEvents();
        former.reset();
        VqTest::RecordingMenuManager menus;
        ASSERT_EQ(VisibleEditors(panel).size(), 1u);
        auto* iconLabel = VisibleEditors(panel)[0]->GetHeader()->findChild<QLabel*>(QStringLiteral("Icon"));
        ASSERT_NE(iconLabel, nullptr);
        const VqTest::ScopedFreedMemoryPoison poison;
        QTest::mouseClick(iconLabel, Qt::LeftButton, Qt::NoModifier, QPoint(3, 4));
        ASSERT_EQ(menus.m_shownAt.size(), 1u);
        EXPECT_EQ(menus.m_shownAt[0].first, "zeno.menu.editor.inspector.component.context");
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The box shows Qt's usual edit menu with a style of its own. The answer runs while the menu
    // is open: it notes the style and the position, triggers "Select All" and closes it, so the
    // selected text proves that the entries act on this box.
    TEST_F(EntityPropertyEditorTest, TheSearchBoxOffersItsStandardContextMenuOnADarkBackground)
    {
        EntityPropertyEditor& panel = MakePanel();
        QLineEdit* search = panel.GetForm()->m_entitySearchBox;
        search->setText(QStringLiteral("lamp"));
        // Nothing is selected beforehand, so the selection found afterwards can only come from the
        // menu entry.
        search->deselect();
        QPointer<QMenu> shown;
        QString styleSheet;
        QPoint shownAt;
        VqTest::AnswerNextPopup(
            [&](QWidget* popup)
            {
                shown = qobject_cast<QMenu*>(popup);
                styleSheet = popup->styleSheet();
                shownAt = popup->pos();
                // The entry is looked up by the beginning of its text, because Qt appends the
                // shortcut to it.
                for (QAction* action : shown->actions())
                {
                    if (action->text().startsWith(QStringLiteral("Select All")))
                    {
                        action->trigger();
                    }
                }
                popup->close();
            });
        const QPoint at(5, 5);
        QContextMenuEvent request(QContextMenuEvent::Mouse, at, search->mapToGlobal(at));
        QApplication::sendEvent(search, &request);
        EXPECT_EQ(styleSheet, QStringLiteral("background-color: #333333"));
        EXPECT_EQ(shownAt, search->mapToGlobal(at));
        EXPECT_EQ(search->selectedText(), QStringLiteral("lamp")) << "the standard entries act on the box";
        // The guarded pointer turns null when the menu is destroyed, so this checks that a menu
        // does not stay behind each time the box is asked for one.
        EXPECT_TRUE(shown.isNull()) << "the menu is deleted once it closed";
    }

    // The answer destroys the panel, and with it the search box, while the menu's own event loop
    // is running. Control then returns through the box's handler, which must not touch what has
    // gone; the guarded pointer confirms that the box really was destroyed.
    TEST_F(EntityPropertyEditorTest, ThePanelMayCloseWhileItsSearchMenuIsOpen)
    {
        EntityPropertyEditor& panel = MakePanel();
        QPointer<QLineEdit> search = panel.GetForm()->m_entitySearchBox;
        bool answered = false;
        // As the host closing a pinned inspector while its menu is up: the menu goes with the box it belongs to.
        VqTest::AnswerNextPopup(
            [&](QWidget*)
            {
                answered = true;
                m_panels.clear();
            });
        const QPoint at(5, 5);
        QContextMenuEvent request(QContextMenuEvent::Mouse, at, search->mapToGlobal(at));
        QApplication::sendEvent(search.data(), &request);
        EXPECT_TRUE(answered);
        EXPECT_TRUE(search.isNull());
    }

    //! The stored component order and the disabled components of every entity.
    class CompositionState
        : public EditorInspectorComponentRequestBus::MultiHandler
        , public EditorDisabledCompositionRequestBus::MultiHandler
    {
    public:
        ~CompositionState() override
        {
            // The class is a handler on two buses, so the call has to say which of the two it
            // leaves.
            EditorInspectorComponentRequestBus::MultiHandler::BusDisconnect();
            EditorDisabledCompositionRequestBus::MultiHandler::BusDisconnect();
        }
        // Both connections are made together, so an entity that is watched answers for its order
        // and for its disabled components alike.
        void Watch(VQ::EntityId id)
        {
            EditorInspectorComponentRequestBus::MultiHandler::BusConnect(id);
            EditorDisabledCompositionRequestBus::MultiHandler::BusConnect(id);
        }
        // An entity for which nothing was stored answers with an empty order, as the lookup
        // creates the missing entry. Some tests use this to see that no order was written.
        ComponentOrderArray GetComponentOrderArray() override { return m_orders[Id()]; }
        void SetComponentOrderArray(const ComponentOrderArray& order) override { m_orders[Id()] = order; }
        // The list covers all watched entities, so it is narrowed to those of the entity the call
        // was addressed to. Results are appended; what the caller had in the list stays.
        void GetDisabledComponents(VQStd::vector<VQ::Component*>& components) override
        {
            for (VQ::Component* component : m_disabled)
            {
                if (component->GetEntityId() == Id())
                {
                    components.push_back(component);
                }
            }
        }
        void AddDisabledComponent(VQ::Component*) override {}
        void RemoveDisabledComponent(VQ::Component*) override {}
        bool IsComponentDisabled(const VQ::Component* component) override
        {
            return std::find(m_disabled.begin(), m_disabled.end(), component) != m_disabled.end();
        }

        std::map<VQ::EntityId, ComponentOrderArray> m_orders;
        std::vector<VQ::Component*> m_disabled;

    private:
        static VQ::EntityId Id()
        {
            // Both buses are keyed by entity id, and the accessor serves the methods of both: it
            // takes the id of the current inspector call, or, if there is none, that of the
            // composition call.
            if (const VQ::EntityId* id = EditorInspectorComponentRequestBus::GetCurrentBusId())
            {
                return *id;
            }
            return *EditorDisabledCompositionRequestBus::GetCurrentBusId();
        }
    };

    // Adds what the component actions need: a stored order per entity and a composition service
    // that records what it was asked to enable, disable, copy, remove or add.
    class EntityPropertyEditorActionsTest : public EntityPropertyEditorTest
    {
    protected:
        //! One entity with three removable components, shown; the state of every component editor follows.
        EntityPropertyEditor& ShowThree()
        {
            m_lamps = { new LampComponent(), new LampComponent(), new LampComponent() };
            MakeEntity(1, { m_lamps[0], m_lamps[1], m_lamps[2] });
            // Connected before the panel is built, so its first rebuild can already ask for the
            // stored order.
            m_state.Watch(VQ::EntityId(1));
            EntityPropertyEditor& panel = MakePanel();
            Select({ VQ::EntityId(1) }, { VQ::EntityId(1) }, {});
            QCoreApplication::processEvents();
            return panel;
        }

        // Selects exactly the given places and deselects the rest. Saving and rebuilding
        // afterwards matters: the rebuild restores the selection from the saved state and brings
        // the enabled actions in line with it.
        static void SelectEditors(EntityPropertyEditor& panel, std::initializer_list<std::size_t> indices)
        {
            std::vector<ComponentEditor*> editors = VisibleEditors(panel);
            for (std::size_t index = 0; index < editors.size(); ++index)
            {
                editors[index]->SetSelected(std::find(indices.begin(), indices.end(), index) != indices.end());
            }
            panel.SaveComponentEditorState();
            panel.UpdateContents();
        }

        // Looks an action up by the text the user sees. An unknown text gives null, so a test that
        // changes or misspells one fails at this lookup.
        static QAction* Action(const EntityPropertyEditor& panel, const char* text)
        {
            for (QAction* action : panel.GetComponentActions())
            {
                if (action->text() == QString::fromUtf8(text))
                {
                    return action;
                }
            }
            return nullptr;
        }

        //! The ids of the shown components, in the order of their editors.
        static ComponentOrderArray ShownOrder(const EntityPropertyEditor& panel)
        {
            // Takes the first component of each editor, which is enough for a single entity. Tests
            // use the result as the "before" order, because the order after activation need not be
            // that of creation.
            ComponentOrderArray ids;
            for (ComponentEditor* editor : VisibleEditors(panel))
            {
                ids.push_back(editor->GetComponents().front()->GetId());
            }
            return ids;
        }

        // Members of the derived fixture, so they are destroyed before the base destructor clears
        // the panels. A panel therefore has to get along without these handlers while it closes.
        CompositionState m_state;
        VqTest::FakeEntityComposition m_composition;
        // Plain pointers for comparison; the entity made in ShowThree owns the lamps.
        std::vector<LampComponent*> m_lamps;
    };

    // The panel's own list has 13 entries, the eleven actions and two separators. The moves depend
    // on the place of the selected editor: the first of three cannot go up and the last cannot go
    // down.
    TEST_F(EntityPropertyEditorActionsTest, TheElevenActionsCarryTheirShortcutsAndTheMovesFollowTheSelection)
    {
        EntityPropertyEditor& panel = ShowThree();
        ASSERT_EQ(panel.GetComponentActions().size(), 11u);
        EXPECT_EQ(panel.actions().size(), 13) << "two separators";
        EXPECT_EQ(Action(panel, "Delete component")->shortcut(), QKeySequence(QKeySequence::Delete));
        EXPECT_EQ(Action(panel, "Move component to top")->shortcut(), QKeySequence(Qt::Key_Home));

        SelectEditors(panel, { 0 });
        EXPECT_FALSE(Action(panel, "Move component up")->isEnabled()) << "the first cannot go up";
        EXPECT_TRUE(Action(panel, "Move component down")->isEnabled());
        EXPECT_TRUE(Action(panel, "Delete component")->isEnabled());
        EXPECT_TRUE(Action(panel, "Copy component")->isEnabled());
        SelectEditors(panel, { 2 });
        EXPECT_TRUE(Action(panel, "Move component up")->isEnabled());
        EXPECT_FALSE(Action(panel, "Move component down")->isEnabled()) << "the last cannot go down";
    }

    // The selected pair moves as a block past the one above it: from 0, 1, 2 the order becomes 1,
    // 2, 0. There is exactly one end in the log, so the two moves are not two undo steps.
    TEST_F(EntityPropertyEditorActionsTest, TwoAdjacentSelectedEditorsMoveUpTogetherInOneUndoStep)
    {
        EntityPropertyEditor& panel = ShowThree();
        const ComponentOrderArray before = ShownOrder(panel);
        SelectEditors(panel, { 1, 2 });
        m_tools.m_log.clear();
        Action(panel, "Move component up")->trigger();
        EXPECT_EQ(m_state.m_orders[VQ::EntityId(1)], (ComponentOrderArray{ before[1], before[2], before[0] }));
        ASSERT_FALSE(m_tools.m_log.empty());
        EXPECT_EQ(m_tools.m_log.front(), "begin Move Component(s) Up");
        EXPECT_EQ(std::count(m_tools.m_log.begin(), m_tools.m_log.end(), std::string("end")), 1);

        // The stored order is changed at once, but the panel shows it only after its deferred
        // rebuild.
        QCoreApplication::processEvents();
        std::vector<ComponentEditor*> editors = VisibleEditors(panel);
        ASSERT_EQ(editors.size(), 3u);
        EXPECT_EQ(ShownOrder(panel), (ComponentOrderArray{ before[1], before[2], before[0] })) << "the panel shows the stored order";
        EXPECT_TRUE(editors[0]->IsSelected()) << "and keeps the selection";
    }

    // The first of three goes behind the others, which keep their order: 0, 1, 2 becomes 1, 2, 0.
    TEST_F(EntityPropertyEditorActionsTest, MovingToTheBottomKeepsTheOrderOfTheOthers)
    {
        EntityPropertyEditor& panel = ShowThree();
        const ComponentOrderArray before = ShownOrder(panel);
        SelectEditors(panel, { 0 });
        Action(panel, "Move component to bottom")->trigger();
        EXPECT_EQ(m_state.m_orders[VQ::EntityId(1)], (ComponentOrderArray{ before[1], before[2], before[0] }));
    }

    // Both components are enabled, so enabling has nothing to do and is hidden, not merely greyed
    // out. Disabling passes both components on in the order of their editors.
    TEST_F(EntityPropertyEditorActionsTest, ASelectionOfEnabledComponentsOffersOnlyDisable)
    {
        EntityPropertyEditor& panel = ShowThree();
        SelectEditors(panel, { 0, 1 });
        EXPECT_FALSE(Action(panel, "Enable component")->isVisible());
        EXPECT_TRUE(Action(panel, "Disable component")->isVisible());
        const std::vector<ComponentEditor*> editors = VisibleEditors(panel);
        m_composition.m_enabled.clear();
        Action(panel, "Disable component")->trigger();
        EXPECT_EQ(m_composition.m_disabled, (std::vector<VQ::Component*>{ editors[0]->GetComponents().front(), editors[1]->GetComponents().front() }));
    }

    // With two entities selected one editor stands for two lamps, but copying takes only that of
    // the first entity. Copying changes nothing, so a read-only entity still allows it, while
    // deleting and adding are refused.
    TEST_F(EntityPropertyEditorActionsTest, CopyTakesOnlyTheFirstEntitysComponentsAndAReadOnlyEntityStillAllowsIt)
    {
        auto* first = new LampComponent();
        auto* second = new LampComponent();
        MakeEntity(1, { first });
        MakeEntity(2, { second });
        EntityPropertyEditor& panel = MakePanel();
        Select({ VQ::EntityId(1), VQ::EntityId(2) }, { VQ::EntityId(1), VQ::EntityId(2) }, {});
        QCoreApplication::processEvents();
        SelectEditors(panel, { 0 });
        Action(panel, "Copy component")->trigger();
        EXPECT_EQ(m_composition.m_copied, std::vector<VQ::Component*>{ first });

        m_services.m_readOnlyEntities = { 2 };
        panel.UpdateContents();
        EXPECT_TRUE(Action(panel, "Copy component")->isEnabled());
        EXPECT_FALSE(Action(panel, "Delete component")->isEnabled());
        EXPECT_FALSE(Action(panel, "Add component")->isEnabled());
    }

    // The same selection is tried on a container and then on an ordinary entity. The second pass
    // shows that the actions were disabled by the container and not by a missing precondition: the
    // middle editor can move both ways and the clipboard holds something to paste.
    TEST_F(EntityPropertyEditorActionsTest, APrefabContainerLayoutDisablesEveryEditingAction)
    {
        m_services.m_containers = { 1 };
        EntityPropertyEditor& panel = ShowThree();
        ASSERT_EQ(panel.GetCurrentInspectorLayout(), EntityPropertyEditor::InspectorLayout::PrefabContainers);
        ClassDataContainer types{ m_app.Serialize().FindClassData(LampComponent::RTTI_Type()) };
        // The clipboard gets both the component type and the component data format. Without
        // content the paste entry could not be enabled in the second case.
        VQStd::unique_ptr<QMimeData> clip = ComponentTypeMimeData::Create(types);
        clip->setData(ComponentMimeData::GetMimeType(), QByteArray("lamp"));
        ComponentMimeData::PutComponentMimeDataOnClipboard(std::move(clip));

        const char* const editing[] = { "Delete component", "Cut component", "Copy component", "Paste component", "Move component up",
                                        "Move component down", "Move component to top", "Move component to bottom" };
        struct Case
        {
            const char* what;
            bool container;
        };
        for (const Case& c : { Case{ "container", true }, Case{ "ordinary entity", false } })
        {
            SCOPED_TRACE(c.what);
            m_services.m_containers = c.container ? std::set<VQ::u64>{ 1 } : std::set<VQ::u64>{};
            panel.UpdateContents();
            SelectEditors(panel, { 1 });
            for (const char* text : editing)
            {
                EXPECT_EQ(Action(panel, text)->isEnabled(), !c.container) << text;
            }
        }
    }

    //! The component mode the editor is in: the lamp's.
    struct LampMode : ComponentModeCollectionInterface
    {
        // The object is published under its interface for as long as it lives, so a test turns the
        // lamp's mode on by declaring one. It answers only which types are in the mode; it does
        // not announce the mode's start, which the tests broadcast themselves.
        LampMode() { VQ::Interface<ComponentModeCollectionInterface>::Register(this); }
        ~LampMode() override { VQ::Interface<ComponentModeCollectionInterface>::Unregister(this); }
        VQStd::vector<VQ::Uuid> GetComponentTypes() const override { return { LampComponent::RTTI_Type() }; }
        void EnumerateActiveComponents(const VQStd::function<void(const VQ::EntityComponentIdPair&, const VQ::Uuid&)>&) const override {}
    };

    // Component mode takes the component actions off the panel, so their shortcuts are free for
    // the mode, selects the editors of the mode's type and dims the others. The focus and pick
    // modes are announced first and must change none of this. The end of the mode brings the
    // actions back and clears the selection.
    TEST_F(EntityPropertyEditorActionsTest, OnlyComponentModeTakesTheActionsAndSelectsTheEditorsOfItsType)
    {
        LampMode lampMode;
        auto* battery = new BatteryComponent();
        MakeEntity(1, { new LampComponent(), battery, new LampComponent() });
        m_state.Watch(VQ::EntityId(1));
        EntityPropertyEditor& panel = MakePanel();
        Select({ VQ::EntityId(1) }, { VQ::EntityId(1) }, {});
        QCoreApplication::processEvents();
        const std::vector<ComponentEditor*> editors = VisibleEditors(panel);
        ASSERT_EQ(editors.size(), 3u);
        // Compared by number and not by a fixed count, so the test holds whatever separators the
        // panel adds.
        const int actionCount = panel.actions().size();
        ASSERT_GT(actionCount, 0);
        auto selectedTypes = [&editors]()
        {
            std::vector<std::string> selected;
            for (ComponentEditor* editor : editors)
            {
                if (editor->IsSelected())
                {
                    selected.push_back(editor->GetHeader()->titleLabel()->text().toStdString());
                }
            }
            return selected;
        };
        // The editor is found by the component it holds, since the battery's place among the lamps
        // depends on the order after activation. False is also the answer if no editor holds it.
        auto batteryEditorEnabled = [&editors, battery]()
        {
            for (ComponentEditor* editor : editors)
            {
                if (editor->GetComponents().front() == battery)
                {
                    return editor->isEnabled();
                }
            }
            return false;
        };

        ViewportEditorModes modes;
        for (ViewportEditorMode other : { ViewportEditorMode::Focus, ViewportEditorMode::Pick })
        {
            ViewportEditorModeNotificationsBus::Broadcast(&ViewportEditorModeNotifications::OnEditorModeActivated, modes, other);
            EXPECT_EQ(panel.actions().size(), actionCount) << "another mode leaves the panel alone";
            EXPECT_TRUE(selectedTypes().empty());
            ViewportEditorModeNotificationsBus::Broadcast(&ViewportEditorModeNotifications::OnEditorModeDeactivated, modes, other);
            EXPECT_EQ(panel.actions().size(), actionCount);
        }

        ViewportEditorModeNotificationsBus::Broadcast(&ViewportEditorModeNotifications::OnEditorModeActivated, modes, ViewportEditorMode::Component);
        for (QAction* action : panel.GetComponentActions())
        {
            EXPECT_FALSE(panel.actions().contains(action)) << "the component actions and their shortcuts are gone: " << action->text().toStdString();
        }
        EXPECT_EQ(selectedTypes(), (std::vector<std::string>{ "Lamp", "Lamp" }));
        EXPECT_FALSE(batteryEditorEnabled()) << "other types are greyed out";

        ViewportEditorModeNotificationsBus::Broadcast(&ViewportEditorModeNotifications::OnEditorModeDeactivated, modes, ViewportEditorMode::Component);
        EXPECT_EQ(panel.actions().size(), actionCount);
        EXPECT_TRUE(selectedTypes().empty());
        EXPECT_TRUE(batteryEditorEnabled());
    }

    // A selected entity whose read-only status changes is shown anew at once, also while component mode is on (the
    // focus moves then too): the editors built anew are in the mode as the ones they replace were.
    TEST_F(EntityPropertyEditorActionsTest, APanelRebuiltInComponentModeKeepsTheModesDimmingAndSelection)
    {
        LampMode lampMode;
        MakeEntity(1, { new LampComponent(), new BatteryComponent(), new LampComponent() });
        m_state.Watch(VQ::EntityId(1));
        EntityPropertyEditor& panel = MakePanel();
        Select({ VQ::EntityId(1) }, { VQ::EntityId(1) }, {});
        QCoreApplication::processEvents();
        // Sums up each shown editor as one line of text, for example "Lamp enabled selected". It
        // asks the panel for its editors each time, since a rebuild may hand the components to
        // other editors.
        const auto modeState = [&panel]()
        {
            std::vector<std::string> state;
            for (ComponentEditor* editor : VisibleEditors(panel))
            {
                state.push_back(editor->GetHeader()->titleLabel()->text().toStdString() + (editor->isEnabled() ? " enabled" : " dimmed") +
                                (editor->IsSelected() ? " selected" : ""));
            }
            return state;
        };
        ViewportEditorModes modes;
        ViewportEditorModeNotificationsBus::Broadcast(&ViewportEditorModeNotifications::OnEditorModeActivated, modes, ViewportEditorMode::Component);
        const std::vector<std::string> inMode = modeState();
        // Fixes the expected state first, so the comparison after the rebuild is not merely
        // between two equally wrong results.
        ASSERT_EQ(inMode, (std::vector<std::string>{ "Battery dimmed", "Lamp enabled selected", "Lamp enabled selected" }));

        ReadOnlyEntityPublicNotificationBus::Event(
            GetEntityContextId(), &ReadOnlyEntityPublicNotifications::OnReadOnlyEntityStatusChanged, VQ::EntityId(1), false);
        QCoreApplication::processEvents();
        EXPECT_EQ(modeState(), inMode) << "rebuilt while the mode is on";
        EXPECT_FALSE(panel.GetForm()->m_entityNameEditor->isEnabled());

        ViewportEditorModeNotificationsBus::Broadcast(&ViewportEditorModeNotifications::OnEditorModeDeactivated, modes, ViewportEditorMode::Component);
        EXPECT_EQ(modeState(), (std::vector<std::string>{ "Battery enabled", "Lamp enabled", "Lamp enabled" }));
        EXPECT_TRUE(panel.GetForm()->m_entityNameEditor->isEnabled());
    }

    // The focus check a focus change schedules must not lift the lock of a component mode that is still on, nor
    // be lost: a pinned panel whose entity left the focus meanwhile stays locked when the mode ends.
    TEST_F(EntityPropertyEditorActionsTest, AFocusChangeInComponentModeKeepsThePanelLockedUntilTheModeEnds)
    {
        // Two panels on the same entity: one follows the selection, the other is pinned. Closing
        // the container affects only the pinned one in the end, which is how the two locks are
        // told apart.
        EntityPropertyEditor& panel = ShowThree();
        EntityPropertyEditor& pinned = MakePanel();
        pinned.SetOverrideEntityIds({ VQ::EntityId(1) });
        ASSERT_TRUE(Settled(pinned));
        QLineEdit* name = panel.GetForm()->m_entityNameEditor;
        QLineEdit* pinnedName = pinned.GetForm()->m_entityNameEditor;
        ASSERT_TRUE(name->isEnabled());
        ASSERT_TRUE(pinnedName->isEnabled());

        ViewportEditorModes modes;
        ViewportEditorModeNotificationsBus::Broadcast(&ViewportEditorModeNotifications::OnEditorModeActivated, modes, ViewportEditorMode::Component);
        ASSERT_FALSE(name->isEnabled());
        m_services.m_underClosedContainer = { 1 };
        FocusModeNotificationBus::Event(GetEntityContextId(), &FocusModeNotifications::OnEditorFocusChanged, VQ::EntityId(), VQ::EntityId());
        // Long enough for the focus check that the change schedules to have run. Without the wait
        // the test would look before the check had a chance to lift the mode's lock.
        QTest::qWait(50);
        EXPECT_FALSE(name->isEnabled()) << "the component mode still holds the header";
        QAction* deleteAction = Action(panel, "Delete component");
        ASSERT_NE(deleteAction, nullptr);
        EXPECT_FALSE(panel.actions().contains(deleteAction)) << "nor may its shortcuts work again";
        EXPECT_FALSE(pinnedName->isEnabled());

        ViewportEditorModeNotificationsBus::Broadcast(&ViewportEditorModeNotifications::OnEditorModeDeactivated, modes, ViewportEditorMode::Component);
        QTest::qWait(50);
        EXPECT_TRUE(name->isEnabled());
        EXPECT_FALSE(pinnedName->isEnabled()) << "its entity is under a closed container";
    }

    // A lock that holds before component mode begins (the host's, or a pinned panel's entity under a closed
    // container) is no part of the mode: the mode's end hands back only what the mode took.
    TEST_F(EntityPropertyEditorActionsTest, ALockFromBeforeComponentModeHoldsAfterTheModeEnds)
    {
        EntityPropertyEditor& panel = ShowThree();
        EntityPropertyEditor& pinned = MakePanel();
        pinned.SetOverrideEntityIds({ VQ::EntityId(1) });
        ASSERT_TRUE(Settled(pinned));
        struct Case
        {
            const char* name;
            EntityPropertyEditor* locked;
            std::function<void(bool)> setLocked;
        };
        // Each case pairs a panel with its own way of being locked: the host's broadcast for the
        // one that follows the selection, a closed container and a focus change for the pinned
        // one.
        const Case cases[] = {
            { "the host locks the interface", &panel,
                [](bool locked) { EditorWindowUIRequestBus::Broadcast(&EditorWindowUIRequests::SetEditorUiEnabled, !locked); } },
            { "a pinned panel's entity is under a closed container", &pinned,
                [this](bool locked)
                {
                    m_services.m_underClosedContainer.clear();
                    if (locked)
                    {
                        m_services.m_underClosedContainer = { 1 };
                    }
                    FocusModeNotificationBus::Event(GetEntityContextId(), &FocusModeNotifications::OnEditorFocusChanged, VQ::EntityId(), VQ::EntityId());
                    QTest::qWait(50);
                } },
        };
        ViewportEditorModes modes;
        for (const Case& c : cases)
        {
            EntityPropertyEditor& locked = *c.locked;
            c.setLocked(true);
            ASSERT_FALSE(locked.GetForm()->m_entityNameEditor->isEnabled()) << c.name;
            // The mode begins and ends while the lock is on. The end must not hand the header, the
            // actions or the editors back, as it was not the mode that took them.
            ViewportEditorModeNotificationsBus::Broadcast(&ViewportEditorModeNotifications::OnEditorModeActivated, modes, ViewportEditorMode::Component);
            ViewportEditorModeNotificationsBus::Broadcast(&ViewportEditorModeNotifications::OnEditorModeDeactivated, modes, ViewportEditorMode::Component);
            QCoreApplication::processEvents();

            EXPECT_FALSE(locked.GetForm()->m_entityNameEditor->isEnabled()) << c.name;
            for (QAction* action : locked.GetComponentActions())
            {
                EXPECT_FALSE(locked.actions().contains(action)) << c.name << ": " << action->text().toStdString();
            }
            for (ComponentEditor* editor : VisibleEditors(locked))
            {
                EXPECT_FALSE(editor->isEnabled()) << c.name;
            }

            // Once its own reason is gone the panel is usable again, which shows that the mode
            // left no lock behind either.
            c.setLocked(false);
            EXPECT_TRUE(locked.GetForm()->m_entityNameEditor->isEnabled()) << c.name;
        }
    }

    // The host's lock lifted while component mode is on hands back only what the mode does not hold: the header,
    // the component actions and their shortcuts, and the editors the mode dims stay locked until the mode ends.
    TEST_F(EntityPropertyEditorActionsTest, TheHostsUnlockInComponentModeLeavesTheModesLock)
    {
        EntityPropertyEditor& panel = ShowThree();
        const auto setEditorUiEnabled = [](bool enabled)
        { EditorWindowUIRequestBus::Broadcast(&EditorWindowUIRequests::SetEditorUiEnabled, enabled); };
        QLineEdit* name = panel.GetForm()->m_entityNameEditor;
        QAction* deleteAction = Action(panel, "Delete component");
        ASSERT_NE(deleteAction, nullptr);
        ViewportEditorModes modes;
        ViewportEditorModeNotificationsBus::Broadcast(&ViewportEditorModeNotifications::OnEditorModeActivated, modes, ViewportEditorMode::Component);
        // The host locks and unlocks within the mode. After the unlock the mode's own lock has to
        // remain on the header, the delete action and the editors.
        setEditorUiEnabled(false);
        setEditorUiEnabled(true);
        EXPECT_FALSE(name->isEnabled());
        EXPECT_FALSE(panel.actions().contains(deleteAction));
        for (ComponentEditor* editor : VisibleEditors(panel))
        {
            EXPECT_FALSE(editor->isEnabled()) << "no editor is of the mode's types";
        }

        ViewportEditorModeNotificationsBus::Broadcast(&ViewportEditorModeNotifications::OnEditorModeDeactivated, modes, ViewportEditorMode::Component);
        EXPECT_TRUE(name->isEnabled());
        EXPECT_TRUE(panel.actions().contains(deleteAction));
        for (ComponentEditor* editor : VisibleEditors(panel))
        {
            EXPECT_TRUE(editor->isEnabled());
        }
    }

    // The panel is asked directly, without a selection. The lamp can be removed but the battery
    // cannot, and then neither is: no removal and no undo step, as a partial deletion would
    // surprise the user. With the lamp alone the step is opened and the lamp is removed.
    TEST_F(EntityPropertyEditorActionsTest, ASpanWithOneNonRemovableComponentDeletesNothing)
    {
        auto* lamp = new LampComponent();
        auto* battery = new BatteryComponent();
        MakeEntity(1, { lamp, battery });
        EntityPropertyEditor& panel = MakePanel();
        m_tools.m_log.clear();
        const std::vector<VQ::Component*> mixed{ lamp, battery };
        panel.DeleteComponents(mixed);
        EXPECT_TRUE(m_composition.m_removed.empty());
        EXPECT_TRUE(m_tools.m_log.empty()) << "no batch opened";

        const std::vector<VQ::Component*> removable{ lamp };
        panel.DeleteComponents(removable);
        EXPECT_EQ(m_composition.m_removed, removable);
        ASSERT_FALSE(m_tools.m_log.empty());
        EXPECT_EQ(m_tools.m_log.front(), "begin Remove Component(s)");
    }

    // Pasting puts the new components before the topmost selected one, or at the end when none is
    // selected. With places 2 and 1 selected the insertion point is 1, so from a, b, c and the
    // pasted p, q the order becomes a, p, q, b, c.
    TEST_F(EntityPropertyEditorActionsTest, PastedComponentsGoInFrontOfTheFirstSelectedOneOrAtTheEnd)
    {
        EntityPropertyEditor& panel = ShowThree();
        const ComponentOrderArray before = ShownOrder(panel);

        // The clipboard holds two lamps; pasting adds two new lamp components to the entity.
        ClassDataContainer types{ m_app.Serialize().FindClassData(LampComponent::RTTI_Type()),
                                  m_app.Serialize().FindClassData(LampComponent::RTTI_Type()) };
        VQStd::unique_ptr<QMimeData> clip = ComponentTypeMimeData::Create(types);
        clip->setData(ComponentMimeData::GetMimeType(), QByteArray("lamps"));
        ComponentMimeData::PutComponentMimeDataOnClipboard(std::move(clip));
        std::vector<VQ::ComponentId> pasted;
        // Plays the part of the composition service: it adds two lamps to the entity, which is
        // deactivated meanwhile, and notes their ids, by which the test recognises them later.
        m_composition.m_paste = [this, &pasted](VQ::EntityId id)
        {
            VQ::Entity* entity = m_app.FindEntity(id);
            entity->Deactivate();
            for (int i = 0; i < 2; ++i)
            {
                auto* lamp = new LampComponent();
                entity->AddComponent(lamp);
                pasted.push_back(lamp->GetId());
            }
            entity->Activate();
        };

        struct Case
        {
            const char* what;
            std::vector<std::size_t> selected;
            std::size_t insertedAt; // place in the old order the pasted pair lands in front of
        };
        const Case cases[] = {
            { "middle editor selected", { 1 }, 1 },
            { "two editors selected", { 2, 1 }, 1 },
            { "nothing selected", {}, 3 },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.what);
            // Each case starts from the same stored order, with the list of pasted ids emptied, so
            // that the results do not build on each other.
            m_state.m_orders[VQ::EntityId(1)] = before;
            pasted.clear();
            panel.UpdateContents();
            std::vector<ComponentEditor*> editors = VisibleEditors(panel);
            for (std::size_t index = 0; index < editors.size(); ++index)
            {
                editors[index]->SetSelected(std::find(c.selected.begin(), c.selected.end(), index) != c.selected.end());
            }
            // Saved and rebuilt, so that the paste action sees the new selection.
            panel.SaveComponentEditorState();
            panel.UpdateContents();
            ASSERT_TRUE(Action(panel, "Paste component")->isEnabled());
            m_tools.m_log.clear();

            Action(panel, "Paste component")->trigger();
            ASSERT_EQ(pasted.size(), 2u);
            // The new components arrive in the order the entity lists them after the paste, which
            // its activation may have changed from the order they were added in.
            std::vector<VQ::ComponentId> arrived;
            for (const VQ::Component* component : m_app.FindEntity(VQ::EntityId(1))->GetComponents())
            {
                if (std::find(pasted.begin(), pasted.end(), component->GetId()) != pasted.end())
                {
                    arrived.push_back(component->GetId());
                }
            }
            ASSERT_EQ(arrived.size(), 2u);
            ComponentOrderArray expected = before;
            // Builds the expected order by the rule under test: for the insertion point 1 the pair
            // goes between the first and second of the three, and for 3 it is appended.
            expected.insert(expected.begin() + static_cast<std::ptrdiff_t>(c.insertedAt), arrived.begin(), arrived.end());
            EXPECT_EQ(m_state.m_orders[VQ::EntityId(1)], expected) << "the new components keep the entity's order";
            ASSERT_FALSE(m_tools.m_log.empty());
            EXPECT_EQ(m_tools.m_log.front(), "begin Paste Component(s)");

            // Take the pasted pair off again so that the next case starts from the three lamps.
            VQ::Entity* entity = m_app.FindEntity(VQ::EntityId(1));
            // The entity is deactivated while components are taken off. Removing one hands its
            // ownership back, so the test deletes it.
            entity->Deactivate();
            for (VQ::ComponentId id : pasted)
            {
                VQ::Component* component = entity->FindComponent(id);
                entity->RemoveComponent(component);
                delete component;
            }
            entity->Activate();
            QCoreApplication::processEvents();
        }
    }

    // Opens the palette and looks for the lamp with its count. "Lamp (1)" has to match exactly,
    // anywhere in the tree, because the entity shown has one lamp already. The palette is placed
    // with its corner on that of the button and so covers the list below.
    TEST_F(EntityPropertyEditorTest, TheAddButtonOpensThePaletteOverTheComponentList)
    {
        MakeEntity(1, { new LampComponent() });
        EntityPropertyEditor& panel = MakePanel();
        Select({ VQ::EntityId(1) }, { VQ::EntityId(1) }, {});
        QCoreApplication::processEvents();
        // The recording tools application has to allow editing for the click to open the palette.
        m_tools.m_canEdit = true;
        ComponentPaletteWidget* palette = panel.GetComponentPalette();
        ASSERT_NE(palette, nullptr);
        EXPECT_FALSE(palette->isVisible());

        QTest::mouseClick(panel.GetForm()->m_addComponentButton, Qt::LeftButton);
        EXPECT_TRUE(palette->isVisible());
        const QModelIndexList lamp = palette->GetModel()->match(palette->GetModel()->index(0, 0), Qt::DisplayRole, QStringLiteral("Lamp (1)"), 1,
                                                                Qt::MatchRecursive | Qt::MatchExactly);
        EXPECT_EQ(lamp.size(), 1) << "the palette counts what the shown entity already has";
        const QPoint listTop = panel.GetForm()->m_addComponentButton->mapToGlobal(QPoint(0, 0));
        EXPECT_EQ(palette->geometry().topLeft(), listTop) << "placed from the button down over the list";
    }

    // Adds the helpers for clicks, row menus and drops. They send the events a person's action
    // would produce, since a real drag cannot be run here from start to end.
    class EntityPropertyEditorDragDropTest : public EntityPropertyEditorActionsTest
    {
    protected:
        //! As a person clicks on the middle of an editor's header, with the keyboard focus in the panel.
        static void ClickEditor(EntityPropertyEditor& panel, ComponentEditor* editor, Qt::MouseButton button = Qt::LeftButton,
                                Qt::KeyboardModifiers modifiers = Qt::NoModifier)
        {
            // The panel has to be active and have the focus for the click to count. The middle of
            // the header is far from the icon and the buttons at its sides.
            panel.activateWindow();
            panel.setFocus();
            QWidget* header = editor->GetHeader();
            QTest::mouseClick(header, button, modifiers, QPoint(header->width() / 2, header->height() / 2));
        }

        //! Two entities with a playlist each, the panel showing the first one's three rows.
        struct TwoPlaylists
        {
            PlaylistComponent* first = nullptr;
            PlaylistComponent* second = nullptr;
            EntityPropertyEditor* panel = nullptr;
            // The panel's reorderable rows when the struct was filled. A rebuild reuses or deletes
            // them, so after one they serve only for comparing addresses.
            std::vector<PropertyRowWidget*> rows;
        };
        //! Opens the row's context menu and chooses the entry of that text.
        static void ChooseFromRowMenu(EntityPropertyEditor& panel, PropertyRowWidget* row, const QString& entry)
        {
            // The answer has to be arranged first: the request opens the menu and returns only
            // when the menu has closed.
            VqTest::ChooseFromNextPopup(entry);
            panel.RequestPropertyContextMenu(row->GetNode(), QPoint(10, 10));
        }

        TwoPlaylists ShowTheFirstOfTwoPlaylists()
        {
            TwoPlaylists shown;
            shown.first = new PlaylistComponent();
            shown.second = new PlaylistComponent();
            // Other values than in the first playlist, so a move that hit the wrong one would be
            // seen at once.
            shown.second->m_tracks = { 10, 20, 30 };
            MakeEntity(1, { shown.first });
            MakeEntity(2, { shown.second });
            shown.panel = &MakePanel();
            Select({ VQ::EntityId(1) }, { VQ::EntityId(1) }, {});
            // An expectation and not an assertion, because the assertion macros return without a
            // value and cannot be used in a function that returns one. Callers check the number of
            // rows instead.
            EXPECT_TRUE(Settled(*shown.panel));
            shown.rows = ReorderableRows(*shown.panel);
            return shown;
        }

        //! Once a move would have run, neither playlist changed and the panel reorders nothing.
        static void ExpectNothingMovedOnceTheFadeIsOver(const TwoPlaylists& shown)
        {
            // Three ticks of 0.3 seconds add up to 0.9, well past the half second of the fade, so
            // a move still pending would have been made by now. Afterwards both lists must be as
            // they started and the panel idle.
            for (int tick = 0; tick < 3; ++tick)
            {
                VQ::TickBus::Broadcast(&VQ::TickEvents::OnTick, 0.3f, VQ::ScriptTimePoint());
            }
            EXPECT_EQ(shown.first->m_tracks, (VQStd::vector<int>{ 1, 2, 3 }));
            EXPECT_EQ(shown.second->m_tracks, (VQStd::vector<int>{ 10, 20, 30 }));
            EXPECT_EQ(shown.panel->GetReorderState(), EntityPropertyEditor::ReorderState::Inactive);
        }

        //! The overlay over the component list (it has no meta-object of its own, so findChild cannot tell it apart).
        static EntityPropertyEditorOverlay* Overlay(const EntityPropertyEditor& panel)
        {
            // Walks over the direct children of the list's contents and recognises the overlay by
            // its C++ type. Null means that there is none, which the callers assert against.
            for (QObject* child : panel.GetForm()->m_componentListContents->children())
            {
                if (auto* overlay = dynamic_cast<EntityPropertyEditorOverlay*>(child))
                {
                    return overlay;
                }
            }
            return nullptr;
        }

        static std::vector<bool> Selection(const EntityPropertyEditor& panel)
        {
            // One flag per shown editor, in panel order, so a whole selection can be compared in
            // one expression.
            std::vector<bool> selected;
            for (ComponentEditor* editor : VisibleEditors(panel))
            {
                selected.push_back(editor->IsSelected());
            }
            return selected;
        }

        //! The rows of the first shown editor that can be moved, in display order.
        static std::vector<PropertyRowWidget*> ReorderableRows(const EntityPropertyEditor& panel)
        {
            // Looks only at the first shown editor; the access is checked and throws if nothing is
            // shown. Rows that cannot be moved, such as the container's own, are left out, so
            // index 2 is the third element of the list.
            std::vector<PropertyRowWidget*> rows;
            for (PropertyRowWidget* row : VisibleEditors(panel).at(0)->GetReflectedPropertyEditor()->GetWidgetsInDisplayOrder())
            {
                if (row->CanBeReordered())
                {
                    rows.push_back(row);
                }
            }
            return rows;
        }

        //! A drop at a point of an editor, as the end of a drag over the panel.
        static bool Drop(EntityPropertyEditor& panel, const QMimeData& mime, const QPoint& localPoint)
        {
            // Qt delivers a drop only to a widget that accepted the drag, so the helper stops at a
            // refused enter and returns false. True means that the drag was accepted; what the
            // drop did has to be checked separately.
            QDragEnterEvent enter(localPoint, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(&panel, &enter);
            if (!enter.isAccepted())
            {
                return false;
            }
            QDropEvent drop(localPoint, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(&panel, &drop);
            return true;
        }
    };

    // Covers the rules one after another: a plain click selects one, Ctrl adds, a right click
    // selects an unselected editor alone but keeps a selection it falls into, and Shift takes the
    // range from the last click. With the last click on 0, Shift on 2 selects all three.
    TEST_F(EntityPropertyEditorDragDropTest, ClicksSelectTogglesAndRangesOfEditors)
    {
        EntityPropertyEditor& panel = ShowThree();
        const std::vector<ComponentEditor*> editors = VisibleEditors(panel);
        ClickEditor(panel, editors[0]);
        EXPECT_EQ(Selection(panel), (std::vector<bool>{ true, false, false }));
        ClickEditor(panel, editors[2], Qt::LeftButton, Qt::ControlModifier);
        EXPECT_EQ(Selection(panel), (std::vector<bool>{ true, false, true })) << "Ctrl adds";
        ClickEditor(panel, editors[1], Qt::RightButton);
        EXPECT_EQ(Selection(panel), (std::vector<bool>{ false, true, false })) << "a right click on an unselected editor selects it alone";
        ClickEditor(panel, editors[1], Qt::LeftButton, Qt::ShiftModifier);
        ClickEditor(panel, editors[0], Qt::LeftButton);
        ClickEditor(panel, editors[2], Qt::LeftButton, Qt::ShiftModifier);
        EXPECT_EQ(Selection(panel), (std::vector<bool>{ true, true, true })) << "Shift selects the range from the last click";
        ClickEditor(panel, editors[1], Qt::RightButton);
        EXPECT_EQ(Selection(panel), (std::vector<bool>{ true, true, true })) << "a right click on a selected editor keeps the selection";

        // The selection is also asked for over the bus, which answers with entity and component
        // pairs, one for each of the three.
        VQStd::unordered_set<VQ::EntityComponentIdPair> selected;
        EntityPropertyEditorRequestBus::Broadcast(&EntityPropertyEditorRequests::GetSelectedComponents, selected);
        EXPECT_EQ(selected.size(), 3u);
    }

    // Once something is selected an overlay covers the list. The click is sent to the window and
    // routed by position, unlike in the other tests, where it goes straight to the header; only
    // this way would an overlay that caught the mouse be noticed.
    TEST_F(EntityPropertyEditorDragDropTest, AClickReachesTheEditorThroughTheShownOverlay)
    {
        EntityPropertyEditor& panel = ShowThree();
        EntityPropertyEditorOverlay* overlay = Overlay(panel);
        ASSERT_NE(overlay, nullptr);
        const std::vector<ComponentEditor*> editors = VisibleEditors(panel);
        ClickEditor(panel, editors[0]);
        ASSERT_TRUE(overlay->isVisible()) << "a selection shows the overlay over the component list";
        QWidget* header = editors[1]->GetHeader();
        const QPoint inWindow = header->mapTo(panel.window(), QPoint(header->width() / 2, header->height() / 2));
        ASSERT_TRUE(overlay->geometry().contains(overlay->parentWidget()->mapFrom(panel.window(), inWindow))) << "the point lies under the overlay";

        // As the window system delivers a click: to the window, which routes it to the widget at the point.
        panel.activateWindow();
        panel.setFocus();
        QTest::mouseClick(panel.window()->windowHandle(), Qt::LeftButton, Qt::NoModifier, inWindow);
        EXPECT_EQ(Selection(panel), (std::vector<bool>{ false, true, false }));
    }

    // Goes through the states in which a click must be ignored, and ends with the same click in an
    // ordinary state. That last step shows that the click itself was right and that none of the
    // states lingers.
    TEST_F(EntityPropertyEditorDragDropTest, ClicksOutsideTheRulesChangeNoSelection)
    {
        EntityPropertyEditor& panel = ShowThree();
        const std::vector<ComponentEditor*> editors = VisibleEditors(panel);
        const std::vector<bool> none{ false, false, false };

        ClickEditor(panel, editors[1], Qt::LeftButton, Qt::ShiftModifier);
        EXPECT_EQ(Selection(panel), none) << "Shift before any click has no range to extend";

        ClickEditor(panel, editors[1], Qt::MiddleButton);
        EXPECT_EQ(Selection(panel), none) << "the middle button selects nothing";

        // The refresh stays pending until the event loop turns, so the click below falls into the
        // time when the editors are about to be reassigned.
        panel.QueuePropertyRefresh();
        ClickEditor(panel, editors[1]);
        EXPECT_EQ(Selection(panel), none) << "a click while a rebuild is queued selects nothing";
        QCoreApplication::processEvents();

        {
            // The dialog lives only inside these braces; leaving them destroys it and so ends the
            // modal state before the last click.
            QDialog modal;
            modal.setModal(true);
            modal.show();
            ClickEditor(panel, editors[1]);
            EXPECT_EQ(Selection(panel), none) << "a click while a modal dialog is open selects nothing";
        }

        ClickEditor(panel, editors[1]);
        EXPECT_EQ(Selection(panel), (std::vector<bool>{ false, true, false })) << "the same click selects once nothing stands in the way";
    }

    // A panel that counted menus by their show and hide events would be left believing that one is
    // open, as a deleted menu sends no hide. Asking for the active popup first makes sure that the
    // menu really is up.
    TEST_F(EntityPropertyEditorDragDropTest, AMenuClosedByItsDeletionLeavesClicksSelectingAgain)
    {
        EntityPropertyEditor& panel = ShowThree();
        const std::vector<ComponentEditor*> editors = VisibleEditors(panel);
        // A context menu whose owner deletes it while it is open: it never hides.
        auto* menu = new QMenu();
        menu->addAction(QStringLiteral("Item"));
        menu->popup(panel.mapToGlobal(QPoint(5, 5)));
        ASSERT_EQ(QApplication::activePopupWidget(), menu);
        ClickEditor(panel, editors[1]);
        EXPECT_EQ(Selection(panel), (std::vector<bool>{ false, false, false })) << "a click while a menu is open selects nothing";
        delete menu;
        ASSERT_EQ(QApplication::activePopupWidget(), nullptr);

        ClickEditor(panel, editors[1]);
        EXPECT_EQ(Selection(panel), (std::vector<bool>{ false, true, false }));
    }

    // In component mode a click on another editor hands the active mode over to it and deselects the one clicked
    // before: what listeners are told, and what a rebuild restores, is that one editor.
    TEST_F(EntityPropertyEditorDragDropTest, InComponentModeAClickMovesTheSelectionToTheClickedEditor)
    {
        // Keeps only the last set announced, which is enough to see what listeners believe after
        // the second click.
        struct SelectionListener : EntityPropertyEditorNotificationBus::Handler
        {
            SelectionListener() { BusConnect(); }
            ~SelectionListener() override { BusDisconnect(); }
            void OnComponentSelectionChanged(EntityPropertyEditor*, const VQStd::unordered_set<VQ::EntityComponentIdPair>& ids) override
            {
                m_last = ids;
            }
            VQStd::unordered_set<VQ::EntityComponentIdPair> m_last;
        } listener;
        EntityPropertyEditor& panel = ShowThree();
        ComponentModeState componentMode;
        componentMode.m_inComponentMode = true;
        const std::vector<ComponentEditor*> editors = VisibleEditors(panel);
        ClickEditor(panel, editors[0]);
        ClickEditor(panel, editors[1]);
        // One request for each of the two clicks: the second hands the mode over and does not add
        // to the first.
        EXPECT_EQ(componentMode.m_activated.size(), 2u);
        EXPECT_EQ(Selection(panel), (std::vector<bool>{ false, true, false }));
        const VQStd::unordered_set<VQ::EntityComponentIdPair> second{ VQ::EntityComponentIdPair(
            VQ::EntityId(1), editors[1]->GetComponents().front()->GetId()) };
        EXPECT_EQ(listener.m_last, second) << "listeners hear of the clicked editor alone";

        panel.QueuePropertyRefresh();
        QCoreApplication::processEvents();
        EXPECT_EQ(Selection(panel), (std::vector<bool>{ false, true, false })) << "a rebuild restores the same selection";
    }

    // Scrolling speeds up with each step: the steps are 1, 2, 3 pixels, so the bar stands at 1, 3,
    // 6, 10 and so on. It starts only near the edge and stops at the end of the list.
    TEST_F(EntityPropertyEditorDragDropTest, ADragNearTheBottomEdgeScrollsFasterEachStepUntilTheEnd)
    {
        std::vector<VQ::Component*> lamps;
        for (int i = 0; i < 12; ++i)
        {
            lamps.push_back(new LampComponent());
        }
        // Built by hand, because MakeEntity takes a fixed list and the twelve lamps are made in a
        // loop.
        auto entity = std::make_unique<VQ::Entity>(VQ::EntityId(1), "Entity 1");
        for (VQ::Component* lamp : lamps)
        {
            entity->AddComponent(lamp);
        }
        entity->Init();
        entity->Activate();
        m_app.m_entities.push_back(std::move(entity));
        m_state.Watch(VQ::EntityId(1));
        EntityPropertyEditor& panel = MakePanel();
        panel.resize(400, 300);
        Select({ VQ::EntityId(1) }, { VQ::EntityId(1) }, {});
        ASSERT_TRUE(Settled(panel));

        QScrollArea* list = panel.GetForm()->m_componentList;
        QScrollBar* bar = list->verticalScrollBar();
        // Without a good stretch to scroll there would be too few steps to see the growth.
        ASSERT_GT(bar->maximum(), 20) << "the editors must not fit";
        ASSERT_EQ(bar->value(), 0);
        std::vector<int> values;
        QObject::connect(bar, &QScrollBar::valueChanged, [&values](int value) { values.push_back(value); });

        QMimeData mime;
        const int dragged = 0;
        // The format is the raw bytes of one int per dragged editor, here the index 0.
        mime.setData(QStringLiteral("editor/componentEditorIndices"), QByteArray(reinterpret_cast<const char*>(&dragged), sizeof(dragged)));
        // As a drag does: it enters the panel, then moves over it.
        auto dragMoveTo = [&](const QPoint& global)
        {
            QCursor::setPos(global);
            QDragEnterEvent enter(panel.mapFromGlobal(global), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(&panel, &enter);
            QDragMoveEvent move(panel.mapFromGlobal(global), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(&panel, &move);
            return move.isAccepted();
        };

        // In the middle of the list nothing scrolls.
        ASSERT_TRUE(dragMoveTo(list->mapToGlobal(QPoint(list->width() / 2, list->height() / 2))));
        QTest::qWait(20);
        EXPECT_TRUE(values.empty());

        // Within 16 pixels of the bottom edge: steps of 1, 2, 3 ... pixels until the end of the list.
        ASSERT_TRUE(dragMoveTo(list->mapToGlobal(QPoint(list->width() / 2, list->height() - 5))));
        // Bounded to 200 turns, so a list that does not scroll makes the assertion below fail
        // instead of hanging the test.
        for (int turn = 0; turn < 200 && bar->value() < bar->maximum(); ++turn)
        {
            QTest::qWait(1);
        }
        ASSERT_EQ(bar->value(), bar->maximum());
        ASSERT_GE(values.size(), 3u);
        for (std::size_t i = 0; i + 1 < values.size(); ++i)
        {
            // The value after step i is the sum of the steps 1 to i + 1: for i = 2 it is 3 * 4 / 2
            // = 6. The last value is left out of the loop, because the final step is cut off at
            // the end of the list.
            EXPECT_EQ(values[i], static_cast<int>((i + 1) * (i + 2) / 2)) << "step " << i;
        }
        const std::size_t steps = values.size();
        QTest::qWait(20);
        EXPECT_EQ(values.size(), steps) << "scrolling stops at the end of the list";
    }

    // This event refreshes one component, but only if its editor is selected. The unselected
    // lamp's leaves all three queues empty, and the selected one's queues a refresh of values for
    // the first editor alone.
    TEST_F(EntityPropertyEditorActionsTest, APerComponentRefreshReachesOnlyASelectedEditor)
    {
        EntityPropertyEditor& panel = ShowThree();
        SelectEditors(panel, { 0 });
        const std::vector<ComponentEditor*> editors = VisibleEditors(panel);
        auto queuedLevels = [&editors]()
        {
            std::vector<int> levels;
            for (ComponentEditor* editor : editors)
            {
                levels.push_back(editor->GetReflectedPropertyEditor()->GetQueuedRefreshLevel());
            }
            return levels;
        };
        const VQ::Component* unselected = editors[1]->GetComponents().front();
        ToolsApplicationEventBus::Broadcast(&ToolsApplicationEvents::InvalidatePropertyDisplayForComponent,
                                            VQ::EntityComponentIdPair(VQ::EntityId(1), unselected->GetId()), RefreshValues);
        EXPECT_EQ(queuedLevels(), (std::vector<int>{ RefreshNone, RefreshNone, RefreshNone })) << "its editor is not selected";

        const VQ::Component* selected = editors[0]->GetComponents().front();
        ToolsApplicationEventBus::Broadcast(&ToolsApplicationEvents::InvalidatePropertyDisplayForComponent,
                                            VQ::EntityComponentIdPair(VQ::EntityId(1), selected->GetId()), RefreshValues);
        EXPECT_EQ(queuedLevels(), (std::vector<int>{ RefreshValues, RefreshNone, RefreshNone }));
    }

    // Twelve lamps in a low panel, so most editors lie outside the view. The component reported as
    // new, the seventh, must be scrolled to, and the bar must not run on to the end. A second
    // refresh of the same kind, without a new id, goes to the last editor.
    TEST_F(EntityPropertyEditorActionsTest, ANewComponentIsScrolledIntoViewEvenWhenItIsNotTheLast)
    {
        std::vector<LampComponent*> lamps;
        auto entity = std::make_unique<VQ::Entity>(VQ::EntityId(1), "Entity 1");
        for (int i = 0; i < 12; ++i)
        {
            lamps.push_back(new LampComponent());
            entity->AddComponent(lamps.back());
        }
        entity->Init();
        entity->Activate();
        m_app.m_entities.push_back(std::move(entity));
        m_state.Watch(VQ::EntityId(1));
        EntityPropertyEditor& panel = MakePanel();
        panel.resize(400, 300);
        Select({ VQ::EntityId(1) }, { VQ::EntityId(1) }, {});
        ASSERT_TRUE(Settled(panel));
        QScrollArea* list = panel.GetForm()->m_componentList;
        QScrollBar* bar = list->verticalScrollBar();
        ASSERT_GT(bar->maximum(), 0);
        ASSERT_EQ(bar->value(), 0);

        auto isShown = [list](QWidget* editor)
        {
            // Gives the editor's rectangle in viewport coordinates, where one scrolled out lies
            // above 0 or below the height. Touching the visible part is enough to count as shown.
            const QRect inViewport(editor->mapTo(list->viewport(), QPoint(0, 0)), editor->size());
            return list->viewport()->rect().intersects(inViewport);
        };
        // Looks the editor up by its component each time, because a rebuild may assign another
        // editor to it.
        auto editorHolding = [&panel](const VQ::Component* component) -> ComponentEditor*
        {
            for (ComponentEditor* editor : VisibleEditors(panel))
            {
                if (editor->GetComponents().front() == component)
                {
                    return editor;
                }
            }
            return nullptr;
        };

        // A component reported as new is brought into view, although editors follow it.
        const VQ::Component* middle = VisibleEditors(panel).at(6)->GetComponents().front();
        ASSERT_FALSE(isShown(editorHolding(middle)));
        // The id has to be announced before the refresh that uses it, and it serves for one
        // rebuild only: the next refresh no longer finds it.
        EntityPropertyEditorRequestBus::Broadcast(&EntityPropertyEditorRequests::SetNewComponentId, middle->GetId());
        ToolsApplicationEventBus::Broadcast(&ToolsApplicationEvents::InvalidatePropertyDisplay, RefreshEntireTreeNewContent);
        ASSERT_TRUE(Settled(panel));
        EXPECT_TRUE(isShown(editorHolding(middle)));
        EXPECT_LT(bar->value(), bar->maximum()) << "the list did not run on to the last editor";

        // Without a new component id the last editor is the one brought into view.
        ToolsApplicationEventBus::Broadcast(&ToolsApplicationEvents::InvalidatePropertyDisplay, RefreshEntireTreeNewContent);
        ASSERT_TRUE(Settled(panel));
        EXPECT_EQ(bar->value(), bar->maximum());
    }

    // A drop on the upper half of an editor means "in front of it". The last of three dropped on
    // the first gives the order 2, 0, 1, within one undo step.
    TEST_F(EntityPropertyEditorDragDropTest, DroppingDraggedEditorsOverTheUpperHalfOfAnEditorPutsThemInFront)
    {
        EntityPropertyEditor& panel = ShowThree();
        const ComponentOrderArray before = ShownOrder(panel);
        const std::vector<ComponentEditor*> editors = VisibleEditors(panel);
        QMimeData mime;
        // The payload names the editor by its index in the panel's full list, not among the shown
        // ones, so the index is asked of the panel.
        const int dragged = panel.GetComponentEditorIndex(editors[2]);
        mime.setData(QStringLiteral("editor/componentEditorIndices"), QByteArray(reinterpret_cast<const char*>(&dragged), sizeof(dragged)));
        const QPoint upperHalfOfFirst = panel.mapFromGlobal(editors[0]->mapToGlobal(QPoint(editors[0]->width() / 2, 8)));
        m_tools.m_log.clear();
        ASSERT_TRUE(Drop(panel, mime, upperHalfOfFirst));
        EXPECT_EQ(m_state.m_orders[VQ::EntityId(1)], (ComponentOrderArray{ before[2], before[0], before[1] }));
        ASSERT_FALSE(m_tools.m_log.empty());
        EXPECT_EQ(m_tools.m_log.front(), "begin Reorder components");
    }

    // A component editor drag carries indices into the editors of the panel that started it: dropped on another
    // panel, they would move that panel's components. Qt's offscreen platform ends a drag as soon as it starts, so no
    // drop made here carries a source; the test the panel's drag and drop handlers make of the source is asked here.
    TEST_F(EntityPropertyEditorDragDropTest, AComponentEditorDragStartedInAnotherPanelIsRefused)
    {
        EntityPropertyEditor& panel = ShowThree();
        EntityPropertyEditor& other = MakePanel();
        QMimeData reorder;
        const int dragged = 2;
        reorder.setData(QStringLiteral("editor/componentEditorIndices"), QByteArray(reinterpret_cast<const char*>(&dragged), sizeof(dragged)));
        // Another panel, or any widget that is not this panel, is a foreign source. The panel
        // itself and an unknown source are not, and neither is a drag of another format or one
        // without data.
        EXPECT_TRUE(panel.IsComponentReorderFromElsewhere(&reorder, &other));
        EXPECT_TRUE(panel.IsComponentReorderFromElsewhere(&reorder, other.GetForm()->m_entityNameEditor)) << "any widget but the panel";
        EXPECT_FALSE(panel.IsComponentReorderFromElsewhere(&reorder, &panel)) << "the panel's own drag";
        EXPECT_FALSE(panel.IsComponentReorderFromElsewhere(&reorder, nullptr)) << "a drag of no known source";
        QMimeData row;
        row.setData(QStringLiteral("editor/componentEditorRowWidget"), QByteArray());
        EXPECT_FALSE(panel.IsComponentReorderFromElsewhere(&row, &other)) << "only component editor drags name editors";
        EXPECT_FALSE(panel.IsComponentReorderFromElsewhere(nullptr, &other));
    }

    // The read-only entity makes the panel refuse the drag as it enters, so no drop follows and no
    // order is stored.
    TEST_F(EntityPropertyEditorDragDropTest, AReadOnlyEntityRefusesEveryDrop)
    {
        EntityPropertyEditor& panel = ShowThree();
        m_services.m_readOnlyEntities = { 1 };
        panel.UpdateContents();
        QMimeData mime;
        const int dragged = 0;
        mime.setData(QStringLiteral("editor/componentEditorIndices"), QByteArray(reinterpret_cast<const char*>(&dragged), sizeof(dragged)));
        EXPECT_FALSE(Drop(panel, mime, QPoint(20, panel.height() / 2)));
        EXPECT_TRUE(m_state.m_orders[VQ::EntityId(1)].empty()) << "no order was written";
    }

    // A drag may end where the panel gets no drop event. The panel has to notice this by the drag
    // object going away, and then restore the cursor, hide the overlay and forget the row.
    TEST_F(EntityPropertyEditorDragDropTest, ARowDragEndingOutsideThePanelRestoresTheCursorAndEndsTheReorder)
    {
        auto* playlist = new PlaylistComponent();
        MakeEntity(1, { playlist });
        EntityPropertyEditor& panel = MakePanel();
        panel.resize(400, 700);
        Select({ VQ::EntityId(1) }, { VQ::EntityId(1) }, {});
        QCoreApplication::processEvents();
        const std::vector<PropertyRowWidget*> elements = ReorderableRows(panel);
        ASSERT_EQ(elements.size(), 3u);
        EntityPropertyEditorOverlay* overlay = Overlay(panel);
        ASSERT_NE(overlay, nullptr);
        // Cursors left on the stack by earlier tests would make the checks on the override cursor
        // meaningless, so the stack is emptied first.
        while (QApplication::overrideCursor())
        {
            QApplication::restoreOverrideCursor();
        }

        panel.activateWindow();
        panel.setFocus();
        const QPoint second = panel.mapFromGlobal(elements[1]->mapToGlobal(QPoint(40, elements[1]->height() / 2)));
        QTest::mousePress(&panel, Qt::LeftButton, Qt::NoModifier, second);
        EXPECT_NE(QApplication::overrideCursor(), nullptr) << "pressing a movable row shows the drag cursor";
        // The move goes two pixels beyond the distance Qt asks for before a press becomes a drag.
        QMouseEvent move(QEvent::MouseMove, second + QPoint(0, QApplication::startDragDistance() + 2), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&panel, &move);
        ASSERT_EQ(panel.GetReorderState(), EntityPropertyEditor::ReorderState::DraggingRowWidget);

        // The drag ended without a drop on the panel; the drag object goes on the next turn of the event loop.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(panel.GetReorderState(), EntityPropertyEditor::ReorderState::Inactive);
        EXPECT_EQ(panel.GetReorderRowWidget(), nullptr);
        EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "the cursor is restored";
        EXPECT_FALSE(overlay->isVisible());
        EXPECT_EQ(playlist->m_tracks, (VQStd::vector<int>{ 1, 2, 3 })) << "nothing moved";
    }

    // Follows a row drag from the press to the drop. The press and the move put the panel into its
    // dragging state with the third row; the enter event over the upper half of the first sets the
    // target and area 0, which stands for "in front"; the drop turns 1, 2, 3 into 3, 1, 2.
    TEST_F(EntityPropertyEditorDragDropTest, DraggingTheThirdElementOverTheUpperHalfOfTheFirstMovesItInFront)
    {
        auto* playlist = new PlaylistComponent();
        MakeEntity(1, { playlist });
        EntityPropertyEditor& panel = MakePanel();
        panel.resize(400, 700);
        Select({ VQ::EntityId(1) }, { VQ::EntityId(1) }, {});
        QCoreApplication::processEvents();
        ComponentEditor* editor = VisibleEditors(panel).at(0);
        std::vector<PropertyRowWidget*> elements;
        for (PropertyRowWidget* row : editor->GetReflectedPropertyEditor()->GetWidgetsInDisplayOrder())
        {
            if (row->CanBeReordered() && row->isVisible())
            {
                elements.push_back(row);
            }
        }
        ASSERT_EQ(elements.size(), 3u);
        // One row without children takes its own height and one pixel more.
        EXPECT_EQ(panel.GetHeightOfRowAndVisibleChildren(elements[0]), elements[0]->height() + 1);

        panel.activateWindow();
        panel.setFocus();
        const QPoint third = panel.mapFromGlobal(elements[2]->mapToGlobal(QPoint(40, elements[2]->height() / 2)));
        QTest::mousePress(&panel, Qt::LeftButton, Qt::NoModifier, third);
        QMouseEvent move(QEvent::MouseMove, third + QPoint(0, -QApplication::startDragDistance() - 2), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&panel, &move);
        ASSERT_EQ(panel.GetReorderState(), EntityPropertyEditor::ReorderState::DraggingRowWidget) << "a press on a reorderable row drags the row";
        EXPECT_EQ(panel.GetReorderRowWidget(), elements[2]);

        QMimeData mime;
        // The payload is empty: the panel remembers itself which row is being dragged, and the
        // format only says what kind of drag it is.
        mime.setData(QStringLiteral("editor/componentEditorRowWidget"), QByteArray());
        const QPoint upperHalfOfFirst = panel.mapFromGlobal(elements[0]->mapToGlobal(QPoint(40, 1)));
        QDragEnterEvent enter(upperHalfOfFirst, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&panel, &enter);
        EXPECT_TRUE(enter.isAccepted());
        EXPECT_EQ(panel.GetReorderDropTarget(), elements[0]);
        EXPECT_EQ(panel.GetReorderDropArea(), 0);
        QDropEvent drop(upperHalfOfFirst, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&panel, &drop);
        EXPECT_EQ(playlist->m_tracks, (VQStd::vector<int>{ 3, 1, 2 }));
        EXPECT_EQ(panel.GetReorderState(), EntityPropertyEditor::ReorderState::Inactive);
        EXPECT_EQ(panel.GetReorderRowWidget(), nullptr);
        // The pressed row set an override cursor; one that is left is taken off, so it does not
        // reach into the next test.
        if (QApplication::overrideCursor())
        {
            QApplication::restoreOverrideCursor();
        }
    }

    // The rows are rebuilt while a row is dragged (the list changed elsewhere): the dragged row is pooled, or shows
    // another element by then, and a drop must not move whichever element it shows now.
    TEST_F(EntityPropertyEditorDragDropTest, ADropAfterTheRowsWereRebuiltMovesNothing)
    {
        // Two ways in which the rows can change under the drag: with an element removed there are
        // fewer rows, and with all values replaced the row shows another element. In both the drop
        // must leave the list as it is by then and end the reorder.
        for (const bool removed : { true, false })
        {
            SCOPED_TRACE(removed ? "the dragged element was removed" : "every element changed");
            // The panels go before the entities they show, and both before the next pass uses id 1
            // again.
            m_panels.clear();
            m_app.m_entities.clear();
            auto* playlist = new PlaylistComponent();
            MakeEntity(1, { playlist });
            EntityPropertyEditor& panel = MakePanel();
            panel.resize(400, 700);
            Select({ VQ::EntityId(1) }, { VQ::EntityId(1) }, {});
            QCoreApplication::processEvents();
            std::vector<PropertyRowWidget*> elements = ReorderableRows(panel);
            ASSERT_EQ(elements.size(), 3u);
            panel.activateWindow();
            panel.setFocus();
            const QPoint third = panel.mapFromGlobal(elements[2]->mapToGlobal(QPoint(40, elements[2]->height() / 2)));
            QTest::mousePress(&panel, Qt::LeftButton, Qt::NoModifier, third);
            QMouseEvent move(QEvent::MouseMove, third + QPoint(0, -QApplication::startDragDistance() - 2), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(&panel, &move);
            ASSERT_EQ(panel.GetReorderState(), EntityPropertyEditor::ReorderState::DraggingRowWidget);

            playlist->m_tracks = removed ? VQStd::vector<int>{ 1, 2 } : VQStd::vector<int>{ 7, 8, 9 };
            VisibleEditors(panel).at(0)->GetReflectedPropertyEditor()->InvalidateAll();
            // Fetched again, since the rows found before the rebuild may be pooled or show other
            // elements.
            elements = ReorderableRows(panel);
            ASSERT_EQ(elements.size(), removed ? 2u : 3u);
            const VQStd::vector<int> before = playlist->m_tracks;

            QMimeData mime;
            mime.setData(QStringLiteral("editor/componentEditorRowWidget"), QByteArray());
            const QPoint upperHalfOfFirst = panel.mapFromGlobal(elements[0]->mapToGlobal(QPoint(40, 1)));
            QDragEnterEvent enter(upperHalfOfFirst, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(&panel, &enter);
            QDropEvent drop(upperHalfOfFirst, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(&panel, &drop);
            EXPECT_EQ(playlist->m_tracks, before);
            EXPECT_EQ(panel.GetReorderState(), EntityPropertyEditor::ReorderState::Inactive);
            // Lets the drag object be deleted, and then the cursors are taken off, so the second
            // pass starts with neither.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            while (QApplication::overrideCursor())
            {
                QApplication::restoreOverrideCursor();
            }
        }
    }

    // A move from the menu is not made at once: the indicator fades for half a second first. After
    // 0.25 seconds its strength is twice the 0.25 left, so 0.5, and the list is unchanged; a
    // further 0.3 takes the fade past its end, and the third element goes up by one.
    TEST_F(EntityPropertyEditorDragDropTest, AnElementsContextMenuMovesItUpAfterTheFade)
    {
        auto* playlist = new PlaylistComponent();
        MakeEntity(1, { playlist });
        EntityPropertyEditor& panel = MakePanel();
        Select({ VQ::EntityId(1) }, { VQ::EntityId(1) }, {});
        QCoreApplication::processEvents();
        const std::vector<PropertyRowWidget*> elements = ReorderableRows(panel);
        ASSERT_EQ(elements.size(), 3u);

        std::vector<std::pair<std::string, bool>> firstRowMoves;
        // Collects the move entries of the first row with their enabled state and closes the menu
        // without a choice. The first element cannot go up, and closing must leave the panel idle.
        VqTest::AnswerNextPopup(
            [&firstRowMoves](QWidget* popup)
            {
                for (QAction* action : static_cast<QMenu*>(popup)->actions())
                {
                    if (action->text().startsWith(QStringLiteral("Move [")))
                    {
                        firstRowMoves.emplace_back(action->text().toStdString(), action->isEnabled());
                    }
                }
                popup->close();
            });
        panel.RequestPropertyContextMenu(elements[0]->GetNode(), QPoint(10, 10));
        EXPECT_EQ(firstRowMoves, (std::vector<std::pair<std::string, bool>>{ { "Move [0] Up", false }, { "Move [0] Down", true } }));
        EXPECT_EQ(panel.GetReorderState(), EntityPropertyEditor::ReorderState::Inactive) << "closed without a move";

        ChooseFromRowMenu(panel, elements[2], QStringLiteral("Move [2] Up"));
        EXPECT_EQ(panel.GetReorderState(), EntityPropertyEditor::ReorderState::FadingMoveIndicator);
        EXPECT_FLOAT_EQ(panel.GetMoveIndicatorAlpha(), 1.0f);
        VQ::TickBus::Broadcast(&VQ::TickEvents::OnTick, 0.25f, VQ::ScriptTimePoint());
        EXPECT_FLOAT_EQ(panel.GetMoveIndicatorAlpha(), 0.5f) << "twice the seconds left";
        EXPECT_EQ(playlist->m_tracks, (VQStd::vector<int>{ 1, 2, 3 })) << "not yet";
        VQ::TickBus::Broadcast(&VQ::TickEvents::OnTick, 0.3f, VQ::ScriptTimePoint());
        EXPECT_EQ(playlist->m_tracks, (VQStd::vector<int>{ 1, 3, 2 }));

        // The moved row is highlighted once the rows show the move, and the highlight ends with its own fade.
        QTest::qWait(50);
        EXPECT_EQ(panel.GetReorderState(), EntityPropertyEditor::ReorderState::HighlightingMovedRow);
        VQ::TickBus::Broadcast(&VQ::TickEvents::OnTick, 0.6f, VQ::ScriptTimePoint());
        EXPECT_EQ(panel.GetReorderState(), EntityPropertyEditor::ReorderState::Inactive);
    }

    // The calls to the propagation service are recorded as true for pause and false for resume. A
    // move that may be edited records one of each; otherwise only a resume appears.
    TEST_F(EntityPropertyEditorDragDropTest, AMoveFromARowsMenuResumesPropagationOnceItIsDone)
    {
        // The move's Before pauses prefab propagation, as every write's does, and no widget finishes a move.
        auto* playlist = new PlaylistComponent();
        MakeEntity(1, { playlist });
        EntityPropertyEditor& panel = MakePanel();
        Select({ VQ::EntityId(1) }, { VQ::EntityId(1) }, {});
        QCoreApplication::processEvents();
        struct Case
        {
            bool editable;
            const char* entry;
            std::vector<bool> pauses;
            VQStd::vector<int> tracks;
        };
        // The second case goes on from the result of the first: in 1, 3, 2 the element at place 1
        // is the 3, and moving it up gives 3, 1, 2.
        const Case cases[] = {
            { true, "Move [2] Up", { true, false }, { 1, 3, 2 } },
            { false, "Move [1] Up", { false }, { 3, 1, 2 } }, // refused: nothing paused, and nothing left paused
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.entry);
            m_tools.m_canEdit = c.editable;
            const std::vector<PropertyRowWidget*> elements = ReorderableRows(panel);
            ASSERT_EQ(elements.size(), 3u);
            ChooseFromRowMenu(panel, elements[std::string(c.entry) == "Move [2] Up" ? 2 : 1], QString::fromLatin1(c.entry));
            ASSERT_EQ(panel.GetReorderState(), EntityPropertyEditor::ReorderState::FadingMoveIndicator);
            // Emptied right before the tick that makes the move, so that the rebuilds and the menu
            // before it are not counted.
            m_services.m_pauseCalls.clear();
            VQ::TickBus::Broadcast(&VQ::TickEvents::OnTick, 0.6f, VQ::ScriptTimePoint());
            EXPECT_EQ(playlist->m_tracks, c.tracks);
            EXPECT_EQ(m_services.m_pauseCalls, c.pauses) << "propagation stays paused after the move";
            // The highlight after the move has to run out before the next case, which expects the
            // panel to be idle when its menu opens.
            QTest::qWait(50);
            VQ::TickBus::Broadcast(&VQ::TickEvents::OnTick, 0.6f, VQ::ScriptTimePoint());
            ASSERT_EQ(panel.GetReorderState(), EntityPropertyEditor::ReorderState::Inactive);
        }
    }

    // The answer destroys the panel while its request for a context menu is still on the call
    // stack. The request must return without using the panel, and the guarded pointer shows that
    // it really has gone.
    TEST_F(EntityPropertyEditorDragDropTest, ThePanelMayCloseWhileARowsContextMenuIsOpen)
    {
        MakeEntity(1, { new PlaylistComponent() });
        EntityPropertyEditor& panel = MakePanel();
        Select({ VQ::EntityId(1) }, { VQ::EntityId(1) }, {});
        QCoreApplication::processEvents();
        const std::vector<PropertyRowWidget*> elements = ReorderableRows(panel);
        ASSERT_EQ(elements.size(), 3u);
        QPointer<EntityPropertyEditor> watched(&panel);
        bool answered = false;
        // As the host closing the inspector while the row's menu is up; the menu then closes with nothing picked.
        VqTest::AnswerNextPopup(
            [&](QWidget* popup)
            {
                answered = true;
                m_panels.clear();
                popup->close();
            });
        panel.RequestPropertyContextMenu(elements[1]->GetNode(), QPoint(10, 10));
        EXPECT_TRUE(answered);
        EXPECT_TRUE(watched.isNull());
    }

    // While the menu is up the panel is switched to the second entity, and only then is the old
    // entry clicked. The entry was made for the third row of the first playlist, which now belongs
    // to the second one, so neither list may change.
    TEST_F(EntityPropertyEditorDragDropTest, RowsRebuiltWhileARowsContextMenuIsOpenMoveNothing)
    {
        // The selection may change while the menu runs its event loop: the rows are rebuilt for another entity, and the
        // menu's move entries were about a row that now shows something else.
        const TwoPlaylists shown = ShowTheFirstOfTwoPlaylists();
        EntityPropertyEditor& panel = *shown.panel;
        const std::vector<PropertyRowWidget*>& elements = shown.rows;
        ASSERT_EQ(elements.size(), 3u);
        bool clicked = false;
        VqTest::AnswerNextPopup(
            [&](QWidget* popup)
            {
                Select({ VQ::EntityId(2) }, { VQ::EntityId(2) }, { VQ::EntityId(1) });
                panel.UpdateContents();
                auto* menu = static_cast<QMenu*>(popup);
                for (QAction* action : menu->actions())
                {
                    if (action->text() == QStringLiteral("Move [2] Up"))
                    {
                        clicked = true;
                        // Clicked with the mouse and not triggered, so the entry is chosen as a
                        // person would choose it, with the menu closing itself.
                        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
                        break;
                    }
                }
                if (menu->isVisible())
                {
                    menu->close();
                }
            });
        panel.RequestPropertyContextMenu(elements[2]->GetNode(), QPoint(10, 10));
        ASSERT_TRUE(clicked);
        ExpectNothingMovedOnceTheFadeIsOver(shown);
    }

    // Here the choice is made first and the selection changes during the fade. The pending move
    // has to be dropped with the rows it was made for.
    TEST_F(EntityPropertyEditorDragDropTest, RowsRebuiltWhileAMovedRowFadesMoveNothing)
    {
        // The move waits for the fade; a selection change in that half second rebuilds the rows, and the node the
        // move was about belongs to the old rows.
        const TwoPlaylists shown = ShowTheFirstOfTwoPlaylists();
        EntityPropertyEditor& panel = *shown.panel;
        const std::vector<PropertyRowWidget*>& elements = shown.rows;
        ASSERT_EQ(elements.size(), 3u);
        ChooseFromRowMenu(panel, elements[2], QStringLiteral("Move [2] Up"));
        ASSERT_EQ(panel.GetReorderState(), EntityPropertyEditor::ReorderState::FadingMoveIndicator);

        Select({ VQ::EntityId(2) }, { VQ::EntityId(2) }, { VQ::EntityId(1) });
        panel.UpdateContents();
        ExpectNothingMovedOnceTheFadeIsOver(shown);
    }

    // Goes further than a rebuild for another entity, as the editor that the pending move refers
    // to is deleted. The posted deletions are carried out before the ticks, so that a move still
    // pending would meet an editor that no longer exists.
    TEST_F(EntityPropertyEditorDragDropTest, AnInspectorSwitchWhileAMovedRowFadesMovesNothing)
    {
        // Switching the inspector kind deletes the component editors themselves, the one the move was about too.
        const TwoPlaylists shown = ShowTheFirstOfTwoPlaylists();
        EntityPropertyEditor& panel = *shown.panel;
        ASSERT_EQ(shown.rows.size(), 3u);
        ChooseFromRowMenu(panel, shown.rows[2], QStringLiteral("Move [2] Up"));
        ASSERT_EQ(panel.GetReorderState(), EntityPropertyEditor::ReorderState::FadingMoveIndicator);

        m_console->PerformCommand("ed_enableDPEInspector false");
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ExpectNothingMovedOnceTheFadeIsOver(shown);
    }

    // The overlay draws the row a menu or a move is about until the move is made; the inspector switch deletes
    // that row with its editor, and the overlay, painted meanwhile, must not draw from it.
    TEST_F(EntityPropertyEditorDragDropTest, AnInspectorSwitchUnderARowsMenuOrItsFadeLeavesTheOverlayNoRowToDraw)
    {
        const VqTest::ScopedFreedMemoryPoison poison;
        for (const bool duringTheMenu : { true, false })
        {
            SCOPED_TRACE(duringTheMenu ? "while the menu is open" : "while the moved row fades");
            m_panels.clear();
            m_app.m_entities.clear();
            const TwoPlaylists shown = ShowTheFirstOfTwoPlaylists();
            EntityPropertyEditor& panel = *shown.panel;
            ASSERT_EQ(shown.rows.size(), 3u);
            EntityPropertyEditorOverlay* overlay = Overlay(panel);
            ASSERT_NE(overlay, nullptr);
            // Performs the switch, carries out the deletions, and checks that the panel has let go
            // of the row before the overlay is repainted. The repaint runs at once and not through
            // the event loop.
            const auto switchAndPaint = [this, &panel, overlay]()
            {
                m_console->PerformCommand("ed_enableDPEInspector false");
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                EXPECT_EQ(panel.GetReorderRowWidget(), nullptr) << "the overlay still draws a deleted row";
                overlay->repaint();
            };
            if (duringTheMenu)
            {
                bool answered = false;
                VqTest::AnswerNextPopup(
                    [&](QWidget* popup)
                    {
                        answered = true;
                        // While the menu is open the row is marked in this state, so the overlay
                        // does have something to draw when the switch comes.
                        ASSERT_EQ(panel.GetReorderState(), EntityPropertyEditor::ReorderState::HighlightingDropTarget);
                        switchAndPaint();
                        popup->close();
                    });
                panel.RequestPropertyContextMenu(shown.rows[2]->GetNode(), QPoint(10, 10));
                ASSERT_TRUE(answered);
            }
            else
            {
                ChooseFromRowMenu(panel, shown.rows[2], QStringLiteral("Move [2] Up"));
                ASSERT_EQ(panel.GetReorderState(), EntityPropertyEditor::ReorderState::FadingMoveIndicator);
                switchAndPaint();
            }
            ExpectNothingMovedOnceTheFadeIsOver(shown);
        }
    }

    // Hovering a move entry marks the row the moved one would land next to; the overlay draws its drop line from
    // that row while the menu is open and while the chosen move fades. An inspector switch deletes that row too.
    TEST_F(EntityPropertyEditorDragDropTest, AnInspectorSwitchLeavesTheOverlayNoDropTargetToDraw)
    {
        const VqTest::ScopedFreedMemoryPoison poison;
        for (const bool duringTheMenu : { true, false })
        {
            SCOPED_TRACE(duringTheMenu ? "while the menu is open" : "while the moved row fades");
            m_panels.clear();
            m_app.m_entities.clear();
            const TwoPlaylists shown = ShowTheFirstOfTwoPlaylists();
            EntityPropertyEditor& panel = *shown.panel;
            ASSERT_EQ(shown.rows.size(), 3u);
            EntityPropertyEditorOverlay* overlay = Overlay(panel);
            ASSERT_NE(overlay, nullptr);
            const auto switchAndPaint = [this, &panel, overlay]()
            {
                m_console->PerformCommand("ed_enableDPEInspector false");
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                EXPECT_EQ(panel.GetReorderDropTarget(), nullptr) << "the overlay still draws the drop line of a deleted row";
                overlay->repaint();
            };
            bool answered = false;
            VqTest::AnswerNextPopup(
                [&](QWidget* popup)
                {
                    answered = true;
                    auto* menu = static_cast<QMenu*>(popup);
                    QAction* up = nullptr;
                    for (QAction* action : menu->actions())
                    {
                        if (action->text() == QStringLiteral("Move [2] Up"))
                        {
                            up = action;
                        }
                    }
                    ASSERT_NE(up, nullptr);
                    const QPoint local = menu->actionGeometry(up).center();
                    // A move of the mouse over the entry, without a button, is what makes the menu
                    // preview the target. For the third row going up this is the second row.
                    QMouseEvent move(QEvent::MouseMove, local, menu->mapToGlobal(local), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
                    QApplication::sendEvent(menu, &move);
                    ASSERT_EQ(panel.GetReorderDropTarget(), shown.rows[1]);
                    if (duringTheMenu)
                    {
                        switchAndPaint();
                    }
                    else
                    {
                        // In the second variant the entry is chosen, and the switch comes after
                        // the menu has closed, during the fade.
                        up->trigger();
                    }
                    popup->close();
                });
            panel.RequestPropertyContextMenu(shown.rows[2]->GetNode(), QPoint(10, 10));
            ASSERT_TRUE(answered);
            if (!duringTheMenu)
            {
                ASSERT_EQ(panel.GetReorderState(), EntityPropertyEditor::ReorderState::FadingMoveIndicator);
                switchAndPaint();
            }
            ExpectNothingMovedOnceTheFadeIsOver(shown);
        }
    }

    // Hovering shows where the row would land: going down it is the next row with area 1, behind
    // it, and going up the previous row with area 0, in front of it. Entries that move nothing
    // leave the preview as it was; leaving the entries or the menu clears it.
    TEST_F(EntityPropertyEditorDragDropTest, HoveringTheMoveEntriesPreviewsWhereTheRowWouldGo)
    {
        MakeEntity(1, { new PlaylistComponent() });
        EntityPropertyEditor& panel = MakePanel();
        Select({ VQ::EntityId(1) }, { VQ::EntityId(1) }, {});
        QCoreApplication::processEvents();
        const std::vector<PropertyRowWidget*> elements = ReorderableRows(panel);
        ASSERT_EQ(elements.size(), 3u);

        struct Seen
        {
            PropertyRowWidget* target;
            int area;
        };
        std::vector<Seen> seen;
        VqTest::AnswerNextPopup(
            [&](QWidget* popup)
            {
                auto* menu = static_cast<QMenu*>(popup);
                // Sends the mouse move and notes at once what the panel would draw, so each hover
                // adds one record to the list.
                const auto hover = [&](const QPoint& local)
                {
                    QMouseEvent move(QEvent::MouseMove, local, menu->mapToGlobal(local), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
                    QApplication::sendEvent(menu, &move);
                    seen.push_back({ panel.GetReorderDropTarget(), panel.GetReorderDropArea() });
                };
                const auto entry = [menu](const QString& text)
                {
                    for (QAction* action : menu->actions())
                    {
                        if (action->text() == text)
                        {
                            return menu->actionGeometry(action).center();
                        }
                    }
                    // A point outside the menu for an entry that is not found; the record would
                    // then have no target and the comparison below would fail.
                    return QPoint(-100, -100);
                };
                hover(entry(QStringLiteral("Move [1] Down")));
                hover(entry(QStringLiteral("Move [1] Up")));
                hover(menu->actionGeometry(menu->actions().front()).center()); // a component action: no change
                hover(QPoint(-20, -20)); // off every entry: as leaving the menu
                hover(entry(QStringLiteral("Move [1] Up")));
                QEvent leave(QEvent::Leave);
                QApplication::sendEvent(menu, &leave);
                seen.push_back({ panel.GetReorderDropTarget(), panel.GetReorderDropArea() });
                popup->close();
            });
        panel.RequestPropertyContextMenu(elements[1]->GetNode(), QPoint(10, 10));
        ASSERT_EQ(seen.size(), 6u);
        EXPECT_EQ(seen[0].target, elements[2]);
        EXPECT_EQ(seen[0].area, 1);
        EXPECT_EQ(seen[1].target, elements[0]);
        EXPECT_EQ(seen[1].area, 0);
        EXPECT_EQ(seen[2].target, elements[0]);
        EXPECT_EQ(seen[3].target, nullptr);
        EXPECT_EQ(seen[4].target, elements[0]);
        EXPECT_EQ(seen[5].target, nullptr);
        EXPECT_EQ(panel.GetReorderState(), EntityPropertyEditor::ReorderState::Inactive) << "closed without a move";
    }

    // The payload is cut into whole ints, and bytes left over are ignored: 7 bytes give one index
    // and drop 3, and 2 bytes give none. Reading does not judge the values; -1, 3 and 1000000 are
    // read but name no editor among the three, so only index 1 finds one.
    TEST_F(EntityPropertyEditorDragDropTest, DraggedEditorIndicesFromOutsideAreReadSafely)
    {
        EntityPropertyEditor& panel = ShowThree();
        struct Case
        {
            const char* name;
            std::vector<int> indices;
            int trailingBytes;
            std::size_t editors;
        };
        const Case cases[] = {
            { "two valid indices", { 0, 2 }, 0, 2 },
            { "trailing bytes are ignored", { 1 }, 3, 1 },
            { "negative and too large indices name no editor", { -1, 3, 1000000, 1 }, 0, 1 },
            { "an empty payload", {}, 0, 0 },
            { "less than one whole index", {}, 2, 0 },
        };
        for (const Case& c : cases)
        {
            QByteArray payload(reinterpret_cast<const char*>(c.indices.data()), static_cast<int>(c.indices.size() * sizeof(int)));
            payload.append(QByteArray(c.trailingBytes, '\x7f'));
            QMimeData mime;
            mime.setData(QStringLiteral("editor/componentEditorIndices"), payload);
            const VQStd::vector<int> read = EntityPropertyEditor::ExtractComponentEditorIndicesFromMimeData(&mime);
            EXPECT_EQ(std::vector<int>(read.begin(), read.end()), c.indices) << c.name;
            EXPECT_EQ(panel.GetComponentEditorsFromIndices(read).size(), c.editors) << c.name;
        }
        EXPECT_TRUE(EntityPropertyEditor::ExtractComponentEditorIndicesFromMimeData(nullptr).empty());
    }

    //! Asset types and the component each makes from its assets (a null type: none), and whether it may.
    class AssetTypeComponents : public VQ::AssetTypeInfoBus::MultiHandler
    {
    public:
        ~AssetTypeComponents() override { BusDisconnect(); }
        // The answer is stored before the handler is connected to the type. The lookups below
        // throw for an unknown type, but a type is connected only here and so has its entry.
        void Add(const VQ::Data::AssetType& type, const VQ::Uuid& component, bool canCreate)
        {
            m_types[type] = { component, canCreate };
            BusConnect(type);
        }
        VQ::Data::AssetType GetAssetType() const override { return *VQ::AssetTypeInfoBus::GetCurrentBusId(); }
        const char* GetAssetTypeDisplayName() const override { return "Test asset"; }
        const char* GetGroup() const override { return "Test"; }
        // A null type stands for an asset that makes no component. It is separate from the second
        // value, by which a type may name a component and still refuse to make it.
        VQ::Uuid GetComponentTypeId() const override { return m_types.at(GetAssetType()).first; }
        void GetAssetTypeExtensions(VQStd::vector<VQStd::string>&) override {}
        bool CanCreateComponent(const VQ::Data::AssetId&) const override { return m_types.at(GetAssetType()).second; }
        std::map<VQ::Data::AssetType, std::pair<VQ::Uuid, bool>> m_types;
    };

    // Dropping a source stands for dropping its products. Of the four only the battery and the
    // lamp can be made, so two requests follow, in the order of the products. Products that make
    // nothing, an empty list and unreadable text are refused when the drag enters, and a level
    // inspector refuses the lamp as well.
    TEST_F(EntityPropertyEditorDragDropTest, DroppedAssetBrowserEntriesAddTheComponentsTheirProductsMake)
    {
        const VQ::Uuid sourceGuid = VQ::Uuid::CreateString("{A55E7000-0000-0000-0000-000000000001}");
        const VQ::Data::AssetType batteryAsset = VQ::Uuid::CreateString("{A55E7000-0000-0000-0000-0000000000B1}");
        const VQ::Data::AssetType lampAsset = VQ::Uuid::CreateString("{A55E7000-0000-0000-0000-0000000000B2}");
        const VQ::Data::AssetType textAsset = VQ::Uuid::CreateString("{A55E7000-0000-0000-0000-0000000000B3}");
        const VQ::Data::AssetType lockedAsset = VQ::Uuid::CreateString("{A55E7000-0000-0000-0000-0000000000B4}");
        AssetTypeComponents types;
        types.Add(batteryAsset, VQ::VqTypeInfo<BatteryComponent>::Uuid(), true);
        types.Add(lampAsset, VQ::VqTypeInfo<LampComponent>::Uuid(), true);
        types.Add(textAsset, VQ::Uuid(), true); // makes no component
        types.Add(lockedAsset, VQ::VqTypeInfo<LampComponent>::Uuid(), false); // may not make one
        VqTest::EntryTreeWorld tree;
        tree.ScanFolder(1, "/p/assets");
        tree.File(10, 1, "street.fbx");
        ASSERT_TRUE(tree.Source(10, 5, sourceGuid));
        ASSERT_TRUE(tree.Product(sourceGuid, 1, "street.battery", batteryAsset));
        ASSERT_TRUE(tree.Product(sourceGuid, 2, "street.txt", textAsset));
        ASSERT_TRUE(tree.Product(sourceGuid, 3, "street.lamp", lampAsset));
        ASSERT_TRUE(tree.Product(sourceGuid, 4, "street.locked", lockedAsset));
        const auto* source = AssetBrowser::SourceAssetBrowserEntry::GetSourceByUuid(sourceGuid);
        // Finds a product by the number it was registered under: 2 is the text, 3 the lamp and 4
        // the locked one.
        const auto product = [&](VQ::u32 subId) { return AssetBrowser::ProductAssetBrowserEntry::GetProductByAssetId(VQ::Data::AssetId(sourceGuid, subId)); };
        ASSERT_NE(source, nullptr);

        EntityPropertyEditor& panel = ShowThree();
        QMimeData sourceDrag;
        AssetBrowser::Utils::ToMimeData(&sourceDrag, { source });
        m_tools.m_log.clear();
        ASSERT_TRUE(Drop(panel, sourceDrag, QPoint(20, panel.height() / 2)));
        ASSERT_EQ(m_composition.m_added.size(), 2u) << "one component for each product below the source that makes one";
        EXPECT_EQ(m_composition.m_added[0], (std::pair<EntityIdList, VQ::ComponentTypeList>{ { VQ::EntityId(1) }, { VQ::VqTypeInfo<BatteryComponent>::Uuid() } }));
        EXPECT_EQ(m_composition.m_added[1], (std::pair<EntityIdList, VQ::ComponentTypeList>{ { VQ::EntityId(1) }, { VQ::VqTypeInfo<LampComponent>::Uuid() } }));
        ASSERT_FALSE(m_tools.m_log.empty());
        EXPECT_EQ(m_tools.m_log.front(), "begin Add component from asset browser");

        struct Case
        {
            VQStd::vector<const AssetBrowser::AssetBrowserEntry*> entries;
            const char* why;
        };
        const Case refused[] = {
            { { product(2) }, "a product whose type makes no component" },
            { { product(4) }, "a product whose type may not make one from it" },
            { {}, "no entries" },
        };
        for (const Case& c : refused)
        {
            QMimeData drag;
            AssetBrowser::Utils::ToMimeData(&drag, c.entries);
            // The format stays present even when nothing was written for it.
            drag.setData(AssetBrowser::AssetBrowserEntry::GetMimeType(), drag.data(AssetBrowser::AssetBrowserEntry::GetMimeType()));
            EXPECT_FALSE(Drop(panel, drag, QPoint(20, panel.height() / 2))) << c.why;
        }
        QMimeData garbage;
        garbage.setData(AssetBrowser::AssetBrowserEntry::GetMimeType(), QByteArray("Product|nonsense\n"));
        EXPECT_FALSE(Drop(panel, garbage, QPoint(20, panel.height() / 2))) << "unreadable entries";
        // The count is the same as after the first drop, so none of the refused drags added
        // anything.
        EXPECT_EQ(m_composition.m_added.size(), 2u);

        m_host.m_levelOpen = true;
        EntityPropertyEditor& level = MakePanel(true);
        level.SetOverrideEntityIds({ VQ::EntityId(1) });
        QMimeData lampDrag;
        AssetBrowser::Utils::ToMimeData(&lampDrag, { product(3) });
        EXPECT_FALSE(Drop(level, lampDrag, QPoint(20, level.height() / 2))) << "the lamp is not in the level's menu";
        EXPECT_EQ(m_composition.m_added.size(), 2u);
    }

    // The ordinary panel adds the type to the entity shown, in one undo step. The level inspector
    // shows the same entity but refuses the same data, since the lamp is offered in the game menu
    // only.
    TEST_F(EntityPropertyEditorDragDropTest, ADroppedComponentTypeIsAddedToTheShownEntitiesExceptInALevelInspectorOutsideItsMenu)
    {
        EntityPropertyEditor& panel = ShowThree();
        const VQ::Serialize::ClassData* lamp = m_app.Serialize().FindClassData(VQ::VqTypeInfo<LampComponent>::Uuid());
        ASSERT_NE(lamp, nullptr);
        const VQStd::unique_ptr<QMimeData> mime = ComponentTypeMimeData::Create(ClassDataContainer{ lamp });
        m_tools.m_log.clear();
        ASSERT_TRUE(Drop(panel, *mime, QPoint(20, panel.height() / 2)));
        ASSERT_EQ(m_composition.m_added.size(), 1u);
        EXPECT_EQ(m_composition.m_added[0].first, EntityIdList{ VQ::EntityId(1) });
        EXPECT_EQ(m_composition.m_added[0].second, VQ::ComponentTypeList{ VQ::VqTypeInfo<LampComponent>::Uuid() });
        ASSERT_FALSE(m_tools.m_log.empty());
        EXPECT_EQ(m_tools.m_log.front(), "begin Add component with type");

        m_host.m_levelOpen = true;
        EntityPropertyEditor& level = MakePanel(true);
        level.SetOverrideEntityIds({ VQ::EntityId(1) });
        EXPECT_FALSE(Drop(level, *mime, QPoint(20, level.height() / 2))) << "the lamp is not in the level's menu";
        EXPECT_EQ(m_composition.m_added.size(), 1u);
    }

    // Data may carry two formats at once. Accepting a reorder must not open the way for the type
    // beside it, so the mixed data is refused; the same indices alone are accepted, which shows
    // that it was the type that decided.
    TEST_F(EntityPropertyEditorDragDropTest, ALevelInspectorRefusesAComponentTypeCarriedBesideDraggedEditorIndices)
    {
        const VQ::Serialize::ClassData* lamp = m_app.Serialize().FindClassData(VQ::VqTypeInfo<LampComponent>::Uuid());
        ASSERT_NE(lamp, nullptr);
        ShowThree();
        m_host.m_levelOpen = true;
        EntityPropertyEditor& level = MakePanel(true);
        level.SetOverrideEntityIds({ VQ::EntityId(1) });
        level.UpdateContents();
        const int index = 0;
        const QByteArray indices(reinterpret_cast<const char*>(&index), static_cast<int>(sizeof(index)));

        // The same lamp refused alone stays refused when the data also names dragged editors.
        const VQStd::unique_ptr<QMimeData> mixed = ComponentTypeMimeData::Create(ClassDataContainer{ lamp });
        mixed->setData(QStringLiteral("editor/componentEditorIndices"), indices);
        EXPECT_FALSE(Drop(level, *mixed, QPoint(20, level.height() / 2))) << "the lamp is not in the level's menu";
        EXPECT_TRUE(m_composition.m_added.empty());
        // A refused drag may still have queued a refresh; it is waited for, so the next drag meets
        // a panel at rest.
        ASSERT_TRUE(Settled(level));

        QMimeData reorderOnly;
        reorderOnly.setData(QStringLiteral("editor/componentEditorIndices"), indices);
        EXPECT_TRUE(Drop(level, reorderOnly, QPoint(20, level.height() / 2))) << "a reorder alone is still accepted";
    }

    // Types or component assets dropped together go in front of the editor under the drop, as one type or several
    // asset-browser entries do.
    TEST_F(EntityPropertyEditorDragDropTest, SeveralComponentsDroppedTogetherGoInFrontOfTheEditorUnderTheDrop)
    {
        // The asset container is written into the drag data through serialization, so its type and
        // the asset id it contains have to be reflected first.
        VQ::Data::AssetId::Reflect(&m_app.Serialize());
        ComponentAssetMimeDataContainer::Reflect(&m_app.Serialize());
        const VQ::Uuid lampType = VQ::VqTypeInfo<LampComponent>::Uuid();
        const VQ::Uuid playlistType = VQ::VqTypeInfo<PlaylistComponent>::Uuid();
        struct Case
        {
            const char* m_what;
            std::function<VQStd::unique_ptr<QMimeData>()> m_data;
        };
        const Case cases[] = {
            { "component types", [&]
                {
                    return ComponentTypeMimeData::Create(
                        ClassDataContainer{ m_app.Serialize().FindClassData(lampType), m_app.Serialize().FindClassData(playlistType) });
                } },
            { "component assets", [&]
                {
                    ComponentAssetMimeDataContainer assets;
                    assets.AddComponentAsset(lampType, VQ::Data::AssetId(VQ::Uuid::CreateString("{A55E7000-0000-0000-0000-0000000000C1}"), 1));
                    assets.AddComponentAsset(playlistType, VQ::Data::AssetId(VQ::Uuid::CreateString("{A55E7000-0000-0000-0000-0000000000C2}"), 1));
                    auto data = VQStd::make_unique<QMimeData>();
                    assets.AddToMimeData(data.get());
                    return data;
                } },
        };
        // Counts up to a new entity for each case, so the second does not meet the components or
        // the order of the first.
        VQ::u64 entity = 0;
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_what);
            const VQ::EntityId id(++entity);
            auto* first = new LampComponent();
            auto* second = new LampComponent();
            auto* lamp = new LampComponent();
            auto* playlist = new PlaylistComponent();
            MakeEntity(entity, { first, second, playlist, lamp });
            m_state.Watch(id);
            // As if just added, the two stand at the end.
            m_state.m_orders[id] = { first->GetId(), second->GetId(), lamp->GetId(), playlist->GetId() };
            EntityPropertyEditor& panel = MakePanel();
            Select({ id }, { id }, {});
            ASSERT_TRUE(Settled(panel));
            // The composition hands back the entity's component of the type asked for, as if it had just been added.
            m_composition.m_add = [lamp, playlist](const EntityIdList& entityIds, const VQ::ComponentTypeList& types)
            {
                VQStd::unordered_map<VQ::EntityId, EntityCompositionRequests::AddComponentsResults> results;
                for (VQ::Component* component : { static_cast<VQ::Component*>(lamp), static_cast<VQ::Component*>(playlist) })
                {
                    if (component->RTTI_GetType() == types.front())
                    {
                        results[entityIds.front()].m_addedComponents.push_back(component);
                    }
                }
                return EntityCompositionRequests::AddComponentsOutcome(std::move(results));
            };
            // The drop goes over the upper half of the second lamp's editor: the two new components belong in front of it.
            const std::vector<ComponentEditor*> editors = VisibleEditors(panel);
            const auto target =
                std::find_if(editors.begin(), editors.end(), [second](const ComponentEditor* editor) { return editor->GetComponents().front() == second; });
            ASSERT_NE(target, editors.end());
            const VQStd::unique_ptr<QMimeData> mime = c.m_data();
            const QPoint upperHalf = panel.mapFromGlobal((*target)->mapToGlobal(QPoint((*target)->width() / 2, 8)));
            ASSERT_TRUE(Drop(panel, *mime, upperHalf));
            // The stored order was first, second, lamp, playlist. The two new ones move in front
            // of the second and keep the order in which they were dropped.
            EXPECT_EQ(m_state.m_orders[id], (ComponentOrderArray{ first->GetId(), lamp->GetId(), playlist->GetId(), second->GetId() }));
            // The panel stays alive until the end of the test; hidden, it does not lie in the way
            // of the next one.
            panel.hide();
        }
    }

    // An entity that refuses the dropped type leaves the others theirs: each new component goes in front of its own
    // entity's target.
    TEST_F(EntityPropertyEditorDragDropTest, ADroppedTypeOneShownEntityRefusesGoesInFrontOfTheTargetOnTheOthers)
    {
        auto* firstLamp = new LampComponent();
        auto* firstPlaylist = new PlaylistComponent();
        auto* secondLamp = new LampComponent();
        auto* secondPlaylist = new PlaylistComponent();
        // Plays the lamp that the drop will add to entity 1. As entity 2 has one lamp only, this
        // one has no partner and gets no editor of its own.
        auto* added = new LampComponent();
        MakeEntity(1, { firstLamp, firstPlaylist, added });
        MakeEntity(2, { secondLamp, secondPlaylist });
        m_state.Watch(VQ::EntityId(1));
        m_state.Watch(VQ::EntityId(2));
        // As if just added, the new lamp stands at the end.
        m_state.m_orders[VQ::EntityId(1)] = { firstLamp->GetId(), firstPlaylist->GetId(), added->GetId() };
        EntityPropertyEditor& panel = MakePanel();
        Select({ VQ::EntityId(1), VQ::EntityId(2) }, { VQ::EntityId(1), VQ::EntityId(2) }, {});
        ASSERT_TRUE(Settled(panel));
        // Only the first entity takes another lamp.
        m_composition.m_add = [added](const EntityIdList&, const VQ::ComponentTypeList&)
        {
            // Entity 2 is missing from the result, which is how a refusal is reported here. The
            // outcome as a whole still counts as a success.
            VQStd::unordered_map<VQ::EntityId, EntityCompositionRequests::AddComponentsResults> results;
            results[VQ::EntityId(1)].m_addedComponents.push_back(added);
            return EntityCompositionRequests::AddComponentsOutcome(std::move(results));
        };
        const std::vector<ComponentEditor*> editors = VisibleEditors(panel);
        // The target editor stands for the playlists of both entities, so it is found by looking
        // for the first entity's among all its components.
        const auto target = std::find_if(editors.begin(), editors.end(),
            [firstPlaylist](const ComponentEditor* editor)
            {
                const auto& components = editor->GetComponents();
                return std::find(components.begin(), components.end(), firstPlaylist) != components.end();
            });
        ASSERT_NE(target, editors.end());
        ASSERT_EQ((*target)->GetComponents().size(), 2u) << "one playlist of each entity";
        const VQStd::unique_ptr<QMimeData> mime =
            ComponentTypeMimeData::Create(ClassDataContainer{ m_app.Serialize().FindClassData(VQ::VqTypeInfo<LampComponent>::Uuid()) });
        const QPoint upperHalf = panel.mapFromGlobal((*target)->mapToGlobal(QPoint((*target)->width() / 2, 8)));
        ASSERT_TRUE(Drop(panel, *mime, upperHalf));
        // The new lamp goes from the end to just before the playlist of its own entity, giving
        // lamp, added, playlist. The editor under the drop also holds the second entity's
        // playlist, which must not be taken as the place to insert at.
        EXPECT_EQ(m_state.m_orders[VQ::EntityId(1)], (ComponentOrderArray{ firstLamp->GetId(), added->GetId(), firstPlaylist->GetId() }));
    }
} // namespace
