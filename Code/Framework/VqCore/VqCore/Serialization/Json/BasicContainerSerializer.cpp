/*
 * Moves values between a JSON array and a container known here just by its type id. Load and Store
 * both look that id up in the serialize context to get the container's adapter, then work on the
 * container through the adapter. Load filters on the JSON type, after which LoadContainer reserves
 * a slot per entry, has JsonDeserializer fill it, and stores or frees the slot. Store gathers the
 * elements in a local array that replaces the output once the walk ends without a halt. Element
 * results are folded into one ResultCode that shapes the final report.
 */
#include <VqCore/Serialization/Json/BasicContainerSerializer.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Serialization/Json/JsonDeserializer.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <limits>

namespace VQ
{
    using namespace JsonSerializationResult;

    namespace
    {
        //! The single element description of a container's adapter.
        const Serialize::ClassElement* FindElement(Serialize::IDataContainer& container)
        {
            // An element overwrites the one seen before it, so with several the last is returned,
            // and with none the pointer stays null. LoadContainer therefore tests the result as
            // well.
            const Serialize::ClassElement* element = nullptr;
            size_t count = 0;
            container.EnumTypes(
                [&](const Uuid&, const Serialize::ClassElement* classElement)
                {
                    element = classElement;
                    ++count;
                    return true;
                });
            VQ_Assert(count <= 1, "There are multiple class elements registered for a basic container where only one was expected.");
            VQ_Assert(element, "No class element found for the type in the basic container.");
            return element;
        }

        // Decides how LoadContainer treats a slot: as a pointer to load through, or as the storage
        // of the value itself.
        bool IsPointer(const Serialize::ClassElement& element)
        {
            return (element.m_flags & Serialize::ClassElement::FLG_POINTER) != 0;
        }
    } // namespace

    bool JsonBasicContainerSerializer::ShouldClearContainer(const JsonDeserializerContext& context) const
    {
        return context.ShouldClearContainers();
    }

    Result JsonBasicContainerSerializer::Load(void* outputValue, const Uuid& outputValueTypeId, const rapidjson::Value& inputValue,
                                              JsonDeserializerContext& context)
    {
        // Tested before the adapter is used, since Size, Capacity and ClearElements all work on
        // this object.
        if (!outputValue)
        {
            return ReportMissingOutput(context);
        }
        switch (inputValue.GetType())
        {
        case rapidjson::kArrayType:
            return LoadContainer(outputValue, outputValueTypeId, inputValue, context);
        case rapidjson::kNullType:
        case rapidjson::kFalseType:
        case rapidjson::kTrueType:
        case rapidjson::kObjectType:
        case rapidjson::kStringType:
        case rapidjson::kNumberType:
            return context.Report(Tasks::ReadField, Outcomes::Unsupported, "Unsupported type. Basic containers can only be read from an array.");
        }
        // The switch has no default label, so a type value outside the listed ones falls through
        // to this report.
        return context.Report(Tasks::ReadField, Outcomes::Unknown, "Unknown json type encountered for deserialization from a basic container.");
    }

