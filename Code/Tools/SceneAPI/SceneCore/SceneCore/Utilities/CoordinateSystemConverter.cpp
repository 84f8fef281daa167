/*
 * Converts vectors, rotations, transforms, matrices and scales between two coordinate systems
 * given by their basis vectors. The constructor turns each basis into a transform and derives from
 * the pair one conversion and its inverse, two handedness flags and a flag telling whether the
 * bases differ at all. The convert functions only read these values and hand their input back
 * unchanged when the bases are equal. Scales take another path: their components are reordered by
 * the target basis indices and never pass through the conversion.
 */
#include <SceneCore/Utilities/CoordinateSystemConverter.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Math/Matrix3x3.h>

#include <cmath>

namespace VQ::SceneAPI
{
    namespace
    {
        // Only the length of the scale is tested: non-orthogonal bases of unit length pass, and so do mirrored ones.
        bool HasUnitScale(const VQ::Transform& transform)
        {
            // The inner fabs admits the negative scale that FromBasis gives a mirrored basis. With
            // the tolerance, 0.9995 and -1 pass while 1.01 fails.
            return std::fabs(std::fabs(transform.GetUniformScale()) - 1.0f) <= 0.001f;
        }

        //! A mirrored basis (one of the other handedness) has no rotation of its own: taken as one it gave a
        //! quaternion of less than unit length, which shrank every converted value and that the inverse did
        //! not undo. It is the rotation of its negated axes with a negative scale, which the handedness
        //! test then tells apart; a basis that keeps its handedness is built as before.
        VQ::Transform FromBasis(const VQ::Vector3 basis[3])
        {
            const VQ::Matrix3x3 axes = VQ::Matrix3x3::CreateFromColumns(basis[0], basis[1], basis[2]);
            // Written as a negated comparison so that a NaN determinant takes the ordinary path.
            if (!(axes.GetDeterminant() < 0.0f))
            {
                return VQ::Transform::CreateFromMatrix3x3(axes);
            }
            // Negating three columns flips the sign of the determinant. With z mirrored, the axes
            // (1,0,0), (0,1,0), (0,0,-1) have determinant -1; negated they are a half turn about
            // z, and the scale of -1 set below turns them back into the given axes.
            const VQ::Matrix3x3 negated = VQ::Matrix3x3::CreateFromColumns(-basis[0], -basis[1], -basis[2]);
            VQ::Transform transform = VQ::Transform::CreateFromMatrix3x3(negated);
            transform.SetUniformScale(-transform.GetUniformScale());
            return transform;
        }

        // Gives the image of a unit axis under scale and rotation, leaving out the translation.
        // The sign of the scale comes along, which is what keeps a mirrored basis recognisable to
        // the callers.
        VQ::Vector3 Axis(const VQ::Transform& transform, int index)
        {
            const VQ::Vector3 axes[3] = { VQ::Vector3(1.0f, 0.0f, 0.0f), VQ::Vector3(0.0f, 1.0f, 0.0f), VQ::Vector3(0.0f, 0.0f, 1.0f) };
            return transform.GetRotation().TransformVector(axes[index] * transform.GetUniformScale());
        }
    } // namespace

    CoordinateSystemConverter::CoordinateSystemConverter()
        : m_sourceTransform(VQ::Transform::CreateIdentity())
        , m_targetTransform(VQ::Transform::CreateIdentity())
        , m_conversionTransform(VQ::Transform::CreateIdentity())
        , m_conversionTransformInverse(VQ::Transform::CreateIdentity())
    {
    }

    CoordinateSystemConverter::CoordinateSystemConverter(
        const VQ::Vector3 sourceBasisVectors[3], const VQ::Vector3 targetBasisVectors[3], const VQ::u32 targetBasisIndices[3])
        : m_sourceTransform(FromBasis(sourceBasisVectors))
        , m_targetTransform(FromBasis(targetBasisVectors))
    {
        VQ_Assert(HasUnitScale(m_sourceTransform), "Invalid source transformation, basis vectors have to be orthogonal.");
        VQ_Assert(HasUnitScale(m_targetTransform), "Invalid target transformation, basis vectors have to be orthogonal.");
        // Read from right to left: the inverse source takes a value to its components along the
        // source axes, and the target rebuilds it along its own. With an identity source and a
        // target whose x axis is (0,1,0), the vector (1,0,0) becomes (0,1,0).
        m_conversionTransform = m_targetTransform * m_sourceTransform.GetInverse();
        m_conversionTransformInverse = m_conversionTransform.GetInverse();
        for (int i = 0; i < 3; ++i)
        {
            m_targetBasisIndices[i] = targetBasisIndices[i];
        }
        // The scale conversions index three components with these: one beyond them would read
        // and write outside, so the scales then keep their axes.
        for (int i = 0; i < 3; ++i)
        {
            if (m_targetBasisIndices[i] > 2)
            {
                // Reported before the reset, so the message still shows the offending index. All
                // three are then reset together, because mending one could name an axis twice:
                // {0,3,1} would become {0,1,1}.
                VQ_Assert(false, "Target basis index %u is no axis (0, 1 or 2); scales keep their axes.", m_targetBasisIndices[i]);
                m_targetBasisIndices[0] = 0;
                m_targetBasisIndices[1] = 1;
                m_targetBasisIndices[2] = 2;
                break;
            }
        }
        // Only the bases are compared: with equal bases the scale conversions return their input
        // too, whatever the indices say.
        m_needsConversion = !(m_sourceTransform == m_targetTransform);
        m_sourceRightHanded = CheckIfIsRightHanded(m_sourceTransform);
        m_targetRightHanded = CheckIfIsRightHanded(m_targetTransform);
    }

