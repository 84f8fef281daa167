/*
 * Lets Lua call reflected C++ methods through closures that carry a LuaCaller pointer as their
 * first upvalue. BindMethodOnStack picks the method, CreateCaller builds a typed or a generic
 * caller and records it in a set, and PushClosure leaves the function on the Lua stack. A call
 * passes the retired check in InvokeUnlessRetired before it reaches InvokeFromLua. The typed
 * caller converts arguments and result one by one, while the generic one hands the method a
 * ScriptDataContext over the raw stack. RetireCallers flags callers and does not delete them,
 * because closures held by scripts still carry their pointers.
 */
#include <VqCore/Script/LuaCaller.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/RTTI/BehaviorAttributeReader.h>
#include <VqCore/RTTI/BehaviorContext.h>
#include <VqCore/Script/ScriptContextImpl.h>
#include <VqCore/Script/ScriptDataContext.h>
#include <VqCore/std/containers/fixed_vector.h>

#include <algorithm>
#include <array>

namespace VQ
{
    namespace
    {
        // Capacity of the argument buffer in LuaScriptCaller::InvokeFromLua. A method with more
        // parameters can still be bound, but each call to it is refused.
        constexpr std::size_t MaxLuaArguments = 40;

        void ReportError(lua_State* l, const char* format, auto... args)
        {
            Internal::LuaReport(l, ScriptContext::ErrorType::Error, true, format, args...);
        }

        // Common entry of both caller kinds. It relies on the upvalue order set by PushClosure:
        // the caller first, the description second.
        int InvokeUnlessRetired(lua_State* l)
        {
            // PushClosure stored a LuaCaller pointer, so the cast back from void* has to name that
            // same base type and not a derived one.
            auto* caller = static_cast<LuaCaller*>(lua_touserdata(l, lua_upvalueindex(1)));
            if (caller->m_retired)
            {
                // The text comes from the closure and not from the method, which has been removed
                // from reflection by now.
                const char* description = lua_tostring(l, lua_upvalueindex(2));
                ReportError(l, "Method %s was removed from reflection and can no longer be called!", description ? description : "");
                return 0;
            }
            return caller->InvokeFromLua(l);
        }

        // A parameter without a name yields an empty string, since building a string from a null
        // pointer is not allowed.
        VQStd::string ScriptTypeName(const BehaviorParameter* parameter)
        {
            VQStd::string name = parameter->m_name ? parameter->m_name : "";
            StripQualifiers(name);
            return ReplaceCppArtifacts(name);
        }

        //! A method of a class that answers with a reference or a pointer may answer with part of its object: an
        //! element of a container, a field. The object the script called it on (argument 1) is kept alive through
        //! the answer's user value, so that collecting the object cannot free what the answer points into. An
        //! answer that owns its object, or one already keeping something alive, is left as it is.
        void KeepObjectAliveWithResult(lua_State* l)
        {
            // The answer has to be on top of the stack, so this runs straight after the push. The
            // index is absolute and stays valid while more values are pushed below.
            const int result = lua_gettop(l);
            Internal::LuaUserData* answer = Internal::LuaScriptUserData(l, result);
            // The lua_rawequal test skips a method that returns its own object, which needs no
            // link to itself. It also covers a call without arguments, where index 1 is the
            // answer.
            if (!answer || answer->m_storageType != 1 || lua_type(l, 1) != LUA_TUSERDATA || lua_rawequal(l, 1, result))
            {
                return;
            }
            // LUA_TNIL means the slot exists and is empty. A userdata created without user values
            // gives LUA_TNONE and is skipped.
            if (lua_getiuservalue(l, result, 1) == LUA_TNIL)
            {
                lua_pushvalue(l, 1);
                lua_setiuservalue(l, result, 1);
            }
            // Removes the value lua_getiuservalue pushed, which it does even when the slot is
            // missing, so the answer is on top again.
            lua_pop(l, 1);
        }
    } // namespace

