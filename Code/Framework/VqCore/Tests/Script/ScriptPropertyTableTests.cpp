/*
 * Builds script property tables from Lua expressions, writes them back as globals and checks them
 * with Lua conditions. Written plainly, a table becomes a Lua copy; with in-place controls on, it
 * becomes a proxy whose reads and writes go to the table's own entries and whose changes reach the
 * watchers. Proxy tests therefore enable the controls first, then publish, then run script. Later
 * tests let a watcher destroy or refill a table in the middle of a copy or an assignment, or use a
 * proxy after its table is gone. Reported errors gather in m_trace, so tests clear it before a
 * step whose messages they check.
 */
#include "ScriptApplicationFixture.h"

#include <VqCore/Script/ScriptPropertyTable.h>
#include <VqCore/Script/ScriptPropertyWatcherBus.h>
#include <Tests/Common/PoisonFreedMemory.h>

#include <string>
#include <vector>

namespace
{
    using VqScriptTest::CallingWatcher;
    using VqScriptTest::CountingWatcher;
    class ScriptPropertyTableTest : public VqScriptTest::ScriptApplicationTest
    {
    protected:
        // The false passed to Make asks for a table rather than an array. The RTTI check comes
        // before the cast because static_cast verifies nothing itself, and release moves ownership
        // to the typed pointer without a moment when two owners exist.
        std::unique_ptr<VQ::ScriptPropertyTable> MakeTable(const char* expression, const char* name = "table")
        {
            std::unique_ptr<VQ::ScriptProperty> made = Make(expression, false, name);
            EXPECT_NE(made, nullptr) << expression;
            EXPECT_TRUE(made && made->RTTI_GetType() == VQ::ScriptPropertyTable::RTTI_Type()) << expression;
            return std::unique_ptr<VQ::ScriptPropertyTable>(static_cast<VQ::ScriptPropertyTable*>(made.release()));
        }

        //! Writes the property into the global `name`.
        void Publish(VQ::ScriptProperty& property, const char* name)
        {
            // Write leaves the value on top of the Lua stack and setglobal pops it, so the stack
            // ends at the height it had. A failed assertion returns from this helper only, not
            // from the calling test.
            ASSERT_TRUE(property.Write(m_context));
            VQ::Internal::vqlua_setglobal(m_context.NativeContext(), name);
        }

        //! Sets the global `name` to a copy of the entity id.
        void PublishEntityId(VQ::u64 id, const char* name)
        {
            // Pushed by value because this entity id is a local: Lua must own a copy that outlives
            // the call.
            VQ::EntityId entityId(id);
            lua_State* l = m_context.NativeContext();
            VQ::Internal::RegisteredObjectToLua(l, &entityId, VQ::VqTypeInfo<VQ::EntityId>::Uuid(), VQ::ObjectToLua::ByValue, VQ::AcquisitionOnPush::NoChange);
            VQ::Internal::vqlua_setglobal(l, name);
        }

        // The condition has to be a single Lua expression, since it is placed after an equals
        // sign: "p.x == 1" runs as "__check = p.x == 1", and the global is then read back as a
        // bool.
        bool Check(const char* condition)
        {
            bool result = false;
            EXPECT_TRUE(m_context.Execute((std::string("__check = ") + condition).c_str())) << condition << ": " << m_errors.First();
            EXPECT_TRUE(VqScriptTest::ReadGlobal(m_context, "__check", result)) << condition;
            return result;
        }

        // Looks for part of a line among all errors gathered since the last clear, so an older
        // message would also match.
        bool ErrorSaid(const std::string& text) const
        {
            for (const std::string& line : m_trace.Errors())
            {
                if (line.find(text) != std::string::npos)
                {
                    return true;
                }
            }
            return false;
        }
    };
} // namespace

