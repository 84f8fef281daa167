/*
 * Exposes the quaternion to scripts under one class entry and supplies the handlers that sort out
 * script arguments by count and type. Most entries bind member functions directly; small free
 * functions stand in for operators and for calls that need their own signature. Construction,
 * multiplication, division and Set go through handlers that read from the ScriptDataContext. On
 * unusable arguments these differ: the constructor leaves the identity, multiply and divide report
 * an error and push the identity, and Set reports an error and leaves the object as it was.
 */
#include <VqCore/Math/QuaternionScript.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Math/MathStringConversions.h>
#include <VqCore/Math/Matrix3x3.h>
#include <VqCore/Math/Matrix4x4.h>
#include <VqCore/Math/Quaternion.h>
#include <VqCore/Math/Vector3.h>
#include <VqCore/RTTI/BehaviorClassBuilder.h>
#include <VqCore/Script/ScriptContext.h>
#include <VqCore/Script/ScriptDataContext.h>

#include <new>

namespace VQ
{
    namespace
    {
        namespace Attr = Script::Attributes;

        // Shared by the entries that are to stay callable but out of listings and documentation;
        // the class entry itself uses the wider All flag.
        const Attr::ExcludeFlags Excluded = Attr::ExcludeFlags::ListAndDocumentation;

        // The quaternion's minus and multiply operators are overloaded, so their plain member
        // addresses would be ambiguous. These functions give each binding one fixed signature,
        // with the object as the first pointer parameter.
        Quaternion Unary(const Quaternion* q) { return -*q; }
        Quaternion MultiplyFloat(const Quaternion* q, float f) { return *q * f; }
        Quaternion MultiplyQuaternion(const Quaternion* q, const Quaternion& other) { return *q * other; }
        // Scales by the reciprocal, as the C++ operator does. A divisor of 0 is not tested: the
        // reciprocal is infinite, so nonzero components become infinite and zero components NaN.
        Quaternion DivideFloat(const Quaternion* q, float f) { return *q * (1.0f / f); }
        Quaternion Clone(const Quaternion& q) { return q; }
        // Exact comparison of all four components. IsClose is the entry that allows a tolerance.
        bool Equal(const Quaternion* q, const Quaternion& other) { return *q == other; }
        Quaternion Add(const Quaternion* q, const Quaternion& other) { return *q + other; }
        Quaternion Subtract(const Quaternion* q, const Quaternion& other) { return *q - other; }
        Quaternion CreateFromValues(float x, float y, float z, float w) { return Quaternion(x, y, z, w); }
        void SetFromEulerDegrees(Quaternion* q, const Vector3& degrees) { *q = Quaternion::CreateFromEulerDegreesXYZ(degrees); }

        // Reads arguments 0 to 3 and reports whether all of them were numbers. The reference to an
        // array of four lets the compiler reject a buffer of another size. Both callers check that
        // there are four arguments before they call.
        bool ReadNumbers(const ScriptDataContext& dc, float (&values)[4])
        {
            // Every argument is checked before the first one is read, so a failure at the last
            // argument still leaves values untouched.
            for (int i = 0; i < 4; ++i)
            {
                if (!dc.IsNumber(i))
                {
                    return false;
                }
            }
            for (int i = 0; i < 4; ++i)
            {
                dc.ReadArg(i, values[i]);
            }
            return true;
        }
    } // namespace

