/*
 * Checks what the entity inspector does around property writes: which undo steps it opens, resumes
 * and ends, which entities it marks dirty, whom it notifies and when it pauses prefab propagation.
 * The fixture shows two entities with a dial each, and many tests call BeforePropertyModified and
 * then AfterPropertyModified with nodes from a separate hierarchy over the first dial. The tools
 * double logs each request and can run a callback inside it, so a test can destroy the panel at a
 * chosen moment of a write. Other tests use the real rows, buttons and prompts, or send source
 * control events.
 */
#include "InspectorTestWorld.h"

#include <Common/PoisonFreedMemory.h>
#include <Editor/AnswerModal.h>

#include <VqToolsFramework/SourceControl/SourceControlAPI.h>
#include <VqToolsFramework/UI/PropertyEditor/ComponentEditor.h>
#include <VqToolsFramework/UI/PropertyEditor/EntityPropertyEditor.h>
#include <VqToolsFramework/UI/PropertyEditor/EntityPropertyEditorUI.h>
#include <VqToolsFramework/UI/PropertyEditor/InstanceDataHierarchy.h>
#include <VqToolsFramework/UI/PropertyEditor/PropertyEditorChangeNotificationBus.h>
#include <VqToolsFramework/UI/PropertyEditor/PropertyRowWidget.h>
#include <VqToolsFramework/UI/PropertyEditor/ReflectedPropertyEditor.h>
#include <VqToolsFramework/UI/PropertyEditor/StatusComboBox.h>

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>

namespace
{
    using namespace VqToolsFramework;

    // Two plain values allow writes to alternate between properties, and the map supplies a
    // container row with buttons to add, remove and clear.
    class DialComponent : public VQ::Component
    {
    public:
        VQ_COMPONENT(DialComponent, "{3C9D2E41-6A5B-4C7D-8E9F-A0B1C2D3E401}", VQ::Component);
        static void Reflect(VQ::ReflectContext*) {}
        void Activate() override {}
        void Deactivate() override {}
        float m_angle = 0.0f;
        float m_radius = 1.0f;
        VQStd::map<int, float> m_table;
    };

    //! Hands out one batch object, so that writes can resume it, and logs resumptions too.
    class UndoRecordingTools : public VqTest::RecordingToolsApplication
    {
    public:
        UndoSystem::URSequencePoint* BeginUndoBatch(const char* name) override
        {
            RecordingToolsApplication::BeginUndoBatch(name);
            // Runs after the base has logged the request, so the line is in the log even when the
            // callback closes the panel.
            Heard("begin");
            return m_batch;
        }
        UndoSystem::URSequencePoint* ResumeUndoBatch(UndoSystem::URSequencePoint* batch, const char* name) override
        {
            // Unlike the other requests, this one is logged here and not passed on to the base.
            m_log.push_back(std::string("resume ") + name);
            Heard("resume");
            return batch;
        }
        void AddDirtyEntity(VQ::EntityId id) override
        {
            RecordingToolsApplication::AddDirtyEntity(id);
            Heard("dirty");
        }
        bool CanEditEntity(VQ::EntityId id) override
        {
            // The callback runs before the answer is given, so the panel may already be destroyed
            // when the answer reaches the write that asked.
            if (m_onAsked)
            {
                // The exchange empties the member before the call. A request made from inside the
                // callback thus cannot run it a second time, and the callable stays alive as a
                // temporary until it returns.
                std::exchange(m_onAsked, {})();
            }
            return RecordingToolsApplication::CanEditEntity(id);
        }
        bool EndUndoBatch() override
        {
            // The step is ended and logged first and the result kept, so neither callback can
            // change what the caller is told.
            const bool ended = RecordingToolsApplication::EndUndoBatch();
            if (m_onEnded)
            {
                std::exchange(m_onEnded, {})();
            }
            Heard("end");
            return ended;
        }
        void Heard(const std::string& request)
        {
            // Requests of another kind leave the callback armed. With "dirty" hooked, the "begin"
            // that comes first passes by and the first dirty entity sets it off.
            if (m_onRequest && request == m_requestHooked)
            {
                std::exchange(m_onRequest, {})();
            }
        }
        // An identity and nothing more: this class hands the pointer out and back without reading
        // through it. It is the same for each batch, so the log and not the pointer tells steps
        // apart.
        UndoSystem::URSequencePoint* m_batch = reinterpret_cast<UndoSystem::URSequencePoint*>(&m_log);
        std::function<void()> m_onAsked; //!< run once, inside the next question whether an entity may change
        std::function<void()> m_onEnded; //!< run once, as the next undo step ends
        std::string m_requestHooked; //!< "begin", "resume", "dirty" or "end"
        std::function<void()> m_onRequest; //!< run once, inside the next request of that kind
    };

