/*
 * Holds the parts of the container reflection that need no template: two template ids, each parsed
 * once into a local static, the text helpers behind display names, the step from a reflect context
 * to a behavior context, and the out-of-range report. The class templates call the text helpers
 * while registering a class and the report while a script method runs.
 */
#include <VqCore/RTTI/VqStdOnDemandReflection.h>

#include <VqCore/Script/ScriptDebug.h>

namespace VQ::Internal
{
    Uuid OutcomeTemplateId()
    {
        static const Uuid s_id = Uuid::CreateString("{C1D2A6E4-7B35-4F80-9E61-2A4C8D3B5F17}");
        return s_id;
    }

    Uuid IteratorVmTemplateId()
    {
        static const Uuid s_id = Uuid::CreateString("{55F8E3A1-9C24-4D67-B0E8-6F1A3C5D7E92}");
        return s_id;
    }

    VQStd::string ScriptTypeDisplayName(BehaviorContext& context, const Uuid& typeId)
    {
        if (typeId == VqTypeInfo<void>::Uuid())
        {
            return "void";
        }
        return ZurodiVurodaOnDemandReflection::GetPrettyNameForVQTypeId(context, typeId);
    }

    VQStd::string ContainerCategory(const VQStd::string& displayName)
    {
        const std::size_t bracket = displayName.find('<');
        return bracket == VQStd::string::npos ? displayName : displayName.substr(0, bracket);
    }

    VQStd::string FormatContainerName(const char* format, std::initializer_list<VQStd::string> names)
    {
        VQStd::string text;
        auto name = names.begin();
        for (const char* at = format; *at; ++at)
        {
            // Just the format is scanned, so a %s inside an inserted name stays as text, and a %s
            // left after the last name is copied literally: "Array<%s>" with "String" gives
            // "Array<String>".
            if (at[0] == '%' && at[1] == 's' && name != names.end())
            {
                text += *name++;
                ++at;
            }
            else
            {
                text += *at;
            }
        }
        return text;
    }

    BehaviorContext* ContainerBehaviorContext(ReflectContext* context)
    {
        return context ? static_cast<BehaviorContext*>(context->RTTI_AddressOf(BehaviorContext::RTTI_Type())) : nullptr;
    }

    void ReportOutOfRange(const char* message)
    {
        VQ_Assert(false, "%s", message);
    }

    bool ReturnFalse()
    {
        return false;
    }
} // namespace VQ::Internal
