#pragma once
// Finds the aliasing barriers of one frame's transient resources in an aliased
// heap. The heap hands over each resource when it is deactivated; the tracker
// keeps, sorted by first byte, the byte ranges still owned by their last user,
// and for each earlier user that a new resource overlaps asks the back end,
// once per pair between two Reset calls, to record a barrier from the earlier
// resource to the new one. A back end derives from it and records barriers in
// its own form. Takes no locks: the heap's owner drives it from one thread.

#include <Lumora/RHI.Reflect/PlatformLimitsDescriptor.h>

#include <VqCore/Name/Name.h>
#include <VqCore/RTTI/RTTI.h>
#include <VqCore/std/containers.h>

#include <cstdint>
#include <utility>

namespace VQ::RHI
{
    class Scope;
    class DeviceResource;

    //! One resource's use of heap bytes [m_byteOffsetFront, m_byteOffsetBack], both inclusive.
    struct AliasedResource
    {
        VQ::Name m_attachmentId;
        Scope* m_beginScope = nullptr;
        Scope* m_endScope = nullptr;
        DeviceResource* m_resource = nullptr;
        uint64_t m_byteOffsetFront = 0;
        uint64_t m_byteOffsetBack = 0;
        AliasedResourceType m_type = AliasedResourceType::Buffer;
    };

    class AliasingBarrierTracker
    {
    public:
        VQ_RTTI(AliasingBarrierTracker, "{5C3F2D9E-8B41-4A7C-9E63-1D2B7A94C058}");

        //! How b's byte range covers a's.
        enum class OverlapType : uint32_t
        {
            None = 0,
            Partial,
            Full
        };

        virtual ~AliasingBarrierTracker() = default;

        //! Forgets the active ranges and the barriers requested so far.
        void Reset();

        //! Requests the barriers from every active range that r overlaps, then makes r the owner of its bytes.
        void AddResource(const AliasedResource& resource);

        void End();

        OverlapType GetOverlap(const AliasedResource& a, const AliasedResource& b) const;

        //! Requests a barrier from before to after unless this pair requested one since the last Reset.
        void TryAppendBarrier(const AliasedResource& before, const AliasedResource& after);

        const VQStd::vector<AliasedResource>& GetActiveResources() const { return m_activeResources; }

    protected:
        virtual void AddResourceInternal(const AliasedResource& resource);
        virtual void ResetInternal();
        virtual void EndInternal();
        //! Records one aliasing barrier from before to after.
        virtual void AppendBarrierInternal(const AliasedResource& before, const AliasedResource& after) = 0;

    private:
        //! The resources of one requested barrier, earlier first. The set keeps the pair itself: two pairs
        //! whose addresses fold to one 64-bit key are still two barriers.
        using ResourcePair = std::pair<const DeviceResource*, const DeviceResource*>;
        struct PairHash
        {
            size_t operator()(const ResourcePair& pair) const;
        };

        VQStd::vector<AliasedResource> m_activeResources;
        VQStd::unordered_set<ResourcePair, PairHash> m_barrierKeys;
        //! Counts the calls that change the active list, so a walk can tell that a hook changed it.
        uint64_t m_changes = 0;
    };
} // namespace VQ::RHI