    namespace Internal
    {
        // Runs from Quaternion::Reflect when the context is a behavior context. The registered
        // strings are the names scripts use, so renaming one breaks the scripts that call it, even
        // if the C++ function keeps its name.
        void ReflectQuaternionScript(BehaviorContext& context)
        {
            // The order of this chain matters: an Attribute written after a Method belongs to that
            // Method, so a new entry goes after the last Attribute of the one before it. Tolerance
            // defaults are given again here because a function pointer does not carry C++ default
            // arguments; scripts get 0.001 for IsClose and IsIdentity and a far smaller value for
            // IsZero. The generic constructor builds the identity because the defaulted C++
            // constructor leaves the components unset.
            context.Class<Quaternion>("Quaternion")
                ->Attribute(Attr::Scope, Attr::ScopeFlags::Common)
                ->Attribute(Attr::Module, "math")
                ->Attribute(Attr::ExcludeFrom, Attr::ExcludeFlags::All)
                ->ConstructorWithClass<Quaternion, float>()
                ->ConstructorWithClass<Quaternion, float, float, float, float>()
                ->Attribute(Attr::Storage, Attr::StorageType::Value)
                ->Attribute(Attr::ConstructorOverride, &QuaternionScriptConstructor)
                ->Attribute(Attr::GenericConstructorOverride,
                    +[](Quaternion* q) { ::new (static_cast<void*>(q)) Quaternion(Quaternion::CreateIdentity()); })
                ->Property("x", &Quaternion::GetX, &Quaternion::SetX)
                ->Property("y", &Quaternion::GetY, &Quaternion::SetY)
                ->Property("z", &Quaternion::GetZ, &Quaternion::SetZ)
                ->Property("w", &Quaternion::GetW, &Quaternion::SetW)
                ->Method("Unary", &Unary)
                ->Attribute(Attr::Operator, Attr::OperatorType::Unary)
                ->Method("ToString", &QuaternionToString)
                ->Attribute(Attr::Operator, Attr::OperatorType::ToString)
                ->Method("MultiplyFloat", &MultiplyFloat)
                ->Attribute(Attr::MethodOverride, &QuaternionMultiplyGeneric)
                ->Attribute(Attr::Operator, Attr::OperatorType::Mul)
                ->Method("MultiplyQuaternion", &MultiplyQuaternion)
                ->Attribute(Attr::Ignore, 0)
                ->Attribute(Attr::ExcludeFrom, Excluded)
                ->Method("DivideFloat", &DivideFloat)
                ->Attribute(Attr::MethodOverride, &QuaternionDivideGeneric)
                ->Attribute(Attr::Operator, Attr::OperatorType::Div)
                ->Attribute(Attr::ExcludeFrom, Excluded)
                ->Method("Clone", &Clone, nullptr, VQStd::array<BehaviorParameterOverrides, 1>{ BehaviorParameterOverrides() })
                ->Attribute(Attr::ExcludeFrom, Excluded)
                ->Method("Equal", &Equal)
                ->Attribute(Attr::Operator, Attr::OperatorType::Equal)
                ->Attribute(Attr::ExcludeFrom, Excluded)
                ->Method("Add", &Add)
                ->Attribute(Attr::Operator, Attr::OperatorType::Add)
                ->Attribute(Attr::ExcludeFrom, Excluded)
                ->Method("Subtract", &Subtract)
                ->Attribute(Attr::Operator, Attr::OperatorType::Sub)
                ->Attribute(Attr::ExcludeFrom, Excluded)
                ->Method("Set", &Quaternion::Set)
                ->Attribute(Attr::MethodOverride, &QuaternionSetGeneric)
                ->Attribute(Attr::ExcludeFrom, Excluded)
                ->Method("GetElement", &Quaternion::GetElement)
                ->Method("SetElement", &Quaternion::SetElement)
                ->Attribute(Attr::ExcludeFrom, Excluded)
                ->Method("GetLength", &Quaternion::GetLength)
                ->Attribute(Attr::ExplicitOverload, ExplicitOverloadInfo("Length", "Math"))
                ->Method("GetLengthSq", &Quaternion::GetLengthSq)
                ->Method("GetLengthReciprocal", &Quaternion::GetLengthReciprocal)
                ->Method("GetNormalized", &Quaternion::GetNormalized)
                ->Method("Normalize", &Quaternion::Normalize)
                ->Attribute(Attr::ExcludeFrom, Excluded)
                ->Method("NormalizeWithLength", &Quaternion::NormalizeWithLength)
                ->Attribute(Attr::ExcludeFrom, Excluded)
                ->Method("Lerp", &Quaternion::Lerp)
                ->Method("Slerp", &Quaternion::Slerp)
                ->Method("Squad", &Quaternion::Squad)
                ->Method("GetConjugate", &Quaternion::GetConjugate)
                ->Method("GetInverseFast", &Quaternion::GetInverseFast)
                ->Attribute(Attr::ExcludeFrom, Excluded)
                ->Method("InvertFast", &Quaternion::InvertFast)
                ->Attribute(Attr::ExcludeFrom, Excluded)
                ->Method("GetInverseFull", &Quaternion::GetInverseFull)
                ->Method("InvertFull", &Quaternion::InvertFull)
                ->Attribute(Attr::ExcludeFrom, Excluded)
                ->Method("Dot", &Quaternion::Dot)
                ->Method("IsClose", &Quaternion::IsClose, nullptr, BehaviorMakeDefaultValues(0.001f))
                ->Method("IsIdentity", &Quaternion::IsIdentity, nullptr, BehaviorMakeDefaultValues(0.001f))
                ->Method("IsZero", &Quaternion::IsZero, nullptr, BehaviorMakeDefaultValues(1.1920929e-07f))
                ->Method("GetEulerDegrees", &Quaternion::GetEulerDegrees)
                ->Attribute(Attr::Deprecated, true)
                ->Method("GetEulerRadians", &Quaternion::GetEulerRadians)
                ->Attribute(Attr::Deprecated, true)
                ->Method("GetEulerDegreesXYZ", &Quaternion::GetEulerDegreesXYZ)
                ->Method("GetEulerRadiansXYZ", &Quaternion::GetEulerRadiansXYZ)
                ->Method("GetEulerDegreesYXZ", &Quaternion::GetEulerDegreesYXZ)
                ->Method("GetEulerRadiansYXZ", &Quaternion::GetEulerRadiansYXZ)
                ->Method("GetEulerDegreesZYX", &Quaternion::GetEulerDegreesZYX)
                ->Method("GetEulerRadiansZYX", &Quaternion::GetEulerRadiansZYX)
                ->Method("SetFromEulerDegrees", &SetFromEulerDegrees)
                ->Attribute(Attr::Deprecated, true)
                ->Method("SetFromEulerRadians", &Quaternion::SetFromEulerRadians)
                ->Attribute(Attr::Deprecated, true)
                ->Method("GetImaginary", &Quaternion::GetImaginary)
                ->Method("IsFinite", &Quaternion::IsFinite)
                ->Method("GetAngle", &Quaternion::GetAngle)
                ->Method("CreateIdentity", &Quaternion::CreateIdentity)
                ->Method("CreateZero", &Quaternion::CreateZero)
                ->Method("CreateRotationX", &Quaternion::CreateRotationX)
                ->Method("CreateRotationY", &Quaternion::CreateRotationY)
                ->Method("CreateRotationZ", &Quaternion::CreateRotationZ)
                ->Method("CreateFromVector3", &Quaternion::CreateFromVector3)
                ->Attribute(Attr::ExcludeFrom, Excluded)
                ->Method("CreateFromVector3AndValue", &Quaternion::CreateFromVector3AndValue)
                ->Attribute(Attr::ExcludeFrom, Excluded)
                ->Method("CreateFromMatrix3x3", &Quaternion::CreateFromMatrix3x3)
                ->Method("CreateFromMatrix4x4", &Quaternion::CreateFromMatrix4x4)
                ->Method("CreateFromAxisAngle", &Quaternion::CreateFromAxisAngle)
                ->Method("CreateFromScaledAxisAngle", &Quaternion::CreateFromScaledAxisAngle)
                ->Method("CreateShortestArc", &Quaternion::CreateShortestArc)
                ->Method("CreateFromEulerAnglesDegrees", &Quaternion::CreateFromEulerAnglesDegrees)
                ->Attribute(Attr::Deprecated, true)
                ->Method("CreateFromEulerRadiansXYZ", &Quaternion::CreateFromEulerRadiansXYZ)
                ->Method("CreateFromEulerDegreesXYZ", &Quaternion::CreateFromEulerDegreesXYZ)
                ->Method("CreateFromEulerRadiansYXZ", &Quaternion::CreateFromEulerRadiansYXZ)
                ->Method("CreateFromEulerDegreesYXZ", &Quaternion::CreateFromEulerDegreesYXZ)
                ->Method("CreateFromEulerRadiansZYX", &Quaternion::CreateFromEulerRadiansZYX)
                ->Method("CreateFromEulerDegreesZYX", &Quaternion::CreateFromEulerDegreesZYX)
                ->Method("CreateFromValues", &CreateFromValues)
                ->Method("CreateFromBasis", &Quaternion::CreateFromBasis);
        }

