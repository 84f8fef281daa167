/*
 * Makes Transform usable from scripts as a value type in the "math" module. ReflectTransformScript
 * binds the native methods directly where their signatures suit a script, and otherwise binds
 * small adapters or generic overrides that read the script arguments themselves. The multiply
 * operator goes through TransformMultiplyGeneric, which picks the product by the type of its
 * argument. Bad arguments to the hand-written functions are reported through VQ_Error and the
 * script carries on, with the identity as the result where one is expected.
 */
#include <VqCore/Math/TransformScript.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Math/MathReflection.h>
#include <VqCore/Math/Matrix3x3.h>
#include <VqCore/Math/Matrix3x4.h>
#include <VqCore/Math/Obb.h>
#include <VqCore/Math/Transform.h>
#include <VqCore/Math/Vector4.h>
#include <VqCore/Math/VectorScriptHelpers.h>

namespace VQ
{
    namespace
    {
        using namespace Internal::ScriptMath;

        // TransformPoint is overloaded, so each wrapper fixes one version for binding. The Vector3
        // form adds the translation, the Vector4 form adds it times w. With scale 2, no rotation
        // and translation (1, 0, 0), the point (1, 1, 1) gives (3, 2, 2), while (1, 1, 1, 0) gives
        // (2, 2, 2, 0).
        Vector3 MultiplyVector3(const Transform* t, const Vector3& p) { return t->TransformPoint(p); }
        Vector4 MultiplyVector4(const Transform* t, const Vector4& p) { return t->TransformPoint(p); }

        // Takes the matrix row by row, with the translation at the end of each row. The result
        // holds one scale, the longest column: a diagonal of 1, 2, 3 becomes scale 3. A mirrored
        // matrix gets a negative scale of the smallest magnitude, so a diagonal of 1, 2, -3
        // becomes scale -1.
        Transform ConstructFromValuesNumeric(float m00, float m01, float m02, float tx, float m10, float m11, float m12, float ty,
            float m20, float m21, float m22, float tz)
        {
            return Transform::CreateFromMatrix3x4(Matrix3x4::CreateFromRows(
                Vector4(m00, m01, m02, tx), Vector4(m10, m11, m12, ty), Vector4(m20, m21, m22, tz)));
        }

        //! Scripts name the forward axis by its number; one outside the enumeration is refused rather than cast.
        Transform CreateLookAt(const Vector3& from, const Vector3& to, int forwardAxis)
        {
            // Both ends are tested while the value is still an int: -1 and 6 are reported and give
            // the identity.
            if (forwardAxis < static_cast<int>(Constants::Axis::PositiveX) || forwardAxis > static_cast<int>(Constants::Axis::NegativeZ))
            {
                VQ_Error("Script", false, "Transform.CreateLookAt: the forward axis %d is not one of 0 to 5", forwardAxis);
                return Transform::CreateIdentity();
            }
            // Equal points are handled inside this call, which also reports an error and returns
            // the identity.
            return Transform::CreateLookAt(from, to, static_cast<Constants::Axis>(forwardAxis));
        }

        // The native method writes through four pointers, which a script cannot pass, so this
        // override returns the vectors as four results.
        void GetBasisAndTranslationGeneric(const Transform* self, ScriptDataContext& dc)
        {
            Vector3 v[4];
            self->GetBasisAndTranslation(&v[0], &v[1], &v[2], &v[3]);
            for (const Vector3& each : v)
            {
                // The push order is what the script sees: X, Y and Z axes, each multiplied by the
                // scale, then the translation.
                dc.PushResult(each);
            }
        }
    } // namespace

