// Throughput of the IO streamer reading a 256 MiB file in 1 MiB requests,
// against plain read() of the same file into the same buffer. The file is
// written once into a temporary folder and removed at exit; it stays in the
// page cache, so both sides measure the cost above copying cached pages, not
// the disk. The streamer is measured over a bare storage drive and over the
// shipped "Generic" profile stack, with 1, 8 or all 256 requests in flight.

#include <VqCore/Interface/Interface.h>
#include <VqCore/IO/Streamer/Scheduler.h>
#include <VqCore/IO/Streamer/StorageDrive.h>
#include <VqCore/IO/Streamer/Streamer.h>
#include <VqCore/IO/Streamer/StreamerComponent.h>
#include <VqCore/Serialization/Json/JsonSystemComponent.h>
#include <VqCore/Serialization/Json/RegistrationContext.h>
#include <VqCore/Serialization/SerializeContext.h>
#include <VqCore/Settings/SettingsRegistryImpl.h>
#include <VqCore/Task/TaskExecutor.h>

#include <benchmark/benchmark.h>

#include <condition_variable>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
    // The file size is an exact multiple of the request size, so 256 requests of 1 MiB cover the
    // file and the buffer with no partial request at the end.
    constexpr std::size_t FileSize = 256u * 1024 * 1024;
    constexpr std::size_t RequestSize = 1024 * 1024;
    constexpr std::size_t RequestCount = FileSize / RequestSize;

    //! The file to read, the buffer it is read into, and the task workers that run streamer callbacks.
    struct ReadSetup
    {
        ReadSetup()
            : m_buffer(new unsigned char[FileSize])
        {
            // The executor is installed as the global instance here, in the fixture, so it is in
            // place before a benchmark builds its streamer.
            m_executor = std::make_unique<VQ::TaskExecutor>(2);
            VQ::TaskExecutor::SetInstance(m_executor.get());
            // The process id in the folder name keeps two runs at the same time from writing to,
            // or removing, each other's file.
            m_folder = std::filesystem::temp_directory_path() / ("vq_streamer_benchmark_" + std::to_string(::getpid()));
            std::filesystem::create_directories(m_folder);
            m_path = (m_folder / "large.bin").string();
            std::vector<unsigned char> chunk(RequestSize);
            std::ofstream out(m_path, std::ios::binary);
            for (std::size_t offset = 0; offset < FileSize; offset += RequestSize)
            {
                for (std::size_t i = 0; i < RequestSize; ++i)
                {
                    // The value depends on the absolute file offset, and the period of 251 does
                    // not divide 1 MiB, so neighbouring requests hold different bytes. Request 0
                    // starts with 0 and request 1 with (1048576 * 7) % 251 = 39, which lets a
                    // block that lands in the wrong place show up.
                    chunk[i] = static_cast<unsigned char>(((offset + i) * 7) % 251);
                }
                out.write(reinterpret_cast<const char*>(chunk.data()), static_cast<std::streamsize>(chunk.size()));
            }
        }
        ~ReadSetup()
        {
            // The global pointer is cleared before the executor is destroyed, so it never refers
            // to a dead object.
            VQ::TaskExecutor::SetInstance(nullptr);
            m_executor.reset();
            std::filesystem::remove_all(m_folder);
        }

        //! Spot checks that every request landed where it belongs.
        bool BufferHoldsTheFile() const
        {
            // The extra 4099 bytes move each sample further into its request. Sample i sits i *
            // 4099 bytes into request i, and the last one, i = 255, is at 1045245, still below 1
            // MiB. Each of the 256 requests is therefore sampled exactly once, at a different
            // position, and the return line adds the very last byte.
            for (std::size_t offset = 0; offset < FileSize; offset += RequestSize + 4099)
            {
                if (m_buffer[offset] != static_cast<unsigned char>((offset * 7) % 251))
                {
                    return false;
                }
            }
            return m_buffer[FileSize - 1] == static_cast<unsigned char>(((FileSize - 1) * 7) % 251);
        }

        std::unique_ptr<VQ::TaskExecutor> m_executor;
        std::filesystem::path m_folder;
        std::string m_path;
        std::unique_ptr<unsigned char[]> m_buffer;
    };

    ReadSetup& Setup()
    {
        // Built on the first call and shared by all benchmarks until exit. The benchmarks call it
        // before their timed loop, so writing the file is never part of a measurement.
        static ReadSetup setup;
        return setup;
    }

    std::size_t ReadWholeFile(ReadSetup& setup)
    {
        // A failed open needs no branch of its own: read() on -1 fails, the loop ends at once and
        // the result is 0, which callers notice because it differs from FileSize.
        const int fd = ::open(setup.m_path.c_str(), O_RDONLY);
        std::size_t total = 0;
        while (total < FileSize)
        {
            const ssize_t got = ::read(fd, setup.m_buffer.get() + total, RequestSize);
            if (got <= 0)
            {
                break;
            }
            // read() may deliver less than was asked for, so the position advances by what arrived
            // and not by RequestSize.
            total += static_cast<std::size_t>(got);
        }
        ::close(fd);
        return total;
    }

    void PlainRead(benchmark::State& state)
    {
        ReadSetup& setup = Setup();
        for (auto _ : state)
        {
            const std::size_t total = ReadWholeFile(setup);
            if (total != FileSize)
            {
                state.SkipWithError("short read");
                // SkipWithError only marks the run as failed; the loop has to be left explicitly.
                break;
            }
            // Makes the compiler treat the buffer contents as observed, so the work of an
            // iteration cannot be optimised away.
            benchmark::ClobberMemory();
        }
        // The check runs once, after the timed loop, and so does not add to the measured time.
        if (!setup.BufferHoldsTheFile())
        {
            state.SkipWithError("wrong bytes");
        }
        state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * FileSize));
    }
    // Real time is used in all these benchmarks because the streamer works on other threads, whose
    // effort the CPU time of the benchmark thread would miss.
    BENCHMARK(PlainRead)->Unit(benchmark::kMillisecond)->UseRealTime();

    //! The same reads on a thread of their own, as the streamer's scheduler thread does them.
    void PlainReadOnAnotherThread(benchmark::State& state)
    {
        ReadSetup& setup = Setup();
        for (auto _ : state)
        {
            std::size_t total = 0;
            // Starting and joining the thread are inside the timed region, so the result includes
            // the cost of the handover. The join also makes the write to total visible here.
            std::thread reader([&] { total = ReadWholeFile(setup); });
            reader.join();
            if (total != FileSize)
            {
                state.SkipWithError("short read");
                break;
            }
            benchmark::ClobberMemory();
        }
        state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * FileSize));
    }
    BENCHMARK(PlainReadOnAnotherThread)->Unit(benchmark::kMillisecond)->UseRealTime();

    //! Keeps up to depth requests queued and waits for the last; answers the failed count.
    std::size_t StreamFile(VQ::IO::IStreamer& streamer, ReadSetup& setup, std::size_t depth)
    {
        // The callbacks capture these locals by reference. They stay valid because the function
        // does not return before all RequestCount callbacks have counted themselves in done.
        std::mutex mutex;
        std::condition_variable changed;
        std::size_t inFlight = 0;
        std::size_t done = 0;
        std::size_t failed = 0;
        for (std::size_t i = 0; i < RequestCount; ++i)
        {
            {
                std::unique_lock lock(mutex);
                // Blocks while depth requests are open. With depth 1 the second request waits for
                // the first one's callback; with depth 256 this never blocks. The inner scope
                // releases the mutex before the streamer is called, as the callbacks need it too.
                changed.wait(lock, [&] { return inFlight < depth; });
                ++inFlight;
            }
            // Request i covers the same range in the file and in the buffer, starting at i *
            // RequestSize. The ranges do not overlap, so requests may finish in any order.
            VQ::IO::FileRequestPtr read =
                streamer.Read(setup.m_path, setup.m_buffer.get() + i * RequestSize, RequestSize, RequestSize,
                              VQ::IO::IStreamerTypes::s_noDeadline, 0, i * RequestSize);
            // The callback is attached before the request is queued, so a request that finishes at
            // once is still counted.
            streamer.SetRequestCompleteCallback(read,
                [&](VQ::IO::FileRequestHandle handle)
                {
                    const bool ok = streamer.GetRequestStatus(handle) == VQ::IO::IStreamerTypes::RequestStatus::Completed;
                    std::lock_guard lock(mutex);
                    --inFlight;
                    ++done;
                    // A failed read still counts as done; otherwise the final wait would never
                    // end.
                    failed += ok ? 0 : 1;
                    // Notifying while the mutex is held keeps the waiting function from returning
                    // and destroying the condition variable during this call.
                    changed.notify_all();
                });
            streamer.QueueRequest(read);
        }
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return done == RequestCount; });
        return failed;
    }

    void RunStreamer(benchmark::State& state, VQ::IO::IStreamer& streamer)
    {
        ReadSetup& setup = Setup();
        const auto depth = static_cast<std::size_t>(state.range(0));
        for (auto _ : state)
        {
            if (StreamFile(streamer, setup, depth) != 0)
            {
                state.SkipWithError("a read failed");
                break;
            }
            benchmark::ClobberMemory();
        }
        if (!setup.BufferHoldsTheFile())
        {
            state.SkipWithError("wrong bytes");
        }
        state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * FileSize));
    }

    void StreamerDrive(benchmark::State& state)
    {
        // Called for its side effect: the task executor must be installed before the streamer
        // exists. RunStreamer calls it again to get the reference, which costs nothing more.
        Setup();
        auto drive = VQStd::make_shared<VQ::IO::StorageDrive>(8);
        VQ::IO::Streamer streamer(VQStd::thread_desc{}, VQStd::make_unique<VQ::IO::Scheduler>(drive, 16, 1, 1024 * 1024));
        RunStreamer(state, streamer);
    }
    BENCHMARK(StreamerDrive)->Arg(1)->Arg(8)->Arg(RequestCount)->Unit(benchmark::kMillisecond)->UseRealTime();

    //! The stack the streamer component builds from the shipped profiles beside this program.
    void StreamerGenericProfile(benchmark::State& state)
    {
        Setup();
        VQ::SerializeContext serialize{ true, false };
        VQ::JsonRegistrationContext registration;
        VQ::JsonSystemComponent::Reflect(&registration);
        VQ::StreamerComponent::Reflect(&serialize);
        VQ::SettingsRegistryImpl registry;
        // Both contexts are handed over before the merge, so the registry has them when it reads
        // the profile file.
        registry.SetContext(&serialize);
        registry.SetContext(&registration);
        // The path is derived from the location of the executable, so the benchmark can be started
        // from any working directory.
        const std::string profiles =
            (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "Registry" / "streamer.setreg").string();
        // Registration is attempted only if the merge succeeded. It has to come before
        // CreateStreamerStack, which is given just a profile name and no registry.
        if (!registry.MergeSettingsFile(profiles, VQ::SettingsRegistryInterface::Format::JsonMergePatch) ||
            !VQ::Interface<VQ::SettingsRegistryInterface>::Register(&registry).IsSuccess())
        {
            state.SkipWithError("no streamer profiles");
            return;
        }
        {
            // The inner scope destroys the streamer before the registry is unregistered below.
            VQ::IO::Streamer streamer(VQStd::thread_desc{}, VQ::StreamerComponent::CreateStreamerStack("Generic"));
            RunStreamer(state, streamer);
        }
        VQ::Interface<VQ::SettingsRegistryInterface>::Unregister(&registry);
        // In removal mode the same Reflect call takes back what it registered at the top, while
        // the context still exists.
        registration.EnableRemoveReflection();
        VQ::JsonSystemComponent::Reflect(&registration);
    }
    BENCHMARK(StreamerGenericProfile)->Arg(1)->Arg(8)->Arg(RequestCount)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace

BENCHMARK_MAIN();
