/*
 * Stores a reflected object into a rapidjson document, then prints that document as indented text;
 * a failed store returns before anything is printed.
 */
#include <VqToolsFramework/ActionManager/SurfaceJson.h>

#include <VqCore/Serialization/Json/JsonSerialization.h>

#include <rapidjson/document.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>

namespace VqToolsFramework
{
    // The pointer is untyped, so the caller must pass the type id that matches the object it
    // points to.
    VQStd::optional<VQStd::string> StoreDescriptionAsJson(const void* object, const VQ::Uuid& typeId)
    {
        using VQ::JsonSerializationResult::Outcomes;
        rapidjson::Document document;
        const auto result = VQ::JsonSerialization::Store(document, document.GetAllocator(), object, nullptr, typeId, VQ::JsonSerializerSettings());
        // Writing nothing but defaults is no failure: such a description is an empty object.
        if (result.GetOutcome() >= Outcomes::Unavailable)
        {
            return std::nullopt;
        }
        // A new document holds null and would print as "null"; making it an object gives "{}"
        // instead.
        if (!result.HasDoneWork() || document.IsNull())
        {
            document.SetObject();
        }
        rapidjson::StringBuffer buffer;
        rapidjson::PrettyWriter<rapidjson::StringBuffer> writer(buffer);
        document.Accept(writer);
        return VQStd::string(buffer.GetString());
    }
} // namespace VqToolsFramework
