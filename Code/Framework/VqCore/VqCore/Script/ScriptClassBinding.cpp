// What a reflected class and a global member become in Lua: the class
// metatable shared by the class table and every script userdata of the
// class, its members (methods, overloads, operators as metamethods and
// property tags), the class map entry, and the global members table.

#include <VqCore/Debug/Report.h>
#include <VqCore/RTTI/BehaviorAttributeReader.h>
#include <VqCore/RTTI/BehaviorContext.h>
#include <VqCore/Script/LuaCaller.h>
#include <VqCore/Script/ScriptContextImpl.h>
#include <VqCore/Script/ScriptDataContext.h>
#include <VqCore/Script/ScriptMarshal.h>

#include <algorithm>
#include <memory>

namespace VQ
{
    namespace
    {
        using Script::Attributes::OperatorType;

        bool IsIgnored(const BehaviorAttributeList& attributes)
        {
            return Internal::FindBehaviorAttribute(attributes, Script::Attributes::Ignore) != nullptr;
        }

        bool IsDataContext(const BehaviorParameter* parameter)
        {
            return parameter && parameter->m_typeId == VqTypeInfo<ScriptDataContext>::Uuid();
        }

        bool IsClass(const BehaviorParameter* parameter, const BehaviorClass* behaviorClass)
        {
            return parameter && parameter->m_typeId == behaviorClass->m_typeId;
        }

        //! The methods destroyed with a reflected method: its overload chain and the replacements bound in their place.
        void AddDestroyedWith(const BehaviorMethod* method, std::unordered_set<const BehaviorMethod*>& methods)
        {
            // Inserting doubles as the visited check: a method already in the set ends the walk,
            // so shared or circular chains come to an end. For the chain A, B, C where B has the
            // replacement R, the set becomes A, B, R, C, with any overloads of R collected before
            // C. A null replacement adds nothing.
            for (; method && methods.insert(method).second; method = method->m_nextOverload)
            {
                BehaviorMethod* replacement = nullptr;
                if (Attribute* attribute = Internal::FindBehaviorAttribute(method->m_attributes, Script::Attributes::MethodOverride);
                    attribute && Internal::ReadBehaviorAttribute(attribute, replacement))
                {
                    AddDestroyedWith(replacement, methods);
                }
            }
        }

        void AddDestroyedWith(const BehaviorProperty* property, std::unordered_set<const BehaviorMethod*>& methods)
        {
            // A property may lack either accessor; the walk over a null method adds nothing.
            AddDestroyedWith(property->m_getter, methods);
            AddDestroyedWith(property->m_setter, methods);
        }

        //! No result, two arguments, the second a data context (and for binary operators the first of the class).
        bool IsGenericOperator(const BehaviorMethod& method, const BehaviorClass* behaviorClass, bool firstOfClass)
        {
            // The count is two for unary, binary and index operators alike, because operands
            // beyond the object reach the method through the data context.
            return !method.HasResult() && method.GetNumArguments() == 2 && IsDataContext(method.GetArgument(1)) &&
                (!firstOfClass || IsClass(method.GetArgument(0), behaviorClass));
        }
    } // namespace

    void ScriptContextImpl::OnAddGlobalMethod(const char* name, BehaviorMethod* method)
    {
        lua_rawgeti(m_lua, LUA_REGISTRYINDEX, Internal::LuaRegistryGlobalMembers);
        if (IsIgnored(method->m_attributes))
        {
            lua_pop(m_lua, 1);
            return;
        }
        // Key and closure lie above the table, so the raw set at -3 consumes both and the pop
        // removes the table. BindMethodOnStack has to leave exactly one value for these indices to
        // hold. An entry already stored under the name is replaced.
        lua_pushstring(m_lua, ScriptName(name));
        BindMethodOnStack(m_context, method);
        lua_rawset(m_lua, -3);
        lua_pop(m_lua, 1);
    }

