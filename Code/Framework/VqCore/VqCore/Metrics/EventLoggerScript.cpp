/*
 * Lets scripts create a metrics logger, build event values and record events through the logger
 * factory. A script fills a ScriptEventArgs with names and ScriptEventValues; RecordEvent turns
 * them into a list of fields that view that object's data, picks the argument struct for the phase
 * and passes it on to Utility::RecordEvent. ScriptEventValue owns the text, array or object behind
 * its EventValue, whereas the opaque value and field classes only view text held elsewhere. The
 * constructor functions test the runtime type of the script's arguments and build the object in
 * place. Reflect is the entry point that makes these names known to a BehaviorContext.
 */
#include <VqCore/Metrics/EventLoggerScript.h>

#include <VqCore/IO/GenericStreams.h>
#include <VqCore/Interface/Interface.h>
#include <VqCore/Metrics/EventLoggerFactoryImpl.h>
#include <VqCore/Metrics/EventLoggerUtils.h>
#include <VqCore/Metrics/JsonTraceEventLogger.h>
#include <VqCore/RTTI/BehaviorClassBuilder.h>
#include <VqCore/RTTI/BehaviorContext.h>
#include <VqCore/RTTI/BehaviorContextUtilities.h>
#include <VqCore/Script/ScriptDataContext.h>

#include <lua.hpp>

#include <chrono>

namespace VQ::Metrics::Script
{
    // Copies the text into the value's own slot, so the caller's buffer may go away afterwards.
    // The text, array and object constructors all fill one slot and then call ViewStorage; the
    // scalar ones leave the slots empty and set m_value directly.
    ScriptEventValue::ScriptEventValue(std::string_view text)
        : m_storageSlots{ StorageSlot(VQStd::string(text)) }
    {
        ViewStorage();
    }

    ScriptEventValue::ScriptEventValue(bool value)
        : m_value(value)
    {
    }

    ScriptEventValue::ScriptEventValue(s64 value)
        : m_value(value)
    {
    }

    ScriptEventValue::ScriptEventValue(u64 value)
        : m_value(value)
    {
    }

    ScriptEventValue::ScriptEventValue(double value)
        : m_value(value)
    {
    }

    // Takes over the vector, but the copy is shallow: an element that is itself a text, array or
    // object still views memory owned elsewhere, which must outlive this value.
    ScriptEventValue::ScriptEventValue(VQStd::vector<EventValue> arrayValue)
        : m_storageSlots{ StorageSlot(std::move(arrayValue)) }
    {
        ViewStorage();
    }

    ScriptEventValue::ScriptEventValue(VQStd::vector<EventField> objectValue)
        : m_storageSlots{ StorageSlot(std::move(objectValue)) }
    {
        ViewStorage();
    }

    // The copied m_value still views the other object's storage, so it has to be pointed at this
    // object's own slot. Without that step, copying a value that holds "abc" and destroying the
    // source would leave the copy viewing freed memory.
    ScriptEventValue::ScriptEventValue(const ScriptEventValue& other)
        : m_storageSlots(other.m_storageSlots)
        , m_value(other.m_value)
    {
        ViewStorage();
    }

    ScriptEventValue& ScriptEventValue::operator=(const ScriptEventValue& other)
    {
        if (this != &other)
        {
            // Replacing the slots ends the storage the old m_value viewed, so m_value is set again
            // right after. When a number is assigned over a text, the slots become empty, m_value
            // takes the number and ViewStorage changes nothing.
            m_storageSlots = other.m_storageSlots;
            m_value = other.m_value;
            ViewStorage();
        }
        return *this;
    }

    // Restores the invariant that a filled slot is what m_value views. It has to run after every
    // change or copy of m_storageSlots, because the data may then lie at another address.
    void ScriptEventValue::ViewStorage()
    {
        // No slot means a scalar or a default value, which m_value holds by itself.
        if (m_storageSlots.empty())
        {
            return;
        }
        const StorageSlot& slot = m_storageSlots.front();
        if (const auto* text = std::get_if<VQStd::string>(&slot))
        {
            m_value = EventValue(std::string_view(*text));
        }
        else if (const auto* values = std::get_if<VQStd::vector<EventValue>>(&slot))
        {
            m_value = EventValue(EventArray{ VQStd::span<const EventValue>(values->data(), values->size()) });
        }
        else if (const auto* fields = std::get_if<VQStd::vector<EventField>>(&slot))
        {
            m_value = EventValue(EventObject{ VQStd::span<const EventField>(fields->data(), fields->size()) });
        }
    }

