#pragma once
// The entries one thread pushed on the trace-context bus, bottom first, and a
// read-only view of them for logs.

#include <VqCore/Math/Uuid.h>
#include <VqCore/base.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/string/string.h>

namespace VqToolsFramework::Debug
{
    class TraceContextStackInterface
    {
    public:
        enum class EntryType : VQ::u32
        {
            String = 0,
            Bool = 1,
            Int = 2,
            UInt = 3,
            Float = 4,
            Double = 5,
            Uuid = 6,
            Undefined = 7, //!< only for an index past the end
        };

        virtual ~TraceContextStackInterface() = default;

        virtual size_t GetStackCount() const = 0;
        virtual EntryType GetType(size_t index) const = 0;
        virtual const char* GetKey(size_t index) const = 0;

        // Values of another type, or past the end, read as the neutral value.
        virtual const char* GetStringValue(size_t index) const = 0;
        virtual bool GetBoolValue(size_t index) const = 0;
        virtual VQ::s64 GetIntValue(size_t index) const = 0;
        virtual VQ::u64 GetUIntValue(size_t index) const = 0;
        virtual float GetFloatValue(size_t index) const = 0;
        virtual double GetDoubleValue(size_t index) const = 0;
        virtual const VQ::Uuid& GetUuidValue(size_t index) const = 0;
    };

    class TraceContextStack : public TraceContextStackInterface
    {
    public:
        void PushStringEntry(const char* key, const char* value);
        void PushBoolEntry(const char* key, bool value);
        void PushIntEntry(const char* key, VQ::s64 value);
        void PushUintEntry(const char* key, VQ::u64 value);
        void PushFloatEntry(const char* key, float value);
        void PushDoubleEntry(const char* key, double value);
        void PushUuidEntry(const char* key, const VQ::Uuid* value);
        //! Nothing on an empty stack.
        void PopEntry();

        size_t GetStackCount() const override { return m_entries.size(); }
        EntryType GetType(size_t index) const override;
        const char* GetKey(size_t index) const override;
        const char* GetStringValue(size_t index) const override;
        bool GetBoolValue(size_t index) const override;
        VQ::s64 GetIntValue(size_t index) const override;
        VQ::u64 GetUIntValue(size_t index) const override;
        float GetFloatValue(size_t index) const override;
        double GetDoubleValue(size_t index) const override;
        const VQ::Uuid& GetUuidValue(size_t index) const override;

    private:
        struct EntryInfo
        {
            EntryInfo(EntryType type, const char* key);
            EntryInfo(EntryInfo&&) = default;
            EntryInfo& operator=(EntryInfo&&) = default;
            // Copied when a reader takes a copy of a stack that its thread keeps changing.
            EntryInfo(const EntryInfo&) = default;
            EntryInfo& operator=(const EntryInfo&) = default;

            VQStd::string m_key;
            EntryType m_type;
            //! Read by the type; for strings and uuids the index into their table.
            union
            {
                bool m_bool;
                VQ::s64 m_int;
                VQ::u64 m_uint;
                float m_float;
                double m_double;
                size_t m_index;
            } m_value{};
        };

        const EntryInfo* Entry(size_t index, EntryType type) const;

        VQStd::vector<VQStd::string> m_stringValues;
        VQStd::vector<VQ::Uuid> m_uuidValues;
        VQStd::vector<EntryInfo> m_entries;
    };
} // namespace VqToolsFramework::Debug
