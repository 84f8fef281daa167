/*
 * Loads and stores fixed-size arrays element by element through the reflected container adapter.
 * Both directions first ask FindArrayContainer for the adapter and the element description, and
 * report Unsupported if it names a problem. Load sorts out the JSON type and hands arrays and
 * explicit defaults to LoadContainer, where one loop serves both. Each element goes back through
 * the general JSON load or store with its index on the context path, and its code is combined into
 * one result for the whole array.
 */
#include <VqCore/Serialization/Json/ArraySerializer.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Serialization/Json/JsonDeserializer.h>
#include <VqCore/Serialization/SerializeContext.h>

namespace VQ
{
    using namespace JsonSerializationResult;

    namespace
    {
        //! Why the type cannot be handled as a fixed-size array, or null with its adapter and element description.
        const char* FindArrayContainer(const SerializeContext* serializeContext, const Uuid& typeId, Serialize::IDataContainer*& container,
                                       const Serialize::ClassElement*& element)
        {
            // A missing serialize context ends in the same failure as an unregistered type, since
            // both leave classData null.
            const SerializeContext::ClassData* classData = serializeContext ? serializeContext->FindClassData(typeId) : nullptr;
            if (!classData)
            {
                return "Unable to retrieve information for definition of the VQStd::array instance.";
            }
            if (!classData->m_container)
            {
                return "Unable to retrieve information for representation of the VQStd::array instance.";
            }
            // Both properties are required because the callers take the size once and then address
            // every index below it, without adding or removing elements.
            if (!classData->m_container->IsFixedSize() || !classData->m_container->IsFixedCapacity())
            {
                return "Unable to retrieve the correct container information for VQStd::array instance.";
            }
            container = classData->m_container;
            // Cleared first, so that an EnumTypes that never calls the lambda leaves null to be
            // caught below. The lambda writes straight into the caller's pointer.
            element = nullptr;
            container->EnumTypes(
                [&element](const Uuid&, const Serialize::ClassElement* classElement)
                {
                    element = classElement;
                    return false;
                });
            VQ_Assert(element, "No generic class element found during storing of a VQStd::array to json.");
            // Tested again after the assertion, so that execution continuing past it still yields
            // a failure and the callers never dereference a null element.
            return element ? nullptr : "No generic class element found during storing of a VQStd::array to json.";
        }
    } // namespace

    Result JsonArraySerializer::Load(void* outputValue, const Uuid& outputValueTypeId, const rapidjson::Value& inputValue, JsonDeserializerContext& context)
    {
        if (!outputValue)
        {
            return ReportMissingOutput(context);
        }
        switch (inputValue.GetType())
        {
        case rapidjson::kArrayType:
            return LoadContainer(outputValue, outputValueTypeId, inputValue, false, context);
        case rapidjson::kObjectType:
            if (IsExplicitDefault(inputValue))
            {
                return LoadContainer(outputValue, outputValueTypeId, inputValue, true, context);
            }
            // An object with members, such as {"a": 1}, is not an explicit default and is refused
            // like the scalar types.
            [[fallthrough]];
        case rapidjson::kNullType:
        case rapidjson::kFalseType:
        case rapidjson::kTrueType:
        case rapidjson::kStringType:
        case rapidjson::kNumberType:
            return context.Report(Tasks::ReadField, Outcomes::Unsupported, "Unsupported type. VQStd::array entries can only be read from an array.");
        }
        return context.Report(Tasks::ReadField, Outcomes::Unknown, "Unknown json type encountered for deserialization to VQStd::array.");
    }

