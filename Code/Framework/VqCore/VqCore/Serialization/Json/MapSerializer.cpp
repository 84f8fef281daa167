/*
 * Reads and writes associative containers as JSON, choosing between an object with the keys as
 * member names and an array of entries with "Key" and "Value". Storing first has the basic
 * container serializer produce an array of pairs, then reshapes it, and sorts it for the unordered
 * kinds. Loading finds the layout of the pair in the serialize context, then loads each entry into
 * a reserved pair that is either stored or freed. The multi-map serializer builds on both paths:
 * it groups the values of equal keys after storing and spreads them out again when loading.
 */
#include <VqCore/Serialization/Json/MapSerializer.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Serialization/Json/BasicContainerSerializer.h>
#include <VqCore/Serialization/Json/JsonSort.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <cstdio>

namespace VQ
{
    using namespace JsonSerializationResult;

    namespace
    {
        // The JSON values refer to these names without copying them, so the text must outlive
        // every document built here. String literals do.
        constexpr const char* KeyMember = "Key";
        constexpr const char* ValueMember = "Value";
        // Stands for a default key in the object form, where a member name has to be a string and
        // cannot be the empty object that marks a default elsewhere.
        constexpr const char* DefaultKeyName = "{}";

        // A null element counts as no pointer.
        bool IsPointer(const Serialize::ClassElement* element)
        {
            return element && (element->m_flags & Serialize::ClassElement::FLG_POINTER) != 0;
        }

        //! Loads a key or a value into its slot; a pointer slot of a fresh pair starts out empty.
        ResultCode LoadPart(void* address, const Serialize::ClassElement* element, bool freshSlot, const rapidjson::Value& value,
                            JsonDeserializerContext& context)
        {
            // The loader works through the pointer in the slot, so anything left over in a fresh
            // pair could be taken for an object that exists. The slot of an existing entry is left
            // alone, because its pointer is real.
            if (IsPointer(element) && freshSlot)
            {
                *static_cast<void**>(address) = nullptr;
            }
            return BaseJsonSerializer::ContinueLoading(address, element->m_typeId, value, context,
                                                       BaseJsonSerializer::FlagsForElement(element, BaseJsonSerializer::ContinuationFlags::AsNewInstance));
        }

        //! The element descriptions a map load needs: the pair, and the pair's key and value.
        struct MapLayout
        {
            // The layout owns nothing: its pointers refer to descriptions held by the serialize
            // context and the containers. They stay null until FindMapLayout has filled them, so
            // use them only after it returned true.
            const Serialize::ClassElement* m_pairElement = nullptr;
            Serialize::IDataContainer* m_pairContainer = nullptr;
            const Serialize::ClassElement* m_keyElement = nullptr;
            const Serialize::ClassElement* m_valueElement = nullptr;
        };

        // Follows the descriptions from the map to its pair and from the pair to its two parts.
        // For a map from string to int, the pair element describes the pair of string and int, the
        // key element the string and the value element the int. The pair type must itself be
        // registered with a container, or the map cannot be loaded.
        bool FindMapLayout(const SerializeContext& serializeContext, Serialize::IDataContainer& container, MapLayout& layout)
        {
            size_t pairs = 0;
            container.EnumTypes(
                [&](const Uuid&, const Serialize::ClassElement* element)
                {
                    VQ_Assert(pairs == 0, "A map is expected to only have one element.");
                    // With more than one element the last one wins once the assertion has been
                    // passed.
                    layout.m_pairElement = element;
                    ++pairs;
                    return true;
                });
            VQ_Assert(pairs != 0 && layout.m_pairElement, "A map is expected to have exactly one pair element.");
            // The assertions are backed by returns, so a map with an incomplete description is
            // refused even where execution continues past a failed assertion.
            if (!layout.m_pairElement)
            {
                return false;
            }
            const SerializeContext::ClassData* pairClass = serializeContext.FindClassData(layout.m_pairElement->m_typeId);
            VQ_Assert(pairClass && pairClass->m_container, "Associative container was registered but not the pair that's used for storage.");
            if (!pairClass || !pairClass->m_container)
            {
                return false;
            }
            layout.m_pairContainer = pairClass->m_container;
            size_t parts = 0;
            layout.m_pairContainer->EnumTypes(
                [&](const Uuid&, const Serialize::ClassElement* element)
                {
                    // Position alone tells the parts apart: the first element listed is the key
                    // and the second is the value.
                    switch (parts++)
                    {
                    case 0:
                        layout.m_keyElement = element;
                        break;
                    case 1:
                        layout.m_valueElement = element;
                        break;
                    default:
                        VQ_Assert(false, "The pair element in a container can't have more than 2 elements.");
                        layout.m_valueElement = element;
                        break;
                    }
                    return true;
                });
            // A pair that lists fewer than two parts leaves one of these null, and the load is
            // then refused.
            VQ_Assert(layout.m_keyElement && layout.m_valueElement, "Expected the pair element in a container to have exactly 2 elements.");
            return layout.m_keyElement && layout.m_valueElement;
        }

