/*
 * Exercises the property manager component, a registry that finds a property handler for a name
 * and a value type, together with the handler base classes it serves. Most traffic goes over
 * buses: tests broadcast registrations, lookups and edit requests, then read the outcome from
 * recorders of undo batches, edit notices and traces. The fixture puts the document property
 * editor's system in place before it activates the manager and takes the two down in reverse
 * order. Handlers a test owns are unregistered while they are alive; those marked AutoDelete and
 * left registered are deleted by the manager when it deactivates. Tests that deactivate the
 * fixture's manager activate it again before they end.
 */
#include <VqToolsFramework/API/ToolsApplicationAPI.h>
#include <VqToolsFramework/UI/DocumentPropertyEditor/PropertyEditorToolsSystemInterface.h>
#include <VqToolsFramework/UI/PropertyEditor/BuiltInPropertyHandlers.h>
#include <VqToolsFramework/UI/PropertyEditor/PropertyEditorAPI.h>
#include <VqToolsFramework/UI/PropertyEditor/PropertyEditorAPI_Internals.h>
#include <VqToolsFramework/UI/PropertyEditor/GenericComboBoxCtrl.h>
#include <VqToolsFramework/UI/PropertyEditor/PropertyManagerComponent.h>
#include <VqToolsFramework/UI/PropertyEditor/RpePropertyHandlerWrapper.h>

#include <Common/PoisonFreedMemory.h>
#include <Common/RecordingTrace.h>
#include <Common/ReflectionApplicationStub.h>
#include <Editor/EditorTestHost.h>
#include <Tests/Support/HeapBytes.h>
#include <Tests/Support/LifecycleMatrix.h>

#include <VqFramework/DocumentPropertyEditor/DocumentSchema.h>
#include <VqFramework/DocumentPropertyEditor/PropertyEditorSystem.h>

#include <VqCore/DOM/DomUtils.h>
#include <VqCore/Interface/Interface.h>
#include <VqCore/Serialization/EditContext.h>