    // Builds the signature text shown in error messages, unless the method brings its own. A
    // result named A with arguments named B and C reads "[=A] B, C"; without a result the bracket
    // is left out.
    VQStd::string LuaMethodDescription(const BehaviorMethod& method)
    {
        if (method.m_debugDescription)
        {
            return method.m_debugDescription;
        }
        VQStd::string text;
        if (method.HasResult())
        {
            text += "[=" + ScriptTypeName(method.GetResult()) + "]";
            if (method.GetNumArguments() > 0)
            {
                text += " ";
            }
        }
        for (std::size_t i = 0; i < method.GetNumArguments(); ++i)
        {
            if (i > 0)
            {
                text += ", ";
            }
            text += ScriptTypeName(method.GetArgument(i));
        }
        bool replaced = false;
        // The name being replaced is 17 characters long. The search can resume at the same
        // position because "..." never contains that name, so the loop ends.
        for (std::size_t at = text.find("ScriptDataContext"); at != VQStd::string::npos; at = text.find("ScriptDataContext", at))
        {
            text.replace(at, 17, "...");
            replaced = true;
        }
        // A generic method reflects no result but may push several values, which the "[=...]"
        // prefix tells the reader.
        return replaced ? "[=...] " + text : text;
    }

    // Decides between the two caller classes. CreateCaller and BindMethodOnStack must use this
    // same test, because the latter casts the caller according to its answer.
    bool IsGenericLuaMethod(const BehaviorMethod& method)
    {
        const std::size_t count = method.GetNumArguments();
        // The count is unsigned, so zero has to be ruled out before subtracting 1.
        return count > 0 && method.GetArgument(count - 1)->m_typeId == VqTypeInfo<ScriptDataContext>::Uuid();
    }

    void LuaCaller::PushClosure(lua_State* l, const char* description)
    {
        // A light userdata does not own what it points to, so the caller must live as long as any
        // closure that can still be called.
        lua_pushlightuserdata(l, this);
        // Lua copies the string, so the description may be a temporary of the code that binds the
        // method.
        lua_pushstring(l, description);
        lua_pushcclosure(l, &Internal::LuaMethodTagHelper, 0);
        lua_pushcclosure(l, LuaFunction(), 3);
    }

    // Looks up all converters once at binding time, so that a call only has to run them.
    LuaScriptCaller::LuaScriptCaller(BehaviorContext* context, BehaviorMethod* method)
        : m_method(method)
    {
        for (std::size_t i = 0; i < method->GetNumArguments(); ++i)
        {
            const BehaviorParameter* argument = method->GetArgument(i);
            BehaviorClass* behaviorClass = nullptr;
            LuaFromStackFunction read = FromLuaStack(context, argument, behaviorClass);
            if (!read)
            {
                const char* typeName = argument->m_name ? argument->m_name : "";
                VQ_Assert(false,
                    "The argument type: %s for method: %s is not serialized and/or reflected for scripting.\nMake sure %s is added to the "
                    "SerializeContext and reflected to the BehaviorContext\nFor example, verify these two exist and are being called in a "
                    "Reflect function:\nserializeContext->Class<%s>();\nbehaviorContext->Class<%s>();\n%s will not be available for "
                    "scripting unless these requirements are met.",
                    typeName, method->m_name.c_str(), typeName, typeName, typeName, method->m_name.c_str());
            }
            // Added even when no converter was found, so that entry i keeps belonging to argument
            // i. The call then refuses the argument when it meets the null converter.
            m_fromLua.emplace_back(read, behaviorClass);
        }
        if (method->HasResult())
        {
            m_resultToLua = ToLuaStack(context, method->GetResult(), &m_prepareResult, m_resultClass);
        }
        // BindMethodOnStack may still switch this on for a free function that takes its object
        // first.
        m_calledOnObject = method->IsMember();
    }

    int LuaScriptCaller::Call(lua_State* l)
    {
        return InvokeUnlessRetired(l);
    }

