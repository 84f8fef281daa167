/*
 * Finishes and checks the registrations that a reflect function's chained calls collect. A builder
 * carries the context, the record being filled and the attribute list that the next attribute call
 * appends to. Its destructor does the closing work in a fixed order: queued on-demand reflections,
 * then processing and validation of methods, then the announcement on the bus, so listeners see
 * the record with its members and attributes in place. A null record leaves nothing to announce,
 * and a null context marks a moved-from builder. The removal helpers go the opposite way: announce
 * first, then erase and delete.
 */
#include <VqCore/RTTI/BehaviorContext.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/RTTI/BehaviorContextBus.h>

namespace VQ
{
    namespace Internal
    {
        // The list starts at the class's own attributes, so attribute calls made before the first
        // member describe the class. A null class is allowed: the chain then runs without a record
        // to fill.
        ClassBuilderBase::ClassBuilderBase(BehaviorContext* context, BehaviorClass* behaviorClass)
            : m_currentAttributes(behaviorClass ? &behaviorClass->m_attributes : nullptr)
            , m_context(context)
            , m_class(behaviorClass)
        {
        }

        // Emptying the source keeps the closing work from running twice: the moved-from builder's
        // destructor finds no context and returns at once.
        ClassBuilderBase::ClassBuilderBase(ClassBuilderBase&& other) noexcept
            : m_currentAttributes(std::exchange(other.m_currentAttributes, nullptr))
            , m_context(std::exchange(other.m_context, nullptr))
            , m_class(std::exchange(other.m_class, nullptr))
        {
        }

        ClassBuilderBase::~ClassBuilderBase()
        {
            if (!m_context)
            {
                return; // moved from
            }
            // Comes before the check below, so the queue is also run when there is no class or
            // when reflection is being removed.
            m_context->ExecuteQueuedOnDemandReflections();
            if (!m_class || m_context->IsRemovingReflection())
            {
                return;
            }
            for (auto& entry : m_class->m_methods)
            {
                m_class->PostProcessMethod(m_context, *entry.second);
                if (MethodReturnsVqEventByReferenceOrPointer(entry.second))
                {
                    ValidateVqEventDescription(m_context, entry.second);
                }
            }
            for (auto& entry : m_class->m_properties)
            {
                if (MethodReturnsVqEventByReferenceOrPointer(entry.second->m_getter))
                {
                    ValidateVqEventDescription(m_context, entry.second->m_getter);
                }
            }
            BehaviorContextBus::Event(m_context, &BehaviorContextEvents::OnAddClass, m_class->m_name.c_str(), m_class);
        }

        ClassBuilderBase* ClassBuilderBase::RequestBus(const char* name)
        {
            if (m_class)
            {
                m_class->m_requestBuses.insert(VQStd::string(name));
            }
            return this;
        }

        ClassBuilderBase* ClassBuilderBase::NotificationBus(const char* name)
        {
            if (m_class)
            {
                m_class->m_notificationBuses.insert(VQStd::string(name));
            }
            return this;
        }

        ClassBuilderBase* ClassBuilderBase::Allocator(BehaviorClass::AllocationFunction allocate, BehaviorClass::DeallocationFunction deallocate)
        {
            if (!m_class)
            {
                VQ_Error("BehaviorContext", false, "Allocator can be set on valid classes only!");
                return this;
            }
            // Replaces the pair that Class installed. Both go in together because storage from one
            // allocator must be released by its own counterpart.
            m_class->m_allocate = allocate;
            m_class->m_deallocate = deallocate;
            return this;
        }

        ClassBuilderBase* ClassBuilderBase::UserData(void* userData)
        {
            if (!m_class)
            {
                VQ_Error("BehaviorContext", false, "UserData can be set on valid classes only!");
                return this;
            }
            m_class->m_userData = userData;
            return this;
        }

