// What the script system makes known to each reflection context: its own
// stored form and editor entry, the JSON form of dynamic fields, and the
// script-side platform, tick order and time point types and tick buses.

#include <VqCore/Script/ScriptSystemComponent.h>

#include <VqCore/Debug/ProfilerReflection.h>
#include <VqCore/Debug/TraceMessageBusHandler.h>
#include <VqCore/Math/MathReflection.h>
#include <VqCore/PlatformId/PlatformId.h>
#include <VqCore/RTTI/BehaviorClassBuilder.h>
#include <VqCore/RTTI/Attribute.h>
#include <VqCore/RTTI/BehaviorContext.h>
#include <VqCore/RTTI/BehaviorContextBus.h>
#include <VqCore/RTTI/BehaviorMethodImpl.h>
#include <VqCore/Script/ScriptDebug.h>
#include <VqCore/Script/ScriptPropertySerializer.h>
#include <VqCore/Script/TickBusBehaviorHandler.h>
#include <VqCore/Serialization/DynamicSerializableField.h>
#include <VqCore/Serialization/EditContext.h>
#include <VqCore/Serialization/Json/RegistrationContext.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <cstdio>

namespace VQ
{
    namespace
    {
        constexpr u32 ClassConstantAttribute = 0x4DEFFC8B;
        constexpr u32 ModuleAttribute = 0x0C242628;
        constexpr u32 EditorDataElement = 0xF44F1A1D;
        constexpr u32 CategoryAttribute = 0x064C19C1;

        //! Names and values of the tick orders scripts may choose.
        struct TickOrderConstant
        {
            const char* m_name;
            int m_value;
        };
        // ReflectTickOrders turns each row into a script constant, so a new row is all it takes to
        // expose another order. The array has to stay constexpr because its values are used as
        // template arguments. Default, 1000, is also the order a script's tick handler gets
        // without a GetTickOrder hook, so the two have to agree.
        constexpr TickOrderConstant TickOrders[] = {
            { "First", 0 },         { "Placement", 50 },  { "Input", 75 }, { "Game", 80 },  { "Animation", 100 }, { "Physics", 201 },
            { "Attachment", 500 },  { "PreRender", 750 }, { "Default", 1000 }, { "UI", 2000 }, { "Last", 100000 },
        };

        // Makes a getter out of a number known at compile time. Property is given a function
        // rather than a value, and each instantiation is a separate plain function without state:
        // &Constant<100> returns 100 on every call.
        template<int Value>
        int Constant()
        {
            return Value;
        }

        //! The scripts' view of the tick orders; no object of it is ever made.
        struct TickOrder
        {
            VQ_TYPE_INFO(TickOrder, "{B2F7E8A4-9C3D-4E61-8A0B-5D2C7F1E3A96}")
        };

        // The fold expression expands to one Property call per index in I. Index 4, for example,
        // names the property Animation and gives it &Constant<100> as getter. The null setter
        // leaves scripts no way to write it.
        template<std::size_t... I>
        void ReflectTickOrders(BehaviorContext& behavior, std::index_sequence<I...>)
        {
            auto builder = behavior.Class<TickOrder>("TickOrder");
            ((builder->Property(TickOrders[I].m_name, &Constant<TickOrders[I].m_value>, nullptr)->Attribute(ClassConstantAttribute, true)), ...);
        }

        //! Scripts hold platform ids as numbers.
        const char* PlatformName(int platform) { return GetPlatformName(static_cast<PlatformID>(platform)); }

        // The values are plain ints, the form PlatformName takes back: a script that passes on
        // Android64 hands in 4, which is cast to PlatformID there. The numbers written here
        // therefore have to match that enum.
        void ReflectPlatform(BehaviorContext& behavior)
        {
            behavior.Class<PlatformID>("Platform")
                ->Property("Windows64", &Constant<0>, nullptr)
                ->Attribute(ClassConstantAttribute, true)
                ->Property("Linux", &Constant<1>, nullptr)
                ->Attribute(ClassConstantAttribute, true)
                ->Property("Android64", &Constant<4>, nullptr)
                ->Attribute(ClassConstantAttribute, true)
                ->Property("iOS", &Constant<2>, nullptr)
                ->Attribute(ClassConstantAttribute, true)
                ->Property("Mac", &Constant<3>, nullptr)
                ->Attribute(ClassConstantAttribute, true)
                ->Property("Current", &Constant<1>, nullptr)
                ->Method("GetName", &PlatformName);
        }

