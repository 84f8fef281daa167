#include <Importer/MjcfToUsd/Read/MjcfInertia.h>

#include <Importer/MjcfToUsd/Read/MjcfConvexHull.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <utility>
#include <vector>

namespace mujoco
{
    namespace
    {
        constexpr double Pi = std::numbers::pi;

        Vec3d ToDouble(const Vec3& v)
        {
            return Vec3d{ v[0], v[1], v[2] };
        }

        QuatD ToDouble(const Quat& q)
        {
            return QuatD{ q.x, q.y, q.z, q.w };
        }

        Vec3d Add(const Vec3d& a, const Vec3d& b)
        {
            return Vec3d{ a[0] + b[0], a[1] + b[1], a[2] + b[2] };
        }

        Vec3d Scaled(const Vec3d& v, double s)
        {
            return Vec3d{ v[0] * s, v[1] * s, v[2] * s };
        }

        //! v turned by the rotation matrix.
        Vec3d Turn(const Matrix3d& r, const Vec3d& v)
        {
            return Vec3d{ Dot(r[0], v), Dot(r[1], v), Dot(r[2], v) };
        }

        //! v turned back by the rotation matrix.
        Vec3d TurnBack(const Matrix3d& r, const Vec3d& v)
        {
            return Vec3d{ r[0][0] * v[0] + r[1][0] * v[1] + r[2][0] * v[2], r[0][1] * v[0] + r[1][1] * v[1] + r[2][1] * v[2],
                          r[0][2] * v[0] + r[1][2] * v[1] + r[2][2] * v[2] };
        }

        //! m += s · a bᵀ
        void AddOuter(Matrix3d& m, const Vec3d& a, const Vec3d& b, double s)
        {
            for (int i = 0; i < 3; ++i)
            {
                for (int j = 0; j < 3; ++j)
                {
                    m[i][j] += s * a[i] * b[j];
                }
            }
        }

        //! The inertia about the origin of a body whose second moments ∫ x xᵀ are given.
        Matrix3d InertiaOfMoments(const Matrix3d& second)
        {
            const double trace = second[0][0] + second[1][1] + second[2][2];
            Matrix3d inertia{};
            for (int i = 0; i < 3; ++i)
            {
                for (int j = 0; j < 3; ++j)
                {
                    inertia[i][j] = (i == j ? trace : 0.0) - second[i][j];
                }
            }
            return inertia;
        }

        //! The diagonal moments turned by the rotation: R diag(moments) Rᵀ.
        Matrix3d TurnedMoments(const Vec3d& moments, const QuatD& quat)
        {
            const Matrix3d r = RotationMatrix(quat);
            Matrix3d m{};
            for (int k = 0; k < 3; ++k)
            {
                AddOuter(m, Vec3d{ r[0][k], r[1][k], r[2][k] }, Vec3d{ r[0][k], r[1][k], r[2][k] }, moments[k]);
            }
            return m;
        }

        //! One solid (or surface) piece: its measure and its first and second
        //! moments about the origin.
        struct Moments
        {
            double measure = 0;
            Vec3d first{};
            Matrix3d second{};
        };

        //! Sums the triangles' pieces: each adds its measure, its measure times
        //! its centre (the mean of its corners, with the origin for a
        //! tetrahedron: centreShare of the corners' sum), and ∫ x xᵀ over it,
        //! which is secondShare · measure · (a aᵀ + b bᵀ + c cᵀ + s sᵀ), s = a + b + c.
        template<typename Measure>
        Moments TriangleMoments(const std::vector<Vec3d>& points, const std::vector<std::uint32_t>& indices, Measure&& measureOf,
                                double centreShare, double secondShare)
        {
            Moments moments;
            for (std::size_t t = 0; t + 2 < indices.size(); t += 3)
            {
                const Vec3d& a = points[indices[t]];
                const Vec3d& b = points[indices[t + 1]];
                const Vec3d& c = points[indices[t + 2]];
                const double measure = measureOf(a, b, c);
                const Vec3d sum = Add(Add(a, b), c);
                moments.measure += measure;
                moments.first = Add(moments.first, Scaled(sum, measure * centreShare));
                for (const Vec3d* p : { &a, &b, &c, &sum })
                {
                    AddOuter(moments.second, *p, *p, measure * secondShare);
                }
            }
            return moments;
        }

