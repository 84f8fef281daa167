/*
 * Converts a MaterialPropertySourceData to and from a JSON object, with the declared data type
 * deciding how the default value and the limits are handled. Load reads the texts and the type
 * first, then a switch on that type picks the C++ type T for the templated helpers, which fill the
 * MaterialPropertyValue fields; Store runs a matching switch in the other direction. The helpers
 * hand back result codes that are combined into one, so a field that can't be read does not stop
 * the ones after it. The two switches must agree on T and on the default for each data type.
 */
#include <Lumora/RPI.Edit/Material/MaterialPropertySerializer.h>
#include <Lumora/RPI.Edit/Material/MaterialUtils.h>

#include <VqCore/Debug/Report.h>

namespace VQ::RPI
{
    namespace JSR = VQ::JsonSerializationResult;
    using Connection = MaterialPropertySourceData::Connection;

    namespace
    {
        // Short form for the type id that the Continue... calls need beside an untyped pointer.
        // The id and the pointer must name the same type, since the pointer alone carries none.
        template<class T>
        VQ::Uuid Id()
        {
            return VQ::VqTypeInfo<T>::Uuid();
        }

        // Paired by index with LimitFields: index 2 is "softMin" here and m_softMin there. A limit
        // added or moved in one array needs the same change in the other, or a number ends up
        // under another limit's name.
        constexpr const char* LimitKeys[] = { "min", "max", "softMin", "softMax", "step" };

        // Pointers to members, so one loop can reach the five limit fields through
        // property.*LimitFields[i], for loading and storing alike.
        MaterialPropertyValue MaterialPropertySourceData::*const LimitFields[] = { &MaterialPropertySourceData::m_min,
            &MaterialPropertySourceData::m_max, &MaterialPropertySourceData::m_softMin, &MaterialPropertySourceData::m_softMax,
            &MaterialPropertySourceData::m_step };
    } // namespace

    // Used for the default value. The value is assigned whatever the result says, so intoValue
    // ends up holding a T even after a failed read, and StoreNonNumericValues, which tests for T,
    // will still find one.
    template<class T>
    JSR::ResultCode JsonMaterialPropertySerializer::LoadVariant(
        MaterialPropertyValue& intoValue, const T& defaultValue, const rapidjson::Value& inputValue, VQ::JsonDeserializerContext& context)
    {
        T value = defaultValue;
        const JSR::ResultCode result = ContinueLoading(&value, Id<T>(), inputValue, context);
        intoValue = MaterialPropertyValue(std::move(value));
        return result;
    }

    // Used for the limits, which are optional. Without a fallback to offer, it assigns only on
    // full success, so a limit that could not be read stays as it was instead of turning into a
    // zero that looks like a real bound.
    template<class T>
    JSR::ResultCode JsonMaterialPropertySerializer::LoadVariant(
        MaterialPropertyValue& intoValue, const rapidjson::Value& inputValue, VQ::JsonDeserializerContext& context)
    {
        T value{};
        const JSR::ResultCode result = ContinueLoading(&value, Id<T>(), inputValue, context);
        if (result.GetOutcome() == JSR::Outcomes::Success)
        {
            intoValue = MaterialPropertyValue(value);
        }
        return result;
    }

    // Fills m_value for a data type without limits, and does the same first step for the numeric
    // ones. T is deduced from defaultValue, so the caller's literal settles which type m_value
    // will hold.
    template<class T>
    JSR::ResultCode JsonMaterialPropertySerializer::LoadNonNumericValues(
        MaterialPropertySourceData& property, const T& defaultValue, const rapidjson::Value& inputValue, VQ::JsonDeserializerContext& context)
    {
        JSR::ResultCode result(JSR::Tasks::ReadField);
        const auto member = inputValue.FindMember("defaultValue");
        if (member == inputValue.MemberEnd())
        {
            // A property without "defaultValue" still gets a typed value: a Bool ends up with
            // false, a Float with 0.0f. PartialDefaults records that the value did not come from
            // the JSON.
            property.m_value = MaterialPropertyValue(defaultValue);
            result.Combine(JSR::ResultCode(JSR::Tasks::ReadField, JSR::Outcomes::PartialDefaults));
        }
        else
        {
            // Adds the member name to the context's path while this scope lasts, so a report made
            // during the read points at "defaultValue" and not at the whole property.
            VQ::ScopedContextPath path(context, "defaultValue");
            result.Combine(LoadVariant<T>(property.m_value, defaultValue, member->value, context));
        }
        return result;
    }

