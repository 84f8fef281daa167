#pragma once
// What a display mapper does and with which parameters: the operation (the
// ACES transform or one of the simpler tone mappers), an optional colour
// grading lookup table for low dynamic range, and the ACES overrides; and the
// pass data that hands such a configuration to a display-mapper pass.

#include <ACES/AcesParameterOverrides.h>

#include <Lumora/RPI.Reflect/Asset/AssetReference.h>
#include <Lumora/RPI.Reflect/Pass/PassData.h>
#include <Lumora/RPI.Reflect/System/AnyAsset.h>

#include <VqCore/Asset/AssetCommon.h>
#include <VqCore/std/string/string.h>

#include <cstdint>

namespace VQ::Render
{
    enum class DisplayMapperOperationType : uint32_t
    {
        Aces = 0,
        AcesLut,
        Passthrough,
        GammaSRGB,
        Reinhard,
        ReinhardExtended,
        AcesFitted,
        AcesFilmic,
        Filmic,
        Agx,
        AgxGolden,
        AgxPunchy,
        AgxWarm,
        PbrNeutral,
    };

    inline VQ::Uuid GetZenoTypeId(VQ::Adl, VQStd::type_identity<DisplayMapperOperationType>)
    {
        return VQ::Uuid::CreateString("{41CA80B1-9E0D-41FB-A235-9638D2A905A5}");
    }
    inline VQ::TypeNameString GetZenoTypeName(VQ::Adl, VQStd::type_identity<DisplayMapperOperationType>)
    {
        return VQ::TypeNameString("DisplayMapperOperationType");
    }

    struct DisplayMapperConfigurationDescriptor final
    {
        VQ_RTTI(DisplayMapperConfigurationDescriptor, "{655B0C35-C96D-4EDA-810E-B50D58BC1D20}")
        VQ_CLASS_ALLOCATOR(DisplayMapperConfigurationDescriptor, VQ::SystemAllocator)

        //! Also reflects the operation enumeration (to serialization and, as constants, to scripts).
        static void Reflect(VQ::ReflectContext* context);

        VQStd::string m_name;
        DisplayMapperOperationType m_operationType = DisplayMapperOperationType::Aces;
        bool m_ldrGradingLutEnabled = false;
        VQ::Data::Asset<VQ::RPI::AnyAsset> m_ldrColorGradingLut{ VQ::Data::AssetLoadBehavior::QueueLoad };
        AcesParameterOverrides m_acesParameterOverrides;
    };

    struct DisplayMapperPassData : public VQ::RPI::PassData
    {
        VQ_RTTI(DisplayMapperPassData, "{B1A7D6C2-8E4F-4A3B-9C5D-0E1F2A3B4C5D}", VQ::RPI::PassData)
        VQ_CLASS_ALLOCATOR(DisplayMapperPassData, VQ::SystemAllocator)

        static void Reflect(VQ::ReflectContext* context);

        ~DisplayMapperPassData() override = default;

        DisplayMapperConfigurationDescriptor m_config;
        bool m_mergeLdrGradingLut = false;
        VQ::RPI::AssetReference m_outputTransformOverride;
    };
} // namespace VQ::Render
