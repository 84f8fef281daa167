/*
 * Exercises the property handler registry and the generic button handler. Tests register handlers
 * built by one helper, then look them up either through a DOM node, whose attributes supply the
 * name and value type, or directly by name and type id. The ids returned at registration are what
 * lookups are compared with, and unregistering must make the next candidate answer, or none.
 * Misuse is checked through the messages the fixture's trace records. The button tests feed DOM
 * nodes to a real widget and drive it with simulated clicks, including one that deletes the widget
 * midway.
 */
#include "DPETestFixture.h"

#include <VqToolsFramework/UI/DocumentPropertyEditor/ContainerActionButtonHandler.h>
#include <VqToolsFramework/UI/DocumentPropertyEditor/GenericButtonHandler.h>

#include <VqCore/DOM/DomUtils.h>
#include <VqCore/Interface/Interface.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <Common/ReflectionApplicationStub.h>
#include <Common/PoisonFreedMemory.h>

#include <QTest>

#include <vector>

namespace
{
    using namespace VqTest::DpeView;
    using VqToolsFramework::PropertyEditorToolsSystemInterface;
    using VqToolsFramework::PropertyHandlerId;
    using VqToolsFramework::PropertyHandlerInstance;

    using PropertyHandlerRegistryTest = DpeViewTest;

    // Both ids are taken from sample values, so a handler built with one of them accepts exactly
    // the id that such a value yields.
    const VQ::Uuid BoolType = VQ::Dom::Utils::GetValueTypeId(Value(true));
    const VQ::Uuid StringType = VQ::Dom::Utils::GetValueTypeId(Str("s"));

    // Builds a registration whose predicate accepts one type id by plain equality. Any wider
    // match, such as a specialization matched through its template, therefore has to come from the
    // registry and not from this predicate. The factory makes the same test widget whatever the
    // name, so tests tell handlers apart by id.
    PropertyEditorToolsSystemInterface::HandlerData Handler(std::string_view name, VQ::Uuid accepted, bool isDefault = false)
    {
        return { name, []() { return PropertyHandlerInstance(new TestEditorHandler()); },
            [accepted](const VQ::Uuid& type) { return type == accepted; }, isDefault };
    }

    // Builds a PropertyEditor node around a value. With a null type the Type attribute is left off
    // entirely, which is how a node asks for the default handlers; a name, even an unknown one,
    // restricts the lookup to that name.
    Value EditorNode(Value value, const char* type = nullptr)
    {
        Value node = Value::CreateNode(Nodes::PropertyEditor::Name);
        if (type)
        {
            node[VQ::Name("Type")] = Str(type);
        }
        node[VQ::Name("Value")] = std::move(value);
        return node;
    }

    // Three handlers are enough to separate the rules: two share a name and type, so only
    // registration order can pick between them, and the third is the only default. With a string
    // value, the name Check finds two handlers that both refuse the type and the answer is null,
    // although the default Text handler would have accepted it.
    TEST_F(PropertyHandlerRegistryTest, NodesFindTheFirstHandlerOfTheirNameOrTheDefaultsForTheirValueType)
    {
        const PropertyHandlerId firstBool = m_registry->RegisterHandler(Handler("Check", BoolType));
        const PropertyHandlerId secondBool = m_registry->RegisterHandler(Handler("Check", BoolType));
        const PropertyHandlerId defaultString = m_registry->RegisterHandler(Handler("Text", StringType, true));

        struct Case
        {
            const char* name;
            Value node;
            PropertyHandlerId expected;
        };
        // The value is a string, yet the attribute says bool. Were the type taken from the value,
        // Check would refuse it and the lookup would give null instead of firstBool.
        Value typedByAttribute = EditorNode(Str("not a bool"), "Check");
        typedByAttribute[VQ::Name("ValueType")] = Value::FromOpaqueValue(VQStd::any(BoolType));
        const Case cases[] = {
            { "the first of two under one name wins", EditorNode(Value(true), "Check"), firstBool },
            { "a named handler that does not take the type", EditorNode(Str("x"), "Check"), nullptr },
            { "an unknown name never falls back to the defaults", EditorNode(Str("x"), "Unknown"), nullptr },
            { "no name: the defaults", EditorNode(Str("x")), defaultString },
            { "no name and no default for the type", EditorNode(Value(true)), nullptr },
            { "a default is found by its name too", EditorNode(Str("x"), "Text"), defaultString },
            { "ValueType wins over the value", typedByAttribute, firstBool },
        };
        for (const Case& testCase : cases)
        {
            SCOPED_TRACE(testCase.name);
            EXPECT_EQ(m_registry->GetPropertyHandlerForNode(testCase.node), testCase.expected);
        }

        // Removing the first entry must leave the rest of the list under that name intact, so the
        // second registration now answers.
        m_registry->UnregisterHandler(firstBool);
        EXPECT_EQ(m_registry->GetPropertyHandlerForNode(EditorNode(Value(true), "Check")), secondBool);
        // A default handler can be reached both by name and by type. This lookup has no name, so
        // it shows that removal also clears the defaults.
        m_registry->UnregisterHandler(defaultString);
        EXPECT_EQ(m_registry->GetPropertyHandlerForNode(EditorNode(Str("x"))), nullptr);
        // Lookups that find nothing are ordinary answers: none of the null results above may raise
        // an assert.
        EXPECT_TRUE(m_trace.Asserts().empty());
    }

