/*
 * Follows a Lua state through its call, return and line hook to know which frames are open, stops
 * at breakpoints and steps, and reads or changes script values by name. Call and return events
 * maintain a frame list per thread, one stack level shared by all threads and an optional recorded
 * call stack; line events test that level against a pending step, or test the breakpoints, and run
 * the break callback. Stepping and locals work only inside that callback, while the stopped frame
 * is set; globals need no stopped frame. Values travel as trees: reading builds one from the Lua
 * stack, writing walks one back into locals, globals, tables or object properties.
 */
#include <VqCore/Script/ScriptContextDebug.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Math/NumberConversion.h>
#include <VqCore/RTTI/BehaviorAttributeReader.h>
#include <VqCore/RTTI/BehaviorClass.h>
#include <VqCore/RTTI/BehaviorContext.h>
#include <VqCore/RTTI/BehaviorContextUtilities.h>
#include <VqCore/RTTI/BehaviorEBus.h>
#include <VqCore/RTTI/BehaviorEBusHandler.h>
#include <VqCore/Script/ScriptContextImpl.h>
#include <VqCore/Script/ScriptDataContext.h>
#include <VqCore/Script/ScriptMarshal.h>
#include <VqCore/Script/ScriptSandbox.h>
#include <VqCore/Serialization/Locale.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <strings.h>

namespace VQ
{
    namespace
    {
        // StepInto stores this as the step level. A line event ends a step once the step level is
        // at least the current level, so the next line at level 10000 or less stops, in a called
        // function as well as in the same one.
        constexpr int StepIntoLevel = 10000;
        constexpr u32 ExcludeFromAttribute = 0xA98972FE;
        //! Room for the pointer and index texts of the values.
        constexpr std::size_t ValueTextSize = 512;

        // Looks the debugger up anew for each event instead of keeping a pointer. A coroutine
        // keeps its own hook when the main thread's is cleared, so events can still arrive with
        // debugging disabled; GetDebugContext then gives null and the event is dropped.
        void LuaDebugHook(lua_State* l, lua_Debug* ar)
        {
            if (ScriptContext* context = ScriptContext::FromNativeContext(l))
            {
                if (ScriptContextDebug* debug = context->GetDebugContext())
                {
                    debug->OnHook(l, ar);
                }
            }
        }

        // Call and return events keep the frame lists and the stack level, line events are where a
        // script can stop. Without the first two, the level that a step is compared with would
        // never move.
        constexpr int DebugHookMask = LUA_MASKCALL | LUA_MASKRET | LUA_MASKLINE;

        //! The coroutine a native call works on (resume and close, whose first argument it is, or the function
        //! wrap made, which holds it as its first upvalue), or null.
        lua_State* ThreadOfNativeCall(lua_State* l, lua_Debug* ar)
        {
            // ar->what must already have been filled by lua_getinfo with "S". Two free slots are
            // enough, since the probes below hold at most a function and one of its upvalues at a
            // time.
            if (std::strcmp(ar->what, "C") != 0 || !lua_checkstack(l, 2))
            {
                return nullptr;
            }
            lua_State* thread = nullptr;
            // For a C function, local 1 is its first argument. lua_tothread gives null for
            // anything that is not a thread, and the search then goes on to the upvalue. A native
            // that merely takes a thread, such as coroutine.status, is matched too, so the users
            // of the result test the thread itself before they act on it.
            if (lua_getlocal(l, ar, 1))
            {
                thread = lua_tothread(l, -1);
                lua_pop(l, 1);
            }
            if (!thread && lua_getinfo(l, "f", ar))
            {
                if (lua_getupvalue(l, -1, 1))
                {
                    thread = lua_tothread(l, -1);
                    lua_pop(l, 1);
                }
                lua_pop(l, 1);
            }
            return thread != l ? thread : nullptr;
        }

        //! The coroutine a call of a function made by coroutine.wrap runs (the function's first upvalue), or null.
        lua_State* ThreadOfWrapCall(lua_State* l, lua_Debug* ar)
        {
            // Looks at the upvalue alone. coroutine.resume catches the coroutine's error and
            // returns, so its return event can clean up; a wrapped function passes the error on
            // and sends no return event. That is why OnHook remembers the coroutine for this kind
            // of call, under the frame of the call.
            if (std::strcmp(ar->what, "C") != 0 || !lua_checkstack(l, 2) || !lua_getinfo(l, "f", ar))
            {
                return nullptr;
            }
            lua_State* thread = nullptr;
            if (lua_getupvalue(l, -1, 1))
            {
                thread = lua_tothread(l, -1);
                lua_pop(l, 1);
            }
            lua_pop(l, 1);
            return thread != l ? thread : nullptr;
        }

        //! A coroutine takes its hook from the thread that makes it: one made before debugging began has none.
        //! The native call about to resume it gives it the debugger's hook before it runs. A thread with a hook
        //! of its own (a sandbox's) keeps it.
        void HookThreadAboutToRun(lua_State* l, lua_Debug* ar)
        {
            lua_State* thread = ThreadOfNativeCall(l, ar);
            if (thread && lua_gethook(thread) == nullptr)
            {
                lua_sethook(thread, &LuaDebugHook, DebugHookMask, 0);
            }
        }

        //! A coroutine that ended in an error, or was closed, has none of its frames left, and none of them
        //! sent a return event.
        bool HasNoFrames(lua_State* thread)
        {
            lua_Debug frame;
            // A coroutine that is running, or that has resumed another one, also has the status
            // LUA_OK, so that status counts only when there is no frame at level 0. A suspended
            // coroutine has LUA_YIELD and keeps its frames.
            return lua_status(thread) > LUA_YIELD || (lua_status(thread) == LUA_OK && lua_getstack(thread, 0, &frame) == 0);
        }

        //! Whether the frame is among a thread's open frames. Searched from the newest: an event almost always
        //! comes from the newest frame or its caller, and a search from the oldest made a deep recursion
        //! quadratic (a stack overflow took 16 s instead of a fraction of one).
        bool IsOpen(const VQStd::vector<const void*>& frames, const void* frame)
        {
            return std::find(frames.rbegin(), frames.rend(), frame) != frames.rend();
        }

        //! Indexes argument 1 with argument 2; run protected, since metamethods may raise.
        int LuaProtectedIndex(lua_State* l)
        {
            lua_settop(l, 2);
            lua_gettable(l, 1);
            return 1;
        }

        //! Pushes t[key] for the table or object below the key on top; false (nothing pushed) on a Lua error.
        bool ProtectedIndex(lua_State* l)
        {
            // The stack goes from object, key to function, object, key. lua_pcall consumes all
            // three whether it succeeds or fails, so a caller that still needs the object has to
            // push a copy of it first, as GetValue does.
            lua_pushcfunction(l, &LuaProtectedIndex);
            lua_insert(l, -3);
            if (lua_pcall(l, 2, 1, 0) != LUA_OK)
            {
                lua_pop(l, 1);
                return false;
            }
            return true;
        }

        //! Calls the accessor of the property tag at tagIndex (1 getter, 2 setter) with the values above, protected.
        bool CallAccessor(lua_State* l, int tagIndex, int upvalue, int numArgs)
        {
            if (!lua_getupvalue(l, tagIndex, upvalue) || lua_isnil(l, -1))
            {
                lua_pop(l, 1 + numArgs);
                return false;
            }
            // Moves the accessor below its arguments, the order lua_pcall expects: for a setter
            // with two arguments the stack goes from object, value, setter to setter, object,
            // value.
            lua_insert(l, -(numArgs + 1));
            // A getter leaves its one result on the stack for the caller to pop, a setter leaves
            // nothing. When the call fails, the error value is popped below, so the caller has
            // nothing to remove.
            const int numResults = upvalue == 1 ? 1 : 0;
            if (lua_pcall(l, numArgs, numResults, 0) != LUA_OK)
            {
                lua_pop(l, 1);
                return false;
            }
            return true;
        }

        // Tells whether a property tag has a getter (upvalue 1) or a setter (upvalue 2). An
        // accessor counts as absent both when the upvalue does not exist and when it holds nil.
        // The stack is left as it was.
        bool HasUpvalue(lua_State* l, int tagIndex, int upvalue)
        {
            if (!lua_getupvalue(l, tagIndex, upvalue))
            {
                return false;
            }
            const bool present = !lua_isnil(l, -1);
            lua_pop(l, 1);
            return present;
        }

        //! Whether the value at the index has a class metatable (entry 5 a class key).
        bool HasClassMetatable(lua_State* l, int index)
        {
            if (!lua_getmetatable(l, index))
            {
                return false;
            }
            lua_rawgeti(l, -1, 5);
            const bool isClass = lua_type(l, -1) == LUA_TSTRING && lua_rawlen(l, -1) == sizeof(Uuid);
            lua_pop(l, 2);
            return isClass;
        }

