/*
 * Checks script properties that hold reflected objects or arrays, using the small Gauge class as
 * the object. Most tests run a Lua snippet, turn its value into a property with Make, and then
 * write it back, clone it, stream it or change it. The later tests cover lifetimes: watchers that
 * leave or destroy the property while being told, and a script context that dies before the
 * property that cached an object in it. Such a property can edit one shared object in place or
 * hand out copies, and much of what is expected here depends on which mode is on.
 */
#include "ScriptApplicationFixture.h"

#include <VqCore/IO/ByteContainerStream.h>
#include <VqCore/IO/GenericStreams.h>
#include <VqCore/Script/ScriptPropertyWatcherBus.h>
#include <VqCore/Serialization/ObjectStreamUtils.h>
#include <Tests/Common/PoisonFreedMemory.h>
#include <Tests/Support/CallbackMatrix.h>

#include <functional>
#include <string>
#include <vector>

namespace
{
    using VqScriptTest::CountingWatcher;
    using VqScriptTest::Gauge;

    // Adds nothing to the shared fixture, which supplies m_context, m_application, m_trace and
    // Make; it gives these tests a suite name of their own.
    class ScriptPropertyObjectTest : public VqScriptTest::ScriptApplicationTest
    {
    };
} // namespace

TEST_F(ScriptPropertyObjectTest, AnObjectBecomesAnOwnedCopyThatWritesBackAndReadsAgain)
{
    // Each Raise adds 1 to a level that starts at 0, so the property is made from a gauge at 2.
    ASSERT_TRUE(m_context.Execute("gauge = Gauge(); gauge:Raise(); gauge:Raise()"));
    auto property = Make("gauge", false, "Gauge");
    ASSERT_NE(property, nullptr);
    ASSERT_TRUE(property->RTTI_IsTypeOf(VQ::ScriptPropertyGenericClass::RTTI_Type()));
    EXPECT_EQ(property->GetDataTypeUuid(), VQ::VqTypeInfo<Gauge>::Uuid());
    // Points into the object the property owns, so it is good for as long as the property keeps
    // that object.
    const auto* held = static_cast<const Gauge*>(property->GetDataAddress());
    ASSERT_NE(held, nullptr);
    EXPECT_FLOAT_EQ(held->m_level, 2.0f);

    ASSERT_TRUE(m_context.Execute("gauge:Raise()"));
    EXPECT_FLOAT_EQ(held->m_level, 2.0f) << "the property holds its own copy";

    lua_State* l = m_context.NativeContext();
    // Write leaves its result on the Lua stack, and setting the global takes it off again. Reading
    // 2 from it, while the script's own gauge is at 3, shows that the value came from the
    // property's copy.
    ASSERT_TRUE(property->Write(m_context));
    VQ::Internal::vqlua_setglobal(l, "written");
    float level = 0.0f;
    ASSERT_TRUE(m_context.Execute("level = written:Read()"));
    ASSERT_TRUE(VqScriptTest::ReadGlobal(m_context, "level", level));
    EXPECT_FLOAT_EQ(level, 2.0f);

    VQ::Internal::vqlua_getglobal(l, "gauge");
    VQ::ScriptDataContext dc;
    ASSERT_TRUE(m_context.ReadStack(dc));
    // Index 1 names the gauge that was just put on the stack. The address is asked for again
    // afterwards because a read may replace the held object, which would leave the earlier pointer
    // stale.
    ASSERT_TRUE(property->TryRead(dc, 1));
    lua_settop(l, 0);
    EXPECT_FLOAT_EQ(static_cast<const Gauge*>(property->GetDataAddress())->m_level, 3.0f);

    // The caller owns the clone. The differing addresses show a deep copy, so neither property can
    // change or free the object of the other.
    std::unique_ptr<VQ::ScriptProperty> clone(property->Clone("Copy"));
    EXPECT_EQ(clone->m_name, "Copy");
    EXPECT_NE(clone->GetDataAddress(), property->GetDataAddress());
    EXPECT_FLOAT_EQ(static_cast<const Gauge*>(clone->GetDataAddress())->m_level, 3.0f);
}