    // Copies both name and value, so the script may drop or change its own afterwards. Arguments
    // keep the order of the calls, and a name appended twice stays in the list twice.
    void ScriptEventArgs::AppendArg(std::string_view name, const ScriptEventValue& value) { m_args.emplace_back(VQStd::string(name), value); }

    // Each u32 is accepted as it is. Numeric and hashed ids share one range:
    // CreateIdFromInt(0x8601EC8C) and CreateIdFromString("a") give the same id.
    EventLoggerId CreateIdFromInt(u32 id) { return static_cast<EventLoggerId>(id); }

    // Hashes the name byte by byte, XOR first and multiply second, with the product wrapping at 32
    // bits. For "a" (0x61) the start value becomes 0x84222344, and the multiplication leaves
    // 0x8601EC8C. Changing a constant or the order changes the id of existing names. Two names can
    // hash to the same id, and the factory then refuses the second registration.
    EventLoggerId CreateIdFromString(std::string_view name)
    {
        u32 hash = 0x84222325u;
        for (char c : name)
        {
            // The byte is sign-extended before the XOR: 0x61 stays 0x61, but 0xE9 becomes
            // 0xFFFFFFE9 and flips the upper 24 bits too. Going through signed char gives the same
            // ids whether plain char is signed or not.
            hash ^= static_cast<u32>(static_cast<s32>(static_cast<signed char>(c)));
            hash *= 0x1B3u;
        }
        return static_cast<EventLoggerId>(hash);
    }

    // May be null, so the functions here that use the result test it first.
    IEventLoggerFactory* GetGlobalEventLoggerFactory() { return Interface<IEventLoggerFactory>::Get(); }

    // Returns true only when the new logger ends up registered. A missing factory, a taken id and
    // a file that can't be opened all give false, with no hint which it was. On success the
    // factory owns the logger, and the logger was handed the stream.
    bool CreateMetricsLogger(EventLoggerId loggerId, std::string_view filePath, std::string_view loggerName,
        SettingsRegistryScriptUtils::Internal::SettingsRegistryScriptProxy settingsRegistry)
    {
        IEventLoggerFactory* factory = GetGlobalEventLoggerFactory();
        if (!factory)
        {
            return false;
        }
        // Refused before the file is opened: opening it for writing would cut the file that the logger already
        // registered under this id may be writing.
        if (factory->IsRegistered(loggerId))
        {
            return false;
        }
        // A valid proxy from the script wins over the global settings registry. The logger gets a
        // plain pointer, not a share in the ownership.
        SettingsRegistryInterface* registry =
            settingsRegistry.IsValid() ? settingsRegistry.m_settingsRegistry.get() : Interface<SettingsRegistryInterface>::Get();
        auto stream = std::make_unique<IO::SystemFileStream>();
        // The path is copied into a string first because Open takes a C string, and a string_view
        // need not end in a zero byte.
        if (!stream->Open(VQStd::string(filePath).c_str(), IO::OpenMode::Write | IO::OpenMode::CreatePath))
        {
            return false;
        }
        JsonTraceEventLoggerConfig config;
        config.m_eventLoggerName = loggerName;
        config.m_settingsRegistry = registry;
        // A refused logger comes back in the outcome and is deleted with it.
        return factory->RegisterEventLogger(loggerId, std::make_unique<JsonTraceEventLogger>(std::move(stream), config)).IsSuccess();
    }

    bool IsEventLoggerRegistered(EventLoggerId loggerId, IEventLoggerFactory* factory)
    {
        // Null stands for the global factory; if that is missing as well, the answer is false.
        IEventLoggerFactory* used = factory ? factory : GetGlobalEventLoggerFactory();
        return used && used->IsRegistered(loggerId);
    }

