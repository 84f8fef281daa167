/*
 * Reads and writes 3x3, 3x4 and 4x4 matrices as JSON. Loading accepts two shapes: a flat array of
 * elements in row order, or an object with roll, pitch and yaw in degrees, a uniform scale and,
 * for four-column matrices, a translation. Storing produces the array form, or leaves an empty
 * object when the value equals its default. The templates hold the logic once, and a macro at the
 * end stamps out the Load and Store methods of each serializer class. Results are combined step by
 * step, and a step that does not complete ends the load at once.
 */
#include <VqCore/Math/MathMatrixJsonSerializer.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Math/Internal/JsonMathFloat.h>
#include <VqCore/Math/Matrix3x3.h>
#include <VqCore/Math/Matrix3x4.h>
#include <VqCore/Math/Matrix4x4.h>
#include <VqCore/Math/Quaternion.h>
#include <VqCore/Math/Vector3.h>
#include <VqCore/Serialization/Json/JsonNumericConversion.h>

#include <cmath>
#include <limits>

namespace VQ
{
    using namespace JsonSerializationResult;

    namespace JsonMathMatrixSerializerInternal
    {
        using namespace JsonMathInternal;

        // Pi / 180: the JSON holds angles in degrees and the quaternion takes radians, so 90
        // becomes about 1.5708.
        constexpr float DegreesToRadians = 0.017453292f;
        // Only a scale that is zero after rounding to a float collapses the matrix (a subnormal one keeps
        // no precision in the products). Small scales are real: a millimetre-to-metre factor is 0.001.
        constexpr float MinimumScale = std::numeric_limits<float>::min();

        // Looks for firstName and then secondName, so the first spelling wins when both are
        // present. If neither exists, output keeps the value it came in with and the result says
        // defaults were used; callers must therefore initialise it.
        Result LoadFloatFromObject(float& output, const rapidjson::Value& inputValue, JsonDeserializerContext& context, const char* firstName,
                                   const char* secondName)
        {
            BaseJsonSerializer* floatSerializer = FindFloatSerializer(context);
            if (!floatSerializer)
            {
                return context.Report(Tasks::ReadField, Outcomes::Catastrophic, "Failed to find the json float serializer.");
            }
            ResultCode code(Tasks::ReadField);
            const char* name = firstName;
            auto member = inputValue.FindMember(name);
            if (member == inputValue.MemberEnd())
            {
                // The name is replaced along with the lookup so that the context path below
                // reports the spelling that is really in the JSON.
                name = secondName;
                member = inputValue.FindMember(name);
            }
            if (member == inputValue.MemberEnd())
            {
                code.Combine(ResultCode(Tasks::ReadField, Outcomes::DefaultsUsed));
            }
            else
            {
                const ScopedContextPath path(context, name);
                const Result result = LoadFloat(*floatSerializer, output, member->value, context);
                if (!IsCompleted(result))
                {
                    return result;
                }
                code.Combine(ResultCode(Tasks::ReadField, Outcomes::Success));
            }
            return context.Report(code, "Successfully read float.");
        }

        // Names come in pairs, two spellings per component: for i = 1 the angle table gives
        // names[2] and names[3], "pitch" and "Pitch". The incoming vector supplies the value of
        // each component whose name is absent.
        Result LoadVector3FromObject(Vector3& output, const rapidjson::Value& inputValue, JsonDeserializerContext& context,
                                     const char* const (&names)[6])
        {
            ResultCode code(Tasks::ReadField);
            float values[3];
            // Working on a copy leaves output untouched when a later component fails to load.
            output.StoreToFloat3(values);
            for (int i = 0; i < 3; ++i)
            {
                const Result result = LoadFloatFromObject(values[i], inputValue, context, names[2 * i], names[2 * i + 1]);
                if (!IsCompleted(result))
                {
                    return result;
                }
                code.Combine(ResultCode(Tasks::ReadField, Outcomes::Success));
            }
            output = Vector3::CreateFromFloat3(values);
            return context.Report(code, "Successfully read math matrix.");
        }

