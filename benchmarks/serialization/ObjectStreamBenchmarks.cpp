// Saving and loading a reflected object graph of 100,000 elements through
// object streams in each form (binary, XML, JSON), in memory. Each element
// holds an id, a name, a weight, a flag and a nested offset of three floats;
// the root holds them in a vector. Loads go into a fresh root each time, so
// they include building the 100,000 elements. Throughput is in bytes of stream.

#include <VqCore/IO/ByteContainerStream.h>
#include <VqCore/Memory/ClassAllocator.h>
#include <VqCore/Memory/SystemAllocator.h>
#include <VqCore/Serialization/ObjectStreamUtils.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace
{
    using VQ::DataStream;
    using Bytes = VQ::IO::ByteContainerStream::Container;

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

    struct Graph
    {
        VQ_TYPE_INFO(Graph, "{8E3C1B20-5D47-4A96-B0F1-2C7E9A4D6B03}")
        VQ_CLASS_ALLOCATOR(Graph, VQ::SystemAllocator)
        VQStd::vector<Element> m_elements;
    };

    struct Fixture
    {
        Fixture()
        {
            m_context.Class<Offset>()->Field("x", &Offset::m_x)->Field("y", &Offset::m_y)->Field("z", &Offset::m_z);
            m_context.Class<Element>()
                ->Field("id", &Element::m_id)
                ->Field("name", &Element::m_name)
                ->Field("weight", &Element::m_weight)
                ->Field("enabled", &Element::m_enabled)
                ->Field("offset", &Element::m_offset);
            m_context.Class<Graph>()->Field("elements", &Graph::m_elements);

            m_graph.m_elements.resize(ElementCount);
            for (std::size_t i = 0; i < ElementCount; ++i)
            {
                Element& element = m_graph.m_elements[i];
                element.m_id = i * 2654435761u;
                element.m_name = ("body_" + std::to_string(i)).c_str();
                element.m_weight = static_cast<float>(i) * 0.125f;
                element.m_enabled = i % 3 != 0;
                element.m_offset = { static_cast<float>(i % 100) * 0.01f, -0.5f, static_cast<float>(i) };
            }
        }

        bool Matches(const Graph& loaded) const
        {
            if (loaded.m_elements.size() != ElementCount)
            {
                return false;
            }
            for (std::size_t i = 0; i < ElementCount; i += 997)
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

        VQ::SerializeContext m_context{ true, false };
        Graph m_graph;
    };

    Fixture& Get()
    {
        static Fixture fixture;
        return fixture;
    }

    DataStream::StreamType Form(const benchmark::State& state)
    {
        return static_cast<DataStream::StreamType>(state.range(0));
    }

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
            Bytes bytes;
            if (!Save(fixture, Form(state), bytes))
            {
                state.SkipWithError("save failed");
                break;
            }
            size = bytes.size();
            benchmark::DoNotOptimize(bytes.data());
        }
        state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
        state.counters["stream_bytes"] = static_cast<double>(size);
    }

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
            VQ::IO::ByteContainerStream stream(&bytes);
            std::unique_ptr<Graph> loaded(VQ::Utils::LoadObjectFromStream<Graph>(stream, &fixture.m_context));
            if (!loaded)
            {
                state.SkipWithError("load failed");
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
} // namespace

BENCHMARK_MAIN();
