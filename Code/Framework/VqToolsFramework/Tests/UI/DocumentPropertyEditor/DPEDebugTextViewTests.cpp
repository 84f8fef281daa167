/*
 * Compares the text that DomToDebugText makes of hand-built values, and that DPEDebugTextView
 * shows for an adapter, with exact strings. The first fixture needs no widget; the second puts a
 * view on an adapter and changes the contents under it. Spaces, quotes and line breaks are part of
 * the expected output, so a change of format shows up here first.
 */
#include <VqToolsFramework/UI/DocumentPropertyEditor/DPEDebugTextView.h>

#include "Common/NameDictionaryScope.h"
#include <Editor/EditorTestHost.h>

#include <VqCore/DOM/DomValue.h>

#include <gtest/gtest.h>

#include <limits>

namespace DPEDebugTextViewTests
{
    using VQ::Dom::Value;
    using VqToolsFramework::DomToDebugText;

    Value Node(const char* name) { return Value::CreateNode(VQStd::string_view(name)); }

    Value Array(std::initializer_list<Value> values)
    {
        Value array(VQ::Dom::Type::Array);
        for (const Value& value : values)
        {
            array.ArrayPushBack(value);
        }
        return array;
    }

    // gtest makes a new fixture for each test, so the name scope is entered before the body runs
    // and left after the body's values are destroyed.
    class DPEDebugTextTest : public ::testing::Test
    {
    protected:
        VqTest::NameDictionaryScope m_names;
    };

    TEST_F(DPEDebugTextTest, ScalarsAndContainers)
    {
        struct Case
        {
            Value value;
            const char* text;
        };
        // Members are written in the order they were added, a before b.
        Value object(VQ::Dom::Type::Object);
        object.AddMember(VQStd::string_view("a"), Value(1));
        object.AddMember(VQStd::string_view("b"), Value(VQStd::string_view("x\"y"), true));
        // Scalars are quoted whatever their type. The largest u64 has to appear in full, where a
        // signed conversion would give -1. Doubles keep six significant digits, so 1234567.0
        // becomes 1.23457e+06, and the quote inside x"y is written as it is, without an escape.
        const Case cases[] = {
            { Value(), "\"null\"" },
            { Value(true), "\"true\"" },
            { Value(-3), "\"-3\"" },
            { Value(std::numeric_limits<VQ::u64>::max()), "\"18446744073709551615\"" },
            { Value(1234567.0), "\"1.23457e+06\"" },
            { Value(0.5), "\"0.5\"" },
            { Array({ Value(1), Value(2), Value(3) }), "[\"1\", \"2\", \"3\"]" },
            { object, "{ a=\"1\" b=\"x\"y\"}" },
        };
        for (const Case& c : cases)
        {
            EXPECT_EQ(DomToDebugText(c.value).toStdString(), c.text);
        }
    }

    TEST_F(DPEDebugTextTest, NodesNestAsIndentedTags)
    {
        Value empty = Node("Label");
        EXPECT_EQ(DomToDebugText(empty).toStdString(), "<Label />");

        Value label = Node("Label");
        label.AddMember(VQStd::string_view("Value"), Value(VQStd::string_view("Name"), true));
        label.AddMember(VQStd::string_view("Bold"), Value(true));
        EXPECT_EQ(DomToDebugText(label).toStdString(), "<Label Value=\"Name\" Bold=\"true\" />");

        // Each level adds two spaces: Row is at 2, its children at 4. A node without children
        // closes itself, and no line break follows the last tag.
        Value row = Node("Row");
        row.ArrayPushBack(label);
        row.ArrayPushBack(Node("PropertyEditor"));
        Value adapter = Node("Adapter");
        adapter.ArrayPushBack(row);
        EXPECT_EQ(DomToDebugText(adapter).toStdString(),
            "<Adapter>\n"
            "  <Row>\n"
            "    <Label Value=\"Name\" Bold=\"true\" />\n"
            "    <PropertyEditor />\n"
            "  </Row>\n"
            "</Adapter>");

        // An array held by an attribute stays inside the tag, in the same form as an array on its
        // own.
        Value withArray = Node("Editor");
        withArray.AddMember(VQStd::string_view("Items"), Array({ Value(1), Value(2) }));
        EXPECT_EQ(DomToDebugText(withArray).toStdString(), "<Editor Items=[\"1\", \"2\"] />");
    }

    class DPEDebugTextViewTest : public VqTest::EditorTest
    {
    protected:
        VqTest::NameDictionaryScope m_names;
    };

    TEST_F(DPEDebugTextViewTest, TheViewFollowsItsAdapter)
    {
        auto adapter = std::make_shared<VQ::DocumentPropertyEditor::BasicAdapter>(Node("First"));
        VqToolsFramework::DPEDebugTextView view;
        view.SetAdapter(adapter);
        EXPECT_EQ(view.toPlainText(), QStringLiteral("<First />"));
        // No second SetAdapter() call: the view must hear of the new contents from the adapter.
        adapter->SetContents(Node("Second"));
        EXPECT_EQ(view.toPlainText(), QStringLiteral("<Second />"));
        view.SetAdapter(nullptr);
        EXPECT_EQ(view.toPlainText(), QString());
        // The adapter is still alive and still changes, so this fails if the view kept listening
        // after it was given null.
        adapter->SetContents(Node("Third"));
        EXPECT_EQ(view.toPlainText(), QString());
    }
} // namespace DPEDebugTextViewTests
