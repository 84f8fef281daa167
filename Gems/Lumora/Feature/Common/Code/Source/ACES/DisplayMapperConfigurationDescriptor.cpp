/*
 * Registers the display mapper configuration, its operation enumeration and the pass data that
 * carries it. The Reflect calls form a chain, from pass data to configuration to ACES overrides,
 * so reflecting the pass data covers all three. A single table of names and values feeds both the
 * serialized enumeration and the script constants, which keeps the two in step.
 */
#include <ACES/DisplayMapperConfigurationDescriptor.h>

#include <VqCore/RTTI/BehaviorClassBuilder.h>
#include <VqCore/RTTI/BehaviorContext.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <string_view>

namespace VQ::Render
{
    namespace
    {
        using Op = DisplayMapperOperationType;
        struct NamedOperation
        {
            std::string_view m_name;
            Op m_type;
        };
        // An operation missing from this table is known neither to serialization nor to scripts.
        // The order is free, since the value comes from the entry and not from its position.
        constexpr NamedOperation Operations[] = {
            { "Aces", Op::Aces }, { "AcesLut", Op::AcesLut }, { "Passthrough", Op::Passthrough }, { "GammaSRGB", Op::GammaSRGB },
            { "Reinhard", Op::Reinhard }, { "ReinhardExtended", Op::ReinhardExtended }, { "AcesFitted", Op::AcesFitted },
            { "AcesFilmic", Op::AcesFilmic }, { "Filmic", Op::Filmic }, { "Agx", Op::Agx }, { "AgxGolden", Op::AgxGolden },
            { "AgxPunchy", Op::AgxPunchy }, { "AgxWarm", Op::AgxWarm }, { "PbrNeutral", Op::PbrNeutral },
        };
        constexpr size_t OperationCount = std::size(Operations);

        //! The script name of operation i: the enumeration's name and the value's, joined by an underscore.
        VQStd::string ScriptName(size_t i)
        {
            constexpr std::string_view enumName = "DisplayMapperOperationType";
            // A string_view carries no promise of a terminating zero, so the lengths are passed
            // with the pointers. For i = 3 the result is DisplayMapperOperationType_GammaSRGB.
            return VQStd::string::format("%.*s_%.*s", static_cast<int>(enumName.size()), enumName.data(),
                static_cast<int>(Operations[i].m_name.size()), Operations[i].m_name.data());
        }

        // One function per table index, because a property getter has no argument through which an
        // index could arrive.
        template<size_t I>
        int OperationValue()
        {
            return static_cast<int>(Operations[I].m_type);
        }

        // The index has to be a compile-time constant to select OperationValue<I>, so a fold over
        // the sequence stands in for a loop. With 14 entries it expands to indices 0 to 13, in
        // table order.
        template<size_t... I>
        void ReflectOperationConstants(VQ::BehaviorContext& behavior, std::index_sequence<I...>)
        {
            (behavior.Property(ScriptName(I).c_str(), &OperationValue<I>, nullptr), ...);
            // The same constants are registered a second time as members of a class named after
            // the enumeration.
            auto builder = behavior.Class<DisplayMapperOperationType>("DisplayMapperOperationType");
            ((builder->Property(ScriptName(I).c_str(), &OperationValue<I>, nullptr)
                  ->Attribute(VQ::Script::Attributes::ClassConstantValue, true)),
                ...);
        }
    } // namespace

    void DisplayMapperConfigurationDescriptor::Reflect(VQ::ReflectContext* context)
    {
        // Stands outside the context checks because the overrides have both a serialization and a
        // script part of their own.
        AcesParameterOverrides::Reflect(context);
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            auto enumBuilder = serialize->Enum<DisplayMapperOperationType>();
            for (const NamedOperation& operation : Operations)
            {
                // The copy into a string gives Value a zero-terminated name.
                enumBuilder->Value(VQStd::string(operation.m_name).c_str(), operation.m_type);
            }
            serialize->Class<DisplayMapperConfigurationDescriptor>()
                ->Version(3)
                ->Field("Name", &DisplayMapperConfigurationDescriptor::m_name)
                ->Field("OperationType", &DisplayMapperConfigurationDescriptor::m_operationType)
                ->Field("LdrGradingLutEnabled", &DisplayMapperConfigurationDescriptor::m_ldrGradingLutEnabled)
                ->Field("LdrColorGradingLut", &DisplayMapperConfigurationDescriptor::m_ldrColorGradingLut)
                ->Field("AcesParameterOverrides", &DisplayMapperConfigurationDescriptor::m_acesParameterOverrides);
        }
        if (auto* behavior = VQ::RttiCast<VQ::BehaviorContext>(context))
        {
            ReflectOperationConstants(*behavior, std::make_index_sequence<OperationCount>{});
        }
    }

    void DisplayMapperPassData::Reflect(VQ::ReflectContext* context)
    {
        DisplayMapperConfigurationDescriptor::Reflect(context);
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            // Naming PassData as the base lets serialization treat this type as pass data when it
            // is held through the base.
            serialize->Class<DisplayMapperPassData, VQ::RPI::PassData>()
                ->Version(0)
                ->Field("DisplayMapperConfig", &DisplayMapperPassData::m_config)
                ->Field("MergeLdrGradingLut", &DisplayMapperPassData::m_mergeLdrGradingLut)
                ->Field("OutputTransformShaderOverride", &DisplayMapperPassData::m_outputTransformOverride);
        }
    }
} // namespace VQ::Render
