#pragma once
// Human-readable texts of the math values for logs, debug output and script
// conversions: the labelled forms, which return a new string, and the compact
// comma-separated forms of VQStd::to_string, which fill a caller's string.
// Both are written with a decimal point whatever the process locale is, and
// neither is meant to be parsed back.

#include <VqCore/Math/MathStringConversions.h>
#include <VqCore/std/string/string.h>

namespace VQ
{
    class ReflectContext;

    //! Makes the math types known to a reflection context: each value type
    //! reflects itself, then the serialize context gets Uuid with its data
    //! serializer and the JSON registration context its JSON serializer.
    //! A null context is left alone.
    void MathReflect(ReflectContext* context);

    class Aabb;
    class Color;
    class Matrix3x3;
    class Matrix3x4;
    class Matrix4x4;
    class Transform;

    //! The Vector3ToString texts of basis X, Y, Z and the translation, joined by commas.
    VQStd::string TransformToString(const Transform& t);
    //! The Vector3ToString texts of the three columns, joined by commas.
    VQStd::string Matrix3x3ToString(const Matrix3x3& m);
    //! The Vector3ToString texts of the basis columns and the translation, joined by commas.
    VQStd::string Matrix3x4ToString(const Matrix3x4& m);
    //! The Vector4ToString texts of the four columns, joined by commas.
    VQStd::string Matrix4x4ToString(const Matrix4x4& m);
} // namespace VQ

namespace VQStd
{
    //! "%.8f,%.8f".
    void to_string(string& str, const VQ::Vector2& v);
    //! "%.8f,%.8f,%.8f".
    void to_string(string& str, const VQ::Vector3& v);
    //! "%.8f,%.8f,%.8f,%.8f".
    void to_string(string& str, const VQ::Vector4& v);
    //! "%.8f,%.8f,%.8f,%.8f" in the order x, y, z, w.
    void to_string(string& str, const VQ::Quaternion& q);
    //! One line per column, no final line feed.
    void to_string(string& str, const VQ::Matrix3x3& m);
    //! One line per column, no final line feed.
    void to_string(string& str, const VQ::Matrix4x4& m);
    //! Basis X, Y, Z and the translation, one per line.
    void to_string(string& str, const VQ::Transform& t);
    //! The minimum corner, a line feed, the maximum corner.
    void to_string(string& str, const VQ::Aabb& aabb);
    //! "R:%d, G:%d, B:%d A:%d": each channel times 255, truncated towards zero, its low 8 bits.
    void to_string(string& str, const VQ::Color& color);
} // namespace VQStd