    class EntityPropertyEditorEditsTest : public VqTest::EditorTest
    {
    protected:
        EntityPropertyEditorEditsTest()
        {
            m_console = VqTests::CreateRegisteredConsole();
            // The tests reach into the rows of the reflected property editor, so the other
            // inspector is switched off before any panel is made.
            m_console->PerformCommand("ed_enableDPEInspector false");
            m_console->PerformCommand("ed_enableInspectorOverrideManagement false");
            VQ::SerializeContext& serialize = m_app.Serialize();
            serialize.Class<VQ::Component>();
            serialize.Class<DialComponent, VQ::Component>()
                ->Field("angle", &DialComponent::m_angle)
                ->Field("radius", &DialComponent::m_radius)
                ->Field("table", &DialComponent::m_table);
            serialize.CreateEditContext()
                ->Class<DialComponent>("Dial", "")
                ->DataElement(0, &DialComponent::m_angle, "Angle", "")
                ->DataElement(0, &DialComponent::m_radius, "Radius", "")
                ->DataElement(0, &DialComponent::m_table, "Table", "")
                ->ElementAttribute(VQ::AttributeId(InstanceDataHierarchy::KeyValuePairLabelsId), true);
            m_descriptor.reset(DialComponent::CreateDescriptor());
            // Editing is allowed unless a test turns it off.
            m_tools.m_canEdit = true;
            // Two entities with the same component make the panel show them together, so one write
            // concerns both. The entities own the dials; m_dials only points at them.
            for (VQ::u64 id : { 1, 2 })
            {
                auto entity = std::make_unique<VQ::Entity>(VQ::EntityId(id), "Dial entity");
                m_dials.push_back(new DialComponent());
                entity->AddComponent(m_dials.back());
                entity->Init();
                entity->Activate();
                m_app.m_entities.push_back(std::move(entity));
            }
            // Covers the first dial alone, so its nodes stand for entity 1. It belongs to the
            // fixture and not to the panel, which keeps its nodes valid after a test has closed
            // the panel.
            m_hierarchy.AddRootInstance(m_dials[0], VQ::VqTypeInfo<DialComponent>::Uuid());
            m_hierarchy.Build(&serialize, 0);
            m_panel = std::make_unique<EntityPropertyEditor>();
            // Set before the update, which fills the panel from the selection.
            m_tools.m_selected = { VQ::EntityId(1), VQ::EntityId(2) };
            m_panel->UpdateContents();
        }
        ~EntityPropertyEditorEditsTest() override
        {
            // The panel goes first, while the console and the services it works with are still
            // there. If a test has closed it already, this does nothing.
            m_panel.reset();
            VqTests::DestroyRegisteredConsole(m_console);
        }

        InstanceDataNode* Field(const char* name)
        {
            // Compares the reflected field name, such as "angle", and not the label "Angle" that
            // the rows show. Children without metadata are skipped, and an unknown name gives
            // null.
            for (InstanceDataNode& child : m_hierarchy.GetChildren())
            {
                if (child.GetElementMetadata() && std::string(child.GetElementMetadata()->m_name) == name)
                {
                    return &child;
                }
            }
            return nullptr;
        }

        //! As a property editor does around one write.
        void Write(InstanceDataNode* node)
        {
            // No value changes here; the pair of calls is all the panel hears of a write, and the
            // After has to follow its Before.
            m_panel->BeforePropertyModified(node);
            m_panel->AfterPropertyModified(node);
        }

        std::vector<std::string> Batches() const
        {
            std::vector<std::string> batches;
            for (const std::string& line : m_tools.m_log)
            {
                // Keeps the lines that open or resume a step and leaves out "dirty" and "end", so
                // a case can be compared by its steps alone.
                if (line.rfind("begin", 0) == 0 || line.rfind("resume", 0) == 0)
                {
                    batches.push_back(line);
                }
            }
            return batches;
        }

        std::unique_ptr<VQ::Console> m_console;
        VqTest::RecordingTrace m_trace;
        VqTest::InspectorApplication m_app;
        VQ::InstancePoolManager m_pools;
        PropertyEditorToolsSystem m_handlers;
        std::unique_ptr<VQ::ComponentDescriptor> m_descriptor;
        VqTest::FakeInspectorServices m_services;
        VqTest::FakeEditorHost m_host;
        UndoRecordingTools m_tools;
        std::vector<DialComponent*> m_dials;
        InstanceDataHierarchy m_hierarchy;
        // Declared last, so that it would also be destroyed before everything it uses if it were
        // still open.
        std::unique_ptr<EntityPropertyEditor> m_panel;
    };

