#include <VqCore/Script/ScriptProperty.h>

#include <VqCore/Asset/AssetSerializer.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/Math/Crc.h>
#include <VqCore/Script/ScriptContextImpl.h>
#include <VqCore/Script/ScriptDataContext.h>
#include <VqCore/Serialization/Locale.h>
#include <VqCore/Serialization/DataElementNode.h>
#include <VqCore/Serialization/SerializeContext.h>
#include <VqCore/Serialization/StdGenericClassInfo.h>

#include <cstring>

namespace VQ
{
    namespace
    {
        template<class T>
        bool IsOfKind(const ScriptDataContext& context, int index)
        {
            if constexpr (std::is_same_v<T, bool>)
            {
                return context.IsBoolean(index);
            }
            else if constexpr (std::is_same_v<T, double>)
            {
                return context.IsNumber(index);
            }
            else
            {
                return context.IsString(index);
            }
        }

        //! The typed read of the data context; strings are taken up to their first zero byte.
        template<class T>
        bool ReadKind(const ScriptDataContext& context, int index, T& value)
        {
            Locale::ScopedSerializationLocale locale;
            if constexpr (std::is_same_v<T, VQStd::string>)
            {
                const char* text = nullptr;
                if (!context.ReadValue(index, text) || !text)
                {
                    return false;
                }
                value = text;
                return true;
            }
            else
            {
                return context.ReadValue(index, value);
            }
        }

        template<class T>
        void PushKind(lua_State* l, const T& value)
        {
            if constexpr (std::is_same_v<T, bool>)
            {
                lua_pushboolean(l, value ? 1 : 0);
            }
            else if constexpr (std::is_same_v<T, double>)
            {
                Locale::ScopedSerializationLocale locale;
                lua_pushnumber(l, value);
            }
            else
            {
                lua_pushstring(l, value.c_str());
            }
        }

        template<class T>
        const char* KindName()
        {
            if constexpr (std::is_same_v<T, bool>)
            {
                return "Boolean";
            }
            else if constexpr (std::is_same_v<T, double>)
            {
                return "Number";
            }
            else
            {
                return "String";
            }
        }

        void ReportMismatch(const char* window)
        {
            VQ_Error(window, false, "Invalid call to CloneData. Types must match before clone attempt is made.\n");
        }
    } // namespace

    u64 ScriptProperty::IdFromName(const char* name)
    {
        if (!name || !*name)
        {
            return 0;
        }
        return static_cast<u32>(Crc32(name, std::strlen(name), true));
    }

    ScriptProperty::ScriptProperty(const char* name)
        : m_id(IdFromName(name))
        , m_name(name ? name : "")
    {
    }

    // Nil

    ScriptProperty* ScriptPropertyNil::TryCreateProperty(ScriptDataContext& context, int valueIndex, const char* name)
    {
        return context.IsNil(valueIndex) ? new ScriptPropertyNil(name) : nullptr;
    }

    Uuid ScriptPropertyNil::GetDataTypeUuid() const { return VqTypeInfo<void>::Uuid(); }
    ScriptProperty* ScriptPropertyNil::Clone(const char* name) const { return new ScriptPropertyNil(CloneName(name)); }

    bool ScriptPropertyNil::Write(ScriptContext& context)
    {
        lua_pushnil(context.NativeContext());
        return true;
    }

    bool ScriptPropertyNil::TryRead(ScriptDataContext& context, int valueIndex) { return context.IsNil(valueIndex); }

    // Boolean, number, string

    template<class T, class Self>
    ScriptProperty* ScriptPropertyValue<T, Self>::TryCreateProperty(ScriptDataContext& context, int valueIndex, const char* name)
    {
        T value{};
        if (!IsOfKind<T>(context, valueIndex) || !ReadKind(context, valueIndex, value))
        {
            return nullptr;
        }
        return new Self(name, std::move(value));
    }

    template<class T, class Self>
    bool ScriptPropertyValue<T, Self>::DoesTypeMatch(ScriptDataContext& context, int valueIndex) const
    {
        return IsOfKind<T>(context, valueIndex);
    }

    template<class T, class Self>
    bool ScriptPropertyValue<T, Self>::Write(ScriptContext& context)
    {
        PushKind(context.NativeContext(), m_value);
        return true;
    }

    template<class T, class Self>
    bool ScriptPropertyValue<T, Self>::TryRead(ScriptDataContext& context, int valueIndex)
    {
        T value{};
        if (!IsOfKind<T>(context, valueIndex) || !ReadKind(context, valueIndex, value))
        {
            return false;
        }
        m_value = std::move(value);
        return true;
    }

