#pragma once
// Small rules shared by the material sources: what a group or property name
// may look like, and how the source serializers flag JSON members they do not
// know (as skipped fields, which a JsonReportingHelper prints as warnings).

#include <VqCore/Name/Name.h>
#include <VqCore/Serialization/Json/JsonSerializationResult.h>
#include <VqCore/std/string/string.h>

#include <rapidjson/document.h>

#include <cstdint>
#include <string_view>

namespace VQ
{
    class JsonDeserializerContext;
} // namespace VQ

namespace VQ::RPI::MaterialUtils
{
    //! A letter or "_" first, then letters, digits or "_"; never empty.
    bool IsValidName(std::string_view name);
    bool IsValidName(const VQ::Name& name);

    //! IsValidName, with an error in "MaterialUtils" when it fails.
    bool CheckIsValidPropertyName(std::string_view name);
    bool CheckIsValidGroupName(std::string_view name);

    //! Reports every member of `object` whose name is not one of the accepted
    //! names (exact, case-sensitive) as a skipped field, combining each report
    //! into `result`.
    void CheckForUnrecognizedJsonFields(const std::string_view* acceptedFieldNames, uint32_t acceptedFieldNameCount,
        const rapidjson::Value& object, VQ::JsonDeserializerContext& context, VQ::JsonSerializationResult::ResultCode& result);

    //! Reads the member "name" of a source object into `name`, or the older "id" where "name" is absent.
    VQ::JsonSerializationResult::ResultCode LoadNameOrLegacyId(
        VQStd::string& name, const rapidjson::Value& object, VQ::JsonDeserializerContext& context);
} // namespace VQ::RPI::MaterialUtils