    TEST_F(EntityPropertyEditorEditsTest, ConsecutiveWritesToOnePropertyFoldIntoOneUndoStep)
    {
        struct Case
        {
            const char* name;
            std::vector<std::string> writes; //!< field names, or "seal"
            std::vector<std::string> batches;
        };
        const std::string begin = "begin Modify Entity Property";
        const std::string resume = "resume Modify Entity Property";
        // In the third case the write to radius replaces the remembered step, so returning to
        // angle begins a third step and does not resume the first. In the first case nothing comes
        // between the writes, so one begin is followed by two resumes.
        const Case cases[] = {
            { "a drag writes one property again and again", { "angle", "angle", "angle" }, { begin, resume, resume } },
            { "a sealed stack starts a new step", { "angle", "seal", "angle" }, { begin, begin } },
            { "only consecutive writes fold", { "angle", "radius", "angle" }, { begin, begin, begin } },
            { "a new edit starts a new step", { "angle", "active", "angle" }, { begin, begin } },
        };
        for (const Case& c : cases)
        {
            // Makes the panel forget the step of the previous case. All cases start with angle, so
            // the first write could otherwise resume an old step. The log is cleared after the
            // seal, so that nothing the seal itself requests is counted.
            m_panel->SealUndoStack();
            m_tools.m_log.clear();
            for (const std::string& write : c.writes)
            {
                if (write == "seal")
                {
                    m_panel->SealUndoStack();
                }
                else if (write == "active")
                {
                    // The pair stands for one complete edit by the user; a write after it belongs
                    // to a new edit even if the property is the same.
                    m_panel->SetPropertyEditingActive(nullptr);
                    m_panel->SetPropertyEditingComplete(nullptr);
                }
                else
                {
                    Write(Field(write.c_str()));
                }
            }
            EXPECT_EQ(Batches(), c.batches) << c.name;
        }
        EXPECT_TRUE(m_trace.Asserts().empty()) << ::testing::PrintToString(m_trace.Asserts());
    }

    TEST_F(EntityPropertyEditorEditsTest, AnAddCancelledAtItsKeyPromptClosesTheUndoStepItOpened)
    {
        // The add button is clicked with the mouse later on, so the panel has to be shown and its
        // pending events handled first.
        m_panel->show();
        QCoreApplication::processEvents();
        PropertyRowWidget* table = nullptr;
        for (PropertyRowWidget* row : m_panel->GetComponentEditors().at(0)->GetReflectedPropertyEditor()->GetWidgetsInDisplayOrder())
        {
            // Rows are found by their label; the last row with that label is kept, and null
            // remains if there is none.
            table = row->label() == "Table" ? row : table;
        }
        ASSERT_NE(table, nullptr);
        ASSERT_NE(table->GetAddButton(), nullptr);
        m_tools.m_log.clear();

        bool prompted = false;
        // Armed before the click, because the prompt opens and is answered while the click is
        // still being handled.
        VqTest::AnswerNextPrompt(
            [&prompted](QWidget* prompt)
            {
                prompted = true;
                prompt->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->click();
            });
        QTest::mouseClick(table->GetAddButton(), Qt::LeftButton);
        EXPECT_TRUE(prompted) << "the add asked for no key";
        // Cancelling must leave the table of each shown entity as it was, not just that of the
        // first.
        EXPECT_TRUE(m_dials[0]->m_table.empty());
        EXPECT_TRUE(m_dials[1]->m_table.empty());
        // The step is opened before the key is asked for, so even a cancelled add marks both
        // entities dirty; what matters is that the "end" follows.
        const std::vector<std::string> step{ "begin Modify Entity Property", "dirty 1", "dirty 2", "end" };
        EXPECT_EQ(m_tools.m_log, step) << "the cancelled add left its undo batch open";

        // The next edit is a step of its own, not one nested in the abandoned batch.
        m_tools.m_log.clear();
        Write(Field("angle"));
        EXPECT_EQ(m_tools.m_log, step);
        EXPECT_TRUE(m_trace.Asserts().empty()) << ::testing::PrintToString(m_trace.Asserts());
        QCoreApplication::processEvents();
    }

