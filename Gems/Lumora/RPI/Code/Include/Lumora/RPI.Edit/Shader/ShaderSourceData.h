#pragma once
// The JSON source of a shader: its source file, the draw list it belongs to,
// its render states, entry points, build arguments, option defaults and
// supervariants. The whole file format is the reflection below: JSON keys are
// the serialized field names. No compiler of these sources is part of this
// program.

#include <Lumora/RHI.Reflect/NameHasher.h>
#include <Lumora/RHI.Reflect/RenderStates.h>
#include <Lumora/RHI.Reflect/ShaderBuildArguments.h>
#include <Lumora/RPI.Reflect/Shader/ShaderStageType.h>

#include <VqCore/Memory/ClassAllocator.h>
#include <VqCore/Memory/SystemAllocator.h>
#include <VqCore/Name/Name.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/string/string.h>

namespace VQ::RPI
{
    struct ShaderSourceData
    {
        VQ_TYPE_INFO(VQ::RPI::ShaderSourceData, "{A67CBFDC-A414-46C5-A89E-676D16C659FD}")
        VQ_CLASS_ALLOCATOR(ShaderSourceData, VQ::SystemAllocator)

        //! Serialize, edit and behavior contexts; the nested records and the stage enumeration come along.
        static void Reflect(VQ::ReflectContext* context);

        struct EntryPoint
        {
            VQ_TYPE_INFO(VQ::RPI::ShaderSourceData::EntryPoint, "{B37B49B0-9DCF-42A8-908E-92960D1231C1}")
            VQ_CLASS_ALLOCATOR(EntryPoint, VQ::SystemAllocator)

            VQStd::string m_name;
            ShaderStageType m_type = ShaderStageType::Vertex;
        };

        struct ProgramSettings
        {
            VQ_TYPE_INFO(VQ::RPI::ShaderSourceData::ProgramSettings, "{520FB44C-1C61-432B-8365-D47A93606CEA}")
            VQ_CLASS_ALLOCATOR(ProgramSettings, VQ::SystemAllocator)

            VQStd::vector<EntryPoint> m_entryPoints;
        };

        struct SupervariantInfo
        {
            VQ_TYPE_INFO(VQ::RPI::ShaderSourceData::SupervariantInfo, "{7D6FA2F2-512A-43E4-8823-502D65DAB0F4}")
            VQ_CLASS_ALLOCATOR(SupervariantInfo, VQ::SystemAllocator)

            VQ::Name m_name;
            VQ::RHI::ShaderBuildArguments m_removeBuildArguments;
            VQ::RHI::ShaderBuildArguments m_addBuildArguments;
            VQStd::vector<VQStd::string> m_definitions;
        };

        //! Whether a listed back end has exactly this name (case-sensitive).
        bool IsRhiBackendDisabled(const VQ::Name& rhiName) const;

        VQStd::string m_source;
        VQ::Name m_drawListName;
        VQ::RHI::DepthStencilState m_depthStencilState;
        VQ::RHI::RasterState m_rasterState;
        VQ::RHI::BlendState m_blendState;
        VQ::RHI::TargetBlendState m_globalTargetBlendState;
        //! Render-target index to its blending, for the targets that differ from the global one.
        VQStd::unordered_map<uint32_t, VQ::RHI::TargetBlendState> m_targetBlendStates;
        ProgramSettings m_programSettings;
        VQ::RHI::ShaderBuildArguments m_removeBuildArguments;
        VQ::RHI::ShaderBuildArguments m_addBuildArguments;
        VQStd::vector<VQStd::string> m_definitions;
        //! Option name to the name of its default value.
        VQStd::unordered_map<VQ::Name, VQ::Name, VQ::RHI::NameHasher> m_shaderOptionValues;
        VQStd::vector<VQStd::string> m_disabledRhiBackends;
        VQStd::vector<SupervariantInfo> m_supervariants;
        bool m_keepTempFolder = false;
    };
} // namespace VQ::RPI
