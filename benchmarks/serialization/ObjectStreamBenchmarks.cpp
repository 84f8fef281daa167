// Saving and loading a reflected object graph of 100,000 elements through
// object streams in each form (binary, XML, JSON), in memory. Each element
// holds an id, a name, a weight, a flag and a nested offset of three floats;
// the root holds them in a vector. Loads go into a fresh root each time, so
// they include building the 100,000 elements. Throughput is in bytes of stream.
// Then the binary and JSON forms of graphs of 10^3, 10^4 and 10^5 elements
// beside cereal's binary and JSON archives of the same graph, timed in turn.

#include <VqCore/IO/ByteContainerStream.h>
#include <VqCore/Memory/ClassAllocator.h>
#include <VqCore/Memory/SystemAllocator.h>
#include <VqCore/Serialization/ObjectStreamUtils.h>
#include <VqCore/Serialization/SerializeContext.h>

#include "CerealPeer.h"

#include <benchmark/benchmark.h>
#include <support/PairedTable.h>
#include <support/RegisteredBenchmarks.h>

#include <cstdio>
#include <memory>
#include <string>

namespace
{
    using VQ::DataStream;
    using Bytes = VQ::IO::ByteContainerStream::Container;

    // The size of the shared fixture behind SaveGraph and LoadGraph. The comparison with cereal
    // passes its own counts.
    constexpr std::size_t ElementCount = 100000;

    struct Offset
    {
        VQ_TYPE_INFO(Offset, "{8E3C1B20-5D47-4A96-B0F1-2C7E9A4D6B01}")
        float m_x = 0.0f;
        float m_y = 0.0f;
        float m_z = 0.0f;
    };

    struct Element
    {
        VQ_TYPE_INFO(Element, "{8E3C1B20-5D47-4A96-B0F1-2C7E9A4D6B02}")
        VQ::u64 m_id = 0;
        VQStd::string m_name;
        float m_weight = 0.0f;
        bool m_enabled = false;
        Offset m_offset;
    };

    // The root that is saved and loaded. Loading hands back a Graph pointer, which the callers own
    // and delete through unique_ptr.
    struct Graph
    {
        VQ_TYPE_INFO(Graph, "{8E3C1B20-5D47-4A96-B0F1-2C7E9A4D6B03}")
        VQ_CLASS_ALLOCATOR(Graph, VQ::SystemAllocator)
        VQStd::vector<Element> m_elements;
    };

    // Joins the type registrations and the source graph, as a save needs both. A fixture has its
    // own context, so fixtures of different sizes can exist side by side without sharing
    // registrations.
    struct Fixture
    {
        explicit Fixture(std::size_t count = ElementCount)
            : m_count(count)
        {
            // Binds the stored field names to the members. Graph, Element and Offset are all
            // registered here, ahead of any Save or load that is given m_context. A member added
            // to one of them needs a Field here, and a place in the peer's types and both match
            // checks if it is to be compared.
            m_context.Class<Offset>()->Field("x", &Offset::m_x)->Field("y", &Offset::m_y)->Field("z", &Offset::m_z);
            m_context.Class<Element>()
                ->Field("id", &Element::m_id)
                ->Field("name", &Element::m_name)
                ->Field("weight", &Element::m_weight)
                ->Field("enabled", &Element::m_enabled)
                ->Field("offset", &Element::m_offset);
            m_context.Class<Graph>()->Field("elements", &Graph::m_elements);

            m_graph.m_elements.resize(m_count);
            for (std::size_t i = 0; i < m_count; ++i)
            {
                // The values follow from the index alone, so fixtures of one size are equal.
                // Element 5 gets the id 13272178805, the name "body_5", the weight 0.625, enabled
                // true and the offset { 0.05, -0.5, 5 }.
                Element& element = m_graph.m_elements[i];
                element.m_id = i * 2654435761u;
                element.m_name = ("body_" + std::to_string(i)).c_str();
                // Multiplying by 0.125 is exact in a float at these sizes, as is the conversion of
                // i for m_z, so the exact comparisons in Matches have no rounding from here to
                // deal with.
                element.m_weight = static_cast<float>(i) * 0.125f;
                element.m_enabled = i % 3 != 0;
                element.m_offset = { static_cast<float>(i % 100) * 0.01f, -0.5f, static_cast<float>(i) };
            }
        }

