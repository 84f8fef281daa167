// A VQ::Dom::Value round trip of a 10 MiB JSON document through the DOM's JSON
// backend (text to value, value to text), against RapidJSON parsing the same
// text into a document and writing it back, both compact. The document is an
// array of records with keys, strings, integers, floats, booleans, nulls and
// nested arrays and objects, much as exported asset metadata looks. Strings
// are copied out of the text on both sides (Lifetime::Temporary, a
// non-in-situ parse). Throughput is in bytes of input text.

#include <VqCore/DOM/Backends/JSON/JsonBackend.h>
#include <VqCore/DOM/DomUtils.h>
#include <VqCore/DOM/DomValue.h>
#include <VqCore/Name/NameDictionary.h>

#include <benchmark/benchmark.h>
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cstdio>
#include <random>
#include <string>
#include <string_view>

namespace
{
    // A lower bound rather than an exact size: the generator tests it between records, so the text
    // ends past it by less than one record plus the closing bracket.
    constexpr std::size_t DocumentSize = 10u * 1024 * 1024;

    // Builds the input on the first call and returns the same string from then on. The benchmarks
    // call it ahead of their timed loops, so generating the text isn't measured.
    const std::string& Document()
    {
        static const std::string text = []
        {
            // The fixed seed keeps the input from changing between runs of the same program.
            std::mt19937 random(11);
            std::uniform_real_distribution<double> real(-100.0, 100.0);
            std::string out = "[";
            // The extra 1024 bytes take the last record's overrun and the closing bracket, so the
            // string doesn't reallocate while it grows.
            out.reserve(DocumentSize + 1024);
            char record[1024];
            for (int i = 0; out.size() < DocumentSize; ++i)
            {
                // Record 98, for instance, gets a leading comma, "asset_98", "robot_1/mesh_98" (98
                // % 97 is 1), visible false as 98 is even, and "lod2". The mass has 17 significant
                // digits, enough to give back the same double, while the positions and the scale
                // are shorter, so the parsers meet numbers of different lengths.
                const int size = std::snprintf(record, sizeof(record),
                    "%s{\"id\":%d,\"name\":\"asset_%d\",\"path\":\"Assets/models/robot_%d/mesh_%d.usd\",\"mass\":%.17g,"
                    "\"visible\":%s,\"parent\":null,\"tags\":[\"mesh\",\"collision\",\"lod%d\"],"
                    "\"transform\":{\"pos\":[%.6g,%.6g,%.6g],\"scale\":%.3g,\"index\":%u}}",
                    i ? "," : "", i, i, i % 97, i, real(random), i % 2 ? "true" : "false", i % 4, real(random), real(random),
                    real(random), real(random) * 0.01, static_cast<unsigned>(random()));
                // snprintf returns the length without the terminator, and the untruncated length
                // at that, so record has to stay larger than the longest text the format can give.
                out.append(record, static_cast<std::size_t>(size));
            }
            out += "]";
            return out;
        }();
        return text;
    }

    // Returns only the length of the text, which callers hold against ReferenceText(). The buffer
    // is new on each call, so its growth is part of the time measured.
    std::size_t WriteRapidJson(const rapidjson::Document& document)
    {
        rapidjson::StringBuffer buffer;
        rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
        document.Accept(writer);
        benchmark::DoNotOptimize(buffer.GetString());
        return buffer.GetSize();
    }

    //! RapidJSON's own compact text of the document: what the DOM's writer must give too.
    const std::string& ReferenceText()
    {
        // Parsed and written again instead of taken from Document(), because the writer chooses
        // its own digits: a number printed with %.17g as 0.10000000000000001 comes out as 0.1. A
        // comparison with the input itself would fail on such numbers.
        static const std::string text = []
        {
            rapidjson::Document document;
            document.Parse(Document().data(), Document().size());
            rapidjson::StringBuffer buffer;
            rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
            document.Accept(writer);
            return std::string(buffer.GetString(), buffer.GetSize());
        }();
        return text;
    }

    //! The global name dictionary the DOM's keys are made in.
    struct Names
    {
        Names() { VQ::NameDictionary::Create(); }
        ~Names() { VQ::NameDictionary::Destroy(); }
    };

    void Prepare()
    {
        // Constructed by the first call only and destroyed at program exit. The backends and
        // values are locals of the benchmark functions, so they are gone before the dictionary is.
        static Names names;
        // Called for its side effect: it builds the input and the reference text now, so that
        // neither is built inside a DOM benchmark's timed loop.
        ReferenceText();
    }

