#pragma once
// What the renderer's skinning feature says about the vertex streams of
// skinned meshes: which streams the skinning shader reads and writes, their
// formats, element sizes and shader input names, and the skinning shader's
// vertex input contract. The service itself belongs to the skinning feature,
// outside this library; it is one process-wide object found through
// VQ::Interface, and the input buffers rely only on the operations below.

#include <Lumora/RPI.Reflect/Shader/ShaderInputContract.h>

#include <Lumora/RHI.Reflect/Format.h>
#include <Lumora/RHI.Reflect/ShaderSemantic.h>

#include <VqCore/Interface/Interface.h>
#include <VqCore/Name/Name.h>
#include <VqCore/RTTI/RTTI.h>

#include <cstdint>

namespace VQ::Render
{
    //! The source streams the skinning shader reads.
    enum class SkinnedMeshInputVertexStreams : uint8_t
    {
        Position = 0,
        Normal,
        Tangent,
        BiTangent,
        //! Bound as a raw, byte-addressed view.
        BlendIndices,
        //! Its element count per vertex is the number of joint influences per vertex.
        BlendWeights,
        NumVertexStreams
    };

    //! The deformed streams the skinning shader writes; stream 0 holds the positions.
    enum class SkinnedMeshOutputVertexStreams : uint8_t
    {
        Position = 0,
        Normal,
        Tangent,
        BiTangent,
        NumVertexStreams
    };

    inline constexpr uint8_t SkinnedMeshInputStreamCount = static_cast<uint8_t>(SkinnedMeshInputVertexStreams::NumVertexStreams);
    inline constexpr uint8_t SkinnedMeshOutputStreamCount = static_cast<uint8_t>(SkinnedMeshOutputVertexStreams::NumVertexStreams);

    //! One stream as the skinning feature describes it.
    struct SkinnedMeshVertexStreamInfo
    {
        VQ::RHI::Format m_elementFormat = VQ::RHI::Format::Unknown;
        uint32_t m_elementSize = 0;
        //! The input of the skinning shader's resource group the stream binds to.
        VQ::Name m_shaderResourceGroupName;
        VQ::RHI::ShaderSemantic m_semantic;
    };

    struct SkinnedMeshInputVertexStreamInfo : SkinnedMeshVertexStreamInfo
    {
        SkinnedMeshInputVertexStreams m_enum = SkinnedMeshInputVertexStreams::Position;
    };

    struct SkinnedMeshOutputVertexStreamInfo : SkinnedMeshVertexStreamInfo
    {
        SkinnedMeshOutputVertexStreams m_enum = SkinnedMeshOutputVertexStreams::Position;
        //! The input stream this output is computed from.
        SkinnedMeshInputVertexStreams m_correspondingInputVertexStream = SkinnedMeshInputVertexStreams::Position;
    };

    class SkinnedMeshVertexStreamPropertyInterface
    {
    public:
        VQ_RTTI(SkinnedMeshVertexStreamPropertyInterface, "{6A4E2F1C-9B3D-4C57-8E21-0D7F5A3B9C64}")

        static SkinnedMeshVertexStreamPropertyInterface* Get() { return VQ::Interface<SkinnedMeshVertexStreamPropertyInterface>::Get(); }

        virtual ~SkinnedMeshVertexStreamPropertyInterface() = default;

        //! Null when no input stream has the semantic.
        virtual const SkinnedMeshInputVertexStreamInfo* FindInputStreamBySemantic(const VQ::RHI::ShaderSemantic& semantic) const = 0;
        //! Null when no output stream has the semantic.
        virtual const SkinnedMeshOutputVertexStreamInfo* FindOutputStreamBySemantic(const VQ::RHI::ShaderSemantic& semantic) const = 0;
        //! Never fails for a stream below SkinnedMeshOutputStreamCount.
        virtual const SkinnedMeshOutputVertexStreamInfo& GetOutputStream(uint8_t stream) const = 0;
        virtual VQ::RPI::ShaderInputContract GetSkinningInputContract() const = 0;
    };
} // namespace VQ::Render