// The field a property hands out may come back to it (an editor setting what it read, to have the watchers
// told): the property keeps an equal object, not nothing.
TEST_F(ScriptPropertyObjectTest, AnObjectSetFromItsOwnFieldIsKept)
{
    // With freed memory overwritten, a copy taken from an object already released shows up as a
    // wrong level instead of passing by luck.
    VqTest::ScopedFreedMemoryPoison poison;
    ASSERT_TRUE(m_context.Execute("gauge = Gauge(); gauge:Raise(); gauge:Raise()"));
    auto made = Make("gauge", false, "Gauge");
    ASSERT_NE(made, nullptr);
    auto* property = static_cast<VQ::ScriptPropertyGenericClass*>(made.get());
    // The argument is the property's own field, so the new object has to be copied before the old
    // one is let go; the other order would copy from freed memory.
    property->Set(property->GetSerializableField());
    EXPECT_EQ(property->GetDataTypeUuid(), VQ::VqTypeInfo<Gauge>::Uuid());
    // Fetched after the call, since the object now held may live at another address.
    const auto* held = static_cast<const Gauge*>(property->GetDataAddress());
    ASSERT_NE(held, nullptr);
    EXPECT_FLOAT_EQ(held->m_level, 2.0f);
}

TEST_F(ScriptPropertyObjectTest, WatchersHearNonConstCallsOnlyAndInPlaceWritesShareOneObject)
{
    ASSERT_TRUE(m_context.Execute("gauge = Gauge()"));
    auto made = Make("gauge", false);
    auto* property = static_cast<VQ::ScriptPropertyGenericClass*>(made.get());
    CountingWatcher watcher;
    property->AddWatcher(&watcher);
    property->AddWatcher(&watcher); // once only
    // From here on a write hands the script the held object itself, where the default is to hand
    // out a copy.
    property->EnableInPlaceControls();

    lua_State* l = m_context.NativeContext();
    ASSERT_TRUE(property->Write(m_context));
    VQ::Internal::vqlua_setglobal(l, "first");
    ASSERT_TRUE(property->Write(m_context));
    VQ::Internal::vqlua_setglobal(l, "second");
    bool same = false;
    // rawequal compares identity and ignores any __eq metamethod, so two equal copies would not
    // pass as the same object.
    ASSERT_TRUE(m_context.Execute("same = rawequal(first, second)"));
    ASSERT_TRUE(VqScriptTest::ReadGlobal(m_context, "same", same));
    EXPECT_TRUE(same) << "in place, every write hands out the cached object";

    ASSERT_TRUE(m_context.Execute("first:Read()"));
    EXPECT_EQ(watcher.m_changes, 0) << "a const method changes nothing";
    ASSERT_TRUE(m_context.Execute("first:Raise()"));
    // Raise is not const, so it counts as a change. The count is 1 and not 2 although the watcher
    // was added twice.
    EXPECT_EQ(watcher.m_changes, 1);
    EXPECT_FLOAT_EQ(static_cast<const Gauge*>(property->GetDataAddress())->m_level, 1.0f) << "scripts edit the held object";

    // One removal is enough after two additions; the second Raise still edits the object, but this
    // watcher no longer hears of it.
    property->RemoveWatcher(&watcher);
    ASSERT_TRUE(m_context.Execute("first:Raise()"));
    EXPECT_EQ(watcher.m_changes, 1);
    property->DisableInPlaceControls();
}

TEST_F(ScriptPropertyObjectTest, CopyingBetweenKindsIsRefusedAndNilAcceptsAnything)
{
    VQ::ScriptPropertyNumber number("n", 4.0);
    VQ::ScriptPropertyString text("s", "x");
    VQ::ScriptPropertyAsset asset("a");
    VQ::ScriptPropertyNil nil("nil");
    // Each row copies a source into a target of another kind. A refusal is reported under the
    // window named after the target's class, not the source's.
    const struct
    {
        VQ::ScriptProperty* m_target;
        const VQ::ScriptProperty* m_source;
        const char* m_window; // null: accepted silently
    } cases[] = {
        { &number, &text, "ScriptPropertyNumber" },
        { &text, &number, "ScriptPropertyString" },
        { &asset, &number, "ScriptPropertyAsset" },
        { &nil, &number, nullptr },
    };
    for (const auto& c : cases)
    {
        // Cleared for each row so that the count below covers a single copy.
        m_trace.Clear();
        c.m_target->CloneDataFrom(c.m_source);
        if (c.m_window)
        {
            ASSERT_EQ(m_trace.Reports().size(), 1u) << c.m_window;
            EXPECT_EQ(m_trace.Reports()[0].m_window, c.m_window);
            EXPECT_EQ(m_trace.Reports()[0].m_message, "Invalid call to CloneData. Types must match before clone attempt is made.\n");
        }
        else
        {
            EXPECT_TRUE(m_trace.Reports().empty());
        }
    }
    // A refused copy must leave the target's old value alone, not half written or reset.
    EXPECT_EQ(number.m_value, 4.0);
    EXPECT_EQ(text.m_value, "x");
    // An asset property that was never given an asset reports failure and pushes nothing, so a
    // caller must not pop after a false result.
    EXPECT_FALSE(asset.Write(m_context));
    EXPECT_EQ(lua_gettop(m_context.NativeContext()), 0);
}