        // Checks the element count and then a sample, since LoadGraph calls it inside its timed
        // loop. The size test comes first because it keeps the indexing below within the loaded
        // vector.
        bool Matches(const Graph& loaded) const
        {
            if (loaded.m_elements.size() != m_count)
            {
                return false;
            }
            // With 100,000 elements this visits 0, 997 and so on up to 99,700, which is 101 of
            // them; with 1,000 it visits only 0 and 997.
            for (std::size_t i = 0; i < m_count; i += 997)
            {
                const Element& a = m_graph.m_elements[i];
                const Element& b = loaded.m_elements[i];
                if (a.m_id != b.m_id || a.m_name != b.m_name || a.m_weight != b.m_weight || a.m_enabled != b.m_enabled ||
                    a.m_offset.m_z != b.m_offset.m_z)
                {
                    return false;
                }
            }
            return true;
        }

        //! The same elements in the peer's own containers.
        CerealPeer::Graph PeerGraph() const
        {
            CerealPeer::Graph peer;
            for (const Element& element : m_graph.m_elements)
            {
                // The braces fill the peer's members by position, so this order must follow the
                // declarations in CerealPeer.h. The names pass through c_str() because the two
                // string types differ.
                peer.m_elements.push_back({ element.m_id, element.m_name.c_str(), element.m_weight, element.m_enabled,
                    { element.m_offset.m_x, element.m_offset.m_y, element.m_offset.m_z } });
            }
            return peer;
        }

        // Uses the same stride and the same fields as Matches, so that both sides are held to the
        // same test; change the two together.
        bool PeerMatches(const CerealPeer::Graph& loaded) const
        {
            if (loaded.m_elements.size() != m_count)
            {
                return false;
            }
            for (std::size_t i = 0; i < m_count; i += 997)
            {
                const Element& a = m_graph.m_elements[i];
                const CerealPeer::Element& b = loaded.m_elements[i];
                if (a.m_id != b.m_id || b.m_name != a.m_name.c_str() || a.m_weight != b.m_weight || a.m_enabled != b.m_enabled ||
                    a.m_offset.m_z != b.m_offset.m_z)
                {
                    return false;
                }
            }
            return true;
        }

        std::size_t m_count;
        VQ::SerializeContext m_context{ true, false };
        Graph m_graph;
    };

    // Built on first use and shared by the registered save and load benchmarks, which call it
    // before their timed loops.
    Fixture& Get()
    {
        static Fixture fixture;
        return fixture;
    }

    // Undoes the cast in Forms, which passes the stream type as the benchmark's integer argument.
    DataStream::StreamType Form(const benchmark::State& state)
    {
        return static_cast<DataStream::StreamType>(state.range(0));
    }

    // Writes the fixture's graph into bytes through a stream that lives only for this call. The
    // callers pass a container that is empty, so its size afterwards is that of one save.
    bool Save(Fixture& fixture, DataStream::StreamType form, Bytes& bytes)
    {
        VQ::IO::ByteContainerStream stream(&bytes);
        return VQ::Utils::SaveObjectToStream(stream, form, &fixture.m_graph, VQ::VqTypeInfo<Graph>::Uuid(), &fixture.m_context);
    }

    void SaveGraph(benchmark::State& state)
    {
        Fixture& fixture = Get();
        std::size_t size = 0;
        for (auto _ : state)
        {
            // A new container in each pass, so its growth is part of the time of a save.
            Bytes bytes;
            if (!Save(fixture, Form(state), bytes))
            {
                state.SkipWithError("save failed");
                break;
            }
            // Kept outside the loop because the container is gone by the time the counters are
            // set.
            size = bytes.size();
            benchmark::DoNotOptimize(bytes.data());
        }
        state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
        state.counters["stream_bytes"] = static_cast<double>(size);
    }

    // Saves once, untimed, and then loads the same bytes over and over. Deleting the loaded graph
    // and the sampled check fall inside the timed loop as well.
    void LoadGraph(benchmark::State& state)
    {
        Fixture& fixture = Get();
        Bytes bytes;
        if (!Save(fixture, Form(state), bytes))
        {
            state.SkipWithError("save failed");
            return;
        }
        bool matches = true;
        for (auto _ : state)
        {
            // A new stream over the same bytes lets each load read from the start.
            VQ::IO::ByteContainerStream stream(&bytes);
            std::unique_ptr<Graph> loaded(VQ::Utils::LoadObjectFromStream<Graph>(stream, &fixture.m_context));
            if (!loaded)
            {
                state.SkipWithError("load failed");
                // Without this the null pointer would be dereferenced in the check below.
                break;
            }
            matches = matches && fixture.Matches(*loaded);
        }
        if (!matches)
        {
            state.SkipWithError("loaded graph differs");
        }
        state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
        state.counters["stream_bytes"] = static_cast<double>(bytes.size());
    }

