#include <Importer/MjcfToUsd/Common/MjcfOrientation.h>

#include <Importer/MjcfToUsd/Common/MjcfAttributes.h>

#include <tinyxml2.h>

#include <cmath>
#include <iostream>
#include <optional>
#include <string_view>

namespace mujoco
{
    namespace
    {
        constexpr QuatD Identity{};

        //! Below this length of the turn's axis, a direction counts as parallel to Z.
        template<typename Real>
        constexpr double ParallelBelow = 1e-5;
        template<>
        constexpr double ParallelBelow<double> = 1e-12;

        //! The angle in radians (DegreesToRadians unless it is given in radians).
        template<typename Real>
        Real ToRadians(Real angle, bool radians)
        {
            return radians ? angle : DegreesToRadians(angle);
        }

        //! The turn by angle (radians) about the axis; none for an axis of no length.
        template<typename Real>
        std::optional<Quaternion<Real>> AxisAngleTurn(const Vector3<Real>& axis, Real angle)
        {
            const Real length = Length(axis);
            if (!(length > 0))
            {
                return std::nullopt;
            }
            const Real s = std::sin(angle / static_cast<Real>(2));
            return Quaternion<Real>{ axis[0] / length * s, axis[1] / length * s, axis[2] / length * s, std::cos(angle / static_cast<Real>(2)) };
        }

        //! The shortest turn from +Z onto the direction; none for a direction of no length.
        template<typename Real>
        std::optional<Quaternion<Real>> ZAxisTurn(const Vector3<Real>& direction)
        {
            const Real length = Length(direction);
            if (!(length > 0))
            {
                return std::nullopt;
            }
            const Vector3<Real> n{ direction[0] / length, direction[1] / length, direction[2] / length };
            // +Z × n.
            Vector3<Real> axis{ -n[1], n[0], 0 };
            const Real axisLength = std::sqrt(axis[0] * axis[0] + axis[1] * axis[1]);
            if (static_cast<double>(axisLength) < ParallelBelow<Real>)
            {
                // Parallel to Z. Opposite to +Z the turn is half a turn about X, which
                // does take +Z onto -Z (a turn about Z would not).
                axis = n[2] < 0 ? Vector3<Real>{ 1, 0, 0 } : Vector3<Real>{ 0, 0, 1 };
            }
            else
            {
                axis = Vector3<Real>{ axis[0] / axisLength, axis[1] / axisLength, 0 };
            }
            const Real cosine = n[2] > 1 ? 1 : (n[2] < -1 ? -1 : n[2]);
            const Real angle = std::acos(cosine);
            const Real s = std::sin(angle / static_cast<Real>(2));
            return Quaternion<Real>{ axis[0] * s, axis[1] * s, axis[2] * s, std::cos(angle / static_cast<Real>(2)) };
        }

        bool IsEulerLetter(char letter)
        {
            return std::string_view("xyzXYZ").find(letter) != std::string_view::npos;
        }

        //! The turns of the sequence's letters by the three angles; a letter
        //! other than x, y or z adds no turn, which keeps the result a unit
        //! quaternion, and letters after the third have no angle.
        template<typename Real>
        Quaternion<Real> EulerTurn(std::array<Real, 3> angles, bool radians, const std::string& eulerseq)
        {
            for (Real& angle : angles)
            {
                angle = ToRadians(angle, radians);
            }
            // A lower-case letter turns about the axes as the turns so far have moved
            // them (the turn multiplies on the right), an upper-case one about the
            // fixed axes (on the left). The factors are put in the order of the
            // product first and multiplied from the right, so that a sequence of
            // lower-case letters is computed as it always was.
            std::array<Quaternion<Real>, 3> factors{};
            std::size_t first = factors.size();
            std::size_t last = first;
            const std::size_t letters = eulerseq.size() < angles.size() ? eulerseq.size() : angles.size();
            for (std::size_t k = 0; k < letters; ++k)
            {
                const Real half = angles[k] * static_cast<Real>(0.5);
                const Real s = std::sin(half);
                Quaternion<Real> step{ 0, 0, 0, std::cos(half) };
                switch (eulerseq[k])
                {
                case 'x': case 'X': step.x = s; break;
                case 'y': case 'Y': step.y = s; break;
                case 'z': case 'Z': step.z = s; break;
                default: continue;
                }
                const bool fixedAxes = eulerseq[k] >= 'X' && eulerseq[k] <= 'Z';
                if (first == factors.size())
                {
                    // The first turn is the same about fixed and moving axes.
                    first = 0;
                    last = 1;
                    factors[0] = step;
                }
                else if (fixedAxes)
                {
                    for (std::size_t i = last; i > first; --i)
                    {
                        factors[i] = factors[i - 1];
                    }
                    factors[first] = step;
                    ++last;
                }
                else
                {
                    factors[last++] = step;
                }
            }
            Quaternion<Real> result;
            for (std::size_t k = last; k-- > first && first < factors.size();)
            {
                result = QuatMultiply(factors[k], result);
            }
            return result;
        }

