/*
 * Checks text search over a document on three levels: the filter adapter alone, the search-box
 * widget around it, and random edits compared with a model. A source adapter feeds a filter, which
 * publishes the narrowed document, and the helpers reduce documents to label texts so that results
 * compare as short lists or strings. The random part edits the source step by step and holds the
 * filter's contents, a view that follows the filter, and a newly built filter against
 * SearchedOutline, which works from the unfiltered document alone. The helpers read a row's label
 * from its first child, so each row built here must start with one.
 */
#include "DPETestFixture.h"

#include <VqQtComponents/Components/Widgets/ElidingLabel.h>

#include <VqToolsFramework/UI/DocumentPropertyEditor/DPERowWidget.h>
#include <VqToolsFramework/UI/DocumentPropertyEditor/FilteredDPE.h>
#include <VqToolsFramework/UI/DocumentPropertyEditor/ValueStringFilter.h>

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>

#include <Common/DecimalCommaLocale.h>
#include <Support/CallbackMatrix.h>
#include <Support/RandomRounds.h>
#include <DocumentPropertyEditor/DocumentTestSupport.h>

#include <algorithm>
#include <charconv>
#include <limits>
#include <system_error>
#include <locale>
#include <cctype>
#include <random>
#include <string>
#include <vector>

namespace FilteredDPETests
{
    using namespace VqTest::DpeView;
    using VQ::DocumentPropertyEditor::ValueStringFilter;
    using VqToolsFramework::DPERowWidget;

    using ValueStringFilterTest = DpeViewTest;

    //! The labels of the rows the filter shows, in order (the first label of each top-level row).
    std::vector<std::string> ShownRows(const ValueStringFilter& filter)
    {
        std::vector<std::string> names;
        // Kept in a local for the whole loop, because the rows are read by reference out of this
        // value.
        const Value contents = filter.GetContents();
        for (const Value& row : contents.GetArray())
        {
            const auto text = row.ArrayAt(0)[VQ::Name("Value")].GetString();
            names.emplace_back(text.data(), text.size());
        }
        return names;
    }

    // Pairs a source with a filter on top of it. The source is declared first, so the filter is
    // released before the source it reads from. Both are shared pointers, which lets a test drop
    // the filter alone.
    struct Filtered
    {
        explicit Filtered(Value document)
            : m_source(std::make_shared<VQ::DocumentPropertyEditor::BasicAdapter>(std::move(document)))
            , m_filter(std::make_shared<ValueStringFilter>())
        {
            m_filter->SetSourceAdapter(m_source);
        }
        std::shared_ptr<VQ::DocumentPropertyEditor::BasicAdapter> m_source;
        std::shared_ptr<ValueStringFilter> m_filter;
    };

    // The searched text of a row is its values joined by spaces, in order. "pair a b" therefore
    // finds the third row and "ab" does not. A double is written with six decimals, so 0.1 reads
    // "0.100000" and is found by both the short and the full form.
    TEST_F(ValueStringFilterTest, RowsMatchOnTheLowerCasedTextsOfTheirOwnValues)
    {
        Filtered filtered(Document({
            Row({ Label("Position"), Editor(Value(0.1)) }),
            Row({ Label("Mass"), Editor(Value(static_cast<VQ::s64>(-42))), Editor(Value(true)) }),
            Row({ Label("Pair"), Editor(Str("a")), Editor(Str("b")) }),
            Row({ Label("Outer"), Row({ Label("InnerOnly") }) }),
            Row({ Label("Tip"), Editor(Str("x"), { { "Description", Str("Hidden Hint") } }) }),
        }));
        struct Case
        {
            const char* filter;
            std::vector<std::string> shown;
        };
        const Case cases[] = {
            { "pos", { "Position" } },
            { "0.1", { "Position" } },
            { "0.100000", { "Position" } },
            { "-42 true", { "Mass" } },
            { "pair a b", { "Pair" } },
            { "ab", {} },
            { "hidden hint", { "Tip" } },
            { "INNERONLY", { "Outer" } }, // the nested row matches on its own and brings its row along
        };
        // All cases run on the same filter, so each one also checks the step from one search to
        // the next, including from no rows back to some.
        for (const Case& testCase : cases)
        {
            SCOPED_TRACE(testCase.filter);
            filtered.m_filter->SetFilterString(testCase.filter);
            EXPECT_EQ(ShownRows(*filtered.m_filter), testCase.shown);
        }

        filtered.m_filter->SetFilterString("outer");
        const Value outer = filtered.m_filter->GetContents().ArrayAt(0);
        // The two children are the label "Outer" and the nested row, which stays although
        // "InnerOnly" does not hold the search text.
        EXPECT_EQ(outer.ArraySize(), 2u) << "an ancestor's match shows its descendants";

        filtered.m_filter->SetFilterString("");
        EXPECT_FALSE(filtered.m_filter->FilterIsActive());
        EXPECT_EQ(ShownRows(*filtered.m_filter).size(), 5u) << "cleared: every row again";
    }

