/*
 * Reads and writes Vector2, Vector3, Vector4 and Quaternion values as json by copying them through
 * a plain array of four floats. The Load and Store members forward to templates that check the
 * type id and the pointer first and only then touch the value. Storing gives an array of numbers,
 * or just a report when the value equals its default. Loading takes an array or an object, and the
 * target is assigned in one step after its numbers have been read, so a component that fails to
 * load leaves it as it was. Quaternion has its own object form, three angles in degrees.
 */
#include <VqCore/Math/MathVectorJsonSerializer.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Math/Internal/JsonMathFloat.h>
#include <VqCore/Math/Quaternion.h>
#include <VqCore/Math/Vector2.h>
#include <VqCore/Math/Vector3.h>
#include <VqCore/Math/Vector4.h>
#include <VqCore/Serialization/Json/JsonNumericConversion.h>

#include <algorithm>
#include <cmath>

namespace VQ
{
    using namespace JsonSerializationResult;

    namespace JsonMathVectorSerializerInternal
    {
        using namespace JsonMathInternal;

        // Left undefined here, so that using the templates below with a type that has no
        // specialization fails to compile.
        template<class T>
        struct Components;

        template<>
        struct Components<Vector2>
        {
            static void Store(const Vector2& v, float* values) { v.StoreToFloat2(values); }
            static Vector2 Create(const float* values) { return Vector2::CreateFromFloat2(values); }
        };
        template<>
        struct Components<Vector3>
        {
            static void Store(const Vector3& v, float* values) { v.StoreToFloat3(values); }
            static Vector3 Create(const float* values) { return Vector3::CreateFromFloat3(values); }
        };
        template<>
        struct Components<Vector4>
        {
            static void Store(const Vector4& v, float* values) { v.StoreToFloat4(values); }
            static Vector4 Create(const float* values) { return Vector4::CreateFromFloat4(values); }
        };
        template<>
        struct Components<Quaternion>
        {
            static void Store(const Quaternion& q, float* values) { q.StoreToFloat4(values); }
            static Quaternion Create(const float* values) { return Quaternion::CreateFromFloat4(values); }
        };

        // Takes the first N elements and ignores further ones: [1,2,3,4] read into a Vector3 gives
        // (1,2,3).
        template<class T, std::size_t N>
        Result LoadArray(T& output, const rapidjson::Value& inputValue, JsonDeserializerContext& context)
        {
            // Has to come before the loop, because rapidjson does not allow indexing an array past
            // its size.
            if (inputValue.Size() < N)
            {
                return context.Report(Tasks::ReadField, Outcomes::Unsupported, "Not enough numbers in array to load math vector from.");
            }
            BaseJsonSerializer* floatSerializer = FindFloatSerializer(context);
            if (!floatSerializer)
            {
                return context.Report(Tasks::ReadField, Outcomes::Catastrophic, "Failed to find the json float serializer.");
            }
            float values[4] = {};
            for (rapidjson::SizeType i = 0; i < N; ++i)
            {
                const ScopedContextPath path(context, static_cast<std::size_t>(i));
                const Result result = LoadFloat(*floatSerializer, values[i], inputValue[i], context);
                if (!IsCompleted(result))
                {
                    return result;
                }
            }
            output = Components<T>::Create(values);
            return context.Report(Tasks::ReadField, Outcomes::Success, "Successfully read math vector.");
        }

