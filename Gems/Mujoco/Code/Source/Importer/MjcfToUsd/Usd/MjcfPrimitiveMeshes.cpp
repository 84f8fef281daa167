/*
 * Builds triangle meshes in memory for boxes, planes, cylinders, ellipsoids and height fields. The
 * box and both height-field parts give each triangle its own three vertices and number them in
 * order, while the plane, cylinder and ellipsoid walk a grid row by row and share its points
 * through indices. Vertices and texture coordinates are appended together, so the two lists stay
 * parallel. HfieldGrid supplies positions, heights and texture coordinates to both the surface and
 * the skirt, which makes their edges meet. Only the skirt fills in normals here.
 */
#include <Importer/MjcfToUsd/Usd/MjcfPrimitiveMeshes.h>

#include <array>
#include <cmath>
#include <cstdint>

namespace mujoco
{
    namespace
    {
        using V3 = std::array<float, 3>;
        using V2 = std::array<float, 2>;

        // The float32 values nearest to 2 pi and pi.
        constexpr float TwoPi = 6.2831855f;
        constexpr float Pi = 3.1415927f;

        // Appending to both lists at once keeps entry i of uvs belonging to vertex i, which
        // per-vertex and per-corner texture coordinates both rely on.
        void AddVertex(Mesh& mesh, const V3& position, const V2& uv)
        {
            mesh.vertices.push_back(position);
            mesh.uvs.push_back(uv);
        }

        void AddTriangle(Mesh& mesh, int a, int b, int c)
        {
            mesh.indices.push_back(static_cast<std::uint32_t>(a));
            mesh.indices.push_back(static_cast<std::uint32_t>(b));
            mesh.indices.push_back(static_cast<std::uint32_t>(c));
        }

        //! Meshes whose triangles share no vertices index them in order.
        void IndexInOrder(Mesh& mesh)
        {
            mesh.indices.resize(mesh.vertices.size());
            for (std::size_t i = 0; i < mesh.indices.size(); ++i)
            {
                mesh.indices[i] = static_cast<std::uint32_t>(i);
            }
        }

        //! Grid points of a cell's two triangles as (column offset, row offset).
        using CellCorners = std::array<std::array<int, 2>, 6>;

        //! The grid shared by both height-field tessellations.
        struct HfieldGrid
        {
            // A reference, not a copy: the grid must not outlive the list it was made from.
            const std::vector<float>& elevation;
            int nrow;
            int ncol;
            float sizeX;
            float sizeY;
            float sizeZ;
            // With a single column the divisor is 0 and this step is not finite; U and X are
            // called only in loops that need two columns or more. The same goes for vStep, V and Y
            // with a single row.
            float uStep;
            float vStep;

            HfieldGrid(const std::vector<float>& heights, int rows, int cols, float sx, float sy, float sz)
                : elevation(heights)
                , nrow(rows)
                , ncol(cols)
                , sizeX(sx)
                , sizeY(sy)
                , sizeZ(sz)
                , uStep(1.0f / static_cast<float>(cols - 1))
                , vStep(1.0f / static_cast<float>(rows - 1))
            {
            }

            // Maps columns 0 to ncol - 1 onto -sizeX to sizeX. With 5 columns the divisor is 2, so
            // column 0 gives -sizeX, column 2 gives 0 and column 4 gives sizeX.
            float X(int c) const { return (static_cast<float>(c) / (static_cast<float>(ncol - 1) * 0.5f) - 1.0f) * sizeX; }
            // The sign is turned round against X: row 0 lies at +sizeY and the last row at -sizeY.
            float Y(int r) const { return (static_cast<float>(r) / (static_cast<float>(nrow - 1) * 0.5f) - 1.0f) * -sizeY; }
            //! A sample the list does not hold is 0: a field given by its rows and
            //! columns alone starts flat, as MuJoCo starts it.
            float H(int r, int c) const
            {
                // Samples are stored row by row: with 3 columns, row 1 and column 2 read entry 5.
                // The product is formed in size_t, so a large grid does not overflow int.
                const std::size_t index = static_cast<std::size_t>(r) * static_cast<std::size_t>(ncol) + static_cast<std::size_t>(c);
                return index < elevation.size() ? elevation[index] * sizeZ : 0.0f;
            }
            float U(int c) const { return static_cast<float>(c) * uStep; }
            // Falls from 1 at row 0 to 0 at the last row, so v grows with y.
            float V(int r) const { return 1.0f - static_cast<float>(r) * vStep; }

