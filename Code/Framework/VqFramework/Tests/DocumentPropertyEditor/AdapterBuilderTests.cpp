/*
 * Checks that paired Begin and End calls build a tree of DOM nodes, in which child nodes are array
 * elements and attributes are named members. The builder keeps a stack of open nodes, from which
 * it derives the current path and the node that attributes go to. Handlers are bound to the path
 * of the node open at that moment and are invoked later from the finished document. The result can
 * be taken only after every opened node is closed; misuse is reported through the trace.
 */
#include <VqFramework/DocumentPropertyEditor/AdapterBuilder.h>
#include <VqFramework/DocumentPropertyEditor/DocumentAdapter.h>

#include "Common/NameDictionaryScope.h"
#include "Common/RecordingTrace.h"

#include <gtest/gtest.h>

#include <string>

namespace AdapterBuilderTests
{
    using namespace VQ::DocumentPropertyEditor;
    using VQ::Dom::Value;

    ::testing::Environment* const s_names = ::testing::AddGlobalTestEnvironment(new VqTest::NameDictionaryEnvironment());

    VQ::Name N(std::string_view text)
    {
        return VQ::Name(text);
    }

    TEST(AdapterBuilder, BuildsTheDocumentShape)
    {
        AdapterBuilder builder;
        builder.BeginAdapter();
        builder.BeginRow();
        builder.Label("A");
        builder.EndRow();
        builder.EndAdapter();
        const Value document = builder.FinishAndTakeResult();

        ASSERT_TRUE(document.IsNode());
        EXPECT_EQ(document.GetNodeName(), N("Adapter"));
        ASSERT_EQ(document.ArraySize(), 1u);
        const Value& row = document[0];
        EXPECT_EQ(row.GetNodeName(), N("Row"));
        ASSERT_EQ(row.ArraySize(), 1u);
        EXPECT_EQ(row[0].GetNodeName(), N("Label"));
        // The text of a label is stored as its "Value" attribute, not as a child.
        EXPECT_EQ(row[0][N("Value")].GetString(), "A");
    }

    TEST(AdapterBuilder, TracksThePathOfTheOpenNodeAndBindsEditorPaths)
    {
        AdapterBuilder builder;
        builder.BeginAdapter();
        // The adapter is the root, so its path is empty and its children start at "/0".
        EXPECT_EQ(builder.GetCurrentPath().ToString(), "");
        builder.BeginRow();
        EXPECT_EQ(builder.GetCurrentPath().ToString(), "/0");
        builder.Label("name");
        builder.BeginPropertyEditor("LineEdit", Value(std::string_view("text"), true));
        // The label has taken index 0 within the row, so the editor is at index 1.
        EXPECT_EQ(builder.GetCurrentPath().ToString(), "/0/1");

        VQ::Dom::Path seenPath;
        // Starts with a different type from the one sent below, so the later check can pass only
        // if the callback has run.
        Nodes::ValueChangeType seenType = Nodes::ValueChangeType::InProgressEdit;
        // The callback captures local variables by reference, so the document must not invoke it
        // after this test has ended.
        builder.OnEditorChanged([&](const VQ::Dom::Path& path, const Value&, Nodes::ValueChangeType type) {
            seenPath = path;
            seenType = type;
        });
        builder.EndPropertyEditor();
        builder.EndRow();
        builder.EndAdapter();
        const Value document = builder.FinishAndTakeResult();

        const Value& editor = document[0][1];
        EXPECT_EQ(Nodes::PropertyEditor::Type.ReadFromNode(editor), VQStd::string_view("LineEdit"));
        // Invoked on the finished document, with the builder already done. A result with a value
        // means that a handler was found on the node and called.
        EXPECT_TRUE(Nodes::PropertyEditor::OnChanged.InvokeOnDomNode(editor, Value(1), Nodes::ValueChangeType::FinishedEdit).has_value());
        // The callback receives the path of the edited value, which is the editor's path "/0/1"
        // followed by its "Value" attribute.
        EXPECT_EQ(seenPath.ToString(), "/0/1/Value");
        EXPECT_EQ(seenType, Nodes::ValueChangeType::FinishedEdit);
    }

    TEST(AdapterBuilder, AttributesReplaceAndEmptyEditorsCarryNone)
    {
        AdapterBuilder builder;
        builder.BeginAdapter();
        builder.BeginRow();
        builder.Attribute(Nodes::Row::AutoExpand, false);
        builder.Attribute(Nodes::Row::AutoExpand, true);
        // An empty editor type and a null value are both left out, which is why the editor ends up
        // with no members.
        builder.BeginPropertyEditor("", Value());
        builder.EndPropertyEditor();
        builder.EndRow();
        builder.EndAdapter();
        const Value document = builder.FinishAndTakeResult();

        const Value& row = document[0];
        // Setting the same attribute twice leaves one member, and the second value wins.
        EXPECT_EQ(row.MemberCount(), 1u);
        EXPECT_EQ(Nodes::Row::AutoExpand.ReadFromNode(row), true);
        EXPECT_EQ(row[0].MemberCount(), 0u);
    }