    namespace Internal
    {
        void ReflectTransformScript(BehaviorContext& context)
        {
            // Attributes set before the first Method describe the class; later ones apply to the
            // Method just before them, so an entry must be moved together with its attributes.
            auto classBuilder = context.Class<Transform>();
            // The default constructor leaves the fields unset, hence the hook that builds the
            // identity in place. "Multiply" carries the operator and its override, which also
            // covers the argument types of the two multiply methods marked Ignore. A member
            // pointer does not carry C++ default arguments, so the tolerance of IsOrthogonal and
            // IsClose is supplied through Defaults. CreateLookAt is the range-checking wrapper
            // above, not the static member.
            classBuilder->Attribute(Attr::Scope, Attr::ScopeFlags::Common)
                ->Attribute(Attr::Module, "math")
                ->Attribute(Attr::ExcludeFrom, Attr::ExcludeFlags::All)
                ->Attribute(Attr::Storage, Attr::StorageType::Value)
                ->Attribute(Attr::GenericConstructorOverride,
                    +[](Transform* t) { ::new (static_cast<void*>(t)) Transform(Transform::CreateIdentity()); })
                ->ConstructorWithClass<Transform, const Vector3&, const Quaternion&, float>()
                ->Method("GetBasis", &Transform::GetBasis)
                ->Method("GetBasisX", &Transform::GetBasisX)
                ->Method("GetBasisY", &Transform::GetBasisY)
                ->Method("GetBasisZ", &Transform::GetBasisZ)
                ->Property("translation", &Transform::GetTranslation, &Transform::SetTranslation)
                ->Property("rotation", &Transform::GetRotation, &Transform::SetRotation)
                ->Method("ToString", &TransformToString)
                ->Attribute(Attr::Operator, Attr::OperatorType::ToString)
                ->Method("Multiply", &MultiplyVector3)
                ->Attribute(Attr::MethodOverride, &TransformMultiplyGeneric)
                ->Attribute(Attr::Operator, Attr::OperatorType::Mul)
                ->Method("MultiplyVector4", &MultiplyVector4)
                ->Attribute(Attr::Ignore, 0)
                ->Method("MultiplyTransform", &MultiplySame<Transform>)
                ->Attribute(Attr::Ignore, 0)
                ->Attribute(Attr::ExcludeFrom, Attr::ExcludeFlags::All)
                ->Method("Equal", &Equal<Transform>)
                ->Attribute(Attr::Operator, Attr::OperatorType::Equal)
                ->Attribute(Attr::ExcludeFrom, Attr::ExcludeFlags::All)
                ->Method("Clone", &Clone<Transform>)
                ->Attribute(Attr::ExcludeFrom, Attr::ExcludeFlags::All)
                ->Method("GetTranslation", &Transform::GetTranslation)
                ->Method("GetBasisAndTranslation", &Transform::GetBasisAndTranslation)
                ->Attribute(Attr::MethodOverride, &GetBasisAndTranslationGeneric)
                ->Attribute(Attr::ExcludeFrom, Attr::ExcludeFlags::All)
                ->Method("TransformVector", &Transform::TransformVector)
                ->Attribute(Attr::ExcludeFrom, Attr::ExcludeFlags::All)
                ->Method("SetTranslation", &Transform::SetTranslation)
                ->Attribute(Attr::MethodOverride, &TransformSetTranslationGeneric)
                ->Attribute(Attr::ExcludeFrom, Attr::ExcludeFlags::All)
                ->Method("GetRotation", &Transform::GetRotation)
                ->Method("SetRotation", &Transform::SetRotation)
                ->Method("GetUniformScale", &Transform::GetUniformScale)
                ->Method("SetUniformScale", &Transform::SetUniformScale)
                ->Method("ExtractUniformScale", &Transform::ExtractUniformScale)
                ->Attribute(Attr::ExcludeFrom, Attr::ExcludeFlags::All)
                ->Method("MultiplyByUniformScale", &Transform::MultiplyByUniformScale)
                ->Method("GetInverse", &Transform::GetInverse)
                ->Method("Invert", &Transform::Invert)
                ->Attribute(Attr::ExcludeFrom, Attr::ExcludeFlags::All)
                ->Method("IsOrthogonal", &Transform::IsOrthogonal, nullptr, Defaults(context, Tolerance))
                ->Method("GetOrthogonalized", &Transform::GetOrthogonalized)
                ->Method("Orthogonalize", &Transform::Orthogonalize)
                ->Attribute(Attr::ExcludeFrom, Attr::ExcludeFlags::All)
                ->Method("IsClose", &Transform::IsClose, nullptr, Defaults(context, Tolerance))
                ->Method("IsFinite", &Transform::IsFinite)
                ->Method("CreateIdentity", &Transform::CreateIdentity)
                ->Method("CreateRotationX", &Transform::CreateRotationX)
                ->Method("CreateRotationY", &Transform::CreateRotationY)
                ->Method("CreateRotationZ", &Transform::CreateRotationZ)
                ->Method("CreateFromQuaternion", &Transform::CreateFromQuaternion)
                ->Method("CreateFromQuaternionAndTranslation", &Transform::CreateFromQuaternionAndTranslation)
                ->Method("CreateFromMatrix3x3", &Transform::CreateFromMatrix3x3)
                ->Method("CreateFromMatrix3x3AndTranslation", &Transform::CreateFromMatrix3x3AndTranslation)
                ->Method("CreateUniformScale", &Transform::CreateUniformScale)
                ->Method("CreateTranslation", &Transform::CreateTranslation)
                ->Method("CreateLookAt", &CreateLookAt)
                ->Method("GetEulerDegrees", &Transform::GetEulerDegrees)
                ->Method("ConstructFromValuesNumeric", &ConstructFromValuesNumeric);
        }

        // Tries the argument as one type after another and pushes exactly one result on every
        // path.
        void TransformMultiplyGeneric(const Transform* self, ScriptDataContext& dc)
        {
            if (dc.GetNumArguments() == 1)
            {
                if (const Transform* t = ReadObject<Transform>(dc, 0))
                {
                    // The argument is applied first: the product maps a point p to self(t(p)).
                    dc.PushResult(*self * *t);
                    return;
                }
                if (const Vector3* v3 = ReadObject<Vector3>(dc, 0))
                {
                    // A Vector3 counts as a point, so it is translated too; scripts use
                    // TransformVector for a direction.
                    dc.PushResult(self->TransformPoint(*v3));
                    return;
                }
                if (const Vector4* v4 = ReadObject<Vector4>(dc, 0))
                {
                    dc.PushResult(self->TransformPoint(*v4));
                    return;
                }
                if (const Obb* box = ReadObject<Obb>(dc, 0))
                {
                    dc.PushResult(*self * *box);
                    return;
                }
            }
            // Reached for a wrong number of arguments as well as for an unmatched type. The
            // identity is pushed so that the script expression still has a value.
            VQ_Error("Script", false, "ScriptTransform multiply should have only 1 argument - Matrix4x4, Vector3 or a Vector4!");
            dc.PushResult(Transform::CreateIdentity());
        }

        // Lets one script method accept either a vector or three numbers, where the native setter
        // takes only a vector. It pushes no result.
        void TransformSetTranslationGeneric(Transform* self, ScriptDataContext& dc)
        {
            // The helper reads the arguments and sets the translation; false means that they fit
            // neither form, which leads to the error below.
            if (SetTranslationFromArguments(*self, dc))
            {
                return;
            }
            VQ_Error("Script", false,
                "Transform SetTranslation only supports the following signatures: SetTranslation(Vector3), SetTranslation(number,number,number)");
        }
    } // namespace Internal
} // namespace VQ
