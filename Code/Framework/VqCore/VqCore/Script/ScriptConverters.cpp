// The per-parameter converters of bound methods: numbers, booleans, text,
// objects of reflected classes and raw pointers, each with the preparer that
// takes its temporary storage from the call's scratch buffer.

#include <VqCore/Debug/Report.h>
#include <VqCore/RTTI/BehaviorAttributeReader.h>
#include <VqCore/RTTI/BehaviorContext.h>
#include <VqCore/Script/ScriptContextImpl.h>
#include <VqCore/Script/ScriptMarshal.h>

namespace VQ
{
    namespace
    {
        using Temp = ScriptContext::StackVariableAllocator;

        // Makes a refused argument carry what the script passed: the Lua type name, such as "nil"
        // or "table", goes into the name and the value becomes null. The parameter's own type id
        // is overwritten, so code that compares it, like PointerFromStack, has to do so before
        // calling this.
        void Reject(lua_State* l, int index, BehaviorArgument& argument)
        {
            argument.m_name = luaL_typename(l, index);
            argument.m_value = nullptr;
            argument.m_typeId = Uuid();
        }

        bool IsPointer(const BehaviorArgument& argument) { return (argument.m_traits & BehaviorParameter::Pointer) != 0; }

        //! A pointer cell, or a value cell and a pointer cell that points at it.
        template<class T>
        bool PrepareNumber(BehaviorArgument& argument, BehaviorClass*, Temp& temp, IAllocator*)
        {
            auto* value = static_cast<T*>(temp.allocate(sizeof(T), alignof(T)));
            if (!value)
            {
                // False is not the sign of failure here: a preparer's result says whether the
                // block came from the backup allocator, which numbers never use. Failure shows as
                // a null value in the argument.
                return false;
            }
            *value = T{};
            argument.m_value = value;
            if (IsPointer(argument))
            {
                // With a pointer parameter the argument's value is the address of a pointer, so
                // the number needs a second cell: m_value -> cell -> number.
                auto* cell = static_cast<void**>(temp.allocate(sizeof(void*), alignof(void*)));
                if (!cell)
                {
                    // The value cell alone must not stay behind: the argument is still marked as a
                    // pointer, so the number's bytes would be followed as an address. Null makes
                    // EnsureStorage report the failure.
                    argument.m_value = nullptr;
                    return false;
                }
                *cell = value;
                argument.m_value = cell;
            }
            return false;
        }

        // Keeps storage the caller supplied and otherwise takes it from the scratch buffer, which
        // may be null only in the first case. The preparer runs without a class or a backup, so
        // only those that ignore both fit: PrepareNumber and PreparePointerCell.
        bool EnsureStorage(BehaviorArgument& argument, Temp* temp, LuaPrepareValueFunction prepare)
        {
            if (argument.m_value)
            {
                return true;
            }
            if (!temp)
            {
                VQ_Assert(false, "When we don't have the result address ready we need temporary storage! Pass a valid tempData!");
                return false;
            }
            // The preparer's result can be dropped because no backup was given; the value alone
            // tells whether the allocation worked.
            prepare(argument, nullptr, *temp, nullptr);
            return argument.m_value != nullptr;
        }

        template<class T>
        T ReadNumber(lua_State* l, int index)
        {
            // Every number type has its typed read, which checks what a narrower type cannot hold.
            return ScriptValue<T>::StackRead(l, index);
        }

        // Reads a number or boolean into the argument's storage. lua_isnumber also accepts text
        // that converts, so "12" passes for a number parameter. bool skips that test, so a Lua
        // value of whatever type goes on to its typed read.
        template<class T>
        bool NumberFromStack(lua_State* l, int index, BehaviorArgument& argument, BehaviorClass*, Temp* temp)
        {
            // A value of another type is refused instead of raising, so no Lua
            // error unwinds through the native frames of the call.
            if (!std::is_same_v<T, bool> && !lua_isnumber(l, index))
            {
                Reject(l, index, argument);
                return false;
            }
            argument.m_typeId = VqTypeInfo<T>::Uuid();
            // Storage comes before the read: for a pointer parameter this also builds the pointer
            // cell that GetValueAddress follows when the number is written below.
            if (!EnsureStorage(argument, temp, &PrepareNumber<T>))
            {
                return false;
            }
            T value = ReadNumber<T>(l, index);
            if constexpr (!std::is_same_v<T, bool>)
            {
                // Scripts count from 1 and native code from 0: a parameter marked as an index
                // turns a script's 3 into 2. NumberToStack does the opposite, so an index survives
                // the round trip. bool is left out at compile time.
                if (argument.m_traits & BehaviorParameter::Index)
                {
                    value -= 1;
                }
            }
            *static_cast<T*>(argument.GetValueAddress()) = value;
            return true;
        }

