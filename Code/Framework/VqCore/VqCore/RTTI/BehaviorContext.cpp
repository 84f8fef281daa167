/*
 * Keeps the tables through which reflected global methods, properties, classes and buses are
 * looked up, and owns the records in them. ClassImpl and BuildBehaviorEBus both register and
 * remove, depending on IsRemovingReflection(). A removal notifies the listeners on
 * BehaviorContextBus, looks the record up again in case a listener removed it, and only then
 * deletes it. PostProcessMethod and ProcessAuxiliaryMethods turn method attributes into entries of
 * m_safetyChecks and m_explicitOverloads. Those two hold raw pointers into the records, so records
 * and side tables must change together.
 */
#include <VqCore/RTTI/BehaviorContext.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/RTTI/BehaviorAttributeReader.h>
#include <VqCore/RTTI/BehaviorContextBus.h>

namespace VQ
{
    // The type_identity argument only selects this overload, so no vector is built to ask for its
    // id. The id string is parsed on the first call and the same value is returned afterwards.
    Uuid GetZenoTypeId(Adl, VQStd::type_identity<VQStd::vector<BehaviorParameter>>)
    {
        static const Uuid s_id = Uuid::CreateString("{1C7A9E3D-52B8-4F61-9D0E-7B3A6C2F8E14}");
        return s_id;
    }

    TypeNameString GetZenoTypeName(Adl, VQStd::type_identity<VQStd::vector<BehaviorParameter>>)
    {
        return TypeNameString("VQStd::vector<VQ::BehaviorParameter>");
    }

    namespace
    {
        //! The event type id of VQ::Event, shared by all its instances.
        const Uuid& VqEventTemplateId()
        {
            // Has to equal what GetTemplateTypeId() reports for event types:
            // MethodReturnsVqEventByReferenceOrPointer compares against it, and with another value
            // it would recognise no event at all.
            static const Uuid s_id = Uuid::CreateString("{B7388760-18BF-486A-BE96-D5765791C53C}");
            return s_id;
        }

        // Works for maps whose values are pointers, since a miss is answered with null. A name
        // stored with a null record therefore looks the same as a missing name.
        template<class Map>
        auto FindIn(const Map& map, std::string_view name) -> typename Map::mapped_type
        {
            // The view is copied into a string because the key type of these maps is
            // VQStd::string; the copy lives only for the lookup.
            auto it = map.find(VQStd::string(name));
            return it != map.end() ? it->second : nullptr;
        }

        //! The method of the map under the name, or null.
        BehaviorMethod* FindMethodIn(const VQStd::unordered_map<VQStd::string, BehaviorMethod*>& methods, const VQStd::string& name)
        {
            auto it = methods.find(name);
            return it != methods.end() ? it->second : nullptr;
        }

        //! Gives the method the deprecated name unless it is taken; warns otherwise.
        void ApplyDeprecatedName(const VQStd::unordered_map<VQStd::string, BehaviorMethod*>& methods, const char* name, const char* deprecatedName)
        {
            BehaviorMethod* method = FindMethodIn(methods, name);
            if (!method)
            {
                VQ_Warning("BehaviorContext", false, "Method %s does not exist, so the deprecated name is ignored!", name);
                return;
            }
            // Deprecated names are not indexed, so finding a clash takes a walk over the whole
            // map. The walk includes the method itself: giving it the deprecated name it already
            // has ends in the warning and changes nothing.
            for (const auto& entry : methods)
            {
                if (entry.second->GetDeprecatedName() == deprecatedName)
                {
                    VQ_Warning("BehaviorContext", false,
                        "Method %s is attempting to use a deprecated name of %s which is already in use for method %s! Deprecated name is ignored!",
                        name, deprecatedName, entry.first.c_str());
                    return;
                }
            }
            method->SetDeprecatedName(deprecatedName);
        }

        //! Enters (method, owner) into the safety-check map when the check is found.
        bool EnterSafetyCheck(BehaviorContext& context, BehaviorMethod& method, BehaviorMethod* check, BehaviorClass* owner)
        {
            // A null check means the caller's lookup by name failed. The caller reports that,
            // because only it knows whether a class or the context was searched.
            if (!check)
            {
                return false;
            }
            // emplace keeps an existing entry, so the first check entered for a method wins, and
            // the answer is still true. The owner is the class whose methods were searched, or
            // null for a global method; ClassImpl uses it to find the entries that go with a
            // removed class.
            context.m_safetyChecks.emplace(&method, std::make_pair(check, owner));
            return true;
        }
    } // namespace