TEST_F(ScriptPropertyTableTest, BuildingKeepsTheFirstOfCollidingKeysAndDropsProtectedNames)
{
    EXPECT_EQ(Make("{}", true), nullptr) << "an empty table is no array";
    EXPECT_EQ(Make("{ a = 1 }", true), nullptr) << "nor is one with only text keys";
    EXPECT_EQ(MakeTable("{}")->GetIndexedCount(), 0u);
    EXPECT_EQ(Make("function() end", false), nullptr);

    auto names = MakeTable("{ __hidden = 1, x = true }");
    EXPECT_EQ(names->GetNamedCount(), 1u) << "names beginning with two underscores are left out";

    m_trace.Clear();
    auto cased = MakeTable("{ Speed = 1, speed = 2 }", "cased");
    EXPECT_EQ(cased->GetNamedCount(), 1u);
    // The message is checked in two pieces because the key between them may be either spelling:
    // Lua does not define the order in which it walks text keys. For the same reason no test is
    // made of which value was kept.
    EXPECT_TRUE(ErrorSaid("Found collision on string ") && ErrorSaid(" when constructing table cased")) << m_trace.Errors().size();

    m_trace.Clear();
    // Keys that are no int index are reported and left out, not cut onto another element's index.
    auto indexed = MakeTable("{ [1.5] = 'a', [true] = 'b', [4294967297] = 'c', [1] = 'd' }", "odd");
    // 4294967297 is 2^32 + 1, whose low 32 bits are 1. Cut down, it would collide with 'd', so a
    // count of one with no collision error shows that it was refused whole.
    EXPECT_EQ(indexed->GetIndexedCount(), 1u);
    EXPECT_TRUE(m_trace.Errors().empty()) << m_trace.Errors().front();
    // One warning for each refused key: 1.5, true and 4294967297.
    EXPECT_EQ(m_trace.Warnings().size(), 3u);

    // The lone 10 has no key of its own and so takes index 1, whatever named entries stand around
    // it.
    auto plain = MakeTable("{ x = 1, y = 'a', 10, nested = { z = 3 } }");
    Publish(*plain, "copy");
    EXPECT_TRUE(Check("copy.x == 1 and copy.y == 'a' and copy[1] == 10 and copy.nested.z == 3"));
}

TEST_F(ScriptPropertyTableTest, TextKeysThatShareAChecksumAreEntriesOfTheirOwn)
{
    // "plumless" and "buckeroo" have one CRC-32: only a difference of case makes two keys one.
    m_trace.Clear();
    auto built = MakeTable("{ plumless = 1, buckeroo = 2 }");
    EXPECT_EQ(built->GetNamedCount(), 2u);
    EXPECT_TRUE(m_trace.Errors().empty()) << m_trace.Errors().front();
    Publish(*built, "copy");
    EXPECT_TRUE(Check("copy.plumless == 1 and copy.buckeroo == 2"));

    auto table = MakeTable("{ plumless = 1 }");
    table->EnableInPlaceControls();
    Publish(*table, "p");
    // A lookup that trusted the checksum alone would find the entry of "plumless" here and answer
    // 1.
    EXPECT_TRUE(Check("p.buckeroo == nil"));
    ASSERT_TRUE(m_context.Execute("p.buckeroo = 2")) << m_errors.First();
    // The last term shows the other half of the rule: a key that differs only in case does find
    // the entry.
    EXPECT_TRUE(Check("p.plumless == 1 and p.buckeroo == 2 and p.PLUMLESS == 1"));
    // Assigning nil removes an entry, and it must remove this one without taking the other with
    // the same checksum.
    ASSERT_TRUE(m_context.Execute("p.buckeroo = nil")) << m_errors.First();
    EXPECT_TRUE(Check("p.plumless == 1 and p.buckeroo == nil"));
    table->DisableInPlaceControls();
}

