#include <Importer/MjcfToUsd/Read/MjcfBuiltinMesh.h>

#include <Importer/MjcfToUsd/Common/MjcfError.h>
#include <Importer/MjcfToUsd/Common/MjcfAttributes.h>

#include <tinyxml2.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <numbers>
#include <string_view>
#include <utility>

namespace mujoco
{
    namespace
    {
        using Corner = std::array<float, 3>;

        constexpr double Pi = std::numbers::pi;

        Corner At(double x, double y, double z)
        {
            return { static_cast<float>(x), static_cast<float>(y), static_cast<float>(z) };
        }

        Corner OnUnitSphere(double x, double y, double z)
        {
            const double length = std::sqrt(x * x + y * y + z * z);
            return At(x / length, y / length, z / length);
        }

        void AddTriangle(Mesh& mesh, std::size_t a, std::size_t b, std::size_t c)
        {
            mesh.indices.insert(mesh.indices.end(), { static_cast<std::uint32_t>(a), static_cast<std::uint32_t>(b), static_cast<std::uint32_t>(c) });
        }

        //! One element's params, read and refused as MuJoCo reads and refuses them.
        class Params
        {
        public:
            Params(const tinyxml2::XMLElement* element, const std::string& kind, const std::vector<float>& values)
                : m_element(element)
                , m_kind(kind)
                , m_values(values)
            {
            }

            //! Throws unless there are exactly count params.
            void Require(std::size_t count) const
            {
                if (m_values.size() != count)
                {
                    Refuse("takes " + std::to_string(count) + (count == 1 ? " param" : " params") + ", not " + std::to_string(m_values.size()));
                }
            }

            //! The whole part of the param, throwing when it lies below low or
            //! above high, or asks for more corners than the importer takes.
            int Whole(std::size_t index, const char* what, double low, double high) const
            {
                const double whole = std::trunc(static_cast<double>(m_values[index]));
                if (!(whole >= low && whole <= high))
                {
                    Refuse("takes " + Phrase(what, low, true, high) + ", not " + Number(whole));
                }
                // Each count is at most the number of corners it makes.
                RequireWithinLimit(whole);
                return static_cast<int>(whole);
            }

            //! The param, throwing unless it lies above low (or at it, with
            //! atLow) and at most high.
            double Within(std::size_t index, const char* what, double low, bool atLow, double high) const
            {
                const double value = m_values[index];
                if (!((atLow ? value >= low : value > low) && value <= high))
                {
                    Refuse("takes " + Phrase(what, low, atLow, high) + ", not " + Number(value));
                }
                return value;
            }

            double operator[](std::size_t index) const
            {
                return m_values[index];
            }

            //! Throws when a mesh of that many corners is larger than the importer takes.
            void RequireWithinLimit(double corners) const
            {
                if (corners > static_cast<double>(MaxBuiltinMeshVertices))
                {
                    Refuse("has more corners than the importer takes (" + std::to_string(MaxBuiltinMeshVertices) + ")");
                }
            }

            const tinyxml2::XMLElement* Element() const
            {
                return m_element;
            }

            [[noreturn]] void Refuse(const std::string& what) const
            {
                throw MJCFError(m_element, "a builtin " + m_kind + " " + what);
            }

        private:
            static std::string Number(double value)
            {
                if (value == std::trunc(value) && std::fabs(value) < 1e15)
                {
                    return std::to_string(static_cast<long long>(value));
                }
                return formatGeneral(value);
            }

            //! What a param is, its '%' replaced by the range it takes.
            static std::string Phrase(const char* what, double low, bool atLow, double high)
            {
                std::string range = (atLow ? "" : "above ") + Number(low);
                if (!std::isinf(high))
                {
                    range += (atLow ? " to " : " up to ") + Number(high);
                }
                else if (atLow)
                {
                    range += " or more";
                }
                std::string phrase(what);
                phrase.replace(phrase.find('%'), 1, range);
                return phrase;
            }

            const tinyxml2::XMLElement* m_element;
            const std::string& m_kind;
            const std::vector<float>& m_values;
        };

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
        //! The middle is pushed out in single precision, as MuJoCo pushes it:
        //! the sphere's moments are equal but for such roundings, and its
        //! principal axes follow the last bit of every corner.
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
                    const float x = p[0] + q[0];
                    const float y = p[1] + q[1];
                    const float z = p[2] + q[2];
                    const float length = std::sqrt(x * x + y * y + z * z);
                    mesh.vertices.push_back({ x / length, y / length, z / length });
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

