/*
 * Publishes the oriented box to scripts as a value type. Properties bind straight to the native
 * getters and setters, and most methods to native members, so scripts get the native results and
 * index handling. Script construction and the build from fifteen loose numbers are supplied here
 * instead.
 */
#include <VqCore/Math/ObbScript.h>

#include <VqCore/Math/Aabb.h>
#include <VqCore/Math/MathStringConversions.h>
#include <VqCore/Math/Matrix3x3.h>
#include <VqCore/Math/Obb.h>
#include <VqCore/Math/VectorScriptHelpers.h>

namespace VQ
{
    namespace
    {
        using namespace Internal::ScriptMath;

        //! The axes are the columns of the rotation as given, neither normalised nor orthogonalised.
        Obb ConstructObbFromValues(float px, float py, float pz, float xx, float xy, float xz, float halfX, float yx, float yy, float yz,
            float halfY, float zx, float zy, float zz, float halfZ)
        {
            // Each axis is followed by its own half length in the argument list, so arguments 7,
            // 11 and 15 are gathered into the half lengths while the nine axis numbers form the
            // columns. Axes (0, 1, 0), (-1, 0, 0), (0, 0, 1) give a quarter turn about Z.
            const Matrix3x3 axes = Matrix3x3::CreateFromColumns(Vector3(xx, xy, xz), Vector3(yx, yy, yz), Vector3(zx, zy, zz));
            return Obb::CreateFromPositionRotationAndHalfLengths(
                Vector3(px, py, pz), Quaternion::CreateFromMatrix3x3(axes), Vector3(halfX, halfY, halfZ));
        }
    } // namespace

    namespace Internal
    {
        void ReflectObbScript(BehaviorContext& context)
        {
            auto classBuilder = context.Class<Obb>();
            // An attribute applies to the entry just before it in the chain, so the operator tags
            // must stay directly behind ToString and Equal. The constructor override builds the
            // box with placement new in storage the caller provides. It makes a cube of side 1
            // (half lengths 0.5), whereas a default constructed native box has zero half lengths.
            classBuilder->Attribute(Attr::ExcludeFrom, Attr::ExcludeFlags::All)
                ->Attribute(Attr::Storage, Attr::StorageType::Value)
                ->Attribute(Attr::GenericConstructorOverride,
                    +[](Obb* box)
                    {
                        ::new (static_cast<void*>(box))
                            Obb(Obb::CreateFromPositionRotationAndHalfLengths(Vector3(0.0f), Quaternion::CreateIdentity(), Vector3(0.5f)));
                    })
                ->Property("position", &Obb::GetPosition, &Obb::SetPosition)
                ->Property("rotation", &Obb::GetRotation, &Obb::SetRotation)
                ->Property("halfLengths", &Obb::GetHalfLengths, &Obb::SetHalfLengths)
                ->Method("ToString", &ObbToString)
                ->Attribute(Attr::Operator, Attr::OperatorType::ToString)
                ->Method("CreateFromPositionRotationAndHalfLengths", &Obb::CreateFromPositionRotationAndHalfLengths)
                ->Method("CreateFromAabb", &Obb::CreateFromAabb)
                ->Method("ConstructObbFromValues", &ConstructObbFromValues)
                ->Method("GetAxis", &Obb::GetAxis)
                ->Method("GetAxisX", &Obb::GetAxisX)
                ->Method("GetAxisY", &Obb::GetAxisY)
                ->Method("GetAxisZ", &Obb::GetAxisZ)
                ->Method("GetHalfLength", &Obb::GetHalfLength)
                ->Method("GetHalfLengthX", &Obb::GetHalfLengthX)
                ->Method("GetHalfLengthY", &Obb::GetHalfLengthY)
                ->Method("GetHalfLengthZ", &Obb::GetHalfLengthZ)
                ->Method("SetHalfLength", &Obb::SetHalfLength)
                ->Method("SetHalfLengthX", &Obb::SetHalfLengthX)
                ->Method("SetHalfLengthY", &Obb::SetHalfLengthY)
                ->Method("SetHalfLengthZ", &Obb::SetHalfLengthZ)
                ->Method("Clone", &Clone<Obb>)
                ->Method("IsFinite", &Obb::IsFinite)
                ->Method("Equal", &Equal<Obb>)
                ->Attribute(Attr::Operator, Attr::OperatorType::Equal);
        }
    } // namespace Internal
} // namespace VQ
