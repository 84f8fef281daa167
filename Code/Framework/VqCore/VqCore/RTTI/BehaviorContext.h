#pragma once
// The reflection context of everything scripts may use: global methods,
// global properties, classes and event buses. Reflect functions register
// through builders (BehaviorClassBuilder.h holds the registration templates);
// a builder finishes its work - on-demand reflections, safety checks,
// explicit overloads, event-description checks and the add notification on
// BehaviorContextBus - when it is destroyed at the end of its statement.
// With the removing-reflection flag set the same calls remove the records.
// Registration and lookups run on the reflecting thread; nothing locks.

#include <VqCore/RTTI/BehaviorClass.h>
#include <VqCore/RTTI/BehaviorContextUtilities.h>
#include <VqCore/RTTI/BehaviorEBus.h>
#include <VqCore/RTTI/BehaviorMethod.h>
#include <VqCore/RTTI/ReflectContext.h>

namespace VQ
{
    class BehaviorContext;

    //! The parameter list of an event type, attached to its class record.
    Uuid GetZenoTypeId(Adl, VQStd::type_identity<VQStd::vector<BehaviorParameter>>);
    TypeNameString GetZenoTypeName(Adl, VQStd::type_identity<VQStd::vector<BehaviorParameter>>);

    //! Attribute value describing a VQ::Event that a method returns.
    struct BehaviorVqEventDescription
    {
        VQ_TYPE_INFO(BehaviorVqEventDescription, "{B5D95E87-FA17-41C7-AC90-7258A520FE82}")

        VQStd::string m_eventName;
        VQStd::vector<VQStd::string> m_parameterNames;
    };

    //! Value of a class's event-handler-factory attribute: connects a callable to
    //! an event object of the class. The callable gets the result (null when the
    //! event has none), the event's arguments and their count on every signal;
    //! the factory answers the new handler, which the caller then owns.
    struct EventHandlerCreationFunctionHolder
    {
        VQ_TYPE_INFO(EventHandlerCreationFunctionHolder, "{96B47DE5-BAB7-4F76-90D2-928A22D6EC0B}")

        using Callable = VQStd::function<void(BehaviorArgument* result, BehaviorArgument* arguments, int numArguments)>;
        using Function = VQStd::function<BehaviorObject(void* event, const Callable& callable)>;

        Function m_function;
    };

    namespace Script::Attributes
    {
        inline constexpr u32 CheckedOperation = 0x95054825;
        inline constexpr u32 BranchOnResult = 0x7a741f05;
        inline constexpr u32 ExplicitOverload = 0xbd3a878d;
        inline constexpr u32 EventParameterTypes = 0x20120aac;
        inline constexpr u32 Scope = 0x00af55d3;
        inline constexpr u32 TreatAsMemberFunction = 0x64be831a;
        inline constexpr u32 OverloadArgumentGroup = 0x24e595bb;
    } // namespace Script::Attributes
    inline constexpr u32 BehaviorVqEventDescriptionAttributeId = 0x83e082f2;

    namespace Internal
    {
        //! Gives the method's argument at the index the override's name, tool tip, default value and traits.
        void ApplyBehaviorParameterOverride(BehaviorMethod* method, std::size_t index, const BehaviorParameterOverrides& overrides);

        class EBusBuilderBase;

        //! The non-template half of the class builder: class, attribute target and context.
        class ClassBuilderBase
        {
        public:
            ClassBuilderBase(BehaviorContext* context, BehaviorClass* behaviorClass);
            ClassBuilderBase(ClassBuilderBase&& other) noexcept;
            ClassBuilderBase(const ClassBuilderBase&) = delete;
            ClassBuilderBase& operator=(const ClassBuilderBase&) = delete;
            //! Runs the queued on-demand reflections, post-processes the methods
            //! and announces the class.
            ~ClassBuilderBase();

            ClassBuilderBase* operator->() { return this; }