        //! The tetrahedra from the origin to each triangle give the solid the
        //! triangles bound, signed by their winding, or each counted positive.
        Moments SolidMoments(const std::vector<Vec3d>& points, const std::vector<std::uint32_t>& indices, bool positive = false)
        {
            const auto volume = [positive](const Vec3d& a, const Vec3d& b, const Vec3d& c) {
                const double signedVolume = Dot(a, Cross(b, c)) / 6.0;
                return positive ? std::fabs(signedVolume) : signedVolume;
            };
            return TriangleMoments(points, indices, volume, 1.0 / 4.0, 1.0 / 20.0);
        }

        //! The points moved so that origin lies at (0, 0, 0).
        std::vector<Vec3d> Shifted(const std::vector<Vec3d>& points, const Vec3d& origin)
        {
            std::vector<Vec3d> shifted;
            shifted.reserve(points.size());
            for (const Vec3d& p : points)
            {
                shifted.push_back(Vec3d{ p[0] - origin[0], p[1] - origin[1], p[2] - origin[2] });
            }
            return shifted;
        }

        //! The centre of the triangles, each weighed by its area.
        Vec3d FaceCentre(const std::vector<Vec3d>& points, const std::vector<std::uint32_t>& indices)
        {
            Vec3d weighted{};
            double area = 0;
            for (std::size_t t = 0; t + 2 < indices.size(); t += 3)
            {
                const Vec3d& a = points[indices[t]];
                const Vec3d& b = points[indices[t + 1]];
                const Vec3d& c = points[indices[t + 2]];
                const double piece = Length(Cross(Vec3d{ b[0] - a[0], b[1] - a[1], b[2] - a[2] }, Vec3d{ c[0] - a[0], c[1] - a[1], c[2] - a[2] })) / 2.0;
                weighted = Add(weighted, Scaled(Add(Add(a, b), c), piece / 3.0));
                area += piece;
            }
            return area > 0 ? Scaled(weighted, 1.0 / area) : Vec3d{};
        }

        //! The triangles themselves, as a thin shell of unit thickness.
        Moments ShellMoments(const std::vector<Vec3d>& points, const std::vector<std::uint32_t>& indices)
        {
            const auto area = [](const Vec3d& a, const Vec3d& b, const Vec3d& c) {
                return Length(Cross(Vec3d{ b[0] - a[0], b[1] - a[1], b[2] - a[2] }, Vec3d{ c[0] - a[0], c[1] - a[1], c[2] - a[2] })) / 2.0;
            };
            return TriangleMoments(points, indices, area, 1.0 / 3.0, 1.0 / 12.0);
        }

        //! A geom's mass, centre and inertia in its body's frame.
        struct GeomMass
        {
            double mass = 0;
            Vec3d pos{};
            QuatD quat; //!< the frame its moments are given in
            Vec3d moments{};
        };

        std::optional<GeomMass> PrimitiveMass(const MJCFGeom& geom)
        {
            const double a = geom.size[0], b = geom.size[1], c = geom.size[2];
            double volume = 0;
            switch (geom.type)
            {
            case GeomSphere:
                volume = 4.0 / 3.0 * Pi * a * a * a;
                break;
            case GeomCapsule:
                volume = Pi * a * a * 2.0 * b + 4.0 / 3.0 * Pi * a * a * a;
                break;
            case GeomCylinder:
                volume = Pi * a * a * 2.0 * b;
                break;
            case GeomEllipsoid:
                volume = 4.0 / 3.0 * Pi * a * b * c;
                break;
            case GeomBox:
                volume = 8.0 * a * b * c;
                break;
            default:
                return std::nullopt;
            }
            GeomMass mass;
            mass.mass = geom.hasMass ? geom.mass : geom.density * volume;
            mass.pos = ToDouble(geom.pos);
            mass.quat = ToDouble(geom.quat);
            const double m = mass.mass;
            switch (geom.type)
            {
            case GeomSphere:
                mass.moments = { 0.4 * m * a * a, 0.4 * m * a * a, 0.4 * m * a * a };
                break;
            case GeomCapsule:
            {
                // The cylinder and the two half balls, by their share of the volume.
                const double cylinder = volume > 0 ? m * Pi * a * a * 2.0 * b / volume : 0.0;
                const double ball = m - cylinder;
                const double across = cylinder * (3.0 * a * a + 4.0 * b * b) / 12.0 + ball * (0.4 * a * a + b * b + 0.75 * a * b);
                mass.moments = { across, across, cylinder * a * a / 2.0 + ball * 0.4 * a * a };
                break;
            }
            case GeomCylinder:
            {
                const double across = m * (3.0 * a * a + 4.0 * b * b) / 12.0;
                mass.moments = { across, across, m * a * a / 2.0 };
                break;
            }
            case GeomEllipsoid:
                mass.moments = { m * (b * b + c * c) / 5.0, m * (a * a + c * c) / 5.0, m * (a * a + b * b) / 5.0 };
                break;
            case GeomBox:
                mass.moments = { m * (b * b + c * c) / 3.0, m * (a * a + c * c) / 3.0, m * (a * a + b * b) / 3.0 };
                break;
            default:
                break;
            }
            return mass;
        }

