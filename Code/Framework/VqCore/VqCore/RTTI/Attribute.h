#pragma once
// Metadata attached to reflected classes, fields, methods and bus events under
// an attribute id (the Crc32 of the lower-cased attribute name). Each kind is a
// polymorphic object: a stored value, a pointer to a data member, a function, a
// pointer to a member function, or a callable. Readers find the kind they want
// through RTTI_AddressOf and then Get (data kinds) or Invoke (function kinds);
// no conversion between value types takes place. Attributes come from the
// system allocator and are deleted through their virtual destructor. The
// document property editor reads attributes as document values and invokes
// callable ones with a document array of arguments.

#include <VqCore/Math/Crc.h>
#include <VqCore/Memory/ClassAllocator.h>
#include <VqCore/Memory/SystemAllocator.h>
#include <VqCore/RTTI/AttributeDom.h>
#include <VqCore/RTTI/RTTI.h>
#include <VqCore/std/containers.h>

#include <initializer_list>
#include <optional>
#include <tuple>
#include <string_view>
#include <type_traits>
#include <utility>

namespace VQ
{
    class Attribute;
    using AttributeId = Crc32;

    namespace Internal
    {
        //! Deletes an attribute only when it owns it (the default).
        struct AttributeDeleter
        {
            AttributeDeleter() = default;
            explicit AttributeDeleter(bool deleteAttribute)
                : m_deleteAttribute(deleteAttribute)
            {
            }
            void operator()(Attribute* attribute) const;

            bool m_deleteAttribute = true;
        };

        //! Id of a signature: result and parameter ids folded from the right.
        template<class R, class... Args>
        Uuid SignatureTypeId()
        {
            return AggregateSignatureTypeId({ VqTypeInfo<R>::Uuid(), VqTypeInfo<Args>::Uuid()... });
        }
        //! "Result(Arg1, Arg2)".
        TypeNameString SignatureTypeName(std::string_view result, std::initializer_list<std::string_view> arguments);
        template<class R, class... Args>
        TypeNameString SignatureTypeName()
        {
            return SignatureTypeName(VqTypeInfo<R>::Name(), { std::string_view(VqTypeInfo<Args>::Name())... });
        }
        //! "Member Class::*".
        TypeNameString MemberPointerTypeName(std::string_view member, std::string_view owner);
        //! "Prefix<" + argument + ">", where the argument text is already built.
        TypeNameString AttributeKindTypeName(std::string_view prefix, std::string_view argument);

        Uuid AttributeDataTemplateId();
        Uuid AttributeMemberDataTemplateId();
        Uuid AttributeFunctionTemplateId();
        Uuid AttributeMemberFunctionTemplateId();
        Uuid AttributeInvocableTemplateId();
    } // namespace Internal

    using AttributeUniquePtr = VQStd::unique_ptr<Attribute, Internal::AttributeDeleter>;

    class Attribute
    {
    public:
        VQ_RTTI(Attribute, "{2C656E00-12B0-476E-9225-5835B92209CC}")
        VQ_CLASS_ALLOCATOR(Attribute, SystemAllocator)

        using ContextDataDeleter = void (*)(void* contextData);

        Attribute() = default;
        Attribute(const Attribute&) = delete;
        Attribute& operator=(const Attribute&) = delete;
        //! Hands the context data, if any, to its deleter.
        virtual ~Attribute();

        virtual bool IsCallable() const { return false; }
        //! The class whose instances a member attribute reads; null otherwise.
        virtual Uuid GetDataInstanceType() const { return Uuid(); }
        //! An attribute that can be invoked with a leading instance; this one, not owned, by default.
        virtual AttributeUniquePtr GetInstanceInvocable();

