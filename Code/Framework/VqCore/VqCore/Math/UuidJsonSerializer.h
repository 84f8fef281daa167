#pragma once
// JSON serializer of VQ::Uuid. Reads the first braced identifier found in a
// JSON string, so text around it is tolerated; writes the upper-case text
// form with braces and dashes.

#include <VqCore/Serialization/Json/BaseJsonSerializer.h>
#include <VqCore/std/string/string.h>

#include <regex>
#include <string_view>

namespace VQ
{
    class JsonUuidSerializer : public BaseJsonSerializer
    {
    public:
        VQ_RTTI(JsonUuidSerializer, "{865E9549-9AAF-4F41-B5F2-E98087036600}", BaseJsonSerializer)
        VQ_CLASS_ALLOCATOR(JsonUuidSerializer, SystemAllocator)

        //! What an operation would report, before it is reported.
        struct MessageResult
        {
            std::string_view m_message;
            JsonSerializationResult::ResultCode m_result;
        };

        JsonUuidSerializer();

        JsonSerializationResult::Result Load(void* outputValue, const Uuid& outputValueTypeId, const rapidjson::Value& inputValue,
                                             JsonDeserializerContext& context) override;
        JsonSerializationResult::Result Store(rapidjson::Value& outputValue, const void* inputValue, const void* defaultValue,
                                              const Uuid& valueTypeId, JsonSerializerContext& context) override;
        OperationsFlags GetOperationsFlags() const override { return OperationsFlags::InitializesNewInstance; }

        MessageResult UnreportedLoad(void* outputValue, const Uuid& outputValueTypeId, const rapidjson::Value& inputValue);
        MessageResult UnreportedStore(rapidjson::Value& outputValue, const void* inputValue, const void* defaultValue,
                                      const Uuid& valueTypeId, JsonSerializerContext& context);

    private:
        VQStd::string m_zeroUuidString;
        VQStd::string m_zeroUuidStringNoDashes;
        std::regex m_uuidRegex;
    };
} // namespace VQ
