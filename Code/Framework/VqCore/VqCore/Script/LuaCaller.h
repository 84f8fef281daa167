#pragma once
// The native side of a method closure: when a script calls the closure, its
// caller reads the Lua arguments, invokes the behavior method and pushes the
// result. The typed caller picks its converters once, when it is bound; the
// generic caller hands the method a data context over the Lua arguments.
// The script context owns every caller it creates.

#include <VqCore/Script/ScriptMarshal.h>

#include <VqCore/std/containers.h>

#include <algorithm>

namespace VQ
{
    class BehaviorMethod;

    class LuaCaller
    {
    public:
        virtual ~LuaCaller() = default;
        //! Runs the call with the current closure's upvalues; returns the number of results.
        virtual int InvokeFromLua(lua_State* l) = 0;
        //! Pushes the method closure: caller, description text and the method tag.
        void PushClosure(lua_State* l, const char* description);

        //! The method this caller runs.
        virtual const BehaviorMethod* GetMethod() const = 0;
        //! Whether the caller converts an argument or its result through the class.
        virtual bool UsesClass(const BehaviorClass* behaviorClass) const = 0;

        //! Whether the last call reached the method and it accepted its arguments.
        bool m_lastCallSucceeded = false;
        //! Set when reflection removes the method: a script may still hold the closure, and calling it
        //! is then refused instead of running a destroyed method.
        bool m_retired = false;

    protected:
        virtual int (*LuaFunction() const)(lua_State*) = 0;
    };

    class LuaScriptCaller : public LuaCaller
    {
    public:
        LuaScriptCaller(BehaviorContext* context, BehaviorMethod* method);
        int InvokeFromLua(lua_State* l) override;
        static int Call(lua_State* l);
        const BehaviorMethod* GetMethod() const override { return m_method; }
        bool UsesClass(const BehaviorClass* behaviorClass) const override
        {
            return m_resultClass == behaviorClass ||
                std::any_of(m_fromLua.begin(), m_fromLua.end(), [behaviorClass](const auto& read) { return read.second == behaviorClass; });
        }

        BehaviorMethod* m_method = nullptr;
        VQStd::vector<VQStd::pair<LuaFromStackFunction, BehaviorClass*>> m_fromLua;
        LuaToStackFunction m_resultToLua = nullptr;
        LuaPrepareValueFunction m_prepareResult = nullptr;
        BehaviorClass* m_resultClass = nullptr;
        //! Bound on a class: a reference or pointer the method answers with keeps the object it was called on alive.
        bool m_resultKeepsObject = false;
        //! The first argument is the object the method is called on, so nil there is refused: a member function,
        //! or a free function of a class taking the class (or a base of it) first.
        bool m_calledOnObject = false;

    protected:
        int (*LuaFunction() const)(lua_State*) override { return &Call; }
    };

    class LuaGenericCaller : public LuaCaller
    {
    public:
        LuaGenericCaller(BehaviorContext* context, BehaviorMethod* method);
        int InvokeFromLua(lua_State* l) override;
        static int Call(lua_State* l);
        const BehaviorMethod* GetMethod() const override { return m_method; }
        bool UsesClass(const BehaviorClass* behaviorClass) const override { return m_objectClass == behaviorClass; }

        BehaviorMethod* m_method = nullptr;
        LuaFromStackFunction m_objectFromLua = nullptr;
        BehaviorClass* m_objectClass = nullptr;

    protected:
        int (*LuaFunction() const)(lua_State*) override { return &Call; }
    };

    //! The description of a bound method: its debug text, else its signature.
    VQStd::string LuaMethodDescription(const BehaviorMethod& method);
    //! Whether the method's last argument is a script data context.
    bool IsGenericLuaMethod(const BehaviorMethod& method);
} // namespace VQ
