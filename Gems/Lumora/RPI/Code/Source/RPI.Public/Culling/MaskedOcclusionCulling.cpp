/*
 * Keeps a CPU depth buffer of 1/w per pixel, so a larger value is nearer and 0 means nothing
 * drawn. RenderTriangles clips each triangle at the near plane and hands the polygon to
 * RasterizePolygon, which keeps the nearest value per pixel; TestRect then asks whether a screen
 * rectangle could show in front of what is stored. SetResolution must come first, since a zero
 * width or height turns drawing and testing into ViewCulled. The storage is allocated by the first
 * write that needs it, and an empty buffer reads as nothing drawn.
 */
#include <Lumora/RPI.Public/Culling/MaskedOcclusionCulling.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace VQ::RPI
{
    MaskedOcclusionCulling* MaskedOcclusionCulling::Create(Implementation requested)
    {
        // Only the portable implementation is built; wider requests fall back to it.
        VQ_UNUSED(requested);
        // The caller owns the result and gives it back through Destroy.
        return new MaskedOcclusionCulling(Implementation::Scalar);
    }

    void MaskedOcclusionCulling::Destroy(MaskedOcclusionCulling* buffer)
    {
        delete buffer;
    }

    void MaskedOcclusionCulling::SetResolution(uint32_t width, uint32_t height)
    {
        m_width = width;
        m_height = height;
        // Old contents are dropped even when the size stays the same, because the row length used
        // for indexing may have changed. The next write allocates at the new size.
        m_depths.clear();
        m_depths.shrink_to_fit();
    }

    void MaskedOcclusionCulling::GetResolution(uint32_t& width, uint32_t& height) const
    {
        width = m_width;
        height = m_height;
    }

    void MaskedOcclusionCulling::ClearBuffer()
    {
        // 0 is 1/w at infinite distance, so any positive depth replaces it. Before the first write
        // the vector is empty and this does nothing.
        std::fill(m_depths.begin(), m_depths.end(), 0.0f);
    }

    void MaskedOcclusionCulling::WriteDepth(uint32_t x, uint32_t y, float depth)
    {
        // With a resolution of 0 every coordinate fails this test, so nothing is ever allocated
        // for it.
        if (x >= m_width || y >= m_height)
        {
            return;
        }
        if (m_depths.empty())
        {
            m_depths.assign(static_cast<size_t>(m_width) * m_height, 0.0f);
        }
        // Rows lie one after another: at width 640, pixel (3, 2) is element 2 * 640 + 3 = 1283.
        // The cast makes the product size_t wide.
        float& stored = m_depths[static_cast<size_t>(y) * m_width + x];
        // The nearer surface wins: a stored 0.5 (w = 2) stays when 0.25 (w = 4) is written.
        stored = std::max(stored, depth);
    }

    float MaskedOcclusionCulling::GetDepth(uint32_t x, uint32_t y) const
    {
        if (x >= m_width || y >= m_height || m_depths.empty())
        {
            return 0.0f;
        }
        return m_depths[static_cast<size_t>(y) * m_width + x];
    }
} // namespace VQ::RPI

namespace VQ::RPI
{
    namespace
    {
        // Below this w a vertex counts as on or behind the eye.
        constexpr float NearW = 1e-6f;

        // Stride and offset count bytes, not floats: vertex 2 at stride 16 and offset 12 is read
        // from byte 44. Copying the bytes lets the layout place a float at any alignment.
        float ReadFloat(const float* vertices, int vertex, int stride, int offset)
        {
            const auto* bytes = reinterpret_cast<const unsigned char*>(vertices) + static_cast<size_t>(vertex) * stride + offset;
            float value;
            std::memcpy(&value, bytes, sizeof(value));
            return value;
        }
    } // namespace

