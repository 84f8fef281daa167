#pragma once
// Typed attributes of property document nodes. A definition is a constant that
// knows an attribute's name and value type: how a value is written into a
// document value and read back, and how it converts to and from the reflection
// attributes that reflected classes carry. Callback definitions also invoke the
// callback a document value stands for, whatever form it has taken.

#include <VqFramework/DocumentPropertyEditor/LegacyAttributeReader.h>

#include <VqCore/DOM/DomNumber.h>
#include <VqCore/DOM/DomUtils.h>
#include <VqCore/DOM/DomValue.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/Math/Crc.h>
#include <VqCore/Math/Uuid.h>
#include <VqCore/Name/Name.h>
#include <VqCore/RTTI/Attribute.h>
#include <VqCore/RTTI/AttributeDom.h>
#include <VqCore/RTTI/ContainerTypeInfo.h>
#include <VqCore/RTTI/FunctionTypeInfo.h>
#include <VqCore/Serialization/PointerObject.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/expected.h>
#include <VqCore/std/string/fixed_string.h>
#include <VqCore/std/string/string.h>

#include <any>
#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>

namespace VQ::DocumentPropertyEditor
{
    namespace Nodes
    {
        enum class PropertyRefreshLevel : u32;
    }

    using AttributeName = VQStd::basic_fixed_string<char, 128>;
    using CallbackError = VQStd::basic_fixed_string<char, 128>;

    class AttributeDefinitionInterface
    {
    public:
        virtual Name GetName() const = 0;
        virtual Uuid GetTypeId() const = 0;
        //! The reflection attribute a legacy consumer needs for this document value; empty when none.
        virtual VQStd::shared_ptr<Attribute> DomValueToLegacyAttribute(const Dom::Value& value, bool convertValues = true) const = 0;
        //! The document value of a reflection attribute, read for the instance; null when none.
        virtual Dom::Value LegacyAttributeToDomValue(PointerObject instance, Attribute* attribute) const = 0;

    protected:
        // Definitions are constants with static storage; nothing is ever deleted through this base.
        ~AttributeDefinitionInterface() = default;
    };

    namespace Internal
    {
        template<class T>
        struct IsPairVector : std::false_type
        {
        };
        template<class A, class B, class Alloc>
        struct IsPairVector<std::vector<std::pair<A, B>, Alloc>> : std::true_type
        {
        };
        template<class T>
        struct IsFunction : std::false_type
        {
        };
        template<class Sig>
        struct IsFunction<VQStd::function<Sig>> : std::true_type
        {
        };

        //! The "value" member of a generic value: a bool, a string, or an integer in T's signedness.
        template<class T>
        Dom::Value GenericEntryValueToDom(const T& value)
        {
            if constexpr (std::is_same_v<T, bool>)
            {
                return Dom::Value(value);
            }
            else if constexpr (std::is_same_v<T, VQStd::string>)
            {
                return Dom::Value(VQStd::string_view(value), true);
            }
            else if constexpr (std::is_same_v<T, Crc32>)
            {
                return Dom::Value(static_cast<u64>(static_cast<u32>(value)));
            }
            else if constexpr (std::is_signed_v<T>)
            {
                return Dom::Value(static_cast<s64>(value));
            }
            else
            {
                return Dom::Value(static_cast<u64>(value));
            }
        }

        //! Empty when the member is not of T's kind (a bool, a string, a number).
        template<class T>
        std::optional<T> GenericEntryValueFromDom(const Dom::Value& value)
        {
            if constexpr (std::is_same_v<T, bool>)
            {
                return value.IsBool() ? std::optional<T>(value.GetBool()) : std::nullopt;
            }
            else if constexpr (std::is_same_v<T, VQStd::string>)
            {
                if (!value.IsString())
                {
                    return std::nullopt;
                }
                const VQStd::string_view text = value.GetString();
                return VQStd::string(text.data(), text.size());
            }
            else if constexpr (std::is_same_v<T, Crc32>)
            {
                Crc32 crc;
                if (!VQ::Internal::FromDomValue(value, crc))
                {
                    return std::nullopt;
                }
                return crc;
            }
            else
            {
                // A number T cannot hold is no value of the list: cut to T's width it would stand for another entry.
                const NumberConversion::Checked<T> number = Dom::Utils::NumberAs<T>(value);
                return number ? std::optional<T>(number.GetValue()) : std::nullopt;
            }
        }

