/*
 * Exercises RpePropertyHandlerWrapper, which lets a PropertyHandler written for a typed value and
 * a Qt widget serve rows described by DOM nodes. A test builds a property editor node, gives it to
 * the wrapper through SetValueFromDom, and then looks at the held value, the widget text and the
 * attributes that a recording handler collected. Edits run the other way: the test changes the
 * label's text, signals a change directly or over the notification bus keyed by widget address,
 * and checks which of the node's callbacks ran. The fixture shares one PropertyEditorSystem,
 * registered as the global interface for the length of each test, and a trace recorder for
 * expected messages. Several tests let a callback reuse or destroy the wrapper during a call, so
 * that the edit has to stay with its own row.
 */
#include "HandlerTestSupport.h"

#include <VqToolsFramework/API/ToolsApplicationAPI.h>
#include <VqToolsFramework/UI/PropertyEditor/GenericComboBoxCtrl.h>
#include <VqToolsFramework/UI/PropertyEditor/RpePropertyHandlerWrapper.h>

#include <Common/RecordingTrace.h>
#include <Common/ReflectionApplicationStub.h>
#include <Editor/AnswerModal.h>
#include <Editor/EditorTestHost.h>
#include <Editor/HostileNames.h>

#include <VqFramework/DocumentPropertyEditor/PropertyEditorSystem.h>