        std::optional<GeomMass> MeshGeomMass(const MJCFGeom& geom, MeshFrames& meshes)
        {
            const MeshFrame* frame = meshes.Find(geom.mesh);
            if (frame == nullptr)
            {
                return std::nullopt;
            }
            GeomMass mass;
            mass.mass = geom.hasMass ? geom.mass : geom.density * frame->measure;
            const double density = frame->measure > 0 ? mass.mass / frame->measure : 0.0;
            const QuatD turn = ToDouble(geom.quat);
            mass.pos = Add(ToDouble(geom.pos), Turn(RotationMatrix(turn), frame->pos));
            mass.quat = QuatNormalized(QuatMultiply(turn, frame->quat));
            mass.moments = Scaled(frame->moments, density);
            return mass;
        }

        //! w, x, y, z, the order the principal axes are worked out in.
        using Wxyz = std::array<double, 4>;

        //! The sums in the order MuJoCo forms them: a matrix near a tie of
        //! moments turns one way or the other by the last bit of a sum.
        Wxyz Multiply(const Wxyz& a, const Wxyz& b)
        {
            return Wxyz{ a[0] * b[0] - a[1] * b[1] - a[2] * b[2] - a[3] * b[3], a[0] * b[1] + a[1] * b[0] + a[2] * b[3] - a[3] * b[2],
                         a[0] * b[2] - a[1] * b[3] + a[2] * b[0] + a[3] * b[1], a[0] * b[3] + a[1] * b[2] - a[2] * b[1] + a[3] * b[0] };
        }

        //! Scaled to unit length unless it is within 1e-15 of it already.
        Wxyz Normalized(Wxyz q)
        {
            const double length = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
            if (length < 1e-15)
            {
                return Wxyz{ 1, 0, 0, 0 };
            }
            if (std::fabs(length - 1) > 1e-15)
            {
                const double inverse = 1 / length;
                for (double& c : q)
                {
                    c *= inverse;
                }
            }
            return q;
        }

        //! The rotation matrix, row by row; the identity exactly for the unit quaternion.
        std::array<double, 9> Rows(const Wxyz& q)
        {
            if (q[0] == 1 && q[1] == 0 && q[2] == 0 && q[3] == 0)
            {
                return { 1, 0, 0, 0, 1, 0, 0, 0, 1 };
            }
            const double q00 = q[0] * q[0], q01 = q[0] * q[1], q02 = q[0] * q[2], q03 = q[0] * q[3];
            const double q11 = q[1] * q[1], q12 = q[1] * q[2], q13 = q[1] * q[3];
            const double q22 = q[2] * q[2], q23 = q[2] * q[3], q33 = q[3] * q[3];
            return { q00 + q11 - q22 - q33, 2 * (q12 - q03), 2 * (q13 + q02), 2 * (q12 + q03), q00 - q11 + q22 - q33,
                     2 * (q23 - q01),       2 * (q13 - q02), 2 * (q23 + q01), q00 - q11 - q22 + q33 };
        }
    } // namespace