    Result JsonArraySerializer::LoadContainer(void* outputValue, const Uuid& outputValueTypeId, const rapidjson::Value& inputValue, bool isNewInstance,
                                              JsonDeserializerContext& context)
    {
        Serialize::IDataContainer* container = nullptr;
        const Serialize::ClassElement* element = nullptr;
        if (const char* problem = FindArrayContainer(context.GetSerializeContext(), outputValueTypeId, container, element))
        {
            return context.Report(Tasks::RetrieveInfo, Outcomes::Unsupported, problem);
        }
        const size_t size = container->Size(outputValue);
        // isNewInstance has to be tested first: the input is then an empty object, and rapidjson's
        // Size is meant for arrays. A short array is refused before any element is loaded, so two
        // entries for three elements change nothing.
        if (!isNewInstance && inputValue.Size() < size)
        {
            return context.Report(Tasks::ReadField, Outcomes::Unsupported, "Not enough entries in JSON array to load an VQStd::array from.");
        }

        // Declared outside the loop because source binds to it by reference on each round of a
        // new-instance load.
        const rapidjson::Value explicitDefault = GetExplicitDefault();
        const bool pointer = (element->m_flags & Serialize::ClassElement::FLG_POINTER) != 0;
        ResultCode result(Tasks::ReadField);
        for (size_t index = 0; index < size; ++index)
        {
            const ScopedContextPath path(context, index);
            void* address = container->GetElementByIndex(outputValue, nullptr, index);
            const rapidjson::Value& source = isNewInstance ? explicitDefault : inputValue[static_cast<rapidjson::SizeType>(index)];
            const ResultCode loaded =
                pointer ? JsonDeserializer::LoadToPointer(address, element->m_typeId, source, JsonDeserializer::UseTypeDeserializer::Yes, context)
                        : JsonDeserializer::Load(address, element->m_typeId, source, isNewInstance, JsonDeserializer::UseTypeDeserializer::Yes, context);
            // Elements before this one keep what they have loaded; nothing is rolled back here.
            // The index is still on the path during this report, so the callback can tell which
            // element failed.
            if (loaded.GetProcessing() == Processing::Halted)
            {
                return context.Report(loaded, "Failed to load data to element in VQStd::array.");
            }
            result.Combine(loaded);
        }
        // Has to return before the size comparison below, which would call Size on an object.
        if (isNewInstance)
        {
            return context.Report(result, "Filled new instance of VQStd::array with defaults.");
        }
        if (size == inputValue.Size())
        {
            return context.Report(result, "Successfully read entries into VQStd::array.");
        }
        // Surplus entries do not fail the load: with three elements and five entries, indices 0 to
        // 2 are loaded and Skipped is combined into the result for the other two.
        result.Combine(ResultCode(Tasks::ReadField, Outcomes::Skipped));
        return context.Report(result, "Successfully read available entries into VQStd::array, but there were still values left in the JSON array.");
    }

    Result JsonArraySerializer::Store(rapidjson::Value& outputValue, const void* inputValue, const void* defaultValue, const Uuid& valueTypeId,
                                      JsonSerializerContext& context)
    {
        Serialize::IDataContainer* container = nullptr;
        const Serialize::ClassElement* element = nullptr;
        if (const char* problem = FindArrayContainer(context.GetSerializeContext(), valueTypeId, container, element))
        {
            return context.Report(Tasks::RetrieveInfo, Outcomes::Unsupported, problem);
        }
        // The adapter hands out mutable addresses, but storing only reads through them.
        void* array = const_cast<void*>(inputValue);
        void* defaults = context.ShouldKeepDefaults() ? nullptr : const_cast<void*>(defaultValue);
        const ContinuationFlags flags = FlagsForElement(element);
        ResultCode result(Tasks::WriteValue);
        rapidjson::Value entries(rapidjson::kArrayType);
        const size_t size = container->Size(array);
        for (size_t index = 0; index < size; ++index)
        {
            const ScopedContextPath path(context, index);
            void* address = container->GetElementByIndex(array, nullptr, index);
            void* defaultAddress = defaults ? container->GetElementByIndex(defaults, nullptr, index) : nullptr;
            // Starts as an empty object, so that an element whose store writes nothing still fills
            // its slot. For {1, 2, 3} against defaults {1, 0, 3} the array becomes [{}, 2, {}],
            // and Load can match entries to elements by index.
            rapidjson::Value entry = GetExplicitDefault();
            const ResultCode stored = ContinueStoring(entry, address, defaultAddress, element->m_typeId, context, flags);
            if (stored.GetProcessing() == Processing::Halted)
            {
                return context.Report(stored, "Failed to store data for element from VQStd::array.");
            }
            entries.PushBack(std::move(entry), context.GetJsonAllocator());
            result.Combine(stored);
        }
        // Here outputValue stays as the caller passed it, and the entries built above are dropped.
        if (result.GetOutcome() == Outcomes::DefaultsUsed)
        {
            return context.Report(Tasks::WriteValue, Outcomes::DefaultsUsed, "No content written from VQStd::array because only defaults were found.");
        }
        outputValue = std::move(entries);
        return context.Report(result, "Content written from VQStd::array.");
    }
} // namespace VQ