TEST_F(ScriptPropertyTableTest, TablesThatHoldThemselvesOrNestTooDeepAreBuiltWithoutTheRepeatOrTheDepth)
{
    struct Case
    {
        const char* m_expression;
        const char* m_condition; //!< about the copy written back as `copy`
    };
    // A table is dropped only where it would contain itself. In the second case a holds b and b
    // holds a, so b.a is left out; in the third the shared table is met twice but never inside
    // itself, so both places keep it. The last nests 1000 levels, and the condition accepts any
    // cut from 100 to 999 so as not to depend on the exact limit.
    const Case cases[] = {
        { "(function() local t = { a = 1 } t.self = t return t end)()", "copy.a == 1 and copy.self == nil" },
        { "(function() local a, b = { x = 1 }, { y = 2 } a.b = b b.a = a return a end)()", "copy.x == 1 and copy.b.y == 2 and copy.b.a == nil" },
        { "(function() local shared = { 5 } return { first = shared, second = shared } end)()",
          "copy.first[1] == 5 and copy.second[1] == 5" },
        { "(function() local t = {} local c = t for i = 1, 1000 do c.n = {} c = c.n end return t end)()",
          "(function() local depth, c = 0, copy while c.n do depth = depth + 1 c = c.n end return depth >= 100 and depth < 1000 end)()" },
    };
    for (const Case& c : cases)
    {
        auto table = MakeTable(c.m_expression);
        ASSERT_NE(table, nullptr) << c.m_expression;
        Publish(*table, "copy");
        EXPECT_TRUE(Check(c.m_condition)) << c.m_expression;
        // Building, writing and checking must leave nothing on the Lua stack, even when the walk
        // was cut short.
        EXPECT_EQ(lua_gettop(m_context.NativeContext()), 0) << c.m_expression;
    }

    // Assigned through the proxy, a table that holds itself is taken the same way.
    auto table = MakeTable("{ x = 1 }");
    table->EnableInPlaceControls();
    Publish(*table, "p");
    ASSERT_TRUE(m_context.Execute("local t = { v = 3 } t.t = t p.y = t")) << m_errors.First();
    EXPECT_TRUE(Check("p.y.v == 3 and p.y.t == nil"));
    table->DisableInPlaceControls();
}

