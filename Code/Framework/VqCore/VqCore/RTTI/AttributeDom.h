#pragma once
// How attribute values and function arguments cross into document values and
// back: booleans, numbers, Crc32s, enums, strings, pairs and vectors of these
// have a plain form; pointers travel as marshalled pointer objects; other
// results become opaque copies. Used by the attribute kinds' DOM operations.

#include <VqCore/DOM/DomValue.h>
#include <VqCore/Math/Crc.h>
#include <VqCore/Serialization/AnyTypeRegistry.h>
#include <VqCore/Serialization/PointerObject.h>
#include <VqCore/std/containers.h>

#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

namespace VQ
{
    class Attribute;

    namespace Internal
    {
        // Implemented with the document utilities, which this header does not pull in.
        Dom::Value MarshalPointerToDom(const void* pointer, const Uuid& pointeeType);
        //! A null type id accepts any marshalled pointer.
        void* MarshalDomToPointer(const Dom::Value& value, const Uuid& pointeeType);
        //! The instance as a C (an up- or down-cast through the application's serialize context); null when it is none.
        void* CastInstance(const PointerObject& instance, const Uuid& targetType);
        //! {"$type": "VQ::Attribute", "attribute": the attribute's address typed as attributeType}.
        Dom::Value AttributeDefaultDomForm(const Attribute* attribute, const Uuid& attributeType);
        //! Element 0 of the argument array as the instance: null, a marshalled pointer or an opaque value of the type.
        bool DomArgumentsInstance(const Dom::Value& arguments, std::size_t argumentCount, const Uuid& instanceType, void*& instance);

        template<class T>
        struct IsStdPair : std::false_type
        {
        };
        template<class A, class B>
        struct IsStdPair<std::pair<A, B>> : std::true_type
        {
        };
        template<class T>
        struct IsVQVector : std::false_type
        {
        };
        template<class E, class A>
        struct IsVQVector<VQStd::vector<E, A>> : std::true_type
        {
        };

        //! The plain document form of the value; none for types without one.
        template<class T>
        std::optional<Dom::Value> ToDomValue(const T& value)
        {
            using Plain = std::remove_cvref_t<T>;
            if constexpr (std::is_same_v<Plain, bool>)
            {
                return Dom::Value(value);
            }
            else if constexpr (std::is_same_v<Plain, Crc32>)
            {
                return Dom::Value(static_cast<u64>(static_cast<u32>(value)));
            }
            else if constexpr (std::is_enum_v<Plain>)
            {
                return ToDomValue(static_cast<std::underlying_type_t<Plain>>(value));
            }
            else if constexpr (std::is_integral_v<Plain> && std::is_signed_v<Plain>)
            {
                return Dom::Value(static_cast<s64>(value));
            }
            else if constexpr (std::is_integral_v<Plain>)
            {
                return Dom::Value(static_cast<u64>(value));
            }
            else if constexpr (std::is_floating_point_v<Plain>)
            {
                return Dom::Value(static_cast<double>(value));
            }
            else if constexpr (std::is_same_v<Plain, const char*> || std::is_same_v<Plain, char*>)
            {
                return Dom::Value(value ? VQStd::string_view(value) : VQStd::string_view(), true);
            }
            else if constexpr (std::is_convertible_v<const Plain&, VQStd::string_view>)
            {
                return Dom::Value(VQStd::string_view(value), true);
            }
            else if constexpr (IsStdPair<Plain>::value)
            {
                std::optional<Dom::Value> first = ToDomValue(value.first);
                std::optional<Dom::Value> second = ToDomValue(value.second);
                if (!first || !second)
                {
                    return std::nullopt;
                }
                Dom::Value array(Dom::Type::Array);
                array.ArrayPushBack(std::move(*first));
                array.ArrayPushBack(std::move(*second));
                return array;
            }
            else if constexpr (IsVQVector<Plain>::value)
            {
                Dom::Value array(Dom::Type::Array);
                for (const auto& element : value)
                {
                    std::optional<Dom::Value> converted = ToDomValue(element);
                    if (!converted)
                    {
                        return std::nullopt;
                    }
                    array.ArrayPushBack(std::move(*converted));
                }
                return array;
            }
            else
            {
                return std::nullopt;
            }
        }