        //! Reports the property tags and methods of a class metatable or the global members; false when a callback stopped.
        bool EnumMembers(lua_State* l, int table, const Uuid* typeId, ScriptContextDebug::EnumMethod enumMethod,
            ScriptContextDebug::EnumProperty enumProperty, void* userData)
        {
            lua_pushnil(l);
            while (lua_next(l, table) != 0)
            {
                // The key's type is tested before lua_tostring is used on it: that call would turn
                // a number key into a string in place, and lua_next could no longer continue from
                // it. The test also passes over the numbered entries of a class metatable, such as
                // the class name at 1 and the class at 2.
                if (lua_type(l, -2) == LUA_TSTRING && lua_isfunction(l, -1))
                {
                    const char* name = lua_tostring(l, -2);
                    bool more = true;
                    if (Internal::LuaIsPropertyTag(l, -1))
                    {
                        const int tag = lua_gettop(l);
                        more = enumProperty(typeId, name, HasUpvalue(l, tag, 1), HasUpvalue(l, tag, 2), userData);
                    }
                    else if (std::strncmp(name, "__", 2) != 0)
                    {
                        // A method's closure may carry its description as the second upvalue. If
                        // that upvalue is missing or is not a string, the callback gets null.
                        // Names that start with "__" do not come here and are not reported.
                        const char* description = nullptr;
                        if (lua_getupvalue(l, -1, 2))
                        {
                            // The text stays alive as the closure's upvalue.
                            description = lua_type(l, -1) == LUA_TSTRING ? lua_tostring(l, -1) : nullptr;
                            lua_pop(l, 1);
                        }
                        more = enumMethod(typeId, name, description, userData);
                    }
                    if (!more)
                    {
                        // Stopping early has to remove the key as well as the value. When the walk
                        // runs to its end, lua_next itself pops the last key.
                        lua_pop(l, 2);
                        return false;
                    }
                }
                lua_pop(l, 1);
            }
            return true;
        }

        // Cuts a value's path into its parts at dots, brackets and spaces, and drops empty parts:
        // "a.b[3]" gives "a", "b" and "3". A leading colon is no separator, so ":a.b" gives ":a"
        // and "b", and PushRootValue and SetValue see the colon.
        VQStd::vector<VQStd::string> SplitValueName(const VQStd::string& name)
        {
            VQStd::vector<VQStd::string> tokens;
            VQStd::string current;
            for (char c : name)
            {
                if (c == '.' || c == '[' || c == ']' || c == ' ')
                {
                    if (!current.empty())
                    {
                        tokens.push_back(current);
                        current.clear();
                    }
                }
                else
                {
                    current += c;
                }
            }
            if (!current.empty())
            {
                tokens.push_back(current);
            }
            return tokens;
        }

        //! The integer a name token spells out whole (base 10, within a Lua integer), and nothing for any other
        //! token, which names a field: read by its leading digits, "2x" would name element 2, and digits past
        //! the range the element at its edge.
        std::optional<long long> TokenIndex(const VQStd::string& token)
        {
            long long number = 0;
            const char* const end = token.data() + token.size();
            const auto [stop, error] = std::from_chars(token.data(), end, number);
            // Both tests are needed: the error covers a token without digits or out of range, the
            // end pointer covers text left over after the digits. "12" gives 12 and "-1" gives -1,
            // while "+1" has a sign from_chars does not take and is treated as a field name.
            if (error != std::errc() || stop != end)
            {
                return std::nullopt;
            }
            return number;
        }

        //! Pushes the key a name token stands for: the integer it spells out, else the text.
        void PushTokenKey(lua_State* l, const VQStd::string& token)
        {
            if (const std::optional<long long> index = TokenIndex(token))
            {
                lua_pushinteger(l, *index);
            }
            else
            {
                lua_pushstring(l, token.c_str());
            }
        }

        //! The element name a token gets in a written chain: an integer index is written into the array part.
        VQStd::string ChainElementName(const VQStd::string& token)
        {
            // "3" becomes "[3]", the form WriteValue recognises as an array element, and "b" stays
            // "b". A bare "3" would be written under the string key "3", which is a different key
            // from the integer 3 in a Lua table.
            return TokenIndex(token) ? "[" + token + "]" : token;
        }

        // Tells whether EnumRegisteredClasses leaves the class out. A class without the attribute
        // is kept. With it, either of the two lowest bits leaves the class out, so 1, 2 and 3
        // exclude it and 4 does not.
        bool IsExcludedClass(BehaviorClass* behaviorClass)
        {
            Attribute* attribute = Internal::FindBehaviorAttribute(behaviorClass->m_attributes, Crc32(ExcludeFromAttribute));
            if (!attribute)
            {
                return false;
            }
            u64 flags = 0;
            int intFlags = 0;
            unsigned int uintFlags = 0;
            // The value may have been stored as int, unsigned int or u64, so the three types are
            // tried in turn. A negative int is sign-extended to 64 bits, which does not change the
            // two bits tested below.
            if (Internal::ReadBehaviorAttribute(attribute, intFlags))
            {
                flags = static_cast<u64>(intFlags);
            }
            else if (Internal::ReadBehaviorAttribute(attribute, uintFlags))
            {
                flags = uintFlags;
            }
            else
            {
                Internal::ReadBehaviorAttribute(attribute, flags);
            }
            return (flags & 3) != 0;
        }

        // Joins the argument type names with ", ", as in "int, float". An argument without a name
        // adds an empty part, so the commas still show how many arguments there are.
        VQStd::string ArgumentTypeNames(const BehaviorMethod* method)
        {
            VQStd::string text;
            for (std::size_t i = 0; i < method->GetNumArguments(); ++i)
            {
                const BehaviorParameter* argument = method->GetArgument(i);
                VQStd::string name = argument && argument->m_name ? argument->m_name : "";
                StripQualifiers(name);
                if (i > 0)
                {
                    text += ", ";
                }
                text += name;
            }
            return text;
        }

        //! The text of a value on the stack of `l`: the hook runs on whichever thread of the state calls, a
        //! coroutine's included, and finds its values there, not on the main thread's stack.
        VQStd::string ValueText(lua_State* l, int valueIndex)
        {
            Locale::ScopedSerializationLocale locale;
            char text[ValueTextSize];
            switch (lua_type(l, valueIndex))
            {
            case LUA_TNIL:
                return "nil";
            case LUA_TBOOLEAN:
                return lua_toboolean(l, valueIndex) ? "true" : "false";
            case LUA_TNUMBER:
                // The number is read with lua_tonumber and formatted here. lua_tostring would
                // replace the number in its stack slot with a string.
                return NumberConversion::FormatFixedOrShortest(lua_tonumber(l, valueIndex));
            case LUA_TSTRING:
                return lua_tostring(l, valueIndex);
            case LUA_TUSERDATA:
                if (Internal::LuaUserData* userData = Internal::LuaScriptUserData(l, valueIndex))
                {
                    std::snprintf(text, sizeof(text), "%p", userData->m_value);
                    return text;
                }
                return "0";
            case LUA_TLIGHTUSERDATA:
            case LUA_TTABLE:
            case LUA_TFUNCTION:
            case LUA_TTHREAD:
                std::snprintf(text, sizeof(text), "%p", lua_topointer(l, valueIndex));
                return text;
            default:
                return "none";
            }
        }
    } // namespace

    ScriptContextDebug::ScriptContextDebug(ScriptContext& scriptContext, bool isRecordCallstack)
        : m_isRecordCallstack(isRecordCallstack)
        , m_context(scriptContext)
    {
        ConnectHook();
    }

    ScriptContextDebug::~ScriptContextDebug()
    {
        DisconnectHook();
        m_breakCallback = nullptr;
        m_debugCommandCallback = nullptr;
        ClearCallstack();
        m_breakpoints.clear();
    }

    void ScriptContextDebug::ConnectHook()
    {
        lua_State* l = m_context.NativeContext();
        constexpr int mask = DebugHookMask;
        // A sandbox holding the state keeps its own hook set: it hears of the debugger instead.
        if (l && !ScriptSandbox::ReplaceOuterHook(l, &LuaDebugHook, mask) && lua_gethook(l) == nullptr)
        {
            // Lua holds one hook per thread, and setting it here would replace a hook that other
            // code has installed. The test above leaves such a hook in place.
            lua_sethook(l, &LuaDebugHook, mask, 0);
        }
    }

    void ScriptContextDebug::DisconnectHook()
    {
        lua_State* l = m_context.NativeContext();
        if (l && !ScriptSandbox::ReplaceOuterHook(l, nullptr, 0))
        {
            lua_sethook(l, nullptr, 0, 0);
        }
        // Level -1 means that no frame is open, so the next outermost call gets level 0. Step
        // level -1 means that no step is pending.
        m_currentStackLevel = -1;
        m_stepStackLevel = -1;
    }

    void ScriptContextDebug::EnableBreakpoints(BreakpointCallback& callback) { m_breakCallback = callback; }
    void ScriptContextDebug::DisableBreakpoints() { m_breakCallback = nullptr; }