        //! Whether InvokeWithDomArguments would call with this document array of arguments.
        virtual bool CanInvokeWithDomArguments(const Dom::Value& arguments) const
        {
            (void)arguments;
            return false;
        }
        //! The result as a document value; null when nothing was called or nothing returned.
        virtual Dom::Value InvokeWithDomArguments(const Dom::Value& arguments)
        {
            (void)arguments;
            return Dom::Value();
        }
        //! The attribute as a document value, read against the instance it belongs to.
        virtual Dom::Value GetAsDomValue(const PointerObject& instance)
        {
            (void)instance;
            return Internal::AttributeDefaultDomForm(this, VqTypeInfo<Attribute>::Uuid());
        }

        //! Member names of the default document form.
        static constexpr const char* TypeField = "$type";
        static constexpr const char* InstanceField = "instance";
        static constexpr const char* AttributeField = "attribute";

        //! Replaces the context data; old data goes to the old deleter first.
        void SetContextData(void* contextData, ContextDataDeleter deleter);
        void* GetContextData() const { return m_contextData; }

        //! Set on attributes that describe the elements of a container rather than the container.
        void SetDescribesChildren(bool describesChildren) { m_describesChildren = describesChildren; }
        bool DescribesChildren() const { return m_describesChildren; }
        //! Set on a children-describing attribute that must be read against each element rather than
        //! against the object that owns the container.
        void SetChildClassOwned(bool childClassOwned) { m_childClassOwned = childClassOwned; }
        bool IsChildClassOwned() const { return m_childClassOwned; }

    private:
        static void NoContextDataDeleter(void*) {}

        bool m_describesChildren = false;
        bool m_childClassOwned = false;
        void* m_contextData = nullptr;
        ContextDataDeleter m_contextDataDeleter = &NoContextDataDeleter;
    };

    using AttributePair = VQStd::pair<AttributeId, Attribute*>;
    using AttributeSharedPair = VQStd::pair<AttributeId, VQStd::shared_ptr<Attribute>>;

    //! A stored value; the instance handed to Get is ignored.
    template<class T>
    class AttributeData : public Attribute
    {
    public:
        VQ_CLASS_ALLOCATOR(AttributeData, SystemAllocator)
        static const char* TYPEINFO_Name()
        {
            static const TypeNameString s_name = Internal::AttributeKindTypeName("AttributeData<", VqTypeInfo<T>::Name());
            return s_name.c_str();
        }
        static Uuid TYPEINFO_Uuid()
        {
            static const Uuid s_id = Internal::TemplateInstanceTypeId(Internal::AttributeDataTemplateId(), { VqTypeInfo<T>::Uuid() });
            return s_id;
        }
        VQ_RTTI_NO_TYPE_INFO_DECL(AttributeData, Attribute)

        template<class... Args>
        explicit AttributeData(Args&&... args)
            : m_data(std::forward<Args>(args)...)
        {
        }

        virtual const T& Get(const void* instance) const
        {
            (void)instance;
            return m_data;
        }

        Dom::Value GetAsDomValue(const PointerObject& instance) override
        {
            if (std::optional<Dom::Value> value = Internal::ToDomValue(m_data))
            {
                return std::move(*value);
            }
            return Attribute::GetAsDomValue(instance);
        }

    protected:
        T m_data;
    };

    template<class MemberPointer>
    class AttributeMemberData;

    //! A pointer to a data member of C, read from the instance handed to Get.
    template<class T, class C>
    class AttributeMemberData<T C::*> : public AttributeData<T>
    {
    public:
        VQ_CLASS_ALLOCATOR(AttributeMemberData, SystemAllocator)
        static const char* TYPEINFO_Name()
        {
            static const TypeNameString s_name = Internal::AttributeKindTypeName(
                "AttributeMemberData<", Internal::MemberPointerTypeName(VqTypeInfo<T>::Name(), VqTypeInfo<C>::Name()).c_str());
            return s_name.c_str();
        }
        static Uuid TYPEINFO_Uuid()
        {
            static const Uuid s_id = Internal::TemplateInstanceTypeId(
                Internal::AttributeMemberDataTemplateId(), { VqTypeInfo<T>::Uuid(), VqTypeInfo<C>::Uuid() });
            return s_id;
        }
        VQ_RTTI_NO_TYPE_INFO_DECL(AttributeMemberData, AttributeData<T>)