    Result JsonBasicContainerSerializer::LoadContainer(void* outputValue, const Uuid& outputValueTypeId, const rapidjson::Value& inputValue,
                                                       JsonDeserializerContext& context)
    {
        SerializeContext* serializeContext = context.GetSerializeContext();
        // A missing serialize context and an unregistered type both end as a null classData, so
        // one test covers the two.
        const SerializeContext::ClassData* classData = serializeContext ? serializeContext->FindClassData(outputValueTypeId) : nullptr;
        if (!classData)
        {
            return context.Report(Tasks::RetrieveInfo, Outcomes::Unsupported, "Unable to retrieve information for definition of the basic container.");
        }
        Serialize::IDataContainer* container = classData->m_container;
        if (!container)
        {
            return context.Report(Tasks::RetrieveInfo, Outcomes::Unsupported, "Unable to retrieve container meta information for the basic container.");
        }
        const Serialize::ClassElement* element = FindElement(*container);
        if (!element)
        {
            return context.Report(Tasks::RetrieveInfo, Outcomes::Unsupported, "Unable to retrieve container meta information for the basic container.");
        }
        // Without a fixed capacity the limit is the largest size_t, which the size test in the
        // loop does not reach in practice.
        const size_t capacity = container->IsFixedCapacity() ? container->Capacity(outputValue) : std::numeric_limits<size_t>::max();

        ResultCode result(Tasks::ReadField);
        size_t startSize = container->Size(outputValue);
        if (startSize != 0 && ShouldClearContainer(context))
        {
            // The outcome that comes back from the report decides, not the one passed in. If it is
            // no longer Success the elements stay; when its processing is still Completed, loading
            // goes on and appends after them.
            ResultCode cleared = context.Report(Tasks::Clear, Outcomes::Success, "Clearing basic container.");
            if (cleared.GetOutcome() == Outcomes::Success)
            {
                container->ClearElements(outputValue, serializeContext);
                // Read again because the count of added elements is taken from it. With 3 old
                // elements cleared and 2 loaded, added is 2 - 0 = 2; against the old count, 2 - 3
                // would wrap around to a huge number.
                startSize = container->Size(outputValue);
                cleared = startSize == 0 ? context.Report(Tasks::Clear, Outcomes::Success, "Cleared basic container.")
                                         : context.Report(Tasks::Clear, Outcomes::Unsupported, "Failed to clear basic container.");
            }
            if (cleared.GetProcessing() != Processing::Completed)
            {
                return PassOn(cleared);
            }
            result.Combine(cleared);
        }

        const bool pointer = IsPointer(*element);
        for (rapidjson::SizeType index = 0; index < inputValue.Size(); ++index)
        {
            // Adds the entry's JSON index to the path for the reports made in this pass. After
            // skipped entries that index runs ahead of the element's position in the container.
            const ScopedContextPath path(context, index);
            // Taken before the slot is reserved, so the test after StoreElement can tell whether
            // the container really grew. With capacity 4 and 3 elements kept, the first entry
            // passes (3 + 1 = 4) and the second stops the loop (5 > 4).
            const size_t size = container->Size(outputValue);
            if (size + 1 > capacity)
            {
                // The entries left are data the caller asked for and will not get: reported as lost, not as skipped, so
                // the load reads as partial (or failed, when nothing fitted) rather than complete.
                result.Combine(
                    context.Report(Tasks::ReadField, Outcomes::Unavailable, "Unable to load more entries in basic container because it's full."));
                break;
            }
            // From here the slot must be either stored or given back through FreeReservedElement;
            // the branches below each do one of the two. A pointer slot is set to null first, so
            // that LoadToPointer does not take leftover memory for an existing object.
            void* slot = container->ReserveElement(outputValue, element);
            if (!slot)
            {
                return context.Report(Tasks::ReadField, Outcomes::Catastrophic, "Failed to allocate an item in the basic container.");
            }
            if (pointer)
            {
                *static_cast<void**>(slot) = nullptr;
            }
            const ResultCode loaded =
                pointer ? JsonDeserializer::LoadToPointer(slot, element->m_typeId, inputValue[index], JsonDeserializer::UseTypeDeserializer::Yes, context)
                        : JsonDeserializer::Load(slot, element->m_typeId, inputValue[index], true, JsonDeserializer::UseTypeDeserializer::Yes, context);
            // A halt ends the whole load, but elements stored by earlier passes remain in the
            // container.
            if (loaded.GetProcessing() == Processing::Halted)
            {
                container->FreeReservedElement(outputValue, slot, serializeContext);
                return context.Report(loaded, "Failed to read element for basic container.");
            }
            // A value that could not be read as given is dropped and the loop goes on. If the
            // second of three entries ends up here, the container gets the first and third.
            if (loaded.GetProcessing() == Processing::Altered)
            {
                container->FreeReservedElement(outputValue, slot, serializeContext);
                result.Combine(loaded);
                continue;
            }
            container->StoreElement(outputValue, slot);
            // StoreElement's effect is judged by size. A set that already holds an equal element
            // does not grow, so that entry counts as unavailable instead of read.
            if (container->Size(outputValue) == size + 1)
            {
                result.Combine(loaded);
            }
            else
            {
                result.Combine(context.Report(Tasks::ReadField, Outcomes::Unavailable, "Unable to store element to basic container."));
            }
        }

        // Applies to an empty array when nothing was cleared. After a clear the result has done
        // work, so an empty array goes on to the end, where 0 >= 0 picks the "Successfully read"
        // message.
        if (!result.HasDoneWork() && inputValue.Empty())
        {
            return context.Report(Tasks::ReadField, Outcomes::Success, "No values provided for basic container.");
        }
        const size_t added = container->Size(outputValue) - startSize;
        if (added != 0)
        {
            // Lets the combined result tell a load that lost some entries from one that stored
            // nothing.
            result.Combine(ResultCode(Tasks::ReadField, Outcomes::Success));
        }
        const char* message = added >= inputValue.Size() ? "Successfully read basic container."
                              : added != 0              ? "Partially read data for basic container."
                                                        : "Unable to read data for basic container.";
        return context.Report(result, message);
    }