        // Reads components by name and keeps the current value of each missing one: {"Y":5} read
        // into (1,2,3) gives (1,5,3).
        template<class T, std::size_t N>
        Result LoadObject(T& output, const rapidjson::Value& inputValue, JsonDeserializerContext& context)
        {
            static constexpr const char* UpperNames[] = { "X", "Y", "Z", "W" };
            static constexpr const char* LowerNames[] = { "x", "y", "z", "w" };

            BaseJsonSerializer* floatSerializer = FindFloatSerializer(context);
            if (!floatSerializer)
            {
                return context.Report(Tasks::ReadField, Outcomes::Catastrophic, "Failed to find the json float serializer.");
            }
            ResultCode code(Tasks::ReadField);
            float values[4] = {};
            // Seeds the array from the target; without this a missing member would turn into zero.
            Components<T>::Store(output, values);
            for (std::size_t i = 0; i < N; ++i)
            {
                // The upper-case name wins: when the object has both "X" and "x", the second is
                // not looked at.
                const char* name = UpperNames[i];
                auto member = inputValue.FindMember(name);
                if (member == inputValue.MemberEnd())
                {
                    name = LowerNames[i];
                    member = inputValue.FindMember(name);
                }
                if (member == inputValue.MemberEnd())
                {
                    // A missing member is not an error; it only adds DefaultsUsed to the combined
                    // result.
                    code.Combine(ResultCode(Tasks::ReadField, Outcomes::DefaultsUsed));
                    continue;
                }
                // The path gets the spelling that was found, upper or lower case.
                const ScopedContextPath path(context, name);
                const Result result = LoadFloat(*floatSerializer, values[i], member->value, context);
                if (!IsCompleted(result))
                {
                    return result;
                }
                code.Combine(ResultCode(Tasks::ReadField, Outcomes::Success));
            }
            output = Components<T>::Create(values);
            return context.Report(code, "Successfully read math vector.");
        }

        // Shared by the vector serializers and, for input that is not an object, the quaternion
        // one. outputValue is untyped, so the cast to T rests on the type id test and the null
        // test that come before it.
        template<class T, std::size_t N>
        Result Load(void* outputValue, const Uuid& outputValueTypeId, const rapidjson::Value& inputValue, JsonDeserializerContext& context,
                    bool isExplicitDefault)
        {
            VQ_Assert(outputValueTypeId == VqTypeInfo<T>::Uuid(), "Unable to deserialize Vector%zu to json because the provided type is %s", N,
                      outputValueTypeId.ToFixedString().c_str());
            // Another type's object: the components written over it would corrupt it.
            if (outputValueTypeId != VqTypeInfo<T>::Uuid())
            {
                return context.Report(Tasks::ReadField, Outcomes::Catastrophic, "Unable to load a math vector into an object of another type.");
            }
            if (!outputValue)
            {
                VQ_Assert(false, "Output value for JsonVector%iSerializer can't be null.", static_cast<int>(N));
                return context.Report(Tasks::ReadField, Outcomes::Catastrophic, "Output value for a math vector can't be null.");
            }
            T& output = *static_cast<T*>(outputValue);
            if (isExplicitDefault)
            {
                // An explicit default resets every component to zero, unlike a missing member in
                // LoadObject, which keeps what the target held.
                const float zeros[4] = {};
                output = Components<T>::Create(zeros);
                return context.Report(Tasks::ReadField, Outcomes::DefaultsUsed, "Math vector value set to default of zero.");
            }
            // The lambdas bind T and N for the two readers and refer to the locals of this call.
            return LoadArrayOrObject(
                inputValue, context, [&] { return LoadArray<T, N>(output, inputValue, context); },
                [&] { return LoadObject<T, N>(output, inputValue, context); }, "Unsupported type. Math vectors can only be read from arrays or objects.",
                "Unknown json type encountered in math vector.");
        }