    void ScriptContextImpl::OnRemoveGlobalMethod(const char* name, BehaviorMethod* method)
    {
        std::unordered_set<const BehaviorMethod*> destroyed;
        AddDestroyedWith(method, destroyed);
        // Setting nil below drops one table entry by name, while the set also holds overloads and
        // replacements that scripts may reach in other ways. Callers are therefore retired by
        // method, before the entry goes.
        RetireCallers(destroyed);
        lua_rawgeti(m_lua, LUA_REGISTRYINDEX, Internal::LuaRegistryGlobalMembers);
        lua_pushstring(m_lua, ScriptName(name));
        lua_pushnil(m_lua);
        lua_rawset(m_lua, -3);
        lua_pop(m_lua, 1);
    }

    void ScriptContextImpl::OnRemoveGlobalProperty(const char*, BehaviorProperty* property)
    {
        std::unordered_set<const BehaviorMethod*> destroyed;
        AddDestroyedWith(property, destroyed);
        RetireCallers(destroyed);
        lua_rawgeti(m_lua, LUA_REGISTRYINDEX, Internal::LuaRegistryGlobalMembers);
        // The key comes from the property itself and not from the name passed in, just as when it
        // was added, so both calls address the same entry.
        lua_pushstring(m_lua, ScriptName(property->m_name.c_str()));
        lua_pushnil(m_lua);
        lua_rawset(m_lua, -3);
        lua_pop(m_lua, 1);
    }

    // Leaves one value on the stack: a tag closure with the getter as its first upvalue and the
    // setter as its second. Nil fills the place of a missing accessor so that the other keeps its
    // position; a read-only property gives (getter, nil).
    void ScriptContextImpl::BindPropertyOnStack(BehaviorProperty* property)
    {
        if (property->m_getter)
        {
            BindMethodOnStack(m_context, property->m_getter, true);
        }
        else
        {
            lua_pushnil(m_lua);
        }
        if (property->m_setter)
        {
            BindMethodOnStack(m_context, property->m_setter);
        }
        else
        {
            lua_pushnil(m_lua);
        }
        lua_pushcclosure(m_lua, &Internal::LuaPropertyTagHelper, 2);
    }

    void ScriptContextImpl::OnAddGlobalProperty(const char*, BehaviorProperty* property)
    {
        // Tested before anything is pushed, so this return has no stack to restore.
        if (IsIgnored(property->m_attributes))
        {
            return;
        }
        lua_rawgeti(m_lua, LUA_REGISTRYINDEX, Internal::LuaRegistryGlobalMembers);
        lua_pushstring(m_lua, ScriptName(property->m_name.c_str()));
        BindPropertyOnStack(property);
        lua_rawset(m_lua, -3);
        lua_pop(m_lua, 1);
    }

    void ScriptContextImpl::OnAddClass(const char*, BehaviorClass* behaviorClass) { BindClass(behaviorClass); }