TEST_F(ScriptPropertyObjectTest, ObjectArraysKeepObjectsAndSkipOtherElements)
{
    // The string in the middle does not match the element before it and is dropped with a warning,
    // where Element[2] counts from 1 as Lua does. The two gauges around it are kept.
    auto property = Make("{ Gauge(), 'stray', Gauge() }", true, "gauges");
    ASSERT_NE(property, nullptr);
    ASSERT_TRUE(property->RTTI_IsTypeOf(VQ::ScriptPropertyGenericClassArray::RTTI_Type()));
    auto* array = static_cast<VQ::ScriptPropertyGenericClassArray*>(property.get());
    EXPECT_EQ(array->m_values.size(), 2u);
    EXPECT_EQ(array->GetElementTypeUuid(), VQ::VqTypeInfo<Gauge>::Uuid());
    EXPECT_EQ(m_trace.Warnings(), (std::vector<std::string>{ "Script: All types inside the array must the same type or have a common "
                                                               "class! Element[2] is different from the elemenent before it!" }));

    lua_State* l = m_context.NativeContext();
    ASSERT_TRUE(array->Write(m_context));
    // The length is 2, so the array is written as a plain sequence with no hole where the string
    // stood.
    EXPECT_EQ(lua_rawlen(l, -1), 2u);
    lua_settop(l, 0);

    // Without elements there is nothing to write: the result is false and the stack stays as it
    // was.
    VQ::ScriptPropertyGenericClassArray empty("none");
    EXPECT_FALSE(empty.Write(m_context)) << "an empty object array writes nothing";
    EXPECT_EQ(lua_gettop(l), 0);
    // The array's contents decide the kind of property, so numbers give a number array. A function
    // has no matching kind and gives null.
    EXPECT_EQ(Make("{ 1, 2 }", true)->RTTI_GetType(), VQ::ScriptPropertyNumberArray::RTTI_Type());
    EXPECT_EQ(Make("function() end", true), nullptr);
}

TEST_F(ScriptPropertyObjectTest, ObjectKindsRoundTripThroughAnObjectStream)
{
    ASSERT_TRUE(m_context.Execute("g = Gauge(); g:Raise()"));
    auto object = Make("g", false, "Speed");
    auto array = Make("{ g, g }", true, "Pair");
    VQ::SerializeContext* serialize = m_application.GetSerializeContext();
    // Both kinds go through the base pointer. Passing RTTI_GetType() makes the stream record the
    // concrete class, which the loader needs to rebuild the right one.
    for (VQ::ScriptProperty* property : { object.get(), array.get() })
    {
        VQ::IO::ByteContainerStream::Container bytes;
        VQ::IO::ByteContainerStream out(&bytes);
        ASSERT_TRUE(VQ::Utils::SaveObjectToStream(out, VQ::DataStream::StreamXml, property, property->RTTI_GetType(), serialize));
        VQ::IO::MemoryStream in(bytes.data(), bytes.size());
        // The loader returns an untyped pointer to a new object, which the caller has to own.
        std::unique_ptr<VQ::ScriptProperty> loaded(static_cast<VQ::ScriptProperty*>(
            VQ::Utils::LoadObjectFromStream(in, serialize)));
        ASSERT_NE(loaded, nullptr);
        // The id is stored with the name, and both have to survive, since they live in the base
        // class and not in the held object.
        EXPECT_EQ(loaded->m_id, property->m_id);
        EXPECT_EQ(loaded->m_name, property->m_name);
        if (property == object.get())
        {
            EXPECT_FLOAT_EQ(static_cast<const Gauge*>(loaded->GetDataAddress())->m_level, 1.0f);
        }
        else
        {
            auto* loadedArray = static_cast<VQ::ScriptPropertyGenericClassArray*>(loaded.get());
            ASSERT_EQ(loadedArray->m_values.size(), 2u);
            EXPECT_EQ(loadedArray->GetElementTypeUuid(), VQ::VqTypeInfo<Gauge>::Uuid());
        }
    }
}

