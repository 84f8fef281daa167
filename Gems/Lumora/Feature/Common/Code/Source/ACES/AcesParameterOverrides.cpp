/*
 * Registers the override block with serialization and with scripts, and refills its values from a
 * chosen output device transform. Reflect does one half of its work per call, depending on which
 * kind of context it is handed. LoadPreset computes nothing itself: it has the display mapper's
 * static helper fill a complete parameter block, then copies out the parts an override can carry.
 * The transform types are listed once as a table for serialization and again one by one as script
 * constants, so a new type has to be added in both places.
 */
#include <ACES/AcesParameterOverrides.h>

#include <ACES/AcesDisplayMapperFeatureProcessor.h>

#include <Lumora/RPI.Edit/Common/ReflectMember.h>

#include <VqCore/RTTI/BehaviorClassBuilder.h>
#include <VqCore/RTTI/BehaviorContext.h>
#include <VqCore/Serialization/SerializeContext.h>

namespace VQ::Render
{
    namespace
    {
        using Type = OutputDeviceTransformType;
        // Pairs a transform type with the text that stands for it in serialized data.
        struct NamedType
        {
            const char* m_name;
            Type m_type;
        };
        // The count enumerator is listed too, so it is a value that can be stored and read back,
        // although LoadPreset refuses it as a preset.
        constexpr NamedType TypeNames[] = {
            { "48Nits", Type::OutputDeviceTransformType_48Nits },
            { "1000Nits", Type::OutputDeviceTransformType_1000Nits },
            { "2000Nits", Type::OutputDeviceTransformType_2000Nits },
            { "4000Nits", Type::OutputDeviceTransformType_4000Nits },
            { "NumOutputDeviceTransformTypes", Type::NumOutputDeviceTransformTypes },
        };

        // Supplies the Get and Set functions of a data member from its member pointer, so the
        // plain flags need no handwritten accessors.
        template<auto Member>
        using Access = VQ::RPI::BehaviorMember<Member>;

        // A script property takes a getter function, not a value. Making the value a template
        // argument yields a separate captureless function for each constant, whose address can be
        // passed directly.
        template<Type Value>
        int TypeValue()
        {
            return static_cast<int>(Value);
        }
    } // namespace