    // Takes the class out of Lua in a fixed order: collect its methods while the record still
    // lists them, retire their callers, detach the metatable from the record, then clear the class
    // map entry and the global. The metatable is found through the map, so clearing the map first
    // would leave script objects with a metatable that still points at the record.
    void ScriptContextImpl::OnRemoveClass(const char*, BehaviorClass* behaviorClass)
    {
        lua_rawgeti(m_lua, LUA_REGISTRYINDEX, Internal::LuaRegistryClassMap);
        if (!lua_istable(m_lua, -1))
        {
            VQ_Assert(false, "Could not find VQClassMap table! It should be initialize on script creation!");
            lua_pop(m_lua, 1);
            return;
        }
        // Every method bound from the class, in its own metatable or in those of classes deriving from it or
        // wrapping it, is destroyed with it; a method of another record that takes or answers the class
        // would convert through its destroyed record.
        std::unordered_set<const BehaviorMethod*> destroyed;
        for (const BehaviorMethod* constructor : behaviorClass->m_constructors)
        {
            AddDestroyedWith(constructor, destroyed);
        }
        for (const auto& [methodName, method] : behaviorClass->m_methods)
        {
            AddDestroyedWith(method, destroyed);
        }
        for (const auto& [propertyName, property] : behaviorClass->m_properties)
        {
            AddDestroyedWith(property, destroyed);
        }
        // An override constructor is attached to the class by attribute, so the loops above need
        // not have met it.
        if (Attribute* attribute = behaviorClass->FindAttribute(Script::Attributes::ConstructorOverride))
        {
            BehaviorMethod* constructor = nullptr;
            if (Internal::ReadBehaviorAttribute(attribute, constructor))
            {
                AddDestroyedWith(constructor, destroyed);
            }
        }
        RetireCallers(destroyed, behaviorClass);

        Internal::LuaPushClassKey(m_lua, behaviorClass->m_typeId);
        lua_rawget(m_lua, -2);
        // A class that BindClass turned away has no map entry, so the lookup gives nil and there
        // is nothing to orphan. Otherwise the absolute index is passed on, because the pushes
        // inside OrphanClassMetatable would shift a relative one.
        if (lua_istable(m_lua, -1))
        {
            OrphanClassMetatable(lua_gettop(m_lua), *behaviorClass);
        }
        lua_pop(m_lua, 1);

        Internal::LuaPushClassKey(m_lua, behaviorClass->m_typeId);
        lua_pushnil(m_lua);
        lua_rawset(m_lua, -3);
        lua_pop(m_lua, 1);
        lua_pushnil(m_lua);
        Internal::vqlua_setglobal(m_lua, ScriptName(behaviorClass->m_name.c_str()));
    }

    void ScriptContextImpl::OrphanClassMetatable(int metatable, const BehaviorClass& behaviorClass)
    {
        // The objects scripts hold keep this metatable. They find their class through it from now on
        // (the script userdata follows entry 2), so it points at a record that lives as long as the state
        // and holds only what printing and collecting an object need.
        auto kept = std::make_unique<BehaviorClass>();
        kept->m_name = behaviorClass.m_name;
        kept->m_typeId = behaviorClass.m_typeId;
        kept->m_rttiHelper = behaviorClass.m_rttiHelper;
        kept->m_size = behaviorClass.m_size;
        kept->m_alignment = behaviorClass.m_alignment;
        kept->m_allocate = behaviorClass.m_allocate;
        kept->m_deallocate = behaviorClass.m_deallocate;
        kept->m_destructor = behaviorClass.m_destructor;
        kept->m_userData = behaviorClass.m_userData;
        // The record sits on the heap behind a unique_ptr, so this address stays valid when
        // m_removedClasses grows and moves its pointers.
        lua_pushlightuserdata(m_lua, kept.get());
        lua_rawseti(m_lua, metatable, 2);
        lua_pushboolean(m_lua, 1);
        lua_rawseti(m_lua, metatable, Internal::LuaClassRemovedEntry);
        m_removedClasses.push_back(std::move(kept));

        // Members, operators, the constructor and "Connect" all run the class's destroyed methods or read its
        // attributes: only reading members (which now finds none), printing and collecting stay.
        VQStd::vector<VQStd::string> members;
        lua_pushnil(m_lua);
        while (lua_next(m_lua, metatable) != 0)
        {
            lua_pop(m_lua, 1);
            // lua_tostring converts a number key to a string in place, which would confuse
            // lua_next, so the type is tested first and the numbered entries stay in the table.
            // The names are copied out here and cleared in a second loop, which leaves the key
            // that lua_next resumes from undisturbed.
            if (lua_type(m_lua, -1) == LUA_TSTRING)
            {
                members.emplace_back(lua_tostring(m_lua, -1));
            }
        }
        for (const VQStd::string& member : members)
        {
            // With __call cleared, calling the old class table is a Lua error. __tostring is
            // cleared too, as it may be the class's own operator, and the plain version is put
            // back after the loop.
            if (member != "__gc" && member != "__index" && member != "__newindex")
            {
                lua_pushnil(m_lua);
                lua_setfield(m_lua, metatable, member.c_str());
            }
        }
        lua_pushcfunction(m_lua, &Internal::LuaClassToString);
        lua_setfield(m_lua, metatable, "__tostring");
    }

