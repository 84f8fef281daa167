// Names, uuids and the container-layer string against what a program would
// write without them: a hash map of std::string, printf and scanf forms of a
// uuid, and std::string.
#include <VqCore/Math/Uuid.h>
#include <VqCore/Name/Name.h>
#include <VqCore/Name/NameDictionary.h>
#include <VqCore/std/string/string.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

namespace
{
    // Times interning and looking up names, parsing and printing uuids, and common string
    // operations, each beside a standard-library counterpart. The name and map benchmarks walk a
    // prepared list of distinct texts in a cycle, so building the texts stays outside the timing.
    // Name benchmarks first make sure the process-wide dictionary exists, since they share it
    // within one run. Different prefixes keep the texts of one name benchmark from matching those
    // of another.
    constexpr std::size_t TextCount = 4096;

    std::vector<std::string> MakeTexts(const char* prefix)
    {
        std::vector<std::string> texts;
        for (std::size_t i = 0; i < TextCount; ++i)
        {
            // The modulus is prime and does not divide the multiplier, so with a 64-bit size_t all
            // 4096 numbers differ, in scattered order: i = 0, 1, 2, 3 give 0, 427799, 855598,
            // 283394.
            texts.push_back(std::string(prefix) + "/Component_" + std::to_string(i * 2654435761u % 1000003u));
        }
        return texts;
    }

    // The readiness check lets benchmarks run in any order or selection: whichever comes first
    // creates the dictionary and later ones reuse it.
    void EnsureDictionary()
    {
        if (!VQ::NameDictionary::IsReady())
        {
            VQ::NameDictionary::Create();
        }
    }

    // Interning a text no live name holds: the entry is made and dropped again.
    void NameInternFresh(benchmark::State& state)
    {
        EnsureDictionary();
        const std::vector<std::string> texts = MakeTexts("Fresh");
        std::size_t i = 0;
        for (auto _ : state)
        {
            // The name dies at the end of each iteration, so its destruction is timed too, and a
            // text is free again by the time the index wraps round.
            VQ::Name name(texts[i++ % TextCount]);
            benchmark::DoNotOptimize(name.GetHash());
        }
    }
    BENCHMARK(NameInternFresh);

    // Interning a text that is already held: a lookup by text.
    void NameInternExisting(benchmark::State& state)
    {
        EnsureDictionary();
        const std::vector<std::string> texts = MakeTexts("Held");
        // Must outlive the loop: these names keep every text interned, so the temporary name
        // inside the loop is never the sole holder.
        std::vector<VQ::Name> held(texts.begin(), texts.end());
        std::size_t i = 0;
        for (auto _ : state)
        {
            VQ::Name name(texts[i++ % TextCount]);
            benchmark::DoNotOptimize(name.GetHash());
        }
    }
    BENCHMARK(NameInternExisting);

    void NameLookupByHash(benchmark::State& state)
    {
        EnsureDictionary();
        const std::vector<std::string> texts = MakeTexts("Hashed");
        std::vector<VQ::Name> held(texts.begin(), texts.end());
        std::size_t i = 0;
        for (auto _ : state)
        {
            // The hash belongs to a name in held, so its entry is present for the whole loop.
            VQ::Name name(held[i++ % TextCount].GetHash());
            benchmark::DoNotOptimize(name.GetCStr());
        }
    }
    BENCHMARK(NameLookupByHash);

    void StdMapInternExisting(benchmark::State& state)
    {
        const std::vector<std::string> texts = MakeTexts("Held");
        std::unordered_map<std::string, int> map;
        for (const std::string& text : texts)
        {
            map.emplace(text, 0);
        }
        std::size_t i = 0;
        for (auto _ : state)
        {
            // Every text was inserted above, so find cannot return end() and the result may be
            // dereferenced unchecked.
            auto found = map.find(texts[i++ % TextCount]);
            benchmark::DoNotOptimize(found->second);
        }
    }
    BENCHMARK(StdMapInternExisting);