    // Reads the default value, then the limits that are present. Each limit is read as the same T
    // as the default, so for a UInt property "min": 1 is held as uint32_t 1, which is the type
    // StoreNumericValues looks for.
    template<class T>
    JSR::ResultCode JsonMaterialPropertySerializer::LoadNumericValues(
        MaterialPropertySourceData& property, const T& defaultValue, const rapidjson::Value& inputValue, VQ::JsonDeserializerContext& context)
    {
        JSR::ResultCode result = LoadNonNumericValues(property, defaultValue, inputValue, context);
        for (std::size_t i = 0; i < std::size(LimitKeys); ++i)
        {
            const auto member = inputValue.FindMember(LimitKeys[i]);
            // An absent limit is normal: the field keeps its state and the result is not marked as
            // using defaults, unlike an absent default value.
            if (member != inputValue.MemberEnd())
            {
                VQ::ScopedContextPath path(context, LimitKeys[i]);
                result.Combine(LoadVariant<T>(property.*LimitFields[i], member->value, context));
            }
        }
        return result;
    }

    // Called for the three vector types only. An absent list leaves m_vectorLabels alone and
    // returns a plain ReadField code without a defaults outcome.
    JSR::ResultCode JsonMaterialPropertySerializer::LoadVectorLabels(
        MaterialPropertySourceData& property, const rapidjson::Value& inputValue, VQ::JsonDeserializerContext& context)
    {
        const auto member = inputValue.FindMember("vectorLabels");
        if (member == inputValue.MemberEnd())
        {
            return JSR::ResultCode(JSR::Tasks::ReadField);
        }
        return ContinueLoading(&property.m_vectorLabels, Id<VQStd::vector<VQStd::string>>(), member->value, context);
    }