        // Pushes exactly one value, nil when there is no number to read, so the stack grows by one
        // either way.
        template<class T>
        void NumberToStack(lua_State* l, BehaviorArgument& argument)
        {
            void* address = argument.GetValueAddress();
            if (!address)
            {
                lua_pushnil(l);
                return;
            }
            T value = *static_cast<T*>(address);
            if constexpr (!std::is_same_v<T, bool>)
            {
                // The native index 0 reaches the script as 1. The change is made on the local
                // copy, so the native variable behind a pointer or reference keeps its value.
                if (argument.m_traits & BehaviorParameter::Index)
                {
                    value += 1;
                }
            }
            // These integers go out as lua_Number instead of through their ScriptValue. With Lua's
            // usual double, whole numbers are exact up to 2^53, and larger ones may be rounded to
            // a neighbour.
            if constexpr (std::is_same_v<T, long long> || std::is_same_v<T, long> || std::is_same_v<T, unsigned long long> ||
                std::is_same_v<T, unsigned long>)
            {
                lua_pushnumber(l, static_cast<lua_Number>(value));
            }
            else
            {
                ScriptValue<T>::StackPush(l, value);
            }
        }

        // The cell starts as null, so a pointer result that is never written reads as null and not
        // as leftover scratch bytes. Like PrepareNumber, it returns false because the backup is
        // not used.
        bool PreparePointerCell(BehaviorArgument& argument, BehaviorClass*, Temp& temp, IAllocator*)
        {
            auto* cell = static_cast<void**>(temp.allocate(sizeof(void*), alignof(void*)));
            if (cell)
            {
                *cell = nullptr;
            }
            argument.m_value = cell;
            return false;
        }

        // Hands over Lua's own characters without copying, so the pointer holds only while the
        // string stays on the stack or is otherwise referenced. A number is accepted too, and
        // lua_tostring then turns the stack slot itself into a string, which would confuse
        // lua_next if the slot were a key being traversed.
        bool StringFromStack(lua_State* l, int index, BehaviorArgument& argument, BehaviorClass*, Temp* temp)
        {
            if (!lua_isstring(l, index))
            {
                Reject(l, index, argument);
                return false;
            }
            argument.m_typeId = VqTypeInfo<char>::Uuid();
            if (!EnsureStorage(argument, temp, &PreparePointerCell))
            {
                return false;
            }
            *static_cast<const char**>(argument.m_value) = lua_tostring(l, index);
            return true;
        }

        void StringToStack(lua_State* l, BehaviorArgument& argument)
        {
            const char* text = static_cast<const char*>(argument.GetValueAddress());
            if (text)
            {
                // Lua makes its own copy up to the first zero byte, so the native text may be
                // freed afterwards.
                lua_pushstring(l, text);
            }
            else
            {
                lua_pushnil(l);
            }
        }

        // Makes room for an object result or a by-value object. True means the block came from the
        // backup allocator and has to be given back there; scratch memory needs no such step.
        bool PrepareClass(BehaviorArgument& argument, BehaviorClass* behaviorClass, Temp& temp, IAllocator* backup)
        {
            if (IsPointer(argument))
            {
                return PreparePointerCell(argument, behaviorClass, temp, backup);
            }
            if ((argument.m_traits & BehaviorParameter::Reference) != 0 || !behaviorClass)
            {
                // A reference gets no storage, since it has to name an object that already exists.
                // Without a class there is neither a size nor a constructor to work with.
                return false;
            }
            // A class that states no alignment, recorded as 0, is treated as needing 1.
            const std::size_t alignment = behaviorClass->m_alignment ? behaviorClass->m_alignment : 1;
            bool usedBackup = false;
            void* block = nullptr;
            // The arguments of the call may have taken most of the scratch buffer already: a result that would
            // fit an empty one is then made in the backup too, or the call could not be made at all.
            if (backup && (behaviorClass->m_size > 256 || !temp.can_allocate(behaviorClass->m_size, alignment)))
            {
                // With a backup given, a 300-byte class always comes here, while a 64-byte one
                // does so only when the scratch buffer has no room left. If this allocation fails,
                // the result is false with a null value, so nothing is there to release.
                block = backup->allocate(behaviorClass->m_size, alignment);
                usedBackup = block != nullptr;
            }
            else
            {
                block = temp.allocate(behaviorClass->m_size, alignment);
            }
            if (block && behaviorClass->m_defaultConstructor)
            {
                // A class without a default constructor leaves the block as raw memory, so whoever
                // uses it must construct the object there before reading it.
                behaviorClass->m_defaultConstructor(block, behaviorClass->m_userData);
            }
            argument.m_value = block;
            return usedBackup;
        }

