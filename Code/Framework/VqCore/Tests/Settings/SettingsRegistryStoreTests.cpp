/*
 * Pins down how the settings registry stores, reads, walks and announces values. Tests write
 * through JSON Pointer paths, then read back by type and, after a call to Record, compare the list
 * of notifications the writes caused. A second group makes changes from inside visitors,
 * notifiers, merge handlers and object loads, where the registry must refuse, postpone or survive
 * them. The object tests share a pattern: give the registry two contexts, run, then take the
 * contexts back before these locals are destroyed, since the registry in the fixture outlives
 * them.
 */
#include <VqCore/Interface/Interface.h>
#include <VqCore/RTTI/RTTI.h>
#include <VqCore/Serialization/Json/DoubleSerializer.h>
#include <VqCore/Serialization/SerializeContext.h>
#include <VqCore/Settings/SettingsRegistryImpl.h>

#include "Common/RecordingTrace.h"
#include "Math/MathJsonFixture.h"
#include <Tests/Support/CallbackMatrix.h>
#include <Tests/Support/ZeroPages.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace
{
    using VQ::SettingsRegistryImpl;
    using Registry = VQ::SettingsRegistryInterface;
    using Type = Registry::Type;
    using Signedness = Registry::Signedness;
    using SettingsType = Registry::SettingsType;
    using VisitAction = Registry::VisitAction;
    using VisitResponse = Registry::VisitResponse;

    // Copies what a notification carried, so that whole sequences can be compared after the
    // registry has moved on.
    struct Notification
    {
        std::string m_key;
        SettingsType m_type;
        std::string m_file;
        bool operator==(const Notification&) const = default;
    };
    // Found by GoogleTest through the argument's namespace, so a failed comparison prints key,
    // type number and file instead of raw bytes.
    void PrintTo(const Notification& n, std::ostream* os) { *os << n.m_key << " (" << static_cast<int>(n.m_type.m_type) << ") " << n.m_file; }

    class SettingsRegistryStore : public ::testing::Test
    {
    protected:
        // Writes made before this call stay out of the list, so a test can prepare its values
        // first and record just what it is about.
        void Record()
        {
            // The returned handler is kept in a member, because the subscription lasts no longer
            // than the handler object.
            m_handler = m_registry.RegisterNotifier([this](const Registry::NotifyEventArgs& args)
            {
                m_notifications.push_back({std::string(args.m_jsonKeyPath), args.m_type, std::string(args.m_mergeFilePath.Native())});
            });
        }

        // Declared before the handler so that the handler is destroyed first, while the registry
        // it is connected to still exists.
        SettingsRegistryImpl m_registry;
        Registry::NotifyEventHandler m_handler;
        std::vector<Notification> m_notifications;
    };

    TEST_F(SettingsRegistryStore, TypedReadsSucceedOnlyForTheStoredKind)
    {
        ASSERT_TRUE(m_registry.Set("/a/b", VQ::s64{5}));
        // Failed reads must leave the output alone, which the odd start value of -1 makes visible.
        double asDouble = -1.0;
        EXPECT_FALSE(m_registry.Get(asDouble, "/a/b"));
        EXPECT_EQ(asDouble, -1.0);
        VQ::s64 asSigned = 0;
        EXPECT_TRUE(m_registry.Get(asSigned, "/a/b"));
        EXPECT_EQ(asSigned, 5);
        // 5 fits both integer kinds, so either read succeeds; the type reported for it is signed,
        // as it was written.
        VQ::u64 asUnsigned = 0;
        EXPECT_TRUE(m_registry.Get(asUnsigned, "/a/b"));
        EXPECT_EQ(asUnsigned, 5u);
        EXPECT_EQ(m_registry.GetType("/a/b"), (SettingsType{Type::Integer, Signedness::Signed}));
        EXPECT_EQ(m_registry.GetType("/a"), (SettingsType{Type::Object, Signedness::None}));

        // 2^63 is 9223372036854775808, one more than the largest signed 64-bit value, so the
        // signed read fails while the unsigned one succeeds.
        const VQ::u64 big = VQ::u64{1} << 63;
        ASSERT_TRUE(m_registry.Set("/big", big));
        EXPECT_EQ(m_registry.GetType("/big"), (SettingsType{Type::Integer, Signedness::Unsigned}));
        EXPECT_FALSE(m_registry.Get(asSigned, "/big"));
        EXPECT_TRUE(m_registry.Get(asUnsigned, "/big"));
        EXPECT_EQ(asUnsigned, big);

        ASSERT_TRUE(m_registry.Set("/neg", VQ::s64{-1}));
        EXPECT_FALSE(m_registry.Get(asUnsigned, "/neg"));

        ASSERT_TRUE(m_registry.Set("/d", 2.5));
        EXPECT_EQ(m_registry.GetType("/d"), (SettingsType{Type::FloatingPoint, Signedness::None}));
        EXPECT_TRUE(m_registry.Get(asDouble, "/d"));
        EXPECT_EQ(asDouble, 2.5);

        ASSERT_TRUE(m_registry.Set("/flag", true));
        bool flag = false;
        EXPECT_TRUE(m_registry.Get(flag, "/flag"));
        EXPECT_TRUE(flag);
        EXPECT_FALSE(m_registry.Get(asSigned, "/flag"));

        ASSERT_TRUE(m_registry.Set("/s", "cd"));
        // A string read appends to what the caller passes in: "ab" and the stored "cd" give
        // "abcd". Callers that want the value alone start with an empty string.
        VQStd::string text = "ab";
        EXPECT_TRUE(m_registry.Get(text, "/s"));
        EXPECT_EQ(text, "abcd");
        EXPECT_FALSE(m_registry.Get(flag, "/s"));
        // A null pointer is stored as an empty string, so the key exists and reads back as text.
        ASSERT_TRUE(m_registry.Set("/null", static_cast<const char*>(nullptr)));
        text.clear();
        EXPECT_TRUE(m_registry.Get(text, "/null"));
        EXPECT_EQ(text, "");

        // A default SettingsType stands for "nothing here"; later tests use it to check that a key
        // was not made.
        EXPECT_EQ(m_registry.GetType("/missing"), SettingsType{});
        EXPECT_EQ(m_registry.GetType(""), (SettingsType{Type::Object, Signedness::None}));
    }

    TEST_F(SettingsRegistryStore, FixedStringReadsAppendWithinTheCapacity)
    {
        VqTest::RecordingTrace capture;
        ASSERT_TRUE(m_registry.Set("/s", "cd"));
        // 1023 characters fit an empty fixed string but not one that already holds four.
        ASSERT_TRUE(m_registry.Set("/long", VQStd::string_view(std::string(1023, 'x'))));
        ASSERT_TRUE(m_registry.Set("/n", VQ::s64{1}));
        Registry::FixedValueString text("ab");
        EXPECT_TRUE(m_registry.Get(text, "/s"));
        EXPECT_EQ(text, "abcd");
        // The wrong kind and a missing key fail without a report; the fixed string keeps its text.
        EXPECT_FALSE(m_registry.Get(text, "/n"));
        EXPECT_FALSE(m_registry.Get(text, "/missing"));
        EXPECT_EQ(text, "abcd");
        EXPECT_TRUE(capture.Asserts().empty());
        // Too long to append: reported, nothing appended, and the read fails: the caller must not take
        // what it had for the value.
        EXPECT_FALSE(m_registry.Get(text, "/long"));
        EXPECT_EQ(text, "abcd");
        ASSERT_EQ(capture.Asserts().size(), 1u);
        // 4 characters held plus 1023 stored make 1027, over the 1024 the string can take.
        EXPECT_EQ(capture.Asserts()[0], "New string size of 1027 cannot fit in a fixed_string of size 1024");
        text.clear();
        EXPECT_TRUE(m_registry.Get(text, "/long"));
        EXPECT_EQ(text.size(), 1023u);
    }

    TEST_F(SettingsRegistryStore, CreatingAPathReplacesWhatLiesInTheWay)
    {
        ASSERT_TRUE(m_registry.Set("/x", "text"));
        // The string at /x cannot hold a member, so it is replaced by an object; the old text is
        // lost without a failure.
        ASSERT_TRUE(m_registry.Set("/x/y", VQ::s64{1}));
        EXPECT_EQ(m_registry.GetType("/x"), (SettingsType{Type::Object, Signedness::None}));

        // Nothing is at /list yet, and the number after it makes the new container an array:
        // [null, null, true].
        ASSERT_TRUE(m_registry.Set("/list/2", true));
        EXPECT_EQ(m_registry.GetType("/list"), (SettingsType{Type::Array, Signedness::None}));
        EXPECT_EQ(m_registry.GetType("/list/0"), (SettingsType{Type::Null, Signedness::None}));
        // In a JSON Pointer "-" stands for the place after the last element, here index 3.
        ASSERT_TRUE(m_registry.Set("/list/-", "end"));
        VQStd::string last;
        EXPECT_TRUE(m_registry.Get(last, "/list/3"));
        EXPECT_EQ(last, "end");
    }

    TEST_F(SettingsRegistryStore, AnIndexFarPastAnArraysEndIsRefusedNotPadded)
    {
        // An index pads its array with nulls up to it: the largest one asked for 64 GiB of nulls and crashed
        // the process on the failed allocation, from a key path given on the command line. Up to 2^20 nulls
        // (16 MiB) are still padded.
        ASSERT_TRUE(m_registry.Set("/list/2", true));
        struct Case
        {
            const char* m_path;
            bool m_written;
        };
        // What counts is the nulls to be added, not the index itself. /list holds 3 elements, so
        // /list/1048579 needs 1048576 of them, exactly 2^20, and passes; /scalar would start an
        // array from nothing and needs 1048577, one too many. The last path runs after /list has
        // grown and has a name where an index belongs.
        const Case cases[] = {
            { "/list/4294967294", false },
            { "/fresh/4294967294", false },
            { "/list/-/4294967294", false },
            { "/scalar/1048577", false },
            { "/list/1048579", true },
            { "/list/name/4294967294", false },
        };
        ASSERT_TRUE(m_registry.Set("/scalar", VQ::s64{4}));
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_path);
            VqTest::RecordingTrace trace;
            EXPECT_EQ(m_registry.Set(c.m_path, true), c.m_written);
            if (!c.m_written)
            {
                ASSERT_EQ(trace.Errors().size(), 1u);
                EXPECT_NE(trace.Errors()[0].find("nulls"), std::string::npos) << trace.Errors()[0];
            }
        }
        // Nothing refused was made on the way: the list keeps its length, no other key came to be.
        EXPECT_EQ(m_registry.GetType("/fresh"), SettingsType{});
        // The scalar in the way is replaced by a write that succeeds, but a refused write leaves
        // it as it was.
        EXPECT_EQ(m_registry.GetType("/scalar"), (SettingsType{ Type::Integer, Signedness::Signed }));
        bool last = false;
        EXPECT_TRUE(m_registry.Get(last, "/list/1048579"));
        EXPECT_TRUE(last);
        // The list ends at the index written into it, with nothing appended after that by the last
        // refused path.
        EXPECT_EQ(m_registry.GetType("/list/1048580"), SettingsType{});
    }

    TEST_F(SettingsRegistryStore, AStringLongerThanAStoredStringHoldsIsRefusedNotCut)
    {
        // A stored string counts its length in 32 bits: a value of 4 GiB + 16 bytes was stored as its first
        // 16 bytes, and the write reported done.
        const VqTest::ZeroPages text((std::size_t(1) << 32) + 16);
        ASSERT_NE(text.Data(), nullptr);
        Record();
        VqTest::RecordingTrace trace;
        EXPECT_FALSE(m_registry.Set("/long", VQStd::string_view(reinterpret_cast<const char*>(text.Data()), text.Size())));
        ASSERT_EQ(trace.Errors().size(), 1u);
        // The report gives the full length, 2^32 + 16 = 4294967312, and not the 16 left of it in
        // 32 bits.
        EXPECT_NE(trace.Errors()[0].find("4294967312"), std::string::npos) << trace.Errors()[0];
        EXPECT_EQ(m_registry.GetType("/long"), SettingsType{});
        EXPECT_TRUE(m_notifications.empty());
    }

    TEST_F(SettingsRegistryStore, InvalidPointersFailEverywhereAndNotifyNothing)
    {
        Record();
        // Set to a value no write here uses, to show that a failed read does not touch it.
        VQ::s64 value = 7;
        EXPECT_FALSE(m_registry.Set("no/leading/slash", VQ::s64{1}));
        EXPECT_FALSE(m_registry.Get(value, "no/leading/slash"));
        // In a JSON Pointer "~" may be followed by 0 or 1 alone, so "~2" makes the whole path
        // invalid.
        EXPECT_FALSE(m_registry.Remove("/bad~2escape"));
        EXPECT_EQ(m_registry.GetType("/bad~2escape"), SettingsType{});
        EXPECT_FALSE(m_registry.Visit([](const Registry::VisitArgs&, VisitAction) { return VisitResponse::Continue; }, "x"));
        EXPECT_EQ(value, 7);
        EXPECT_TRUE(m_notifications.empty());
    }

    TEST_F(SettingsRegistryStore, LegacyPrefixesReachTheStoredRoots)
    {
        Record();
        // Writes and reads map the old root /ZENO to /XELT, so either name reaches the same value.
        ASSERT_TRUE(m_registry.Set("/ZENO/Foo", true));
        bool value = false;
        EXPECT_TRUE(m_registry.Get(value, "/XELT/Foo"));
        EXPECT_TRUE(value);
        EXPECT_EQ(m_registry.GetType("/ZENO/Foo"), (SettingsType{Type::Boolean, Signedness::None}));
        // No object named ZENO was made, which shows the value was stored under the mapped root
        // and not under both.
        EXPECT_EQ(m_registry.GetType("/ZENO"), SettingsType{});

        // This write is announced twice, as the list below shows: by the path it was given and by
        // its old name /ZENO/Lumora/X, so that listeners on the old name hear it.
        ASSERT_TRUE(m_registry.Set("/XELT/Render/X", VQ::s64{1}));
        // Reachable through /Morva/Quillon as well, yet announced just once, under the path it was
        // given.
        ASSERT_TRUE(m_registry.Set("/Vantor/DazazIredizire/Y", VQ::s64{2}));
        VQ::s64 number = 0;
        EXPECT_TRUE(m_registry.Get(number, "/Morva/Quillon/Y"));
        EXPECT_EQ(number, 2);
        EXPECT_TRUE(m_registry.Get(number, "/ZENO/Lumora/X"));
        EXPECT_EQ(number, 1);

        const SettingsType boolean{Type::Boolean, Signedness::None};
        const SettingsType integer{Type::Integer, Signedness::Signed};
        // The keys are as the writer gave them: the first entry says /ZENO/Foo although the value
        // lies under /XELT.
        EXPECT_EQ(m_notifications, (std::vector<Notification>{
                                       {"/ZENO/Foo", boolean, "<in-memory>"},
                                       {"/XELT/Render/X", integer, "<in-memory>"},
                                       {"/ZENO/Lumora/X", integer, "<in-memory>"},
                                       {"/Vantor/DazazIredizire/Y", integer, "<in-memory>"},
                                   }));
    }

    // Handlers of the root must not be told of a change there when a long key changed: the notification
    // carries the key as it was set.
    TEST_F(SettingsRegistryStore, KeyPathsPastTheCapacityAreReportedAndNotAliased)
    {
        Record();
        VqTest::RecordingTrace capture;
        // "/ZENO/" has 6 characters, so the path is 1030 long, over the 1024 named in the report.
        const std::string longKey = "/ZENO/" + std::string(1024, 'k');
        // The write still goes through; it is the mapping to the new root that is given up.
        ASSERT_TRUE(m_registry.Set(longKey, true));
        // One report when the key is prepared.
        EXPECT_EQ(capture.Asserts(), std::vector<std::string>{ "New string size of 1030 cannot fit in a fixed_string of size 1024" });
        // Not aliased: the value sits under the legacy root.
        EXPECT_EQ(m_registry.GetType("/ZENO"), (SettingsType{Type::Object, Signedness::None}));
        ASSERT_EQ(m_notifications.size(), 1u);
        EXPECT_EQ(m_notifications[0].m_key, longKey);
    }

    TEST_F(SettingsRegistryStore, RemoveNotifiesOnlyWhenSomethingWasErased)
    {
        ASSERT_TRUE(m_registry.Set("/a/b", VQ::s64{1}));
        Record();
        EXPECT_TRUE(m_registry.Remove("/a/b"));
        EXPECT_FALSE(m_registry.Remove("/a/b"));
        EXPECT_FALSE(m_registry.Remove("/never/there"));
        EXPECT_EQ(m_registry.GetType("/a/b"), SettingsType{});
        // Removing the last member leaves its parent behind as an empty object.
        EXPECT_EQ(m_registry.GetType("/a"), (SettingsType{Type::Object, Signedness::None}));
        // The type in the notification is the default one, since no value is left at the key; the
        // two failed removals add nothing.
        EXPECT_EQ(m_notifications, (std::vector<Notification>{{"/a/b", {}, "<in-memory>"}}));
    }

    TEST_F(SettingsRegistryStore, ANotifierThatRemovesWhatItHearsAboutComesToRest)
    {
        // A listener that drops every key it is told about is heard once for the write and once for
        // its own removal; a removal of nothing must not start another round.
        constexpr int Bound = 100;
        int heard = 0;
        auto handler = m_registry.RegisterNotifier([&](const Registry::NotifyEventArgs& args)
        {
            // The bound ends the exchange if a removal of nothing were announced, so a failure
            // shows as a count instead of an endless loop.
            if (++heard < Bound)
            {
                m_registry.Remove(args.m_jsonKeyPath);
            }
        });
        ASSERT_TRUE(m_registry.Set("/dropped", true));
        // Heard once for the write; the removal made there is heard as well, and the second
        // removal finds nothing and stays silent.
        EXPECT_EQ(heard, 2);
        EXPECT_EQ(m_registry.GetType("/dropped"), SettingsType{});
    }

    TEST_F(SettingsRegistryStore, VisitWalksInDocumentOrderWithPathsAndNames)
    {
        ASSERT_TRUE(m_registry.Set("/o/s", "t"));
        // "~1" escapes a slash, so this is one member named "a/b"; the 0 after it makes the member
        // an array.
        ASSERT_TRUE(m_registry.Set("/o/a~1b/0", VQ::u64{1} << 63));
        ASSERT_TRUE(m_registry.Set("/o/a~1b/1", 0.5));
        ASSERT_TRUE(m_registry.Set("/n", false));

        struct Recorder : Registry::Visitor
        {
            // Asked on entry to a container, at a plain value and on leaving; for a plain value
            // the Visit overload of its type follows.
            VisitResponse Traverse(const Registry::VisitArgs& args, VisitAction action) override
            {
                // Indexed by the action's number, so it depends on Begin, Value and End being 0, 1
                // and 2 in that order.
                const char* actions[] = {"Begin", "Value", "End"};
                m_log.push_back(std::string(actions[static_cast<int>(action)]) + " " + std::string(args.m_jsonKeyPath) + " [" +
                                std::string(args.m_fieldName) + "] " + std::to_string(static_cast<int>(args.m_type.m_type)));
                return VisitResponse::Continue;
            }
            void Visit(const Registry::VisitArgs&, bool value) override { m_log.push_back(value ? "bool true" : "bool false"); }
            void Visit(const Registry::VisitArgs&, VQ::u64 value) override { m_log.push_back("u64 " + std::to_string(value)); }
            void Visit(const Registry::VisitArgs&, double value) override { m_log.push_back("double " + std::to_string(value)); }
            void Visit(const Registry::VisitArgs&, VQStd::string_view value) override { m_log.push_back("string " + std::string(value)); }
            std::vector<std::string> m_log;
        } recorder;
        EXPECT_TRUE(m_registry.Visit(recorder, ""));
        // The order is that of insertion: /o before /n and "s" before "a/b", not alphabetical.
        // Paths keep the "~1" escape while field names are unescaped, and the root has neither.
        // The closing numbers are the type's enum values, for example 7 for an object and 6 for an
        // array.
        EXPECT_EQ(recorder.m_log, (std::vector<std::string>{
                                      "Begin  [] 7",
                                      "Begin /o [o] 7",
                                      "Value /o/s [s] 5",
                                      "string t",
                                      "Begin /o/a~1b [a/b] 6",
                                      "Value /o/a~1b/0 [0] 3",
                                      "u64 9223372036854775808",
                                      "Value /o/a~1b/1 [1] 4",
                                      "double 0.500000",
                                      "End /o/a~1b [a/b] 6",
                                      "End /o [o] 7",
                                      "Value /n [n] 2",
                                      "bool false",
                                      "End  [] 7",
                                  }));

        // A walk may start below the root; its start is reported with its full path. The six lines
        // are Begin, twice a value with its number, and End.
        Recorder sub;
        EXPECT_TRUE(m_registry.Visit(sub, "/o/a~1b"));
        EXPECT_EQ(sub.m_log.front(), "Begin /o/a~1b [a/b] 6");
        EXPECT_EQ(sub.m_log.size(), 6u);
        EXPECT_FALSE(m_registry.Visit(sub, "/absent"));
    }

    TEST_F(SettingsRegistryStore, SkipLeavesOutChildrenAndDoneEndsTheWalk)
    {
        ASSERT_TRUE(m_registry.Set("/a/x", VQ::s64{1}));
        ASSERT_TRUE(m_registry.Set("/b/y", VQ::s64{2}));
        ASSERT_TRUE(m_registry.Set("/c", VQ::s64{3}));
        std::vector<std::string> seen;
        // Walks the whole tree and logs paths, with "$" added on leaving a container. "-" matches
        // no path, so it switches the skip or the stop off.
        const auto walk = [&](VQStd::string_view skipAt, VQStd::string_view doneAt)
        {
            seen.clear();
            return m_registry.Visit([&](const Registry::VisitArgs& args, VisitAction action)
            {
                seen.push_back(std::string(args.m_jsonKeyPath) + (action == VisitAction::End ? "$" : ""));
                if (action == VisitAction::Begin && args.m_jsonKeyPath == skipAt)
                {
                    return VisitResponse::Skip;
                }
                return args.m_jsonKeyPath == doneAt ? VisitResponse::Done : VisitResponse::Continue;
            }, "");
        };
        EXPECT_TRUE(walk("/a", "-"));
        // A skipped container is not left either: /a has no "/a$" and the walk goes on with /b.
        EXPECT_EQ(seen, (std::vector<std::string>{"", "/a", "/b", "/b/y", "/b$", "/c", "$"}));
        EXPECT_TRUE(walk("", "/b/y"));
        // Skipping the root leaves nothing to walk, so the stop at /b/y is not reached.
        EXPECT_EQ(seen, (std::vector<std::string>{""}));
        EXPECT_TRUE(walk("-", "/b/y"));
        // Done ends the walk on the spot, without the closing calls for /b and the root; Visit
        // still answers true.
        EXPECT_EQ(seen, (std::vector<std::string>{"", "/a", "/a/x", "/a$", "/b", "/b/y"}));
    }

    TEST_F(SettingsRegistryStore, MutationDuringVisitIsReported)
    {
        VqTest::RecordingTrace trace;
        ASSERT_TRUE(m_registry.Set("/a", VQ::s64{1}));
        m_registry.Visit([this](const Registry::VisitArgs& args, VisitAction action)
        {
            if (action == VisitAction::Value)
            {
                VQ::s64 value = 0;
                // Reads from inside a visit are allowed; the write after them is what gets
                // reported.
                EXPECT_TRUE(args.m_registry.GetType(args.m_jsonKeyPath).m_type == Type::Integer);
                EXPECT_TRUE(m_registry.Get(value, args.m_jsonKeyPath));
                m_registry.Set("/b", VQ::s64{2});
            }
            return VisitResponse::Continue;
        }, "/a");
        ASSERT_EQ(trace.Asserts().size(), 1u);
        // The depth is 1 as the walk starts at the value itself; a value inside the object it
        // starts from gives 2, as in the next test.
        EXPECT_EQ(trace.Asserts()[0],
                  "Attempt to mutate the Settings Registry while visiting, this may invalidate visitor iterators and cause crashes.  Visit depth is 1");
    }

    // A visitor that writes to what it walks (removes the value it is at, adds a sibling, merges
    // over the walked object) would move the members under the walk: values were skipped or seen
    // twice. Such writes are refused and reported; the walk sees every value once. A write from
    // another thread meanwhile is no such write: it waits for the walk and lands, unreported.
    TEST_F(SettingsRegistryStore, AVisitorsOwnWritesAreRefusedAndOtherThreadsWaitForTheWalk)
    {
        VqTest::RecordingTrace trace;
        for (const char* key : {"/a/x", "/a/y", "/a/z"})
        {
            ASSERT_TRUE(m_registry.Set(key, VQ::s64{1}));
        }
        std::vector<std::string> seen;
        // Declared outside the visitor because it may be joined only after the walk: the thread
        // waits for the walk, so a join inside it would hang.
        std::thread other;
        std::atomic<bool> otherStarted{false};
        m_registry.Visit([&](const Registry::VisitArgs& args, VisitAction action)
        {
            if (action != VisitAction::Value)
            {
                return VisitResponse::Continue;
            }
            seen.emplace_back(args.m_jsonKeyPath);
            if (args.m_jsonKeyPath == "/a/x")
            {
                EXPECT_FALSE(m_registry.Remove("/a/x"));
                EXPECT_FALSE(m_registry.Set("/a/w", VQ::s64{2}));
                EXPECT_FALSE(m_registry.MergeSettings(R"({"a": {"v": 3}})", Registry::Format::JsonMergePatch));
                other = std::thread([&] { otherStarted = true; EXPECT_TRUE(m_registry.Set("/b", VQ::s64{4})); });
                while (!otherStarted)
                {
                    std::this_thread::yield();
                }
                // The flag says the thread runs, not that it has reached the registry; the pause
                // gives its write time to meet the walk. Should it come later, the checks hold all
                // the same.
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            return VisitResponse::Continue;
        }, "/a");
        other.join();
        EXPECT_EQ(seen, (std::vector<std::string>{"/a/x", "/a/y", "/a/z"}));
        VQ::s64 value = 0;
        EXPECT_TRUE(m_registry.Get(value, "/a/x"));
        EXPECT_EQ(m_registry.GetType("/a/w").m_type, Type::NoType);
        EXPECT_EQ(m_registry.GetType("/a/v").m_type, Type::NoType);
        EXPECT_TRUE(m_registry.Get(value, "/b"));
        EXPECT_EQ(value, 4);
        const std::string refused =
            "Attempt to mutate the Settings Registry while visiting, this may invalidate visitor iterators and cause crashes.  Visit depth is 2";
        // Three reports for three refused writes, and none for the write that waited.
        EXPECT_EQ(trace.Asserts(), (std::vector<std::string>{refused, refused, refused}));
    }

    TEST_F(SettingsRegistryStore, NotificationsFromHandlersArriveAfterTheHandlerReturns)
    {
        std::vector<std::string> order;
        // Lives outside the handlers, so the late registration outlasts the call that makes it.
        Registry::NotifyEventHandler late;
        bool registeredLate = false;
        auto first = m_registry.RegisterNotifier([&](const Registry::NotifyEventArgs& args)
        {
            order.push_back("first " + std::string(args.m_jsonKeyPath));
            // Only for /a: without the check the write to /b would start another one, without end.
            if (args.m_jsonKeyPath == "/a")
            {
                m_registry.Set("/b", VQ::s64{2});
                order.push_back("first returns from set");
                // A handler that joins now misses this delivery but gets the next.
                late = m_registry.RegisterNotifier([&](const Registry::NotifyEventArgs& lateArgs)
                {
                    order.push_back("late " + std::string(lateArgs.m_jsonKeyPath));
                });
                registeredLate = true;
            }
        });
        auto second = m_registry.RegisterNotifier([&](const Registry::NotifyEventArgs& args)
        {
            order.push_back("second " + std::string(args.m_jsonKeyPath));
        });
        ASSERT_TRUE(m_registry.Set("/a", VQ::s64{1}));
        ASSERT_TRUE(registeredLate);
        // The write to /b returns at once, but both handlers hear of /a before /b is announced.
        // "late" misses /b as well, though it joined before that announcement: /b belongs to the
        // same round of deliveries.
        EXPECT_EQ(order, (std::vector<std::string>{"first /a", "first returns from set", "second /a", "first /b", "second /b"}));
        order.clear();
        ASSERT_TRUE(m_registry.Set("/c", VQ::s64{3}));
        EXPECT_EQ(order, (std::vector<std::string>{"first /c", "second /c", "late /c"}));

        order.clear();
        // The handler objects are still alive here, so silence comes from the clearing and not
        // from their end.
        m_registry.ClearNotifiers();
        ASSERT_TRUE(m_registry.Set("/d", VQ::s64{4}));
        EXPECT_TRUE(order.empty());
    }

    // Clearing the notifiers while a notification is delivered, from inside a handler or from another thread, drops
    // the handlers of that delivery too: none of them hears of a later change. Handlers registered after the clear
    // stay.
    TEST(SettingsRegistryNotifiers, ClearingDuringADeliveryDisconnectsTheDeliveringHandlers)
    {
        for (const bool fromAnotherThread : { false, true })
        {
            SCOPED_TRACE(fromAnotherThread ? "cleared from another thread" : "cleared from inside a handler");
            SettingsRegistryImpl registry;
            std::vector<std::string> heard;
            Registry::NotifyEventHandler registeredAfter;
            const auto clear = [&]
            {
                if (fromAnotherThread)
                {
                    // Joined at once, inside the delivery: clearing must not wait for the delivery
                    // to finish, or both threads would stand still.
                    std::thread([&registry] { registry.ClearNotifiers(); }).join();
                }
                else
                {
                    registry.ClearNotifiers();
                }
                registeredAfter = registry.RegisterNotifier(
                    [&heard](const Registry::NotifyEventArgs& args) { heard.push_back("after " + std::string(args.m_jsonKeyPath)); });
            };
            auto clearing = registry.RegisterNotifier([&](const Registry::NotifyEventArgs& args)
            {
                heard.push_back("clearing " + std::string(args.m_jsonKeyPath));
                if (args.m_jsonKeyPath == "/clear")
                {
                    clear();
                }
            });
            auto other = registry.RegisterNotifier(
                [&heard](const Registry::NotifyEventArgs& args) { heard.push_back("other " + std::string(args.m_jsonKeyPath)); });
            ASSERT_TRUE(registry.Set("/clear", VQ::s64{1}));
            // What "other" heard of /clear itself is left open; the test is about the change after
            // it.
            heard.clear();
            ASSERT_TRUE(registry.Set("/later", VQ::s64{2}));
            EXPECT_EQ(heard, std::vector<std::string>{ "after /later" });
        }
    }

    TEST_F(SettingsRegistryStore, RejectedHandlersAreReported)
    {
        VqTest::RecordingTrace trace;
        // A default-built handler has no callback and is the first report; the connected one
        // offered again is the second.
        Registry::NotifyEventHandler empty;
        m_registry.RegisterNotifier(empty);
        auto connected = m_registry.RegisterNotifier([](const Registry::NotifyEventArgs&) {});
        m_registry.RegisterNotifier(connected);
        EXPECT_EQ(trace.Asserts(), (std::vector<std::string>{"Handler callback is null",
                                                             "Handler is already registered to an event, binding a handler to multiple events is unsupported"}));
    }

    TEST_F(SettingsRegistryStore, IsFoundThroughTheInterfaceRegistryAndItsTypeIdentity)
    {
        ASSERT_TRUE(VQ::Interface<Registry>::Register(&m_registry));
        EXPECT_EQ(VQ::Interface<Registry>::Get(), &m_registry);
        EXPECT_STREQ(m_registry.RTTI_GetTypeName(), "VQ::SettingsRegistryImpl");
        EXPECT_TRUE(m_registry.RTTI_IsTypeOf(VQ::VqTypeInfo<Registry>::Uuid()));
        Registry* base = &m_registry;
        EXPECT_EQ(VQ::RttiCast<SettingsRegistryImpl>(base), &m_registry);
        // The registry is a member of the fixture and goes with it; left registered, the interface
        // would point at a dead object.
        EXPECT_TRUE(VQ::Interface<Registry>::Unregister(&m_registry));
        EXPECT_EQ(VQ::Interface<Registry>::Get(), nullptr);
    }

    TEST_F(SettingsRegistryStore, ConcurrentWritersEachNotifyOnce)
    {
        // Atomic because the four threads may deliver notifications at the same time.
        std::atomic<int> delivered{0};
        auto counter = m_registry.RegisterNotifier([&delivered](const Registry::NotifyEventArgs&) { delivered.fetch_add(1); });
        constexpr int Threads = 4;
        constexpr int WritesPerThread = 200;
        std::vector<std::thread> writers;
        for (int t = 0; t < Threads; ++t)
        {
            writers.emplace_back([this, t]
            {
                for (int i = 0; i < WritesPerThread; ++i)
                {
                    // A subtree per thread, so no write replaces another's value. The indexes
                    // count up from 0, so the array under /t0 grows by one element at a time and
                    // needs no nulls.
                    m_registry.Set("/t" + std::to_string(t) + "/" + std::to_string(i), VQ::s64{i});
                }
            });
        }
        for (std::thread& writer : writers)
        {
            // After the last join the 4 * 200 = 800 notifications must have gone out; none may be
            // left waiting for a later write.
            writer.join();
        }
        EXPECT_EQ(delivered.load(), Threads * WritesPerThread);
        VQ::s64 value = 0;
        EXPECT_TRUE(m_registry.Get(value, "/t3/199"));
        EXPECT_EQ(value, 199);
    }

    // A stored object may become any kind of value; the handlers are told which.
    TEST_F(SettingsRegistryStore, WritesDeeperThanADocumentMayNestAreRefused)
    {
        // Visits, dumps and patches walk the settings recursively: a key path of 100,000 levels would take them
        // as deep. 511 names below the root are as deep as a merged document may nest.
        const auto pathOf = [](int levels)
        {
            std::string path;
            for (int i = 0; i < levels; ++i)
            {
                path += "/a";
            }
            return path;
        };
        const std::string deepest = pathOf(511);
        const std::string tooDeep = pathOf(100000);
        VQ::SerializeContext serializeContext;
        VQ::JsonRegistrationContext registration;
        registration.Serializer<VqTest::JsonFloatStandIn>()->HandlesTypeId(VQ::VqTypeInfo<float>::Uuid());
        m_registry.SetContext(&serializeContext);
        m_registry.SetContext(&registration);
        const float speed = 2.5f;
        struct Case { const char* how; std::function<bool(const std::string&)> write; };
        // Four ways a key path reaches the store; a limit kept in one of them would leave the
        // others open.
        const Case cases[] = {
            {"Set", [this](const std::string& path) { return m_registry.Set(path, true); }},
            {"Set text", [this](const std::string& path) { return m_registry.Set(path, "text"); }},
            {"SetObject", [&](const std::string& path) { return m_registry.SetObject(path, &speed, VQ::VqTypeInfo<float>::Uuid()); }},
            {"merge anchor", [this](const std::string& path)
                { return static_cast<bool>(m_registry.MergeSettings(R"({"v": 1})", Registry::Format::JsonMergePatch, path)); }},
        };
        for (const Case& c : cases)
        {
            // Takes out the tree the previous case built; in the first round there is nothing to
            // remove and the answer does not matter.
            m_registry.Remove("/a");
            VqTest::RecordingTrace capture;
            EXPECT_FALSE(c.write(tooDeep)) << c.how;
            EXPECT_EQ(m_registry.GetType("/a"), SettingsType{}) << c.how;
            EXPECT_TRUE(c.write(deepest)) << c.how;
            int visited = 0;
            EXPECT_TRUE(m_registry.Visit([&visited](const Registry::VisitArgs&, VisitAction) { ++visited; return VisitResponse::Continue; }, ""));
            // The walk passes the root and 511 names, so it reports more than 511 steps; this
            // shows that the deepest allowed tree can be walked.
            EXPECT_GT(visited, 511) << c.how;
        }
        m_registry.SetContext(static_cast<VQ::SerializeContext*>(nullptr));
        m_registry.SetContext(static_cast<VQ::JsonRegistrationContext*>(nullptr));
        // In removal mode the same call takes the serializer back out, before the registration
        // context is destroyed.
        registration.EnableRemoveReflection();
        registration.Serializer<VqTest::JsonFloatStandIn>()->HandlesTypeId(VQ::VqTypeInfo<float>::Uuid());
        registration.DisableRemoveReflection();
    }

    TEST_F(SettingsRegistryStore, SetObjectNotifiesTheKindOfValueItStored)
    {
        VQ::SerializeContext serializeContext;
        VQ::JsonRegistrationContext registration;
        registration.Serializer<VqTest::JsonFloatStandIn>()->HandlesTypeId(VQ::VqTypeInfo<float>::Uuid());
        m_registry.SetContext(&serializeContext);
        m_registry.SetContext(&registration);
        Record();
        const float value = 2.5f;
        // The caller passes a pointer and a type id; what the serializer makes of them, here a
        // number, decides the type announced.
        EXPECT_TRUE(m_registry.SetObject("/speed", &value, VQ::VqTypeInfo<float>::Uuid()));
        const SettingsType floatingPoint{Type::FloatingPoint, Signedness::None};
        EXPECT_EQ(m_registry.GetType("/speed"), floatingPoint);
        EXPECT_EQ(m_notifications, (std::vector<Notification>{{"/speed", floatingPoint, "<in-memory>"}}));
        // As for Set: an index far past an array's end is refused, not padded up to.
        {
            VqTest::RecordingTrace trace;
            // The array at /far would need 4294967294 nulls, so neither it nor /far is made, and
            // the one notification so far stays the only one.
            EXPECT_FALSE(m_registry.SetObject("/far/4294967294", &value, VQ::VqTypeInfo<float>::Uuid()));
            EXPECT_EQ(trace.Errors().size(), 1u);
        }
        EXPECT_EQ(m_registry.GetType("/far"), SettingsType{});
        EXPECT_EQ(m_notifications.size(), 1u);
        m_registry.SetContext(static_cast<VQ::SerializeContext*>(nullptr));
        m_registry.SetContext(static_cast<VQ::JsonRegistrationContext*>(nullptr));
        registration.EnableRemoveReflection();
        registration.Serializer<VqTest::JsonFloatStandIn>()->HandlesTypeId(VQ::VqTypeInfo<float>::Uuid());
        registration.DisableRemoveReflection();
    }

    // A float serializer that runs a hook of the test's before each value it reads.
    class JsonFloatProbe : public VqTest::JsonFloatStandIn
    {
    public:
        VQ_RTTI(JsonFloatProbe, "{6D2F8B1E-4C3A-4E7D-9B05-1A8C3E6F2D71}", VqTest::JsonFloatStandIn)

        VQ::JsonSerializationResult::Result Load(void* output, const VQ::Uuid& typeId, const rapidjson::Value& input,
                                                 VQ::JsonDeserializerContext& context) override
        {
            if (s_hook)
            {
                // Taken out before it is called, so an armed hook runs once: for a pair it fires
                // at the first float loaded, and one that throws is already cleared.
                std::exchange(s_hook, nullptr)();
            }
            return JsonFloatStandIn::Load(output, typeId, input, context);
        }

        // Static because the registration context makes the serializer itself, which leaves a test
        // no instance to hand the hook to.
        static inline std::function<void()> s_hook;
    };

    // Has two floats so that a value is still to be read after the hook has run at the other.
    struct ProbedPair
    {
        VQ_TYPE_INFO(ProbedPair, "{3B7E1C9A-5D24-4F86-A0C3-8E2B6D4F1A95}");
        float m_first = 0.0f;
        float m_second = 0.0f;
    };

    // An object is loaded from the stored value in place: a serializer that writes to the registry meanwhile
    // (removes the value being read, adds to it, merges over it) moved its members under the load, which then
    // read a value that was no longer there. Such writes are refused, as a visitor's are, and the load reads
    // what was stored.
    TEST_F(SettingsRegistryStore, SetObjectOfANumberJsonHasNoFormForIsRefusedAndKeepsTheValue)
    {
        // The store left such a number out and went on: the setting became {} and the set answered success.
        VQ::SerializeContext serializeContext;
        VQ::JsonRegistrationContext registration;
        registration.Serializer<VQ::JsonFloatSerializer>()->HandlesTypeId(VQ::VqTypeInfo<float>::Uuid());
        m_registry.SetContext(&serializeContext);
        m_registry.SetContext(&registration);
        const float kept = 2.5f;
        ASSERT_TRUE(m_registry.SetObject("/gain", &kept, VQ::VqTypeInfo<float>::Uuid()));
        // JSON numbers can express neither NaN nor an infinity, so there is no text the setting
        // could be stored as.
        for (const float bad : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                 -std::numeric_limits<float>::infinity() })
        {
            SCOPED_TRACE(bad);
            VqTest::RecordingTrace trace;
            EXPECT_FALSE(m_registry.SetObject("/gain", &bad, VQ::VqTypeInfo<float>::Uuid()));
            double read = 0.0;
            // The old value is still there after the refusal; 2.5 is exact in float and double, so
            // it can be compared directly.
            EXPECT_TRUE(m_registry.Get(read, "/gain"));
            EXPECT_EQ(read, 2.5);
        }
        m_registry.SetContext(static_cast<VQ::SerializeContext*>(nullptr));
        m_registry.SetContext(static_cast<VQ::JsonRegistrationContext*>(nullptr));
        registration.EnableRemoveReflection();
        registration.Serializer<VQ::JsonFloatSerializer>()->HandlesTypeId(VQ::VqTypeInfo<float>::Uuid());
        registration.DisableRemoveReflection();
    }

    TEST_F(SettingsRegistryStore, WritesFromInsideAnObjectLoadAreRefused)
    {
        VqTest::RecordingTrace trace;
        VQ::SerializeContext serializeContext;
        // The names given here must match the members of the merged JSON, or the load finds
        // nothing for them.
        serializeContext.Class<ProbedPair>()->Field("first", &ProbedPair::m_first)->Field("second", &ProbedPair::m_second);
        VQ::JsonRegistrationContext registration;
        registration.Serializer<JsonFloatProbe>()->HandlesTypeId(VQ::VqTypeInfo<float>::Uuid());
        m_registry.SetContext(&serializeContext);
        m_registry.SetContext(&registration);
        ASSERT_TRUE(m_registry.MergeSettings(R"({"pair": {"first": 1.0, "second": 2.0}})", Registry::Format::JsonMergePatch));

        // Shows that the hook ran at all; without it the checks inside could be skipped and the
        // test still pass.
        bool hookRan = false;
        JsonFloatProbe::s_hook = [&]
        {
            hookRan = true;
            const float third = 3.0f;
            EXPECT_FALSE(m_registry.Remove("/pair"));
            EXPECT_FALSE(m_registry.Set("/pair/extra", VQ::s64{3}));
            EXPECT_FALSE(m_registry.SetObject("/pair/third", &third, VQ::VqTypeInfo<float>::Uuid()));
            EXPECT_FALSE(m_registry.MergeSettings(R"({"pair": {"first": 7.0}})", Registry::Format::JsonMergePatch));
            double stored = 0.0;
            EXPECT_TRUE(m_registry.Get(stored, "/pair/second"));
        };
        ProbedPair pair;
        EXPECT_TRUE(m_registry.GetObject(pair, "/pair"));
        EXPECT_TRUE(hookRan);
        // The pair holds what was merged at the start, 1.0 and not the 7.0 of the refused merge.
        EXPECT_EQ(pair.m_first, 1.0f);
        EXPECT_EQ(pair.m_second, 2.0f);
        EXPECT_EQ(m_registry.GetType("/pair/extra").m_type, Type::NoType);
        // Four reports: the removal, the set, the object set and the merge. The read in the hook
        // adds none.
        EXPECT_EQ(trace.Asserts().size(), 4u) << ::testing::PrintToString(trace.Asserts());
        // Outside a load, writes land again.
        EXPECT_TRUE(m_registry.Set("/pair/extra", VQ::s64{3}));

        // The hook refers to locals of this test and lives in a static, so it must not stay behind
        // if the load did not run it.
        JsonFloatProbe::s_hook = nullptr;
        m_registry.SetContext(static_cast<VQ::SerializeContext*>(nullptr));
        m_registry.SetContext(static_cast<VQ::JsonRegistrationContext*>(nullptr));
        registration.EnableRemoveReflection();
        registration.Serializer<JsonFloatProbe>()->HandlesTypeId(VQ::VqTypeInfo<float>::Uuid());
        registration.DisableRemoveReflection();
    }

    // A serializer that throws out of an object load leaves the load as the visitors do: the registry must not
    // go on counting it, or every later write is refused as one made from inside the load.
    TEST_F(SettingsRegistryStore, AnObjectLoadLeftByAnExceptionLeavesTheRegistryWritable)
    {
        VqTest::RecordingTrace trace;
        VQ::SerializeContext serializeContext;
        serializeContext.Class<ProbedPair>()->Field("first", &ProbedPair::m_first)->Field("second", &ProbedPair::m_second);
        VQ::JsonRegistrationContext registration;
        registration.Serializer<JsonFloatProbe>()->HandlesTypeId(VQ::VqTypeInfo<float>::Uuid());
        m_registry.SetContext(&serializeContext);
        m_registry.SetContext(&registration);
        ASSERT_TRUE(m_registry.MergeSettings(R"({"pair": {"first": 1.0, "second": 2.0}})", Registry::Format::JsonMergePatch));

        // GetObject has entered the load when this is thrown, so the registry's count has to be
        // put back while the stack unwinds.
        JsonFloatProbe::s_hook = [] { throw std::runtime_error("load failed"); };
        ProbedPair pair;
        EXPECT_THROW(m_registry.GetObject(pair, "/pair"), std::runtime_error);
        JsonFloatProbe::s_hook = nullptr;
        // A count left behind would make this write fail and be reported as one from inside a
        // load.
        EXPECT_TRUE(m_registry.Set("/pair/extra", VQ::s64{3}));
        EXPECT_TRUE(m_registry.Remove("/pair/extra"));
        EXPECT_TRUE(trace.Asserts().empty()) << ::testing::PrintToString(trace.Asserts());

        m_registry.SetContext(static_cast<VQ::SerializeContext*>(nullptr));
        m_registry.SetContext(static_cast<VQ::JsonRegistrationContext*>(nullptr));
        registration.EnableRemoveReflection();
        registration.Serializer<JsonFloatProbe>()->HandlesTypeId(VQ::VqTypeInfo<float>::Uuid());
        registration.DisableRemoveReflection();
    }
} // namespace