    // Runs at registration and gives the benchmark one argument for each stream form, so SaveGraph
    // and LoadGraph each run three times.
    void Forms(benchmark::internal::Benchmark* benchmark)
    {
        benchmark->ArgName("form");
        for (auto form : { DataStream::StreamBinary, DataStream::StreamXml, DataStream::StreamJson })
        {
            benchmark->Arg(static_cast<int64_t>(form));
        }
        benchmark->Unit(benchmark::kMillisecond);
    }
    BENCHMARK(SaveGraph)->Apply(Forms);
    BENCHMARK(LoadGraph)->Apply(Forms);

    using PeerSave = bool (*)(const CerealPeer::Graph&, std::string&);
    using PeerLoad = bool (*)(const std::string&, CerealPeer::Graph&);

    //! Save and load rows of one form beside cereal's archive; false when a side fails or loads another graph.
    bool CompareForm(Fixture& fixture, DataStream::StreamType form, const char* name, PeerSave peerSave, PeerLoad peerLoad,
        std::vector<VqBenchmark::PairedRow>& rows)
    {
        const CerealPeer::Graph peerGraph = fixture.PeerGraph();
        // The largest graph gets 5 rounds, those of 1,000 and 10,000 elements 9. Both are odd, so
        // the median is a time that was measured.
        const int rounds = fixture.m_count >= 100000 ? 5 : 9;
        const double size = static_cast<double>(fixture.m_count);
        Bytes bytes;
        std::string peerBytes;
        bool saved = true;
        const auto clearBytes = [&]
        {
            bytes = {};
            peerBytes = {};
        };
        // The call stands left of && so that it runs even after an earlier failure. The other way
        // round, one failed save would turn the later ones into empty work and their times would
        // mean nothing.
        const auto save = [&] { saved = Save(fixture, form, bytes) && saved; };
        const auto peerSaveAll = [&] { saved = peerSave(peerGraph, peerBytes) && saved; };
        rows.push_back(VqBenchmark::TimeInTurn(std::string(name) + " save", size, rounds, clearBytes, { save, peerSaveAll }));
        // Each run's preparation cleared the other side's bytes: the loads below read one more save of each.
        clearBytes();
        save();
        peerSaveAll();
        if (!saved || bytes.empty() || peerBytes.empty())
        {
            return false;
        }
        std::printf("%s, %zu elements: object stream %zu bytes, cereal %zu bytes\n", name, fixture.m_count, bytes.size(), peerBytes.size());

        std::unique_ptr<Graph> loaded;
        CerealPeer::Graph peerLoaded;
        bool read = true;
        // Frees the last loaded graphs as the preparation of a run. The reset inside load then
        // finds an empty pointer, and no old graph is deleted within the load itself.
        const auto clearLoaded = [&]
        {
            loaded.reset();
            peerLoaded = {};
        };
        const auto load = [&]
        {
            VQ::IO::ByteContainerStream stream(&bytes);
            // A failed load leaves the pointer null, which the return statement below tests.
            loaded.reset(VQ::Utils::LoadObjectFromStream<Graph>(stream, &fixture.m_context));
        };
        const auto peerLoadAll = [&] { read = peerLoad(peerBytes, peerLoaded) && read; };
        rows.push_back(VqBenchmark::TimeInTurn(std::string(name) + " load", size, rounds, clearLoaded, { load, peerLoadAll }));
        // The preparation step clears both results, so one more load of each side is made here for
        // the checks.
        clearLoaded();
        load();
        peerLoadAll();
        // loaded is tested before it is dereferenced, so a null result gives false.
        return read && loaded && fixture.Matches(*loaded) && fixture.PeerMatches(peerLoaded);
    }
} // namespace

// Runs the registered benchmarks first and then the comparison with cereal. That adds a save and a
// load row for two forms at three sizes, 12 rows in all, and the table is printed only when all of
// them succeeded.
int main(int argc, char** argv)
{
    if (!VqBenchmark::RunRegisteredBenchmarks(argc, argv))
    {
        return 1;
    }

    std::vector<VqBenchmark::PairedRow> rows;
    for (const std::size_t count : { std::size_t(1000), std::size_t(10000), std::size_t(100000) })
    {
        // Lives for one size only, so a graph is freed before the next larger one is built.
        Fixture fixture(count);
        if (!CompareForm(fixture, DataStream::StreamBinary, "binary", &CerealPeer::SaveBinary, &CerealPeer::LoadBinary, rows) ||
            !CompareForm(fixture, DataStream::StreamJson, "JSON", &CerealPeer::SaveJson, &CerealPeer::LoadJson, rows))
        {
            std::fprintf(stderr, "a save or load of %zu elements failed or gave another graph\n", count);
            return 1;
        }
    }
    VqBenchmark::PrintTable("Object streams beside cereal, elements (medians)", { "object stream", "cereal" }, rows);
    return 0;
}