    VQStd::string ScriptContextDebug::BreakpointKey(const Breakpoint& breakpoint)
    {
        char key[1024];
        std::snprintf(key, sizeof(key), "%d %s", breakpoint.m_lineNumber, breakpoint.m_sourceName.c_str());
        return key;
    }

    void ScriptContextDebug::AddBreakpoint(Breakpoint& breakpoint)
    {
        VQ_Assert(!breakpoint.m_sourceName.empty() && breakpoint.m_lineNumber != -1, "Invalid breakpoint!");
        m_breakpoints.emplace(BreakpointKey(breakpoint), breakpoint);
    }

    void ScriptContextDebug::RemoveBreakpoint(Breakpoint& breakpoint)
    {
        VQ_Assert(!breakpoint.m_sourceName.empty() && breakpoint.m_lineNumber != -1, "Invalid breakpoint!");
        m_breakpoints.erase(BreakpointKey(breakpoint));
    }

    bool ScriptContextDebug::HasBreakpoint(const Breakpoint& breakpoint) const { return m_breakpoints.count(BreakpointKey(breakpoint)) != 0; }

    // Asks for a stop at the next line event at any level up to StepIntoLevel. m_luaDebug is set
    // only while OnHook runs the break callback, so outside it this warns and changes nothing. The
    // step takes effect after the callback returns and the script goes on.
    void ScriptContextDebug::StepInto()
    {
        if (!m_luaDebug)
        {
            VQ_Warning("Script", false, "You can call StepInto only from Breakpoint callback!");
            return;
        }
        m_stepStackLevel = StepIntoLevel;
    }

    void ScriptContextDebug::StepOver()
    {
        if (!m_luaDebug)
        {
            VQ_Warning("Script", false, "You can call StepOver only from Breakpoint callback!");
            return;
        }
        // Stopped at level 2, a function called from the current line runs at level 3, and 2 >= 3
        // fails for its lines. The step ends at the next line at level 2, or at level 1 if the
        // current function returns first.
        m_stepStackLevel = m_currentStackLevel;
    }

    void ScriptContextDebug::StepOut()
    {
        if (!m_luaDebug)
        {
            VQ_Warning("Script", false, "You can call StepOut only from Breakpoint callback!");
            return;
        }
        // From level 2 the target is 1, so the rest of the current function runs through and the
        // step ends at the next line in a caller. At level 0 there is no caller to stop in, and -1
        // leaves no step pending.
        m_stepStackLevel = m_currentStackLevel < 1 ? -1 : m_currentStackLevel - 1;
    }

    // The hook

    void ScriptContextDebug::OnHook(lua_State* l, lua_Debug* ar)
    {
        // A tail call arrives as LUA_HOOKTAILCALL and is ignored on purpose of the count: the
        // called function takes over its caller's frame and one return event comes for both.
        // Counting it would leave the level one too high.
        if (ar->event != LUA_HOOKCALL && ar->event != LUA_HOOKRET && ar->event != LUA_HOOKLINE)
        {
            return;
        }
        Locale::ScopedSerializationLocale locale;
        // Lua hands the hook a record with little more than the event and the frame. The source,
        // the kind of function, its name, its parameter count and its lines, which the code below
        // and ThreadOfNativeCall read, are filled in by this call.
        lua_getinfo(l, "Sunl", ar);
        if (ar->event == LUA_HOOKCALL)
        {
            // Frames that an error unwound sent no return event and may still be listed. Lua
            // reuses its frame records, so such an entry can have the same address as the frame
            // now being entered. Whatever lies above the caller is therefore closed before the new
            // frame is added; with no caller, null closes the whole list.
            if (m_threadFrames.count(l) != 0)
            {
                lua_Debug caller;
                CloseUnwoundFrames(l, lua_getstack(l, 1, &caller) ? caller.i_ci : nullptr);
            }
            if (m_isRecordCallstack)
            {
                CallstackLine line;
                line.m_source = ar->source;
                line.m_functionType = ar->what;
                if (std::strcmp(ar->what, "main") != 0)
                {
                    line.m_currentLine = ar->currentline;
                    line.m_functionName = ar->name;
                    line.m_lineDefined = ar->linedefined;
                    // The fixed parameters are a Lua function's first locals, and at the call
                    // event they still hold the values passed in. nparams is 0 for a C function,
                    // so none are recorded for one.
                    for (int i = 1; i <= ar->nparams; ++i)
                    {
                        if (!lua_getlocal(l, ar, i))
                        {
                            break;
                        }
                        if (i > 1)
                        {
                            line.m_parameters += ", ";
                        }
                        line.m_parameters += ValueText(l, -1);
                        lua_pop(l, 1);
                    }
                }
                else
                {
                    line.m_functionName = "[ScriptStart]";
                }
                // The three vectors grow and shrink together: the same index gives a recorded
                // call, the thread it runs on and its frame. A change to one alone would make
                // CloseFrame remove the wrong entry.
                m_callstack.push_back(std::move(line));
                m_callstackThreads.push_back(l);
                m_callstackFrames.push_back(ar->i_ci);
            }
            // The level counts the open frames of all threads together. With a main chunk at level
            // 0 that calls coroutine.resume at level 1, the coroutine's function starts at level
            // 2, so StepOver in the chunk does not stop inside the coroutine.
            ++m_currentStackLevel;
            m_threadFrames[l].push_back(ar->i_ci);
            if (const lua_State* wrapped = ThreadOfWrapCall(l, ar))
            {
                m_wrappedThreads[ar->i_ci] = wrapped;
            }
            // The hook has to be set before the native call goes on, because the coroutine starts
            // or continues running inside that call.
            HookThreadAboutToRun(l, ar);
            return;
        }
        if (ar->event == LUA_HOOKRET)
        {
            // When a resume or close call returns, the coroutine it worked on may have ended with
            // frames still listed. No event of its own will close them, so it happens here, and
            // the list goes with them. A coroutine that merely yielded fails HasNoFrames and keeps
            // its frames.
            if (lua_State* thread = ThreadOfNativeCall(l, ar); thread && m_threadFrames.count(thread) != 0 && HasNoFrames(thread))
            {
                CloseUnwoundFrames(thread, nullptr);
                m_threadFrames.erase(thread);
            }
            const auto frames = m_threadFrames.find(l);
            if (frames == m_threadFrames.end())
            {
                return; // a frame of a coroutine an earlier run left suspended, forgotten when that run ended
            }
            // A frame entered before the hook was set is not in the list. Its return must not
            // lower the level, since no call event raised the level for it.
            const bool counted = IsOpen(frames->second, ar->i_ci);
            // Closes what an error left above the returning frame. With a chunk, pcall, f and g
            // open at levels 0 to 3, a fault in g that pcall catches leaves f and g listed. When
            // pcall returns, both are closed here, pcall's own frame is closed next, and the level
            // goes from 3 to 0.
            CloseUnwoundFrames(l, ar->i_ci);
            if (counted)
            {
                CloseFrame(m_threadFrames[l], l);
                m_wrappedThreads.erase(ar->i_ci); // returned: the coroutine yielded or ended, and said so itself
            }
            // The lists are kept under the thread's address. An empty one is removed so that a
            // coroutine created later at the same address does not meet a leftover entry.
            if (m_threadFrames[l].empty())
            {
                m_threadFrames.erase(l);
            }
            return;
        }

        // From here on the event is a line event. A step has no breakpoint of its own, so one is
        // filled with the current source and line for the callback to receive.
        Breakpoint stepBreakpoint;
        Breakpoint* hit = nullptr;
        bool stop = false;
        // A step that ends here stops without testing the breakpoints, so for this line no
        // condition runs and no hit count drops. The step level is cleared first, which makes each
        // step stop once.
        if (m_stepStackLevel != -1 && m_stepStackLevel >= m_currentStackLevel)
        {
            m_stepStackLevel = -1;
            stepBreakpoint.m_sourceName = ar->source ? ar->source : "";
            stepBreakpoint.m_lineNumber = ar->currentline;
            hit = &stepBreakpoint;
            stop = true;
        }
        else if (!m_breakpoints.empty() && ar->source && ar->currentline != -1)
        {
            stop = TestBreakpoints(l, ar->source, ar->currentline, hit);
        }
        // Entries of other threads or of native code may lie above, so the line goes into this
        // thread's newest entry, not simply into the last one. With recording off, or for a frame
        // entered before it began, there may be no entry at all.
        if (const std::ptrdiff_t entry = NewestEntryOf(l); m_isRecordCallstack && entry >= 0)
        {
            m_callstack[static_cast<std::size_t>(entry)].m_currentLine = ar->currentline;
        }
        if (stop && hit && hit->m_lineNumber > 0 && m_breakCallback)
        {
            // Copies: the callback may change the breakpoints and the callback itself.
            const Breakpoint breakpoint = *hit;
            BreakpointCallback callback = m_breakCallback;
            // A front end that detaches while stopped ends debugging from inside the callback, which destroys
            // this object: only the context, kept here, can tell whether it still stands.
            ScriptContext& context = m_context;
            // The record is valid only while Lua runs this hook, so it is kept just for the length
            // of the callback. Stepping and the access to locals take it as the sign that the
            // script is stopped. The thread is kept with it because the frame may belong to a
            // coroutine.
            m_luaDebug = ar;
            m_luaDebugThread = l;
            callback(this, &breakpoint);
            if (context.GetDebugContext() == this)
            {
                m_luaDebug = nullptr;
                m_luaDebugThread = nullptr;
            }
        }
    }

