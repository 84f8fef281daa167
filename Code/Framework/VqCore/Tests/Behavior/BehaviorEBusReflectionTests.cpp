/*
 * Checks how native event buses behave once they are reflected into a VQ::BehaviorContext. The
 * tests reflect a bus, look it up by its reflected name and inspect or call the method objects
 * stored for it, or raise events natively and from script. Three small buses supply the cases: one
 * plain, one with int addresses and a queue, and one whose events carry text. Calls go out through
 * a helper that packs native values into behavior arguments, and they come back through native
 * handlers or through a behavior handler that forwards events to hooks. The fixture shares one
 * context and one message recorder per test, so a test that counts messages first clears those it
 * no longer wants.
 */
#include "Common/RecordingTrace.h"
#include "Script/ScriptTestUtils.h"

#include <VqCore/EBus/EBus.h>
#include <VqCore/RTTI/BehaviorEBusBuilder.h>
#include <VqCore/Script/ScriptContext.h>

#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace
{
    // A bus with one address and no queue.
    struct PlainEvents : VQ::EBusTraits
    {
        virtual ~PlainEvents() = default;
        // No handler connects to this bus in these tests, so the bodies are placeholders. The
        // signatures are what count: int and float getters and setters, a getter with an argument
        // and a two-argument call give the reflection checks both matching and mismatching shapes.
        virtual int GetValue() { return 0; }
        virtual void SetValue(int) {}
        virtual void SetOther(float) {}
        virtual float GetOther() { return 0.0f; }
        virtual int WithArgument(int value) { return value; }
        virtual void TwoArguments(int, int) {}
    };
    using PlainBus = VQ::EBus<PlainEvents>;

    // A bus addressed by int, with a queue.
    struct AddressedEvents : VQ::EBusTraits
    {
        // Addressing by id is what gives a reflected event its m_event method, and the bus its id
        // parameter and current-id getter. PlainEvents leaves this out and gets none of them.
        static constexpr VQ::EBusAddressPolicy AddressPolicy = VQ::EBusAddressPolicy::ById;
        using BusIdType = int;
        // Queueing adds the queued variants of each sender and the bus-wide m_queueFunction.
        // Queued work waits until ExecuteQueuedEvents is called.
        static constexpr bool QueueingEnabled = true;
        using QueueMutexType = std::recursive_mutex;
        virtual ~AddressedEvents() = default;
        virtual int Scale(int value) = 0;
        virtual void Record(float value) = 0;
    };
    using AddressedBus = VQ::EBus<AddressedEvents>;

    // Native handler whose lifetime is its connection: it joins one address on construction and
    // leaves on destruction. The factor marks the answer, so a test can tell which address
    // replied.
    struct Scaler : AddressedBus::Handler
    {
        Scaler(int address, int factor)
            : m_factor(factor)
        {
            BusConnect(address);
        }
        // Disconnecting in the destructor body takes the handler off the bus while m_recorded
        // still exists.
        ~Scaler() override { BusDisconnect(); }
        int Scale(int value) override { return value * m_factor; }
        void Record(float value) override { m_recorded.push_back(value); }
        int m_factor;
        std::vector<float> m_recorded;
    };

    // A queued bus whose events take text.
    struct LabelEvents : VQ::EBusTraits
    {
        static constexpr VQ::EBusAddressPolicy AddressPolicy = VQ::EBusAddressPolicy::ById;
        using BusIdType = int;
        static constexpr bool QueueingEnabled = true;
        using QueueMutexType = std::recursive_mutex;
        virtual ~LabelEvents() = default;
        virtual void Label(const char* text) = 0;
    };
    using LabelBus = VQ::EBus<LabelEvents>;

    struct LabelRecorder : LabelBus::Handler
    {
        explicit LabelRecorder(int address) { BusConnect(address); }
        ~LabelRecorder() override { BusDisconnect(); }
        // A std::string cannot be built from a null pointer, so null is recorded as a marker. This
        // also keeps a null text distinguishable from an empty one.
        void Label(const char* text) override { m_labels.push_back(text ? text : "<null>"); }
        std::vector<std::string> m_labels;
    };

    //! The script side of the addressed bus.
    class AddressedBehaviorHandler
        : public AddressedBus::Handler
        , public VQ::BehaviorEBusHandler
    {
    public:
        VQ_TYPE_INFO(AddressedBehaviorHandler, "{4F2B7C1E-8D3A-4E5B-9C6D-1A2B3C4D5E6F}")

        AddressedBehaviorHandler()
        {
            // The table is sized before SetEvent fills its slots. Index 0 for Scale and 1 for
            // Record is a contract shared with the overrides and GetFunctionIndex below, so adding
            // an event means changing all of them together.
            m_events.resize(2);
            SetEvent<int, int>(0, "Scale");
            SetEvent<void, float>(1, "Record");
        }
        ~AddressedBehaviorHandler() override { BusDisconnect(); }

        int Scale(int value) override
        {
            // This is what the caller receives if CallResult leaves the result untouched. A hook
            // that answers overwrites it.
            int result = -1;
            CallResult(result, 0, value);
            return result;
        }
        void Record(float value) override { Call(1, value); }

        // Compares names exactly, including case, and returns the same index the constructor
        // registered, or -1 for an unknown name. The loop bound must match the size of m_events.
        int GetFunctionIndex(const char* name) const override
        {
            for (int i = 0; i < 2; ++i)
            {
                if (std::strcmp(m_events[static_cast<std::size_t>(i)].m_name, name) == 0)
                {
                    return i;
                }
            }
            return -1;
        }
        bool Connect(VQ::BehaviorArgument* id) override
        {
            // The id arrives untyped, so it must convert to int before its storage is read as one.
            // A null or unconvertible id returns false and leaves the connection as it was.
            if (id && id->ConvertTo(VQ::VqTypeInfo<int>::Uuid()))
            {
                BusConnect(*static_cast<int*>(id->GetValueAddress()));
                return true;
            }
            return false;
        }
        // The id is ignored, so this disconnects the handler whatever address is passed.
        void Disconnect(VQ::BehaviorArgument*) override { BusDisconnect(); }
        bool IsConnected() override { return BusIsConnected(); }
        bool IsConnectedId(VQ::BehaviorArgument* id) override
        {
            // The order of the operands matters: the null check guards the conversion, and the
            // conversion guards the cast.
            return id && id->ConvertTo(VQ::VqTypeInfo<int>::Uuid()) && BusIsConnectedId(*static_cast<int*>(id->GetValueAddress()));
        }
    };

    //! Calls the method with the given native values, the result (if any) into result.
    template<class R = int, class... Values>
    bool CallWith(const VQ::BehaviorMethod* method, R* result, Values... values)
    {
        // The extra element keeps the array from having zero length when no values are passed. It
        // is never part of the span handed to the method.
        VQ::BehaviorArgument arguments[sizeof...(Values) + 1];
        // The fold below fills the slots from left to right, so for an addressed event the address
        // must be the first value. Each slot points at a by-value parameter of this function,
        // which is gone once the function returns. The queued tests therefore also depend on the
        // queue keeping values of its own.
        int i = 0;
        ((arguments[i].Set(VQ::Internal::DescribeBehaviorParameter<Values>()), arguments[i].m_value = &values, ++i), ...);
        VQ::BehaviorArgument slot;
        // A null result means the call is made without a result slot. R cannot be deduced from
        // nullptr, which is why such calls spell out CallWith<int>.
        if (result)
        {
            slot.Set(VQ::Internal::DescribeBehaviorParameter<R>());
            slot.m_value = result;
        }
        return method->Call(VQStd::span<VQ::BehaviorArgument>(arguments, sizeof...(Values)), result ? &slot : nullptr);
    }

    class BehaviorEBusReflectionTest : public ::testing::Test
    {
    protected:
        // Registers the handler and both events under one name. The removal test runs the same
        // chain a second time with removal switched on, so whatever is added here is also what
        // gets taken out there.
        void ReflectAddressed()
        {
            m_context.EBus<AddressedBus>("AddressedBus", nullptr, "An addressed bus")
                ->Handler<AddressedBehaviorHandler>()
                ->Event("Scale", &AddressedEvents::Scale)
                ->Event("Record", &AddressedEvents::Record);
        }

        // Declared before the context, so it is constructed first and still exists while the
        // context is being destroyed.
        VqTest::RecordingTrace m_trace;
        VQ::BehaviorContext m_context;
    };
} // namespace

