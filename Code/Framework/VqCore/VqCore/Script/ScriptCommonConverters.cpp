// Script values read into and pushed from the native string types and the
// type-erased value directly, without a userdata: the reader-writer
// conversions those classes carry.

#include <VqCore/Debug/Report.h>
#include <VqCore/Script/ScriptContextImpl.h>
#include <VqCore/Script/ScriptMarshal.h>

#include <any>
#include <new>
#include <type_traits>

namespace VQ::Internal
{
    namespace
    {
        using Temp = ScriptContext::StackVariableAllocator;
        using FixedString = VQStd::basic_fixed_string<char, 1024>;

        //! The script's text at the index; nil reads as no text.
        bool ScriptText(lua_State* l, int index, const char*& text, std::size_t& length)
        {
            if (lua_isnil(l, index))
            {
                text = "";
                length = 0;
                return true;
            }
            if (!lua_isstring(l, index))
            {
                return false;
            }
            text = lua_tolstring(l, index, &length);
            return true;
        }

        //! Writes the value into the argument's storage, or into new storage from the stack buffer.
        template<class S>
        bool StoreValue(BehaviorArgument& argument, Temp* temp, S&& value)
        {
            if ((argument.m_traits & BehaviorParameter::Pointer) != 0)
            {
                return false;
            }
            if (argument.m_value)
            {
                *static_cast<S*>(argument.m_value) = std::move(value);
                return true;
            }
            if (!temp)
            {
                VQ_Error("Script", false,
                    "Invalid call to FromLua! Either a stack allocator must be passed, or value.m_value must be a valid storage location.");
                return false;
            }
            void* storage = temp->allocate(sizeof(S), alignof(S));
            if (!storage)
            {
                return false;
            }
            argument.m_value = ::new (storage) S(std::move(value));
            return true;
        }

        template<class S>
        void PushText(lua_State* l, BehaviorArgument& argument)
        {
            const auto* text = static_cast<const S*>(argument.GetValueAddress());
            if (text)
            {
                lua_pushlstring(l, text->data(), text->size());
            }
            else
            {
                lua_pushnil(l);
            }
        }
    } // namespace

    void LuaStringToStack(lua_State* l, BehaviorArgument& argument) { PushText<VQStd::string>(l, argument); }

    bool LuaStringFromStack(lua_State* l, int index, BehaviorArgument& argument, BehaviorClass*, Temp* temp)
    {
        const char* text = nullptr;
        std::size_t length = 0;
        return ScriptText(l, index, text, length) && StoreValue(argument, temp, VQStd::string(text, length));
    }

    void LuaFixedStringToStack(lua_State* l, BehaviorArgument& argument) { PushText<FixedString>(l, argument); }

    bool LuaFixedStringFromStack(lua_State* l, int index, BehaviorArgument& argument, BehaviorClass*, Temp*)
    {
        const char* text = nullptr;
        std::size_t length = 0;
        // A longer text has no room: cut or emptied, the native side would get another text than the script's.
        if (!ScriptText(l, index, text, length) || (argument.m_traits & BehaviorParameter::Pointer) != 0 || length > FixedString::max_size())
        {
            return false;
        }
        if (!argument.m_value)
        {
            // Larger than the stack buffer. The text must live as long as the call that reads it, also while that
            // call runs script code that reads texts of its own: a userdata left on the reading function's stack
            // holds it until that function returns.
            static_assert(std::is_trivially_destructible_v<FixedString>);
            if (!lua_checkstack(l, 1))
            {
                return false;
            }
            argument.m_value = ::new (lua_newuserdatauv(l, sizeof(FixedString), 0)) FixedString();
        }
        *static_cast<FixedString*>(argument.m_value) = FixedString(text, length);
        return true;
    }

    void LuaStringViewToStack(lua_State* l, BehaviorArgument& argument) { PushText<VQStd::string_view>(l, argument); }

    bool LuaStringViewFromStack(lua_State* l, int index, BehaviorArgument& argument, BehaviorClass*, Temp* temp)
    {
        const char* text = nullptr;
        std::size_t length = 0;
        return ScriptText(l, index, text, length) && StoreValue(argument, temp, VQStd::string_view(text, length));
    }

    void LuaAnyToStack(lua_State* l, BehaviorArgument& argument)
    {
        const auto* value = static_cast<const VQStd::any*>(argument.GetValueAddress());
        if (!value || !value->has_value())
        {
            lua_pushnil(l);
        }
        else if (const bool* flag = VQStd::any_cast<bool>(value))
        {
            lua_pushboolean(l, *flag);
        }
        else if (const double* number = VQStd::any_cast<double>(value))
        {
            lua_pushnumber(l, *number);
        }
        else if (const float* single = VQStd::any_cast<float>(value))
        {
            lua_pushnumber(l, *single);
        }
        else if (const int* integer = VQStd::any_cast<int>(value))
        {
            lua_pushinteger(l, *integer);
        }
        else if (const VQStd::string* text = VQStd::any_cast<VQStd::string>(value))
        {
            lua_pushlstring(l, text->data(), text->size());
        }
        else
        {
            // A value of a type the script cannot hold.
            lua_pushnil(l);
        }
    }

    bool LuaAnyFromStack(lua_State* l, int index, BehaviorArgument& argument, BehaviorClass*, Temp* temp)
    {
        VQStd::any value;
        switch (lua_type(l, index))
        {
        case LUA_TNIL:
        case LUA_TNONE:
            break;
        case LUA_TBOOLEAN:
            value = lua_toboolean(l, index) != 0;
            break;
        case LUA_TNUMBER:
            value = static_cast<double>(lua_tonumber(l, index));
            break;
        case LUA_TSTRING:
        {
            std::size_t length = 0;
            const char* text = lua_tolstring(l, index, &length);
            value = VQStd::string(text, length);
            break;
        }
        default:
            return false;
        }
        return StoreValue(argument, temp, std::move(value));
    }
} // namespace VQ::Internal
