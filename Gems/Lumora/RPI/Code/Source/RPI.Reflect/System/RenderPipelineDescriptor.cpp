/*
 * Registers the render pipeline descriptor for serialization, so that a pipeline's name, root pass
 * template, render settings and switches can be stored as data. A context of another kind is left
 * alone.
 */
#include <Lumora/RPI.Reflect/System/RenderPipelineDescriptor.h>

#include <VqCore/Serialization/SerializeContext.h>

namespace VQ::RPI
{
    void RenderPipelineDescriptor::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            // The quoted names are what saved descriptors refer to, so renaming a member is
            // harmless to them while renaming its string is not.
            serialize->Class<RenderPipelineDescriptor>()
                ->Version(2)
                ->Field("Name", &RenderPipelineDescriptor::m_name)
                ->Field("MainViewTag", &RenderPipelineDescriptor::m_mainViewTag)
                ->Field("RootPassTemplate", &RenderPipelineDescriptor::m_rootPassTemplate)
                ->Field("MaterialPipelineTag", &RenderPipelineDescriptor::m_materialPipelineTag)
                ->Field("ExecuteOnce", &RenderPipelineDescriptor::m_executeOnce)
                ->Field("RenderSettings", &RenderPipelineDescriptor::m_renderSettings)
                ->Field("DefaultAAMethod", &RenderPipelineDescriptor::m_defaultAAMethod)
                ->Field("AllowModification", &RenderPipelineDescriptor::m_allowModification)
                ->Field("AllowSubpassMerging", &RenderPipelineDescriptor::m_allowSubpassMerging);
        }
    }
} // namespace VQ::RPI