TEST_F(BehaviorEBusReflectionTest, SendersHoldTheKindsTheBusSupports)
{
    m_context.EBus<PlainBus>("PlainBus")->Event("GetValue", &PlainEvents::GetValue);
    ReflectAddressed();

    VQ::BehaviorEBus* plain = m_context.FindEBusByReflectedName("PlainBus");
    ASSERT_NE(plain, nullptr);
    const VQ::BehaviorEBusEventSender& value = plain->m_events.at("GetValue");
    // With neither addresses nor a queue, broadcasting is the one way to send, and the other three
    // methods stay null.
    EXPECT_NE(value.m_broadcast, nullptr);
    EXPECT_EQ(value.m_event, nullptr);
    EXPECT_EQ(value.m_queueBroadcast, nullptr);
    EXPECT_EQ(value.m_queueEvent, nullptr);
    EXPECT_EQ(value.m_broadcast->m_name, "GetValue");
    EXPECT_TRUE(plain->m_idParam.m_typeId.IsNull());
    EXPECT_EQ(plain->m_queueFunction, nullptr);
    EXPECT_EQ(plain->m_getCurrentId, nullptr);

    VQ::BehaviorEBus* addressed = m_context.FindEBusByReflectedName("AddressedBus");
    ASSERT_NE(addressed, nullptr);
    EXPECT_EQ(addressed->m_toolTip, "An addressed bus");
    const VQ::BehaviorEBusEventSender& scale = addressed->m_events.at("Scale");
    ASSERT_NE(scale.m_event, nullptr);
    ASSERT_NE(scale.m_queueBroadcast, nullptr);
    ASSERT_NE(scale.m_queueEvent, nullptr);
    // Only the two addressed variants carry a bus id. For Scale that makes two arguments, the
    // address followed by the value, while the broadcast has no id argument to return.
    EXPECT_TRUE(scale.m_event->HasBusId());
    EXPECT_TRUE(scale.m_queueEvent->HasBusId());
    EXPECT_FALSE(scale.m_broadcast->HasBusId());
    EXPECT_FALSE(scale.m_event->IsMember());
    EXPECT_EQ(scale.m_event->GetNumArguments(), 2u);
    EXPECT_EQ(scale.m_event->GetBusIdArgument()->m_typeId, VQ::VqTypeInfo<int>::Uuid());
    EXPECT_EQ(scale.m_broadcast->GetBusIdArgument(), nullptr);
    EXPECT_EQ(addressed->m_idParam.m_typeId, VQ::VqTypeInfo<int>::Uuid());
    ASSERT_NE(addressed->m_getCurrentId, nullptr);
    ASSERT_NE(addressed->m_createHandler, nullptr);
    EXPECT_EQ(addressed->m_createHandler->m_name, "AddressedBus::CreateHandler");
    EXPECT_EQ(addressed->m_destroyHandler->m_name, "AddressedBus::DestroyHandler");
}