    BehaviorContext::BehaviorContext() = default;

    BehaviorContext::~BehaviorContext()
    {
        // Listeners still bound (script contexts whose scripts keep closures and objects of these records) hear
        // of every record's removal, as a removal one by one would tell them, and then of the context's end:
        // destroyed without a word, it left them calling into freed methods.
        if (BehaviorContextBus::HasHandlers(this))
        {
            // Has to run while the tables are still full: it walks them, and listeners may look
            // records up while they let go of them.
            AnnounceDestruction();
        }
        // The tables are moved into locals and emptied before the first delete, so a lookup made
        // through the context during the deletes finds nothing instead of a record that is already
        // gone. The explicit clear() is needed because a moved-from container is not guaranteed to
        // be empty.
        auto globalMethods = std::move(m_globalMethods);
        auto globalProperties = std::move(m_globalProperties);
        auto classes = std::move(m_classesByName);
        auto buses = std::move(m_eBusesByName);
        m_globalMethods.clear();
        m_globalProperties.clear();
        m_classesByName.clear();
        m_eBusesByName.clear();
        // Only cleared, with no deletes of its own: ClassImpl enters the same object here and in
        // m_classesByName, and the objects are deleted through the name table.
        m_classesByTypeId.clear();

        for (auto& entry : globalMethods)
        {
            delete entry.second;
        }
        for (auto& entry : globalProperties)
        {
            delete entry.second;
        }
        for (auto& entry : classes)
        {
            delete entry.second;
        }
        // A bus with a deprecated name is entered twice; destroy it under its own name only.
        for (auto& entry : buses)
        {
            if (entry.second && entry.first == entry.second->m_name)
            {
                delete entry.second;
            }
        }
    }

    void BehaviorContext::AnnounceDestruction()
    {
        // Copied: a listener may look the records up while it lets go of them, but must not change the tables
        // being walked.
        const auto announce = [this](const auto& records, auto notification)
        {
            // Copies names and pointers, not the records, so each listener receives the address of
            // the live record. The value type is taken from the map passed in, which lets one
            // lambda serve all four kinds of record.
            const std::vector<std::pair<VQStd::string, typename std::decay_t<decltype(records)>::mapped_type>> copy(records.begin(), records.end());
            for (const auto& [name, record] : copy)
            {
                BehaviorContextBus::Event(this, notification, name.c_str(), record);
            }
        };
        // Members go first and the context last: global methods, global properties, classes,
        // buses, then OnBehaviorContextDestroyed. When that last event arrives, each record has
        // already been announced.
        announce(m_globalMethods, &BehaviorContextEvents::OnRemoveGlobalMethod);
        announce(m_globalProperties, &BehaviorContextEvents::OnRemoveGlobalProperty);
        announce(m_classesByName, &BehaviorContextEvents::OnRemoveClass);
        // A bus with a deprecated name is entered twice; it is announced under its own name only.
        VQStd::unordered_map<VQStd::string, BehaviorEBus*> buses;
        // Builds a filtered map rather than sending the events here, so that buses go through the
        // same copy-then-notify path as the other records.
        for (const auto& [name, bus] : m_eBusesByName)
        {
            if (bus && name == bus->m_name)
            {
                buses.emplace(name, bus);
            }
        }
        announce(buses, &BehaviorContextEvents::OnRemoveEBus);
        BehaviorContextBus::Event(this, &BehaviorContextEvents::OnBehaviorContextDestroyed);
    }

    bool BehaviorContext::IsTypeReflected(Uuid typeId) const
    {
        return m_classesByTypeId.find(typeId) != m_classesByTypeId.end();
    }

    BehaviorMethod* BehaviorContext::FindMethodByReflectedName(std::string_view name) const
    {
        return FindIn(m_globalMethods, name);
    }

    BehaviorProperty* BehaviorContext::FindPropertyByReflectedName(std::string_view name) const
    {
        return FindIn(m_globalProperties, name);
    }

    BehaviorMethod* BehaviorContext::FindGetterByReflectedName(std::string_view name) const
    {
        BehaviorProperty* property = FindPropertyByReflectedName(name);
        // Null has two meanings here: no property has the name, or the property has no getter.
        // Callers that must tell them apart need FindPropertyByReflectedName. The setter lookup
        // behaves the same way.
        return property ? property->m_getter : nullptr;
    }