namespace
{
    // A notifier may set again, read, unregister itself or another, drop every notifier, or let the registry go.
    TEST(SettingsRegistryNotifierMatrix, WhatANotifierDoesFromInsideANotificationLeavesTheRegistryWorking)
    {
        VqTest::RecordingTrace trace;
        // Describes the registry to the shared matrix as a handful of functions: make, subscribe,
        // trigger, ask and clear.
        VqTest::CallbackCalls<SettingsRegistryImpl> calls;
        calls.make = [] { return std::make_unique<SettingsRegistryImpl>(); };
        // Hands back the handler as shared_ptr<void>, so the matrix can end a subscription by
        // dropping it, without knowing the handler's type.
        calls.subscribe = [](SettingsRegistryImpl& registry, std::function<void()> callback) -> std::shared_ptr<void>
        {
            return std::make_shared<Registry::NotifyEventHandler>(
                registry.RegisterNotifier([callback = std::move(callback)](const Registry::NotifyEventArgs&) { callback(); }));
        };
        // Writes the same value each time, so ask can expect 1 however often it was triggered.
        calls.trigger = [](SettingsRegistryImpl& registry) { EXPECT_TRUE(registry.Set("/Matrix/Value", VQ::s64(1))); };
        calls.ask = [](SettingsRegistryImpl& registry)
        {
            VQ::s64 value = 0;
            EXPECT_TRUE(registry.Get(value, "/Matrix/Value"));
            EXPECT_EQ(value, 1);
        };
        calls.clear = [](SettingsRegistryImpl& registry) { registry.ClearNotifiers(); };
        VqTest::RunCallbackMatrix(calls);
        EXPECT_TRUE(trace.Asserts().empty()) << ::testing::PrintToString(trace.Asserts());
    }
} // namespace

