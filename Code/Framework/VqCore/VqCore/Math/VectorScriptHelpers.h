#pragma once
// The pieces the script classes of the vector and matrix types share: the
// operator functions bound as methods, the typed argument reads of their
// generic script functions and the report of a refused script construction.
// Included only by the files that register those classes.

#include <VqCore/Math/NumberConversion.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/Math/Vector3.h>
#include <VqCore/Math/Vector4.h>
#include <VqCore/RTTI/BehaviorClassBuilder.h>
#include <VqCore/Script/ScriptDataContext.h>

#include <new>

namespace VQ
{
    namespace Internal
    {
        namespace ScriptMath
        {
            namespace Attr = Script::Attributes;
            using ClassBuilderBase = Internal::ClassBuilderBase;

            inline constexpr Attr::ExcludeFlags Excluded = Attr::ExcludeFlags::ListAndDocumentation;
            inline constexpr float Tolerance = 0.001f;
            inline constexpr float FloatEpsilon = 1.1920929e-7f;

            //! Sends the text to the script context's error function with a stack trace; the format may hold one %d.
            void ReportScriptError(const ScriptDataContext& dc, const char* format, int count = 0);

            //! Default values for a method; none while the context removes its reflection, when nothing would own them.
            template<class... Values>
            BehaviorValues* Defaults(const BehaviorContext& context, Values... values)
            {
                return context.IsRemovingReflection() ? nullptr : BehaviorMakeDefaultValues(values...);
            }

            //! The parameter names of the explicit "Divide By Number (/)" overload.
            inline VQStd::array<BehaviorParameterOverrides, 2> DivideByNumberParameters()
            {
                return { BehaviorParameterOverrides("Source", "The source value gets divided."),
                    BehaviorParameterOverrides("Divisor", "The value that divides Source.") };
            }

            inline BehaviorParameterOverrides LengthSource()
            {
                return BehaviorParameterOverrides("Source", "The source of the magnitude calculation.");
            }

            template<class T>
            T Unary(const T* self) { return -*self; }
            template<class T>
            T MultiplyFloat(const T* self, float s) { return *self * s; }
            template<class T>
            T MultiplySame(const T* self, const T& other) { return *self * other; }
            template<class T>
            T DivideFloat(const T* self, float s) { return *self / s; }
            template<class T>
            T DivideSame(const T* self, const T& other) { return *self / other; }
            template<class T>
            bool Equal(const T* self, const T& other) { return *self == other; }
            template<class T>
            bool LessThan(const T* self, const T& other) { return self->IsLessThan(other); }
            template<class T>
            bool LessEqualThan(const T* self, const T& other) { return self->IsLessEqualThan(other); }
            template<class T>
            T Add(const T* self, const T& other) { return *self + other; }
            template<class T>
            T Subtract(const T* self, const T& other) { return *self - other; }
            template<class T>
            T Clone(const T& source) { return source; }

            //! True when the arguments from first on, count of them, are all numbers; then reads them.
            bool ReadNumbers(const ScriptDataContext& dc, int first, int count, float* values);

            //! The argument as an instance of T, or null when it is another type.
            template<class T>
            const T* ReadObject(const ScriptDataContext& dc, int index)
            {
                const T* value = nullptr;
                return dc.ReadArg(index, value) ? value : nullptr;
            }

            //! Pushes self times (or divided by) the one argument when it is a number or a T; false when nothing was pushed.
            template<bool Divide, class T>
            bool PushScaled(const T& self, ScriptDataContext& dc)
            {
                if (dc.GetNumArguments() != 1)
                {
                    return false;
                }
                if (dc.IsNumber(0))
                {
                    float s = 0.0f;
                    dc.ReadArg(0, s);
                    if constexpr (Divide)
                    {
                        dc.PushResult(self / s);
                    }
                    else
                    {
                        dc.PushResult(self * s);
                    }
                    return true;
                }
                if (const T* other = ReadObject<T>(dc, 0))
                {
                    if constexpr (Divide)
                    {
                        dc.PushResult(self / *other);
                    }
                    else
                    {
                        dc.PushResult(self * *other);
                    }
                    return true;
                }
                return false;
            }

