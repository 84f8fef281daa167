#include <Lumora/RPI.Edit/Material/MaterialPropertyValueSourceData.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Serialization/Json/RegistrationContext.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <cmath>

namespace VQ::RPI
{
    namespace JSR = VQ::JsonSerializationResult;

    namespace
    {
        template<class T>
        VQ::Uuid Id()
        {
            return VQ::VqTypeInfo<T>::Uuid();
        }

        //! How many numbers of the JSON a candidate keeps: a vector its components, anything else one.
        int ComponentCount(const MaterialPropertyValue& value)
        {
            if (value.Is<VQ::Vector2>())
            {
                return 2;
            }
            if (value.Is<VQ::Vector3>())
            {
                return 3;
            }
            if (value.Is<VQ::Vector4>() || value.Is<VQ::Color>())
            {
                return 4;
            }
            return 1;
        }

        //! Whether an integer reading of a number is more exact than its float reading: the float is a whole number
        //! (so the text had no fraction the integer dropped) that differs from it, which past 2^24 it may.
        bool IsMoreExact(const MaterialPropertyValue& integer, float number)
        {
            if (std::trunc(number) != number)
            {
                return false;
            }
            if (integer.Is<int32_t>())
            {
                return double(number) != double(integer.GetValue<int32_t>());
            }
            if (integer.Is<uint32_t>())
            {
                return double(number) != double(integer.GetValue<uint32_t>());
            }
            return false;
        }

        //! The candidate an unresolved value is written as: the last in type-id order, unless that one loses what
        //! another kept. Whatever is written must read back as every type the text it came from did, with the
        //! same value, because the property that decides the type is not known yet: the vector ids sort Vector3
        //! last, which would drop the fourth number of an array of four, and the float id sorts after the integer
        //! ones, which would round an integer past 2^24 (and put the largest unsigned values out of their range).
        const MaterialPropertyValue* ChooseUnresolved(const VQStd::map<VQ::Uuid, MaterialPropertyValue>& candidates)
        {
            static const MaterialPropertyValue none;
            const MaterialPropertyValue* chosen = &none;
            for (const auto& [typeId, candidate] : candidates)
            {
                if (candidate.IsValid() && (!chosen->IsValid() || ComponentCount(candidate) >= ComponentCount(*chosen)))
                {
                    chosen = &candidate;
                }
            }
            if (chosen->Is<float>())
            {
                for (const auto& [typeId, candidate] : candidates)
                {
                    if (IsMoreExact(candidate, chosen->GetValue<float>()))
                    {
                        return &candidate;
                    }
                }
            }
            return chosen;
        }
    } // namespace

