/*
 * Tests the card that shows one or more instances of a component type, using five small component
 * types, entities built in memory and a stand-alone answerer for expansion state. A test puts
 * components on an entity, makes an editor, adds the instances and then reads title, tooltip,
 * expandability, selection or emitted requests. A second fixture feeds in pending problems per
 * component, which AddNotifications turns into messages and buttons for the tests to click.
 * Several tests rebuild, clear or destroy the editor from inside its own callbacks, to hold it to
 * surviving that.
 */
#include "InspectorTestWorld.h"

#include <VqToolsFramework/Entity/EditorEntityInfoBus.h>
#include <VqToolsFramework/UI/DocumentPropertyEditor/PropertyEditorToolsSystem.h>
#include <VqToolsFramework/UI/DocumentPropertyEditor/ComponentAdapter.h>
#include <VqToolsFramework/UI/PropertyEditor/ComponentEditor.h>
#include <VqToolsFramework/UI/PropertyEditor/ComponentEditorHeader.h>
#include <VqToolsFramework/UI/PropertyEditor/ReflectedPropertyEditor.h>
#include <VqToolsFramework/UI/DocumentPropertyEditor/DocumentPropertyEditor.h>

#include <VqQtComponents/Components/Widgets/Card.h>
#include <VqQtComponents/Components/Widgets/ElidingLabel.h>

#include <Common/PoisonFreedMemory.h>
#include <Common/RecordingTrace.h>
#include <Common/ReflectionApplicationStub.h>
#include <Editor/EditorTestHost.h>
#include <ToolsComponents/RecordingToolsApplication.h>

#include <VqFramework/InstancePool/InstancePoolManager.h>

#include <VqCore/Component/Component.h>
#include <VqCore/Component/ComponentDescriptor.h>
#include <VqCore/Component/Entity.h>
#include <VqCore/Serialization/EditContext.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <utility>

namespace
{
    using namespace VqToolsFramework;

    // The lamp's required list and the providers' lists are built from these same constants, which
    // is what links a requirement to its provider.
    constexpr VQ::u32 Power = 0x1001;
    constexpr VQ::u32 Shape = 0x1002;

    //! Requires power and a shape.
    class LampComponent : public VQ::Component
    {
    public:
        VQ_COMPONENT(LampComponent, "{5B0C1E2D-3F40-4A51-8B62-7C83D94E1A01}", VQ::Component);
        static void Reflect(VQ::ReflectContext*) {}
        static void GetRequiredServices(VQ::ComponentDescriptor::DependencyArrayType& required)
        {
            // Two separate requirements: the tooltip gets one line for each, even where a single
            // component satisfies both.
            required.push_back(VQ::Crc32(Power));
            required.push_back(VQ::Crc32(Shape));
        }
        void Activate() override {}
        void Deactivate() override {}
        // The one field bound in the edit data. It makes a lamp expandable and supplies the
        // Brightness row that the search test looks for.
        float m_brightness = 1.0f;
    };

    //! Provides both services the lamp needs.
    class BatteryComponent : public VQ::Component
    {
    public:
        VQ_COMPONENT(BatteryComponent, "{5B0C1E2D-3F40-4A51-8B62-7C83D94E1A02}", VQ::Component);
        static void Reflect(VQ::ReflectContext*) {}
        static void GetProvidedServices(VQ::ComponentDescriptor::DependencyArrayType& provided)
        {
            provided.push_back(VQ::Crc32(Power));
            provided.push_back(VQ::Crc32(Shape));
        }
        void Activate() override {}
        void Deactivate() override {}
    };

    //! Provides power too, but comes after the battery on the entity.
    class GeneratorComponent : public VQ::Component
    {
    public:
        VQ_COMPONENT(GeneratorComponent, "{5B0C1E2D-3F40-4A51-8B62-7C83D94E1A03}", VQ::Component);
        static void Reflect(VQ::ReflectContext*) {}
        // Leaves the shape unprovided, so on an entity without a battery the lamp has just one of
        // its two services satisfied.
        static void GetProvidedServices(VQ::ComponentDescriptor::DependencyArrayType& provided) { provided.push_back(VQ::Crc32(Power)); }
        void Activate() override {}
        void Deactivate() override {}
    };

    //! Its edit data has one visible class-level element and nothing bound.
    class MarkerComponent : public VQ::Component
    {
    public:
        VQ_COMPONENT(MarkerComponent, "{5B0C1E2D-3F40-4A51-8B62-7C83D94E1A04}", VQ::Component);
        static void Reflect(VQ::ReflectContext*) {}
        void Activate() override {}
        void Deactivate() override {}
    };

    //! Serialized but without edit reflection.
    class HiddenComponent : public VQ::Component
    {
    public:
        VQ_COMPONENT(HiddenComponent, "{5B0C1E2D-3F40-4A51-8B62-7C83D94E1A05}", VQ::Component);
        static void Reflect(VQ::ReflectContext*) {}
        void Activate() override {}
        void Deactivate() override {}
    };