TEST_F(BehaviorEBusReflectionTest, EventMethodsDispatchBroadcastsAddressedSendsAndQueuedCalls)
{
    ReflectAddressed();
    const VQ::BehaviorEBusEventSender& scale = m_context.FindEBusByReflectedName("AddressedBus")->m_events.at("Scale");
    const VQ::BehaviorEBusEventSender& record = m_context.FindEBusByReflectedName("AddressedBus")->m_events.at("Record");
    // The factors make each answer traceable: 7 sent to address 2 gives 7 * 10 = 70, and sent to
    // address 1 gives 7 * 2 = 14.
    Scaler two(1, 2);
    Scaler ten(2, 10);

    int result = 0;
    EXPECT_TRUE(CallWith(scale.m_event, &result, 2, 7));
    EXPECT_EQ(result, 70);
    EXPECT_TRUE(CallWith(scale.m_event, &result, 1, 7));
    EXPECT_EQ(result, 14);
    result = 0;
    EXPECT_TRUE(CallWith(scale.m_broadcast, &result, 3));
    // Both handlers run and a single result survives: 3 * 2 = 6 or 3 * 10 = 30. Either is
    // accepted, so the test does not depend on the order in which addresses are visited.
    EXPECT_TRUE(result == 6 || result == 30) << result; // the last handler's answer

    // A queued function runs with the queued events, in order.
    const VQ::BehaviorEBus* bus = m_context.FindEBusByReflectedName("AddressedBus");
    ASSERT_NE(bus->m_queueFunction, nullptr);
    // The lambda holds a reference to ten, so the queue has to be executed while ten is alive.
    VQ::BehaviorQueuedFunction queued = [&ten] { ten.m_recorded.push_back(-1.0f); };
    EXPECT_TRUE(CallWith<int>(bus->m_queueFunction, nullptr, queued));
    EXPECT_TRUE(CallWith<int>(record.m_queueEvent, nullptr, 2, 1.5f));
    EXPECT_TRUE(CallWith<int>(record.m_queueBroadcast, nullptr, 4.0f));
    // Nothing may reach a handler at the time of queueing. The broadcast meant for both handlers
    // is still waiting here.
    EXPECT_TRUE(two.m_recorded.empty());
    AddressedBus::ExecuteQueuedEvents();
    // The handler at address 2 sees the function, its own event and the broadcast in the order
    // they were queued. The handler at address 1 gets just the broadcast.
    EXPECT_EQ(ten.m_recorded, (std::vector<float>{ -1.0f, 1.5f, 4.0f }));
    EXPECT_EQ(two.m_recorded, (std::vector<float>{ 4.0f }));

    // An address that does not convert: a warning, and the call refuses.
    m_trace.Clear();
    VQStd::string notAnAddress = "x";
    EXPECT_FALSE(CallWith(scale.m_event, &result, notAnAddress, 3));
    ASSERT_EQ(m_trace.Warnings().size(), 1u);
    EXPECT_NE(m_trace.Warnings()[0].find("Behavior: Invalid BusIdType type can't convert!"), std::string::npos) << m_trace.Warnings()[0];

    // Cleared again so that the count at the end covers the warning raised by IsCallable alone.
    // The arguments are built by hand because CallWith goes straight to Call.
    m_trace.Clear();
    VQ::BehaviorArgument arguments[2];
    arguments[0].Set(VQ::Internal::DescribeBehaviorParameter<VQStd::string>());
    arguments[0].m_value = &notAnAddress;
    int seven = 7;
    arguments[1].Set(VQ::Internal::DescribeBehaviorParameter<int>());
    arguments[1].m_value = &seven;
    // Asks whether the arguments would be accepted and returns the reason as an error. Finding the
    // text at position 0 means the message must start with it.
    auto callable = scale.m_event->IsCallable(VQStd::span<VQ::BehaviorArgument>(arguments, 2));
    ASSERT_FALSE(callable.IsSuccess());
    EXPECT_EQ(callable.GetError().find("Invalid BusIdType type can't convert! "), 0u) << callable.GetError().c_str();
    EXPECT_EQ(m_trace.Warnings().size(), 1u);
}

