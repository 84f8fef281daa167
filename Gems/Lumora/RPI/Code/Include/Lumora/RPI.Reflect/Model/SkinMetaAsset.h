#pragma once
// The companion product of a skinned model that maps joint names to the
// joint indices its skin weights use. Its id is the model's guid with a sub
// id derived from the model name.

#include <VqCore/Asset/AssetCommon.h>
#include <VqCore/Memory/ClassAllocator.h>
#include <VqCore/Memory/SystemAllocator.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/string/string.h>

#include <cstdint>

namespace VQ::RPI
{
    class SkinMetaAsset final : public Data::AssetData
    {
        friend class SkinMetaAssetCreator;

    public:
        VQ_RTTI(SkinMetaAsset, "{DEDBC099-A628-463F-81BB-47C45D1E1CB1}", Data::AssetData);
        VQ_CLASS_ALLOCATOR(SkinMetaAsset, VQ::SystemAllocator);

        static constexpr const char* DisplayName = "SkinMeta";
        static constexpr const char* Group = "Model";
        static constexpr const char* Extension = "skinMeta";

        static constexpr uint16_t InvalidJointIndex = 0xFFFF;
        using JointNameToIndexMap = VQStd::unordered_map<VQStd::string, uint16_t>;

        static void Reflect(VQ::ReflectContext* context);

        //! The model's guid with a sub id from its case-folded name; the invalid id, with an error, for an empty name.
        static Data::AssetId ConstructAssetId(const Data::AssetId& modelAssetId, const VQStd::string& modelAssetName);

        SkinMetaAsset() = default;
        ~SkinMetaAsset() override = default;

        void SetReady() { ExchangeStatus(Data::AssetStatus::Ready); }
        void SetJointNameToIndexMap(const JointNameToIndexMap& map) { m_jointNameToIndexMap = map; }
        const JointNameToIndexMap& GetJointNameToIndexMap() const { return m_jointNameToIndexMap; }
        //! Exact match of the whole name; InvalidJointIndex when it is not there.
        uint16_t GetJointIndexByName(const VQStd::string& jointName) const;

    private:
        JointNameToIndexMap m_jointNameToIndexMap;
    };
} // namespace VQ::RPI