        // Placement new comes first because self points at storage in which no quaternion has been
        // built yet. The branches after it can then assign to a complete object, and each early
        // exit leaves a defined value.
        void QuaternionScriptConstructor(Quaternion* self, ScriptDataContext& dc)
        {
            // An instance the arguments do not describe stays the identity.
            ::new (static_cast<void*>(self)) Quaternion(Quaternion::CreateIdentity());
            // Only one or four arguments are looked at. With none, two, three or more than four
            // the identity stays, without a message.
            const int count = dc.GetNumArguments();
            if (count == 4)
            {
                float values[4] = {};
                // If one of the four is not a number the identity stays, and unlike the
                // single-argument case nothing is reported.
                if (ReadNumbers(dc, values))
                {
                    self->Set(values[0], values[1], values[2], values[3]);
                }
            }
            else if (count == 1)
            {
                // A single argument has to be a number and is copied to all four components, so 2
                // gives (2, 2, 2, 2). That is not a unit quaternion and has to be normalised
                // before it can serve as a rotation.
                if (!dc.IsNumber(0))
                {
                    VQ_Warning("Script", false, "You should provide only 1 number/float to be splatted");
                    return;
                }
                float value = 0.0f;
                dc.ReadArg(0, value);
                *self = Quaternion(value);
            }
        }

