/*
 * Drives a label filter over an in-memory source adapter with filter texts and source patches, and
 * checks which rows come out. A view opened on the filter applies the patches it receives, so its
 * outline shows whether those patches were right, while reading the filter's contents shows the
 * filter's own result; most scenarios compare one or both with an expected outline. Edits are
 * addressed by source paths, whereas patches received by a view carry filtered paths, which differ
 * once a row before or above is hidden. After the fixed scenarios come random edit sequences
 * checked against an independent calculation, a cost check, the base adapter's source handling,
 * and listeners that act in the middle of a report.
 */
#include <VqFramework/DocumentPropertyEditor/DocumentSchema.h>
#include <VqFramework/DocumentPropertyEditor/ExpanderSettings.h>
#include <VqFramework/DocumentPropertyEditor/FilterAdapter.h>
#include <VqFramework/DocumentPropertyEditor/SortAdapter.h>

#include "Common/NameDictionaryScope.h"
#include <Support/RandomRounds.h>
#include "Common/RecordingTrace.h"
#include "DocumentPropertyEditor/DocumentTestSupport.h"
#include "DocumentPropertyEditor/AdapterCallbackMatrix.h"
#include "DocumentPropertyEditor/LabelFilter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace FilterAdapterTests
{
    using namespace VQ::DocumentPropertyEditor;
    using VQ::Dom::Path;
    using VQ::Dom::Patch;
    using VQ::Dom::PatchOperation;
    using VQ::Dom::Value;

    ::testing::Environment* const s_names = ::testing::AddGlobalTestEnvironment(new VqTest::NameDictionaryEnvironment());

    Value Label(std::string_view text)
    {
        return VqTest::Dpe::LabelNode(VqTest::Dpe::Text(text));
    }

    //! A row with its label and an editor, then its sub-rows.
    Value Row(std::string_view text, std::vector<Value> rows = {})
    {
        // The label is child 0 and the editor child 1, so the first sub-row is child 2. The
        // literal paths in the tests rely on this: in the fixture "/0/2" is "core", "/0/3" is
        // "seed" and "/0/3/0/Value" is the text of "seed".
        Value row = Value::CreateNode(GetNodeTypeName<Nodes::Row>());
        row.ArrayPushBack(Label(text));
        row.ArrayPushBack(Value::CreateNode(GetNodeTypeName<Nodes::PropertyEditor>()));
        for (Value& child : rows)
        {
            row.ArrayPushBack(std::move(child));
        }
        return row;
    }

    //! The rows of a document as "a(b,c),d": each row by its label, sub-rows in brackets.
    std::string Outline(const Value& value)
    {
        std::string text;
        for (const Value& child : value.GetArray())
        {
            // Labels and editors sit in the same array as the rows and have no entry of their own.
            if (!DocumentAdapter::IsRow(child))
            {
                continue;
            }
            if (!text.empty())
            {
                text += ',';
            }
            // A row must have its label as child 0 with a string under "Value"; a row built or
            // edited otherwise can't be outlined.
            text += std::string(child[0][VqTest::Dpe::Key("Value")].GetString());
            // A row's array is scanned just like the document's, so one function serves each
            // level, and a row without sub-rows gives an empty text and no brackets.
            const std::string inner = Outline(child);
            if (!inner.empty())
            {
                text += "(" + inner + ")";
            }
        }
        return text;
    }

    //! A document of one row, to outline that row.
    Value AdapterNodeOf(const Value& row)
    {
        // Outline lists the children of what it is given: handed the row a(b) itself, it would
        // give "b" and lose "a".
        return VqTest::Dpe::AdapterNode({ row });
    }

    using VqTest::Dpe::LabelFilter;

    //! What a view of the filter holds: the document it read, kept in step by every patch.
    struct View : VqTest::Dpe::DocumentView
    {
        using DocumentView::DocumentView;
        // The qualified name is needed because this member hides the free function of the same
        // name.
        std::string Outline() const { return FilterAdapterTests::Outline(m_document); }
    };

    // Gives each test three top-level rows, seven rows in all, and a filter over them that has no
    // text yet and so shows everything.
    class FilterAdapterTest : public ::testing::Test
    {
    protected:
        // Table-driven tests also call this by hand before each case, so it must build both
        // adapters anew and keep nothing from an earlier run.
        void SetUp() override
        {
            // Source paths of the rows: "apple" is /0 with "core" at /0/2 and "seed" at /0/3,
            // "banana" is /1, "cherry" is /2 with "stone" at /2/2 and "kernel" at /2/2/2.
            m_source = std::make_shared<BasicAdapter>(VqTest::Dpe::AdapterNode({ Row("apple", { Row("core"), Row("seed") }), Row("banana"),
                Row("cherry", { Row("stone", { Row("kernel") }) }) }));
            m_filter = std::make_shared<LabelFilter>();
            m_filter->SetSourceAdapter(m_source);
        }

        std::shared_ptr<BasicAdapter> m_source;
        std::shared_ptr<LabelFilter> m_filter;
    };

    TEST_F(FilterAdapterTest, InactiveFilterPassesEverythingThrough)
    {
        View view(*m_filter);
        EXPECT_EQ(view.Outline(), "apple(core,seed),banana,cherry(stone(kernel))");
        const Patch rename{ PatchOperation::ReplaceOperation(Path(std::string_view("/1/0/Value")), Value(std::string_view("berry"), true)) };
        m_source->RequestContentChange(rename);
        ASSERT_EQ(view.m_patches.size(), 1u);
        // With no row hidden the source and filtered paths are the same, so the patch must come
        // through equal to the one sent, with no operation added or rewritten.
        EXPECT_EQ(view.m_patches[0], rename);
        EXPECT_EQ(view.Outline(), "apple(core,seed),berry,cherry(stone(kernel))");
    }

    TEST_F(FilterAdapterTest, MatchingNothingLeavesAnAdapterWithoutRows)
    {
        View view(*m_filter);
        m_filter->SetFilter("zzz");
        EXPECT_EQ(view.Outline(), "");
        ASSERT_EQ(view.m_patches.size(), 1u);
        // Seven rows disappear through three operations: removing a top-level row takes its
        // sub-rows with it, so these must not get removals of their own.
        EXPECT_EQ(view.m_patches[0].Size(), 3u);
        EXPECT_EQ(Outline(m_filter->GetContents()), "");
    }

    TEST_F(FilterAdapterTest, MatchesShowTheirAncestorsAndByDefaultTheirDescendants)
    {
        View view(*m_filter);
        // Neither "core" nor "seed" contains "apple"; they stay because a row above them matches.
        m_filter->SetFilter("apple");
        EXPECT_EQ(view.Outline(), "apple(core,seed)");
        // Here "apple" is shown merely to lead to "seed". It does not match itself, so its other
        // sub-row "core" is hidden.
        m_filter->SetFilter("seed");
        EXPECT_EQ(view.Outline(), "apple(seed)");
        m_filter->SetFilter("stone");
        EXPECT_EQ(view.Outline(), "cherry(stone(kernel))");

        m_filter->SetIncludeAllMatchDescendants(false);
        m_filter->NotifyResetDocument(DocumentResetType::HardReset);
        // "kernel" was shown just for being below a match and goes; "cherry" stays, since the way
        // to "stone" leads through it.
        EXPECT_EQ(Outline(m_filter->GetContents()), "cherry(stone)");
    }

    TEST_F(FilterAdapterTest, ACriterionThatRevealsOneRowAddsExactlyThatRow)
    {
        View view(*m_filter);
        m_filter->SetFilter("core");
        EXPECT_EQ(view.Outline(), "apple(core)");
        // Drops the patch of the first text so that the counts below concern the second one; the
        // view's document is left as it is.
        view.m_patches.clear();
        m_filter->SetFilter("e");
        // "seed" joins below the shown "apple"; "cherry", "stone" and "kernel" appear as one new top-level row.
        EXPECT_EQ(view.Outline(), "apple(core,seed),cherry(stone(kernel))");
        ASSERT_EQ(view.m_patches.size(), 1u);
        const Patch& patch = view.m_patches[0];
        ASSERT_EQ(patch.Size(), 2u);
        EXPECT_EQ(patch[0].GetType(), PatchOperation::Type::Add);
        // The shown "apple" holds its label, its editor and "core" at 0 to 2, so "seed" goes in at
        // 3. The hidden "banana" takes no place in the view, so "cherry", /2 in the source, is
        // added at /1.
        EXPECT_EQ(patch[0].GetDestinationPath().ToString(), "/0/3");
        EXPECT_EQ(patch[1].GetDestinationPath().ToString(), "/1");
    }

    TEST_F(FilterAdapterTest, SwitchingOffRestoresHiddenRowsInPlace)
    {
        View view(*m_filter);
        m_filter->SetFilter("seed");
        view.m_patches.clear();
        m_filter->SetFilter("");
        EXPECT_EQ(view.Outline(), "apple(core,seed),banana,cherry(stone(kernel))");
        ASSERT_EQ(view.m_patches.size(), 1u);
        for (const PatchOperation& operation : view.m_patches[0])
        {
            EXPECT_EQ(operation.GetType(), PatchOperation::Type::Add) << operation.GetDestinationPath().ToString();
        }
        // The three additions are "core", "banana" and "cherry"; "stone" and "kernel" arrive
        // inside "cherry". The shown "apple" and "seed" must not be sent again.
        EXPECT_EQ(view.m_patches[0].Size(), 3u);
    }

    TEST_F(FilterAdapterTest, SourceRemovalsOfShownAndHiddenRows)
    {
        View view(*m_filter);
        m_filter->SetFilter("seed");
        view.m_patches.clear();

        // "banana" is hidden, so its removal has nothing to change in the view and no patch may go
        // out, not even an empty one.
        m_source->RequestContentChange(Patch{ PatchOperation::RemoveOperation(Path(std::string_view("/1"))) });
        EXPECT_TRUE(view.m_patches.empty());

        // Removes "seed", which the view has at /0/2 because "core" is hidden.
        m_source->RequestContentChange(Patch{ PatchOperation::RemoveOperation(Path(std::string_view("/0/3"))) });
        ASSERT_EQ(view.m_patches.size(), 1u);
        ASSERT_EQ(view.m_patches[0].Size(), 2u);
        // The sub-row goes first and its parent second: "apple" was shown for "seed" alone and has
        // no reason left to stay. In the opposite order the path /0/2 would no longer exist when
        // its turn came.
        EXPECT_EQ(view.m_patches[0][0].GetDestinationPath().ToString(), "/0/2");
        EXPECT_EQ(view.m_patches[0][1].GetDestinationPath().ToString(), "/0");
        EXPECT_EQ(view.Outline(), "");
    }

    TEST_F(FilterAdapterTest, SourceAdditionsShowOnlyWhatMatches)
    {
        View view(*m_filter);
        m_filter->SetFilter("seed");
        view.m_patches.clear();

        // "grape" does not contain "seed", so it joins the source unseen. The next addition is
        // also made at /1 and pushes it to /2.
        m_source->RequestContentChange(Patch{ PatchOperation::AddOperation(Path(std::string_view("/1")), Row("grape")) });
        EXPECT_TRUE(view.m_patches.empty());
        m_source->RequestContentChange(Patch{ PatchOperation::AddOperation(Path(std::string_view("/1")), Row("seedling")) });
        EXPECT_EQ(view.Outline(), "apple(seed),seedling");
        // "pip" lands below a shown row but stays hidden: "apple" is there as an ancestor, not as
        // a match, so it does not bring its descendants along.
        m_source->RequestContentChange(Patch{ PatchOperation::AddOperation(Path(std::string_view("/0/2")), Row("pip")) });
        EXPECT_EQ(view.Outline(), "apple(seed),seedling");
    }

    TEST_F(FilterAdapterTest, ReplacedRowsAreFilteredAnew)
    {
        View view(*m_filter);
        m_filter->SetFilter("seed");
        // A hidden row turns into a shown one: "banana" had no place in the view, so the
        // replacement has to arrive there as a new row.
        m_source->RequestContentChange(Patch{ PatchOperation::ReplaceOperation(Path(std::string_view("/1")), Row("seedless")) });
        EXPECT_EQ(view.Outline(), "apple(seed),seedless");
        // "seed" was the one row that kept "apple" visible, so replacing it by "pip" takes "apple"
        // out too.
        m_source->RequestContentChange(Patch{ PatchOperation::ReplaceOperation(Path(std::string_view("/0/3")), Row("pip")) });
        EXPECT_EQ(view.Outline(), "seedless");
        // Index 1 is the editor of "apple", so a child that was no row becomes one. It matches,
        // and that brings the hidden "apple" back.
        m_source->RequestContentChange(Patch{ PatchOperation::ReplaceOperation(Path(std::string_view("/0/1")), Row("seed")) });
        EXPECT_EQ(view.Outline(), "apple(seed),seedless");
        m_filter->SetFilter("");
        // "seed" comes first because it took the editor's place at index 1, ahead of "core" at 2
        // and "pip" at 3. Switching the filter off reveals whether the hidden rows kept their
        // source order.
        EXPECT_EQ(view.Outline(), "apple(seed,core,pip),seedless,cherry(stone(kernel))");
    }

    TEST_F(FilterAdapterTest, AWholeNewSourceDocumentIsFilteredAnew)
    {
        View view(*m_filter);
        m_filter->SetFilter("seed");
        // The empty path addresses the document itself, so what the filter knew about the old rows
        // has to be replaced as a whole.
        m_source->RequestContentChange(Patch{ PatchOperation::ReplaceOperation(
            Path(), VqTest::Dpe::AdapterNode({ Row("plum"), Row("seedling", { Row("leaf") }), Row("pit", { Row("seed") }) })) });
        // "plum" fails, "leaf" is kept by the matching row above it and "pit" by the matching row
        // below it.
        EXPECT_EQ(Outline(m_filter->GetContents()), "seedling(leaf),pit(seed)");
        EXPECT_EQ(view.Outline(), "seedling(leaf),pit(seed)");
        // Brings back "plum", which the view has never been sent: the filter must have taken in
        // the hidden rows of the new document as well.
        m_filter->SetFilter("");
        EXPECT_EQ(view.Outline(), "plum,seedling(leaf),pit(seed)");
    }

    TEST_F(FilterAdapterTest, AChangedLabelIsPassedOnAndItsRowFilteredAnew)
    {
        View view(*m_filter);
        m_filter->SetFilter("seed");
        view.m_patches.clear();
        m_source->RequestContentChange(
            Patch{ PatchOperation::ReplaceOperation(Path(std::string_view("/0/3/0/Value")), Value(std::string_view("seedling"), true)) });
        ASSERT_EQ(view.m_patches.size(), 1u);
        // "seedling" still contains "seed", so no row is added or removed and the label change is
        // the patch's one operation, with its path mapped from /0/3 to /0/2.
        ASSERT_EQ(view.m_patches[0].Size(), 1u);
        EXPECT_EQ(view.m_patches[0][0].GetDestinationPath().ToString(), "/0/2/0/Value");
        EXPECT_EQ(view.Outline(), "apple(seedling)");

        // A label that stops matching hides its row, and with it the parent shown only for it.
        m_source->RequestContentChange(
            Patch{ PatchOperation::ReplaceOperation(Path(std::string_view("/0/3/0/Value")), Value(std::string_view("pit"), true)) });
        EXPECT_EQ(view.Outline(), "");
        // The opposite case: the label of a hidden row starts to match. The view has no such row
        // to relabel, so the row has to come in with its new label.
        m_source->RequestContentChange(
            Patch{ PatchOperation::ReplaceOperation(Path(std::string_view("/1/0/Value")), Value(std::string_view("seedless"), true)) });
        EXPECT_EQ(view.Outline(), "seedless");
        EXPECT_EQ(Outline(m_filter->GetContents()), "seedless");
    }

    TEST_F(FilterAdapterTest, ARowThatStaysShownWhileItsShownRowsChangeIsNotAddedTwice)
    {
        // Two equal rows stand before "plum", so rows can't be told apart by their values here,
        // and "plum" moves from place 0 in the view to place 2 once both are shown.
        m_source->SetContents(VqTest::Dpe::AdapterNode({ Row("pear"), Row("pear"), Row("plum", { Row("fig"), Row("date") }) }));
        View view(*m_filter);
        m_filter->SetFilter("f");
        EXPECT_EQ(view.Outline(), "plum(fig)");
        // "plum" loses "fig" before it gains "date": hidden for a moment, shown again at the end.
        m_filter->SetFilter("a");
        // The text "a" picks both "pear" rows and "date". Adding "plum" a second time would show
        // in the outline as a repeated entry.
        EXPECT_EQ(view.Outline(), "pear,pear,plum(date)");
        EXPECT_EQ(Outline(m_filter->GetContents()), "pear,pear,plum(date)");
    }

    TEST_F(FilterAdapterTest, EveryOperationOfASourcePatchLandsWhereTheViewHasItsRows)
    {
        // A new row reaches the view at the end of the patch: until then the view's rows are the old ones.
        struct Case
        {
            // One patch sent to a freshly built source filtered by "a", and the outline that both
            // the view and the filter's contents must have afterwards.
            const char* name;
            Patch patch;
            const char* expected;
        };
        // In the first case the addition at /1 pushes "banana" from /1 to /2, so the relabel names
        // /2. The view gets "grape" only at the end, so at that moment it still has "banana" at
        // /1, and the relabel must be mapped there.
        const Case cases[] = {
            { "relabel after an add", Patch{ PatchOperation::AddOperation(Path(std::string_view("/1")), Row("grape")),
                  PatchOperation::ReplaceOperation(Path(std::string_view("/2/0/Value")), VqTest::Dpe::Text("bananas")) },
                "apple(core,seed),grape,bananas" },
            { "relabel of the added row", Patch{ PatchOperation::AddOperation(Path(std::string_view("/1")), Row("grape")),
                  PatchOperation::ReplaceOperation(Path(std::string_view("/1/0/Value")), VqTest::Dpe::Text("grapes")) },
                "apple(core,seed),grapes,banana" },
            { "remove after an add", Patch{ PatchOperation::AddOperation(Path(std::string_view("/1")), Row("grape")),
                  PatchOperation::RemoveOperation(Path(std::string_view("/2"))) },
                "apple(core,seed),grape" },
            // Each operation addresses the document its predecessors left, not the one the whole patch leaves.
            { "add below a row, then a row before it", Patch{ PatchOperation::AddOperation(Path(std::string_view("/1/2")), Row("grape")),
                  PatchOperation::AddOperation(Path(std::string_view("/1")), Row("date")) },
                "apple(core,seed),date,banana(grape)" },
            { "relabel after a hidden row is replaced by a shown one",
                Patch{ PatchOperation::ReplaceOperation(Path(std::string_view("/2")), Row("papaya")),
                    PatchOperation::ReplaceOperation(Path(std::string_view("/2/0/Value")), VqTest::Dpe::Text("papayas")) },
                "apple(core,seed),banana,papayas" },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.name);
            // Each case needs its own source and filter: without the rebuild, the paths of one
            // patch would meet the rows left by the patch before it.
            SetUp();
            View view(*m_filter);
            m_filter->SetFilter("a");
            // "core" and "seed" contain no "a" and are shown below the match "apple"; nothing in
            // the "cherry" branch matches, so it starts hidden.
            ASSERT_EQ(view.Outline(), "apple(core,seed),banana");
            m_source->RequestContentChange(c.patch);
            EXPECT_EQ(view.Outline(), c.expected);
            // The view is built up from patches and the contents are read from the filter, so
            // checking both separates a wrong patch from a wrong row state.
            EXPECT_EQ(Outline(m_filter->GetContents()), c.expected);
        }
    }

    // Moves and copies reorder or bring in rows: the tree must follow them, or every later filter works on rows
    // that are no longer where it thinks.
    TEST_F(FilterAdapterTest, MovedAndCopiedRowsAreFilteredWhereTheyLand)
    {
        struct Case
        {
            const char* name;
            PatchOperation operation;
            const char* expected;
        };
        // The destination comes first, the origin second. The copy puts "cherry" from /2 over
        // "banana" at /1; the source then holds "apple" and two "cherry" rows, of which "a" shows
        // just the first.
        const Case cases[] = {
            { "a shown row moved before another", PatchOperation::MoveOperation(Path(std::string_view("/0")), Path(std::string_view("/1"))),
                "banana,apple(core,seed)" },
            { "a hidden row moved to the front", PatchOperation::MoveOperation(Path(std::string_view("/0")), Path(std::string_view("/2"))),
                "apple(core,seed),banana" },
            { "a hidden row copied over a shown one", PatchOperation::CopyOperation(Path(std::string_view("/1")), Path(std::string_view("/2"))),
                "apple(core,seed)" },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.name);
            SetUp();
            View view(*m_filter);
            m_filter->SetFilter("a");
            // Success is asserted because the outline alone can't prove that the edit happened:
            // moving the hidden "cherry" to the front leaves the shown rows exactly as they were.
            ASSERT_TRUE(m_source->RequestContentChange(Patch{ c.operation }).IsSuccess());
            EXPECT_EQ(view.Outline(), c.expected);
            // The rows must also be where the next change of the filter looks for them.
            m_filter->SetFilter("an");
            // This filter is made after the edit and has no earlier positions to carry over. If
            // the two outlines differ, the long-lived filter has misplaced a row.
            auto fresh = std::make_shared<LabelFilter>();
            fresh->SetSourceAdapter(m_source);
            fresh->SetFilter("an");
            EXPECT_EQ(view.Outline(), Outline(fresh->GetContents()));
        }
    }

    // A sort below the filter sends its reorderings as moves.
    TEST_F(FilterAdapterTest, AFilterOverASortFollowsTheRowsTheSortMoves)
    {
        auto sort = std::make_shared<ValueStringSort>();
        sort->SetSourceAdapter(m_source);
        // Puts the sort between source and filter: edits now reach the filter in the sort's order,
        // and the paths it maps from are those of the sorted document.
        m_filter->SetSourceAdapter(sort);
        View view(*m_filter);
        m_filter->SetFilter("a");
        ASSERT_EQ(view.Outline(), "apple(core,seed),banana");
        m_source->RequestContentChange(Patch{ PatchOperation::ReplaceOperation(Path(std::string_view("/0/0/Value")), VqTest::Dpe::Text("papaya")) });
        // "papaya" now sorts after "banana", and also after the hidden "cherry". The moved row
        // must keep its sub-rows, which do not match on their own.
        EXPECT_EQ(view.Outline(), "banana,papaya(core,seed)");
        // "ch" selects the row that stayed hidden during the move, so it comes out right only if
        // the filter also tracked the new place of hidden rows.
        m_filter->SetFilter("ch");
        EXPECT_EQ(view.Outline(), "cherry(stone(kernel))");
    }

    TEST_F(FilterAdapterTest, AChildAddedBeforeAHiddenRowReachesTheView)
    {
        // The add opens a slot before "core", which the filter hides: the new editor is shown all the same.
        View view(*m_filter);
        m_filter->SetFilter("seed");
        m_source->RequestContentChange(
            Patch{ PatchOperation::AddOperation(Path(std::string_view("/0/2")), Value::CreateNode(GetNodeTypeName<Nodes::PropertyEditor>())) });
        // The added editor pushed "seed" from /0/3 to /0/4. A filter that missed the shift would
        // look for this label at the wrong child.
        m_source->RequestContentChange(
            Patch{ PatchOperation::ReplaceOperation(Path(std::string_view("/0/4/0/Value")), VqTest::Dpe::Text("seeds")) });
        EXPECT_EQ(view.Outline(), "apple(seeds)");
        // The source row has five children: label, two editors, "core" and "seed". Without "core"
        // the view must have four.
        EXPECT_EQ(view.m_document.FindChild(Path(std::string_view("/0")))->ArraySize(), 4u);
        EXPECT_EQ(Outline(m_filter->GetContents()), "apple(seeds)");
    }

    TEST_F(FilterAdapterTest, RowsBelowAnAddedRowAreFilteredAndTheDescendantFlagReachesTheView)
    {
        View view(*m_filter);
        m_filter->SetFilter("seed");
        m_source->RequestContentChange(
            Patch{ PatchOperation::AddOperation(Path(std::string_view("/1")), Row("grape", { Row("seedling"), Row("skin") })) });
        // "grape" does not match and is shown for "seedling"; "skin" is left out even though it
        // arrived in the same added value.
        EXPECT_EQ(view.Outline(), "apple(seed),grape(seedling)");

        m_filter->SetFilter("stone");
        EXPECT_EQ(view.Outline(), "cherry(stone(kernel))");
        // Changing the flag must update an open view by itself, with no new text and no reset:
        // "kernel" goes, and comes back when the flag is set again.
        m_filter->SetIncludeAllMatchDescendants(false);
        EXPECT_EQ(view.Outline(), "cherry(stone)");
        m_filter->SetIncludeAllMatchDescendants(true);
        EXPECT_EQ(view.Outline(), "cherry(stone(kernel))");
    }

    TEST_F(FilterAdapterTest, PathsMapBetweenSourceAndFilteredDocuments)
    {
        m_filter->SetFilter("seed");
        // The path points at the editor of "seed". The step for "seed" drops from 3 to 2 because
        // "core" is hidden; the rest of the path is kept.
        EXPECT_EQ(m_filter->MapFromSourcePath(Path(std::string_view("/0/3/1"))).ToString(), "/0/2/1");
        // A hidden row has no place in the filtered document and gives an empty path. The next
        // check shows the same for the label inside the hidden "core".
        EXPECT_EQ(m_filter->MapFromSourcePath(Path(std::string_view("/1"))).Size(), 0u);
        EXPECT_EQ(m_filter->MapFromSourcePath(Path(std::string_view("/0/2/0"))).Size(), 0u);
        for (const char* shown : { "/0", "/0/3", "/0/3/1" })
        {
            // Mapping there and back must give the starting path for rows and for children inside
            // them. This holds for shown paths only, as hidden ones all map to the same empty
            // path.
            EXPECT_EQ(m_filter->MapToSourcePath(m_filter->MapFromSourcePath(Path(std::string_view(shown)))).ToString(), shown);
        }
        // Recording starts here, so the list below holds what the two lookups report. Both point
        // past the end: the source has three top-level rows and the filtered document one.
        VqTest::RecordingTrace trace;
        EXPECT_EQ(m_filter->MapFromSourcePath(Path(std::string_view("/9"))).Size(), 0u);
        EXPECT_EQ(m_filter->MapToSourcePath(Path(std::string_view("/5"))).Size(), 0u);
        EXPECT_EQ(trace.Warnings(), (std::vector<std::string>{ "FilterAdapter: Invalid sourcePath path sent to MapFromSourcePath!",
                                        "FilterAdapter: Invalid filter path sent to MapToSourcePath!" }));
    }

    TEST_F(FilterAdapterTest, SourceResetsRebuildTheTree)
    {
        View view(*m_filter);
        m_filter->SetFilter("seed");
        m_source->SetContents(VqTest::Dpe::AdapterNode({ Row("seed"), Row("pear") }));
        // A soft reset of the source reaches the filter as a patch; a hard one as a reset.
        EXPECT_EQ(view.Outline(), "seed");
        m_source->NotifyResetDocument(DocumentResetType::HardReset);
        // One reset, not two: the new contents set earlier must have reached the view as a change.
        EXPECT_EQ(view.m_resets, 1);
        EXPECT_EQ(view.Outline(), "seed");
        // The path is a source path: the filtered document shows just "seed", yet "pear" at /1 has
        // a node. Hidden rows keep their nodes so that a later filter can show them.
        EXPECT_NE(m_filter->GetMatchNodeAtPath(Path(std::string_view("/1"))), nullptr);
        EXPECT_EQ(m_filter->GetSourcePathForNode(m_filter->GetMatchNodeAtPath(Path(std::string_view("/1")))).ToString(), "/1");
    }

    TEST_F(FilterAdapterTest, InvalidatingAnInactiveFilterIsReported)
    {
        VqTest::RecordingTrace trace;
        // No text has been set, so the filter is inactive and the call has to leave a message.
        m_filter->InvalidateFilter();
        EXPECT_TRUE(trace.Saw("InvalidateFilter is meaningless if the filter is inactive! (m_filterActive == false)"));
    }

    //! The rows a filter must show, worked out directly from the document: a row is shown when its
    //! label contains the text, when a row above it does (with descendants included), or when a
    //! row below it is shown.
    std::string ExpectedOutline(const Value& value, const std::string& filter, bool includeDescendants, bool ancestorMatches = false)
    {
        std::string text;
        for (const Value& child : value.GetArray())
        {
            if (!DocumentAdapter::IsRow(child))
            {
                continue;
            }
            const std::string label(child[0][VqTest::Dpe::Key("Value")].GetString());
            const bool matches = label.find(filter) != std::string::npos;
            // The sub-rows are worked out before the row itself, since a shown sub-row is enough
            // to show its parent. For "stone" in cherry(stone(kernel)), "kernel" is told of the
            // match above and is shown; that makes "stone" non-empty inside, and "stone" in turn
            // shows "cherry".
            const std::string inner = ExpectedOutline(child, filter, includeDescendants, ancestorMatches || (includeDescendants && matches));
            if (filter.empty() || matches || ancestorMatches || !inner.empty())
            {
                text += (text.empty() ? "" : ",") + label + (inner.empty() ? "" : "(" + inner + ")");
            }
        }
        return text;
    }

    //! One random step, resolved against the document as it is when the step runs, so that any
    //! subsequence of steps still makes sense while a failure is shrunk.
    struct FilterStep
    {
        // 0 sets the filter text, 1 to 7 make one source edit and 8 makes two in one patch.
        int m_kind = 0;
        // Taken modulo the number of rows present when the step runs, so it names an existing row
        // even after earlier steps have been dropped.
        std::uint32_t m_pick = 0;
        // Chooses the filter text or the new label by index, or seeds the generator that builds
        // new rows, so a repeated step does the same thing again.
        std::uint32_t m_value = 0;
    };

    // The words share letters and beginnings, so one text can match several: "p" is in "pear",
    // "plum" and "apple", while "pe" is in "pear" alone.
    const char* const s_words[] = { "pear", "plum", "fig", "date", "apple", "seed" };
    // The empty text switches the filter off and "zz" matches no word, so both extremes occur
    // among the partial matches.
    const char* const s_filters[] = { "", "a", "e", "p", "pe", "fi", "da", "zz" };

    // `depth` is how many levels may still follow: 0 gives a row without sub-rows, 2 gives at most
    // three levels, the row included.
    Value RandomRow(std::mt19937& random, int depth)
    {
        std::vector<Value> rows;
        const int count = depth > 0 ? std::uniform_int_distribution<int>(0, 3)(random) : 0;
        for (int i = 0; i < count; ++i)
        {
            rows.push_back(RandomRow(random, depth - 1));
        }
        // The bounds 0 and 5 are the first and last index of the word list and have to follow its
        // length; a shorter list would be read past its end.
        return Row(s_words[std::uniform_int_distribution<int>(0, 5)(random)], std::move(rows));
    }

    //! One source edit of a step's kind (1 to 7) on a row of the document, described into `done`.
    PatchOperation RowEdit(const Value& document, const std::vector<Path>& rows, int kind, std::uint32_t pick, std::uint32_t value,
        std::ostringstream& done)
    {
        // `rows` must not be empty, or the modulo divides by zero; both callers check this first.
        // The edits below leave a row's label as child 0, which the outlines depend on.
        const Path row = rows[pick % rows.size()];
        // Seeded from the step's value rather than from the test's generator, so the same row is
        // made when the step is replayed in a shorter sequence.
        std::mt19937 made(value);
        if (kind == 1)
        {
            // Add a row before a row, or as the last row of a row.
            Path at = row;
            if (value % 3 == 0)
            {
                // An index equal to the array's size appends. For a row with a label, an editor
                // and one sub-row the size is 3, and the new row goes in at 3.
                at = row / static_cast<VQ::u64>(document.FindChild(row)->ArraySize());
            }
            const Value added = RandomRow(made, 1);
            done << "add " << Outline(AdapterNodeOf(added)) << " at " << at.ToString();
            return PatchOperation::AddOperation(at, added);
        }
        if (kind == 2)
        {
            done << "remove " << row.ToString();
            return PatchOperation::RemoveOperation(row);
        }
        if (kind == 3)
        {
            const Value replacement = RandomRow(made, 1);
            done << "replace " << row.ToString() << " by " << Outline(AdapterNodeOf(replacement));
            return PatchOperation::ReplaceOperation(row, replacement);
        }
        // Kinds 5 to 7 edit the row's second child, its editor unless an earlier edit changed that: added
        // before, replaced by a row, or (when it is no row) removed; without a second child they relabel.
        const Value& rowValue = *document.FindChild(row);
        // Index 1 is the lowest one edited inside a row, so the label before it keeps its place.
        const Path second = row / static_cast<VQ::u64>(1);
        if (kind == 5)
        {
            done << "add an editor at " << second.ToString();
            return PatchOperation::AddOperation(second, Value::CreateNode(GetNodeTypeName<Nodes::PropertyEditor>()));
        }
        // A row may have lost its second child through an earlier removal; without this check the
        // replacement would address a child that isn't there.
        if (kind == 6 && rowValue.ArraySize() > 1)
        {
            done << "replace " << second.ToString() << " by a row";
            return PatchOperation::ReplaceOperation(second, RandomRow(made, 0));
        }
        // A row found in second place is left alone here, since removing rows is what kind 2 does;
        // the step then relabels.
        if (kind == 7 && rowValue.ArraySize() > 1 && !DocumentAdapter::IsRow(rowValue[1]))
        {
            done << "remove the editor " << second.ToString();
            return PatchOperation::RemoveOperation(second);
        }
        // Kind 4 has no branch of its own and ends here, together with kinds 6 and 7 when their
        // conditions fail, so each kind yields an operation.
        const char* word = s_words[value % std::size(s_words)];
        done << "relabel " << row.ToString() << " " << word;
        return PatchOperation::ReplaceOperation(Path(std::string_view(row.ToString() + "/0/Value")), VqTest::Dpe::Text(word));
    }

    //! Runs the steps on a filter over a copy of the start; empty when every view agrees with the
    //! expected rows after every step, else the first difference. Kind 0 sets the filter text, kinds 1
    //! to 7 edit the source with one operation, kind 8 with two in one patch.
    std::string FilterMismatch(const Value& start, const std::vector<FilterStep>& steps, bool includeDescendants)
    {
        auto source = std::make_shared<BasicAdapter>(start);
        auto filter = std::make_shared<LabelFilter>();
        filter->SetSourceAdapter(source);
        filter->SetIncludeAllMatchDescendants(includeDescendants);
        View view(*filter);
        // Follows the filter's current text, because the expected rows must be worked out again
        // after source edits that leave the text alone.
        std::string text;
        for (std::size_t index = 0; index < steps.size(); ++index)
        {
            const FilterStep& step = steps[index];
            // The document before the step. A two-operation step applies its edits to this value
            // while choosing them, and the source gets the finished patch afterwards.
            Value document = source->GetContents();
            std::vector<Path> rows;
            VqTest::Dpe::RowPaths(document, Path(), rows);
            std::ostringstream done;
            // Removals can empty the document. A step that would edit a row then sets a filter
            // text instead, as there is no row to pick.
            if (step.m_kind == 0 || rows.empty())
            {
                text = s_filters[step.m_value % std::size(s_filters)];
                filter->SetFilter(text);
                done << "filter \"" << text << "\"";
            }
            else if (step.m_kind < 8)
            {
                source->RequestContentChange(Patch{ RowEdit(document, rows, step.m_kind, step.m_pick, step.m_value, done) });
            }
            else
            {
                // The second operation is chosen on the document as the first leaves it.
                std::mt19937 made(step.m_value);
                Patch patch;
                // The first operation may remove the last row. The loop then ends early and the
                // patch holds one operation.
                for (int operation = 0; operation < 2 && !rows.empty(); ++operation)
                {
                    if (operation != 0)
                    {
                        done << ", then ";
                    }
                    const int kind = std::uniform_int_distribution<int>(1, 7)(made);
                    // The chosen operation is applied to the local document by itself, in a patch
                    // of one, so the row paths collected for the second operation are those it
                    // will meet inside the full patch.
                    patch.PushBack(RowEdit(document, rows, kind, static_cast<std::uint32_t>(made()), static_cast<std::uint32_t>(made()), done));
                    (void)Patch{ patch[patch.Size() - 1] }.ApplyInPlace(document, &VQ::Dom::PatchApplicationStrategy::HaltOnFailure);
                    rows.clear();
                    VqTest::Dpe::RowPaths(document, Path(), rows);
                }
                source->RequestContentChange(patch);
            }
            // Worked out from the source's own contents after the edit, not from the local
            // document, so it describes what the filter was really given.
            const std::string expected = ExpectedOutline(source->GetContents(), text, includeDescendants);
            // Built over a separate adapter with the same contents, so it depends on none of the
            // earlier steps.
            auto fresh = std::make_shared<LabelFilter>();
            fresh->SetSourceAdapter(std::make_shared<BasicAdapter>(source->GetContents()));
            fresh->SetIncludeAllMatchDescendants(includeDescendants);
            fresh->SetFilter(text);
            // Which of the three differs points to the cause: the view alone suggests a wrong
            // patch, the view and contents together a stale row state, and the fresh filter a
            // wrong choice of rows.
            const std::pair<const char*, std::string> seen[] = { { "view", view.Outline() }, { "contents", Outline(filter->GetContents()) },
                { "fresh filter", Outline(fresh->GetContents()) } };
            for (const auto& [what, outline] : seen)
            {
                if (outline != expected)
                {
                    return "after step " + std::to_string(index) + " (" + done.str() + ") the " + what + " shows \"" + outline +
                        "\" instead of \"" + expected + "\" in \"" + Outline(source->GetContents()) + "\"";
                }
            }
        }
        return {};
    }

    TEST(FilterAdapterRandomTest, FilteredViewsEqualTheRowsTheFilterTextSelects)
    {
        // Every fourth round filters without the descendants of matches.
        using Start = std::pair<Value, bool>;
        // The three functions make a case, check it and describe its start. The flag for
        // descendants is stored with the start, so it stays fixed while steps are dropped.
        VqTest::CheckRandomCases(
            30,
            [](std::mt19937& random, std::size_t round)
            {
                std::vector<Value> rows;
                for (int i = std::uniform_int_distribution<int>(1, 4)(random); i > 0; --i)
                {
                    rows.push_back(RandomRow(random, 2));
                }
                std::vector<FilterStep> steps(std::uniform_int_distribution<std::size_t>(1, 10)(random));
                for (FilterStep& step : steps)
                {
                    // The raw numbers are not fitted to a document here; that happens when the
                    // step runs, since earlier steps change how many rows there are.
                    step = { std::uniform_int_distribution<int>(0, 8)(random), static_cast<std::uint32_t>(random()), static_cast<std::uint32_t>(random()) };
                }
                return std::make_pair(Start(VqTest::Dpe::AdapterNode(std::move(rows)), round % 4 != 3), std::move(steps));
            },
            [](const Start& start, const std::vector<FilterStep>& steps) { return FilterMismatch(start.first, steps, start.second); },
            [](const Start& start) { return "\"" + Outline(start.first) + "\"" + (start.second ? "" : " without the descendants of matches"); });
    }

    //! A level of `rows` rows where only the last one matches "kept".
    std::shared_ptr<BasicAdapter> WideLevel(int rows)
    {
        std::vector<Value> level;
        for (int row = 0; row < rows; ++row)
        {
            // The kept row is the last, so each culled row has a later sibling. With 2000 rows,
            // indices 0 to 1999, just index 1999 matches.
            level.push_back(Row(row + 1 == rows ? "kept" : "culled", { Row("below") }));
        }
        return std::make_shared<BasicAdapter>(VqTest::Dpe::AdapterNode(std::move(level)));
    }

    //! Milliseconds to make a filter over the source and read its contents.
    double CullOnce(const std::shared_ptr<BasicAdapter>& source)
    {
        const auto start = std::chrono::steady_clock::now();
        // Each run makes its own filter, so no result of an earlier run is reused. The time covers
        // building its row state, matching, and reading and outlining the contents.
        LabelFilter filter;
        filter.SetSourceAdapter(source);
        filter.SetFilter("kept");
        EXPECT_EQ(Outline(filter.GetContents()), "kept(below)");
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    }

    TEST(FilterAdapterCost, CullingAWideLevelGrowsWithItsRowsNotTheirSquare)
    {
        // Erasing each culled row where it stands moved every later sibling: eight times the rows took some fifty
        // times as long. The fastest of runs taken in turn keeps a loaded machine from deciding the ratio.
        const auto small = WideLevel(2000);
        const auto large = WideLevel(16000);
        // Larger than a real run, so the first measurement replaces it.
        double smallMs = 1e9;
        double largeMs = 1e9;
        for (int round = 0; round < 5; ++round)
        {
            smallMs = std::min(smallMs, CullOnce(small));
            largeMs = std::min(largeMs, CullOnce(large));
        }
        EXPECT_EQ(large->GetContents().ArraySize(), 16000u) << "the source keeps every row";
        std::printf("[ filter cost ] 2000 rows %.2f ms, 16000 rows %.2f ms\n", smallMs, largeMs);
        // Eight times the rows should take about eight times as long, and sixty-four times if the
        // cost grew with the square; the limit of 24 lies between. The floor of 0.5 ms stops a
        // very short small run from making the limit too tight: 0.1 ms would allow 2.4 ms, the
        // floor allows 12 ms.
        EXPECT_LT(largeMs, 24 * std::max(smallMs, 0.5)) << "2000 rows " << smallMs << " ms, 16000 rows " << largeMs << " ms";
    }

    //! Counts resets; shows its source unchanged.
    class PassThrough : public MetaAdapter
    {
    public:
        int m_resets = 0;
        // Both mappings return their argument because the document has the same shape as the
        // source's, so patches can be forwarded without touching their paths.
        Path MapFromSourcePath(const Path& path) const override { return path; }
        Path MapToSourcePath(const Path& path) const override { return path; }

    protected:
        Value GenerateContents() override { return GetSourceAdapter()->GetContents(); }
        void HandleReset() override
        {
            // Also reached when a source is set, so the count covers source changes as well as
            // resets the source reports.
            ++m_resets;
            NotifyResetDocument(DocumentResetType::HardReset);
        }
        void HandleDomChange(const Patch& patch) override { NotifyContentsChanged(patch); }
    };

    TEST(MetaAdapter, FindsRowsAlongSourcePaths)
    {
        auto source = std::make_shared<BasicAdapter>(VqTest::Dpe::AdapterNode({ Row("A"), Row("B", { Row("C") }) }));
        PassThrough meta;
        meta.SetSourceAdapter(source);
        // A path that ends inside a row gives the innermost row around it: the editor of "B" leads
        // to /1, the label text of "C" to /1/2. The root lies in no row and gives an empty path.
        EXPECT_EQ(meta.GetRowPath(Path(std::string_view("/1/1"))).ToString(), "/1");
        EXPECT_EQ(meta.GetRowPath(Path(std::string_view("/1/2/0/Value"))).ToString(), "/1/2");
        EXPECT_EQ(meta.GetRowPath(Path()).ToString(), "");
        EXPECT_TRUE(meta.IsRow(Path(std::string_view("/0"))));
        EXPECT_TRUE(meta.IsRow(Path(std::string_view("/1/2"))));
        // The child exists but is a label, so a valid path alone does not make a row.
        EXPECT_FALSE(meta.IsRow(Path(std::string_view("/1/0"))));
    }

    TEST(MetaAdapter, FollowsOnlyItsCurrentSource)
    {
        auto first = std::make_shared<BasicAdapter>(VqTest::Dpe::AdapterNode({ Row("A") }));
        auto second = std::make_shared<BasicAdapter>(VqTest::Dpe::AdapterNode({ Row("B") }));
        // Lets the test see whether the adapter still holds its old source without keeping that
        // source alive itself.
        std::weak_ptr<BasicAdapter> watchFirst = first;
        PassThrough meta;
        meta.SetSourceAdapter(first);
        meta.SetSourceAdapter(second);
        meta.SetSourceAdapter(second);
        // Setting the same source again counts too: three calls, three resets.
        EXPECT_EQ(meta.m_resets, 3);
        first->NotifyResetDocument(DocumentResetType::HardReset);
        // The replaced source reports a reset, and the count must stay at 3, because its handlers
        // were disconnected.
        EXPECT_EQ(meta.m_resets, 3);
        first.reset();
        // The test has given up its own reference, so the object is gone only if the adapter
        // dropped its share when the source changed.
        EXPECT_TRUE(watchFirst.expired());

        int messages = 0;
        // Starts as a non-null value, so finding it null later proves that the listener ran and
        // stored the result it was given.
        Value seen(1);
        DocumentAdapter::MessageEvent::Handler listener([&](const AdapterMessage&, Value& result) {
            ++messages;
            seen = result;
        });
        meta.ConnectMessageHandler(listener);
        // Sent by the source but heard by a listener connected to the adapter above it, which
        // shows that messages are passed on.
        EXPECT_TRUE(second->SendAdapterMessage({}).IsNull());
        EXPECT_EQ(messages, 1);
        EXPECT_TRUE(seen.IsNull());
        // The call returns a raw pointer that the caller owns; the unique pointer deletes it at
        // the end of the test.
        std::unique_ptr<ExpanderSettings> settings(meta.CreateExpanderSettings(&meta));
        EXPECT_NE(settings, nullptr);
    }

    TEST(FilterAdapterCallbacks, WhatAListenerDoesWhileASourceEditPassesThroughLeavesTheFilterWorking)
    {
        for (const bool active : { false, true })
        {
            SCOPED_TRACE(active ? "filtering" : "not filtering");
            for (const VqTest::Dpe::WhatIsWalked walked : { VqTest::Dpe::WhatIsWalked::TheEditedRow, VqTest::Dpe::WhatIsWalked::TheAdaptersDocument })
            {
                // The matrix gets a function rather than a finished filter, so it can put a new
                // filter over a source it supplies. `active` is captured by value, so each
                // function keeps its own setting.
                VqTest::RunCallbackMatrix(VqTest::Dpe::AdapterStackCalls(
                    [active](const std::shared_ptr<BasicAdapter>& source)
                    {
                        auto filter = std::make_shared<LabelFilter>();
                        filter->SetSourceAdapter(source);
                        if (active)
                        {
                            // Every label holds the text: the filter is on and still shows every row.
                            filter->SetFilter("row");
                        }
                        return filter;
                    },
                    walked));
            }
        }
    }
} // namespace FilterAdapterTests
namespace FilterAdapterTests
{
    // A listener of the filter may move it to another source while the old one reports an edit or a reset; when
    // the filter held the old source's last reference, the source goes in the middle of its own report.
    TEST(FilterAdapterCallbacks, AListenerMayMoveTheFilterToAnotherSourceDuringAReport)
    {
        // Three independent flags make eight combinations, each with its own adapters.
        for (const bool active : { false, true })
        {
            for (const bool lastReference : { false, true })
            {
                for (const bool reset : { false, true })
                {
                    SCOPED_TRACE(::testing::Message() << "filtering " << active << ", last reference " << lastReference << ", reset " << reset);
                    auto first = std::make_shared<BasicAdapter>(VqTest::Dpe::AdapterNode({ Row("apple"), Row("banana") }));
                    // Its rows share no label with the first source, so anything left over from
                    // the old one shows in the outline. With the text "a", "apricot" passes and
                    // "cherry" does not.
                    auto second = std::make_shared<BasicAdapter>(VqTest::Dpe::AdapterNode({ Row("cherry"), Row("apricot") }));
                    auto filter = std::make_shared<LabelFilter>();
                    filter->SetSourceAdapter(first);
                    if (active)
                    {
                        filter->SetFilter("a");
                    }
                    View view(*filter);
                    // A plain pointer, so it does not count as a reference. In the last-reference
                    // case the source can be destroyed during the call made through it, so the
                    // pointer must not be used after that call.
                    BasicAdapter* const reporting = first.get();
                    if (lastReference)
                    {
                        first.reset();
                    }
                    int calls = 0;
                    const auto moveOnce = [&]
                    {
                        // Moving the filter can make it report again, which leads back here; the
                        // count lets only the first call move it, so the calls can't nest without
                        // end.
                        if (++calls == 1)
                        {
                            filter->SetSourceAdapter(second);
                        }
                    };
                    DocumentAdapter::ChangedEvent::Handler onChange([&](const Patch&) { moveOnce(); });
                    DocumentAdapter::ResetEvent::Handler onReset(moveOnce);
                    filter->ConnectChangedHandler(onChange);
                    filter->ConnectResetHandler(onReset);
                    if (reset)
                    {
                        reporting->NotifyResetDocument(DocumentResetType::HardReset);
                    }
                    else
                    {
                        // The new label still contains "a", so the row remains shown and the
                        // change reaches the listener with the filter on as well as off.
                        reporting->RequestContentChange(
                            Patch{ PatchOperation::ReplaceOperation(Path(std::string_view("/0/0/Value")), VqTest::Dpe::Text("avocado")) });
                    }
                    const char* const expected = active ? "apricot" : "cherry,apricot";
                    // Just the second source's rows may be left. "avocado" or "banana" here would
                    // mean that the interrupted report went on to change the view after the move.
                    EXPECT_EQ(view.Outline(), expected);
                    EXPECT_EQ(Outline(filter->GetContents()), expected);
                }
            }
        }
    }
} // namespace FilterAdapterTests