            //! The class attributes and constructors every vector class opens with: splatting one float, or one float per component.
            //! The builder belongs to the caller, which keeps it alive while the members are added.
            template<class T, class... Components>
            ClassBuilderBase* ReflectVectorClass(ClassBuilderBase* builder, void (*constructor)(T*, ScriptDataContext&))
            {
                return builder
                    ->Attribute(Attr::Scope, Attr::ScopeFlags::Common)
                    ->Attribute(Attr::Module, "math")
                    ->Attribute(Attr::ExcludeFrom, Attr::ExcludeFlags::All)
                    ->template ConstructorWithClass<T, float>()
                    ->template ConstructorWithClass<T, Components...>()
                    ->Attribute(Attr::Storage, Attr::StorageType::Value)
                    ->Attribute(Attr::ConstructorOverride, constructor)
                    ->Attribute(Attr::GenericConstructorOverride, +[](T* v) { ::new (static_cast<void*>(v)) T(0.0f); });
            }

            //! "Unary", "ToString" and the products and quotients by a number (through the generic) and per component.
            template<class T>
            ClassBuilderBase* ReflectScaling(ClassBuilderBase* builder, VQStd::string (*toString)(const T&), const char* multiplySame,
                const char* divideSame, void (*multiplyGeneric)(const T*, ScriptDataContext&), void (*divideGeneric)(const T*, ScriptDataContext&))
            {
                return builder->Method("Unary", &Unary<T>)
                    ->Attribute(Attr::Operator, Attr::OperatorType::Unary)
                    ->Method("ToString", toString)
                    ->Attribute(Attr::Operator, Attr::OperatorType::ToString)
                    ->Method("MultiplyFloat", &MultiplyFloat<T>)
                    ->Attribute(Attr::MethodOverride, multiplyGeneric)
                    ->Attribute(Attr::Operator, Attr::OperatorType::Mul)
                    ->Method(multiplySame, &MultiplySame<T>)
                    ->Attribute(Attr::Ignore, 0)
                    ->Method("DivideFloat", &DivideFloat<T>)
                    ->Attribute(Attr::MethodOverride, divideGeneric)
                    ->Attribute(Attr::Operator, Attr::OperatorType::Div)
                    ->Attribute(Attr::ExcludeFrom, Excluded)
                    ->Method(divideSame, &DivideSame<T>)
                    ->Attribute(Attr::Ignore, 0);
            }

            //! "Equal", "LessThan", "LessEqualThan", "Add" and "Subtract", bound to their operators.
            template<class T>
            ClassBuilderBase* ReflectComparisonsAndSums(ClassBuilderBase* builder)
            {
                return builder->Method("Equal", &Equal<T>)
                    ->Attribute(Attr::Operator, Attr::OperatorType::Equal)
                    ->Attribute(Attr::ExcludeFrom, Excluded)
                    ->Method("LessThan", &LessThan<T>)
                    ->Attribute(Attr::Operator, Attr::OperatorType::LessThan)
                    ->Attribute(Attr::ExcludeFrom, Excluded)
                    ->Method("LessEqualThan", &LessEqualThan<T>)
                    ->Attribute(Attr::Operator, Attr::OperatorType::LessEqualThan)
                    ->Attribute(Attr::ExcludeFrom, Excluded)
                    ->Method("Add", &Add<T>)
                    ->Attribute(Attr::Operator, Attr::OperatorType::Add)
                    ->Method("Subtract", &Subtract<T>)
                    ->Attribute(Attr::Operator, Attr::OperatorType::Sub);
            }

            //! "IsClose" and "IsZero" with their default tolerances, then the four ordering tests.
            template<class T>
            ClassBuilderBase* ReflectClosenessAndOrder(ClassBuilderBase* builder, const BehaviorContext& context)
            {
                return builder->Method("IsClose", &T::IsClose, nullptr, Defaults(context, Tolerance))
                    ->Method("IsZero", &T::IsZero, nullptr, Defaults(context, FloatEpsilon))
                    ->Method("IsLessThan", &LessThan<T>)
                    ->Attribute(Attr::ExcludeFrom, Excluded)
                    ->Method("IsLessEqualThan", &LessEqualThan<T>)
                    ->Attribute(Attr::ExcludeFrom, Excluded)
                    ->Method("IsGreaterThan", &T::IsGreaterThan)
                    ->Attribute(Attr::ExcludeFrom, Excluded)
                    ->Method("IsGreaterEqualThan", &T::IsGreaterEqualThan)
                    ->Attribute(Attr::ExcludeFrom, Excluded);
            }

