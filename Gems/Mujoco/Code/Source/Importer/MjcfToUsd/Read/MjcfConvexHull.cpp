/*
 * Turns a point cloud into a flat-shaded triangle hull. The floats are widened to doubles for the
 * builder, which answers with indices into that same cloud; the corners are then looked up there,
 * given a face normal from their winding, and narrowed back to floats. Null or empty input gives
 * an empty mesh, as does a hull without triangles.
 */
#include <Importer/MjcfToUsd/Read/MjcfConvexHull.h>

#include <Common/MeshProcess/ConvexHullBuilder.h>

#include <cmath>
#include <vector>

namespace mujoco
{
    HullMesh BuildConvexHull(const std::array<float, 3>* points, std::uint32_t count)
    {
        HullMesh result;
        if (points == nullptr || count == 0)
        {
            return result;
        }
        // Zero coordinates lose their sign, so that the corners written out do not
        // depend on it.
        std::vector<MeshProcess::Vec3> cloud(count);
        float maxX = -1e37f;
        float maxY = -1e37f;
        for (std::uint32_t i = 0; i < count; ++i)
        {
            for (int axis = 0; axis < 3; ++axis)
            {
                const float c = points[i][axis];
                cloud[i][axis] = c == 0.0f ? 0.0 : static_cast<double>(c);
            }
            maxX = std::fabs(points[i][0]) > maxX ? std::fabs(points[i][0]) : maxX;
            maxY = std::fabs(points[i][1]) > maxY ? std::fabs(points[i][1]) : maxY;
        }
        // The builder takes its tolerance relative to the largest absolute
        // coordinate (that of an extreme point): the reader's own is absolute.
        double scale = 0.0;
        for (const MeshProcess::Vec3& p : cloud)
        {
            scale = std::fmax(scale, std::fmax(std::fabs(p[0]), std::fmax(std::fabs(p[1]), std::fabs(p[2]))));
        }
        // The z extent takes no part here, though it does in the scale. With largest |x| 1, |y| 2
        // and |z| 10, epsilon is (1 + 2) * 2 * 1e-5 = 6e-5 and the relative tolerance 6e-5 / 10 =
        // 6e-6. A cloud entirely at the origin has scale 0, hence the guard against dividing by
        // it.
        const float epsilon = ((maxX + maxY) * 2.0f) * 1e-5f;
        const double relative = scale > 0.0 ? static_cast<double>(epsilon) / scale : 0.0;

        MeshProcess::ConvexHullBuilder builder;
        const MeshProcess::ConvexHullMesh hull =
            builder.GetConvexHull(cloud.data(), cloud.size(), false, true, relative, MeshProcess::DegenerateHull::Empty);
        const std::size_t triangles = hull.indices.size() / 3;
        result.vertices.reserve(3 * triangles);
        result.indices.reserve(3 * triangles);
        result.normals.reserve(triangles);
        result.normalIndices.reserve(triangles);
        for (std::size_t t = 0; t < triangles; ++t)
        {
            const MeshProcess::Vec3& a = cloud[hull.indices[3 * t]];
            const MeshProcess::Vec3& b = cloud[hull.indices[3 * t + 1]];
            const MeshProcess::Vec3& c = cloud[hull.indices[3 * t + 2]];
            const MeshProcess::Vec3 n = MeshProcess::Cross(MeshProcess::Sub(b, a), MeshProcess::Sub(c, a));
            const double length = MeshProcess::Length(n);
            // Written negated so that a NaN length is skipped too. Skipping before anything is
            // appended keeps normals and corners in step.
            if (!(length > 0.0))
            {
                continue;
            }
            result.normalIndices.push_back(static_cast<std::uint32_t>(result.normals.size()));
            result.normals.push_back({ static_cast<float>(n[0] / length), static_cast<float>(n[1] / length), static_cast<float>(n[2] / length) });
            for (const MeshProcess::Vec3* corner : { &a, &b, &c })
            {
                // Each index is read before its vertex is pushed, so the second triangle kept gets
                // 3, 4, 5.
                result.indices.push_back(static_cast<std::uint32_t>(result.vertices.size()));
                result.vertices.push_back({ static_cast<float>((*corner)[0]), static_cast<float>((*corner)[1]), static_cast<float>((*corner)[2]) });
            }
        }
        return result;
    }
} // namespace mujoco