    TEST_F(ValueStringFilterTest, NumbersAreMatchedByTheirDecimalPointTextUnderADecimalCommaLocale)
    {
        // Set before the filter is built, so that the numbers are turned into text while the comma
        // locale is in force.
        const VqTest::ScopedDecimalCommaLocale comma;
        // A locale that could not be set fails the test with its reason; carrying on would only
        // repeat the check under an ordinary locale.
        ASSERT_TRUE(comma.Active()) << comma.WhyNot();
        Filtered filtered(Document({ Row({ Label("Position"), Editor(Value(0.1)) }), Row({ Label("Mass"), Editor(Value(2.5)) }) }));
        filtered.m_filter->SetFilterString("0.1");
        EXPECT_EQ(ShownRows(*filtered.m_filter), std::vector<std::string>{ "Position" });
        filtered.m_filter->SetFilterString("2,5");
        // 2.5 is stored as "2.500000" even here, so the comma form finds nothing.
        EXPECT_EQ(ShownRows(*filtered.m_filter), std::vector<std::string>{});
    }

    // The match ignores the case of A to Z whatever locale the process selects: under a Turkish one 'I' would stay
    // 'I' in the value while the typed 'i' stays 'i'.
    TEST_F(ValueStringFilterTest, LettersAreFoldedAlikeUnderATurkishLocale)
    {
        const VqTest::ScopedTurkishLocale turkish;
        ASSERT_TRUE(turkish.Active()) << turkish.WhyNot();
        struct GlobalLocale
        {
            // Installs the new global C++ locale and keeps the previous one in a single step. For
            // a named locale this also sets the C locale, so functions such as tolower follow it
            // too.
            std::locale m_previous = std::locale::global(std::locale(VqTest::TurkishLocaleName));
            ~GlobalLocale() { std::locale::global(m_previous); }
        } const global;
        // Both words hold an I, the letter that Turkish rules fold differently, and "Other" holds
        // none, so a correct search leaves exactly the first row.
        Filtered filtered(Document({ Row({ Label("TITLE"), Editor(Str("Index")) }), Row({ Label("Other") }) }));
        for (const char* filter : { "title", "TITLE", "index", "INDEX" })
        {
            filtered.m_filter->SetFilterString(filter);
            EXPECT_EQ(ShownRows(*filtered.m_filter), std::vector<std::string>{ "TITLE" }) << filter;
        }
    }

    TEST_F(ValueStringFilterTest, DescriptionsCountOnlyWhileTheyAreIncluded)
    {
        Filtered filtered(Document({ Row({ Label("Tip"), Editor(Str("x"), { { "Description", Str("hint") } }) }) }));
        // Without descriptions the row offers only "tip" and "x" to the search, and neither holds
        // "hint".
        filtered.m_filter->SetIncludeDescriptions(false);
        filtered.m_filter->SetFilterString("hint");
        EXPECT_TRUE(ShownRows(*filtered.m_filter).empty());
    }