    // Entry point for reading. The order matters in one place: "type" has to be in m_dataType
    // before the switch. A wrong target or a non-object input ends the load early, before a field
    // is touched; after that, problems are only gathered in result.
    JSR::Result JsonMaterialPropertySerializer::Load(
        void* outputValue, const VQ::Uuid& outputValueTypeId, const rapidjson::Value& inputValue, VQ::JsonDeserializerContext& context)
    {
        VQ_Assert(outputValueTypeId == Id<MaterialPropertySourceData>(),
            "Unable to deserialize material property to json because the provided type is %s",
            outputValueTypeId.ToString<VQStd::string>().c_str());
        VQ_Assert(outputValue, "Output value for JsonMaterialPropertySerializer can't be null.");
        // Tests the asserted conditions again as an ordinary branch, so the cast from void* below
        // is not reached with a null pointer or an object of another type.
        if (!outputValue || outputValueTypeId != Id<MaterialPropertySourceData>())
        {
            return context.Report(JSR::Tasks::ReadField, JSR::Outcomes::Catastrophic, "Unable to load a material property here.");
        }
        auto& property = *static_cast<MaterialPropertySourceData*>(outputValue);

        JSR::ResultCode result(JSR::Tasks::ReadField);
        if (!inputValue.IsObject())
        {
            return context.Report(JSR::Tasks::ReadField, JSR::Outcomes::Unsupported, "Property definition must be a JSON object.");
        }
        // Has to name each key that is read from the object, here or in the helpers. A new field
        // needs an entry too, or it would be treated as unrecognized although it is loaded. The
        // legacy key "id" is listed beside "name" for that reason.
        static constexpr std::string_view AcceptedFields[] = { "name", "id", "displayName", "description", "type", "visibility",
            "defaultValue", "min", "max", "softMin", "softMax", "step", "connection", "enumValues", "enumIsUv", "vectorLabels" };
        MaterialUtils::CheckForUnrecognizedJsonFields(AcceptedFields, static_cast<uint32_t>(std::size(AcceptedFields)), inputValue, context, result);

        result.Combine(MaterialUtils::LoadNameOrLegacyId(property.m_name, inputValue, context));
        result.Combine(ContinueLoadingFromJsonObjectField(&property.m_displayName, Id<VQStd::string>(), inputValue, "displayName", context));
        result.Combine(ContinueLoadingFromJsonObjectField(&property.m_description, Id<VQStd::string>(), inputValue, "description", context));
        result.Combine(ContinueLoadingFromJsonObjectField(&property.m_dataType, Id<MaterialPropertyDataType>(), inputValue, "type", context));

        // The type just read picks T. Only Int, UInt and Float take the numeric path, so limits
        // are read for those three alone.
        switch (property.m_dataType)
        {
        case MaterialPropertyDataType::Bool:
            result.Combine(LoadNonNumericValues(property, false, inputValue, context));
            break;
        case MaterialPropertyDataType::Int:
            // The cast is what selects int32_t, as uint32_t(0) does for UInt. The two are distinct
            // types inside a MaterialPropertyValue, so a 5 held as one is not found by a test for
            // the other.
            result.Combine(LoadNumericValues(property, int32_t(0), inputValue, context));
            break;
        case MaterialPropertyDataType::UInt:
            result.Combine(LoadNumericValues(property, uint32_t(0), inputValue, context));
            break;
        case MaterialPropertyDataType::Float:
            result.Combine(LoadNumericValues(property, 0.0f, inputValue, context));
            break;
        case MaterialPropertyDataType::Vector2:
            result.Combine(LoadNonNumericValues(property, VQ::Vector2(0.0f), inputValue, context));
            result.Combine(LoadVectorLabels(property, inputValue, context));
            break;
        case MaterialPropertyDataType::Vector3:
            result.Combine(LoadNonNumericValues(property, VQ::Vector3(0.0f), inputValue, context));
            result.Combine(LoadVectorLabels(property, inputValue, context));
            break;
        case MaterialPropertyDataType::Vector4:
            result.Combine(LoadNonNumericValues(property, VQ::Vector4(0.0f), inputValue, context));
            result.Combine(LoadVectorLabels(property, inputValue, context));
            break;
        case MaterialPropertyDataType::Color:
            // Colour falls back to opaque white, whereas the vectors fall back to zero. Store
            // passes the same white as its default; if the two differed, a value left out as a
            // default would come back as another colour.
            result.Combine(LoadNonNumericValues(property, VQ::Color(1.0f, 1.0f, 1.0f, 1.0f), inputValue, context));
            break;
        // Both are held as text in m_value: T is VQStd::string, with an empty string when
        // "defaultValue" is absent.
        case MaterialPropertyDataType::Image:
        case MaterialPropertyDataType::Enum:
            result.Combine(LoadNonNumericValues(property, VQStd::string(), inputValue, context));
            break;
        case MaterialPropertyDataType::SamplerState:
            result.Combine(LoadNonNumericValues(property, VQ::RHI::SamplerState(), inputValue, context));
            break;
        default:
            // Without a known type there is no T to read with, so m_value and the limits stay
            // untouched and the result is marked Skipped. The fields after the switch are still
            // read.
            result.Combine(JSR::ResultCode(JSR::Tasks::ReadField, JSR::Outcomes::Skipped));
            break;
        }

        result.Combine(ContinueLoadingFromJsonObjectField(&property.m_visibility, Id<MaterialPropertyVisibility>(), inputValue, "visibility", context));

        const auto connection = inputValue.FindMember("connection");
        if (connection != inputValue.MemberEnd())
        {
            VQ::ScopedContextPath path(context, "connection");
            // Two forms are accepted: an array of connections, or one connection written directly
            // as an object. Store writes the direct form when there is exactly one.
            if (connection->value.IsArray())
            {
                result.Combine(ContinueLoading(&property.m_outputConnections, Id<VQStd::vector<Connection>>(), connection->value, context));
            }
            else
            {
                // The element is created first because ContinueLoading writes into an existing
                // object, and back() then refers to it.
                property.m_outputConnections.emplace_back();
                result.Combine(ContinueLoading(&property.m_outputConnections.back(), Id<Connection>(), connection->value, context));
            }
        }

        // Read whatever the data type is, so the list does not depend on "type" being Enum.
        const auto enumValues = inputValue.FindMember("enumValues");
        if (enumValues != inputValue.MemberEnd())
        {
            result.Combine(ContinueLoading(&property.m_enumValues, Id<VQStd::vector<VQStd::string>>(), enumValues->value, context));
        }
        result.Combine(ContinueLoadingFromJsonObjectField(&property.m_enumIsUv, Id<bool>(), inputValue, "enumIsUv", context));

        return context.Report(result,
            result.GetProcessing() == JSR::Processing::Completed ? "Successfully loaded property definition."
                                                                 : "Partially loaded property definition.");
    }