            //! Calls visit(row, column) for the six corners of every cell, rows outer.
            template<class Visit>
            void ForEachCellCorner(const CellCorners& corners, Visit visit) const
            {
                // A cell lies between a row and the next, so the last row and column start none: 3
                // x 3 samples make 4 cells and 24 visits.
                for (int r = 0; r + 1 < nrow; ++r)
                {
                    for (int c = 0; c + 1 < ncol; ++c)
                    {
                        for (const auto& corner : corners)
                        {
                            // The table stores the column offset first, while visit takes the row
                            // first, hence the swapped subscripts.
                            visit(r + corner[1], c + corner[0]);
                        }
                    }
                }
            }
        };

        // Skirt vertices must all come through here, so that normals stay as long as the vertex
        // list; the caller joins both to the surface's lists.
        void AddSkirtVertex(Mesh& mesh, const V3& position, const V2& uv, const V3& normal)
        {
            AddVertex(mesh, position, uv);
            mesh.normals.push_back(normal);
        }
    } // namespace

    // The cube has an edge of 1 around the origin, and the caller scales it. Corners are repeated
    // per face because each face has its own place in the texture: four faces stack up between u
    // 0.375 and 0.625, and the two x faces sit beside the lowest one.
    std::shared_ptr<Mesh> CreateBoxMesh()
    {
        struct Face
        {
            V3 corners[4];
            V2 uvs[4];
        };
        // Faces +y, +z, -y, -z, -x, +x; corners A, B, C, D.
        static const Face faces[6] = {
            { { { 0.5f, 0.5f, -0.5f }, { -0.5f, 0.5f, -0.5f }, { 0.5f, 0.5f, 0.5f }, { -0.5f, 0.5f, 0.5f } },
              { { 0.375f, 0.0f }, { 0.625f, 0.0f }, { 0.375f, 0.25f }, { 0.625f, 0.25f } } },
            { { { 0.5f, 0.5f, 0.5f }, { -0.5f, 0.5f, 0.5f }, { 0.5f, -0.5f, 0.5f }, { -0.5f, -0.5f, 0.5f } },
              { { 0.375f, 0.25f }, { 0.625f, 0.25f }, { 0.375f, 0.5f }, { 0.625f, 0.5f } } },
            { { { 0.5f, -0.5f, 0.5f }, { -0.5f, -0.5f, 0.5f }, { 0.5f, -0.5f, -0.5f }, { -0.5f, -0.5f, -0.5f } },
              { { 0.375f, 0.5f }, { 0.625f, 0.5f }, { 0.375f, 0.75f }, { 0.625f, 0.75f } } },
            { { { 0.5f, -0.5f, -0.5f }, { -0.5f, -0.5f, -0.5f }, { 0.5f, 0.5f, -0.5f }, { -0.5f, 0.5f, -0.5f } },
              { { 0.375f, 0.75f }, { 0.625f, 0.75f }, { 0.375f, 1.0f }, { 0.625f, 1.0f } } },
            { { { -0.5f, 0.5f, -0.5f }, { -0.5f, -0.5f, -0.5f }, { -0.5f, 0.5f, 0.5f }, { -0.5f, -0.5f, 0.5f } },
              { { 0.625f, 0.0f }, { 0.875f, 0.0f }, { 0.625f, 0.25f }, { 0.875f, 0.25f } } },
            { { { 0.5f, -0.5f, -0.5f }, { 0.5f, 0.5f, -0.5f }, { 0.5f, -0.5f, 0.5f }, { 0.5f, 0.5f, 0.5f } },
              { { 0.125f, 0.0f }, { 0.375f, 0.0f }, { 0.125f, 0.25f }, { 0.375f, 0.25f } } },
        };
        auto mesh = std::make_shared<Mesh>();
        for (const Face& face : faces)
        {
            // Triangles A-B-C and C-B-D.
            for (int corner : { 0, 1, 2, 2, 1, 3 })
            {
                AddVertex(*mesh, face.corners[corner], face.uvs[corner]);
            }
        }
        IndexInOrder(*mesh);
        return mesh;
    }

