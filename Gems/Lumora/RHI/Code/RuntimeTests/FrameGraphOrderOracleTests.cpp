// The frame graph's scope order on random graphs beside what any topological
// order must be, checked by brute force over the edges: every scope once, at
// its own index; a producer before each scope that depends on it, directly
// or through other scopes, grouped or not; the scopes without producers first,
// in the order they were begun; a graph with a cycle refused and cleared.
// Scopes of a named group are gathered in one run with one group handle, so a
// group that depends on itself through scopes outside it is refused too.

#include <Lumora/RHI/FrameGraph.h>
#include <Lumora/RHI/FrameGraphInterface.h>

#include "FrameGraphFixture.h"

#include <Common/RecordingTrace.h>
#include <Support/RandomRounds.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace
{
    using namespace VQ::RHI;

    // A graph as plain data. Check replays it on the real frame graph and works out from the same
    // data what the answer must be. Scopes are the numbers from 0 to m_scopeCount - 1, and the
    // edges hold such numbers. HasGroupCycle and Check index m_groups by scope without a bounds
    // check, so it needs one entry per scope even when nothing is grouped.
    struct Graph
    {
        std::size_t m_scopeCount = 0;
        std::vector<std::pair<std::size_t, std::size_t>> m_edges; //!< producer, consumer
        std::vector<int> m_groups; //!< per scope: -1 for none, else the group's number

        // Names the graph in a failure message in a form that can be typed in again by hand. Three
        // scopes with the edge 0->2 and scope 1 in group 0 give "3 scopes, edges 0->2, 1 in G0".
        std::string Text() const
        {
            std::string text = std::to_string(m_scopeCount) + " scopes, edges";
            for (const auto& [producer, consumer] : m_edges)
            {
                text += " " + std::to_string(producer) + "->" + std::to_string(consumer);
            }
            for (std::size_t scope = 0; scope < m_groups.size(); ++scope)
            {
                text += m_groups[scope] < 0 ? "" : ", " + std::to_string(scope) + " in G" + std::to_string(m_groups[scope]);
            }
            return text;
        }

        //! reaches[a][b]: a path leads from scope a to scope b.
        std::vector<std::vector<bool>> Reachability() const
        {
            // The diagonal starts out false, so reaches[a][a] becomes true only when a path leads
            // from a back to itself. Check reads the diagonal as its test for a cycle.
            std::vector<std::vector<bool>> reaches(m_scopeCount, std::vector<bool>(m_scopeCount, false));
            for (const auto& [producer, consumer] : m_edges)
            {
                reaches[producer][consumer] = true;
            }
            // Transitive closure after Warshall. When the round for via is done, the paths whose
            // inner scopes are numbered up to via are known, which is why via must be the
            // outermost loop. With 0->1 and 1->2, the round via = 1 finds 0 to 2.
            for (std::size_t via = 0; via < m_scopeCount; ++via)
            {
                for (std::size_t from = 0; from < m_scopeCount; ++from)
                {
                    for (std::size_t to = 0; to < m_scopeCount; ++to)
                    {
                        reaches[from][to] = reaches[from][to] || (reaches[from][via] && reaches[via][to]);
                    }
                }
            }
            return reaches;
        }

        //! Whether some group, taken as one scope, depends on itself: a path leaves it and comes back through another unit.
        bool HasGroupCycle() const
        {
            // Units: each group is one, each ungrouped scope another.
            std::vector<std::size_t> unit(m_scopeCount);
            std::size_t units = m_scopeCount;
            for (std::size_t scope = 0; scope < m_scopeCount; ++scope)
            {
                // Group numbers are moved past the scope numbers so that the two cannot meet. With
                // 5 scopes, the ungrouped scope 2 is unit 2 and a member of group 1 is unit 5 + 1
                // = 6.
                unit[scope] = m_groups[scope] < 0 ? scope : m_scopeCount + static_cast<std::size_t>(m_groups[scope]);
                // The tables must hold the highest unit in use, 7 slots in that example. Slots
                // that stand for no unit get no edges and change nothing.
                units = std::max(units, unit[scope] + 1);
            }
            std::vector<std::vector<bool>> reaches(units, std::vector<bool>(units, false));
            for (const auto& [producer, consumer] : m_edges)
            {
                // An edge between two members of one group is left out, or the group would seem to
                // depend on itself. A cycle that stays inside a group is therefore not found here,
                // and Check finds it through Reachability.
                reaches[unit[producer]][unit[consumer]] = reaches[unit[producer]][unit[consumer]] || unit[producer] != unit[consumer];
            }
            for (std::size_t via = 0; via < units; ++via)
            {
                for (std::size_t from = 0; from < units; ++from)
                {
                    for (std::size_t to = 0; to < units; ++to)
                    {
                        reaches[from][to] = reaches[from][to] || (reaches[from][via] && reaches[via][to]);
                    }
                }
            }
            for (std::size_t at = 0; at < units; ++at)
            {
                // With 0 and 2 in group 0 of three scopes and the edges 0->1 and 1->2, the scopes
                // have no cycle. As units the edges are 3->1 and 1->3, so unit 3 reaches itself.
                if (reaches[at][at])
                {
                    return true;
                }
            }
            return false;
        }
    };

    // Check runs many times on the fixture's one graph, again and again while a failure is being
    // shrunk, so it has to start from a reset each time and may not rely on how the last call
    // ended.
    class FrameGraphOrderOracle : public VqTest::Rhi::FrameGraphTest
    {
    protected:
        // Check turns the id back into the number by cutting off one character, so the prefix has
        // to stay one character long.
        static std::string Id(std::size_t scope) { return "S" + std::to_string(scope); }

        //! Empty when the frame graph's answer for the graph has every property it must have, else the first it lacks.
        std::string Check(const Graph& graph)
        {
            m_graph.Clear(); // a check that stopped early leaves its graph built
            // The scopes go after the graph has been cleared, since Clear still deactivates the
            // ones it sorted.
            m_scopes.clear();
            for (std::size_t scope = 0; scope < graph.m_scopeCount; ++scope)
            {
                AddScope(Id(scope).c_str());
            }
            VqTest::RecordingTrace trace;
            m_graph.Begin();
            // Scopes are begun in the order of their numbers. The check of the roots further down
            // takes ascending numbers for the order of beginning.
            for (std::size_t scope = 0; scope < graph.m_scopeCount; ++scope)
            {
                Record(Id(scope).c_str(), [&](FrameGraphInterface frameGraph)
                    {
                        // An edge is declared by the later of its two scopes, naming the earlier one.
                        for (const auto& [producer, consumer] : graph.m_edges)
                        {
                            // A name finds a scope only once that scope has been begun. So scope 3
                            // declares the edge 1->3 by running after S1, and the edge 3->1 by
                            // running before S1. Declared from scope 1, either would be lost.
                            if (consumer == scope && producer < scope)
                            {
                                frameGraph.ExecuteAfter(VQ::Name(Id(producer).c_str()));
                            }
                            if (producer == scope && consumer < scope)
                            {
                                frameGraph.ExecuteBefore(VQ::Name(Id(consumer).c_str()));
                            }
                        }
                        if (graph.m_groups[scope] >= 0)
                        {
                            frameGraph.SetGroupId(VQ::Name(("G" + std::to_string(graph.m_groups[scope])).c_str()));
                        }
                    });
            }
            const ResultCode result = m_graph.End();
            // The expected answer comes from the edges alone and asks the frame graph nothing, so
            // a mistake in the sort cannot hide in it.
            const std::vector<std::vector<bool>> reaches = graph.Reachability();
            bool cyclic = false;
            for (std::size_t scope = 0; scope < graph.m_scopeCount; ++scope)
            {
                cyclic = cyclic || reaches[scope][scope];
            }
            // A cycle of scopes and a group that depends on itself are held to the same outcome,
            // and no order exists to be checked after either.
            if (cyclic || graph.HasGroupCycle())
            {
                // The result code is not enough: the sorted list must be empty and no scope may be
                // left active, not even a root that could be placed before the cycle was met.
                const bool refused = result == ResultCode::InvalidArgument && m_graph.GetScopes().empty() &&
                    std::none_of(m_scopes.begin(), m_scopes.end(), [](const auto& entry) { return entry.second->IsActive(); });
                return refused ? std::string() : "a graph with a cycle was not refused and cleared";
            }
            if (result != ResultCode::Success)
            {
                return "End failed on a graph without a cycle";
            }

            // Positions, and every scope exactly once.
            std::vector<std::size_t> position(graph.m_scopeCount, graph.m_scopeCount);
            const auto& scopes = m_graph.GetScopes();
            // With equal sizes and no scope met twice in the loop below, none can be missing. Each
            // entry of position is then a real position by the time the later checks read it.
            if (scopes.size() != graph.m_scopeCount)
            {
                return std::to_string(scopes.size()) + " scopes in the order";
            }
            for (std::size_t at = 0; at < scopes.size(); ++at)
            {
                // The id S7 gives 7.
                const std::size_t scope = std::stoul(std::string(scopes[at]->GetId().GetStringView()).substr(1));
                // The scope count is no valid position and so marks a scope not met yet. Any other
                // value here means that the scope has already turned up earlier in the order.
                if (position[scope] != graph.m_scopeCount || scopes[at]->GetIndex() != at || !scopes[at]->IsActive())
                {
                    return Id(scope) + " is twice in the order, inactive, or not at its index";
                }
                position[scope] = at;
            }

            // Gathering a group can move a root away from its place, for instance when another
            // member has to wait for a producer. The rule about the roots is therefore checked on
            // graphs without groups only.
            const bool grouped = std::any_of(graph.m_groups.begin(), graph.m_groups.end(), [](int group) { return group >= 0; });
            for (std::size_t from = 0; from < graph.m_scopeCount; ++from)
            {
                for (std::size_t to = 0; to < graph.m_scopeCount; ++to)
                {
                    // Reachability is used rather than the edges, so a scope is also held to the
                    // producers it depends on through others. A scope cannot reach itself here,
                    // since cyclic graphs have returned above.
                    if (reaches[from][to] && position[from] > position[to])
                    {
                        return Id(to) + " runs before " + Id(from) + ", which it depends on";
                    }
                }
            }
            if (!grouped)
            {
                // The scopes without producers come first, in the order they were begun.
                std::vector<std::size_t> roots;
                // Walking the numbers upwards collects the roots in the order in which they were
                // begun.
                for (std::size_t scope = 0; scope < graph.m_scopeCount; ++scope)
                {
                    if (std::none_of(graph.m_edges.begin(), graph.m_edges.end(), [&](const auto& edge) { return edge.second == scope; }))
                    {
                        roots.push_back(scope);
                    }
                }
                for (std::size_t at = 0; at < roots.size(); ++at)
                {
                    // With four scopes and the single edge 0->2, the roots 0, 1 and 3 must stand
                    // at 0, 1 and 2, which leaves the last place to scope 2.
                    if (position[roots[at]] != at)
                    {
                        return "the root " + Id(roots[at]) + " is at " + std::to_string(position[roots[at]]) + ", not " + std::to_string(at);
                    }
                }
            }
            for (std::size_t scope = 0; scope < graph.m_scopeCount; ++scope)
            {
                const Scope& scopeObject = *m_scopes[Id(scope)];
                const bool inGroup = graph.m_groups[scope] >= 0;
                if (scopeObject.GetActivationFlags() != (inGroup ? Scope::ActivationFlags::Grouped : Scope::ActivationFlags::None))
                {
                    return Id(scope) + " has the wrong activation flags";
                }
                for (std::size_t other = 0; other < graph.m_scopeCount; ++other)
                {
                    // Two ungrouped scopes do not count as one group although both hold -1. The
                    // comparison of handles below therefore also demands that ungrouped scopes
                    // have handles different from one another.
                    const bool sameGroup = inGroup && graph.m_groups[other] == graph.m_groups[scope];
                    const bool sameHandle = scopeObject.GetFrameGraphGroupId() == m_scopes[Id(other)]->GetFrameGraphGroupId();
                    if (other != scope && sameGroup != sameHandle)
                    {
                        return Id(scope) + " and " + Id(other) + (sameGroup ? " share a group but not its handle" : " share a handle but no group");
                    }
                    // Members of one group form one run: nothing of another group or none lies between two of them.
                    for (std::size_t between = 0; sameGroup && between < graph.m_scopeCount; ++between)
                    {
                        // The bounds are strict, so the two members themselves never count as
                        // lying between. When scope and other are the same, nothing does.
                        const bool inside = position[between] > std::min(position[scope], position[other]) &&
                            position[between] < std::max(position[scope], position[other]);
                        if (inside && graph.m_groups[between] != graph.m_groups[scope])
                        {
                            return Id(between) + " splits the group of " + Id(scope) + " and " + Id(other);
                        }
                    }
                }
            }
            return {};
        }
    };

    TEST_F(FrameGraphOrderOracle, RandomGraphsAreOrderedAsATopologicalOrderMustBe)
    {
        // These counts show at the end how often the random graphs reached the two kinds of
        // refusal.
        std::size_t graphs = 0;
        std::size_t cyclic = 0;
        std::size_t groupCycles = 0;
        VqTest::ForEachRandomCase(60,
            [&](std::uint32_t seed, std::size_t round, std::mt19937& random)
            {
                // Draws from 0 to bound - 1. The bound must be at least 1, because 0 - 1 would
                // wrap around to the largest value.
                auto below = [&](std::size_t bound) { return std::uniform_int_distribution<std::size_t>(0, bound - 1)(random); };
                ++graphs;
                Graph graph;
                // From 0 to 11 scopes, so the empty graph is drawn as well.
                graph.m_scopeCount = below(12);
                // Mostly acyclic: edges follow a random ranking of the scopes; sometimes any direction.
                const bool anyDirection = below(5) == 0;
                std::vector<std::size_t> rank(graph.m_scopeCount);
                for (std::size_t scope = 0; scope < rank.size(); ++scope)
                {
                    rank[scope] = scope;
                }
                std::shuffle(rank.begin(), rank.end(), random);
                // A pair of scopes gets an edge with a chance between 1/8 and 4/8, drawn once per
                // graph so that sparse and dense graphs both occur.
                const std::size_t density = 1 + below(4);
                for (std::size_t a = 0; a < graph.m_scopeCount; ++a)
                {
                    // Starting b behind a visits each pair once: no scope gets an edge to itself,
                    // and no edge comes twice or together with its reverse.
                    for (std::size_t b = a + 1; b < graph.m_scopeCount; ++b)
                    {
                        if (below(8) < density)
                        {
                            // By rank, an edge runs from the lower to the higher rank, and ranks
                            // that keep rising cannot lead back to their start. With free
                            // directions, 0->1, 1->2 and 2->0 can come together.
                            const bool forward = anyDirection ? below(2) == 0 : rank[a] < rank[b];
                            graph.m_edges.emplace_back(forward ? a : b, forward ? b : a);
                        }
                    }
                }
                // The edges were made in the order of the pairs. Shuffling them varies the order
                // in which a scope declares its own.
                std::shuffle(graph.m_edges.begin(), graph.m_edges.end(), random);
                // Filled even when no group is drawn, because the checks read an entry for each
                // scope.
                graph.m_groups.assign(graph.m_scopeCount, -1);
                if (below(3) == 0)
                {
                    for (int& group : graph.m_groups)
                    {
                        // A third of the scopes on average join group 0 or 1. With two groups at
                        // most, members are often apart and the groups can also feed each other.
                        group = below(3) == 0 ? static_cast<int>(below(2)) : -1;
                    }
                }
                if (const std::string problem = Check(graph); !problem.empty())
                {
                    Graph small = graph;
                    // Edges alone are dropped in the search for a smaller failing graph. The scope
                    // count and the groups stay as they were drawn.
                    small.m_edges = VqTest::ShrinkSequence(graph.m_edges,
                        [&](const std::vector<std::pair<std::size_t, std::size_t>>& edges)
                        {
                            Graph candidate = graph;
                            candidate.m_edges = edges;
                            // Any problem counts as still failing, not just the one first found.
                            // The shrunk graph may fail in another way, so Check runs on it once
                            // more for the message.
                            return !Check(candidate).empty();
                        });
                    ADD_FAILURE() << VqTest::SeedText(seed, round) << ": " << graph.Text() << ": " << problem << "; shrunk to " << small.Text() << ": "
                                  << Check(small);
                    return false;
                }
                const auto reaches = graph.Reachability();
                bool hasCycle = false;
                for (std::size_t scope = 0; scope < graph.m_scopeCount; ++scope)
                {
                    hasCycle = hasCycle || reaches[scope][scope];
                }
                cyclic += hasCycle ? 1 : 0;
                // Counts the graphs refused for their groups alone; one that also has a cycle of
                // scopes is counted above.
                groupCycles += !hasCycle && graph.HasGroupCycle() ? 1 : 0;
                return true;
            });
        std::printf("[ frame graph ] %zu graphs, %zu with a cycle, %zu more with a group that depends on itself\n", graphs, cyclic, groupCycles);
        // If the random graphs stopped producing either kind, Check would never enter its branch
        // for refusals and the test would pass without having tried them.
        EXPECT_GT(cyclic, 0u);
        EXPECT_GT(groupCycles, 0u);
    }
} // namespace
