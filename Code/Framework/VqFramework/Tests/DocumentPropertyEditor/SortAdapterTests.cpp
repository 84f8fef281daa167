/*
 * Checks that ValueStringSort shows the rows of a source document in sorted order and keeps a
 * listener in step while the source changes. The tests build a BasicAdapter, put the sort on top,
 * and edit the source or switch the sort. They then compare two things: the document a view has
 * built up from patches, and what GetContents returns. Order turns a document into a short text
 * for these comparisons, and SortedPlainly is an independent model of the expected result. The
 * random test drives both through SortMismatch. A view must be attached after Build and before the
 * edits it is meant to see.
 */
#include <VqFramework/DocumentPropertyEditor/DocumentSchema.h>
#include <VqFramework/DocumentPropertyEditor/SortAdapter.h>

#include <VqCore/DOM/DomUtils.h>

#include "Common/NameDictionaryScope.h"
#include "Common/RecordingTrace.h"
#include <Support/RandomRounds.h>
#include "DocumentPropertyEditor/DocumentTestSupport.h"
#include "DocumentPropertyEditor/AdapterCallbackMatrix.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace SortAdapterTests
{
    using namespace VQ::DocumentPropertyEditor;
    using VQ::Dom::Path;
    using VQ::Dom::Patch;
    using VQ::Dom::PatchOperation;
    using VQ::Dom::Value;

    ::testing::Environment* const s_names = ::testing::AddGlobalTestEnvironment(new VqTest::NameDictionaryEnvironment());

    // Builds a row whose child 0 is its label, with the nested rows from index 1 on. Paths in the
    // tests depend on this: the first nested row of the first top row is "/0/1", and a row's text
    // is at "<row>/0/Value".
    Value Row(Value value, std::vector<Value> rows = {})
    {
        Value row = Value::CreateNode(GetNodeTypeName<Nodes::Row>());
        row.ArrayPushBack(VqTest::Dpe::LabelNode(std::move(value)));
        for (Value& child : rows)
        {
            row.ArrayPushBack(std::move(child));
        }
        return row;
    }

    using VqTest::Dpe::Key;
    using VqTest::Dpe::Text;

    //! The texts of the rows below the value, "a,b(c,d)".
    std::string Order(const Value& value)
    {
        // Calls itself for the rows below each row and puts their texts in brackets after it. A
        // row d holding y and z gives "d(y,z)", and a row without nested rows gets no brackets.
        std::string text;
        for (const Value& child : value.GetArray())
        {
            // Labels and other columns are passed over, so the text tells nothing about where they
            // stand. Tests that care about labels between rows compare whole documents as well.
            if (!DocumentAdapter::IsRow(child))
            {
                continue;
            }
            if (!text.empty())
            {
                text += ',';
            }
            // Relies on the label being child 0 and its value being a string or an integer. A
            // document with an unlabelled row has to be inspected by index instead.
            const Value& shown = child[0][Key("Value")];
            text += shown.IsString() ? std::string(shown.GetString()) : std::to_string(shown.GetInt64());
            const std::string inner = Order(child);
            if (!inner.empty())
            {
                text += "(" + inner + ")";
            }
        }
        return text;
    }

    using View = VqTest::Dpe::DocumentView;

    class SortTest : public ::testing::Test
    {
    protected:
        // Replaces both adapters, so a test can call it once per case. A view made on the earlier
        // sort does not follow the new one, which is why the loops create their view after this
        // call and let it end with the round.
        void Build(Value document)
        {
            m_source = std::make_shared<BasicAdapter>(std::move(document));
            // The sort is left at its defaults here: sorting is on, and the key is the value of
            // the label in column 0.
            m_sort = std::make_shared<ValueStringSort>();
            m_sort->SetSourceAdapter(m_source);
        }

        std::shared_ptr<BasicAdapter> m_source;
        std::shared_ptr<ValueStringSort> m_sort;
    };

    // A stack of meta adapters whose sources would lead back to one of them is refused: the
    // rebuild would ask itself for its contents without end. The stack stays as it was.
    TEST(MetaAdapterSources, ACycleOfSourcesIsRefused)
    {
        // Length 1 makes an adapter its own source. Lengths 2 and 3 close the ring through one and
        // two further adapters, so a check of the direct source alone would not be enough.
        for (int length = 1; length <= 3; ++length)
        {
            SCOPED_TRACE(length);
            // A new trace for each length, so that the count of exactly one error below belongs to
            // this round.
            VqTest::RecordingTrace trace;
            auto source = std::make_shared<BasicAdapter>(Value::CreateNode(GetNodeTypeName<Nodes::Adapter>()));
            std::vector<std::shared_ptr<ValueStringSort>> stack;
            for (int index = 0; index < length; ++index)
            {
                stack.push_back(std::make_shared<ValueStringSort>());
                // Both branches are converted to the common pointer type because the two shared
                // pointer types have no conversion between them. The first sort reads the source,
                // and each later one reads the sort before it.
                stack.back()->SetSourceAdapter(index == 0 ? DocumentAdapterPtr(source) : DocumentAdapterPtr(stack[index - 1]));
            }
            // Would close the ring: for length 3 the chain is sort 2, sort 1, sort 0, source, and
            // sort 0 is now asked to read from sort 2.
            stack.front()->SetSourceAdapter(stack.back());
            EXPECT_EQ(stack.front()->GetSourceAdapter(), source) << "the first keeps its source";
            ASSERT_EQ(trace.Errors().size(), 1u);
            EXPECT_NE(trace.Errors()[0].find("the source shows this adapter"), std::string::npos) << trace.Errors()[0];
            // Walks the stack from its top. The call can only return if the refused source was
            // really not taken over.
            stack.back()->GetContents();
        }
    }

    TEST_F(SortTest, RowsFillTheRowPlacesInSortedOrder)
    {
        // In the source the label is at 0, then b at 1, a at 2 and c at 3. Sorted, a is at 1 and b
        // at 2, while the label keeps place 0 because only rows change places among themselves.
        Value parent = Row(Text("p"), { Row(Text("b")), Row(Text("a")), Row(Text("c")) });
        Value document = Value::CreateNode(GetNodeTypeName<Nodes::Adapter>());
        document.ArrayPushBack(std::move(parent));
        Build(std::move(document));

        const Value sorted = m_sort->GetContents();
        EXPECT_EQ(Order(sorted), "p(a,b,c)");
        EXPECT_EQ(sorted[0][0].GetNodeName(), GetNodeTypeName<Nodes::Label>());
        // The row a is at "/0/2" in the source and at "/0/1" in the sorted document, and mapping
        // back gives the first path again. The part of a path below the row is carried over
        // unchanged, as the third check shows.
        EXPECT_EQ(m_sort->MapFromSourcePath(Path(std::string_view("/0/2"))).ToString(), "/0/1");
        EXPECT_EQ(m_sort->MapToSourcePath(Path(std::string_view("/0/1"))).ToString(), "/0/2");
        EXPECT_EQ(m_sort->MapFromSourcePath(Path(std::string_view("/0/2/0/Value"))).ToString(), "/0/1/0/Value");
    }

    TEST_F(SortTest, SwitchingSendsMovesThatTransformTheShownDocument)
    {
        Value document = Value::CreateNode(GetNodeTypeName<Nodes::Adapter>());
        // The nested rows are out of order too, so that switching has to reorder both levels.
        document.ArrayPushBack(Row(Text("d"), { Row(Text("z")), Row(Text("y")) }));
        document.ArrayPushBack(Row(Text("b")));
        document.ArrayPushBack(Row(Text("a")));
        document.ArrayPushBack(Row(Text("c")));
        Build(std::move(document));
        View view(*m_sort);
        EXPECT_EQ(Order(view.m_document), "a,b,c,d(y,z)");

        // Sorting is already on, so setting it again must send nothing. Otherwise the count of two
        // patches further down would not hold.
        m_sort->SetSortActive(true);
        EXPECT_TRUE(view.m_patches.empty());
        m_sort->SetSortActive(false);
        EXPECT_EQ(Order(view.m_document), "d(z,y),b,a,c");
        // The order text ignores everything but rows, so the whole document is compared as well:
        // with sorting off the listener holds exactly the source's document.
        EXPECT_TRUE(VQ::Dom::Utils::DeepCompareIsEqual(view.m_document, m_source->GetContents()));
        m_sort->SetSortActive(true);
        EXPECT_EQ(Order(view.m_document), "a,b,c,d(y,z)");
        // One patch for each real switch, off and on again. The second may hold moves only: rows
        // are carried to their places, not removed and added anew.
        ASSERT_EQ(view.m_patches.size(), 2u);
        for (const PatchOperation& operation : view.m_patches[1])
        {
            EXPECT_EQ(operation.GetType(), PatchOperation::Type::Move);
        }
    }

    TEST_F(SortTest, OneMisplacedRowTakesOneMove)
    {
        Value document = Value::CreateNode(GetNodeTypeName<Nodes::Adapter>());
        for (const char* text : { "b", "a", "c" })
        {
            document.ArrayPushBack(Row(Text(text)));
        }
        Build(std::move(document));
        // Switched off before the view is attached, so that the view starts with b,a,c and the
        // only patch it receives is the one that sorts.
        m_sort->SetSortActive(false);
        View view(*m_sort);
        m_sort->SetSortActive(true);
        ASSERT_EQ(view.m_patches.size(), 1u);
        // In b,a,c the rows b and c already stand in the right order to each other, so moving one
        // row is enough. A patch that rebuilt the list row by row would be larger.
        EXPECT_EQ(view.m_patches[0].Size(), 1u);
        EXPECT_EQ(Order(view.m_document), "a,b,c");
    }

    TEST_F(SortTest, TextsCompareLowerCasedBytewiseAndTiesKeepSourceOrder)
    {
        Value document = Value::CreateNode(GetNodeTypeName<Nodes::Adapter>());
        // Numbers are compared by their text, not their size: "10" comes before "9" because '1' is
        // less than '9'. The source has them the other way round, so the sort must act.
        document.ArrayPushBack(Row(Value(9)));
        document.ArrayPushBack(Row(Value(10)));
        document.ArrayPushBack(Row(Text("B")));
        document.ArrayPushBack(Row(Text("b")));
        document.ArrayPushBack(Row(Text("\xC3\xA9t\xC3\xA9")));
        Value unlabelled = Value::CreateNode(GetNodeTypeName<Nodes::Row>());
        document.ArrayPushBack(std::move(unlabelled));
        Build(std::move(document));
        const Value sorted = m_sort->GetContents();
        // The unlabelled row sorts first with the empty text; a byte of 0x80 or more sorts before ASCII.
        EXPECT_FALSE(sorted[0].ArraySize() > 0);
        EXPECT_EQ(std::string(sorted[1][0][Key("Value")].GetString()), "\xC3\xA9t\xC3\xA9");
        EXPECT_EQ(sorted[2][0][Key("Value")].GetInt64(), 10);
        EXPECT_EQ(sorted[3][0][Key("Value")].GetInt64(), 9);
        // "B" and "b" are equal once lower-cased, so they stay in the order in which the source
        // has them.
        EXPECT_EQ(sorted[4][0][Key("Value")].GetString(), "B");
        EXPECT_EQ(sorted[5][0][Key("Value")].GetString(), "b");
    }

    // A double's text has as many digits as its integer part, and two large numbers may share their first
    // hundred: the order is still decided by the whole text. The texts of 1e69 and 1e70 agree in their first 70
    // bytes, and the shorter one's point then sorts before the other's next digit.
    TEST_F(SortTest, LargeDoublesCompareByTheirWholeText)
    {
        // The greater number comes first in each pair, so the source order is never the expected
        // one. In the last pair both texts have equally many digits, and the second digit decides:
        // 7 against 0.
        const std::pair<double, double> pairs[] = { { 1e70, 1e69 }, { 1e301, 1e300 }, { 1.7976931348623157e308, 1e308 } };
        for (const auto& [first, second] : pairs)
        {
            SCOPED_TRACE(first);
            Build(VqTest::Dpe::AdapterNode({ Row(Value(first)), Row(Value(second)) }));
            const Value sorted = m_sort->GetContents();
            EXPECT_EQ(sorted[0][0][Key("Value")].GetDouble(), second);
            EXPECT_EQ(sorted[1][0][Key("Value")].GetDouble(), first);
        }
    }

    TEST_F(SortTest, SourceChangesAreTranslatedOrResetTheOrder)
    {
        Value document = Value::CreateNode(GetNodeTypeName<Nodes::Adapter>());
        for (const char* text : { "b", "a", "c" })
        {
            document.ArrayPushBack(Row(Text(text)));
        }
        Build(std::move(document));
        View view(*m_sort);

        // The source is b,a,c, so its row 1 is the a that the view shows at 0. The replace must
        // arrive at "/0/0/Value", followed by a move of the renamed row to the end, which gives
        // b,c,z.
        m_source->RequestContentChange(Patch{ PatchOperation::ReplaceOperation(Path(std::string_view("/1/0/Value")), Text("z")) });
        ASSERT_EQ(view.m_patches.size(), 1u);
        ASSERT_EQ(view.m_patches[0].Size(), 2u);
        EXPECT_EQ(view.m_patches[0][0].GetDestinationPath().ToString(), "/0/0/Value");
        EXPECT_EQ(view.m_patches[0][1].GetType(), PatchOperation::Type::Move);
        EXPECT_EQ(Order(view.m_document), "b,c,z");

        // The source becomes a,b,z,c. An added row has to show up at its sorted place, whatever
        // its index in the source.
        m_source->RequestContentChange(Patch{ PatchOperation::AddOperation(Path(std::string_view("/0")), Row(Text("a"))) });
        EXPECT_EQ(Order(view.m_document), "a,b,c,z");
        EXPECT_TRUE(VQ::Dom::Utils::DeepCompareIsEqual(view.m_document, m_sort->GetContents()));

        m_sort->SetSortActive(false);
        // Switching the sort off has itself sent a patch. It is dropped here so that the count
        // below covers the rename alone.
        view.m_patches.clear();
        const Patch rename{ PatchOperation::ReplaceOperation(Path(std::string_view("/0/0/Value")), Text("q")) };
        m_source->RequestContentChange(rename);
        ASSERT_EQ(view.m_patches.size(), 1u);
        // With sorting off the patch is passed on as it came, and paths map to themselves.
        EXPECT_EQ(view.m_patches[0], rename);
        EXPECT_EQ(m_sort->MapFromSourcePath(Path(std::string_view("/3"))).ToString(), "/3");
    }

    TEST_F(SortTest, TheSortColumnAndAttributeCanBeChosen)
    {
        Value document = Value::CreateNode(GetNodeTypeName<Nodes::Adapter>());
        // The two columns sort in opposite ways: the labels give a,b, while the second column
        // holds 2 for a and 1 for b.
        for (const auto& [first, second] : { std::pair{ "a", "2" }, std::pair{ "b", "1" } })
        {
            Value row = Row(Text(first));
            Value editor = Value::CreateNode(GetNodeTypeName<Nodes::PropertyEditor>());
            editor[Key("Shown")] = Text(second);
            row.ArrayPushBack(std::move(editor));
            document.ArrayPushBack(std::move(row));
        }
        Build(std::move(document));
        EXPECT_EQ(Order(m_sort->GetContents()), "a,b");
        // Column and attribute are both needed for the new key, since the editor in column 1
        // carries its text under "Shown" and not under "Value". Order still prints the labels, so
        // b,a means that b, with its 1, now comes first.
        m_sort->SetSortColumn(1);
        m_sort->SetSortAttribute("Shown");
        EXPECT_EQ(Order(m_sort->GetContents()), "b,a");
    }

    //! The document with the rows of every level stably sorted by their lower-cased label text.
    Value SortedPlainly(const Value& value)
    {
        // Works on a copy and puts sorted rows only into the places where rows stood. With a row
        // at 0, a label at 1 and a row at 2, the places are 0 and 2, and the label is not touched.
        Value sorted = value;
        std::vector<std::size_t> places;
        std::vector<Value> rows;
        for (std::size_t i = 0; i < value.ArraySize(); ++i)
        {
            if (DocumentAdapter::IsRow(value[i]))
            {
                places.push_back(i);
                // Nested rows are sorted before their parent is placed, so a row carries its
                // finished content with it.
                rows.push_back(SortedPlainly(value[i]));
            }
        }
        const auto key = [](const Value& row)
        {
            // Needs a string label in each row. It also fits ASCII texts only: std::string
            // compares bytes as unsigned, whereas the adapter sorts bytes of 0x80 and more before
            // ASCII.
            std::string text(row[0][Key("Value")].GetString());
            // The character is taken as unsigned because std::tolower is undefined for negative
            // values other than EOF.
            std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
            return text;
        };
        // Must be stable: rows such as "pear" and "Pear" have equal keys and have to keep their
        // source order, as in the adapter.
        std::stable_sort(rows.begin(), rows.end(), [&key](const Value& a, const Value& b) { return key(a) < key(b); });
        for (std::size_t i = 0; i < places.size(); ++i)
        {
            sorted.MutableArrayAt(places[i]) = rows[i];
        }
        return sorted;
    }

    // Few texts, with pairs that differ only in case, so that ties come up often in random
    // documents. All are ASCII, as SortedPlainly requires.
    const char* const s_texts[] = { "pear", "Pear", "apple", "Fig", "fig", "date", "b" };

    Value RandomSortRow(std::mt19937& random, int depth)
    {
        std::vector<Value> rows;
        // Draws up to three nested rows while depth is above zero. Depth 0 gives a row without
        // nested rows, which ends the recursion.
        for (int i = depth > 0 ? std::uniform_int_distribution<int>(0, 3)(random) : 0; i > 0; --i)
        {
            rows.push_back(RandomSortRow(random, depth - 1));
        }
        return Row(Text(s_texts[std::uniform_int_distribution<std::size_t>(0, std::size(s_texts) - 1)(random)]), std::move(rows));
    }

    // One random edit, stored as plain numbers. The kinds are 0 add, 1 remove, 2 replace and 3
    // relabel; other values switch the sort. The pick is reduced modulo the number of rows at that
    // moment, so a step stays valid whatever the earlier steps have left.
    struct SortStep
    {
        int m_kind = 0;
        std::uint32_t m_pick = 0;
        std::uint32_t m_value = 0;
    };

    // Plays the steps on a fresh source, sort and view, and returns an empty text if both agree
    // with the model after each step. Otherwise it describes the first step after which they
    // differ.
    std::string SortMismatch(const Value& start, const std::vector<SortStep>& steps)
    {
        auto source = std::make_shared<BasicAdapter>(start);
        auto sort = std::make_shared<ValueStringSort>();
        sort->SetSourceAdapter(source);
        View view(*sort);
        for (std::size_t index = 0; index < steps.size(); ++index)
        {
            const SortStep& step = steps[index];
            const Value document = source->GetContents();
            std::vector<Path> rows;
            VqTest::Dpe::RowPaths(document, Path(), rows);
            // The step's value seeds its own generator, so a step makes the same new row wherever
            // it stands in the sequence.
            std::mt19937 made(step.m_value);
            std::string done;
            // Without rows there is nothing to remove, replace or relabel, so a step of any kind
            // then adds a row at "/0".
            if (step.m_kind == 0 || rows.empty())
            {
                Path at = rows.empty() ? Path(std::string_view("/0")) : rows[step.m_pick % rows.size()];
                if (!rows.empty() && step.m_value % 3 == 0)
                {
                    // About a third of the adds append inside the picked row instead of inserting
                    // at its place. A row with a label and two nested rows has size 3, so the new
                    // one goes to index 3 below it.
                    at = at / static_cast<VQ::u64>(document.FindChild(at)->ArraySize());
                }
                const Value added = RandomSortRow(made, 1);
                source->RequestContentChange(Patch{ PatchOperation::AddOperation(at, added) });
                // Order lists the rows below a value, so the single row is wrapped in an adapter
                // node to get its own text too.
                done = "add " + Order(VqTest::Dpe::AdapterNode({ added })) + " at " + at.ToString();
            }
            else if (step.m_kind == 1)
            {
                const Path row = rows[step.m_pick % rows.size()];
                source->RequestContentChange(Patch{ PatchOperation::RemoveOperation(row) });
                done = "remove " + row.ToString();
            }
            else if (step.m_kind == 2)
            {
                const Path row = rows[step.m_pick % rows.size()];
                const Value replacement = RandomSortRow(made, 1);
                source->RequestContentChange(Patch{ PatchOperation::ReplaceOperation(row, replacement) });
                done = "replace " + row.ToString() + " by " + Order(VqTest::Dpe::AdapterNode({ replacement }));
            }
            else if (step.m_kind == 3)
            {
                const Path row = rows[step.m_pick % rows.size()];
                const char* text = s_texts[step.m_value % std::size(s_texts)];
                source->RequestContentChange(Patch{ PatchOperation::ReplaceOperation(Path(std::string_view(row.ToString() + "/0/Value")), Text(text)) });
                done = "relabel " + row.ToString() + " " + text;
            }
            else
            {
                sort->SetSortActive(!sort->IsSortActive());
                done = sort->IsSortActive() ? "sort on" : "sort off";
            }
            const Value expected = sort->IsSortActive() ? SortedPlainly(source->GetContents()) : source->GetContents();
            // The view shows whether the patches sent were right, and the contents show whether
            // the adapter's own order is. Either can go wrong without the other.
            const std::pair<const char*, std::string> seen[] = { { "view", Order(view.m_document) }, { "contents", Order(sort->GetContents()) } };
            for (const auto& [what, order] : seen)
            {
                if (order != Order(expected))
                {
                    return "after step " + std::to_string(index) + " (" + done + ") the " + what + " shows \"" + order + "\" instead of \"" +
                        Order(expected) + "\" for \"" + Order(source->GetContents()) + "\"";
                }
            }
        }
        return {};
    }

    // Whatever a replace does to the order, the listener's document ends equal to the shown one:
    // labels between the rows keep their places, and a document replaced whole arrives sorted.
    TEST_F(SortTest, ReplacesLeaveTheViewEqualToTheContents)
    {
        struct Case
        {
            const char* name;
            std::vector<Value> rows;
            const char* path;
            Value value;
        };
        // Makes new rows for each case: b at 0, a label at 1, c at 2. Renaming b to z must give c,
        // label, z, and renaming c to a must give a, label, b.
        const auto rows = [] { return std::vector<Value>{ Row(Text("b")), VqTest::Dpe::LabelNode(Text("between")), Row(Text("c")) }; };
        const Case cases[] = {
            { "a row moving over a label", rows(), "/0/0/Value", Text("z") },
            { "a row moving back over a label", rows(), "/2/0/Value", Text("a") },
            { "a row staying before a label", rows(), "/0/0/Value", Text("a") },
            { "the document replaced whole", rows(), "", VqTest::Dpe::AdapterNode({ Row(Text("y")), Row(Text("x")) }) },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.name);
            Build(VqTest::Dpe::AdapterNode(c.rows));
            View view(*m_sort);
            m_source->RequestContentChange(Patch{ PatchOperation::ReplaceOperation(Path(std::string_view(c.path)), c.value) });
            const Value shown = m_sort->GetContents();
            // On failure the message gives 1 if the label still stands at index 1 and -1 if not,
            // since the order text leaves labels out. The size is checked before the index is
            // used.
            EXPECT_TRUE(VQ::Dom::Utils::DeepCompareIsEqual(view.m_document, shown))
                << "the view shows \"" << Order(view.m_document) << "\" with the label at "
                << (view.m_document.ArraySize() > 1 && view.m_document[1].GetNodeName() == GetNodeTypeName<Nodes::Label>() ? 1 : -1);
            // The view and the contents could agree and both be wrong, so the contents are also
            // held against the model.
            EXPECT_TRUE(VQ::Dom::Utils::DeepCompareIsEqual(shown, SortedPlainly(m_source->GetContents()))) << Order(shown);
        }
    }

    // A copy in the source brings in a row or overwrites a value as an add or a replace would: the view must
    // hear of it, and the order must follow it.
    TEST_F(SortTest, CopiesInTheSourceReachTheViewInSortedOrder)
    {
        struct Case
        {
            const char* name;
            const char* to;
            const char* from;
            const char* expected;
        };
        // The source is b,a,c. Copying row 0 to "/1" overwrites a and leaves three rows, b,b,c.
        // Copying c's text into row 0 makes the source c,a,c, which sorts to a,c,c.
        const Case cases[] = {
            { "a row copied over another", "/1", "/0", "b,b,c" },
            { "a label's text copied into another row", "/0/0/Value", "/2/0/Value", "a,c,c" },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.name);
            Build(VqTest::Dpe::AdapterNode({ Row(Text("b")), Row(Text("a")), Row(Text("c")) }));
            View view(*m_sort);
            ASSERT_EQ(Order(view.m_document), "a,b,c");
            // The copy operation takes the destination first and the origin second. A refused
            // patch would leave the view as it was, so success is checked before the order.
            ASSERT_TRUE(m_source
                            ->RequestContentChange(Patch{ PatchOperation::CopyOperation(Path(std::string_view(c.to)), Path(std::string_view(c.from))) })
                            .IsSuccess());
            EXPECT_EQ(Order(view.m_document), c.expected);
            EXPECT_TRUE(VQ::Dom::Utils::DeepCompareIsEqual(view.m_document, SortedPlainly(m_source->GetContents())));
            EXPECT_TRUE(VQ::Dom::Utils::DeepCompareIsEqual(m_sort->GetContents(), SortedPlainly(m_source->GetContents())));
        }
    }

    TEST(SortAdapterRandomTest, SortedViewsEqualAStableSortOfTheirSource)
    {
        VqTest::CheckRandomCases(
            30,
            [](std::mt19937& random, std::size_t)
            {
                std::vector<Value> rows;
                for (int i = std::uniform_int_distribution<int>(1, 5)(random); i > 0; --i)
                {
                    // Depth 2 gives documents of up to three levels of rows, with one to five rows
                    // at the top.
                    rows.push_back(RandomSortRow(random, 2));
                }
                std::vector<SortStep> steps(std::uniform_int_distribution<std::size_t>(1, 10)(random));
                for (SortStep& step : steps)
                {
                    // The braces matter for repeatability: braced initialisers are evaluated from
                    // left to right, so one seed gives the same kind, pick and value each time.
                    // Function arguments would have no such fixed order.
                    step = { std::uniform_int_distribution<int>(0, 4)(random), static_cast<std::uint32_t>(random()), static_cast<std::uint32_t>(random()) };
                }
                return std::make_pair(VqTest::Dpe::AdapterNode(std::move(rows)), std::move(steps));
            },
            SortMismatch, [](const Value& start) { return "\"" + Order(start) + "\""; });
    }

    TEST(SortAdapterCallbacks, WhatAListenerDoesWhileASourceEditPassesThroughLeavesTheSortWorking)
    {
        // Runs the matrix four times: sorting off and on, each with both choices of what is
        // walked. With sorting off the edits go through unchanged, while with sorting on they are
        // translated, so the two take different ways through the adapter.
        for (const bool active : { false, true })
        {
            SCOPED_TRACE(active ? "sorting" : "not sorting");
            for (const VqTest::Dpe::WhatIsWalked walked : { VqTest::Dpe::WhatIsWalked::TheEditedRow, VqTest::Dpe::WhatIsWalked::TheAdaptersDocument })
            {
                VqTest::RunCallbackMatrix(VqTest::Dpe::AdapterStackCalls(
                    [active](const std::shared_ptr<BasicAdapter>& source)
                    {
                        // Each call gets a sort of its own over the given source, so no state is
                        // carried from one call of the matrix to the next.
                        auto sort = std::make_shared<ValueStringSort>();
                        sort->SetSourceAdapter(source);
                        sort->SetSortActive(active);
                        return sort;
                    },
                    walked));
            }
        }
    }
} // namespace SortAdapterTests