        //! "value" and "description" members of a generic value; empty unless both are there, "value" is of T's
        //! kind and "description" is text.
        template<class T>
        std::optional<std::pair<T, VQStd::string>> GenericPairFromDom(const Dom::Value& value)
        {
            if (!value.IsObject() || !value.HasMember("value") || !value.HasMember("description") || !value["description"].IsString())
            {
                return std::nullopt;
            }
            std::optional<T> number = GenericEntryValueFromDom<T>(value["value"]);
            if (!number)
            {
                return std::nullopt;
            }
            const VQStd::string_view description = value["description"].GetString();
            return std::pair<T, VQStd::string>(*number, VQStd::string(description.data(), description.size()));
        }

        template<class T>
        Dom::Value GenericPairToDom(const std::pair<T, VQStd::string>& pair)
        {
            Dom::Value object(Dom::Type::Object);
            object.AddMember(VQStd::string_view("value"), GenericEntryValueToDom(pair.first));
            object.AddMember(VQStd::string_view("description"), Dom::Value(VQStd::string_view(pair.second), true));
            return object;
        }

        //! A copy of the T that an opaque value holds by value.
        template<class T>
        std::optional<T> OpaqueAs(const Dom::Value& value)
        {
            if (!value.IsOpaqueValue())
            {
                return std::nullopt;
            }
            if (const T* held = std::any_cast<T>(&value.GetOpaqueValue()))
            {
                return *held;
            }
            return std::nullopt;
        }

        //! A marshalled pointer that names its pointee's type id also where the type has no name to write.
        Dom::Value TypedPointerArgument(const void* pointer, const Uuid& pointeeType);

        template<class A>
        Dom::Value CallbackArgumentToDom(const A& argument)
        {
            using Plain = std::remove_cvref_t<A>;
            if constexpr (std::is_pointer_v<Plain>)
            {
                using Pointee = std::remove_cv_t<std::remove_pointer_t<Plain>>;
                if constexpr (!std::is_void_v<Pointee> && !std::is_same_v<Pointee, char>)
                {
                    return TypedPointerArgument(argument, VqTypeInfo<Pointee>::Uuid());
                }
            }
            return VQ::Internal::ResultToDomValue(argument);
        }

        //! A string list: an opaque list, a marshalled pointer to one, else the value loaded through the JSON serialization.
        std::optional<VQStd::vector<VQStd::string>> StringListFromDom(const Dom::Value& value);

        //! The generic conversion: an opaque T, else the plain document form of T.
        template<class T>
        std::optional<T> ValueToType(const Dom::Value& value)
        {
            if constexpr (std::is_same_v<T, VQStd::vector<VQStd::string>>)
            {
                return StringListFromDom(value);
            }
            if (std::optional<T> held = OpaqueAs<T>(value))
            {
                return held;
            }
            if constexpr (std::is_default_constructible_v<T> && !IsFunction<T>::value)
            {
                T converted{};
                if (VQ::Internal::FromDomValue(value, converted))
                {
                    return converted;
                }
            }
            return std::nullopt;
        }

        //! An opaque document value holding a copy of the value, typed by T's id.
        template<class T>
        Dom::Value OpaqueFromType(const T& value)
        {
            return Dom::Utils::MarshalOpaqueValue(&value, Dom::Utils::GetMarshalTypeTraits<T>(), Dom::Utils::GetTypeHandler<T>());
        }

        //! The instance's address as an opaque untyped pointer, the leading argument of a legacy call.
        Dom::Value InstanceArguments(const PointerObject& instance);

        //! The DOM value of a document value definition for a reflection attribute (generic attributes).
        Dom::Value GenericAttributeToDomValue(const PointerObject& instance, Attribute* attribute);
        VQStd::shared_ptr<Attribute> GenericAttributeFromDomValue(const Dom::Value& value);

        //! An opaque value that holds a pointer to a reflection attribute, as a legacy attribute is carried; else null.
        Attribute* HeldAttributePointer(const Dom::Value& value);

        Uuid TypeIdFromDom(const Dom::Value& value);
        Crc32 NameCrc(const Dom::Value& value);
        Dom::Value NameFromCrc(Crc32 crc);

