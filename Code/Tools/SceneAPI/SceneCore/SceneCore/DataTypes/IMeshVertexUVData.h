#pragma once
// A mesh's texture coordinates, one per vertex, told apart from other UV sets by name.

#include <SceneCore/DataTypes/IGraphObject.h>

#include <VqCore/Math/Vector2.h>
#include <VqCore/Name/Name.h>

#include <cstddef>

namespace VQ::SceneAPI::DataTypes
{
    class IMeshVertexUVData : public IGraphObject
    {
    public:
        VQ_RTTI(IMeshVertexUVData, "{C45B2027-5D0A-400A-9689-88C9A27EFE57}", IGraphObject);

        ~IMeshVertexUVData() override = default;

        virtual const VQ::Name& GetCustomName() const = 0;
        virtual std::size_t GetCount() const = 0;
        virtual const VQ::Vector2& GetUV(std::size_t index) const = 0;
    };
} // namespace VQ::SceneAPI::DataTypes