    Vec3d principalAxes(const Matrix3d& matrix, QuatD& quat)
    {
        constexpr double Tolerance = 1e-12;
        constexpr int MostTurns = 500;
        const double m[9] = { matrix[0][0], matrix[0][1], matrix[0][2], matrix[1][0], matrix[1][1],
                              matrix[1][2], matrix[2][0], matrix[2][1], matrix[2][2] };
        Wxyz q{ 1, 0, 0, 0 };
        Vec3d moments{};
        for (int turn = 0; turn < MostTurns; ++turn)
        {
            // d = rᵀ m r, in the rotation found so far.
            const std::array<double, 9> r = Rows(q);
            double rm[9] = {};
            double d[9] = {};
            for (int i = 0; i < 3; ++i)
            {
                for (int j = 0; j < 3; ++j)
                {
                    for (int k = 0; k < 3; ++k)
                    {
                        rm[3 * i + j] += r[3 * k + i] * m[3 * k + j];
                    }
                }
            }
            for (int i = 0; i < 3; ++i)
            {
                for (int j = 0; j < 3; ++j)
                {
                    for (int k = 0; k < 3; ++k)
                    {
                        d[3 * i + j] += rm[3 * i + k] * r[3 * k + j];
                    }
                }
            }
            moments = Vec3d{ d[0], d[4], d[8] };
            // The largest element off the diagonal, (row, column), and the axis of the plane they span.
            int row = 1, column = 2, axis = 0;
            if (std::fabs(d[1]) > std::fabs(d[2]) && std::fabs(d[1]) > std::fabs(d[5]))
            {
                row = 0, column = 1, axis = 2;
            }
            else if (std::fabs(d[2]) > std::fabs(d[5]))
            {
                row = 0, column = 2, axis = 1;
            }
            const double off = d[3 * row + column];
            if (std::fabs(off) < Tolerance)
            {
                break;
            }
            const double tau = (d[4 * column] - d[4 * row]) / (2 * off);
            const double t = tau >= 0 ? 1 / (tau + std::sqrt(1 + tau * tau)) : -1 / (-tau + std::sqrt(1 + tau * tau));
            const double c = 1 / std::sqrt(1 + t * t);
            if (c > 1 - Tolerance)
            {
                break;
            }
            Wxyz step{ 0, 0, 0, 0 };
            const double half = std::sqrt(0.5 - 0.5 * c);
            step[axis + 1] = tau >= 0 ? -half : half;
            if (axis == 1)
            {
                // The plane of z and x is turned the other way about y.
                step[axis + 1] = -step[axis + 1];
            }
            step[0] = std::sqrt(1 - step[axis + 1] * step[axis + 1]);
            q = Normalized(Multiply(q, Normalized(step)));
        }
        // Neighbours out of order swap by a quarter turn about the third axis:
        // first and second, second and third, first and second again.
        for (int pass = 0; pass < 3; ++pass)
        {
            const int i = pass % 2;
            if (moments[i] + Tolerance < moments[i + 1])
            {
                std::swap(moments[i], moments[i + 1]);
                Wxyz turn{ 0.707106781186548, 0, 0, 0 };
                turn[(i + 2) % 3 + 1] = 0.707106781186548;
                q = Normalized(Multiply(q, turn));
            }
        }
        quat = QuatD{ q[1], q[2], q[3], q[0] };
        return moments;
    }

    void sortPrincipalAxes(Vec3d& moments, QuatD& quat)
    {
        // Bubble the largest moment to the front; swapping axes i and i + 1 is
        // the quarter turn about the third axis that takes i + 1 onto i.
        for (int pass = 0; pass < 2; ++pass)
        {
            for (int i = 0; i < 2; ++i)
            {
                if (moments[i] < moments[i + 1])
                {
                    std::swap(moments[i], moments[i + 1]);
                    const double half = std::sqrt(0.5);
                    QuatD turn{ 0, 0, 0, half };
                    (i == 0 ? turn.z : turn.x) = half;
                    quat = QuatNormalized(QuatMultiply(quat, turn));
                }
            }
        }
    }

