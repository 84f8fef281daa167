/*
 * Lets callers ask whether an entity, box or sphere is hidden in an occlusion view. The view name
 * is the only link between calls: the same name creates a view, gives it a camera, queries it and
 * destroys it.
 */
#pragma once
// Occlusion queries against named occlusion views, answered by a renderer at
// its scene's id. Nothing in the framework handles this bus; it declares the
// requests and reflects them for scripts.

#include <VqCore/Component/EntityId.h>
#include <VqCore/EBus/EBus.h>
#include <VqCore/Math/Aabb.h>
#include <VqCore/Math/Matrix4x4.h>
#include <VqCore/Math/Sphere.h>
#include <VqCore/Math/Uuid.h>
#include <VqCore/Name/Name.h>

#include <VqCore/std/containers.h>

namespace VQ
{
    // A forward declaration is enough, as Reflect takes only a pointer.
    class ReflectContext;
}

namespace VqFramework
{
    namespace OcclusionStateNamespace
    {
        // Zero is Unknown, so a value-initialised state claims neither result. Testing for Visible
        // alone would lump Unknown together with Hidden.
        enum class OcclusionState : VQ::u32
        {
            Unknown = 0,
            Hidden,
            Visible,
        };

        // Found by argument-dependent lookup through the enum in type_identity, so this function
        // and the name function below must stay in the enum's own namespace; the alias further
        // down does not change that namespace.
        inline VQ::Uuid GetZenoTypeId(VQ::Adl, VQStd::type_identity<OcclusionState>)
        {
            static const VQ::Uuid s_id = VQ::Uuid::CreateString("{3E1B0B6E-8C5C-4C61-9B3F-6C7A2C1D9E44}");
            return s_id;
        }
        inline VQ::TypeNameString GetZenoTypeName(VQ::Adl, VQStd::type_identity<OcclusionState>) { return VQ::TypeNameString("OcclusionState"); }
    } // namespace OcclusionStateNamespace
    using OcclusionState = OcclusionStateNamespace::OcclusionState;

    class OcclusionRequests : public VQ::EBusTraits
    {
    public:
        static constexpr VQ::EBusAddressPolicy AddressPolicy = VQ::EBusAddressPolicy::ById;
        // More than one handler may share an id, so a caller that takes a return value cannot
        // assume a single answer.
        static constexpr VQ::EBusHandlerPolicy HandlerPolicy = VQ::EBusHandlerPolicy::Multiple;
        using BusIdType = VQ::Uuid;

        // Static, hence not a request that handlers implement.
        static void Reflect(VQ::ReflectContext* context);

        virtual ~OcclusionRequests() = default;

        virtual void ClearOcclusionViewDebugInfo() = 0;
        //! Not offered to scripts.
        virtual bool IsOcclusionView(const VQ::Name& viewName) const = 0;
        virtual bool CreateOcclusionView(const VQ::Name& viewName) = 0;
        virtual bool DestroyOcclusionView(const VQ::Name& viewName) = 0;
        virtual bool UpdateOcclusionView(const VQ::Name& viewName, const VQ::Vector3& cameraWorldPos, const VQ::Matrix4x4& viewProjMatrix) = 0;
        virtual OcclusionState GetOcclusionViewEntityVisibility(const VQ::Name& viewName, const VQ::EntityId& entityId) const = 0;
        virtual OcclusionState GetOcclusionViewAabbVisibility(const VQ::Name& viewName, const VQ::Aabb& bounds) const = 0;
        // The returned states carry no reference to their targets, here and in the two list
        // queries below, so a caller can pair them only by position in the list.
        virtual VQStd::vector<OcclusionState> GetOcclusionViewAabbToAabbVisibility(
            const VQ::Name& viewName, const VQ::Aabb& sourceAabb, const VQStd::vector<VQ::Aabb>& targetAabbs) const = 0;
        virtual VQStd::vector<OcclusionState> GetOcclusionViewSphereToSphereVisibility(
            const VQ::Name& viewName, const VQ::Sphere& sourceSphere, const VQStd::vector<VQ::Sphere>& targetSpheres) const = 0;
        virtual VQStd::vector<OcclusionState> GetOcclusionViewEntityToEntityVisibility(
            const VQ::Name& viewName, const VQ::EntityId& sourceEntityId, const VQStd::vector<VQ::EntityId>& targetEntityIds) const = 0;
    };

    using OcclusionRequestBus = VQ::EBus<OcclusionRequests>;
} // namespace VqFramework