namespace
{
    // The same for the merge events: a pre- or post-merge handler may merge again, read,
    // unregister itself or another, or drop every merge handler.
    TEST(SettingsRegistryMergeEventMatrix, WhatAMergeHandlerDoesFromInsideAMergeLeavesTheRegistryWorking)
    {
        for (const bool post : { false, true })
        {
            SCOPED_TRACE(post ? "post-merge" : "pre-merge");
            VqTest::RecordingTrace trace;
            VqTest::CallbackCalls<SettingsRegistryImpl> calls;
            calls.make = [] { return std::make_unique<SettingsRegistryImpl>(); };
            calls.subscribe = [post](SettingsRegistryImpl& registry, std::function<void()> callback) -> std::shared_ptr<void>
            {
                // One callback for both events; the handler types differ, and shared_ptr<void>
                // hides this from the matrix.
                auto handler = [callback = std::move(callback)](const Registry::MergeEventArgs&) { callback(); };
                if (post)
                {
                    return std::make_shared<Registry::PostMergeEventHandler>(registry.RegisterPostMergeEvent(std::move(handler)));
                }
                return std::make_shared<Registry::PreMergeEventHandler>(registry.RegisterPreMergeEvent(std::move(handler)));
            };
            calls.trigger = [](SettingsRegistryImpl& registry)
            { EXPECT_TRUE(registry.MergeSettings(R"({"Matrix": {"Value": 1}})", Registry::Format::JsonMergePatch)); };
            calls.ask = [](SettingsRegistryImpl& registry)
            {
                VQ::s64 value = 0;
                // The answer is not checked: a pre-merge handler asks before the first merge has
                // stored the value.
                registry.Get(value, "/Matrix/Value");
            };
            calls.clear = [](SettingsRegistryImpl& registry) { registry.ClearMergeEvents(); };
            // The merge goes on in the registry after its events: it may not be destroyed from inside them.
            calls.destroyableFromInside = false;
            VqTest::RunCallbackMatrix(calls);
            EXPECT_TRUE(trace.Asserts().empty()) << ::testing::PrintToString(trace.Asserts());
        }
    }
} // namespace