// The caller's text lives only as long as its call (a script's string is collected after it): a queued event carries
// the text itself, as it was when it was queued, and a null text stays null.
TEST_F(BehaviorEBusReflectionTest, QueuedEventsCarryTheTextTheyWereGiven)
{
    m_context.EBus<LabelBus>("LabelBus")->Event("Label", &LabelEvents::Label);
    const VQ::BehaviorEBusEventSender& label = m_context.FindEBusByReflectedName("LabelBus")->m_events.at("Label");
    LabelRecorder recorder(3);
    std::string text = "as it was when queued";
    const char* broadcastText = text.c_str();
    EXPECT_TRUE(CallWith<int>(label.m_queueBroadcast, nullptr, broadcastText));
    {
        std::string sent = "sent to one address";
        EXPECT_TRUE(CallWith<int>(label.m_queueEvent, nullptr, 3, static_cast<const char*>(sent.c_str())));
        // Overwriting with the same length reuses the buffer, and the string is then destroyed at
        // the end of the block. A queue that had kept just the pointer could not deliver the
        // original text.
        sent.assign(sent.size(), '#');
    }
    // The cast gives the argument the type const char*, so it is described as text like the others
    // and not as a nullptr_t.
    EXPECT_TRUE(CallWith<int>(label.m_queueBroadcast, nullptr, static_cast<const char*>(nullptr)));
    // The first text is spoiled as well before the queue runs, so the recorded label can match
    // only if the text was copied when it was queued.
    text.assign(text.size(), '#');
    LabelBus::ExecuteQueuedEvents();
    EXPECT_EQ(recorder.m_labels, (std::vector<std::string>{ "as it was when queued", "sent to one address", "<null>" }));
}