    // Visible means some pixel became nearer, Occluded that triangles reached the screen but
    // changed no pixel, ViewCulled that none got that far. Triangles are tested against those
    // drawn earlier in the same call as well as in previous ones.
    MaskedOcclusionCulling::CullingResult MaskedOcclusionCulling::RenderTriangles(const float* vertices, const unsigned int* triangles,
        int triangleCount, const float* modelToClipMatrix, BackfaceWinding backfaceWinding, ClipPlanes clipPlaneMask,
        const VertexLayout& vertexLayout)
    {
        if (!vertices || !triangles || triangleCount <= 0 || m_width == 0 || m_height == 0)
        {
            return ViewCulled;
        }
        bool anyVisible = false;
        bool reachedScreen = false;
        for (int triangle = 0; triangle < triangleCount; ++triangle)
        {
            ClipVertex corners[3];
            for (int corner = 0; corner < 3; ++corner)
            {
                const int index = static_cast<int>(triangles[triangle * 3 + corner]);
                const float x = ReadFloat(vertices, index, vertexLayout.m_stride, 0);
                const float y = ReadFloat(vertices, index, vertexLayout.m_stride, vertexLayout.m_offsetY);
                const float w = ReadFloat(vertices, index, vertexLayout.m_stride, vertexLayout.m_offsetW);
                if (modelToClipMatrix)
                {
                    // Model-space vertices are (x, y, z, 1) with z where clip-space ones keep w. Column-major:
                    // element (row, column) at [column * 4 + row].
                    const float* m = modelToClipMatrix;
                    const float z = w;
                    corners[corner] = { m[0] * x + m[4] * y + m[8] * z + m[12], m[1] * x + m[5] * y + m[9] * z + m[13],
                                        m[3] * x + m[7] * y + m[11] * z + m[15] };
                }
                else
                {
                    corners[corner] = { x, y, w };
                }
            }

            // Clip against the near plane (w = NearW) so that every drawn vertex projects.
            ClipVertex polygon[4];
            // One plane cuts a triangle into at most four corners: with one corner behind, two are
            // kept and two crossings added; with two behind, one is kept and two are added; with
            // all behind, none remain.
            int count = 0;
            const bool clipNear = (clipPlaneMask & ClipPlaneNear) != 0;
            for (int i = 0; i < 3; ++i)
            {
                const ClipVertex& a = corners[i];
                const ClipVertex& b = corners[(i + 1) % 3];
                const bool aInside = a.m_w > NearW;
                const bool bInside = b.m_w > NearW;
                if (aInside)
                {
                    polygon[count++] = a;
                }
                if (clipNear && aInside != bInside)
                {
                    // The two w values lie on different sides of NearW, so the divisor is not 0.
                    // From w = -1 to w = 3, t is about 0.25.
                    const float t = (NearW - a.m_w) / (b.m_w - a.m_w);
                    polygon[count++] = { a.m_x + (b.m_x - a.m_x) * t, a.m_y + (b.m_y - a.m_y) * t, NearW };
                }
            }
            // Without near clipping no crossing points are added, so one corner at or below NearW
            // drops the whole triangle.
            if (!clipNear && count < 3)
            {
                continue;
            }
            // Later triangles are still rasterized once anyVisible is set, as their depth has to
            // reach the buffer too.
            if (count >= 3 && RasterizePolygon(polygon, count, backfaceWinding, reachedScreen))
            {
                anyVisible = true;
            }
        }
        return anyVisible ? Visible : (reachedScreen ? Occluded : ViewCulled);
    }

