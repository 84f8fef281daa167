// libFuzzer entry point for the reader of MuJoCo's binary .bin height fields:
// any bytes are read into rows x columns heights or refused with
// std::runtime_error, never a crash or a read outside the buffer.

#include <Importer/MjcfToUsd/Read/MjcfBinaryAssets.h>

#include <cstdint>
#include <span>
#include <stdexcept>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    try
    {
        const mujoco::BinaryHField field = mujoco::ReadBinHField(std::span<const std::uint8_t>(data, size), "fuzz.bin");
        if (field.elevation.size() != static_cast<std::size_t>(field.nrow) * static_cast<std::size_t>(field.ncol))
        {
            __builtin_trap();
        }
    }
    catch (const std::runtime_error&)
    {
    }
    return 0;
}