        //! The attribute an object form `{"$type": "VQ::Attribute", "attribute": ...}` points to; null when its pointer
        //! was not handed out as one to an attribute (a pointer to anything else would be called as one).
        Attribute* LegacyAttributeOf(const Dom::Value& form);
        //! Calls a bound adapter message with a document array of arguments; empty when the value is none.
        std::optional<Dom::Value> InvokeBoundAdapterMessage(const Dom::Value& message, const Dom::Value& arguments);

        extern const char* const NonInvokableAttributeError;
        extern const char* const InvalidAttributeParametersError;
        extern const char* const WrongSignatureError;
        extern const char* const ReturnConversionError;
        extern const char* const NotANodeError;
        CallbackError MissingAttributeError(const Name& name);

        //! The value bits and name of a serialize-context enumeration constant that the attribute
        //! holds; false for any other attribute.
        bool ReadSerializedEnumConstant(Attribute* attribute, u64& value, VQStd::string& description);
    } // namespace Internal

    template<class T>
    class AttributeDefinition : public AttributeDefinitionInterface
    {
    public:
        using ValueType = T;

        explicit AttributeDefinition(std::string_view name)
            : m_name(name.data(), name.size())
        {
        }
        AttributeDefinition(const AttributeDefinition&) = delete;
        AttributeDefinition& operator=(const AttributeDefinition&) = delete;

        Name GetName() const override { return Name(std::string_view(m_name.data(), m_name.size())); }

        Uuid GetTypeId() const override
        {
            static const Uuid s_id = VqTypeInfo<T>::Uuid();
            return s_id;
        }

        VQStd::shared_ptr<Attribute> DomValueToLegacyAttribute(const Dom::Value& value, bool convertValues = true) const override
        {
            if constexpr (std::is_same_v<T, Dom::Value>)
            {
                return Internal::GenericAttributeFromDomValue(value);
            }
            else
            {
                if (!convertValues)
                {
                    return {};
                }
                std::optional<T> converted = DomToValue(value);
                if (!converted)
                {
                    return {};
                }
                return std::make_shared<AttributeData<T>>(std::move(*converted));
            }
        }

        Dom::Value LegacyAttributeToDomValue(PointerObject instance, Attribute* attribute) const override
        {
            if (!attribute)
            {
                return Dom::Value();
            }
            if constexpr (std::is_same_v<T, Dom::Value>)
            {
                return Internal::GenericAttributeToDomValue(instance, attribute);
            }
            else
            {
                T value{};
                if (Internal::ReadLegacyAttribute(attribute, instance.m_address, value))
                {
                    return ValueToDom(value);
                }
                const Dom::Value arguments = Internal::InstanceArguments(instance);
                return attribute->CanInvokeWithDomArguments(arguments) ? attribute->InvokeWithDomArguments(arguments) : Dom::Value();
            }
        }

        virtual Dom::Value ValueToDom(const T& value) const
        {
            if constexpr (std::is_same_v<T, bool> || std::is_same_v<T, double>)
            {
                return Dom::Value(value);
            }
            else if constexpr (std::is_enum_v<T>)
            {
                using Underlying = std::underlying_type_t<T>;
                return std::is_signed_v<Underlying> ? Dom::Value(static_cast<s64>(value)) : Dom::Value(static_cast<u64>(value));
            }
            else if constexpr (std::is_integral_v<T>)
            {
                return std::is_signed_v<T> ? Dom::Value(static_cast<s64>(value)) : Dom::Value(static_cast<u64>(value));
            }
            else if constexpr (std::is_same_v<T, VQStd::string_view>)
            {
                return Dom::Value(value, true);
            }
            else if constexpr (std::is_same_v<T, Dom::Value>)
            {
                return value;
            }
            else if constexpr (VQ::Internal::IsStdPair<T>::value)
            {
                return Internal::GenericPairToDom(value);
            }
            else if constexpr (Internal::IsPairVector<T>::value)
            {
                Dom::Value array(Dom::Type::Array);
                for (const auto& pair : value)
                {
                    array.ArrayPushBack(Internal::GenericPairToDom(pair));
                }
                return array;
            }
            else
            {
                return Internal::OpaqueFromType(value);
            }
        }