        explicit AttributeMemberData(T C::*dataMember)
            : m_dataMember(dataMember)
        {
        }

        const T& Get(const void* instance) const override { return static_cast<const C*>(instance)->*m_dataMember; }
        Uuid GetDataInstanceType() const override { return VqTypeInfo<C>::Uuid(); }

        //! Null unless the instance is a C; a member without a plain form gives the default form.
        Dom::Value GetAsDomValue(const PointerObject& instance) override
        {
            const void* object = Internal::CastInstance(instance, VqTypeInfo<C>::Uuid());
            if (!object)
            {
                return Dom::Value();
            }
            if (std::optional<Dom::Value> value = Internal::ToDomValue(Get(object)))
            {
                return std::move(*value);
            }
            return Attribute::GetAsDomValue(instance);
        }

    private:
        T C::*m_dataMember;
    };

    template<class Signature>
    class AttributeFunction;

    //! A function pointer; the instance handed to Invoke is ignored.
    template<class R, class... Args>
    class AttributeFunction<R(Args...)> : public Attribute
    {
    public:
        VQ_CLASS_ALLOCATOR(AttributeFunction, SystemAllocator)
        static const char* TYPEINFO_Name()
        {
            static const TypeNameString s_name =
                Internal::AttributeKindTypeName("AttributeFunction<", Internal::SignatureTypeName<R, Args...>().c_str());
            return s_name.c_str();
        }
        static Uuid TYPEINFO_Uuid()
        {
            static const Uuid s_id =
                Internal::TemplateInstanceTypeId(Internal::AttributeFunctionTemplateId(), { Internal::SignatureTypeId<R, Args...>() });
            return s_id;
        }
        VQ_RTTI_NO_TYPE_INFO_DECL(AttributeFunction, Attribute)

        using FunctionPointer = R (*)(Args...);

        explicit AttributeFunction(FunctionPointer function)
            : m_function(function)
        {
        }

        bool IsCallable() const override { return true; }

        virtual R Invoke(void* instance, Args... args)
        {
            (void)instance;
            return m_function(std::forward<Args>(args)...);
        }
        //! The class a member function is called on; null for free functions.
        virtual Uuid GetInstanceType() const { return Uuid(); }

        //! Element 0 is the instance, elements 1 to n the arguments.
        bool CanInvokeWithDomArguments(const Dom::Value& arguments) const override
        {
            if constexpr (Internal::IsDomInvocable<Args...>)
            {
                void* instance = nullptr;
                std::tuple<Internal::DomArgumentStorage<Args>...> storage;
                return Internal::DomArgumentsInstance(arguments, sizeof...(Args), GetInstanceType(), instance) &&
                    Internal::DomArgumentsToStorage(arguments, 1, storage, std::index_sequence_for<Args...>());
            }
            else
            {
                (void)arguments;
                return false;
            }
        }

        Dom::Value InvokeWithDomArguments(const Dom::Value& arguments) override
        {
            if constexpr (Internal::IsDomInvocable<Args...>)
            {
                void* instance = nullptr;
                std::tuple<Internal::DomArgumentStorage<Args>...> storage;
                if (!Internal::DomArgumentsInstance(arguments, sizeof...(Args), GetInstanceType(), instance) ||
                    !Internal::DomArgumentsToStorage(arguments, 1, storage, std::index_sequence_for<Args...>()))
                {
                    return Dom::Value();
                }
                return InvokeFromStorage(instance, storage, std::index_sequence_for<Args...>());
            }
            else
            {
                (void)arguments;
                return Dom::Value();
            }
        }

    protected:
        template<std::size_t... I>
        Dom::Value InvokeFromStorage(void* instance, std::tuple<Internal::DomArgumentStorage<Args>...>& storage, std::index_sequence<I...>)
        {
            if constexpr (std::is_void_v<R>)
            {
                Invoke(instance, static_cast<Args&&>(std::get<I>(storage))...);
                return Dom::Value();
            }
            else
            {
                return Internal::ResultToDomValue(Invoke(instance, static_cast<Args&&>(std::get<I>(storage))...));
            }
        }