        // Tells a full pair, an array of two values, from a pair that was stored as one explicit
        // default. On false the callers write defaults for the key and the value, so nothing else
        // may be read from the entry.
        bool IsPairEntry(const rapidjson::Value& entry)
        {
            // Size may be called only on an array, hence the test both in the condition and in the
            // message argument.
            VQ_Assert(!entry.IsArray() || entry.Size() <= 2,
                      "Associative container expected the entry to be a key/value pair but the array contained (%u) entries.",
                      entry.IsArray() ? entry.Size() : 0u);
            if (entry.IsArray() && entry.Size() == 2)
            {
                return true;
            }
            VQ_Assert(BaseJsonSerializer::IsExplicitDefault(entry), "Associative container expected the entry to be an explicit default object.");
            return false;
        }

        //! An object whose equal, adjacent member names become one member holding the array of their values.
        rapidjson::Value GroupObjectMembers(rapidjson::Value& object, rapidjson::Document::AllocatorType& allocator)
        {
            // Relies on the members being sorted, because only neighbours are compared. {"a": 1,
            // "a": 2, "b": 3} becomes {"a": [1, 2], "b": [3]}, while an "a" on each side of "b"
            // would give two separate members.
            rapidjson::Value grouped(rapidjson::kObjectType);
            for (auto it = object.MemberBegin(); it != object.MemberEnd();)
            {
                rapidjson::Value values(rapidjson::kArrayType);
                auto run = it;
                // The first name of the run serves as the reference for the comparison, so it is
                // moved out only after the run has ended. Moving the values leaves the names
                // untouched.
                for (; run != object.MemberEnd() && JsonSerialization::Compare(run->name, it->name) == JsonSerializerCompareResult::Equal; ++run)
                {
                    values.PushBack(std::move(run->value), allocator);
                }
                grouped.AddMember(std::move(it->name), std::move(values), allocator);
                // The member that opens a run equals itself, so the iterator moves on by at least
                // one.
                it = run;
            }
            return grouped;
        }