TEST_F(BehaviorEBusReflectionTest, DuplicateEventsAndDeprecatedNamesAreRefused)
{
    // The second GetValue is refused outright. The last two events are accepted but lose their
    // deprecated names: one asks for the name of a live event, the other for a deprecated name
    // that GetValue already holds.
    m_context.EBus<PlainBus>("PlainBus")
        ->Event("GetValue", &PlainEvents::GetValue, "OldGetValue")
        ->Event("GetValue", &PlainEvents::GetOther)
        ->Event("SetValue", &PlainEvents::SetValue, "GetValue")
        ->Event("SetOther", &PlainEvents::SetOther, "OldGetValue");

    const VQ::BehaviorEBus* bus = m_context.FindEBusByReflectedName("PlainBus");
    ASSERT_NE(bus, nullptr);
    // The result type shows which registration survived: GetValue returns int, whereas the refused
    // GetOther would have left float here.
    EXPECT_EQ(bus->m_events.at("GetValue").m_broadcast->GetResult()->m_typeId, VQ::VqTypeInfo<int>::Uuid());
    EXPECT_EQ(bus->m_events.at("GetValue").m_deprecatedName, "OldGetValue");
    EXPECT_TRUE(bus->m_events.at("SetValue").m_deprecatedName.empty());
    EXPECT_TRUE(bus->m_events.at("SetOther").m_deprecatedName.empty());

    const auto errors = m_trace.Errors();
    // A duplicate event counts as an error, while a clashing deprecated name is just a warning.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "BehaviorContext: Reflection inserted a duplicate event: 'GetValue' for bus 'PlainBus' - please check that you are not "
                         "reflecting the same event repeatedly. This will cause memory leaks.");
    const auto warnings = m_trace.Warnings();
    ASSERT_EQ(warnings.size(), 2u);
    EXPECT_EQ(warnings[0], "BehaviorContext: Event SetValue is attempting to use GetValue as a deprecated name, but the deprecated name is "
                           "already in use! The deprecated name is ignored!");
    EXPECT_EQ(warnings[1], "BehaviorContext: Event SetOther is attempting to use OldGetValue as a deprecated name, but the deprecated name is "
                           "already used as a deprecated name for the Event GetValue! The deprecated name is ignored!");
}

TEST_F(BehaviorEBusReflectionTest, VirtualPropertiesCheckTheirEvents)
{
    // Order matters in this chain: Early names GetValue before that event is reflected and is
    // refused, although the same getter works for Value further down.
    m_context.EBus<PlainBus>("PlainBus")
        ->VirtualProperty("Early", "GetValue", nullptr)
        ->Event("GetValue", &PlainEvents::GetValue)
        ->Event("SetValue", &PlainEvents::SetValue)
        ->Event("SetOther", &PlainEvents::SetOther)
        ->Event("WithArgument", &PlainEvents::WithArgument)
        ->Event("TwoArguments", &PlainEvents::TwoArguments)
        ->VirtualProperty("Value", "GetValue", "SetValue")
        ->VirtualProperty("WriteOnly", nullptr, "SetValue")
        ->VirtualProperty("Neither", nullptr, nullptr)
        ->VirtualProperty("Mismatch", "GetValue", "SetOther")
        ->VirtualProperty("Argument", "WithArgument", nullptr)
        ->VirtualProperty("NoResult", "SetValue", nullptr)
        ->VirtualProperty("ResultSetter", nullptr, "GetValue")
        ->VirtualProperty("TwoSetter", nullptr, "TwoArguments");

    const VQ::BehaviorEBus* bus = m_context.FindEBusByReflectedName("PlainBus");
    ASSERT_NE(bus, nullptr);
    // Value, WriteOnly and Neither remain. A missing getter, a missing setter or both are allowed,
    // whereas each of the six refused properties adds one error and no entry.
    EXPECT_EQ(bus->m_virtualProperties.size(), 3u);
    const auto& value = bus->m_virtualProperties.at("Value");
    // The property points at the senders inside m_events and does not copy them, so those elements
    // must keep their addresses for as long as the property is used.
    EXPECT_EQ(value.m_getter, &bus->m_events.at("GetValue"));
    EXPECT_EQ(value.m_setter, &bus->m_events.at("SetValue"));
    EXPECT_EQ(bus->m_virtualProperties.at("WriteOnly").m_getter, nullptr);
    EXPECT_EQ(bus->m_virtualProperties.at("Neither").m_setter, nullptr);

    const auto errors = m_trace.Errors();
    // The messages are listed in the order of the chain above, since the whole list is compared at
    // once. The type ids are formatted at run time so that the text follows the actual types.
    const std::vector<std::string> expected = {
        "BehaviorContext: EBus PlainBus, VirtualProperty Early getter event GetValue is not reflected. Make sure VirtualProperty is reflected after "
        "the Event!",
        "BehaviorContext: EBus PlainBus, VirtualProperty Mismatch getter GetValue return [" + std::string(VQ::VqTypeInfo<int>::Uuid().ToFixedString().c_str()) +
            "] and setter SetOther input argument [" + std::string(VQ::VqTypeInfo<float>::Uuid().ToFixedString().c_str()) + "] types don't match ",
        "BehaviorContext: EBus PlainBus, VirtualProperty Argument getter WithArgument can not have arguments only result",
        "BehaviorContext: EBus PlainBus, VirtualProperty NoResult getter SetValue should return result",
        "BehaviorContext: EBus PlainBus, VirtualProperty ResultSetter setter GetValue should not return result",
        "BehaviorContext: EBus PlainBus, VirtualProperty TwoSetter setter TwoArguments can have only one argument",
    };
    EXPECT_EQ(errors, expected);
}