    BehaviorMethod* BehaviorContext::FindSetterByReflectedName(std::string_view name) const
    {
        BehaviorProperty* property = FindPropertyByReflectedName(name);
        return property ? property->m_setter : nullptr;
    }

    BehaviorClass* BehaviorContext::FindClassByReflectedName(std::string_view name) const
    {
        return FindIn(m_classesByName, name);
    }

    BehaviorClass* BehaviorContext::FindClassByTypeId(const Uuid& typeId) const
    {
        auto it = m_classesByTypeId.find(typeId);
        return it != m_classesByTypeId.end() ? it->second : nullptr;
    }

    BehaviorEBus* BehaviorContext::FindEBusByReflectedName(std::string_view name) const
    {
        return FindIn(m_eBusesByName, name);
    }

    // Null is the normal answer while removing, whether or not a class was found. While
    // registering it means refusal: a null type id, a type id already present, or a name already
    // present. A non-null result stays owned by the context.
    BehaviorClass* BehaviorContext::ClassImpl(
        const char* name, const Uuid& typeId, const IRttiHelper* rttiHelper, std::size_t alignment, std::size_t size)
    {
        // Checked before either mode runs, because the type id is the key of m_classesByTypeId and
        // types without one would all share a single entry.
        if (typeId.IsNull())
        {
            VQ_Assert(false,
                "Type %s has no VQ_TYPE_INFO or VQ_RTTI.  Please use an VQ_RTTI or VQ_TYPE_INFO declaration before trying to use it in reflection contexts.",
                name ? name : "<Unknown class>");
            return nullptr;
        }

        auto byId = m_classesByTypeId.find(typeId);
        if (IsRemovingReflection())
        {
            // Nothing to remove is not an error: the class may be gone already, for instance when
            // a type is reflected twice and the first call has removed it.
            if (byId == m_classesByTypeId.end())
            {
                return nullptr;
            }
            BehaviorClass* behaviorClass = byId->second;
            // The call may carry another name than the one the class was entered under (a second
            // reflection of the type, refused when registering): the class's own entry goes, and
            // an entry that belongs to another class stays.
            const auto byName = m_classesByName.find(behaviorClass->m_name);
            if (byName != m_classesByName.end() && byName->second == behaviorClass)
            {
                m_classesByName.erase(byName);
            }
            // At this point the class can no longer be found by its own name but can still be
            // found by type id, and the object is intact, so listeners may read it while they drop
            // their references.
            BehaviorContextBus::Event(this, &BehaviorContextEvents::OnRemoveClass, name, behaviorClass);
            // A fresh lookup is needed because a listener may have changed the table, which can
            // invalidate byId. The old pointer is only compared, not followed, until the entry
            // proves that the object still exists; the comparison also catches a different class
            // entered under the same id.
            const auto again = m_classesByTypeId.find(typeId);
            if (again == m_classesByTypeId.end() || again->second != behaviorClass)
            {
                // A listener removed the class itself: it is destroyed already.
                return nullptr;
            }
            // Bookkeeping that names the class's methods must not outlive them:
            // a later method at a reused address would inherit a stale entry.
            std::erase_if(m_safetyChecks, [behaviorClass](const auto& entry) { return entry.second.second == behaviorClass; });
            // Overload groups can span classes, so only this class's pairs go. With pairs from A
            // and B in a group, removing A leaves B's; a group holding only A's pairs is erased,
            // so no empty group stays behind. erase() gives the next iterator, so the loop header
            // does not advance.
            for (auto it = m_explicitOverloads.begin(); it != m_explicitOverloads.end();)
            {
                auto& overloads = const_cast<ExplicitOverloadInfo&>(*it).m_overloads;
                std::erase_if(overloads, [behaviorClass](const auto& pair) { return pair.second == behaviorClass; });
                it = overloads.empty() ? m_explicitOverloads.erase(it) : std::next(it);
            }
            delete behaviorClass;
            m_classesByTypeId.erase(typeId);
            return nullptr;
        }

        // Type id and name must both be unused, and both are tested before anything is allocated,
        // so a refusal leaves the tables as they were. Reflecting one type under two names fails
        // here; two types under one name fail at the name test below.
        if (byId != m_classesByTypeId.end())
        {
            VQ_Error("Reflection", false, "Class '%s' is already registered using Uuid: %s!", name ? name : "",
                typeId.ToFixedString().c_str());
            return nullptr;
        }
        const VQStd::string className(name ? name : "");
        if (m_classesByName.find(className) != m_classesByName.end())
        {
            VQ_Error("Reflection", false, "A class with name '%s' is already registered!", className.c_str());
            return nullptr;
        }

        BehaviorClass* behaviorClass = new BehaviorClass();
        behaviorClass->m_typeId = typeId;
        behaviorClass->m_rttiHelper = rttiHelper;
        behaviorClass->m_alignment = alignment;
        behaviorClass->m_size = size;
        behaviorClass->m_name = className;
        // Both insertions succeed because both keys were just found to be free. The two tables
        // must always be updated as a pair, since they point at the same object.
        m_classesByName.emplace(className, behaviorClass);
        m_classesByTypeId.emplace(typeId, behaviorClass);
        return behaviorClass;
    }

