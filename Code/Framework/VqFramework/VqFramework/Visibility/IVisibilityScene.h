#pragma once
// A named spatial index of world-space boxes. Queries visit the nodes that
// overlap a shape and hand each node's box and whole entry list to the
// callback; any per-entry test is the caller's. Callbacks run under the
// scene's reader lock: they must not insert, update or remove entries of the
// same scene, and the lists they get are valid only during the call.

#include <VqFramework/Visibility/VisibilityEntry.h>

#include <VqCore/Math/Capsule.h>
#include <VqCore/Math/Frustum.h>
#include <VqCore/Math/Hemisphere.h>
#include <VqCore/Math/Sphere.h>
#include <VqCore/Name/Name.h>
#include <VqCore/RTTI/RTTI.h>
#include <VqCore/std/containers.h>

namespace VqFramework
{
    class IVisibilityScene
    {
    public:
        VQ_RTTI(IVisibilityScene, "{822BC414-3CFC-40B0-9D1B-7A2E6D0E6F15}")

        struct NodeData
        {
            VQ::Aabb m_bounds;
            const VQStd::vector<VisibilityEntry*>& m_entries;
        };
        using EnumerateCallback = VQStd::function<void(const NodeData&)>;

        virtual ~IVisibilityScene() = default;

        virtual const VQ::Name& GetName() const = 0;
        //! Inserts the entry, or moves it after its box changed.
        virtual void InsertOrUpdateEntry(VisibilityEntry& entry) = 0;
        //! Nothing happens for an entry in no scene.
        virtual void RemoveEntry(VisibilityEntry& entry) = 0;
        virtual void Enumerate(const VQ::Aabb& aabb, const EnumerateCallback& callback) const = 0;
        virtual void Enumerate(const VQ::Sphere& sphere, const EnumerateCallback& callback) const = 0;
        virtual void Enumerate(const VQ::Hemisphere& hemisphere, const EnumerateCallback& callback) const = 0;
        virtual void Enumerate(const VQ::Capsule& capsule, const EnumerateCallback& callback) const = 0;
        virtual void Enumerate(const VQ::Frustum& frustum, const EnumerateCallback& callback) const = 0;
        //! Nodes overlapping `includeFrustum` that do not lie wholly inside `excludeFrustum`.
        virtual void Enumerate(const VQ::Frustum& includeFrustum, const VQ::Frustum& excludeFrustum, const EnumerateCallback& callback) const = 0;
        //! Every node that holds entries.
        virtual void EnumerateNoCull(const EnumerateCallback& callback) const = 0;
        virtual VQ::u32 GetEntryCount() const = 0;
    };
} // namespace VqFramework