        // Fills the rotation and the uniform scale from one object. The scale is read and checked
        // first, so a collapsing scale ends the load before the angles are looked at, and rotation
        // is set just when both parts have been read.
        Result LoadRotationAndScale(Quaternion& rotation, float& scale, const rapidjson::Value& inputValue, JsonDeserializerContext& context)
        {
            ResultCode code(Tasks::ReadField);
            // Overwrites whatever the caller passed, so that an object without a scale means 1 and
            // not a leftover value.
            scale = 1.0f;
            const Result scaleResult = LoadFloatFromObject(scale, inputValue, context, "scale", "Scale");
            if (!IsCompleted(scaleResult))
            {
                return scaleResult;
            }
            code.Combine(scaleResult);
            // The negated comparison also rejects NaN, for which >= is false. The sign does not
            // matter: -1 passes as a mirroring scale, while 1e-40 is refused because the smallest
            // normal float is about 1.2e-38.
            if (!(std::fabs(scale) >= MinimumScale))
            {
                code.Combine(ResultCode(Tasks::ReadField, Outcomes::Unsupported));
                return context.Report(code, "Scale can not be zero.");
            }
            static constexpr const char* AngleNames[6] = { "roll", "Roll", "pitch", "Pitch", "yaw", "Yaw" };
            Vector3 angles = Vector3::CreateZero();
            const Result angleResult = LoadVector3FromObject(angles, inputValue, context, AngleNames);
            if (!IsCompleted(angleResult))
            {
                return angleResult;
            }
            code.Combine(angleResult);
            // The vector carries roll in X, pitch in Y and yaw in Z, following the order of
            // AngleNames.
            rotation.SetFromEulerRadians(angles * DegreesToRadians);
            return context.Report(code, "Successfully read math yaw, pitch, roll, and scale.");
        }

        // Rows 0 to 2 of every matrix equal those of the identity, element by element.
        template<class M, int Columns>
        bool IsIdentity(const M& matrix)
        {
            // The fourth row of a 4x4 matrix need not be compared, because LoadObject starts from
            // the identity and changes rows 0 to 2.
            const M identity = M::CreateIdentity();
            for (int row = 0; row < 3; ++row)
            {
                for (int column = 0; column < Columns; ++column)
                {
                    // The comparison is exact, without a tolerance, so a scale of 1.0001 still
                    // counts as a real value. Written as a negated equality, it also treats NaN as
                    // different.
                    if (!(matrix.GetElement(row, column) == identity.GetElement(row, column)))
                    {
                        return false;
                    }
                }
            }
            return true;
        }

        // Builds the matrix from rotation, scale and translation in a local variable. Output
        // becomes the identity up front, so a load that fails partway leaves the identity there,
        // not the caller's earlier matrix. LoadArray differs in this: its failures leave output as
        // it was.
        template<class M, int Columns>
        Result LoadObject(M& output, const rapidjson::Value& inputValue, JsonDeserializerContext& context)
        {
            output = M::CreateIdentity();
            ResultCode code(Tasks::ReadField);
            Quaternion rotation = Quaternion::CreateIdentity();
            float scale = 1.0f;
            const Result rotationResult = LoadRotationAndScale(rotation, scale, inputValue, context);
            if (!IsCompleted(rotationResult))
            {
                return rotationResult;
            }
            code.Combine(rotationResult);

            Vector3 translation = Vector3::CreateZero();
            // Chosen at compile time: for a 3x3 matrix this block is discarded, so x, y and z
            // members in the object are not read.
            if constexpr (Columns == 4)
            {
                static constexpr const char* TranslationNames[6] = { "x", "X", "y", "Y", "z", "Z" };
                const Result translationResult = LoadVector3FromObject(translation, inputValue, context, TranslationNames);
                if (!IsCompleted(translationResult))
                {
                    return translationResult;
                }
                code.Combine(translationResult);
            }

            // The order matters: the rotation fills the upper 3x3 part, that part is then
            // multiplied by the scale, and the translation goes in last, unscaled. With no
            // rotation, scale 2 and x = 5, the diagonal of rows 0 to 2 becomes 2 while the
            // translation stays 5.
            M matrix = M::CreateIdentity();
            matrix.SetRotationPartFromQuaternion(rotation);
            for (int row = 0; row < 3; ++row)
            {
                for (int column = 0; column < 3; ++column)
                {
                    matrix.SetElement(row, column, matrix.GetElement(row, column) * scale);
                }
            }
            if constexpr (Columns == 4)
            {
                matrix.SetTranslation(translation);
            }
            // Output already holds the identity here, so nothing needs copying. The test looks at
            // the finished matrix, not at which members were present, so an object that spells out
            // a scale of 1 and zero angles can report defaults just like an empty one.
            if (IsIdentity<M, Columns>(matrix))
            {
                return context.Report(Tasks::ReadField, Outcomes::DefaultsUsed, "Using identity matrix for empty object.");
            }
            output = matrix;
            return context.Report(code, "Successfully read math matrix.");
        }