        ClassBuilderBase* ClassBuilderBase::SetDeprecatedName(const char* methodName, const char* deprecatedName)
        {
            if (!deprecatedName || !m_class)
            {
                return this;
            }
            auto method = m_class->m_methods.find(VQStd::string(methodName));
            if (method == m_class->m_methods.end())
            {
                VQ_Warning("BehaviorContext", false, "Method %s does not exist, so the deprecated name is ignored!", methodName);
                return this;
            }
            for (const auto& entry : m_class->m_methods)
            {
                // The scan includes the method itself. If two overloads of Get are both reflected
                // with the deprecated name OldGet, the second call finds OldGet already on the
                // chain's head and ends in the warning below, leaving the name in place.
                if (entry.second->GetDeprecatedName() == deprecatedName)
                {
                    VQ_Warning("BehaviorContext", false,
                        "Method %s is attempting to use a deprecated name of %s which is already in use for method %s! Deprecated name is ignored!",
                        methodName, deprecatedName, entry.first.c_str());
                    return this;
                }
            }
            // The lookup by name yields the head of the overload chain, so the deprecated name
            // goes to the head and not to the overload just added.
            method->second->SetDeprecatedName(deprecatedName);
            return this;
        }

        // Refuses a wrapping that would make unwrapping endless, and otherwise stores type,
        // function and data together. On a refusal the data is not moved from, so it stays with
        // the caller's object, which deletes it.
        void ClassBuilderBase::SetWrapping(const Uuid& wrappedTypeId, BehaviorClass::UnwrapperFunction unwrapper, UnwrapperUserData&& userData)
        {
            if (!m_class)
            {
                VQ_Error("BehaviorContext", m_context->IsRemovingReflection(), "You can wrap only valid classes!");
                return;
            }
            if (wrappedTypeId == m_class->m_typeId)
            {
                // Unwrapping to itself would send the script binding round in circles: keep no wrapping.
                VQ_Assert(false,
                    "A Wrapping member cannot unwrap to the same type as itself. As wrapped types are implicitly reflected by the ScriptContext, this prevents a recursive loop");
                return;
            }
            // Nor may it unwrap to a class whose own unwrapping leads back here. No loop is ever stored, so the
            // walk ends.
            for (const BehaviorClass* next = m_context->FindClassByTypeId(wrappedTypeId); next && next->m_unwrapper;
                 next = m_context->FindClassByTypeId(next->m_wrappedTypeId))
            {
                // Suppose A unwraps to B and B to C, and C now asks to unwrap to A. The walk
                // visits A, whose target is B, then B, whose target is C, and refuses. A target
                // that is not registered or has no unwrapper ends the walk; if it is wrapped
                // later, its own call makes this check, so the link that would close a loop is the
                // one refused.
                if (next->m_wrappedTypeId == m_class->m_typeId)
                {
                    VQ_Assert(false, "A Wrapping member cannot unwrap to a type that unwraps back to it, which would send the script binding round in circles");
                    return;
                }
            }
            m_class->m_wrappedTypeId = wrappedTypeId;
            m_class->m_unwrapper = unwrapper;
            m_class->m_unwrapperUserData = std::move(userData);
        }

        // Takes ownership of the method. On true it is the head for its name or part of that
        // head's chain; on false it has been deleted, and the caller must not touch it again.
        bool ClassBuilderBase::AddClassMethod(const char* name, BehaviorMethod* method)
        {
            auto inserted = m_class->m_methods.emplace(VQStd::string(name), method);
            if (inserted.second)
            {
                return true;
            }
            if (!inserted.first->second->AddOverload(method))
            {
                VQ_Error("BehaviorContext", false, "Method incorrectly reflected as C++ overload");
                delete method;
                // The attributes written next describe the refused overload: they must not land
                // on the member before it.
                m_currentAttributes = nullptr;
                return false;
            }
            return true;
        }