            ClassBuilderBase* RequestBus(const char* name);
            ClassBuilderBase* NotificationBus(const char* name);
            ClassBuilderBase* Allocator(BehaviorClass::AllocationFunction allocate, BehaviorClass::DeallocationFunction deallocate);
            ClassBuilderBase* UserData(void* userData);
            ClassBuilderBase* SetDeprecatedName(const char* methodName, const char* deprecatedName);
            //! Script instances of the class stand for the W their member returns.
            template<class WrappedType, class MemberFunction>
            ClassBuilderBase* WrappingMember(MemberFunction memberFunction);

            //! Class methods (BehaviorClassBuilder.h).
            template<class Function>
            ClassBuilderBase* Method(const char* name, Function function, const char* deprecatedName = nullptr,
                BehaviorValues* defaultValues = nullptr, const char* debugDescription = nullptr);
            template<class Function, std::size_t N>
            ClassBuilderBase* Method(const char* name, Function function, const char* deprecatedName,
                const BehaviorParameterOverridesArray<N>& argumentOverrides, const char* debugDescription = nullptr);
            template<class Function, std::size_t N>
            ClassBuilderBase* Method(const char* name, Function function, const BehaviorParameterOverrides& classMetadata,
                const BehaviorParameterOverridesArray<N>& argumentOverrides, const char* debugDescription = nullptr);

            //! Constructors, properties, enumeration constants and attributes (BehaviorClassBuilder.h).
            template<class C, class... Params>
            ClassBuilderBase* ConstructorWithClass();
            template<class Getter, class Setter>
            ClassBuilderBase* Property(const char* name, Getter getter, Setter setter);
            template<auto Value>
            ClassBuilderBase* Enum(const char* name);
            template<class V>
            ClassBuilderBase* Attribute(Crc32 id, V&& value);

            BehaviorAttributeList* m_currentAttributes = nullptr;
            BehaviorContext* m_context = nullptr;
            BehaviorClass* m_class = nullptr;

        protected:
            //! Enters the method under its short name or chains it as an
            //! overload; false (method deleted) when the chain refuses it.
            bool AddClassMethod(const char* name, BehaviorMethod* method);
            void ApplyOverride(BehaviorMethod* method, std::size_t index, const BehaviorParameterOverrides& overrides);
            void SetWrapping(const Uuid& wrappedTypeId, BehaviorClass::UnwrapperFunction unwrapper, UnwrapperUserData&& userData);
        };
    } // namespace Internal

    class BehaviorContext : public ReflectContext
    {
    public:
        VQ_RTTI(BehaviorContext, "{ED75FE05-9196-4F69-A3E5-1BDF5FF034CF}", ReflectContext)

        class GlobalMethodBuilder
        {
        public:
            GlobalMethodBuilder(BehaviorContext* context, const char* name, BehaviorMethod* method);
            GlobalMethodBuilder(GlobalMethodBuilder&& other) noexcept;
            GlobalMethodBuilder(const GlobalMethodBuilder&) = delete;
            GlobalMethodBuilder& operator=(const GlobalMethodBuilder&) = delete;
            ~GlobalMethodBuilder();

            GlobalMethodBuilder* operator->() { return this; }
            template<class V>
            GlobalMethodBuilder* Attribute(Crc32 id, V&& value);

            BehaviorAttributeList* m_currentAttributes = nullptr;
            BehaviorContext* m_context = nullptr;
            const char* m_name = nullptr;
            BehaviorMethod* m_method = nullptr;
        };

        class GlobalPropertyBuilder
        {
        public:
            GlobalPropertyBuilder(BehaviorContext* context, BehaviorProperty* property);
            GlobalPropertyBuilder(GlobalPropertyBuilder&& other) noexcept;
            GlobalPropertyBuilder(const GlobalPropertyBuilder&) = delete;
            GlobalPropertyBuilder& operator=(const GlobalPropertyBuilder&) = delete;
            ~GlobalPropertyBuilder();

            GlobalPropertyBuilder* operator->() { return this; }
            template<class V>
            GlobalPropertyBuilder* Attribute(Crc32 id, V&& value);

            BehaviorAttributeList* m_currentAttributes = nullptr;
            BehaviorContext* m_context = nullptr;
            BehaviorProperty* m_property = nullptr;
        };