        // A pointer parameter gets the address written into its cell; a reference or by-value
        // parameter has its value point straight at the object. Nothing is copied here, so the
        // object must outlive the use of the argument.
        bool StoreObject(BehaviorArgument& argument, void* object, Temp* temp)
        {
            if (IsPointer(argument))
            {
                if (!EnsureStorage(argument, temp, &PreparePointerCell))
                {
                    return false;
                }
                *static_cast<void**>(argument.m_value) = object;
            }
            else
            {
                argument.m_value = object;
            }
            return true;
        }

        // Accepts an object of the expected class or one matching it, a wrapper around such an
        // object, and in some cases nil. The order matters: a wrapper is passed as itself when its
        // own class matches, and is opened only when it does not.
        bool ClassFromStack(lua_State* l, int index, BehaviorArgument& argument, BehaviorClass* expected, Temp* temp)
        {
            if (Internal::LuaUserData* userData = Internal::LuaScriptUserData(l, index))
            {
                BehaviorClass* actual = userData->m_behaviorClass;
                // A wrapper (a handle, a smart pointer) stands for the object it wraps: scripts see the wrapped
                // class's methods on it, and those calls need the wrapped object itself.
                if (expected && actual->m_unwrapper && userData->m_value && !Internal::LuaClassMatches(actual, expected->m_typeId))
                {
                    BehaviorObject unwrapped;
                    actual->m_unwrapper(userData->m_value, unwrapped, actual->m_unwrapperUserData);
                    // An object without an RTTI helper can only match by the exact type id; with
                    // one, a class derived from the expected class is accepted too.
                    if (unwrapped.m_typeId == expected->m_typeId ||
                        (unwrapped.m_rttiHelper && unwrapped.m_rttiHelper->IsTypeOf(expected->m_typeId)))
                    {
                        argument.m_name = actual->m_name.c_str();
                        argument.m_typeId = unwrapped.m_typeId;
                        argument.m_rttiHelper = unwrapped.m_rttiHelper;
                        if (!unwrapped.m_address && !IsPointer(argument))
                        {
                            // A wrapper of nothing is no object to work on.
                            argument.m_value = nullptr;
                            return false;
                        }
                        // For a pointer parameter an empty wrapper gets here as well and is passed
                        // on as a null pointer.
                        return StoreObject(argument, unwrapped.m_address, temp);
                    }
                }
                // A wrapper whose content does not fit also ends up here. The name and type id
                // describe the script's object even when it is refused, so a caller can tell what
                // was passed.
                argument.m_name = actual->m_name.c_str();
                argument.m_typeId = actual->m_typeId;
                argument.m_rttiHelper = actual->m_rttiHelper;
                if (!expected || !Internal::LuaClassMatches(actual, expected->m_typeId))
                {
                    argument.m_value = nullptr;
                    return false;
                }
                return StoreObject(argument, userData->m_value, temp);
            }
            if (lua_isnil(l, index) && expected)
            {
                if (IsPointer(argument))
                {
                    // nil is a valid null pointer. A reference has no such form and falls through
                    // to the refusal at the end.
                    return StoreObject(argument, nullptr, temp);
                }
                bool nilConstructible = false;
                Attribute* attribute = expected->FindAttribute(Script::Attributes::ConstructibleFromNil);
                if (attribute && Internal::ReadBehaviorAttribute(attribute, nilConstructible) && nilConstructible && temp &&
                    (argument.m_traits & BehaviorParameter::Reference) == 0)
                {
                    // A by-value parameter gets a new object in the scratch buffer. No backup is
                    // passed because the result, which would tell that a block has to be released,
                    // is dropped here; a full scratch buffer therefore leaves a null value and the
                    // read fails.
                    PrepareClass(argument, expected, *temp, nullptr);
                    return argument.m_value != nullptr;
                }
            }
            Reject(l, index, argument);
            return false;
        }

