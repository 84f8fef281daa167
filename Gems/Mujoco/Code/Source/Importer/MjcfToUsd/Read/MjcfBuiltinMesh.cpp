#include <Importer/MjcfToUsd/Read/MjcfBuiltinMesh.h>

#include <Importer/MjcfToUsd/Common/MjcfError.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <map>
#include <utility>

namespace mujoco
{
    namespace
    {
        using Corner = std::array<float, 3>;

        Corner OnUnitSphere(double x, double y, double z)
        {
            const double length = std::sqrt(x * x + y * y + z * z);
            return { static_cast<float>(x / length), static_cast<float>(y / length), static_cast<float>(z / length) };
        }

        std::shared_ptr<Mesh> Icosahedron()
        {
            // The twelve corners lie on three golden rectangles in the coordinate planes.
            const double t = (1.0 + std::sqrt(5.0)) / 2.0;
            const double corners[12][3] = {
                { -1, t, 0 }, { 1, t, 0 }, { -1, -t, 0 }, { 1, -t, 0 }, { 0, -1, t }, { 0, 1, t },
                { 0, -1, -t }, { 0, 1, -t }, { t, 0, -1 }, { t, 0, 1 }, { -t, 0, -1 }, { -t, 0, 1 },
            };
            auto mesh = std::make_shared<Mesh>();
            for (const auto& c : corners)
            {
                mesh->vertices.push_back(OnUnitSphere(c[0], c[1], c[2]));
            }
            mesh->indices = { 0, 11, 5, 0, 5,  1, 0, 1, 7, 0, 7, 10, 0, 10, 11, 1, 5, 9, 5, 11, 4, 11, 10, 2, 10, 7, 6, 7, 1, 8,
                              3, 9,  4, 3, 4,  2, 3, 2, 6, 3, 6, 8,  3, 8,  9,  4, 9, 5, 2, 4,  11, 6,  2,  10, 8,  6, 7, 9, 8, 1 };
            return mesh;
        }

        //! Each triangle (a, b, c) becomes (a, ab, ca), (b, bc, ab), (c, ca, bc)
        //! and (ab, bc, ca), an edge's middle corner made once, when first met.
        void Subdivide(Mesh& mesh)
        {
            std::map<std::pair<std::uint32_t, std::uint32_t>, std::uint32_t> middles;
            const auto middle = [&](std::uint32_t a, std::uint32_t b) {
                const auto key = a < b ? std::make_pair(a, b) : std::make_pair(b, a);
                const auto [found, added] = middles.emplace(key, static_cast<std::uint32_t>(mesh.vertices.size()));
                if (added)
                {
                    const Corner& p = mesh.vertices[a];
                    const Corner& q = mesh.vertices[b];
                    mesh.vertices.push_back(OnUnitSphere((static_cast<double>(p[0]) + q[0]) / 2.0, (static_cast<double>(p[1]) + q[1]) / 2.0,
                                                         (static_cast<double>(p[2]) + q[2]) / 2.0));
                }
                return found->second;
            };
            std::vector<std::uint32_t> split;
            split.reserve(mesh.indices.size() * 4);
            for (std::size_t t = 0; t + 2 < mesh.indices.size(); t += 3)
            {
                const std::uint32_t a = mesh.indices[t];
                const std::uint32_t b = mesh.indices[t + 1];
                const std::uint32_t c = mesh.indices[t + 2];
                const std::uint32_t ab = middle(a, b);
                const std::uint32_t bc = middle(b, c);
                const std::uint32_t ca = middle(c, a);
                split.insert(split.end(), { a, ab, ca, b, bc, ab, c, ca, bc, ab, bc, ca });
            }
            mesh.indices = std::move(split);
        }
    } // namespace

    std::shared_ptr<Mesh> MakeBuiltinMesh(const tinyxml2::XMLElement* element, const std::string& kind, const std::vector<float>& params)
    {
        if (kind != "sphere")
        {
            return nullptr;
        }
        // MuJoCo takes the whole part of the number.
        const double subdivisions = params.empty() ? -1.0 : std::trunc(static_cast<double>(params[0]));
        if (!(subdivisions >= 0.0 && subdivisions <= MaxBuiltinSphereSubdivisions))
        {
            throw MJCFError(element,
                            "a builtin sphere takes 0 to " + std::to_string(MaxBuiltinSphereSubdivisions) + " subdivisions in its params");
        }
        std::shared_ptr<Mesh> mesh = Icosahedron();
        for (int level = 0; level < static_cast<int>(subdivisions); ++level)
        {
            Subdivide(*mesh);
        }
        return mesh;
    }
} // namespace mujoco