    // Takes ownership of the method in both outcomes: the context keeps it on true, and it is
    // already deleted on false, so the caller must not touch it then.
    bool BehaviorContext::MethodImpl(
        BehaviorMethod* method, const char* name, const BehaviorParameterOverrides* overrides, std::size_t count, const char* deprecatedName)
    {
        if (deprecatedName)
        {
            ApplyDeprecatedName(m_globalMethods, name, deprecatedName);
        }

        if (!m_globalMethods.emplace(VQStd::string(name), method).second)
        {
            delete method;
            return false;
        }

        // Argument 0 of a member method is the object it is called on, and overrides describe only
        // the declared parameters. For a member with two overrides they land on arguments 1 and 2;
        // for a free function, on 0 and 1.
        const std::size_t firstIndex = method->IsMember() ? 1 : 0;
        for (std::size_t i = 0; i < count; ++i)
        {
            const std::size_t index = i + firstIndex;
            method->SetArgumentName(index, overrides[i].m_name);
            method->SetArgumentToolTip(index, overrides[i].m_toolTip);
            method->SetDefaultValue(index, overrides[i].m_defaultValue);
            method->OverrideParameterTraits(index, overrides[i].m_addTraits, overrides[i].m_removeTraits);
        }
        return true;
    }

    // Takes ownership of values and deletes it, so the caller must not use it afterwards. A null
    // pointer means no defaults and leaves the overrides untouched.
    void BehaviorContext::InitializeParameterOverrides(BehaviorValues* values, BehaviorParameterOverrides* overrides, std::size_t count)
    {
        if (!values)
        {
            return;
        }
        const std::size_t numValues = values->GetNumValues();
        VQ_Assert(numValues <= count, "You can't have more default values than the number of function arguments");
        // Surplus values are dropped: only the last count parameters can take one.
        const std::size_t used = numValues <= count ? numValues : count;
        for (std::size_t i = 0; i < used; ++i)
        {
            // Aligns both lists at their ends, as C++ default arguments are. With 3 parameters and
            // 2 values, overrides 1 and 2 take values 0 and 1. With 2 parameters and 3 values,
            // used is 2, and overrides 0 and 1 take values 1 and 2.
            overrides[count - used + i].m_defaultValue = values->GetDefaultValue(numValues - used + i);
        }
        delete values;
    }

    // While registering, this always answers a new record but does not enter it in m_eBusesByName,
    // so until it is registered the destructor here knows nothing of it. While removing it always
    // answers null.
    BehaviorEBus* BehaviorContext::BuildBehaviorEBus(const char* name, const char* deprecatedName, const char* toolTip)
    {
        auto existing = m_eBusesByName.find(VQStd::string(name));
        if (IsRemovingReflection())
        {
            if (existing == m_eBusesByName.end())
            {
                return nullptr;
            }
            BehaviorEBus* bus = existing->second;
            BehaviorContextBus::Event(this, &BehaviorContextEvents::OnRemoveEBus, name, bus);
            // Looked up again instead of reusing the iterator from above, because a listener may
            // have changed the map. Here both entries of the bus are still present during the
            // event, so it can still be found by name.
            const auto again = m_eBusesByName.find(VQStd::string(name));
            if (again == m_eBusesByName.end() || again->second != bus)
            {
                // A listener removed the bus itself: it is destroyed already.
                return nullptr;
            }
            // The call may name the bus by its deprecated name (a second reflection under that name, refused when
            // registering): both of the bus's own entries go, and an entry that belongs to another bus stays.
            for (const VQStd::string* entryName : { &bus->m_name, &bus->m_deprecatedName })
            {
                // The owner test also covers a bus without a deprecated name: whatever that lookup
                // finds, only an entry pointing at this bus is erased. The loop reads both names
                // from the record, so it has to finish before the delete.
                const auto entry = m_eBusesByName.find(*entryName);
                if (entry != m_eBusesByName.end() && entry->second == bus)
                {
                    m_eBusesByName.erase(entry);
                }
            }
            delete bus;
            return nullptr;
        }

        // A second reflection still gets a record for its builder to fill; the bus builder keeps it unregistered.
        VQ_Error("BehaviorContext", existing == m_eBusesByName.end(),
            "You shouldn't reflect an EBus multiple times (%s), subsequent reflections will not be registered!", name);

        BehaviorEBus* bus = new BehaviorEBus();
        bus->m_name = name;
        if (toolTip)
        {
            bus->m_toolTip = toolTip;
        }
        if (deprecatedName)
        {
            // A deprecated name that is empty or already taken costs only that name: the bus is
            // still built and returned, with m_deprecatedName left unset. The taken test covers
            // current and deprecated names alike, as both are keys of the same map.
            if (deprecatedName[0] == 0)
            {
                VQ_Warning("BehaviorContext", false, "Deprecated name can't be a empty string!");
            }
            else if (m_eBusesByName.find(VQStd::string(deprecatedName)) != m_eBusesByName.end())
            {
                VQ_Warning("BehaviorContext", false, "EBus %s is attempting to use the deprecated name (%s) that is already used! Ignored!", name,
                    deprecatedName);
            }
            else
            {
                bus->m_deprecatedName = deprecatedName;
            }
        }
        return bus;
    }

