#pragma once
// Values crossing between a script context's Lua state and native code:
// native objects of reflected classes travel as script userdata (a magic,
// the ownership, the object and its class), numbers, booleans and text as
// Lua values, and references to Lua values live in the context's weak cache
// table. The converters a bound method uses for each parameter are chosen
// once, when it is bound. No read raises a Lua error: a value of another
// type is refused (null, false or 0), so a read outside a protected call
// cannot end the process.

#include <VqCore/Script/ScriptContext.h>

namespace VQ
{
    class BehaviorClass;
    struct BehaviorArgument;
    struct BehaviorParameter;

    enum class ObjectToLua
    {
        ByReference = 0,
        ByValue = 1,
    };

    enum class AcquisitionOnPush
    {
        NoChange = 0,
        ScriptTakesOwnership = 1,
    };

    using LuaFromStackFunction = bool (*)(lua_State*, int, BehaviorArgument&, BehaviorClass*, ScriptContext::StackVariableAllocator*);
    using LuaToStackFunction = void (*)(lua_State*, BehaviorArgument&);
    //! True when the backup allocator gave the storage (the caller frees it).
    using LuaPrepareValueFunction = bool (*)(BehaviorArgument&, BehaviorClass*, ScriptContext::StackVariableAllocator&, IAllocator*);

    //! Typed conversions; integers up to 32 bits are range checked on read.
    template<class T>
    struct ScriptValue;

#define VQ_SCRIPT_VALUE(T)                                   \
    template<>                                               \
    struct ScriptValue<T>                                    \
    {                                                        \
        static void StackPush(lua_State* l, T value);        \
        static T StackRead(lua_State* l, int stackIndex);    \
    };
    VQ_SCRIPT_VALUE(char)
    VQ_SCRIPT_VALUE(short)
    VQ_SCRIPT_VALUE(int)
    VQ_SCRIPT_VALUE(unsigned char)
    VQ_SCRIPT_VALUE(unsigned short)
    VQ_SCRIPT_VALUE(unsigned int)
    VQ_SCRIPT_VALUE(long)
    VQ_SCRIPT_VALUE(long long)
    VQ_SCRIPT_VALUE(unsigned long)
    VQ_SCRIPT_VALUE(unsigned long long)
    VQ_SCRIPT_VALUE(float)
    VQ_SCRIPT_VALUE(double)
    VQ_SCRIPT_VALUE(bool)
    VQ_SCRIPT_VALUE(const char*)
    VQ_SCRIPT_VALUE(void*)
#undef VQ_SCRIPT_VALUE

    //! A class's own conversions between its script value and its native value,
    //! carried by the class's StackConverter attribute; they replace the
    //! userdata form of the class wherever the binding converts it.
    struct ScriptReaderWriter
    {
        VQ_TYPE_INFO(ScriptReaderWriter, "{9A3E5C71-2D48-4B6F-8E19-7C0A4F2B6D35}")

        LuaToStackFunction m_toLua = nullptr;
        LuaFromStackFunction m_fromLua = nullptr;
    };

    namespace Internal
    {
        // Script strings as the container layer's string, the 1024-character
        // fixed string and the string view; a view refers to the script's text.
        void LuaStringToStack(lua_State* l, BehaviorArgument& argument);
        bool LuaStringFromStack(lua_State* l, int index, BehaviorArgument& argument, BehaviorClass*, ScriptContext::StackVariableAllocator* temp);
        void LuaFixedStringToStack(lua_State* l, BehaviorArgument& argument);
        bool LuaFixedStringFromStack(
            lua_State* l, int index, BehaviorArgument& argument, BehaviorClass*, ScriptContext::StackVariableAllocator* temp);
        void LuaStringViewToStack(lua_State* l, BehaviorArgument& argument);
        bool LuaStringViewFromStack(
            lua_State* l, int index, BehaviorArgument& argument, BehaviorClass*, ScriptContext::StackVariableAllocator* temp);
        //! Nil, booleans, numbers and strings; other script values do not convert.
        void LuaAnyToStack(lua_State* l, BehaviorArgument& argument);
        bool LuaAnyFromStack(lua_State* l, int index, BehaviorArgument& argument, BehaviorClass*, ScriptContext::StackVariableAllocator* temp);
    } // namespace Internal