    // Converts the arguments, calls the method and pushes its result. The return value tells Lua
    // how many values on top of the stack are results, so each refusal returns 0.
    int LuaScriptCaller::InvokeFromLua(lua_State* l)
    {
        // Cleared first, so that each early return below counts as a failed call.
        m_lastCallSucceeded = false;
        const int provided = lua_gettop(l);
        const char* description = lua_tostring(l, lua_upvalueindex(2));
        const int minimum = static_cast<int>(m_method->GetMinNumberOfArguments());
        if (provided < minimum)
        {
            ReportError(l, "Not enough arguments for %s(%s) method, we expected %d arguments (left to right), provided %d!",
                m_method->m_name.c_str(), description ? description : "", minimum, provided);
            return 0;
        }
        // Has to come before the resize, which must not exceed the fixed capacity. It looks at the
        // declared parameters, so passing fewer does not help.
        if (m_method->GetNumArguments() > MaxLuaArguments)
        {
            ReportError(l, "Increase the argument array size!");
            return 0;
        }
        // With 3 parameters of which 1 is required, a script passing 2 gets a span of 2, and a
        // script passing 5 gets 3 with the rest ignored.
        const std::size_t count = std::min<std::size_t>(m_method->GetNumArguments(), static_cast<std::size_t>(provided));
        ScriptContext::StackVariableAllocator scratch;
        // Only the arguments of this call are built: each one is large, and building all
        // of the limit's would cost more than the call itself.
        VQStd::fixed_vector<BehaviorArgument, MaxLuaArguments> arguments;
        arguments.resize(count);
        // Temporaries the converters made go with the call, also with a call refused after they were made.
        const auto destroyTemporaries = [&](std::size_t converted)
        {
            // Takes the number of arguments already converted, since the entries after that hold
            // nothing to destroy.
            for (std::size_t i = 0; i < converted; ++i)
            {
                BehaviorClass* behaviorClass = m_fromLua[i].second;
                const BehaviorArgument& argument = arguments[i];
                // Only objects placed in the scratch memory of this call are destroyed; other
                // addresses belong to someone else. For a pointer argument the value is a pointer
                // and not an object.
                if (behaviorClass && behaviorClass->m_destructor && (argument.m_traits & BehaviorParameter::Pointer) == 0 &&
                    argument.m_value && Internal::IsInStackVariables(scratch, argument.m_value))
                {
                    behaviorClass->m_destructor(argument.m_value, behaviorClass->m_userData);
                }
            }
        };
        for (std::size_t i = 0; i < count; ++i)
        {
            BehaviorArgument& argument = arguments[i];
            argument.Set(*m_method->GetArgument(i));
            const auto& [read, behaviorClass] = m_fromLua[i];
            // Lua counts stack positions from 1, so argument 0 is read from index 1.
            const int index = static_cast<int>(i) + 1;
            if (!read || !read(l, index, argument, behaviorClass, &scratch))
            {
                if (!read)
                {
                    // No converter ran that could have named the value, so the message uses Lua's
                    // own type name.
                    argument.m_name = luaL_typename(l, index);
                }
                ReportError(l, "Lua failed to call method: cannot convert parameter %d from %s to %s", index,
                    argument.m_name ? argument.m_name : "", m_method->GetArgument(i)->m_name ? m_method->GetArgument(i)->m_name : "");
                // Argument i itself failed. When the third one does, i is 2 and only arguments 0
                // and 1 are cleaned up.
                destroyTemporaries(i);
                return 0;
            }
        }
        // Conversion can succeed for nil and leave a null address, so the object needs this
        // separate test before the method runs on it.
        if (m_calledOnObject && count > 0 && !arguments[0].GetValueAddress())
        {
            ReportError(l, "Cannot pass nil as 'this' ptr to member function %s.", m_method->m_name.c_str());
            destroyTemporaries(count);
            return 0;
        }

        int results = 0;
        bool succeeded = false;
        const VQStd::span<BehaviorArgument> span(arguments.data(), count);
        if (m_method->HasResult())
        {
            BehaviorArgument result;
            result.Set(*m_method->GetResult());
            // Used when the result does not go into the scratch memory. backupUsed then records
            // that the block has to be given back below.
            IAllocator* backup = &AllocatorInstance<SystemAllocator>::Get();
            bool backupUsed = false;
            if (m_prepareResult)
            {
                backupUsed = m_prepareResult(result, m_resultClass, scratch, backup);
            }
            LuaToStackFunction push = m_resultToLua;
            // The push happens through this callback and not after Call returns. It captures
            // locals by reference, so it must not be kept beyond this block. The counter shows
            // afterwards whether something reached the stack.
            result.m_resultAssigned = [l, push, &result, &results]() {
                if (push)
                {
                    push(l, result);
                    ++results;
                }
            };
            succeeded = m_method->Call(span, &result);
            if (!succeeded)
            {
                ReportError(l, "Lua failed to call %s method!", m_method->m_name.c_str());
            }
            // A method that declares a result answers with one value in any case: nil stands in
            // when the call failed, nothing was assigned or no converter exists.
            if (results == 0)
            {
                lua_pushnil(l);
                results = 1;
            }
            const bool byValue = (result.m_traits & (BehaviorParameter::Pointer | BehaviorParameter::Reference)) == 0;
            // Needs the answer on top and the object still at index 1, so it has to follow the
            // push and the nil fallback.
            if (!byValue && m_resultKeepsObject)
            {
                KeepObjectAliveWithResult(l);
            }
            // Runs after the push, which still reads the value. References and pointers are left
            // alone because the object behind them is not ours.
            if (m_resultClass && byValue && result.m_value && m_resultClass->m_destructor &&
                (Internal::IsInStackVariables(scratch, result.m_value) || backupUsed))
            {
                m_resultClass->m_destructor(result.m_value, m_resultClass->m_userData);
            }
            // The destructor comes first, then the memory goes back with the size and alignment of
            // the result class.
            if (backupUsed)
            {
                backup->deallocate(result.m_value, m_resultClass->m_size, m_resultClass->m_alignment);
            }
        }
        else
        {
            succeeded = m_method->Call(span, nullptr);
            if (!succeeded)
            {
                ReportError(l, "Lua failed to call %s method!", m_method->m_name.c_str());
            }
        }
        m_lastCallSucceeded = succeeded;
        // Left until the result is pushed, because a returned reference may point into one of the
        // arguments.
        destroyTemporaries(count);
        return results;
    }

