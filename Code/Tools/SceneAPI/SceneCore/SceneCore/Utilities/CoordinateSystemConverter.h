#pragma once
// Converts positions, rotations, transforms, matrices and scales from one
// coordinate system into another and back. Each system is given by its three
// basis vectors; everything that depends only on the two bases is worked out
// at construction, so a conversion is one test and one application of a
// precomputed transform. Bases whose longest vector is not of unit length
// (within 0.001) are reported and used as given. A target basis index other
// than 0, 1 or 2 is reported and scales then keep their axes. Immutable once built.

#include <VqCore/Math/Matrix3x4.h>
#include <VqCore/Math/Quaternion.h>
#include <VqCore/Math/Transform.h>
#include <VqCore/Math/Vector3.h>

namespace VQ::SceneAPI
{
    class CoordinateSystemConverter
    {
    public:
        //! Converts nothing.
        CoordinateSystemConverter();
        //! Three source and three target basis vectors (X, Y, Z), and for each
        //! target axis the source component (0, 1 or 2) that scales take.
        CoordinateSystemConverter(const VQ::Vector3 sourceBasisVectors[3], const VQ::Vector3 targetBasisVectors[3],
            const VQ::u32 targetBasisIndices[3]);

        static CoordinateSystemConverter CreateFromBasisVectors(const VQ::Vector3 sourceBasisVectors[3],
            const VQ::Vector3 targetBasisVectors[3], const VQ::u32 targetBasisIndices[3]);
        //! The bases are the transforms' rotated and scaled axes; translations play no part.
        static CoordinateSystemConverter CreateFromTransforms(
            const VQ::Transform& sourceTransform, const VQ::Transform& targetTransform, const VQ::u32 targetBasisIndices[3]);

        //! Whether (X × Y)·Z ≤ 0 for the transform's basis vectors.
        bool CheckIfIsRightHanded(const VQ::Transform& transform) const;

        VQ::Vector3 ConvertVector3(const VQ::Vector3& value) const;
        VQ::Quaternion ConvertQuaternion(const VQ::Quaternion& value) const;
        VQ::Transform ConvertTransform(const VQ::Transform& value) const;
        VQ::Matrix3x4 ConvertMatrix3x4(const VQ::Matrix3x4& value) const;
        VQ::Vector3 ConvertScale(const VQ::Vector3& scale) const;

        VQ::Vector3 InverseConvertVector3(const VQ::Vector3& value) const;
        VQ::Quaternion InverseConvertQuaternion(const VQ::Quaternion& value) const;
        VQ::Transform InverseConvertTransform(const VQ::Transform& value) const;
        //! Undoes ConvertScale: source component indices[k] is target component k.
        VQ::Vector3 InverseConvertScale(const VQ::Vector3& scale) const;

    private:
        VQ::Quaternion ConvertQuaternionWith(const VQ::Transform& conversion, const VQ::Quaternion& value) const;

        VQ::Transform m_sourceTransform;
        VQ::Transform m_targetTransform;
        VQ::Transform m_conversionTransform;
        VQ::Transform m_conversionTransformInverse;
        VQ::u32 m_targetBasisIndices[3] = { 0, 1, 2 };
        bool m_needsConversion = false;
        bool m_sourceRightHanded = false;
        bool m_targetRightHanded = false;
    };
} // namespace VQ::SceneAPI