    // Writes m_value only if it holds the T that belongs to the declared type. With an Int
    // property whose m_value is a float, for example, no "defaultValue" is written and the result
    // keeps its starting state.
    template<class T>
    JSR::ResultCode JsonMaterialPropertySerializer::StoreNonNumericValues(
        rapidjson::Value& outputValue, const MaterialPropertySourceData& property, const T& defaultValue, VQ::JsonSerializerContext& context)
    {
        JSR::ResultCode result(JSR::Tasks::WriteValue);
        if (property.m_value.Is<T>())
        {
            // The test above has to come first, because GetValue<T> is asked for a T and its
            // address is passed on with the id of T.
            result.Combine(ContinueStoringToJsonObjectField(
                outputValue, "defaultValue", &property.m_value.GetValue<T>(), &defaultValue, Id<T>(), context));
        }
        return result;
    }

    // Writes the default value, then the limits that hold a T. Whether a limit is set is told by
    // the type it holds and not by its number, so a "min" of 0 is still passed on while an empty
    // one is passed over.
    template<class T>
    JSR::ResultCode JsonMaterialPropertySerializer::StoreNumericValues(
        rapidjson::Value& outputValue, const MaterialPropertySourceData& property, const T& defaultValue, VQ::JsonSerializerContext& context)
    {
        JSR::ResultCode result = StoreNonNumericValues(outputValue, property, defaultValue, context);
        for (std::size_t i = 0; i < std::size(LimitKeys); ++i)
        {
            const MaterialPropertyValue& limit = property.*LimitFields[i];
            if (limit.Is<T>())
            {
                // The key is a plain const char*, which rapidjson accepts only through an explicit
                // StringRef. That wraps the pointer without copying the characters, which is fine
                // here since the keys are literals that live as long as the program.
                result.Combine(ContinueStoringToJsonObjectField(
                    outputValue, rapidjson::StringRef(LimitKeys[i]), &limit.GetValue<T>(), nullptr, Id<T>(), context));
            }
        }
        return result;
    }

    JSR::ResultCode JsonMaterialPropertySerializer::StoreVectorLabels(
        rapidjson::Value& outputValue, const MaterialPropertySourceData& property, VQ::JsonSerializerContext& context)
    {
        // The list itself decides, not the data type: Store calls this before its switch, and an
        // empty list adds no "vectorLabels" member.
        if (property.m_vectorLabels.empty())
        {
            return JSR::ResultCode(JSR::Tasks::WriteValue);
        }
        return ContinueStoringToJsonObjectField(
            outputValue, "vectorLabels", &property.m_vectorLabels, nullptr, Id<VQStd::vector<VQStd::string>>(), context);
    }