    // Accepts two shapes: the context alone, or an object followed by the context. Only the second
    // sets m_objectFromLua, and InvokeFromLua chooses its branch by that pointer.
    LuaGenericCaller::LuaGenericCaller(BehaviorContext* context, BehaviorMethod* method)
        : m_method(method)
    {
        VQ_Assert(!method->HasResult(), "Generic calls don't have result!");
        const std::size_t count = method->GetNumArguments();
        VQ_Assert(count == 1 || count == 2, "You can have only 1 argument ScriptDataContext& to your global or member functions!");
        VQ_Assert(IsGenericLuaMethod(*method), "Generic calls have only one argument and it's type is ScriptDataContext!");
        if (count == 2)
        {
            m_objectFromLua = FromLuaStack(context, method->GetArgument(0), m_objectClass);
        }
    }

    int LuaGenericCaller::Call(lua_State* l)
    {
        return InvokeUnlessRetired(l);
    }

    // Leaves the script's arguments where they are and gives the method a window onto them. The
    // method reads its arguments and returns its results through that window.
    int LuaGenericCaller::InvokeFromLua(lua_State* l)
    {
        const int provided = lua_gettop(l);
        ScriptContext::StackVariableAllocator scratch;
        BehaviorArgument arguments[2];
        // Lives only for this call, so the method must not keep the reference it receives.
        ScriptDataContext dc;
        std::size_t count = 1;
        if (m_objectFromLua)
        {
            arguments[0].Set(*m_method->GetArgument(0));
            // The helper works on the object it is given: called with nil or another value as its
            // object ('Matrix3x3.SetRow(nil, ...)') it would write through a null pointer.
            if (!m_objectFromLua(l, 1, arguments[0], m_objectClass, &scratch))
            {
                const BehaviorParameter* object = m_method->GetArgument(0);
                ReportError(l, "Lua failed to call method: cannot convert parameter %d from %s to %s", 1, luaL_typename(l, 1),
                    object->m_name ? object->m_name : "");
                return 0;
            }
            if (!arguments[0].GetValueAddress())
            {
                ReportError(l, "Cannot pass nil as 'this' ptr to member function %s.", m_method->m_name.c_str());
                return 0;
            }
            // The window begins after the object. With an object and two arguments, provided is 3,
            // so it starts at index 2 and spans 2; with the object alone it spans 0.
            dc.SetWindow(l, provided > 1 ? 2 : 1, ScriptDataContext::Mode::Callee, provided > 1 ? provided - 1 : 0);
            count = 2;
        }
        else
        {
            // Without an object the window covers everything: three arguments start at index 1 and
            // span 3, none gives an empty window.
            dc.SetWindow(l, provided > 0 ? 1 : 0, ScriptDataContext::Mode::Callee, provided);
        }
        // The context always goes in the last slot, which is entry 0 without an object and entry 1
        // with one.
        BehaviorArgument& last = arguments[count - 1];
        last.Set(*m_method->GetArgument(count - 1));
        last.m_typeId = VqTypeInfo<ScriptDataContext>::Uuid();
        last.m_value = &dc;
        m_lastCallSucceeded = m_method->Call(VQStd::span<BehaviorArgument>(arguments, count), nullptr);
        // Read before Reset, since the count belongs to the window that Reset clears.
        const int results = dc.GetNumResults();
        dc.Reset();
        return results;
    }

