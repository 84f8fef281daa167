/*
 * Reads and writes a bare MaterialPropertyValue, for which no data type is declared, so the shape
 * of the JSON has to decide the type. Load tests the JSON kinds in a fixed order and hands the
 * input to LoadVariant with the type it settled on, trying several types in turn for an object.
 * Store goes the other way by visiting the variant and writing whatever it holds, if that type has
 * a JSON form.
 */
#include <Lumora/RPI.Edit/Material/MaterialPropertyValueSerializer.h>

#include <VqCore/Debug/Report.h>

namespace VQ::RPI
{
    namespace JSR = VQ::JsonSerializationResult;

    namespace
    {
        bool IsCompleted(const JSR::ResultCode& result)
        {
            return result.GetProcessing() == JSR::Processing::Completed;
        }

        // The colour and vector readers accept any object, answering defaults for the members it lacks; an
        // object in which a reader found none of its members was not read by it, or every stray object would
        // load as a zero vector and be reported as a success.
        bool ReadAMember(const JSR::ResultCode& result)
        {
            const JSR::Outcomes outcome = result.GetOutcome();
            return IsCompleted(result) &&
                (outcome == JSR::Outcomes::Success || outcome == JSR::Outcomes::PartialSkip || outcome == JSR::Outcomes::PartialDefaults);
        }

        //! The kinds of value that have a JSON form; everything else is reported unsupported on store.
        template<class T>
        constexpr bool HasJsonForm = std::is_same_v<T, bool> || std::is_same_v<T, int32_t> || std::is_same_v<T, uint32_t> ||
            std::is_same_v<T, float> || std::is_same_v<T, VQ::Vector2> || std::is_same_v<T, VQ::Vector3> || std::is_same_v<T, VQ::Vector4> ||
            std::is_same_v<T, VQ::Color> || std::is_same_v<T, VQStd::string>;
    } // namespace

    // Assigns the value whatever the outcome, so a failed attempt overwrites intoValue too. The
    // object branch of Load relies on the next attempt replacing what the last one left.
    template<class T>
    JSR::ResultCode JsonMaterialPropertyValueSerializer::LoadVariant(
        MaterialPropertyValue& intoValue, const T& defaultValue, const rapidjson::Value& inputValue, VQ::JsonDeserializerContext& context)
    {
        T value = defaultValue;
        const JSR::ResultCode result = ContinueLoading(&value, VQ::VqTypeInfo<T>::Uuid(), inputValue, context);
        intoValue = MaterialPropertyValue(std::move(value));
        return result;
    }

