#pragma once
// Known GPU drivers per vendor, kept in the settings under
// "/ZENO/Lumora/RHI/PhysicalDeviceDriverInfo": the oldest supported driver
// and the versions known to have issues, written as the vendors print them
// (31.0.15.3623) and compared as the 32-bit numbers the drivers report. The
// validator warns about the chosen adapter's driver; it never stops start-up.

#include <Lumora/RHI.Reflect/PhysicalDeviceDescriptor.h>

#include <VqCore/std/containers.h>

#include <string_view>

namespace VQ::RHI
{
    //! A version text as a vendor prints it, encoded as that vendor's driver reports it;
    //! an unknown form is reported and gives 0.
    uint32_t ConvertDriverVersion(VendorId vendorId, std::string_view readableVersion);

    class PhysicalDeviceDriverInfo
    {
    public:
        VQ_RTTI_NO_TYPE_INFO_DECL(PhysicalDeviceDriverInfo)
        static const char* TYPEINFO_Name() { return "VQ::RHI::PhysicalDeviceDriverInfo"; }
        static VQ::Uuid TYPEINFO_Uuid();
        //! The class in a serialize context; its JSON serializer in a JSON registration context.
        static void Reflect(VQ::ReflectContext* context);

        struct DriverVersion
        {
            uint32_t m_versionNumber = 0;
            VQStd::string m_readableVersion;
        };

        virtual ~PhysicalDeviceDriverInfo() = default;

        //! Prints the vendor's minimum and the versions with issues (window "RHISystem").
        void PrintRequiredDiverInfo() const;

        VendorId m_vendorId = VendorId::Unknown;
        DriverVersion m_minVersion;
        VQStd::vector<DriverVersion> m_versionsWithIssues;
    };

    class PhysicalDeviceDriverValidator
    {
    public:
        VQ_RTTI_NO_TYPE_INFO_DECL(PhysicalDeviceDriverValidator)
        static const char* TYPEINFO_Name() { return "VQ::RHI::PhysicalDeviceDriverValidator"; }
        static VQ::Uuid TYPEINFO_Uuid();
        //! Reflects PhysicalDeviceDriverInfo first.
        static void Reflect(VQ::ReflectContext* context);

        enum class ValidationResult : uint32_t
        {
            Valid = 0,
            KnownIssue,
            BelowMinimumVersion,
            MissingInfo
        };

        virtual ~PhysicalDeviceDriverValidator() = default;

        //! Warns about a driver below the vendor's minimum or known to have issues.
        ValidationResult ValidateDriverVersion(const PhysicalDeviceDescriptor& descriptor) const;

        VQStd::unordered_map<VendorId, PhysicalDeviceDriverInfo> m_driverInfo;
    };
} // namespace VQ::RHI
