#pragma once
// Per vertex of a skinned mesh, the bones that move it with their weights, and a
// two-way table between bone names and the small integer ids the links use (ids
// 0, 1, 2 ... in the order names are first asked for). Links hold whatever bone
// id the caller stores. Bad vertex or link indices and unknown bone ids are
// reported as assertions; the tables are then left unchanged and reads answer
// an empty value.

#include <SceneCore/DataTypes/ISkinWeightData.h>

#include <VqCore/std/containers.h>

namespace VQ::SceneData::GraphData
{
    class SkinWeightData : public VQ::SceneAPI::DataTypes::ISkinWeightData
    {
    public:
        VQ_RTTI(SkinWeightData, "{2175A399-8EAA-4BFF-9720-C5FED739717E}", VQ::SceneAPI::DataTypes::ISkinWeightData);

        using Link = VQ::SceneAPI::DataTypes::ISkinWeightData::Link;
        using Links = VQStd::vector<Link>;

        ~SkinWeightData() override = default;

        //! Writes the description listed in GraphDataDebugOutput.cpp.
        void GetDebugOutput(VQ::SceneAPI::Utilities::DebugOutput& output) const override;

        std::size_t GetVertexCount() const override;
        std::size_t GetLinkCount(std::size_t vertexIndex) const override;
        const Link& GetLink(std::size_t vertexIndex, std::size_t linkIndex) const override;
        std::size_t GetBoneCount() const override;
        const VQStd::string& GetBoneName(int boneId) const override;

        Link& GetLink(std::size_t vertexIndex, std::size_t linkIndex);
        //! Makes the table exactly that many vertices long; new vertices have no links.
        void ResizeContainerSpace(std::size_t size);
        void AppendLink(std::size_t vertexIndex, const Link& link);
        //! Inserts after every link of equal or greater weight, so a list built this
        //! way stays in falling weight with ties in the order they were added.
        void AddAndSortLink(std::size_t vertexIndex, const Link& link);
        //! The name's id, given out on first request.
        int GetBoneId(const VQStd::string& boneName);

        VQStd::vector<Links>& GetLinks() { return m_vertexLinks; }
        const VQStd::vector<Links>& GetLinks() const { return m_vertexLinks; }

    protected:
        bool IsValidVertex(std::size_t vertexIndex) const;
        bool IsValidLink(std::size_t vertexIndex, std::size_t linkIndex) const;

        VQStd::vector<Links> m_vertexLinks;
        VQStd::unordered_map<VQStd::string, int> m_boneNameIdMap;
        VQStd::unordered_map<int, VQStd::string> m_boneIdNameMap;
        //! What failing reads answer; never written.
        Link m_emptyLink;
        VQStd::string m_emptyName;
    };
} // namespace VQ::SceneData::GraphData
