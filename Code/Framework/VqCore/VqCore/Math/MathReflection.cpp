/*
 * Turns math values into text and registers the math types with whichever reflection context it is
 * given. The to_string overloads pass their components through D or ChannelByte to FormatInto,
 * which sizes the caller's string and overwrites it, while the labelled functions join texts from
 * Vector3ToString and Vector4ToString. MathReflect first lets the types reflect themselves, then
 * adds what the serialize, behavior or JSON registration context needs besides. The two halves
 * share no state.
 */
#include <VqCore/Math/MathReflection.h>

#include <VqCore/Math/Aabb.h>
#include <VqCore/Math/Color.h>
#include <VqCore/Math/ColorJsonSerializer.h>
#include <VqCore/Math/Crc.h>
#include <VqCore/Math/Frustum.h>
#include <VqCore/Math/MathMatrixJsonSerializer.h>
#include <VqCore/Math/MathScriptHelpers.h>
#include <VqCore/Math/MathScriptReflection.h>
#include <VqCore/Math/MathVectorJsonSerializer.h>
#include <VqCore/Math/Matrix3x3.h>
#include <VqCore/Math/Matrix3x4.h>
#include <VqCore/Math/Matrix4x4.h>
#include <VqCore/Math/MatrixMxN.h>
#include <VqCore/Math/Obb.h>
#include <VqCore/Math/Sphere.h>
#include <VqCore/Math/Plane.h>
#include <VqCore/Math/Quaternion.h>
#include <VqCore/Math/Transform.h>
#include <VqCore/Math/UuidJsonSerializer.h>
#include <VqCore/Math/Vector2.h>
#include <VqCore/Math/Vector4.h>
#include <VqCore/Math/VectorN.h>
#include <VqCore/RTTI/BehaviorContext.h>
#include <VqCore/Serialization/Json/RegistrationContext.h>
#include <VqCore/Serialization/Locale.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>

namespace VQ
{
    namespace
    {
        // Formats under the "C" locale into the destination, however long the text is.
        void FormatInto(VQStd::string& destination, const char* format, ...)
        {
            // The arguments are walked twice, once to measure and once to write. A va_list is
            // spent after one pass, so the measuring pass takes a copy and args stays fresh for
            // the second.
            va_list args;
            va_start(args, format);
            va_list copy;
            va_copy(copy, args);
            const int length = Locale::FormatV(nullptr, 0, format, copy);
            va_end(copy);
            if (length < 0)
            {
                // A negative length reports a formatting failure; the caller then gets an empty
                // text, not what the string held before.
                destination.clear();
            }
            else
            {
                // The measured length leaves out the terminating zero, which the second pass still
                // writes: size() + 1 lets it land on the string's own terminator. For
                // "1.00000000,2.00000000" the string is resized to 21 and 22 is passed; passing 21
                // would cut off the last digit.
                destination.resize(static_cast<std::size_t>(length));
                Locale::FormatV(destination.data(), destination.size() + 1, format, args);
            }
            va_end(args);
        }

        // A variadic %.8f takes a double. The cast spells out the promotion a float would undergo
        // anyway and changes no value.
        double D(float value)
        {
            return static_cast<double>(value);
        }

        //! The low 8 bits of channel times 255 truncated towards zero. Taken exactly on the double, so that
        //! a channel too large for any integer (or no number at all) converts to a defined byte.
        int ChannelByte(float channel)
        {
            // The product is formed in float, then cut and reduced as a double: 0.5 gives 127.5
            // and so 127, while 2.0 gives 510 and so 254. Casting an out-of-range float straight
            // to int would be undefined.
            const double byte = std::fmod(std::trunc(static_cast<double>(channel * 255.0f)), 256.0);
            // fmod of an infinity is NaN, so this one test catches NaN, infinite channels and
            // channels whose product with 255 overflows a float.
            if (!std::isfinite(byte))
            {
                return 0;
            }
            // fmod keeps the dividend's sign, so a negative remainder is moved up by 256 to match
            // the low 8 bits of a two's complement integer: -0.5 gives -127 and then 129.
            return static_cast<int>(byte < 0.0 ? byte + 256.0 : byte);
        }
    } // namespace

    VQStd::string TransformToString(const Transform& t)
    {
        return Vector3ToString(t.GetBasisX()) + "," + Vector3ToString(t.GetBasisY()) + "," + Vector3ToString(t.GetBasisZ()) + ","
            + Vector3ToString(t.GetTranslation());
    }

