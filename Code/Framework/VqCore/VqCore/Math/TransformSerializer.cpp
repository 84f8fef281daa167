/*
 * Moves transforms between memory and their stored forms: binary floats, text and JSON.
 * Transform::Reflect is the way in: it finds out which kind of context it was given and hooks up
 * the stream serializer, the JSON serializer or the script class. On the binary side,
 * FloatCountOfVersion and FromFloats read the layout that belongs to the stream's version, while
 * ToFloats writes just the eight-float one. The JSON side treats translation, rotation and scale
 * as separate fields and combines their results into one report. Neither serializer keeps state
 * between calls.
 */
#include <VqCore/Math/TransformSerializer.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Math/Transform.h>
#include <VqCore/Math/TransformScript.h>
#include <VqCore/RTTI/BehaviorContext.h>
#include <VqCore/Serialization/Json/RegistrationContext.h>

#include <VqCore/IO/GenericStreams.h>
#include <VqCore/Math/FloatArrayTextSerializer.h>
#include <VqCore/Math/Matrix3x4.h>
#include <VqCore/Math/MathUtils.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <algorithm>

namespace VQ
{
    namespace
    {
        // Older streams hold a 3x4 matrix (version 0) or a per-axis scale
        // (version 1); every transform is written in the uniform-scale layout.
        constexpr std::size_t MatrixFloatCount = 12;
        // Four rotation values, three scales and three translation values.
        constexpr std::size_t AxisScaleFloatCount = 10;
        // Four rotation values, one scale and three translation values, 32 bytes together.
        constexpr std::size_t UniformScaleFloatCount = 8;
        // Sized for the eight-float layout, since DataToText handles no other one.
        constexpr std::size_t TextBufferSize = UniformScaleFloatCount * FloatArrayTextSerializer::MaxFloatTextLength + 1;

        // Load and TextToData size their data with this, so it has to agree with the indices
        // FromFloats uses. Version 0 gives 12 floats or 48 bytes, version 1 gives 40 bytes and
        // version 2 gives 32. A number above 2 also falls into the default branch and is read as
        // the current layout.
        std::size_t FloatCountOfVersion(unsigned int version)
        {
            switch (version)
            {
            case 0:
                return MatrixFloatCount;
            case 1:
                return AxisScaleFloatCount;
            default:
                return UniformScaleFloatCount;
            }
        }

        // Expects as many floats as FloatCountOfVersion gives for the same version, already in
        // native byte order.
        Transform FromFloats(const float* values, unsigned int version)
        {
            switch (version)
            {
            case 0:
                return Transform::CreateFromMatrix3x4(Matrix3x4::CreateFromColumnMajorFloat12(values));
            case 1:
            {
                // Floats 0-3 hold the rotation, 4-6 the scale of each axis and 7-9 the
                // translation.
                const Quaternion rotation = Quaternion::CreateIdentity() * Quaternion(values[0], values[1], values[2], values[3]);
                // A transform has a single scale, so the largest axis wins: stored scales of 1, 2
                // and 3 load as 3. The difference between the axes is lost, and saving again makes
                // that permanent.
                const float scale = std::max(values[4], std::max(values[5], values[6]));
                const Vector3 translation = Vector3(values[7], values[8], values[9]) + rotation.TransformVector(Vector3::CreateZero());
                return Transform(translation, rotation, scale);
            }
            default:
                // The mirror image of ToFloats: rotation in 0-3, scale in 4, translation in 5-7.
                return Transform(Vector3(values[5], values[6], values[7]), Quaternion(values[0], values[1], values[2], values[3]), values[4]);
            }
        }

        // Fixes the order of the saved floats. Changing it calls for a higher class version in
        // Reflect and a separate case for version 2 in both switches, or existing streams would be
        // misread.
        void ToFloats(const Transform& transform, float (&values)[UniformScaleFloatCount])
        {
            transform.GetRotation().StoreToFloat4(values);
            values[4] = transform.GetUniformScale();
            transform.GetTranslation().StoreToFloat3(values + 5);
        }

        class TransformSerializer : public Serialize::IDataSerializer
        {
        public:
            std::size_t Save(const void* classPtr, IO::GenericStream& stream, bool isDataBigEndian = false) override
            {
                float values[UniformScaleFloatCount];
                // The floats are a local copy, so swapping their bytes below leaves the caller's
                // transform alone.
                ToFloats(*static_cast<const Transform*>(classPtr), values);
                if (isDataBigEndian)
                {
                    FloatArrayTextSerializer::SwapBytes(values, UniformScaleFloatCount);
                }
                return static_cast<std::size_t>(stream.Write(sizeof(values), values));
            }