            //! "GetNormalized" through "IsNormalized" as the three- and four-component vectors list them.
            template<class T>
            ClassBuilderBase* ReflectNormalization(ClassBuilderBase* builder, const BehaviorContext& context)
            {
                return builder->Method("GetNormalized", &T::GetNormalized)
                    ->Attribute(Attr::ExcludeFrom, Excluded)
                    ->Method("Normalize", &T::Normalize)
                    ->Attribute(Attr::ExcludeFrom, Excluded)
                    ->Method("NormalizeWithLength", &T::NormalizeWithLength)
                    ->Attribute(Attr::ExcludeFrom, Excluded)
                    ->Method("GetNormalizedSafe", &T::GetNormalizedSafe, nullptr, Defaults(context, Tolerance))
                    ->Method("NormalizeSafe", &T::NormalizeSafe, nullptr, Defaults(context, Tolerance))
                    ->Attribute(Attr::ExcludeFrom, Excluded)
                    ->Method("NormalizeSafeWithLength", &T::NormalizeSafeWithLength, nullptr, Defaults(context, Tolerance))
                    ->Attribute(Attr::ExcludeFrom, Excluded)
                    ->Method("IsNormalized", &T::IsNormalized, nullptr, Defaults(context, Tolerance));
            }

            //! "ConstructFromValues" and the explicit "Divide By Number (/)" member that closes every vector class.
            template<class T, class Construct>
            ClassBuilderBase* ReflectConstructAndDivideExplicit(ClassBuilderBase* builder, Construct construct)
            {
                return builder->Method("ConstructFromValues", construct)
                    ->Method("DivideFloatExplicit", &DivideFloat<T>, nullptr, DivideByNumberParameters())
                    ->Attribute(Attr::ExplicitOverload, ExplicitOverloadInfo("Divide By Number (/)", "Math"))
                    ->Attribute(Attr::OverloadArgumentGroup, OverloadArgumentGroupInfo({ "DivideGroup", "" }, { "DivideGroup" }));
            }

            //! Assigns N numbers read from the arguments; false, leaving the value, when one of them is not a number.
            template<class T, int N, T (*Create)(const float*)>
            bool AssignNumbers(T& self, const ScriptDataContext& dc)
            {
                float values[N] = {};
                if (!ReadNumbers(dc, 0, N, values))
                {
                    return false;
                }
                self = Create(values);
                return true;
            }

            //! The "Set" forms every vector accepts: one number for all components, or one number per component.
            template<class T, int N, T (*Create)(const float*)>
            bool SetFromNumbers(T& self, const ScriptDataContext& dc)
            {
                const int count = dc.GetNumArguments();
                float s = 0.0f;
                if (count == 1 && ReadNumbers(dc, 0, 1, &s))
                {
                    self = T(s);
                    return true;
                }
                return count == N && AssignNumbers<T, N, Create>(self, dc);
            }

            //! The texts a vector's script constructor reports; the count text holds one %d.
            struct ConstructorTexts
            {
                const char* m_oneArgument;
                const char* m_numbers;
                const char* m_count;
            };

            //! The script constructor every vector shares: none, one number to splat, one object that fromObject
            //! converts, or N numbers. A refused call is reported and leaves the value zero.
            template<class T, int N, T (*Create)(const float*)>
            void ConstructVector(T* self, const ScriptDataContext& dc, bool (*fromObject)(T&, const ScriptDataContext&), const ConstructorTexts& texts)
            {
                ::new (static_cast<void*>(self)) T(0.0f);
                const int count = dc.GetNumArguments();
                float s = 0.0f;
                if (count == 0)
                {
                    return;
                }
                if (count == 1)
                {
                    if (ReadNumbers(dc, 0, 1, &s))
                    {
                        *self = T(s);
                    }
                    else if (!fromObject(*self, dc))
                    {
                        ReportScriptError(dc, texts.m_oneArgument);
                    }
                }
                else if (count == N)
                {
                    if (!AssignNumbers<T, N, Create>(*self, dc))
                    {
                        ReportScriptError(dc, texts.m_numbers);
                    }
                }
                else
                {
                    ReportScriptError(dc, texts.m_count, count);
                }
            }

