/*
 * Drives a component's property document adapter through refresh requests, value edits and the
 * loss of its entity, and counts what it does in answer. The fixture registers a small component
 * with the serialize and edit contexts, puts two of them on an active entity with id 55 and binds
 * the adapter to the first. Refreshes are observed through a counter raised whenever the document
 * is generated; they are deferred, so a test must run the event loop before it reads the counter.
 * Edits go in through the OnChanged callback of a document node, and the undo host's log shows
 * which batches they opened, resumed and closed.
 */
#include "../../ToolsComponents/RecordingToolsApplication.h"

#include <VqToolsFramework/ToolsComponents/EditorComponentBase.h>
#include <VqToolsFramework/UI/DocumentPropertyEditor/ComponentAdapter.h>

#include <VqFramework/DocumentPropertyEditor/DocumentSchema.h>

#include <Common/ReflectionApplicationStub.h>
#include <Editor/EditorTestHost.h>

#include <VqCore/Component/Entity.h>
#include <VqCore/Serialization/EditContext.h>

#include <QCoreApplication>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace
{
    namespace DPE = VQ::DocumentPropertyEditor;
    using VqToolsFramework::Components::EditorComponentBase;

    // The component under edit. Its one field is an int, so a test can compare what was written
    // through the document with m_value directly.
    class Valued : public EditorComponentBase
    {
    public:
        VQ_COMPONENT(Valued, "{7A21C3E4-9B5D-4F60-8E17-3C2D1B0A0001}", EditorComponentBase)
        static void Reflect(VQ::ReflectContext*) {}
        int m_value = 0;
    };

    //! Counts the documents it generates: every soft reset generates one.
    class CountingAdapter : public DPE::ComponentAdapter
    {
    public:
        using ComponentAdapter::ComponentAdapter;
        using ComponentAdapter::HandleMessage;
        // Public so that the tests can set it back to zero once the first document is built.
        int m_generated = 0;

    protected:
        VQ::Dom::Value GenerateContents() override
        {
            ++m_generated;
            return ComponentAdapter::GenerateContents();
        }
    };

    //! Hands out one batch and logs resumed batches too.
    class UndoHost : public VqTest::RecordingToolsApplication
    {
    public:
        // The base class writes the "begin" line to the log. Its return value is dropped in favour
        // of Batch(), so that a later resume can be matched against the batch handed out here.
        VqToolsFramework::UndoSystem::URSequencePoint* BeginUndoBatch(const char* name) override
        {
            RecordingToolsApplication::BeginUndoBatch(name);
            return Batch();
        }
        // Logs "resume" for the batch from BeginUndoBatch and "resume other" for a different
        // pointer, so a wrong batch shows up as a mismatch in the expected log. The batch is
        // handed back unchanged.
        VqToolsFramework::UndoSystem::URSequencePoint* ResumeUndoBatch(VqToolsFramework::UndoSystem::URSequencePoint* batch, const char* name) override
        {
            m_log.push_back(std::string(batch == Batch() ? "resume " : "resume other ") + name);
            return batch;
        }
        // The address of a static char serves as a unique, non-null token. No sequence point
        // exists behind it, so it may be compared but never dereferenced.
        static VqToolsFramework::UndoSystem::URSequencePoint* Batch()
        {
            static char s_batch;
            return reinterpret_cast<VqToolsFramework::UndoSystem::URSequencePoint*>(&s_batch);
        }
    };

    //! The first property editor node of the document, with its OnChanged callback.
    std::optional<VQ::Dom::Value> FindPropertyEditor(const VQ::Dom::Value& value)
    {
        // Depth first, with the node itself tested before its children. A property editor without
        // an OnChanged member is passed over, because Change() has to invoke that callback on the
        // result.
        if (value.IsNode() && value.GetNodeName() == VQ::Name(DPE::Nodes::PropertyEditor::Name) && value.HasMember("OnChanged"))
        {
            return value;
        }
        // Only nodes and arrays are searched for children; other values end the descent, and
        // nullopt means that the whole subtree held no match.
        if (value.IsNode() || value.IsArray())
        {
            for (std::size_t index = 0; index < value.ArraySize(); ++index)
            {
                if (auto found = FindPropertyEditor(value[index]))
                {
                    return found;
                }
            }
        }
        return std::nullopt;
    }

    class ComponentAdapterTest : public VqTest::EditorTest
    {
    protected:
        // Order matters here: the contexts and classes are reflected before the components are
        // created, and the entity is active before the adapter is bound and asked for its
        // document.
        ComponentAdapterTest()
        {
            m_app.Serialize().CreateEditContext();
            VQ::Component::ReflectComponent(&m_app.Serialize());
            EditorComponentBase::Reflect(&m_app.Serialize());
            m_app.Serialize().Class<Valued, EditorComponentBase>()->Field("Value", &Valued::m_value);
            m_app.Serialize().GetEditContext()->Class<Valued>("Valued", "")->DataElement(0, &Valued::m_value, "Value", "");
            // Reads m_entity at the time of the call, so once a test has reset the entity the
            // lookup gives null instead of a stale pointer.
            m_app.m_findEntity = [this](const VQ::EntityId& id) { return m_entity && id == m_entity->GetId() ? m_entity.get() : nullptr; };

            m_component = m_entity->CreateComponent<Valued>();
            // A second component of the same type on the same entity: only its id sets it apart,
            // which the filtering and rebinding tests rely on.
            m_other = m_entity->CreateComponent<Valued>();
            m_entity->Init();
            m_entity->Activate();
            m_adapter = std::make_unique<CountingAdapter>(m_component);
            // Builds the first document, then clears the count, so the tests see only the
            // documents generated after setup.
            m_adapter->GetContents();
            m_adapter->m_generated = 0;
        }
        ~ComponentAdapterTest() override
        {
            // The adapter goes before the entity whose component it was bound to, and the
            // descriptor is released last, when no component of its type is left. Both resets do
            // nothing if the test has already let go of the object.
            m_adapter.reset();
            m_entity.reset();
            m_descriptor->ReleaseDescriptor();
        }

        static void RunEventLoop()
        {
            // More than one pass, so that work queued while one pass runs gets its turn in a later
            // one.
            for (int turn = 0; turn < 3; ++turn)
            {
                QCoreApplication::processEvents();
            }
        }

        //! Through the editor node of the document shown now, or of one a view still shows.
        void Change(DPE::Nodes::ValueChangeType changeType, int value, std::optional<VQ::Dom::Value> editor = std::nullopt)
        {
            if (!editor)
            {
                editor = FindPropertyEditor(m_adapter->GetContents());
            }
            // A failed assertion returns from this helper only; the calling test carries on with
            // its next statement.
            ASSERT_TRUE(editor.has_value());
            ASSERT_TRUE(DPE::Nodes::PropertyEditor::OnChanged.InvokeOnDomNode(*editor, VQ::Dom::Value(value), changeType).has_value());
        }

        VqTest::ReflectionApplicationStub m_app;
        UndoHost m_host;
        // Members are initialised in the order of declaration, so the descriptor exists before the
        // constructor body creates the first component.
        VQ::ComponentDescriptor* m_descriptor = Valued::CreateDescriptor();
        std::unique_ptr<VQ::Entity> m_entity = std::make_unique<VQ::Entity>(VQ::EntityId(55));
        Valued* m_component = nullptr;
        Valued* m_other = nullptr;
        std::unique_ptr<CountingAdapter> m_adapter;
    };

    TEST_F(ComponentAdapterTest, RefreshRequestsOfOneTurnCostOneSoftReset)
    {
        using namespace VqToolsFramework;
        // Three broadcasts with no event loop turn between them: the count must stay at 0 until
        // the loop runs and then reach 1, not 3.
        for (int i = 0; i < 3; ++i)
        {
            ToolsApplicationEventBus::Broadcast(&ToolsApplicationEvents::InvalidatePropertyDisplay, RefreshValues);
        }
        EXPECT_EQ(m_adapter->m_generated, 0) << "deferred";
        RunEventLoop();
        EXPECT_EQ(m_adapter->m_generated, 1);
        EXPECT_EQ(m_adapter->GetQueuedRefreshLevel(), RefreshNone);

        // The queued level goes from values to entire tree and stays there when the shallower
        // attributes request follows.
        m_adapter->RequestRefresh(RefreshValues);
        m_adapter->RequestRefresh(RefreshEntireTree);
        EXPECT_EQ(m_adapter->GetQueuedRefreshLevel(), RefreshEntireTree) << "a deeper request raises the level";
        m_adapter->RequestRefresh(RefreshAttributesAndValues);
        EXPECT_EQ(m_adapter->GetQueuedRefreshLevel(), RefreshEntireTree) << "a shallower one changes nothing";
        RunEventLoop();
        EXPECT_EQ(m_adapter->m_generated, 2) << "one timer for the three requests";

        // Written behind the adapter's back, so the document can show 9 only if it is generated
        // again.
        m_component->m_value = 9;
        // Two different buses ask within the same turn, yet the count rises by just one, from 2 to
        // 3.
        PropertyEditorEntityChangeNotificationBus::Event(m_entity->GetId(), &PropertyEditorEntityChangeNotifications::OnEntityComponentPropertyChanged,
                                                         m_component->GetId());
        PropertyEditorGUIMessagesBus::Broadcast(&PropertyEditorGUIMessages::RequestRefresh, RefreshValues);
        RunEventLoop();
        EXPECT_EQ(m_adapter->m_generated, 3);
        const std::optional<VQ::Dom::Value> editor = FindPropertyEditor(m_adapter->GetContents());
        ASSERT_TRUE(editor.has_value());
        EXPECT_EQ(DPE::Nodes::PropertyEditor::Value.ReadFromNode(*editor).value_or(VQ::Dom::Value()).GetInt64(), 9) << "the document shows the new value";
    }

    TEST_F(ComponentAdapterTest, OnlyRequestsForThisComponentOfThisEntityRefreshIt)
    {
        using namespace VqToolsFramework;
        // Each of these requests misses in one respect: the right entity with the other component,
        // then this component's id under entity 56, then a property change of the other component.
        // None may raise the queued level.
        ToolsApplicationEventBus::Broadcast(&ToolsApplicationEvents::InvalidatePropertyDisplayForComponent,
                                            VQ::EntityComponentIdPair(m_entity->GetId(), m_other->GetId()), RefreshEntireTree);
        ToolsApplicationEventBus::Broadcast(&ToolsApplicationEvents::InvalidatePropertyDisplayForComponent,
                                            VQ::EntityComponentIdPair(VQ::EntityId(56), m_component->GetId()), RefreshEntireTree);
        PropertyEditorEntityChangeNotificationBus::Event(m_entity->GetId(), &PropertyEditorEntityChangeNotifications::OnEntityComponentPropertyChanged,
                                                         m_other->GetId());
        EXPECT_EQ(m_adapter->GetQueuedRefreshLevel(), RefreshNone);

        // With both ids matching, the request is queued at exactly the level it carries.
        ToolsApplicationEventBus::Broadcast(&ToolsApplicationEvents::InvalidatePropertyDisplayForComponent,
                                            VQ::EntityComponentIdPair(m_entity->GetId(), m_component->GetId()), RefreshAttributesAndValues);
        EXPECT_EQ(m_adapter->GetQueuedRefreshLevel(), RefreshAttributesAndValues);
        RunEventLoop();
        EXPECT_EQ(m_adapter->m_generated, 1);
    }

    TEST_F(ComponentAdapterTest, AnInactiveEntitySkipsTheRefreshAndKeepsItQueued)
    {
        using namespace VqToolsFramework;
        EXPECT_TRUE(m_adapter->IsComponentValid());
        // The entity still exists and can come back, so the request is held at its level rather
        // than dropped, and no document is generated meanwhile.
        m_entity->Deactivate();
        EXPECT_FALSE(m_adapter->IsComponentValid());
        m_adapter->RequestRefresh(RefreshValues);
        RunEventLoop();
        EXPECT_EQ(m_adapter->m_generated, 0);
        EXPECT_EQ(m_adapter->GetQueuedRefreshLevel(), RefreshValues);
        // The skipped refresh left no timer behind: the next request, of any level, queues one again.
        m_entity->Activate();
        // Both requests ask for the level that is already queued. If the adapter queued a timer
        // only on a rise in level, nothing would run here; if it queued one for each request, the
        // count would be 2.
        m_adapter->RequestRefresh(RefreshValues);
        m_adapter->RequestRefresh(RefreshValues);
        RunEventLoop();
        EXPECT_EQ(m_adapter->m_generated, 1) << "one refresh once the entity is active again";
        EXPECT_EQ(m_adapter->GetQueuedRefreshLevel(), RefreshNone);
        m_adapter->RequestRefresh(RefreshValues);
        RunEventLoop();
        EXPECT_EQ(m_adapter->m_generated, 2) << "and later requests refresh as before";
    }

    TEST_F(ComponentAdapterTest, AfterTheEntityIsDestroyedNothingIsResetOrRecorded)
    {
        using namespace VqToolsFramework;
        // The view keeps showing the document it had until it hears of the change.
        const std::optional<VQ::Dom::Value> shown = FindPropertyEditor(m_adapter->GetContents());
        // No entity of this test has the id 77, so the adapter must compare the id before it lets
        // go.
        VQ::EntitySystemBus::Broadcast(&VQ::EntitySystemEvents::OnEntityDestruction, VQ::EntityId(77));
        EXPECT_TRUE(m_adapter->IsComponentValid()) << "another entity's destruction is ignored";
        // Only the notification is sent; the entity object stays alive. The adapter therefore has
        // to react to the event itself and not to a failing lookup.
        VQ::EntitySystemBus::Broadcast(&VQ::EntitySystemEvents::OnEntityDestruction, m_entity->GetId());
        EXPECT_FALSE(m_adapter->IsComponentValid());
        ToolsApplicationEventBus::Broadcast(&ToolsApplicationEvents::InvalidatePropertyDisplay, RefreshEntireTree);
        EXPECT_EQ(m_adapter->GetQueuedRefreshLevel(), RefreshNone) << "no longer listening";
        // A direct call does not depend on the bus connection, so this covers the refresh path of
        // an adapter that has already lost its component.
        m_adapter->RequestRefresh(RefreshEntireTree);
        RunEventLoop();
        EXPECT_EQ(m_adapter->m_generated, 0);
        Change(DPE::Nodes::ValueChangeType::InProgressEdit, 3, shown);
        EXPECT_TRUE(m_host.m_log.empty());
    }

    // A view may still deliver an edit made in the document it shows after the entity, and the component with it,
    // was destroyed (a field that loses its focus as the inspector goes): the adapter has let go of the component,
    // so nothing is written into it and no change is reported.
    TEST_F(ComponentAdapterTest, AnEditArrivingAfterTheEntityIsDestroyedWritesNothing)
    {
        int reported = 0;
        DPE::ReflectionAdapter::PropertyChangeEvent::Handler onChange([&](const DPE::ReflectionAdapter::PropertyChangeInfo&) { ++reported; });
        m_adapter->ConnectPropertyChangeHandler(onChange);
        const std::optional<VQ::Dom::Value> editor = FindPropertyEditor(m_adapter->GetContents());
        ASSERT_TRUE(editor.has_value());

        // Here the entity really goes, and its components with it. m_component dangles from now
        // on, so the test judges by the reported changes and the document and does not read the
        // field.
        m_entity.reset();
        // Both kinds of change are sent, since a view may deliver either the middle or the end of
        // an edit.
        for (const auto changeType : { DPE::Nodes::ValueChangeType::InProgressEdit, DPE::Nodes::ValueChangeType::FinishedEdit })
        {
            Change(changeType, 3, editor);
        }
        EXPECT_EQ(reported, 0);
        EXPECT_FALSE(FindPropertyEditor(m_adapter->GetContents()).has_value()) << "the document shows nothing of the gone component";
    }

    TEST_F(ComponentAdapterTest, DestroyingTheAdapterWithARefreshQueuedLeavesNothingToRun)
    {
        m_adapter->RequestRefresh(VqToolsFramework::RefreshEntireTree);
        m_adapter.reset();
        // Bound to the same component as the destroyed adapter, it shows that the event loop did
        // run and that its own refresh is unaffected by the one that was dropped.
        CountingAdapter survivor(m_component);
        survivor.GetContents();
        survivor.m_generated = 0;
        survivor.RequestRefresh(VqToolsFramework::RefreshValues);
        RunEventLoop();
        EXPECT_EQ(survivor.m_generated, 1) << "only the living adapter's refresh ran";
    }

    TEST_F(ComponentAdapterTest, ADragIsOneUndoBatchMarkingTheEntityDirtyBeforeEachWrite)
    {
        using Change_ = DPE::Nodes::ValueChangeType;
        Change(Change_::FinishedEdit, 1);
        EXPECT_TRUE(m_host.m_log.empty()) << "a finished change without an edit in progress does nothing";
        EXPECT_EQ(m_component->m_value, 1);

        // Value 2 opens the batch, 3 and 4 resume it, and each marks entity 55 dirty. The final 5
        // is written and closes the batch without another dirty mark, which gives seven log lines.
        for (int value = 2; value <= 4; ++value)
        {
            Change(Change_::InProgressEdit, value);
        }
        Change(Change_::FinishedEdit, 5);
        EXPECT_EQ(m_host.m_log, (std::vector<std::string>{"begin Modify Entity Property", "dirty 55", "resume Modify Entity Property", "dirty 55",
                                                          "resume Modify Entity Property", "dirty 55", "end"}));
        EXPECT_EQ(m_component->m_value, 5);

        m_host.m_log.clear();
        Change(Change_::InProgressEdit, 6);
        EXPECT_EQ(m_host.m_log.front(), "begin Modify Entity Property") << "the next edit opens a new batch";
    }

    // The inspector may drop or rebind its adapter in the middle of a drag: the batch it opened must not stay open
    // and swallow every later edit of the editor.
    TEST_F(ComponentAdapterTest, AnEditCutShortByTheAdapterGoingAwayClosesItsBatch)
    {
        enum class Ending
        {
            Destroyed,
            Rebound,
            ReboundToNothing,
            EntityDestroyed, // last: the components go with it
        };
        for (const Ending ending : { Ending::Destroyed, Ending::Rebound, Ending::ReboundToNothing, Ending::EntityDestroyed })
        {
            // Each pass needs a fresh adapter, as the one before was destroyed or bound elsewhere.
            // The log is cleared after the assignment, so whatever the replaced adapter recorded
            // on its way out does not count.
            m_adapter = std::make_unique<CountingAdapter>(m_component);
            m_host.m_log.clear();
            // Taken while the component is still there, because the last pass needs a node whose
            // component has gone.
            const std::optional<VQ::Dom::Value> shown = FindPropertyEditor(m_adapter->GetContents());
            Change(DPE::Nodes::ValueChangeType::InProgressEdit, 7);
            switch (ending)
            {
            case Ending::Destroyed:
                m_adapter.reset();
                break;
            case Ending::Rebound:
                m_adapter->SetComponent(m_other);
                break;
            case Ending::ReboundToNothing:
                m_adapter->SetComponent(nullptr);
                break;
            case Ending::EntityDestroyed:
                m_entity.reset();
                // Both components went with the entity, so the raw pointers are cleared.
                m_component = m_other = nullptr;
                break;
            }
            // Whichever way the edit is cut short, the log is the same: one batch opened, one
            // dirty mark, one end. The number printed on failure tells which ending it was.
            EXPECT_EQ(m_host.m_log, (std::vector<std::string>{ "begin Modify Entity Property", "dirty 55", "end" })) << int(ending);
            if (m_adapter && ending == Ending::Rebound)
            {
                // A finished change for the new component has no batch of the old one to close.
                m_host.m_log.clear();
                Change(DPE::Nodes::ValueChangeType::FinishedEdit, 8);
                EXPECT_TRUE(m_host.m_log.empty());
            }
            if (ending == Ending::EntityDestroyed)
            {
                // The view still showing the gone component's field ends its drag later: there is nothing left to close.
                m_host.m_log.clear();
                Change(DPE::Nodes::ValueChangeType::FinishedEdit, 8, shown);
                // Destroying the adapter after the late change must not close the batch a second
                // time either, so the log is checked only after both.
                m_adapter.reset();
                EXPECT_TRUE(m_host.m_log.empty());
            }
        }
    }
} // namespace