        bool CanAttachBehaviorAttribute(BehaviorContext* context, BehaviorAttributeList* attributes)
        {
            // Tested first because a builder without a record has a null list during removal,
            // which is expected there and must not reach the assertion. Outside removal, a null
            // list can mean that the member just before was refused.
            if (context->IsRemovingReflection())
            {
                return false;
            }
            if (!attributes)
            {
                VQ_Assert(false, "You can attach attributes to Methods, Properties, Classes, EBuses and EBus Events!");
                return false;
            }
            return true;
        }

        void AddBehaviorBaseClasses(BehaviorClass* behaviorClass, const IRttiHelper* rttiHelper)
        {
            if (!rttiHelper)
            {
                return;
            }
            // The enumeration takes a plain function and a user pointer, so the class travels
            // through that pointer and the lambda captures nothing. The id comparison inside keeps
            // a class from being listed as its own base.
            rttiHelper->EnumHierarchy(
                [](const Uuid& typeId, void* userData)
                {
                    auto* target = static_cast<BehaviorClass*>(userData);
                    if (!target)
                    {
                        VQ_Assert(false, "behavior class is invalid for typeId: %s", typeId.ToFixedString().c_str());
                        return;
                    }
                    if (typeId != target->m_typeId)
                    {
                        target->m_baseClasses.push_back(typeId);
                    }
                },
                behaviorClass);
        }

        void ReportConstructorWithoutClass(BehaviorContext* context)
        {
            VQ_Error("BehaviorContext", context->IsRemovingReflection(), "You can set constructors only on valid classes!");
        }

        BehaviorProperty* EnterBehaviorProperty(
            VQStd::unordered_map<VQStd::string, BehaviorProperty*>& properties, BehaviorProperty* property, bool accepted)
        {
            // An unaccepted property never reaches the table, because the test stops before
            // emplace. In either case the caller must go on with the returned pointer only, since
            // the one passed in may be deleted.
            if (accepted && properties.emplace(property->m_name, property).second)
            {
                return property;
            }
            // Refused, or a property of that name exists and stays.
            delete property;
            return nullptr;
        }

        namespace
        {
            //! Announces, destroys and erases the record registered under the name.
            template<class Record, class Notification>
            bool RemoveNamed(BehaviorContext* context, VQStd::unordered_map<VQStd::string, Record*>& records, const char* name,
                Notification notification)
            {
                auto it = records.find(VQStd::string(name));
                if (it == records.end())
                {
                    return false;
                }
                Record* record = it->second;
                // Sent while the record is still alive and in the table, so listeners can look at
                // it or find it by name.
                BehaviorContextBus::Event(context, notification, name, record);
                // A listener may have removed the record itself (it is then gone already) or
                // changed the table: the entry is looked up again.
                const auto again = records.find(VQStd::string(name));
                // The pointer is compared too, since a listener may have put a new record under
                // the same name, and that one must stay. False tells the caller that nothing was
                // destroyed here.
                if (again == records.end() || again->second != record)
                {
                    return false;
                }
                records.erase(again);
                delete record;
                return true;
            }
        } // namespace

        void RemoveGlobalProperty(BehaviorContext* context, const char* name)
        {
            RemoveNamed(context, context->m_globalProperties, name, &BehaviorContextEvents::OnRemoveGlobalProperty);
        }

        void RemoveGlobalMethod(BehaviorContext* context, const char* name)
        {
            // Fetched before the removal, because the name no longer leads to the method
            // afterwards. From then on the pointer serves only for comparison and is not
            // dereferenced.
            BehaviorMethod* method = context->FindMethodByReflectedName(name);
            if (RemoveNamed(context, context->m_globalMethods, name, &BehaviorContextEvents::OnRemoveGlobalMethod))
            {
                // No entry may keep naming the destroyed method, as checked method or as check.
                std::erase_if(context->m_safetyChecks,
                    [method](const auto& entry) { return entry.first == method || entry.second.first == method; });
            }
        }