        std::shared_ptr<Mesh> Sphere(int subdivisions)
        {
            std::shared_ptr<Mesh> mesh = Icosahedron();
            for (int level = 0; level < subdivisions; ++level)
            {
                Subdivide(*mesh);
            }
            return mesh;
        }

        //! The pole (0, 0, 1), then ring r = 1 ... n + 1 of 4r corners: the points
        //! of |x| + |y| = r / (n + 1) at z = 1 - r / (n + 1), from +x through +y,
        //! -x and -y, pushed out onto the sphere; the last ring lies at z = 0,
        //! and the centre of the disc closes the mesh.
        std::shared_ptr<Mesh> Hemisphere(int resolution)
        {
            auto mesh = std::make_shared<Mesh>();
            const int rings = resolution + 1;
            mesh->vertices.push_back(At(0, 0, 1));
            for (int r = 1; r <= rings; ++r)
            {
                const double z = 1.0 - static_cast<double>(r) / rings;
                for (int j = 0; j < 4 * r; ++j)
                {
                    const double a = static_cast<double>(r - j % r) / rings;
                    const double b = static_cast<double>(j % r) / rings;
                    const double side[4][2] = { { a, b }, { -b, a }, { -a, -b }, { b, -a } };
                    mesh->vertices.push_back(OnUnitSphere(side[j / r][0], side[j / r][1], z));
                }
            }
            // Ring r starts at 1 + 2r(r - 1); ring 0 is the pole.
            const auto ring = [](int r, int j) -> std::size_t { return r == 0 ? 0 : 1 + 2 * r * (r - 1) + j % (4 * r); };
            for (int r = 0; r < rings; ++r)
            {
                // Each quarter: r corners on the inner ring (and the next
                // quarter's first), r + 1 on the outer one.
                for (int quarter = 0; quarter < 4; ++quarter)
                {
                    const auto inner = [&](int t) { return ring(r, quarter * r + t); };
                    const auto outer = [&](int t) { return ring(r + 1, quarter * (r + 1) + t); };
                    for (int t = 0; t <= r; ++t)
                    {
                        AddTriangle(*mesh, inner(t), outer(t), outer(t + 1));
                        if (t < r)
                        {
                            AddTriangle(*mesh, inner(t), outer(t + 1), inner(t + 1));
                        }
                    }
                }
            }
            const std::size_t centre = mesh->vertices.size();
            mesh->vertices.push_back(At(0, 0, 0));
            for (int j = 0; j < 4 * rings; ++j)
            {
                AddTriangle(*mesh, ring(rings, j), centre, ring(rings, j + 1));
            }
            return mesh;
        }

        std::shared_ptr<Mesh> Cone(int edges, double topRadius)
        {
            auto mesh = std::make_shared<Mesh>();
            for (int i = 0; i < edges; ++i)
            {
                mesh->vertices.push_back(At(std::cos(2 * Pi * i / edges), std::sin(2 * Pi * i / edges), -1));
            }
            if (topRadius > 0)
            {
                for (int i = 0; i < edges; ++i)
                {
                    mesh->vertices.push_back(At(topRadius * std::cos(2 * Pi * i / edges), topRadius * std::sin(2 * Pi * i / edges), 1));
                }
            }
            else if (edges > 0)
            {
                mesh->vertices.push_back(At(0, 0, 1));
            }
            return mesh;
        }

        //! The sign of value (zero counted positive) times |value|^exponent: a
        //! superquadric's cosine or sine.
        double SignedPower(double value, double exponent)
        {
            return (value < 0 ? -1.0 : 1.0) * std::pow(std::fabs(value), exponent);
        }