        // Reads Rows * Columns numbers in row order. A shorter array is refused before an element
        // is read; in a longer one the surplus is ignored, so a 3x4 matrix needs 12 numbers and
        // uses the first 12 of 16.
        template<class M, int Rows, int Columns>
        Result LoadArray(M& output, const rapidjson::Value& inputValue, JsonDeserializerContext& context)
        {
            constexpr int Count = Rows * Columns;
            if (inputValue.Size() < static_cast<rapidjson::SizeType>(Count))
            {
                return context.Report(Tasks::ReadField, Outcomes::Unsupported, "Not enough numbers in JSON array to load math matrix from.");
            }
            BaseJsonSerializer* floatSerializer = FindFloatSerializer(context);
            if (!floatSerializer)
            {
                return context.Report(Tasks::ReadField, Outcomes::Catastrophic, "Failed to find the JSON float serializer.");
            }
            // Elements are gathered here first and copied over once the last has loaded, so a bad
            // element in the middle cannot leave a half-written matrix.
            float values[Count] = {};
            for (int j = 0; j < Count; ++j)
            {
                // Puts the element's index on the context path while it loads, so that a report
                // can point at the exact entry.
                const ScopedContextPath path(context, static_cast<std::size_t>(j));
                const Result result = LoadFloat(*floatSerializer, values[j], inputValue[static_cast<rapidjson::SizeType>(j)], context);
                if (!IsCompleted(result))
                {
                    return result;
                }
            }
            for (int j = 0; j < Count; ++j)
            {
                // Splits the flat index into row and column: with 4 columns, j = 7 lands in row 1,
                // column 3. StoreArray writes in the same order, and the two must stay in step.
                output.SetElement(j / Columns, j % Columns, values[j]);
            }
            return context.Report(Tasks::ReadField, Outcomes::Success, "Successfully read math matrix.");
        }

        // Common entry for the three matrix types. The type id is compared before the pointer is
        // cast, since the void pointer itself carries no type, and the null check comes before the
        // first write through it.
        template<class M, int Rows, int Columns>
        Result Load(void* outputValue, const Uuid& outputValueTypeId, const rapidjson::Value& inputValue, JsonDeserializerContext& context,
                    bool isExplicitDefault)
        {
            VQ_Assert(outputValueTypeId == VqTypeInfo<M>::Uuid(), "Unable to deserialize Matrix%zux%zu to json because the provided type is %s",
                      static_cast<std::size_t>(Rows), static_cast<std::size_t>(Columns), outputValueTypeId.ToFixedString().c_str());
            // Another type's object: the elements written over it would corrupt it.
            if (outputValueTypeId != VqTypeInfo<M>::Uuid())
            {
                return context.Report(Tasks::ReadField, Outcomes::Catastrophic, "Unable to load a math matrix into an object of another type.");
            }
            if (!outputValue)
            {
                VQ_Assert(false, "Output value for JsonMatrix%zux%zuSerializer can't be null.", static_cast<std::size_t>(Rows),
                          static_cast<std::size_t>(Columns));
                return context.Report(Tasks::ReadField, Outcomes::Catastrophic, "Output value for a math matrix can't be null.");
            }
            M& output = *static_cast<M*>(outputValue);
            // Handled ahead of the shape dispatch, so an explicit default reports defaults used
            // without reaching LoadObject.
            if (isExplicitDefault)
            {
                output = M::CreateIdentity();
                return context.Report(Tasks::ReadField, Outcomes::DefaultsUsed, "Matrix value set to identity matrix.");
            }
            // Passes one callback for each accepted shape; both capture by reference and write
            // into the same output. The two messages cover a JSON type that is not supported and
            // one that is not recognised.
            return LoadArrayOrObject(
                inputValue, context, [&] { return LoadArray<M, Rows, Columns>(output, inputValue, context); },
                [&] { return LoadObject<M, Columns>(output, inputValue, context); }, "Unsupported type. Math matrix can only be read from arrays or objects.",
                "Unknown json type encountered in math matrix.");
        }