    // Nothing is copied on the way: fields, name, category and id all view args, and the span
    // views the local vector. The record is therefore valid only until this function returns, and
    // args must not change during the call.
    bool RecordEvent(EventLoggerId loggerId, EventPhase phase, const ScriptEventArgs& args, IEventLoggerFactory* factory)
    {
        VQStd::vector<EventField> fields;
        fields.reserve(args.m_args.size());
        for (const auto& [name, value] : args.m_args)
        {
            fields.emplace_back(std::string_view(name), value.GetValue());
        }
        // Taken only after the last field is added, since a vector that grows moves its elements
        // and would leave the span pointing at the old ones.
        const VQStd::span<const EventField> fieldSpan(fields.data(), fields.size());
        const std::string_view name(args.m_name);
        const std::string_view category(args.m_cat);
        const std::optional<std::string_view> id =
            args.m_id ? std::optional<std::string_view>(std::string_view(*args.m_id)) : std::nullopt;

        Utility::EventArgsVariant record;
        // Each phase needs the struct that fits it, as the variant is passed on together with the
        // phase. A phase added here needs its own struct chosen as well.
        switch (phase)
        {
        case EventPhase::DurationBegin:
        case EventPhase::DurationEnd:
            record = DurationArgs{ name, category, fieldSpan, id };
            break;
        case EventPhase::Complete:
            // m_duration counts microseconds, so 1500 stands for 1.5 ms. The other phases ignore
            // it.
            record = CompleteArgs{ name, category, fieldSpan, id, std::chrono::microseconds(args.m_duration), std::nullopt };
            break;
        case EventPhase::Instant:
            // The script's character is cast straight to the enum, so it has to be the value of an
            // InstantEventScope enumerator. The other phases ignore it.
            record = InstantArgs{ name, category, fieldSpan, id, static_cast<InstantEventScope>(args.m_scopeKey) };
            break;
        case EventPhase::Counter:
            record = CounterArgs{ name, category, fieldSpan, id };
            break;
        case EventPhase::AsyncStart:
        case EventPhase::AsyncInstant:
        case EventPhase::AsyncEnd:
            // The id is not optional here, so an unset one is passed as an empty text.
            record = AsyncArgs{ name, category, fieldSpan, id.value_or(std::string_view()), std::nullopt };
            break;
        // Scripts can name further phases, such as FlowStart or Metadata, but those are refused
        // here and nothing is recorded.
        default:
            return false;
        }
        // The factory goes on as given, null included. Scripts learn only success or failure; the
        // details of the outcome are dropped.
        return Utility::RecordEvent(loggerId, phase, record, factory).IsSuccess();
    }

    namespace
    {
        //! The opaque value and field view the script's string instead of copying it: the string is kept in a
        //! table of the script context's registry, so a collection never frees what they view. Each text is
        //! kept once, for the life of the context.
        void KeepScriptString(ScriptDataContext& dc, int index)
        {
            lua_State* l = dc.GetNativeContext();
            // Has to be an absolute stack position: the pushes below would shift what a negative
            // index refers to.
            const int stackIndex = dc.GetStartIndex() + index;
            // The count is tested first, so that a slot beyond the arguments is never examined.
            // lua_type reports the real type, so a number is skipped here even though Lua could
            // convert it to a string.
            if (index >= dc.GetNumArguments() || lua_type(l, stackIndex) != LUA_TSTRING)
            {
                return;
            }
            static constexpr const char* KeptTexts = "VQ_Metrics_OpaqueEventTexts";
            if (lua_getfield(l, LUA_REGISTRYINDEX, KeptTexts) != LUA_TTABLE)
            {
                // lua_getfield pushes a value even when the field is absent, so that one is popped
                // before the new table takes its place.
                lua_pop(l, 1);
                lua_newtable(l);
                // lua_setfield pops the value it stores; the duplicate leaves the table on the
                // stack for the steps below, as when it already existed.
                lua_pushvalue(l, -1);
                lua_setfield(l, LUA_REGISTRYINDEX, KeptTexts);
            }
            // The text is the key and true the value, so storing the same text again adds no
            // entry. lua_rawset pops both, and the last pop removes the table, which leaves the
            // stack as it was found.
            lua_pushvalue(l, stackIndex);
            lua_pushboolean(l, 1);
            lua_rawset(l, -3);
            lua_pop(l, 1);
        }