    // The order of the tests is part of the format. Integers are tested before doubles, so 1 loads
    // as int32_t while 1.0, which rapidjson keeps as a double, loads as float.
    JSR::Result JsonMaterialPropertyValueSerializer::Load(
        void* outputValue, const VQ::Uuid& outputValueTypeId, const rapidjson::Value& inputValue, VQ::JsonDeserializerContext& context)
    {
        VQ_Assert(outputValueTypeId == VQ::VqTypeInfo<MaterialPropertyValue>::Uuid(),
            "Unable to deserialize material property value to json because the provided type is %s",
            outputValueTypeId.ToString<VQStd::string>().c_str());
        VQ_Assert(outputValue, "Output value for JsonMaterialPropertyValueSerializer can't be null.");
        if (!outputValue || outputValueTypeId != VQ::VqTypeInfo<MaterialPropertyValue>::Uuid())
        {
            return context.Report(JSR::Tasks::ReadField, JSR::Outcomes::Catastrophic, "Unable to load a material property value here.");
        }
        auto& property = *static_cast<MaterialPropertyValue*>(outputValue);

        JSR::ResultCode result(JSR::Tasks::ReadField);
        if (inputValue.IsBool())
        {
            result.Combine(LoadVariant<bool>(property, false, inputValue, context));
        }
        // An integer past the signed 32-bit range can only be an unsigned value (stored from a uint32_t, which
        // writes its number as it is): read as a signed one it would be refused and lost on the way back.
        else if (inputValue.IsInt())
        {
            result.Combine(LoadVariant<int32_t>(property, 0, inputValue, context));
        }
        else if (inputValue.IsUint64())
        {
            // Reached by non-negative integers above 2147483647, since smaller ones were taken by
            // IsInt. So 2147483648 becomes a uint32_t, while 7 becomes an int32_t even if it was
            // stored from a uint32_t.
            result.Combine(LoadVariant<uint32_t>(property, 0u, inputValue, context));
        }
        else if (inputValue.IsInt64())
        {
            // Only integers below -2147483648 get this far, as the non-negative ones satisfy
            // IsUint64. They are handed to the signed reader, whose result says how that went.
            result.Combine(LoadVariant<int32_t>(property, 0, inputValue, context));
        }
        else if (inputValue.IsDouble())
        {
            result.Combine(LoadVariant<float>(property, 0.0f, inputValue, context));
        }
        else if (inputValue.IsArray() && inputValue.Size() == 4)
        {
            // The length alone picks the vector type, so an array of four numbers is a Vector4 and
            // not a Color. An array of another length matches no branch and ends as an unknown
            // type.
            result.Combine(LoadVariant<VQ::Vector4>(property, VQ::Vector4(0.0f), inputValue, context));
        }
        else if (inputValue.IsArray() && inputValue.Size() == 3)
        {
            result.Combine(LoadVariant<VQ::Vector3>(property, VQ::Vector3(0.0f), inputValue, context));
        }
        else if (inputValue.IsArray() && inputValue.Size() == 2)
        {
            result.Combine(LoadVariant<VQ::Vector2>(property, VQ::Vector2(0.0f), inputValue, context));
        }
        else if (inputValue.IsObject())
        {
            // An object names no type: the colour forms are tried first, then the vectors, largest first.
            JSR::ResultCode attempt = LoadVariant<VQ::Color>(property, VQ::Color(0.0f, 0.0f, 0.0f, 0.0f), inputValue, context);
            // Attempts are kept out of result until one is accepted, so a rejected colour reading
            // does not spoil the outcome of a vector that fits. Once an attempt is accepted, the
            // remaining tests are false and it is kept.
            if (!ReadAMember(attempt))
            {
                // Size matters because a reader takes the members it knows: given x, y, z and w, a
                // Vector2 tried first could accept x and y and lose the other two.
                attempt = LoadVariant<VQ::Vector4>(property, VQ::Vector4(0.0f), inputValue, context);
            }
            if (!ReadAMember(attempt))
            {
                attempt = LoadVariant<VQ::Vector3>(property, VQ::Vector3(0.0f), inputValue, context);
            }
            if (!ReadAMember(attempt))
            {
                attempt = LoadVariant<VQ::Vector2>(property, VQ::Vector2(0.0f), inputValue, context);
            }
            if (!ReadAMember(attempt))
            {
                return context.Report(JSR::Tasks::ReadField, JSR::Outcomes::Unsupported, "Unknown data type");
            }
            result.Combine(attempt);
        }
        else if (inputValue.IsString())
        {
            result.Combine(LoadVariant<VQStd::string>(property, VQStd::string(), inputValue, context));
        }
        else
        {
            // Null ends up here, as do arrays of an unsuitable length. The target has not been
            // written to in this case.
            return context.Report(JSR::Tasks::ReadField, JSR::Outcomes::Unsupported, "Unknown data type");
        }

        return context.Report(result, IsCompleted(result) ? "Successfully loaded property value." : "Partially loaded property value.");
    }

    JSR::Result JsonMaterialPropertyValueSerializer::Store(rapidjson::Value& outputValue, const void* inputValue,
        [[maybe_unused]] const void* defaultValue, const VQ::Uuid& valueTypeId, VQ::JsonSerializerContext& context)
    {
        VQ_Assert(valueTypeId == VQ::VqTypeInfo<MaterialPropertyValue>::Uuid(),
            "Unable to serialize material property value to json because the provided type is %s", valueTypeId.ToString<VQStd::string>().c_str());
        VQ_Assert(inputValue, "Input value for JsonMaterialPropertyValueSerializer can't be null.");
        if (!inputValue || valueTypeId != VQ::VqTypeInfo<MaterialPropertyValue>::Uuid())
        {
            return context.Report(JSR::Tasks::WriteValue, JSR::Outcomes::Catastrophic, "Unable to store a material property value here.");
        }
        const auto& property = *static_cast<const MaterialPropertyValue*>(inputValue);

        JSR::ResultCode result(JSR::Tasks::WriteValue);
        // The lambda is compiled for each type the variant can hold, so the choice has to be made
        // with if constexpr. The branch that does not apply to a type is then not instantiated for
        // it.
        std::visit(
            [&](const auto& held)
            {
                using Held = std::decay_t<decltype(held)>;
                if constexpr (HasJsonForm<Held>)
                {
                    // held refers to the value inside property, so its address stays valid for the
                    // call. Held has const and the reference stripped, which gives the id of the
                    // plain type.
                    result.Combine(ContinueStoring(outputValue, &held, nullptr, VQ::VqTypeInfo<Held>::Uuid(), context));
                }
                else
                {
                    // The type id goes into the message because this is the one place where the
                    // held type is known to have no JSON form. The report's code is combined as
                    // well, so the closing report reflects it.
                    const VQStd::string message =
                        "MaterialPropertyValue type " + property.GetTypeId().ToString<VQStd::string>() + " is not supported.";
                    result.Combine(context.Report(JSR::Tasks::WriteValue, JSR::Outcomes::Unsupported, message));
                }
            },
            property.GetVariant());

        return context.Report(result, IsCompleted(result) ? "Successfully stored property value." : "Partially stored property value.");
    }
} // namespace VQ::RPI