        //! An array whose adjacent entries with equal "Key" become one entry whose "Value" is the array of their values.
        rapidjson::Value GroupArrayEntries(rapidjson::Value& array, rapidjson::Document::AllocatorType& allocator)
        {
            // Needs sorted input for the same reason as the object form. Two entries with Key 1
            // and the values "x" and "y" become one entry with Key 1 and the Value ["x", "y"].
            rapidjson::Value grouped(rapidjson::kArrayType);
            const rapidjson::SizeType size = array.Size();
            for (rapidjson::SizeType index = 0; index < size;)
            {
                rapidjson::Value& first = array[index];
                const auto key = first.FindMember(KeyMember);
                // An entry without a key has nothing to be grouped by, so it is left out of the
                // result.
                if (key == first.MemberEnd())
                {
                    VQ_Assert(false, "There should always be a key in the array produced by JsonMapSerializer.");
                    ++index;
                    continue;
                }
                rapidjson::Value values(rapidjson::kArrayType);
                rapidjson::SizeType run = index;
                for (; run < size; ++run)
                {
                    rapidjson::Value& entry = array[run];
                    const auto entryKey = entry.FindMember(KeyMember);
                    // The key of the first entry is compared in place throughout the run and is
                    // moved into the grouped entry only afterwards.
                    if (entryKey == entry.MemberEnd() || JsonSerialization::Compare(entryKey->value, key->value) != JsonSerializerCompareResult::Equal)
                    {
                        break;
                    }
                    const auto value = entry.FindMember(ValueMember);
                    if (value == entry.MemberEnd())
                    {
                        VQ_Assert(false, "There should always be a value in the array produced by JsonMapSerializer.");
                        // Skips this entry alone. The run goes on with the next one.
                        continue;
                    }
                    values.PushBack(std::move(value->value), allocator);
                }
                rapidjson::Value entry(rapidjson::kObjectType);
                entry.AddMember(rapidjson::StringRef(KeyMember), std::move(key->value), allocator);
                entry.AddMember(rapidjson::StringRef(ValueMember), std::move(values), allocator);
                grouped.PushBack(std::move(entry), allocator);
                // If even the first comparison did not come out as equal, run still stands at
                // index. Stepping on by one then keeps the loop from repeating the same entry
                // forever.
                index = run == index ? index + 1 : run;
            }
            return grouped;
        }
    } // namespace

    // LoadContainer asks this only when the map already holds entries. The answer decides between
    // replacing the old content and merging into it.
    bool JsonMapSerializer::ShouldClearContainer(const JsonDeserializerContext& context) const
    {
        return context.ShouldClearContainers();
    }

    // Only objects and arrays carry entries, so every other JSON type is reported as unsupported
    // and the map stays as it was.
    Result JsonMapSerializer::Load(void* outputValue, const Uuid& outputValueTypeId, const rapidjson::Value& inputValue, JsonDeserializerContext& context)
    {
        if (!outputValue)
        {
            return ReportMissingOutput(context);
        }
        switch (inputValue.GetType())
        {
        case rapidjson::kObjectType:
        case rapidjson::kArrayType:
            return LoadContainer(outputValue, outputValueTypeId, inputValue, context);
        case rapidjson::kNullType:
        case rapidjson::kFalseType:
        case rapidjson::kTrueType:
        case rapidjson::kStringType:
        case rapidjson::kNumberType:
            return context.Report(Tasks::ReadField, Outcomes::Unsupported,
                                  "Unsupported type. Associative containers can only be read from an array or object.");
        }
        // The switch names all the RapidJSON types, so this is reached only by a type value
        // outside the enumeration.
        return context.Report(Tasks::ReadField, Outcomes::Unknown, "Unknown json type encountered for deserialization from an associative container.");
    }