    // Leaves exactly one value on the Lua stack, either the closure or nil when the override
    // attribute cannot be read, so the code that binds can rely on the stack height.
    void ScriptContextImpl::BindMethodOnStack(
        BehaviorContext* context, BehaviorMethod* method, bool ofClass, const BehaviorClass* objectClass)
    {
        if (Attribute* attribute = Internal::FindBehaviorAttribute(method->m_attributes, Script::Attributes::MethodOverride))
        {
            BehaviorMethod* replacement = nullptr;
            if (!Internal::ReadBehaviorAttribute(attribute, replacement) || !replacement)
            {
                VQ_Error("Script", false, "Script override function for method %s should have signature void (ScriptDataContext&)!",
                    method->m_name.c_str());
                lua_pushnil(m_lua);
                return;
            }
            // From here on the replacement stands in completely: its name, its parameters and its
            // own generic or typed form decide what gets bound.
            method = replacement;
        }
        VQ_UNUSED(context);
        LuaCaller* caller = CreateCaller(method);
        if (!IsGenericLuaMethod(*method))
        {
            // The cast is valid because CreateCaller made a LuaScriptCaller under the same
            // IsGenericLuaMethod test.
            auto* typed = static_cast<LuaScriptCaller*>(caller);
            typed->m_resultKeepsObject = ofClass;
            // A free function a class reflects with the class first ('IsReady(const AssetData*)') is called on an
            // object like a member; handed nil there it would run on a null pointer.
            if (method->GetNumArguments() > 0 && Internal::LuaClassMatches(objectClass, method->GetArgument(0)->m_typeId))
            {
                typed->m_calledOnObject = true;
            }
        }
        caller->PushClosure(m_lua, LuaMethodDescription(*method).c_str());
    }

    // Makes a new caller on each request, even for a method bound before. Recording it in a set is
    // what lets RetireCallers find it later.
    LuaCaller* ScriptContextImpl::CreateCaller(BehaviorMethod* method)
    {
        if (IsGenericLuaMethod(*method))
        {
            LuaCaller* caller = new LuaGenericCaller(m_context, method);
            m_genericCallers.insert(caller);
            return caller;
        }
        LuaCaller* caller = new LuaScriptCaller(m_context, method);
        m_typedCallers.insert(caller);
        return caller;
    }

    // Stops callers from using methods or classes that are going away. A null removedClass limits
    // the match to the listed methods.
    void ScriptContextImpl::RetireCallers(const std::unordered_set<const BehaviorMethod*>& methods, const BehaviorClass* removedClass)
    {
        for (const std::unordered_set<LuaCaller*>* callers : { &m_genericCallers, &m_typedCallers })
        {
            for (LuaCaller* caller : *callers)
            {
                // The class test is needed too, because a caller keeps class pointers found at
                // binding time: a method that stays may still take or return the removed class.
                if (methods.count(caller->GetMethod()) != 0 || (removedClass && caller->UsesClass(removedClass)))
                {
                    caller->m_retired = true;
                }
            }
        }
    }
} // namespace VQ
