#pragma once
// What a script context owns: the Lua state, its allocator, the connection
// to the bound behavior context's reflection events and the callers of every
// bound method. Only the scripting layer includes this.

#include <VqCore/Memory/ChildAllocatorSchema.h>
#include <VqCore/Memory/SystemAllocator.h>
#include <VqCore/RTTI/BehaviorContextBus.h>
#include <VqCore/Script/ScriptContext.h>

#include <lua.hpp>

#include <cstdarg>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <unordered_set>

namespace VQ
{
    class LuaCaller;
    class LuaEBusHandler;
    class ScriptContextDebug;

    namespace Internal
    {
        VQ_CHILD_ALLOCATOR_WITH_NAME(LuaSystemAllocator, "LuaSystemAllocator", VQ::SystemAllocator);
    }

    class ScriptContextImpl : public BehaviorContextBus::Handler
    {
    public:
        ScriptContextImpl(ScriptContext* owner, IAllocator* allocator, lua_State* nativeContext);
        ~ScriptContextImpl() override;

        //! Held by every call that runs the state or reports through the hook. The error hook may destroy the
        //! context from inside such a call, while Lua is still running in the state: the state then stays open
        //! until the outermost of these calls returns, and the calls touch nothing of the owner after a report.
        class CallScope
        {
        public:
            //! A null implementation (a state without a context) holds nothing.
            explicit CallScope(ScriptContextImpl* impl);
            ~CallScope();
            CallScope(const CallScope&) = delete;
            CallScope& operator=(const CallScope&) = delete;
            //! The owner was destroyed during the scope: only the state and this implementation remain.
            bool OwnerGone() const { return m_impl && m_impl->m_ownerGone; }

        private:
            ScriptContextImpl* m_impl;
        };
        //! The owner's end: destroys the implementation, or leaves its closing to the outermost call under way.
        static void Release(ScriptContextImpl* impl);

        void BindTo(BehaviorContext* behaviorContext);
        //! The state, bound first to the behavior context a binding waits for.
        lua_State* BoundLua();

        // BehaviorContextEvents. A removed member is destroyed once its event returns, while scripts may
        // still hold its closures and objects: removal unbinds it and refuses its callers from then on.
        void OnAddGlobalMethod(const char* name, BehaviorMethod* method) override;
        void OnRemoveGlobalMethod(const char* name, BehaviorMethod* method) override;
        void OnAddGlobalProperty(const char* name, BehaviorProperty* property) override;
        void OnRemoveGlobalProperty(const char* name, BehaviorProperty* property) override;
        void OnAddClass(const char* name, BehaviorClass* behaviorClass) override;
        void OnRemoveClass(const char* name, BehaviorClass* behaviorClass) override;
        void OnAddEBus(const char* name, BehaviorEBus* bus) override;
        void OnRemoveEBus(const char* name, BehaviorEBus* bus) override;
        //! Unbinds: the members' removals came first, so nothing the scripts hold reaches the context any more.
        void OnBehaviorContextDestroyed() override;

        //! The global "LuaEBusHandlerMetatable" every script bus handler shares; made once.
        void CreateEBusHandlerMetatable();

        void BindClass(BehaviorClass* behaviorClass);
        //! Leaves the metatable at the index, which objects of the removed class keep, without anything that
        //! reaches the class's record or methods.
        void OrphanClassMetatable(int metatable, const BehaviorClass& behaviorClass);
        //! Binds the class's members into the class metatable on top of the stack.
        //! Binds the class's members, then those of its bases that no nearer class has bound under the same name
        //! (held in inherited), into the metatable on top of the stack.
        void BindClassMethodAndProperties(BehaviorClass* behaviorClass, std::unordered_set<std::string>& inherited);
        //! False skips the member; true binds it under the (possibly changed) name and method.
        bool HandleClassOperators(BehaviorClass* behaviorClass, VQStd::string& name, BehaviorMethod*& method);
        //! Pushes exactly one value: the method closure, or nil. A method of a class is called on an object, which
        //! a reference or pointer it answers with keeps alive. Given the class that reflects the method, a first
        //! argument of that class (or a base of it) is the object, which the call refuses as nil.
        void BindMethodOnStack(
            BehaviorContext* context, BehaviorMethod* method, bool ofClass = false, const BehaviorClass* objectClass = nullptr);
        //! A caller the context owns: generic when the method's last argument is a data context.
        LuaCaller* CreateCaller(BehaviorMethod* method);
        //! Refuses from now on every call through a caller of one of the methods, or one converting a value
        //! through the removed class.
        void RetireCallers(const std::unordered_set<const BehaviorMethod*>& methods, const BehaviorClass* removedClass = nullptr);
        //! Pushes the property tag closure of a property's getter and setter.
        void BindPropertyOnStack(BehaviorProperty* property);

        //! Formats the report for the error hook; a call stack asked for is the one of the thread traced.
        void Report(lua_State* traced, ScriptContext::ErrorType type, bool printCallstack, const char* format, va_list args);

        //! "Connect" of a class with an event-handler factory: (event object, function) -> the handler, owned by Lua.
        static int ConnectToExposedEvent(lua_State* l);

        //! Unlists the script bus handlers, which a state the context does not own keeps after the context.
        void DetachEBusHandlers();

        //! The name scripts see; a replaced name is kept for the context's life.
        const char* ScriptName(const char* name);

