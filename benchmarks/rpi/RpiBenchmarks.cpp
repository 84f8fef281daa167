// The renderer pipeline's bookkeeping beside what a program would do without
// it, in the same run and in turn, at three sizes that each grow tenfold:
// the shader variant tree's search, material property writes, building and
// running a pass tree, culling a view, image pixel reads and kd-tree ray
// queries (each file's head says what is timed and against what). Give
// section names (variants, materials, passes, culling, pixels, rays) to run
// only those, as for a profile.

#include "RpiRows.h"

#include <Lumora/RPI.Reflect/Asset/AssetHandler.h>
#include <Lumora/RPI.Reflect/Buffer/BufferAsset.h>
#include <Lumora/RPI.Reflect/Model/ModelAssetHandler.h>
#include <Lumora/RPI.Reflect/Model/ModelLodAsset.h>
#include <Lumora/RPI.Reflect/Shader/ShaderVariantTreeAsset.h>

#include <VqCore/Asset/AssetManager.h>
#include <VqCore/Name/NameDictionary.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

namespace RpiBenchmark
{
    std::size_t g_sink = 0;

    void Disagree(const char* format, ...)
    {
        va_list arguments;
        va_start(arguments, format);
        std::vfprintf(stderr, format, arguments);
        va_end(arguments);
        std::exit(1);
    }
} // namespace RpiBenchmark

namespace
{
    struct Section
    {
        const char* m_key;
        const char* m_title;
        std::vector<std::string> m_columns;
        std::function<void(std::size_t, int, RpiBenchmark::Rows&)> m_rows;
        std::initializer_list<std::size_t> m_sizes;
    };

    bool Chosen(const char* key, int argc, char** argv)
    {
        for (int index = 1; index < argc; ++index)
        {
            if (std::strcmp(argv[index], key) == 0)
            {
                return true;
            }
        }
        return argc <= 1;
    }

    //! The manager owns the handler, which hands the products of its type back when they go.
    template<class Handler>
    void RegisterHandler()
    {
        auto* handler = new Handler();
        VQ::Data::AssetTypeList types;
        handler->GetHandledAssetTypes(types);
        VQ::Data::AssetManager::Instance().RegisterHandler(handler, types.front());
    }
} // namespace

int main(int argc, char** argv)
{
    using namespace RpiBenchmark;
    const Section sections[] = {
        { "variants", "Shader variant search beside a scan of the baked variants (medians)", { "variant tree", "scan" }, VariantSearchRows,
            { 100, 1000, 10000 } },
        { "materials", "Material property writes beside a plain struct (medians)", { "property collection", "plain struct" },
            MaterialWriteRows, { 10000, 100000, 1000000 } },
        { "passes", "Pass tree beside a plain tree of callbacks (medians)", { "pass system", "plain tree" }, PassTreeRows,
            { 100, 1000, 10000 } },
        { "culling", "Culling one view beside a loop over every object (medians)", { "culling scene", "every object" }, CullingRows,
            { 10000, 100000, 1000000 } },
        { "pixels", "Image pixel reads beside reading the bytes directly (medians)", { "pixel functions", "direct" }, PixelReadRows,
            { 10000, 100000, 1000000 } },
        { "rays", "Kd-tree ray queries beside testing every triangle (medians)", { "kd-tree", "every triangle" }, KdTreeRayRows,
            { 1000, 10000, 100000 } },
    };
    const bool ownsNames = !VQ::NameDictionary::IsReady();
    if (ownsNames)
    {
        VQ::NameDictionary::Create();
    }
    // The products made in memory (variant trees, buffers, models) are counted assets, released through it.
    VQ::Data::AssetManager::Create(VQ::Data::AssetManager::Descriptor());
    RegisterHandler<VQ::RPI::ShaderVariantTreeAssetHandler>();
    RegisterHandler<VQ::RPI::AssetHandler<VQ::RPI::BufferAsset>>();
    RegisterHandler<VQ::RPI::AssetHandler<VQ::RPI::ModelLodAsset>>();
    RegisterHandler<VQ::RPI::ModelAssetHandler>();
    for (const Section& section : sections)
    {
        if (!Chosen(section.m_key, argc, argv))
        {
            continue;
        }
        Rows rows;
        for (const std::size_t size : section.m_sizes)
        {
            section.m_rows(size, size == *(section.m_sizes.end() - 1) ? 5 : 9, rows);
        }
        // Rows of one label together, smallest size first.
        std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.m_label < b.m_label; });
        VqBenchmark::PrintTable(section.m_title, section.m_columns, rows);
    }
    VQ::Data::AssetManager::Destroy();
    if (ownsNames)
    {
        VQ::NameDictionary::Destroy();
    }
    return g_sink == 0 ? 1 : 0;
}
