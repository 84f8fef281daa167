#pragma once
// The script-callable records of the behavior context: the abstract method
// with its overload chain, and the property made of a getter and a setter
// method. The implementation over a native function is BehaviorMethodImpl.

#include <VqCore/Math/Crc.h>
#include <VqCore/Outcome/Outcome.h>
#include <VqCore/RTTI/BehaviorParameter.h>
#include <VqCore/RTTI/ReflectContext.h>
#include <VqCore/std/containers/span.h>

namespace VQ
{
    class Attribute;
    class BehaviorClass;
    class BehaviorContext;

    //! Attribute lists of the behavior records, searched in order; the records own the attributes.
    using BehaviorAttributeList = VQStd::vector<VQStd::pair<Crc32, Attribute*>>;

    namespace Internal
    {
        //! Deletes every attribute of the list and empties it.
        void DeleteBehaviorAttributes(BehaviorAttributeList& attributes);
        //! The attribute of the first entry with the id, or null.
        Attribute* FindBehaviorAttribute(const BehaviorAttributeList& attributes, Crc32 id);
    } // namespace Internal

    class BehaviorMethod;

    //! Replacement methods and script constructors travel in attributes of this type.
    Uuid GetZenoTypeId(Adl, VQStd::type_identity<BehaviorMethod>);
    TypeNameString GetZenoTypeName(Adl, VQStd::type_identity<BehaviorMethod>);

    class BehaviorMethod : public OnDemandReflectionOwner
    {
    public:
        using ResultOutcome = Outcome<void, VQStd::string>;

        explicit BehaviorMethod(BehaviorContext* context);
        //! Deletes the attributes, then the rest of the overload chain.
        ~BehaviorMethod() override;

        virtual bool Call(VQStd::span<BehaviorArgument> arguments, BehaviorArgument* result = nullptr) const = 0;
        virtual ResultOutcome IsCallable(VQStd::span<BehaviorArgument> arguments, BehaviorArgument* result = nullptr) const = 0;
        virtual bool HasResult() const = 0;
        virtual bool IsMember() const = 0;
        virtual bool HasBusId() const = 0;
        virtual const BehaviorParameter* GetBusIdArgument() const = 0;
        virtual void OverrideParameterTraits(std::size_t index, u32 addTraits, u32 removeTraits) = 0;
        //! Parameters, the object parameter of a member included.
        virtual std::size_t GetNumArguments() const = 0;
        virtual std::size_t GetMinNumberOfArguments() const = 0;
        virtual const BehaviorParameter* GetArgument(std::size_t index) const = 0;
        virtual const VQStd::string* GetArgumentName(std::size_t index) const = 0;
        virtual void SetArgumentName(std::size_t index, VQStd::string name) = 0;
        virtual const VQStd::string* GetArgumentToolTip(std::size_t index) const = 0;
        virtual void SetArgumentToolTip(std::size_t index, VQStd::string toolTip) = 0;
        virtual void SetDefaultValue(std::size_t index, BehaviorDefaultValuePtr defaultValue) = 0;
        virtual BehaviorDefaultValuePtr GetDefaultValue(std::size_t index) const = 0;
        //! Describes void for a method without a result.
        virtual const BehaviorParameter* GetResult() const = 0;

        bool Call(BehaviorArgument* arguments, u32 count, BehaviorArgument* result = nullptr) const;
        bool Invoke() const;

        //! Links the method at the end of this chain unless it clashes with a
        //! method of the chain; a refused method stays the caller's.
        bool AddOverload(BehaviorMethod* overload);
        //! Whether the method is linked after this one; never this method itself.
        bool IsAnOverload(BehaviorMethod* method) const;

        const VQStd::string& GetDeprecatedName() const { return m_deprecatedName; }
        void SetDeprecatedName(VQStd::string name) { m_deprecatedName = std::move(name); }

        //! The safety checks of a global method, entered into the context.
        void ProcessAuxiliaryMethods(BehaviorContext* context, BehaviorMethod& method);

        BehaviorMethod* m_nextOverload = nullptr;
        VQStd::string m_name;
        VQStd::string m_deprecatedName;
        const char* m_debugDescription = nullptr;
        bool m_isConst = false;
        BehaviorAttributeList m_attributes;
    };

    class BehaviorProperty : public OnDemandReflectionOwner
    {
    public:
        static void* operator new(std::size_t size);
        static void operator delete(void* address, std::size_t size);

        explicit BehaviorProperty(BehaviorContext* context);
        ~BehaviorProperty() override;

        //! Create the accessor method from the function and check its shape.
        template<class Getter>
        bool SetGetter(Getter getter, BehaviorClass* behaviorClass, BehaviorContext* context, bool isMember);
        template<class Setter>
        bool SetSetter(Setter setter, BehaviorClass* behaviorClass, BehaviorContext* context, bool isMember);

        //! Shape checks of the method already in m_getter / m_setter; a refused
        //! method is deleted and the slot emptied.
        bool SetGetterImpl(bool isMember, BehaviorClass* behaviorClass);
        bool SetSetterImpl(bool isMember, BehaviorClass* behaviorClass);

        //! The getter's result type, else the type of the setter's last argument.
        Uuid GetTypeId() const;

        VQStd::string m_name;
        BehaviorMethod* m_getter = nullptr;
        BehaviorMethod* m_setter = nullptr;
        BehaviorAttributeList m_attributes;
    };
} // namespace VQ