    // Emptying a name must not block it for later registrations. The second half passes ids that
    // the registry cannot resolve: one points to a HandlerData it never stored, the other is null.
    TEST_F(PropertyHandlerRegistryTest, AnEmptiedNameIsReusedAndUnregisteringTwiceOnlyWarns)
    {
        const PropertyHandlerId only = m_registry->RegisterHandler(Handler("Solo", BoolType));
        m_registry->UnregisterHandler(only);
        const PropertyHandlerId again = m_registry->RegisterHandler(Handler("Solo", BoolType));
        EXPECT_EQ(m_registry->GetPropertyHandlerForNode(EditorNode(Value(true), "Solo")), again);

        // A registered id of another registry names a list this one never had.
        VqToolsFramework::PropertyEditorToolsSystemInterface::HandlerData stranger = Handler("Stranger", BoolType);
        // An id is the address of a HandlerData, so a local object is enough to stand for an
        // unknown handler.
        m_registry->UnregisterHandler(&stranger);
        m_registry->UnregisterHandler(nullptr);
        // The whole list is compared, so the unknown id gives exactly one warning. The null id is
        // reported with a different message, which is not among these warnings and is looked for
        // separately.
        EXPECT_EQ(m_trace.Warnings(), std::vector<std::string>{ "DPE: UnregisterHandler: the specified handler was not found" });
        EXPECT_TRUE(m_trace.Saw("Attempted to unregister an invalid handler ID"));
    }

    // After the first removal the id is a dangling pointer. The registry may compare it with the
    // addresses it holds but must not follow it, for instance to read the name that would lead to
    // the right list.
    TEST_F(PropertyHandlerRegistryTest, AnIdUnregisteredAlreadyIsNotReadAgain)
    {
        // Valgrind shows the fault: the second call used to read the freed handler.
        const PropertyHandlerId gone = m_registry->RegisterHandler(Handler("Text", StringType, true));
        // A second handler with the same name and type keeps the list from being empty, so the
        // repeated removal has something to search and must leave it alone.
        const PropertyHandlerId kept = m_registry->RegisterHandler(Handler("Text", StringType, true));
        m_registry->UnregisterHandler(gone);
        m_registry->UnregisterHandler(gone);
        EXPECT_EQ(m_trace.Warnings(), std::vector<std::string>{ "DPE: UnregisterHandler: the specified handler was not found" });
        // One lookup without a name and one with it: the surviving handler must still be in the
        // defaults and in the list for its name.
        EXPECT_EQ(m_registry->GetPropertyHandlerForNode(EditorNode(Str("x"))), kept);
        EXPECT_EQ(m_registry->GetPropertyHandlerForNode(EditorNode(Str("x"), "Text")), kept);
        m_registry->UnregisterHandler(kept);
        EXPECT_EQ(m_registry->GetPropertyHandlerForNode(EditorNode(Str("x"))), nullptr);
    }

    // A node of another kind and a plain value both fail the PropertyEditor check, and a null id
    // cannot be instantiated. Each call returns null and records one assert, in call order, so the
    // expected list has the lookup message twice and then the instantiation message.
    TEST_F(PropertyHandlerRegistryTest, BrokenRequestsAreAssertedAndAnswerNothing)
    {
        EXPECT_EQ(m_registry->GetPropertyHandlerForNode(Label("not an editor")), nullptr);
        EXPECT_EQ(m_registry->GetPropertyHandlerForNode(Value(true)), nullptr);
        EXPECT_EQ(m_registry->CreateHandlerInstance(nullptr), nullptr);
        EXPECT_EQ(m_trace.Asserts(),
            (std::vector<std::string>{ "Attempted to look up a property handler for a value that is not a PropertyEditor node",
                "Attempted to look up a property handler for a value that is not a PropertyEditor node",
                "Attempted to instantiate an invalid property handler" }));
    }