TEST_F(ScriptPropertyObjectTest, BooleanArraysRoundTripThroughBothStreamFormsAndClone)
{
    VQ::SerializeContext* serialize = m_application.GetSerializeContext();
    // Covers an empty array, a lone false that must not be mistaken for empty, and ten mixed
    // values, more than the bits of one byte could carry.
    const VQStd::vector<bool> cases[] = { {}, { false }, { true, false, true, true, false, false, true, false, true, true } };
    for (const VQStd::vector<bool>& values : cases)
    {
        VQ::ScriptPropertyBooleanArray property("flags", values);
        for (VQ::DataStream::StreamType type : { VQ::DataStream::StreamXml, VQ::DataStream::StreamBinary })
        {
            SCOPED_TRACE(::testing::Message() << values.size() << " values, stream " << static_cast<int>(type));
            VQ::IO::ByteContainerStream::Container bytes;
            VQ::IO::ByteContainerStream out(&bytes);
            ASSERT_TRUE(VQ::Utils::SaveObjectToStream(out, type, &property, property.RTTI_GetType(), serialize));
            VQ::IO::MemoryStream in(bytes.data(), bytes.size());
            std::unique_ptr<VQ::ScriptProperty> loaded(static_cast<VQ::ScriptProperty*>(VQ::Utils::LoadObjectFromStream(in, serialize)));
            ASSERT_NE(loaded, nullptr);
            // The type is checked before the static_cast below, which does no checking of its own.
            ASSERT_EQ(loaded->RTTI_GetType(), VQ::ScriptPropertyBooleanArray::RTTI_Type());
            EXPECT_EQ(loaded->m_name, "flags");
            EXPECT_EQ(static_cast<VQ::ScriptPropertyBooleanArray*>(loaded.get())->m_values, values);
        }
        // This copy goes through the serialize context, a different path from the property's own
        // Clone, so it is checked separately.
        std::unique_ptr<VQ::ScriptProperty> copy(
            static_cast<VQ::ScriptProperty*>(serialize->CloneObject(&property, property.RTTI_GetType())));
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(static_cast<VQ::ScriptPropertyBooleanArray*>(copy.get())->m_values, values);
    }
}

