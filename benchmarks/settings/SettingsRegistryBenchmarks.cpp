// Costs of the settings registry against RapidJSON used directly: merging a
// settings file of about 1 MiB into an empty registry against reading and
// parsing the same file into a document, and 100,000 typed reads by JSON
// pointer against resolving the same pointers with rapidjson::Pointer. The
// registry keeps its settings in a RapidJSON document, so the difference is
// what the registry adds: the merge patch walk, the lock and the key checks.

#include <VqCore/Settings/SettingsRegistryImpl.h>

#include <benchmark/benchmark.h>
#include <rapidjson/document.h>
#include <rapidjson/pointer.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
    using Registry = VQ::SettingsRegistryInterface;

    // A lower bound: a group is finished once begun, so the file ends a little past it.
    constexpr std::size_t FileSize = 1024 * 1024;
    // The reads in one pass of a get benchmark, and so the items counted for it.
    constexpr std::size_t GetCount = 100000;

    // Which type a value is read as; it must agree with the text written for that key, or the read
    // counts as failed.
    enum class Kind
    {
        Integer,
        Float,
        Boolean,
        String,
    };
    struct Key
    {
        std::string m_pointer;
        Kind m_kind;
    };

    //! A settings file of groups of typed values, and the pointer of every value in it. Nested, the groups
    //! sit in sections of 48 as settings files usually are; wide, all of them are members of one object,
    //! which makes every lookup a long linear member search in RapidJSON and in the registry alike.
    struct SettingsFile
    {
        // Writes the text and records the pointers in the same loop, so the two can't drift apart.
        // The layout changes only the path: group 48 is at /Bench/Section1/Group48 when nested and
        // at /Bench/Group48 when wide.
        explicit SettingsFile(bool nested)
        {
            // The process id keeps runs at the same time apart, and the suffix keeps apart the two
            // files that one process makes.
            m_folder = std::filesystem::temp_directory_path() /
                ("vq_settings_benchmark_" + std::to_string(::getpid()) + (nested ? "_nested" : "_wide"));
            std::filesystem::create_directories(m_folder);
            m_path = (m_folder / "bench.setreg").string();

            constexpr int GroupsPerSection = 48;
            std::string text = "{\"Bench\":{";
            for (int group = 0; text.size() < FileSize; ++group)
            {
                std::string base = "/Bench/";
                if (nested)
                {
                    const std::string section = "Section" + std::to_string(group / GroupsPerSection);
                    // Groups 0, 48, 96 and so on open a new section. Apart from group 0, they
                    // first close the section before it.
                    if (group % GroupsPerSection == 0)
                    {
                        text += (group ? "}," : "");
                        text += "\"" + section + "\":{";
                    }
                    base += section + "/";
                }
                const std::string groupName = "Group" + std::to_string(group);
                // Decides the comma before the group's name: the first member of an object has
                // none. When nested that is the first group of each section, when wide only group
                // 0.
                const bool first = nested ? group % GroupsPerSection == 0 : group == 0;
                text += (first ? "\"" : ",\"") + groupName + "\":{";
                base += groupName + "/";
                // Eight rounds of four values give 32 keys a group. Group 3 with i = 2 holds
                // Count2 26, Scale2 3.500000, Enabled2 false and Label2 "value 3.2".
                for (int i = 0; i < 8; ++i)
                {
                    const std::string n = std::to_string(i);
                    text += (i ? "," : "");
                    text += "\"Count" + n + "\":" + std::to_string(group * 8 + i) + ",";
                    // std::to_string prints a double with six decimals, so even a whole number
                    // such as 3.000000 keeps its point and parses as a double. Written as 3 it
                    // would parse as an integer and fail the IsDouble test in ReadTyped.
                    text += "\"Scale" + n + "\":" + std::to_string(group + i * 0.25) + ",";
                    text += "\"Enabled" + n + "\":" + (i % 2 ? "true" : "false") + ",";
                    text += "\"Label" + n + "\":\"value " + std::to_string(group) + "." + n + "\"";
                    // The names contain neither "/" nor "~", so they can stand in a JSON pointer
                    // without escaping.
                    m_keys.push_back({ base + "Count" + n, Kind::Integer });
                    m_keys.push_back({ base + "Scale" + n, Kind::Float });
                    m_keys.push_back({ base + "Enabled" + n, Kind::Boolean });
                    m_keys.push_back({ base + "Label" + n, Kind::String });
                }
                text += "}";
            }
            // The loop has closed the last group. What remains open is the section, Bench and the
            // root when nested, and only Bench and the root when wide.
            text += nested ? "}}}" : "}}";
            m_size = text.size();
            // The temporary stream is destroyed at the end of this statement, which flushes and
            // closes the file before anything reads it.
            std::ofstream(m_path, std::ios::binary) << text;

            // Spread the reads over the whole document rather than one corner of it.
            for (std::size_t i = 0; i < GetCount; ++i)
            {
                // Read 1 takes key 7919, which is Label3 of group 247. There are four keys to a
                // round and 7919 % 4 is 3, so the kinds follow one another as Integer, String,
                // Boolean, Float and each gets a quarter of the reads.
                m_gets.push_back(m_keys[(i * 7919) % m_keys.size()]);
            }
        }
        // The fixtures are statics, so the folders stay until the program exits normally.
        ~SettingsFile() { std::filesystem::remove_all(m_folder); }

        std::filesystem::path m_folder;
        std::string m_path;
        std::size_t m_size = 0;
        std::vector<Key> m_keys;
        std::vector<Key> m_gets;
    };

    //! Argument 1 of a benchmark is the nested file, 0 the wide one.
    SettingsFile& File(const benchmark::State& state)
    {
        // The first call builds both files, whichever is asked for. The benchmarks call this
        // before their timed loops, so writing the files isn't measured.
        static SettingsFile nested(true);
        static SettingsFile wide(false);
        return state.range(0) ? nested : wide;
    }

    // Reads in binary mode, so the bytes are those on disk. A file that can't be opened gives an
    // empty string.
    std::string ReadWholeFile(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    // Times reading, parsing and merging together, as the registry is given only the path. It is
    // new in each pass, so the merge always starts from an empty registry, and destroying it is
    // timed too.
    void RegistryMergeFile(benchmark::State& state)
    {
        SettingsFile& file = File(state);
        for (auto _ : state)
        {
            VQ::SettingsRegistryImpl registry;
            const auto result = registry.MergeSettingsFile(file.m_path, Registry::Format::JsonMergePatch);
            if (!result)
            {
                state.SkipWithError(result.GetMessages().c_str());
                break;
            }
            benchmark::DoNotOptimize(&registry);
        }
        state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * file.m_size));
        state.counters["file_bytes"] = static_cast<double>(file.m_size);
    }
    BENCHMARK(RegistryMergeFile)->ArgName("nested")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

    //! As the application's registry merges once the console listens: every changed value is announced.
    void RegistryMergeFileNotifying(benchmark::State& state)
    {
        SettingsFile& file = File(state);
        std::size_t notified = 0;
        for (auto _ : state)
        {
            VQ::SettingsRegistryImpl registry;
            // Both the flag and the notifier are set before the merge, so its changes can be
            // announced. Their cost is inside the timed loop.
            registry.SetNotifyForMergeOperations(true);
            // Declared after the registry and so destroyed before it; the handler lasts through
            // the merge. The callback only counts, which keeps its own share of the time small.
            auto handler = registry.RegisterNotifier([&notified](const Registry::NotifyEventArgs&) { ++notified; });
            const auto result = registry.MergeSettingsFile(file.m_path, Registry::Format::JsonMergePatch);
            if (!result)
            {
                state.SkipWithError(result.GetMessages().c_str());
                break;
            }
            benchmark::DoNotOptimize(&registry);
        }
        state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * file.m_size));
        // The count runs over all passes, so it is divided to give the notifications of one merge.
        state.counters["notified"] = static_cast<double>(notified) / static_cast<double>(state.iterations());
    }
    BENCHMARK(RegistryMergeFileNotifying)->ArgName("nested")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

    // Reads the file inside the loop because MergeSettingsFile does so as well; with the text
    // already in memory the comparison would favour RapidJSON.
    void RapidJsonParseFile(benchmark::State& state)
    {
        SettingsFile& file = File(state);
        for (auto _ : state)
        {
            const std::string text = ReadWholeFile(file.m_path);
            rapidjson::Document document;
            document.Parse(text.data(), text.size());
            if (document.HasParseError())
            {
                state.SkipWithError("parse error");
                break;
            }
            benchmark::DoNotOptimize(&document);
        }
        state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * file.m_size));
    }
    BENCHMARK(RapidJsonParseFile)->ArgName("nested")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

    // Merges once, untimed, and then times passes over the same 100,000 keys that the RapidJSON
    // benchmarks read.
    void RegistryTypedGets(benchmark::State& state)
    {
        SettingsFile& file = File(state);
        VQ::SettingsRegistryImpl registry;
        if (!registry.MergeSettingsFile(file.m_path, Registry::Format::JsonMergePatch))
        {
            state.SkipWithError("merge failed");
            return;
        }
        std::size_t found = 0;
        for (auto _ : state)
        {
            for (const Key& key : file.m_gets)
            {
                // The type of value selects the typed read, so each kind needs a variable of its
                // own. A get that succeeds adds 1 to found and one that fails adds 0.
                switch (key.m_kind)
                {
                case Kind::Integer:
                {
                    VQ::s64 value = 0;
                    found += registry.Get(value, key.m_pointer);
                    benchmark::DoNotOptimize(value);
                    break;
                }
                case Kind::Float:
                {
                    double value = 0;
                    found += registry.Get(value, key.m_pointer);
                    benchmark::DoNotOptimize(value);
                    break;
                }
                case Kind::Boolean:
                {
                    bool value = false;
                    found += registry.Get(value, key.m_pointer);
                    benchmark::DoNotOptimize(value);
                    break;
                }
                case Kind::String:
                {
                    // The text is copied into a string made for this read; ReadTyped makes the
                    // same kind of copy, so both sides pay for it.
                    Registry::FixedValueString value;
                    found += registry.Get(value, key.m_pointer);
                    benchmark::DoNotOptimize(value);
                    break;
                }
                }
            }
        }
        // One missing key or wrong type in any pass leaves the count short. Checking the total
        // once keeps a branch for errors out of the timed loop.
        if (found != state.iterations() * GetCount)
        {
            state.SkipWithError("a get failed");
        }
        state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * GetCount));
    }
    BENCHMARK(RegistryTypedGets)->ArgName("nested")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

    //! The same typed read as the registry's, straight on the document.
    std::size_t ReadTyped(const rapidjson::Value* value, Kind kind)
    {
        // Pointer::Get returns null when the path doesn't resolve, which counts as a failed read.
        if (value == nullptr)
        {
            return 0;
        }
        switch (kind)
        {
        case Kind::Integer:
            // True for any integer that fits 64 bits, so the small Count values pass.
            if (!value->IsInt64())
            {
                return 0;
            }
            benchmark::DoNotOptimize(value->GetInt64());
            return 1;
        case Kind::Float:
            // RapidJSON holds this true only for numbers parsed as doubles, which is why the Scale
            // values are written with decimals.
            if (!value->IsDouble())
            {
                return 0;
            }
            benchmark::DoNotOptimize(value->GetDouble());
            return 1;
        case Kind::Boolean:
            if (!value->IsBool())
            {
                return 0;
            }
            benchmark::DoNotOptimize(value->GetBool());
            return 1;
        case Kind::String:
        {
            if (!value->IsString())
            {
                return 0;
            }
            // Takes the length from RapidJSON, so the copy doesn't have to search for the
            // terminator.
            Registry::FixedValueString copy(value->GetString(), value->GetStringLength());
            benchmark::DoNotOptimize(copy);
            return 1;
        }
        }
        return 0;
    }

    //! Each pointer parsed from its text on every read, as the registry must.
    void RapidJsonPointerGets(benchmark::State& state)
    {
        SettingsFile& file = File(state);
        const std::string text = ReadWholeFile(file.m_path);
        rapidjson::Document document;
        // A failed parse isn't tested here: the document would stay null, no pointer would
        // resolve, and the count after the loop would report it.
        document.Parse(text.data(), text.size());
        std::size_t found = 0;
        for (auto _ : state)
        {
            for (const Key& key : file.m_gets)
            {
                // Splitting the text into tokens, with the allocation that takes, is timed on each
                // read. RapidJsonPreparsedPointerGets leaves it out, so the difference between the
                // two is the cost of parsing pointers.
                const rapidjson::Pointer pointer(key.m_pointer.data(), key.m_pointer.size());
                found += ReadTyped(pointer.Get(document), key.m_kind);
            }
        }
        if (found != state.iterations() * GetCount)
        {
            state.SkipWithError("a get failed");
        }
        state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * GetCount));
    }
    BENCHMARK(RapidJsonPointerGets)->ArgName("nested")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

    //! The lower bound: pointers parsed once beforehand, only the lookups timed.
    void RapidJsonPreparsedPointerGets(benchmark::State& state)
    {
        SettingsFile& file = File(state);
        const std::string text = ReadWholeFile(file.m_path);
        rapidjson::Document document;
        document.Parse(text.data(), text.size());
        std::vector<rapidjson::Pointer> pointers;
        // Reserving first saves copying the pointers already made as the vector grows.
        pointers.reserve(file.m_gets.size());
        for (const Key& key : file.m_gets)
        {
            pointers.emplace_back(key.m_pointer.data(), key.m_pointer.size());
        }
        std::size_t found = 0;
        for (auto _ : state)
        {
            for (std::size_t i = 0; i < pointers.size(); ++i)
            {
                // Pointer i was made from m_gets[i], so both vectors must keep the same order for
                // the kind to fit the value.
                found += ReadTyped(pointers[i].Get(document), file.m_gets[i].m_kind);
            }
        }
        if (found != state.iterations() * GetCount)
        {
            state.SkipWithError("a get failed");
        }
        state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * GetCount));
    }
    BENCHMARK(RapidJsonPreparsedPointerGets)->ArgName("nested")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