    void AcesParameterOverrides::Reflect(VQ::ReflectContext* context)
    {
        // The cast gives null for a context of another kind, so a serialization pass skips the
        // script block below and a script pass skips this one.
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            auto enumBuilder = serialize->Enum<OutputDeviceTransformType>();
            enumBuilder->Version(0);
            for (const NamedType& named : TypeNames)
            {
                enumBuilder->Value(named.m_name, named.m_type);
            }
            // The strings are the keys the values are stored under, and they need not match the
            // members: CinemaLimitsBlack holds m_cinemaLimitBlack and PresetODT holds m_preset.
            // Changing a key cuts off data saved under the old one unless a version converter is
            // added.
            serialize->Class<AcesParameterOverrides>()
                ->Version(0)
                ->Field("OverrideDefaults", &AcesParameterOverrides::m_overrideDefaults)
                ->Field("AlterSurround", &AcesParameterOverrides::m_alterSurround)
                ->Field("ApplyDesaturation", &AcesParameterOverrides::m_applyDesaturation)
                ->Field("ApplyCATD60toD65", &AcesParameterOverrides::m_applyCATD60toD65)
                ->Field("CinemaLimitsBlack", &AcesParameterOverrides::m_cinemaLimitBlack)
                ->Field("CinemaLimitsWhite", &AcesParameterOverrides::m_cinemaLimitWhite)
                ->Field("MinPoint", &AcesParameterOverrides::m_minPoint)
                ->Field("MidPoint", &AcesParameterOverrides::m_midPoint)
                ->Field("MaxPoint", &AcesParameterOverrides::m_maxPoint)
                ->Field("SurroundGamma", &AcesParameterOverrides::m_surroundGamma)
                ->Field("Gamma", &AcesParameterOverrides::m_gamma)
                ->Field("PresetODT", &AcesParameterOverrides::m_preset);
        }
        if (auto* behavior = VQ::RttiCast<VQ::BehaviorContext>(context))
        {
            namespace Attributes = VQ::Script::Attributes;
            // Short names for the template arguments below; each type is used twice, once for a
            // global constant and once for a constant on the class.
            constexpr Type T48 = Type::OutputDeviceTransformType_48Nits;
            constexpr Type T1000 = Type::OutputDeviceTransformType_1000Nits;
            constexpr Type T2000 = Type::OutputDeviceTransformType_2000Nits;
            constexpr Type T4000 = Type::OutputDeviceTransformType_4000Nits;
            constexpr Type TCount = Type::NumOutputDeviceTransformTypes;
            // The null setter makes the constant read-only. These global constants are placed in
            // the lumora module, while the class below goes into render.
            behavior->Property("OutputDeviceTransformType_48Nits", &TypeValue<T48>, nullptr)
                ->Attribute(Attributes::ClassConstantValue, true)
                ->Attribute(Attributes::Module, static_cast<const char*>("lumora"));
            behavior->Property("OutputDeviceTransformType_1000Nits", &TypeValue<T1000>, nullptr)
                ->Attribute(Attributes::ClassConstantValue, true)
                ->Attribute(Attributes::Module, static_cast<const char*>("lumora"));
            behavior->Property("OutputDeviceTransformType_2000Nits", &TypeValue<T2000>, nullptr)
                ->Attribute(Attributes::ClassConstantValue, true)
                ->Attribute(Attributes::Module, static_cast<const char*>("lumora"));
            behavior->Property("OutputDeviceTransformType_4000Nits", &TypeValue<T4000>, nullptr)
                ->Attribute(Attributes::ClassConstantValue, true)
                ->Attribute(Attributes::Module, static_cast<const char*>("lumora"));
            behavior->Property("OutputDeviceTransformType_NumOutputDeviceTransformTypes", &TypeValue<TCount>, nullptr)
                ->Attribute(Attributes::ClassConstantValue, true)
                ->Attribute(Attributes::Module, static_cast<const char*>("lumora"));

            // Scripts can set the preset and the flags, but the cinema limits, spline points and
            // gammas are not exposed, so from a script they change only through LoadPreset. The
            // preset crosses as an int, cast in both directions, and setting it leaves the other
            // values alone until LoadPreset is called.
            behavior->Class<AcesParameterOverrides>("AcesParameterOverrides")
                ->Constructor()
                ->Attribute(Attributes::Scope, Attributes::ScopeFlags::Common)
                ->Attribute(Attributes::Category, static_cast<const char*>("render"))
                ->Attribute(Attributes::Module, static_cast<const char*>("render"))
                ->Method("LoadPreset", &AcesParameterOverrides::LoadPreset)
                ->Property("overrideDefaults", &Access<&AcesParameterOverrides::m_overrideDefaults>::Get, &Access<&AcesParameterOverrides::m_overrideDefaults>::Set)
                ->Property("preset", +[](AcesParameterOverrides* o) { return static_cast<int>(o->m_preset); },
                    +[](AcesParameterOverrides* o, int v) { o->m_preset = static_cast<OutputDeviceTransformType>(v); })
                ->Property("OutputDeviceTransformType_48Nits", &TypeValue<T48>, nullptr)
                ->Attribute(Attributes::ClassConstantValue, true)
                ->Property("OutputDeviceTransformType_1000Nits", &TypeValue<T1000>, nullptr)
                ->Attribute(Attributes::ClassConstantValue, true)
                ->Property("OutputDeviceTransformType_2000Nits", &TypeValue<T2000>, nullptr)
                ->Attribute(Attributes::ClassConstantValue, true)
                ->Property("OutputDeviceTransformType_4000Nits", &TypeValue<T4000>, nullptr)
                ->Attribute(Attributes::ClassConstantValue, true)
                ->Property("OutputDeviceTransformType_NumOutputDeviceTransformTypes", &TypeValue<TCount>, nullptr)
                ->Attribute(Attributes::ClassConstantValue, true)
                ->Property("alterSurround", &Access<&AcesParameterOverrides::m_alterSurround>::Get, &Access<&AcesParameterOverrides::m_alterSurround>::Set)
                ->Property("applyDesaturation", &Access<&AcesParameterOverrides::m_applyDesaturation>::Get, &Access<&AcesParameterOverrides::m_applyDesaturation>::Set)
                ->Property("applyCATD60toD65", &Access<&AcesParameterOverrides::m_applyCATD60toD65>::Get, &Access<&AcesParameterOverrides::m_applyCATD60toD65>::Set);
        }
    }

    void AcesParameterOverrides::LoadPreset()
    {
        // Comparing as unsigned catches both ends with one test: a preset of -1 becomes 4294967295
        // and fails, as does the count enumerator itself. The check matters because a script can
        // store any int in the preset.
        if (static_cast<uint32_t>(m_preset) >= static_cast<uint32_t>(OutputDeviceTransformType::NumOutputDeviceTransformTypes))
        {
            VQ_Assert(false, "This ODT type[%d] is not supported.", static_cast<int>(m_preset));
            // Leaves before the first assignment, so the previous values survive intact even where
            // the assert does not halt the program.
            return;
        }
        DisplayMapperParameters parameters;
        AcesDisplayMapperFeatureProcessor::GetAcesDisplayMapperParameters(&parameters, m_preset);
        // Each flag is one bit mask in a shared word; comparing the masked result with zero turns
        // it into a bool whichever bit it occupies.
        m_alterSurround = (parameters.m_outputDisplayTransformFlags & AlterSurroundFlag) != 0;
        m_applyDesaturation = (parameters.m_outputDisplayTransformFlags & ApplyDesaturationFlag) != 0;
        m_applyCATD60toD65 = (parameters.m_outputDisplayTransformFlags & ApplyCATD60toD65Flag) != 0;
        // Element 0 of the limits is the black end and element 1 the white end.
        m_cinemaLimitBlack = parameters.m_cinemaLimits[0];
        m_cinemaLimitWhite = parameters.m_cinemaLimits[1];
        // Only the first component of each spline point has a place in the overrides; the rest of
        // the spline parameters are dropped here.
        m_minPoint = parameters.m_acesSplineParams.m_minPoint[0];
        m_midPoint = parameters.m_acesSplineParams.m_midPoint[0];
        m_maxPoint = parameters.m_acesSplineParams.m_maxPoint[0];
        m_surroundGamma = parameters.m_surroundGamma;
        m_gamma = parameters.m_gamma;
    }
} // namespace VQ::Render