    // Loads in three stages: find the layout, clear the old content if asked to, then load entry
    // by entry. An entry that fails in part is reported and the next one is tried, while a halted
    // result ends the load at once and leaves the earlier entries in the map.
    Result JsonMapSerializer::LoadContainer(void* outputValue, const Uuid& outputValueTypeId, const rapidjson::Value& inputValue,
                                            JsonDeserializerContext& context)
    {
        // Without a serialize context, or without class data for the map, there is no description
        // to load by. The load stops before it touches the map.
        SerializeContext* serializeContext = context.GetSerializeContext();
        const SerializeContext::ClassData* classData = serializeContext ? serializeContext->FindClassData(outputValueTypeId) : nullptr;
        if (!classData)
        {
            return context.Report(Tasks::RetrieveInfo, Outcomes::Unsupported, "Unable to retrieve information for definition of the associative container instance.");
        }
        Serialize::IDataContainer* container = classData->m_container;
        VQ_Assert(container, "Unable to retrieve information for representation of the associative container instance.");
        MapLayout layout;
        if (!container || !FindMapLayout(*serializeContext, *container, layout))
        {
            return context.Report(Tasks::RetrieveInfo, Outcomes::Unsupported,
                                  "Unable to retrieve information for representation of the associative container instance.");
        }

        ResultCode result(Tasks::ReadField);
        // The size before loading is the baseline for counting what was added. It must be taken
        // again after clearing, or the subtraction further down would start from the wrong number.
        size_t startSize = container->Size(outputValue);
        if (startSize != 0 && ShouldClearContainer(context))
        {
            // This report comes before the clearing and its returned outcome is checked, so the
            // reporting can still turn the step down. The elements are removed only if it comes
            // back as a success.
            ResultCode cleared = context.Report(Tasks::Clear, Outcomes::Success, "Clearing associative container.");
            if (cleared.GetOutcome() == Outcomes::Success)
            {
                container->ClearElements(outputValue, serializeContext);
                // The size is read back because a container may keep its elements. A clear that
                // leaves any behind is reported as unsupported.
                startSize = container->Size(outputValue);
                cleared = startSize == 0 ? context.Report(Tasks::Clear, Outcomes::Success, "Cleared associative container.")
                                         : context.Report(Tasks::Clear, Outcomes::Unsupported, "Failed to clear associative container.");
            }
            // A clear that was refused or incomplete ends the load, so new entries are not mixed
            // with old ones that should have gone.
            if (cleared.GetProcessing() != Processing::Completed)
            {
                return PassOn(cleared);
            }
            result.Combine(cleared);
        }

        // One default object serves all the entries. It is declared outside the loops because it
        // is passed by reference in place of a missing key or value.
        const rapidjson::Value explicitDefault = GetExplicitDefault();
        const auto loadEntry = [&](const rapidjson::Value& key, const rapidjson::Value& value)
        {
            return LoadElement(outputValue, container, layout.m_pairElement, layout.m_pairContainer, layout.m_keyElement, layout.m_valueElement, key,
                               value, context, false);
        };
        size_t entries = 0;
        if (inputValue.IsObject())
        {
            entries = inputValue.MemberCount();
            // An empty object skips this loop and reaches the final report with zero entries and
            // zero added.
            for (auto member = inputValue.MemberBegin(); member != inputValue.MemberEnd(); ++member)
            {
                const VQStd::string_view name(member->name.GetString(), member->name.GetStringLength());
                const ScopedContextPath path(context, name);
                // Wraps the member name as a JSON string, so that the key loads through the same
                // path as a key in the array form. It refers to the text inside the input and
                // makes no copy.
                const rapidjson::Value keyName(rapidjson::StringRef(member->name.GetString(), member->name.GetStringLength()));
                // The name "{}" loads as the default key. Storing avoids the object form when a
                // real key has that text, so the two do not get mixed up.
                const ResultCode loaded = loadEntry(name == DefaultKeyName ? explicitDefault : keyName, member->value);
                if (loaded.GetProcessing() == Processing::Halted)
                {
                    return PassOn(loaded);
                }
                result.Combine(loaded);
            }
        }
        else
        {
            VQ_Assert(inputValue.IsArray(), "Maps can only be loaded from an object or an array.");
            if (!inputValue.IsArray() || inputValue.Empty())
            {
                // With no earlier work the result would say nothing was done, so an empty array
                // counts as a successful read. If the map was cleared before, the result of the
                // clearing is kept.
                if (!result.HasDoneWork())
                {
                    result = ResultCode(Tasks::ReadField, Outcomes::Success);
                }
                return context.Report(result, "No values provided for map.");
            }
            entries = inputValue.Size();
            for (rapidjson::SizeType index = 0; index < inputValue.Size(); ++index)
            {
                const ScopedContextPath path(context, index);
                const rapidjson::Value& entry = inputValue[index];
                if (!entry.IsObject())
                {
                    char message[256];
                    snprintf(message, sizeof(message),
                             "Unsupported type for elements in an associative container. If the array for is used, an object with \"%s\" and \"%s\" is expected",
                             KeyMember, ValueMember);
                    // The entry is skipped but still counts in the number of entries, which makes
                    // the final message speak of a partial read.
                    result.Combine(context.Report(Tasks::ReadField, Outcomes::Unsupported, message));
                    continue;
                }
                const auto key = entry.FindMember(KeyMember);
                const auto value = entry.FindMember(ValueMember);
                // A missing "Key" or "Value" is read as a default, so an entry of {"Value": 5}
                // sets the default key to 5.
                const ResultCode loaded = loadEntry(key == entry.MemberEnd() ? explicitDefault : key->value,
                                                    value == entry.MemberEnd() ? explicitDefault : value->value);
                if (loaded.GetProcessing() == Processing::Halted)
                {
                    return PassOn(loaded);
                }
                result.Combine(loaded);
            }
        }

        // Counts growth and not entries handled. With 2 entries at the start and 3 in the JSON,
        // one of them for a key already present, the map ends at 4 and 2 were added. As 2 is below
        // 3, the message speaks of a partial read, while the result codes stay as combined. In a
        // multi-map one JSON entry may add several.
        const size_t added = container->Size(outputValue) - startSize;
        if (added != 0)
        {
            result.Combine(ResultCode(Tasks::ReadField, Outcomes::Success));
        }
        if (added < entries)
        {
            return context.Report(result, added == 0 ? "Unable to read data for the associative container."
                                                     : "Partially read data for the associative container.");
        }
        return context.Report(result, result.GetProcessing() == Processing::Completed ? "Successfully read associative container."
                                                                                      : "Partially read element data for the associative container.");
    }