    std::shared_ptr<Mesh> CreatePlaneMesh(int segmentsX, int segmentsY, float width, float height)
    {
        auto mesh = std::make_shared<Mesh>();
        const float stepX = width / static_cast<float>(segmentsX);
        // Negative, so rows run from +height / 2 down to -height / 2 while v rises from 0 to 1.
        const float stepY = -height / static_cast<float>(segmentsY);
        for (int i = 0; i <= segmentsY; ++i)
        {
            for (int j = 0; j <= segmentsX; ++j)
            {
                AddVertex(*mesh, { stepX * static_cast<float>(j) - width * 0.5f, stepY * static_cast<float>(i) + height * 0.5f, 0.0f },
                          { static_cast<float>(j) / static_cast<float>(segmentsX), static_cast<float>(i) / static_cast<float>(segmentsY) });
                // A cell is closed when its last corner has just been added, so the four indices
                // it uses already exist. The first row and column only lay down points.
                if (i > 0 && j > 0)
                {
                    const int n = static_cast<int>(mesh->vertices.size());
                    const int cur = n - 1;
                    const int left = n - 2;
                    // A row holds segmentsX + 1 points, so the point one row back is n - 1 -
                    // (segmentsX + 1). For a single cell n is 4, which gives cur 3, left 2, up 1
                    // and upLeft 0.
                    const int up = n - segmentsX - 2;
                    const int upLeft = up - 1;
                    AddTriangle(*mesh, cur, left, up);
                    AddTriangle(*mesh, left, upLeft, up);
                }
            }
        }
        return mesh;
    }

    std::shared_ptr<Mesh> CreateCylinderMesh(int radialSegments, int heightSegments, bool withCaps, float radiusX, float radiusY,
                                             float height)
    {
        auto mesh = std::make_shared<Mesh>();
        const float angleStep = TwoPi / static_cast<float>(radialSegments);
        const float rowStep = height / static_cast<float>(heightSegments);
        // One more point than segments: the last repeats the position of the first, so that u can
        // reach 1 at the seam instead of jumping back to 0.
        const int width = radialSegments + 1;
        for (int i = 0; i <= heightSegments; ++i)
        {
            for (int j = 0; j <= radialSegments; ++j)
            {
                const float theta = angleStep * static_cast<float>(j);
                AddVertex(*mesh, { std::cos(theta) * radiusX, std::sin(theta) * radiusY, rowStep * static_cast<float>(i) },
                          { static_cast<float>(j) / static_cast<float>(radialSegments),
                            static_cast<float>(i) / static_cast<float>(heightSegments) });
                if (i > 0 && j > 0)
                {
                    const int cur = i * width + j;
                    const int left = cur - 1;
                    // Here "up" means the previous row, which has the lower z for a positive
                    // height.
                    const int up = cur - width;
                    const int upLeft = up - 1;
                    AddTriangle(*mesh, up, upLeft, left);
                    AddTriangle(*mesh, left, cur, up);
                }
            }
        }
        if (withCaps && radialSegments >= 0)
        {
            // The bottom ring runs the other way round, so both caps face outwards.
            const float capSteps[2] = { -TwoPi / static_cast<float>(radialSegments), angleStep };
            const float capHeights[2] = { 0.0f, height };
            for (int cap = 0; cap < 2; ++cap)
            {
                // The caps get vertices of their own instead of reusing the wall's rings, as a
                // shared point could carry only one texture coordinate.
                const int centre = static_cast<int>(mesh->vertices.size());
                AddVertex(*mesh, { 0.0f, 0.0f, capHeights[cap] }, { 0.0f, 0.0f });
                for (int k = 0; k <= radialSegments; ++k)
                {
                    const float theta = static_cast<float>(k) * capSteps[cap];
                    const float c = std::cos(theta);
                    const float s = std::sin(theta);
                    // Cosine and sine serve as texture coordinates from -1 to 1 for now; the last
                    // loop of this function moves them into 0 to 1.
                    AddVertex(*mesh, { c * radiusX, s * radiusY, capHeights[cap] }, { c, s });
                    if (k > 0)
                    {
                        // Ring point k sits at centre + k + 1, so this joins the centre, the
                        // previous ring point and the one just added. For k = 0 there is no
                        // previous point.
                        AddTriangle(*mesh, centre, centre + k, centre + k + 1);
                    }
                }
            }
        }
        // Rows and caps were built from z = 0 to height; moving every vertex down by half centres
        // the cylinder. A height of 2 ends up between -1 and 1.
        const float shift = height * -0.5f;
        for (V3& vertex : mesh->vertices)
        {
            vertex[2] += shift;
        }
        for (V2& uv : mesh->uvs)
        {
            // Applies to every vertex, walls included: the caps' -1 to 1 becomes 0 to 1, and the
            // walls' 0 to 1 becomes 0.5 to 1.
            uv = { uv[0] * 0.5f + 0.5f, uv[1] * 0.5f + 0.5f };
        }
        return mesh;
    }