        //! Scripts make values from one text, boolean, integer or number; Value is EventValue or ScriptEventValue.
        //! A text of an EventValue views the script's string, which KeepScriptString keeps alive.
        template<class Value>
        bool ConstructScalar(Value* self, ScriptDataContext& dc)
        {
            // The object at self is raw memory. Each path that returns true has constructed it
            // exactly once; on false it is still raw, and the caller must construct it.
            if (dc.GetNumArguments() == 0 || dc.IsNil(0))
            {
                ::new (static_cast<void*>(self)) Value();
                return true;
            }
            if (dc.IsString(0))
            {
                const char* text = nullptr;
                dc.ReadArg(0, text);
                ::new (static_cast<void*>(self)) Value(std::string_view(text ? text : ""));
                return true;
            }
            if (dc.IsBoolean(0))
            {
                bool value = false;
                dc.ReadArg(0, value);
                ::new (static_cast<void*>(self)) Value(value);
                return true;
            }
            if (dc.IsNumber(0))
            {
                // Lua keeps integers and floats apart, and so does the event: 3 becomes an s64 and
                // 3.0 a double. An integer never goes through double, which could not hold every
                // value above 2^53 exactly.
                if (lua_isinteger(dc.GetNativeContext(), dc.GetStartIndex() + 0))
                {
                    ::new (static_cast<void*>(self)) Value(static_cast<s64>(lua_tointeger(dc.GetNativeContext(), dc.GetStartIndex() + 0)));
                }
                else
                {
                    double value = 0.0;
                    dc.ReadArg(0, value);
                    ::new (static_cast<void*>(self)) Value(value);
                }
                return true;
            }
            return false;
        }

        // Tries the scalars first, then an array of values, then an object made of fields. The
        // vector is copied, so later changes the script makes to its own do not reach this value.
        // An argument of any other type gives a default value instead of an error, so self is
        // constructed on every path.
        void ScriptEventValueConstructor(ScriptEventValue* self, ScriptDataContext& dc)
        {
            if (ConstructScalar(self, dc))
            {
                return;
            }
            VQStd::vector<EventValue>* values = nullptr;
            VQStd::vector<EventField>* fields = nullptr;
            if (dc.ReadArg(0, values) && values)
            {
                ::new (static_cast<void*>(self)) ScriptEventValue(*values);
            }
            else if (dc.ReadArg(0, fields) && fields)
            {
                ::new (static_cast<void*>(self)) ScriptEventValue(*fields);
            }
            else
            {
                ::new (static_cast<void*>(self)) ScriptEventValue();
            }
        }

        // Unlike ScriptEventValueConstructor, it takes no arrays or objects: whatever is not a
        // scalar becomes a default EventValue.
        void OpaqueEventValueConstructor(EventValue* self, ScriptDataContext& dc)
        {
            KeepScriptString(dc, 0);
            if (!ConstructScalar(self, dc))
            {
                ::new (static_cast<void*>(self)) EventValue();
            }
        }

        //! The name views the script's string, as the value's text does.
        void OpaqueEventFieldConstructor(EventField* self, ScriptDataContext& dc)
        {
            const char* name = nullptr;
            EventValue* value = nullptr;
            // Both arguments must be readable and non-null; otherwise the field is built as a
            // default one and the script gets no error.
            if (dc.GetNumArguments() >= 2 && dc.ReadArg(0, name) && dc.ReadArg(1, value) && name && value)
            {
                // Only the name is handled here: a value built by a script has been through the
                // same step in OpaqueEventValueConstructor.
                KeepScriptString(dc, 0);
                ::new (static_cast<void*>(self)) EventField(std::string_view(name), *value);
                return;
            }
            ::new (static_cast<void*>(self)) EventField();
        }

