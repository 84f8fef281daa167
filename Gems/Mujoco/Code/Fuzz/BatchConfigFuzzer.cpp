// libFuzzer entry point for the importer configuration reader: any bytes,
// written as a configuration file, must load into the record or be refused
// with a status, never crash or touch memory outside its buffers.

#include <Importer/Batch/BatchConfig.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::string path = "/tmp/MjcfBatchConfigFuzzer-" + std::to_string(getpid()) + ".xml";
    static const bool cleanup = std::atexit([] { ::unlink(path.c_str()); }) == 0;
    (void)cleanup;
    {
        std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    Mujoco::BatchConfig config;
    Mujoco::LoadBatchConfig(path, config);
    return 0;
}