    template<class T, class Self>
    void ScriptPropertyValue<T, Self>::CloneDataFrom(const ScriptProperty* other)
    {
        if (!other || !other->RTTI_IsTypeOf(Self::RTTI_Type()))
        {
            ReportMismatch(TypeNameString("ScriptProperty").append(KindName<T>()).c_str());
            return;
        }
        if (other != this)
        {
            m_value = static_cast<const Self*>(other)->m_value;
        }
    }

    // Arrays

    bool Internal::FirstIndexedElementIs(ScriptDataContext& context, int valueIndex, bool (*isElementKind)(const ScriptDataContext&, int))
    {
        ScriptDataContext table;
        if (!context.IsTable(valueIndex) || !context.InspectTable(valueIndex, table))
        {
            return false;
        }
        int elementIndex = 0;
        const char* name = nullptr;
        int key = 0;
        bool isArray = false;
        while (table.InspectNextElement(elementIndex, name, key))
        {
            if (!name)
            {
                isArray = isElementKind(table, elementIndex);
                break;
            }
        }
        table.Reset();
        return isArray;
    }

    template<class T, class Self>
    bool ScriptPropertyValueArray<T, Self>::IsArray(ScriptDataContext& context, int valueIndex)
    {
        return Internal::FirstIndexedElementIs(context, valueIndex, &IsOfKind<T>);
    }

    template<class T, class Self>
    void ScriptPropertyValueArray<T, Self>::ParseArray(ScriptDataContext& table, VQStd::vector<T>& values)
    {
        int elementIndex = 0;
        const char* name = nullptr;
        int key = 0;
        while (table.InspectNextElement(elementIndex, name, key))
        {
            if (name)
            {
                continue;
            }
            T value{};
            if (IsOfKind<T>(table, elementIndex) && ReadKind(table, elementIndex, value))
            {
                values.push_back(std::move(value));
            }
            else
            {
                VQ_Warning("Script", false, "All types inside the array must the same type or have a common class! Element[%d] is not a %s!",
                    key, KindName<T>());
            }
        }
    }

    template<class T, class Self>
    ScriptProperty* ScriptPropertyValueArray<T, Self>::TryCreateProperty(ScriptDataContext& context, int valueIndex, const char* name)
    {
        if (!IsArray(context, valueIndex))
        {
            return nullptr;
        }
        auto* property = new Self(name, {});
        ScriptDataContext table;
        if (context.InspectTable(valueIndex, table))
        {
            ParseArray(table, property->m_values);
            table.Reset();
        }
        return property;
    }

    template<class T, class Self>
    bool ScriptPropertyValueArray<T, Self>::Write(ScriptContext& context)
    {
        lua_State* l = context.NativeContext();
        lua_createtable(l, static_cast<int>(m_values.size()), 0);
        for (std::size_t i = 0; i < m_values.size(); ++i)
        {
            PushKind<T>(l, m_values[i]);
            lua_rawseti(l, -2, static_cast<lua_Integer>(i + 1));
        }
        return true;
    }

    template<class T, class Self>
    void ScriptPropertyValueArray<T, Self>::CloneDataFrom(const ScriptProperty* other)
    {
        if (!other || !other->RTTI_IsTypeOf(Self::RTTI_Type()))
        {
            ReportMismatch(TypeNameString("ScriptProperty").append(KindName<T>()).append("Array").c_str());
            return;
        }
        if (other != this)
        {
            m_values = static_cast<const Self*>(other)->m_values;
        }
    }

    template class ScriptPropertyValue<bool, ScriptPropertyBoolean>;
    template class ScriptPropertyValue<double, ScriptPropertyNumber>;
    template class ScriptPropertyValue<VQStd::string, ScriptPropertyString>;
    template class ScriptPropertyValueArray<bool, ScriptPropertyBooleanArray>;
    template class ScriptPropertyValueArray<double, ScriptPropertyNumberArray>;
    template class ScriptPropertyValueArray<VQStd::string, ScriptPropertyStringArray>;

    // Reflection

    namespace
    {
        using Serialize::DataElementNode;

        constexpr u32 NameElement = 0x5e237e06; // "name"
        constexpr u32 ValuesElement = 0x3aa74ce6; // "values"
        constexpr u32 DataElement = DynamicSerializableField::DataElementCrc; // "m_data"

        //! Version 1 stored no id: it is made from the name.
        bool ConvertScriptPropertyVersion1(SerializeContext& context, DataElementNode& node)
        {
            if (node.GetVersion() != 1)
            {
                return true;
            }
            for (int i = 0; i < node.GetNumSubElements(); ++i)
            {
                DataElementNode& element = node.GetSubElement(i);
                if (element.GetName() != NameElement)
                {
                    continue;
                }
                VQStd::string name;
                if (!element.GetData(name))
                {
                    return false;
                }
                const int idIndex = node.AddElement<u64>(context, "id");
                if (idIndex < 0 || !node.GetSubElement(idIndex).SetData(context, ScriptProperty::IdFromName(name.c_str())))
                {
                    return false;
                }
                break;
            }
            return true;
        }

