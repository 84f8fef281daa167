#pragma once
// What a render pipeline is made from: its name (also its root pass's), the
// pass template of its root, its main view tag and material pipeline tag,
// its render settings, its anti-aliasing method and three switches. Stored
// in any serialized form, usually as a generic asset's object.

#include <Lumora/RPI.Reflect/System/PipelineRenderSettings.h>

#include <VqCore/RTTI/TypeInfoSimple.h>
#include <VqCore/std/string/string.h>

namespace VQ
{
    class ReflectContext;
}

namespace VQ::RPI
{
    struct RenderPipelineDescriptor
    {
        VQ_TYPE_INFO(RenderPipelineDescriptor, "{B1A5CF41-AC8D-440E-A1E9-3544D7F3445B}")

        static void Reflect(VQ::ReflectContext* context);

        //! The pass template the root pass is made from.
        VQStd::string m_rootPassTemplate;
        VQStd::string m_mainViewTag = "MainCamera";
        VQStd::string m_name;
        //! Also one of the pipeline's two draw-filter tags.
        VQStd::string m_materialPipelineTag = "MainPipeline";
        PipelineRenderSettings m_renderSettings;
        //! The pipeline renders once.
        bool m_executeOnce = false;
        //! Feature processors may add their passes to the pipeline.
        bool m_allowModification = false;
        //! Taken only when the hardware interface supports subpass merging.
        bool m_allowSubpassMerging = false;
        VQStd::string m_defaultAAMethod = "MSAA";
    };
} // namespace VQ::RPI