        FunctionPointer m_function;
    };

    template<class MemberFunctionPointer>
    class AttributeMemberFunction;

    namespace Internal
    {
        template<class MemberFunctionPointer, class C, class R, class... Args>
        class AttributeMemberFunctionImpl : public AttributeFunction<R(Args...)>
        {
        public:
            explicit AttributeMemberFunctionImpl(MemberFunctionPointer memberFunction)
                : AttributeFunction<R(Args...)>(nullptr)
                , m_memberFunction(memberFunction)
            {
            }

            R Invoke(void* instance, Args... args) override
            {
                return (static_cast<C*>(instance)->*m_memberFunction)(std::forward<Args>(args)...);
            }
            Uuid GetInstanceType() const override { return VqTypeInfo<C>::Uuid(); }

            //! The default form typed as this attribute's own class, plus the instance when it is a C.
            Dom::Value GetAsDomValue(const PointerObject& instance) override
            {
                Dom::Value value = AttributeDefaultDomForm(this, this->RTTI_GetType());
                if (const void* object = CastInstance(instance, VqTypeInfo<C>::Uuid()))
                {
                    value.AddMember(VQStd::string_view(Attribute::InstanceField), MarshalPointerToDom(object, VqTypeInfo<C>::Uuid()));
                }
                return value;
            }

        private:
            MemberFunctionPointer m_memberFunction;
        };
    } // namespace Internal

#define VQ_ATTRIBUTE_MEMBER_FUNCTION_KIND(Qualifiers)                                                                        \
    template<class R, class C, class... Args>                                                                                \
    class AttributeMemberFunction<R (C::*)(Args...) Qualifiers>                                                              \
        : public Internal::AttributeMemberFunctionImpl<R (C::*)(Args...) Qualifiers, C, R, Args...>                          \
    {                                                                                                                        \
        using Base = Internal::AttributeMemberFunctionImpl<R (C::*)(Args...) Qualifiers, C, R, Args...>;                     \
                                                                                                                             \
    public:                                                                                                                  \
        VQ_CLASS_ALLOCATOR(AttributeMemberFunction, SystemAllocator)                                                         \
        static const char* TYPEINFO_Name()                                                                                   \
        {                                                                                                                    \
            static const TypeNameString s_name = Internal::AttributeKindTypeName(                                            \
                "AttributeMemberFunction<", Internal::SignatureTypeName<R, C, Args...>().c_str());                           \
            return s_name.c_str();                                                                                           \
        }                                                                                                                    \
        static Uuid TYPEINFO_Uuid()                                                                                          \
        {                                                                                                                    \
            static const Uuid s_id = Internal::TemplateInstanceTypeId(                                                       \
                Internal::AttributeMemberFunctionTemplateId(), { Internal::SignatureTypeId<R, C, Args...>() });              \
            return s_id;                                                                                                     \
        }                                                                                                                    \
        VQ_RTTI_NO_TYPE_INFO_DECL(AttributeMemberFunction, AttributeFunction<R(Args...)>)                                   \
        using Base::Base;                                                                                                    \
    };

    VQ_ATTRIBUTE_MEMBER_FUNCTION_KIND()
    VQ_ATTRIBUTE_MEMBER_FUNCTION_KIND(const)
#undef VQ_ATTRIBUTE_MEMBER_FUNCTION_KIND

    template<class Signature>
    class AttributeInvocable;