    TEST_F(ValueStringFilterTest, TheFilterChangeIsAnnouncedOnTheNextTurnAndOnlyForANewText)
    {
        Filtered filtered(Document({ Row({ Label("a") }) }));
        std::vector<std::string> announced;
        // Declared after the vector it writes to, so it is disconnected before that vector is
        // destroyed.
        VQ::DocumentPropertyEditor::DocumentAdapter::FilterEvent::Handler listener(
            [&announced](const VQStd::string& text) { announced.emplace_back(text.data(), text.size()); });
        filtered.m_filter->ConnectFilterHandler(listener);

        filtered.m_filter->SetFilterString("abc");
        EXPECT_TRUE(announced.empty()) << "deferred";
        QApplication::processEvents();
        // Folds to "abc", which is already the current text, so no second announcement is queued.
        filtered.m_filter->SetFilterString("ABC");
        QApplication::processEvents();
        EXPECT_EQ(announced, std::vector<std::string>{ "abc" }) << "the same text after lower-casing changes nothing";

        filtered.m_filter->SetFilterString("gone");
        // The announcement for "gone" is still waiting at this point. It must lapse with the
        // filter and not reach the destroyed object.
        filtered.m_filter.reset();
        QApplication::processEvents();
        EXPECT_EQ(announced.size(), 1u) << "a filter destroyed before the turn announces nothing";
    }

    TEST_F(ValueStringFilterTest, WhatAListenerOfTheFilterChangeDoesLeavesTheFilterWorking)
    {
        // The search box and the editor listen; either may search again, or close the panel with the filter.
        auto texts = std::make_shared<int>(0);
        // The matrix needs to know how to build a subject, listen to it, make it call back, and
        // which actions to try from inside that call; the members below supply these for the
        // filter.
        VqTest::CallbackCalls<Filtered> calls;
        calls.make = [] { return std::make_unique<Filtered>(Document({ Row({ Label("a") }), Row({ Label("b") }) })); };
        // The returned handler is the subscription: the callback stays connected for as long as
        // the caller holds the pointer. shared_ptr<void> still destroys it as the type it was made
        // with.
        calls.subscribe = [](Filtered& filtered, std::function<void()> callback) -> std::shared_ptr<void>
        {
            auto handler = std::make_shared<VQ::DocumentPropertyEditor::DocumentAdapter::FilterEvent::Handler>(
                [callback](const VQStd::string&) { callback(); });
            filtered.m_filter->ConnectFilterHandler(*handler);
            return handler;
        };
        calls.trigger = [texts](Filtered& filtered)
        {
            // Each call needs a text that differs from the last, since an unchanged one is not
            // announced. The length runs 2, 3, up to 7, then 1, and starts over. The counter is
            // shared, so the cycle goes on across the subjects that make() creates.
            filtered.m_filter->SetFilterString(VQStd::string(static_cast<std::size_t>(++*texts % 7 + 1), 'a'));
            // The announcement is deferred, so the listener's callback runs inside this call and
            // not in SetFilterString.
            QApplication::processEvents();
        };
        calls.ask = [](Filtered& filtered) { (void)ShownRows(*filtered.m_filter); };
        // The reset is raised by the source, so it reaches the filter from below while the filter
        // is still announcing.
        calls.clear = [](Filtered& filtered) { filtered.m_source->NotifyResetDocument(); };
        VqTest::RunCallbackMatrix(calls);
    }

    //! The labels of the rows the editor shows, top to bottom.
    QStringList VisibleRows(VqToolsFramework::FilteredDPE& widget)
    {
        QStringList names;
        QVBoxLayout* list = widget.GetDPE()->GetVerticalLayout();
        for (int index = 0; index < list->count(); ++index)
        {
            // Layout items without a widget, such as a stretch, give null here and are skipped. A
            // shown row must have a label as its first child.
            if (auto* row = qobject_cast<DPERowWidget*>(list->itemAt(index)->widget()))
            {
                names.append(qobject_cast<VqQtComponents::ElidingLabel*>(row->GetDomOrderedChildren()[0])->text());
            }
        }
        return names;
    }