#include <QLabel>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace PropertyManagerTests
{
    using namespace VqToolsFramework;

    // Reflected as the parent of Derived, so that a handler for this type can be found when the
    // derived type is asked for.
    struct Base
    {
        VQ_RTTI(Base, "{9C2D4E61-0A1B-4C3D-8E5F-7A6B5C4D3E01}")
        virtual ~Base() = default;
        int m_value = 0;
    };

    struct Derived : Base
    {
        VQ_RTTI(Derived, "{9C2D4E61-0A1B-4C3D-8E5F-7A6B5C4D3E02}", Base)
    };

    //! Types no built-in handler edits, so that only the test's handlers answer for them.
    struct Quantity
    {
        VQ_TYPE_INFO(Quantity, "{9C2D4E61-0A1B-4C3D-8E5F-7A6B5C4D3E05}")
    };
    struct Unhandled
    {
        VQ_TYPE_INFO(Unhandled, "{9C2D4E61-0A1B-4C3D-8E5F-7A6B5C4D3E06}")
    };
    VQ::Uuid QuantityId()
    {
        return VQ::VqTypeInfo<Quantity>::Uuid();
    }

    // Handler name shared by most tests; some add a small offset so that their handler has a name
    // to itself.
    constexpr VQ::u32 Widgetish = 0x1234abcd;
    // No test handler uses this name, so resolving it leaves the named search empty-handed and
    // brings the default handlers into play.
    constexpr VQ::u32 Nobody = 0x0badf00d;

    //! A handler whose identity the test chooses; it reads ints into a label and records what it was given.
    class TestHandler : public PropertyHandler<int, QLabel>
    {
    public:
        // The handled type may differ from the int the base template works on. Lookup tests pass
        // another type's id so that the built-in int handlers cannot answer in this one's place.
        TestHandler(VQ::u32 name, int priority, bool isDefault = false, bool autoDelete = false, VQ::Uuid type = VQ::VqTypeInfo<int>::Uuid())
            : m_name(name)
            , m_priority(priority)
            , m_default(isDefault)
            , m_autoDelete(autoDelete)
            , m_type(type)
        {
        }

        VQ::u32 GetHandlerName() const override { return m_name; }
        int Priority() override { return m_priority; }
        bool IsDefaultHandler() const override { return m_default; }
        bool AutoDelete() const override { return m_autoDelete; }
        VQ::Uuid GetHandledType() const override { return m_type; }
        // An exact match, so a handler for Base says no to Derived; the manager itself has to try
        // the base class for such a lookup to succeed.
        bool HandlesType(const VQ::Uuid& typeId) const override { return typeId == m_type; }
        QWidget* CreateGUI(QWidget* parent) override { return new QLabel(parent); }
        void ConsumeAttribute(QLabel*, VQ::u32 id, PropertyAttributeReader* reader, const char*) override
        {
            int value = 0;
            // An attribute that cannot be read as an int is still listed, with -1 as its value.
            // One that really holds -1 looks the same.
            m_consumed.emplace_back(id, reader->Read(value) ? value : -1);
        }
        // toInt gives 0 for text that is not a number, so such a label writes 0.
        void WriteGUIValuesIntoProperty(std::size_t, QLabel* label, int& instance, InstanceDataNode*) override { instance = label->text().toInt(); }
        // Each call overwrites the label, so after a full pass it shows the last instance read.
        // The returned flag tells the calling loop whether to go on to the next instance.
        bool ReadValuesIntoGUI(std::size_t index, QLabel* label, const int& instance, InstanceDataNode*) override
        {
            m_reads.push_back(index);
            label->setText(QString::number(instance));
            return m_keepReading;
        }

        VQ::u32 m_name;
        int m_priority;
        bool m_default;
        bool m_autoDelete;
        VQ::Uuid m_type;
        bool m_keepReading = true;
        std::vector<std::size_t> m_reads;
        std::vector<std::pair<VQ::u32, int>> m_consumed;
    };

    // Plays the editor host on the tools application bus and logs undo calls in order. It answers
    // only while connected, so disconnecting it gives a test the situation without a host.
    class UndoRecorder : public ToolsApplicationRequestBus::Handler
    {
    public:
        UndoRecorder() { BusConnect(); }
        ~UndoRecorder() override { BusDisconnect(); }
        void AddDirtyEntity(VQ::EntityId) override {}
        bool IsDuringUndoRedo() override { return false; }
        UndoSystem::URSequencePoint* BeginUndoBatch(const char* name) override
        {
            m_log.push_back(std::string("begin ") + name);
            return Batch();
        }
        // Logs "resume-wrong" when the batch passed in is not the one BeginUndoBatch handed out,
        // so a mix-up shows in the compared log.
        UndoSystem::URSequencePoint* ResumeUndoBatch(UndoSystem::URSequencePoint* batch, const char* name) override
        {
            m_log.push_back(std::string(batch == Batch() ? "resume " : "resume-wrong ") + name);
            return batch;
        }
        bool EndUndoBatch() override
        {
            m_log.push_back("end");
            return true;
        }
        EntityIdList GetSelectedEntities() override { return {}; }
        EntityIdList GetHighlightedEntities() override { return {}; }

        // The address of m_token serves as a distinct, non-null batch handle. No sequence point
        // lives there, so the pointer may be compared and passed on but must not be dereferenced.
        UndoSystem::URSequencePoint* Batch() { return reinterpret_cast<UndoSystem::URSequencePoint*>(&m_token); }
        int m_token = 0;
        std::vector<std::string> m_log;
    };

    // Listens at the address of one widget. Value changes are logged as the number of their type
    // and notify requests as -1, which keeps both kinds in one ordered list.
    class EditRecorder : public IndividualPropertyHandlerEditNotificationBus::Handler
    {
    public:
        explicit EditRecorder(QWidget* widget) { BusConnect(widget); }
        ~EditRecorder() override { BusDisconnect(); }
        void OnValueChanged(VQ::DocumentPropertyEditor::Nodes::ValueChangeType type) override { m_log.push_back(static_cast<int>(type)); }
        void RequestPropertyNotify() override { m_log.push_back(-1); }
        std::vector<int> m_log;
    };

    class PropertyManagerTest : public VqTest::EditorTest
    {
    protected:
        // The document system is registered ahead of Activate, so the manager finds it on the
        // interface from its first moment.
        PropertyManagerTest()
        {
            m_app.Serialize().Class<Base>()->Field("value", &Base::m_value);
            m_app.Serialize().Class<Derived, Base>();
            (void)VQ::Interface<VQ::DocumentPropertyEditor::PropertyEditorSystemInterface>::Register(&m_system);
            m_manager.Activate();
        }
        // Deactivation comes first, so the document system is still registered while the manager
        // lets go of its handlers.
        ~PropertyManagerTest() override
        {
            m_manager.Deactivate();
            (void)VQ::Interface<VQ::DocumentPropertyEditor::PropertyEditorSystemInterface>::Unregister(&m_system);
        }

        // The result starts as null and stays so when nobody answers, so null means either that no
        // handler fits or that no manager is active.
        static PropertyHandlerBase* Resolve(VQ::u32 name, const VQ::Uuid& type)
        {
            PropertyHandlerBase* found = nullptr;
            PropertyTypeRegistrationMessageBus::BroadcastResult(found, &PropertyTypeRegistrationMessages::ResolvePropertyHandler, name, type);
            return found;
        }
        // The registry gets the handler's address, so the handler must stay where it is until it
        // is unregistered or, with AutoDelete, until the manager deletes it.
        static void Register(PropertyHandlerBase& handler)
        {
            PropertyTypeRegistrationMessageBus::Broadcast(&PropertyTypeRegistrationMessages::RegisterPropertyType, &handler);
        }
        static void Unregister(PropertyHandlerBase& handler)
        {
            PropertyTypeRegistrationMessageBus::Broadcast(&PropertyTypeRegistrationMessages::UnregisterPropertyType, &handler);
        }

        VqTest::RecordingTrace m_trace;
        VqTest::ReflectionApplicationStub m_app;
        // Declared before the manager and therefore destroyed after it.
        VQ::DocumentPropertyEditor::PropertyEditorSystem m_system;
        Components::PropertyManagerComponent m_manager;
    };

    // Priorities { 0, 1 } pick index 1 and { 0, 0, 0 } pick index 0, so a later handler wins only
    // with a strictly higher priority. A lone -1 gives null and { -1, 0 } gives index 1: a handler
    // of priority -1 is passed over even when nothing else is there.
    TEST_F(PropertyManagerTest, TheNamedSearchTakesTheHighestPriorityAndAmongEqualsTheFirstRegistered)
    {
        struct Case
        {
            std::vector<int> m_priorities;
            int m_expected; //!< index of the handler expected, -1 for none
        };
        const std::vector<Case> cases = {
            { { 0, 1 }, 1 },
            { { 1, 0 }, 0 },
            { { 0, 0 }, 0 },
            { { 0, 0, 0 }, 0 },
            { { -1 }, -1 },
            { { -1, 0 }, 1 },
        };
        for (const Case& c : cases)
        {
            std::vector<std::unique_ptr<TestHandler>> handlers;
            for (int priority : c.m_priorities)
            {
                // The handlers are not defaults, so a failed named search ends in null and does
                // not fall back to one of them.
                handlers.push_back(std::make_unique<TestHandler>(Widgetish, priority, false, false, QuantityId()));
                Register(*handlers.back());
            }
            PropertyHandlerBase* expected = c.m_expected < 0 ? nullptr : handlers[c.m_expected].get();
            EXPECT_EQ(Resolve(Widgetish, QuantityId()), expected) << "case of " << c.m_priorities.size() << " handlers";
            // Unregistered before the vector frees them; otherwise the next case would find
            // dangling handlers under the same name.
            for (auto& handler : handlers)
            {
                Unregister(*handler);
            }
        }
        EXPECT_TRUE(m_trace.Errors().empty());
    }

    // The unknown name forces the default search. Quantity is matched directly, Derived through
    // its base, and Unhandled has neither a default handler nor a base to try, so it gives null.
    TEST_F(PropertyManagerTest, DefaultsServeUnknownNamesAndBaseClassesServeDerivedTypes)
    {
        TestHandler byDefault(Widgetish, 0, true, false, QuantityId());
        // A name of its own leaves byDefault as the one test handler under Widgetish when the null
        // type is looked up below.
        TestHandler ofBase(Widgetish + 1, 0, true, false, VQ::VqTypeInfo<Base>::Uuid());
        Register(byDefault);
        Register(ofBase);

        EXPECT_EQ(Resolve(Nobody, QuantityId()), &byDefault);
        EXPECT_EQ(Resolve(Nobody, VQ::VqTypeInfo<Derived>::Uuid()), &ofBase);
        EXPECT_EQ(Resolve(Nobody, VQ::VqTypeInfo<Unhandled>::Uuid()), nullptr);
        EXPECT_EQ(Resolve(Widgetish, VQ::Uuid()), &byDefault) << "a null type is accepted by every named handler";

        Unregister(byDefault);
        Unregister(ofBase);
        // The default search has to forget the handler too, or it would return a pointer to an
        // object about to go out of scope.
        EXPECT_EQ(Resolve(Nobody, QuantityId()), nullptr);
    }

    // Two misuses are told apart: an unknown handler gives an error that names it in hexadecimal,
    // while an AutoDelete handler gives an assert and is removed all the same.
    TEST_F(PropertyManagerTest, UnregisteringReportsHandlersItShouldNotSee)
    {
        TestHandler stranger(Widgetish, 0);
        Unregister(stranger);
        ASSERT_EQ(m_trace.Errors().size(), 1u);
        EXPECT_EQ(m_trace.Errors()[0], "PropertyManager: Attempt to unregister handler 0x1234abcd which is not currently registered");

        // AutoDelete is set although the object lives on the stack. It has to be out of the
        // registry before the manager deactivates, because the manager would otherwise delete it.
        TestHandler owned(Widgetish, 0, false, true, QuantityId());
        Register(owned);
        Unregister(owned);
        ASSERT_FALSE(m_trace.Asserts().empty());
        // Searching backwards from position 0 is a test for a prefix, so whatever follows this
        // sentence in the message does not matter.
        EXPECT_EQ(m_trace.Asserts().back().rfind("Handlers with AutoDelete set should not call UnregisterPropertyType.", 0), 0u);
        EXPECT_EQ(Resolve(Widgetish, QuantityId()), nullptr);
        // The handler was not deleted: it still answers.
        EXPECT_EQ(owned.GetHandlerName(), Widgetish);
    }

    //! A handler the manager deletes, counting the ones alive.
    struct CountedHandler : TestHandler
    {
        // AutoDelete is on, so instances are made with new and belong to the manager once
        // registered.
        CountedHandler()
            : TestHandler(Widgetish, 0, false, true, QuantityId())
        {
            ++s_alive;
        }
        ~CountedHandler() override { --s_alive; }
        // Static, so the count carries over from one test to the next in the same process; two
        // tests therefore subtract a value taken at their start.
        static inline int s_alive = 0;
    };

    // Two handlers are made and three registrations sent. Deactivation must bring the count from 2
    // to 0; a delete for each registration would free the second handler twice.
    TEST_F(PropertyManagerTest, AutoDeletedHandlersGoWithTheManager)
    {
        const int aliveBefore = CountedHandler::s_alive;
        Register(*new CountedHandler());
        auto* twice = new CountedHandler();
        Register(*twice);
        Register(*twice);
        EXPECT_EQ(CountedHandler::s_alive - aliveBefore, 2);
        m_manager.Deactivate();
        EXPECT_EQ(CountedHandler::s_alive - aliveBefore, 0) << "a handler registered twice is deleted once";
        m_manager.Activate();
        // Nothing of the earlier registrations may survive the restart, since the handlers behind
        // them are gone.
        EXPECT_EQ(Resolve(Widgetish, QuantityId()), nullptr);
    }

    // The second round repeats the cycle to show that the first one left nothing behind that a
    // later activation would complain about.
    TEST_F(PropertyManagerTest, ActivatingTheManagerAgainReportsNoMisuse)
    {
        for (int round = 0; round < 2; ++round)
        {
            m_trace.Clear();
            m_manager.Deactivate();
            // The streamed front() is evaluated only if the expectation fails, which is exactly
            // when the list has an entry. The same holds for the other messages of this form.
            EXPECT_TRUE(m_trace.Asserts().empty()) << round << ": " << m_trace.Asserts().front();
            m_manager.Activate();
            EXPECT_TRUE(m_trace.Asserts().empty()) << round << ": " << m_trace.Asserts().front();
            EXPECT_TRUE(m_trace.Warnings().empty()) << round << ": " << m_trace.Warnings().front();
        }
    }

    // With no manager listening, RegisterAll has to free what it made. The limit covers all 50
    // rounds together: 20 bytes kept in each round make 1000 and pass, 21 make 1050 and fail.
    TEST_F(PropertyManagerTest, BuiltInHandlersThatNoManagerTakesAreFreed)
    {
        // Skips before the manager is touched, so the fixture is torn down from its usual state.
        if (VqTest::HeapIsReplaced)
        {
            GTEST_SKIP() << VqTest::HeapIsReplacedReason;
        }
        m_manager.Deactivate();
        // A manager still on the bus would take the handlers, and the measurement would show its
        // growth and not a leak.
        ASSERT_FALSE(PropertyTypeRegistrationMessageBus::HasHandlers());
        BuiltInPropertyHandlers::RegisterAll(); // what is made once, on first use, is made now
        const std::int64_t before = VqTest::HeapBytesInUse();
        constexpr int Rounds = 50;
        for (int round = 0; round < Rounds; ++round)
        {
            BuiltInPropertyHandlers::RegisterAll();
        }
        EXPECT_LT(VqTest::HeapBytesInUse() - before, 1024) << "bytes kept after " << Rounds << " registrations nobody heard";
        m_manager.Activate();
    }

    //! An auto-deleted handler that unregisters itself as it goes, which the registry reports as a misuse.
    struct SelfUnregisteringHandler : CountedHandler
    {
        // This body runs while the base parts are still intact, so the registry can call the
        // handler's virtual methods, and AutoDelete still answers true. The count drops
        // afterwards, in the base destructor.
        ~SelfUnregisteringHandler() override
        {
            PropertyTypeRegistrationMessageBus::Broadcast(&PropertyTypeRegistrationMessages::UnregisterPropertyType, this);
        }
    };

    // The manager deletes its handlers while still answering: one that unregisters from its destructor changes the
    // list being walked, which must not delete another twice or skip it.
    TEST_F(PropertyManagerTest, AutoDeletedHandlersThatUnregisterAsTheyGoAreDeletedOnceEach)
    {
        const int aliveBefore = CountedHandler::s_alive;
        for (int i = 0; i < 3; ++i)
        {
            Register(*new SelfUnregisteringHandler());
        }
        EXPECT_EQ(CountedHandler::s_alive - aliveBefore, 3);
        {
            // Limited to the deactivation, where a handler already deleted might be read again;
            // with freed memory overwritten, such a read does not find the old contents by luck.
            const VqTest::ScopedFreedMemoryPoison poison;
            m_manager.Deactivate();
        }
        EXPECT_EQ(CountedHandler::s_alive - aliveBefore, 0);
        // A copy, so that the begin and end iterators below belong to the same list whatever
        // Asserts returns.
        const std::vector<std::string> asserts = m_trace.Asserts();
        EXPECT_EQ(std::count_if(asserts.begin(), asserts.end(),
                      [](const std::string& text) { return text.rfind("Handlers with AutoDelete set should not call UnregisterPropertyType", 0) == 0; }),
            3)
            << "each misuse is reported";
        m_manager.Activate();
        EXPECT_EQ(Resolve(Widgetish, QuantityId()), nullptr);
    }

    // Registrations are not counted: two of them are undone by one unregistration. Both kinds of
    // handler are tried because a default one can also be reached under an unknown name, which the
    // lookup through Nobody covers.
    TEST_F(PropertyManagerTest, AHandlerRegisteredTwiceIsGoneAfterOneUnregistration)
    {
        for (const bool isDefault : { false, true })
        {
            auto handler = std::make_unique<TestHandler>(Widgetish, 0, isDefault, false, QuantityId());
            Register(*handler);
            Register(*handler);
            EXPECT_EQ(Resolve(Widgetish, QuantityId()), handler.get());
            Unregister(*handler);
            // Its owner deletes it now: the registry must not hand it out afterwards.
            EXPECT_EQ(Resolve(Widgetish, QuantityId()), nullptr) << isDefault;
            EXPECT_EQ(Resolve(Nobody, QuantityId()), nullptr) << isDefault;
            handler.reset();
        }
        EXPECT_TRUE(m_trace.Errors().empty());
    }

    // The first write opens a batch, the next two resume it and the end of editing closes it, so
    // three writes cost one undo step. The widget's listener sees type 0 for each write, 1 for the
    // end and -1 for the notify request.
    TEST_F(PropertyManagerTest, AnEditKeepsOneUndoBatchFromItsFirstWriteToItsEnd)
    {
        UndoRecorder undo;
        QLabel widget;
        EditRecorder edits(&widget);
        for (int i = 0; i < 3; ++i)
        {
            PropertyEditorGUIMessagesBus::Broadcast(&PropertyEditorGUIMessages::RequestWrite, &widget);
        }
        PropertyEditorGUIMessagesBus::Broadcast(&PropertyEditorGUIMessages::OnEditingFinished, &widget);
        PropertyEditorGUIMessagesBus::Broadcast(&PropertyEditorGUIMessages::RequestPropertyNotify, &widget);
        EXPECT_EQ(undo.m_log, (std::vector<std::string>{ "begin Modify Property", "resume Modify Property", "resume Modify Property", "end" }));
        EXPECT_EQ(edits.m_log, (std::vector<int>{ 0, 0, 0, 1, -1 }));

        // Without a host the edit goes on without undo.
        undo.BusDisconnect();
        PropertyEditorGUIMessagesBus::Broadcast(&PropertyEditorGUIMessages::RequestWrite, &widget);
        PropertyEditorGUIMessagesBus::Broadcast(&PropertyEditorGUIMessages::OnEditingFinished, &widget);
        // The undo log stays at its 4 entries, while the widget still hears of one write and one
        // end of editing, which takes its log from 5 to 7.
        EXPECT_EQ(undo.m_log.size(), 4u);
        EXPECT_EQ(edits.m_log.size(), 7u);
    }

    // An inactive manager can no longer act on the end of editing, so deactivation has to close
    // the batch itself. It must also forget the batch: the next write has to log "begin", where a
    // kept pointer would lead to "resume".
    TEST_F(PropertyManagerTest, DeactivatingDuringAnEditEndsItsUndoBatch)
    {
        UndoRecorder undo;
        QLabel widget;
        PropertyEditorGUIMessagesBus::Broadcast(&PropertyEditorGUIMessages::RequestWrite, &widget);
        m_manager.Deactivate();
        EXPECT_EQ(undo.m_log, (std::vector<std::string>{ "begin Modify Property", "end" })) << "the host's batch would stay open for good";
        m_manager.Activate();
        PropertyEditorGUIMessagesBus::Broadcast(&PropertyEditorGUIMessages::RequestWrite, &widget);
        PropertyEditorGUIMessagesBus::Broadcast(&PropertyEditorGUIMessages::OnEditingFinished, &widget);
        EXPECT_EQ(undo.m_log, (std::vector<std::string>{ "begin Modify Property", "end", "begin Modify Property", "end" }))
            << "the next edit opens a batch of its own";
    }

    // Registering with the manager already makes the document record, so the explicit call that
    // follows is a repeat and is expected to be reported.
    TEST_F(PropertyManagerTest, RegisteredHandlersAlsoServeTheDocumentPropertyEditor)
    {
        TestHandler handler(Widgetish, 0, true);
        Register(handler);
        ASSERT_NE(VQ::Interface<PropertyEditorToolsSystemInterface>::Get(), nullptr);
        // Cleared so that the text looked for next can come only from the call being tested.
        m_trace.Clear();
        handler.RegisterDpeHandler();
        EXPECT_TRUE(m_trace.Saw("RegisterDpeHandler called multiple times for the same handler"));
        handler.UnregisterDpeHandler();
        // The document record is gone by now, so this removes the handler from the manager's
        // registry alone.
        Unregister(handler);
        m_trace.Clear();
        handler.UnregisterDpeHandler();
        EXPECT_TRUE(m_trace.Saw("UnregisterDpeHandler called for a handler that's not registered"));
    }

    // The handler goes straight to the document editor here and is not registered with the
    // manager. However often that happens, a single unregistration has to remove every record.
    TEST_F(PropertyManagerTest, ARepeatedDocumentRegistrationLeavesNothingBehindOnceUnregistered)
    {
        // The document property editor keeps a reference to the handler in every record it holds: a record
        // left behind by a second registration would outlive the handler.
        auto* tools = VQ::Interface<PropertyEditorToolsSystemInterface>::Get();
        ASSERT_NE(tools, nullptr);
        for (int registrations : { 1, 2, 3 })
        {
            // Asked by its own name, so that no handler of the editor answers in the test handler's place.
            const VQ::Dom::Value value(5);
            // The type id is taken from the DOM value, so it agrees with whatever type the DOM
            // uses to store the number 5. The name changes with each round, so a record left by
            // one round cannot answer in the next.
            TestHandler handler(Widgetish + registrations, 0, false, false, VQ::Dom::Utils::GetValueTypeId(value));
            // Built by hand to look like a property editor row: the handler's name as its type,
            // and the value to be edited.
            VQ::Dom::Value node = VQ::Dom::Value::CreateNode(VQ::DocumentPropertyEditor::Nodes::PropertyEditor::Name);
            node[VQ::Name("Type")] = VQ::Dom::Value(RpePropertyHandlerWrapper::GetHandlerName(handler), true);
            node[VQ::Name("Value")] = value;
            // Shows that the lookup starts out empty, so a null after unregistering means the
            // record was removed and a non-null one before it was made by this handler.
            ASSERT_EQ(tools->GetPropertyHandlerForNode(node), nullptr);
            for (int i = 0; i < registrations; ++i)
            {
                handler.RegisterDpeHandler();
            }
            EXPECT_NE(tools->GetPropertyHandlerForNode(node), nullptr) << registrations;
            handler.UnregisterDpeHandler();
            EXPECT_EQ(tools->GetPropertyHandlerForNode(node), nullptr) << registrations << " registrations";
        }
    }

    TEST_F(PropertyManagerTest, AHandlerDestroyedWhileRegisteredLeavesNoDocumentRecord)
    {
        // The record asks the handler itself whether it handles a type, and reads its name from the handler:
        // left behind by a handler that is gone, the next lookup would read freed memory.
        VqTest::ScopedFreedMemoryPoison poison;
        auto* tools = VQ::Interface<PropertyEditorToolsSystemInterface>::Get();
        ASSERT_NE(tools, nullptr);
        const VQ::Dom::Value value(5);
        // Held by pointer so that it can be destroyed in the middle of the test while the node and
        // the tools system live on.
        auto handler = std::make_unique<TestHandler>(Widgetish + 11, 0, false, false, VQ::Dom::Utils::GetValueTypeId(value));
        VQ::Dom::Value node = VQ::Dom::Value::CreateNode(VQ::DocumentPropertyEditor::Nodes::PropertyEditor::Name);
        node[VQ::Name("Type")] = VQ::Dom::Value(RpePropertyHandlerWrapper::GetHandlerName(*handler), true);
        node[VQ::Name("Value")] = value;
        handler->RegisterDpeHandler();
        ASSERT_NE(tools->GetPropertyHandlerForNode(node), nullptr);
        // No unregistration comes first: the handler's destruction alone has to withdraw the
        // record.
        handler.reset();
        EXPECT_EQ(tools->GetPropertyHandlerForNode(node), nullptr) << "the record of a destroyed handler still answers";
    }

    // Activate is called with no Deactivate in between. The handler must still be found both ways,
    // through the registry and through the document editor, after each extra activation.
    TEST_F(PropertyManagerTest, ActivatingAnActiveManagerAgainKeepsEveryHandlerAndItsDocumentRecord)
    {
        VqTest::ScopedFreedMemoryPoison poison; // a record of a destroyed tools system reads as garbage
        const VQ::Dom::Value value(5);
        TestHandler handler(Widgetish + 7, 0, false, false, VQ::Dom::Utils::GetValueTypeId(value));
        VQ::Dom::Value node = VQ::Dom::Value::CreateNode(VQ::DocumentPropertyEditor::Nodes::PropertyEditor::Name);
        node[VQ::Name("Type")] = VQ::Dom::Value(RpePropertyHandlerWrapper::GetHandlerName(handler), true);
        node[VQ::Name("Value")] = value;
        Register(handler);
        for (int again = 1; again <= 2; ++again)
        {
            m_manager.Activate();
            // Fetched again in each round, because an activation may put a new tools system in
            // place and an older pointer would then dangle.
            auto* tools = VQ::Interface<PropertyEditorToolsSystemInterface>::Get();
            ASSERT_NE(tools, nullptr);
            EXPECT_NE(tools->GetPropertyHandlerForNode(node), nullptr) << "the document record is kept, activation " << again;
            EXPECT_EQ(Resolve(Widgetish + 7, VQ::Dom::Utils::GetValueTypeId(value)), &handler) << again;
        }
        // From here on the trace tells only about the unregistration, which must find a document
        // record to remove and so has nothing to warn about.
        m_trace.Clear();
        Unregister(handler);
        EXPECT_TRUE(m_trace.Warnings().empty()) << m_trace.Warnings().front();
        EXPECT_TRUE(m_trace.Asserts().empty());
        EXPECT_EQ(VQ::Interface<PropertyEditorToolsSystemInterface>::Get()->GetPropertyHandlerForNode(node), nullptr);
        EXPECT_NE(Resolve(Widgetish + 7, VQ::Dom::Utils::GetValueTypeId(value)), &handler) << "a built-in default may answer instead";
    }

    // A handler its owner left registered over a deactivation (or whose unregistration found no manager) is
    // registered again once the manager is back: its document record must be made afresh in the new tools system,
    // with no complaint and nothing handed to the new system from the one that went.
    TEST_F(PropertyManagerTest, AHandlerLeftRegisteredOverADeactivationRegistersCleanlyOnceTheManagerIsBack)
    {
        VqTest::ScopedFreedMemoryPoison poison;
        struct Case
        {
            const char* m_label;
            bool m_unregisteredWhileDeactivated;
        };
        const Case cases[] = { { "left registered", false }, { "unregistered while no manager answered", true } };
        // Raised before each handler is made, so the two cases use different names and neither can
        // find the other's record.
        VQ::u32 name = Widgetish + 20;
        for (const Case& c : cases)
        {
            const VQ::Dom::Value value(5);
            TestHandler handler(++name, 0, false, false, VQ::Dom::Utils::GetValueTypeId(value));
            VQ::Dom::Value node = VQ::Dom::Value::CreateNode(VQ::DocumentPropertyEditor::Nodes::PropertyEditor::Name);
            node[VQ::Name("Type")] = VQ::Dom::Value(RpePropertyHandlerWrapper::GetHandlerName(handler), true);
            node[VQ::Name("Value")] = value;
            Register(handler);
            m_manager.Deactivate();
            if (c.m_unregisteredWhileDeactivated)
            {
                // No manager is connected, so this broadcast has no receiver and does not undo the
                // registration made above.
                Unregister(handler);
            }
            m_manager.Activate();
            // Cleared after the activation, so the checks below judge the second registration and
            // the final unregistration alone.
            m_trace.Clear();
            Register(handler);
            EXPECT_TRUE(m_trace.Asserts().empty()) << c.m_label << ": " << m_trace.Asserts().front();
            EXPECT_TRUE(m_trace.Warnings().empty()) << c.m_label << ": " << m_trace.Warnings().front();
            auto* tools = VQ::Interface<PropertyEditorToolsSystemInterface>::Get();
            ASSERT_NE(tools, nullptr);
            EXPECT_NE(tools->GetPropertyHandlerForNode(node), nullptr) << c.m_label;
            Unregister(handler);
            EXPECT_EQ(tools->GetPropertyHandlerForNode(node), nullptr) << c.m_label << ": no record is left behind";
            EXPECT_TRUE(m_trace.Asserts().empty()) << c.m_label;
        }
    }

    // Limit is attached as an attribute by member function, so reading it needs a Holder. Changing
    // m_limit from its default shows whether the right instance was asked.
    struct Holder
    {
        VQ_TYPE_INFO(Holder, "{9C2D4E61-0A1B-4C3D-8E5F-7A6B5C4D3E03}")
        VQStd::vector<int> m_numbers;
        int m_single = 0;
        int Limit() const { return m_limit; }
        int m_limit = 42;
    };

    class PropertyHandlerTest : public PropertyManagerTest
    {
    protected:
        // Runs after the base fixture's constructor, so the application and the manager are
        // already up. ElementAttribute gives the limit to the elements of the list, while
        // Attribute gives it to the field itself.
        PropertyHandlerTest()
        {
            m_app.Serialize().Class<Holder>()->Field("numbers", &Holder::m_numbers)->Field("single", &Holder::m_single);
            m_app.Serialize().CreateEditContext()->Class<Holder>("Holder", "")
                ->DataElement(0, &Holder::m_numbers, "Numbers", "")
                ->ElementAttribute(VQ::AttributeId(LimitId), &Holder::Limit)
                ->DataElement(0, &Holder::m_single, "Single", "")
                ->Attribute(VQ::AttributeId(LimitId), &Holder::Limit);
        }

        // All holders become roots of one tree, so the returned node stands for the same field in
        // each of them. The match is on the serialized name, "single" and not "Single", and null
        // means no such field. The holders must outlive the node.
        InstanceDataNode* Build(std::vector<Holder*> holders, const char* field)
        {
            for (Holder* holder : holders)
            {
                m_hierarchy.AddRootInstance(holder, VQ::VqTypeInfo<Holder>::Uuid());
            }
            m_hierarchy.Build(&m_app.Serialize(), 0);
            for (InstanceDataNode& child : m_hierarchy.GetChildren())
            {
                if (std::string(child.GetElementMetadata()->m_name) == field)
                {
                    return &child;
                }
            }
            return nullptr;
        }

        static constexpr VQ::u32 LimitId = 0x71a2b3c4;
        InstanceDataHierarchy m_hierarchy;
    };

    // The holders carry 3 and 8. A full pass reads indexes 0 and 1 and leaves "8" in the label; a
    // pass told to stop reads index 0 alone and leaves "3".
    TEST_F(PropertyHandlerTest, TheReadLoopStopsAtTheFirstInstanceThatSaysSo)
    {
        Holder first;
        Holder second;
        first.m_single = 3;
        second.m_single = 8;
        InstanceDataNode* single = Build({ &first, &second }, "single");
        ASSERT_NE(single, nullptr);
        TestHandler handler(Widgetish, 0);
        // Made without a parent, so no other widget will delete it and the pointer is its sole
        // owner.
        std::unique_ptr<QWidget> widget(handler.CreateGUI(nullptr));

        handler.ReadValuesIntoGUI_Internal(widget.get(), single);
        EXPECT_EQ(handler.m_reads, (std::vector<std::size_t>{ 0, 1 }));
        EXPECT_EQ(static_cast<QLabel*>(widget.get())->text(), "8");

        handler.m_reads.clear();
        handler.m_keepReading = false;
        handler.ReadValuesIntoGUI_Internal(widget.get(), single);
        EXPECT_EQ(handler.m_reads, (std::vector<std::size_t>{ 0 }));
        EXPECT_EQ(static_cast<QLabel*>(widget.get())->text(), "3");

        // Writing has no early stop: m_keepReading is still false, yet both holders receive 11.
        static_cast<QLabel*>(widget.get())->setText("11");
        handler.WriteGUIValuesIntoProperty_Internal(widget.get(), single);
        EXPECT_EQ(first.m_single, 11);
        EXPECT_EQ(second.m_single, 11);

        // A bare int outside the tree: the value goes through an address and a type id, with no
        // node to describe it.
        int detached = 0;
        handler.WriteGUIValuesIntoTempProperty_Internal(widget.get(), &detached, VQ::VqTypeInfo<int>::Uuid(), &m_app.Serialize());
        EXPECT_EQ(detached, 11);
        // Null is passed because the real widget belongs to the unique pointer, which deletes it;
        // this call checks that having no widget is accepted.
        handler.DestroyGUI(nullptr);
    }

    // The node handled is an int inside the vector, but the attribute is a member function of
    // Holder. The reader therefore has to be bound to the enclosing object and not to the element.
    // Reading 17 and not the default 42 shows that this instance was asked.
    TEST_F(PropertyHandlerTest, AttributesAreReadAgainstTheObjectThatHoldsTheValue)
    {
        Holder holder;
        holder.m_limit = 17;
        holder.m_numbers = { 1 };
        InstanceDataNode* numbers = Build({ &holder }, "numbers");
        ASSERT_NE(numbers, nullptr);
        // One number in the list gives one child node, which makes front() below valid.
        ASSERT_EQ(numbers->GetChildren().size(), 1u);
        TestHandler handler(Widgetish, 0);
        std::unique_ptr<QWidget> widget(handler.CreateGUI(nullptr));

        handler.ConsumeAttributes_Internal(widget.get(), &numbers->GetChildren().front());
        bool sawLimit = false;
        // Searches by id without fixing the length of the list, so other attributes on the element
        // do not disturb the test.
        for (const auto& [id, value] : handler.m_consumed)
        {
            if (id == LimitId)
            {
                sawLimit = true;
                EXPECT_EQ(value, 17);
            }
        }
        EXPECT_TRUE(sawLimit) << "the element carries the attribute its container gives its elements";

        // A plain QWidget is not a QLabel, so the cast to the handler's widget type fails and must
        // leave a message in the trace.
        QWidget wrongKind;
        m_trace.Clear();
        handler.ConsumeAttributes_Internal(&wrongKind, numbers);
        EXPECT_TRUE(m_trace.Saw("Invalid class cast - this is not the right kind of widget!"));
    }

    // Accepts types as unrelated as float and Holder, so it has no single type to report and
    // answers with a null id.
    TEST_F(PropertyHandlerTest, AGenericHandlerTakesEveryTypeAndNamesNone)
    {
        class Generic : public GenericPropertyHandler<QLabel>
        {
        public:
            VQ::u32 GetHandlerName() const override { return Widgetish; }
            QWidget* CreateGUI(QWidget* parent) override { return new QLabel(parent); }
            void ConsumeAttribute(QLabel*, VQ::u32, PropertyAttributeReader*, const char*) override {}
        } generic;
        EXPECT_TRUE(generic.HandlesType(VQ::VqTypeInfo<float>::Uuid()));
        EXPECT_TRUE(generic.HandlesType(VQ::VqTypeInfo<Holder>::Uuid()));
        EXPECT_TRUE(generic.GetHandledType().IsNull());
    }
    // One attribute name can have several definitions, one for each value type, so the checks look
    // for a type among all those found under the name. The string and bool handlers are registered
    // here; the Crc32 one is already there once the manager is active.
    TEST_F(PropertyManagerTest, EveryComboBoxValueTypeDeclaresItsChoicesToTheDocumentPropertyEditor)
    {
        //! The value types of the registered definitions under one attribute name.
        auto registeredTypes = [this](std::string_view name)
        {
            std::vector<VQ::Uuid> types;
            m_system.EnumerateRegisteredAttributes(VQ::Name(name),
                [&types](const VQ::DocumentPropertyEditor::AttributeDefinitionInterface& definition) { types.push_back(definition.GetTypeId()); });
            return types;
        };
        auto registers = [](const std::vector<VQ::Uuid>& types, const VQ::Uuid& type)
        {
            return std::find(types.begin(), types.end(), type) != types.end();
        };
        GenericComboBoxHandler<VQStd::string> strings;
        GenericComboBoxHandler<bool> switches;
        strings.RegisterWithPropertySystem(&m_system);
        switches.RegisterWithPropertySystem(&m_system);

        using VQ::DocumentPropertyEditor::GenericValuePair;
        // Taken after both registrations, because the returned vectors are snapshots and would
        // miss anything registered later.
        const std::vector<VQ::Uuid> lists = registeredTypes("GenericValueList");
        const std::vector<VQ::Uuid> singles = registeredTypes("GenericValue");
        EXPECT_TRUE(registers(lists, VQ::VqTypeInfo<VQStd::vector<GenericValuePair<VQStd::string>>>::Uuid()));
        EXPECT_TRUE(registers(lists, VQ::VqTypeInfo<VQStd::vector<GenericValuePair<bool>>>::Uuid()));
        EXPECT_TRUE(registers(lists, VQ::VqTypeInfo<VQStd::vector<GenericValuePair<VQ::Crc32>>>::Uuid())) << "the built-in handler's";
        EXPECT_TRUE(registers(singles, VQ::VqTypeInfo<GenericValuePair<VQStd::string>>::Uuid()));
        EXPECT_TRUE(registers(singles, VQ::VqTypeInfo<GenericValuePair<bool>>::Uuid()));
    }

    // The dynamic cast gives null for a missing handler as well as for one of another class, so
    // one expectation covers both failures.
    TEST_F(PropertyManagerTest, IdentifiersEditInTheBuiltInComboBox)
    {
        PropertyHandlerBase* found = Resolve(VQ::Crc32("ComboBox"), VQ::VqTypeInfo<VQ::Crc32>::Uuid());
        EXPECT_NE(dynamic_cast<GenericComboBoxHandler<VQ::Crc32>*>(found), nullptr);
    }

    TEST_F(PropertyManagerTest, ActivatingAndDeactivatingHoldsInEveryOrder)
    {
        // The rows bring managers of their own: the fixture's would answer the same buses.
        m_manager.Deactivate();
        UndoRecorder undo;
        QLabel widget;
        VqTest::LifecycleCalls<Components::PropertyManagerComponent> calls;
        // The trace and the undo log start empty with each manager, so the counts in the state
        // text belong to that manager alone. The count of live handlers is not reset, so a leak
        // stays visible in later rows.
        calls.make = [this, &undo]
        {
            m_trace.Clear();
            undo.m_log.clear();
            return std::make_unique<Components::PropertyManagerComponent>();
        };
        // Success is judged by its effect: the tools interface has to be there once Activate
        // returns.
        calls.start = [](Components::PropertyManagerComponent& manager)
        {
            manager.Activate();
            return VQ::Interface<PropertyEditorToolsSystemInterface>::Get() != nullptr;
        };
        calls.stop = [](Components::PropertyManagerComponent& manager) { manager.Deactivate(); };
        // What the editor sees: the document system, who answers for ints and for the owned handler's type, the
        // batches opened and not yet closed, the handlers alive that the manager owns, and what went wrong.
        calls.state = [this, &undo](Components::PropertyManagerComponent&)
        {
            // Entries for opening carry the batch name, so they are matched by prefix, while "end"
            // is matched whole. A begin, a resume and an end come to 0 open batches; an edit cut
            // off before its end comes to 1.
            const long opened = std::count_if(undo.m_log.begin(), undo.m_log.end(), [](const std::string& e) { return e.rfind("begin", 0) == 0; });
            const long closed = std::count(undo.m_log.begin(), undo.m_log.end(), std::string("end"));
            // An active manager with built-in int handlers and nothing under way reads "tools ints
            // none open batches 0 alive 0 asserts 0 errors 0". After the use step it has an owned
            // handler, one open batch and one handler alive.
            return std::string(VQ::Interface<PropertyEditorToolsSystemInterface>::Get() ? "tools" : "no tools") +
                (Resolve(Nobody, VQ::VqTypeInfo<int>::Uuid()) ? " ints" : " no ints") +
                (Resolve(Widgetish, QuantityId()) ? " owned handler" : " none") + " open batches " + std::to_string(opened - closed) +
                " alive " + std::to_string(CountedHandler::s_alive) + " asserts " + std::to_string(m_trace.Asserts().size()) + " errors " +
                std::to_string(m_trace.Errors().size());
        };
        // An edit under way and a handler the manager owns: deactivation must end the one and delete the other.
        calls.use = [&widget](Components::PropertyManagerComponent&)
        {
            // The new handler passes to the manager with this call, and nothing in the test
            // deletes it.
            Register(*new CountedHandler());
            PropertyEditorGUIMessagesBus::Broadcast(&PropertyEditorGUIMessages::RequestWrite, &widget);
        };
        calls.launchWork = calls.use;
        VqTest::RunLifecycleMatrix(calls);
        EXPECT_EQ(CountedHandler::s_alive, 0) << "a manager destroyed while active keeps the handlers it owns";
        // The log is emptied whenever a manager is made, so the single end counted here belongs to
        // the last one.
        EXPECT_EQ(std::count(undo.m_log.begin(), undo.m_log.end(), std::string("end")), 1) << "the edit's batch outlived its manager";
        m_trace.Clear();
        // Brings the fixture's own manager back for the destructor, which deactivates it. The
        // matrix has to be finished by then, as two managers would answer the same broadcasts.
        m_manager.Activate();
    }
} // namespace PropertyManagerTests