    //! The editor entity model's answers about component expansion, for every entity.
    class ExpansionStore : public EditorEntityInfoRequestBus::MultiHandler
    {
    public:
        // Leaves the bus while the map and the callback still exist, so no request can arrive
        // during their destruction.
        ~ExpansionStore() override { BusDisconnect(); }
        // One handler listens at the address of every entity made by the fixture, so the state is
        // kept by component id alone.
        void Watch(VQ::EntityId id) { BusConnect(id); }
        EntityIdList GetChildren() override { return {}; }
        bool IsComponentExpanded(VQ::ComponentId id) const override
        {
            // A component nobody has written about counts as expanded, so a test that needs a
            // collapsed start must store false before it adds the instance.
            auto found = m_expanded.find(id);
            return found == m_expanded.end() || found->second;
        }
        void SetComponentExpanded(VQ::ComponentId id, bool expanded) override
        {
            // State and counter are updated before the callback runs, so the write that triggers a
            // rebuild is itself counted and visible to whatever the callback does.
            m_expanded[id] = expanded;
            ++m_writes;
            if (m_onWrite)
            {
                m_onWrite();
            }
        }
        // Optional hook that runs inside a write, letting a test act as an entity model that
        // rebuilds the inspector in answer. Empty by default.
        std::function<void()> m_onWrite;
        std::map<VQ::ComponentId, bool> m_expanded;
        // Counts writes, not changes: storing the same value again raises it too.
        int m_writes = 0;
    };

    // Holds the reflection data, the entities and the services the editor looks up. Editors are
    // locals of the tests, so they are gone before any member here is destroyed.
    class ComponentEditorTest : public VqTest::EditorTest
    {
    protected:
        ComponentEditorTest()
        {
            VQ::SerializeContext& serialize = m_app.Serialize();
            // The base class is registered before the five types that name it as their parent.
            serialize.Class<VQ::Component>();
            serialize.Class<LampComponent, VQ::Component>()->Field("brightness", &LampComponent::m_brightness);
            serialize.Class<BatteryComponent, VQ::Component>();
            serialize.Class<GeneratorComponent, VQ::Component>();
            serialize.Class<MarkerComponent, VQ::Component>();
            // Registered for serialization but left out of the edit context below; that gap is
            // what the missing-reflection test relies on.
            serialize.Class<HiddenComponent, VQ::Component>();
            VQ::EditContext* edit = serialize.CreateEditContext();
            // The edit element names the member that was serialized above. "Lamp" becomes the
            // card's title and "Brightness" the row's label.
            edit->Class<LampComponent>("Lamp", "")->DataElement(0, &LampComponent::m_brightness, "Brightness", "");
            edit->Class<BatteryComponent>("Battery", "");
            edit->Class<GeneratorComponent>("Generator", "");
            edit->Class<MarkerComponent>("Marker", "")->ClassElement(VQ::Crc32("EditorData"), "");
            // CreateDescriptor hands out raw pointers; the fixture takes them into unique_ptrs at
            // once, so they live as long as the entities that use the types.
            for (VQ::ComponentDescriptor* descriptor :
                 { LampComponent::CreateDescriptor(), BatteryComponent::CreateDescriptor(), GeneratorComponent::CreateDescriptor(),
                   MarkerComponent::CreateDescriptor(), HiddenComponent::CreateDescriptor() })
            {
                m_descriptors.emplace_back(descriptor);
            }
        }

        //! An entity with the given components, owned by the test.
        VQ::Entity& MakeEntity(VQ::u64 id, std::initializer_list<VQ::Component*> components)
        {
            // Ids have to differ between entities that are alive together, because expansion
            // requests are addressed by them. Entities stay until the test ends, so loops must
            // count their ids up.
            auto entity = std::make_unique<VQ::Entity>(VQ::EntityId(id), "Entity");
            for (VQ::Component* component : components)
            {
                // The order of the list becomes the order on the entity, which decides which of
                // two providers the tooltip names.
                entity->AddComponent(component);
            }
            // Connected here, before a test can add the component to an editor, because the editor
            // asks for the expansion state while it adds the first instance.
            m_expansion.Watch(entity->GetId());
            m_entities.push_back(std::move(entity));
            // The vector stores pointers, so this reference stays valid when later calls make the
            // vector grow.
            return *m_entities.back();
        }

        // The factory picks the mode. The default returns null, which gives the reflected property
        // editor; a factory that returns an adapter gives the document property editor.
        std::unique_ptr<ComponentEditor> MakeEditor(ComponentEditor::ComponentAdapterFactory factory = [] { return nullptr; })
        {
            auto editor = std::make_unique<ComponentEditor>(&m_app.Serialize(), nullptr, nullptr, std::move(factory));
            editor->resize(300, 200);
            return editor;
        }

        // Reads the label itself and so checks what the user sees. An editor without a recognised
        // type shows "-".
        static QString Title(const ComponentEditor& editor) { return editor.GetHeader()->titleLabel()->text(); }

        // Members are destroyed from the bottom up: entities first, then descriptors and the
        // expansion store, and the application and trace last. Keep the entities below whatever
        // their components need while being torn down.
        VqTest::RecordingTrace m_trace;
        VqTest::ReflectionApplicationStub m_app;
        // The document property editor's row pools and handler registry.
        VQ::InstancePoolManager m_pools;
        PropertyEditorToolsSystem m_handlers;
        ExpansionStore m_expansion;
        std::vector<std::unique_ptr<VQ::ComponentDescriptor>> m_descriptors;
        std::vector<std::unique_ptr<VQ::Entity>> m_entities;
    };

