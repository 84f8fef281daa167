#include <Lumora/RPI.Edit/Material/MaterialUtils.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Serialization/Json/BaseJsonSerializer.h>

namespace VQ::RPI::MaterialUtils
{
    namespace
    {
        bool IsAsciiLetter(char c)
        {
            return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        }

        bool CheckIsValidName(std::string_view name, const char* kind)
        {
            if (IsValidName(name))
            {
                return true;
            }
            const std::string_view kindText(kind);
            VQ_Error("MaterialUtils", false, "%.*s '%.*s' is not a valid identifier", static_cast<int>(kindText.size()), kindText.data(),
                static_cast<int>(name.size()), name.data());
            return false;
        }
    } // namespace

    bool IsValidName(std::string_view name)
    {
        if (name.empty() || !(IsAsciiLetter(name.front()) || name.front() == '_'))
        {
            return false;
        }
        for (const char c : name.substr(1))
        {
            if (!(IsAsciiLetter(c) || (c >= '0' && c <= '9') || c == '_'))
            {
                return false;
            }
        }
        return true;
    }

    bool IsValidName(const VQ::Name& name)
    {
        return IsValidName(name.GetStringView());
    }

    bool CheckIsValidPropertyName(std::string_view name)
    {
        return CheckIsValidName(name, "Property name");
    }

    bool CheckIsValidGroupName(std::string_view name)
    {
        return CheckIsValidName(name, "Group name");
    }

    void CheckForUnrecognizedJsonFields(const std::string_view* acceptedFieldNames, uint32_t acceptedFieldNameCount,
        const rapidjson::Value& object, VQ::JsonDeserializerContext& context, VQ::JsonSerializationResult::ResultCode& result)
    {
        namespace JSR = VQ::JsonSerializationResult;
        if (!object.IsObject())
        {
            return;
        }
        for (auto member = object.MemberBegin(); member != object.MemberEnd(); ++member)
        {
            const std::string_view name(member->name.GetString(), member->name.GetStringLength());
            bool accepted = false;
            for (uint32_t i = 0; i < acceptedFieldNameCount && !accepted; ++i)
            {
                accepted = acceptedFieldNames[i] == name;
            }
            if (!accepted)
            {
                VQ::ScopedContextPath subPath(context, name);
                result.Combine(context.Report(JSR::Tasks::ReadField, JSR::Outcomes::Skipped, "Skipping unrecognized field"));
            }
        }
    }

    VQ::JsonSerializationResult::ResultCode LoadNameOrLegacyId(
        VQStd::string& name, const rapidjson::Value& object, VQ::JsonDeserializerContext& context)
    {
        namespace JSR = VQ::JsonSerializationResult;
        const VQ::Uuid stringType = VQ::VqTypeInfo<VQStd::string>::Uuid();
        const JSR::ResultCode result = VQ::BaseJsonSerializer::ContinueLoadingFromJsonObjectField(&name, stringType, object, "name", context);
        if (result.GetOutcome() == JSR::Outcomes::DefaultsUsed)
        {
            return VQ::BaseJsonSerializer::ContinueLoadingFromJsonObjectField(&name, stringType, object, "id", context);
        }
        return result;
    }
} // namespace VQ::RPI::MaterialUtils
