// The CRC-32 identifier's hash against zlib's crc32: the same polynomial and
// reflection, so the values must agree as well as the speed be compared.
#include <VqCore/Math/Crc.h>

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdlib>
#include <vector>

namespace
{
    // A linear congruential generator with a fixed start, so both benchmarks hash identical bytes
    // for a given size. The byte is taken from bits 16 to 23, because the lowest bits of such a
    // generator repeat after very few steps.
    std::vector<unsigned char> MakeBuffer(std::size_t size)
    {
        std::vector<unsigned char> buffer(size);
        unsigned state = 12345u;
        for (unsigned char& byte : buffer)
        {
            state = state * 1103515245u + 12345u;
            byte = static_cast<unsigned char>(state >> 16);
        }
        return buffer;
    }

    void Crc32Vq(benchmark::State& state)
    {
        const std::vector<unsigned char> buffer = MakeBuffer(static_cast<std::size_t>(state.range(0)));
        const VQ::u32 expected = static_cast<VQ::u32>(crc32(0L, buffer.data(), static_cast<uInt>(buffer.size())));
        // Compared once, before the timed loop, so the check costs nothing in the result. On a
        // mismatch the run ends with an error instead of reporting a speed for a wrong value.
        if (static_cast<VQ::u32>(VQ::Crc32(buffer.data(), buffer.size())) != expected)
        {
            state.SkipWithError("VQ::Crc32 disagrees with zlib");
            return;
        }
        for (auto _ : state)
        {
            benchmark::DoNotOptimize(static_cast<VQ::u32>(VQ::Crc32(buffer.data(), buffer.size())));
        }
        state.SetBytesProcessed(state.iterations() * state.range(0));
    }
    BENCHMARK(Crc32Vq)->Arg(4096)->Arg(1 << 20);

    void Crc32Zlib(benchmark::State& state)
    {
        const std::vector<unsigned char> buffer = MakeBuffer(static_cast<std::size_t>(state.range(0)));
        for (auto _ : state)
        {
            // Without a use of the result the compiler could drop the call.
            benchmark::DoNotOptimize(crc32(0L, buffer.data(), static_cast<uInt>(buffer.size())));
        }
        state.SetBytesProcessed(state.iterations() * state.range(0));
    }
    // The same sizes as for Crc32Vq, 4 KiB and 1 MiB, so the rows compare directly.
    BENCHMARK(Crc32Zlib)->Arg(4096)->Arg(1 << 20);
} // namespace