            // The object is assigned as the last step, so a stream that is too short returns false
            // and leaves it as it was.
            bool Load(void* classPtr, IO::GenericStream& stream, unsigned int version, bool isDataBigEndian = false) override
            {
                const std::size_t count = FloatCountOfVersion(version);
                // Big enough for the largest layout; the smaller ones fill just the front.
                float values[MatrixFloatCount];
                if (stream.GetLength() < count * sizeof(float) || stream.Read(count * sizeof(float), values) != count * sizeof(float))
                {
                    return false;
                }
                if (isDataBigEndian)
                {
                    // Has to come before FromFloats, which calculates with the values: the version
                    // 1 path compares scales, for instance.
                    FloatArrayTextSerializer::SwapBytes(values, count);
                }
                *static_cast<Transform*>(classPtr) = FromFloats(values, version);
                return true;
            }

            // Takes no version, so the input must hold the eight-float layout that Save writes.
            // Returns 0 and writes nothing if fewer than 32 bytes can be read.
            std::size_t DataToText(IO::GenericStream& in, IO::GenericStream& out, bool isDataBigEndian) override
            {
                float values[UniformScaleFloatCount];
                if (in.GetLength() < sizeof(values) || in.Read(sizeof(values), values) != sizeof(values))
                {
                    return 0;
                }
                char text[TextBufferSize];
                const std::size_t length =
                    FloatArrayTextSerializer::DataToText(values, UniformScaleFloatCount, text, sizeof(text), isDataBigEndian);
                // The last character counted in length is not written. Zero is tested first
                // because length is unsigned and 0 - 1 would wrap to a huge write size.
                return length ? static_cast<std::size_t>(out.Write(length - 1, text)) : 0;
            }

            // Old text is not upgraded here. The floats stay in the layout of textVersion, so the
            // result must be loaded with that same version: ten numbers of version 1 become 40
            // bytes that only the version 1 branch of FromFloats understands.
            std::size_t TextToData(const char* text, unsigned int textVersion, IO::GenericStream& stream, bool isDataBigEndian = false) override
            {
                float values[MatrixFloatCount] = {};
                const std::size_t bytes = FloatArrayTextSerializer::TextToData(text, values, FloatCountOfVersion(textVersion), isDataBigEndian);
                // Output goes to the front of the stream, over whatever was there, not to the
                // current position.
                stream.Seek(0, IO::GenericStream::SeekMode::Begin);
                return static_cast<std::size_t>(stream.Write(bytes, values));
            }

            // Compares within a tolerance, so transforms that differ by mere rounding count as
            // equal.
            bool CompareValueData(const void* lhs, const void* rhs) override
            {
                return static_cast<const Transform*>(lhs)->IsClose(*static_cast<const Transform*>(rhs), GetTransformEpsilon());
            }
        };

        // Registration receives the address of this object, so it is a function-local static:
        // built on the first call and alive until the program ends.
        TransformSerializer& GetTransformSerializer()
        {
            static TransformSerializer s_instance;
            return s_instance;
        }
    } // namespace

    // Called with one context at a time; a cast that doesn't match gives null and the next kind is
    // tried. A context of any other kind is ignored.
    void Transform::Reflect(ReflectContext* context)
    {
        if (auto* serialize = RttiCast<SerializeContext>(context))
        {
            // Version 2 is the eight-float layout, the default branch of the version switches.
            serialize->Class<Transform>()->Version(2)->Serializer(&GetTransformSerializer());
        }
        else if (auto* json = RttiCast<JsonRegistrationContext>(context))
        {
            json->Serializer<JsonTransformSerializer>()->HandlesTypeId(VqTypeInfo<Transform>::Uuid());
        }
        else if (auto* behavior = RttiCast<BehaviorContext>(context))
        {
            Internal::ReflectTransformScript(*behavior);
        }
    }