        // Goes through type id, null, comparison with the default and finiteness before it writes.
        // outputValue is not touched until the last step, so the early returns leave it as it came
        // in.
        template<class T, std::size_t N>
        Result Store(rapidjson::Value& outputValue, const void* inputValue, const void* defaultValue, const Uuid& valueTypeId,
                     JsonSerializerContext& context)
        {
            VQ_Assert(valueTypeId == VqTypeInfo<T>::Uuid(), "Unable to serialize Vector%i to json because the provided type is %s",
                      static_cast<int>(N), valueTypeId.ToFixedString().c_str());
            if (valueTypeId != VqTypeInfo<T>::Uuid())
            {
                return context.Report(Tasks::WriteValue, Outcomes::Catastrophic, "Unable to store a math vector from an object of another type.");
            }
            if (!inputValue)
            {
                VQ_Assert(false, "Input value for JsonVector%zuSerializer can't be null.", N);
                return context.Report(Tasks::WriteValue, Outcomes::Catastrophic, "Input value for a math vector can't be null.");
            }
            float values[4] = {};
            Components<T>::Store(*static_cast<const T*>(inputValue), values);
            // defaultValue is read as a T just like inputValue. When the context keeps defaults
            // the comparison is skipped, and a value equal to its default is written out too.
            if (defaultValue && !context.ShouldKeepDefaults())
            {
                float defaults[4] = {};
                Components<T>::Store(*static_cast<const T*>(defaultValue), defaults);
                bool equal = true;
                for (std::size_t i = 0; i < N; ++i)
                {
                    // Compares exactly, without a tolerance: 1.0 against a default of 1.0001 is
                    // written out. NaN equals nothing, so it goes on to the finite check.
                    equal = equal && values[i] == defaults[i];
                }
                if (equal)
                {
                    return context.Report(Tasks::WriteValue, Outcomes::DefaultsUsed, "Default math Vector used.");
                }
            }
            // Json has no number for NaN or infinity, so one such component refuses the whole
            // value. An infinity that matches the default has already returned above.
            if (!std::all_of(values, values + N, [](float value) { return std::isfinite(value); }))
            {
                return SerializerInternal::ReportNotFiniteNumber(context);
            }
            outputValue.SetArray();
            for (std::size_t i = 0; i < N; ++i)
            {
                // Widening to double loses nothing: 0.1f goes in as about 0.10000000149, the value
                // the float really has.
                outputValue.PushBack(static_cast<double>(values[i]), context.GetJsonAllocator());
            }
            return context.Report(Tasks::WriteValue, Outcomes::Success, "Math Vector successfully stored.");
        }
    } // namespace JsonMathVectorSerializerInternal

// Forwards to the Store template. Count is the number of components and may not exceed four, the
// size of the float arrays there.
#define VQ_JSON_MATH_VECTOR_SERIALIZER_STORE(ClassName, Type, Count)                                                                   \
    Result ClassName::Store(rapidjson::Value& outputValue, const void* inputValue, const void* defaultValue, const Uuid& valueTypeId,    \
                            JsonSerializerContext& context)                                                                             \
    {                                                                                                                                  \
        return JsonMathVectorSerializerInternal::Store<Type, Count>(outputValue, inputValue, defaultValue, valueTypeId, context);      \
    }

// IsExplicitDefault decides whether the template resets the value instead of reading it.
#define VQ_JSON_MATH_VECTOR_SERIALIZER_LOAD(ClassName, Type, Count)                                                                    \
    Result ClassName::Load(void* outputValue, const Uuid& outputValueTypeId, const rapidjson::Value& inputValue,                        \
                           JsonDeserializerContext& context)                                                                            \
    {                                                                                                                                  \
        return JsonMathVectorSerializerInternal::Load<Type, Count>(outputValue, outputValueTypeId, inputValue, context,                \
                                                                   IsExplicitDefault(inputValue));                                     \
    }

