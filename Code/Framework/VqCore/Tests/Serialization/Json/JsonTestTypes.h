#pragma once
// Reflected types shared by the JSON load and store tests: an int serializer
// that leaves out defaults, a plain class of three ints and a polymorphic
// pair held through a pointer.

#include <VqCore/Memory/SystemAllocator.h>
#include <VqCore/Serialization/Json/BaseJsonSerializer.h>

#include <string>
#include <vector>

namespace JsonTestTypes
{
    using namespace VQ::JsonSerializationResult;

    //! Whether one of the collected reports contains the text.
    inline bool Contains(const std::vector<std::string>& reports, const std::string& text)
    {
        for (const std::string& report : reports)
        {
            if (report.find(text) != std::string::npos)
            {
                return true;
            }
        }
        return false;
    }

    class IntSerializer : public VQ::BaseJsonSerializer
    {
    public:
        VQ_RTTI(IntSerializer, "{C7B0B59E-0F6F-4E55-9E7E-4E5B2A8F1C11}", VQ::BaseJsonSerializer)
        VQ_CLASS_ALLOCATOR(IntSerializer, VQ::SystemAllocator)

        Result Load(void* output, const VQ::Uuid&, const rapidjson::Value& input, VQ::JsonDeserializerContext& context) override
        {
            if (!input.IsInt())
            {
                return context.Report(Tasks::ReadField, Outcomes::Unsupported, "not an int");
            }
            *static_cast<int*>(output) = input.GetInt();
            return context.Report(Tasks::ReadField, Outcomes::Success, "int");
        }
        Result Store(rapidjson::Value& output, const void* value, const void* defaultValue, const VQ::Uuid&,
                     VQ::JsonSerializerContext& context) override
        {
            const int v = *static_cast<const int*>(value);
            if (!context.ShouldKeepDefaults() && defaultValue && *static_cast<const int*>(defaultValue) == v)
            {
                return context.Report(Tasks::WriteValue, Outcomes::DefaultsUsed, "default int");
            }
            output.SetInt(v);
            return context.Report(Tasks::WriteValue, Outcomes::Success, "int");
        }
    };

    struct Triple
    {
        VQ_TYPE_INFO(Triple, "{C7B0B59E-0F6F-4E55-9E7E-4E5B2A8F1C12}")
        int m_a = 1;
        int m_b = 2;
        int m_c = 3;
    };
    struct Shape
    {
        VQ_RTTI(Shape, "{C7B0B59E-0F6F-4E55-9E7E-4E5B2A8F1C13}")
        virtual ~Shape() = default;
        int m_sides = 0;
    };
    struct Square : Shape
    {
        VQ_RTTI(Square, "{C7B0B59E-0F6F-4E55-9E7E-4E5B2A8F1C14}", Shape)
        int m_length = 1;
    };
    //! Does not own its shape.
    struct Holder
    {
        VQ_TYPE_INFO(Holder, "{C7B0B59E-0F6F-4E55-9E7E-4E5B2A8F1C15}")
        Shape* m_shape = nullptr;
    };
} // namespace JsonTestTypes