#include <VqCore/DOM/DomUtils.h>
#include <VqCore/Interface/Interface.h>
#include <VqCore/RTTI/AttributeDom.h>
#include <VqCore/Serialization/PointerObject.h>

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace
{
    using namespace VqToolsFramework;
    namespace Nodes = VQ::DocumentPropertyEditor::Nodes;
    using ChangeLog = std::vector<std::pair<VQ::Dom::Value, int>>;

    //! Shows its value as the label's text, writes the label's text back, and records what the attribute pass gave it.
    template<class T>
    class RecordingHandler : public PropertyHandler<T, QLabel>
    {
    public:
        // An arbitrary id with no text name registered for it in these tests, so the handler name
        // test expects its decimal digits back.
        VQ::u32 GetHandlerName() const override { return 0x5eed0001; }
        QWidget* CreateGUI(QWidget* parent) override { return new QLabel(parent); }
        // Copies the reader instead of keeping the pointer, because the tests call Read on it long
        // after this call has returned. The reader is dereferenced unchecked, so it must not be
        // null.
        void ConsumeAttribute(QLabel*, VQ::u32 id, PropertyAttributeReader* reader, const char*) override
        {
            m_ids.push_back(id);
            m_readers.push_back(*reader);
        }
        void WriteGUIValuesIntoProperty(std::size_t, QLabel* label, T& instance, InstanceDataNode*) override
        {
            instance = static_cast<T>(label->text().toDouble());
        }
        // Turns the value into plain digits, so 41 shows as "41". Tests rely on this both to see
        // what the widget displays and to know that a later setText is the only difference.
        bool ReadValuesIntoGUI(std::size_t, QLabel* label, const T& instance, InstanceDataNode*) override
        {
            label->setText(QString::number(instance));
            return false;
        }

        // Filled in step with m_readers, so index i in both belongs to the same attribute. Some
        // tests clear just one of the two between nodes, and after that the indices no longer
        // match.
        std::vector<VQ::u32> m_ids;
        std::vector<PropertyAttributeReader> m_readers;
    };

    // Listens for display refreshes from construction to destruction, so the place where a test
    // declares it decides which refreshes are counted. Levels are kept as int to compare directly
    // with a vector of enumerator values.
    class RefreshRecorder : public ToolsApplicationEventBus::Handler
    {
    public:
        RefreshRecorder() { BusConnect(); }
        ~RefreshRecorder() override { BusDisconnect(); }
        void InvalidatePropertyDisplay(PropertyModificationRefreshLevel level) override { m_levels.push_back(level); }
        std::vector<int> m_levels;
    };

    // Plays the parent instance whose member function an attribute calls. Its type info supplies
    // the id a PointerObject needs, and it also stands for a row type that an int cannot be
    // converted to.
    struct Owner
    {
        VQ_TYPE_INFO(Owner, "{4C1E2B73-5D8A-4E6F-9B10-2A3C4D5E6F71}")
        int Limit() const { return m_limit; }
        // Differs from the row values used with it (1 and 5), so reading 12 proves that Limit ran
        // on this instance.
        int m_limit = 12;
    };

    // The interface is registered in the constructor body and unregistered in the destructor body.
    // Members are built before the first and destroyed after the second, so the registered pointer
    // refers to a live m_system throughout.
    class WrapperTest : public VqTest::EditorTest
    {
    protected:
        WrapperTest() { (void)VQ::Interface<VQ::DocumentPropertyEditor::PropertyEditorSystemInterface>::Register(&m_system); }
        ~WrapperTest() override { (void)VQ::Interface<VQ::DocumentPropertyEditor::PropertyEditorSystemInterface>::Unregister(&m_system); }

        // Builds the smallest row: a property editor node with just a "Value" attribute. Tests add
        // further attributes to the returned node before handing it to a wrapper.
        static VQ::Dom::Value Node(VQ::Dom::Value value)
        {
            VQ::Dom::Value node = VQ::Dom::Value::CreateNode(Nodes::PropertyEditor::Name);
            node[VQ::Name("Value")] = std::move(value);
            return node;
        }
        // Gives the node a change callback that appends each reported value and change type to the
        // log. The log is captured by reference and must outlive every call of the callback. The
        // function is stored with its full signature spelled out, since an any holding a bare
        // lambda would have a different content type.
        static void OnChanged(VQ::Dom::Value& node, ChangeLog& log)
        {
            node[VQ::Name("OnChanged")] = VQ::Dom::Value::FromOpaqueValue(VQStd::any(VQStd::function<void(const VQ::Dom::Value&, Nodes::ValueChangeType)>(
                [&log](const VQ::Dom::Value& value, Nodes::ValueChangeType type) { log.emplace_back(value, static_cast<int>(type)); })));
        }
        // Counts the notifications a row receives. Returning RefreshNone asks for no refresh, so
        // the count is the only effect a test has to consider. The counter is captured by
        // reference and must outlive the callback's use.
        static void ChangeNotify(VQ::Dom::Value& node, int& count)
        {
            node[VQ::Name("ChangeNotify")] = VQ::Dom::Value::FromOpaqueValue(VQStd::any(VQStd::function<Nodes::PropertyRefreshLevel()>(
                [&count]()
                {
                    ++count;
                    return Nodes::PropertyRefreshLevel::RefreshNone;
                })));
        }
        // Reads the wrapper's untyped value pointer. Nothing checks T here, so it must be the type
        // given to ValueOpsOf when the wrapper was made.
        template<class T>
        static const T& Held(const RpePropertyHandlerWrapper& wrapper)
        {
            return *static_cast<const T*>(wrapper.GetValue());
        }

        // Declared first, so it is constructed before the application stub and the property system
        // and destroyed after both, and can record messages from their whole lifetime.
        VqTest::RecordingTrace m_trace;
        VqTest::ReflectionApplicationStub m_app;
        VQ::DocumentPropertyEditor::PropertyEditorSystem m_system;
    };

    TEST_F(WrapperTest, NumbersNarrowToTheWrappedTypeAndAnEmptyObjectKeepsThePreviousValue)
    {
        RecordingHandler<int> ints;
        RpePropertyHandlerWrapper intWrapper(ints, PropertyHandlerDetail::ValueOpsOf<int>());
        // A number the int cannot hold is refused (it used to keep the low 32 bits) and the value stays.
        intWrapper.SetValueFromDom(Node(VQ::Dom::Value(int64_t(300000000000))));
        // The low 32 bits of 300000000000 read as a signed int are -647710720, so a plain cut
        // would show up here. 0 is what the wrapper held before any value was accepted.
        EXPECT_EQ(Held<int>(intWrapper), 0);
        // Sits between the largest int and 2147483648. Dropping the fraction gives 2147483647,
        // which fits, so the range has to be judged by the truncated number and not by comparing
        // the double with the maximum.
        intWrapper.SetValueFromDom(Node(VQ::Dom::Value(2147483647.5)));
        EXPECT_EQ(Held<int>(intWrapper), 2147483647);
        EXPECT_EQ(intWrapper.GetValueNode().GetElementMetadata()->m_genericClassInfo, nullptr);

        // Puts in a value other than the initial 0, so that the next step can tell a kept value
        // from one reset to its default.
        intWrapper.SetValueFromDom(Node(VQ::Dom::Value(int64_t(41))));
        // An object with no members carries no number to convert. The node still has a "Min"
        // attribute, which must reach the handler even though the value itself is left alone.
        VQ::Dom::Value empty = Node(VQ::Dom::Value(VQ::Dom::Type::Object));
        empty[VQ::Name("Min")] = VQ::Dom::Value(int64_t(3));
        intWrapper.SetValueFromDom(empty);
        EXPECT_EQ(Held<int>(intWrapper), 41);
        EXPECT_EQ(static_cast<QLabel*>(intWrapper.GetWidget())->text(), "41") << "the widget still shows the kept value";
        // A name that is not a number is identified by its Crc32, so this is the id under which
        // "Min" arrives.
        EXPECT_EQ(ints.m_ids.back(), VQ::u32(VQ::Crc32("Min")));

        RecordingHandler<float> floats;
        RpePropertyHandlerWrapper floatWrapper(floats, PropertyHandlerDetail::ValueOpsOf<float>());
        // The double 0.1 is not exactly representable as a float. Narrowing rounds it to the same
        // float as the literal 0.1f, so exact equality is the right comparison.
        floatWrapper.SetValueFromDom(Node(VQ::Dom::Value(0.1)));
        EXPECT_EQ(Held<float>(floatWrapper), 0.1f);
        EXPECT_TRUE(m_trace.Asserts().empty());
    }

    // Four attributes are set besides the value, and two are expected. The null "Dropped" has
    // nothing to convert, and "SerializedPath" does not reach the handler although it holds an
    // ordinary string.
    TEST_F(WrapperTest, AttributesArriveInNodeOrderUnderTheirIdsAndUnconvertibleOnesAreDropped)
    {
        RecordingHandler<int> handler;
        RpePropertyHandlerWrapper wrapper(handler, PropertyHandlerDetail::ValueOpsOf<int>());
        VQ::Dom::Value node = Node(VQ::Dom::Value(int64_t(1)));
        // The largest 32-bit number written as a name: it must become the id itself and not the
        // checksum of its digits.
        node[VQ::Name("4294967295")] = VQ::Dom::Value("raw", true);
        node[VQ::Name("Nonsense")] = VQ::Dom::Value(int64_t(-7));
        node[VQ::Name("Dropped")] = VQ::Dom::Value();
        node[VQ::Name("SerializedPath")] = VQ::Dom::Value("a/b", true);
        wrapper.SetValueFromDom(node);
        // An exact comparison of the whole list checks order, ids and the absence of the two
        // skipped attributes at once. It is an ASSERT because the reads below index m_readers by
        // position.
        ASSERT_EQ(handler.m_ids, (std::vector<VQ::u32>{ 4294967295u, VQ::u32(VQ::Crc32("Nonsense")) }));
        VQStd::string text;
        EXPECT_TRUE(handler.m_readers[0].Read(text));
        EXPECT_EQ(text, "raw");
        VQ::s64 number = 0;
        EXPECT_TRUE(handler.m_readers[1].Read(number));
        EXPECT_EQ(number, -7);

        // A second node replaces the attributes of the first.
        handler.m_ids.clear();
        // This node has only a value, so anything recorded after the clear would be left over from
        // the previous node.
        wrapper.SetValueFromDom(Node(VQ::Dom::Value(int64_t(2))));
        EXPECT_TRUE(handler.m_ids.empty());
    }

    // Digits past an attribute id's 32 bits are no id: cut to their low bits, 2^32 + 12 reached the attribute 12.
    TEST_F(WrapperTest, ANumericAttributeNameBeyondAnIdIsANameNotAnotherId)
    {
        struct Case
        {
            const char* m_name;
            VQ::u32 m_id;
        };
        // The last three numbers lie outside 32 bits and would all be cut to 12: they are 2^32 +
        // 12, 2^64 + 12 and -2^32 + 12. Each must be hashed as a name instead. "-1" is accepted as
        // a number and wraps to 4294967295, the same id as the case above it.
        const Case cases[] = {
            { "12", 12u },
            { "4294967295", 4294967295u },
            { "-1", 4294967295u },
            { "4294967308", VQ::u32(VQ::Crc32("4294967308")) },
            { "18446744073709551628", VQ::u32(VQ::Crc32("18446744073709551628")) },
            { "-4294967284", VQ::u32(VQ::Crc32("-4294967284")) },
        };
        for (const Case& c : cases)
        {
            // A new handler for each case keeps m_ids down to the single attribute under test.
            RecordingHandler<int> handler;
            RpePropertyHandlerWrapper wrapper(handler, PropertyHandlerDetail::ValueOpsOf<int>());
            VQ::Dom::Value node = Node(VQ::Dom::Value(int64_t(1)));
            node[VQ::Name(c.m_name)] = VQ::Dom::Value("raw", true);
            wrapper.SetValueFromDom(node);
            EXPECT_EQ(handler.m_ids, (std::vector<VQ::u32>{ c.m_id })) << c.m_name;
        }
    }

    // Follows an attribute that is a member function: the node's "ParentValue" supplies the
    // instance, and reading the attribute calls Limit on it.
    TEST_F(WrapperTest, AttributesAreEvaluatedAgainstTheParentValueOfTheNode)
    {
        RecordingHandler<int> handler;
        RpePropertyHandlerWrapper wrapper(handler, PropertyHandlerDetail::ValueOpsOf<int>());
        Owner owner;
        // Typed as the base pointer on purpose. The any below then contains a VQ::Attribute*,
        // whereas &function passed directly would store a pointer to the derived template type.
        VQ::Attribute* limit = nullptr;
        VQ::AttributeMemberFunction<int (Owner::*)() const> function(&Owner::Limit);
        limit = &function;
        VQ::Dom::Value node = Node(VQ::Dom::Value(int64_t(1)));
        node[VQ::Name("ParentValue")] = VQ::Dom::Value::FromOpaqueValue(VQStd::any(VQ::PointerObject{ &owner, VQ::VqTypeInfo<Owner>::Uuid() }));
        node[VQ::Name("1234")] = VQ::Dom::Value::FromOpaqueValue(VQStd::any(limit));
        wrapper.SetValueFromDom(node);
        ASSERT_EQ(handler.m_ids, (std::vector<VQ::u32>{ 1234u }));
        int read = 0;
        EXPECT_TRUE(handler.m_readers[0].Read(read));
        // Limit returns m_limit of the owner above, so 12 can only be read if the parent pointer
        // reached the reader.
        EXPECT_EQ(read, 12);

        // A node without a parent no longer points at the earlier one.
        handler.m_readers.clear();
        wrapper.SetValueFromDom(Node(VQ::Dom::Value(int64_t(1))));
        EXPECT_EQ(wrapper.GetValueNode().GetParent(), nullptr);

        // Here the parent is a plain number and not a PointerObject. No instance can be taken from
        // it, and the wrapper is expected to report that through the trace.
        VQ::Dom::Value broken = Node(VQ::Dom::Value(int64_t(1)));
        broken[VQ::Name("ParentValue")] = VQ::Dom::Value(int64_t(5));
        wrapper.SetValueFromDom(broken);
        EXPECT_TRUE(m_trace.Saw("Parent instance was nullptr when attempting to add to instance list."));
    }

    TEST_F(WrapperTest, ALegacyAttributeFormIsReadOnlyThroughAnAttributePointer)
    {
        // An attribute in the legacy object form is taken from its pointer only when the pointer was handed out as
        // one to an attribute; a pointer to anything else would be read as an attribute.
        Owner owner;
        VQ::AttributeMemberFunction<int (Owner::*)() const> function(&Owner::Limit);
        int number = 5;
        struct Case
        {
            const char* m_name;
            VQ::Dom::Value m_pointer;
            bool m_kept;
        };
        // Both pointers go into the same object form below. The first is taken from the form the
        // attribute code itself produces, the second is marshalled with the type id of int, so the
        // recorded pointer type is the only thing that separates the cases.
        const Case cases[] = {
            { "an attribute",
                VQ::Internal::AttributeDefaultDomForm(&function, function.RTTI_GetType())[std::string_view(VQ::Attribute::AttributeField)],
                true },
            { "a pointer to a number", VQ::Dom::Utils::MarshalTypedPointerToValue(&number, VQ::VqTypeInfo<int>::Uuid()), false },
        };
        for (const Case& test : cases)
        {
            SCOPED_TRACE(test.m_name);
            RecordingHandler<int> handler;
            RpePropertyHandlerWrapper wrapper(handler, PropertyHandlerDetail::ValueOpsOf<int>());
            VQ::Dom::Value form(VQ::Dom::Type::Object);
            // The form claims to be an attribute in both cases, which shows that the type field
            // alone is not enough to have the pointer accepted.
            form.AddMember(std::string_view(VQ::Attribute::TypeField), VQ::Dom::Value(std::string_view("VQ::Attribute"), true));
            form.AddMember(std::string_view(VQ::Attribute::AttributeField), test.m_pointer);
            VQ::Dom::Value node = Node(VQ::Dom::Value(int64_t(1)));
            node[VQ::Name("ParentValue")] = VQ::Dom::Value::FromOpaqueValue(VQStd::any(VQ::PointerObject{ &owner, VQ::VqTypeInfo<Owner>::Uuid() }));
            node[VQ::Name("1234")] = std::move(form);
            wrapper.SetValueFromDom(node);
            // Expects one attribute for the genuine pointer and none for the int pointer. As an
            // ASSERT it also keeps the read below from indexing an empty vector.
            ASSERT_EQ(handler.m_ids.size(), test.m_kept ? 1u : 0u);
            if (test.m_kept)
            {
                int read = 0;
                EXPECT_TRUE(handler.m_readers[0].Read(read));
                EXPECT_EQ(read, 12);
            }
        }
    }

    // Sends a full edit over the bus: one step in progress, then the finish. OnChanged hears both,
    // while the change notify runs for the first alone.
    TEST_F(WrapperTest, EditsReachOnChangedAndOnlyInProgressEditsRunChangeNotify)
    {
        RecordingHandler<int> handler;
        RpePropertyHandlerWrapper wrapper(handler, PropertyHandlerDetail::ValueOpsOf<int>());
        ChangeLog log;
        int notified = 0;
        VQ::Dom::Value node = Node(VQ::Dom::Value(int64_t(4)));
        OnChanged(node, log);
        ChangeNotify(node, notified);
        wrapper.SetValueFromDom(node);
        // SetValueFromDom has just put 4 in the label, so 9 stands for what the user typed. It has
        // to be set afterwards or it would be overwritten.
        static_cast<QLabel*>(wrapper.GetWidget())->setText("9");
        // The property manager forwards the widget's messages by the widget's address.
        IndividualPropertyHandlerEditNotificationBus::Event(
            wrapper.GetWidget(), &IndividualPropertyHandlerEditNotifications::OnValueChanged, Nodes::ValueChangeType::InProgressEdit);
        IndividualPropertyHandlerEditNotificationBus::Event(
            wrapper.GetWidget(), &IndividualPropertyHandlerEditNotifications::OnValueChanged, Nodes::ValueChangeType::FinishedEdit);
        ASSERT_EQ(log.size(), 2u);
        // The value must go out as a DOM integer. The handler computes it by way of a double,
        // which must not leak into the type the row receives.
        EXPECT_TRUE(log[0].first.IsInt());
        EXPECT_EQ(log[0].first.GetInt64(), 9);
        // The recorded types are the enumerators as numbers: 0 for the edit in progress and 1 for
        // the finished one.
        EXPECT_EQ(log[0].second, 0);
        EXPECT_EQ(log[1].second, 1);
        EXPECT_EQ(notified, 1);
        // An explicit request notifies without an edit, which takes the count from 1 to 2.
        IndividualPropertyHandlerEditNotificationBus::Event(wrapper.GetWidget(), &IndividualPropertyHandlerEditNotifications::RequestPropertyNotify);
        EXPECT_EQ(notified, 2);
    }

    // The row's change callback may rebuild the editor: the wrapper goes back to the pool and serves
    // another row, or goes away with the editor. The edit's change notify still belongs to the edited row.
    TEST_F(WrapperTest, AnEditNotifiesTheEditedRowWhenItsCallbackReusesOrDestroysTheWrapper)
    {
        for (const bool destroy : { false, true })
        {
            RecordingHandler<int> handler;
            // Held by pointer so that the callback can destroy the wrapper while its own
            // OnValueChanged is still on the stack. After such a callback returns, the wrapper's
            // members can no longer be used.
            auto wrapper = std::make_unique<RpePropertyHandlerWrapper>(handler, PropertyHandlerDetail::ValueOpsOf<int>());
            int editedNotified = 0;
            int otherNotified = 0;
            VQ::Dom::Value other = Node(VQ::Dom::Value(int64_t(1)));
            ChangeNotify(other, otherNotified);
            VQ::Dom::Value edited = Node(VQ::Dom::Value(int64_t(4)));
            ChangeNotify(edited, editedNotified);
            edited[VQ::Name("OnChanged")] = VQ::Dom::Value::FromOpaqueValue(VQStd::any(VQStd::function<void(const VQ::Dom::Value&, Nodes::ValueChangeType)>(
                [&](const VQ::Dom::Value&, Nodes::ValueChangeType)
                {
                    if (destroy)
                    {
                        wrapper.reset();
                    }
                    else
                    {
                        // Moves the wrapper to the other row in the middle of the edit. From here
                        // on the node it holds is not the edited one, so a notify looked up
                        // afterwards would count in otherNotified.
                        wrapper->SetValueFromDom(other);
                    }
                })));
            wrapper->SetValueFromDom(edited);
            wrapper->OnValueChanged(Nodes::ValueChangeType::InProgressEdit);
            EXPECT_EQ(editedNotified, 1) << (destroy ? "destroyed" : "reused");
            EXPECT_EQ(otherNotified, 0) << (destroy ? "destroyed" : "reused");
        }
        // A destroyed wrapper's widget goes through Qt's deferred deletion, and no event loop runs
        // in the test to carry it out, so the pending deletions are delivered by hand.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Validation comes before the change is sent. If it takes the wrapper away from the row,
    // neither row may hear of the edit: the old one is no longer shown, and the new one was not
    // edited.
    TEST_F(WrapperTest, AnEditIsDroppedWhenItsValidationReusesOrDestroysTheWrapper)
    {
        for (const bool destroy : { false, true })
        {
            RecordingHandler<int> handler;
            auto wrapper = std::make_unique<RpePropertyHandlerWrapper>(handler, PropertyHandlerDetail::ValueOpsOf<int>());
            ChangeLog editedLog;
            ChangeLog otherLog;
            int otherNotified = 0;
            VQ::Dom::Value other = Node(VQ::Dom::Value(int64_t(1)));
            OnChanged(other, otherLog);
            ChangeNotify(other, otherNotified);
            VQ::Dom::Value edited = Node(VQ::Dom::Value(int64_t(4)));
            OnChanged(edited, editedLog);
            edited[VQ::Name("ValueType")] = VQ::Dom::Value(VQ::VqTypeInfo<int>::Uuid().ToString(), true);
            edited[VQ::Name("ChangeValidate")] = VQ::Dom::Value::FromOpaqueValue(VQStd::any(VQStd::function<VQ::Outcome<void, VQStd::string>(void*, VQ::Uuid)>(
                [&](void*, VQ::Uuid) -> VQ::Outcome<void, VQStd::string>
                {
                    if (destroy)
                    {
                        wrapper.reset();
                    }
                    else
                    {
                        wrapper->SetValueFromDom(other);
                    }
                    // Accepts the edit, so an empty log can only come from the loss of the row and
                    // not from a refused value.
                    return VQ::Outcome<void, VQStd::string>::Success();
                })));
            wrapper->SetValueFromDom(edited);
            static_cast<QLabel*>(wrapper->GetWidget())->setText("7");
            wrapper->OnValueChanged(Nodes::ValueChangeType::InProgressEdit);
            const char* const what = destroy ? "destroyed" : "reused";
            EXPECT_TRUE(otherLog.empty()) << what << ": the other row is not given the edit";
            EXPECT_EQ(otherNotified, 0) << what;
            EXPECT_TRUE(editedLog.empty()) << what << ": the edit's row is no longer shown by the wrapper";
            // In the destroyed case the pointer is null and there is nothing to look at. In the
            // reused case the value must be the other row's 1, not the 7 typed for the edited row.
            if (!destroy)
            {
                EXPECT_EQ(Held<int>(*wrapper), 1) << "the wrapper keeps the value of the row it shows now";
            }
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // A row's change notify may rebuild the editor, which hands the wrapper to another row or destroys it: the refresh
    // it asks for still goes to the row that was notified.
    TEST_F(WrapperTest, AChangeNotifyThatReusesOrDestroysTheWrapperRefreshesTheNotifiedRow)
    {
        for (const bool destroy : { false, true })
        {
            RecordingHandler<int> handler;
            auto wrapper = std::make_unique<RpePropertyHandlerWrapper>(handler, PropertyHandlerDetail::ValueOpsOf<int>());
            std::vector<int> editedRefreshes;
            std::vector<int> otherRefreshes;
            // Gives a node a "RequestTreeUpdate" callback that records the requested levels, so
            // each row shows which refreshes were addressed to it. The vector is captured by
            // reference.
            const auto recordRefreshes = [](VQ::Dom::Value& node, std::vector<int>& levels)
            {
                node[VQ::Name("RequestTreeUpdate")] = VQ::Dom::Value::FromOpaqueValue(VQStd::any(VQStd::function<void(Nodes::PropertyRefreshLevel)>(
                    [&levels](Nodes::PropertyRefreshLevel level) { levels.push_back(static_cast<int>(level)); })));
            };
            VQ::Dom::Value other = Node(VQ::Dom::Value(int64_t(1)));
            recordRefreshes(other, otherRefreshes);
            VQ::Dom::Value edited = Node(VQ::Dom::Value(int64_t(4)));
            recordRefreshes(edited, editedRefreshes);
            edited[VQ::Name("ChangeNotify")] = VQ::Dom::Value::FromOpaqueValue(VQStd::any(VQStd::function<Nodes::PropertyRefreshLevel()>(
                [&]
                {
                    if (destroy)
                    {
                        wrapper.reset();
                    }
                    else
                    {
                        wrapper->SetValueFromDom(other);
                    }
                    // The level is returned after the wrapper has already been reused or
                    // destroyed. The caller must therefore have the notified row's refresh
                    // callback in hand before it invokes this function.
                    return Nodes::PropertyRefreshLevel::RefreshValues;
                })));
            wrapper->SetValueFromDom(edited);
            // Called directly, without an edit, so that the only thing under test is where the
            // returned refresh level goes.
            wrapper->InvokeChangeNotify();
            const char* const what = destroy ? "destroyed" : "reused";
            EXPECT_EQ(editedRefreshes, (std::vector<int>{ static_cast<int>(Nodes::PropertyRefreshLevel::RefreshValues) })) << what;
            EXPECT_TRUE(otherRefreshes.empty()) << what;
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The validation refuses every value. While the edit is in progress the user sees a message
    // and the tree is refreshed; the finished edit is validated again but refused silently.
    TEST_F(WrapperTest, ARejectedEditIsDroppedAndShownOnlyWhileInProgress)
    {
        RecordingHandler<int> handler;
        RpePropertyHandlerWrapper wrapper(handler, PropertyHandlerDetail::ValueOpsOf<int>());
        ChangeLog log;
        std::vector<int> validated;
        VQ::Dom::Value node = Node(VQ::Dom::Value(int64_t(4)));
        node[VQ::Name("ValueType")] = VQ::Dom::Value(VQ::VqTypeInfo<int>::Uuid().ToString(), true);
        OnChanged(node, log);
        node[VQ::Name("ChangeValidate")] = VQ::Dom::Value::FromOpaqueValue(VQStd::any(VQStd::function<VQ::Outcome<void, VQStd::string>(void*, VQ::Uuid)>(
            [&validated](void* value, VQ::Uuid) -> VQ::Outcome<void, VQStd::string>
            {
                // Records -1 for a null pointer, so a missing value would appear as a mismatch
                // with the expected 99 instead of crashing the test.
                validated.push_back(value ? *static_cast<int*>(value) : -1);
                return VQ::Outcome<void, VQStd::string>::Failure("too big: <b>99</b> & R&amp;D"); // a text that reads as mark-up
            })));
        wrapper.SetValueFromDom(node);
        static_cast<QLabel*>(wrapper.GetWidget())->setText("99");
        // Created after SetValueFromDom, so it counts just the refreshes that the edits below
        // cause.
        RefreshRecorder refreshes;

        QString shownTitle;
        QString shownText;
        // Has to be arranged before the edit, because the message box is modal and OnValueChanged
        // does not return until it is closed. The title and text are copied out first, since the
        // box may be gone afterwards.
        VqTest::AnswerNextModal([&](QWidget* window)
            {
                if (auto* box = qobject_cast<QMessageBox*>(window))
                {
                    shownTitle = box->windowTitle();
                    shownText = VqTest::MessageBoxShows(*box);
                    box->accept();
                }
            });
        wrapper.OnValueChanged(Nodes::ValueChangeType::InProgressEdit);
        EXPECT_EQ(shownTitle, "Invalid Assignment");
        // The reason must be displayed character for character. Read as rich text, the tags would
        // turn into bold type and "&amp;" into a single ampersand.
        EXPECT_EQ(shownText.toStdString(), "too big: <b>99</b> & R&amp;D");
        EXPECT_EQ(refreshes.m_levels, (std::vector<int>{ RefreshEntireTree }));

        // No answer is arranged for another modal window here, because a finished edit is expected
        // to open none.
        wrapper.OnValueChanged(Nodes::ValueChangeType::FinishedEdit);
        EXPECT_EQ(refreshes.m_levels.size(), 1u) << "a finished edit shows nothing";
        EXPECT_EQ(validated, (std::vector<int>{ 99, 99 })) << "the validation sees the edited value";
        EXPECT_TRUE(log.empty());
        EXPECT_EQ(Held<int>(wrapper), 4) << "nothing is written";
    }

    TEST_F(WrapperTest, TheWidgetComesOnDemandAndGoesWithTheWrapper)
    {
        RecordingHandler<int> handler;
        auto wrapper = std::make_unique<RpePropertyHandlerWrapper>(handler, PropertyHandlerDetail::ValueOpsOf<int>());
        EXPECT_FALSE(wrapper->ResetToDefaults());
        // A QPointer becomes null when its widget is deleted, which lets the test observe the
        // widget's lifetime without owning it.
        QPointer<QWidget> widget = wrapper->GetWidget();
        ASSERT_TRUE(widget);
        // A repeated request returns the existing widget and does not create a second one.
        EXPECT_EQ(wrapper->GetWidget(), widget.data());
        delete widget.data();
        QPointer<QWidget> second = wrapper->GetWidget();
        EXPECT_TRUE(second) << "a widget deleted by someone else is made again";
        wrapper.reset();
        // Destroying the wrapper only schedules the widget for deletion. It is gone once the
        // deferred event has been delivered, so the check has to come after this line.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(second);
    }

    TEST_F(WrapperTest, AWidgetDeletedBySomeoneElseNoLongerSpeaksForTheWrapper)
    {
        // Edits are forwarded by the widget's address. Once the wrapper's widget is deleted, the next widget made
        // at that address (the allocator hands it out again) would speak for the wrapper, which then sends its row
        // a value nobody edited.
        RecordingHandler<int> handler;
        RpePropertyHandlerWrapper wrapper(handler, PropertyHandlerDetail::ValueOpsOf<int>());
        ChangeLog log;
        VQ::Dom::Value node = Node(VQ::Dom::Value(int64_t(4)));
        OnChanged(node, log);
        wrapper.SetValueFromDom(node);
        // After the delete this pointer serves the test only as a bus address and is not
        // dereferenced.
        QWidget* const address = wrapper.GetWidget();
        delete address;
        // As the property manager does for whatever widget now lives at that address.
        IndividualPropertyHandlerEditNotificationBus::Event(
            address, &IndividualPropertyHandlerEditNotifications::OnValueChanged, Nodes::ValueChangeType::InProgressEdit);
        EXPECT_TRUE(log.empty()) << "the row heard from a widget that is not the wrapper's";

        // Asking again creates a new label, which may or may not land on the old address. Either
        // way the wrapper must listen at the address of the new one.
        QWidget* const remade = wrapper.GetWidget();
        ASSERT_NE(remade, nullptr);
        static_cast<QLabel*>(remade)->setText("9");
        IndividualPropertyHandlerEditNotificationBus::Event(
            remade, &IndividualPropertyHandlerEditNotifications::OnValueChanged, Nodes::ValueChangeType::InProgressEdit);
        ASSERT_EQ(log.size(), 1u) << "the remade widget speaks for the wrapper";
        EXPECT_EQ(log[0].first.GetInt64(), 9);
    }

    TEST_F(WrapperTest, TheHandlerNameIsTheSystemsNameOfItsId)
    {
        RecordingHandler<int> handler;
        EXPECT_EQ(RpePropertyHandlerWrapper::GetHandlerName(handler), std::to_string(0x5eed0001u));
        (void)VQ::Interface<VQ::DocumentPropertyEditor::PropertyEditorSystemInterface>::Unregister(&m_system);
        // With the interface unregistered there is no system to resolve the id, so the name is
        // empty and an error is traced. The registration is put back at the end because the
        // fixture's destructor unregisters it once more.
        EXPECT_TRUE(RpePropertyHandlerWrapper::GetHandlerName(handler).empty());
        EXPECT_TRUE(m_trace.Saw("RpePropertyHandlerWrapper::GetHandlerName called with an uninitialized PropertyEditorSystemInterface"));
        (void)VQ::Interface<VQ::DocumentPropertyEditor::PropertyEditorSystemInterface>::Register(&m_system);
    }
    //! A definition that answers, with its number, only in the pass it is made for.
    class PassDefinition : public VQ::DocumentPropertyEditor::AttributeDefinitionInterface
    {
    public:
        // With fallbackOnly set the definition answers the fallback pass alone; otherwise it
        // answers the first pass alone. The number tells the test which definition made an
        // attribute.
        PassDefinition(const char* name, bool fallbackOnly, int number)
            : m_name(name)
            , m_fallbackOnly(fallbackOnly)
            , m_number(number)
        {
        }
        VQ::Name GetName() const override { return m_name; }
        VQ::Uuid GetTypeId() const override { return VQ::VqTypeInfo<int>::Uuid(); }
        // Ignores the DOM value and compares the pass with its own flag. A definition made with
        // (false, 3) returns 3 when fallback is false and null when it is true, and null means
        // that it has no answer.
        VQStd::shared_ptr<VQ::Attribute> DomValueToLegacyAttribute(const VQ::Dom::Value&, bool fallback) const override
        {
            return fallback == m_fallbackOnly ? VQStd::make_shared<VQ::AttributeData<int>>(m_number) : nullptr;
        }
        VQ::Dom::Value LegacyAttributeToDomValue(VQ::PointerObject, VQ::Attribute*) const override { return {}; }

    private:
        VQ::Name m_name;
        bool m_fallbackOnly;
        int m_number;
    };

    TEST_F(WrapperTest, AFallbackDefinitionConvertsOnlyWhenNoDefinitionAnswersFirst)
    {
        VQ::DocumentPropertyEditor::NodeMetadata owner;
        owner.m_name = VQ::Name("PassTestNode");
        const PassDefinition loneFallback("Lone", true, 1);
        const PassDefinition sharedFallback("Shared", true, 2);
        const PassDefinition sharedFirst("Shared", false, 3);
        // The shared fallback is registered before the definition that answers the first pass, so
        // a result of 3 shows that the pass decides and not the order of registration.
        m_system.RegisterNodeAttribute(&owner, &loneFallback);
        m_system.RegisterNodeAttribute(&owner, &sharedFallback);
        m_system.RegisterNodeAttribute(&owner, &sharedFirst);

        RecordingHandler<int> handler;
        RpePropertyHandlerWrapper wrapper(handler, PropertyHandlerDetail::ValueOpsOf<int>());
        VQ::Dom::Value node = Node(VQ::Dom::Value(int64_t(1)));
        // The text is irrelevant, since PassDefinition does not look at it. What matters is the
        // attribute's name, which selects the definitions to ask.
        node[VQ::Name("Lone")] = VQ::Dom::Value("any", true);
        node[VQ::Name("Shared")] = VQ::Dom::Value("any", true);
        wrapper.SetValueFromDom(node);
        ASSERT_EQ(handler.m_readers.size(), 2u);
        std::vector<int> numbers;
        for (const PropertyAttributeReader& reader : handler.m_readers)
        {
            int number = 0;
            EXPECT_TRUE(reader.Read(number));
            numbers.push_back(number);
        }
        // "Lone" gets no answer in the first pass, so its fallback supplies 1. "Shared" gets 3 in
        // the first pass, so the fallback's 2 must not appear.
        EXPECT_EQ(numbers, (std::vector<int>{ 1, 3 })) << "the fallback pass runs only for a name nobody answered first";
    }

    // The node declares its type as Owner while the handler edits an int. The same edit is made
    // twice, first without and then with an "EnumType" attribute.
    TEST_F(WrapperTest, ARowOfAnotherTypeGetsNoValueUnlessItEditsAnEnumerationAsTheWrappedType)
    {
        m_app.Serialize().Class<Owner>()->Field("limit", &Owner::m_limit);
        RecordingHandler<int> handler;
        RpePropertyHandlerWrapper wrapper(handler, PropertyHandlerDetail::ValueOpsOf<int>());
        ChangeLog log;
        int notified = 0;
        VQ::Dom::Value node = Node(VQ::Dom::Value(int64_t(4)));
        node[VQ::Name("ValueType")] = VQ::Dom::Utils::TypeIdToDomValue(VQ::VqTypeInfo<Owner>::Uuid());
        OnChanged(node, log);
        ChangeNotify(node, notified);
        wrapper.SetValueFromDom(node);
        static_cast<QLabel*>(wrapper.GetWidget())->setText("6");
        wrapper.OnValueChanged(Nodes::ValueChangeType::InProgressEdit);
        EXPECT_TRUE(log.empty()) << "an int cannot become the row's type";
        // Only the value is held back: the row's change notify still runs although OnChanged does
        // not.
        EXPECT_EQ(notified, 1) << "the edit still notifies";

        // Names the same type as "ValueType", which marks the row as an enumeration edited through
        // its integer. The node must be applied again for this to count, and that resets the label
        // to 4, hence the second setText.
        node[VQ::Name("EnumType")] = VQ::Dom::Utils::TypeIdToDomValue(VQ::VqTypeInfo<Owner>::Uuid());
        wrapper.SetValueFromDom(node);
        static_cast<QLabel*>(wrapper.GetWidget())->setText("6");
        wrapper.OnValueChanged(Nodes::ValueChangeType::InProgressEdit);
        ASSERT_EQ(log.size(), 1u);
        ASSERT_TRUE(log[0].first.IsNumber());
        EXPECT_EQ(log[0].first.GetInt64(), 6) << "an enumeration row takes the wrapped integer";
        EXPECT_EQ(notified, 2);
    }

    // A row keeps its wrapper and widget when its node changes: a list of values that became empty must
    // empty the box, or it goes on offering values the data no longer has.
    TEST_F(WrapperTest, AGenericValueListThatBecameEmptyEmptiesTheComboBox)
    {
        // Uses the real combo box handler in place of the recording one, because what matters here
        // is the state of an actual control after a second node.
        GenericComboBoxHandler<int> handler;
        handler.RegisterWithPropertySystem(&m_system);
        RpePropertyHandlerWrapper wrapper(handler, PropertyHandlerDetail::ValueOpsOf<int>());
        const auto& list = Nodes::PropertyEditor::GenericValueList<int>;
        VQ::Dom::Value node = Node(VQ::Dom::Value(int64_t(1)));
        node[VQ::Name("GenericValueList")] = list.ValueToDom({ { 1, "one" }, { 2, "two" } });
        wrapper.SetValueFromDom(node);
        // The static cast only gets from QWidget to the control's common base. The RTTI cast then
        // verifies the int version and yields null for anything else, which the ASSERT catches.
        auto* control = VQ::RttiCast<GenericComboBoxCtrl<int>>(static_cast<GenericComboBoxCtrlBase*>(wrapper.GetWidget()));
        ASSERT_NE(control, nullptr);
        ASSERT_EQ(control->GetComboBox()->count(), 2);

        // The attribute is still present but holds a list without entries. An update that skipped
        // empty lists would leave "one" and "two" in the box.
        node[VQ::Name("GenericValueList")] = list.ValueToDom({});
        wrapper.SetValueFromDom(node);
        // Looks at the control fetched before the second node, which relies on the wrapper having
        // kept its widget.
        EXPECT_EQ(control->GetComboBox()->count(), 0);
        EXPECT_TRUE(control->GetElements().empty());
        EXPECT_TRUE(m_trace.Warnings().empty()) << ::testing::PrintToString(m_trace.Warnings());
    }
} // namespace