    JsonSerializationResult::Result JsonTransformSerializer::Load(void* outputValue, const Uuid& outputValueTypeId, const rapidjson::Value& inputValue,
                                                                  JsonDeserializerContext& context)
    {
        using namespace JsonSerializationResult;
        // Tested before the cast below, which would otherwise treat a foreign object as a
        // transform.
        if (outputValueTypeId != VqTypeInfo<Transform>::Uuid())
        {
            return context.Report(Tasks::ReadField, Outcomes::Unsupported,
                                  "Unable to deserialize Transform from json because the outputValueTypeId isn't a Transform type.");
        }
        VQ_Assert(outputValue, "Output value for JsonTransformSerializer can't be null.");
        if (!outputValue)
        {
            return ReportMissingOutput(context);
        }
        Transform& transform = *static_cast<Transform*>(outputValue);
        // An explicit default resets all fields, unlike an object with some members missing.
        // Loading {"Scale": 2.0} into a transform at (1, 2, 3) changes the scale and keeps the
        // position.
        if (IsExplicitDefault(inputValue))
        {
            transform = Transform::CreateIdentity();
            return context.Report(Tasks::ReadField, Outcomes::DefaultsUsed, "Transform value set to identity.");
        }

        ResultCode result(Tasks::ReadField);
        // Each field starts from its present value, so a member that is absent from the JSON
        // writes the same value back. The fields are handled one after the other whatever the
        // earlier results were, so a failure in one doesn't stop the next from being tried.
        Vector3 translation = transform.GetTranslation();
        result.Combine(ContinueLoadingFromJsonObjectField(&translation, VqTypeInfo<Vector3>::Uuid(), inputValue, rapidjson::StringRef(TranslationTag), context));
        transform.SetTranslation(translation);
        Quaternion rotation = transform.GetRotation();
        result.Combine(ContinueLoadingFromJsonObjectField(&rotation, VqTypeInfo<Quaternion>::Uuid(), inputValue, rapidjson::StringRef(RotationTag), context));
        transform.SetRotation(rotation);
        float scale = transform.GetUniformScale();
        result.Combine(ContinueLoadingFromJsonObjectField(&scale, VqTypeInfo<float>::Uuid(), inputValue, rapidjson::StringRef(ScaleTag), context));
        transform.SetUniformScale(scale);
        // The report carries the combined result of the three fields; the message depends on
        // whether that result is halted.
        return context.Report(result, result.GetProcessing() == Processing::Halted ? "Failed to load Transform information."
                                                                                   : "Successfully loaded Transform information.");
    }

    JsonSerializationResult::Result JsonTransformSerializer::Store(rapidjson::Value& outputValue, const void* inputValue, const void* defaultValue,
                                                                   const Uuid& valueTypeId, JsonSerializerContext& context)
    {
        using namespace JsonSerializationResult;
        if (valueTypeId != VqTypeInfo<Transform>::Uuid())
        {
            return context.Report(Tasks::WriteValue, Outcomes::Unsupported,
                                  "Unable to Serialize Transform to json because the valueTypeId isn't a Transform type.");
        }
        VQ_Assert(inputValue, "Input value for JsonTransformSerializer can't be null.");
        if (!inputValue)
        {
            return context.Report(Tasks::WriteValue, Outcomes::Catastrophic, "Input value for JsonTransformSerializer can't be null.");
        }
        const Transform& transform = *static_cast<const Transform*>(inputValue);
        // May be null, which means there is nothing to compare the fields with.
        const Transform* defaults = static_cast<const Transform*>(defaultValue);
        // Stores one field under its tag. Field is the plain type without const or reference, so
        // the type id is that of Vector3, Quaternion or float.
        const auto storeField = [&](const char* tag, const auto& value, const auto* defaultField)
        {
            using Field = std::decay_t<decltype(value)>;
            // Lives until the lambda returns, so reports made while storing the field carry its
            // tag and the next field starts from the outer path again.
            const ScopedContextPath path(context, tag);
            return ContinueStoringToJsonObjectField(outputValue, rapidjson::StringRef(tag), &value, defaultField, VqTypeInfo<Field>::Uuid(), context);
        };
        ResultCode result(Tasks::WriteValue);
        const Vector3 translation = transform.GetTranslation();
        const Vector3 defaultTranslation = defaults ? defaults->GetTranslation() : Vector3::CreateZero();
        // The conditional yields a typed null pointer when there are no defaults; a bare nullptr
        // could not be matched to the lambda's const auto* parameter.
        result.Combine(storeField(TranslationTag, translation, defaults ? &defaultTranslation : nullptr));
        const Quaternion rotation = transform.GetRotation();
        const Quaternion defaultRotation = defaults ? defaults->GetRotation() : Quaternion::CreateIdentity();
        result.Combine(storeField(RotationTag, rotation, defaults ? &defaultRotation : nullptr));
        const float scale = transform.GetUniformScale();
        const float defaultScale = defaults ? defaults->GetUniformScale() : 1.0f;
        result.Combine(storeField(ScaleTag, scale, defaults ? &defaultScale : nullptr));
        return context.Report(result, result.GetProcessing() == Processing::Halted ? "Failed to store Transform information."
                                                                                   : "Successfully stored Transform information.");
    }
} // namespace VQ