    TEST_F(PropertyHandlerRegistryTest, AHandlerOfAClassTemplateServesItsSpecializations)
    {
        VqTest::ReflectionApplicationStub application;
        using Ints = VQStd::vector<int>;
        // The specialization has to be reflected first, because the lookup on the next line finds
        // its generic class info in this serialize context.
        VQ::SerializeGenericTypeInfo<Ints>::GetGenericInfo()->Reflect(&application.Serialize());
        const VQ::Uuid genericVector = application.Serialize().FindGenericClassInfo(VQ::VqTypeInfo<Ints>::Uuid())->GetGenericTypeId();
        // If both ids were equal, the lookups below would succeed by plain equality and prove
        // nothing about templates.
        ASSERT_NE(genericVector, VQ::VqTypeInfo<Ints>::Uuid());

        // The handler accepts only the template's id, while the lookups ask with the id of the int
        // vector. They can succeed only if the registry also tries the generic id behind a
        // specialization, both for the defaults and for a named handler.
        const PropertyHandlerId vectors = m_registry->RegisterHandler(Handler("Vector", genericVector, true));
        EXPECT_EQ(m_registry->GetPropertyHandlerForType("", VQ::VqTypeInfo<Ints>::Uuid()), vectors);
        EXPECT_EQ(m_registry->GetPropertyHandlerForType("Vector", VQ::VqTypeInfo<Ints>::Uuid()), vectors);
        EXPECT_EQ(m_registry->GetPropertyHandlerForType("Other", VQ::VqTypeInfo<Ints>::Uuid()), nullptr) << "the name is kept";
        EXPECT_EQ(m_registry->GetPropertyHandlerForType("", BoolType), nullptr);
    }

    // The registry publishes itself as the process-wide interface while it lives, and it answers
    // for the two button names without any registration by this test.
    TEST_F(PropertyHandlerRegistryTest, TheRegistryIsTheProcessInterfaceAndServesBothButtons)
    {
        EXPECT_EQ(VQ::Interface<PropertyEditorToolsSystemInterface>::Get(), m_registry.get());
        EXPECT_STREQ(m_registry->RTTI_GetTypeName(), "PropertyEditorToolsSystem");

        const PropertyHandlerId generic = m_registry->GetPropertyHandlerForType("GenericButton", BoolType);
        const PropertyHandlerId container = m_registry->GetPropertyHandlerForType("ContainerActionButton", StringType);
        ASSERT_NE(generic, nullptr);
        ASSERT_NE(container, nullptr);
        // Keeping this instance alive matters for the comparison below: a second allocation cannot
        // land on the same address while the first one still occupies it.
        PropertyHandlerInstance button = m_registry->CreateHandlerInstance(generic);
        EXPECT_NE(dynamic_cast<VqToolsFramework::GenericButtonHandler*>(button.get()), nullptr);
        EXPECT_NE(dynamic_cast<VqToolsFramework::ContainerActionButtonHandler*>(m_registry->CreateHandlerInstance(container).get()), nullptr);
        EXPECT_NE(m_registry->CreateHandlerInstance(generic), button) << "a new widget every time";

        // A repeated call must not displace the handlers already in place, so an id obtained
        // earlier remains the answer for its name.
        m_registry->RegisterDefaultHandlers();
        EXPECT_EQ(m_registry->GetPropertyHandlerForType("GenericButton", BoolType), generic) << "the first pair still answers";

        // Destroying the registry has to withdraw the interface pointer too. This stays last,
        // since m_registry is null from here on.
        m_registry.reset();
        EXPECT_EQ(VQ::Interface<PropertyEditorToolsSystemInterface>::Get(), nullptr);
    }