TEST_F(BehaviorEBusReflectionTest, AttributesAttachToTheLastAddedElement)
{
    // An attribute goes to whatever the chain added last: the first one here to the bus itself,
    // the second to the Scale event.
    m_context.EBus<AddressedBus>("AddressedBus")
        ->Attribute(VQ::Crc32(1u), 10)
        ->Event("Scale", &AddressedEvents::Scale)
        ->Attribute(VQ::Crc32(2u), 20);
    // The same native bus under a second name gets an entry of its own. Here the attribute follows
    // Handler, so it belongs to the create method and not to the Record event reflected before it.
    m_context.EBus<AddressedBus>("SecondAddressed")
        ->Event("Record", &AddressedEvents::Record)
        ->Handler<AddressedBehaviorHandler>()
        ->Attribute(VQ::Crc32(3u), 30);

    const VQ::BehaviorEBus* bus = m_context.FindEBusByReflectedName("AddressedBus");
    ASSERT_NE(bus, nullptr);
    EXPECT_NE(VQ::Internal::FindBehaviorAttribute(bus->m_attributes, VQ::Crc32(1u)), nullptr);
    EXPECT_EQ(VQ::Internal::FindBehaviorAttribute(bus->m_attributes, VQ::Crc32(2u)), nullptr);
    const VQ::BehaviorEBusEventSender& scale = bus->m_events.at("Scale");
    EXPECT_NE(VQ::Internal::FindBehaviorAttribute(scale.m_attributes, VQ::Crc32(2u)), nullptr);
    for (const VQ::BehaviorMethod* method : { scale.m_broadcast, scale.m_event, scale.m_queueBroadcast, scale.m_queueEvent })
    {
        // Each dispatch method owns its own copy.
        VQ::Attribute* attribute = VQ::Internal::FindBehaviorAttribute(method->m_attributes, VQ::Crc32(2u));
        ASSERT_NE(attribute, nullptr);
        // Finding a different pointer from the sender's shows that the attribute was copied and is
        // not shared between owners.
        EXPECT_NE(attribute, VQ::Internal::FindBehaviorAttribute(scale.m_attributes, VQ::Crc32(2u)));
    }
    const VQ::BehaviorEBus* second = m_context.FindEBusByReflectedName("SecondAddressed");
    EXPECT_NE(VQ::Internal::FindBehaviorAttribute(second->m_createHandler->m_attributes, VQ::Crc32(3u)), nullptr);
    EXPECT_EQ(VQ::Internal::FindBehaviorAttribute(second->m_events.at("Record").m_attributes, VQ::Crc32(3u)), nullptr);
}