    bool ScriptContextDebug::TestBreakpoints(lua_State* l, const char* source, int line, Breakpoint*& hit)
    {
        // A condition is script code, and what it calls may add or remove breakpoints: the walk goes over the keys
        // that matched when it began, finds each again, and the hit is found again once every condition has run.
        VQStd::vector<VQStd::string> matching;
        for (const auto& [key, breakpoint] : m_breakpoints)
        {
            // The key starts with its line; a number too wide for a line matches none.
            char* end = nullptr;
            const long long keyLine = Locale::ParseLongLong(key.c_str(), &end, 10);
            if (key.find(source) != VQStd::string::npos && end != key.c_str() && keyLine == line)
            {
                matching.push_back(key);
            }
        }
        bool stop = false;
        const VQStd::string* hitKey = nullptr;
        for (const VQStd::string& key : matching)
        {
            auto found = m_breakpoints.find(key);
            if (found == m_breakpoints.end())
            {
                continue;
            }
            hitKey = &key;
            if (!found->second.m_condition.empty())
            {
                // Copied because the condition may remove its own breakpoint while it runs, which
                // would destroy the text. For the same reason the entry found above is not used
                // again after the call.
                const VQStd::string condition = found->second.m_condition;
                const int top = lua_gettop(l);
                // The condition is compiled as a whole chunk, so it has to return its value:
                // "return x > 3" works, while "x > 3" does not compile. A condition that fails to
                // compile, raises an error or returns nothing does not set the result. Lua calls
                // no further hooks on a thread while one is running there, so the condition's own
                // lines do not come back to OnHook.
                if (luaL_loadstring(l, condition.c_str()) == LUA_OK && lua_pcall(l, 0, LUA_MULTRET, 0) == LUA_OK && lua_gettop(l) > top)
                {
                    stop = lua_toboolean(l, -1) != 0;
                }
                // Drops the results or the error message, whichever is there, and keeps the stack
                // of the interrupted thread balanced.
                lua_settop(l, top);
                continue;
            }
            Breakpoint& breakpoint = found->second;
            // A count of -1 stops at each hit. With a count of 3, the first hit lowers it to 2 and
            // the second to 1; the third hit stops and sets it to -1, so the breakpoint stops at
            // each hit from then on.
            if (breakpoint.m_hitCount == -1)
            {
                stop = true;
            }
            else if (breakpoint.m_hitCount == 1)
            {
                stop = true;
                breakpoint.m_hitCount = -1;
            }
            else
            {
                --breakpoint.m_hitCount;
            }
        }
        const auto found = hitKey ? m_breakpoints.find(*hitKey) : m_breakpoints.end();
        hit = found != m_breakpoints.end() ? &found->second : nullptr;
        return stop;
    }

    // Call stack

    void ScriptContextDebug::PushCodeCallstack(int numStackLevelsToSkip, int numStackLevelsToRecord)
    {
        if (numStackLevelsToRecord <= 0 || !m_isRecordCallstack)
        {
            return;
        }
        CallstackLine line;
        // A size above 0 marks the entry as native code for StackTrace, even if no frames are
        // recorded for it below. Without the array, StackTrace prints a line saying that tracing
        // is not enabled.
        line.m_nativeCallstackSize = numStackLevelsToRecord;
        if (m_isRecordNativeFrames.load(std::memory_order_acquire))
        {
            // The entry owns this array, but removing the entry from the vector does not free it.
            // PopCallstack, ClearCallstack, CloseFrame and UnwindAfterError therefore delete it
            // before they drop an entry, and new code that removes entries has to do the same.
            line.m_nativeCallstack = new Debug::StackFrame[numStackLevelsToRecord];
            Debug::StackRecorder::Record(line.m_nativeCallstack, static_cast<unsigned int>(numStackLevelsToRecord),
                static_cast<unsigned int>(numStackLevelsToSkip + 1));
        }
        m_callstack.push_back(std::move(line));
        // A native entry belongs to no Lua thread and no Lua frame. The nulls keep the vectors at
        // equal length and keep CloseFrame from taking the entry for a script's call.
        m_callstackThreads.push_back(nullptr);
        m_callstackFrames.push_back(nullptr);
    }

    // Removes the newest entry, whatever its kind. It has to be paired with PushCodeCallstack and
    // called when the script calls made in between have already closed their entries, or it takes
    // away one of theirs.
    void ScriptContextDebug::PopCallstack()
    {
        if (!m_isRecordCallstack || m_callstack.empty())
        {
            return;
        }
        delete[] m_callstack.back().m_nativeCallstack;
        m_callstack.pop_back();
        m_callstackThreads.pop_back();
        m_callstackFrames.pop_back();
    }

    void ScriptContextDebug::ClearCallstack()
    {
        for (CallstackLine& line : m_callstack)
        {
            delete[] line.m_nativeCallstack;
        }
        m_callstack.clear();
        m_callstackThreads.clear();
        m_callstackFrames.clear();
    }

    // Gives the index of the thread's newest recorded call, or -1 if it has none, as is the case
    // with recording off. The loop condition compares before it decrements, so index 0 is still
    // visited and the unsigned counter is not used after it wraps.
    std::ptrdiff_t ScriptContextDebug::NewestEntryOf(const lua_State* thread) const
    {
        for (std::size_t entry = m_callstackThreads.size(); entry-- > 0;)
        {
            if (m_callstackThreads[entry] == thread)
            {
                return static_cast<std::ptrdiff_t>(entry);
            }
        }
        return -1;
    }

    // Closes the newest frame of one thread in the frame list, in the recorded call stack and in
    // the level. The list must not be empty.
    void ScriptContextDebug::CloseFrame(VQStd::vector<const void*>& frames, const lua_State* thread)
    {
        const void* frame = frames.back();
        frames.pop_back();
        // The entry may lie in the middle: a coroutine that yielded leaves its entries in place
        // while its caller goes on and adds newer ones. The frame is compared as well, because a
        // frame may be open without a recorded entry, and then nothing may be erased.
        if (const std::ptrdiff_t entry = NewestEntryOf(thread); entry >= 0 && m_callstackFrames[static_cast<std::size_t>(entry)] == frame)
        {
            delete[] m_callstack[static_cast<std::size_t>(entry)].m_nativeCallstack;
            m_callstack.erase(m_callstack.begin() + entry);
            m_callstackThreads.erase(m_callstackThreads.begin() + entry);
            m_callstackFrames.erase(m_callstackFrames.begin() + entry);
        }
        // The comparison sees the level before it is lowered. Closing the frame at level 0 brings
        // the level to -1 and cancels a pending step, which would otherwise stop at the first line
        // of a later script.
        if (m_currentStackLevel-- == 0)
        {
            m_stepStackLevel = -1;
        }
    }

    // Closes a thread's frames from the newest down to the live one, which stays open. If live is
    // null or not in the list, all of the thread's frames are closed. A thread without a list is
    // left alone.
    void ScriptContextDebug::CloseUnwoundFrames(const lua_State* thread, const void* live)
    {
        const auto found = m_threadFrames.find(thread);
        if (found == m_threadFrames.end())
        {
            return;
        }
        VQStd::vector<const void*>& frames = found->second;
        const bool open = live && IsOpen(frames, live);
        while (!frames.empty() && (!open || frames.back() != live))
        {
            const void* closing = frames.back();
            CloseFrame(frames, thread);
            if (const auto wrapped = m_wrappedThreads.find(closing); wrapped != m_wrappedThreads.end())
            {
                // Unwound, the call of a wrapped coroutine passed on the error that ended the coroutine.
                const lua_State* dead = wrapped->second;
                // The coroutine was copied out first and the entry goes before the recursion,
                // which may erase other entries of the same map. A coroutine may itself have been
                // running another wrapped one, and the recursion closes the frames of such a chain
                // in turn.
                m_wrappedThreads.erase(wrapped);
                // Erasing the list of the thread being closed would destroy the very list this
                // loop walks.
                if (dead != thread)
                {
                    CloseUnwoundFrames(dead, nullptr);
                    m_threadFrames.erase(dead);
                }
            }
        }
    }

