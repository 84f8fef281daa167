// The scene graph beside the plain containers a program would use instead: an
// unordered_map from full path to index and a vector of children per node,
// building paths the same way, in the same run and in turn, at 10^4, 10^5 and
// 10^6 nodes. The tree has ten children per node (names "n0" to "n9", paths
// "n3.n7.n1"), added with AddChild. Also: a parent with many children added
// one by one, through AddChild (which walks to the last sibling every time)
// and through AddSibling on the last one added; and the pattern matcher's
// regular expressions and suffixes on many node names beside std::regex
// (POSIX extended, as the matcher) and RE2, and beside a plain suffix test.
// And the scene manifest (plain rules, added, each found by its object, all
// walked by index) beside a vector of shared pointers with an unordered_map
// from object to position, at 10^3, 10^4 and 10^5 entries.

#include <SceneCore/Containers/SceneGraph.h>
#include <SceneCore/Containers/SceneManifest.h>
#include <SceneCore/DataTypes/IRule.h>
#include <SceneCore/Utilities/PatternMatcher.h>

#include <support/PairedTable.h>

#include <re2/re2.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <regex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace
{
    using VQ::SceneAPI::Containers::SceneGraph;
    using VQ::SceneAPI::Containers::SceneManifest;
    using VQ::SceneAPI::DataTypes::IRule;
    using VQ::SceneAPI::SceneCore::PatternMatcher;

    // Running total fed by the lookup and walk results and printed at the end of main, so the
    // optimiser cannot drop those loops as unused work.
    std::size_t g_sink = 0;

    // The root's path is empty, so its children are stored under their bare names; further down
    // "n3" and "n7" give "n3.n7", with no leading dot anywhere.
    std::string JoinPath(const std::string& parent, const std::string& name) { return parent.empty() ? name : parent + "." + name; }

    //! The peer: what a program would keep without the graph.
    struct PlainGraph
    {
        // Enters the root as index 0 with an empty path, so a fresh object accepts AddChild(0,
        // name) at once and the three containers start in step.
        PlainGraph()
        {
            m_paths.emplace_back();
            m_children.emplace_back();
            m_lookup.emplace("", 0);
        }
        // Returns the new node's index, which is the number of nodes before the call. The parent
        // must be an index already handed out; it is not checked. For a path that is already
        // present, emplace keeps the first index in the lookup, while the path and child lists
        // still gain the new node.
        std::size_t AddChild(std::size_t parent, const std::string& name)
        {
            const std::size_t index = m_paths.size();
            m_paths.push_back(JoinPath(m_paths[parent], name));
            // Every node gets a child list, even a leaf, so that one index is valid in both
            // m_paths and m_children.
            m_children.emplace_back();
            m_children[parent].push_back(index);
            m_lookup.emplace(m_paths.back(), index);
            return index;
        }
        std::vector<std::string> m_paths;
        std::vector<std::vector<std::size_t>> m_children;
        std::unordered_map<std::string, std::size_t> m_lookup;
    };

    // The argument must be 0 to 9; the builders guarantee this by passing a remainder of division
    // by 10.
    const char* ChildName(std::size_t child)
    {
        static const char* names[] = { "n0", "n1", "n2", "n3", "n4", "n5", "n6", "n7", "n8", "n9" };
        return names[child];
    }

    //! Breadth first: node k's children are 10k+1 to 10k+10, until count nodes exist.
    void BuildOurs(SceneGraph& graph, std::size_t count)
    {
        // The same graph is built again in each round, so it has to be emptied first or the rounds
        // would pile up. The root left after Clear counts as node 0, which is why the loop starts
        // at 1 and still ends with count nodes.
        graph.Clear();
        for (std::size_t index = 1; index < count; ++index)
        {
            // The parent is computed, not remembered, so this relies on nodes being numbered in
            // the order they are added. Index 37 gives parent 36 / 10 = 3 and name 36 % 10 = "n6";
            // node 3 is itself "n2" under the root, so the path is "n2.n6".
            graph.AddChild(graph.ConvertToNodeIndex(static_cast<SceneGraph::NodeIndex::IndexType>((index - 1) / 10)), ChildName((index - 1) % 10));
        }
    }

    void BuildPlain(PlainGraph& graph, std::size_t count)
    {
        // Dropping the previous round's containers happens inside the timed function, as Clear
        // does on the graph's side.
        graph = PlainGraph();
        for (std::size_t index = 1; index < count; ++index)
        {
            graph.AddChild((index - 1) / 10, ChildName((index - 1) % 10));
        }
    }

    // Counts the nodes at and below the given one, depth first. The explicit stack keeps deep
    // trees off the call stack; siblings come off it in reverse order, which does not affect the
    // count.
    std::size_t WalkOurs(const SceneGraph& graph, SceneGraph::NodeIndex node)
    {
        std::size_t visited = 0;
        std::vector<SceneGraph::NodeIndex> stack{ node };
        while (!stack.empty())
        {
            SceneGraph::NodeIndex current = stack.back();
            stack.pop_back();
            ++visited;
            // Children form a chain: the first child, then sibling after sibling until an invalid
            // index. A leaf yields an invalid first child, so the loop body is skipped.
            for (SceneGraph::NodeIndex child = graph.GetNodeChild(current); child.IsValid(); child = graph.GetNodeSibling(child))
            {
                stack.push_back(child);
            }
        }
        return visited;
    }

    // The same stack walk from node 0, reading each node's children from its vector instead of
    // following a sibling chain.
    std::size_t WalkPlain(const PlainGraph& graph)
    {
        std::size_t visited = 0;
        std::vector<std::size_t> stack{ 0 };
        while (!stack.empty())
        {
            const std::size_t current = stack.back();
            stack.pop_back();
            ++visited;
            for (const std::size_t child : graph.m_children[current])
            {
                stack.push_back(child);
            }
        }
        return visited;
    }

    //! Names as an imported scene has them: meshes with level-of-detail and collision suffixes.
    std::vector<std::string> NodeNames(std::size_t count)
    {
        // Four of the eight endings satisfy the level-of-detail expression used in main, and only
        // "_LOD1" satisfies the suffix "_lod1" with case ignored; "_lod12" contains that text but
        // does not end in it. For 10,000 names that makes 5,000 and 1,250 matches.
        static const char* suffixes[] = { "_lod0", "_LOD1", "_lod2", "_collision", "_Phys", "", "_mesh", "_lod12" };
        std::vector<std::string> names;
        names.reserve(count);
        for (std::size_t index = 0; index < count; ++index)
        {
            // Index 9 takes suffix 9 % 8 = 1 and becomes "robot_link9_LOD1".
            names.push_back("robot_link" + std::to_string(index) + suffixes[index % 8]);
        }
        return names;
    }

    bool EndsWithIgnoringCase(std::string_view name, std::string_view suffix)
    {
        // The length test must come first: without it a name shorter than the suffix would put the
        // start iterator before the beginning of the name. The casts to unsigned char are needed
        // because std::tolower is undefined for negative values other than EOF.
        return name.size() >= suffix.size() &&
            std::equal(suffix.begin(), suffix.end(), name.end() - static_cast<std::ptrdiff_t>(suffix.size()),
                       [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b)); });
    }
    //! The peer: what a program would keep without the manifest, refusing an object twice as the manifest does.
    struct PlainManifest
    {
        bool AddEntry(std::shared_ptr<IRule> value)
        {
            // One emplace both tests for a duplicate and records the position, which is the
            // vector's size before the push. A refused object leaves both containers unchanged.
            // The raw pointer is read here, before the value is moved away below.
            if (!m_lookup.emplace(value.get(), m_values.size()).second)
            {
                return false;
            }
            m_values.push_back(std::move(value));
            return true;
        }
        std::vector<std::shared_ptr<IRule>> m_values;
        // Keyed by address; the shared pointers in m_values keep the objects alive, so a key
        // cannot be reused by another object while its entry exists.
        std::unordered_map<const IRule*, std::size_t> m_lookup;
    };
} // namespace