        //! Version 1 stored no element type: it is the type of the first stored object.
        bool ConvertGenericClassArrayVersion1(SerializeContext& context, DataElementNode& node)
        {
            if (node.GetVersion() != 1)
            {
                return true;
            }
            for (int i = 0; i < node.GetNumSubElements(); ++i)
            {
                if (node.GetSubElement(i).GetName() != ValuesElement)
                {
                    continue;
                }
                DataElementNode& values = node.GetSubElement(i);
                Uuid elementType;
                if (values.GetNumSubElements() > 0)
                {
                    DataElementNode& first = values.GetSubElement(0);
                    for (int j = 0; j < first.GetNumSubElements(); ++j)
                    {
                        if (first.GetSubElement(j).GetName() == DataElement)
                        {
                            elementType = first.GetSubElement(j).GetId();
                        }
                    }
                }
                const int typeIndex = node.AddElement<Uuid>(context, "elementType");
                return typeIndex >= 0 && node.GetSubElement(typeIndex).SetData(context, elementType);
            }
            return true;
        }
    } // namespace

    void ScriptProperty::Reflect(ReflectContext* context)
    {
        if (auto* serializeContext = RttiCast<SerializeContext>(context))
        {
            serializeContext->Class<ScriptProperty>()
                ->Version(2, &ConvertScriptPropertyVersion1)
                ->PersistentId([](const void* instance) { return static_cast<const ScriptProperty*>(instance)->m_id; })
                ->Field("id", &ScriptProperty::m_id)
                ->Field("name", &ScriptProperty::m_name);
        }
    }

    namespace ScriptProperties
    {
        void Reflect(ReflectContext* context)
        {
            ScriptProperty::Reflect(context);
            auto* serializeContext = RttiCast<SerializeContext>(context);
            if (!serializeContext)
            {
                return;
            }
            // The value members live in the kinds' shared template bases; the fields name them as members of each kind.
            serializeContext->Class<ScriptPropertyBoolean, ScriptProperty>()->Version(1)->Field(
                "value", static_cast<bool ScriptPropertyBoolean::*>(&ScriptPropertyBoolean::m_value));
            serializeContext->Class<ScriptPropertyNumber, ScriptProperty>()->Version(1)->Field(
                "value", static_cast<double ScriptPropertyNumber::*>(&ScriptPropertyNumber::m_value));
            serializeContext->Class<ScriptPropertyString, ScriptProperty>()->Version(1)->Field(
                "value", static_cast<VQStd::string ScriptPropertyString::*>(&ScriptPropertyString::m_value));
            if (serializeContext->IsRemovingReflection() || !serializeContext->FindClassData(VqTypeInfo<DynamicSerializableField>::Uuid()))
            {
                serializeContext->Class<DynamicSerializableField>();
            }
            serializeContext->Class<ScriptPropertyGenericClass, ScriptProperty>()->Version(1)->Field(
                "value", &ScriptPropertyGenericClass::m_value);
            serializeContext->Class<ScriptPropertyBooleanArray, ScriptProperty>()->Version(1)->Field(
                "values", static_cast<VQStd::vector<bool> ScriptPropertyBooleanArray::*>(&ScriptPropertyBooleanArray::m_values));
            serializeContext->Class<ScriptPropertyNumberArray, ScriptProperty>()->Version(1)->Field(
                "values", static_cast<VQStd::vector<double> ScriptPropertyNumberArray::*>(&ScriptPropertyNumberArray::m_values));
            serializeContext->Class<ScriptPropertyStringArray, ScriptProperty>()->Version(1)->Field(
                "values", static_cast<VQStd::vector<VQStd::string> ScriptPropertyStringArray::*>(&ScriptPropertyStringArray::m_values));
            serializeContext->Class<ScriptPropertyGenericClassArray, ScriptProperty>()
                ->Version(2, &ConvertGenericClassArrayVersion1)
                ->Field("values", &ScriptPropertyGenericClassArray::m_values)
                ->Field("elementType", &ScriptPropertyGenericClassArray::m_elementType);
            ReflectAssetReference<Data::AssetData>(*serializeContext);
            serializeContext->Class<ScriptPropertyAsset, ScriptProperty>()->Version(1)->Field("value", &ScriptPropertyAsset::m_value);
        }
    } // namespace ScriptProperties
} // namespace VQ