TEST_F(ScriptPropertyTableTest, TheProxyEditsTheEntriesInPlace)
{
    auto table = MakeTable("{ 1, 2, nil, 4, x = 1, n = 5 }");
    CountingWatcher watcher;
    table->AddWatcher(&watcher);
    table->EnableInPlaceControls();
    Publish(*table, "p");
    // The length counts from index 1 up to the first gap. Index 3 is nil, so the answer is 2
    // although index 4 has an entry.
    EXPECT_TRUE(Check("p.length() == 2 and #p == 2"));
    // rawget skips the metamethods and finds nothing: the values live in the property table and
    // not in the Lua table that stands for it.
    EXPECT_TRUE(Check("p.x == 1 and p[4] == 4 and rawget(p, 'x') == nil"));

    // Four assignments but three notices. The key 2.5 is ignored without a Lua error, while
    // removing x, turning n from a number into text and adding a nested table each count.
    ASSERT_TRUE(m_context.Execute("p[2.5] = 1; p.x = nil; p.n = 's'; p.added = { 7 }"));
    EXPECT_TRUE(Check("p[2.5] == nil and p.x == nil and p.n == 's' and p.added[1] == 7"));
    EXPECT_EQ(watcher.m_changes, 3) << "each assignment to an integral or text key tells the watchers";

    m_trace.Clear();
    // The refused key does not stop the script: the chunk still succeeds and the problem appears
    // only as a traced error.
    ASSERT_TRUE(m_context.Execute("p[true] = 1"));
    EXPECT_TRUE(ErrorSaid("Trying to use unsupported key type in ScriptPropertyTable"));

    // Five entries remain at this point: 1, 2, 4, n and added. The body adds a new key on each
    // turn, so a walk over the live entries could go on past five or miss some.
    ASSERT_TRUE(m_context.Execute(R"(
        count = 0
        for k, v in pairs(p) do count = count + 1; p['extra' .. count] = count end
    )"));
    EXPECT_TRUE(Check("count == 5 and p.extra5 == 5 and p.extra6 == nil")) << "pairs walks a snapshot taken when the loop starts";

    Publish(*table, "again");
    EXPECT_TRUE(Check("rawequal(p, again)")) << "in place, every write hands out the same proxy";
    table->RemoveWatcher(&watcher);
    table->DisableInPlaceControls();
}

TEST_F(ScriptPropertyTableTest, ANestedChangeReachesTheOuterWatchers)
{
    auto table = MakeTable("{ inner = { v = 1 } }");
    CountingWatcher watcher;
    table->AddWatcher(&watcher);
    table->EnableInPlaceControls();
    Publish(*table, "outer");
    // The watcher sits on the outer table only, yet the value changed belongs to the inner one, so
    // the notice has to climb one level.
    ASSERT_TRUE(m_context.Execute("outer.inner.v = 5"));
    EXPECT_EQ(watcher.m_changes, 1);
    EXPECT_TRUE(Check("outer.inner.v == 5"));
    table->RemoveWatcher(&watcher);
    table->DisableInPlaceControls();
}

TEST_F(ScriptPropertyTableTest, TheProxyServesACoroutineOfItsStateAsItServesTheMainThread)
{
    auto table = MakeTable("{ 1, 2, x = 1, inner = { v = 3 } }");
    CountingWatcher watcher;
    table->AddWatcher(&watcher);
    table->EnableInPlaceControls();
    Publish(*table, "p");
    m_trace.Clear();
    // A coroutine has a Lua stack of its own, so a proxy that used the main thread's stack would
    // read the wrong arguments. The walk meets five entries, 1, 2, x, inner and the y just added,
    // and ipairs adds 1 + 2 = 3. The yield splits the body, so the second run() shows that the
    // proxy still answers after a resume.
    ASSERT_TRUE(m_context.Execute(R"(
        local run = coroutine.wrap(function()
            x = p.x
            v = p.inner.v
            p.y = 7
            length = #p
            count = 0
            for k, val in pairs(p) do count = count + 1 end
            indexed = 0
            for i, val in ipairs(p) do indexed = indexed + val end
            coroutine.yield()
            later = p.y
        end)
        run() run()
    )")) << m_errors.First();
    EXPECT_TRUE(Check("x == 1 and v == 3 and length == 2 and count == 5 and indexed == 3 and later == 7 and p.y == 7"));
    EXPECT_EQ(watcher.m_changes, 1);
    EXPECT_TRUE(m_trace.Errors().empty()) << m_trace.Errors().front();
    EXPECT_EQ(lua_gettop(m_context.NativeContext()), 0);
    table->RemoveWatcher(&watcher);
    table->DisableInPlaceControls();
}

TEST_F(ScriptPropertyTableTest, ATableCachedInOneContextIsRefusedByAnother)
{
    auto table = MakeTable("{ x = 1 }");
    table->EnableInPlaceControls();
    // This write caches the proxy in m_context. It is a value of that Lua state and cannot be
    // handed to an independent one.
    Publish(*table, "p");
    VQ::ScriptContext other;
    m_trace.Clear();
    EXPECT_FALSE(table->Write(other));
    // A refused write must push nothing, or the caller would have a stray value to pop.
    EXPECT_EQ(lua_gettop(other.NativeContext()), 0);
    EXPECT_TRUE(ErrorSaid("Trying to use a ScriptPropertyTable in multiple lua contextes then it was cached in."));
    table->DisableInPlaceControls();
}

TEST_F(ScriptPropertyTableTest, CopyingReplacesEntriesOfAnotherKindAndDropsThoseTheSourceLacks)
{
    auto target = MakeTable("{ 'text', gone = true }");
    auto source = MakeTable("{ 42 }");
    // Index 1 holds text in the target and a number in the source, so its property must be
    // replaced and not merely assigned. The name `gone` is absent from the source and is removed.
    target->CloneDataFrom(source.get());
    EXPECT_EQ(target->GetNamedCount(), 0u);
    Publish(*target, "copied");
    EXPECT_TRUE(Check("copied[1] == 42"));

    m_trace.Clear();
    VQ::ScriptPropertyNumber number("n", 1.0);
    // A number is no table, so the call is reported and changes nothing: the clone taken next
    // still has 42 at index 1.
    target->CloneDataFrom(&number);
    EXPECT_TRUE(ErrorSaid("Invalid call to CloneData. Types must match before clone attempt is made."));

    std::unique_ptr<VQ::ScriptProperty> clone(target->Clone("twin"));
    EXPECT_EQ(clone->m_name, "twin");
    Publish(*clone, "twin");
    EXPECT_TRUE(Check("twin[1] == 42"));
}

// A script may keep the proxy after the table lets it go (in-place controls turned off, the property rebuilt,
// its component destroyed): the proxy then stands for nothing, and every use of it says so.
TEST_F(ScriptPropertyTableTest, AProxyKeptPastItsTableStandsForNothing)
{
    // Reads, writes and walks are reported; a length is quietly 0.
    struct Use
    {
        const char* m_script;
        bool m_reported;
    };
    // A use counts as reported when it raises an assert or a script error. The two length forms
    // are the quiet ones and must give 0 instead.
    const Use uses[] = {
        { "v = p.x", true },
        { "p.x = 2", true },
        { "for k, v in pairs(p) do seen = k end", true },
        { "for i, v in ipairs(p) do seen = i end", true },
        { "v = #p", false },
        { "v = p.length()", false },
    };
    for (const bool disableFirst : { true, false })
    {
        SCOPED_TRACE(disableFirst ? "in-place controls turned off, then destroyed" : "destroyed while in place");
        auto table = MakeTable("{ 1, 2, x = 1 }");
        table->EnableInPlaceControls();
        Publish(*table, "p");
        ASSERT_TRUE(Check("p.x == 1"));
        if (disableFirst)
        {
            table->DisableInPlaceControls();
        }
        // The global p still refers to the proxy, so Lua keeps it alive while the table behind it
        // is gone.
        table.reset();
        ASSERT_TRUE(m_context.Execute("seen = nil"));
        for (const Use& use : uses)
        {
            m_trace.Clear();
            m_errors.clear();
            // Cleared before each use, so that the 0 expected from a length cannot be left over
            // from an earlier script.
            ASSERT_TRUE(m_context.Execute("v = nil"));
            // The return value is left alone because a use that is reported may well make the
            // script fail.
            m_context.Execute(use.m_script);
            EXPECT_EQ(m_trace.Asserts().size() + m_errors.size() > 0, use.m_reported) << use.m_script;
            if (!use.m_reported)
            {
                EXPECT_TRUE(Check("v == 0")) << use.m_script;
            }
        }
        // `seen` is set only inside the loop bodies, so nil proves that neither walk produced a
        // single entry.
        EXPECT_TRUE(Check("p.x == nil and seen == nil"));
    }
}

// Entries are kept by 32-bit index: a whole number outside that range names no entry, rather than the one
// its cut bits would name (2^32 is not 0).
TEST_F(ScriptPropertyTableTest, WholeNumberKeysBeyondThe32BitRangeNameNoEntry)
{
    auto table = MakeTable("{ [0] = 'zero', [1] = 'one' }");
    table->EnableInPlaceControls();
    Publish(*table, "p");
    ASSERT_TRUE(Check("p[0] == 'zero' and p[1] == 'one'"));
    // Cut to 32 bits, 4294967296 and 2^53 would both become 0, 4294967297 would become 1 and
    // -2147483649 would become 2147483647. The infinities and 0/0, which is NaN, have no integer
    // value at all. A plain Lua table raises an error when NaN is assigned as a key, but the proxy
    // has to report it and let the script go on.
    const char* const keys[] = { "4294967296", "4294967297", "-2147483649", "2^53", "math.huge", "-math.huge", "0/0" };
    for (const char* key : keys)
    {
        m_trace.Clear();
        const std::string write = std::string("p[") + key + "] = 'other'";
        EXPECT_TRUE(m_context.Execute(write.c_str())) << write;
        EXPECT_TRUE(ErrorSaid("Trying to use unsupported key type in ScriptPropertyTable")) << write;
        EXPECT_TRUE(Check((std::string("p[") + key + "] == nil").c_str())) << key;
        // Entries 0 and 1 are the ones that a cut key would overwrite, so both are checked after
        // every write.
        EXPECT_TRUE(Check("p[0] == 'zero' and p[1] == 'one'")) << key;
    }
    // The ends of the range are entries as any other.
    ASSERT_TRUE(m_context.Execute("p[2147483647] = 'top'; p[-2147483648] = 'bottom'"));
    EXPECT_TRUE(Check("p[2147483647] == 'top' and p[-2147483648] == 'bottom' and p[0] == 'zero'"));
    table->DisableInPlaceControls();
}

// Copying into a table with in-place controls tells its watchers once per entry copied in place, in the middle of the
// walk over the source's entries: a watcher may change or destroy either table there.
TEST_F(ScriptPropertyTableTest, AWatcherMayChangeOrDestroyEitherTableWhileACopyTellsIt)
{
    // Declared before the tables so that it is still in force whenever one of them is destroyed.
    VqTest::ScopedFreedMemoryPoison poison;
    enum class Reaction
    {
        DestroyTheTarget,
        DestroyTheSource,
        ReplaceTheSourcesEntries,
        EmptyTheTarget,
    };
    struct Case
    {
        const char* name;
        Reaction reaction;
    };
    const Case cases[] = {
        { "destroying the target", Reaction::DestroyTheTarget },
        { "destroying the source", Reaction::DestroyTheSource },
        { "replacing the source's entries", Reaction::ReplaceTheSourcesEntries },
        { "emptying the target", Reaction::EmptyTheTarget },
    };
    // None of the 64 names k1 to k64 occurs in the source, so copying this table into it removes
    // each entry that the outer copy is walking over and adds many new ones.
    ASSERT_TRUE(m_context.Execute("big = {} for i = 1, 64 do big['k' .. i] = i end"));
    for (const Case& c : cases)
    {
        std::unique_ptr<VQ::ScriptPropertyTable> target = MakeTable("{ g = Gauge(), h = Gauge(), n = 1 }", "target");
        std::unique_ptr<VQ::ScriptPropertyTable> source = MakeTable("{ g = Gauge(), h = Gauge(), n = 2 }", "source");
        std::unique_ptr<VQ::ScriptPropertyTable> big = MakeTable("big", "big");
        std::unique_ptr<VQ::ScriptPropertyTable> empty = MakeTable("{}", "empty");
        target->EnableInPlaceControls();
        int told = 0;
        CallingWatcher watcher(
            [&]
            {
                // Only the first notice reacts. The count rises before the reaction, so a notice
                // sent from inside it, as when the target is emptied, finds 2 or more and returns
                // instead of starting over.
                if (++told != 1)
                {
                    return;
                }
                switch (c.reaction)
                {
                case Reaction::DestroyTheTarget:
                    target.reset();
                    break;
                case Reaction::DestroyTheSource:
                    source.reset();
                    break;
                case Reaction::ReplaceTheSourcesEntries:
                    source->CloneDataFrom(big.get());
                    break;
                case Reaction::EmptyTheTarget:
                    target->CloneDataFrom(empty.get());
                    break;
                }
            });
        target->AddWatcher(&watcher);
        // The watcher may reset `target` during the call, so the call goes through a plain
        // pointer, which is not used again afterwards.
        VQ::ScriptPropertyTable* const copying = target.get();
        copying->CloneDataFrom(source.get());
        EXPECT_GE(told, 1) << c.name;
        ASSERT_EQ(target == nullptr, c.reaction == Reaction::DestroyTheTarget) << c.name;
        if (!target)
        {
            continue;
        }
        // Removed before the second copy, which would otherwise call the watcher again.
        target->RemoveWatcher(&watcher);
        if (source)
        {
            // Both still work: a copy told to no one makes the target what the source is now.
            target->CloneDataFrom(source.get());
            EXPECT_EQ(target->GetNamedCount(), source->GetNamedCount()) << c.name;
        }
        else
        {
            // Both tables began with the names g, h and n. A copy that ends early neither adds a
            // name nor reaches the point of dropping one, so the target still has three.
            EXPECT_EQ(target->GetNamedCount(), 3u) << c.name << ": the copy stops with its source";
        }
        target->DisableInPlaceControls();
    }
    EXPECT_TRUE(m_trace.Asserts().empty()) << ::testing::PrintToString(m_trace.Asserts());
}

// Entries under entity-id keys are copied by the same rule as the others: each one copied tells the watchers, who
// may destroy either table.
TEST_F(ScriptPropertyTableTest, AWatcherMayDestroyEitherTableWhileACopyOfEntityKeyedEntriesTellsIt)
{
    VqTest::ScopedFreedMemoryPoison poison;
    // Puts the ids in the globals e5, e6 and e7, because the script below needs entity ids as
    // keys.
    for (VQ::u64 id : { 5u, 6u, 7u })
    {
        PublishEntityId(id, ("e" + std::to_string(id)).c_str());
    }
    for (const bool destroyTarget : { false, true })
    {
        std::unique_ptr<VQ::ScriptPropertyTable> target = MakeTable("{}", "target");
        std::unique_ptr<VQ::ScriptPropertyTable> source = MakeTable("{}", "source");
        target->EnableInPlaceControls();
        source->EnableInPlaceControls();
        Publish(*target, "t");
        Publish(*source, "s");
        // The entries are added through the proxies, which is why the source needs in-place
        // controls for this step too. They are turned off again before the copy.
        ASSERT_TRUE(m_context.Execute("for _, e in ipairs({ e5, e6, e7 }) do t[e] = Gauge(); s[e] = Gauge() end")) << m_errors.First();
        source->DisableInPlaceControls();
        int told = 0;
        CallingWatcher watcher(
            [&]
            {
                if (++told == 1)
                {
                    destroyTarget ? target.reset() : source.reset();
                }
            });
        // Added only after the table is filled, so that `told` counts notices from the copy alone.
        target->AddWatcher(&watcher);
        VQ::ScriptPropertyTable* const copying = target.get();
        copying->CloneDataFrom(source.get());
        // Three entries were waiting to be copied. One notice means that the walk ended after the
        // first, whichever table was destroyed.
        EXPECT_EQ(told, 1) << "the copy stops with the table that went; destroying the target: " << destroyTarget;
        if (target)
        {
            target->RemoveWatcher(&watcher);
            target->DisableInPlaceControls();
        }
        // Both globals may still hold proxies of this round's tables; clearing them lets the next
        // round start without them.
        m_context.Execute("t = nil; s = nil");
    }
    EXPECT_TRUE(m_trace.Asserts().empty()) << ::testing::PrintToString(m_trace.Asserts());
}

// An entity-keyed entry that reads a new value in place tells its watchers, and through the table the table's own:
// one of them may destroy the table while the script's assignment is under way.
TEST_F(ScriptPropertyTableTest, AWatcherMayDestroyTheTableWhileAnEntityKeyedEntryReadsInPlace)
{
    VqTest::ScopedFreedMemoryPoison poison;
    PublishEntityId(5, "e5");
    std::unique_ptr<VQ::ScriptPropertyTable> table = MakeTable("{}", "table");
    table->EnableInPlaceControls();
    Publish(*table, "t");
    // Creates the entry before a watcher exists. The second assignment then finds a value of the
    // same kind under e5 and reads into it, which is the path under test.
    ASSERT_TRUE(m_context.Execute("t[e5] = Gauge()")) << m_errors.First();
    int told = 0;
    CallingWatcher watcher(
        [&]
        {
            ++told;
            // Destroys the table while its own assignment is still on the call stack, so nothing
            // after the notice may touch the table or the entry.
            table.reset();
        });
    table->AddWatcher(&watcher);
    // The script has to finish without an error although the table it assigns to disappears
    // halfway. No watcher is removed afterwards, as there is no table left to remove it from.
    ASSERT_TRUE(m_context.Execute("t[e5] = Gauge()")) << m_errors.First();
    EXPECT_EQ(told, 1);
    EXPECT_EQ(table, nullptr);
    EXPECT_TRUE(m_trace.Asserts().empty()) << ::testing::PrintToString(m_trace.Asserts());
}
