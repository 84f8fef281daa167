#pragma once
// The depth buffer that culling renders occluders into and tests occludees
// against, one per view. Stands in for a masked software occlusion-culling
// library: it is made with a requested implementation level (the widest one
// built here is used when the request is wider), given a resolution, cleared
// and destroyed, and holds one depth per pixel, 0 being the farthest (reverse
// depth). The pixels are allocated on the first write, so an idle view costs
// nothing. Writes and reads from several threads need the caller's ordering.
//
// Occluders are drawn as clip-space triangles; the stored depth of a pixel is
// 1/w of the nearest occluder that covers its centre. An occludee is tested as
// a screen rectangle in normalised device coordinates with its nearest w: it
// is hidden only when every pixel the rectangle touches holds an occluder
// nearer than that w.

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

        enum CullingResult : int
        {
            Visible = 0,
            Occluded = 1,
            //! Nothing of the triangles or the rectangle lies on the screen.
            ViewCulled = 3,
        };

        enum BackfaceWinding : int
        {
            BackfaceNone = 0,
            BackfaceCw = 1,
            BackfaceCcw = 2,
        };

        //! The planes triangles are clipped against; the near plane keeps w positive.
        enum ClipPlanes : int
        {
            ClipPlaneNone = 0,
            ClipPlaneLeft = 1,
            ClipPlaneRight = 2,
            ClipPlaneBottom = 4,
            ClipPlaneTop = 8,
            ClipPlaneSides = 0xF,
            ClipPlaneNear = 0x10,
            ClipPlaneAll = 0x1F,
        };

        //! Where x, y and w of a vertex lie: x at byte 0, y and w at the given offsets, `m_stride` bytes apart.
        struct VertexLayout
        {
            int m_stride = 16;
            int m_offsetY = 4;
            int m_offsetW = 12;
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

        //! Draws indexed triangles; with a null model-to-clip matrix (column-major 4x4) the vertices are
        //! clip-space (x, y, w), otherwise model-space (x, y, z) with z at the w offset. Visible when some pixel became nearer, ViewCulled when no triangle
        //! reached the screen, else Occluded.
        CullingResult RenderTriangles(const float* vertices, const unsigned int* triangles, int triangleCount,
            const float* modelToClipMatrix, BackfaceWinding backfaceWinding, ClipPlanes clipPlaneMask, const VertexLayout& vertexLayout);

        //! The rectangle (normalised device coordinates, y up) whose nearest point lies at `wMin`.
        CullingResult TestRect(float xMin, float yMin, float xMax, float yMax, float wMin) const;

    private:
        explicit MaskedOcclusionCulling(Implementation implementation)
            : m_implementation(implementation)
        {
        }

        struct ClipVertex
        {
            float m_x, m_y, m_w;
        };
        //! Draws one convex polygon whose vertices all have a positive w; true when a pixel became nearer.
        bool RasterizePolygon(const ClipVertex* polygon, int count, BackfaceWinding backfaceWinding, bool& reachedScreen);

        Implementation m_implementation;
        uint32_t m_width = 0;
        uint32_t m_height = 0;
        VQStd::vector<float> m_depths;
    };
} // namespace VQ::RPI