    TEST_F(ComponentEditorTest, AFreshEditorIsEmptyExpandedAndIgnoresANullInstance)
    {
        auto editor = MakeEditor();
        EXPECT_EQ(Title(*editor), QStringLiteral("-"));
        EXPECT_TRUE(editor->isExpanded());
        EXPECT_FALSE(editor->IsSelected());
        EXPECT_FALSE(editor->IsDragged());
        EXPECT_FALSE(editor->IsDropTarget());
        EXPECT_NE(editor->GetReflectedPropertyEditor(), nullptr) << "an empty adapter selects the reflected editor";
        EXPECT_EQ(editor->GetDocumentPropertyEditor(), nullptr);
        EXPECT_EQ(editor->contentWidget(), static_cast<QWidget*>(editor->GetReflectedPropertyEditor()));

        // A marker text: adding an instance normally rewrites the tooltip, so finding "before"
        // again proves that the null instance changed nothing in the header.
        editor->GetHeader()->setToolTip(QStringLiteral("before"));
        editor->AddInstance(nullptr, nullptr, nullptr);
        EXPECT_TRUE(editor->GetComponents().empty());
        EXPECT_EQ(editor->GetHeader()->toolTip(), QStringLiteral("before"));
        EXPECT_TRUE(editor->GetComponentType().IsNull());
    }

    TEST_F(ComponentEditorTest, TheFirstInstanceSetsTitleTypeAndTheEntitysExpansion)
    {
        auto* lamp = new LampComponent();
        VQ::Entity& entity = MakeEntity(11, { lamp });
        // Stored before AddInstance, since the editor takes over the state of the first instance
        // while adding it. Without this entry the store would answer expanded and the check below
        // would prove nothing.
        m_expansion.m_expanded[lamp->GetId()] = false;
        auto editor = MakeEditor();
        editor->AddInstance(lamp, nullptr, nullptr);
        EXPECT_EQ(Title(*editor), QStringLiteral("Lamp"));
        EXPECT_EQ(editor->GetComponentType(), VQ::VqTypeInfo<LampComponent>::Uuid());
        EXPECT_FALSE(editor->IsExpanded()) << "restored from the editor entity model";
        EXPECT_TRUE(editor->HasComponentWithId(lamp->GetId()));

        editor->SetExpanded(true);
        EXPECT_TRUE(m_expansion.m_expanded[lamp->GetId()]) << "the new state is written back to the entity";

        // The component is still held while refresh is prevented; the lookup merely denies it, so
        // callers do not act on a component that a pending rebuild may be about to drop.
        editor->PreventRefresh(true);
        EXPECT_FALSE(editor->HasComponentWithId(lamp->GetId())) << "a queued rebuild hides the components";
        editor->PreventRefresh(false);

        // Clearing has to reset title and type together with the list, as the next first instance
        // may be of another type.
        editor->ClearInstances(true);
        EXPECT_EQ(Title(*editor), QStringLiteral("-"));
        EXPECT_TRUE(editor->GetComponents().empty());
        EXPECT_TRUE(editor->GetComponentType().IsNull());
        (void)entity;
    }

    TEST_F(ComponentEditorTest, ATypeWithoutEditReflectionIsWarnedAboutAndShownEmpty)
    {
        auto* hidden = new HiddenComponent();
        MakeEntity(12, { hidden });
        auto editor = MakeEditor();
        editor->AddInstance(hidden, nullptr, nullptr);
        EXPECT_EQ(Title(*editor), QStringLiteral("-"));
        EXPECT_TRUE(editor->GetComponentType().IsNull());
        EXPECT_EQ(editor->GetComponents().size(), 1u) << "the instance stays";
        const std::vector<std::string> warnings = m_trace.Warnings();
        // Matching on the start of the line, by rfind at position 0, keeps the count independent
        // of the component name that follows and of unrelated warnings.
        EXPECT_EQ(std::count_if(warnings.begin(), warnings.end(),
                                [](const std::string& line) { return line.rfind("ComponentEditor: Could not find reflection for component", 0) == 0; }),
                  1)
            << ::testing::PrintToString(warnings);
    }

    TEST_F(ComponentEditorTest, TheTooltipNamesTheFirstProviderOfEachRequiredServiceOnTheEntity)
    {
        auto* lamp = new LampComponent();
        auto* battery = new BatteryComponent();
        auto* generator = new GeneratorComponent();
        // Power is offered by both battery and generator, shape by the battery alone. The first
        // provider wins, so the lines read Battery for power and Battery for shape, and the
        // generator is not mentioned.
        MakeEntity(13, { lamp, battery, generator });
        auto editor = MakeEditor();
        editor->AddInstance(lamp, nullptr, nullptr);
        EXPECT_EQ(editor->GetHeader()->toolTip(),
                  QStringLiteral("Component has required services satisfied by the following components on this entity:\n"
                                 "\n\tBattery\n\tBattery"))
            << "the battery comes first for power and is named again for the shape";

        auto* otherLamp = new LampComponent();
        MakeEntity(14, { otherLamp, new BatteryComponent() });
        // The added instance belongs to another entity with providers of its own. A text about
        // "this entity" would be ambiguous, so the tooltip set for the first lamp has to be
        // removed again.
        editor->AddInstance(otherLamp, lamp, nullptr);
        EXPECT_TRUE(editor->GetHeader()->toolTip().isEmpty()) << "two instances have no tooltip";

        auto lonely = MakeEditor();
        auto* lonelyLamp = new LampComponent();
        // With the battery missing, the generator is the first provider of power, which shows that
        // the earlier answer came from the order and not from a preference for batteries.
        MakeEntity(15, { lonelyLamp, new GeneratorComponent() });
        lonely->AddInstance(lonelyLamp, nullptr, nullptr);
        EXPECT_TRUE(lonely->GetHeader()->toolTip().contains(QStringLiteral("Generator")));
        EXPECT_FALSE(lonely->GetHeader()->toolTip().contains(QStringLiteral("Battery")));

        auto bare = MakeEditor();
        auto* bareBattery = new BatteryComponent();
        MakeEntity(16, { bareBattery });
        bare->AddInstance(bareBattery, nullptr, nullptr);
        EXPECT_TRUE(bare->GetHeader()->toolTip().isEmpty()) << "nothing required";
    }

