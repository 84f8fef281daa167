/*
 * Ties vendor ids to their names and makes the description of a physical device serializable. One
 * table feeds both ToString and the enum registration, so messages and serialized names agree.
 */
#include <Lumora/RHI.Reflect/PhysicalDeviceDescriptor.h>

#include <VqCore/Serialization/SerializeContext.h>

namespace VQ::RHI
{
    namespace
    {
        struct VendorName
        {
            VendorId m_id;
            const char* m_name;
        };

        // A new vendor needs an entry here to be printed by name and to be registered by
        // ReflectVendorIdEnums. Each id should appear once, since ToString stops at the first
        // match.
        constexpr VendorName s_vendorNames[] = {
            { VendorId::Unknown, "Unknown" },
            { VendorId::Intel, "Intel" },
            { VendorId::nVidia, "nVidia" },
            { VendorId::AMD, "AMD" },
            { VendorId::Qualcomm, "Qualcomm" },
            { VendorId::Samsung, "Samsung" },
            { VendorId::ARM, "ARM" },
            { VendorId::Warp, "Warp" },
            { VendorId::Apple, "Apple" },
        };
    } // namespace

    const char* ToString(VendorId vendorId)
    {
        for (const VendorName& vendor : s_vendorNames)
        {
            if (vendor.m_id == vendorId)
            {
                return vendor.m_name;
            }
        }
        // Messages stay well-formed for ids outside the table.
        return "Unknown";
    }

    // Registers the table's strings as the names of the enum values, so rewording one for display
    // also changes the serialized name.
    void ReflectVendorIdEnums(VQ::ReflectContext* context)
    {
        if (auto* serializeContext = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            auto builder = serializeContext->Enum<VendorId>();
            for (const VendorName& vendor : s_vendorNames)
            {
                builder->Value(vendor.m_name, vendor.m_id);
            }
        }
    }

    void PhysicalDeviceDescriptor::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serializeContext = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            // The names for m_vendorId are not registered here; that takes a separate call to
            // ReflectVendorIdEnums.
            serializeContext->Class<PhysicalDeviceDescriptor>()
                ->Version(1)
                ->Field("m_description", &PhysicalDeviceDescriptor::m_description)
                ->Field("m_type", &PhysicalDeviceDescriptor::m_type)
                ->Field("m_vendorId", &PhysicalDeviceDescriptor::m_vendorId)
                ->Field("m_deviceId", &PhysicalDeviceDescriptor::m_deviceId)
                ->Field("m_driverVersion", &PhysicalDeviceDescriptor::m_driverVersion)
                ->Field("m_heapSizePerLevel", &PhysicalDeviceDescriptor::m_heapSizePerLevel);
        }
    }
} // namespace VQ::RHI