    // Puts the records back to a level and a call stack size taken before a call that failed,
    // since an error that leaves Lua sends no return events. With level 0 and size 1 taken before
    // the call and an error at level 3, the recorded calls above the first entry are dropped and
    // the level is set back to 0.
    void ScriptContextDebug::UnwindAfterError(int stackLevel, std::size_t callstackSize)
    {
        while (m_callstack.size() > callstackSize)
        {
            delete[] m_callstack.back().m_nativeCallstack;
            m_callstack.pop_back();
            m_callstackThreads.pop_back();
            m_callstackFrames.pop_back();
        }
        // The frames of the failed call were the newest of the context's own thread.
        if (const auto main = m_threadFrames.find(m_context.NativeContext()); main != m_threadFrames.end())
        {
            for (int excess = m_currentStackLevel - stackLevel; excess > 0 && !main->second.empty(); --excess)
            {
                if (const auto wrapped = m_wrappedThreads.find(main->second.back()); wrapped != m_wrappedThreads.end())
                {
                    m_threadFrames.erase(wrapped->second);
                    m_wrappedThreads.erase(wrapped);
                }
                main->second.pop_back();
            }
        }
        if (m_currentStackLevel > stackLevel)
        {
            m_currentStackLevel = stackLevel;
        }
        // As when the outermost function returns: a pending step ends with the script, and no frame is open.
        if (m_currentStackLevel < 0)
        {
            m_stepStackLevel = -1;
            m_threadFrames.clear();
            m_wrappedThreads.clear();
        }
    }

    void ScriptContextDebug::StackTrace(char* stackOutput, std::size_t stackOutputSize)
    {
        if (!stackOutput || stackOutputSize == 0)
        {
            return;
        }
        stackOutput[0] = '\0';
        if (!m_isRecordCallstack)
        {
            Internal::LuaStackTrace(m_context.NativeContext(), stackOutput, stackOutputSize);
            return;
        }
        Locale::ScopedSerializationLocale locale;
        char* cursor = stackOutput;
        std::size_t remaining = stackOutputSize;
        // False when the line did not fit whole; the text stays cut and terminated there.
        auto write = [&](const char* format, auto... args) {
            // One remaining byte is the terminator's place, so nothing more can be added.
            if (remaining <= 1)
            {
                return false;
            }
            const int written = std::snprintf(cursor, remaining, format, args...);
            if (written < 0)
            {
                *cursor = '\0';
                return false;
            }
            // snprintf returns the length the whole text needs, not what it wrote. With 10 bytes
            // left and a line of 12 characters, 9 characters and the terminator are written; the
            // cursor moves on by 9 and remaining becomes 1, so a later write would fail at once.
            if (static_cast<std::size_t>(written) >= remaining)
            {
                cursor += remaining - 1;
                remaining = 1;
                return false;
            }
            cursor += written;
            remaining -= static_cast<std::size_t>(written);
            return true;
        };
        // Printed from the newest entry to the oldest, so when the buffer is too small it is the
        // outermost calls that are missing.
        for (auto it = m_callstack.rbegin(); it != m_callstack.rend(); ++it)
        {
            const CallstackLine& line = *it;
            if (line.m_nativeCallstackSize == 0)
            {
                char functionName[64];
                const char* name = line.m_functionName;
                if (!name)
                {
                    // Lua finds a function's name from the code that calls it and gives none when
                    // that tells nothing. The line of the definition then identifies the function,
                    // as in "FunctionDefinedAtLine[12]".
                    if (line.m_lineDefined != 0)
                    {
                        std::snprintf(functionName, sizeof(functionName), "FunctionDefinedAtLine[%d]", line.m_lineDefined);
                    }
                    else
                    {
                        std::snprintf(functionName, sizeof(functionName), "unknown");
                    }
                    name = functionName;
                }
                if (!write("[%s] %s (%d) : %s(%s)\n", line.m_functionType ? line.m_functionType : "", line.m_source ? line.m_source : "",
                        line.m_currentLine, name, line.m_parameters.c_str()))
                {
                    return;
                }
            }
            else if (line.m_nativeCallstack)
            {
                VQStd::vector<Debug::SymbolStorage::StackLine> lines(static_cast<std::size_t>(line.m_nativeCallstackSize));
                Debug::SymbolStorage::DecodeFrames(line.m_nativeCallstack, static_cast<unsigned int>(line.m_nativeCallstackSize), lines.data());
                for (const auto& text : lines)
                {
                    if (text[0] != '\0' && !write("%s\n", text))
                    {
                        return;
                    }
                }
            }
            else if (!write("%s", "[C++] Code tracing not enabled!\n"))
            {
                return;
            }
        }
    }

    // Values

    VQStd::string ScriptContextDebug::DbgValueToString(int valueIndex) { return ValueText(m_context.NativeContext(), valueIndex); }

    void ScriptContextDebug::EnumLocals(EnumLocalCallback& callback)
    {
        if (!callback || !m_luaDebug)
        {
            return;
        }
        lua_State* l = m_context.NativeContext();
        // A front end that detaches while it looks at the locals ends debugging from inside the callback, which
        // destroys this object: only the context, kept here, can tell whether it still stands, and a debugger
        // made anew meanwhile is not stopped at this frame.
        ScriptContext& context = m_context;
        lua_Debug* const frame = m_luaDebug;
        for (int index = 1;; ++index)
        {
            const char* name = PushFrameLocal(l, index);
            if (!name)
            {
                break;
            }
            // Lua gives its internal slots names in parentheses, such as "(temporary)". They are
            // no variables of the script and are passed over, but their value was pushed and has
            // to be popped.
            if (name[0] == '(')
            {
                lua_pop(l, 1);
                continue;
            }
            ScriptDataContext dc;
            dc.SetWindow(l, lua_gettop(l), ScriptDataContext::Mode::Inspect);
            const bool more = callback(name, dc);
            lua_pop(l, 1);
            // The order of the tests matters. The callback may have destroyed this object, so the
            // context kept in a local is asked first, and m_luaDebug is read only if the answer is
            // this debugger. The pop above uses the local l for the same reason.
            if (!more || context.GetDebugContext() != this || m_luaDebug != frame)
            {
                break;
            }
        }
    }

    const char* ScriptContextDebug::PushFrameLocal(lua_State* l, int index)
    {
        if (!m_luaDebug || !m_luaDebugThread)
        {
            return nullptr;
        }
        // Asked of the thread the frame belongs to: given another thread's state, Lua looks for the frame's
        // end among that state's frames and reads past the last frame of the coroutine.
        const char* name = lua_getlocal(m_luaDebugThread, m_luaDebug, index);
        if (name)
        {
            // Moves the value to the stack the caller works on, so the rest of the class need not
            // know that the frame belongs to a coroutine. If both are the same thread, lua_xmove
            // does nothing and the value is already in place.
            lua_xmove(m_luaDebugThread, l, 1);
        }
        return name;
    }

    bool ScriptContextDebug::PopIntoFrameLocal(lua_State* l, int index)
    {
        if (!m_luaDebug || !m_luaDebugThread)
        {
            return false;
        }
        lua_xmove(l, m_luaDebugThread, 1);
        // lua_setlocal pops the value only when the index names a local. On failure the value is
        // moved back, so a false result means in each case that the value is still on l and the
        // caller has to pop it.
        if (!lua_setlocal(m_luaDebugThread, m_luaDebug, index))
        {
            lua_xmove(m_luaDebugThread, l, 1);
            return false;
        }
        return true;
    }

    int ScriptContextDebug::FindLocalIndex(const char* name)
    {
        if (!m_luaDebug)
        {
            return -1;
        }
        lua_State* l = m_context.NativeContext();
        for (int index = 1;; ++index)
        {
            const char* localName = PushFrameLocal(l, index);
            if (!localName)
            {
                return -1;
            }
            // Only the name is needed here. It stays readable after the pop because it belongs to
            // the running function's debug information, not to the stack.
            lua_pop(l, 1);
            if (localName[0] != '(' && std::strcmp(localName, name) == 0)
            {
                return index;
            }
        }
    }

    // Pushes the value that the first part of a path names. A local of the stopped frame wins over
    // a global of the same name; a leading colon skips the locals, so ":x" reads the global x even
    // next to a local x. A colon alone fails. With no frame stopped, no local is found and the
    // name is looked up as a global.
    bool ScriptContextDebug::PushRootValue(const char* name)
    {
        lua_State* l = m_context.NativeContext();
        const bool globalOnly = name[0] == ':';
        if (globalOnly)
        {
            ++name;
            if (*name == '\0')
            {
                return false;
            }
        }
        else if (const int localIndex = FindLocalIndex(name); localIndex != -1)
        {
            PushFrameLocal(l, localIndex);
            return true;
        }
        // The globals' metatable may report unknown names; any report fails the lookup.
        bool reported = false;
        const ScriptContext::ErrorHook previousHook = m_context.GetErrorHook();
        // The hook is exchanged for the length of one lookup, which both notices a report and
        // keeps it from reaching the user. It refers to a local variable and so must not stay
        // installed; ProtectedIndex catches Lua errors, so the previous hook is put back whether
        // or not the lookup succeeds.
        m_context.SetErrorHook([&reported](ScriptContext*, ScriptContext::ErrorType, const char*) { reported = true; });
        lua_rawgeti(l, LUA_REGISTRYINDEX, LUA_RIDX_GLOBALS);
        lua_pushstring(l, name);
        const bool indexed = ProtectedIndex(l);
        m_context.SetErrorHook(previousHook);
        // A lookup that was reported has still pushed a result, which has to be popped. One that
        // failed with a Lua error has pushed nothing.
        if (!indexed || reported)
        {
            if (indexed)
            {
                lua_pop(l, 1);
            }
            return false;
        }
        return true;
    }