    // Expects at most four corners, each with w of at least NearW. It only ever sets
    // reachedScreen, so the caller can gather it over many polygons.
    bool MaskedOcclusionCulling::RasterizePolygon(const ClipVertex* polygon, int count, BackfaceWinding backfaceWinding, bool& reachedScreen)
    {
        struct ScreenVertex
        {
            float m_x, m_y, m_depth;
        };
        ScreenVertex screen[4];
        for (int i = 0; i < count; ++i)
        {
            const float invW = 1.0f / polygon[i].m_w;
            // Device x from -1 to 1 becomes 0 to m_width, while y is flipped: y = 1 lands on row
            // 0, the top.
            screen[i] = { (polygon[i].m_x * invW * 0.5f + 0.5f) * static_cast<float>(m_width),
                          (0.5f - polygon[i].m_y * invW * 0.5f) * static_cast<float>(m_height), invW };
        }
        bool anyWritten = false;
        // A convex polygon is a fan of triangles around its first vertex.
        for (int i = 1; i + 1 < count; ++i)
        {
            const ScreenVertex& a = screen[0];
            const ScreenVertex& b = screen[i];
            const ScreenVertex& c = screen[i + 1];
            // Screen y points down, so a counter-clockwise triangle in device space has a negative area here.
            const float area = (b.m_x - a.m_x) * (c.m_y - a.m_y) - (b.m_y - a.m_y) * (c.m_x - a.m_x);
            // An area of 0 has no inside and would make invArea infinite.
            if (area == 0.0f || !std::isfinite(area))
            {
                continue;
            }
            // Skipped before reachedScreen is set, so a mesh with only back faces yields
            // ViewCulled, not Occluded.
            if ((backfaceWinding == BackfaceCw && area > 0.0f) || (backfaceWinding == BackfaceCcw && area < 0.0f))
            {
                continue;
            }
            // Clamping to the buffer keeps the casts and the index below in range. The upper
            // bounds are exclusive: x from 2.3 to 5.1 visits columns 2 to 5.
            const float minX = std::max(0.0f, std::floor(std::min({ a.m_x, b.m_x, c.m_x })));
            const float maxX = std::min(static_cast<float>(m_width), std::ceil(std::max({ a.m_x, b.m_x, c.m_x })));
            const float minY = std::max(0.0f, std::floor(std::min({ a.m_y, b.m_y, c.m_y })));
            const float maxY = std::min(static_cast<float>(m_height), std::ceil(std::max({ a.m_y, b.m_y, c.m_y })));
            if (minX >= maxX || minY >= maxY)
            {
                continue;
            }
            // Set by the bounds alone: a triangle too thin to cover a pixel centre still counts as
            // having reached the screen.
            reachedScreen = true;
            if (m_depths.empty())
            {
                m_depths.assign(static_cast<size_t>(m_width) * m_height, 0.0f);
            }
            const float invArea = 1.0f / area;
            for (uint32_t y = static_cast<uint32_t>(minY); y < static_cast<uint32_t>(maxY); ++y)
            {
                const float py = static_cast<float>(y) + 0.5f;
                for (uint32_t x = static_cast<uint32_t>(minX); x < static_cast<uint32_t>(maxX); ++x)
                {
                    const float px = static_cast<float>(x) + 0.5f;
                    // Each weight is a sub-triangle's signed area over the whole one's. Dividing
                    // by the signed area makes the weights positive inside for either winding.
                    const float wa = ((b.m_x - px) * (c.m_y - py) - (b.m_y - py) * (c.m_x - px)) * invArea;
                    const float wb = ((c.m_x - px) * (a.m_y - py) - (c.m_y - py) * (a.m_x - px)) * invArea;
                    const float wc = 1.0f - wa - wb;
                    if (wa < 0.0f || wb < 0.0f || wc < 0.0f)
                    {
                        continue;
                    }
                    // 1/w is affine in screen space, so it interpolates exactly.
                    const float depth = wa * a.m_depth + wb * b.m_depth + wc * c.m_depth;
                    float& stored = m_depths[static_cast<size_t>(y) * m_width + x];
                    // Strictly nearer, so drawing the same triangle again writes nothing and does
                    // not count as visible.
                    if (depth > stored)
                    {
                        stored = depth;
                        anyWritten = true;
                    }
                }
            }
        }
        return anyWritten;
    }

    MaskedOcclusionCulling::CullingResult MaskedOcclusionCulling::TestRect(float xMin, float yMin, float xMax, float yMax, float wMin) const
    {
        if (m_width == 0 || m_height == 0)
        {
            return ViewCulled;
        }
        const float width = static_cast<float>(m_width);
        const float height = static_cast<float>(m_height);
        // Every pixel the rectangle touches, rounded outwards: the test must never hide a visible object.
        const float left = std::max(0.0f, std::floor((xMin * 0.5f + 0.5f) * width));
        const float right = std::min(width, std::ceil((xMax * 0.5f + 0.5f) * width));
        // The flip of y makes yMax the top edge and yMin the bottom one.
        const float top = std::max(0.0f, std::floor((0.5f - yMax * 0.5f) * height));
        const float bottom = std::min(height, std::ceil((0.5f - yMin * 0.5f) * height));
        // A rectangle off the screen ends up with crossed edges: x from 1.5 to 2 at width 100
        // gives left 125 and right 100.
        if (!(left < right) || !(top < bottom))
        {
            return ViewCulled;
        }
        if (m_depths.empty())
        {
            return Visible;
        }
        // wMin is the object's smallest w, so this is the largest 1/w it can have, used for the
        // whole rectangle.
        const float nearestDepth = 1.0f / wMin;
        for (uint32_t y = static_cast<uint32_t>(top); y < static_cast<uint32_t>(bottom); ++y)
        {
            for (uint32_t x = static_cast<uint32_t>(left); x < static_cast<uint32_t>(right); ++x)
            {
                // One pixel with something farther, or nothing, is enough. Against a stored 0.25,
                // wMin = 2 gives 0.5 and is visible; wMin = 5 gives 0.2 and is hidden there.
                if (m_depths[static_cast<size_t>(y) * m_width + x] < nearestDepth)
                {
                    return Visible;
                }
            }
        }
        return Occluded;
    }
} // namespace VQ::RPI