    //! The reader of a parameter, or null when none fits; chosen once when a method is bound.
    LuaFromStackFunction FromLuaStack(BehaviorContext* context, const BehaviorParameter* parameter, BehaviorClass*& behaviorClass);
    //! The pusher of a parameter and its storage preparer, or null when none fits.
    LuaToStackFunction ToLuaStack(
        BehaviorContext* context, const BehaviorParameter* parameter, LuaPrepareValueFunction* prepare, BehaviorClass*& behaviorClass);
    bool StackRead(
        lua_State* l, int index, BehaviorContext* context, BehaviorArgument& argument, ScriptContext::StackVariableAllocator* tempData);
    void StackPush(lua_State* l, BehaviorContext* context, BehaviorArgument& argument);

    namespace Internal
    {
        inline constexpr u32 LuaUserDataMagic = 0x7D76A773;

        //! The record at the start of every script userdata.
        struct LuaUserData
        {
            u32 m_magic;
            u32 m_storageType;
            void* m_value;
            BehaviorClass* m_behaviorClass;
        };

        //! The entry of a class metatable set (true) once its class was removed from reflection.
        inline constexpr int LuaClassRemovedEntry = 6;

        //! The script userdata at the index, or null for any other value.
        LuaUserData* LuaScriptUserData(lua_State* l, int index);
        //! Pushes the key of a class in the class map: the sixteen bytes of its type id as a string. Related types
        //! are often given ids that differ only in their last bytes; a key made of fewer would give one of them
        //! the metatable of another.
        void LuaPushClassKey(lua_State* l, const Uuid& typeId);
        //! Pushes the class metatable of the type id, or nil.
        void LuaPushClassMetatable(lua_State* l, const Uuid& typeId);
        //! Whether the class is the type id or derives from it.
        bool LuaClassMatches(const BehaviorClass* behaviorClass, const Uuid& typeId);
        //! The ownership label used in texts, ten characters wide.
        const char* LuaStorageLabel(u32 storageType);

        void RegisteredObjectToLua(lua_State* l, void* value, const Uuid& typeId, ObjectToLua toLua, AcquisitionOnPush acquire);
        void LuaClassToStack(lua_State* l, void* value, const Uuid& typeId, ObjectToLua toLua, AcquisitionOnPush acquire);
        void LuaScriptValueStackPush(lua_State* l, void* value, const Uuid& typeId, ObjectToLua toLua);
        void* LuaClassFromStack(lua_State* l, int stackIndex, const Uuid& typeId);
        void* LuaScriptValueStackRead(lua_State* l, int stackIndex, const Uuid& typeId);
        void* LuaAnyClassFromStack(lua_State* l, int stackIndex, Uuid* typeId);
        bool LuaGetClassInfo(lua_State* l, int stackIndex, void** value, BehaviorClass** behaviorClass);
        bool LuaIsClass(lua_State* l, int stackIndex, const Uuid* typeId);
        bool LuaAcquireClassOwnership(lua_State* l, int stackIndex);
        bool LuaReleaseClassOwnership(lua_State* l, int stackIndex, bool nullPointer);
        int LuaCacheRegisteredClass(lua_State* l, void* value, const Uuid& typeId);

        //! Whether the address lies in the scratch storage of a native call.
        bool IsInStackVariables(const ScriptContext::StackVariableAllocator& scratch, const void* address);

        int LuaCacheValue(lua_State* l, int stackIndex);
        void LuaReleaseCached(lua_State* l, int cachedIndex);
        void LuaLoadCached(lua_State* l, int cachedIndex);
    } // namespace Internal
} // namespace VQ