    TEST_F(EntityPropertyEditorEditsTest, AWriteMadeWhileAnotherIsUnderWayClosesBothUndoSteps)
    {
        // A property's change notification runs between its write's Before and After and may let the user
        // write another property (a question it asks, say): each write must close the step it opened.
        m_tools.m_log.clear();
        // The calls interleave as Before angle, Before radius, After radius, After angle, so the
        // second write opens and closes while the first is still open.
        m_panel->BeforePropertyModified(Field("angle"));
        Write(Field("radius"));
        m_panel->AfterPropertyModified(Field("angle"));
        // Counts whole lines and ignores their order: two steps begun must mean two ended,
        // whichever closes first.
        const auto count = [this](const std::string& what) { return std::count(m_tools.m_log.begin(), m_tools.m_log.end(), what); };
        EXPECT_EQ(count("begin Modify Entity Property"), 2);
        EXPECT_EQ(count("end"), 2) << ::testing::PrintToString(m_tools.m_log);
        EXPECT_TRUE(m_trace.Asserts().empty()) << ::testing::PrintToString(m_trace.Asserts());
    }

    TEST_F(EntityPropertyEditorEditsTest, AWriteMarksEveryShownEntityDirtyAndAnnouncesTheComponent)
    {
        struct Listener : PropertyEditorEntityChangeNotificationBus::MultiHandler
        {
            // Connected for entity 1 only, so the announcement for entity 2 is not expected in its
            // list.
            Listener() { BusConnect(VQ::EntityId(1)); }
            ~Listener() override { BusDisconnect(); }
            void OnEntityComponentPropertyChanged(VQ::ComponentId id) override { m_heard.push_back(id); }
            std::vector<VQ::ComponentId> m_heard;
        } listener;
        // Forgets the calls made while the fixture filled the panel, so that the list compared
        // below belongs to this write.
        m_services.m_pauseCalls.clear();
        Write(Field("angle"));
        EXPECT_EQ(m_tools.m_log, (std::vector<std::string>{ "begin Modify Entity Property", "dirty 1", "dirty 2", "end" }));
        EXPECT_EQ(listener.m_heard, std::vector<VQ::ComponentId>{ m_dials[0]->GetId() });
        // A single true without a false after it: a write pauses propagation, and the After alone
        // does not let it go on.
        EXPECT_EQ(m_services.m_pauseCalls, std::vector<bool>{ true }) << "propagation waits until the edit completes";

        ComponentEditor* editor = m_panel->GetComponentEditors().at(0);
        // The panel could hear the announcement it has just made; had it reacted, a refresh would
        // be queued for its own edit.
        EXPECT_EQ(editor->GetReflectedPropertyEditor()->GetQueuedRefreshLevel(), RefreshNone) << "its own announcement is not heard";
    }

    TEST_F(EntityPropertyEditorEditsTest, TheInspectorMayBeClosedByAListenerOfAWriteOrAsItsUndoStepEnds)
    {
        // The editor may close the inspector as it hears of a change (the entity went with it, say): the panel
        // and the rows it was about are gone, while the change was made to every shown entity and is told whole.
        const VqTest::ScopedFreedMemoryPoison poison;
        // This node comes from the panel's own rows and not from the fixture's hierarchy, so it
        // dies with the panel. Any use of it after the closing would touch freed memory, which the
        // poison is there to expose.
        InstanceDataNode* angle = nullptr;
        for (PropertyRowWidget* row : m_panel->GetComponentEditors().at(0)->GetReflectedPropertyEditor()->GetWidgetsInDisplayOrder())
        {
            angle = row->label() == "Angle" ? row->GetNode() : angle;
        }
        ASSERT_NE(angle, nullptr);
        // Holds a reference to the fixture's pointer, so that it can destroy the panel from inside
        // the notification. It listens for both entities.
        struct Closer : PropertyEditorEntityChangeNotificationBus::MultiHandler
        {
            explicit Closer(std::unique_ptr<EntityPropertyEditor>& panel, bool closes)
                : m_panel(panel)
                , m_closes(closes)
            {
                BusConnect(VQ::EntityId(1));
                BusConnect(VQ::EntityId(2));
            }
            ~Closer() override { BusDisconnect(); }
            void OnEntityComponentPropertyChanged(VQ::ComponentId) override
            {
                // Counted before the panel is closed. The first notification destroys the panel
                // and the second finds the pointer empty, yet both have to arrive, which gives 2.
                ++m_heard;
                if (m_closes)
                {
                    m_panel.reset();
                }
            }
            std::unique_ptr<EntityPropertyEditor>& m_panel;
            const bool m_closes;
            int m_heard = 0;
        };
        // Hears the announcement made for the component type. It is expected once per write,
        // unlike the one made for each entity.
        struct Watcher : PropertyEditorChangeNotificationBus::Handler
        {
            Watcher() { BusConnect(); }
            ~Watcher() override { BusDisconnect(); }
            void OnComponentPropertyChanged(const VQ::Uuid&) override { ++m_heard; }
            int m_heard = 0;
        };
        for (const bool atTheEndOfTheStep : { false, true })
        {
            SCOPED_TRACE(atTheEndOfTheStep ? "closed as the undo step ends" : "closed by a listener");
            ASSERT_TRUE(m_panel);
            Closer closer(m_panel, !atTheEndOfTheStep);
            Watcher watcher;
            if (atTheEndOfTheStep)
            {
                // In this round the closer only counts, and the panel is destroyed inside
                // EndUndoBatch instead.
                m_tools.m_onEnded = [this] { m_panel.reset(); };
            }
            // Both calls go through the raw pointer, while m_panel tells afterwards whether the
            // panel was closed. The panel is destroyed in the course of the second call.
            EntityPropertyEditor* panel = m_panel.get();
            panel->BeforePropertyModified(angle);
            panel->AfterPropertyModified(angle);
            EXPECT_EQ(m_panel, nullptr);
            EXPECT_EQ(closer.m_heard, 2) << "each entity's component is announced";
            EXPECT_EQ(watcher.m_heard, 1);
            if (!atTheEndOfTheStep)
            {
                // A panel of its own for the second round, showing the same entities.
                m_panel = std::make_unique<EntityPropertyEditor>();
                m_panel->UpdateContents();
                // The old node went with the old panel. Clearing the pointer first means the
                // assertion below cannot pass on the stale address.
                angle = nullptr;
                for (PropertyRowWidget* row : m_panel->GetComponentEditors().at(0)->GetReflectedPropertyEditor()->GetWidgetsInDisplayOrder())
                {
                    angle = row->label() == "Angle" ? row->GetNode() : angle;
                }
                ASSERT_NE(angle, nullptr);
            }
        }
    }