    // Loads one entry through a reserved pair. The key is read first, because the container needs
    // it in native form to look for an existing entry. The value then goes into that entry if
    // there is one, and otherwise into the reserved pair, which is stored at the end. From the
    // reservation on, each way out must free or store the reserved pair exactly once.
    Result JsonMapSerializer::LoadElement(void* outputValue, Serialize::IDataContainer* container, const Serialize::ClassElement* pairElement,
                                          Serialize::IDataContainer* pairContainer, const Serialize::ClassElement* keyElement,
                                          const Serialize::ClassElement* valueElement, const rapidjson::Value& key, const rapidjson::Value& value,
                                          JsonDeserializerContext& context, bool isMultiMap)
    {
        SerializeContext* serializeContext = context.GetSerializeContext();
        // Tracks the size the map should have at the end, so that a store that had no effect can
        // be noticed.
        size_t expectedSize = container->Size(outputValue);
        void* reserved = container->ReserveElement(outputValue, pairElement);
        if (!reserved)
        {
            return context.Report(Tasks::ReadField, Outcomes::Catastrophic, "Failed to allocate an item for an associative container.");
        }
        // Index 0 of the pair is the key and index 1 the value, in line with the order
        // FindMapLayout relies on.
        void* keyAddress = pairContainer->GetElementByIndex(reserved, pairElement, 0);
        VQ_Assert(keyAddress, "Element reserved for associative container, but unable to retrieve address of the key.");
        if (!keyAddress)
        {
            container->FreeReservedElement(outputValue, reserved, serializeContext);
            return context.Report(Tasks::ReadField, Outcomes::Catastrophic, "Element reserved for associative container, but unable to retrieve address of the key.");
        }
        const ResultCode keyResult = LoadPart(keyAddress, keyElement, true, key, context);
        // A halted key ends the entry before its value is looked at, and the caller then stops the
        // whole load.
        if (keyResult.GetProcessing() == Processing::Halted)
        {
            container->FreeReservedElement(outputValue, reserved, serializeContext);
            return context.Report(keyResult, "Failed to read key for associative container.");
        }

        void* target = nullptr;
        // A key that was not fully read holds a stand-in (its default, say), which may name an entry
        // the document never meant: its value is read into the reserved pair only, which is dropped.
        if (!isMultiMap && keyResult.GetProcessing() != Processing::Altered)
        {
            // A container without the associative interface offers no lookup. The target then
            // stays null and the entry is treated as new.
            if (Serialize::IDataContainer::IAssociativeDataContainer* associative = container->GetAssociativeContainerInterface())
            {
                // Loading into the entry found here merges the JSON into the value it already
                // holds, instead of building a second one.
                target = associative->GetElementByKey(outputValue, keyElement, keyAddress);
            }
        }
        const bool existing = target != nullptr;
        if (!existing)
        {
            target = reserved;
            // Only a new key makes the map grow. Loading over an existing key must leave the size
            // as it is.
            ++expectedSize;
        }
        void* valueAddress = pairContainer->GetElementByIndex(target, pairElement, 1);
        VQ_Assert(valueAddress, "Element reserved for associative container, but unable to retrieve address of the value.");
        if (!valueAddress)
        {
            container->FreeReservedElement(outputValue, reserved, serializeContext);
            return context.Report(Tasks::ReadField, Outcomes::Catastrophic, "Element reserved for associative container, but unable to retrieve address of the value.");
        }
        // An existing entry's pointer is loaded through, so the object it holds is reused or released, never leaked.
        const ResultCode valueResult = LoadPart(valueAddress, valueElement, !existing, value, context);
        // Freeing the reserved pair does not undo a load into an existing entry, which keeps
        // whatever was written before the halt.
        if (valueResult.GetProcessing() == Processing::Halted)
        {
            container->FreeReservedElement(outputValue, reserved, serializeContext);
            return context.Report(valueResult, "Failed to read value for associative container.");
        }
        // A new entry is dropped whole when its key or its value was read only in part, so no
        // half-read pair enters the map. For an existing key, freeing only gives back the spare
        // pair.
        if (keyResult.GetProcessing() == Processing::Altered || valueResult.GetProcessing() == Processing::Altered)
        {
            container->FreeReservedElement(outputValue, reserved, serializeContext);
            return context.Report(Tasks::ReadField, Outcomes::Unavailable, "Unable to fully process an element for the associative container.");
        }
        if (existing)
        {
            // For an existing key the reserved pair served just to hold the key for the lookup,
            // and its value was never loaded.
            container->FreeReservedElement(outputValue, reserved, serializeContext);
        }
        else
        {
            container->StoreElement(outputValue, reserved);
        }
        // Starting from 2 entries, a new key must give 3 and an existing key 2. If the container
        // turned the pair down, for instance as a duplicate, the size stays at 2 instead of 3 and
        // the entry is reported as unavailable.
        if (container->Size(outputValue) != expectedSize)
        {
            return context.Report(Tasks::ReadField, Outcomes::Unavailable, "Unable to store the element that was read to the associative container.");
        }
        const ResultCode loaded = ResultCode::Combine(keyResult, valueResult);
        return context.Report(loaded, loaded.GetProcessing() == Processing::Completed ? "Successfully loaded an entry into the associative container."
                                                                                      : "Partially loaded an entry into the associative container.");
    }