        template<class C>
        class ClassBuilder;
        template<class Bus>
        class EBusBuilder;

        BehaviorContext();
        ~BehaviorContext() override;

        // Registration templates (BehaviorClassBuilder.h).
        template<class T>
        ClassBuilder<T> Class(const char* name = nullptr);
        template<class Function>
        GlobalMethodBuilder Method(const char* name, Function function, const char* deprecatedName = nullptr,
            BehaviorValues* defaultValues = nullptr, const char* debugDescription = nullptr);
        template<class Function, std::size_t N>
        GlobalMethodBuilder Method(const char* name, Function function, const char* deprecatedName,
            const BehaviorParameterOverridesArray<N>& argumentOverrides, const char* debugDescription = nullptr);
        template<class Getter, class Setter>
        GlobalPropertyBuilder Property(const char* name, Getter getter, Setter setter);
        template<auto Value>
        GlobalPropertyBuilder Enum(const char* name);
        //! Reflects a bus (BehaviorEBusBuilder.h); the builder is empty when no record was made.
        template<class Bus>
        EBusBuilder<Bus> EBus(const char* name, const char* deprecatedName = nullptr, const char* toolTip = nullptr);

        bool IsTypeReflected(Uuid typeId) const override;

        BehaviorMethod* FindMethodByReflectedName(std::string_view name) const;
        BehaviorProperty* FindPropertyByReflectedName(std::string_view name) const;
        BehaviorMethod* FindGetterByReflectedName(std::string_view name) const;
        BehaviorMethod* FindSetterByReflectedName(std::string_view name) const;
        BehaviorClass* FindClassByReflectedName(std::string_view name) const;
        BehaviorClass* FindClassByTypeId(const Uuid& typeId) const;
        BehaviorEBus* FindEBusByReflectedName(std::string_view name) const;

        //! Registers (or, while removing, removes) a class; null when refused or removed.
        BehaviorClass* ClassImpl(const char* name, const Uuid& typeId, const IRttiHelper* rttiHelper, std::size_t alignment, std::size_t size);
        //! Enters a global method and applies the overrides; false (method
        //! destroyed) when the name is taken.
        bool MethodImpl(BehaviorMethod* method, const char* name, const BehaviorParameterOverrides* overrides, std::size_t count,
            const char* deprecatedName);
        //! Gives the last values' count overrides their default values; takes the values object.
        void InitializeParameterOverrides(BehaviorValues* values, BehaviorParameterOverrides* overrides, std::size_t count);
        //! A new bus record (registered by the bus builder); null while removing.
        BehaviorEBus* BuildBehaviorEBus(const char* name, const char* deprecatedName, const char* toolTip);
        //! Enters the record under its name and deprecated name; false when the name is taken.
        bool RegisterBehaviorEBus(BehaviorEBus* bus);
        //! Tells the listeners at this context's address that each record, then the context, is going.
        void AnnounceDestruction();

        VQStd::unordered_map<VQStd::string, BehaviorMethod*> m_globalMethods;
        VQStd::unordered_map<VQStd::string, BehaviorProperty*> m_globalProperties;
        VQStd::unordered_map<VQStd::string, BehaviorClass*> m_classesByName;
        VQStd::unordered_map<Uuid, BehaviorClass*> m_classesByTypeId;
        VQStd::unordered_map<VQStd::string, BehaviorEBus*> m_eBusesByName;
        VQStd::unordered_set<ExplicitOverloadInfo, ExplicitOverloadInfoHash> m_explicitOverloads;
        VQStd::unordered_map<BehaviorMethod*, VQStd::pair<BehaviorMethod*, BehaviorClass*>> m_safetyChecks;
    };

    //! True when the method returns a VQ::Event by reference or pointer.
    bool MethodReturnsVqEventByReferenceOrPointer(const BehaviorMethod* method);
    //! Reports what is wrong with the event description of such a method.
    bool ValidateVqEventDescription(const BehaviorContext* context, const BehaviorMethod* method);
} // namespace VQ