TEST_F(ScriptPropertyObjectTest, OlderDataGetsItsIdAndElementType)
{
    VQ::SerializeContext* serialize = m_application.GetSerializeContext();
    VQ::ScriptPropertyNumber number("Speed", 2.0);
    VQ::ScriptPropertyGenericClassArray empty("Empty");
    // Set by hand because an empty array has no element from which a type could be taken.
    empty.SetElementTypeUuid(VQ::VqTypeInfo<Gauge>::Uuid());
    for (VQ::ScriptProperty* property : { static_cast<VQ::ScriptProperty*>(&number), static_cast<VQ::ScriptProperty*>(&empty) })
    {
        VQ::IO::ByteContainerStream::Container bytes;
        VQ::IO::ByteContainerStream out(&bytes);
        ASSERT_TRUE(VQ::Utils::SaveObjectToStream(out, VQ::DataStream::StreamXml, property, property->RTTI_GetType(), serialize));
        std::string xml(bytes.begin(), bytes.end());
        // Made old: no id in the base, and no element type in the array.
        const auto cut = [&xml](const std::string& field) {
            // Finds the first element with that field name, goes back to its opening bracket and
            // forward past its closing "/>", then removes the whole element. This works for
            // elements closed in a single tag, as these simple fields are.
            const std::size_t at = xml.find("field=\"" + field + "\"");
            ASSERT_NE(at, std::string::npos) << field;
            const std::size_t begin = xml.rfind('<', at);
            const std::size_t end = xml.find("/>", at) + 2;
            xml.erase(begin, end - begin);
        };
        cut("id");
        const std::size_t base = xml.find("field=\"BaseClass1\"");
        ASSERT_NE(base, std::string::npos);
        // The search starts at the base class entry so that its version is lowered and not that of
        // the outer class. The text version="2" is 11 characters long, and its replacement has the
        // same length.
        xml.replace(xml.find("version=\"2\"", base), 11, "version=\"1\"");
        if (property == &empty)
        {
            cut("elementType");
            // The base already says version 1 by now, so a search from the start finds the array's
            // own version.
            xml.replace(xml.find("version=\"2\""), 11, "version=\"1\"");
        }
        VQ::IO::MemoryStream in(xml.data(), xml.size());
        std::unique_ptr<VQ::ScriptProperty> loaded(static_cast<VQ::ScriptProperty*>(
            VQ::Utils::LoadObjectFromStream(in, serialize)));
        ASSERT_NE(loaded, nullptr) << xml;
        // With no stored id, loading derives it from the name in lower case, so "Speed" gets the
        // id of "speed". The comparisons act as 0 or 1, leaving one term of the sum: for the
        // number, IdFromName("speed") * 1 + IdFromName("empty") * 0.
        EXPECT_EQ(loaded->m_id, VQ::ScriptProperty::IdFromName("speed") * (property == &number) +
                                    VQ::ScriptProperty::IdFromName("empty") * (property == &empty));
        if (property == &empty)
        {
            // Neither the data nor an element can supply the type here, so it has to load as null
            // instead of as a made-up value.
            EXPECT_TRUE(static_cast<VQ::ScriptPropertyGenericClassArray*>(loaded.get())->GetElementTypeUuid().IsNull());
        }
    }
}

namespace
{
    using VqScriptTest::CallingWatcher;

    //! The property a row works on, and whether it still lives (a watcher may destroy it).
    struct WatchedProperty
    {
        // The integer carries no meaning; its lifetime does. Tokens hold weak references to it, so
        // its expiry tells them that this struct, and the property in it, are gone.
        std::shared_ptr<int> m_life = std::make_shared<int>();
        std::unique_ptr<VQ::ScriptPropertyGenericClass> m_property;
    };

    //! Watching as a token: dropping it stops watching, when the property is still there.
    struct WatchToken
    {
        // The property keeps the address of m_watcher, so a token must stay where it was built.
        // Registration happens in the body, once all members exist.
        WatchToken(WatchedProperty& watched, std::function<void()> onChange)
            : m_watcher(std::move(onChange))
            , m_property(watched.m_property.get())
            , m_life(watched.m_life)
        {
            m_property->AddWatcher(&m_watcher);
        }
        ~WatchToken()
        {
            // Once the life has expired m_property is dangling, so it must not be touched, not
            // even to stop watching.
            if (!m_life.expired())
            {
                m_property->RemoveWatcher(&m_watcher);
            }
        }
        CallingWatcher m_watcher;
        VQ::ScriptPropertyGenericClass* m_property;
        // Held weakly: a shared reference would keep the life going after the property had died,
        // and the destructor would then call into freed memory.
        std::weak_ptr<int> m_life;
    };
} // namespace