    TEST_F(ValueStringFilterTest, TypingInTheSearchBoxNarrowsTheEditor)
    {
        // Created on the heap because the widget deletes itself once closed; the guarded pointer
        // turns null when that has happened.
        auto* widget = new VqToolsFramework::FilteredDPE();
        QPointer<VqToolsFramework::FilteredDPE> alive = widget;
        EXPECT_EQ(widget->objectName(), QStringLiteral("FilteredDPE"));
        EXPECT_EQ(widget->GetSearchBox()->placeholderText(), QString::fromUtf8("搜索..."));
        widget->SetAdapter(std::make_shared<VQ::DocumentPropertyEditor::BasicAdapter>(
            Document({ Row({ Label("Position"), Editor(Str("here")) }), Row({ Label("Mass"), Editor(Str("heavy")) }) })));
        widget->show();

        auto visibleRows = [widget]() { return VisibleRows(*widget); };
        EXPECT_EQ(visibleRows(), (QStringList{ "Position", "Mass" }));

        // "heav" occurs only in the value "heavy" and in no label, so the match comes from the
        // property's value. The rows are read without an event turn in between: narrowing takes
        // effect at once, and only its announcement waits.
        QTest::keyClicks(widget->GetSearchBox(), "HEAV");
        EXPECT_EQ(visibleRows(), (QStringList{ "Mass" }));
        widget->GetSearchBox()->clear();
        EXPECT_EQ(visibleRows(), (QStringList{ "Position", "Mass" }));

        widget->close();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(alive.isNull()) << "deleted when closed";
    }

    // A double is searched by its whole decimal text, however long its integer part: a text cut at 64 bytes hid
    // the later digits of 1e70 from a search that typed them.
    TEST_F(ValueStringFilterTest, TheLaterDigitsOfALargeNumberFindItsRow)
    {
        for (const double large : { 1e70, -1e300, std::numeric_limits<double>::max() })
        {
            SCOPED_TRACE(large);
            char text[400];
            // The longest case is the largest double: 309 integer digits, the point and six
            // decimals make 316 characters, well within the 400 bytes.
            const auto written = std::to_chars(text, text + sizeof(text), large, std::chars_format::fixed, 6);
            ASSERT_EQ(written.ec, std::errc());
            // to_chars writes no terminator, so the end comes from the pointer it returns.
            const std::string whole(text, written.ptr);
            // The digits from the 60th byte up to the point, which no other row's text holds.
            const std::string later = whole.substr(60, whole.find('.') - 60);
            // The integer part of 1e70 has 71 digits, which leaves 11 from the 60th on. Seven
            // digits in a row cannot occur in "1.000000", where the longest run is six, so the row
            // "One" can never match.
            ASSERT_GE(later.size(), 7u);

            VqToolsFramework::FilteredDPE widget;
            widget.SetAdapter(std::make_shared<VQ::DocumentPropertyEditor::BasicAdapter>(
                Document({ Row({ Label("Large"), Editor(Value(large)) }), Row({ Label("One"), Editor(Value(1.0)) }) })));
            widget.show();
            QTest::keyClicks(widget.GetSearchBox(), QString::fromStdString(later));
            // Makes sure the box took every digit; a shortened search could find the row without
            // reaching the digits in question.
            ASSERT_EQ(widget.GetSearchBox()->text().toStdString(), later);
            EXPECT_EQ(VisibleRows(widget), QStringList{ "Large" });
        }
    }