    TEST_F(ComponentEditorTest, ExpandabilityCountsVisibleElementsAcrossInstancesAndNotifications)
    {
        auto editor = MakeEditor();
        EXPECT_FALSE(editor->IsExpandable()) << "no instance";

        auto* marker = new MarkerComponent();
        MakeEntity(17, { marker });
        // A marker adds one visible element and no bound field. One element for one instance is
        // too little to expand; the second marker below brings the running count to two, and the
        // same editor becomes expandable.
        editor->AddInstance(marker, nullptr, nullptr);
        EXPECT_FALSE(editor->IsExpandable()) << "one unbound element for one instance";
        // IsExpandable just answers; this call applies the answer to the card, taking the expander
        // away from the header and folding the empty content.
        editor->UpdateExpandability();
        EXPECT_FALSE(editor->GetHeader()->IsExpandable());
        EXPECT_FALSE(editor->isExpanded());

        auto* secondMarker = new MarkerComponent();
        MakeEntity(18, { secondMarker });
        editor->AddInstance(secondMarker, marker, nullptr);
        EXPECT_TRUE(editor->IsExpandable()) << "the counters run across instances";

        auto lamp = MakeEditor();
        auto* lampComponent = new LampComponent();
        MakeEntity(19, { lampComponent });
        // In contrast to the marker, a single instance is enough here, because its element is
        // bound to a field and gives a row to edit.
        lamp->AddInstance(lampComponent, nullptr, nullptr);
        EXPECT_TRUE(lamp->IsExpandable()) << "a bound field";

        auto empty = MakeEditor();
        // No instance is added at all, so the notification is the sole reason for the card to
        // open.
        empty->addNotification(QStringLiteral("Missing"));
        EXPECT_TRUE(empty->IsExpandable()) << "a notification is something to show";
    }

    TEST_F(ComponentEditorTest, ComponentModeGreysOutOtherTypesAndSelectsTheActiveOne)
    {
        auto* lamp = new LampComponent();
        auto* battery = new BatteryComponent();
        MakeEntity(20, { lamp, battery });
        auto lampEditor = MakeEditor();
        lampEditor->AddInstance(lamp, nullptr, nullptr);
        auto batteryEditor = MakeEditor();
        batteryEditor->AddInstance(battery, nullptr, nullptr);
        // Only the lamp's type is in the mode, so its editor stays usable and is selected, while
        // the battery's is disabled.
        const VQStd::vector<VQ::Uuid> modes{ VQ::VqTypeInfo<LampComponent>::Uuid() };

        lampEditor->EnteredComponentMode(modes);
        batteryEditor->EnteredComponentMode(modes);
        EXPECT_TRUE(lampEditor->isEnabled());
        EXPECT_TRUE(lampEditor->IsSelected());
        EXPECT_FALSE(batteryEditor->isEnabled());
        // Selection is refused while the card is disabled, so the caller need not check first.
        batteryEditor->SetSelected(true);
        EXPECT_FALSE(batteryEditor->IsSelected()) << "a greyed-out editor cannot be selected";

        // Even being named as the active type does not select the battery's editor, because it is
        // still greyed out from entering the mode.
        batteryEditor->ActiveComponentModeChanged(VQ::VqTypeInfo<BatteryComponent>::Uuid());
        EXPECT_FALSE(batteryEditor->IsSelected());
        // The lamp's editor is enabled, but the active type is now another one, so it has to give
        // up the selection it got on entering.
        lampEditor->ActiveComponentModeChanged(VQ::VqTypeInfo<BatteryComponent>::Uuid());
        EXPECT_FALSE(lampEditor->IsSelected());

        // Selected again on purpose: without this the check that leaving clears the selection
        // would pass on an editor that was not selected.
        lampEditor->SetSelected(true);
        lampEditor->LeftComponentMode(modes);
        batteryEditor->LeftComponentMode(modes);
        EXPECT_TRUE(batteryEditor->isEnabled()) << "re-enabled: its type was not in the list";
        EXPECT_TRUE(lampEditor->isEnabled());
        EXPECT_FALSE(lampEditor->IsSelected()) << "leaving always clears the selection";
    }

    TEST_F(ComponentEditorTest, OutsideASliceInstanceTheTitleIsNeverMarkedOverridden)
    {
        auto* lamp = new LampComponent();
        MakeEntity(21, { lamp });
        auto editor = MakeEditor();
        editor->AddInstance(lamp, nullptr, nullptr);
        // The lamp is not part of a slice instance, so the request for the overridden mark is
        // answered by writing false to the title label.
        editor->SetComponentOverridden(true);
        const QVariant mark = editor->GetHeader()->titleLabel()->property("IsOverridden");
        // A property that was not set reads as an invalid QVariant, and that converts to false
        // too. The validity check tells "written as false" apart from "not written".
        EXPECT_TRUE(mark.isValid());
        EXPECT_FALSE(mark.toBool());
        editor->SetComponentOverridden(false);
        EXPECT_FALSE(editor->GetHeader()->titleLabel()->property("IsOverridden").toBool());
    }