        // A free function instead of the member, so that a script calling it on a null factory
        // gets false. It serves both factory classes, as EventLoggerFactoryImpl converts to the
        // interface.
        bool FactoryIsRegistered(const IEventLoggerFactory* factory, EventLoggerId loggerId) { return factory && factory->IsRegistered(loggerId); }

        //! Scope of both script hosts, module and category of the metrics.
        template<class Builder>
        void AddCommonAttributes(Builder& builder)
        {
            builder->Attribute(VQ::Script::Attributes::Scope, VQ::Script::Attributes::ScopeFlags::Common)
                ->Attribute(VQ::Script::Attributes::Module, static_cast<const char*>("metrics"))
                ->Attribute(VQ::Script::Attributes::Category, static_cast<const char*>("Metrics"));
        }

        // The getters return copies, so a script changes a field by assigning to it, not by
        // altering what it read. The unary plus turns each lambda into a plain function pointer.
        // m_args is not exposed as a property; scripts add to it through AppendArg.
        template<class T, class Builder>
        void AddFields(Builder& builder)
        {
            builder->Property(
                       "m_name", +[](const T* args) { return args->m_name; }, +[](T* args, const VQStd::string& value) { args->m_name = value; })
                ->Property(
                    "m_cat", +[](const T* args) { return args->m_cat; }, +[](T* args, const VQStd::string& value) { args->m_cat = value; })
                ->Property(
                    "m_id", +[](const T* args) { return args->m_id; },
                    +[](T* args, const std::optional<VQStd::string>& value) { args->m_id = value; })
                ->Property(
                    "m_duration", +[](const T* args) { return args->m_duration; }, +[](T* args, s64 value) { args->m_duration = value; })
                ->Property(
                    "m_scopeKey", +[](const T* args) { return args->m_scopeKey; }, +[](T* args, char value) { args->m_scopeKey = value; });
        }
    } // namespace