    Result JsonMapSerializer::Store(rapidjson::Value& outputValue, const void* inputValue, const void* defaultValue, const Uuid& valueTypeId,
                                    JsonSerializerContext& context)
    {
        // An ordered map already iterates in a repeatable order, so no sorting is asked for.
        return Store(outputValue, inputValue, defaultValue, valueTypeId, context, false);
    }

    // Expects the array of pairs made by Store, before it is reshaped. All keys must be strings or
    // explicit defaults: [["a", 1], ["b", 2]] passes, and [["a", 1], [7, 2]] fails because of the
    // 7. One unsuitable key sends the whole map to the array form.
    bool JsonMapSerializer::CanBeConvertedToObject(const rapidjson::Value& outputValue)
    {
        for (const rapidjson::Value& entry : outputValue.GetArray())
        {
            // The key is the first value of a pair. An entry that is no array, or an empty one, is
            // tested itself, and passes only as an explicit default or a string.
            const rapidjson::Value& tested = entry.IsArray() && !entry.Empty() ? entry[0] : entry;
            if (!tested.IsString() && !IsExplicitDefault(tested))
            {
                return false;
            }
            // A key whose text is the name the object form gives the default key would read back as the default
            // key (and two such members would fold into one): only the array form keeps the two apart.
            if (tested.IsString() && VQStd::string_view(tested.GetString(), tested.GetStringLength()) == DefaultKeyName)
            {
                return false;
            }
        }
        return true;
    }