TEST_F(ScriptPropertyObjectTest, AWatcherMayChangeTheWatchersOrDestroyThePropertyWhileItIsTold)
{
    // The watchers' set is walked while they are told: a watcher leaving frees the node the walk stands on.
    VqTest::ScopedFreedMemoryPoison poison;
    ASSERT_TRUE(m_context.Execute("gauge = Gauge()"));
    auto made = Make("gauge", false);
    ASSERT_NE(made, nullptr);
    // A copy of the field owns a clone of the object, which only DestroyData frees.
    VQ::DynamicSerializableField value = static_cast<VQ::ScriptPropertyGenericClass*>(made.get())->GetSerializableField();

    VqTest::CallbackCalls<WatchedProperty> calls;
    // Each case gets a fresh property with its own copy of value, because a watcher may have
    // destroyed the previous one.
    calls.make = [&value]
    {
        auto watched = std::make_unique<WatchedProperty>();
        watched->m_property = std::make_unique<VQ::ScriptPropertyGenericClass>("watched", value);
        return watched;
    };
    calls.subscribe = [](WatchedProperty& watched, std::function<void()> callback) -> std::shared_ptr<void>
    {
        // The shared_ptr<void> still remembers the real type, so dropping the last reference runs
        // ~WatchToken and stops the watching.
        return std::make_shared<WatchToken>(watched, std::move(callback));
    };
    // A property that still exists must also still hold its object when it is asked.
    calls.ask = [](WatchedProperty& watched) { EXPECT_NE(watched.m_property->GetDataAddress(), nullptr); };
    // Told directly, and by a new value, which goes on to watch the new object once the watchers are told.
    const std::function<void(WatchedProperty&)> triggers[] = {
        [](WatchedProperty& watched) { watched.m_property->SignalPropertyChanged(); },
        [&value](WatchedProperty& watched) { watched.m_property->Set(value); },
    };
    for (const auto& trigger : triggers)
    {
        // Comparing addresses works because the loop takes each trigger by reference; a copy would
        // never match the first entry.
        SCOPED_TRACE(&trigger == &triggers[0] ? "told directly" : "told by a new value");
        calls.trigger = trigger;
        VqTest::RunCallbackMatrix(calls);
    }
    // Freed after both rows, since the make function and the second trigger go on copying from it
    // until then.
    value.DestroyData();
    EXPECT_TRUE(m_trace.Asserts().empty()) << ::testing::PrintToString(m_trace.Asserts());
}

// An object cached in place belongs to the script context it was written to; that context may go first
// (an editor's preview context, a context rebuilt on reload). The cache went on naming its closed state:
// dropping it, replacing the object or destroying the property crashed in the state's registry.
TEST_F(ScriptPropertyObjectTest, ACacheOutlivedByItsContextIsDroppedWithoutTouchingIt)
{
    ASSERT_TRUE(m_context.Execute("gauge = Gauge()"));
    auto made = Make("gauge", false);
    ASSERT_NE(made, nullptr);
    // A copy of the field owns a clone of the object, which only DestroyData frees.
    VQ::DynamicSerializableField value = static_cast<VQ::ScriptPropertyGenericClass*>(made.get())->GetSerializableField();
    // Each row is one thing that may happen to a property after its context has died. They take
    // the unique_ptr by reference so that a row can destroy the property itself.
    const std::pair<const char*, std::function<void(std::unique_ptr<VQ::ScriptPropertyGenericClass>&)>> afterwards[] = {
        { "in-place controls disabled", [](auto& property) { property->DisableInPlaceControls(); } },
        { "object replaced", [&value](auto& property) { property->Set(value); } },
        { "property destroyed", [](auto& property) { property.reset(); } },
        { "written to another context",
            [this](auto& property)
            {
                // The cached object belonged to the dead context, so this write has to build a new
                // one in the live context instead of reusing the old reference.
                ASSERT_TRUE(property->Write(m_context));
                VQ::Internal::vqlua_setglobal(m_context.NativeContext(), "written");
                // Starts at -1 because the expected level is 0; a read that stored nothing would
                // otherwise look right.
                float level = -1.0f;
                ASSERT_TRUE(m_context.Execute("level = written:Read()"));
                ASSERT_TRUE(VqScriptTest::ReadGlobal(m_context, "level", level));
                EXPECT_FLOAT_EQ(level, 0.0f);
            } },
    };
    for (const auto& [name, then] : afterwards)
    {
        SCOPED_TRACE(name);
        m_trace.Clear();
        auto property = std::make_unique<VQ::ScriptPropertyGenericClass>("cached", value);
        // Without in-place mode no object would be cached, and the rows would have nothing to
        // outlive.
        property->EnableInPlaceControls();
        {
            // The inner block closes this context while the property still lives, which is the
            // order under test.
            VQ::ScriptContext gone;
            // The context needs the behavior context's classes before a Gauge can be written to
            // it.
            gone.BindTo(m_application.GetBehaviorContext());
            ASSERT_TRUE(property->Write(gone));
            // Takes the written object off the stack, so the property's cache is what still refers
            // to it when the state closes.
            lua_settop(gone.NativeContext(), 0);
        }
        then(property);
        // Destroys the property before the errors are checked, so that its destructor is covered
        // in each row. Where the row already reset it, this does nothing.
        property.reset();
        EXPECT_TRUE(m_trace.Errors().empty()) << ::testing::PrintToString(m_trace.Errors());
    }
    // Released after the loop because every row builds its property from this value.
    value.DestroyData();
}
