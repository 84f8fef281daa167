#include <Importer/MjcfToUsd/Common/MjcfOrientation.h>

#include <Importer/MjcfToUsd/Common/MjcfAttributes.h>

#include <tinyxml2.h>

#include <cmath>
#include <iostream>
#include <limits>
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

    namespace
    {
        //! The numbers of one form as the element readers read them: floats, the
        //! ones a list does not reach left as they start. False when the
        //! attribute is absent.
        template<std::size_t N>
        bool ReadForm(const tinyxml2::XMLElement* element, const char* name, std::array<double, N>& numbers, float unread = 0.0f)
        {
            std::array<float, N> read;
            read.fill(unread);
            if (!readFloatsAttribute(element, name, read))
            {
                return false;
            }
            for (std::size_t i = 0; i < N; ++i)
            {
                numbers[i] = read[i];
            }
            return true;
        }

        //! The first count numbers, a direction or a quaternion, scaled by one
        //! power of two when they are so long that their squares would overflow
        //! in single precision (MuJoCo takes their length in double): the
        //! direction stays exactly what it was, and numbers of any usual length
        //! stay as they are.
        template<std::size_t N>
        std::array<double, N> WithinSquareRange(std::array<double, N> numbers, std::size_t count = N)
        {
            double largest = 0.0;
            for (std::size_t i = 0; i < count; ++i)
            {
                largest = std::fmax(largest, std::fabs(numbers[i]));
            }
            if (!(largest > 0x1p32) || !std::isfinite(largest))
            {
                return numbers;
            }
            const double scale = std::ldexp(1.0, -std::ilogb(largest));
            for (std::size_t i = 0; i < count; ++i)
            {
                numbers[i] *= scale;
            }
            return numbers;
        }

        template<typename Real, std::size_t N>
        std::array<Real, N> InPrecision(const std::array<double, N>& numbers)
        {
            std::array<Real, N> result{};
            for (std::size_t i = 0; i < N; ++i)
            {
                result[i] = static_cast<Real>(numbers[i]);
            }
            return result;
        }

        template<typename Real>
        Quaternion<Real> EulerForm(const std::array<double, 3>& angles, bool radians, const std::string& eulerseq)
        {
            for (std::size_t k = 0; k < eulerseq.size() && k < angles.size(); ++k)
            {
                if (!IsEulerLetter(eulerseq[k]))
                {
                    std::cout << "The MJCF importer currently only supports euler sequences consisting of {x, y, z}" << std::endl;
                }
            }
            return EulerTurn(InPrecision<Real>(angles), radians, eulerseq);
        }

        template<typename Real>
        std::optional<Quaternion<Real>> AxisAngleForm(const std::array<double, 4>& numbers, bool radians)
        {
            const std::array<Real, 4> values = InPrecision<Real>(WithinSquareRange(numbers, 3));
            return AxisAngleTurn(Vector3<Real>{ values[0], values[1], values[2] }, ToRadians(values[3], radians));
        }

        //! None for an x of no length or a y along x.
        template<typename Real>
        std::optional<Quaternion<Real>> XYAxesForm(const std::array<double, 6>& axes)
        {
            const Vec3d x{ axes[0], axes[1], axes[2] };
            const Vec3d y{ axes[3], axes[4], axes[5] };
            const double along = Dot(x, y) / Dot(x, x);
            const Vec3d square{ y[0] - along * x[0], y[1] - along * x[1], y[2] - along * x[2] };
            if (!(Length(x) > 0.0) || !(Length(square) > 0.0))
            {
                return std::nullopt;
            }
            const QuatD q = XYAxes(axes);
            return Quaternion<Real>{ static_cast<Real>(q.x), static_cast<Real>(q.y), static_cast<Real>(q.z), static_cast<Real>(q.w) };
        }

        template<typename Real>
        std::optional<Quaternion<Real>> ZAxisForm(const std::array<double, 3>& direction)
        {
            return ZAxisTurn(InPrecision<Real>(WithinSquareRange(direction)));
        }

        //! quat as written (w x y z), its missing components those of the turn so far, normalised.
        template<typename Real>
        Quaternion<Real> QuatForm(const std::array<double, 4>& wxyz, const Quaternion<Real>& turn)
        {
            const std::array<Real, 4> current{ turn.w, turn.x, turn.y, turn.z };
            std::array<double, 4> merged{};
            for (std::size_t i = 0; i < merged.size(); ++i)
            {
                merged[i] = std::isnan(wxyz[i]) ? static_cast<double>(current[i]) : wxyz[i];
            }
            const std::array<Real, 4> q = InPrecision<Real>(WithinSquareRange(merged));
            return QuatNormalized(Quaternion<Real>{ q[1], q[2], q[3], q[0] });
        }

        template<typename Real>
        Quaternion<Real> Resolve(const MJCFOrientation& o, const MJCFCompiler& compiler, Quaternion<Real> turn)
        {
            if (o.Gives(MJCFOrientation::Euler))
            {
                turn = EulerForm<Real>(o.euler, compiler.angle, compiler.eulerseq);
            }
            if (o.Gives(MJCFOrientation::AxisAngle))
            {
                turn = AxisAngleForm<Real>(o.axisangle, compiler.angle).value_or(turn);
            }
            if (o.Gives(MJCFOrientation::XYAxes))
            {
                turn = XYAxesForm<Real>(o.xyaxes).value_or(turn);
            }
            if (o.Gives(MJCFOrientation::ZAxis))
            {
                turn = ZAxisForm<Real>(o.zaxis).value_or(turn);
            }
            if (o.hasQuat)
            {
                turn = QuatForm(o.quat, turn);
            }
            return turn;
        }

        template<std::size_t N>
        void ReadAlternative(const tinyxml2::XMLElement* element, const char* name, MJCFOrientation::Type form, std::array<double, N>& numbers,
                             MJCFOrientation& o)
        {
            if (ReadForm(element, name, numbers))
            {
                o.given |= 1u << form;
                o.type = form;
            }
        }
    } // namespace

    MJCFOrientation readOrientation(const tinyxml2::XMLElement* element)
    {
        MJCFOrientation o;
        // In the order the forms apply, so that type is the one that wins.
        ReadAlternative(element, "euler", MJCFOrientation::Euler, o.euler, o);
        ReadAlternative(element, "axisangle", MJCFOrientation::AxisAngle, o.axisangle, o);
        ReadAlternative(element, "xyaxes", MJCFOrientation::XYAxes, o.xyaxes, o);
        ReadAlternative(element, "zaxis", MJCFOrientation::ZAxis, o.zaxis, o);
        o.hasQuat = ReadForm(element, "quat", o.quat, std::numeric_limits<float>::quiet_NaN());
        return o;
    }

    Quat resolveOrientation(const MJCFOrientation& orientation, const MJCFCompiler& compiler, const Quat& start)
    {
        return Resolve(orientation, compiler, start);
    }

    QuatD resolveOrientation(const MJCFOrientation& orientation, const MJCFCompiler& compiler, const QuatD& start)
    {
        return Resolve(orientation, compiler, start);
    }

    QuatD flexRotation(const MJCFFlexComp& flex, const MJCFCompiler& compiler)
    {
        return resolveOrientation(flex.orientation, compiler, Identity);
    }

    MJCFOrientation readFrameOrientation(const tinyxml2::XMLElement* element, const MJCFCompiler& compiler, Quat& quat, bool& alternative)
    {
        const MJCFOrientation given = readOrientation(element);
        if (given.HasAlternative() || !alternative)
        {
            quat = resolveOrientation(given, compiler, quat);
        }
        alternative = alternative || given.HasAlternative();
        return given;
    }

    void readFrameOrientation(const tinyxml2::XMLElement* element, const MJCFCompiler& compiler, Quat& quat)
    {
        quat = resolveOrientation(readOrientation(element), compiler, quat);
    }

    bool readQuatAttribute(const tinyxml2::XMLElement* element, const char* name, Quat& quat)
    {
        std::array<double, 4> wxyz{};
        if (!ReadForm(element, name, wxyz, std::numeric_limits<float>::quiet_NaN()))
        {
            return false;
        }
        quat = QuatForm(wxyz, quat);
        return true;
    }

    bool readAxisAngleAttribute(const tinyxml2::XMLElement* element, const char* name, Quat& quat, bool radians,
                                std::array<float, 4>* asWritten)
    {
        std::array<double, 4> values{};
        if (!ReadForm(element, name, values))
        {
            return false;
        }
        if (asWritten != nullptr)
        {
            *asWritten = InPrecision<float>(values);
        }
        // An axis of no length has no direction: the orientation stays as it was.
        const std::optional<Quat> turn = AxisAngleForm<float>(values, radians);
        quat = turn.value_or(quat);
        return turn.has_value();
    }

    void readEulerAttribute(const tinyxml2::XMLElement* element, const char* name, Quat& quat, const std::string& eulerseq, bool radians)
    {
        if (std::array<double, 3> angles{}; ReadForm(element, name, angles))
        {
            quat = EulerForm<float>(angles, radians, eulerseq);
        }
    }

    void readZAxisAttribute(const tinyxml2::XMLElement* element, const char* name, Quat& quat)
    {
        // A zero vector has no direction: the orientation stays as it was.
        if (std::array<double, 3> direction{}; ReadForm(element, name, direction))
        {
            quat = ZAxisForm<float>(direction).value_or(quat);
        }
    }

    bool readXYAxesAttribute(const tinyxml2::XMLElement* element, const char* name, Quat& quat)
    {
        std::array<double, 6> axes{};
        if (!ReadForm(element, name, axes))
        {
            return false;
        }
        const std::optional<Quat> turn = XYAxesForm<float>(axes);
        quat = turn.value_or(quat);
        return turn.has_value();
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

    Quat segmentShapeTurn(const Vec3& from, const Vec3& to)
    {
        double v[3] = { double(from[0]) - to[0], double(from[1]) - to[1], double(from[2]) - to[2] };
        const double length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        if (!(length > 0.0))
        {
            return Quat{};
        }
        for (double& c : v)
        {
            c /= length;
        }
        // Z x v, and its length the sine of the angle.
        double axis[3] = { -v[1], v[0], 0.0 };
        const double s = std::sqrt(axis[0] * axis[0] + axis[1] * axis[1]);
        if (s < 1e-10)
        {
            axis[0] = 1.0;
            axis[1] = 0.0;
        }
        else
        {
            axis[0] /= s;
            axis[1] /= s;
        }
        const double half = std::atan2(s, v[2]) / 2.0;
        const double sine = std::sin(half);
        return Quat{ static_cast<float>(axis[0] * sine), static_cast<float>(axis[1] * sine), 0.0f, static_cast<float>(std::cos(half)) };
    }
} // namespace mujoco