        //! A function's result: the plain form, a marshalled pointer, else an opaque copy.
        template<class R>
        Dom::Value ResultToDomValue(const R& result)
        {
            using Plain = std::remove_cvref_t<R>;
            if (std::optional<Dom::Value> plain = ToDomValue(result))
            {
                return std::move(*plain);
            }
            if constexpr (std::is_same_v<Plain, Dom::Value>)
            {
                return result;
            }
            else if constexpr (std::is_pointer_v<Plain>)
            {
                return MarshalPointerToDom(result, VqTypeInfo<std::remove_cv_t<std::remove_pointer_t<Plain>>>::Uuid());
            }
            else if constexpr (std::is_copy_constructible_v<Plain>)
            {
                Serialize::RecordAnyType<Plain>(VqTypeInfo<Plain>::Uuid());
                return Dom::Value::FromOpaqueValue(Dom::OpaqueType(result));
            }
            else
            {
                return Dom::Value();
            }
        }

        template<class T>
        bool IntegerFromDom(const Dom::Value& value, T& out)
        {
            if (value.IsInt() && std::in_range<T>(value.GetInt64()))
            {
                out = static_cast<T>(value.GetInt64());
                return true;
            }
            if (value.IsUint() && std::in_range<T>(value.GetUint64()))
            {
                out = static_cast<T>(value.GetUint64());
                return true;
            }
            return false;
        }

        //! Reads an argument of storage type T; false when the value has no such form.
        //! A string view argument views the value's own text, which outlives the call.
        template<class T>
        bool FromDomValue(const Dom::Value& value, T& out)
        {
            if constexpr (std::is_same_v<T, Dom::Value>)
            {
                out = value;
                return true;
            }
            else if constexpr (std::is_same_v<T, bool>)
            {
                if (!value.IsBool())
                {
                    return false;
                }
                out = value.GetBool();
                return true;
            }
            else if constexpr (std::is_same_v<T, Crc32>)
            {
                u32 raw = 0;
                if (!IntegerFromDom(value, raw))
                {
                    return false;
                }
                out = Crc32(raw);
                return true;
            }
            else if constexpr (std::is_enum_v<T>)
            {
                std::underlying_type_t<T> raw{};
                if (!IntegerFromDom(value, raw))
                {
                    return false;
                }
                out = static_cast<T>(raw);
                return true;
            }
            else if constexpr (std::is_integral_v<T>)
            {
                return IntegerFromDom(value, out);
            }
            else if constexpr (std::is_floating_point_v<T>)
            {
                if (!value.IsNumber())
                {
                    return false;
                }
                out = static_cast<T>(value.GetDouble());
                return true;
            }
            else if constexpr (std::is_same_v<T, VQStd::string_view> || std::is_same_v<T, VQStd::string> || std::is_same_v<T, std::string>)
            {
                if (!value.IsString())
                {
                    return false;
                }
                const VQStd::string_view text = value.GetString();
                out = T(text.data(), text.size());
                return true;
            }
            else if constexpr (std::is_pointer_v<T>)
            {
                using Pointee = std::remove_cv_t<std::remove_pointer_t<T>>;
                if (value.IsNull())
                {
                    out = nullptr;
                    return true;
                }
                Uuid pointeeType;
                if constexpr (!std::is_void_v<Pointee>)
                {
                    pointeeType = VqTypeInfo<Pointee>::Uuid();
                }
                void* pointer = MarshalDomToPointer(value, pointeeType);
                out = static_cast<T>(pointer);
                return pointer != nullptr;
            }
            else if constexpr (std::is_copy_assignable_v<T>)
            {
                const T* held = static_cast<const T*>(MarshalDomToPointer(value, VqTypeInfo<T>::Uuid()));
                if (!held)
                {
                    return false;
                }
                out = *held;
                return true;
            }
            else
            {
                return false;
            }
        }

        template<class T>
        using DomArgumentStorage = std::remove_cvref_t<T>;

        //! Parameters are read into default-made storage first; signatures with other parameter types cannot be called from documents.
        template<class... Args>
        constexpr bool IsDomInvocable = (std::is_default_constructible_v<DomArgumentStorage<Args>> && ...);

        //! Converts elements first.. of the array into the storage tuple; false at the first that does not convert.
        template<class Tuple, std::size_t... I>
        bool DomArgumentsToStorage(const Dom::Value& arguments, std::size_t first, Tuple& storage, std::index_sequence<I...>)
        {
            return (FromDomValue(arguments[first + I], std::get<I>(storage)) && ...);
        }
    } // namespace Internal
} // namespace VQ
