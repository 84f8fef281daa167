#pragma once
// The settings a pass class reads from its template or request. Each pass
// class that needs settings has a record derived from this one; a pass takes
// the request's record when there is one, else the template's, else its
// descriptor's, and uses it only when an RTTI cast to the class it needs
// succeeds. Records are shared between templates, requests and passes.

#include <Lumora/RPI.Reflect/Pass/PassConnection.h>

#include <VqCore/Name/Name.h>
#include <VqCore/RTTI/RTTI.h>
#include <VqCore/std/containers.h>

namespace VQ::RPI
{
    struct PassData
    {
        VQ_RTTI(PassData, "{F8594AE8-2588-4D64-89E5-B078A46A9AE4}")

        //! Registers PipelineGlobalConnection first, then this record.
        static void Reflect(VQ::ReflectContext* context);

        virtual ~PassData() = default;

        //! Slots the pass exports under pipeline-global names.
        VQStd::vector<PipelineGlobalConnection> m_pipelineGlobalConnections;
        //! The render pipeline view the pass works for; a render pass then binds that view's resource group.
        VQ::Name m_pipelineViewTag;
        //! Taken only when it names an existing device; otherwise the pass keeps its default device.
        int32_t m_deviceIndex = -1;
        //! A parent merges its child render passes into subpasses, when the hardware interface can.
        bool m_mergeChildrenAsSubpasses = false;
        bool m_canBeSubpass = true;
    };
} // namespace VQ::RPI