    std::optional<MeshFrame> meshFrame(const Mesh& mesh, const Vec3& scale, MeshInertia kind)
    {
        std::vector<Vec3d> points;
        points.reserve(mesh.vertices.size());
        for (const auto& v : mesh.vertices)
        {
            points.push_back(Vec3d{ double(v[0]) * scale[0], double(v[1]) * scale[1], double(v[2]) * scale[2] });
        }
        for (const std::uint32_t index : mesh.indices)
        {
            if (index >= points.size())
            {
                return std::nullopt;
            }
        }
        Moments moments;
        // Where the moments' origin lies when they are not about the centre.
        std::optional<Vec3d> centre;
        if (kind == MeshInertia::Exact || kind == MeshInertia::Legacy)
        {
            // An open mesh bounds no solid: the tetrahedra from the origin to its
            // triangles measure a solid that depends on where the origin lies.
            // MuJoCo takes the tetrahedra from the centre of the faces for the
            // centre, and from that centre for the volume and the moments; for a
            // closed mesh both come out as from any other point.
            const Vec3d apex = FaceCentre(points, mesh.indices);
            const bool positive = kind == MeshInertia::Legacy;
            const Moments fromFaces = SolidMoments(Shifted(points, apex), mesh.indices, positive);
            if (!(std::fabs(fromFaces.measure) > 1e-12) || !std::isfinite(fromFaces.measure))
            {
                return std::nullopt;
            }
            centre = Add(apex, Scaled(fromFaces.first, 1.0 / fromFaces.measure));
            moments = SolidMoments(Shifted(points, *centre), mesh.indices, positive);
        }
        else if (kind == MeshInertia::Convex)
        {
            std::vector<std::array<float, 3>> scaled;
            scaled.reserve(points.size());
            for (const Vec3d& p : points)
            {
                scaled.push_back({ static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2]) });
            }
            const HullMesh hull = BuildConvexHull(scaled.data(), static_cast<std::uint32_t>(scaled.size()));
            std::vector<Vec3d> corners;
            for (const auto& v : hull.vertices)
            {
                corners.push_back(Vec3d{ v[0], v[1], v[2] });
            }
            moments = SolidMoments(corners, hull.indices);
        }
        else
        {
            moments = ShellMoments(points, mesh.indices);
        }
        if (!(std::fabs(moments.measure) > 1e-12) || !std::isfinite(moments.measure))
        {
            return std::nullopt;
        }
        MeshFrame frame;
        frame.measure = std::fabs(moments.measure);
        Matrix3d second = moments.second;
        if (centre)
        {
            frame.pos = *centre;
        }
        else
        {
            frame.pos = Scaled(moments.first, 1.0 / moments.measure);
            // The second moments about the centre.
            AddOuter(second, frame.pos, frame.pos, -moments.measure);
        }
        const double sign = moments.measure > 0 ? 1.0 : -1.0;
        Matrix3d inertia = InertiaOfMoments(second);
        for (auto& row : inertia)
        {
            for (double& value : row)
            {
                value *= sign;
            }
        }
        frame.moments = principalAxes(inertia, frame.quat);

        const Matrix3d r = RotationMatrix(frame.quat);
        bool first = true;
        for (const Vec3d& p : points)
        {
            const Vec3d local = TurnBack(r, Vec3d{ p[0] - frame.pos[0], p[1] - frame.pos[1], p[2] - frame.pos[2] });
            for (int i = 0; i < 3; ++i)
            {
                frame.low[i] = first ? local[i] : std::min(frame.low[i], local[i]);
                frame.high[i] = first ? local[i] : std::max(frame.high[i], local[i]);
            }
            first = false;
        }
        return frame;
    }

    void fitGeomToMesh(MJCFGeom& geom, const MeshFrame& mesh, bool fitAabb, float fitscale)
    {
        Vec3d half{};
        Vec3d centre{};
        if (fitAabb)
        {
            for (int i = 0; i < 3; ++i)
            {
                half[i] = (mesh.high[i] - mesh.low[i]) / 2.0;
                centre[i] = (mesh.high[i] + mesh.low[i]) / 2.0;
            }
        }
        else
        {
            // The box of the same inertia: I₁ = V/3 (b² + c²) and so on.
            const Vec3d& m = mesh.moments;
            const double k = 3.0 / (2.0 * mesh.measure);
            half = { std::sqrt(std::max(0.0, k * (m[1] + m[2] - m[0]))), std::sqrt(std::max(0.0, k * (m[0] + m[2] - m[1]))),
                     std::sqrt(std::max(0.0, k * (m[0] + m[1] - m[2]))) };
        }
        const double a = half[0], b = half[1], c = half[2];
        Vec3d size{ a, b, c };
        switch (geom.type)
        {
        case GeomSphere:
            size = { fitAabb ? std::max({ a, b, c }) : (a + b + c) / 3.0, 0.0, 0.0 };
            break;
        case GeomCapsule:
        {
            const double radius = fitAabb ? std::max(a, b) : (a + b) / 2.0;
            size = { radius, std::max(0.0, c - (fitAabb ? radius : radius / 2.0)), 0.0 };
            break;
        }
        case GeomCylinder:
            size = { fitAabb ? std::max(a, b) : (a + b) / 2.0, c, 0.0 };
            break;
        case GeomEllipsoid:
        case GeomBox:
            break;
        default:
            return;
        }
        for (int i = 0; i < 3; ++i)
        {
            geom.size[i] = static_cast<float>(size[i] * fitscale);
        }
        const QuatD turn = ToDouble(geom.quat);
        const Matrix3d r = RotationMatrix(turn);
        const Vec3d offset = Add(mesh.pos, Turn(RotationMatrix(mesh.quat), centre));
        const Vec3d pos = Add(ToDouble(geom.pos), Turn(r, offset));
        const QuatD quat = QuatNormalized(QuatMultiply(turn, mesh.quat));
        geom.pos = Vec3{ static_cast<float>(pos[0]), static_cast<float>(pos[1]), static_cast<float>(pos[2]) };
        geom.quat = Quat{ static_cast<float>(quat.x), static_cast<float>(quat.y), static_cast<float>(quat.z), static_cast<float>(quat.w) };
    }

    const MeshFrame* MeshFrames::Find(const std::string& name)
    {
        auto found = m_frames.find(name);
        if (found == m_frames.end())
        {
            const auto mesh = m_meshes.find(name);
            std::optional<MeshFrame> frame;
            if (mesh != m_meshes.end() && mesh->second.mesh)
            {
                frame = meshFrame(*mesh->second.mesh, mesh->second.scale, mesh->second.inertia);
            }
            found = m_frames.emplace(name, frame).first;
        }
        return found->second ? &*found->second : nullptr;
    }

    std::optional<BodyInertia> bodyInertia(const MJCFBody& body, MeshFrames& meshes)
    {
        if (body.inertial && body.inertial->mass >= 0.0f)
        {
            BodyInertia inertia{ body.inertial->mass, ToDouble(body.inertial->pos), ToDouble(body.inertial->quat) };
            if (body.inertial->hasFullInertia)
            {
                // A full inertia's axes come in MuJoCo's order.
                Vec3d moments = ToDouble(body.inertial->diaginertia);
                sortPrincipalAxes(moments, inertia.quat);
                inertia.moments = moments;
            }
            else
            {
                inertia.moments = ToDouble(body.inertial->diaginertia);
            }
            return inertia;
        }
        std::vector<GeomMass> parts;
        for (const auto& geom : body.geoms)
        {
            const std::optional<GeomMass> part = geom->type == GeomMesh ? MeshGeomMass(*geom, meshes) : PrimitiveMass(*geom);
            if (part && part->mass > 0)
            {
                parts.push_back(*part);
            }
        }
        if (parts.empty())
        {
            return std::nullopt;
        }
        if (parts.size() == 1)
        {
            // One geom's frame is the body's inertial frame as it stands.
            return BodyInertia{ parts[0].mass, parts[0].pos, parts[0].quat, parts[0].moments };
        }
        BodyInertia inertia;
        Vec3d weighted{};
        for (const GeomMass& part : parts)
        {
            inertia.mass += part.mass;
            weighted = Add(weighted, Scaled(part.pos, part.mass));
        }
        inertia.pos = Scaled(weighted, 1.0 / inertia.mass);
        Matrix3d total{};
        for (const GeomMass& part : parts)
        {
            const Matrix3d own = TurnedMoments(part.moments, part.quat);
            const Vec3d d{ part.pos[0] - inertia.pos[0], part.pos[1] - inertia.pos[1], part.pos[2] - inertia.pos[2] };
            const double dd = Dot(d, d);
            for (int i = 0; i < 3; ++i)
            {
                for (int j = 0; j < 3; ++j)
                {
                    total[i][j] += own[i][j] + part.mass * ((i == j ? dd : 0.0) - d[i] * d[j]);
                }
            }
        }
        inertia.moments = principalAxes(total, inertia.quat);
        return inertia;
    }
} // namespace mujoco