    // The first half checks the caption, with a new button for each case. The second half clicks
    // one button while its OnActivate attribute changes, using a shared list to record which
    // callbacks ran and in what order.
    TEST_F(PropertyHandlerRegistryTest, AGenericButtonShowsItsTextAndInvokesItsCallbackWhenClicked)
    {
        struct Case
        {
            const char* name;
            Value buttonText;
            QString shown;
        };
        // The third text is passed with its explicit length of 9 bytes: two letters, the NUL and
        // six more letters. Without the length the string_view would end at the NUL by itself and
        // the case would not test the button.
        const Case cases[] = {
            { "text", Str("Apply"), QStringLiteral("Apply") },
            { "no text attribute", Value(), QString() },
            { "up to an embedded NUL", Value(std::string_view("Ok\0hidden", 9), true), QStringLiteral("Ok") },
        };
        for (const Case& testCase : cases)
        {
            SCOPED_TRACE(testCase.name);
            VqToolsFramework::GenericButtonHandler button;
            Value node = Value::CreateNode(Nodes::PropertyEditor::Name);
            // A null text stands for a missing attribute: the node then carries no ButtonText at
            // all, rather than one holding null.
            if (!testCase.buttonText.IsNull())
            {
                node[VQ::Name("ButtonText")] = testCase.buttonText;
            }
            button.SetValueFromDom(node);
            EXPECT_EQ(button.text(), testCase.shown);
            EXPECT_TRUE(button.autoRaise());
        }

        std::vector<int> calls;
        Value onActivate(Value::FromOpaqueValue(VQStd::any(VQStd::function<void()>([&calls]() { calls.push_back(1); }))));
        Value both(VQ::Dom::Type::Array);
        both.ArrayPushBack(onActivate);
        both.ArrayPushBack(Value::FromOpaqueValue(VQStd::any(VQStd::function<void()>([&calls]() { calls.push_back(2); }))));
        // The opaque value holds a different function type, so it cannot be taken out as a
        // function without parameters. The click must then do nothing; a 9 in the list would show
        // that it was called.
        Value wrongSignature(Value::FromOpaqueValue(VQStd::any(VQStd::function<void(int)>([&calls](int) { calls.push_back(9); }))));

        VqToolsFramework::GenericButtonHandler button;
        button.resize(60, 24);
        button.show();
        Value node = Value::CreateNode(Nodes::PropertyEditor::Name);
        node[VQ::Name("OnActivate")] = both;
        button.SetValueFromDom(node);
        QTest::mouseClick(&button, Qt::LeftButton);
        EXPECT_EQ(calls, (std::vector<int>{ 1, 2 })) << "an array calls each, in order";

        node[VQ::Name("OnActivate")] = wrongSignature;
        // Setting the node again replaces what the button invokes. If the earlier array were still
        // in place, this click would append 1 and 2 once more.
        button.SetValueFromDom(node);
        QTest::mouseClick(&button, Qt::LeftButton);
        EXPECT_TRUE(button.ResetToDefaults());
        QTest::mouseClick(&button, Qt::LeftButton);
        EXPECT_EQ(calls, (std::vector<int>{ 1, 2 })) << "another signature and a reset button call nothing";
    }
} // namespace

namespace
{
    // A callback may close the view, and the button goes with it while its click is still being handled.
    TEST_F(PropertyHandlerRegistryTest, AGenericButtonDestroyedByItsCallbackFinishesTheClick)
    {
        // Declared before the button is allocated, so it covers the button's whole life and the
        // rest of the click after the delete.
        VqTest::ScopedFreedMemoryPoison poison;
        std::vector<int> calls;
        auto* button = new VqToolsFramework::GenericButtonHandler();
        button->resize(60, 24);
        button->show();
        // The body is wrapped in the exact function type that the button tests above use for a
        // callback that gets called.
        const auto callback = [](std::function<void()> body) { return Value::FromOpaqueValue(VQStd::any(VQStd::function<void()>(std::move(body)))); };
        {
            // The array and the node go out of scope before the click, so the callbacks run from
            // what the button itself kept.
            Value callbacks(VQ::Dom::Type::Array);
            callbacks.ArrayPushBack(callback([&] {
                calls.push_back(1);
                // The button dies inside the first of two callbacks. For the second one to run,
                // the rest of the click cannot depend on members of the button.
                delete button;
            }));
            callbacks.ArrayPushBack(callback([&] { calls.push_back(2); }));
            Value node = Value::CreateNode(Nodes::PropertyEditor::Name);
            node[VQ::Name("OnActivate")] = callbacks;
            button->SetValueFromDom(node);
        }
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_EQ(calls, (std::vector<int>{ 1, 2 }));
    }
} // namespace