        // For a class Vec, the property x and the suffix ::Getter this gives Vec::x::Getter;
        // without a class it gives x::Getter.
        VQStd::string BehaviorAccessorName(const BehaviorClass* behaviorClass, const VQStd::string& name, const char* suffix)
        {
            VQStd::string accessorName;
            if (behaviorClass && !behaviorClass->m_name.empty())
            {
                accessorName = behaviorClass->m_name;
                accessorName += "::";
            }
            accessorName += name;
            accessorName += suffix;
            return accessorName;
        }

        void ClassBuilderBase::ApplyOverride(BehaviorMethod* method, std::size_t index, const BehaviorParameterOverrides& overrides)
        {
            ApplyBehaviorParameterOverride(method, index, overrides);
        }

        // The index counts the method's parameters, in which a member function's instance takes
        // the first place. All four settings are passed on even if the override was left at its
        // defaults.
        void ApplyBehaviorParameterOverride(BehaviorMethod* method, std::size_t index, const BehaviorParameterOverrides& overrides)
        {
            method->SetArgumentName(index, overrides.m_name);
            method->SetArgumentToolTip(index, overrides.m_toolTip);
            method->SetDefaultValue(index, overrides.m_defaultValue);
            method->OverrideParameterTraits(index, overrides.m_addTraits, overrides.m_removeTraits);
        }
    } // namespace Internal

    // The name is kept as a pointer and not copied, so the caller's text has to outlive the
    // builder. The method is null during removal and after a refused registration.
    BehaviorContext::GlobalMethodBuilder::GlobalMethodBuilder(BehaviorContext* context, const char* name, BehaviorMethod* method)
        : m_currentAttributes(method ? &method->m_attributes : nullptr)
        , m_context(context)
        , m_name(name)
        , m_method(method)
    {
    }

    BehaviorContext::GlobalMethodBuilder::GlobalMethodBuilder(GlobalMethodBuilder&& other) noexcept
        : m_currentAttributes(std::exchange(other.m_currentAttributes, nullptr))
        , m_context(std::exchange(other.m_context, nullptr))
        , m_name(other.m_name)
        , m_method(std::exchange(other.m_method, nullptr))
    {
    }

    BehaviorContext::GlobalMethodBuilder::~GlobalMethodBuilder()
    {
        if (!m_context)
        {
            return;
        }
        m_context->ExecuteQueuedOnDemandReflections();
        if (!m_method)
        {
            return;
        }
        m_method->ProcessAuxiliaryMethods(m_context, *m_method);
        if (MethodReturnsVqEventByReferenceOrPointer(m_method))
        {
            ValidateVqEventDescription(m_context, m_method);
        }
        BehaviorContextBus::Event(m_context, &BehaviorContextEvents::OnAddGlobalMethod, m_name, m_method);
    }

    BehaviorContext::GlobalPropertyBuilder::GlobalPropertyBuilder(BehaviorContext* context, BehaviorProperty* property)
        : m_currentAttributes(property ? &property->m_attributes : nullptr)
        , m_context(context)
        , m_property(property)
    {
    }

    BehaviorContext::GlobalPropertyBuilder::GlobalPropertyBuilder(GlobalPropertyBuilder&& other) noexcept
        : m_currentAttributes(std::exchange(other.m_currentAttributes, nullptr))
        , m_context(std::exchange(other.m_context, nullptr))
        , m_property(std::exchange(other.m_property, nullptr))
    {
    }

    BehaviorContext::GlobalPropertyBuilder::~GlobalPropertyBuilder()
    {
        if (!m_context)
        {
            return;
        }
        m_context->ExecuteQueuedOnDemandReflections();
        if (!m_property)
        {
            return;
        }
        if (MethodReturnsVqEventByReferenceOrPointer(m_property->m_getter))
        {
            ValidateVqEventDescription(m_context, m_property->m_getter);
        }
        // Announced from the destructor and not from Property, since the attributes are attached
        // by calls that follow Property in the chain.
        BehaviorContextBus::Event(m_context, &BehaviorContextEvents::OnAddGlobalProperty, m_property->m_name.c_str(), m_property);
    }
} // namespace VQ