    // Builds the metatable in full before publishing it in the class map and as a global. The
    // refusals at the start return before the first push; later exits restore the saved stack top.
    // Numbered entries hold the script name (1), the class record (2), a weak table (3), the
    // storage type (4) and the class key (5). Members use string keys, so they cannot collide with
    // these.
    void ScriptContextImpl::BindClass(BehaviorClass* behaviorClass)
    {
        if (!Internal::IsAvailableInLua(behaviorClass->m_attributes))
        {
            return;
        }
        // Stays 0 when the class has no storage attribute or the attribute cannot be read. The
        // value 2 means stored by value, which decides both the checks below and whether the
        // ownership functions are added.
        int storageType = 0;
        if (Attribute* attribute = behaviorClass->FindAttribute(Script::Attributes::Storage))
        {
            Script::Attributes::StorageType storage = Script::Attributes::StorageType::ScriptOwn;
            if (Internal::ReadBehaviorAttribute(attribute, storage))
            {
                storageType = static_cast<int>(storage);
            }
        }
        if (storageType == 2)
        {
            bool refused = false;
            // Both tests run before the refusal, so a class that fails both gets both errors. An
            // alignment of 16 passes, 32 does not.
            if (!behaviorClass->m_cloner)
            {
                VQ_Error("Script", false, "Class %s was reflected to be stored by value, however class can't be copy constructed!",
                    behaviorClass->m_name.c_str());
                refused = true;
            }
            if (behaviorClass->m_alignment > 16)
            {
                VQ_Error("Script", false,
                    "Class %s was reflected to be stored by value, however it has alignment %d which is more than maximum support of 16 "
                    "bytes!",
                    behaviorClass->m_name.c_str(), static_cast<int>(behaviorClass->m_alignment));
                refused = true;
            }
            if (refused)
            {
                return;
            }
        }

        lua_State* l = m_lua;
        const int top = lua_gettop(l);
        lua_createtable(l, 0, 5);
        const int metatable = lua_gettop(l);

        // The constructor scripts get by calling the class table.
        BehaviorMethod* constructor = nullptr;
        // The choice falls through four steps: a readable, non-null override; the first
        // constructor that has the wanted index or ends in a data context; the class's default
        // constructor; and last the front of the constructor list.
        bool hasConstructor = false;
        if (Attribute* attribute = behaviorClass->FindAttribute(Script::Attributes::ConstructorOverride))
        {
            hasConstructor = Internal::ReadBehaviorAttribute(attribute, constructor) && constructor;
        }
        if (!hasConstructor)
        {
            int wanted = -1;
            if (Attribute* attribute = behaviorClass->FindAttribute(Script::Attributes::DefaultConstructorOverrideIndex))
            {
                Internal::ReadBehaviorAttribute(attribute, wanted);
            }
            // With wanted at 1 and the constructors (float) and (float, float), index 0 fails both
            // tests and index 1 is taken. Without the attribute wanted stays -1, which equals no
            // index, so only a trailing data context can match.
            for (std::size_t i = 0; i < behaviorClass->m_constructors.size() && !hasConstructor; ++i)
            {
                BehaviorMethod* candidate = behaviorClass->m_constructors[i];
                const std::size_t count = candidate->GetNumArguments();
                if (static_cast<int>(i) == wanted || (count > 0 && IsDataContext(candidate->GetArgument(count - 1))))
                {
                    constructor = candidate;
                    hasConstructor = true;
                }
            }
        }
        // The constructor pointer stays null in this case, and the closure below then carries a
        // null pointer where a caller would be.
        if (!hasConstructor && behaviorClass->m_defaultConstructor)
        {
            hasConstructor = true;
        }
        if (!hasConstructor && !behaviorClass->m_constructors.empty())
        {
            constructor = behaviorClass->m_constructors.front();
            hasConstructor = true;
        }
        // When no step found a constructor, __call is left out and calling the class table from a
        // script is a Lua error.
        if (hasConstructor)
        {
            lua_pushlightuserdata(l, constructor ? CreateCaller(constructor) : nullptr);
            lua_pushcclosure(l, &Internal::LuaClassConstruct, 1);
            lua_setfield(l, metatable, "__call");
        }

        // These defaults go in before the members are bound, so that a reflected ToString operator
        // can replace __tostring.
        lua_pushcfunction(l, &Internal::LuaClassCollect);
        lua_setfield(l, metatable, "__gc");
        const bool silentIndex = behaviorClass->FindAttribute(Script::Attributes::UseClassIndexAllowNil) != nullptr;
        lua_pushcfunction(l, silentIndex ? &Internal::LuaClassIndexAllowNil : &Internal::LuaClassIndex);
        lua_setfield(l, metatable, "__index");
        lua_pushcfunction(l, &Internal::LuaClassNewIndex);
        lua_setfield(l, metatable, "__newindex");
        lua_pushcfunction(l, &Internal::LuaClassToString);
        lua_setfield(l, metatable, "__tostring");

        lua_pushstring(l, ScriptName(behaviorClass->m_name.c_str()));
        lua_rawseti(l, metatable, 1);
        lua_pushlightuserdata(l, behaviorClass);
        lua_rawseti(l, metatable, 2);
        Internal::LuaPushClassKey(l, behaviorClass->m_typeId);
        lua_rawseti(l, metatable, 5);
        lua_pushinteger(l, storageType);
        lua_rawseti(l, metatable, 4);

        // Starts empty and is shared by the whole recursion over bases and wrapped classes, which
        // is how a name taken by a derived class is known further down.
        std::unordered_set<std::string> bound;
        BindClassMethodAndProperties(behaviorClass, bound);

        // Added after the members, so this function wins over a reflected member named "Connect".
        if (behaviorClass->FindAttribute(Script::Attributes::ScriptEventHandlerFactoryAttribute))
        {
            lua_pushcfunction(l, &ScriptContextImpl::ConnectToExposedEvent);
            lua_setfield(l, metatable, "Connect");
        }

        if (storageType != 2)
        {
            // The upvalues keep the layout of a method closure: caller, description, method tag.
            // The caller is null because no behavior method is bound here; the places must still
            // be filled so that the other two can be found where they are expected.
            auto addOwnership = [&](const char* name, lua_CFunction function, const char* description) {
                lua_pushlightuserdata(l, nullptr);
                lua_pushstring(l, description);
                lua_pushcclosure(l, &Internal::LuaMethodTagHelper, 0);
                lua_pushcclosure(l, function, 3);
                lua_setfield(l, metatable, name);
            };
            addOwnership("AcquireOwnership", &Internal::LuaClassAcquireOwnership,
                "Takes ownership of the object and the object will be deleted from Lua when the last reference is gone.");
            addOwnership("ReleaseOwnership", &Internal::LuaClassReleaseOwnership,
                "Releases ownership of the object, the object should be deleted from the C++ runtime.");
        }

        lua_rawgeti(l, LUA_REGISTRYINDEX, Internal::LuaRegistryClassMap);
        // Neither the map entry nor the global exists yet at this point, so this exit leaves the
        // class unknown to scripts.
        if (!lua_istable(l, -1))
        {
            VQ_Assert(false, "Could not find VQClassMap table! It should be initialize on script creation!");
            lua_settop(l, top);
            return;
        }
        Internal::LuaPushClassKey(l, behaviorClass->m_typeId);
        lua_pushvalue(l, metatable);
        lua_rawset(l, -3);
        lua_pop(l, 1);

        // The values are weak: an object listed in this table is not kept alive by it, so Lua can
        // still collect the object once scripts let go of it.
        lua_newtable(l);
        lua_createtable(l, 0, 1);
        lua_pushstring(l, "v");
        lua_setfield(l, -2, "__mode");
        lua_setmetatable(l, -2);
        lua_rawseti(l, metatable, 3);

        // The class table starts out empty, so reading a name on it misses and goes to __index of
        // the metatable it shares with the objects.
        lua_newtable(l);
        lua_pushvalue(l, metatable);
        lua_setmetatable(l, -2);
        Internal::vqlua_setglobal(l, ScriptName(behaviorClass->m_name.c_str()));
        lua_settop(l, top);
    }