    // The poles lie on the y axis: phi runs from +radiusY at row 0 to -radiusY at the last row,
    // and theta turns around y.
    std::shared_ptr<Mesh> CreateEllipsoidMesh(int stacks, int slices, float radiusX, float radiusY, float radiusZ)
    {
        auto mesh = std::make_shared<Mesh>();
        const float phiStep = Pi / static_cast<float>(stacks);
        const float thetaStep = TwoPi / static_cast<float>(slices);
        // Each row repeats its first position at the end for the texture seam, and a pole row
        // repeats the pole slices + 1 times. With 2 stacks and 4 slices that makes 15 vertices, of
        // which 5 lie at each pole.
        const int width = slices + 1;
        for (int i = 0; i <= stacks; ++i)
        {
            const float phi = phiStep * static_cast<float>(i);
            for (int j = 0; j <= slices; ++j)
            {
                const float theta = thetaStep * static_cast<float>(j);
                AddVertex(*mesh,
                          { std::cos(theta) * std::sin(phi) * radiusX, std::cos(phi) * radiusY, std::sin(theta) * std::sin(phi) * radiusZ },
                          { static_cast<float>(i) / static_cast<float>(stacks), static_cast<float>(j) / static_cast<float>(slices) });
                if (i > 0 && j > 0)
                {
                    const int cur = i * width + j;
                    const int left = cur - 1;
                    const int up = cur - width;
                    const int upLeft = up - 1;
                    AddTriangle(*mesh, up, left, cur);
                    // In the first row of cells, up and upLeft both lie on the pole, so this
                    // triangle has no area there; it is still added, which keeps two triangles per
                    // cell.
                    AddTriangle(*mesh, up, upLeft, left);
                }
            }
        }
        return mesh;
    }

    std::shared_ptr<Mesh> CreateHfieldSurfaceMesh(const std::vector<float>& elevation, int nrow, int ncol, float sizeX, float sizeY,
                                                  float sizeZ)
    {
        auto mesh = std::make_shared<Mesh>();
        // Fewer than two rows or columns form no cell, so the mesh comes back empty instead of
        // failing.
        if (nrow > 1 && ncol > 1)
        {
            const HfieldGrid grid(elevation, nrow, ncol, sizeX, sizeY, sizeZ);
            // Both triangles run counter-clockwise seen from above, given that rows go towards -y.
            // AddFaceNormals takes its upward normals from this order.
            static const CellCorners corners = { { { 1, 1 }, { 1, 0 }, { 0, 1 }, { 1, 0 }, { 0, 0 }, { 0, 1 } } };
            grid.ForEachCellCorner(corners, [&](int row, int col) {
                AddVertex(*mesh, { grid.X(col), grid.Y(row), grid.H(row, col) }, { grid.U(col), grid.V(row) });
            });
        }
        IndexInOrder(*mesh);
        return mesh;
    }

