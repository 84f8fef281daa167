#pragma once
// The depth buffer that culling renders occluders into and tests occludees
// against, one per view. Stands in for a masked software occlusion-culling
// library: it is made with a requested implementation level (the widest one
// built here is used when the request is wider), given a resolution, cleared
// and destroyed, and holds one depth per pixel, 0 being the farthest (reverse
// depth). The pixels are allocated on the first write, so an idle view costs
// nothing. Writes and reads from several threads need the caller's ordering.

#include <VqCore/std/containers.h>

#include <cstdint>

namespace VQ::RPI
{
    class MaskedOcclusionCulling
    {
    public:
        enum class Implementation : uint32_t
        {
            Scalar = 0,
            Sse2 = 1,
            Sse41 = 2,
            Avx2 = 3,
            Avx512 = 4,
        };

        static MaskedOcclusionCulling* Create(Implementation requested);
        static void Destroy(MaskedOcclusionCulling* buffer);

        Implementation GetImplementation() const { return m_implementation; }

        //! Drops the pixels; the next write allocates them at the new size.
        void SetResolution(uint32_t width, uint32_t height);
        void GetResolution(uint32_t& width, uint32_t& height) const;

        //! Every pixel back to the farthest depth.
        void ClearBuffer();
        //! Keeps the nearer (larger) of the stored and the given depth; outside the buffer nothing happens.
        void WriteDepth(uint32_t x, uint32_t y, float depth);
        //! The stored depth; 0 outside the buffer or before any write.
        float GetDepth(uint32_t x, uint32_t y) const;

    private:
        explicit MaskedOcclusionCulling(Implementation implementation)
            : m_implementation(implementation)
        {
        }

        Implementation m_implementation;
        uint32_t m_width = 0;
        uint32_t m_height = 0;
        VQStd::vector<float> m_depths;
    };
} // namespace VQ::RPI