    // Checks are found by name in m_methods, so all methods of the class must have been added
    // before this runs. Run at the end of the class's reflection, it lets a method name a check
    // that is declared after it.
    void BehaviorClass::PostProcessMethod(BehaviorContext* context, BehaviorMethod& method)
    {
        CheckedOperationInfo checkedOperation;
        if (Internal::ReadBehaviorAttribute(
                Internal::FindBehaviorAttribute(method.m_attributes, Script::Attributes::CheckedOperation), checkedOperation))
        {
            if (!EnterSafetyCheck(*context, method, FindMethodIn(m_methods, checkedOperation.m_safetyCheckName), this))
            {
                VQ_Error("BehaviorContext", false, "Method: %s, declared safety check: %s, but it was not found in class: %s",
                    method.m_name.c_str(), checkedOperation.m_safetyCheckName.c_str(), m_name.c_str());
            }
        }

        BranchOnResultInfo branchOnResult;
        // An empty check name means the method asks for no separate check, so it is skipped
        // without an error. If CheckedOperation already entered a check for this method, that one
        // stays in the map and this call changes nothing.
        if (Internal::ReadBehaviorAttribute(Internal::FindBehaviorAttribute(method.m_attributes, Script::Attributes::BranchOnResult), branchOnResult) &&
            !branchOnResult.m_nonBooleanResultCheckName.empty())
        {
            if (!EnterSafetyCheck(*context, method, FindMethodIn(m_methods, branchOnResult.m_nonBooleanResultCheckName), this))
            {
                VQ_Error("BehaviorContext", false, "safety check declared for method %s but it was not found in the class", method.m_name.c_str());
            }
        }

        ExplicitOverloadInfo explicitOverload;
        if (Internal::ReadBehaviorAttribute(
                Internal::FindBehaviorAttribute(method.m_attributes, Script::Attributes::ExplicitOverload), explicitOverload))
        {
            auto present = context->m_explicitOverloads.find(explicitOverload);
            if (present == context->m_explicitOverloads.end())
            {
                // The value read from the attribute becomes the group itself. The first method
                // naming a group creates it with one pair, and a second one appends to it. The
                // pair must be added before the move, since the local is given up there.
                explicitOverload.m_overloads.emplace_back(&method, this);
                context->m_explicitOverloads.insert(std::move(explicitOverload));
            }
            else
            {
                // The set hashes and compares by name only, so the list may change in place.
                const_cast<ExplicitOverloadInfo&>(*present).m_overloads.emplace_back(&method, this);
            }
        }
    }