    // Does the storing for all three map kinds. The pairs come as an intermediate array such as
    // [["a", 1], ["b", 2]], which becomes {"a": 1, "b": 2} if the keys allow it and an array of
    // "Key" and "Value" objects if not. Values are moved out of the intermediate, not copied, so
    // it is used up afterwards.
    Result JsonMapSerializer::Store(rapidjson::Value& outputValue, const void* inputValue, const void* defaultValue, const Uuid& valueTypeId,
                                    JsonSerializerContext& context, bool sortResult)
    {
        JsonBasicContainerSerializer pairs;
        // Starts as an empty object, so that a store which does not turn it into an array takes
        // the first branch below and is passed on as it stands.
        rapidjson::Value intermediate(rapidjson::kObjectType);
        const ResultCode result = pairs.Store(intermediate, inputValue, defaultValue, valueTypeId, context);
        // Only a halted store ends here. A partial one is still reshaped, and its result goes into
        // the final report.
        if (result.GetProcessing() == Processing::Halted)
        {
            return context.Report(result, "Associative container failed to extract key/value pairs from the provided container.");
        }
        rapidjson::Document::AllocatorType& allocator = context.GetJsonAllocator();
        if (!intermediate.IsArray())
        {
            outputValue = std::move(intermediate);
        }
        else if (intermediate.Empty())
        {
            VQ_Assert(context.ShouldKeepDefaults(),
                      "Intermediate array for associative container can't be empty because an empty array would be stored as an empty default object.");
            // An empty map is written as [], because {} would be read as an explicit default.
            outputValue.SetArray();
        }
        else if (CanBeConvertedToObject(intermediate))
        {
            outputValue.SetObject();
            for (rapidjson::Value& entry : intermediate.GetArray())
            {
                if (IsPairEntry(entry))
                {
                    // A key that is not a string can only be an explicit default here, since
                    // CanBeConvertedToObject let it through. It gets the reserved name.
                    rapidjson::Value name = entry[0].IsString() ? std::move(entry[0]) : rapidjson::Value(rapidjson::StringRef(DefaultKeyName));
                    outputValue.AddMember(std::move(name), std::move(entry[1]), allocator);
                }
                else
                {
                    // A pair stored as one default stands for a default key with a default value,
                    // which is written as {"{}": {}}.
                    outputValue.AddMember(rapidjson::StringRef(DefaultKeyName), GetExplicitDefault(), allocator);
                }
            }
            // Sorting has to wait until all members are in place. For multi-maps it also brings
            // equal names next to each other, which the grouping afterwards depends on.
            if (sortResult)
            {
                JsonSort::SortObject(outputValue, allocator);
            }
        }
        else
        {
            outputValue.SetArray();
            for (rapidjson::Value& entry : intermediate.GetArray())
            {
                // A pair of 7 and "x" becomes {"Key": 7, "Value": "x"}. Both members are written
                // even for defaults, as the grouping for multi-maps looks for both.
                rapidjson::Value object(rapidjson::kObjectType);
                const bool pair = IsPairEntry(entry);
                object.AddMember(rapidjson::StringRef(KeyMember), pair ? std::move(entry[0]) : GetExplicitDefault(), allocator);
                object.AddMember(rapidjson::StringRef(ValueMember), pair ? std::move(entry[1]) : GetExplicitDefault(), allocator);
                outputValue.PushBack(std::move(object), allocator);
            }
            if (sortResult)
            {
                JsonSort::SortArray(outputValue, allocator);
            }
        }
        return context.Report(result, "Successfully stored associative container.");
    }

    Result JsonUnorderedMapSerializer::Store(rapidjson::Value& outputValue, const void* inputValue, const void* defaultValue, const Uuid& valueTypeId,
                                             JsonSerializerContext& context)
    {
        // Unordered containers may iterate in different orders with equal content, so the result
        // is sorted.
        return JsonMapSerializer::Store(outputValue, inputValue, defaultValue, valueTypeId, context, true);
    }