        QuatD XYAxes(const std::array<double, 6>& axes)
        {
            Vec3d x{ axes[0], axes[1], axes[2] };
            Vec3d y{ axes[3], axes[4], axes[5] };
            const double xLength = Length(x);
            if (!(xLength > 0.0))
            {
                return Identity;
            }
            x = Vec3d{ x[0] / xLength, x[1] / xLength, x[2] / xLength };
            // y loses its part along x, so the frame is orthonormal.
            const double along = x[0] * y[0] + x[1] * y[1] + x[2] * y[2];
            y = Vec3d{ y[0] - along * x[0], y[1] - along * x[1], y[2] - along * x[2] };
            const double yLength = Length(y);
            if (!(yLength > 0.0))
            {
                return Identity;
            }
            y = Vec3d{ y[0] / yLength, y[1] / yLength, y[2] / yLength };
            return quatFromFrame(x, y, Cross(x, y));
        }
    } // namespace

    QuatD quatFromFrame(const Vec3d& x, const Vec3d& y, const Vec3d& z)
    {
        const double trace = x[0] + y[1] + z[2];
        QuatD q;
        if (trace > 0.0)
        {
            const double s = std::sqrt(trace + 1.0) * 2.0;
            q = QuatD{ (y[2] - z[1]) / s, (z[0] - x[2]) / s, (x[1] - y[0]) / s, 0.25 * s };
        }
        else if (x[0] > y[1] && x[0] > z[2])
        {
            const double s = std::sqrt(1.0 + x[0] - y[1] - z[2]) * 2.0;
            q = QuatD{ 0.25 * s, (y[0] + x[1]) / s, (z[0] + x[2]) / s, (y[2] - z[1]) / s };
        }
        else if (y[1] > z[2])
        {
            const double s = std::sqrt(1.0 + y[1] - x[0] - z[2]) * 2.0;
            q = QuatD{ (y[0] + x[1]) / s, 0.25 * s, (z[1] + y[2]) / s, (z[0] - x[2]) / s };
        }
        else
        {
            const double s = std::sqrt(1.0 + z[2] - x[0] - y[1]) * 2.0;
            q = QuatD{ (z[0] + x[2]) / s, (z[1] + y[2]) / s, 0.25 * s, (x[1] - y[0]) / s };
        }
        return q;
    }

    QuatD resolveOrientation(const MJCFOrientation& orientation, bool radians, const std::string& eulerseq)
    {
        switch (orientation.type)
        {
        case MJCFOrientation::AxisAngle:
        {
            const auto& a = orientation.axisangle;
            return AxisAngleTurn(Vec3d{ a[0], a[1], a[2] }, ToRadians(a[3], radians)).value_or(Identity);
        }
        case MJCFOrientation::XYAxes:
            return XYAxes(orientation.xyaxes);
        case MJCFOrientation::ZAxis:
            return ZAxisTurn(orientation.zaxis).value_or(Identity);
        case MJCFOrientation::Euler:
            return EulerTurn(orientation.euler, radians, eulerseq);
        default:
            return Identity;
        }
    }

    QuatD flexRotation(const MJCFFlexComp& flex, const MJCFCompiler& compiler)
    {
        return flex.orientation.type != MJCFOrientation::None ? resolveOrientation(flex.orientation, compiler.angle, compiler.eulerseq) : flex.quat;
    }

    bool readQuatAttribute(const tinyxml2::XMLElement* element, const char* name, Quat& quat)
    {
        // Numbers not given keep the components the quaternion had.
        std::array<float, 4> wxyz{ quat.w, quat.x, quat.y, quat.z };
        if (!readFloatsAttribute(element, name, wxyz))
        {
            return false;
        }
        quat = QuatNormalized(Quat{ wxyz[1], wxyz[2], wxyz[3], wxyz[0] });
        return true;
    }