        using PropertyFactory = ScriptProperty* (*)(ScriptDataContext&, int, const char*);

        ScriptContext* m_owner = nullptr;
        std::unordered_set<LuaCaller*> m_genericCallers;
        std::unordered_set<LuaCaller*> m_typedCallers;
        //! The script bus handlers alive in the state, which a removed bus must let go of.
        std::unordered_set<LuaEBusHandler*> m_busHandlers;
        std::unordered_set<std::string> m_scriptNames;
        //! What scripts' objects of a removed class still need of it (name, type, destruction), kept
        //! until the state is closed: the class's own record is destroyed with its reflection.
        VQStd::vector<std::unique_ptr<BehaviorClass>> m_removedClasses;
        BehaviorContext* m_context = nullptr;
        //! The classes whose members are being bound, outermost first: a base or wrapped class is bound with them.
        VQStd::vector<const BehaviorClass*> m_classesBeingBound;
        //! Set by ScriptContext::BindWhenFirstUsed until BoundLua binds it (SetPendingBinding).
        BehaviorContext* m_pendingBinding = nullptr;
        //! Listens at the address of the context a binding waits for: a context destroyed before the first use
        //! takes the waiting binding with it, instead of leaving BoundLua to walk its freed tables.
        struct PendingBindingWatch : BehaviorContextBus::Handler
        {
            explicit PendingBindingWatch(ScriptContextImpl& owner)
                : m_owner(owner)
            {
            }
            ~PendingBindingWatch() override { BusDisconnect(); }
            void OnBehaviorContextDestroyed() override;
            ScriptContextImpl& m_owner;
        };
        PendingBindingWatch m_pendingWatch{ *this };
        void SetPendingBinding(BehaviorContext* behaviorContext);
        lua_State* m_lua = nullptr;
        bool m_isExternal = false;
        ScriptContext::ErrorHook m_errorHook;
        VQStd::vector<PropertyFactory> m_valuePropertyFactories;
        VQStd::vector<PropertyFactory> m_arrayPropertyFactories;
        //! Tables that are not read as arrays become property tables.
        PropertyFactory m_tablePropertyFactory = nullptr;
        IAllocator* m_allocator = nullptr;
        Internal::LuaSystemAllocator m_luaAllocator;
        std::thread::id m_ownerThread;
        //! Exists only while debugging is enabled.
        ScriptContextDebug* m_debug = nullptr;
        //! Names this context to the functions it queues on a bus; 0 for a context without a state.
        std::uint64_t m_queueTarget = 0;
        //! Calls holding a CallScope, outermost included.
        int m_callsUnderWay = 0;
        //! The owner was destroyed while a call was under way: the outermost one's end destroys this.
        bool m_ownerGone = false;
    };

    namespace Internal
    {
        // Context-wide Lua functions the constructor installs.
        int LuaPanic(lua_State* l);
        int LuaTypeId(lua_State* l);
        int LuaGlobalIndex(lua_State* l);
        int LuaGlobalNewIndex(lua_State* l);
        int LuaSafeCallErrorHandler(lua_State* l);
        //! Tags that mark closures as properties or bound methods; never called.
        int LuaPropertyTagHelper(lua_State* l);
        int LuaMethodTagHelper(lua_State* l);
        // The class metatable's functions.
        int LuaClassConstruct(lua_State* l);
        int LuaClassCollect(lua_State* l);
        int LuaClassIndex(lua_State* l);
        int LuaClassIndexAllowNil(lua_State* l);
        int LuaClassNewIndex(lua_State* l);
        int LuaClassToString(lua_State* l);
        int LuaClassAcquireOwnership(lua_State* l);
        int LuaClassReleaseOwnership(lua_State* l);
        //! Whether the value is a property tag closure.
        bool LuaIsPropertyTag(lua_State* l, int index);
        //! Calls a property tag closure's getter (upvalue 1) or setter (2) with the values above.
        bool LuaCallPropertyAccessor(lua_State* l, int tagIndex, int upvalue, int numArgs);
        //! The main thread of the state a coroutine runs in: what outlives the call must not keep the coroutine.
        lua_State* LuaMainThread(lua_State* l);
        //! The context of a state, or null for a state that has none.
        ScriptContextImpl* LuaImpl(lua_State* l);
        //! The context's report of what native code the script called on this thread found: its call stack is
        //! that of the thread, which a coroutine runs on, not the main one.
        void LuaReport(lua_State* l, ScriptContext::ErrorType type, bool printCallstack, const char* format, ...);
        //! A queued function outlives the context that queued it: each context's main state is known by a
        //! number never given twice, and a queued call finds its state through it only while the context lives.
        std::uint64_t OpenQueueTarget(lua_State* mainState);
        void CloseQueueTarget(std::uint64_t target);
        //! The main state of the target, or null once its context is gone.
        lua_State* FindQueueTarget(std::uint64_t target);
        //! A call queued for the target holds the registry reference until it runs or the target closes; closing
        //! releases the references of the calls not run, in a state the context does not own as in one it does.
        void AddQueuedCall(std::uint64_t target, int reference);
        //! The state to run a queued call in, taking its reference from the target; null once the target closed.
        lua_State* TakeQueuedCall(std::uint64_t target, int reference);
    } // namespace Internal
} // namespace VQ
