/*
 * Builds small documents of labelled rows, hands them as sources to a LabeledRowAggregateAdapter
 * and checks the single document it merges them into. Edits go one way as patches: a source
 * changes, the aggregate translates the change, and a View attached to the aggregate collects the
 * result. Messages go the other way: a test reads the change message out of a merged editor, calls
 * it and looks at what reached the sources, recorded in the shared g_changes or in a source's own
 * list. Merged documents are mostly compared as short outline strings such as "a(b),c", and a
 * view's document is often compared in depth with the aggregate's contents as well. A randomized
 * test repeats this with generated edits, taking a newly built aggregate of the same final
 * documents as the expected answer.
 */
#include <VqFramework/DocumentPropertyEditor/AggregateAdapter.h>
#include <VqFramework/DocumentPropertyEditor/DocumentSchema.h>
#include <VqFramework/DocumentPropertyEditor/ExpanderSettings.h>

#include <VqCore/DOM/DomUtils.h>
#include <VqCore/RTTI/Attribute.h>
#include <VqCore/RTTI/AttributeDom.h>

#include "Common/NameDictionaryScope.h"
#include <Support/RandomRounds.h>
#include "Common/RecordingTrace.h"
#include "DocumentPropertyEditor/DocumentTestSupport.h"
#include "DocumentPropertyEditor/AdapterCallbackMatrix.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace AggregateAdapterTests
{
    using namespace VQ::DocumentPropertyEditor;
    using VQ::Dom::Path;
    using VQ::Dom::Patch;
    using VQ::Dom::PatchOperation;
    using VQ::Dom::Value;

    ::testing::Environment* const s_names = ::testing::AddGlobalTestEnvironment(new VqTest::NameDictionaryEnvironment());

    //! Calls of the editors' change callbacks, by source.
    std::vector<std::string> g_changes;

    using VqTest::Dpe::Key;

    Value Label(std::string_view text)
    {
        return VqTest::Dpe::LabelNode(VqTest::Dpe::Text(text));
    }

    //! A row: its label, an editor holding the value (with a change callback naming the source), then its sub-rows.
    Value Row(const std::string& source, std::string_view text, Value value, std::vector<Value> rows = {})
    {
        // The order of the children fixes the paths used by the tests: the label is child 0, the
        // editor child 1, and sub-rows start at child 2. So in a source "/0/0/Value" is the first
        // row's label text, "/0/1/Value" its edited value and "/0/2" its first sub-row. Merged
        // rows are laid out differently, with sub-rows in front.
        Value row = Value::CreateNode(GetNodeTypeName<Nodes::Row>());
        row.ArrayPushBack(Label(text));
        Value editor = Value::CreateNode(GetNodeTypeName<Nodes::PropertyEditor>());
        editor[Key("Value")] = std::move(value);
        // The callback captures its own copies of both strings, because text is a view whose
        // characters may be gone by the time the callback runs. A call leaves an entry such as
        // "1:a" in g_changes.
        editor[Key("OnChanged")] = Nodes::PropertyEditor::OnChanged.ValueToDom(
            [source, label = std::string(text)](const Value&, Nodes::ValueChangeType) { g_changes.push_back(source + ":" + label); });
        row.ArrayPushBack(std::move(editor));
        for (Value& child : rows)
        {
            row.ArrayPushBack(std::move(child));
        }
        return row;
    }

    //! A change message bound to the adapter itself, as an adapter binds its own editors.
    Value ChangeMessageTo(DocumentAdapter* adapter, Path origin)
    {
        // The origin is stored in the message as plain data, so it keeps naming the path given
        // here even when rows of the source move later. Tests use that to tell which editor a
        // message came from.
        BoundAdapterMessage message;
        message.m_adapter = adapter;
        message.m_messageName = Key("OnChanged");
        message.m_messageOrigin = std::move(origin);
        return message.MarshalToDom();
    }

    //! A source that records the origin of every message that reaches it.
    class OriginRecordingSource : public BasicAdapter
    {
    public:
        // Origins in order of arrival, as path text such as "/0/2". The list grows until a test
        // clears it, so tests that send several messages clear it before each one.
        std::vector<std::string> m_reached;

    protected:
        Value HandleMessage(const AdapterMessage& message) override
        {
            // The path's text is of the VQStd string type, so it is copied by data and size into
            // the standard string the expectations compare with.
            const VQStd::string origin = message.m_messageOrigin.ToString();
            m_reached.emplace_back(origin.data(), origin.size());
            return Value();
        }
    };

    std::string FirstLabel(const Value& row)
    {
        // The label is looked up by the aggregate class's own function, so outlines name rows by
        // the label that class reads from them. The result is copied into a string that does not
        // depend on the row.
        return std::string(LabeledRowAggregateAdapter::GetFirstLabel(row));
    }

    //! "a(b),c": rows by first label, sub-rows in brackets; values-differ rows carry a "!".
    std::string Outline(const Value& value)
    {
        std::string text;
        for (const Value& child : value.GetArray())
        {
            // Labels and editors are children of a row too, so they are passed over here; the
            // inner loop looks at them when it searches for the marker.
            if (!DocumentAdapter::IsRow(child))
            {
                continue;
            }
            // The comma depends on the text so far, not on the number of rows. A row without a
            // label whose values agree adds no text, so a document of just that row gives an empty
            // outline.
            if (!text.empty())
            {
                text += ',';
            }
            text += FirstLabel(child);
            for (const Value& element : child.GetArray())
            {
                // The order of the tests matters: the member may be read once the element is known
                // to be a node that has it, and GetString may be called once the value is known to
                // be a string, since editors here usually hold numbers. The sought element is the
                // label that reads "Values Differ".
                if (element.IsNode() && element.HasMember(Key("Value")) && element[Key("Value")].IsString() &&
                    element[Key("Value")].GetString() == "Values Differ")
                {
                    text += '!';
                }
            }
            // Recursing after the element loop puts the "!" before the brackets wherever the
            // sub-rows stand in the array, as in "p!(c)".
            const std::string inner = Outline(child);
            if (!inner.empty())
            {
                text += "(" + inner + ")";
            }
        }
        return text;
    }

    // Outlines the view's own m_document, so an expectation on it covers what the aggregate told
    // its listeners, while an outline of GetContents covers what the aggregate itself returns.
    struct View : VqTest::Dpe::DocumentView
    {
        using DocumentView::DocumentView;
        // The call is qualified because this member hides the free function of the same name
        // inside the struct.
        std::string Outline() const { return AggregateAdapterTests::Outline(m_document); }
    };

    // GoogleTest makes a new fixture object for each test, so a test starts with an aggregate that
    // has no sources. The global g_changes is not part of the fixture and keeps its entries
    // between tests.
    class AggregateTest : public ::testing::Test
    {
    protected:
        std::shared_ptr<BasicAdapter> Source(Value document)
        {
            auto source = std::make_shared<BasicAdapter>(std::move(document));
            m_sources.push_back(source);
            return source;
        }

        // The aggregate is left with its default settings, under which disagreeing rows are shown
        // as "values differ" rows. Tests that want the merged editors whatever the values switch
        // m_generateValuesDifferRows off before adding sources.
        std::shared_ptr<LabeledRowAggregateAdapter> m_aggregate = std::make_shared<LabeledRowAggregateAdapter>();
        // A second owner beside the aggregate: a source made by Source() lives until the fixture
        // goes, even after ClearAdapters or after m_aggregate has been replaced.
        std::vector<std::shared_ptr<BasicAdapter>> m_sources;
    };

    // With nothing to merge the contents are still a proper Adapter node with an empty array, not
    // a null value, so callers can walk them without a special case.
    TEST_F(AggregateTest, WithoutSourcesTheDocumentHasNoRows)
    {
        const Value contents = m_aggregate->GetContents();
        EXPECT_EQ(contents.GetNodeName(), GetNodeTypeName<Nodes::Adapter>());
        EXPECT_TRUE(contents.IsArrayEmpty());
    }

    // With a single source there is no row to lack a partner, so the whole document is shown. The
    // source's row a is label, editor, b; the merged one is b, label, editor, which still makes
    // three children but shifts the label to index 1 and the editor to index 2.
    TEST_F(AggregateTest, OneSourceIsShownWholeWithChildRowsFirst)
    {
        m_aggregate->AddAdapter(Source(VqTest::Dpe::AdapterNode({ Row("s", "a", Value(1), { Row("s", "b", Value(2)) }), Row("s", "c", Value(3)) })));
        const Value contents = m_aggregate->GetContents();
        EXPECT_EQ(Outline(contents), "a(b),c");
        const Value& a = contents[0];
        ASSERT_EQ(a.ArraySize(), 3u);
        EXPECT_TRUE(DocumentAdapter::IsRow(a[0]));
        EXPECT_EQ(a[1].GetNodeName(), GetNodeTypeName<Nodes::Label>());
        // The merged row is a bare container: nothing may be attached to it as a member.
        EXPECT_EQ(a.MemberCount(), 0u);
    }

    // The first source lists a, x, b and the second b, a. Row x has no partner and is dropped; a
    // and b pair although their positions differ, and they come out in the first source's order.
    TEST_F(AggregateTest, RowsPairByLabelInTheFirstSourcesOrderAndUnsharedRowsAreLeftOut)
    {
        m_aggregate->m_generateValuesDifferRows = false;
        m_aggregate->AddAdapter(Source(VqTest::Dpe::AdapterNode({ Row("1", "a", Value(1)), Row("1", "x", Value(1)), Row("1", "b", Value(1)) })));
        m_aggregate->AddAdapter(Source(VqTest::Dpe::AdapterNode({ Row("2", "b", Value(1)), Row("2", "a", Value(1)) })));
        EXPECT_EQ(Outline(m_aggregate->GetContents()), "a,b");
    }

    // Row a holds 1 and 2 and turns into a row of three children: its label, the "Values Differ"
    // label and a button. Row b holds 5 in both sources and keeps its ordinary form, so one
    // document shows both forms side by side.
    TEST_F(AggregateTest, RowsWhoseValuesDisagreeShowAsValuesDiffer)
    {
        m_aggregate->AddAdapter(Source(VqTest::Dpe::AdapterNode({ Row("1", "a", Value(1)), Row("1", "b", Value(5)) })));
        m_aggregate->AddAdapter(Source(VqTest::Dpe::AdapterNode({ Row("2", "a", Value(2)), Row("2", "b", Value(5)) })));
        const Value contents = m_aggregate->GetContents();
        EXPECT_EQ(Outline(contents), "a!,b");
        const Value& differ = contents[0];
        ASSERT_EQ(differ.ArraySize(), 3u);
        EXPECT_EQ(Nodes::PropertyEditor::Type.ReadFromNode(differ[2]), VQStd::string_view("GenericButton"));
        EXPECT_EQ(Nodes::Button::ButtonText.ReadFromNode(differ[2]), VQStd::string_view("Edit Anyway"));
        // The button is told to share the column of the "Values Differ" text in front of it.
        EXPECT_EQ(Nodes::PropertyEditor::SharePriorColumn.ReadFromNode(differ[2]), true);
    }

    TEST_F(AggregateTest, EditAnywayShowsTheFirstSourcesRow)
    {
        m_aggregate->AddAdapter(Source(VqTest::Dpe::AdapterNode({ Row("1", "a", Value(1)) })));
        m_aggregate->AddAdapter(Source(VqTest::Dpe::AdapterNode({ Row("2", "a", Value(2)) })));
        View view(*m_aggregate);
        ASSERT_EQ(view.Outline(), "a!");
        // Without sub-rows the button is child 2, after the label and the "Values Differ" text.
        // Its OnActivate must unmarshal into a message bound to an adapter, otherwise there is
        // nothing to press.
        const auto button = BoundAdapterMessage::TryMarshalFromDom(view.m_document[0][2][Key("OnActivate")]);
        ASSERT_TRUE(button.has_value());
        EXPECT_TRUE((*button)(Value(VQ::Dom::Type::Array)).IsNull());
        // The marker disappears although the sources still hold 1 and 2: pressing the button
        // changes how the row is shown, not the values.
        EXPECT_EQ(view.Outline(), "a");
        // The listener gets one patch that begins with a replacement. The empty g_changes shows
        // that switching the row's form does not run the editors' change callbacks.
        ASSERT_EQ(view.m_patches.size(), 1u);
        EXPECT_EQ(view.m_patches[0][0].GetType(), PatchOperation::Type::Replace);
        EXPECT_TRUE(g_changes.empty());
    }

    // Both sources have p(c), where p differs (1 and 2) and c agrees (3). When the button swaps
    // p's form, c has to stay under it, both in the patched view and in the aggregate's contents.
    TEST_F(AggregateTest, EditAnywayKeepsTheRowsChildRows)
    {
        m_aggregate->AddAdapter(Source(VqTest::Dpe::AdapterNode({ Row("1", "p", Value(1), { Row("1", "c", Value(3)) }) })));
        m_aggregate->AddAdapter(Source(VqTest::Dpe::AdapterNode({ Row("2", "p", Value(2), { Row("2", "c", Value(3)) }) })));
        View view(*m_aggregate);
        ASSERT_EQ(view.Outline(), "p!(c)");
        // Past the child row c: the label, "Values Differ", then the button.
        const auto button = BoundAdapterMessage::TryMarshalFromDom(view.m_document[0][3][Key("OnActivate")]);
        ASSERT_TRUE(button.has_value());
        (*button)(Value(VQ::Dom::Type::Array));
        EXPECT_EQ(view.Outline(), "p(c)");
        EXPECT_TRUE(VQ::Dom::Utils::DeepCompareIsEqual(view.m_document, m_aggregate->GetContents()));
    }

    //! A source whose editor binds its change message to itself, as adapters do; it records what reaches it.
    class RecordingSource : public BasicAdapter
    {
    public:
        explicit RecordingSource(std::string name)
            : m_name(std::move(name))
        {
            // The row starts out with the recording lambda from Row, and the next line overwrites
            // that with a message bound to this object. The path "/0/1" is the editor, the second
            // child of the first row. The contents are set in the constructor body because the
            // message needs the address of this object.
            Value row = Row(m_name, "a", Value(1));
            row.MutableArrayAt(1)[Key("OnChanged")] = ChangeMessageTo(this, Path(std::string_view("/0/1")));
            SetContents(VqTest::Dpe::AdapterNode({ std::move(row) }));
        }

    protected:
        Value HandleMessage(const AdapterMessage& message) override
        {
            g_changes.push_back(m_name + ":" + std::string(message.m_messageName.GetStringView()));
            // Answering with the source's name lets a test see whose result the aggregate passed
            // back.
            return Value(VQStd::string_view(m_name), true);
        }

    private:
        std::string m_name;
    };

    // Calls the merged editor's message once and expects it to be handed on to all three sources
    // in the order they were added. The temporary pointers are not kept, so here the aggregate
    // alone owns the sources.
    TEST_F(AggregateTest, EditsReachEverySourceInOrder)
    {
        g_changes.clear();
        m_aggregate->m_generateValuesDifferRows = false;
        for (const char* source : { "1", "2", "3" })
        {
            m_aggregate->AddAdapter(std::make_shared<RecordingSource>(source));
        }
        const Value contents = m_aggregate->GetContents();
        // The merged editor's callback is a message bound to the aggregate.
        const auto bound = BoundAdapterMessage::TryMarshalFromDom(contents[0][1][Key("OnChanged")]);
        ASSERT_TRUE(bound.has_value());
        // The sources bound their editors to themselves, so finding the aggregate here shows that
        // the merged editor carries a new binding instead of the first source's.
        EXPECT_EQ(bound->m_adapter, m_aggregate.get());
        Value arguments(VQ::Dom::Type::Array);
        arguments.ArrayPushBack(Value(4));
        // Three sources answer with their names, and the caller receives the answer of the last
        // one.
        EXPECT_EQ((*bound)(arguments).GetString(), "3");
        EXPECT_EQ(g_changes, (std::vector<std::string>{ "1:OnChanged", "2:OnChanged", "3:OnChanged" }));
    }

    //! A source with rows "a" (its editor bound to the source) and "b"; handling a message runs a hook once.
    class HookedSource : public RecordingSource
    {
    public:
        // The name is copied to the base, not moved, because the body still needs it for row b.
        explicit HookedSource(std::string name)
            : RecordingSource(name)
        {
            // The base constructor has already set a document with row a. It is fetched, extended
            // by row b and set again, so a stays row 0, where its bound message says it is.
            Value contents = GetContents();
            contents.ArrayPushBack(Row(name, "b", Value(1)));
            SetContents(std::move(contents));
        }

        // Runs at the next message, before that message is recorded, and is then dropped. An empty
        // function means that nothing extra happens.
        std::function<void()> m_hook;

    protected:
        Value HandleMessage(const AdapterMessage& message) override
        {
            // The hook is moved into a local, which keeps the callable alive while it runs. The
            // member is then cleared explicitly, because a moved-from std::function is left in an
            // unspecified state, and it is cleared before the call so that a message arriving
            // during the hook does not run it again.
            if (std::function<void()> hook = std::move(m_hook))
            {
                m_hook = nullptr;
                hook();
            }
            // Recording comes after the hook, so the entry also shows that the source could finish
            // its handling once the hook had changed the sources.
            return RecordingSource::HandleMessage(message);
        }
    };

    // The first source's handler upsets the aggregate in the middle of forwarding an edit, by
    // removing the edited row everywhere or by clearing the sources. The second source must still
    // get the message, which requires the aggregate to settle whom it will call, and to hold them,
    // before the first call.
    TEST_F(AggregateTest, AnEditWhoseHandlingChangesTheSourcesStillReachesEverySource)
    {
        struct Case
        {
            const char* m_name;
            std::function<void(RowAggregateAdapter&, HookedSource&, HookedSource&)> m_hook;
            // What the view must show afterwards: row b when just row a was removed, an empty
            // outline when the sources were let go.
            const char* m_outline;
        };
        const Case cases[] = {
            { "the edited row leaves every source",
                [](RowAggregateAdapter&, HookedSource& first, HookedSource& second)
                {
                    first.RequestContentChange(Patch{ PatchOperation::RemoveOperation(Path(std::string_view("/0"))) });
                    second.RequestContentChange(Patch{ PatchOperation::RemoveOperation(Path(std::string_view("/0"))) });
                },
                "b" },
            { "the aggregate lets go of every source",
                [](RowAggregateAdapter& aggregate, HookedSource&, HookedSource&) { aggregate.ClearAdapters(); }, "" },
        };
        for (const Case& test : cases)
        {
            SCOPED_TRACE(test.m_name);
            g_changes.clear();
            // The hook of a case changes the aggregate for good, so the next case starts with a
            // new one.
            m_aggregate = std::make_shared<LabeledRowAggregateAdapter>();
            m_aggregate->m_generateValuesDifferRows = false;
            auto first = std::make_shared<HookedSource>("1");
            {
                // This block ends the test's own ownership of the second source before the message
                // is sent. In the case that calls ClearAdapters the source then survives until its
                // turn only if the forwarding itself holds it. The hook captures raw pointers,
                // since a shared pointer to the aggregate inside a source that the aggregate owns
                // would form a cycle.
                auto second = std::make_shared<HookedSource>("2");
                m_aggregate->AddAdapter(first);
                m_aggregate->AddAdapter(second);
                // The second source lives in the aggregate only.
                first->m_hook = [aggregate = m_aggregate.get(), &test, one = first.get(), two = second.get()]
                { test.m_hook(*aggregate, *one, *two); };
            }
            View view(*m_aggregate);
            const auto bound = BoundAdapterMessage::TryMarshalFromDom(view.m_document[0][1][Key("OnChanged")]);
            ASSERT_TRUE(bound.has_value());
            Value arguments(VQ::Dom::Type::Array);
            arguments.ArrayPushBack(Value(4));
            // The answer "2" comes from the source that was reached after the hook had run.
            EXPECT_EQ((*bound)(arguments).GetString(), "2");
            EXPECT_EQ(g_changes, (std::vector<std::string>{ "1:OnChanged", "2:OnChanged" }));
            EXPECT_EQ(view.Outline(), test.m_outline);
            EXPECT_TRUE(VQ::Dom::Utils::DeepCompareIsEqual(view.m_document, m_aggregate->GetContents()));
        }
    }

    // Row stores a lambda as its callback, which is opaque to the DOM. Called through the
    // aggregate's message, it is not run: the result is an opaque value and g_changes stays empty.
    TEST_F(AggregateTest, OpaqueCallbacksAreNotCalledThroughTheAggregate)
    {
        g_changes.clear();
        m_aggregate->m_generateValuesDifferRows = false;
        m_aggregate->AddAdapter(Source(VqTest::Dpe::AdapterNode({ Row("1", "a", Value(1)) })));
        const auto bound = BoundAdapterMessage::TryMarshalFromDom(m_aggregate->GetContents()[0][1][Key("OnChanged")]);
        ASSERT_TRUE(bound.has_value());
        EXPECT_TRUE((*bound)(Value(VQ::Dom::Type::Array)).IsOpaqueValue());
        EXPECT_TRUE(g_changes.empty());
    }

    TEST_F(AggregateTest, ALegacyCallbackFormIsCalledOnlyThroughAnAttributePointer)
    {
        // A source's callback in the legacy object form is called through its pointer only when that pointer was
        // handed out as one to an attribute; a pointer to anything else would be called as an attribute.
        int calls = 0;
        // The callable and the number stay in this scope for the whole test because the values
        // built from them hold just their addresses.
        VQ::AttributeInvocable<void(int)> callable([&calls](int) { ++calls; });
        int number = 5;
        struct Case
        {
            const char* m_name;
            Value m_pointer;
            int m_calls;
        };
        // Both cases end up as a typed pointer stored under "attribute". The first takes it from
        // the default DOM form of a real attribute; the second marshals the address of an int,
        // which must not be called.
        const Case cases[] = {
            { "an attribute", VQ::Internal::AttributeDefaultDomForm(&callable, VQ::VqTypeInfo<VQ::AttributeInvocable<void(int)>>::Uuid())
                                  [std::string_view("attribute")], 1 },
            { "a pointer to a number", VQ::Dom::Utils::MarshalTypedPointerToValue(&number, VQ::VqTypeInfo<int>::Uuid()), 0 },
        };
        for (const Case& test : cases)
        {
            SCOPED_TRACE(test.m_name);
            calls = 0;
            Value row = Row("1", "a", Value(1));
            // The legacy object is put together by hand in the same way for both cases, so the
            // kind of pointer is the one difference between them. It replaces the lambda that Row
            // installed on the editor.
            Value form(VQ::Dom::Type::Object);
            form.AddMember(std::string_view("$type"), Value(std::string_view("VQ::Attribute"), true));
            form.AddMember(std::string_view("attribute"), test.m_pointer);
            row.MutableArrayAt(1)[Key("OnChanged")] = std::move(form);
            m_aggregate = std::make_shared<LabeledRowAggregateAdapter>();
            m_aggregate->m_generateValuesDifferRows = false;
            m_aggregate->AddAdapter(Source(VqTest::Dpe::AdapterNode({ std::move(row) })));
            const auto bound = BoundAdapterMessage::TryMarshalFromDom(m_aggregate->GetContents()[0][1][Key("OnChanged")]);
            ASSERT_TRUE(bound.has_value());
            // One argument, to match the single int parameter of the callable.
            Value arguments(VQ::Dom::Type::Array);
            arguments.ArrayPushBack(Value(4));
            VqTest::RecordingTrace trace;
            (*bound)(arguments);
            EXPECT_EQ(calls, test.m_calls);
            // The message must be reported exactly when nothing was called: expected for the
            // number, and just as firmly not expected for the attribute.
            EXPECT_EQ(trace.Saw("message attribute is not invokable!"), test.m_calls == 0);
        }
    }

    // The merged row shows the first source's editor at another index than the source has it, so
    // the path in the source's patch has to be rewritten before it reaches the view.
    TEST_F(AggregateTest, ValueChangesOfTheFirstSourceAreReAddressed)
    {
        m_aggregate->m_generateValuesDifferRows = false;
        auto first = Source(VqTest::Dpe::AdapterNode({ Row("1", "a", Value(1), { Row("1", "b", Value(1)) }) }));
        auto second = Source(VqTest::Dpe::AdapterNode({ Row("2", "a", Value(1), { Row("2", "b", Value(1)) }) }));
        m_aggregate->AddAdapter(first);
        m_aggregate->AddAdapter(second);
        View view(*m_aggregate);

        // With values-differ rows off, the merged row takes its value from the first source. The 9
        // set in the second source changes nothing that is shown, so no patch may come out, even
        // though the sources now disagree.
        second->RequestContentChange(Patch{ PatchOperation::ReplaceOperation(Path(std::string_view("/0/1/Value")), Value(9)) });
        EXPECT_TRUE(view.m_patches.empty());

        // In the source, row a is label, editor, b, which puts the editor at "/0/1". In the merged
        // row b comes first, so the same change must arrive at "/0/2/Value".
        first->RequestContentChange(Patch{ PatchOperation::ReplaceOperation(Path(std::string_view("/0/1/Value")), Value(7)) });
        ASSERT_EQ(view.m_patches.size(), 1u);
        ASSERT_EQ(view.m_patches[0].Size(), 1u);
        // Past the one complete child row, the editor is the merged row's third child.
        EXPECT_EQ(view.m_patches[0][0].GetDestinationPath().ToString(), "/0/2/Value");
        EXPECT_EQ(view.m_document[0][2][Key("Value")].GetInt64(), 7);
    }

    // Follows one row through agreement and disagreement: 1 and 1 shows "a", 2 and 1 shows "a!", 2
    // and 2 shows "a" again. Each change of form reaches the view as one patch.
    TEST_F(AggregateTest, AgreementChangesSwitchTheRowsForm)
    {
        auto first = Source(VqTest::Dpe::AdapterNode({ Row("1", "a", Value(1)) }));
        auto second = Source(VqTest::Dpe::AdapterNode({ Row("2", "a", Value(1)) }));
        m_aggregate->AddAdapter(first);
        m_aggregate->AddAdapter(second);
        View view(*m_aggregate);

        first->RequestContentChange(Patch{ PatchOperation::ReplaceOperation(Path(std::string_view("/0/1/Value")), Value(2)) });
        EXPECT_EQ(view.Outline(), "a!");
        second->RequestContentChange(Patch{ PatchOperation::ReplaceOperation(Path(std::string_view("/0/1/Value")), Value(2)) });
        EXPECT_EQ(view.Outline(), "a");
        ASSERT_EQ(view.m_patches.size(), 2u);
        // Sets the second source's label to the text it already has. The pairing and the shown row
        // stay the same, so the number of patches must remain two.
        second->RequestContentChange(Patch{ PatchOperation::ReplaceOperation(Path(std::string_view("/0/0/Value")), Value(std::string_view("a"), true)) });
        EXPECT_EQ(view.m_patches.size(), 2u);
    }

    // Changes the sources one at a time, so that between steps they hold different rows, and
    // checks that a row is shown just while both of them have it.
    TEST_F(AggregateTest, RowsComeAndGoWithTheirSources)
    {
        m_aggregate->m_generateValuesDifferRows = false;
        auto first = Source(VqTest::Dpe::AdapterNode({ Row("1", "a", Value(1)), Row("1", "b", Value(1)) }));
        auto second = Source(VqTest::Dpe::AdapterNode({ Row("2", "a", Value(1)), Row("2", "b", Value(1)) }));
        m_aggregate->AddAdapter(first);
        m_aggregate->AddAdapter(second);
        View view(*m_aggregate);

        // The first source now holds b and the second still a and b. Row a lost its partner and
        // leaves; from here on b is row 0 in the first source but row 1 in the second.
        first->RequestContentChange(Patch{ PatchOperation::RemoveOperation(Path(std::string_view("/0"))) });
        EXPECT_EQ(view.Outline(), "b");
        // "/0/2" adds c below the first source's b, after its label and editor. The second source
        // has no such row yet, so the view stays as it was.
        first->RequestContentChange(Patch{ PatchOperation::AddOperation(Path(std::string_view("/0/2")), Row("1", "c", Value(1))) });
        EXPECT_EQ(view.Outline(), "b");
        // The same place is "/1/2" in the second source, because a still stands before b there.
        // With c now on both sides it appears under b.
        second->RequestContentChange(Patch{ PatchOperation::AddOperation(Path(std::string_view("/1/2")), Row("2", "c", Value(1))) });
        EXPECT_EQ(view.Outline(), "b(c)");

        // A renamed row no longer pairs.
        second->RequestContentChange(
            Patch{ PatchOperation::ReplaceOperation(Path(std::string_view("/1/0/Value")), Value(std::string_view("z"), true)) });
        // The second source holds a and z, the first just b, so nothing pairs. The sub-row c goes
        // too, since the rows above it no longer match.
        EXPECT_EQ(view.Outline(), "");
        EXPECT_TRUE(VQ::Dom::Utils::DeepCompareIsEqual(view.m_document, m_aggregate->GetContents()));
    }

    // Each of its handlers would take a change of a source held twice as a change of its first place: the change
    // came through twice and took a second row with it.
    TEST_F(AggregateTest, ASourceAlreadyHeldIsNotAddedAgain)
    {
        // The trace is started before the sources are added, so it catches the warnings of both
        // refused calls.
        VqTest::RecordingTrace trace;
        m_aggregate->m_generateValuesDifferRows = false;
        auto first = Source(VqTest::Dpe::AdapterNode({ Row("1", "a", Value(1)), Row("1", "b", Value(1)), Row("1", "c", Value(1)) }));
        m_aggregate->AddAdapter(first);
        m_aggregate->AddAdapter(first);
        m_aggregate->AddAdapter(nullptr);
        View view(*m_aggregate);
        // One warning for the source added a second time and one for the null pointer. Neither
        // call may leave an extra source behind.
        EXPECT_EQ(trace.Warnings().size(), 2u);

        // Removing "/0" must take just row a away. The expected "b,c" would shrink further if the
        // same change were handled twice.
        first->RequestContentChange(Patch{ PatchOperation::RemoveOperation(Path(std::string_view("/0"))) });
        EXPECT_EQ(view.Outline(), "b,c");
        EXPECT_TRUE(VQ::Dom::Utils::DeepCompareIsEqual(view.m_document, m_aggregate->GetContents()));

        // The one place it holds is still given up by clearing, and the source can be added anew.
        m_aggregate->ClearAdapters();
        m_aggregate->AddAdapter(first);
        EXPECT_EQ(Outline(m_aggregate->GetContents()), "b,c");
        EXPECT_TRUE(trace.Asserts().empty()) << trace.Asserts().front();
    }

    // A row that only the removing source had below a row the others keep leaves the tree with its last entry:
    // left behind with none, it was asked for a row of a source it does not have once its parent row came back.
    TEST_F(AggregateTest, ARowOnlyTheRemovingSourceHadLeavesWithItsParentsEntry)
    {
        VqTest::RecordingTrace trace;
        // Row c exists below p in the first source and not in the second, so the view begins with
        // p alone while the aggregate still has to keep track of c.
        auto first = Source(VqTest::Dpe::AdapterNode({ Row("1", "p", Value(1), { Row("1", "c", Value(1)) }) }));
        auto second = Source(VqTest::Dpe::AdapterNode({ Row("2", "p", Value(1)) }));
        m_aggregate->AddAdapter(first);
        m_aggregate->AddAdapter(second);
        View view(*m_aggregate);
        EXPECT_EQ(view.Outline(), "p");

        first->RequestContentChange(Patch{ PatchOperation::RemoveOperation(Path(std::string_view("/0"))) });
        EXPECT_EQ(view.Outline(), "");
        // Puts p(c) back in one operation. The second source's p was there throughout, so p pairs
        // again at once, while c is still waiting for a partner.
        first->RequestContentChange(
            Patch{ PatchOperation::AddOperation(Path(std::string_view("/0")), Row("1", "p", Value(1), { Row("1", "c", Value(1)) })) });
        EXPECT_EQ(view.Outline(), "p");
        // Gives the second source its own c at "/0/2", past the label and editor of p. The c that
        // came back with the first source must be found as its partner, which yields "p(c)".
        second->RequestContentChange(Patch{ PatchOperation::AddOperation(Path(std::string_view("/0/2")), Row("2", "c", Value(1))) });
        EXPECT_EQ(view.Outline(), "p(c)");
        EXPECT_TRUE(VQ::Dom::Utils::DeepCompareIsEqual(view.m_document, m_aggregate->GetContents()));
        EXPECT_TRUE(trace.Asserts().empty()) << trace.Asserts().front();
    }

    // The second source changes from e to c, e, which pushes its shared row e from index 0 to 1.
    // Row e must stay shown, and the new c pairs with the first source's c; the result follows the
    // first source's order, e before c.
    TEST_F(AggregateTest, ARowInsertedBeforeASharedRowLeavesTheSharedRowShown)
    {
        auto first = Source(VqTest::Dpe::AdapterNode({ Row("1", "e", Value(1)), Row("1", "c", Value(1)) }));
        auto second = Source(VqTest::Dpe::AdapterNode({ Row("2", "e", Value(1)) }));
        m_aggregate->AddAdapter(first);
        m_aggregate->AddAdapter(second);
        View view(*m_aggregate);
        EXPECT_EQ(view.Outline(), "e");
        second->RequestContentChange(Patch{ PatchOperation::AddOperation(Path(std::string_view("/0")), Row("2", "c", Value(1))) });
        EXPECT_EQ(view.Outline(), "e,c");
        EXPECT_EQ(Outline(m_aggregate->GetContents()), "e,c");
    }

    // For a moment such a patch leaves one source with two rows of the same label. Both sources
    // start as a, b, c(x,d). In the first case the replacement makes one of them b, b, c and the
    // removal of "/1" makes it b, c; the b shared with the other source must survive the loss of
    // its old row.
    TEST_F(AggregateTest, APatchThatReplacesARowByATwinOfAnotherAndRemovesTheOldTwinKeepsTheSharedRow)
    {
        struct Case
        {
            const char* name;
            // Index of the source that receives the patch: 0 is the first source, which also sets
            // the order of the merged rows, and 1 the second.
            std::size_t changing;
            std::vector<PatchOperation> operations;
            const char* shown;
        };
        // The expected order comes from the first source. In the fourth case the second source
        // becomes b, a, b, c and then b, a, c, yet the result is "a,b,c(x,d)". In the last case
        // "/2/2" is row x and "/2/3" row d inside c, so c first holds d twice and then once.
        const Case cases[] = {
            { "replace, then remove the old twin (first source)", 0,
                { PatchOperation::ReplaceOperation(Path(std::string_view("/0")), Row("0", "b", Value(1))),
                    PatchOperation::RemoveOperation(Path(std::string_view("/1"))) },
                "b,c(x,d)" },
            { "replace, then remove the old twin (second source)", 1,
                { PatchOperation::ReplaceOperation(Path(std::string_view("/0")), Row("1", "b", Value(1))),
                    PatchOperation::RemoveOperation(Path(std::string_view("/1"))) },
                "b,c(x,d)" },
            { "remove the old twin, then replace", 0,
                { PatchOperation::RemoveOperation(Path(std::string_view("/1"))),
                    PatchOperation::ReplaceOperation(Path(std::string_view("/0")), Row("0", "b", Value(1))) },
                "b,c(x,d)" },
            { "a twin inserted before the old one, which goes", 1,
                { PatchOperation::AddOperation(Path(std::string_view("/0")), Row("1", "b", Value(1))),
                    PatchOperation::RemoveOperation(Path(std::string_view("/2"))) },
                "a,b,c(x,d)" },
            { "a child row replaced by a twin of its sibling, the sibling removed", 0,
                { PatchOperation::ReplaceOperation(Path(std::string_view("/2/2")), Row("0", "d", Value(1))),
                    PatchOperation::RemoveOperation(Path(std::string_view("/2/3"))) },
                "a,b,c(d)" },
        };
        for (const Case& test : cases)
        {
            SCOPED_TRACE(test.name);
            auto aggregate = std::make_shared<LabeledRowAggregateAdapter>();
            aggregate->m_generateValuesDifferRows = false;
            std::vector<std::shared_ptr<BasicAdapter>> sources;
            for (const std::string source : { "0", "1" })
            {
                sources.push_back(std::make_shared<BasicAdapter>(VqTest::Dpe::AdapterNode({ Row(source, "a", Value(1)), Row(source, "b", Value(1)),
                    Row(source, "c", Value(1), { Row(source, "x", Value(1)), Row(source, "d", Value(1)) }) })));
                aggregate->AddAdapter(sources.back());
            }
            View view(*aggregate);
            EXPECT_EQ(view.Outline(), "a,b,c(x,d)");

            // The operations are gathered into one patch, so the source applies them together and
            // the aggregate is told of them together. Sent one by one they would not put the same
            // demand on it.
            Patch patch;
            for (const PatchOperation& operation : test.operations)
            {
                patch.PushBack(operation);
            }
            sources[test.changing]->RequestContentChange(patch);
            // An aggregate that never saw the edit, built over copies of the final documents. It
            // confirms that the outline expected by the table is right before the edited aggregate
            // is held to it.
            auto fresh = std::make_shared<LabeledRowAggregateAdapter>();
            for (const auto& source : sources)
            {
                fresh->AddAdapter(std::make_shared<BasicAdapter>(source->GetContents()));
            }
            EXPECT_EQ(Outline(fresh->GetContents()), test.shown);
            EXPECT_EQ(view.Outline(), test.shown);
            EXPECT_TRUE(VQ::Dom::Utils::DeepCompareIsEqual(view.m_document, aggregate->GetContents()));
        }
    }

    // Whether a row's values differ has to be worked out anew when it pairs again. Row a holds 1
    // and 2 at first; the second source's b leaves with it and comes back with an a of 1, so the
    // earlier marker must not return.
    TEST_F(AggregateTest, ARowThatComesBackWithAgreeingValuesNoLongerShowsThatTheyDiffer)
    {
        auto first = Source(VqTest::Dpe::AdapterNode({ Row("1", "b", Value(0), { Row("1", "a", Value(1)) }) }));
        auto second = Source(VqTest::Dpe::AdapterNode({ Row("2", "b", Value(0), { Row("2", "a", Value(2)) }) }));
        m_aggregate->AddAdapter(first);
        m_aggregate->AddAdapter(second);
        View view(*m_aggregate);
        EXPECT_EQ(view.Outline(), "b(a!)");
        // Removing b from the second source unpairs b and, with it, a. The first source still
        // holds both rows, so this is the point where an outdated marker could stay behind.
        second->RequestContentChange(Patch{ PatchOperation::RemoveOperation(Path(std::string_view("/0"))) });
        EXPECT_EQ(view.Outline(), "");
        second->RequestContentChange(
            Patch{ PatchOperation::AddOperation(Path(std::string_view("/0")), Row("2", "b", Value(0), { Row("2", "a", Value(1)) })) });
        EXPECT_EQ(view.Outline(), "b(a)");
    }

    TEST_F(AggregateTest, UnsupportedOperationsAreReportedAndSkipped)
    {
        m_aggregate->m_generateValuesDifferRows = false;
        auto first = Source(VqTest::Dpe::AdapterNode({ Row("1", "a", Value(1)) }));
        m_aggregate->AddAdapter(first);
        View view(*m_aggregate);
        VqTest::RecordingTrace trace;
        const Patch mixed{ PatchOperation::MoveOperation(Path(std::string_view("/0/1")), Path(std::string_view("/0/0"))),
            PatchOperation::ReplaceOperation(Path(std::string_view("/0/1/Value")), Value(3)) };
        // The patch is announced directly instead of being requested, so the aggregate hears of
        // operations without the source having applied them. The move is reported and left out;
        // the replacement after it must still get through.
        first->NotifyContentsChanged(mixed);
        EXPECT_TRUE(trace.Saw("RowAggregateAdapter: patch operation type not supported yet!"));
        ASSERT_EQ(view.m_patches.size(), 1u);
        // Just the replacement is left of the two operations, which shows that the unsupported one
        // was dropped and not passed on.
        EXPECT_EQ(view.m_patches[0].Size(), 1u);
    }

    TEST_F(AggregateTest, ExpanderSettingsComeFromTheFirstSource)
    {
        {
            VqTest::RecordingTrace trace;
            // Without a source there is nobody to ask for settings: the call reports that and
            // returns null instead of failing.
            EXPECT_EQ(m_aggregate->CreateExpanderSettings(m_aggregate.get()), nullptr);
            EXPECT_TRUE(trace.Saw("RowAggregateAdapter::CreateExpanderSettings called before any adapters were added!"));
        }
        m_aggregate->AddAdapter(Source(VqTest::Dpe::AdapterNode({ Row("1", "a", Value(1)) })));
        // The returned raw pointer becomes the caller's to delete, hence the unique_ptr around it.
        std::unique_ptr<ExpanderSettings> settings(m_aggregate->CreateExpanderSettings(m_aggregate.get()));
        EXPECT_NE(settings, nullptr);

        m_aggregate->ClearAdapters();
        // Clearing must leave nothing of the old rows, and the aggregate stays usable: the source
        // added next is shown as if it were the first one.
        EXPECT_TRUE(m_aggregate->GetContents().IsArrayEmpty());
        m_aggregate->AddAdapter(Source(VqTest::Dpe::AdapterNode({ Row("2", "b", Value(1)) })));
        EXPECT_EQ(Outline(m_aggregate->GetContents()), "b");
    }

    //! A source that replaces its whole document at once, as a reflected object pointed at another instance does:
    //! it announces the change by a reset instead of a patch.
    struct ReplacedSource : DocumentAdapter
    {
        explicit ReplacedSource(Value document)
            : m_document(std::move(document))
        {
        }
        void Replace(Value document)
        {
            // The new document is stored before the reset is announced, because a listener may ask
            // for the contents while it handles the reset and has to get the new rows.
            m_document = std::move(document);
            NotifyResetDocument(DocumentResetType::HardReset);
        }
        Value GenerateContents() override { return m_document; }
        // Open to the tests, which patch it by hand and then announce the patch themselves.
        Value m_document;
    };

    TEST_F(AggregateTest, ASourceThatResetsIsShownWithItsNewRows)
    {
        // With a view, the aggregate's own listeners are sent the difference; without, its contents are made afresh.
        for (const bool viewed : { true, false })
        {
            SCOPED_TRACE(::testing::Message() << "viewed " << viewed);
            auto aggregate = std::make_shared<LabeledRowAggregateAdapter>();
            aggregate->m_generateValuesDifferRows = false;
            auto first = std::make_shared<ReplacedSource>(VqTest::Dpe::AdapterNode({ Row("1", "a", Value(1)), Row("1", "b", Value(1)) }));
            auto second = std::make_shared<ReplacedSource>(VqTest::Dpe::AdapterNode({ Row("2", "a", Value(1)), Row("2", "b", Value(1)) }));
            aggregate->AddAdapter(first);
            aggregate->AddAdapter(second);
            // Stays empty in the pass without a view, so that in this pass no view is attached to
            // the aggregate.
            std::optional<View> view;
            if (viewed)
            {
                view.emplace(*aggregate);
                ASSERT_EQ(view->Outline(), "a,b");
            }
            // After this reset the second source holds b(c) and the first still a, b, so b alone
            // would be shared. The reset of the first source to b(c), d then completes the c under
            // b, while d stays out for want of a partner.
            second->Replace(VqTest::Dpe::AdapterNode({ Row("2", "b", Value(1), { Row("2", "c", Value(1)) }) }));
            first->Replace(VqTest::Dpe::AdapterNode({ Row("1", "b", Value(1), { Row("1", "c", Value(1)) }), Row("1", "d", Value(1)) }));
            EXPECT_EQ(Outline(aggregate->GetContents()), "b(c)");
            if (view)
            {
                EXPECT_EQ(view->Outline(), "b(c)");
            }

            // Changes after the reset are addressed by the rows the source now holds: its row "b" renamed no longer pairs.
            const Patch rename{ PatchOperation::ReplaceOperation(Path(std::string_view("/0/0/Value")), Value(std::string_view("z"), true)) };
            // This source does not apply requested patches itself, so the test changes the
            // document first and announces the patch afterwards. "/0/0/Value" is the label of b,
            // which the reset moved from row 1 to row 0; an aggregate still using the old rows
            // would take the change for one of a.
            ASSERT_TRUE(rename.ApplyInPlace(second->m_document, &VQ::Dom::PatchApplicationStrategy::HaltOnFailure).IsSuccess());
            second->NotifyContentsChanged(rename);
            EXPECT_EQ(Outline(aggregate->GetContents()), "");
            if (view)
            {
                EXPECT_EQ(view->Outline(), "");
            }
        }
    }

    //! The outline with the rows of every level in label order: the merged document lists rows in the
    //! order the tree met them, which depends on the history of the sources, not on their contents.
    std::string SortedOutline(const Value& value)
    {
        std::vector<std::string> rows;
        for (const Value& child : value.GetArray())
        {
            if (!DocumentAdapter::IsRow(child))
            {
                continue;
            }
            // The row is outlined on its own and cut at the first bracket, which keeps the label
            // and a possible "!", and the sorted inner text is put in place of the rest. For
            // "b!(d,c)" this gives "b!" followed by "(c,d)". Without a bracket find returns npos
            // and the whole text is kept.
            const std::string inner = SortedOutline(child);
            const std::string whole = Outline(VqTest::Dpe::AdapterNode({ child }));
            rows.push_back(whole.substr(0, whole.find('(')) + (inner.empty() ? "" : "(" + inner + ")"));
        }
        std::sort(rows.begin(), rows.end());
        std::string text;
        for (const std::string& row : rows)
        {
            text += (text.empty() ? "" : ",") + row;
        }
        return text;
    }

    // Five labels for at most three generated rows per container: sources often share some rows
    // and lack others, and later steps have labels left to add.
    const char* const s_labels[] = { "a", "b", "c", "d", "e" };

    //! Rows with distinct labels, so that every row has one partner at most in each other source.
    std::vector<Value> RandomRows(std::mt19937& random, const std::string& source, int depth)
    {
        std::vector<std::string> labels(std::begin(s_labels), std::end(s_labels));
        std::shuffle(labels.begin(), labels.end(), random);
        // Shuffling and then cutting the list gives distinct labels in random order. A container
        // that may have sub-rows gets one to three rows, the deepest level zero to three, so empty
        // containers occur too.
        labels.resize(std::uniform_int_distribution<std::size_t>(depth > 0 ? 1 : 0, 3)(random));
        std::vector<Value> rows;
        for (const std::string& label : labels)
        {
            // Values are just 0 or 1, so that rows of different sources often agree and often
            // disagree.
            rows.push_back(Row(source, label, Value(std::uniform_int_distribution<int>(0, 1)(random)),
                depth > 0 ? RandomRows(random, source, depth - 1) : std::vector<Value>{}));
        }
        return rows;
    }

    // One edit, kept as raw random numbers that are reduced by modulo against the document as it
    // stands when the step runs. That way a step stays applicable whatever the steps before it
    // have done.
    struct AggregateStep
    {
        // 0 adds a row, 1 removes one, and 2 sets the value of one.
        int m_kind = 0;
        std::uint32_t m_source = 0;
        // Chooses the container, the root or some row, whose rows the step works on.
        std::uint32_t m_pick = 0;
        // Supplies the remaining choices of the step, namely the label, the position and the new
        // value, by different divisions and remainders.
        std::uint32_t m_value = 0;
    };

    //! Where the rows of a document are: the path of each container (the root or a row) with its row labels.
    void Containers(const Value& value, const Path& path, std::size_t firstRow, std::vector<std::pair<Path, std::size_t>>& containers)
    {
        // The number stored beside the path is the index of the container's first row: 0 at the
        // root, 2 inside a row, after its label and editor. The container itself is added before
        // its rows, so the list has at least the root in it.
        containers.emplace_back(path, firstRow);
        for (std::size_t i = 0; i < value.ArraySize(); ++i)
        {
            if (DocumentAdapter::IsRow(value[i]))
            {
                Containers(value[i], path / static_cast<VQ::u64>(i), 2, containers);
            }
        }
    }

    // Replays the steps on one long-lived aggregate and compares it after each applied step with
    // one made anew. Returns an empty string if they agree throughout, otherwise a description of
    // the first step after which they differ.
    std::string AggregateMismatch(const std::vector<Value>& starts, const std::vector<AggregateStep>& steps)
    {
        std::vector<std::shared_ptr<BasicAdapter>> sources;
        auto aggregate = std::make_shared<LabeledRowAggregateAdapter>();
        for (const Value& start : starts)
        {
            sources.push_back(std::make_shared<BasicAdapter>(start));
            aggregate->AddAdapter(sources.back());
        }
        View view(*aggregate);
        for (std::size_t index = 0; index < steps.size(); ++index)
        {
            const AggregateStep& step = steps[index];
            const std::size_t which = step.m_source % sources.size();
            BasicAdapter& source = *sources[which];
            const Value document = source.GetContents();
            std::vector<std::pair<Path, std::size_t>> containers;
            Containers(document, Path(), 0, containers);
            const auto& [container, firstRow] = containers[step.m_pick % containers.size()];
            // The path was collected from this very document, so the lookup finds it. The
            // reference points into the local document, which stays as it is while the source is
            // changed below.
            const Value& holder = *document.FindChild(container);
            std::vector<std::string> present;
            for (std::size_t i = firstRow; i < holder.ArraySize(); ++i)
            {
                present.push_back(FirstLabel(holder[i]));
            }
            std::string done = "source " + std::to_string(which) + ": ";
            // An empty container has nothing to remove or set, so every kind of step turns into an
            // addition there. This also keeps the modulo by present.size() further down from
            // dividing by zero.
            if (step.m_kind == 0 || present.empty())
            {
                // A row with a label the container lacks, at any row position.
                std::vector<std::string> missing;
                for (const char* label : s_labels)
                {
                    if (std::find(present.begin(), present.end(), label) == present.end())
                    {
                        missing.push_back(label);
                    }
                }
                if (missing.empty())
                {
                    // The container already has all five labels, and a second row with the same
                    // label would make the pairing ambiguous. Nothing was changed, so there is
                    // nothing to compare either.
                    continue;
                }
                const std::string label = missing[step.m_value % missing.size()];
                // There is one more position than there are rows, so a row can also go to the end.
                // With two rows present, three labels missing and m_value 23, the label is the
                // third missing one (23 % 3 = 2), the offset is 0 (23 / 7 = 3, 3 % 3 = 0) and the
                // new value is 1 (23 % 2).
                const Path at = container / static_cast<VQ::u64>(firstRow + (step.m_value / 7) % (present.size() + 1));
                source.RequestContentChange(Patch{ PatchOperation::AddOperation(at, Row(std::to_string(which), label, Value(int(step.m_value % 2)))) });
                done += "add " + label + " at " + at.ToString();
            }
            else
            {
                const Path row = container / static_cast<VQ::u64>(firstRow + step.m_value % present.size());
                if (step.m_kind == 1)
                {
                    source.RequestContentChange(Patch{ PatchOperation::RemoveOperation(row) });
                    done += "remove " + row.ToString();
                }
                else
                {
                    // In the sources the editor is child 1 of its row. With two rows and m_value
                    // 5, the second row is chosen (5 % 2 = 1) and its value becomes 1 (5 / 3 = 1).
                    // It may equal the old value, which tests an edit that changes nothing.
                    const Path value(std::string_view(row.ToString() + "/1/Value"));
                    source.RequestContentChange(Patch{ PatchOperation::ReplaceOperation(value, Value(int((step.m_value / 3) % 2))) });
                    done += "set " + value.ToString() + " to " + std::to_string((step.m_value / 3) % 2);
                }
            }
            // The reference aggregate gets adapters of its own over copies of the documents, so it
            // shares no state or listeners with the sources being edited.
            auto fresh = std::make_shared<LabeledRowAggregateAdapter>();
            std::string contents;
            for (const auto& each : sources)
            {
                fresh->AddAdapter(std::make_shared<BasicAdapter>(each->GetContents()));
                contents += " [" + Outline(each->GetContents()) + "]";
            }
            const std::string expected = SortedOutline(fresh->GetContents());
            // Compared in sorted form, since the edited aggregate may list its rows in another
            // order than a new one without being wrong.
            if (SortedOutline(view.m_document) != expected)
            {
                return "after step " + std::to_string(index) + " (" + done + ") the view shows \"" + view.Outline() + "\" where a fresh aggregate shows \"" +
                    Outline(fresh->GetContents()) + "\"; sources" + contents;
            }
            // View and aggregate have the same history, so here the order counts as well and the
            // documents must match exactly.
            if (!VQ::Dom::Utils::DeepCompareIsEqual(view.m_document, aggregate->GetContents()))
            {
                return "after step " + std::to_string(index) + " (" + done + ") the view shows \"" + view.Outline() + "\", the aggregate's contents \"" +
                    Outline(aggregate->GetContents()) + "\"";
            }
        }
        return {};
    }

    // Thirty random cases, each with two or three starting documents and one to ten steps.
    // AggregateMismatch judges a case, and the last function renders the starting documents as
    // outlines.
    TEST(AggregateAdapterRandomTest, EditedSourcesAggregateAsAFreshAggregateOfTheirFinalDocuments)
    {
        VqTest::CheckRandomCases(
            30,
            [](std::mt19937& random, std::size_t)
            {
                std::vector<Value> starts;
                // The loop counts down while the growing list provides the names, so the sources
                // are called "0", "1" and so on, matching their index in AggregateMismatch.
                for (int i = std::uniform_int_distribution<int>(2, 3)(random); i > 0; --i)
                {
                    starts.push_back(VqTest::Dpe::AdapterNode(RandomRows(random, std::to_string(starts.size()), 1)));
                }
                std::vector<AggregateStep> steps(std::uniform_int_distribution<std::size_t>(1, 10)(random));
                for (AggregateStep& step : steps)
                {
                    step = { std::uniform_int_distribution<int>(0, 2)(random), static_cast<std::uint32_t>(random()),
                        static_cast<std::uint32_t>(random()), static_cast<std::uint32_t>(random()) };
                }
                return std::make_pair(std::move(starts), std::move(steps));
            },
            AggregateMismatch,
            [](const std::vector<Value>& starts)
            {
                std::string sources;
                for (const Value& start : starts)
                {
                    sources += "[" + Outline(start) + "]";
                }
                return sources;
            });
    }

    TEST(AggregateAdapterCallbacks, WhatAListenerDoesWhileASourceEditPassesThroughLeavesTheAggregateWorking)
    {
        // The same matrix is run for either choice of what is walked, and the function passed in
        // puts an aggregate on top of the source it is given.
        for (const VqTest::Dpe::WhatIsWalked walked : { VqTest::Dpe::WhatIsWalked::TheEditedRow, VqTest::Dpe::WhatIsWalked::TheAdaptersDocument })
        {
            VqTest::RunCallbackMatrix(VqTest::Dpe::AdapterStackCalls(
                [](const std::shared_ptr<BasicAdapter>& source)
                {
                    auto aggregate = std::make_shared<LabeledRowAggregateAdapter>();
                    // Values-differ rows off: every edit of the only source is forwarded as it is.
                    aggregate->m_generateValuesDifferRows = false;
                    aggregate->AddAdapter(source);
                    return aggregate;
                },
                walked));
        }
    }
    TEST_F(AggregateTest, ARowWhoseEditorIsItsFirstChildAgreesWhenItsValuesAreEqual)
    {
        // An unlabelled row: its editor is its first child, and it is the value the sources are compared by.
        const auto unlabelled = [](Value value)
        {
            // Built without the Row helper, because that puts a label in front. Here the editor is
            // child 0, so comparing the values must not take the first child to be a label and
            // skip it.
            Value row = Value::CreateNode(GetNodeTypeName<Nodes::Row>());
            Value editor = Value::CreateNode(GetNodeTypeName<Nodes::PropertyEditor>());
            editor[Key("Value")] = std::move(value);
            row.ArrayPushBack(std::move(editor));
            return row;
        };
        struct Case
        {
            int m_first;
            int m_second;
            const char* m_outline;
        };
        for (const Case& test : { Case{ 5, 5, "" }, Case{ 5, 6, "!" } })
        {
            SCOPED_TRACE(::testing::Message() << test.m_first << " and " << test.m_second);
            auto aggregate = std::make_shared<LabeledRowAggregateAdapter>();
            aggregate->AddAdapter(std::make_shared<BasicAdapter>(VqTest::Dpe::AdapterNode({ unlabelled(Value(test.m_first)) })));
            aggregate->AddAdapter(std::make_shared<BasicAdapter>(VqTest::Dpe::AdapterNode({ unlabelled(Value(test.m_second)) })));
            const Value contents = aggregate->GetContents();
            // Since the row has no label, an agreeing row outlines as an empty string, just as a
            // missing row would. This count is what shows that the row is there.
            ASSERT_EQ(contents.ArraySize(), 1u);
            EXPECT_EQ(Outline(contents), test.m_outline);
        }
    }

    //! A source with one row "a" holding two editors x and y, each bound to the source, and a child row "b" placed
    //! before the editors or after them; it records the origin of every message that reaches it.
    class TwoEditorSource : public OriginRecordingSource
    {
    public:
        // With the child row first the children are label, b, x, y and the editors stand at "/0/2"
        // and "/0/3". With it last they are label, x, y, b and the editors stand at "/0/1" and
        // "/0/2".
        TwoEditorSource(std::string name, bool childRowFirst)
            : m_name(std::move(name))
        {
            Value row = Value::CreateNode(GetNodeTypeName<Nodes::Row>());
            row.ArrayPushBack(Label("a"));
            if (childRowFirst)
            {
                row.ArrayPushBack(Row(m_name, "b", Value(1)));
            }
            for (int editor = 0; editor < 2; ++editor)
            {
                Value node = Value::CreateNode(GetNodeTypeName<Nodes::PropertyEditor>());
                node[Key("Value")] = Value(editor);
                // The row's size before the push is the index the editor is about to take, so the
                // origin is right in both layouts.
                node[Key("OnChanged")] = ChangeMessageTo(this, Path() / VQ::u64{ 0 } / static_cast<VQ::u64>(row.ArraySize()));
                row.ArrayPushBack(std::move(node));
            }
            if (!childRowFirst)
            {
                row.ArrayPushBack(Row(m_name, "b", Value(1)));
            }
            SetContents(VqTest::Dpe::AdapterNode({ std::move(row) }));
        }

    private:
        std::string m_name;
    };

    // Two sources hold the same editors at different indices. A message from a merged editor must
    // be sent to each source under the path that source uses, which means counting the children
    // without the rows among them.
    TEST_F(AggregateTest, AnEditReachesTheSameEditorInSourcesThatPlaceTheirChildRowsAnywhere)
    {
        m_aggregate->m_generateValuesDifferRows = false;
        auto rowsFirst = std::make_shared<TwoEditorSource>("1", true);
        auto rowsLast = std::make_shared<TwoEditorSource>("2", false);
        m_aggregate->AddAdapter(rowsFirst);
        m_aggregate->AddAdapter(rowsLast);
        const Value contents = m_aggregate->GetContents();
        ASSERT_EQ(Outline(contents), "a(b)");
        // The merged row: the child row b, the label, then the editors x and y.
        ASSERT_EQ(contents[0].ArraySize(), 4u);
        struct Case
        {
            std::size_t m_merged;
            const char* m_inRowsFirst;
            const char* m_inRowsLast;
        };
        // Merged child 2 is x: "/0/2" where the child row stands first and "/0/1" where it stands
        // last. Merged child 3 is y, one further in both.
        for (const Case& test : { Case{ 2, "/0/2", "/0/1" }, Case{ 3, "/0/3", "/0/2" } })
        {
            SCOPED_TRACE(::testing::Message() << "editor " << test.m_merged);
            rowsFirst->m_reached.clear();
            rowsLast->m_reached.clear();
            VqTest::RecordingTrace trace;
            const auto bound = BoundAdapterMessage::TryMarshalFromDom(contents[0][test.m_merged][Key("OnChanged")]);
            ASSERT_TRUE(bound.has_value());
            (*bound)(Value(VQ::Dom::Type::Array));
            EXPECT_EQ(rowsFirst->m_reached, std::vector<std::string>{ test.m_inRowsFirst });
            EXPECT_EQ(rowsLast->m_reached, std::vector<std::string>{ test.m_inRowsLast });
            EXPECT_TRUE(trace.Asserts().empty()) << trace.Asserts().front();
        }
    }

    //! Rows whose editors are bound to the source, each message origin naming its row as first added.
    class OriginSource : public OriginRecordingSource
    {
    public:
        explicit OriginSource(const std::vector<std::string>& labels)
        {
            std::vector<Value> rows;
            for (std::size_t i = 0; i < labels.size(); ++i)
            {
                rows.push_back(MakeRow(labels[i], i));
            }
            SetContents(VqTest::Dpe::AdapterNode(std::move(rows)));
        }
        // The tag becomes the row part of the editor's origin, and the 1 after it is the editor's
        // index behind the label. It is fixed when the row is made, so it identifies the row even
        // after others before it have left.
        Value MakeRow(std::string_view label, std::size_t tag)
        {
            Value row = Value::CreateNode(GetNodeTypeName<Nodes::Row>());
            row.ArrayPushBack(Label(label));
            Value editor = Value::CreateNode(GetNodeTypeName<Nodes::PropertyEditor>());
            editor[Key("Value")] = Value(1);
            editor[Key("OnChanged")] = ChangeMessageTo(this, Path() / static_cast<VQ::u64>(tag) / VQ::u64{ 1 });
            row.ArrayPushBack(std::move(editor));
            return row;
        }
    };

    TEST_F(AggregateTest, AnEditReachesItsRowAfterARowBeforeItLeft)
    {
        // Row a leaves every source: b and c move up in the view, and their editors' messages must follow them.
        m_aggregate->m_generateValuesDifferRows = false;
        auto first = std::make_shared<OriginSource>(std::vector<std::string>{ "a", "b", "c" });
        auto second = std::make_shared<OriginSource>(std::vector<std::string>{ "a", "b", "c" });
        m_aggregate->AddAdapter(first);
        m_aggregate->AddAdapter(second);
        View view(*m_aggregate);
        // The view drops a as soon as one source has lost it; the second removal brings the other
        // source into line. Rows b and c are then at 0 and 1 in both sources and in the view.
        for (const auto& source : { first, second })
        {
            source->RequestContentChange(Patch{ PatchOperation::RemoveOperation(Path(std::string_view("/0"))) });
        }
        ASSERT_EQ(view.Outline(), "b,c");
        struct Case
        {
            std::size_t m_shownAt;
            const char* m_origin;
        };
        // The origins still carry the tags from construction: b is shown at 0 but was made as row
        // 1, hence "/1/1". An origin of "/2/1" for the first case would mean that the edit had
        // gone to c.
        for (const Case& test : { Case{ 0, "/1/1" }, Case{ 1, "/2/1" } })
        {
            SCOPED_TRACE(test.m_origin);
            first->m_reached.clear();
            second->m_reached.clear();
            VqTest::RecordingTrace trace;
            // The message is read from the view's patched document, not from newly generated
            // contents, so it is the one a listener would hold after the rows moved up.
            const auto bound = BoundAdapterMessage::TryMarshalFromDom(view.m_document[test.m_shownAt][1][Key("OnChanged")]);
            ASSERT_TRUE(bound.has_value());
            (*bound)(Value(VQ::Dom::Type::Array));
            EXPECT_EQ(first->m_reached, std::vector<std::string>{ test.m_origin });
            EXPECT_EQ(second->m_reached, std::vector<std::string>{ test.m_origin });
            EXPECT_TRUE(trace.Asserts().empty()) << trace.Asserts().front();
        }
        EXPECT_TRUE(VQ::Dom::Utils::DeepCompareIsEqual(view.m_document, m_aggregate->GetContents()));
    }

    TEST(AggregateAdapterLoops, NoSourceThatShowsTheAggregateIsTaken)
    {
        // An aggregate that shows itself, directly or through a meta adapter, a router or another aggregate, would
        // take each of its own reports as a change of a source and report it again without end; the link that
        // closes the loop is refused, whichever it is, and the aggregate goes on with the sources it had.
        using Aggregate = std::shared_ptr<LabeledRowAggregateAdapter>;
        using Kept = std::vector<DocumentAdapterPtr>;
        const auto emptySource = [] { return std::make_shared<BasicAdapter>(VqTest::Dpe::AdapterNode({})); };
        struct Case
        {
            const char* m_name;
            // Tries to build the loop around the given aggregate and returns the other adapters
            // involved, which keeps them alive during the checks that follow.
            std::function<Kept(const Aggregate&)> m_link;
        };
        const Case cases[] = {
            { "itself", [](const Aggregate& aggregate) { aggregate->AddAdapter(aggregate); return Kept{}; } },
            { "a meta adapter that shows it",
                [](const Aggregate& aggregate)
                {
                    auto mirror = std::make_shared<VqTest::Dpe::Mirror>();
                    mirror->SetSourceAdapter(aggregate);
                    aggregate->AddAdapter(mirror);
                    return Kept{ mirror };
                } },
            { "a meta adapter, then shown by it",
                [&emptySource](const Aggregate& aggregate)
                {
                    auto mirror = std::make_shared<VqTest::Dpe::Mirror>();
                    mirror->SetSourceAdapter(emptySource());
                    aggregate->AddAdapter(mirror);
                    // The mirror was accepted while it showed an empty document, so here the loop
                    // would be closed from the mirror's side and that side has to refuse.
                    mirror->SetSourceAdapter(aggregate);
                    return Kept{ mirror };
                } },
            { "another aggregate that shows it",
                [](const Aggregate& aggregate)
                {
                    auto other = std::make_shared<LabeledRowAggregateAdapter>();
                    other->AddAdapter(aggregate);
                    aggregate->AddAdapter(other);
                    return Kept{ other };
                } },
            { "a router that mounts it",
                [](const Aggregate& aggregate)
                {
                    auto router = std::make_shared<VqTest::Dpe::Router>();
                    router->AddRoute(Path(std::string_view("/1")), aggregate);
                    aggregate->AddAdapter(router);
                    return Kept{ router };
                } },
            { "a router, then mounted by it",
                [](const Aggregate& aggregate)
                {
                    auto router = std::make_shared<VqTest::Dpe::Router>();
                    aggregate->AddAdapter(router);
                    // The router was taken as a source while it mounted nothing; adding the route
                    // is what would close the loop, so the router has to refuse it.
                    router->AddRoute(Path(std::string_view("/1")), aggregate);
                    return Kept{ router };
                } },
        };
        for (const Case& test : cases)
        {
            SCOPED_TRACE(test.m_name);
            VqTest::RecordingTrace trace;
            auto aggregate = std::make_shared<LabeledRowAggregateAdapter>();
            aggregate->m_generateValuesDifferRows = false;
            auto source = std::make_shared<BasicAdapter>(VqTest::Dpe::AdapterNode({ Row("0", "a", Value(1)) }));
            // An ordinary source is present before the loop is attempted, so the test can check
            // afterwards that the aggregate still follows it.
            aggregate->AddAdapter(source);
            Kept kept = test.m_link(aggregate);
            // Asserts and errors are counted together, so it does not matter which of the two a
            // refusal is reported by, but there must be exactly one.
            EXPECT_EQ(trace.Asserts().size() + trace.Errors().size(), 1u) << "the link that closes the loop is refused";

            {
                // The view lives in a block of its own so that it is gone before the aggregate is
                // released below.
                View view(*aggregate);
                source->RequestContentChange(Patch{ PatchOperation::ReplaceOperation(Path(std::string_view("/0/1/Value")), Value(2)) });
                EXPECT_LE(view.m_patches.size(), 1u) << "the aggregate hears its source's report once";
                EXPECT_TRUE(VQ::Dom::Utils::DeepCompareIsEqual(view.m_document, aggregate->GetContents()));
            }

            // The source is still alive at this point, so the check also shows that a source does
            // not own the aggregate listening to it. A loop of shared pointers among the kept
            // adapters would leave the weak pointer unexpired.
            std::weak_ptr<LabeledRowAggregateAdapter> alive = aggregate;
            aggregate.reset();
            kept.clear();
            EXPECT_TRUE(alive.expired()) << "nothing keeps the aggregate alive once its owners let go";
        }
    }

    // Unlike a reset, this replacement arrives as an ordinary patch whose path is the empty root
    // path, so no row is named in it and the first source's rows must be read again as a whole.
    TEST_F(AggregateTest, ASourceThatReplacesItsWholeDocumentIsShownWithItsNewRows)
    {
        m_aggregate->m_generateValuesDifferRows = true;
        auto first = Source(VqTest::Dpe::AdapterNode({ Row("1", "a", Value(1)), Row("1", "b", Value(1)) }));
        auto second = Source(VqTest::Dpe::AdapterNode({ Row("2", "a", Value(1)), Row("2", "b", Value(2)) }));
        m_aggregate->AddAdapter(first);
        m_aggregate->AddAdapter(second);
        View view(*m_aggregate);
        ASSERT_EQ(view.Outline(), "a,b!");

        // The first source's whole document, replaced: "a" is gone and "b" now agrees.
        first->RequestContentChange(Patch{ PatchOperation::ReplaceOperation(Path(), VqTest::Dpe::AdapterNode({ Row("1", "b", Value(2)) })) });
        EXPECT_EQ(view.Outline(), "b");
        EXPECT_TRUE(VQ::Dom::Utils::DeepCompareIsEqual(view.m_document, m_aggregate->GetContents()));
        // Its changes are followed from its new rows on.
        first->RequestContentChange(Patch{ PatchOperation::ReplaceOperation(Path(std::string_view("/0/1/Value")), Value(3)) });
        EXPECT_EQ(view.Outline(), "b!");
        EXPECT_TRUE(VQ::Dom::Utils::DeepCompareIsEqual(view.m_document, m_aggregate->GetContents()));
    }

} // namespace AggregateAdapterTests