    void MaterialPropertyValueSourceData::Reflect(VQ::ReflectContext* context)
    {
        if (auto* registration = VQ::RttiCast<VQ::JsonRegistrationContext>(context))
        {
            registration->Serializer<JsonMaterialPropertyValueSourceDataSerializer>()->HandlesTypeId(Id<MaterialPropertyValueSourceData>());
        }
        else if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Class<MaterialPropertyValueSourceData>()->Version(1);
        }
    }

    bool MaterialPropertyValueSourceData::Resolve(const MaterialPropertiesLayout& propertiesLayout, const VQ::Name& materialPropertyName) const
    {
        const MaterialPropertyDescriptor* descriptor =
            propertiesLayout.GetPropertyDescriptor(propertiesLayout.FindPropertyIndex(materialPropertyName));
        if (!descriptor)
        {
            VQ_Error("MaterialPropertyValueSourceData", false, "Material property '%s' can't be found.", materialPropertyName.GetCStr());
            return false;
        }
        const VQ::Uuid storageType = descriptor->GetStorageDataTypeId();
        const auto candidate = m_possibleValues.find(storageType);
        if (candidate != m_possibleValues.end())
        {
            m_resolvedValue = candidate->second;
        }
        else if (m_resolvedValue.IsValid() && m_resolvedValue.GetTypeId() != storageType)
        {
            // What an earlier Resolve or SetValue left is a value of another type: it cannot stand for this property.
            m_resolvedValue = MaterialPropertyValue();
        }
        if (!m_resolvedValue.IsValid())
        {
            VQ_Error("MaterialPropertyValueSourceData", false, "Value for material property '%s' is invalid. %s is required.",
                materialPropertyName.GetCStr(), ToString(descriptor->GetDataType()));
        }
        return m_resolvedValue.IsValid();
    }

    const MaterialPropertyValue& MaterialPropertyValueSourceData::GetValue() const
    {
        VQ_Assert(IsResolved(), "Value is not resolved. Resolve() or SetValue() should be called first before GetValue().");
        return m_resolvedValue;
    }

    bool MaterialPropertyValueSourceData::AreSimilar(const MaterialPropertyValueSourceData& lhs, const MaterialPropertyValueSourceData& rhs)
    {
        const auto resolvedAgainstCandidate = [](const MaterialPropertyValueSourceData& resolved, const MaterialPropertyValueSourceData& other)
        {
            const auto candidate = other.m_possibleValues.find(resolved.m_resolvedValue.GetTypeId());
            return candidate != other.m_possibleValues.end() && candidate->second == resolved.m_resolvedValue;
        };
        if (lhs.IsResolved() && rhs.IsResolved())
        {
            return lhs.m_resolvedValue == rhs.m_resolvedValue;
        }
        if (lhs.IsResolved())
        {
            return resolvedAgainstCandidate(lhs, rhs);
        }
        if (rhs.IsResolved())
        {
            return resolvedAgainstCandidate(rhs, lhs);
        }
        return lhs.m_possibleValues == rhs.m_possibleValues;
    }

    template<class T>
    bool JsonMaterialPropertyValueSourceDataSerializer::LoadAny(
        MaterialPropertyValueSourceData& intoValue, const T& defaultValue, const rapidjson::Value& inputValue, VQ::JsonDeserializerContext& context)
    {
        T value = defaultValue;
        const JSR::Outcomes outcome = ContinueLoading(&value, Id<T>(), inputValue, context).GetOutcome();
        bool read = outcome == JSR::Outcomes::Success;
        if constexpr (std::is_same_v<T, VQ::RHI::SamplerState>)
        {
            // A sampler object may name only some of its members, or none.
            read = read || outcome == JSR::Outcomes::DefaultsUsed || outcome == JSR::Outcomes::PartialDefaults;
        }
        if (read)
        {
            intoValue.m_possibleValues[Id<T>()] = MaterialPropertyValue(std::move(value));
        }
        return read;
    }

    JSR::Result JsonMaterialPropertyValueSourceDataSerializer::Load(
        void* outputValue, const VQ::Uuid& outputValueTypeId, const rapidjson::Value& inputValue, VQ::JsonDeserializerContext& context)
    {
        VQ_Assert(outputValueTypeId == Id<MaterialPropertyValueSourceData>(),
            "Unable to deserialize material property value to json because the provided type is %s",
            outputValueTypeId.ToString<VQStd::string>().c_str());
        VQ_Assert(outputValue, "Output value for MaterialPropertyValueSourceDataSerializer can't be null.");
        if (!outputValue || outputValueTypeId != Id<MaterialPropertyValueSourceData>())
        {
            return context.Report(JSR::Tasks::ReadField, JSR::Outcomes::Catastrophic, "Unable to load a material property value here.");
        }
        auto& target = *static_cast<MaterialPropertyValueSourceData*>(outputValue);

        // Read into a fresh object: loaded again, the target must not keep candidates of the earlier JSON that
        // this one does not have, nor a value resolved from them.
        MaterialPropertyValueSourceData property;
        bool anyRead = false;
        {
            // Most attempts fail by design; their reports would only be noise.
            VQ::ScopedContextReporter silence(context, [](std::string_view, JSR::ResultCode result, std::string_view) { return result; });
            anyRead = LoadAny(property, false, inputValue, context) | anyRead;
            anyRead = LoadAny(property, int32_t(0), inputValue, context) | anyRead;
            anyRead = LoadAny(property, uint32_t(0), inputValue, context) | anyRead;
            anyRead = LoadAny(property, 0.0f, inputValue, context) | anyRead;
            anyRead = LoadAny(property, VQStd::string(), inputValue, context) | anyRead;
            anyRead = LoadAny(property, VQ::RHI::SamplerState(), inputValue, context) | anyRead;
            if (!anyRead)
            {
                anyRead = LoadAny(property, VQ::Vector2(0.0f), inputValue, context) | anyRead;
                anyRead = LoadAny(property, VQ::Vector3(0.0f), inputValue, context) | anyRead;
                anyRead = LoadAny(property, VQ::Vector4(0.0f), inputValue, context) | anyRead;
                anyRead = LoadAny(property, VQ::Color(0.0f, 0.0f, 0.0f, 0.0f), inputValue, context) | anyRead;
            }
        }
        if (!anyRead)
        {
            return context.Report(
                JSR::Tasks::ReadField, JSR::Outcomes::Unsupported, "No possible supported data type match. See MaterialPropertyDataType");
        }
        target.m_possibleValues = std::move(property.m_possibleValues);
        target.m_resolvedValue = MaterialPropertyValue();
        return context.Report(JSR::Tasks::ReadField, JSR::Outcomes::Success, "Successfully loaded property value.");
    }

    JSR::Result JsonMaterialPropertyValueSourceDataSerializer::Store(rapidjson::Value& outputValue, const void* inputValue,
        [[maybe_unused]] const void* defaultValue, const VQ::Uuid& valueTypeId, VQ::JsonSerializerContext& context)
    {
        VQ_Assert(valueTypeId == Id<MaterialPropertyValueSourceData>(),
            "Unable to serialize functor property value to json because the provided type is %s",
            valueTypeId.ToString<VQStd::string>().c_str());
        VQ_Assert(inputValue, "Input value for MaterialPropertyValueSourceData can't be null.");
        if (!inputValue || valueTypeId != Id<MaterialPropertyValueSourceData>())
        {
            return context.Report(JSR::Tasks::WriteValue, JSR::Outcomes::Catastrophic, "Unable to store a material property value here.");
        }
        const auto& property = *static_cast<const MaterialPropertyValueSourceData*>(inputValue);

        const MaterialPropertyValue* chosen =
            property.m_resolvedValue.IsValid() ? &property.m_resolvedValue : ChooseUnresolved(property.m_possibleValues);

        JSR::ResultCode result(JSR::Tasks::WriteValue);
        std::visit(
            [&](const auto& held)
            {
                using Held = std::decay_t<decltype(held)>;
                constexpr bool written = std::is_same_v<Held, bool> || std::is_same_v<Held, int32_t> || std::is_same_v<Held, uint32_t> ||
                    std::is_same_v<Held, float> || std::is_same_v<Held, VQ::Vector2> || std::is_same_v<Held, VQ::Vector3> ||
                    std::is_same_v<Held, VQ::Vector4> || std::is_same_v<Held, VQ::Color> || std::is_same_v<Held, VQStd::string> ||
                    std::is_same_v<Held, VQ::RHI::SamplerState>;
                if constexpr (written)
                {
                    result.Combine(ContinueStoring(outputValue, &held, nullptr, Id<Held>(), context));
                }
                else
                {
                    result.Combine(ContinueStoring(outputValue, nullptr, nullptr, Id<Held>(), context));
                    result.Combine(JSR::ResultCode(JSR::Tasks::WriteValue, JSR::Outcomes::DefaultsUsed));
                }
            },
            chosen->GetVariant());
        return context.Report(result,
            result.GetProcessing() == JSR::Processing::Completed ? "Successfully stored property value." : "Partially stored property value.");
    }
} // namespace VQ::RPI