    // Fills the metatable at the top of the stack: this class first, then its bases depth first,
    // then the wrapped class. Names in inherited were taken by classes bound earlier and are
    // refused here. If a class has Name and its base has Name and Size, only Size comes from the
    // base. The stack must be level at the recursive calls, since each level takes the top as its
    // metatable.
    void ScriptContextImpl::BindClassMethodAndProperties(BehaviorClass* behaviorClass, std::unordered_set<std::string>& inherited)
    {
        // Bases and wrapped classes are found by type id: classes whose ids are declared crosswise can lead back to
        // a class whose members are being bound already, which would bind round the loop without end.
        if (std::find(m_classesBeingBound.begin(), m_classesBeingBound.end(), behaviorClass) != m_classesBeingBound.end())
        {
            return;
        }
        m_classesBeingBound.push_back(behaviorClass);
        // Pops this class however the function is left, so the chain keeps matching the recursion
        // in progress.
        struct Unwind
        {
            VQStd::vector<const BehaviorClass*>& m_chain;
            ~Unwind() { m_chain.pop_back(); }
        } unwind{ m_classesBeingBound };
        lua_State* l = m_lua;
        const int metatable = lua_gettop(l);
        // A derived class's own member of a name stands for the object: the base's member of that name must not
        // replace it, whichever order the bases come in. Within one class the later member still wins.
        std::unordered_set<std::string> own;
        // New names are noted in own and not yet in inherited; otherwise a second member of the
        // same name in this class would be refused like a base's.
        const auto bindsHere = [&inherited, &own](const char* name) {
            if (inherited.count(name) != 0)
            {
                return false;
            }
            own.insert(name);
            return true;
        };
        for (auto& [reflectedName, reflectedMethod] : behaviorClass->m_methods)
        {
            // A copy of the pointer is needed because HandleClassOperators may swap it for a
            // replacement method; through the reference, that would rewrite the class's own method
            // map.
            BehaviorMethod* method = reflectedMethod;
            // The first method's attributes decide for its whole overload chain. The name is not
            // recorded, so a base's member of that name can still be bound.
            if (IsIgnored(method->m_attributes))
            {
                continue;
            }
            VQStd::string name = ScriptName(reflectedName.c_str());
            if (!HandleClassOperators(behaviorClass, name, method))
            {
                continue;
            }
            if (method->m_nextOverload)
            {
                const VQStd::vector<VQStd::string> names = GetOverloadNames(*method, name);
                BehaviorMethod* overload = method;
                // Names and overloads pair up by position, and the loop ends with the shorter of
                // the two. A name that is already taken skips that one overload, and the rest are
                // still bound.
                for (std::size_t i = 0; overload && i < names.size(); ++i, overload = overload->m_nextOverload)
                {
                    if (!bindsHere(names[i].c_str()))
                    {
                        continue;
                    }
                    lua_pushstring(l, names[i].c_str());
                    BindMethodOnStack(m_context, overload, true, behaviorClass);
                    lua_rawset(l, metatable);
                }
            }
            else if (bindsHere(name.c_str()))
            {
                lua_pushstring(l, name.c_str());
                BindMethodOnStack(m_context, method, true, behaviorClass);
                lua_rawset(l, metatable);
            }
        }
        // Properties follow the methods, so a property replaces a method of the same name in this
        // class.
        for (auto& [name, property] : behaviorClass->m_properties)
        {
            // Ignore is tested first, so the short circuit keeps an ignored property from claiming
            // its name and hiding a base's member.
            if (IsIgnored(property->m_attributes) || !bindsHere(ScriptName(name.c_str())))
            {
                continue;
            }
            lua_pushstring(l, ScriptName(name.c_str()));
            BindPropertyOnStack(property);
            lua_rawset(l, metatable);
        }
        // Merged before the bases are walked, so that this class hides their members. Each base
        // then adds its own names in turn: with bases A and B, in that order, both having Size,
        // A's is bound and B's refused.
        inherited.insert(own.begin(), own.end());
        for (const Uuid& baseId : behaviorClass->m_baseClasses)
        {
            if (BehaviorClass* base = m_context->FindClassByTypeId(baseId))
            {
                BindClassMethodAndProperties(base, inherited);
            }
        }
        // The wrapped class comes last, so its members fill only the names that this class and its
        // bases left free.
        if (behaviorClass->m_unwrapper)
        {
            if (BehaviorClass* wrapped = m_context->FindClassByTypeId(behaviorClass->m_wrappedTypeId))
            {
                BindClassMethodAndProperties(wrapped, inherited);
            }
        }
    }

