// The document property editor's filter and sort adapters beside rebuilding
// their documents from scratch, in the same run and in turn, on documents of
// 10^3, 10^4 and 10^5 rows: groups of ten (a row and its nine sub-rows), each
// row a label and an editor, the labels numbered in a scrambled order.
// - building: a new filter (rows whose label holds a text, their ancestors and
//   descendants) or a new sort (rows by lower-cased label) over the source,
//   and its contents, beside the same document made by hand from the source;
// - a filter text change on a filter a view follows, the view patched with
//   what the filter sends, beside a full refilter (a new filter with the new
//   text, and the document made by hand);
// - one label changed in the source, reaching a view of the filter or of the
//   sort as a patch, beside making the whole document again by hand.
// Every view and every document made by hand must be the same: the program
// exits non-zero if not.

#include <VqFramework/DocumentPropertyEditor/DocumentAdapter.h>
#include <VqFramework/DocumentPropertyEditor/DocumentSchema.h>
#include <VqFramework/DocumentPropertyEditor/FilterAdapter.h>
#include <VqFramework/DocumentPropertyEditor/SortAdapter.h>

#include <VqCore/DOM/DomUtils.h>
#include <VqCore/Name/NameDictionary.h>

#include <DocumentPropertyEditor/FollowedDocument.h>
#include <DocumentPropertyEditor/LabelFilter.h>
#include <support/PairedTable.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace
{
    using namespace VQ::DocumentPropertyEditor;
    using VQ::Dom::Path;
    using VQ::Dom::Patch;
    using VQ::Dom::PatchOperation;
    using VQ::Dom::Value;

    VQ::Name ValueKey() { return VQ::Name("Value"); }

    Value Row(const std::string& label)
    {
        Value row = Value::CreateNode(GetNodeTypeName<Nodes::Row>());
        Value node = Value::CreateNode(GetNodeTypeName<Nodes::Label>());
        node[ValueKey()] = Value(label, true);
        row.ArrayPushBack(std::move(node));
        row.ArrayPushBack(Value::CreateNode(GetNodeTypeName<Nodes::PropertyEditor>()));
        return row;
    }

    //! Labels "Item <k>", k running over the rows in a scrambled order, so that sorting moves nearly every row.
    Value Document(std::size_t rows)
    {
        Value adapter = Value::CreateNode(GetNodeTypeName<Nodes::Adapter>());
        for (std::size_t group = 0; group < rows / 10; ++group)
        {
            Value parent = Row("Group " + std::to_string((group * 7919) % (rows / 10)));
            for (std::size_t child = 0; child < 9; ++child)
            {
                parent.ArrayPushBack(Row("item " + std::to_string((group * 9 + child) * 104729 % rows)));
            }
            adapter.ArrayPushBack(std::move(parent));
        }
        return adapter;
    }

    using VqTest::Dpe::FollowedDocument;
    using VqTest::Dpe::LabelFilter;

    std::string LabelOf(const Value& row) { return LabelFilter::LabelOf(row); }

    //! The filtered document by hand: a row stays when it matches, when a row above it does, or when a row below it stays.
    Value FilteredByHand(const Value& value, const std::string& filter, bool ancestorMatches, bool& anyShown)
    {
        Value copy = Value::CreateNode(value.GetNodeName());
        anyShown = false;
        for (const Value& child : value.GetArray())
        {
            if (!DocumentAdapter::IsRow(child))
            {
                copy.ArrayPushBack(child);
                continue;
            }
            const bool matches = ancestorMatches || LabelOf(child).find(filter) != std::string::npos;
            bool below = false;
            Value row = FilteredByHand(child, filter, matches, below);
            if (matches || below)
            {
                copy.ArrayPushBack(std::move(row));
                anyShown = true;
            }
        }
        return copy;
    }

    Value FilteredByHand(const Value& source, const std::string& filter)
    {
        bool anyShown = false;
        return FilteredByHand(source, filter, false, anyShown);
    }

    std::string Lowered(std::string text)
    {
        std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        return text;
    }

    //! The sorted document by hand: each parent's rows in the places rows held, by lower-cased label, ties in source order.
    Value SortedByHand(const Value& value)
    {
        Value copy = value;
        std::vector<std::size_t> places;
        std::vector<std::pair<std::string, std::size_t>> rows;
        for (std::size_t index = 0; index < value.ArraySize(); ++index)
        {
            if (DocumentAdapter::IsRow(value[index]))
            {
                places.push_back(index);
                rows.emplace_back(Lowered(LabelOf(value[index])), index);
            }
        }
        std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        for (std::size_t place = 0; place < places.size(); ++place)
        {
            copy[places[place]] = SortedByHand(value[rows[place].second]);
        }
        return copy;
    }

    bool Same(const Value& ours, const Value& theirs, const char* what, std::size_t rows)
    {
        if (!VQ::Dom::Utils::DeepCompareIsEqual(ours, theirs))
        {
            std::fprintf(stderr, "%s: the adapter's document differs from the one made by hand at %zu rows\n", what, rows);
            return false;
        }
        return true;
    }

    struct Tables
    {
        std::vector<VqBenchmark::PairedRow> m_build;
        std::vector<VqBenchmark::PairedRow> m_filterChange;
        std::vector<VqBenchmark::PairedRow> m_patch;
    };

    bool MeasureSize(std::size_t rows, Tables& tables)
    {
        const int rounds = rows >= 100000 ? 3 : 7;
        const auto nothing = []() {};
        const auto source = std::make_shared<BasicAdapter>(Document(rows));
        const Value document = source->GetContents();
        bool same = true;

        // Building: a filter and a sort made anew over the source.
        {
            // "item 1" keeps most groups; "Group 1" keeps about one group in eight, culling the rest from the top level.
            std::shared_ptr<LabelFilter> filter;
            Value ours;
            Value theirs;
            for (const std::string text : { "item 1", "Group 1" })
            {
                const auto build = [&]()
                {
                    filter = std::make_shared<LabelFilter>();
                    filter->SetSourceAdapter(source);
                    filter->SetFilter(text);
                    ours = filter->GetContents();
                };
                tables.m_build.push_back(VqBenchmark::TimeInTurn("filter \"" + text + "\"", double(rows), rounds, nothing,
                    { build, [&]() { theirs = FilteredByHand(document, text); } }));
                same &= Same(ours, theirs, "building a filter", rows);
            }

            std::shared_ptr<ValueStringSort> sort;
            tables.m_build.push_back(VqBenchmark::TimeInTurn("sort", double(rows), rounds, nothing,
                { [&]()
                    {
                        sort = std::make_shared<ValueStringSort>();
                        sort->SetSourceAdapter(source);
                        ours = sort->GetContents();
                    },
                    [&]() { theirs = SortedByHand(document); } }));
            same &= Same(ours, theirs, "building a sort", rows);
        }

        // A filter text change on a followed filter, beside a full refilter.
        {
            const auto filter = std::make_shared<LabelFilter>();
            filter->SetSourceAdapter(source);
            filter->SetFilter("item 1");
            FollowedDocument view(*filter);
            std::shared_ptr<LabelFilter> fresh;
            Value freshContents;
            Value byHand;
            // Narrowing, then widening back.
            for (const auto& [from, to] : { std::pair<std::string, std::string>{ "item 1", "item 12" }, { "item 12", "item 1" } })
            {
                const auto prepare = [&]() { filter->SetFilter(from); };
                const auto change = [&]() { filter->SetFilter(to); };
                const auto refilter = [&]()
                {
                    fresh = std::make_shared<LabelFilter>();
                    fresh->SetSourceAdapter(source);
                    fresh->SetFilter(to);
                    freshContents = fresh->GetContents();
                };
                tables.m_filterChange.push_back(VqBenchmark::TimeInTurn("\"" + from + "\" to \"" + to + "\"", double(rows), rounds, prepare,
                    { change, refilter, [&]() { byHand = FilteredByHand(document, to); } }));
                VqBenchmark::RunOnceMore(prepare, change);
                same &= Same(view.m_document, byHand, "changing the filter text", rows) && Same(freshContents, byHand, "a new filter", rows) &&
                    view.m_failedPatches == 0;
            }
        }

        // One label changed in the source: a patch through the filter or the sort, beside making the document again.
        {
            const auto patched = std::make_shared<BasicAdapter>(Document(rows));
            const auto filter = std::make_shared<LabelFilter>();
            filter->SetSourceAdapter(patched);
            filter->SetFilter("item 1");
            const auto sort = std::make_shared<ValueStringSort>();
            sort->SetSourceAdapter(patched);
            FollowedDocument filterView(*filter);
            FollowedDocument sortView(*sort);
            // A sub-row in the middle of the document, renamed so that it joins the filter and moves in its parent.
            const Path label(std::string_view("/" + std::to_string(rows / 20) + "/5/0/Value"));
            const std::string before = std::string(patched->GetContents()[rows / 20][5][0][ValueKey()].GetString());
            const auto rename = [&](const std::string& text)
            { patched->RequestContentChange(Patch{ PatchOperation::ReplaceOperation(label, Value(text, true)) }); };
            const auto prepare = [&]() { rename(before); };
            const auto ours = [&]() { rename("item 1 renamed"); };
            Value filtered;
            Value sorted;
            // The peer sees the source as prepared, before the rename, and renames its own copy.
            const auto byHand = [&]()
            {
                Value contents = patched->GetContents();
                contents[rows / 20][5][0][ValueKey()] = Value(std::string_view("item 1 renamed"), true);
                filtered = FilteredByHand(contents, "item 1");
                sorted = SortedByHand(contents);
            };
            tables.m_patch.push_back(
                VqBenchmark::TimeInTurn("one label, filter and sort followed", double(rows), rounds, prepare, { ours, byHand }));
            VqBenchmark::RunOnceMore(prepare, ours);
            byHand();
            same &= Same(filterView.m_document, filtered, "a patch through the filter", rows) &&
                Same(sortView.m_document, sorted, "a patch through the sort", rows) && filterView.m_failedPatches == 0 && sortView.m_failedPatches == 0;
        }
        return same;
    }
} // namespace

int main()
{
    // Kept to the end of the process, as the application keeps it: the schema's node names live in statics.
    VQ::NameDictionary::Create();
    bool same = true;
    {
        Tables tables;
        for (const std::size_t rows : { std::size_t(1000), std::size_t(10000), std::size_t(100000) })
        {
            same &= MeasureSize(rows, tables);
        }
        VqBenchmark::PrintTable("Building an adapter over the source (median ms of runs in turn)", { "adapter", "by hand" }, tables.m_build);
        VqBenchmark::PrintTable("A filter text change, a view following (median ms of runs in turn)",
            { "text change", "new filter", "by hand" }, tables.m_filterChange);
        VqBenchmark::PrintTable("One label changed in the source (median ms of runs in turn)", { "patches to the views", "both by hand" }, tables.m_patch);
    }
    return same ? EXIT_SUCCESS : EXIT_FAILURE;
}
