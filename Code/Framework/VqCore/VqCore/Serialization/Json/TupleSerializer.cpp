/*
 * Loads and stores pairs and tuples by walking their members through the container interface that
 * the serialize context holds for the type. Load sorts the input by JSON type and hands arrays and
 * explicit defaults to LoadContainer, which passes the members one after another to
 * ContinueLoading. Store collects one JSON value per member through ContinueStoring and builds the
 * array at the end. Both directions take member types from MemberElements and member addresses
 * from MemberAddress by the same index, so the two must agree on the order.
 */
#include <VqCore/Serialization/Json/TupleSerializer.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Serialization/SerializeContext.h>

namespace VQ
{
    using namespace JsonSerializationResult;

    namespace
    {
        // Collects the element descriptions in the order EnumTypes reports them; the position in
        // this list later serves as the member index. The pointers are borrowed from the
        // container, not owned.
        VQStd::vector<const Serialize::ClassElement*> MemberElements(Serialize::IDataContainer& container)
        {
            VQStd::vector<const Serialize::ClassElement*> elements;
            container.EnumTypes(
                [&elements](const Uuid&, const Serialize::ClassElement* element)
                {
                    elements.push_back(element);
                    return true;
                });
            return elements;
        }

        // A null address is asserted but still returned, so callers test the result and pass over
        // that member.
        void* MemberAddress(Serialize::IDataContainer& container, void* tuple, size_t index)
        {
            void* address = container.GetElementByIndex(tuple, nullptr, index);
            VQ_Assert(address, "Address of VQStd::pair or VQStd::tuple element %zu could not be retrieved.", index);
            return address;
        }
    } // namespace

