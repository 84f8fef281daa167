#pragma once
// A mesh's tangents, one per vertex, with the set they belong to and how they were obtained.

#include <SceneCore/DataTypes/IGraphObject.h>
#include <SceneCore/DataTypes/TangentGenerationMethod.h>

#include <VqCore/Math/Vector4.h>

#include <cstddef>

namespace VQ::SceneAPI::DataTypes
{
    class IMeshVertexTangentData : public IGraphObject
    {
    public:
        VQ_RTTI(IMeshVertexTangentData, "{B24084FF-09B1-4EE5-BA5B-2D392E92ECC1}", IGraphObject);

        ~IMeshVertexTangentData() override = default;

        virtual std::size_t GetCount() const = 0;
        virtual const VQ::Vector4& GetTangent(std::size_t index) const = 0;
        virtual void SetTangent(std::size_t vertexIndex, const VQ::Vector4& tangent) = 0;
        virtual void SetTangentSetIndex(std::size_t setIndex) = 0;
        virtual std::size_t GetTangentSetIndex() const = 0;
        virtual TangentGenerationMethod GetGenerationMethod() const = 0;
        virtual void SetGenerationMethod(TangentGenerationMethod method) = 0;
    };
} // namespace VQ::SceneAPI::DataTypes