        virtual std::optional<T> DomToValue(const Dom::Value& value) const
        {
            if constexpr (std::is_same_v<T, bool>)
            {
                return value.IsBool() ? std::optional<T>(value.GetBool()) : std::nullopt;
            }
            else if constexpr (std::is_same_v<T, double>)
            {
                return value.IsNumber() ? std::optional<T>(value.GetDouble()) : std::nullopt;
            }
            else if constexpr (std::is_enum_v<T> || std::is_integral_v<T>)
            {
                using Integer = typename std::conditional_t<std::is_enum_v<T>, std::underlying_type<T>, std::type_identity<T>>::type;
                if (!value.IsNumber())
                {
                    return std::nullopt;
                }
                // Read at full width and cut to the type's own width.
                return std::is_signed_v<Integer> ? static_cast<T>(static_cast<Integer>(value.GetInt64()))
                                                 : static_cast<T>(static_cast<Integer>(value.GetUint64()));
            }
            else if constexpr (std::is_same_v<T, VQStd::string_view>)
            {
                return value.IsString() ? std::optional<T>(value.GetString()) : std::nullopt;
            }
            else if constexpr (std::is_same_v<T, Dom::Value>)
            {
                return value;
            }
            else if constexpr (VQ::Internal::IsStdPair<T>::value)
            {
                return Internal::GenericPairFromDom<typename T::first_type>(value);
            }
            else if constexpr (Internal::IsPairVector<T>::value)
            {
                if (!value.IsArray())
                {
                    return std::nullopt;
                }
                T list;
                for (const Dom::Value& element : value.GetArray())
                {
                    if (auto pair = Internal::GenericPairFromDom<typename T::value_type::first_type>(element))
                    {
                        list.push_back(std::move(*pair));
                    }
                }
                // An empty array is an empty list: a row whose values all went must lose them. Only an
                // array of which nothing converts is no list.
                return list.empty() && !value.IsArrayEmpty() ? std::nullopt : std::optional<T>(std::move(list));
            }
            else
            {
                return Internal::ValueToType<T>(value);
            }
        }

        //! The attribute of this name on a node or object, through this definition's conversion.
        std::optional<T> ReadFromNode(const Dom::Value& node) const
        {
            if (!node.IsNode() && !node.IsObject())
            {
                return std::nullopt;
            }
            const auto member = node.FindMember(GetName());
            if (member == node.MemberEnd())
            {
                return std::nullopt;
            }
            return DomToValue(member->second);
        }

    private:
        AttributeName m_name;
    };

    template<class T>
    using GenericValuePair = std::pair<T, VQStd::string>;

    //! One (value, description) pair, such as an enumeration constant.
    template<class T>
    class GenericValueAttributeDefinition : public AttributeDefinition<GenericValuePair<T>>
    {
        using Base = AttributeDefinition<GenericValuePair<T>>;

    public:
        using Base::Base;

        Dom::Value LegacyAttributeToDomValue(PointerObject instance, Attribute* attribute) const override
        {
            if (!attribute)
            {
                return Dom::Value();
            }
            GenericValuePair<T> pair;
            if (!ReadEnumConstant(attribute, pair) && !Internal::ReadLegacyAttribute(attribute, instance.m_address, pair) &&
                !ReadLiteralPair(attribute, instance.m_address, pair))
            {
                return Dom::Value();
            }
            return this->ValueToDom(pair);
        }

    private:
        //! The edit context's enumeration values carry their description as the literal it was given.
        static bool ReadLiteralPair(Attribute* attribute, void* instance, GenericValuePair<T>& pair)
        {
            std::pair<T, const char*> literal{};
            if (!Internal::ReadLegacyAttribute(attribute, instance, literal))
            {
                return false;
            }
            pair.first = literal.first;
            pair.second = literal.second ? literal.second : "";
            return true;
        }

        //! An enumeration reflected to the serialize context alone names its constants so; the
        //! constant's bits are cut to T.
        static bool ReadEnumConstant(Attribute* attribute, GenericValuePair<T>& pair)
        {
            if constexpr (std::is_integral_v<T> || std::is_same_v<T, Crc32>)
            {
                u64 bits = 0;
                if (!Internal::ReadSerializedEnumConstant(attribute, bits, pair.second))
                {
                    return false;
                }
                if constexpr (std::is_same_v<T, Crc32>)
                {
                    pair.first = Crc32(static_cast<u32>(bits));
                }
                else
                {
                    pair.first = static_cast<T>(bits);
                }
                return true;
            }
            else
            {
                (void)attribute;
                (void)pair;
                return false;
            }
        }
    };

