#pragma once
// Per vertex of a skinned mesh, the bones that move it with their weights, and
// the names of the bones behind the small integer ids the links use.

#include <SceneCore/DataTypes/IGraphObject.h>

#include <VqCore/std/string/string.h>

#include <cstddef>

namespace VQ::SceneAPI::DataTypes
{
    class ISkinWeightData : public IGraphObject
    {
    public:
        VQ_RTTI(ISkinWeightData, "{F7A6CC37-5904-4D25-B1A9-B25C192A4C64}", IGraphObject);

        //! One bone's influence on a vertex.
        struct Link
        {
            int boneId = 0;
            float weight = 0.0f;
        };

        ~ISkinWeightData() override = default;

        virtual std::size_t GetVertexCount() const = 0;
        virtual std::size_t GetLinkCount(std::size_t vertexIndex) const = 0;
        virtual const Link& GetLink(std::size_t vertexIndex, std::size_t linkIndex) const = 0;
        virtual std::size_t GetBoneCount() const = 0;
        virtual const VQStd::string& GetBoneName(int boneId) const = 0;
    };
} // namespace VQ::SceneAPI::DataTypes