    // Entry point for writing, with the same guards as Load. The incoming defaultValue is not
    // consulted; fields are compared with defaults built here, such as an empty text or Enabled.
    JSR::Result JsonMaterialPropertySerializer::Store(rapidjson::Value& outputValue, const void* inputValue,
        [[maybe_unused]] const void* defaultValue, const VQ::Uuid& valueTypeId, VQ::JsonSerializerContext& context)
    {
        VQ_Assert(valueTypeId == Id<MaterialPropertySourceData>(),
            "Unable to serialize material property to json because the provided type is %s", valueTypeId.ToString<VQStd::string>().c_str());
        VQ_Assert(inputValue, "Input value for JsonMaterialPropertySerializer can't be null.");
        if (!inputValue || valueTypeId != Id<MaterialPropertySourceData>())
        {
            return context.Report(JSR::Tasks::WriteValue, JSR::Outcomes::Catastrophic, "Unable to store a material property here.");
        }
        const auto& property = *static_cast<const MaterialPropertySourceData*>(inputValue);

        JSR::ResultCode result(JSR::Tasks::WriteValue);
        // Must come before the first field, because the calls below add members to outputValue and
        // that needs a JSON object.
        outputValue.SetObject();
        const VQStd::string emptyText;
        // Defaults are passed by address, so they need named variables that outlive the calls.
        const MaterialPropertyDataType invalidType = MaterialPropertyDataType::Invalid;
        result.Combine(ContinueStoringToJsonObjectField(outputValue, "name", &property.m_name, &emptyText, Id<VQStd::string>(), context));
        result.Combine(
            ContinueStoringToJsonObjectField(outputValue, "displayName", &property.m_displayName, &emptyText, Id<VQStd::string>(), context));
        result.Combine(
            ContinueStoringToJsonObjectField(outputValue, "description", &property.m_description, &emptyText, Id<VQStd::string>(), context));
        result.Combine(
            ContinueStoringToJsonObjectField(outputValue, "type", &property.m_dataType, &invalidType, Id<MaterialPropertyDataType>(), context));
        result.Combine(StoreVectorLabels(outputValue, property, context));

        // Mirrors the switch in Load. A new data type has to be added to both, with the same T and
        // the same default.
        switch (property.m_dataType)
        {
        case MaterialPropertyDataType::Bool:
            result.Combine(StoreNonNumericValues(outputValue, property, false, context));
            break;
        case MaterialPropertyDataType::Int:
            result.Combine(StoreNumericValues(outputValue, property, int32_t(0), context));
            break;
        case MaterialPropertyDataType::UInt:
            result.Combine(StoreNumericValues(outputValue, property, uint32_t(0), context));
            break;
        case MaterialPropertyDataType::Float:
            result.Combine(StoreNumericValues(outputValue, property, 0.0f, context));
            break;
        case MaterialPropertyDataType::Vector2:
            result.Combine(StoreNonNumericValues(outputValue, property, VQ::Vector2(0.0f), context));
            break;
        case MaterialPropertyDataType::Vector3:
            result.Combine(StoreNonNumericValues(outputValue, property, VQ::Vector3(0.0f), context));
            break;
        case MaterialPropertyDataType::Vector4:
            result.Combine(StoreNonNumericValues(outputValue, property, VQ::Vector4(0.0f), context));
            break;
        case MaterialPropertyDataType::Color:
            result.Combine(StoreNonNumericValues(outputValue, property, VQ::Color(1.0f, 1.0f, 1.0f, 1.0f), context));
            break;
        case MaterialPropertyDataType::SamplerState:
            result.Combine(StoreNonNumericValues(outputValue, property, VQ::RHI::SamplerState(), context));
            break;
        case MaterialPropertyDataType::Image:
        case MaterialPropertyDataType::Enum:
            // T is deduced from emptyText as VQStd::string, the type Load keeps for both kinds.
            result.Combine(StoreNonNumericValues(outputValue, property, emptyText, context));
            break;
        default:
            break;
        }

        const MaterialPropertyVisibility enabled = MaterialPropertyVisibility::Enabled;
        result.Combine(ContinueStoringToJsonObjectField(
            outputValue, "visibility", &property.m_visibility, &enabled, Id<MaterialPropertyVisibility>(), context));

        // One connection is written as a bare object, while none or several go through the array
        // form. Load tells the two apart with IsArray.
        if (property.m_outputConnections.size() == 1)
        {
            const Connection noConnection;
            result.Combine(ContinueStoringToJsonObjectField(
                outputValue, "connection", &property.m_outputConnections.front(), &noConnection, Id<Connection>(), context));
        }
        else
        {
            result.Combine(ContinueStoringToJsonObjectField(
                outputValue, "connection", &property.m_outputConnections, nullptr, Id<VQStd::vector<Connection>>(), context));
        }
        // An empty list is left out entirely, as with the vector labels.
        if (!property.m_enumValues.empty())
        {
            result.Combine(ContinueStoringToJsonObjectField(
                outputValue, "enumValues", &property.m_enumValues, nullptr, Id<VQStd::vector<VQStd::string>>(), context));
        }
        const bool notUv = false;
        result.Combine(ContinueStoringToJsonObjectField(outputValue, "enumIsUv", &property.m_enumIsUv, &notUv, Id<bool>(), context));

        // The message depends only on whether processing ran to completion; the combined code
        // passed along carries the finer outcome.
        return context.Report(result,
            result.GetProcessing() == JSR::Processing::Completed ? "Successfully stored property definition."
                                                                 : "Partially stored property definition.");
    }
} // namespace VQ::RPI