            //! The (index, x, y, z, w), (index, Vector3, w) and (index, Vector4) forms of a matrix's four-lane row or
            //! column setter; false, changing nothing, when the arguments are none of them.
            template<class M>
            bool SetFourLaneLine(M& self, const ScriptDataContext& dc, void (M::*setter)(int, const Vector4&))
            {
                const int count = dc.GetNumArguments();
                if (count < 2 || !dc.IsNumber(0))
                {
                    return false;
                }
                int index = 0;
                dc.ReadArg(0, index);
                float values[4] = {};
                if (count >= 5)
                {
                    if (!ReadNumbers(dc, 1, 4, values))
                    {
                        return false;
                    }
                    (self.*setter)(index, Vector4::CreateFromFloat4(values));
                    return true;
                }
                if (count == 3)
                {
                    const Vector3* v = ReadObject<Vector3>(dc, 1);
                    if (!v || !ReadNumbers(dc, 2, 1, values))
                    {
                        return false;
                    }
                    (self.*setter)(index, Vector4::CreateFromVector3AndFloat(*v, values[0]));
                    return true;
                }
                const Vector4* v = ReadObject<Vector4>(dc, 1);
                if (!v)
                {
                    return false;
                }
                (self.*setter)(index, *v);
                return true;
            }

            //! The (index, Vector3) and (index, x, y, z) forms of a matrix's three-lane row or column setter; false,
            //! changing nothing, when the arguments are neither.
            template<class M>
            bool SetThreeLaneLine(M& self, const ScriptDataContext& dc, void (M::*setter)(int, const Vector3&))
            {
                const int count = dc.GetNumArguments();
                if ((count == 2 || count == 3) && dc.IsNumber(0))
                {
                    if (const Vector3* v = ReadObject<Vector3>(dc, 1))
                    {
                        int index = 0;
                        dc.ReadArg(0, index);
                        (self.*setter)(index, *v);
                        return true;
                    }
                    return false;
                }
                float values[4] = {};
                if (count >= 4 && ReadNumbers(dc, 0, 4, values))
                {
                    // A NaN or out-of-range index has no integer: refused rather than converted.
                    const NumberConversion::Checked<int> index = NumberConversion::ToInteger<int>(values[0]);
                    if (!index)
                    {
                        return false;
                    }
                    (self.*setter)(index.GetValue(), Vector3(values[1], values[2], values[3]));
                    return true;
                }
                return false;
            }

            //! The (Vector3) and (number, number, number) forms of SetTranslation; false, changing nothing, otherwise.
            template<class T>
            bool SetTranslationFromArguments(T& self, const ScriptDataContext& dc)
            {
                const int count = dc.GetNumArguments();
                float values[3] = {};
                if (count == 3 && ReadNumbers(dc, 0, 3, values))
                {
                    self.SetTranslation(Vector3::CreateFromFloat3(values));
                    return true;
                }
                const Vector3* v = count == 1 ? ReadObject<Vector3>(dc, 0) : nullptr;
                if (v)
                {
                    self.SetTranslation(*v);
                }
                return v != nullptr;
            }

            //! A matrix times the one argument: a matrix of its own kind, a Vector3 or a Vector4.
            //! Anything else is reported with the given text and gives the identity.
            template<class Matrix>
            void MultiplyByMatrixOrVector(const Matrix& self, ScriptDataContext& dc, const char* refusal)
            {
                if (dc.GetNumArguments() == 1)
                {
                    if (const Matrix* m = ReadObject<Matrix>(dc, 0))
                    {
                        dc.PushResult(self * *m);
                        return;
                    }
                    if (const Vector3* v3 = ReadObject<Vector3>(dc, 0))
                    {
                        dc.PushResult(self * *v3);
                        return;
                    }
                    if (const Vector4* v4 = ReadObject<Vector4>(dc, 0))
                    {
                        dc.PushResult(self * *v4);
                        return;
                    }
                }
                VQ_Error("Script", false, "%s", refusal);
                dc.PushResult(Matrix::CreateIdentity());
            }
        } // namespace ScriptMath
    } // namespace Internal
} // namespace VQ
