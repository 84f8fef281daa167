/*
 * Gives indexed read and write access to a bitangent stream that runs parallel to the mesh's
 * vertices, along with its set index and generation method.
 */
#pragma once
// A mesh's bitangents, one per vertex, with the set they belong to and how they were obtained.

#include <SceneCore/DataTypes/IGraphObject.h>
#include <SceneCore/DataTypes/TangentGenerationMethod.h>

#include <VqCore/Math/Vector3.h>

#include <cstddef>

namespace VQ::SceneAPI::DataTypes
{
    class IMeshVertexBitangentData : public IGraphObject
    {
    public:
        VQ_RTTI(IMeshVertexBitangentData, "{6C8F6109-B0BD-49D1-A998-4A4946557DF9}", IGraphObject);

        ~IMeshVertexBitangentData() override = default;

        virtual std::size_t GetCount() const = 0;
        virtual const VQ::Vector3& GetBitangent(std::size_t index) const = 0;
        // The interface has no call to resize the stream, so the index has to address an existing
        // element, below GetCount().
        virtual void SetBitangent(std::size_t vertexIndex, const VQ::Vector3& bitangent) = 0;
        virtual void SetBitangentSetIndex(std::size_t setIndex) = 0;
        virtual std::size_t GetBitangentSetIndex() const = 0;
        virtual TangentGenerationMethod GetGenerationMethod() const = 0;
        // Records how the values were obtained separately from the values, so a caller that
        // replaces the bitangents has to update it itself.
        virtual void SetGenerationMethod(TangentGenerationMethod method) = 0;
    };
} // namespace VQ::SceneAPI::DataTypes