        // Defers a script function until the tick bus runs its queue. The lambda copies the
        // pointer userData but not what it points at, so that object must still be alive when the
        // queue is executed.
        void QueueOnTickBus(BehaviorEBus::QueueFunctionType function, void* userData, int reference)
        {
            TickBus::QueueFunction([function, userData, reference] { function(userData, reference); });
        }

        float TickDeltaTime()
        {
            // A broadcast that reaches no handler leaves the result untouched, so a script then
            // gets 0 rather than an indeterminate value.
            float deltaTime = 0.0f;
            TickRequestBus::BroadcastResult(deltaTime, &TickRequests::GetTickDeltaTime);
            return deltaTime;
        }

        ScriptTimePoint TimeAtCurrentTick()
        {
            ScriptTimePoint time;
            TickRequestBus::BroadcastResult(time, &TickRequests::GetTimeAtCurrentTick);
            return time;
        }

        //! Enters a bus record and announces it, as the behavior context's bus reflection does; null when removed or reflected before.
        BehaviorEBus* BeginBus(BehaviorContext& behavior, const char* name)
        {
            const bool known = behavior.m_eBusesByName.count(name) != 0;
            BehaviorEBus* bus = behavior.BuildBehaviorEBus(name, nullptr, nullptr);
            // A name already in the map means the bus was reflected earlier. The record just built
            // was never entered there, so it is deleted here, and null tells the caller to skip
            // filling it and calling EndBus.
            if (bus && known)
            {
                delete bus;
                return nullptr;
            }
            if (bus)
            {
                bus->m_attributes.emplace_back(Script::Attributes::Scope, Internal::CreateAttribute(Script::Attributes::ScopeFlags::Common));
                bus->m_attributes.emplace_back(ModuleAttribute, Internal::CreateAttribute("components"));
            }
            return bus;
        }

        // Has to come last, once the record is filled: a listener may read it during OnAddEBus and
        // would miss anything attached later. The map entry is made before the event so that the
        // bus can already be found by name, and it is also what makes a later BeginBus treat the
        // name as known.
        void EndBus(BehaviorContext& behavior, const char* name, BehaviorEBus* bus)
        {
            behavior.m_eBusesByName[name] = bus;
            BehaviorContextBus::Event(&behavior, &BehaviorContextEvents::OnAddEBus, name, bus);
        }

        //! The tick bus, whose script tables handle ticks, and the requests of the current tick.
        void ReflectTickBuses(BehaviorContext& behavior)
        {
            if (BehaviorEBus* tick = BeginBus(behavior, "TickBus"))
            {
                // No entry is added to m_events for this bus, so scripts can handle ticks and
                // queue functions through it but get no method that sends OnTick. Create and
                // Destroy belong together: one allocates the handler with new, the other deletes
                // it.
                tick->m_createHandler = new Internal::BehaviorMethodImpl(&TickBusBehaviorHandler::Create, &behavior, "TickBus::CreateHandler");
                tick->m_destroyHandler = new Internal::BehaviorMethodImpl(&TickBusBehaviorHandler::Destroy, &behavior, "TickBus::DestroyHandler");
                tick->m_queueFunction = new Internal::BehaviorMethodImpl(&QueueOnTickBus, &behavior, "TickBus::QueueFunction");
                EndBus(behavior, "TickBus", tick);
            }
            if (BehaviorEBus* requests = BeginBus(behavior, "TickRequestBus"))
            {
                // The subscript creates the event entry on first use. Only the broadcast form is
                // filled, as the wrapper takes no bus id.
                requests->m_events["GetTickDeltaTime"].m_broadcast =
                    new Internal::BehaviorMethodImpl(&TickDeltaTime, &behavior, "TickRequestBus::GetTickDeltaTime");
                requests->m_events["GetTimeAtCurrentTick"].m_broadcast =
                    new Internal::BehaviorMethodImpl(&TimeAtCurrentTick, &behavior, "TickRequestBus::GetTimeAtCurrentTick");
                EndBus(behavior, "TickRequestBus", requests);
            }
        }