    TEST_F(ComponentEditorTest, ContextMenusFromTheCardAndItsHeaderAreOneRequest)
    {
        auto editor = MakeEditor();
        QSignalSpy menus(editor.get(), &ComponentEditor::OnDisplayComponentEditorMenu);
        // The event carries a local and a global position. The card reports the local one, whereas
        // the header, by its own test, reports a global one, so a receiver cannot treat both
        // alike.
        QContextMenuEvent onCard(QContextMenuEvent::Mouse, QPoint(7, 150), editor->mapToGlobal(QPoint(7, 150)));
        QApplication::sendEvent(editor.get(), &onCard);
        // Emitted by hand, so this checks just the forwarding from header to card: the point must
        // arrive unchanged.
        emit editor->GetHeader()->OnContextMenuClicked(QPoint(40, 2));
        ASSERT_EQ(menus.count(), 2);
        EXPECT_EQ(menus[0][0].toPoint(), QPoint(7, 150)) << "the card passes its own position";
        EXPECT_EQ(menus[1][0].toPoint(), QPoint(40, 2));
    }

    TEST_F(ComponentEditorTest, DocumentModeMakesOneAdapterPerFurtherInstance)
    {
        int made = 0;
        auto editor = MakeEditor(
            [&made]
            {
                ++made;
                return std::make_shared<VQ::DocumentPropertyEditor::ComponentAdapter>();
            });
        // The constructor calls the factory once, both to choose the mode and to have an adapter
        // ready for the first instance.
        EXPECT_EQ(made, 1);
        EXPECT_EQ(editor->GetReflectedPropertyEditor(), nullptr);
        ASSERT_NE(editor->GetDocumentPropertyEditor(), nullptr);
        EXPECT_EQ(editor->contentWidget(), static_cast<QWidget*>(editor->GetDocumentPropertyEditor()));

        auto* first = new LampComponent();
        auto* second = new LampComponent();
        MakeEntity(22, { first });
        MakeEntity(23, { second });
        editor->AddInstance(first, nullptr, nullptr);
        EXPECT_EQ(made, 1) << "the first instance goes to the adapter made at construction";
        // An adapter serves one instance, so a second instance needs a second adapter, while the
        // title still comes from the shared type.
        editor->AddInstance(second, first, nullptr);
        EXPECT_EQ(made, 2);
        EXPECT_EQ(Title(*editor), QStringLiteral("Lamp"));

        // Clearing keeps the adapter made at construction. The next first instance goes back to
        // it, so the factory count stays at 2.
        editor->ClearInstances(false);
        editor->AddInstance(first, nullptr, nullptr);
        EXPECT_EQ(made, 2);
        bool visited = false;
        editor->VisitComponentAdapterContents([&visited](const VQ::Dom::Value&) { visited = true; });
        EXPECT_TRUE(visited);
        EXPECT_TRUE(m_trace.Asserts().empty());
    }

    // A change callback may connect another one, or destroy the editor, from inside its own call: the callback that
    // is running keeps what it captured until it returns.
    TEST_F(ComponentEditorTest, AChangeCallbackThatReplacesItselfOrDestroysTheEditorKeepsItsCapturesToTheEnd)
    {
        using Info = VQ::DocumentPropertyEditor::ReflectionAdapter::PropertyChangeInfo;
        const VQ::Dom::Path path;
        const VQ::Dom::Value value;
        const Info info{ path, value, VQ::DocumentPropertyEditor::Nodes::ValueChangeType::FinishedEdit };
        for (const bool destroy : { false, true })
        {
            auto adapter = std::make_shared<VQ::DocumentPropertyEditor::ComponentAdapter>();
            // The factory returns an adapter the test also holds, so changes can still be
            // announced after the editor is gone.
            auto editor = MakeEditor([adapter] { return adapter; });
            // The token is moved into the callback, leaving the callback's captures as its owner.
            // The weak pointer therefore expires exactly when those captures are released.
            auto token = std::make_shared<int>(0);
            const std::weak_ptr<int> watched = token;
            bool keptToTheEnd = false;
            int replacementCalls = 0;
            editor->ConnectPropertyChangeHandler(
                [&, token = std::move(token)](const Info&)
                {
                    if (destroy)
                    {
                        // Destroys the editor, which owns the connection, while its callback is
                        // still on the stack.
                        editor.reset();
                    }
                    else
                    {
                        // Replaces the callback that is running. If the stored function were
                        // simply overwritten, its captures would be destroyed under the code that
                        // still uses them.
                        editor->ConnectPropertyChangeHandler([&replacementCalls](const Info&) { ++replacementCalls; });
                    }
                    // Read after the replacement or destruction, so it shows whether the captures
                    // survived that step. The write itself also goes through a capture and needs
                    // them alive.
                    keptToTheEnd = !watched.expired();
                });
            adapter->NotifyPropertyChanged(info);
            EXPECT_TRUE(keptToTheEnd) << (destroy ? "destroyed" : "replaced");
            EXPECT_TRUE(watched.expired()) << "released once the call is over";
            // The second change must reach the replacement once, or nobody when the editor was
            // destroyed; the original callback is already released by then.
            adapter->NotifyPropertyChanged(info);
            EXPECT_EQ(replacementCalls, destroy ? 0 : 1);
        }
    }

