#pragma once
// What a scene's ray-tracing feature offers the passes that trace rays: the
// top-level acceleration structure and the name it is imported under, the
// scene's ray-tracing resource group, the buffer pools shader tables are made
// from, the procedural geometry types with their intersection shaders, and
// two revisions. Any change of the revision means the scene's geometry
// changed and shader tables must be rebuilt; any change of the procedural
// type revision means the type list changed and pipeline states that name
// the types must be rebuilt. The feature itself (building the structures,
// counting the revisions) lives with the scene's renderer.

#include <Lumora/RPI.Public/FeatureProcessor.h>
#include <Lumora/RPI.Public/Shader/Shader.h>
#include <Lumora/RPI.Public/Shader/ShaderResourceGroup.h>

#include <Lumora/RHI/RayTracingAccelerationStructure.h>
#include <Lumora/RHI/RayTracingBufferPools.h>

#include <VqCore/Name/Name.h>
#include <VqCore/std/containers.h>

#include <cstdint>

namespace VQ::Render
{
    struct ProceduralGeometryType
    {
        //! Also the name of the type's hit group.
        VQ::Name m_name;
        //! Never null for a listed type.
        VQ::Data::Instance<VQ::RPI::Shader> m_intersectionShader;
        VQ::Name m_intersectionShaderName;
    };

    class RayTracingFeatureProcessorInterface : public VQ::RPI::FeatureProcessor
    {
    public:
        VQ_RTTI(RayTracingFeatureProcessorInterface, "{5017EFD3-A996-44B0-9ED2-C47609A2EE8D}", VQ::RPI::FeatureProcessor)

        //! Never null; its buffer is null while there is nothing to trace.
        virtual const VQ::RHI::Ptr<VQ::RHI::RayTracingTlas>& GetTlas() const = 0;
        virtual VQ::Name GetTlasAttachmentId() const = 0;
        virtual uint32_t GetRevision() const = 0;
        virtual uint32_t GetProceduralGeometryTypeRevision() const = 0;
        //! In the order their hit groups are laid out.
        virtual const VQStd::vector<ProceduralGeometryType>& GetProceduralGeometryTypes() const = 0;
        virtual const VQ::RHI::RayTracingBufferPools& GetBufferPools() const = 0;
        virtual bool HasRayTracingGeometry() const = 0;
        //! The devices the acceleration structures are built on.
        virtual VQ::RHI::MultiDevice::DeviceMask GetDeviceMask() const = 0;
        //! For binding slot 1.
        virtual VQ::Data::Instance<VQ::RPI::ShaderResourceGroup> GetRayTracingSceneSrg() const = 0;
    };
} // namespace VQ::Render