        // Pointers and references reach the script as the native object itself and by-value
        // results as a value; ownership is left as it is in both cases.
        void ClassToStack(lua_State* l, BehaviorArgument& argument)
        {
            const bool byReference = (argument.m_traits & (BehaviorParameter::Pointer | BehaviorParameter::Reference)) != 0;
            Internal::RegisteredObjectToLua(l, argument.GetValueAddress(), argument.m_typeId,
                byReference ? ObjectToLua::ByReference : ObjectToLua::ByValue, AcquisitionOnPush::NoChange);
        }

        bool PointerFromStack(lua_State* l, int index, BehaviorArgument& argument, BehaviorClass*, Temp* temp)
        {
            if (lua_islightuserdata(l, index) || lua_isnil(l, index))
            {
                // lua_touserdata answers null for nil, so one line serves both: nil becomes a null
                // pointer.
                return StoreObject(argument, lua_touserdata(l, index), temp);
            }
            // A handle to an object of a type scripts do not know is how they pass such an object on.
            if (const Internal::LuaUserData* userData = Internal::LuaScriptUserData(l, index))
            {
                const BehaviorClass* wrapper = userData->m_behaviorClass;
                // Only a wrapper declared for exactly this type is opened. No class is reflected
                // for the pointer's type, so there is no base class to compare with and the ids
                // must be equal.
                if (wrapper->m_unwrapper && wrapper->m_wrappedTypeId == argument.m_typeId && userData->m_value)
                {
                    BehaviorObject unwrapped;
                    wrapper->m_unwrapper(userData->m_value, unwrapped, wrapper->m_unwrapperUserData);
                    return StoreObject(argument, unwrapped.m_address, temp);
                }
            }
            Reject(l, index, argument);
            return false;
        }

        // A light userdata is a bare address: the script gets no type, no methods and no ownership
        // with it. A null address is pushed as a light userdata too, which Lua does not treat as
        // nil.
        void PointerToStack(lua_State* l, BehaviorArgument& argument) { lua_pushlightuserdata(l, argument.GetValueAddress()); }

        // Reads a class's custom stack functions. Callers test the reading and the pushing half
        // separately, so a class may replace one and keep the standard converter for the other.
        ScriptReaderWriter ReaderWriterOf(const BehaviorClass& behaviorClass)
        {
            ScriptReaderWriter readerWriter;
            Internal::ReadBehaviorAttribute(behaviorClass.FindAttribute(Script::Attributes::StackConverter), readerWriter);
            return readerWriter;
        }

        // Ties a type id to its reader, pusher and preparer, so both lookups below draw on the
        // same table and a type is prepared in the layout its converters expect.
        struct NumberConverter
        {
            Uuid m_typeId;
            LuaFromStackFunction m_read;
            LuaToStackFunction m_push;
            LuaPrepareValueFunction m_prepare;
        };

        template<class T>
        NumberConverter Number(bool withPusher = true)
        {
            return { VqTypeInfo<T>::Uuid(), &NumberFromStack<T>, withPusher ? &NumberToStack<T> : nullptr, &PrepareNumber<T> };
        }

        //! The number types in the order readers are matched; signed char has neither reader nor pusher here.
        const VQStd::vector<NumberConverter>& NumberConverters()
        {
            // Built on first use and shared from then on. Plain char is absent because its
            // converter depends on the pointer flag: both lookups handle it after this table.
            static const VQStd::vector<NumberConverter> s_converters = { Number<bool>(), Number<short>(), Number<long long>(),
                Number<long>(), Number<unsigned char>(), Number<unsigned short>(), Number<unsigned int>(), Number<unsigned long long>(),
                Number<unsigned long>(), Number<float>(), Number<double>(), Number<int>() };
            return s_converters;
        }

    } // namespace

