#pragma once
// Small helpers that physics editors and back ends share: unit texts for
// property labels (built once, kept for the process), unique names, a tag
// filter and a uniform-scale test.

#include <VqCore/Math/Crc.h>
#include <VqCore/Math/Vector3.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/string/string.h>

namespace Physics
{
    namespace NameConstants
    {
        const VQStd::string& GetSuperscriptMinus();
        const VQStd::string& GetSuperscriptOne();
        const VQStd::string& GetSuperscriptTwo();
        const VQStd::string& GetSuperscriptThree();
        const VQStd::string& GetInterpunct();
        const VQStd::string& GetBulletPoint();
        const VQStd::string& GetSpeedUnit(); //!< m·s⁻¹
        const VQStd::string& GetAngularVelocityUnit(); //!< rad·s⁻¹
        const VQStd::string& GetLengthUnit(); //!< m
        const VQStd::string& GetVolumeUnit(); //!< m³
        const VQStd::string& GetMassUnit(); //!< kg
        const VQStd::string& GetInertiaUnit(); //!< kg·m²
        const VQStd::string& GetSleepThresholdUnit(); //!< m²·s⁻², energy per unit mass
        const VQStd::string& GetDensityUnit(); //!< kg/m³
    } // namespace NameConstants

    namespace Utils
    {
        //! With names in use, appends the first free "_<n>" to the name, cutting the name (on a UTF-8
        //! character boundary) so that the result fits the maximum length when the suffix alone does; the
        //! result is never a name in use. With none in use, leaves the name alone.
        void MakeUniqueString(const VQStd::unordered_set<VQStd::string>& stringSet, VQStd::string& stringIn, VQ::u64 maxStringLength);
        //! Whether the filter (0 accepts everything) lets the tag through.
        bool FilterTag(VQ::Crc32 tag, VQ::Crc32 filter);
        //! Whether the components agree within 0.001; NaN never does.
        bool HasUniformScale(const VQ::Vector3& scale);
    } // namespace Utils
} // namespace Physics