    TEST(AdapterBuilder, ReportsMisuseAndStillCloses)
    {
        VqTest::RecordingTrace trace;
        AdapterBuilder builder;
        // Nothing has been opened yet, so there is no node to close.
        builder.EndNode(VQ::Name());
        EXPECT_TRUE(trace.Saw("AdapterBuilder::EndNode called with an empty entry stack"));
        builder.Attribute(N("Orphan"), Value(1));
        EXPECT_TRUE(trace.Saw("AdapterBuilder::CurrentNode called without a node on the entry stack"));

        builder.BeginAdapter();
        builder.BeginRow();
        // The open node is a row, so the mismatch is reported, but the row is closed all the same.
        // That leaves only the adapter open.
        builder.EndLabel();
        EXPECT_TRUE(trace.Saw("AdapterBuilder::EndNode called for Row when Label was expected"));
        // The adapter is still open, so the result is null. The document is not lost: it can still
        // be taken once the adapter is closed.
        EXPECT_TRUE(builder.FinishAndTakeResult().IsNull());
        EXPECT_TRUE(trace.Saw("AdapterBuilder::FinishAndTakeResult called before the builder finished"));
        // An empty name states no expected node type, so it closes whichever node is open, here
        // the adapter.
        builder.EndNode(VQ::Name());
        // The one child is the row that the mismatched EndLabel closed.
        EXPECT_EQ(builder.FinishAndTakeResult().ArraySize(), 1u);
    }

    TEST(AdapterBuilder, BuildsASubtreeAtAGivenPath)
    {
        AdapterBuilder builder;
        // The path set here becomes that of the first node opened, not of its parent, so the row
        // is at "/3/2" and its first child at "/3/2/0".
        builder.SetCurrentPath(VQ::Dom::Path(std::string_view("/3/2")));
        builder.BeginRow();
        EXPECT_EQ(builder.GetCurrentPath().ToString(), "/3/2");
        builder.BeginRow();
        EXPECT_EQ(builder.GetCurrentPath().ToString(), "/3/2/0");
        builder.EndRow();
        builder.EndRow();
        // Closing the outermost node drops its own index and leaves the path of the parent.
        EXPECT_EQ(builder.GetCurrentPath().ToString(), "/3");
    }

    TEST(AdapterBuilder, CollectsErrorsLineByLine)
    {
        AdapterBuilder builder;
        EXPECT_FALSE(builder.IsError());
        builder.Error("x");
        builder.Error("y");
        EXPECT_TRUE(builder.IsError());
        // Each message is followed by a line break, the last one included.
        EXPECT_EQ(builder.GetError(), "x\ny\n");
    }

    TEST(AdapterBuilder, BoundMessagesReachTheirAdapter)
    {
        // Keeps the message it receives and answers with a fixed number, so the test can check
        // both what arrives and what comes back.
        struct Echo : BasicAdapter
        {
            Value HandleMessage(const AdapterMessage& message) override
            {
                m_last = message;
                return Value(42);
            }
            AdapterMessage m_last;
        } adapter;

        AdapterBuilder builder;
        builder.BeginAdapter();
        builder.BeginRow();
        builder.BeginPropertyEditor("Button");
        // Attaches the adapter and the context value 7 to the open editor under the message name.
        builder.AddMessageHandler(&adapter, N("OnActivate"), Value(7));
        builder.EndPropertyEditor();
        builder.EndRow();
        builder.EndAdapter();
        const Value document = builder.FinishAndTakeResult();

        const Value& bound = document[0][0][N("OnActivate")];
        // The handler is stored as an ordinary attribute and has to be converted back, which gives
        // an empty optional if the value is no bound message.
        const std::optional<BoundAdapterMessage> message = BoundAdapterMessage::TryMarshalFromDom(bound);
        ASSERT_TRUE(message.has_value());
        // The message refers to the adapter object itself, so the adapter has to outlive any call
        // made through the document.
        EXPECT_EQ(message->m_adapter, &adapter);
        EXPECT_EQ(message->m_messageOrigin.ToString(), "/0/0");
        // The arguments are passed as an array, empty here, and the 42 comes from Echo's
        // HandleMessage.
        EXPECT_EQ((*message)(Value(VQ::Dom::Type::Array)).GetInt64(), 42);
        EXPECT_EQ(adapter.m_last.m_messageName, N("OnActivate"));
        // The context value given when the handler was added arrives with the message, separate
        // from the arguments of the call.
        EXPECT_EQ(adapter.m_last.m_contextData.GetInt64(), 7);

        // Callback definitions invoke the bound form too.
        EXPECT_TRUE(Nodes::GenericButton::OnActivate.InvokeOnDomNode(document[0][0]).has_value());
    }
} // namespace AdapterBuilderTests