    Result JsonBasicContainerSerializer::Store(rapidjson::Value& outputValue, const void* inputValue, const void*, const Uuid& valueTypeId,
                                               JsonSerializerContext& context)
    {
        SerializeContext* serializeContext = context.GetSerializeContext();
        const SerializeContext::ClassData* classData = serializeContext ? serializeContext->FindClassData(valueTypeId) : nullptr;
        if (!classData)
        {
            return context.Report(Tasks::RetrieveInfo, Outcomes::Unsupported,
                                  "Unable to retrieve information for definition of the basic container instance.");
        }
        Serialize::IDataContainer* container = classData->m_container;
        if (!container)
        {
            return context.Report(Tasks::RetrieveInfo, Outcomes::Unsupported,
                                  "Unable to retrieve information for representation of the basic container instance.");
        }

        ResultCode result(Tasks::WriteValue);
        rapidjson::Value array(rapidjson::kArrayType);
        // Counts the elements visited, to give the report path the index that the element will
        // have in the array.
        size_t counter = 0;
        // The adapter walks a mutable instance but storing never changes it.
        container->EnumElements(const_cast<void*>(inputValue),
                                [&](void* element, const Uuid& elementType, const SerializeContext::ClassData*, const Serialize::ClassElement* classElement)
                                {
                                    const ScopedContextPath path(context, counter++);
                                    // The container's own default is not used, so the element is
                                    // passed a null default and the flag asks for one to be
                                    // created to compare with.
                                    const auto flags = FlagsForElement(classElement, ContinuationFlags::CreateDefaultToCompare);
                                    rapidjson::Value value;
                                    const ResultCode stored = ContinueStoring(value, element, nullptr, elementType, context, flags);
                                    // Returning false ends the walk, and the halted result
                                    // replaces what was combined so far. The output is still
                                    // untouched then, as the elements went into the local array.
                                    if (stored.GetProcessing() == Processing::Halted)
                                    {
                                        result = context.Report(stored, "Failed to store data for element in basic container.");
                                        return false;
                                    }
                                    // Elements that match their defaults are added too. Leaving
                                    // them out would shift the later ones: three elements have to
                                    // give an array of three.
                                    array.PushBack(value, context.GetJsonAllocator());
                                    result.Combine(stored);
                                    return true;
                                });
        if (result.GetProcessing() == Processing::Halted)
        {
            return context.Report(result, "Processing of basic container was halted.");
        }
        // When defaults are kept, an empty container is written as an empty array. Otherwise it
        // leaves the output as it was and is reported without any work done.
        if (context.ShouldKeepDefaults())
        {
            outputValue = std::move(array);
            if (!result.HasDoneWork())
            {
                return context.Report(Tasks::WriteValue, Outcomes::Success, "Empty array written because the provided basic container is empty.");
            }
            return context.Report(result, "Content written to basic container.");
        }
        if (!result.HasDoneWork())
        {
            return context.Report(result, "No values written because the basic container was empty.");
        }
        // The array itself is content, even if the elements in it were all at their defaults, so a
        // successful write is added to the result.
        result.Combine(ResultCode(Tasks::WriteValue, Outcomes::Success));
        outputValue = std::move(array);
        return context.Report(result, "Content written to basic container.");
    }
} // namespace VQ