    // The entity model may answer the first write of an expansion by rebuilding the inspector: the writes end with
    // the instances they were for, and an editor destroyed meanwhile announces nothing.
    TEST_F(ComponentEditorTest, AnExpansionWriteThatClearsOrDestroysTheEditorEndsTheWrites)
    {
        for (const bool destroy : { false, true })
        {
            auto editor = MakeEditor();
            std::vector<LampComponent*> lamps;
            // Three instances mean that an undisturbed SetExpanded would write three times;
            // stopping after the first write is thus visible in the counter.
            for (VQ::u64 i = 0; i < 3; ++i)
            {
                lamps.push_back(new LampComponent());
                // The two rounds use ids 400 to 402 and 410 to 412, since the first round's
                // entities are still alive during the second.
                MakeEntity((destroy ? 410 : 400) + i, { lamps.back() });
                editor->AddInstance(lamps.back(), i ? lamps.front() : nullptr, nullptr);
            }
            int announced = 0;
            QObject::connect(editor.get(), &ComponentEditor::OnExpansionContractionDone, [&announced] { ++announced; });
            // Reset after the instances are in place, so that the counter covers the SetExpanded
            // call alone.
            m_expansion.m_writes = 0;
            m_expansion.m_onWrite = [&]
            {
                if (destroy)
                {
                    editor.reset();
                }
                else
                {
                    editor->ClearInstances(false);
                }
            };
            // Turns null when the editor is destroyed, so it can be queried afterwards in both
            // rounds without touching a deleted object.
            QPointer<ComponentEditor> watched = editor.get();
            watched->SetExpanded(false);
            // The hook refers to locals of this round and must be gone before they are.
            m_expansion.m_onWrite = nullptr;
            // The first write triggers the hook, and the other two lamps are no longer written:
            // their instances were cleared, or the editor itself has gone.
            EXPECT_EQ(m_expansion.m_writes, 1) << (destroy ? "destroyed" : "cleared");
            // A cleared editor still exists and finishes its call, so it announces the change
            // once; a destroyed one has nothing left to emit from.
            EXPECT_EQ(announced, destroy ? 0 : 1) << (destroy ? "destroyed" : "cleared");
            EXPECT_EQ(watched.isNull(), destroy);
        }
    }

    TEST_F(ComponentEditorTest, UnderASearchADocumentModeEditorHasContentsWhenARowOrItsTitleMatches)
    {
        struct Case
        {
            const char* search;
            bool hasContents;
        };
        const Case cases[] = {
            { "", true },
            { "bright", true }, // the Brightness row stays
            { "LAMP", true }, // every row filtered out, but the title matches in any case
            { "volt", false },
        };
        for (const Case& c : cases)
        {
            // A new editor for each search keeps the filter and the rows of the previous case out
            // of the result.
            auto editor = MakeEditor([] { return std::make_shared<VQ::DocumentPropertyEditor::ComponentAdapter>(); });
            auto* lamp = new LampComponent();
            MakeEntity(30, { lamp });
            // As the panel does: the search reaches the editor, then the rebuild adds the instance and sets the title.
            editor->SetFilterString(c.search);
            editor->AddInstance(lamp, nullptr, nullptr);
            EXPECT_EQ(editor->HasContents(), c.hasContents) << "search \"" << c.search << "\"";
        }
    }

    // Adds pending problems per component to the world of the base fixture, plus helpers to read
    // the resulting messages and find the buttons. A test fills in the problems first and then
    // calls AddNotifications, which reads them at that moment.
    class ComponentEditorNotificationsTest : public ComponentEditorTest
    {
    protected:
        static std::vector<std::string> Messages(const ComponentEditor& editor)
        {
            std::vector<std::string> messages;
            // The search goes through the whole widget tree below the editor, notification by
            // notification, so the messages come in the order of the children. Empty labels are
            // skipped, as they carry no message.
            for (const VqQtComponents::CardNotification* notification : editor.findChildren<VqQtComponents::CardNotification*>())
            {
                for (const QLabel* label : notification->findChildren<QLabel*>())
                {
                    if (!label->text().isEmpty())
                    {
                        messages.push_back(label->text().toStdString());
                    }
                }
            }
            return messages;
        }

        static QPushButton* Button(const ComponentEditor& editor, const QString& text)
        {
            for (QPushButton* button : editor.findChildren<QPushButton*>())
            {
                // Compares the full text, including the arrow on the palette button, and takes the
                // first match. Without a match the result is null, which callers either assert
                // against or expect.
                if (button->text() == text)
                {
                    return button;
                }
            }
            return nullptr;
        }

        //! A shown editor for a lamp on the entity that lacks the power service, whose palette requests
        //! (position, size and the number of services asked for) go to m_paletteRequests.
        std::unique_ptr<ComponentEditor> ShownEditorMissingPower(VQ::u64 entityId)
        {
            auto* lamp = new LampComponent();
            MakeEntity(entityId, { lamp });
            // Keyed by the component pointer and set before AddNotifications, which would
            // otherwise find nothing to report.
            m_composition.m_pending[lamp].m_unprovidedServices = { VQ::Crc32(Power) };
            auto editor = MakeEditor();
            editor->AddInstance(lamp, nullptr, nullptr);
            editor->AddNotifications();
            editor->resize(400, 300);
            // A known starting place, from which the screen edge test works out how far to move
            // the window.
            editor->move(0, 0);
            editor->show();
            // A span does not own its elements, so the request keeps the number of services
            // instead of the view.
            QObject::connect(editor.get(), &ComponentEditor::OnRequestRequiredComponents,
                [this](const QPoint& position, const QSize& size, std::span<const VQ::ComponentServiceType> services,
                       std::span<const VQ::ComponentServiceType>) { m_paletteRequests.push_back({ position, size, services.size() }); });
            return editor;
        }

        struct PaletteRequest
        {
            QPoint m_position;
            QSize m_size;
            std::size_t m_services = 0;
        };

        VqTest::FakeEntityComposition m_composition;
        VqTest::RecordingToolsApplication m_tools;
        // Filled by the connection made in ShownEditorMissingPower, one entry per request, in
        // click order.
        std::vector<PaletteRequest> m_paletteRequests;
    };

