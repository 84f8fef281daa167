// libFuzzer entry point for the reader of MuJoCo's binary .msh meshes: any
// bytes are read into a mesh or refused with std::runtime_error, never a
// crash, a read outside the buffer or an allocation the bytes do not back.

#include <Importer/MjcfToUsd/Read/MjcfBinaryAssets.h>

#include <cstdint>
#include <span>
#include <stdexcept>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    try
    {
        const auto mesh = mujoco::ReadMshMesh(std::span<const std::uint8_t>(data, size), "fuzz.msh");
        // Every index a mesh keeps names one of its vertices.
        for (const std::uint32_t index : mesh->indices)
        {
            if (index >= mesh->vertices.size())
            {
                __builtin_trap();
            }
        }
    }
    catch (const std::runtime_error&)
    {
    }
    return 0;
}