    VQStd::string Matrix3x3ToString(const Matrix3x3& m)
    {
        return Vector3ToString(m.GetBasisX()) + "," + Vector3ToString(m.GetBasisY()) + "," + Vector3ToString(m.GetBasisZ());
    }

    VQStd::string Matrix3x4ToString(const Matrix3x4& m)
    {
        // Same layout as TransformToString, so the text alone does not tell which of the two types
        // it came from.
        return Vector3ToString(m.GetBasisX()) + "," + Vector3ToString(m.GetBasisY()) + "," + Vector3ToString(m.GetBasisZ()) + ","
            + Vector3ToString(m.GetTranslation());
    }

    VQStd::string Matrix4x4ToString(const Matrix4x4& m)
    {
        // Whole columns are taken, so the fourth component of each column appears too, unlike in
        // the 3x4 text.
        return Vector4ToString(m.GetColumn(0)) + "," + Vector4ToString(m.GetColumn(1)) + "," + Vector4ToString(m.GetColumn(2)) + ","
            + Vector4ToString(m.GetColumn(3));
    }
} // namespace VQ

namespace VQStd
{
    using VQ::D;

    void to_string(string& str, const VQ::Vector2& v)
    {
        // Eight decimals are fixed, not significant, digits: 0.5 prints as 0.50000000 and 1e-9 as
        // 0.00000000.
        VQ::FormatInto(str, "%.8f,%.8f", D(v.GetX()), D(v.GetY()));
    }

    void to_string(string& str, const VQ::Vector3& v)
    {
        VQ::FormatInto(str, "%.8f,%.8f,%.8f", D(v.GetX()), D(v.GetY()), D(v.GetZ()));
    }

    void to_string(string& str, const VQ::Vector4& v)
    {
        VQ::FormatInto(str, "%.8f,%.8f,%.8f,%.8f", D(v.GetX()), D(v.GetY()), D(v.GetZ()), D(v.GetW()));
    }

    void to_string(string& str, const VQ::Quaternion& q)
    {
        VQ::FormatInto(str, "%.8f,%.8f,%.8f,%.8f", D(q.GetX()), D(q.GetY()), D(q.GetZ()), D(q.GetW()));
    }

    void to_string(string& str, const VQ::Matrix3x3& m)
    {
        // Lines are columns, so the printed block looks transposed beside the usual row notation:
        // the element at row 0, column 1 is the first number of the second line. The JSON form of
        // the matrices goes row by row instead.
        const VQ::Vector3 c0 = m.GetColumn(0);
        const VQ::Vector3 c1 = m.GetColumn(1);
        const VQ::Vector3 c2 = m.GetColumn(2);
        VQ::FormatInto(
            str, "%.8f,%.8f,%.8f\n%.8f,%.8f,%.8f\n%.8f,%.8f,%.8f", D(c0.GetX()), D(c0.GetY()), D(c0.GetZ()), D(c1.GetX()),
            D(c1.GetY()), D(c1.GetZ()), D(c2.GetX()), D(c2.GetY()), D(c2.GetZ()));
    }

    void to_string(string& str, const VQ::Matrix4x4& m)
    {
        const VQ::Vector4 c0 = m.GetColumn(0);
        const VQ::Vector4 c1 = m.GetColumn(1);
        const VQ::Vector4 c2 = m.GetColumn(2);
        const VQ::Vector4 c3 = m.GetColumn(3);
        // The 16 conversions and 16 arguments have to be kept in step by hand. A C variadic call
        // converts nothing to fit the format, and a missing or wrongly typed argument is undefined
        // behavior.
        VQ::FormatInto(
            str, "%.8f,%.8f,%.8f,%.8f\n%.8f,%.8f,%.8f,%.8f\n%.8f,%.8f,%.8f,%.8f\n%.8f,%.8f,%.8f,%.8f", D(c0.GetX()), D(c0.GetY()),
            D(c0.GetZ()), D(c0.GetW()), D(c1.GetX()), D(c1.GetY()), D(c1.GetZ()), D(c1.GetW()), D(c2.GetX()), D(c2.GetY()),
            D(c2.GetZ()), D(c2.GetW()), D(c3.GetX()), D(c3.GetY()), D(c3.GetZ()), D(c3.GetW()));
    }