    TEST_F(ComponentEditorNotificationsTest, ConflictsWithEquallyNamedComponentsShowOneNotificationWhoseButtonDisablesThemAll)
    {
        auto* lamp = new LampComponent();
        auto* battery = new BatteryComponent();
        auto* spare = new BatteryComponent();
        MakeEntity(30, { lamp, battery, spare });
        // Two different components that share the title "Battery": the message should name it
        // once, but the request to disable must still list both.
        m_composition.m_pending[lamp].m_incompatibleEntityComponents = { battery, spare };
        auto editor = MakeEditor();
        editor->AddInstance(lamp, nullptr, nullptr);
        editor->AddNotifications();
        EXPECT_EQ(Messages(*editor), std::vector<std::string>{ "This component has been disabled because it is incompatible with \"Battery\"." });
        EXPECT_TRUE(editor->GetHeader()->IsWarning());
        EXPECT_TRUE(editor->GetHeader()->IsReadOnly());
        EXPECT_TRUE(editor->IsExpandable());

        int removals = 0;
        QObject::connect(editor.get(), &ComponentEditor::OnRequestRemoveComponents, [&removals](std::span<VQ::Component* const>) { ++removals; });
        // The receivers copy the pointers out of the span, because the check runs after the signal
        // has returned.
        VQStd::vector<VQ::Component*> disabled;
        QObject::connect(editor.get(), &ComponentEditor::OnRequestDisableComponents,
                [&disabled](std::span<VQ::Component* const> components) { disabled.assign(components.begin(), components.end()); });
        // Given a size and shown before clicking, so that the buttons are laid out and visible
        // when the mouse events reach them.
        editor->resize(400, 300);
        editor->show();
        QTest::mouseClick(Button(*editor, QStringLiteral("Activate this component")), Qt::LeftButton);
        EXPECT_EQ(disabled, (VQStd::vector<VQ::Component*>{ battery, spare }));
        // Nobody acted on the disable request, it was merely recorded, so the notification and its
        // second button are still there to be clicked.
        QTest::mouseClick(Button(*editor, QStringLiteral("Delete component")), Qt::LeftButton);
        EXPECT_EQ(removals, 1);
    }

    TEST_F(ComponentEditorNotificationsTest, WarningTextsAloneMarkNothingAndSeveralInstancesShowOneUntranslatedError)
    {
        auto* lamp = new LampComponent();
        MakeEntity(31, { lamp });
        // A warning text informs without blocking: it becomes a message, yet the header is neither
        // marked as a warning nor made read-only.
        m_composition.m_pending[lamp].m_warningTexts = { "Needs a bulb" };
        auto editor = MakeEditor();
        editor->AddInstance(lamp, nullptr, nullptr);
        editor->AddNotifications();
        EXPECT_EQ(Messages(*editor), std::vector<std::string>{ "Needs a bulb" });
        EXPECT_FALSE(editor->GetHeader()->IsWarning());
        EXPECT_FALSE(editor->GetHeader()->IsReadOnly());

        auto* other = new LampComponent();
        MakeEntity(32, { other });
        // The error sits on the second instance alone. That is enough to replace the details of
        // every instance by the one general message.
        m_composition.m_pending[other].m_unprovidedServices = { VQ::Crc32(Power) };
        editor->AddInstance(other, lamp, nullptr);
        // A repeated call starts over: the earlier "Needs a bulb" message is gone, not joined by
        // the new one.
        editor->AddNotifications();
        EXPECT_EQ(Messages(*editor), std::vector<std::string>{ "There is a component error on one or more entities in the selection. The selection "
                                                               "cannot be modified until all errors have been resolved." });
        EXPECT_EQ(Button(*editor, QStringLiteral("Add Required Component ▾")), nullptr) << "no buttons then";
    }

    TEST_F(ComponentEditorNotificationsTest, AMissingServiceOffersThePaletteBelowTheButton)
    {
        auto editor = ShownEditorMissingPower(33);
        QPushButton* add = Button(*editor, QStringLiteral("Add Required Component ▾"));
        ASSERT_NE(add, nullptr);
        QTest::mouseClick(add, Qt::LeftButton);
        ASSERT_EQ(m_paletteRequests.size(), 1u);
        EXPECT_EQ(m_paletteRequests[0].m_services, 1u);
        // The rectangle starts at the button's own top left corner in global coordinates and is as
        // tall as the button plus 150. With a button 24 pixels high it is 174 high, so 150 pixels
        // reach below the button.
        EXPECT_EQ(m_paletteRequests[0].m_position, add->mapToGlobal(QPoint(0, 0)));
        EXPECT_EQ(m_paletteRequests[0].m_size, QSize(add->width(), add->height() + 150));
    }

    TEST_F(ComponentEditorNotificationsTest, DeleteRemovesTheInstancesOfTheMomentOfTheClick)
    {
        auto* lamp = new LampComponent();
        auto* battery = new BatteryComponent();
        MakeEntity(34, { lamp, battery });
        m_composition.m_pending[lamp].m_incompatibleEntityComponents = { battery };
        auto editor = MakeEditor();
        editor->AddInstance(lamp, nullptr, nullptr);
        editor->AddNotifications();
        editor->resize(400, 300);
        editor->show();
        VQStd::vector<VQ::Component*> removed;
        QObject::connect(editor.get(), &ComponentEditor::OnRequestRemoveComponents,
                [&removed](std::span<VQ::Component* const> components) { removed.assign(components.begin(), components.end()); });

        // A second entity's lamp joins the editor after the notification was made.
        auto* otherLamp = new LampComponent();
        MakeEntity(35, { otherLamp });
        // The notification is not rebuilt here, so its button was made when the editor held one
        // lamp.
        editor->AddInstance(otherLamp, lamp, nullptr);
        QTest::mouseClick(Button(*editor, QStringLiteral("Delete component")), Qt::LeftButton);
        // A list captured when the button was made would hold just the first lamp. Both are
        // expected, so the instances are read at the click, in the order they were added.
        EXPECT_EQ(removed, (VQStd::vector<VQ::Component*>{ lamp, otherLamp }));
    }