TEST_F(BehaviorEBusReflectionTest, HandlersForwardEventsToInstalledHooks)
{
    ReflectAddressed();
    const VQ::BehaviorEBus* bus = m_context.FindEBusByReflectedName("AddressedBus");
    VQ::BehaviorEBusHandler* handler = nullptr;
    VQ::BehaviorArgument created;
    // The slot takes its type from the method's own result description, and m_value is the address
    // of the local pointer, so the new handler is written straight into it.
    created.Set(*bus->m_createHandler->GetResult());
    created.m_value = &handler;
    ASSERT_TRUE(bus->m_createHandler->Call(VQStd::span<VQ::BehaviorArgument>(), &created));
    ASSERT_NE(handler, nullptr);

    const auto& events = handler->GetEvents();
    EXPECT_TRUE(events[0].HasResult());
    EXPECT_FALSE(events[1].HasResult());
    EXPECT_EQ(events[0].m_parameters.size(), 2u);
    EXPECT_EQ(events[0].m_metadataParameters.size(), 2u);
    // The event id is computed from the lower-case name, even though the event is registered as
    // "Scale".
    EXPECT_EQ(events[0].m_eventId, VQ::Crc32("scale"));

    struct Seen
    {
        std::string m_name;
        int m_index = -1;
        int m_argument = 0;
    } seen;
    // The lambda captures nothing so that it can serve as a plain function pointer, and its state
    // travels through userData. It answers with the argument plus 100, a value that the handler's
    // own fallback of -1 cannot be mistaken for.
    auto hook = [](void* userData, const char* name, int index, VQ::BehaviorArgument* result, int count, VQ::BehaviorArgument* arguments)
    {
        auto* record = static_cast<Seen*>(userData);
        record->m_name = name;
        record->m_index = index;
        if (count == 1 && result)
        {
            record->m_argument = *static_cast<int*>(arguments[0].m_value);
            *static_cast<int*>(result->m_value) = record->m_argument + 100;
        }
    };
    // An unknown name and a negative index are both refused, and the installation reports this
    // through its return value.
    EXPECT_FALSE(handler->InstallGenericHook("Unknown", hook, &seen));
    EXPECT_FALSE(handler->InstallGenericHook(-1, hook, &seen));
    EXPECT_TRUE(handler->InstallGenericHook("Scale", hook, &seen));

    int address = 5;
    VQ::BehaviorArgument id;
    id.Set(VQ::Internal::DescribeBehaviorParameter<int>());
    id.m_value = &address;
    // Connects through the untyped interface, which converts the id to int and joins address 5.
    // The call below names that same address before its value, so 3 comes back as 103.
    handler->Connect(&id);
    int result = 0;
    EXPECT_TRUE(CallWith(bus->m_events.at("Scale").m_event, &result, 5, 3));
    EXPECT_EQ(result, 103);
    EXPECT_EQ(seen.m_name, "Scale");
    EXPECT_EQ(seen.m_index, 0);
    EXPECT_EQ(seen.m_argument, 3);

    // Record has no hook: nothing happens.
    EXPECT_TRUE(CallWith<int>(bus->m_events.at("Record").m_event, nullptr, 5, 1.0f));
    // The index would have become 1 if Record had reached the hook installed for Scale.
    EXPECT_EQ(seen.m_index, 0);

    // The handler came from m_createHandler, so it is given back through m_destroyHandler. The
    // argument again holds the address of the local pointer and not the pointer itself.
    VQ::BehaviorArgument destroyed;
    destroyed.Set(*bus->m_destroyHandler->GetArgument(0));
    destroyed.m_value = &handler;
    EXPECT_TRUE(bus->m_destroyHandler->Call(VQStd::span<VQ::BehaviorArgument>(&destroyed, 1)));
}

TEST_F(BehaviorEBusReflectionTest, TypedFunctionsAndRedirectedResultsReachTheCaller)
{
    AddressedBehaviorHandler handler;
    handler.BusConnect(3);
    struct Seen
    {
        float m_recorded = 0.0f;
        // Differs from the handler's fallback of -1 and from the caller's initial 0, so a result
        // of 41 can come only from this field.
        int m_redirected = 41;
    } seen;

    // A typed function gets the user data and the native arguments.
    VQ::BehaviorEBusHandler::BusForwarderEvent& record = const_cast<VQ::BehaviorEBusHandler::BusForwarderEvent&>(handler.GetEvents()[1]);
    // The unary plus turns the lambda into a function pointer, which the cast to void* needs. The
    // type is lost here, so the signature must match the event exactly: user data first, then the
    // native arguments.
    record.m_function = reinterpret_cast<void*>(+[](void* userData, float value) { static_cast<Seen*>(userData)->m_recorded = value; });
    record.m_userData = &seen;
    // Clearing this flag selects the typed call. With it set, the pointer would be treated as a
    // generic hook, which has a different signature.
    record.m_isFunctionGeneric = false;
    AddressedBus::Event(3, &AddressedEvents::Record, 2.5f);
    EXPECT_EQ(seen.m_recorded, 2.5f);

    // A hook that points the result elsewhere still hands its value back.
    auto hook = [](void* userData, const char*, int, VQ::BehaviorArgument* result, int, VQ::BehaviorArgument*)
    { result->m_value = &static_cast<Seen*>(userData)->m_redirected; };
    // The hook never writes to the result storage it was given. It moves m_value to m_redirected,
    // and the handler must read the answer from there before returning it, which gives 41 whatever
    // value was sent.
    ASSERT_TRUE(handler.InstallGenericHook(0, hook, &seen));
    int scaled = 0;
    AddressedBus::EventResult(scaled, 3, &AddressedEvents::Scale, 1);
    EXPECT_EQ(scaled, 41);
}