    bool ScriptContextDebug::GetValue(DebugValue& value)
    {
        value.m_elements.clear();
        const VQStd::vector<VQStd::string> tokens = SplitValueName(value.m_name);
        if (tokens.empty())
        {
            return false;
        }
        lua_State* l = m_context.NativeContext();
        Locale::ScopedSerializationLocale locale;
        const int top = lua_gettop(l);
        if (!PushRootValue(tokens[0].c_str()))
        {
            lua_settop(l, top);
            return false;
        }
        // Each round replaces the value on top with one of its members. For "a.b[3]" the stack
        // holds a, then a.b, then element 3 of it. Only tables and userdata are indexed; a path
        // that goes on past any other value fails.
        for (std::size_t i = 1; i < tokens.size(); ++i)
        {
            const int type = lua_type(l, -1);
            if (type != LUA_TTABLE && type != LUA_TUSERDATA)
            {
                lua_settop(l, top);
                return false;
            }
            PushTokenKey(l, tokens[i]);
            // ProtectedIndex consumes the object and the key.
            lua_pushvalue(l, -2);
            // With the object and key on the stack, the copy and this insert give object, object,
            // key. ProtectedIndex takes the upper two and leaves object, member, and the removal
            // below leaves the member alone.
            lua_insert(l, -2);
            // Metamethods and property getters may run here, and an error in one makes the whole
            // read fail. A member that is nil counts as not found, whereas a root that is nil can
            // still be read and is shown as "nil".
            if (!ProtectedIndex(l) || lua_isnil(l, -1))
            {
                lua_settop(l, top);
                return false;
            }
            lua_remove(l, -2);
        }
        VQStd::vector<const void*> visited;
        ReadValue(value, visited, false);
        lua_settop(l, top);
        return true;
    }

    namespace
    {
        //! As deep as Lua nests calls into native code: the debugger reads and writes no deeper.
        constexpr int MaxValueDepth = 200;
        //! What one level of a value holds on the Lua stack: a key, a value, a metatable, a getter and its object.
        constexpr int ValueLevelSlots = 8;

        // Counts one level of nesting for as long as it lives. ReadValue and WriteValue return
        // from many places, and the destructor lowers the count on each of them; a missed one
        // would bring later reads closer to MaxValueDepth.
        struct ValueLevel
        {
            explicit ValueLevel(int& depth)
                : m_depth(++depth)
            {
            }
            ~ValueLevel() { --m_depth; }
            ValueLevel(const ValueLevel&) = delete;
            ValueLevel& operator=(const ValueLevel&) = delete;
            int& m_depth;
        };
    } // namespace

    // Describes the value on top of the stack and leaves the stack as it found it. Contents are
    // read by pushing one, calling this method for it and popping it again, which is why the
    // value's position is kept as an absolute index: it stays right while others come and go above
    // it.
    void ScriptContextDebug::ReadValue(DebugValue& value, VQStd::vector<const void*>& tablesVisited, bool isReadOnly)
    {
        lua_State* l = m_context.NativeContext();
        Locale::ScopedSerializationLocale locale;
        const ValueLevel level(m_valueDepth);
        // A value nested deeper than the limit, or with no room left on the stack, is shown without its contents.
        const bool mayDescend = m_valueDepth <= MaxValueDepth && lua_checkstack(l, ValueLevelSlots);
        const int index = lua_gettop(l);
        const int type = lua_type(l, index);
        value.m_type = static_cast<signed char>(type);
        value.m_flags = isReadOnly ? DebugValue::ReadOnly : 0;
        const unsigned char editable = isReadOnly ? 0 : DebugValue::Editable;
        char text[ValueTextSize];
        switch (type)
        {
        case LUA_TNIL:
            value.m_value = "nil";
            break;
        case LUA_TBOOLEAN:
            value.m_value = lua_toboolean(l, index) ? "true" : "false";
            value.m_flags |= editable;
            break;
        case LUA_TNUMBER:
            // The debugger writes this text back when it sets the value (a table's every element with
            // it), so a number six decimals lose takes the shortest text that reads back as itself.
            value.m_value = NumberConversion::FormatFixedOrShortest(lua_tonumber(l, index));
            value.m_flags |= editable;
            break;
        case LUA_TSTRING:
            value.m_value = lua_tostring(l, index);
            value.m_flags |= editable;
            // Returns at once, since strings share a metatable in Lua and the code at the end
            // would attach it to each string shown.
            return;
        case LUA_TTABLE:
        {
            value.m_value = "{...}";
            value.m_flags |= editable | DebugValue::ReadOnly;
            if (!mayDescend)
            {
                return;
            }
            const void* pointer = lua_topointer(l, index);
            // A table already seen is listed as "{...}" without contents, which ends the recursion
            // for a table that contains itself. The list is never shortened, so a table reached by
            // two paths is expanded at the first one only.
            for (const void* visited : tablesVisited)
            {
                if (visited == pointer)
                {
                    return;
                }
            }
            tablesVisited.push_back(pointer);
            lua_pushnil(l);
            while (lua_next(l, index) != 0)
            {
                DebugValue element;
                if (lua_type(l, -2) == LUA_TSTRING)
                {
                    element.m_name = lua_tostring(l, -2);
                }
                else
                {
                    std::snprintf(text, sizeof(text), "[%lld]", static_cast<long long>(lua_tointeger(l, -2)));
                    element.m_name = text;
                }
                ReadValue(element, tablesVisited, isReadOnly);
                value.m_elements.push_back(std::move(element));
                lua_pop(l, 1);
            }
            break;
        }
        case LUA_TUSERDATA:
        {
            const bool isClass = HasClassMetatable(l, index);
            if (isClass)
            {
                value.m_flags = DebugValue::ReadOnly;
            }
            if (!mayDescend)
            {
                std::snprintf(text, sizeof(text), "%p", lua_topointer(l, index));
                value.m_value = text;
                return;
            }
            if (Internal::LuaUserData* userData = Internal::LuaScriptUserData(l, index))
            {
                // luaL_getmetafield pushes nothing when the field is absent, so only this branch
                // has something to pop. The call leaves one value, either the result or the error,
                // and only a string is taken as the text.
                if (luaL_getmetafield(l, index, "__tostring") != LUA_TNIL)
                {
                    lua_pushvalue(l, index);
                    if (lua_pcall(l, 1, 1, 0) == LUA_OK && lua_type(l, -1) == LUA_TSTRING)
                    {
                        value.m_value = lua_tostring(l, -1);
                    }
                    lua_pop(l, 1);
                }
                else
                {
                    std::snprintf(text, sizeof(text), "%p", userData->m_value);
                    value.m_value = text;
                }
                if (!userData->m_behaviorClass)
                {
                    return;
                }
                value.m_typeId = userData->m_behaviorClass->m_typeId;
                // Properties are not stored in the object: the class metatable holds a tagged
                // function for each, with the getter as upvalue 1 and the setter as upvalue 2.
                // Each getter is called with the object to learn the current value, so reading an
                // object runs its property code.
                Internal::LuaPushClassMetatable(l, value.m_typeId);
                if (lua_istable(l, -1))
                {
                    const int metatable = lua_gettop(l);
                    lua_pushnil(l);
                    while (lua_next(l, metatable) != 0)
                    {
                        if (lua_type(l, -2) == LUA_TSTRING && Internal::LuaIsPropertyTag(l, -1))
                        {
                            const int tag = lua_gettop(l);
                            DebugValue element;
                            element.m_name = lua_tostring(l, -2);
                            if (lua_getupvalue(l, tag, 1) && lua_iscfunction(l, -1))
                            {
                                lua_pushvalue(l, index);
                                if (lua_pcall(l, 1, 1, 0) == LUA_OK)
                                {
                                    ReadValue(element, tablesVisited, isReadOnly);
                                }
                                // One slot to pop in either case, the result or the error. A
                                // property whose getter failed is still listed, by its name alone.
                                lua_pop(l, 1);
                                if (!HasUpvalue(l, tag, 2))
                                {
                                    // Without a setter WriteUserData could not store a value, so
                                    // the property is marked read-only in addition to the flags it
                                    // was read with.
                                    element.m_flags |= DebugValue::ReadOnly;
                                }
                                value.m_elements.push_back(std::move(element));
                            }
                            else
                            {
                                lua_pop(l, 1);
                            }
                        }
                        lua_pop(l, 1);
                    }
                }
                lua_pop(l, 1);
                // An object of the script binding ends here, so it does not get the
                // "__metatable__" element added below.
                return;
            }
            if (!isClass)
            {
                return;
            }
            std::snprintf(text, sizeof(text), "%p", lua_topointer(l, index));
            value.m_value = text;
            break;
        }
        case LUA_TLIGHTUSERDATA:
        case LUA_TFUNCTION:
        case LUA_TTHREAD:
            std::snprintf(text, sizeof(text), "%p", lua_topointer(l, index));
            value.m_value = text;
            value.m_flags = DebugValue::ReadOnly;
            break;
        default:
            value.m_value = "none";
            value.m_flags = DebugValue::ReadOnly;
            break;
        }
        if (mayDescend && lua_getmetatable(l, index))
        {
            // The metatable is shown as one more element, read with the read-only flag, which is
            // handed down to its contents. WriteValue skips an element of this name, so a table
            // that is sent back does not gain such a field.
            DebugValue element;
            element.m_name = "__metatable__";
            ReadValue(element, tablesVisited, true);
            element.m_flags = DebugValue::ReadOnly;
            value.m_elements.push_back(std::move(element));
            lua_pop(l, 1);
        }
    }