    //! An ordered list of (value, description) pairs.
    template<class T>
    class GenericValueListAttributeDefinition : public AttributeDefinition<VQStd::vector<GenericValuePair<T>>>
    {
        using Base = AttributeDefinition<VQStd::vector<GenericValuePair<T>>>;

    public:
        using Base::Base;

        Dom::Value LegacyAttributeToDomValue(PointerObject instance, Attribute* attribute) const override
        {
            if (!attribute)
            {
                return Dom::Value();
            }
            VQStd::vector<GenericValuePair<T>> list;
            if (!Internal::ReadLegacyAttribute(attribute, instance.m_address, list))
            {
                return Dom::Value();
            }
            return this->ValueToDom(list);
        }
    };

    //! A type id; legacy attributes hold it as a Uuid.
    class TypeIdAttributeDefinition : public AttributeDefinition<Uuid>
    {
    public:
        using AttributeDefinition<Uuid>::AttributeDefinition;

        VQStd::shared_ptr<Attribute> DomValueToLegacyAttribute(const Dom::Value& value, bool convertValues = true) const override;
        Dom::Value LegacyAttributeToDomValue(PointerObject instance, Attribute* attribute) const override;
        Dom::Value ValueToDom(const Uuid& value) const override;
        std::optional<Uuid> DomToValue(const Dom::Value& value) const override;
    };

    //! A name; legacy attributes hold it as the Crc32 of its lower-cased text.
    class NamedCrcAttributeDefinition : public AttributeDefinition<Name>
    {
    public:
        using AttributeDefinition<Name>::AttributeDefinition;

        VQStd::shared_ptr<Attribute> DomValueToLegacyAttribute(const Dom::Value& value, bool convertValues = true) const override;
        Dom::Value LegacyAttributeToDomValue(PointerObject instance, Attribute* attribute) const override;
        Dom::Value ValueToDom(const Name& value) const override;
        std::optional<Name> DomToValue(const Dom::Value& value) const override;
    };

    template<class Signature>
    class CallbackAttributeDefinition;

    //! A callback. In a document it is an opaque function, a serialized legacy
    //! attribute, a bound adapter message, an array of these (all called, the
    //! last one answers), or a plain value that stands for the result itself.
    template<class R, class... Args>
    class CallbackAttributeDefinition<R(Args...)> : public AttributeDefinition<VQStd::function<R(Args...)>>
    {
        using Function = VQStd::function<R(Args...)>;
        using Base = AttributeDefinition<Function>;

    public:
        using Result = VQStd::expected<R, CallbackError>;
        using Base::Base;

        VQStd::shared_ptr<Attribute> DomValueToLegacyAttribute(const Dom::Value& value, bool convertValues = true) const override
        {
            (void)convertValues;
            if (Attribute* held = Internal::HeldAttributePointer(value))
            {
                // Shared without ownership: the attribute stays with whoever made it.
                return VQStd::shared_ptr<Attribute>(held, [](Attribute*) {});
            }
            std::optional<Function> function = this->DomToValue(value);
            // An empty function is no callable: the older handlers would call it and throw.
            if (!function || !*function)
            {
                return {};
            }
            return std::make_shared<AttributeInvocable<R(Args...)>>(std::move(*function));
        }

        Dom::Value LegacyAttributeToDomValue(PointerObject instance, Attribute* attribute) const override
        {
            return attribute ? attribute->GetAsDomValue(instance) : Dom::Value();
        }

        Result InvokeOnDomValue(const Dom::Value& value, Args... args) const
        {
            if (value.IsObject())
            {
                return InvokeObject(value, args...);
            }
            if (value.IsArray())
            {
                // A callback may release what holds the list (its node, when the editor rebuilds): the list is walked
                // from a copy, which keeps the callbacks alive to the end.
                const Dom::Value callbacks = value;
                Result result{ VQStd::unexpect, CallbackError() };
                for (const Dom::Value& element : callbacks.GetArray())
                {
                    result = InvokeOnDomValue(element, args...);
                }
                return result;
            }
            if (value.IsOpaqueValue())
            {
                if (const Function* function = std::any_cast<Function>(&value.GetOpaqueValue()))
                {
                    Function copy = *function;
                    if (!copy)
                    {
                        VQ_Assert(false, "Bad function call!");
                        return Failure("Bad function call!");
                    }
                    if constexpr (std::is_void_v<R>)
                    {
                        copy(args...);
                        return Result();
                    }
                    else
                    {
                        return Result(copy(args...));
                    }
                }
                return Failure(Internal::WrongSignatureError);
            }
            return ConvertResult(value);
        }