    // Chooses the reader from the parameter's type id: numbers first, then char, then the
    // context's classes, then raw pointers. The class is set only when a reflected one was found,
    // even if a custom reader is returned. Null means that such a parameter cannot be read from
    // Lua.
    LuaFromStackFunction FromLuaStack(BehaviorContext* context, const BehaviorParameter* parameter, BehaviorClass*& behaviorClass)
    {
        behaviorClass = nullptr;
        for (const NumberConverter& converter : NumberConverters())
        {
            if (parameter->m_typeId == converter.m_typeId)
            {
                return converter.m_read;
            }
        }
        const bool isPointer = (parameter->m_traits & BehaviorParameter::Pointer) != 0;
        if (parameter->m_typeId == VqTypeInfo<char>::Uuid())
        {
            // A char pointer is text, while a single char travels as a number: 'A' is 65 to the
            // script in ASCII.
            return isPointer ? &StringFromStack : &NumberFromStack<char>;
        }
        if (context)
        {
            if (BehaviorClass* found = context->FindClassByTypeId(parameter->m_typeId))
            {
                behaviorClass = found;
                const ScriptReaderWriter readerWriter = ReaderWriterOf(*found);
                return readerWriter.m_fromLua ? readerWriter.m_fromLua : &ClassFromStack;
            }
        }
        return isPointer ? &PointerFromStack : nullptr;
    }

    // Mirrors FromLuaStack for values going to Lua and also names the preparer that makes room for
    // the result. A caller that already has the value passes null for prepare.
    LuaToStackFunction ToLuaStack(
        BehaviorContext* context, const BehaviorParameter* parameter, LuaPrepareValueFunction* prepare, BehaviorClass*& behaviorClass)
    {
        behaviorClass = nullptr;
        auto answer = [prepare](LuaToStackFunction push, LuaPrepareValueFunction preparer) {
            if (prepare)
            {
                *prepare = preparer;
            }
            return push;
        };
        for (const NumberConverter& converter : NumberConverters())
        {
            if (parameter->m_typeId == converter.m_typeId)
            {
                return answer(converter.m_push, converter.m_prepare);
            }
        }
        const bool isPointer = (parameter->m_traits & BehaviorParameter::Pointer) != 0;
        if (parameter->m_typeId == VqTypeInfo<char>::Uuid())
        {
            return isPointer ? answer(&StringToStack, &PreparePointerCell) : answer(&NumberToStack<char>, &PrepareNumber<char>);
        }
        if (context)
        {
            if (BehaviorClass* found = context->FindClassByTypeId(parameter->m_typeId))
            {
                behaviorClass = found;
                const ScriptReaderWriter readerWriter = ReaderWriterOf(*found);
                // A custom pusher replaces only the push: storage is still made by PrepareClass
                // from the class's size, alignment and constructor.
                return answer(readerWriter.m_toLua ? readerWriter.m_toLua : &ClassToStack, &PrepareClass);
            }
        }
        // An unknown type can only cross as a pointer. By value its size is unknown, so both the
        // pusher and the preparer are null.
        return isPointer ? answer(&PointerToStack, &PreparePointerCell) : answer(nullptr, nullptr);
    }

    bool StackRead(lua_State* l, int index, BehaviorContext* context, BehaviorArgument& argument, ScriptContext::StackVariableAllocator* tempData)
    {
        BehaviorClass* behaviorClass = nullptr;
        // The argument describes its own parameter, so its type id and traits must be filled in
        // before the call. As a failed read may overwrite the type id, they have to be set again
        // before the argument is reused.
        LuaFromStackFunction read = FromLuaStack(context, &argument, behaviorClass);
        return read && read(l, index, argument, behaviorClass, tempData);
    }

    void StackPush(lua_State* l, BehaviorContext* context, BehaviorArgument& argument)
    {
        BehaviorClass* behaviorClass = nullptr;
        // No preparer is asked for, since the argument already holds the value to push.
        LuaToStackFunction push = ToLuaStack(context, &argument, nullptr, behaviorClass);
        if (!push)
        {
            VQ_Assert(false, "No LuaPushToStack function found for typeid: %s", argument.m_typeId.ToString<VQStd::string>().c_str());
            // Nothing has been pushed on this path, so the stack is one value shorter than after a
            // successful push.
            return;
        }
        push(l, argument);
    }
} // namespace VQ