    // Counterpart of PostProcessMethod for global methods: checks are searched among the context's
    // global methods and entered with a null owner, so removing a class leaves them in place. The
    // check must already be registered when this runs, or an error is reported and no entry made.
    // ExplicitOverload is not read here.
    void BehaviorMethod::ProcessAuxiliaryMethods(BehaviorContext* context, BehaviorMethod& method)
    {
        CheckedOperationInfo checkedOperation;
        if (Internal::ReadBehaviorAttribute(
                Internal::FindBehaviorAttribute(method.m_attributes, Script::Attributes::CheckedOperation), checkedOperation))
        {
            if (!EnterSafetyCheck(*context, method, FindMethodIn(context->m_globalMethods, checkedOperation.m_safetyCheckName), nullptr))
            {
                VQ_Error("BehaviorContext", false, "Method %s declared safety check %s, but it was not found in context.s",
                    method.m_name.c_str(), checkedOperation.m_safetyCheckName.c_str());
            }
        }

        BranchOnResultInfo branchOnResult;
        if (Internal::ReadBehaviorAttribute(Internal::FindBehaviorAttribute(method.m_attributes, Script::Attributes::BranchOnResult), branchOnResult) &&
            !branchOnResult.m_nonBooleanResultCheckName.empty())
        {
            if (!EnterSafetyCheck(*context, method, FindMethodIn(context->m_globalMethods, branchOnResult.m_nonBooleanResultCheckName), nullptr))
            {
                VQ_Error("BehaviorContext", false, "Method %s declared safety check %s, but it was not found in context.", method.m_name.c_str(),
                    branchOnResult.m_nonBooleanResultCheckName.c_str());
            }
        }
    }

    bool MethodReturnsVqEventByReferenceOrPointer(const BehaviorMethod* method)
    {
        if (!method || !method->HasResult())
        {
            return false;
        }
        const BehaviorParameter* result = method->GetResult();
        // The helper is tested first because a result type may come without one. Comparing the
        // template id accepts every event type whatever its parameters are; the traits test then
        // rejects events returned by value.
        return result && result->m_rttiHelper && result->m_rttiHelper->GetTemplateTypeId() == VqEventTemplateId() &&
            (result->m_traits & (BehaviorParameter::Pointer | BehaviorParameter::Reference)) != 0;
    }

    // False does not always mean that an error was reported: a method that returns no event by
    // reference or pointer also gives false, silently. Callers that need the difference must ask
    // MethodReturnsVqEventByReferenceOrPointer first.
    bool ValidateVqEventDescription(const BehaviorContext* context, const BehaviorMethod* method)
    {
        if (!MethodReturnsVqEventByReferenceOrPointer(method))
        {
            return false;
        }
        BehaviorVqEventDescription description;
        if (!Internal::ReadBehaviorAttribute(
                Internal::FindBehaviorAttribute(method->m_attributes, BehaviorVqEventDescriptionAttributeId), description))
        {
            VQ_Error("BehaviorContext", false, "Unable to read VqEventDescription attribute of method %s that returns an VQ::Event",
                method->m_name.c_str());
            return false;
        }

        // From here on problems are collected rather than returned at once, so one run reports
        // everything wrong with the description. A failed read above returns early because there
        // is nothing left to check.
        bool valid = true;
        if (description.m_eventName.empty())
        {
            VQ_Error("BehaviorContext", false, "VqEventDescription attribute on method %s has an empty event name", method->m_name.c_str());
            valid = false;
        }

        // GetResult() needs no null test, as the first check of this function has already required
        // a result.
        const BehaviorClass* eventClass = context->FindClassByTypeId(method->GetResult()->m_typeId);
        VQStd::vector<BehaviorParameter> parameters;
        // Names can be compared only when the event's class is reflected and carries its parameter
        // list. Otherwise this block is skipped without a report, and the answer rests on the
        // event name alone.
        if (eventClass &&
            Internal::ReadBehaviorAttribute(eventClass->FindAttribute(Script::Attributes::EventParameterTypes), parameters))
        {
            // Two names for an event with three parameters report 2 against 3 and make the result
            // false, but the names that are there are still examined below.
            if (description.m_parameterNames.size() != parameters.size())
            {
                VQ_Error("BehaviorContext", false, "VqEventDescription only contains names for %zu parameters, while the VQ::Event(%s) accepts %zu parameters",
                    description.m_parameterNames.size(), description.m_eventName.c_str(), parameters.size());
                valid = false;
            }
            // Runs over the names and not the parameters, so the index stays in range when the
            // counts differ. The reported index starts at 0.
            for (std::size_t i = 0; i < description.m_parameterNames.size(); ++i)
            {
                if (description.m_parameterNames[i].empty())
                {
                    VQ_Error("BehaviorContext", false, "VqEventDescription parameter %zu contains an empty name parameter for VQ::Event(%s)", i,
                        description.m_eventName.c_str());
                    valid = false;
                }
            }
        }
        return valid;
    }
} // namespace VQ