    //! "a(b),c": the rows by label, sub-rows in brackets.
    std::string LabelOutline(const Value& value)
    {
        std::string text;
        for (const Value& row : value.GetArray())
        {
            // Labels and editors sit among a row's children next to its sub-rows; only the
            // sub-rows belong in the outline.
            if (!VQ::DocumentPropertyEditor::DocumentAdapter::IsRow(row))
            {
                continue;
            }
            const std::string inner = LabelOutline(row);
            text += (text.empty() ? "" : ",") + std::string(row.ArrayAt(0)[VQ::Name("Value")].GetString()) + (inner.empty() ? "" : "(" + inner + ")");
        }
        return text;
    }

    std::string Lower(std::string text)
    {
        // The parameter is unsigned because tolower is undefined for negative values, which a
        // plain char above 127 may have.
        std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        return text;
    }

    //! The rows a search must show, from the document alone: a row whose lower-cased label holds the
    //! lower-cased search, everything below such a row, and every row above a shown one.
    std::string SearchedOutline(const Value& value, const std::string& search, bool belowMatch = false)
    {
        std::string text;
        for (const Value& row : value.GetArray())
        {
            if (!VQ::DocumentPropertyEditor::DocumentAdapter::IsRow(row))
            {
                continue;
            }
            const std::string label(row.ArrayAt(0)[VQ::Name("Value")].GetString());
            const bool matches = Lower(label).find(Lower(search)) != std::string::npos;
            // The recursion comes before the decision, since a row may be shown only because of
            // what lies below it. For "Mass(Pose),Scale", the search "ma" gives "Mass(Pose)"
            // because the match carries downwards, and "pos" gives the same because the inner
            // match carries upwards.
            const std::string inner = SearchedOutline(row, search, belowMatch || matches);
            if (search.empty() || matches || belowMatch || !inner.empty())
            {
                text += (text.empty() ? "" : ",") + label + (inner.empty() ? "" : "(" + inner + ")");
            }
        }
        return text;
    }

    // Few names, some differing only in case, so that random documents often hold several matches
    // and near-duplicates.
    const char* const s_names[] = { "Mass", "mass", "Position", "Pose", "Scale", "scaLe" };
    // Ranges from the empty text, which clears the search, through "s", which every name holds, to
    // "x", which none does.
    const char* const s_searches[] = { "", "MA", "pos", "s", "le", "POSE", "x" };

    Value RandomNamedRow(std::mt19937& random, int depth)
    {
        Value row = Row({ Label(s_names[std::uniform_int_distribution<std::size_t>(0, std::size(s_names) - 1)(random)]) });
        // Sub-rows go in after the label, which stays at index 0. Each level adds at most two and
        // depth ends the recursion, so a depth of 2 gives at most 1 + 2 + 4 = 7 rows.
        for (int i = depth > 0 ? std::uniform_int_distribution<int>(0, 2)(random) : 0; i > 0; --i)
        {
            row.ArrayPushBack(RandomNamedRow(random, depth - 1));
        }
        return row;
    }

    // One random action: kind 0 searches, 1 adds a row, 2 removes one and any other renames one.
    // The two numbers are raw and are reduced only when the step runs, so a step stays valid
    // whatever rows exist by then.
    struct SearchStep
    {
        int m_kind = 0;
        std::uint32_t m_pick = 0;
        std::uint32_t m_value = 0;
    };