    bool readAxisAngleAttribute(const tinyxml2::XMLElement* element, const char* name, Quat& quat, bool radians,
                                std::array<float, 4>* asWritten)
    {
        std::array<float, 4> values{};
        if (!readFloatsAttribute(element, name, values))
        {
            return false;
        }
        if (asWritten != nullptr)
        {
            *asWritten = values;
        }
        const std::optional<Quat> turn = AxisAngleTurn(Vec3{ values[0], values[1], values[2] }, ToRadians(values[3], radians));
        if (!turn)
        {
            // An axis of no length has no direction: the orientation stays as it was.
            return false;
        }
        quat = *turn;
        return true;
    }

    void readEulerAttribute(const tinyxml2::XMLElement* element, const char* name, Quat& quat, const std::string& eulerseq, bool radians)
    {
        // Angles not given are 0.
        std::array<float, 3> angles{};
        if (!readFloatsAttribute(element, name, angles))
        {
            return;
        }
        for (std::size_t k = 0; k < eulerseq.size() && k < angles.size(); ++k)
        {
            if (!IsEulerLetter(eulerseq[k]))
            {
                std::cout << "The MJCF importer currently only supports euler sequences consisting of {x, y, z}" << std::endl;
            }
        }
        quat = EulerTurn(angles, radians, eulerseq);
    }

    void readZAxisAttribute(const tinyxml2::XMLElement* element, const char* name, Quat& quat)
    {
        Vec3 v{};
        if (!readFloatsAttribute(element, name, v))
        {
            return;
        }
        // A zero vector has no direction: the orientation stays as it was.
        if (const std::optional<Quat> turn = ZAxisTurn(v))
        {
            quat = *turn;
        }
    }

    bool readXYAxesAttribute(const tinyxml2::XMLElement* element, const char* name, Quat& quat)
    {
        std::array<float, 6> numbers{};
        if (!readFloatsAttribute(element, name, numbers))
        {
            return false;
        }
        std::array<double, 6> axes{};
        for (std::size_t i = 0; i < axes.size(); ++i)
        {
            axes[i] = numbers[i];
        }
        const Vec3d x{ axes[0], axes[1], axes[2] };
        const Vec3d y{ axes[3], axes[4], axes[5] };
        const double along = Dot(x, y) / Dot(x, x);
        const Vec3d square{ y[0] - along * x[0], y[1] - along * x[1], y[2] - along * x[2] };
        if (!(Length(x) > 0.0) || !(Length(square) > 0.0))
        {
            return false;
        }
        const QuatD q = XYAxes(axes);
        quat = Quat{ static_cast<float>(q.x), static_cast<float>(q.y), static_cast<float>(q.z), static_cast<float>(q.w) };
        return true;
    }

    Quat rotationFromZ(const Vec3& direction)
    {
        const float length = Length(direction);
        const Vec3 u{ direction[0] / length, direction[1] / length, direction[2] / length };
        if (u[2] > 0.999999f)
        {
            return Quat{};
        }
        if (u[2] < -0.999999f)
        {
            return Quat{ 0.0f, -1.0f, 0.0f, -4.371139e-8f };
        }
        const float s = std::sqrt((1.0f + u[2]) * 2.0f);
        return QuatNormalized(Quat{ -u[1] / s, u[0] / s, 0.0f, s / 2.0f });
    }

    bool hasAlternativeOrientation(const tinyxml2::XMLElement* element)
    {
        return element->Attribute("euler") != nullptr || element->Attribute("axisangle") != nullptr ||
               element->Attribute("xyaxes") != nullptr || element->Attribute("zaxis") != nullptr;
    }

    void readFrameOrientation(const tinyxml2::XMLElement* element, const MJCFCompiler& compiler, Quat& quat, bool& alternative)
    {
        const bool own = hasAlternativeOrientation(element);
        if (own || !alternative)
        {
            readFrameOrientation(element, compiler, quat);
        }
        alternative = alternative || own;
    }

    void readFrameOrientation(const tinyxml2::XMLElement* element, const MJCFCompiler& compiler, Quat& quat)
    {
        readEulerAttribute(element, "euler", quat, compiler.eulerseq, compiler.angle);
        readAxisAngleAttribute(element, "axisangle", quat, compiler.angle);
        readXYAxesAttribute(element, "xyaxes", quat);
        readZAxisAttribute(element, "zaxis", quat);
        readQuatAttribute(element, "quat", quat);
    }
} // namespace mujoco