        // Chooses the operation by the type of the single argument: a number scales, a quaternion
        // multiplies from the right, and a vector is rotated. The type pushed follows from that, a
        // Vector3 in the last case and a quaternion otherwise.
        void QuaternionMultiplyGeneric(const Quaternion* self, ScriptDataContext& dc)
        {
            if (dc.GetNumArguments() == 1)
            {
                // Both pointers start as null, and a branch is taken only if the read succeeds and
                // the pointer is set, so nothing below dereferences null.
                const Quaternion* other = nullptr;
                const Vector3* vector = nullptr;
                if (dc.IsNumber(0))
                {
                    float f = 0.0f;
                    dc.ReadArg(0, f);
                    dc.PushResult(*self * f);
                }
                else if (dc.ReadArg(0, other) && other)
                {
                    // self is the left factor, so the rotation in the argument applies first and
                    // self second.
                    dc.PushResult(*self * *other);
                }
                else if (dc.ReadArg(0, vector) && vector)
                {
                    // Expects self to be of unit length; otherwise the vector is also scaled by
                    // the squared length. With self = (0, 0, 0, 2) the vector (1, 0, 0) comes back
                    // as (4, 0, 0).
                    dc.PushResult(self->TransformVector(*vector));
                }
            }
            // One test covers every way to fail: a wrong number of arguments, a type that matches
            // no branch, or a null pointer. A new branch has to push its result, or it will end up
            // here as well.
            if (dc.GetNumResults() == 0)
            {
                VQ_Error("Script", false, "Quaternion multiply should have only 1 argument - Quaternion or a Float/Number");
                // The script expression still receives a quaternion after the error, so its
                // evaluation has a value to go on with.
                dc.PushResult(Quaternion::CreateIdentity());
            }
        }

        void QuaternionDivideGeneric(const Quaternion* self, ScriptDataContext& dc)
        {
            // The count is tested first, so argument 0 is examined only when it exists.
            if (dc.GetNumArguments() == 1 && dc.IsNumber(0))
            {
                float f = 0.0f;
                dc.ReadArg(0, f);
                // Same arithmetic as DivideFloat: a divisor of 4 multiplies each component by
                // 0.25. Keep the two in step, since this handler is registered as the override of
                // that method.
                dc.PushResult(*self * (1.0f / f));
            }
            // Reached without a result when the argument is absent, is not a number or is one of
            // several. As in the multiply handler, the identity is pushed after the error.
            if (dc.GetNumResults() == 0)
            {
                VQ_Error("Script", false, "Quaternion divide should have only 1 argument - Float/Number");
                dc.PushResult(Quaternion::CreateIdentity());
            }
        }

        // Tries the accepted forms one after another and returns from the first that fits. It
        // pushes no result, since the change is made in self.
        void QuaternionSetGeneric(Quaternion* self, ScriptDataContext& dc)
        {
            const int count = dc.GetNumArguments();
            // The single number fills all four components, w included, just as in the constructor.
            if (count == 1 && dc.IsNumber(0))
            {
                float value = 0.0f;
                dc.ReadArg(0, value);
                *self = Quaternion(value);
                return;
            }
            const Vector3* vector = nullptr;
            // The cheap tests on count and on the second argument come before the read of the
            // vector. The vector becomes x, y and z and the number becomes w: Set(Vector3(1, 2,
            // 3), 4) stores (1, 2, 3, 4).
            if (count == 2 && dc.IsNumber(1) && dc.ReadArg(0, vector) && vector)
            {
                float w = 0.0f;
                dc.ReadArg(1, w);
                *self = Quaternion::CreateFromVector3AndValue(*vector, w);
                return;
            }
            float values[4] = {};
            // The count test has to stay on the left, as ReadNumbers looks at arguments 0 to 3
            // without asking how many there are. The values are stored as given, without
            // normalisation.
            if (count == 4 && ReadNumbers(dc, values))
            {
                self->Set(values[0], values[1], values[2], values[3]);
                return;
            }
            // No form fitted, and self has not been written to at this point, so the script keeps
            // its previous value.
            VQ_Error("Script", false, "Quaternion.Set only supports Set(number), Set(number, number, number, number), Set(Vector3, number)");
        }
    } // namespace Internal
} // namespace VQ