// Each group of rows is timed and then checked, and a failed check ends the program with an error
// on stderr. The tables are printed only after all groups have passed, so a failing run shows no
// timings.
int main()
{
    std::vector<VqBenchmark::PairedRow> graphRows;
    std::vector<VqBenchmark::PairedRow> flatRows;
    std::vector<VqBenchmark::PairedRow> matchRows;
    std::vector<VqBenchmark::PairedRow> suffixRows;
    // The rows need no preparation outside the timed functions: those that build a container empty
    // it themselves.
    const auto nothing = []() {};

    for (const std::size_t count : { std::size_t(10000), std::size_t(100000), std::size_t(1000000) })
    {
        const int rounds = count >= 1000000 ? 3 : 7;
        SceneGraph graph;
        PlainGraph plain;
        // This row has to run first, because the last round's graph and plain are what the lookup
        // and walk rows below work on.
        graphRows.push_back(VqBenchmark::TimeInTurn("build", double(count), rounds, nothing,
            { [&]() { BuildOurs(graph, count); }, [&]() { BuildPlain(plain, count); } }));
        if (graph.GetNodeCount() != count || plain.m_paths.size() != count)
        {
            std::fprintf(stderr, "the graph holds %zu nodes, not %zu\n", graph.GetNodeCount(), count);
            return EXIT_FAILURE;
        }
        graphRows.push_back(VqBenchmark::TimeInTurn("find every path", double(count), rounds, nothing,
            { [&]()
              {
                  // Both sides look up the same strings, including the root's empty path, so
                  // neither is charged for making them.
                  for (const std::string& path : plain.m_paths)
                  {
                      g_sink += graph.Find(path.c_str()).AsNumber();
                  }
              },
              [&]()
              {
                  for (const std::string& path : plain.m_paths)
                  {
                      // The result is dereferenced without a test for end because each path was
                      // entered in the lookup together with m_paths.
                      g_sink += plain.m_lookup.find(path)->second;
                  }
              } }));
        graphRows.push_back(VqBenchmark::TimeInTurn("walk", double(count), rounds, nothing,
            { [&]() { g_sink += WalkOurs(graph, graph.GetRoot()); }, [&]() { g_sink += WalkPlain(plain); } }));
        // The timed walks only add to g_sink, so one more walk is made here to compare its count.
        if (WalkOurs(graph, graph.GetRoot()) != count)
        {
            std::fprintf(stderr, "the walk missed nodes\n");
            return EXIT_FAILURE;
        }
    }

    // Adding through AddChild follows the whole sibling chain each time, so the work grows with
    // the square of the count: 30,000 children take about 450 million sibling steps per build.
    for (const std::size_t count : { std::size_t(1000), std::size_t(10000), std::size_t(30000) })
    {
        // The names are prepared outside the timed functions, so building these strings is not
        // measured.
        std::vector<std::string> names;
        for (std::size_t index = 0; index < count; ++index)
        {
            names.push_back("child" + std::to_string(index));
        }
        SceneGraph graph;
        PlainGraph plain;
        flatRows.push_back(VqBenchmark::TimeInTurn("AddChild to one parent", double(count), 3, nothing,
            { [&]()
              {
                  graph.Clear();
                  for (const std::string& name : names)
                  {
                      graph.AddChild(graph.GetRoot(), name.c_str());
                  }
              },
              [&]()
              {
                  plain = PlainGraph();
                  for (const std::string& name : names)
                  {
                      plain.AddChild(0, name);
                  }
              } }));
        flatRows.push_back(VqBenchmark::TimeInTurn("AddSibling on the last", double(count), 3, nothing,
            { [&]()
              {
                  graph.Clear();
                  // The index starts out invalid, which sends the first name to AddChild; every
                  // later name is attached to the node just added, so there is no chain to walk.
                  SceneGraph::NodeIndex last;
                  for (const std::string& name : names)
                  {
                      last = last.IsValid() ? graph.AddSibling(last, name.c_str()) : graph.AddChild(graph.GetRoot(), name.c_str());
                  }
              },
              [&]()
              {
                  // The peer does the same work as in the row above, since appending to a vector
                  // has no slower and faster form here.
                  plain = PlainGraph();
                  for (const std::string& name : names)
                  {
                      plain.AddChild(0, name);
                  }
              } }));
    }

    // Accepts an underscore, "lod" in any mix of case and at least one digit at the end of the
    // name: "robot_link7_lod12" matches, "robot_link6_mesh" does not.
    const std::string expression = ".*_[Ll][Oo][Dd][0-9]+";
    // The matchers and expressions are constructed once, ahead of the loop, so their construction
    // is not part of the timings.
    const PatternMatcher regexMatcher(expression, PatternMatcher::MatchApproach::Regex);
    const PatternMatcher suffixMatcher("_lod1", PatternMatcher::MatchApproach::PostFix);
    const std::regex standard(expression, std::regex::extended);
    const RE2 re2(expression);
    for (const std::size_t count : { std::size_t(10000), std::size_t(100000), std::size_t(1000000) })
    {
        const std::vector<std::string> names = NodeNames(count);
        const int rounds = count >= 1000000 ? 3 : 5;
        // Each run overwrites its counter instead of adding to it, so after the rounds it holds
        // one run's matches and can be reused by the suffix row.
        std::size_t ours = 0;
        std::size_t theirs = 0;
        std::size_t third = 0;
        matchRows.push_back(VqBenchmark::TimeInTurn("regular expression", double(count), rounds, nothing,
            { [&]() { ours = std::count_if(names.begin(), names.end(), [&](const std::string& name) { return regexMatcher.MatchesPattern(name); }); },
              [&]() { theirs = std::count_if(names.begin(), names.end(), [&](const std::string& name) { return std::regex_match(name, standard); }); },
              [&]() { third = std::count_if(names.begin(), names.end(), [&](const std::string& name) { return RE2::FullMatch(name, re2); }); } }));
        if (ours != theirs || ours != third)
        {
            std::fprintf(stderr, "the expression matched %zu, %zu and %zu names\n", ours, theirs, third);
            return EXIT_FAILURE;
        }
        suffixRows.push_back(VqBenchmark::TimeInTurn("suffix, case ignored", double(count), rounds, nothing,
            { [&]() { ours = std::count_if(names.begin(), names.end(), [&](const std::string& name) { return suffixMatcher.MatchesPattern(name); }); },
              [&]() { theirs = std::count_if(names.begin(), names.end(), [&](const std::string& name) { return EndsWithIgnoringCase(name, "_lod1"); }); } }));
        if (ours != theirs)
        {
            std::fprintf(stderr, "the suffix matched %zu and %zu names\n", ours, theirs);
            return EXIT_FAILURE;
        }
    }

    std::vector<VqBenchmark::PairedRow> manifestRows;
    for (const std::size_t count : { std::size_t(1000), std::size_t(10000), std::size_t(100000) })
    {
        // Every rule is a separate object, so no add should be refused as a duplicate. This vector
        // also records the expected order for the lookup and walk rows.
        std::vector<std::shared_ptr<IRule>> rules;
        rules.reserve(count);
        for (std::size_t index = 0; index < count; ++index)
        {
            rules.push_back(std::make_shared<IRule>());
        }
        SceneManifest manifest;
        PlainManifest plain;
        std::size_t added = 0;
        std::size_t plainAdded = 0;
        manifestRows.push_back(VqBenchmark::TimeInTurn("add", double(count), 7, nothing,
            { [&]()
              {
                  // Without clearing, the second round would offer objects the manifest already
                  // holds; the counter restarts with it so that it describes one round only.
                  manifest.Clear();
                  added = 0;
                  for (const std::shared_ptr<IRule>& rule : rules)
                  {
                      // The manifest gets a copy of the pointer, as the peer does through its
                      // by-value parameter, and rules keeps its own for the later rows.
                      added += manifest.AddEntry(std::shared_ptr<IRule>(rule)) ? 1 : 0;
                  }
              },
              [&]()
              {
                  plain = PlainManifest();
                  plainAdded = 0;
                  for (const std::shared_ptr<IRule>& rule : rules)
                  {
                      plainAdded += plain.AddEntry(rule) ? 1 : 0;
                  }
              } }));
        // Compares both the accepted adds and the stored entries, so a refused rule and a
        // miscounted one are each caught. The rows below rely on this when they index rules by
        // position.
        if (added != count || plainAdded != count || manifest.GetEntryCount() != count || plain.m_values.size() != count)
        {
            std::fprintf(stderr, "the manifest took %zu entries and the peer %zu, not %zu\n", manifest.GetEntryCount(), plain.m_values.size(), count);
            return EXIT_FAILURE;
        }
        std::size_t misplaced = 0;
        std::size_t plainMisplaced = 0;
        manifestRows.push_back(VqBenchmark::TimeInTurn("find each by its object", double(count), 7, nothing,
            { [&]()
              {
                  misplaced = 0;
                  for (std::size_t index = 0; index < count; ++index)
                  {
                      // Nothing is removed between adding and searching, so an object's index must
                      // equal its place in rules.
                      misplaced += manifest.FindIndex(rules[index].get()) != index ? 1 : 0;
                  }
              },
              [&]()
              {
                  plainMisplaced = 0;
                  for (std::size_t index = 0; index < count; ++index)
                  {
                      const auto found = plain.m_lookup.find(rules[index].get());
                      // The condition groups as (absent or elsewhere) ? 1 : 0, and the test for
                      // end comes first so that a missing entry is counted, not dereferenced.
                      plainMisplaced += found == plain.m_lookup.end() || found->second != index ? 1 : 0;
                  }
              } }));
        if (misplaced != 0 || plainMisplaced != 0)
        {
            std::fprintf(stderr, "the manifest found %zu entries and the peer %zu elsewhere than added\n", misplaced, plainMisplaced);
            return EXIT_FAILURE;
        }
        std::size_t walked = 0;
        std::size_t plainWalked = 0;
        manifestRows.push_back(VqBenchmark::TimeInTurn("walk all by index", double(count), 7, nothing,
            { [&]()
              {
                  walked = 0;
                  for (std::size_t index = 0; index < manifest.GetEntryCount(); ++index)
                  {
                      // Only an entry in its expected place is counted, so reaching count proves
                      // the order as well as the number.
                      walked += manifest.GetValue(index).get() == rules[index].get() ? 1 : 0;
                  }
              },
              [&]()
              {
                  plainWalked = 0;
                  for (std::size_t index = 0; index < plain.m_values.size(); ++index)
                  {
                      plainWalked += plain.m_values[index].get() == rules[index].get() ? 1 : 0;
                  }
              } }));
        if (walked != count || plainWalked != count)
        {
            std::fprintf(stderr, "the manifest walk met %zu entries in order and the peer's %zu, not %zu\n", walked, plainWalked, count);
            return EXIT_FAILURE;
        }
    }

    // The column headings follow the order in which the functions were given to TimeInTurn, so the
    // two must be changed together.
    VqBenchmark::PrintTable("Scene graph, ten children per node (median ms of runs in turn)", { "scene graph", "unordered_map and child vectors" }, graphRows);
    VqBenchmark::PrintTable("Many children of one parent (median ms of runs in turn)", { "scene graph", "unordered_map and child vectors" }, flatRows);
    VqBenchmark::PrintTable("Regular expression over node names (median ms of runs in turn)", { "pattern matcher", "std::regex", "RE2" }, matchRows);
    VqBenchmark::PrintTable("Suffix over node names (median ms of runs in turn)", { "pattern matcher", "plain suffix test" }, suffixRows);
    VqBenchmark::PrintTable("Scene manifest of plain rules (median ms of runs in turn)", { "scene manifest", "vector and unordered_map" }, manifestRows);
    std::printf("\n(checksum %zu)\n", g_sink);
    return EXIT_SUCCESS;
}