        VQStd::string TimePointText(const ScriptTimePoint* time)
        {
            // The longest text is "Time ", a 20-character negative 64-bit number and the
            // terminator, 26 bytes, so nothing is cut off. The count is in the clock's own unit,
            // unlike the two conversions below.
            char text[64];
            std::snprintf(text, sizeof(text), "Time %lld", static_cast<long long>(time->Get().time_since_epoch().count()));
            return text;
        }

        double TimePointSeconds(const ScriptTimePoint* time)
        {
            // Going through nanoseconds makes the result independent of the clock's own unit, and
            // dividing as double keeps the fraction: 1,500,000,000 ns gives 1.5. Beyond 2^53 ns,
            // about 104 days, a double no longer holds every nanosecond exactly.
            return static_cast<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(time->Get().time_since_epoch()).count()) / 1e9;
        }

        double TimePointMilliseconds(const ScriptTimePoint* time)
        {
            // The same conversion with a smaller divisor: 1,500,000,000 ns gives 1500.0.
            return static_cast<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(time->Get().time_since_epoch()).count()) / 1e6;
        }
    } // namespace

    void ScriptTimePoint::Reflect(ReflectContext* context)
    {
        if (auto* behavior = RttiCast<BehaviorContext>(context))
        {
            behavior->Class<ScriptTimePoint>()
                ->Attribute(Script::Attributes::Scope, Script::Attributes::ScopeFlags::Common)
                ->Attribute(ModuleAttribute, "script")
                ->Method("ToString", &TimePointText)
                ->Method("GetSeconds", &TimePointSeconds)
                ->Method("GetMilliseconds", &TimePointMilliseconds);
        }
    }

    // Accepts any kind of reflection context. RttiCast yields null for a context of another kind,
    // so one call runs just the blocks that match what was passed in.
    void ScriptSystemComponent::Reflect(ReflectContext* context)
    {
        ScriptTimePoint::Reflect(context);
        LuaScriptData::Reflect(context);
        if (auto* serialize = RttiCast<SerializeContext>(context))
        {
            // The field name is the key under which the value is stored; data saved under the old
            // name would no longer fill the member if it were renamed.
            serialize->Class<ScriptSystemComponent, Component>()->Version(1)->Field(
                "garbageCollectorSteps", &ScriptSystemComponent::m_defaultGarbageCollectorSteps);
            // Null when the serialize context has no edit context; the stored form above is
            // registered either way.
            if (EditContext* edit = serialize->GetEditContext())
            {
                edit->Class<ScriptSystemComponent>("Script System", "Initializes and maintains script contexts")
                    ->ClassElement(EditorDataElement, "")
                    ->Attribute(CategoryAttribute, "Engine");
            }
        }
        if (auto* json = RttiCast<JsonRegistrationContext>(context))
        {
            json->Serializer<ScriptPropertySerializer>()->HandlesTypeId(VqTypeInfo<DynamicSerializableField>::Uuid());
        }
        if (auto* behavior = RttiCast<BehaviorContext>(context))
        {
            MathReflect(behavior);
            ScriptDebug::Reflect(behavior);
            Debug::Internal::ReflectProfilerToBehaviorContext(behavior);
            Debug::TraceReflect(behavior);
            ReflectPlatform(*behavior);
            ReflectTickBuses(*behavior);
            // The table has 11 rows, so the sequence runs from 0 to 10 and follows the table's
            // size by itself.
            ReflectTickOrders(*behavior, std::make_index_sequence<std::size(TickOrders)>());
        }
    }
} // namespace VQ
