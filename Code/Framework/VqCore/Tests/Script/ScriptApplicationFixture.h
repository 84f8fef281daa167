#pragma once
// A component application whose serialize and behavior contexts know one
// small reflected class, with a script context bound to them: what the
// property kinds that copy objects need (they copy through the application's
// serialize context); a watcher that counts property changes and one that
// runs a function for each.

#include "Common/RecordingTrace.h"
#include "ScriptTestUtils.h"

#include <VqCore/Component/ComponentApplication.h>
#include <VqCore/Component/TickBus.h>
#include <VqCore/RTTI/BehaviorClassBuilder.h>
#include <VqCore/RTTI/BehaviorContext.h>
#include <VqCore/Script/ScriptContext.h>
#include <VqCore/Script/ScriptDataContext.h>
#include <VqCore/Script/ScriptProperty.h>
#include <VqCore/Script/ScriptPropertyWatcherBus.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <gtest/gtest.h>
#include <lua.hpp>

#include <functional>
#include <memory>

namespace VqScriptTest
{
    struct Gauge
    {
        VQ_TYPE_INFO(Gauge, "{5E8B1D2C-7A41-4F0B-9C3D-1E2F3A4B5C60}")
        float Read() const { return m_level; }
        void Raise() { m_level += 1.0f; }
        float m_level = 0.0f;
    };

    //! Counts the changes a property reports to it.
    struct CountingWatcher
        : VQ::ScriptPropertyWatcher
        , VQ::ScriptPropertyWatcherBus::Handler
    {
        CountingWatcher() { BusConnect(this); }
        ~CountingWatcher() override { BusDisconnect(); }
        void OnWatchedPropertyChanged() override { ++m_changes; }
        int m_changes = 0;
    };

    //! A watcher that runs a function for each change it hears.
    struct CallingWatcher
        : VQ::ScriptPropertyWatcher
        , VQ::ScriptPropertyWatcherBus::Handler
    {
        explicit CallingWatcher(std::function<void()> onChange)
            : m_onChange(std::move(onChange))
        {
            BusConnect(this);
        }
        ~CallingWatcher() override { BusDisconnect(); }
        void OnWatchedPropertyChanged() override
        {
            // Run as a copy: the function may stop the watching, which destroys this watcher.
            const std::function<void()> onChange = m_onChange;
            onChange();
        }
        std::function<void()> m_onChange;
    };

    class ScriptApplicationTest : public ::testing::Test
    {
    protected:
        ScriptApplicationTest()
        {
            VQ::ComponentApplication::StartupParameters parameters;
            parameters.m_withSettingsRegistry = false;
            parameters.m_withDynamicModules = false;
            m_application.Create(VQ::ComponentApplication::Descriptor(), parameters);
            VQ::SerializeContext* serialize = m_application.GetSerializeContext();
            serialize->Class<Gauge>()->Version(1)->Field("level", &Gauge::m_level);
            VQ::ScriptProperties::Reflect(serialize);
            m_application.GetBehaviorContext()
                ->Class<Gauge>("Gauge")
                ->Method("Read", &Gauge::Read)
                ->Method("Raise", &Gauge::Raise);
            m_context.BindTo(m_application.GetBehaviorContext());
        }

        ~ScriptApplicationTest() override
        {
            // Lua collects its objects through the behavior classes, which the application owns.
            m_contextOwner.reset();
            m_application.Destroy();
            // Destroy closes the queues of the process's tick buses, which outlive this test.
            VQ::TickBus::AllowFunctionQueuing(true);
            VQ::SystemTickBus::AllowFunctionQueuing(true);
        }

        //! The property made from the value a Lua expression gives, or null.
        std::unique_ptr<VQ::ScriptProperty> Make(const char* expression, bool arrays, const char* name = "value")
        {
            lua_State* l = m_context.NativeContext();
            EXPECT_TRUE(m_context.Execute((std::string("__made = ") + expression).c_str()));
            VQ::Internal::vqlua_getglobal(l, "__made");
            VQ::ScriptDataContext dc;
            EXPECT_TRUE(m_context.ReadStack(dc));
            std::unique_ptr<VQ::ScriptProperty> property(dc.ConstructScriptProperty(lua_gettop(l), name, arrays));
            lua_settop(l, 0);
            return property;
        }

        VqTest::RecordingTrace m_trace;
        VQ::ComponentApplication m_application;
        std::unique_ptr<VQ::ScriptContext> m_contextOwner = std::make_unique<VQ::ScriptContext>();
        VQ::ScriptContext& m_context = *m_contextOwner;
        ErrorLog m_errors{ m_context };
    };
} // namespace VqScriptTest
