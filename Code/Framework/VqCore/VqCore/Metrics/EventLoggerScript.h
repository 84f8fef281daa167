#pragma once
// The scripts' side of the metrics loggers: values and argument records that
// own their texts, ids made from numbers or names, and global functions that
// create JSON trace loggers, look loggers up and record events. A factory
// argument left empty means the process-wide factory.

#include <VqCore/Metrics/EventModel.h>
#include <VqCore/Metrics/IEventLoggerFactory.h>
#include <VqCore/Settings/SettingsRegistryScriptUtils.h>
#include <VqCore/std/containers.h>

#include <optional>
#include <variant>

namespace VQ
{
    class BehaviorContext;
    class ReflectContext;
} // namespace VQ

namespace VQ::Metrics::Script
{
    //! One event value together with the storage its texts, arrays and objects view.
    struct ScriptEventValue
    {
        VQ_TYPE_INFO(ScriptEventValue, "{3F0C2B7E-8A51-4D96-9E24-6B1D7C5A0F38}")

        using StorageSlot = std::variant<std::monostate, VQStd::string, VQStd::vector<EventValue>, VQStd::vector<EventField>>;

        ScriptEventValue() = default;
        ScriptEventValue(std::string_view text);
        ScriptEventValue(bool value);
        ScriptEventValue(s64 value);
        ScriptEventValue(u64 value);
        ScriptEventValue(double value);
        ScriptEventValue(VQStd::vector<EventValue> arrayValue);
        ScriptEventValue(VQStd::vector<EventField> objectValue);
        //! Copies view their own storage.
        ScriptEventValue(const ScriptEventValue& other);
        ScriptEventValue& operator=(const ScriptEventValue& other);

        const EventValue& GetValue() const { return m_value; }

    private:
        //! Points the value at the storage when the storage holds its data.
        void ViewStorage();

        VQStd::vector<StorageSlot> m_storageSlots;
        EventValue m_value;
    };

    //! An event as a script describes it.
    struct ScriptEventArgs
    {
        VQ_TYPE_INFO(ScriptEventArgs, "{A6E4D1F2-5C37-4B80-9D1A-2E7F3C6B8A45}")

        //! Copies both the name and the value.
        void AppendArg(std::string_view name, const ScriptEventValue& value);

        VQStd::string m_name;
        VQStd::string m_cat;
        std::optional<VQStd::string> m_id;
        s64 m_duration = 0; //!< microseconds
        char m_scopeKey = static_cast<char>(InstantEventScope::Thread);
        VQStd::vector<VQStd::pair<VQStd::string, ScriptEventValue>> m_args;
    };

    //! The id of the number.
    EventLoggerId CreateIdFromInt(u32 id);
    //! A 32-bit FNV-1a hash of the text whose bytes are widened with their sign.
    EventLoggerId CreateIdFromString(std::string_view name);

    //! A JSON trace logger writing to the file (folders are made), registered under the id with the global factory.
    bool CreateMetricsLogger(EventLoggerId loggerId, std::string_view filePath, std::string_view loggerName,
        SettingsRegistryScriptUtils::Internal::SettingsRegistryScriptProxy settingsRegistry);
    IEventLoggerFactory* GetGlobalEventLoggerFactory();
    bool IsEventLoggerRegistered(EventLoggerId loggerId, IEventLoggerFactory* factory);
    //! False for phases that are no duration, complete, instant, counter or async event, and for every failure.
    bool RecordEvent(EventLoggerId loggerId, EventPhase phase, const ScriptEventArgs& args, IEventLoggerFactory* factory);

    //! Reflects the script binding into a behavior context; other contexts are left alone.
    void Reflect(ReflectContext* context);
    void ReflectScript(BehaviorContext& context);
} // namespace VQ::Metrics::Script
