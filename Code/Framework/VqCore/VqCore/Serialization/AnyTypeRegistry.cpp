#include <VqCore/Serialization/AnyTypeRegistry.h>

#include <mutex>
#include <typeindex>

namespace VQ::Serialize
{
    namespace
    {
        struct AnyTypeRecord
        {
            Uuid m_typeId;
            AnyValueAccessor m_accessor = nullptr;
        };

        struct AnyTypeTable
        {
            std::mutex m_mutex;
            VQStd::unordered_map<std::type_index, AnyTypeRecord> m_records;
        };

        AnyTypeTable& Table()
        {
            static AnyTypeTable s_table;
            return s_table;
        }

        AnyTypeRecord Find(const VQStd::any& value)
        {
            if (!value.has_value())
            {
                return {};
            }
            AnyTypeTable& table = Table();
            std::lock_guard<std::mutex> lock(table.m_mutex);
            const auto found = table.m_records.find(std::type_index(value.type()));
            return found != table.m_records.end() ? found->second : AnyTypeRecord{};
        }
    } // namespace

    void RecordAnyType(const std::type_info& type, const Uuid& typeId, AnyValueAccessor accessor)
    {
        AnyTypeTable& table = Table();
        std::lock_guard<std::mutex> lock(table.m_mutex);
        table.m_records.try_emplace(std::type_index(type), AnyTypeRecord{ typeId, accessor });
    }

    Uuid GetAnyTypeId(const VQStd::any& value)
    {
        return Find(value).m_typeId;
    }

    void* GetAnyValueAddress(VQStd::any& value)
    {
        const AnyTypeRecord record = Find(value);
        return record.m_accessor ? record.m_accessor(value) : nullptr;
    }
} // namespace VQ::Serialize