    TEST_F(ComponentEditorNotificationsTest, AButtonsRequestMayRebuildClearOrDestroyTheNotifications)
    {
        // The panel carries out a request at once: removing or disabling components rebuilds the editor's
        // notifications, or destroys the editor, while the button that asked is still in its click.
        VqTest::ScopedFreedMemoryPoison poison;
        enum class Answer { Rebuild, Clear, Destroy };
        // Runs from 40 to 48 over the nine rounds, as the entities of earlier rounds are still
        // alive.
        VQ::u64 entityId = 40;
        for (const char* text : { "Delete component", "Activate this component", "Add Required Component ▾" })
        {
            for (Answer answer : { Answer::Rebuild, Answer::Clear, Answer::Destroy })
            {
                SCOPED_TRACE(std::string(text) + " " + std::to_string(int(answer)));
                auto* lamp = new LampComponent();
                auto* battery = new BatteryComponent();
                MakeEntity(entityId++, { lamp, battery });
                // Both problems are needed together: the conflict brings the delete and activate
                // buttons, the missing service the palette button. They give two notifications,
                // which is the count expected after a rebuild.
                m_composition.m_pending[lamp].m_incompatibleEntityComponents = { battery };
                m_composition.m_pending[lamp].m_unprovidedServices = { VQ::Crc32(Power) };
                auto editor = MakeEditor();
                editor->AddInstance(lamp, nullptr, nullptr);
                editor->AddNotifications();
                editor->resize(400, 300);
                editor->show();
                int requests = 0;
                // Qt lets a slot take fewer arguments than the signal sends, so this one lambda
                // serves all three requests despite their different parameters.
                const auto carryOut = [&]
                {
                    ++requests;
                    switch (answer)
                    {
                    case Answer::Rebuild: editor->AddNotifications(); break;
                    case Answer::Clear: editor->ClearNotifications(); break;
                    // The editor dies inside its own signal, and the clicked button with it.
                    // Nothing captured is used after this point.
                    case Answer::Destroy: editor.reset(); break;
                    }
                };
                QObject::connect(editor.get(), &ComponentEditor::OnRequestRemoveComponents, carryOut);
                QObject::connect(editor.get(), &ComponentEditor::OnRequestDisableComponents, carryOut);
                QObject::connect(editor.get(), &ComponentEditor::OnRequestRequiredComponents, carryOut);
                QPushButton* button = Button(*editor, QString::fromUtf8(text));
                ASSERT_NE(button, nullptr);
                QTest::mouseClick(button, Qt::LeftButton);
                // Objects given to deleteLater wait for an event loop, which this test does not
                // run. Sending the deferred deletions here makes them happen in the round that
                // caused them.
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                // One click must produce one request, even when the answer removes or recreates
                // the button in mid-click.
                EXPECT_EQ(requests, 1);
                if (answer == Answer::Rebuild)
                {
                    EXPECT_EQ(Messages(*editor).size(), 2u) << "the rebuilt notifications are there";
                }
            }
        }
    }

    TEST_F(ComponentEditorNotificationsTest, NearTheScreensBottomThePaletteRectangleOpensAboveTheButton)
    {
        auto editor = ShownEditorMissingPower(36);
        QPushButton* add = Button(*editor, QStringLiteral("Add Required Component ▾"));
        ASSERT_NE(add, nullptr);

        // Exactly 150 pixels left below the button still opens below; one fewer opens above.
        const int availableBottom = QGuiApplication::primaryScreen()->availableGeometry().bottom();
        struct Case
        {
            int roomBelow;
            bool above;
        };
        for (const Case& c : { Case{ 150, false }, Case{ 149, true } })
        {
            SCOPED_TRACE(c.roomBelow);
            const int buttonBottom = add->mapToGlobal(add->rect().bottomRight()).y();
            // Moves the window by the distance still missing. With the area ending at 1079, the
            // button at 279 and 150 wanted below, it goes down 650; the button then ends at 929,
            // and 929 + 150 = 1079.
            editor->move(editor->x(), editor->y() + (availableBottom - c.roomBelow) - buttonBottom);
            // The window system has the last word on where a window goes. Without this check a
            // refused move would look like a wrong palette position.
            ASSERT_EQ(add->mapToGlobal(add->rect().bottomRight()).y() + c.roomBelow, availableBottom);
            // Drops the request of the first case, so that entry 0 belongs to the click that
            // follows.
            m_paletteRequests.clear();
            QTest::mouseClick(add, Qt::LeftButton);
            ASSERT_EQ(m_paletteRequests.size(), 1u);
            // Taken after the move, since the global position differs between the two cases.
            const QPoint topLeft = add->mapToGlobal(QPoint(0, 0));
            // Opening above lifts the same rectangle by 150: it then ends at the button's lower
            // edge instead of starting at its upper one, so the button is covered either way and
            // the size does not change.
            EXPECT_EQ(m_paletteRequests[0].m_position, c.above ? topLeft - QPoint(0, 150) : topLeft);
            EXPECT_EQ(m_paletteRequests[0].m_size, QSize(add->width(), add->height() + 150));
        }
    }
} // namespace