        // Writes the matrix as a flat array. The checks run in a fixed order: type, null, equality
        // with the default, finite elements, and then the output. Failures set the JSON value to
        // null, so that it cannot be mistaken for the empty object that stands for a default.
        template<class M, int Rows, int Columns>
        Result StoreArray(rapidjson::Value& outputValue, const void* inputValue, const void* defaultValue, const Uuid& valueTypeId,
                          JsonSerializerContext& context)
        {
            VQ_Assert(valueTypeId == VqTypeInfo<M>::Uuid(), "Unable to serialize Matrix%zux%zu to json because the provided type is %s",
                      static_cast<std::size_t>(Rows), static_cast<std::size_t>(Columns), valueTypeId.ToFixedString().c_str());
            if (valueTypeId != VqTypeInfo<M>::Uuid())
            {
                outputValue.SetNull();
                return context.Report(Tasks::WriteValue, Outcomes::Catastrophic, "Unable to store a math matrix from an object of another type.");
            }
            if (!inputValue)
            {
                VQ_Assert(false, "Input value for JsonMatrix%zux%zuSerializer can't be null.", static_cast<std::size_t>(Rows),
                          static_cast<std::size_t>(Columns));
                outputValue.SetNull();
                return context.Report(Tasks::WriteValue, Outcomes::Catastrophic, "Input value for a math matrix can't be null.");
            }
            const M& input = *static_cast<const M*>(inputValue);
            // Without a default to compare against, or when the context keeps defaults, the matrix
            // is written out in full even if it is the identity.
            if (defaultValue && !context.ShouldKeepDefaults())
            {
                const M& defaults = *static_cast<const M*>(defaultValue);
                bool equal = true;
                for (int row = 0; row < Rows; ++row)
                {
                    for (int column = 0; column < Columns; ++column)
                    {
                        // Exact comparison over the whole matrix, the fourth row of a 4x4
                        // included. A NaN is unequal even to itself, so such a matrix never passes
                        // as default and goes on to the finite check.
                        equal = equal && input.GetElement(row, column) == defaults.GetElement(row, column);
                    }
                }
                if (equal)
                {
                    // Nothing is written here: outputValue keeps the empty object that Store put
                    // into it before the call.
                    return context.Report(Tasks::WriteValue, Outcomes::DefaultsUsed, "Default math Matrix used.");
                }
            }
            // JSON numbers cannot express NaN or infinity. Checking the elements in a pass of
            // their own, before the array is started, means that a refused matrix leaves no
            // partial array behind.
            for (int row = 0; row < Rows; ++row)
            {
                for (int column = 0; column < Columns; ++column)
                {
                    if (!std::isfinite(input.GetElement(row, column)))
                    {
                        // Not even the empty object: that is the explicit default, and would load as one.
                        outputValue.SetNull();
                        return SerializerInternal::ReportNotFiniteNumber(context);
                    }
                }
            }
            outputValue.SetArray();
            for (int row = 0; row < Rows; ++row)
            {
                for (int column = 0; column < Columns; ++column)
                {
                    // Widening a float to double is exact, so the stored number carries the
                    // element's full value. The array grows through the context's allocator.
                    outputValue.PushBack(static_cast<double>(input.GetElement(row, column)), context.GetJsonAllocator());
                }
            }
            return context.Report(Tasks::WriteValue, Outcomes::Success, "Math Matrix successfully stored.");
        }
    } // namespace JsonMathMatrixSerializerInternal

// Defines Load and Store for one serializer class by forwarding to the templates. Store turns the
// output into an empty object before calling StoreArray, which relies on it when the value equals
// the default.
#define VQ_JSON_MATH_MATRIX_SERIALIZER_IMPL(ClassName, Type, Rows, Columns)                                                           \
    Result ClassName::Load(void* outputValue, const Uuid& outputValueTypeId, const rapidjson::Value& inputValue,                        \
                           JsonDeserializerContext& context)                                                                            \
    {                                                                                                                                  \
        return JsonMathMatrixSerializerInternal::Load<Type, Rows, Columns>(outputValue, outputValueTypeId, inputValue, context,        \
                                                                           IsExplicitDefault(inputValue));                             \
    }                                                                                                                                  \
    Result ClassName::Store(rapidjson::Value& outputValue, const void* inputValue, const void* defaultValue, const Uuid& valueTypeId,    \
                            JsonSerializerContext& context)                                                                             \
    {                                                                                                                                  \
        outputValue.SetObject();                                                                                                       \
        return JsonMathMatrixSerializerInternal::StoreArray<Type, Rows, Columns>(outputValue, inputValue, defaultValue, valueTypeId,   \
                                                                                 context);                                             \
    }

    // Rows and Columns must match the matrix type: they set the array length, the element indices
    // used and, through Columns, whether an object's translation is read.
    VQ_JSON_MATH_MATRIX_SERIALIZER_IMPL(JsonMatrix3x3Serializer, Matrix3x3, 3, 3)
    VQ_JSON_MATH_MATRIX_SERIALIZER_IMPL(JsonMatrix3x4Serializer, Matrix3x4, 3, 4)
    VQ_JSON_MATH_MATRIX_SERIALIZER_IMPL(JsonMatrix4x4Serializer, Matrix4x4, 4, 4)

#undef VQ_JSON_MATH_MATRIX_SERIALIZER_IMPL
} // namespace VQ