        Result InvokeOnDomNode(const Dom::Value& node, Args... args) const
        {
            if (!node.IsNode())
            {
                return Failure(Internal::NotANodeError);
            }
            const auto member = node.FindMember(this->GetName());
            if (member == node.MemberEnd())
            {
                return Result(VQStd::unexpect, Internal::MissingAttributeError(this->GetName()));
            }
            // The callback may release the node: the attribute is invoked from a copy of its own.
            const Dom::Value attribute = member->second;
            return InvokeOnDomValue(attribute, args...);
        }

    private:
        static Result Failure(const char* text) { return Result(VQStd::unexpect, CallbackError(text)); }

        //! A plain value as the callback's result.
        //! A callback's result, or a plain value standing for one. A refresh level is a number's low 32 bits; what a
        //! called callback answers with anything else asks for no refresh, while a plain non-number is no level at all.
        static Result ConvertResult(const Dom::Value& value, bool invoked = false)
        {
            if constexpr (std::is_void_v<R>)
            {
                (void)value;
                (void)invoked;
                return Result();
            }
            else if constexpr (std::is_same_v<std::remove_cvref_t<R>, Nodes::PropertyRefreshLevel>)
            {
                if (value.IsNumber())
                {
                    return Result(static_cast<R>(static_cast<u32>(value.GetUint64())));
                }
                return invoked ? Result(static_cast<R>(0)) : Failure(Internal::ReturnConversionError);
            }
            else if constexpr (std::is_same_v<std::remove_cvref_t<R>, VQStd::string>)
            {
                const VQStd::string_view text = value.IsString() ? value.GetString() : VQStd::string_view();
                return Result(VQStd::string(text.data(), text.size()));
            }
            else
            {
                if (std::optional<R> converted = Internal::ValueToType<R>(value))
                {
                    return Result(std::move(*converted));
                }
                return Failure(Internal::ReturnConversionError);
            }
        }

        //! Values and numbers in their plain form (enums as their integer), pointers as typed pointers to their
        //! object, anything else as an opaque copy: the forms a receiving callback's arguments convert from.
        static void AppendArguments(Dom::Value& array, Args... args)
        {
            (array.ArrayPushBack(Internal::CallbackArgumentToDom(args)), ...);
        }

        Result InvokeObject(const Dom::Value& value, Args... args) const
        {
            const auto type = value.FindMember(VQStd::string_view(Attribute::TypeField));
            if (type == value.MemberEnd() || !type->second.IsString())
            {
                return Failure(Internal::WrongSignatureError);
            }
            const VQStd::string_view typeName = type->second.GetString();
            if (typeName == "VQ::Attribute")
            {
                Dom::Value arguments(Dom::Type::Array);
                if (value.HasMember(VQStd::string_view(Attribute::InstanceField)))
                {
                    arguments.ArrayPushBack(value[VQStd::string_view(Attribute::InstanceField)]);
                }
                Attribute* const attribute = Internal::LegacyAttributeOf(value);
                if (!attribute || !attribute->IsCallable())
                {
                    return Failure(Internal::NonInvokableAttributeError);
                }
                AppendArguments(arguments, args...);
                if (!attribute->CanInvokeWithDomArguments(arguments))
                {
                    return Failure(Internal::InvalidAttributeParametersError);
                }
                return ConvertResult(attribute->InvokeWithDomArguments(arguments), true);
            }
            if (typeName == "BoundAdapterMessage")
            {
                Dom::Value arguments(Dom::Type::Array);
                AppendArguments(arguments, args...);
                if (std::optional<Dom::Value> result = Internal::InvokeBoundAdapterMessage(value, arguments))
                {
                    return ConvertResult(*result, true);
                }
            }
            return Failure(Internal::WrongSignatureError);
        }
    };
} // namespace VQ::DocumentPropertyEditor
