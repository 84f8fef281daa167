#pragma once
// The bone at the root of a skeleton: a BoneData in every respect but its type,
// so that processing can find where a skeleton starts. Not reflected.

#include <SceneData/GraphData/BoneData.h>

namespace VQ::SceneData::GraphData
{
    class RootBoneData : public BoneData
    {
    public:
        VQ_RTTI(RootBoneData, "{EB1FCB42-77A2-4EBA-B70B-8BB1B6948355}", BoneData);

        ~RootBoneData() override = default;
    };
} // namespace VQ::SceneData::GraphData