    void to_string(string& str, const VQ::Transform& t)
    {
        const VQ::Vector3 x = t.GetBasisX();
        const VQ::Vector3 y = t.GetBasisY();
        const VQ::Vector3 z = t.GetBasisZ();
        const VQ::Vector3& p = t.GetTranslation();
        VQ::FormatInto(
            str, "%.8f,%.8f,%.8f\n%.8f,%.8f,%.8f\n%.8f,%.8f,%.8f\n%.8f,%.8f,%.8f", D(x.GetX()), D(x.GetY()), D(x.GetZ()), D(y.GetX()),
            D(y.GetY()), D(y.GetZ()), D(z.GetX()), D(z.GetY()), D(z.GetZ()), D(p.GetX()), D(p.GetY()), D(p.GetZ()));
    }

    void to_string(string& str, const VQ::Aabb& aabb)
    {
        const VQ::Vector3& lo = aabb.GetMin();
        const VQ::Vector3& hi = aabb.GetMax();
        VQ::FormatInto(str, "%.8f,%.8f,%.8f\n%.8f,%.8f,%.8f", D(lo.GetX()), D(lo.GetY()), D(lo.GetZ()), D(hi.GetX()), D(hi.GetY()), D(hi.GetZ()));
    }

    void to_string(string& str, const VQ::Color& color)
    {
        // ChannelByte returns int, as %d requires. A color of 1, 0.5, 0, 1 prints as "R:255,
        // G:127, B:0 A:255"; there is no comma before the A.
        VQ::FormatInto(str, "R:%d, G:%d, B:%d A:%d", VQ::ChannelByte(color.GetR()), VQ::ChannelByte(color.GetG()), VQ::ChannelByte(color.GetB()),
            VQ::ChannelByte(color.GetA()));
    }
} // namespace VQStd

namespace VQ
{
    void MathReflect(ReflectContext* context)
    {
        if (!context)
        {
            return;
        }
        // These calls run for whatever kind of context was passed, before its kind is looked at
        // below.
        Aabb::Reflect(context);
        Obb::Reflect(context);
        Sphere::Reflect(context);
        Color::Reflect(context);
        Vector2::Reflect(context);
        Vector3::Reflect(context);
        Vector4::Reflect(context);
        VectorN::Reflect(context);
        Quaternion::Reflect(context);
        Matrix3x3::Reflect(context);
        Matrix3x4::Reflect(context);
        Matrix4x4::Reflect(context);
        MatrixMxN::Reflect(context);
        Frustum::Reflect(context);
        Plane::Reflect(context);
        Transform::Reflect(context);

        // At most one of the three branches runs. A context of another kind ends up with just what
        // the types reflected above.
        if (auto* serialize = RttiCast<SerializeContext>(context))
        {
            // The context is handed the address of the shared instance, which is a function-local
            // static and so lasts until the program exits.
            serialize->Class<Uuid>()->Serializer(&UuidSerializer::GetInstance());
            Crc32::Reflect(*serialize);
        }
        else if (auto* behavior = RttiCast<BehaviorContext>(context))
        {
            Internal::ReflectMathScript(*behavior);
        }
        else if (auto* json = RttiCast<JsonRegistrationContext>(context))
        {
            // Ties each JSON serializer class to the type id it handles. The pairing is by hand,
            // so a serializer added to the library also needs a line here; Transform, Aabb and the
            // other types missing from the list get none from this function.
            json->Serializer<JsonColorSerializer>()->HandlesTypeId(VqTypeInfo<Color>::Uuid());
            json->Serializer<JsonUuidSerializer>()->HandlesTypeId(VqTypeInfo<Uuid>::Uuid());
            json->Serializer<JsonMatrix3x3Serializer>()->HandlesTypeId(VqTypeInfo<Matrix3x3>::Uuid());
            json->Serializer<JsonMatrix3x4Serializer>()->HandlesTypeId(VqTypeInfo<Matrix3x4>::Uuid());
            json->Serializer<JsonMatrix4x4Serializer>()->HandlesTypeId(VqTypeInfo<Matrix4x4>::Uuid());
            json->Serializer<JsonVector2Serializer>()->HandlesTypeId(VqTypeInfo<Vector2>::Uuid());
            json->Serializer<JsonVector3Serializer>()->HandlesTypeId(VqTypeInfo<Vector3>::Uuid());
            json->Serializer<JsonVector4Serializer>()->HandlesTypeId(VqTypeInfo<Vector4>::Uuid());
            json->Serializer<JsonQuaternionSerializer>()->HandlesTypeId(VqTypeInfo<Quaternion>::Uuid());
        }
    }
} // namespace VQ
