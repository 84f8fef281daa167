/*
 * Builds a box mesh centered on the origin from its full edge lengths: sizes become half extents,
 * these become 8 shared corners, and 12 triangles with one material id connect them. No normals
 * are added, so HasNormalData is false for the result.
 */
#include <SceneData/GraphData/MeshDataPrimitiveUtils.h>

namespace VQ::SceneData::GraphData::MeshDataPrimitiveUtils
{
    namespace
    {
        // Keeps a zero or negative size from collapsing or inverting the box.
        constexpr float MinimumExtent = 1e-5f;

        // Compared this way round so that a not-a-number extent is kept as it is.
        float HalfExtent(float size)
        {
            // A size of 2 gives 1; a size of 0 or -3 gives 0.000005.
            return (MinimumExtent > size ? MinimumExtent : size) * 0.5f;
        }
    } // namespace

    std::unique_ptr<MeshData> CreateBox(float sizeX, float sizeY, float sizeZ, std::uint32_t materialId)
    {
        const float hx = HalfExtent(sizeX);
        const float hy = HalfExtent(sizeY);
        const float hz = HalfExtent(sizeZ);

        auto mesh = std::make_unique<MeshData>();
        // The order of these corners fixes their indices, which the triangle table relies on.
        mesh->AddPosition(VQ::Vector3(-hx, -hy, -hz));
        mesh->AddPosition(VQ::Vector3(-hx, -hy, hz));
        mesh->AddPosition(VQ::Vector3(-hx, hy, hz));
        mesh->AddPosition(VQ::Vector3(-hx, hy, -hz));
        mesh->AddPosition(VQ::Vector3(hx, -hy, -hz));
        mesh->AddPosition(VQ::Vector3(hx, hy, -hz));
        mesh->AddPosition(VQ::Vector3(hx, hy, hz));
        mesh->AddPosition(VQ::Vector3(hx, -hy, hz));

        // Corners run counterclockwise seen from outside, so the right-hand rule gives outward
        // normals.
        static constexpr std::uint32_t Triangles[12][3] = {
            { 0, 1, 2 }, { 0, 2, 3 }, // -x
            { 4, 5, 6 }, { 4, 6, 7 }, // +x
            { 0, 4, 7 }, { 0, 7, 1 }, // -y
            { 3, 2, 6 }, { 3, 6, 5 }, // +y
            { 0, 3, 4 }, { 4, 3, 5 }, // -z
            { 7, 6, 2 }, { 7, 2, 1 }, // +z
        };
        for (const auto& triangle : Triangles)
        {
            mesh->AddFace(triangle[0], triangle[1], triangle[2], materialId);
        }
        // Ownership passes to the caller.
        return mesh;
    }

    std::unique_ptr<MeshData> CreateBox(const VQ::Vector3& size, std::uint32_t materialId)
    {
        return CreateBox(size.GetX(), size.GetY(), size.GetZ(), materialId);
    }
} // namespace VQ::SceneData::GraphData::MeshDataPrimitiveUtils
