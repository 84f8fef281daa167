// libFuzzer entry point for the MJCF reader and the conversion: any bytes,
// written as a model file into a scratch folder, must be read into the model
// object or refused (the reader's std::exception errors count as refusals),
// and a model that was read must convert into an in-memory stage without an
// exception, never crashing, leaking or touching memory outside its buffers. MuJoCo's own
// validation is not run: it is a child process, and the reader must stand up
// to what validation would refuse as well.
//
// The scratch folder holds small mesh and image files (files/) that models may
// name: meshes/link.obj, meshes/linked.obj (with its material library
// meshes/link.mtl), meshes/part.stl, textures/checker.png, terrain.png.

#include "../../../../Code/Framework/VqCore/Fuzz/QuietTrace.h"

#include <Importer/MjcfToUsd/MjcfImporter.h>

#include <pxr/usd/usd/stage.h>

#include <cstdint>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

namespace
{
    std::filesystem::path g_scratch;

    void Cleanup()
    {
        std::error_code ignored;
        std::filesystem::remove_all(g_scratch, ignored);
    }
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    std::string pattern = (std::filesystem::temp_directory_path() / "MjcfReaderFuzzer-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
    {
        std::perror("mkdtemp");
        std::abort();
    }
    g_scratch = pattern;
    std::atexit(Cleanup);
    std::filesystem::copy(VQ_MJCF_FUZZ_FILES, g_scratch, std::filesystem::copy_options::recursive);
    // The reader's per-mesh debug lines would cost more than the reading.
    std::cout.setstate(std::ios::badbit);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static VqFuzz::QuietTrace trace;
    static const std::string model = (g_scratch / "model.xml").string();
    {
        std::ofstream(model, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }

    ImportConfig config;
    config.mjcf_path = model;
    config.model_name = "model";
    config.root_prim_path = "/rootPrim";
    config.generated_dir = (g_scratch / "generated").string();

    const pxr::UsdStageRefPtr stage = pxr::UsdStage::CreateInMemory();
    mujoco::MJCFImporter importer(pxr::UsdStageWeakPtr(stage), config);
    try
    {
        importer.parse(config.mjcf_path);
    }
    catch (const std::exception&)
    {
        // A refusal: the pipeline reports the message and writes nothing; parsed stays false.
    }
    // The conversion has no refusals of its own: an exception from it is a finding.
    if (importer.parsed())
    {
        importer.ConvertToUsdStage(config.root_prim_path);
    }
    std::error_code ignored;
    std::filesystem::remove_all(config.generated_dir, ignored);
    return 0;
}
