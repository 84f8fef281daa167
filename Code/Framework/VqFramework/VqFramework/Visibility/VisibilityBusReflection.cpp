#include <VqFramework/Visibility/OcclusionBus.h>
#include <VqFramework/Visibility/VisibleGeometryBus.h>

#include <VqCore/RTTI/BehaviorClassBuilder.h>
#include <VqCore/RTTI/BehaviorContext.h>
#include <VqCore/RTTI/BehaviorContextUtilities.h>
#include <VqCore/RTTI/BehaviorEBusBuilder.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <cstdio>

namespace VqFramework
{
    namespace
    {
        namespace Attributes = VQ::Script::Attributes;

        template<OcclusionState State>
        VQ::u32 OcclusionStateValue()
        {
            return static_cast<VQ::u32>(State);
        }

        template<class Builder>
        auto WithVisibilityAttributes(Builder builder)
        {
            return builder->Attribute(Attributes::Scope, Attributes::ScopeFlags::Common)
                ->Attribute(Attributes::Category, static_cast<const char*>("Visibility"))
                ->Attribute(Attributes::Module, static_cast<const char*>("visibility"));
        }
    } // namespace

    void OcclusionRequests::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Enum<OcclusionState>()
                ->Value("Unknown", OcclusionState::Unknown)
                ->Value("Hidden", OcclusionState::Hidden)
                ->Value("Visible", OcclusionState::Visible);
        }
        if (auto* behavior = VQ::RttiCast<VQ::BehaviorContext>(context))
        {
            struct Named
            {
                const char* m_name;
                VQ::u32 (*m_value)();
            };
            const Named states[] = { { "Unknown", &OcclusionStateValue<OcclusionState::Unknown> },
                { "Hidden", &OcclusionStateValue<OcclusionState::Hidden> }, { "Visible", &OcclusionStateValue<OcclusionState::Visible> } };
            for (const Named& state : states)
            {
                char name[64];
                std::snprintf(name, sizeof(name), "%.*s_%.*s", 14, "OcclusionState", int(std::char_traits<char>::length(state.m_name)), state.m_name);
                behavior->Property(name, state.m_value, nullptr);
            }
            WithVisibilityAttributes(behavior->EBus<OcclusionRequestBus>("OcclusionRequestBus"))
                ->Event("ClearOcclusionViewDebugInfo", &OcclusionRequests::ClearOcclusionViewDebugInfo)
                ->Event("CreateOcclusionView", &OcclusionRequests::CreateOcclusionView)
                ->Event("DestroyOcclusionView", &OcclusionRequests::DestroyOcclusionView)
                ->Event("UpdateOcclusionView", &OcclusionRequests::UpdateOcclusionView)
                ->Event("GetOcclusionViewEntityVisibility", &OcclusionRequests::GetOcclusionViewEntityVisibility)
                ->Event("GetOcclusionViewAabbVisibility", &OcclusionRequests::GetOcclusionViewAabbVisibility)
                ->Event("GetOcclusionViewAabbToAabbVisibility", &OcclusionRequests::GetOcclusionViewAabbToAabbVisibility)
                ->Event("GetOcclusionViewSphereToSphereVisibility", &OcclusionRequests::GetOcclusionViewSphereToSphereVisibility)
                ->Event("GetOcclusionViewEntityToEntityVisibility", &OcclusionRequests::GetOcclusionViewEntityToEntityVisibility);
        }
    }

    void VisibleGeometry::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Class<VisibleGeometry>()
                ->Version(0)
                ->Field("transform", &VisibleGeometry::m_transform)
                ->Field("vertices", &VisibleGeometry::m_vertices)
                ->Field("indices", &VisibleGeometry::m_indices)
                ->Field("transparent", &VisibleGeometry::m_transparent);
        }
        if (auto* behavior = VQ::RttiCast<VQ::BehaviorContext>(context))
        {
            using G = VisibleGeometry;
            behavior->Class<VisibleGeometry>("VisibleGeometry")
                ->Constructor()
                ->template Constructor<const VisibleGeometry&>()
                ->Attribute(Attributes::Scope, Attributes::ScopeFlags::Common)
                ->Attribute(Attributes::Category, static_cast<const char*>("Visibility"))
                ->Attribute(Attributes::Module, static_cast<const char*>("visibility"))
                ->Property("transform", +[](const G* g) { return g->m_transform; }, +[](G* g, const VQ::Matrix4x4& v) { g->m_transform = v; })
                ->Property("vertices", +[](const G* g) { return g->m_vertices; }, +[](G* g, const VQStd::vector<float>& v) { g->m_vertices = v; })
                ->Property("indices", +[](const G* g) { return g->m_indices; }, +[](G* g, const VQStd::vector<VQ::u32>& v) { g->m_indices = v; })
                ->Property("transparent", +[](const G* g) { return g->m_transparent; }, +[](G* g, bool v) { g->m_transparent = v; });
        }
    }

    void VisibleGeometryRequests::Reflect(VQ::ReflectContext* context)
    {
        if (auto* behavior = VQ::RttiCast<VQ::BehaviorContext>(context))
        {
            WithVisibilityAttributes(behavior->EBus<VisibleGeometryRequestBus>("VisibleGeometryRequestBus"))
                ->Event("BuildVisibleGeometry", &VisibleGeometryRequests::BuildVisibleGeometry, "GetVisibleGeometry");
        }
    }
} // namespace VqFramework