    Result JsonTupleSerializer::Load(void* outputValue, const Uuid& outputValueTypeId, const rapidjson::Value& inputValue,
                                     JsonDeserializerContext& context)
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
            // An object is accepted only as the explicit default. Other objects fall through to
            // the same refusal as null, booleans, strings and numbers.
            if (IsExplicitDefault(inputValue))
            {
                return LoadContainer(outputValue, outputValueTypeId, inputValue, true, context);
            }
            [[fallthrough]];
        case rapidjson::kNullType:
        case rapidjson::kFalseType:
        case rapidjson::kTrueType:
        case rapidjson::kStringType:
        case rapidjson::kNumberType:
            return context.Report(Tasks::ReadField, Outcomes::Unsupported, "Unsupported type. VQStd::pair or VQStd::tuple can only be read from an array.");
        }
        return context.Report(Tasks::ReadField, Outcomes::Unknown, "Unknown json type encountered for VQStd::pair or VQStd::tuple.");
    }

    Result JsonTupleSerializer::LoadContainer(void* outputValue, const Uuid& outputValueTypeId, const rapidjson::Value& inputValue,
                                              bool isExplicitDefault, JsonDeserializerContext& context)
    {
        const SerializeContext* serializeContext = context.GetSerializeContext();
        // A missing serialize context gives null class data as well, so both cases end in the
        // report below.
        const SerializeContext::ClassData* classData = serializeContext ? serializeContext->FindClassData(outputValueTypeId) : nullptr;
        if (!classData)
        {
            return context.Report(Tasks::RetrieveInfo, Outcomes::Unsupported, "Unable to retrieve information for definition of the VQStd::pair instance.");
        }
        if (!classData->m_container)
        {
            return context.Report(Tasks::RetrieveInfo, Outcomes::Unsupported,
                                  "Unable to retrieve information for container representation of the VQStd::pair instance.");
        }
        Serialize::IDataContainer& container = *classData->m_container;
        const VQStd::vector<const Serialize::ClassElement*> members = MemberElements(container);
        ResultCode result(Tasks::ReadField);

        if (isExplicitDefault)
        {
            const rapidjson::Value explicitDefault = GetExplicitDefault();
            for (size_t index = 0; index < members.size(); ++index)
            {
                const ScopedContextPath path(context, index);
                void* member = MemberAddress(container, outputValue, index);
                if (!member || !members[index])
                {
                    continue;
                }
                // Here the members get the explicit default instead of an input entry, with
                // AsNewInstance, because the input holds no data for them.
                const ResultCode loaded = ContinueLoading(member, members[index]->m_typeId, explicitDefault, context,
                                                          FlagsForElement(members[index], ContinuationFlags::AsNewInstance));
                result.Combine(loaded);
                if (loaded.GetProcessing() == Processing::Halted)
                {
                    return context.Report(result, "Failed to read element for VQStd::pair or VQStd::tuple.");
                }
            }
            return context.Report(result, "Initialized VQStd::pair or VQStd::tuple to defaults.");
        }

        // Checked before a member is touched: a pair given a one-entry array is refused with both
        // members unchanged. Longer arrays pass, which leaves spare entries for the search below.
        if (inputValue.Size() < members.size())
        {
            return context.Report(Tasks::ReadField, Outcomes::Unsupported, "Not enough entries in array to load an VQStd::pair or VQStd::tuple from.");
        }
        // Members and entries advance separately. With two members and three entries, if entry 0
        // comes back Altered for member 0, entry 1 is tried for it; once that loads, member 1
        // starts at entry 2 and loadedCount ends at 2.
        size_t loadedCount = 0;
        rapidjson::SizeType entry = 0;
        for (size_t index = 0; index < members.size() && entry < inputValue.Size(); ++index)
        {
            const ScopedContextPath path(context, index);
            void* member = MemberAddress(container, outputValue, index);
            if (!member || !members[index])
            {
                continue;
            }
            // An entry this member cannot take is passed over and the next one is tried for the same member.
            for (; entry < inputValue.Size(); ++entry)
            {
                const ResultCode loaded =
                    ContinueLoading(member, members[index]->m_typeId, inputValue[entry], context, FlagsForElement(members[index], ContinuationFlags::None));
                result.Combine(loaded);
                if (loaded.GetProcessing() == Processing::Halted)
                {
                    return context.Report(result, "Failed to read element for VQStd::pair or VQStd::tuple.");
                }
                // Altered is the sign that the member did not take the entry. Other results that
                // are not Halted count as loaded, and the entry is used up.
                if (loaded.GetProcessing() != Processing::Altered)
                {
                    ++loadedCount;
                    ++entry;
                    break;
                }
            }
        }
        // Reached when the entries ran out first or a member had no address or description. The
        // members loaded so far keep their new values; only the message tells partial from no
        // data.
        if (loadedCount < members.size())
        {
            return context.Report(result, loadedCount == 0 ? "Unable to read data for VQStd::pair or VQStd::tuple."
                                                           : "Partially read data for VQStd::pair or VQStd::tuple.");
        }
        return context.Report(result, "Successfully read VQStd::pair or VQStd::tuple.");
    }

    Result JsonTupleSerializer::Store(rapidjson::Value& outputValue, const void* inputValue, const void* defaultValue, const Uuid& valueTypeId,
                                      JsonSerializerContext& context)
    {
        const SerializeContext* serializeContext = context.GetSerializeContext();
        const SerializeContext::ClassData* classData = serializeContext ? serializeContext->FindClassData(valueTypeId) : nullptr;
        if (!classData)
        {
            return context.Report(Tasks::RetrieveInfo, Outcomes::Unsupported,
                                  "Unable to retrieve information for definition of the VQStd::pair or VQStd::tuple instance.");
        }
        if (!classData->m_container)
        {
            return context.Report(Tasks::RetrieveInfo, Outcomes::Unsupported,
                                  "Unable to retrieve information for container representation of the VQStd::pair or VQStd::tuple instance.");
        }
        Serialize::IDataContainer& container = *classData->m_container;
        const VQStd::vector<const Serialize::ClassElement*> members = MemberElements(container);
        ResultCode result(Tasks::WriteValue);
        // The values start as JSON null, one per member. A member skipped below leaves its null in
        // place, so the later members keep their positions in the array.
        VQStd::vector<rapidjson::Value> values(members.size());
        // The adapter hands out mutable addresses, but storing only reads through them.
        void* tuple = const_cast<void*>(inputValue);
        void* defaults = const_cast<void*>(defaultValue);
        for (size_t index = 0; index < members.size(); ++index)
        {
            const ScopedContextPath path(context, index);
            void* member = MemberAddress(container, tuple, index);
            if (!member || !members[index])
            {
                continue;
            }
            // Without a default object the member is stored with a null default. With one, the
            // same index picks the matching default member.
            void* defaultMember = defaults ? container.GetElementByIndex(defaults, nullptr, index) : nullptr;
            const ResultCode stored =
                ContinueStoring(values[index], member, defaultMember, members[index]->m_typeId, context, FlagsForElement(members[index], ContinuationFlags::None));
            if (stored.GetProcessing() == Processing::Halted)
            {
                // outputValue has not been written yet at this point, so a halted member leaves no
                // half-filled array behind.
                return context.Report(stored, "Failed to store data for VQStd::pair or VQStd::tuple element.");
            }
            result.Combine(stored);
        }
        // The array is left out when the combined outcome is DefaultsUsed and the context does not
        // keep defaults. If one member of a pair differs from its default, the whole array is
        // written, since members are found by position.
        if (context.ShouldKeepDefaults() || result.GetOutcome() != Outcomes::DefaultsUsed)
        {
            outputValue.SetArray();
            for (rapidjson::Value& value : values)
            {
                outputValue.PushBack(value, context.GetJsonAllocator());
            }
            return context.Report(result, "VQStd::pair or VQStd::tuple written.");
        }
        return context.Report(result, "VQStd::pair or VQStd::tuple not written because only defaults were found.");
    }
} // namespace VQ
