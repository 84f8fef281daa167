// The shader variant tree's search beside a scan of the same baked variants.
// A layout of 12 options of 8 values each; 10^2 to 10^4 baked variants, each
// setting a random half or so of the options, built into a tree by the tree
// builder; 1,000 requests, most of them a baked variant's values with the
// other options filled in and some of them with one value changed. The scan
// keeps every baked variant as its key and mask and takes the first that sets
// the most options without contradicting the request or setting one the
// request leaves open, as the tree's search does. Both must report the same
// number of options left dynamic, and the variant the tree returns must be
// one of those the scan finds best.

#include "RpiRows.h"

#include <Lumora/RPI.Edit/Shader/ShaderVariantTreeAssetCreator.h>
#include <Lumora/RPI.Reflect/Shader/ShaderOptionGroupLayout.h>
#include <Lumora/RPI.Reflect/Shader/ShaderVariantTreeAsset.h>

#include <VqCore/Asset/AssetCommon.h>
#include <VqCore/Math/Uuid.h>

#include <random>
#include <string>
#include <unordered_map>
#include <vector>

namespace RpiBenchmark
{
    namespace
    {
        using namespace VQ::RPI;

        constexpr uint32_t OptionCount = 12;
        constexpr uint32_t ValueCount = 8;
        constexpr int RequestCount = 1000;

        struct Baked
        {
            ShaderVariantId m_id;
            uint32_t m_optionCount = 0;
            uint32_t m_stableId = 0;
        };

        struct Found
        {
            uint32_t m_stableId = 0;
            uint32_t m_dynamicCount = 0;
        };

        VQStd::intrusive_ptr<ShaderOptionGroupLayout> MakeLayout()
        {
            std::vector<std::string> names;
            for (uint32_t value = 0; value < ValueCount; ++value)
            {
                names.push_back("v" + std::to_string(value));
            }
            const std::vector<std::string_view> views(names.begin(), names.end());
            VQStd::intrusive_ptr<ShaderOptionGroupLayout> layout = ShaderOptionGroupLayout::Create();
            for (uint32_t option = 0; option < OptionCount; ++option)
            {
                const std::string name = "o" + std::to_string(option);
                if (!layout->AddShaderOption(ShaderOptionDescriptor(
                        VQ::Name(name), ShaderOptionType::Enumeration, 3 * option, option, CreateEnumShaderOptionValues(views))))
                {
                    Disagree("the layout refused option %s\n", name.c_str());
                }
            }
            layout->Finalize();
            return layout;
        }

        //! The variant matches when it sets only options the request sets, each to the requested value.
        bool Matches(const Baked& baked, const ShaderVariantId& request)
        {
            return (baked.m_id.m_mask & ~request.m_mask).none() && ((baked.m_id.m_key ^ request.m_key) & baked.m_id.m_mask).none();
        }

        Found Scan(const std::vector<Baked>& baked, const ShaderVariantId& request)
        {
            // The root variant sets nothing and always matches.
            const Baked* best = &baked.front();
            for (const Baked& candidate : baked)
            {
                if (candidate.m_optionCount > best->m_optionCount && Matches(candidate, request))
                {
                    best = &candidate;
                }
            }
            return { best->m_stableId, OptionCount - best->m_optionCount };
        }
    } // namespace

    void VariantSearchRows(std::size_t variants, int rounds, Rows& rows)
    {
        const VQStd::intrusive_ptr<ShaderOptionGroupLayout> layout = MakeLayout();
        const VQStd::vector<ShaderOptionDescriptor>& options = layout->GetShaderOptions();
        std::mt19937 random{ static_cast<unsigned>(variants) };
        std::uniform_int_distribution<uint32_t> value(0, ValueCount - 1);
        std::bernoulli_distribution sets(0.5);

        // The root first, as the builder adds it, then the baked variants with stable ids from 1.
        std::vector<Baked> baked(1);
        VQStd::vector<ShaderVariantTreeAssetCreator::VariantInfo> infos;
        for (std::size_t index = 0; index < variants; ++index)
        {
            Baked variant;
            variant.m_stableId = static_cast<uint32_t>(index + 1);
            ShaderVariantTreeAssetCreator::VariantInfo info;
            info.m_stableId = variant.m_stableId;
            for (uint32_t option = 0; option < OptionCount; ++option)
            {
                if (sets(random))
                {
                    const uint32_t chosen = value(random);
                    options[option].EncodeBits(variant.m_id.m_key, chosen);
                    variant.m_id.m_mask |= options[option].GetBitMask();
                    ++variant.m_optionCount;
                    info.m_options[options[option].GetName()] = VQ::Name("v" + std::to_string(chosen));
                }
            }
            baked.push_back(variant);
            infos.push_back(std::move(info));
        }
        ShaderVariantTreeAssetCreator creator;
        creator.Begin(VQ::Data::AssetId(VQ::Uuid::CreateRandom(), 0));
        creator.SetShaderOptionGroupLayout(*layout);
        creator.SetVariantInfos(infos);
        VQ::Data::Asset<ShaderVariantTreeAsset> tree;
        if (!creator.End(tree) || !tree.Get())
        {
            Disagree("the tree of %zu variants was not built\n", variants);
        }

        std::vector<ShaderVariantId> requests;
        std::bernoulli_distribution changeOne(0.3);
        std::uniform_int_distribution<std::size_t> pick(1, variants);
        std::uniform_int_distribution<uint32_t> anyOption(0, OptionCount - 1);
        for (int index = 0; index < RequestCount; ++index)
        {
            ShaderVariantId request = baked[pick(random)].m_id;
            for (uint32_t option = 0; option < OptionCount; ++option)
            {
                if ((request.m_mask & options[option].GetBitMask()).none())
                {
                    options[option].EncodeBits(request.m_key, value(random));
                    request.m_mask |= options[option].GetBitMask();
                }
            }
            if (changeOne(random))
            {
                options[anyOption(random)].EncodeBits(request.m_key, value(random));
            }
            requests.push_back(request);
        }

        std::vector<Found> fromTree(requests.size());
        std::vector<Found> fromScan(requests.size());
        const auto search = [&]
        {
            for (std::size_t index = 0; index < requests.size(); ++index)
            {
                const ShaderVariantSearchResult result = tree->FindVariantStableId(layout.get(), requests[index]);
                fromTree[index] = { result.GetStableId().GetIndex(), result.GetDynamicOptionCount() };
            }
        };
        const auto scan = [&]
        {
            for (std::size_t index = 0; index < requests.size(); ++index)
            {
                fromScan[index] = Scan(baked, requests[index]);
            }
        };
        rows.push_back(VqBenchmark::TimeInTurn("1,000 variant searches", double(variants), rounds, [] {}, { search, scan }));
        for (std::size_t index = 0; index < requests.size(); ++index)
        {
            const Found& ours = fromTree[index];
            const Found& peer = fromScan[index];
            const bool sameCount = ours.m_dynamicCount == peer.m_dynamicCount;
            const bool oursMatches = ours.m_stableId < baked.size() && Matches(baked[ours.m_stableId], requests[index]) &&
                OptionCount - baked[ours.m_stableId].m_optionCount == ours.m_dynamicCount;
            if (!sameCount || !oursMatches)
            {
                Disagree("request %zu of %zu variants: the tree found variant %u (%u dynamic), the scan variant %u (%u dynamic)\n", index,
                    variants, ours.m_stableId, ours.m_dynamicCount, peer.m_stableId, peer.m_dynamicCount);
            }
            g_sink += ours.m_stableId;
        }
    }
} // namespace RpiBenchmark