    //! A callable; its instance-invocable form is an owned copy.
    template<class R, class... Args>
    class AttributeInvocable<R(Args...)> : public Attribute
    {
    public:
        VQ_CLASS_ALLOCATOR(AttributeInvocable, SystemAllocator)
        static const char* TYPEINFO_Name()
        {
            static const TypeNameString s_name =
                Internal::AttributeKindTypeName("AttributeInvocable<", Internal::SignatureTypeName<R, Args...>().c_str());
            return s_name.c_str();
        }
        static Uuid TYPEINFO_Uuid()
        {
            static const Uuid s_id =
                Internal::TemplateInstanceTypeId(Internal::AttributeInvocableTemplateId(), { Internal::SignatureTypeId<R, Args...>() });
            return s_id;
        }
        VQ_RTTI_NO_TYPE_INFO_DECL(AttributeInvocable, Attribute)

        using Callable = VQStd::function<R(Args...)>;

        explicit AttributeInvocable(Callable callable)
            : m_callable(std::move(callable))
        {
        }

        bool IsCallable() const override { return true; }
        AttributeUniquePtr GetInstanceInvocable() override { return AttributeUniquePtr(new AttributeInvocable(m_callable)); }

        R operator()(Args... args) const { return m_callable(std::forward<Args>(args)...); }

        //! The array's elements are the callable's arguments in order; an untyped
        //! pointer parameter takes a marshalled pointer or null.
        bool CanInvokeWithDomArguments(const Dom::Value& arguments) const override
        {
            if constexpr (Internal::IsDomInvocable<Args...>)
            {
                std::tuple<Internal::DomArgumentStorage<Args>...> storage;
                return arguments.IsArray() && arguments.ArraySize() >= sizeof...(Args) &&
                    Internal::DomArgumentsToStorage(arguments, 0, storage, std::index_sequence_for<Args...>());
            }
            else
            {
                (void)arguments;
                return false;
            }
        }

        Dom::Value InvokeWithDomArguments(const Dom::Value& arguments) override
        {
            if constexpr (Internal::IsDomInvocable<Args...>)
            {
                std::tuple<Internal::DomArgumentStorage<Args>...> storage;
                if (!arguments.IsArray() || arguments.ArraySize() < sizeof...(Args) ||
                    !Internal::DomArgumentsToStorage(arguments, 0, storage, std::index_sequence_for<Args...>()))
                {
                    return Dom::Value();
                }
                return InvokeFromStorage(storage, std::index_sequence_for<Args...>());
            }
            else
            {
                (void)arguments;
                return Dom::Value();
            }
        }

    private:
        template<std::size_t... I>
        Dom::Value InvokeFromStorage(std::tuple<Internal::DomArgumentStorage<Args>...>& storage, std::index_sequence<I...>)
        {
            if constexpr (std::is_void_v<R>)
            {
                m_callable(static_cast<Args&&>(std::get<I>(storage))...);
                return Dom::Value();
            }
            else
            {
                return Internal::ResultToDomValue(m_callable(static_cast<Args&&>(std::get<I>(storage))...));
            }
        }

        Callable m_callable;
    };

    namespace Internal
    {
        template<class T>
        struct AttributeKindOf
        {
            using Type = AttributeData<T>;
        };
        template<class R, class... Args>
        struct AttributeKindOf<R (*)(Args...)>
        {
            using Type = AttributeFunction<R(Args...)>;
        };
        template<class R, class C, class... Args>
        struct AttributeKindOf<R (C::*)(Args...)>
        {
            using Type = AttributeMemberFunction<R (C::*)(Args...)>;
        };
        template<class R, class C, class... Args>
        struct AttributeKindOf<R (C::*)(Args...) const>
        {
            using Type = AttributeMemberFunction<R (C::*)(Args...) const>;
        };
        template<class T, class C>
            requires(!std::is_function_v<T>)
        struct AttributeKindOf<T C::*>
        {
            using Type = AttributeMemberData<T C::*>;
        };

        //! The attribute kind holding value: data, function, member function or member data.
        template<class V>
        Attribute* CreateAttribute(V&& value)
        {
            using Kind = typename AttributeKindOf<std::decay_t<V>>::Type;
            return new Kind(std::forward<V>(value));
        }
    } // namespace Internal
} // namespace VQ
