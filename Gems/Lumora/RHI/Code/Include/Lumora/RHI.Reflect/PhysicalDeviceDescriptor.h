#pragma once
// What a back end says about one GPU adapter: its name, kind, PCI vendor and
// device ids, driver version (encoded the way the vendor's driver reports it)
// and heap sizes.

#include <Lumora/RHI.Reflect/PoolDescriptors.h>

#include <VqCore/RTTI/RTTI.h>
#include <VqCore/std/string/string.h>

#include <array>

namespace VQ::RHI
{
    namespace VendorIdNamespace
    {
        //! PCI vendor ids.
        enum class VendorId : uint32_t
        {
            Unknown = 0,
            Intel = 0x8086,
            nVidia = 0x10DE,
            AMD = 0x1002,
            Qualcomm = 0x5143,
            Samsung = 0x1099,
            ARM = 0x13B5,
            Warp = 0x1414,
            Apple = 0x106B,
        };
        VQ_RHI_ENUM_TYPE_INFO(VendorId, "VendorId", "{12E63C56-976A-4575-B89F-1AE8C6D104D4}")
    } // namespace VendorIdNamespace
    using VendorIdNamespace::VendorId;

    //! The vendor's name in messages; "Unknown" for an id outside the table.
    const char* ToString(VendorId vendorId);
    //! Registers VendorId with its nine names.
    void ReflectVendorIdEnums(VQ::ReflectContext* context);

    //! The back end's classification of an adapter; stored as its number.
    enum class PhysicalDeviceType : uint32_t
    {
        Unknown = 0,
        //! The kind the hardware-interface system prefers when it picks a device by itself.
        GpuDiscrete = 2,
    };
    VQ_RHI_ENUM_WITHOUT_TYPE_ID(PhysicalDeviceType, "PhysicalDeviceType")

    struct PhysicalDeviceDescriptor
    {
        VQ_RTTI(PhysicalDeviceDescriptor, "{22052601-3C81-4FD2-AD46-1AE00F01E95E}")
        static void Reflect(VQ::ReflectContext* context);

        virtual ~PhysicalDeviceDescriptor() = default;

        VQStd::string m_description;
        PhysicalDeviceType m_type = PhysicalDeviceType::Unknown;
        VendorId m_vendorId = VendorId::Unknown;
        uint32_t m_deviceId = 0;
        uint32_t m_driverVersion = 0; //!< encoded as the vendor's driver reports it
        std::array<uint64_t, static_cast<std::size_t>(HeapMemoryLevel::Count)> m_heapSizePerLevel{};
    };
} // namespace VQ::RHI
