#pragma once
// The JSON form of a known-driver record, as the settings hold it.

#include <Lumora/RHI.Reflect/PhysicalDeviceDriverInfo.h>

#include <VqCore/Memory/ClassAllocator.h>
#include <VqCore/Memory/SystemAllocator.h>
#include <VqCore/Serialization/Json/BaseJsonSerializer.h>

namespace VQ::RHI
{
    //! The JSON form {"vendor", "minVersion", "versionsWithIssues"}; the numbers are computed on load.
    class JsonPhysicalDeviceDriverInfoSerializer : public VQ::BaseJsonSerializer
    {
    public:
        VQ_RTTI_NO_TYPE_INFO_DECL(JsonPhysicalDeviceDriverInfoSerializer, VQ::BaseJsonSerializer)
        static const char* TYPEINFO_Name() { return "VQ::RHI::JsonPhysicalDeviceDriverInfoSerializer"; }
        static VQ::Uuid TYPEINFO_Uuid();
        VQ_CLASS_ALLOCATOR(JsonPhysicalDeviceDriverInfoSerializer, VQ::SystemAllocator)

        VQ::JsonSerializationResult::Result Load(void* outputValue, const VQ::Uuid& outputValueTypeId, const rapidjson::Value& inputValue,
            VQ::JsonDeserializerContext& context) override;
        VQ::JsonSerializationResult::Result Store(rapidjson::Value& outputValue, const void* inputValue, const void* defaultValue,
            const VQ::Uuid& valueTypeId, VQ::JsonSerializerContext& context) override;
    };

} // namespace VQ::RHI