    // Builds the four side walls and the flat bottom. For 2 x 2 samples that is 12 vertices for
    // the x walls, 12 for the y walls and 6 for the bottom, 30 in all.
    std::shared_ptr<Mesh> CreateHfieldSkirtMesh(const std::vector<float>& elevation, int nrow, int ncol, float sizeX, float sizeY,
                                                float sizeZ, float sizeBase)
    {
        auto mesh = std::make_shared<Mesh>();
        const HfieldGrid grid(elevation, nrow, ncol, sizeX, sizeY, sizeZ);
        const float base = -sizeBase;

        // Corners of one wall segment: (step offset along the wall, on top).
        using WallCorners = std::array<std::array<int, 2>, 6>;
        // The two tables wind a segment in opposite directions. Each wall uses the one whose cross
        // product agrees with its stored normal, which points towards the middle of the field, so
        // a table and its normal have to change together.
        static const WallCorners firstToSecond = { { { 0, 0 }, { 1, 0 }, { 1, 1 }, { 1, 1 }, { 0, 1 }, { 0, 0 } } };
        static const WallCorners secondToFirst = { { { 1, 0 }, { 0, 0 }, { 0, 1 }, { 0, 1 }, { 1, 1 }, { 1, 0 } } };

        if (nrow >= 2)
        {
            for (int r = 0; r + 1 < nrow; ++r)
            {
                struct Wall
                {
                    float x;
                    int column;
                    V3 normal;
                    const WallCorners& corners;
                };
                const Wall walls[2] = { { -sizeX, 0, { 1.0f, 0.0f, 0.0f }, secondToFirst },
                                        { sizeX, ncol - 1, { -1.0f, 0.0f, 0.0f }, firstToSecond } };
                for (const Wall& wall : walls)
                {
                    for (const auto& corner : wall.corners)
                    {
                        const int row = r + corner[0];
                        // The top corners read the same border samples as the surface, and X(0)
                        // and X(ncol - 1) are exactly -sizeX and sizeX, so wall and surface meet
                        // without a gap.
                        const float z = corner[1] ? grid.H(row, wall.column) : base;
                        AddSkirtVertex(*mesh, { wall.x, grid.Y(row), z }, { 0.0f, grid.V(row) }, wall.normal);
                    }
                }
            }
        }
        if (ncol >= 2)
        {
            for (int c = 0; c + 1 < ncol; ++c)
            {
                struct Wall
                {
                    float y;
                    int row;
                    float v;
                    V3 normal;
                    const WallCorners& corners;
                };
                // Row 0 lies at +sizeY and the last row at -sizeY, so each wall's y, row and v
                // belong together: v is what grid.V gives for that row.
                const Wall walls[2] = { { sizeY, 0, 1.0f, { 0.0f, -1.0f, 0.0f }, firstToSecond },
                                        { -sizeY, nrow - 1, 0.0f, { 0.0f, 1.0f, 0.0f }, secondToFirst } };
                for (const Wall& wall : walls)
                {
                    for (const auto& corner : wall.corners)
                    {
                        const int col = c + corner[0];
                        const float z = corner[1] ? grid.H(wall.row, col) : base;
                        AddSkirtVertex(*mesh, { grid.X(col), wall.y, z }, { grid.U(col), wall.v }, wall.normal);
                    }
                }
            }
        }
        if (nrow > 1 && ncol > 1)
        {
            // The bottom covers the same cells at the constant height base; its corner order also
            // winds upwards, in agreement with the (0, 0, 1) written for each vertex.
            static const CellCorners corners = { { { 0, 1 }, { 1, 1 }, { 1, 0 }, { 1, 0 }, { 0, 0 }, { 0, 1 } } };
            grid.ForEachCellCorner(corners, [&](int row, int col) {
                AddSkirtVertex(*mesh, { grid.X(col), grid.Y(row), base }, { grid.U(col), grid.V(row) }, { 0.0f, 0.0f, 1.0f });
            });
        }
        IndexInOrder(*mesh);
        return mesh;
    }
} // namespace mujoco