    void StdMapInternFresh(benchmark::State& state)
    {
        const std::vector<std::string> texts = MakeTexts("Fresh");
        std::unordered_map<std::string, int> map;
        std::size_t i = 0;
        for (auto _ : state)
        {
            const std::string& text = texts[i++ % TextCount];
            auto inserted = map.emplace(text, 0);
            benchmark::DoNotOptimize(inserted.first->second);
            // Leaves the map empty again, so each emplace really inserts. It has to come after the
            // read of the value, which the erase destroys.
            map.erase(inserted.first);
        }
    }
    BENCHMARK(StdMapInternFresh);

    const char* const UuidText = "{5D9958E9-9F1E-4985-B532-FFFDE75FEDFD}";

    void UuidParse(benchmark::State& state)
    {
        for (auto _ : state)
        {
            benchmark::DoNotOptimize(VQ::Uuid::CreateString(UuidText));
        }
    }
    BENCHMARK(UuidParse);

    void UuidParseScanf(benchmark::State& state)
    {
        for (auto _ : state)
        {
            unsigned a, b, c, d, e0, e1;
            unsigned char bytes[16];
            // The last group of 12 hex digits exceeds a 32-bit unsigned, so it is read as 4 and 8
            // digits: FFFDE75FEDFD becomes FFFD and E75FEDFD.
            std::sscanf(UuidText, "{%8x-%4x-%4x-%4x-%4x%8x}", &a, &b, &c, &d, &e0, &e1);
            bytes[0] = static_cast<unsigned char>(a >> 24);
            bytes[15] = static_cast<unsigned char>(e1);
            benchmark::DoNotOptimize(bytes);
        }
    }
    BENCHMARK(UuidParseScanf);

    void UuidToText(benchmark::State& state)
    {
        // Parsed once ahead of the loop so that only formatting is timed.
        const VQ::Uuid id = VQ::Uuid::CreateString(UuidText);
        for (auto _ : state)
        {
            benchmark::DoNotOptimize(id.ToFixedString());
        }
    }
    BENCHMARK(UuidToText);

    void UuidToTextSnprintf(benchmark::State& state)
    {
        // The same bytes as UuidText spells out; change both together or the two formatting
        // benchmarks print different values.
        const unsigned char data[16] = { 0x5D, 0x99, 0x58, 0xE9, 0x9F, 0x1E, 0x49, 0x85, 0xB5, 0x32, 0xFF, 0xFD, 0xE7, 0x5F, 0xED, 0xFD };
        for (auto _ : state)
        {
            // The text needs 39 bytes: 32 digits, 4 dashes, 2 braces and the terminator.
            char text[40];
            std::snprintf(text, sizeof(text), "{%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X}", data[0],
                data[1], data[2], data[3], data[4], data[5], data[6], data[7], data[8], data[9], data[10], data[11], data[12],
                data[13], data[14], data[15]);
            benchmark::DoNotOptimize(text);
        }
    }
    BENCHMARK(UuidToTextSnprintf);

    // Build from text, copy, append, search and compare: the usual life of a string.
    template<class String>
    void StringWork(benchmark::State& state)
    {
        const std::string source(static_cast<std::size_t>(state.range(0)), 'a');
        for (auto _ : state)
        {
            String text(source.data(), source.size());
            String copy = text;
            copy += "/suffix";
            // The source holds only 'a', so the first slash is the appended one and the search
            // passes over the whole original: it returns 12 or 200.
            benchmark::DoNotOptimize(copy.find('/'));
            // The copy is 7 characters longer than text, so this comparison is always false.
            benchmark::DoNotOptimize(copy == text);
        }
    }
    // Each Arg is a source length that StringWork reads through state.range(0); both string types
    // get the same two lengths.
    BENCHMARK_TEMPLATE(StringWork, VQStd::string)->Name("String/VQStd")->Arg(12)->Arg(200);
    BENCHMARK_TEMPLATE(StringWork, std::string)->Name("String/std")->Arg(12)->Arg(200);
} // namespace
