#pragma once
// A quality group's level: an index into the group's Levels array from 0
// upwards, or one of the two special values below. Its text form is the name
// for -2, -1 and 0 and the decimal number for every other level.

#include <VqCore/RTTI/TypeInfo.h>
#include <VqCore/base.h>
#include <VqCore/std/string/fixed_string.h>

#include <string_view>

namespace VqFramework
{
    namespace QualityLevelNamespace
    {
        enum class QualityLevel : VQ::s32
        {
            Invalid = -2,
            //! Use the group's Default level.
            LevelFromDeviceRules = -1,
            DefaultQualityLevel = 0,
        };

        inline VQ::Uuid GetZenoTypeId(VQ::Adl, VQStd::type_identity<QualityLevel>)
        {
            static const VQ::Uuid s_id = VQ::Uuid::CreateString("{9AABD1B2-D433-49FE-A89D-2BEF09A252C0}");
            return s_id;
        }
        inline VQ::TypeNameString GetZenoTypeName(VQ::Adl, VQStd::type_identity<QualityLevel>) { return VQ::TypeNameString("QualityLevel"); }
    } // namespace QualityLevelNamespace

    using QualityLevel = QualityLevelNamespace::QualityLevel;

    using QualityLevelText = VQStd::fixed_string<256>;

    //! The name for the three named values, else the decimal number.
    QualityLevelText QualityLevelToString(QualityLevel level);
    //! Case-insensitive match of the three names; Invalid when none matches.
    QualityLevel QualityLevelFromEnumName(std::string_view text);
} // namespace VqFramework