    // Stores like a map with one entry per pair, then folds the entries of equal keys together.
    // The sort requested here is what makes the folding complete, since it looks only at
    // neighbours.
    Result JsonUnorderedMultiMapSerializer::Store(rapidjson::Value& outputValue, const void* inputValue, const void* defaultValue,
                                                  const Uuid& valueTypeId, JsonSerializerContext& context)
    {
        const Result result = JsonMapSerializer::Store(outputValue, inputValue, defaultValue, valueTypeId, context, true);
        // After a halt the output may not have the shape that the grouping expects, so it is left
        // alone.
        if (ResultCode(result).GetProcessing() == Processing::Halted)
        {
            return result;
        }
        rapidjson::Document::AllocatorType& allocator = context.GetJsonAllocator();
        if (outputValue.IsObject())
        {
            // A single member with a default value stays {"a": {}} and is not wrapped in an array.
            // LoadElement accepts a bare default for this case. With a second member present, all
            // the values are wrapped: {"a": {}, "b": 1} becomes {"a": [{}], "b": [1]}.
            const bool singleDefault = outputValue.MemberCount() == 1 && IsExplicitDefault(outputValue.MemberBegin()->value);
            if (outputValue.MemberCount() != 0 && !singleDefault)
            {
                outputValue = GroupObjectMembers(outputValue, allocator);
            }
        }
        else if (outputValue.IsArray())
        {
            // The same exception as in the object form: a lone entry whose value is a default
            // keeps it unwrapped.
            if (outputValue.Size() == 1)
            {
                const auto value = outputValue[0].FindMember(ValueMember);
                VQ_Assert(value != outputValue[0].MemberEnd(), "There should always be a value in the array produced by JsonMapSerializer.");
                if (value != outputValue[0].MemberEnd() && IsExplicitDefault(value->value))
                {
                    return result;
                }
            }
            // An empty array has nothing to group and stays as [].
            if (!outputValue.Empty())
            {
                outputValue = GroupArrayEntries(outputValue, allocator);
            }
        }
        else
        {
            VQ_Assert(false, "JsonUnorderedMultiMapSerializer was expecting an object or array after storing and got neither.");
        }
        return result;
    }

    // Undoes the grouping: each value in the array becomes an entry of its own under the same key.
    // An empty array adds nothing.
    Result JsonUnorderedMultiMapSerializer::LoadElement(void* outputValue, Serialize::IDataContainer* container,
                                                        const Serialize::ClassElement* pairElement, Serialize::IDataContainer* pairContainer,
                                                        const Serialize::ClassElement* keyElement, const Serialize::ClassElement* valueElement,
                                                        const rapidjson::Value& key, const rapidjson::Value& value, JsonDeserializerContext& context,
                                                        bool)
    {
        if (!value.IsArray())
        {
            // A bare default is what storing writes for a lone entry with a default value, so it
            // loads as one entry. Other values outside an array are reported as unsupported and
            // add nothing.
            if (IsExplicitDefault(value))
            {
                return JsonMapSerializer::LoadElement(outputValue, container, pairElement, pairContainer, keyElement, valueElement, key, value, context,
                                                      true);
            }
            return context.Report(Tasks::ReadField, Outcomes::Unsupported, "Values for multi-maps need to be stored in an array.");
        }
        ResultCode result(Tasks::ReadField);
        for (const rapidjson::Value& item : value.GetArray())
        {
            // The key is loaded anew for each value, as each stored pair needs its own. The final
            // true turns off the lookup of existing keys, so {"a": [1, 2]} gives the two entries
            // "a" with 1 and "a" with 2, where a lookup would have loaded the 2 over the 1.
            result.Combine(
                JsonMapSerializer::LoadElement(outputValue, container, pairElement, pairContainer, keyElement, valueElement, key, item, context, true));
            // Only a halt stops the remaining values. A value that was read in part is dropped by
            // the base class and the loop goes on, with the combined result carrying the loss.
            if (result.GetProcessing() == Processing::Halted)
            {
                return context.Report(result, "Unable to process the key or all values in multi-map.");
            }
        }
        return context.Report(result, "Successfully loaded values for key in multi-map");
    }
} // namespace VQ
