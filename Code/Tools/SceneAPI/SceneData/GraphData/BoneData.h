#pragma once
// One bone of a skeleton: the world transform it contributes and the scene-graph
// node (index and name) it stands for. A default bone has no node and the
// identity as its transform until one is given.

#include <SceneCore/Containers/SceneGraph.h>
#include <SceneCore/DataTypes/IBoneData.h>

#include <string>

namespace VQ
{
    class ReflectContext;
}

namespace VQ::SceneData::GraphData
{
    class BoneData : public VQ::SceneAPI::DataTypes::IBoneData
    {
    public:
        VQ_RTTI(BoneData, "{EDFB7CDB-DA39-41F1-800D-1E10421849E5}", VQ::SceneAPI::DataTypes::IBoneData);

        using NodeIndex = VQ::SceneAPI::Containers::SceneGraph::NodeIndex;

        static void Reflect(VQ::ReflectContext* context);

        BoneData() = default;
        BoneData(const BoneData&) = default;
        BoneData(BoneData&&) = default;
        BoneData& operator=(const BoneData&) = default;
        BoneData& operator=(BoneData&&) = default;
        ~BoneData() override = default;

        //! Writes the description listed in GraphDataDebugOutput.cpp.
        void GetDebugOutput(VQ::SceneAPI::Utilities::DebugOutput& output) const override;

        const VQ::Matrix3x4& GetWorldTransform() const override { return m_worldTransform; }

        void SetWorldTransform(const VQ::Matrix3x4& transform) { m_worldTransform = transform; }
        void SetBoneNodeIndex(NodeIndex index) { m_boneNodeIndex = index; }
        void SetBoneNodeName(std::string name) { m_boneNodeName = std::move(name); }
        std::string& GetBoneNodeName() { return m_boneNodeName; }
        NodeIndex& GetBoneNodeIndex() { return m_boneNodeIndex; }

    protected:
        VQ::Matrix3x4 m_worldTransform = VQ::Matrix3x4::CreateIdentity();
        NodeIndex m_boneNodeIndex;
        std::string m_boneNodeName;
    };
} // namespace VQ::SceneData::GraphData
