#include <VqToolsFramework/Debug/TraceContextStack.h>

namespace VqToolsFramework::Debug
{
    namespace
    {
        const VQ::Uuid& NullUuid()
        {
            static const VQ::Uuid s_null;
            return s_null;
        }
    } // namespace

    TraceContextStack::EntryInfo::EntryInfo(EntryType type, const char* key)
        : m_key(key ? key : "")
        , m_type(type)
    {
    }

    void TraceContextStack::PushStringEntry(const char* key, const char* value)
    {
        EntryInfo entry(EntryType::String, key);
        entry.m_value.m_index = m_stringValues.size();
        m_stringValues.emplace_back(value ? value : "");
        m_entries.push_back(std::move(entry));
    }

    void TraceContextStack::PushBoolEntry(const char* key, bool value)
    {
        EntryInfo entry(EntryType::Bool, key);
        entry.m_value.m_bool = value;
        m_entries.push_back(std::move(entry));
    }

    void TraceContextStack::PushIntEntry(const char* key, VQ::s64 value)
    {
        EntryInfo entry(EntryType::Int, key);
        entry.m_value.m_int = value;
        m_entries.push_back(std::move(entry));
    }

    void TraceContextStack::PushUintEntry(const char* key, VQ::u64 value)
    {
        EntryInfo entry(EntryType::UInt, key);
        entry.m_value.m_uint = value;
        m_entries.push_back(std::move(entry));
    }

    void TraceContextStack::PushFloatEntry(const char* key, float value)
    {
        EntryInfo entry(EntryType::Float, key);
        entry.m_value.m_float = value;
        m_entries.push_back(std::move(entry));
    }

    void TraceContextStack::PushDoubleEntry(const char* key, double value)
    {
        EntryInfo entry(EntryType::Double, key);
        entry.m_value.m_double = value;
        m_entries.push_back(std::move(entry));
    }

    void TraceContextStack::PushUuidEntry(const char* key, const VQ::Uuid* value)
    {
        EntryInfo entry(EntryType::Uuid, key);
        entry.m_value.m_index = m_uuidValues.size();
        m_uuidValues.push_back(value ? *value : VQ::Uuid());
        m_entries.push_back(std::move(entry));
    }

    void TraceContextStack::PopEntry()
    {
        if (m_entries.empty())
        {
            return;
        }
        const EntryType type = m_entries.back().m_type;
        if (type == EntryType::Uuid && !m_uuidValues.empty())
        {
            m_uuidValues.pop_back();
        }
        else if (type == EntryType::String && !m_stringValues.empty())
        {
            m_stringValues.pop_back();
        }
        m_entries.pop_back();
    }

    const TraceContextStack::EntryInfo* TraceContextStack::Entry(size_t index, EntryType type) const
    {
        return index < m_entries.size() && m_entries[index].m_type == type ? &m_entries[index] : nullptr;
    }

    TraceContextStackInterface::EntryType TraceContextStack::GetType(size_t index) const
    {
        return index < m_entries.size() ? m_entries[index].m_type : EntryType::Undefined;
    }

    const char* TraceContextStack::GetKey(size_t index) const
    {
        return index < m_entries.size() ? m_entries[index].m_key.c_str() : "";
    }

    const char* TraceContextStack::GetStringValue(size_t index) const
    {
        const EntryInfo* entry = Entry(index, EntryType::String);
        return entry && entry->m_value.m_index < m_stringValues.size() ? m_stringValues[entry->m_value.m_index].c_str() : "";
    }

    bool TraceContextStack::GetBoolValue(size_t index) const
    {
        const EntryInfo* entry = Entry(index, EntryType::Bool);
        return entry ? entry->m_value.m_bool : false;
    }

    VQ::s64 TraceContextStack::GetIntValue(size_t index) const
    {
        const EntryInfo* entry = Entry(index, EntryType::Int);
        return entry ? entry->m_value.m_int : 0;
    }

    VQ::u64 TraceContextStack::GetUIntValue(size_t index) const
    {
        const EntryInfo* entry = Entry(index, EntryType::UInt);
        return entry ? entry->m_value.m_uint : 0;
    }

    float TraceContextStack::GetFloatValue(size_t index) const
    {
        const EntryInfo* entry = Entry(index, EntryType::Float);
        return entry ? entry->m_value.m_float : 0.0f;
    }

    double TraceContextStack::GetDoubleValue(size_t index) const
    {
        const EntryInfo* entry = Entry(index, EntryType::Double);
        return entry ? entry->m_value.m_double : 0.0;
    }

    const VQ::Uuid& TraceContextStack::GetUuidValue(size_t index) const
    {
        const EntryInfo* entry = Entry(index, EntryType::Uuid);
        return entry && entry->m_value.m_index < m_uuidValues.size() ? m_uuidValues[entry->m_value.m_index] : NullUuid();
    }
} // namespace VqToolsFramework::Debug