    TEST_F(EntityPropertyEditorEditsTest, TheInspectorMayBeClosedWhileAWriteAsksWhetherTheEntitiesMayChange)
    {
        // The host may ask the user (a checkout, say) while it decides, and the inspector may close meanwhile:
        // the write then opens no undo step that nobody would close, and touches nothing of the panel.
        const VqTest::ScopedFreedMemoryPoison poison;
        m_tools.m_log.clear();
        m_services.m_pauseCalls.clear();
        // Fires in the first question whether an entity may change, which the Before asks ahead of
        // opening a step.
        m_tools.m_onAsked = [this] { m_panel.reset(); };
        EntityPropertyEditor* panel = m_panel.get();
        // The node is the fixture's and outlives the panel, so this test is about the panel's own
        // memory.
        panel->BeforePropertyModified(Field("angle"));
        EXPECT_EQ(m_panel, nullptr);
        // The permission asked for is granted, so the empty log is due to the closing alone.
        EXPECT_TRUE(m_tools.m_log.empty()) << ::testing::PrintToString(m_tools.m_log);
        EXPECT_TRUE(m_services.m_pauseCalls.empty());
    }

    TEST_F(EntityPropertyEditorEditsTest, TheInspectorMayBeClosedAsTheHostOpensResumesEndsOrMarksAStep)
    {
        // The host may close the inspector inside any request of a write (its undo stack or an entity changed):
        // the write stops there, since its property editor went too and no After will come, and every step it
        // opened is ended, since nothing else would end it.
        const VqTest::ScopedFreedMemoryPoison poison;
        const std::string begin = "begin Modify Entity Property";
        struct Case
        {
            const char* request;
            std::vector<std::string> log;
        };
        // Each row gives the hooked request and the log that must result. With "dirty", the panel
        // closes at entity 1, so "dirty 2" never comes, but the step that was begun is still
        // ended. With "resume", the resumed step is ended in the same way without a new begin.
        const Case cases[] = {
            { "begin", { begin, "end" } },
            { "resume", { "resume Modify Entity Property", "end" } },
            { "dirty", { begin, "dirty 1", "end" } },
            { "end", { "end", "end" } }, // two writes open, sealed; the first end closes the inspector
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.request);
            // The first case uses the fixture's panel; each later one needs a new panel, because
            // the case before it destroyed the last.
            if (!m_panel)
            {
                m_panel = std::make_unique<EntityPropertyEditor>();
                m_panel->UpdateContents();
            }
            EntityPropertyEditor* panel = m_panel.get();
            const bool seals = std::string(c.request) == "end";
            // A resume needs a remembered step, so one full write to angle comes first and the
            // hooked Before on angle then folds into it.
            if (std::string(c.request) == "resume")
            {
                Write(Field("angle"));
            }
            if (seals)
            {
                // Two Befores without an After leave two steps open. The seal must end both,
                // although the panel is gone after the first.
                panel->BeforePropertyModified(Field("angle"));
                panel->BeforePropertyModified(Field("radius"));
            }
            // Cleared after the preparation, so that the log holds just what the hooked call
            // causes.
            m_tools.m_log.clear();
            m_services.m_pauseCalls.clear();
            m_tools.m_requestHooked = c.request;
            m_tools.m_onRequest = [this] { m_panel.reset(); };
            if (seals)
            {
                panel->SealUndoStack();
            }
            else
            {
                panel->BeforePropertyModified(Field("angle"));
            }
            EXPECT_EQ(m_panel, nullptr);
            EXPECT_EQ(m_tools.m_log, c.log);
            // The panel that would let propagation go on is gone, so a pause made now would last.
            EXPECT_TRUE(m_services.m_pauseCalls.empty()) << "nothing would resume propagation";
        }
        EXPECT_TRUE(m_trace.Asserts().empty()) << ::testing::PrintToString(m_trace.Asserts());
    }

    TEST_F(EntityPropertyEditorEditsTest, ARefusedEditRecordsNothing)
    {
        // The host refuses from here on, so the Before must neither begin a step nor pause
        // propagation.
        m_tools.m_canEdit = false;
        m_services.m_pauseCalls.clear();
        m_panel->BeforePropertyModified(Field("angle"));
        EXPECT_TRUE(m_tools.m_log.empty());
        EXPECT_TRUE(m_services.m_pauseCalls.empty());
        // An After follows even a refused Before, and it has to know that there is no step of its
        // own to end.
        m_panel->AfterPropertyModified(Field("angle"));
        EXPECT_TRUE(m_tools.m_log.empty()) << "no batch was begun, so none is ended";

        // One permitted write leaves a step that the next write to angle would normally resume.
        // The refusal has to be noticed before that step is touched, and the After must not end it
        // either.
        m_tools.m_canEdit = true;
        Write(Field("angle"));
        m_tools.m_log.clear();
        m_tools.m_canEdit = false;
        Write(Field("angle"));
        EXPECT_TRUE(m_tools.m_log.empty()) << "a remembered step is neither resumed nor ended by a refused write";
        EXPECT_TRUE(m_trace.Asserts().empty()) << ::testing::PrintToString(m_trace.Asserts());
    }

    // Without a tools application nobody can say an entity may be edited, and the rest of the editor then treats
    // it as not editable: a value typed into a panel, pinned to entities or following the selection, is refused like
    // one the host refuses.
    TEST_F(EntityPropertyEditorEditsTest, AnEditTypedWithoutAToolsApplicationIsRefused)
    {
        // The rows need the real property handlers to be typed into; they go after the panel that uses them.
        Components::PropertyManagerComponent handlers;
        // The handlers are active before the panels of this test are made, so that their rows get
        // controls to type into.
        handlers.Activate();
        // Locals are destroyed in reverse order, so this guard, declared after the handlers,
        // closes the panel before they go. It does so on an early return from a failed assertion
        // too.
        struct PanelFirst
        {
            ~PanelFirst() { m_panel.reset(); }
            std::unique_ptr<EntityPropertyEditor>& m_panel;
        } panelFirst{ m_panel };
        for (const bool pinned : { true, false })
        {
            SCOPED_TRACE(pinned ? "pinned" : "following the selection");
            m_panel = std::make_unique<EntityPropertyEditor>();
            if (pinned)
            {
                // Gives the panel its entities directly. In the other round it takes the same two
                // from the selection, so both ways have to refuse alike.
                m_panel->SetOverrideEntityIds({ VQ::EntityId(1), VQ::EntityId(2) });
            }
            m_panel->UpdateContents();
            m_panel->show();
            QCoreApplication::processEvents();
            PropertyRowWidget* angle = nullptr;
            for (PropertyRowWidget* row : m_panel->GetComponentEditors().at(0)->GetReflectedPropertyEditor()->GetWidgetsInDisplayOrder())
            {
                angle = row->label() == "Angle" ? row : angle;
            }
            ASSERT_NE(angle, nullptr);
            QWidget* control = angle->GetChildWidget();
            ASSERT_NE(control, nullptr);
            QLineEdit* text = control->findChild<QLineEdit*>();
            ASSERT_NE(text, nullptr) << control->metaObject()->className();
            m_services.m_pauseCalls.clear();
            m_tools.m_log.clear();

            // Off the bus, the tools double no longer receives requests, so the question whether
            // an entity may change gets no answer. It is connected again as soon as the typing is
            // done.
            m_tools.BusDisconnect();
            text->setFocus();
            // Selecting everything makes the typed digits replace the old text, and Return then
            // commits them.
            text->selectAll();
            QTest::keyClicks(text, "45");
            QTest::keyClick(text, Qt::Key_Return);
            QCoreApplication::processEvents();
            m_tools.BusConnect();

            // The value does arrive in the dial, which proves that the typing got as far as a
            // write. What a refusal withholds is the undo step and the pause.
            EXPECT_EQ(m_dials[0]->m_angle, 45.0f) << "the typed value never reached the write";
            // Counts the pauses alone; calls with false, which let propagation go on, are allowed.
            EXPECT_EQ(std::count(m_services.m_pauseCalls.begin(), m_services.m_pauseCalls.end(), true), 0)
                << "a refused edit paused prefab propagation";
            EXPECT_TRUE(m_tools.m_log.empty()) << ::testing::PrintToString(m_tools.m_log);
            EXPECT_TRUE(m_trace.Asserts().empty()) << ::testing::PrintToString(m_trace.Asserts());

            // A host that answers again is asked again: the next typed value is recorded.
            text->selectAll();
            // Typed into the same control without rebuilding the panel, so an earlier refusal must
            // not be remembered.
            QTest::keyClicks(text, "30");
            QTest::keyClick(text, Qt::Key_Return);
            QCoreApplication::processEvents();
            EXPECT_EQ(m_dials[0]->m_angle, 30.0f);
            // The handlers' own batch is the outer one, so the inspector's is looked for among the batches.
            const std::vector<std::string> batches = Batches();
            EXPECT_EQ(std::count(batches.begin(), batches.end(), "begin Modify Entity Property"), 1)
                << ::testing::PrintToString(m_tools.m_log);
            EXPECT_EQ(std::count(m_services.m_pauseCalls.begin(), m_services.m_pauseCalls.end(), true), 1);
            EXPECT_TRUE(m_trace.Asserts().empty()) << ::testing::PrintToString(m_trace.Asserts());
            // The panel is closed at the end of each round, while the handlers and the connected
            // tools are still there.
            m_panel.reset();
        }
    }

    TEST_F(EntityPropertyEditorEditsTest, UnbalancedEditEndsNeverQueueARefresh)
    {
        m_services.m_pauseCalls.clear();
        // Neither call has a matching SetPropertyEditingActive. Each still lets propagation go on,
        // hence the two false entries, but a refresh queued by them would run in processEvents and
        // add more.
        m_panel->SetPropertyEditingComplete(nullptr);
        m_panel->SetPropertyEditingComplete(nullptr);
        QCoreApplication::processEvents();
        EXPECT_EQ(m_services.m_pauseCalls, (std::vector<bool>{ false, false })) << "no rebuild ran";

        m_panel->SetPropertyEditingActive(nullptr);
        m_panel->SetPropertyEditingComplete(nullptr);
        QCoreApplication::processEvents();
        // The list was not cleared, so 4 is the two entries from above plus two from the balanced
        // pair and the rebuild it queued.
        EXPECT_EQ(m_services.m_pauseCalls.size(), 4u) << "the balanced end rebuilt once";
    }

    TEST_F(EntityPropertyEditorEditsTest, AReadOnlySceneLocksTheNameStatusComponentsAndAdding)
    {
        EntityPropertyEditorUI& form = *m_panel->GetForm();
        VqToolsFramework::SourceControlFileInfo readOnly("Levels/a.prefab");
        // A file info holding just a path counts as not writable here, which is what locks the
        // form.
        ToolsApplicationEventBus::Broadcast(&ToolsApplicationEvents::GotSceneSourceControlStatus, readOnly);
        EXPECT_TRUE(form.m_entityNameEditor->isReadOnly());
        EXPECT_FALSE(form.m_statusComboBox->isEnabled());
        // isHidden asks about the button's own state. isVisible depends on the parents as well,
        // and this test never shows the panel.
        EXPECT_TRUE(form.m_addComponentButton->isHidden());
        EXPECT_FALSE(form.m_componentListContents->isEnabled());

        // The same form has to unlock again when the scene is reported as editable; the lock must
        // not outlast the status that caused it.
        ToolsApplicationEventBus::Broadcast(&ToolsApplicationEvents::PerformActionsBasedOnSceneStatus, true, false);
        EXPECT_FALSE(form.m_entityNameEditor->isReadOnly());
        EXPECT_TRUE(form.m_statusComboBox->isEnabled());
        EXPECT_TRUE(form.m_componentListContents->isEnabled());
    }

    TEST_F(EntityPropertyEditorEditsTest, APropertysPatchAddressRunsFromTheComponentsContainerDown)
    {
        VQ::DataPatch::AddressType address;
        VQ::EntityId entity;
        // The entity is reported through the optional last argument. Entity 1 is expected because
        // the node comes from the hierarchy built over the first dial.
        ASSERT_TRUE(m_panel->GetEntityDataPatchAddress(Field("radius"), address, &entity));
        EXPECT_EQ(entity, VQ::EntityId(1));
        // The path has three elements, from the outside in: the entity's component container, the
        // component's id within it and the field's identifier. The size is asserted first, as the
        // elements are then read by index.
        ASSERT_EQ(address.size(), 3u);
        EXPECT_EQ(address[0].GetAddressElement(), static_cast<VQ::u32>(VQ::Crc32("components")));
        EXPECT_EQ(address[1].GetAddressElement(), m_dials[0]->GetId());
        EXPECT_EQ(address[2].GetAddressElement(), Field("radius")->GetIdentifier());
        // A null node has no address, so the call reports failure and is not given an entity to
        // fill in.
        EXPECT_FALSE(m_panel->GetEntityDataPatchAddress(nullptr, address));
        EXPECT_FALSE(m_panel->QueryInstanceDataNodeReadOnlyStatus(Field("radius"))) << "no slice holds the entity";
        EXPECT_STREQ(m_panel->GetAppropriateIndicator(Field("radius")), "");
    }

    // Removing an element or clearing a list is a whole edit, sealed as it is made, and no widget finishes it
    // later: the prefab propagation its write paused must go on again, or no instance of the level gets its
    // template's changes until the inspector happens to be rebuilt.
    TEST_F(EntityPropertyEditorEditsTest, RemovingAnElementOrClearingAListLetsPropagationGoOn)
    {
        struct Case
        {
            const char* m_what;
            std::function<QToolButton*(PropertyRowWidget& table)> m_button;
            bool m_asks; //!< whether the editor asks the user first
        };
        // Each function picks its button from the current table row. The first takes the first
        // child row and gives null when there are no children; the second uses the button of the
        // table itself.
        const Case cases[] = {
            { "an element removed", [](PropertyRowWidget& table)
                { return table.GetChildrenRows().empty() ? nullptr : table.GetChildrenRows().front()->GetRemoveElementButton(); }, false },
            { "the list cleared", [](PropertyRowWidget& table) { return table.GetClearButton(); }, true },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_what);
            for (DialComponent* dial : m_dials)
            {
                // Both dials get the same two entries, and each round fills them again because the
                // previous one changed them. Two entries let one check serve both cases: removing
                // leaves 1 and clearing leaves 0, each below 2.
                dial->m_table = { { 1, 2.0f }, { 3, 4.0f } };
            }
            // The tables were changed behind the panel's back, so it has to be updated before its
            // rows match them.
            m_panel->UpdateContents();
            m_panel->show();
            QCoreApplication::processEvents();
            PropertyRowWidget* table = nullptr;
            for (PropertyRowWidget* row : m_panel->GetComponentEditors().at(0)->GetReflectedPropertyEditor()->GetWidgetsInDisplayOrder())
            {
                table = row->label() == "Table" ? row : table;
            }
            ASSERT_NE(table, nullptr);
            // The expander toggles, so clicking it on a row that is already open would close it
            // and hide the rows needed.
            if (!table->IsExpanded())
            {
                QTest::mouseClick(table->GetExpander(), Qt::LeftButton); // as a person opens the list to reach its rows
                QCoreApplication::processEvents();
            }
            QToolButton* button = c.m_button(*table);
            ASSERT_NE(button, nullptr);
            // A hidden or disabled button would not take the click, and the checks below would
            // then fail for the wrong reason.
            ASSERT_TRUE(button->isVisible() && button->isEnabled());
            m_services.m_pauseCalls.clear();

            // Armed for the clearing only, as removing an element asks nothing and the prepared
            // answer would be left waiting.
            if (c.m_asks)
            {
                VqTest::AnswerNextPrompt(
                    [](QWidget* prompt) { static_cast<QMessageBox*>(prompt)->button(QMessageBox::Yes)->click(); });
            }
            QTest::mouseClick(button, Qt::LeftButton);
            QCoreApplication::processEvents();
            EXPECT_LT(m_dials[0]->m_table.size(), 2u) << "the click changed nothing";
            // Asserted, because front and back must not be called on an empty list.
            ASSERT_FALSE(m_services.m_pauseCalls.empty());
            EXPECT_TRUE(m_services.m_pauseCalls.front()) << "the write paused nothing";
            // Only the ends of the list matter: the write pauses first, and whatever comes
            // between, the last call has to let propagation go on.
            EXPECT_FALSE(m_services.m_pauseCalls.back()) << ::testing::PrintToString(m_services.m_pauseCalls);
        }
        EXPECT_TRUE(m_trace.Asserts().empty()) << ::testing::PrintToString(m_trace.Asserts());
    }
} // namespace