    bool ScriptContextDebug::SetValue(const DebugValue& sourceValue)
    {
        const VQStd::vector<VQStd::string> tokens = SplitValueName(sourceValue.m_name);
        if (tokens.empty())
        {
            return false;
        }
        DebugValue chain;
        const DebugValue* root = &sourceValue;
        if (tokens.size() > 1)
        {
            // Wraps the value in one table level per path part, so WriteValue needs no path logic.
            // Setting "a.b[3]" to 7 builds a table a with one element b, a table whose one element
            // "[3]" holds 7. WriteValue then walks down through the existing tables and changes
            // only that element.
            chain.m_name = tokens[0];
            chain.m_type = LUA_TTABLE;
            DebugValue* inner = &chain;
            for (std::size_t i = 1; i < tokens.size(); ++i)
            {
                inner->m_elements.emplace_back();
                // The pointer stays valid because each level gets exactly one element, so no
                // vector grows again after its element's address is taken.
                inner = &inner->m_elements.back();
                inner->m_name = ChainElementName(tokens[i]);
                inner->m_type = LUA_TTABLE;
            }
            inner->m_type = sourceValue.m_type;
            inner->m_value = sourceValue.m_value;
            inner->m_elements = sourceValue.m_elements;
            root = &chain;
        }
        const VQStd::string& rootName = tokens[0];
        lua_State* l = m_context.NativeContext();
        Locale::ScopedSerializationLocale locale;
        const int top = lua_gettop(l);
        if (rootName[0] == ':')
        {
            if (rootName.size() == 1)
            {
                return false;
            }
            // The colon is cut off and all three places are -1, which WriteValue takes as the
            // global of that name. Without the colon, a local of the stopped frame is used if
            // there is one.
            WriteValue(*root, rootName.c_str() + 1, -1, -1, -1);
        }
        else
        {
            WriteValue(*root, rootName.c_str(), FindLocalIndex(rootName.c_str()), -1, -1);
        }
        lua_settop(l, top);
        // The result says only that the name could be used. Problems met while writing do not
        // change it.
        return true;
    }

    // Writes one value of a tree into one place and calls itself for the contents of tables. A
    // local index other than -1 names the place, otherwise a table index does, and with both at -1
    // it is the global called valueName. userDataStackIndex is given for an object that a getter
    // has already pushed.
    void ScriptContextDebug::WriteValue(const DebugValue& value, const char* valueName, int localIndex, int tableIndex, int userDataStackIndex)
    {
        if (std::strcmp(valueName, "__metatable__") == 0 || std::strcmp(valueName, "__mode") == 0)
        {
            return;
        }
        lua_State* l = m_context.NativeContext();
        Locale::ScopedSerializationLocale locale;
        const ValueLevel level(m_valueDepth);
        if (m_valueDepth > MaxValueDepth || !lua_checkstack(l, ValueLevelSlots))
        {
            VQ_Warning("Script", false, "Value %s lies too deep to be written!", valueName);
            return;
        }
        // "[n]" names element n of the array part, for a whole integer n only; any other name is a field's.
        const std::size_t nameLength = std::strlen(valueName);
        // "[3]" names element 3, while "[2x]" and "[]" are ordinary field names. The length test
        // keeps "[]" from being cut to an empty text.
        const std::optional<long long> bracketed = nameLength > 2 && valueName[0] == '[' && valueName[nameLength - 1] == ']'
            ? TokenIndex(VQStd::string(valueName + 1, nameLength - 2))
            : std::nullopt;
        const bool isArrayElement = bracketed.has_value();
        const long long arrayIndex = bracketed.value_or(0);
        if (tableIndex != -1)
        {
            // Values are pushed before the table is used, and a relative index would then point to
            // another slot.
            tableIndex = lua_absindex(l, tableIndex);
        }

        // Stores the value on top into the place the arguments name, and pops it.
        auto store = [&]() {
            if (localIndex != -1)
            {
                if (!PopIntoFrameLocal(l, localIndex))
                {
                    lua_pop(l, 1);
                }
            }
            else if (tableIndex != -1 && isArrayElement)
            {
                // Tables are read and written raw, so a __newindex or __index metamethod does not
                // run and the change lands in the table itself.
                lua_rawseti(l, tableIndex, arrayIndex);
            }
            else if (tableIndex == -1)
            {
                Internal::vqlua_setglobal(l, valueName);
                lua_pop(l, 1);
            }
            else
            {
                lua_pushstring(l, valueName);
                lua_insert(l, -2);
                lua_rawset(l, tableIndex);
            }
        };
        // Pushes the value that place holds now.
        auto fetch = [&]() {
            if (localIndex != -1)
            {
                if (!PushFrameLocal(l, localIndex))
                {
                    // Keeps the promise that exactly one value is pushed, on which the pops after
                    // each fetch rely.
                    lua_pushnil(l);
                }
            }
            else if (tableIndex != -1 && isArrayElement)
            {
                lua_rawgeti(l, tableIndex, arrayIndex);
            }
            else if (tableIndex == -1)
            {
                Internal::vqlua_getglobal(l, valueName);
            }
            else
            {
                lua_pushstring(l, valueName);
                lua_rawget(l, tableIndex);
            }
        };

        switch (value.m_type)
        {
        case LUA_TNIL:
            lua_pushnil(l);
            store();
            break;
        case LUA_TBOOLEAN:
            lua_pushboolean(l, strcasecmp(value.m_value.c_str(), "true") == 0);
            store();
            break;
        case LUA_TNUMBER:
            lua_pushnumber(l, Locale::ParseDouble(value.m_value.c_str()));
            store();
            break;
        case LUA_TSTRING:
            lua_pushstring(l, value.m_value.c_str());
            store();
            break;
        case LUA_TTABLE:
        {
            VQ_Assert(userDataStackIndex == -1, "We should not have tables and user data mixed. If we need we can add a case for that!");
            // The existing table is changed in place, so other references to it see the change,
            // and fields the tree does not mention keep their values. If the place does not hold a
            // table, nothing is written.
            fetch();
            if (lua_istable(l, -1))
            {
                const int table = lua_gettop(l);
                for (const DebugValue& element : value.m_elements)
                {
                    WriteValue(element, element.m_name.c_str(), -1, table, -1);
                }
            }
            lua_pop(l, 1);
            break;
        }
        case LUA_TUSERDATA:
            if (tableIndex == -1 && userDataStackIndex != -1)
            {
                // The object came from a property's getter in WriteUserData, so there is no local,
                // table or global to fetch it from.
                lua_pushvalue(l, userDataStackIndex);
            }
            else
            {
                fetch();
            }
            WriteUserData(value, lua_gettop(l));
            lua_pop(l, 1);
            break;
        case LUA_TFUNCTION:
        case LUA_TTHREAD:
        case LUA_TLIGHTUSERDATA:
            // Warns only for a value that was to be set directly. A table that is written back
            // whole may well contain functions or threads; these keep their present value without
            // a warning.
            if (tableIndex == -1)
            {
                VQ_Warning("Script", false, "We can't set read only values!");
            }
            break;
        default:
            if (tableIndex == -1)
            {
                VQ_Warning("Script", false, "Can't store this value type!");
            }
            break;
        }
    }