    CoordinateSystemConverter CoordinateSystemConverter::CreateFromBasisVectors(
        const VQ::Vector3 sourceBasisVectors[3], const VQ::Vector3 targetBasisVectors[3], const VQ::u32 targetBasisIndices[3])
    {
        return CoordinateSystemConverter(sourceBasisVectors, targetBasisVectors, targetBasisIndices);
    }

    // Reduces each transform to its three axes and goes through the same constructor, so mirrored
    // input is handled alike. Translations are dropped on the way, and the conversion has none.
    CoordinateSystemConverter CoordinateSystemConverter::CreateFromTransforms(
        const VQ::Transform& sourceTransform, const VQ::Transform& targetTransform, const VQ::u32 targetBasisIndices[3])
    {
        const VQ::Vector3 source[3] = { Axis(sourceTransform, 0), Axis(sourceTransform, 1), Axis(sourceTransform, 2) };
        const VQ::Vector3 target[3] = { Axis(targetTransform, 0), Axis(targetTransform, 1), Axis(targetTransform, 2) };
        return CoordinateSystemConverter(source, target, targetBasisIndices);
    }

    bool CoordinateSystemConverter::CheckIfIsRightHanded(const VQ::Transform& transform) const
    {
        // The triple product is positive for the identity axes (x cross y is z, giving 1), so the
        // result is false there and true once one axis is mirrored. ConvertQuaternionWith depends
        // only on whether the results for source and target agree.
        const float product = Axis(transform, 0).Cross(Axis(transform, 1)).Dot(Axis(transform, 2));
        return product <= 0.0f; // false for NaN as well
    }

    VQ::Vector3 CoordinateSystemConverter::ConvertVector3(const VQ::Vector3& value) const
    {
        return m_needsConversion ? m_conversionTransform.TransformPoint(value) : value;
    }

    // Converts the imaginary part like a vector and negates w when the handedness differs, since
    // mirroring reverses the sense of a rotation. With z mirrored, a quarter turn about z,
    // (0,0,0.707) with w 0.707, becomes (0,0,-0.707) with w -0.707, which is the same turn. The
    // inverse uses the same rule, so a second pass restores w.
    VQ::Quaternion CoordinateSystemConverter::ConvertQuaternionWith(const VQ::Transform& conversion, const VQ::Quaternion& value) const
    {
        const VQ::Vector3 imaginary = conversion.TransformPoint(value.GetImaginary());
        const float w = m_sourceRightHanded == m_targetRightHanded ? value.GetW() : -value.GetW();
        return VQ::Quaternion::CreateFromVector3AndValue(imaginary, w);
    }

    VQ::Quaternion CoordinateSystemConverter::ConvertQuaternion(const VQ::Quaternion& value) const
    {
        return m_needsConversion ? ConvertQuaternionWith(m_conversionTransform, value) : value;
    }

    VQ::Transform CoordinateSystemConverter::ConvertTransform(const VQ::Transform& value) const
    {
        // The conversion is the right-hand factor and so acts on a point before the value does.
        // Having no translation, it leaves the value's translation unchanged.
        return m_needsConversion ? value * m_conversionTransform : value;
    }

    VQ::Matrix3x4 CoordinateSystemConverter::ConvertMatrix3x4(const VQ::Matrix3x4& value) const
    {
        if (!m_needsConversion)
        {
            return value;
        }
        // The columns come from Axis, so a negative scale in the conversion reaches the matrix as
        // mirrored axes. The multiplication order is that of ConvertTransform.
        const VQ::Matrix3x4 conversion = VQ::Matrix3x4::CreateFromColumns(Axis(m_conversionTransform, 0), Axis(m_conversionTransform, 1),
            Axis(m_conversionTransform, 2), m_conversionTransform.GetTranslation());
        return value * conversion;
    }

    VQ::Vector3 CoordinateSystemConverter::ConvertScale(const VQ::Vector3& scale) const
    {
        if (!m_needsConversion)
        {
            return scale;
        }
        const float in[3] = { scale.GetX(), scale.GetY(), scale.GetZ() };
        // Component k is read from the axis that index k names: indices {1,2,0} turn (2,3,4) into
        // (3,4,2). Magnitudes and signs stay as they are.
        return VQ::Vector3(in[m_targetBasisIndices[0]], in[m_targetBasisIndices[1]], in[m_targetBasisIndices[2]]);
    }

    VQ::Vector3 CoordinateSystemConverter::InverseConvertVector3(const VQ::Vector3& value) const
    {
        return m_needsConversion ? m_conversionTransformInverse.TransformPoint(value) : value;
    }

    VQ::Quaternion CoordinateSystemConverter::InverseConvertQuaternion(const VQ::Quaternion& value) const
    {
        return m_needsConversion ? ConvertQuaternionWith(m_conversionTransformInverse, value) : value;
    }

    VQ::Transform CoordinateSystemConverter::InverseConvertTransform(const VQ::Transform& value) const
    {
        // Multiplying by the inverse on the same side cancels the factor ConvertTransform
        // appended.
        return m_needsConversion ? value * m_conversionTransformInverse : value;
    }

    VQ::Vector3 CoordinateSystemConverter::InverseConvertScale(const VQ::Vector3& scale) const
    {
        if (!m_needsConversion)
        {
            return scale;
        }
        const float in[3] = { scale.GetX(), scale.GetY(), scale.GetZ() };
        float out[3] = { 0.0f, 0.0f, 0.0f };
        for (int k = 0; k < 3; ++k)
        {
            // Writes through the indices where ConvertScale reads through them: with {1,2,0},
            // (3,4,2) goes back to (2,3,4). The round trip relies on the indices naming each axis
            // once.
            out[m_targetBasisIndices[k]] = in[k];
        }
        return VQ::Vector3(out[0], out[1], out[2]);
    }
} // namespace VQ::SceneAPI