    // The quoted names are what scripts refer to, so renaming one breaks the scripts that use it.
    // They can differ from the C++ names: "EventValue" is ScriptEventValue, while the C++
    // EventValue appears as "_OpaqueEventValue".
    void ReflectScript(BehaviorContext& context)
    {
        {
            auto opaqueValue = context.Class<EventValue>("_OpaqueEventValue");
            AddCommonAttributes(opaqueValue);
            opaqueValue->Attribute(VQ::Script::Attributes::ConstructorOverride, &OpaqueEventValueConstructor);
            opaqueValue->Constructor<>()
                ->Constructor<std::string_view>()->Constructor<bool>()->Constructor<s64>()->Constructor<u64>()->Constructor<double>();
        }
        {
            auto opaqueField = context.Class<EventField>("_OpaqueEventField");
            AddCommonAttributes(opaqueField);
            opaqueField->Attribute(VQ::Script::Attributes::ConstructorOverride, &OpaqueEventFieldConstructor);
            opaqueField->Constructor<>()->Constructor<std::string_view, EventValue>();
        }
        {
            auto value = context.Class<ScriptEventValue>("EventValue");
            AddCommonAttributes(value);
            // Choosing between a text, a number and a vector depends on what the script passes at
            // run time, which is why a function that reads the ScriptDataContext is set here
            // beside the listed constructors.
            value->Attribute(VQ::Script::Attributes::ConstructorOverride, &ScriptEventValueConstructor);
            value->Constructor<>()
                ->Constructor<std::string_view>()
                ->Constructor<bool>()
                ->Constructor<s64>()
                ->Constructor<u64>()
                ->Constructor<double>()
                ->Constructor<VQStd::vector<EventValue>>()
                ->Constructor<VQStd::vector<EventField>>();
        }
        {
            auto id = context.Class<EventLoggerId>("EventLoggerId");
            AddCommonAttributes(id);
            id->Method("CreateIdFromInt", &CreateIdFromInt)->Method("CreateIdFromString", &CreateIdFromString);
        }
        {
            auto phase = context.Class<EventPhase>("EventPhase");
            AddCommonAttributes(phase);
            // Lists more phases than RecordEvent handles: it records the first eight, up to
            // AsyncEnd, and returns false for the rest.
            phase->Enum<EventPhase::DurationBegin>("DurationBegin")
                ->Enum<EventPhase::DurationEnd>("DurationEnd")
                ->Enum<EventPhase::Complete>("Complete")
                ->Enum<EventPhase::Instant>("Instant")
                ->Enum<EventPhase::Counter>("Counter")
                ->Enum<EventPhase::AsyncStart>("AsyncStart")
                ->Enum<EventPhase::AsyncInstant>("AsyncInstant")
                ->Enum<EventPhase::AsyncEnd>("AsyncEnd")
                ->Enum<EventPhase::FlowStart>("FlowStart")
                ->Enum<EventPhase::FlowInstant>("FlowInstant")
                ->Enum<EventPhase::FlowEnd>("FlowEnd")
                ->Enum<EventPhase::ObjectCreated>("ObjectCreated")
                ->Enum<EventPhase::ObjectSnapshot>("ObjectSnapshot")
                ->Enum<EventPhase::ObjectDestroyed>("ObjectDestroyed")
                ->Enum<EventPhase::Metadata>("Metadata")
                ->Enum<EventPhase::MemoryDumpGlobal>("MemoryDumpGlobal")
                ->Enum<EventPhase::MemoryDumpProcess>("MemoryDumpProcess")
                ->Enum<EventPhase::Mark>("Mark")
                ->Enum<EventPhase::ClockSync>("ClockSync")
                ->Enum<EventPhase::ContextEnter>("ContextEnter")
                ->Enum<EventPhase::ContentLeave>("ContentLeave");
        }
        {
            auto scope = context.Class<InstantEventScope>("InstantEventScope");
            AddCommonAttributes(scope);
            scope->Enum<InstantEventScope::Global>("Global")->Enum<InstantEventScope::Process>("Process")->Enum<InstantEventScope::Thread>("Thread");
        }
        {
            auto args = context.Class<ScriptEventArgs>("EventArgs");
            AddCommonAttributes(args);
            args->Method("AppendArg", &ScriptEventArgs::AppendArg);
            AddFields<ScriptEventArgs>(args);
        }
        {
            auto factory = context.Class<IEventLoggerFactory>("IEventLoggerFactory");
            AddCommonAttributes(factory);
            factory->Method("IsRegistered", &FactoryIsRegistered);
        }
        {
            auto factory = context.Class<EventLoggerFactoryImpl>("EventLoggerFactory");
            AddCommonAttributes(factory);
            // With a constructor, a script can make a factory of its own and pass it to
            // RecordEvent or IsEventLoggerRegistered in place of the global one.
            factory->Constructor<>()->Method("IsRegistered", &FactoryIsRegistered);
        }
        {
            auto create = context.Method("CreateMetricsLogger", &CreateMetricsLogger, nullptr,
                BehaviorMakeDefaultValues(SettingsRegistryScriptUtils::Internal::SettingsRegistryScriptProxy()));
            AddCommonAttributes(create);
            auto global = context.Method("GetGlobalEventLoggerFactory", &GetGlobalEventLoggerFactory);
            AddCommonAttributes(global);
            // A script that leaves out the last argument passes a null factory, which
            // IsEventLoggerRegistered replaces with the global one.
            auto registered = context.Method("IsEventLoggerRegistered", &IsEventLoggerRegistered, nullptr,
                BehaviorMakeDefaultValues(static_cast<IEventLoggerFactory*>(nullptr)));
            AddCommonAttributes(registered);
            auto record = context.Method("RecordEvent", &RecordEvent, nullptr, BehaviorMakeDefaultValues(static_cast<IEventLoggerFactory*>(nullptr)));
            AddCommonAttributes(record);
        }
    }

    void Reflect(ReflectContext* context)
    {
        // A null context, or one that is not a BehaviorContext, is ignored, so this may be called
        // for other kinds of reflection too.
        if (auto* behavior = context ? RttiCast<BehaviorContext>(context) : nullptr)
        {
            ReflectScript(*behavior);
        }
    }
} // namespace VQ::Metrics::Script