    // Turns an operator method into a metamethod by rewriting name, and method too when there is a
    // replacement, through the references. True tells the caller to bind whatever they now hold;
    // false means an error was reported and the method is dropped. A method without the operator
    // attribute passes unchanged.
    bool ScriptContextImpl::HandleClassOperators(BehaviorClass* behaviorClass, VQStd::string& name, BehaviorMethod*& method)
    {
        Attribute* attribute = Internal::FindBehaviorAttribute(method->m_attributes, Script::Attributes::Operator);
        if (!attribute)
        {
            return true;
        }
        // The swap comes ahead of the signature tests, so they judge the replacement. The kind of
        // operator is still read from the original method's attribute.
        if (Attribute* replacement = Internal::FindBehaviorAttribute(method->m_attributes, Script::Attributes::MethodOverride))
        {
            BehaviorMethod* replacementMethod = nullptr;
            if (!Internal::ReadBehaviorAttribute(replacement, replacementMethod) || !replacementMethod)
            {
                VQ_Error("Script", false, "Script override function for method %s should have signature void (ScriptDataContext&)!",
                    method->m_name.c_str());
                return false;
            }
            method = replacementMethod;
        }
        OperatorType operatorType = OperatorType::Add;
        // When the kind cannot be read, the method is still bound, under its reflected name as an
        // ordinary member.
        if (!Internal::ReadBehaviorAttribute(attribute, operatorType))
        {
            VQ_Error("Script", false, "Unknown script operator attribute!");
            return true;
        }
        const char* className = behaviorClass->m_name.c_str();
        const BehaviorMethod& m = *method;
        const auto argument = [&m](std::size_t i) { return m.GetArgument(i); };
        static const char* const s_binaryNames[] = { "__add", "__sub", "__mul", "__div", "__mod", "__pow" };
        switch (operatorType)
        {
        case OperatorType::Add:
        case OperatorType::Sub:
        case OperatorType::Mul:
        case OperatorType::Div:
        case OperatorType::Mod:
        case OperatorType::Pow:
        case OperatorType::Concat:
        {
            // The enum value is the index into the names, so their order has to follow the enum
            // from Add to Pow. Concat has no entry there and is picked out before the index is
            // taken.
            const char* metamethod = operatorType == OperatorType::Concat ? "__concat" : s_binaryNames[static_cast<int>(operatorType)];
            const bool typed = m.HasResult() && IsClass(m.GetResult(), behaviorClass) && m.GetNumArguments() == 2 &&
                IsClass(argument(0), behaviorClass) && IsClass(argument(1), behaviorClass);
            // The typed form covers two operands of the class, as in a + b. An operand of another
            // type, as in a * 2, needs the generic form, which leaves reading the operands to the
            // method.
            if (!typed && !IsGenericOperator(m, behaviorClass, true))
            {
                VQ_Error("Script", false, "Script required function format is %s* %s(%s*, %s*)!", className, metamethod, className, className);
                return false;
            }
            name = metamethod;
            return true;
        }
        case OperatorType::Unary:
        {
            const bool typed = m.HasResult() && IsClass(m.GetResult(), behaviorClass) && m.GetNumArguments() == 1 &&
                IsClass(argument(0), behaviorClass);
            // Unlike the binary operators above, the generic form is accepted here without testing
            // the type of its first argument.
            if (!typed && !IsGenericOperator(m, behaviorClass, false))
            {
                VQ_Error("Script", false, "Script required function format is %s* Unary(%s*)!", className, className);
                return false;
            }
            name = "__unm";
            return true;
        }
        case OperatorType::Length:
        {
            // The result's type id must be that of int itself; any other result type fails the
            // typed form.
            const bool typed = m.HasResult() && m.GetResult()->m_typeId == VqTypeInfo<int>::Uuid() && m.GetNumArguments() == 1 &&
                IsClass(argument(0), behaviorClass);
            if (!typed && !IsGenericOperator(m, behaviorClass, false))
            {
                VQ_Error("Script", false, "Script required function format is int Length(%s*)!", className);
                return false;
            }
            name = "__len";
            return true;
        }
        case OperatorType::Equal:
        case OperatorType::LessThan:
        case OperatorType::LessEqualThan:
        {
            // Three metamethods serve all six comparisons: Lua evaluates a ~= b as not (a == b), a
            // > b as b < a, and a >= b as b <= a.
            const char* metamethod = operatorType == OperatorType::Equal ? "__eq" : operatorType == OperatorType::LessThan ? "__lt" : "__le";
            const bool typed = m.HasResult() && m.GetResult()->m_typeId == VqTypeInfo<bool>::Uuid() && m.GetNumArguments() == 2 &&
                IsClass(argument(0), behaviorClass) && IsClass(argument(1), behaviorClass);
            if (!typed && !IsGenericOperator(m, behaviorClass, false))
            {
                VQ_Error("Script", false, "Script required function format is bool %s(%s*,%s*)!", metamethod, className, className);
                return false;
            }
            name = metamethod;
            return true;
        }
        case OperatorType::ToString:
        {
            const bool typed = m.HasResult() &&
                (m.GetResult()->m_typeId == VqTypeInfo<char>::Uuid() || m.GetResult()->m_typeId == VqTypeInfo<VQStd::string>::Uuid());
            if (!typed && !IsGenericOperator(m, behaviorClass, false))
            {
                VQ_Error("Script", false, "Script required function format is VQStd::string ToString(%s*)!", className);
                return false;
            }
            // Members are bound after the defaults, so this replaces the __tostring that BindClass
            // put in the metatable.
            name = "__tostring";
            return true;
        }
        case OperatorType::IndexRead:
        {
            const bool typed = m.HasResult() && m.GetNumArguments() == 2 && IsClass(argument(0), behaviorClass);
            if (!typed && !IsGenericOperator(m, behaviorClass, false))
            {
                VQ_Error("Script", false, "Script required function format for IndexRead is ResultType(%s*,IndexType)!", className);
                return false;
            }
            // Lua itself does not look up this key. The real __index already holds the class's
            // member lookup, and storing the operator there would cut scripts off from methods and
            // properties.
            name = "__VQ_Index";
            return true;
        }
        case OperatorType::IndexWrite:
        {
            // The three arguments are object, index and value. The result is not tested, so a
            // method that returns something passes too. The generic form still has two arguments,
            // the object and the data context.
            const bool typed = m.GetNumArguments() == 3 && IsClass(argument(0), behaviorClass);
            if (!typed && !IsGenericOperator(m, behaviorClass, false))
            {
                VQ_Error("Script", false, "Script required function format for IndexWrite is void(%s*,IndexType,Value)!", className);
                return false;
            }
            name = "__VQ_NewIndex";
            return true;
        }
        }
        // Each case above returns, so only an operator value outside them gets here; the method is
        // then bound under its reflected name.
        VQ_Error("Script", false, "Unknown script operator attribute!");
        return true;
    }
} // namespace VQ
