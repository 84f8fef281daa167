#pragma once
// The companion product of a skinned model that lists its morph targets: for
// each, the mesh it morphs, the range of its deltas in the model's delta
// buffer, the bounds the deltas were quantised to and an optional wrinkle
// mask. Its id is the model's guid with a sub id derived from the model name.

#include <Lumora/RPI.Reflect/Image/StreamingImageAsset.h>

#include <VqCore/Asset/AssetCommon.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/string/string.h>

#include <cstdint>

namespace VQ::RPI
{
    class MorphTargetMetaAsset final : public Data::AssetData
    {
        friend class MorphTargetMetaAssetCreator;

    public:
        VQ_RTTI(MorphTargetMetaAsset, "{7F8D8CEA-6E03-4EA6-8E9B-3388D8E00EFD}", Data::AssetData);
        VQ_CLASS_ALLOCATOR(MorphTargetMetaAsset, VQ::SystemAllocator);

        static constexpr const char* DisplayName = "MorphTargetMeta";
        static constexpr const char* Group = "Model";
        static constexpr const char* Extension = "morphTargetMeta";

        struct MorphTarget
        {
            VQ_TYPE_INFO(MorphTarget, "{13AA0784-26EE-48D4-9418-691B693716B1}");
            static void Reflect(VQ::ReflectContext* context);

            VQStd::string m_meshNodeName;
            VQStd::string m_morphTargetName;
            uint32_t m_meshIndex = 0;
            uint32_t m_startIndex = 0;
            uint32_t m_numVertices = 0;
            float m_minPositionDelta = 0.0f;
            float m_maxPositionDelta = 0.0f;
            Data::Asset<StreamingImageAsset> m_wrinkleMask;
        };

        static void Reflect(VQ::ReflectContext* context);

        //! The model's guid with a sub id from its case-folded name; the invalid id, with an error, for an empty name.
        static Data::AssetId ConstructAssetId(const Data::AssetId& modelAssetId, const VQStd::string& modelAssetName);

        MorphTargetMetaAsset() = default;
        ~MorphTargetMetaAsset() override = default;

        void SetReady() { ExchangeStatus(Data::AssetStatus::Ready); }
        void AddMorphTarget(const MorphTarget& morphTarget) { m_morphTargets.push_back(morphTarget); }
        const VQStd::vector<MorphTarget>& GetMorphTargets() const { return m_morphTargets; }

    private:
        VQStd::vector<MorphTarget> m_morphTargets;
    };
} // namespace VQ::RPI