    // Times text to value alone. The value is declared inside the loop, so freeing the tree counts
    // too, as freeing the document does in RapidJsonParse.
    void DomParse(benchmark::State& state)
    {
        Prepare();
        const std::string& text = Document();
        VQ::Dom::JsonBackend<> backend;
        for (auto _ : state)
        {
            auto value = VQ::Dom::Utils::SerializedStringToValue(backend, text, VQ::Dom::Lifetime::Temporary);
            if (!value.IsSuccess())
            {
                state.SkipWithError(value.GetError().c_str());
                // Leaves before GetValue() is called on a failed result.
                break;
            }
            benchmark::DoNotOptimize(&value.GetValue());
        }
        state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
    }
    BENCHMARK(DomParse)->Unit(benchmark::kMillisecond);

    // Parses once, outside the timing, and then writes that one value again and again.
    void DomWrite(benchmark::State& state)
    {
        Prepare();
        const std::string& text = Document();
        VQ::Dom::JsonBackend<> backend;
        auto value = VQ::Dom::Utils::SerializedStringToValue(backend, text, VQ::Dom::Lifetime::Temporary);
        if (!value.IsSuccess())
        {
            state.SkipWithError(value.GetError().c_str());
            return;
        }
        VQStd::string out;
        for (auto _ : state)
        {
            // Starts each pass from an empty string, so the comparison after the loop sees the
            // text of a single pass.
            out.clear();
            if (!VQ::Dom::Utils::ValueToSerializedString(backend, value.GetValue(), out).IsSuccess())
            {
                state.SkipWithError("write failed");
                break;
            }
            benchmark::DoNotOptimize(out.data());
        }
        // Byte for byte, but only for the last pass, and after the loop so that comparing 10 MiB
        // isn't timed.
        if (std::string_view(out.data(), out.size()) != ReferenceText())
        {
            state.SkipWithError("written text differs from RapidJSON's");
        }
        // Counts input bytes although the loop produces output, so that the parse, write and round
        // trip rates share one measure.
        state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
    }
    BENCHMARK(DomWrite)->Unit(benchmark::kMillisecond);

    void DomRoundTrip(benchmark::State& state)
    {
        Prepare();
        const std::string& text = Document();
        VQ::Dom::JsonBackend<> backend;
        bool same = true;
        for (auto _ : state)
        {
            auto value = VQ::Dom::Utils::SerializedStringToValue(backend, text, VQ::Dom::Lifetime::Temporary);
            VQStd::string out;
            // The write is tried only when the parse succeeded, since || stops at the first
            // failure.
            if (!value.IsSuccess() || !VQ::Dom::Utils::ValueToSerializedString(backend, value.GetValue(), out).IsSuccess())
            {
                state.SkipWithError("round trip failed");
                break;
            }
            // This runs inside the timed loop, so only the sizes are compared; DomWrite checks the
            // content.
            same = same && out.size() == ReferenceText().size();
            benchmark::DoNotOptimize(out.data());
        }
        if (!same)
        {
            state.SkipWithError("written text differs in size from RapidJSON's");
        }
        state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
    }
    BENCHMARK(DomRoundTrip)->Unit(benchmark::kMillisecond);

    // Needs no Prepare(), as RapidJSON makes no use of the name dictionary. The document is built
    // and freed within each pass.
    void RapidJsonParse(benchmark::State& state)
    {
        const std::string& text = Document();
        for (auto _ : state)
        {
            rapidjson::Document document;
            document.Parse(text.data(), text.size());
            if (document.HasParseError())
            {
                state.SkipWithError("parse error");
                break;
            }
            benchmark::DoNotOptimize(&document);
        }
        state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
    }
    BENCHMARK(RapidJsonParse)->Unit(benchmark::kMillisecond);

    void RapidJsonWrite(benchmark::State& state)
    {
        const std::string& text = Document();
        rapidjson::Document document;
        document.Parse(text.data(), text.size());
        std::size_t size = 0;
        for (auto _ : state)
        {
            size = WriteRapidJson(document);
        }
        // Only the length of the last pass is kept and checked.
        if (size != ReferenceText().size())
        {
            state.SkipWithError("written text differs in size");
        }
        state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
    }
    BENCHMARK(RapidJsonWrite)->Unit(benchmark::kMillisecond);

    void RapidJsonRoundTrip(benchmark::State& state)
    {
        const std::string& text = Document();
        bool same = true;
        for (auto _ : state)
        {
            rapidjson::Document document;
            document.Parse(text.data(), text.size());
            // A parse error makes same false and skips the write; the result is reported after the
            // loop.
            same = same && !document.HasParseError() && WriteRapidJson(document) == ReferenceText().size();
        }
        if (!same)
        {
            state.SkipWithError("round trip failed");
        }
        state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
    }
    BENCHMARK(RapidJsonRoundTrip)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