        //! The south pole, rings i = 1 ... n - 1 of n corners at latitude
        //! -π/2 + πi/n, longitude -π + 2πj/n, and the north pole.
        std::shared_ptr<Mesh> Supersphere(int n, double e, double latitudeExponent)
        {
            auto mesh = std::make_shared<Mesh>();
            mesh->vertices.push_back(At(0, 0, -1));
            for (int i = 1; i < n; ++i)
            {
                const double eta = -Pi / 2 + Pi * i / n;
                const double across = SignedPower(std::cos(eta), latitudeExponent);
                const double z = SignedPower(std::sin(eta), latitudeExponent);
                for (int j = 0; j < n; ++j)
                {
                    const double omega = -Pi + 2 * Pi * j / n;
                    mesh->vertices.push_back(At(across * SignedPower(std::cos(omega), e), across * SignedPower(std::sin(omega), e), z));
                }
            }
            const std::size_t north = mesh->vertices.size();
            mesh->vertices.push_back(At(0, 0, 1));
            const auto at = [n](int i, int j) -> std::size_t { return 1 + static_cast<std::size_t>(i - 1) * n + j % n; };
            for (int j = 0; j < n; ++j)
            {
                AddTriangle(*mesh, 0, at(1, j + 1), at(1, j));
            }
            for (int i = 1; i + 1 < n; ++i)
            {
                for (int j = 0; j < n; ++j)
                {
                    AddTriangle(*mesh, at(i, j), at(i, j + 1), at(i + 1, j));
                    AddTriangle(*mesh, at(i, j + 1), at(i + 1, j + 1), at(i + 1, j));
                }
            }
            for (int j = 0; j < n; ++j)
            {
                AddTriangle(*mesh, at(n - 1, j), at(n - 1, j + 1), north);
            }
            return mesh;
        }

        //! n rings about z at angle 2πi/n, each of n corners around its tube at 2πj/n.
        std::shared_ptr<Mesh> Supertorus(int n, double radius, double s, double t)
        {
            auto mesh = std::make_shared<Mesh>();
            for (int i = 0; i < n; ++i)
            {
                const double omega = 2 * Pi * i / n;
                for (int j = 0; j < n; ++j)
                {
                    const double nu = 2 * Pi * j / n;
                    const double out = 1 + radius * SignedPower(std::cos(nu), s);
                    mesh->vertices.push_back(
                        At(out * SignedPower(std::cos(omega), t), out * SignedPower(std::sin(omega), t), radius * SignedPower(std::sin(nu), s)));
                }
            }
            const auto at = [n](int i, int j) -> std::size_t { return static_cast<std::size_t>(i % n) * n + j % n; };
            for (int i = 0; i < n; ++i)
            {
                for (int j = 0; j < n; ++j)
                {
                    AddTriangle(*mesh, at(i, j), at(i + 1, j), at(i, j + 1));
                    AddTriangle(*mesh, at(i + 1, j), at(i + 1, j + 1), at(i, j + 1));
                }
            }
            return mesh;
        }

        //! The middles of the count cells of [-1, 1], the cells' edges first
        //! foveated: x becomes gamma x⁵ + (1 - gamma) x.
        std::vector<double> CellMiddles(int count, double gamma)
        {
            const auto fovea = [gamma](double x) { return gamma * std::pow(x, 5) + (1 - gamma) * x; };
            std::vector<double> middles;
            for (int i = 0; i < count; ++i)
            {
                middles.push_back((fovea(2.0 * i / count - 1) + fovea(2.0 * (i + 1) / count - 1)) / 2);
            }
            return middles;
        }

        //! Column by column, row by row: the point of the unit sphere turned from
        //! -z by the column's angle about y and the row's towards y.
        std::shared_ptr<Mesh> Wedge(int columns, int rows, double horizontal, double vertical, double gamma)
        {
            auto mesh = std::make_shared<Mesh>();
            for (const double u : CellMiddles(columns, gamma))
            {
                for (const double v : CellMiddles(rows, gamma))
                {
                    const double a = u * horizontal * Pi / 180;
                    const double b = v * vertical * Pi / 180;
                    mesh->vertices.push_back(At(std::cos(b) * std::sin(a), std::sin(b), -std::cos(b) * std::cos(a)));
                }
            }
            return mesh;
        }