    // Writes the elements of a tree into an object through the setters of its class. The object
    // itself stays the same, and elements whose names are no property of the class are passed
    // over.
    void ScriptContextDebug::WriteUserData(const DebugValue& value, int userDataIndex)
    {
        lua_State* l = m_context.NativeContext();
        Internal::LuaUserData* userData = Internal::LuaScriptUserData(l, userDataIndex);
        if (!userData)
        {
            if (lua_type(l, userDataIndex) == LUA_TUSERDATA)
            {
                VQ_Warning("Script", false, "We can't set read only values!");
            }
            else
            {
                VQ_Warning("Script", false, "We change this type %d to user data!", lua_type(l, userDataIndex));
            }
            return;
        }
        // The type id does not travel with a value sent by a debugger; the object knows its class.
        const Uuid typeId = !value.m_typeId.IsNull() || !userData->m_behaviorClass ? value.m_typeId : userData->m_behaviorClass->m_typeId;
        Internal::LuaPushClassMetatable(l, typeId);
        if (!lua_istable(l, -1))
        {
            lua_pop(l, 1);
            return;
        }
        const int metatable = lua_gettop(l);
        for (const DebugValue& element : value.m_elements)
        {
            lua_pushstring(l, element.m_name.c_str());
            // The raw lookup sees only what the class metatable itself holds and runs no
            // metamethod. An unknown name gives nil, which is no property tag.
            lua_rawget(l, metatable);
            if (!Internal::LuaIsPropertyTag(l, -1))
            {
                lua_pop(l, 1);
                continue;
            }
            const int tag = lua_gettop(l);
            switch (element.m_type)
            {
            case LUA_TBOOLEAN:
            case LUA_TNUMBER:
            case LUA_TSTRING:
                lua_pushvalue(l, userDataIndex);
                if (element.m_type == LUA_TBOOLEAN)
                {
                    lua_pushboolean(l, strcasecmp(element.m_value.c_str(), "true") == 0);
                }
                else if (element.m_type == LUA_TNUMBER)
                {
                    lua_pushnumber(l, Locale::ParseDouble(element.m_value.c_str()));
                }
                else
                {
                    lua_pushstring(l, element.m_value.c_str());
                }
                // Calls the setter with the object and the new value. A property without a setter,
                // or one whose setter raises an error, is skipped, and the remaining elements are
                // still written.
                CallAccessor(l, tag, 2, 2);
                break;
            case LUA_TUSERDATA:
                lua_pushvalue(l, userDataIndex);
                if (CallAccessor(l, tag, 1, 1))
                {
                    if (!lua_isnil(l, -1))
                    {
                        // The element is an object in its own right. The getter supplies it, and
                        // its stack position is handed on so that WriteValue changes the
                        // properties of that very object.
                        WriteValue(element, element.m_name.c_str(), -1, -1, lua_gettop(l));
                    }
                    lua_pop(l, 1);
                }
                break;
            default:
                VQ_Warning("Script", false, "This type is NOT supported for user types!");
                break;
            }
            // Removes the tag and anything the accessor calls left above it, so each element
            // starts from the same stack.
            lua_settop(l, tag - 1);
        }
        lua_pop(l, 1);
    }

    // Enumerations

    void ScriptContextDebug::EnumRegisteredClasses(EnumClass enumClass, EnumMethod enumMethod, EnumProperty enumProperty, void* userData)
    {
        if (!enumClass || !enumMethod || !enumProperty)
        {
            VQ_Assert(false, "Invalid input!");
            return;
        }
        lua_State* l = m_context.NativeContext();
        Locale::ScopedSerializationLocale locale;
        const int top = lua_gettop(l);
        lua_rawgeti(l, LUA_REGISTRYINDEX, Internal::LuaRegistryClassMap);
        if (!lua_istable(l, -1))
        {
            lua_settop(l, top);
            return;
        }
        const int classMap = lua_gettop(l);
        lua_pushnil(l);
        while (lua_next(l, classMap) != 0)
        {
            if (lua_type(l, -2) != LUA_TSTRING || !lua_istable(l, -1))
            {
                lua_pop(l, 1);
                continue;
            }
            const int metatable = lua_gettop(l);
            // Entry 2 of a class metatable is the native class and entry 1 the class name. A table
            // in the class map without a class is passed over.
            lua_rawgeti(l, metatable, 2);
            auto* behaviorClass = static_cast<BehaviorClass*>(lua_touserdata(l, -1));
            lua_pop(l, 1);
            if (!behaviorClass || IsExcludedClass(behaviorClass))
            {
                lua_pop(l, 1);
                continue;
            }
            lua_rawgeti(l, metatable, 1);
            if (!lua_isstring(l, -1))
            {
                VQ_Assert(false, "Internal scipt error: class without a classname at index %d", metatable);
                // Removes the name's slot and the metatable but leaves the key, which the next
                // lua_next call needs.
                lua_pop(l, 2);
                continue;
            }
            const VQStd::string className = lua_tostring(l, -1);
            lua_pop(l, 1);
            const Uuid typeId = behaviorClass->m_typeId;
            if (!enumClass(className.c_str(), typeId, userData))
            {
                // A callback that returns false ends the whole enumeration. Resetting the top
                // drops the key, the metatable and the class map at once.
                lua_settop(l, top);
                return;
            }
            if (!EnumMembers(l, metatable, &typeId, enumMethod, enumProperty, userData))
            {
                lua_settop(l, top);
                return;
            }
            lua_pop(l, 1);
        }
        lua_settop(l, top);
    }

    void ScriptContextDebug::EnumRegisteredGlobals(EnumMethod enumMethod, EnumProperty enumProperty, void* userData)
    {
        if (!enumMethod || !enumProperty)
        {
            VQ_Assert(false, "Invalid input!");
            return;
        }
        lua_State* l = m_context.NativeContext();
        Locale::ScopedSerializationLocale locale;
        const int top = lua_gettop(l);
        lua_rawgeti(l, LUA_REGISTRYINDEX, Internal::LuaRegistryGlobalMembers);
        if (!lua_istable(l, -1))
        {
            lua_settop(l, top);
            return;
        }
        // Global members are kept in the same form as those of a class, so the same walk serves
        // both. The null type id tells the callbacks that there is no class.
        EnumMembers(l, lua_gettop(l), nullptr, enumMethod, enumProperty, userData);
        lua_settop(l, top);
    }

    void ScriptContextDebug::EnumRegisteredEBuses(EnumEBus enumEBus, EnumEBusSender enumEBusSender, void* userData)
    {
        BehaviorContext* behaviorContext = m_context.GetBoundContext();
        if (!behaviorContext || !enumEBus || !enumEBusSender)
        {
            return;
        }
        Locale::ScopedSerializationLocale locale;
        for (const auto& [busName, bus] : behaviorContext->m_eBusesByName)
        {
            // Buses marked with Ignore, and those whose scope does not take in the launcher, are
            // not reported at all, and neither are their events.
            if (!bus || Internal::FindBehaviorAttribute(bus->m_attributes, Crc32(Script::Attributes::Ignore)) ||
                !Internal::IsInScope(bus->m_attributes, Script::Attributes::ScopeFlags::Launcher))
            {
                continue;
            }
            bool canBroadcast = false;
            bool canQueue = false;
            // The bus is reported before its events, so the flags have to be gathered over all
            // events first. One event that can be broadcast or queued is enough to set the flag
            // for the bus.
            for (const auto& [eventName, sender] : bus->m_events)
            {
                canBroadcast = canBroadcast || sender.m_broadcast != nullptr;
                canQueue = canQueue || sender.m_queueEvent != nullptr || sender.m_queueBroadcast != nullptr;
            }
            const bool hasHandler = bus->m_createHandler && bus->m_destroyHandler;
            enumEBus(bus->m_name, canBroadcast, canQueue, hasHandler, userData);
            for (const auto& [eventName, sender] : bus->m_events)
            {
                VQStd::string name = eventName;
                StripQualifiers(name);
                if (sender.m_event)
                {
                    enumEBusSender(bus->m_name, name, ArgumentTypeNames(sender.m_event), "Event", userData);
                }
                if (sender.m_broadcast)
                {
                    enumEBusSender(bus->m_name, name, ArgumentTypeNames(sender.m_broadcast), "Broadcast", userData);
                }
            }
            if (bus->m_createHandler)
            {
                // The notifications are listed by a handler, so one is created just to read them
                // and is given to the destroy method afterwards. The create method returns a
                // pointer, so the result's storage is the address of the pointer variable; the
                // argument of the destroy method is passed in the same way.
                BehaviorEBusHandler* handler = nullptr;
                BehaviorArgument result;
                result.Set(*bus->m_createHandler->GetResult());
                result.m_value = &handler;
                bus->m_createHandler->Call(VQStd::span<BehaviorArgument>(), &result);
                if (handler)
                {
                    for (const auto& event : handler->GetEvents())
                    {
                        VQStd::string arguments;
                        // The result comes first; the rest are the notification's arguments, as the script
                        // binding hands them to a handler's function.
                        for (std::size_t i = 1; i < event.m_parameters.size(); ++i)
                        {
                            VQStd::string typeName = event.m_parameters[i].m_name ? event.m_parameters[i].m_name : "";
                            StripQualifiers(typeName);
                            // Counting starts at 1, so the first argument is the one without a
                            // comma: a result followed by int and float gives "int, float".
                            if (i > 1)
                            {
                                arguments += ", ";
                            }
                            arguments += typeName;
                        }
                        VQStd::string name = event.m_name ? event.m_name : "";
                        StripQualifiers(name);
                        enumEBusSender(bus->m_name, name, arguments, "Notification", userData);
                    }
                    if (bus->m_destroyHandler)
                    {
                        BehaviorArgument argument;
                        argument.Set(*bus->m_destroyHandler->GetArgument(0));
                        argument.m_value = &handler;
                        bus->m_destroyHandler->Call(VQStd::span<BehaviorArgument>(&argument, 1));
                    }
                }
            }
        }
    }
} // namespace VQ
