#pragma once
// Reading a result row into a record by column name: each column of a set
// points at the record field it fills and remembers its index after the first
// row, so a query looks each name up once.

#include <VqToolsFramework/AssetDatabase/PathOrUuid.h>
#include <VqToolsFramework/SQLite/SQLiteConnection.h>

#include <VqCore/std/containers.h>

#include <limits>
#include <memory>
#include <type_traits>

namespace VqToolsFramework::SQLite
{
    namespace Internal
    {
        template<class T>
        T GetColumnValue(Statement* statement, int col);

        template<> inline const void* GetColumnValue<const void*>(Statement* s, int col) { return s->GetColumnBlob(col); }
        template<> inline VQ::u64 GetColumnValue<VQ::u64>(Statement* s, int col) { return static_cast<VQ::u64>(s->GetColumnInt64(col)); }
        template<> inline VQ::s64 GetColumnValue<VQ::s64>(Statement* s, int col) { return s->GetColumnInt64(col); }
        template<> inline unsigned int GetColumnValue<unsigned int>(Statement* s, int col) { return static_cast<unsigned int>(s->GetColumnInt(col)); }
        template<> inline int GetColumnValue<int>(Statement* s, int col) { return s->GetColumnInt(col); }
        template<> inline double GetColumnValue<double>(Statement* s, int col) { return s->GetColumnDouble(col); }
        template<> inline VQ::Uuid GetColumnValue<VQ::Uuid>(Statement* s, int col) { return s->GetColumnUuid(col); }
        template<> inline VQStd::string GetColumnValue<VQStd::string>(Statement* s, int col) { return s->GetColumnText(col); }
        template<>
        inline AssetDatabase::PathOrUuid GetColumnValue<AssetDatabase::PathOrUuid>(Statement* s, int col)
        {
            return AssetDatabase::PathOrUuid::Create(s->GetColumnText(col));
        }
        template<>
        inline VQStd::bitset<64> GetColumnValue<VQStd::bitset<64>>(Statement* s, int col)
        {
            return VQStd::bitset<64>(static_cast<VQ::u64>(s->GetColumnInt64(col)));
        }

        //! Reports a column the result does not have; kept out of line so the template stays small.
        void ReportMissingColumn(const char* name);
    } // namespace Internal

    class BoundColumnBase
    {
    public:
        explicit BoundColumnBase(const char* name)
            : m_name(name)
        {
        }
        virtual ~BoundColumnBase() = default;

        //! Looks the column up on first use, then stores the row's value in the field.
        bool Fetch(Statement* statement)
        {
            if (m_index == -1)
            {
                m_index = statement->FindColumn(m_name);
            }
            if (m_index == -1)
            {
                Internal::ReportMissingColumn(m_name);
                return false;
            }
            Store(statement, m_index);
            return true;
        }

        const char* GetName() const { return m_name; }
        int GetIndex() const { return m_index; }

    protected:
        virtual void Store(Statement* statement, int index) = 0;

    private:
        const char* m_name;
        int m_index = -1;
    };

    template<class T>
    class BoundColumn final : public BoundColumnBase
    {
    public:
        BoundColumn(const char* name, T& field)
            : BoundColumnBase(name)
            , m_field(&field)
        {
        }

    private:
        void Store(Statement* statement, int index) override
        {
            if constexpr (std::is_enum_v<T>)
            {
                // Enumerations are stored as their underlying integers.
                using Underlying = std::underlying_type_t<T>;
                if constexpr (std::is_signed_v<Underlying>)
                {
                    // A stored number that the underlying type cannot hold names no value: it reads as -1
                    // rather than as whatever its low bits happen to be. So does a value that is no integer
                    // at all (a text "40abc", a real 40.5, a null), which the system would read as its start.
                    const VQ::s64 stored = statement->GetColumnInt64(index);
                    const bool fits = statement->IsColumnInteger(index) && stored >= std::numeric_limits<Underlying>::min() &&
                        stored <= std::numeric_limits<Underlying>::max();
                    *m_field = static_cast<T>(fits ? static_cast<Underlying>(stored) : Underlying(-1));
                }
                else
                {
                    *m_field = static_cast<T>(Internal::GetColumnValue<Underlying>(statement, index));
                }
            }
            else
            {
                *m_field = Internal::GetColumnValue<T>(statement, index);
            }
        }

        T* m_field;
    };

    //! An ordered list of bound columns; sets can be joined, the joined set fetching both in order.
    class BoundColumnSet
    {
    public:
        BoundColumnSet() = default;
        BoundColumnSet(BoundColumnSet&&) = default;
        BoundColumnSet& operator=(BoundColumnSet&&) = default;

        template<class T>
        BoundColumnSet& Add(const char* name, T& field)
        {
            m_columns.push_back(std::make_unique<BoundColumn<T>>(name, field));
            return *this;
        }

        BoundColumnSet& Combine(BoundColumnSet&& other)
        {
            for (auto& column : other.m_columns)
            {
                m_columns.push_back(std::move(column));
            }
            other.m_columns.clear();
            return *this;
        }

        //! Fetches every column, even after one failed; succeeds only when all did.
        bool Fetch(Statement* statement)
        {
            bool succeeded = true;
            for (auto& column : m_columns)
            {
                succeeded = column->Fetch(statement) && succeeded;
            }
            return succeeded;
        }

        std::size_t Size() const { return m_columns.size(); }
        const BoundColumnBase& operator[](std::size_t i) const { return *m_columns[i]; }

    private:
        VQStd::vector<std::unique_ptr<BoundColumnBase>> m_columns;
    };
} // namespace VqToolsFramework::SQLite