        std::shared_ptr<Mesh> Plate(int columns, int rows)
        {
            auto mesh = std::make_shared<Mesh>();
            // The middles of the cells, each worked out on its own as MuJoCo does (to the bit).
            const auto middle = [](int i, int count) { return 2 * (i + 0.5) / count - 1; };
            for (int i = 0; i < columns; ++i)
            {
                for (int j = 0; j < rows; ++j)
                {
                    mesh->vertices.push_back(At(middle(i, columns), middle(j, rows), -1));
                }
            }
            if (columns > 1 && rows > 1)
            {
                for (int i = 0; i + 1 < columns; ++i)
                {
                    for (int j = 0; j + 1 < rows; ++j)
                    {
                        const std::size_t a = static_cast<std::size_t>(i) * rows + j;
                        const std::size_t b = a + rows;
                        AddTriangle(*mesh, a, b, a + 1);
                        AddTriangle(*mesh, b + 1, a + 1, b);
                    }
                }
            }
            return mesh;
        }

        std::shared_ptr<Mesh> Make(const Params& p, const std::string& kind)
        {
            constexpr double Unbounded = std::numeric_limits<double>::infinity();
            if (kind == "sphere")
            {
                p.Require(1);
                return Sphere(p.Whole(0, "% subdivisions", 0, MaxBuiltinSphereSubdivisions));
            }
            if (kind == "hemisphere")
            {
                p.Require(1);
                return Hemisphere(p.Whole(0, "a resolution of %", 0, MaxBuiltinHemisphereResolution));
            }
            if (kind == "cone")
            {
                p.Require(2);
                const int edges = p.Whole(0, "an edge count of %", 0, Unbounded);
                p.RequireWithinLimit(2.0 * edges);
                return Cone(edges, p[1]);
            }
            if (kind == "supersphere")
            {
                p.Require(3);
                const int n = p.Whole(0, "a resolution of %", 3, Unbounded);
                p.RequireWithinLimit(static_cast<double>(n) * n);
                // One param after the other, so that the first wrong one is named.
                const double e = p.Within(1, "an exponent e of %", 0, true, Unbounded);
                return Supersphere(n, e, p.Within(2, "an exponent n of %", 0, true, Unbounded));
            }
            if (kind == "supertorus")
            {
                p.Require(4);
                const int n = p.Whole(0, "a resolution of %", 3, Unbounded);
                p.RequireWithinLimit(static_cast<double>(n) * n);
                const double radius = p.Within(1, "a radius %", 0, false, 1);
                const double s = p.Within(2, "an exponent s %", 0, false, Unbounded);
                return Supertorus(n, radius, s, p.Within(3, "an exponent t %", 0, false, Unbounded));
            }
            if (kind == "wedge" || kind == "plate")
            {
                p.Require(kind == "wedge" ? 5 : 2);
                const int columns = p.Whole(0, "a column count of %", 1, Unbounded);
                const int rows = p.Whole(1, "a row count of %", 1, Unbounded);
                p.RequireWithinLimit(static_cast<double>(columns) * rows);
                if (kind == "plate")
                {
                    return Plate(columns, rows);
                }
                const double horizontal = p.Within(2, "a horizontal field of view %", 0, false, 180);
                const double vertical = p.Within(3, "a vertical field of view %", 0, false, 90);
                return Wedge(columns, rows, horizontal, vertical, p.Within(4, "a gamma of %", 0, true, 1));
            }
            throw MJCFError(p.Element(), "builtin '" + kind + "' is no mesh MuJoCo makes");
        }
    } // namespace

    std::shared_ptr<Mesh> MakeBuiltinMesh(const tinyxml2::XMLElement* element, const std::string& kind, const std::vector<float>& params)
    {
        const Params p(element, kind, params);
        for (const char* data : { "file", "vertex" })
        {
            if (element != nullptr && element->Attribute(data) != nullptr)
            {
                p.Refuse(std::string("cannot take a ") + (std::string_view(data) == "file" ? "mesh file" : "vertex list") + " as well");
            }
        }
        std::shared_ptr<Mesh> mesh = Make(p, kind);
        if (mesh->indices.empty())
        {
            // MuJoCo's compile takes the convex hull of the points.
            const std::vector<Corner> points = std::move(mesh->vertices);
            SetConvexHull(*mesh, points);
            if (mesh->indices.empty())
            {
                p.Refuse("makes " + std::to_string(points.size()) + (points.size() == 1 ? " point" : " points") + " that span no solid");
            }
        }
        return mesh;
    }

    bool BuiltinMeshIsShell(const std::string& kind)
    {
        return kind == "plate";
    }
} // namespace mujoco