    // Replays the steps and returns an empty string if every outline agreed after every step, or
    // else a description of the first difference.
    std::string SearchMismatch(const Value& start, const std::vector<SearchStep>& steps)
    {
        using VQ::Dom::Patch;
        using VQ::Dom::PatchOperation;
        using VQ::Dom::Path;
        Filtered filtered(start);
        // Attached before the first step, so its document is the product of all the changes the
        // filter reported and not of a single read at the end.
        VqTest::Dpe::DocumentView view(*filtered.m_filter);
        std::string search;
        for (std::size_t index = 0; index < steps.size(); ++index)
        {
            const SearchStep& step = steps[index];
            std::vector<Path> rows;
            // Collected again for each step, since adding or removing a row shifts the paths
            // behind it. They come from the source, so rows the search hides are edited too.
            VqTest::Dpe::RowPaths(filtered.m_source->GetContents(), Path(), rows);
            // Seeded from the step itself, so the same step always builds the same row when a case
            // is repeated.
            std::mt19937 made(step.m_value);
            std::string done;
            // Once every row is gone there is nothing to pick, so a step of any kind becomes a
            // search.
            if (step.m_kind == 0 || rows.empty())
            {
                // With seven searches, a value of 9 picks index 2, "pos".
                search = s_searches[step.m_value % std::size(s_searches)];
                filtered.m_filter->SetFilterString(search);
                done = "search \"" + search + "\"";
            }
            else
            {
                const Path row = rows[step.m_pick % rows.size()];
                if (step.m_kind == 1)
                {
                    const Value added = RandomNamedRow(made, 1);
                    filtered.m_source->RequestContentChange(Patch{ PatchOperation::AddOperation(row, added) });
                    done = "add " + LabelOutline(Document({ added })) + " at " + row.ToString();
                }
                else if (step.m_kind == 2)
                {
                    filtered.m_source->RequestContentChange(Patch{ PatchOperation::RemoveOperation(row) });
                    done = "remove " + row.ToString();
                }
                else
                {
                    const char* name = s_names[step.m_value % std::size(s_names)];
                    // Renaming replaces the text of the row's first child: for the row at "/1/2"
                    // the patch goes to "/1/2/0/Value".
                    filtered.m_source->RequestContentChange(
                        Patch{ PatchOperation::ReplaceOperation(Path(std::string_view(row.ToString() + "/0/Value")), Str(name)) });
                    done = "rename " + row.ToString() + " " + name;
                }
            }
            const std::string expected = SearchedOutline(filtered.m_source->GetContents(), search);
            // Starts from the current rows with no history. If it agrees with the model while the
            // other two do not, the error lies in how the filter follows edits and not in the
            // matching.
            Filtered fresh(filtered.m_source->GetContents());
            fresh.m_filter->SetFilterString(search);
            const std::pair<const char*, std::string> seen[] = { { "view", LabelOutline(view.m_document) },
                { "contents", LabelOutline(filtered.m_filter->GetContents()) }, { "fresh filter", LabelOutline(fresh.m_filter->GetContents()) } };
            for (const auto& [what, outline] : seen)
            {
                if (outline != expected)
                {
                    return "after step " + std::to_string(index) + " (" + done + ") the " + what + " shows \"" + outline + "\" instead of \"" +
                        expected + "\" in \"" + LabelOutline(filtered.m_source->GetContents()) + "\"";
                }
            }
        }
        return {};
    }

    TEST_F(ValueStringFilterTest, SearchesAfterEditsShowWhatAFreshSearchOfTheSameRowsShows)
    {
        VqTest::CheckRandomCases(
            20,
            [](std::mt19937& random, std::size_t)
            {
                Value start = Document({});
                for (int i = std::uniform_int_distribution<int>(1, 4)(random); i > 0; --i)
                {
                    start.ArrayPushBack(RandomNamedRow(random, 2));
                }
                // The parentheses make this a count: one to ten default steps, each filled in
                // below.
                std::vector<SearchStep> steps(std::uniform_int_distribution<std::size_t>(1, 10)(random));
                for (SearchStep& step : steps)
                {
                    // Braced initialisers are evaluated from left to right, so the three draws
                    // keep their order and the same seed gives the same steps.
                    step = { std::uniform_int_distribution<int>(0, 3)(random), static_cast<std::uint32_t>(random()), static_cast<std::uint32_t>(random()) };
                }
                return std::make_pair(std::move(start), std::move(steps));
            },
            SearchMismatch, [](const Value& start) { return "\"" + LabelOutline(start) + "\""; });
    }
} // namespace FilteredDPETests