    // Count must match the Components specialization of Type, since it also sets how many names or
    // array elements are read. The quaternion takes only the Store macro; its Load is written out
    // below.
    VQ_JSON_MATH_VECTOR_SERIALIZER_LOAD(JsonVector2Serializer, Vector2, 2)
    VQ_JSON_MATH_VECTOR_SERIALIZER_STORE(JsonVector2Serializer, Vector2, 2)
    VQ_JSON_MATH_VECTOR_SERIALIZER_LOAD(JsonVector3Serializer, Vector3, 3)
    VQ_JSON_MATH_VECTOR_SERIALIZER_STORE(JsonVector3Serializer, Vector3, 3)
    VQ_JSON_MATH_VECTOR_SERIALIZER_LOAD(JsonVector4Serializer, Vector4, 4)
    VQ_JSON_MATH_VECTOR_SERIALIZER_STORE(JsonVector4Serializer, Vector4, 4)
    VQ_JSON_MATH_VECTOR_SERIALIZER_STORE(JsonQuaternionSerializer, Quaternion, 4)

#undef VQ_JSON_MATH_VECTOR_SERIALIZER_LOAD
#undef VQ_JSON_MATH_VECTOR_SERIALIZER_STORE

    Result JsonQuaternionSerializer::Load(void* outputValue, const Uuid& outputValueTypeId, const rapidjson::Value& inputValue,
                                          JsonDeserializerContext& context)
    {
        using namespace JsonMathVectorSerializerInternal;
        // Only an object with the right type id is handled here. Other json types and a wrong type
        // id go to the shared Load, which also reads the array of four numbers that Store writes.
        if (!inputValue.IsObject() || outputValueTypeId != VqTypeInfo<Quaternion>::Uuid())
        {
            // Passing false keeps the zero default out: four zeros are not a rotation.
            return JsonMathVectorSerializerInternal::Load<Quaternion, 4>(outputValue, outputValueTypeId, inputValue, context, false);
        }
        if (!outputValue)
        {
            VQ_Assert(false, "Output value for JsonVector%iSerializer can't be null.", 4);
            return context.Report(Tasks::ReadField, Outcomes::Catastrophic, "Output value for a math vector can't be null.");
        }
        Quaternion& output = *static_cast<Quaternion*>(outputValue);
        // An empty object replaces whatever the target held with the identity; the loop below is
        // never asked to make a rotation out of no members.
        if (inputValue.MemberCount() == 0)
        {
            output = Quaternion::CreateIdentity();
            return context.Report(Tasks::ReadField, Outcomes::DefaultsUsed, "Using identity quaternion for empty object.");
        }
        BaseJsonSerializer* floatSerializer = FindFloatSerializer(context);
        if (!floatSerializer)
        {
            return context.Report(Tasks::ReadField, Outcomes::Catastrophic, "Failed to find the json float serializer.");
        }
        // The angles are taken by the members' positions, not their names.
        static constexpr const char* AngleNames[] = { "yaw", "pitch", "roll" };
        // Angles that are left out stay at zero, so an object with the single member 90 gives
        // (90,0,0).
        float angles[3] = {};
        std::size_t index = 0;
        // Stops after three members and ignores further ones. {"roll":10,"pitch":20} gives
        // (10,20,0), because the keys are not compared.
        for (auto member = inputValue.MemberBegin(); member != inputValue.MemberEnd() && index < 3; ++member, ++index)
        {
            // The path names the slot being filled, not the key found in the object.
            const ScopedContextPath path(context, AngleNames[index]);
            const Result result = LoadFloat(*floatSerializer, angles[index], member->value, context);
            if (!IsCompleted(result))
            {
                return result;
            }
        }
        // The quaternion turns with the half angle, so 720 degrees bring every component back: the angle taken
        // within those (exactly, fmod does not round) is the same rotation, and stays in the range where the sine
        // approximation holds. Far past it, a few billion degrees on, the approximation answers with NaN.
        for (float& angle : angles)
        {
            // The sign of the angle is kept: 1090 becomes 370 and -730 becomes -10.
            angle = std::fmod(angle, 720.0f);
        }
        // Pi / 180, so 90 degrees become about 1.5708 radians.
        constexpr float DegreesToRadians = 0.017453292f;
        output.SetFromEulerRadians(Vector3(angles[0], angles[1], angles[2]) * DegreesToRadians);
        return context.Report(Tasks::ReadField, Outcomes::Success, "Successfully read quaternion.");
    }
} // namespace VQ