TEST_F(BehaviorEBusReflectionTest, AHandlerOfTheWrongShapeIsRefused)
{
    // With both methods null, the handler is refused and the bus is left without a create method.
    m_context.EBus<PlainBus>("PlainBus")->Handler<AddressedBehaviorHandler>(nullptr, nullptr);
    EXPECT_TRUE(m_trace.HasAssert("Both creator and destructor should be provided!"));
    EXPECT_EQ(m_context.FindEBusByReflectedName("PlainBus")->m_createHandler, nullptr);
}

TEST_F(BehaviorEBusReflectionTest, ARefusedHandlerLeavesNoAttributeTargetInTheMethodsItDeleted)
{
    auto builder = m_context.EBus<PlainBus>("PlainBus");
    // This registration succeeds and makes the create method the current attribute target, which
    // is the state that the refusal below has to undo.
    builder->Handler<AddressedBehaviorHandler>();
    ASSERT_NE(builder.m_currentAttributes, nullptr);
    // Methods of another shape than the handler's: the refusal deletes them and the handler taken before.
    int (*notACreator)() = [] { return 0; };
    void (*notADestructor)(int) = [](int) {};
    builder->HandlerImpl(new VQ::Internal::BehaviorMethodImpl(notACreator, &m_context, "NotACreator"),
        new VQ::Internal::BehaviorMethodImpl(notADestructor, &m_context, "NotADestructor"));
    EXPECT_TRUE(m_trace.HasAssert("HandlerCreator my return a BehaviorEBusHandler* object"));
    EXPECT_EQ(m_context.FindEBusByReflectedName("PlainBus")->m_createHandler, nullptr);
    // The next attribute would have gone into the deleted creator's list.
    EXPECT_EQ(builder.m_currentAttributes, nullptr);
    EXPECT_EQ(builder.m_currentEventSender, nullptr);
    // With no current target the attribute must not fall back to the bus, and adding it must not
    // touch the deleted methods.
    builder->Attribute(VQ::Crc32(5u), 50);
    EXPECT_EQ(VQ::Internal::FindBehaviorAttribute(m_context.FindEBusByReflectedName("PlainBus")->m_attributes, VQ::Crc32(5u)), nullptr);
}

TEST_F(BehaviorEBusReflectionTest, RemovingReflectionTakesTheBusOut)
{
    ReflectAddressed();
    m_context.EnableRemoveReflection();
    // Running the same reflection while removal is on takes the bus out and does not register it
    // again, so no duplicate-event errors may appear.
    ReflectAddressed();
    m_context.DisableRemoveReflection();
    EXPECT_EQ(m_context.FindEBusByReflectedName("AddressedBus"), nullptr);
    EXPECT_TRUE(m_trace.Errors().empty());
}

TEST_F(BehaviorEBusReflectionTest, ScriptsRaiseAndHandleAReflectedBus)
{
    VQ::ScriptContext script;
    VqScriptTest::ErrorLog errors(script);
    // The script is bound before the bus is reflected, so this also covers a bus that arrives
    // after binding.
    script.BindTo(&m_context);
    ReflectAddressed();
    Scaler native(1, 3);

    // The first call reaches the native handler at address 1 and gives 4 * 3 = 12. The script then
    // connects a table at address 9, whose function answers 5 with 1005.
    ASSERT_TRUE(script.Execute(R"(
        tripled = AddressedBus.Event.Scale(1, 4)
        handler = AddressedBus.Connect({ Scale = function(self, value) return value + 1000 end }, 9)
        fromScript = AddressedBus.Event.Scale(9, 5)
    )")) << errors.First();
    int tripled = 0;
    int fromScript = 0;
    ASSERT_TRUE(VqScriptTest::ReadGlobal(script, "tripled", tripled));
    ASSERT_TRUE(VqScriptTest::ReadGlobal(script, "fromScript", fromScript));
    EXPECT_EQ(tripled, 12);
    EXPECT_EQ(fromScript, 1005);
    int native9 = 0;
    // The same script handler also answers a send made from native code: 1 + 1000 = 1001.
    AddressedBus::EventResult(native9, 9, &AddressedEvents::Scale, 1);
    EXPECT_EQ(native9, 1001);
    // The handler leaves the bus before its last reference is dropped, and the collection then
    // runs while the context and the script are both still alive.
    ASSERT_TRUE(script.Execute("handler:Disconnect(); handler = nil")) << errors.First();
    script.GarbageCollect();
}
