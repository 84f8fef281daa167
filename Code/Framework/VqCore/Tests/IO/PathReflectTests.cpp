/*
 * Checks what PathReflect registers for PathView, Path and FixedMaxPath, one fixture for each of
 * the two contexts it can fill. The first fixture gives it a serialize context and sends values
 * through the serializers it finds there: text to bytes, bytes to path, and value comparison. The
 * second gives it a behavior context, looks classes and members up by script name and calls them
 * directly from C++. The last tests bind that same behavior context to a ScriptContext and run Lua
 * on it, which also covers operators, error reports and object lifetime. Both fixtures hold a
 * recording trace, so a test can check which asserts were raised.
 */
#include "Behavior/BehaviorCallTestUtils.h"
#include "Common/RecordingTrace.h"
#include "Script/ScriptTestUtils.h"

#include <VqCore/IO/ByteContainerStream.h>
#include <VqCore/IO/Path/PathReflect.h>
#include <VqCore/RTTI/BehaviorAttributeReader.h>
#include <VqCore/RTTI/BehaviorClass.h>
#include <VqCore/RTTI/BehaviorContext.h>
#include <VqCore/RTTI/BehaviorContextUtilities.h>
#include <VqCore/Script/ScriptContext.h>
#include <VqCore/Serialization/SerializeContext.h>

#include "Common/SerializerOf.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace
{
    using VQ::IO::ByteContainerStream;
    using VQ::IO::FixedMaxPath;
    using VQ::IO::Path;

    // googletest builds a new fixture object for each test, so each one starts with an empty
    // serialize context and an empty trace; nothing registered or recorded carries over from
    // another test.
    class PathReflectTest : public ::testing::Test
    {
    protected:
        void SetUp() override { VQ::IO::PathReflect(&m_context); }

        template<class T>
        VQ::Serialize::IDataSerializer& SerializerOf()
        {
            // The namespace qualifier is needed: an unqualified name would find this member first,
            // and it takes no arguments.
            return VqTest::SerializerOf<T>(m_context);
        }

        // Saves into a byte container in memory and hands the bytes back as a string. The count
        // Save returns must match what landed in the container, so `C:/dir/file.txt` has to report
        // 15. The check is non-fatal, so the text still comes back and the caller's comparison
        // shows what was written.
        template<class T>
        std::string Saved(const T& path)
        {
            ByteContainerStream::Container bytes;
            ByteContainerStream stream(&bytes);
            const std::size_t written = SerializerOf<T>().Save(&path, stream);
            EXPECT_EQ(written, bytes.size());
            return std::string(bytes.begin(), bytes.end());
        }

        // The target begins as `leftover`, not empty, so a Load that reports success without
        // writing anything is caught, even for the empty text, where an untouched empty path would
        // look right. Use this only for input that must load, since a false result from Load fails
        // the test here.
        template<class T>
        T Loaded(const std::string& text)
        {
            ByteContainerStream::Container bytes(text.begin(), text.end());
            ByteContainerStream stream(&bytes);
            T path("leftover");
            EXPECT_TRUE(SerializerOf<T>().Load(&path, stream, 0));
            return path;
        }

        // Declared before the context, so it is built first and destroyed last: the trace is in
        // place for the whole life of the context, including its construction and teardown.
        // Swapping the two members would lose that.
        VqTest::RecordingTrace m_trace;
        VQ::SerializeContext m_context;
    };

    TEST_F(PathReflectTest, PathTypesHaveTheirIdentities)
    {
        // The ids are spelled out rather than compared with another constant, so that an edit to a
        // type's id fails here. The script class test below relies on the same ids when it checks
        // which type a class is bound to.
        EXPECT_EQ(VQ::VqTypeInfo<Path>::Uuid(), VQ::Uuid::CreateString("{88E0A40F-3085-4CAB-8B11-EF5A2659C71A}"));
        EXPECT_EQ(VQ::VqTypeInfo<FixedMaxPath>::Uuid(), VQ::Uuid::CreateString("{FA6CA49F-376A-417C-9767-DD50744DF203}"));
        EXPECT_EQ(VQ::VqTypeInfo<VQ::IO::PathView>::Uuid(), VQ::Uuid::CreateString("{A3F81F4A-F87C-4CD6-8328-7E9C9C83D131}"));
    }

    TEST_F(PathReflectTest, SavedAsTextWithForwardSlashesAndLoadedNormalized)
    {
        // Saving changes only the separators: both kinds of owning path hold backslashes here and
        // write slashes.
        EXPECT_EQ(Saved(Path("C:\\dir\\file.txt")), "C:/dir/file.txt");
        EXPECT_EQ(Saved(FixedMaxPath("C:\\dir\\file.txt")), "C:/dir/file.txt");
        // Loading resolves the text lexically: `.` is dropped and `b/..` cancels out, which leaves
        // `a` and `c`. The result no longer has the text that was stored, so loading and saving
        // again need not give back the same bytes.
        EXPECT_EQ(Loaded<Path>("a/./b/../c").Native(), "a/c");
        EXPECT_EQ(Loaded<FixedMaxPath>("a/./b/../c").Native(), "a/c");
        EXPECT_TRUE(Loaded<Path>("").empty());

        // CompareValueData answers true for equal values; it is not an ordering. A `.` part does
        // not count as a difference, so `a/./b` equals `a/b` although neither path was loaded and
        // so normalized first.
        auto& serializer = SerializerOf<Path>();
        const Path dotted("a/./b");
        const Path plain("a/b");
        EXPECT_TRUE(serializer.CompareValueData(&dotted, &plain));
        const Path other("a/c");
        EXPECT_FALSE(serializer.CompareValueData(&dotted, &other));
        EXPECT_TRUE(m_trace.Asserts().empty());
    }

    TEST_F(PathReflectTest, TextKeepsBackslashesUntilLoaded)
    {
        ByteContainerStream::Container bytes;
        ByteContainerStream stream(&bytes);
        // Converting text to data copies it as it is: `dir\file` is eight characters and gives
        // eight bytes with the backslash still in place. Turning separators is left to Save, and
        // normalizing to Load.
        EXPECT_EQ(SerializerOf<Path>().TextToData("dir\\file", 0, stream), 8u);
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "dir\\file");
        // Writing moved the stream past its eight bytes, so it has to go back to the start before
        // DataToText can read them.
        stream.Seek(0, VQ::IO::GenericStream::SeekMode::Begin);
        ByteContainerStream::Container textBytes;
        ByteContainerStream text(&textBytes);
        EXPECT_EQ(SerializerOf<Path>().DataToText(stream, text, false), 8u);
        EXPECT_EQ(textBytes, bytes);
    }

    TEST_F(PathReflectTest, AFixedPathNeverTakesMoreThanItHolds)
    {
        // Exactly at the limit: 1024 characters still fit, so the capacity counts the characters
        // of the path and no terminator is taken out of it.
        const std::string fits(1024, 'x');
        EXPECT_EQ(std::string(Loaded<FixedMaxPath>(fits).c_str()), fits);
        // Cut to its first 1024 characters, the stored path would load as another path.
        const std::string longText(1025, 'x');
        ByteContainerStream::Container bytes(longText.begin(), longText.end());
        ByteContainerStream stream(&bytes);
        // Loaded is not used here because it expects Load to succeed. One character too many must
        // make Load return false, leave the earlier value `leftover` in place and raise the assert
        // that names both sizes, 1025 and 1024.
        FixedMaxPath path("leftover");
        EXPECT_FALSE(SerializerOf<FixedMaxPath>().Load(&path, stream, 0));
        EXPECT_EQ(std::string(path.c_str()), "leftover");
        EXPECT_TRUE(m_trace.Saw("New string size of 1025 cannot fit in a fixed_string of size 1024")) << ::testing::PrintToString(m_trace.Asserts());
    }

    namespace Attr = VQ::Script::Attributes;
    using VQ::IO::PathView;

    //! The pure-path classes as the behavior context holds them.
    class PathScriptClassesTest : public ::testing::Test
    {
    protected:
        PathScriptClassesTest() { VQ::IO::PathReflect(&m_behavior); }

        // Returns null after recording a failure, so a caller must test the result before using
        // it. The check is an EXPECT because a googletest ASSERT returns without a value and
        // cannot stand in a function that returns one.
        const VQ::BehaviorClass* Class(const char* name)
        {
            const VQ::BehaviorClass* found = m_behavior.FindClassByReflectedName(name);
            EXPECT_NE(found, nullptr) << name;
            return found;
        }

        //! The method, or the getter of the property, of that script name.
        const VQ::BehaviorMethod* Member(const char* className, const char* name)
        {
            // A missing class was already recorded as a failure by Class, so null is just passed
            // on.
            const VQ::BehaviorClass* behaviorClass = Class(className);
            if (!behaviorClass)
            {
                return nullptr;
            }
            // Methods are tried before properties, so a name used for both would give the method.
            // `match` is found here, while `parent` has no method of that name and falls through
            // to the getter. Null means the class has neither.
            if (const VQ::BehaviorMethod* method = behaviorClass->FindMethodByReflectedName(name))
            {
                return method;
            }
            return behaviorClass->FindGetterByReflectedName(name);
        }

        // Calls a member the way the behavior context expects it, with a pointer to the object as
        // first argument. R must be given and has to be the type the member returns; P comes from
        // `self` and must be the C++ type behind the named class, for instance Path for
        // `PurePath`. As `self` is taken by value, the member works on a copy and the caller's
        // path stays unchanged.
        template<class R, class P, class... Args>
        R Call(const char* className, const char* name, P self, Args... args)
        {
            P* object = &self;
            return VqBehaviorTest::CallForValue<R>(Member(className, name), object, args...);
        }

        VqTest::RecordingTrace m_trace;
        VQ::BehaviorContext m_behavior;
    };

    // For a vector of PathView both overloads fit equally well, and C++ then prefers this one
    // because it is not a template.
    std::vector<std::string> Texts(const VQStd::vector<PathView>& views)
    {
        std::vector<std::string> texts;
        for (const PathView& view : views)
        {
            texts.emplace_back(view.Native());
        }
        return texts;
    }

    // Serves the owning path types. Going through data and size copies the text whatever string
    // class the path keeps it in, the growing one of Path or the fixed one of FixedMaxPath.
    template<class P>
    std::vector<std::string> Texts(const VQStd::vector<P>& paths)
    {
        std::vector<std::string> texts;
        for (const P& path : paths)
        {
            texts.emplace_back(path.Native().data(), path.Native().size());
        }
        return texts;
    }

    TEST_F(PathScriptClassesTest, ThreeClassesOfModulePathlibAreBoundToThePathTypes)
    {
        // The flag `m_valueStorage` is true for the two owning classes and decides more than
        // storage: it also says whether the scope and exclude attributes, the names in `owning`
        // and the operator attribute of `__str__` must exist. For the view class the same checks
        // demand that they are absent.
        struct Case
        {
            const char* m_name;
            VQ::Uuid m_type;
            std::size_t m_constructors;
            bool m_valueStorage;
        };
        const Case cases[] = {
            { "PurePathView", VQ::VqTypeInfo<PathView>::Uuid(), 3, false },
            { "PurePath", VQ::VqTypeInfo<Path>::Uuid(), 8, true },
            { "PureFixedMaxPath", VQ::VqTypeInfo<FixedMaxPath>::Uuid(), 8, true },
        };
        const char* const shared[] = { "__truediv__", "__hash__", "__str__", "__eq__", "__ne__", "__lt__", "__gt__", "__le__", "__ge__",
            "as_posix", "as_uri", "match", "is_absolute", "is_relative_to", "relative_to", "with_name", "with_stem", "with_suffix" };
        const char* const properties[] = { "parts", "drive", "root", "anchor", "parents", "parent", "name", "suffixes", "suffix", "stem" };
        const char* const owning[] = { "c_str", "ToPurePathView", "__div", "__eq", "__lt" };
        for (const Case& c : cases)
        {
            // Class records a missing class but lets the test go on, so the fatal check after it
            // is what protects the dereference.
            const VQ::BehaviorClass* found = Class(c.m_name);
            ASSERT_NE(found, nullptr);
            const VQ::BehaviorClass& behaviorClass = *found;
            EXPECT_EQ(behaviorClass.m_typeId, c.m_type) << c.m_name;
            EXPECT_EQ(behaviorClass.m_constructors.size(), c.m_constructors) << c.m_name;
            const char* module = nullptr;
            const char* category = nullptr;
            ASSERT_TRUE(VQ::Internal::ReadBehaviorAttribute(behaviorClass.FindAttribute(Attr::Module), module)) << c.m_name;
            ASSERT_TRUE(VQ::Internal::ReadBehaviorAttribute(behaviorClass.FindAttribute(Attr::Category), category)) << c.m_name;
            EXPECT_STREQ(module, "pathlib");
            EXPECT_STREQ(category, "FilesystemPath");

            // ReadBehaviorAttribute returns whether it could read a value. That result is compared
            // with the flag, so an attribute that turns up on the view class fails just like one
            // missing from an owning class. The values themselves are compared only where the
            // attribute is expected.
            Attr::ScopeFlags scope{};
            Attr::ExcludeFlags exclude{};
            Attr::StorageType storage{};
            EXPECT_EQ(VQ::Internal::ReadBehaviorAttribute(behaviorClass.FindAttribute(Attr::Scope), scope), c.m_valueStorage) << c.m_name;
            EXPECT_EQ(VQ::Internal::ReadBehaviorAttribute(behaviorClass.FindAttribute(Attr::ExcludeFrom), exclude), c.m_valueStorage) << c.m_name;
            EXPECT_EQ(VQ::Internal::ReadBehaviorAttribute(behaviorClass.FindAttribute(0xCD95B44D), storage), c.m_valueStorage) << c.m_name;
            if (c.m_valueStorage)
            {
                EXPECT_EQ(static_cast<int>(scope), 3);
                EXPECT_EQ(static_cast<int>(exclude), 3);
                EXPECT_EQ(static_cast<int>(storage), 2);
            }

            for (const char* name : shared)
            {
                const VQ::BehaviorMethod* method = behaviorClass.FindMethodByReflectedName(name);
                ASSERT_NE(method, nullptr) << c.m_name << "." << name;
                // A method carries two names: the short one scripts use and a full one with the
                // class in front. `match` on `PurePath` must be stored as `PurePath::match`; a
                // property getter gets one more piece, as in `PurePath::parts::Getter`.
                EXPECT_EQ(method->m_name, VQStd::string(c.m_name) + "::" + name);
            }
            for (const char* name : properties)
            {
                const VQ::BehaviorMethod* getter = behaviorClass.FindGetterByReflectedName(name);
                ASSERT_NE(getter, nullptr) << c.m_name << "." << name;
                EXPECT_EQ(getter->m_name, VQStd::string(c.m_name) + "::" + name + "::Getter");
                // No setter may exist: these properties are read-only to scripts.
                EXPECT_EQ(behaviorClass.FindSetterByReflectedName(name), nullptr) << c.m_name << "." << name;
            }
            for (const char* name : owning)
            {
                // One comparison covers both directions: found on an owning class, not found on
                // the view.
                EXPECT_EQ(behaviorClass.FindMethodByReflectedName(name) != nullptr, c.m_valueStorage) << c.m_name << "." << name;
            }
            // This attribute belongs to the method, not to the class, so it is looked up in the
            // method's own list. The loop over `shared` has already stopped the test if `__str__`
            // is missing, so the lookup result can be used directly. Keep this after that loop.
            Attr::OperatorType toString{};
            EXPECT_EQ(VQ::Internal::ReadBehaviorAttribute(
                          VQ::Internal::FindBehaviorAttribute(behaviorClass.FindMethodByReflectedName("__str__")->m_attributes, Attr::Operator), toString),
                c.m_valueStorage)
                << c.m_name;
            if (c.m_valueStorage)
            {
                EXPECT_EQ(static_cast<int>(toString), 12);
            }
        }
        // The text after `<<` is evaluated only when the expectation fails, which means the list
        // has an entry, so calling front() does not touch an empty list.
        EXPECT_TRUE(m_trace.Asserts().empty()) << m_trace.Asserts().front();
        EXPECT_TRUE(m_trace.Errors().empty()) << m_trace.Errors().front();

        // In remove mode the same PathReflect call takes the classes out again. This has to come
        // last, because the checks above need the classes registered, and the mode is switched off
        // again afterwards. The loop below asks the context itself, since Class would record a
        // failure for the null that is wanted here.
        m_behavior.EnableRemoveReflection();
        VQ::IO::PathReflect(&m_behavior);
        m_behavior.DisableRemoveReflection();
        for (const Case& c : cases)
        {
            EXPECT_EQ(m_behavior.FindClassByReflectedName(c.m_name), nullptr) << c.m_name;
        }
    }

    TEST_F(PathScriptClassesTest, ConstructorsTakeTextSeparatorsAndOtherPaths)
    {
        ASSERT_NE(Class("PurePathView"), nullptr);
        const VQ::BehaviorClass& view = *Class("PurePathView");
        // Constructors have no names and are reached by index in the order they were reflected.
        // The fatal size check comes first so that the indexes used below exist; adding or
        // reordering a constructor means updating these numbers.
        ASSERT_EQ(view.m_constructors.size(), 3u);
        {
            // The starting text and separator match none of the expected values, so a constructor
            // that does nothing is noticed. The three calls build at the same address, one after
            // another: the second must change the separator from slash to backslash, the third
            // must clear the text.
            PathView built("unset", 'x');
            PathView* address = &built;
            const char* text = "a/b";
            char separator = '\\';
            ASSERT_TRUE(VqBehaviorTest::CallWithoutResult(view.m_constructors[0], address, text));
            EXPECT_EQ(built.Native(), "a/b");
            EXPECT_EQ(built.PreferredSeparator(), '/');
            ASSERT_TRUE(VqBehaviorTest::CallWithoutResult(view.m_constructors[1], address, text, separator));
            EXPECT_EQ(built.Native(), "a/b");
            EXPECT_EQ(built.PreferredSeparator(), '\\');
            ASSERT_TRUE(VqBehaviorTest::CallWithoutResult(view.m_constructors[2], address, separator));
            EXPECT_TRUE(built.empty());
            EXPECT_EQ(built.PreferredSeparator(), '\\');
        }

        // Each constructor of an owning path, in reflection order, given the same text where it takes one.
        ASSERT_NE(Class("PurePath"), nullptr);
        const VQ::BehaviorClass& path = *Class("PurePath");
        ASSERT_EQ(path.m_constructors.size(), 8u);
        // The sources join a text written with slashes to a backslash separator. That shows that
        // construction keeps the text as given and that copying a path or a view takes its
        // separator along, where a plain text falls back to slash.
        Path source("c/d.txt", '\\');
        PathView sourceView("e/f", '\\');
        VQStd::string_view textView = "g/h";
        const char* text = "i/j";
        char separator = '\\';
        struct Case
        {
            std::function<bool(Path*)> m_call;
            const char* m_text;
            char m_separator;
        };
        const Case cases[] = {
            { [&](Path* at) { return VqBehaviorTest::CallWithoutResult(path.m_constructors[0], at); }, "", '/' },
            { [&](Path* at) { return VqBehaviorTest::CallWithoutResult(path.m_constructors[1], at, source); }, "c/d.txt", '\\' },
            { [&](Path* at) { return VqBehaviorTest::CallWithoutResult(path.m_constructors[2], at, sourceView); }, "e/f", '\\' },
            { [&](Path* at) { return VqBehaviorTest::CallWithoutResult(path.m_constructors[3], at, textView); }, "g/h", '/' },
            { [&](Path* at) { return VqBehaviorTest::CallWithoutResult(path.m_constructors[4], at, textView, separator); }, "g/h", '\\' },
            { [&](Path* at) { return VqBehaviorTest::CallWithoutResult(path.m_constructors[5], at, text); }, "i/j", '/' },
            { [&](Path* at) { return VqBehaviorTest::CallWithoutResult(path.m_constructors[6], at, text, separator); }, "i/j", '\\' },
            { [&](Path* at) { return VqBehaviorTest::CallWithoutResult(path.m_constructors[7], at, separator); }, "", '\\' },
        };
        // The index stands in for a name in failure messages and equals the constructor's index.
        for (std::size_t i = 0; i < std::size(cases); ++i)
        {
            // Raw, aligned memory, because the bound constructor builds the object in place; a
            // live Path here would be overwritten without its destructor having run. The matching
            // destructor call at the end of the loop is therefore required. If the constructor
            // call fails, the fatal check leaves before that, so nothing unbuilt is destroyed.
            alignas(Path) unsigned char storage[sizeof(Path)];
            Path* address = reinterpret_cast<Path*>(storage);
            ASSERT_TRUE(cases[i].m_call(address)) << i;
            EXPECT_EQ(address->Native(), cases[i].m_text) << i;
            EXPECT_EQ(address->PreferredSeparator(), cases[i].m_separator) << i;
            address->~Path();
        }
    }

    TEST_F(PathScriptClassesTest, TextMembersAnswerInThePurePathVocabulary)
    {
        struct Case
        {
            const char* m_path;
            char m_separator;
            const char* m_member;
            const char* m_expected;
        };
        // Only the last suffix counts: `readme.tar.gz` has suffix `.gz` and stem `readme.tar`. The
        // anchor is drive and root together, `C:` plus a backslash for `C:\docs\a.txt`, but just
        // `C:` for `C:docs`, which has no root.
        const Case cases[] = {
            { "/docs/readme.tar.gz", '/', "__str__", "/docs/readme.tar.gz" },
            { "/docs/readme.tar.gz", '/', "name", "readme.tar.gz" },
            { "/docs/readme.tar.gz", '/', "suffix", ".gz" },
            { "/docs/readme.tar.gz", '/', "stem", "readme.tar" },
            { "/docs/readme.tar.gz", '/', "root", "/" },
            { "/docs/readme.tar.gz", '/', "anchor", "/" },
            { "/docs/readme.tar.gz", '/', "drive", "" },
            { "docs/readme", '/', "root", "" },
            { "docs/readme", '/', "anchor", "" },
            { "C:\\docs\\a.txt", '\\', "drive", "C:" },
            { "C:\\docs\\a.txt", '\\', "root", "\\" },
            { "C:\\docs\\a.txt", '\\', "anchor", "C:\\" },
            { "C:docs", '\\', "anchor", "C:" },
            { "C:\\docs\\a.txt", '\\', "as_posix", "C:/docs/a.txt" },
            { "/a b/c", '/', "as_uri", "file:///a%20b/c" },
        };
        for (const Case& c : cases)
        {
            for (const char* className : { "PurePathView", "PurePath", "PureFixedMaxPath" })
            {
                // Each row runs on all three classes, 45 calls for 15 rows. The branches are
                // needed because the type of the object is fixed at compile time while the class
                // name is a run-time string; the two must agree. The answer is an owned string for
                // the view class too.
                VQStd::string answer;
                if (std::string(className) == "PurePathView")
                {
                    answer = Call<VQStd::string>(className, c.m_member, PathView(c.m_path, c.m_separator));
                }
                else if (std::string(className) == "PurePath")
                {
                    answer = Call<VQStd::string>(className, c.m_member, Path(c.m_path, c.m_separator));
                }
                else
                {
                    answer = Call<VQStd::string>(className, c.m_member, FixedMaxPath(c.m_path, c.m_separator));
                }
                EXPECT_EQ(answer, c.m_expected) << className << " " << c.m_path << " " << c.m_member;
            }
        }
        // Under a backslash separator `A/b` and `a/B` compare equal because case is ignored, so
        // their hashes have to be equal as well.
        EXPECT_EQ(Call<VQ::u64>("PurePathView", "__hash__", PathView("A/b", '\\')), VQ::IO::hash_value(PathView("a/B", '\\')));
        EXPECT_EQ(Call<VQ::u64>("PurePath", "__hash__", Path("a/b")), VQ::IO::hash_value(PathView("a/b")));
        EXPECT_STREQ(Call<const char*>("PurePath", "c_str", Path("x/y")), "x/y");
        EXPECT_EQ(Call<PathView>("PureFixedMaxPath", "ToPurePathView", FixedMaxPath("x/y")).Native(), "x/y");
    }

    TEST_F(PathScriptClassesTest, TestsCompareMatchAndTellAbsolutePaths)
    {
        struct Case
        {
            const char* m_path;
            char m_separator;
            const char* m_member;
            const char* m_argument;
            bool m_expected;
        };
        const Case cases[] = {
            { "a/b", '/', "__eq__", "a/./b/", true },
            { "a/b", '/', "__ne__", "a/c", true },
            { "a/b", '/', "__lt__", "a/c", true },
            { "a/b", '/', "__gt__", "a/c", false },
            { "a/b", '/', "__le__", "a/b", true },
            { "a/b", '/', "__ge__", "a/c", false },
            { "A/b", '\\', "__eq__", "a/B", true },
            { "a/b.txt", '/', "match", "*.txt", true },
            { "a/b.txt", '/', "match", "a/?.txt", true },
            { "a/b.txt", '/', "match", "*.TXT", false },
            { "a\\b.txt", '\\', "match", "*.TXT", true },
            { "a/b.txt", '/', "match", "/b.txt", false },
            { "/a/b.txt", '/', "match", "/*/b.txt", true },
            { "b.txt", '/', "match", "a/b.txt", false },
            { "b.txt", '/', "match", "", false },
            { "/usr/lib", '/', "is_relative_to", "/usr", true },
            { "/usr/lib", '/', "is_relative_to", "/etc", false },
        };
        for (const Case& c : cases)
        {
            bool view = false;
            // `match` takes its pattern as text; the other members take a path of the class's own
            // type, so the argument is a PathView for the view class and a Path for the owning
            // one. The owning result is checked inside each branch, the view's once after both.
            if (std::string(c.m_member) == "match")
            {
                VQStd::string_view pattern = c.m_argument;
                view = Call<bool>("PurePathView", c.m_member, PathView(c.m_path, c.m_separator), pattern);
                EXPECT_EQ(Call<bool>("PurePath", c.m_member, Path(c.m_path, c.m_separator), pattern), c.m_expected) << c.m_path << " " << c.m_argument;
            }
            else
            {
                PathView other(c.m_argument, c.m_separator);
                view = Call<bool>("PurePathView", c.m_member, PathView(c.m_path, c.m_separator), other);
                Path otherPath(c.m_argument, c.m_separator);
                EXPECT_EQ(Call<bool>("PurePath", c.m_member, Path(c.m_path, c.m_separator), otherPath), c.m_expected)
                    << c.m_path << " " << c.m_member << " " << c.m_argument;
            }
            EXPECT_EQ(view, c.m_expected) << c.m_path << " " << c.m_member << " " << c.m_argument;
        }

        // The absolute-path test, by separator style.
        const std::pair<PathView, bool> absolute[] = {
            { PathView("/a"), true }, { PathView("\\a"), true }, { PathView("a"), false }, { PathView(""), false },
            { PathView("C:\\a", '\\'), true }, { PathView("C:", '\\'), false }, { PathView("C:a", '\\'), false },
            { PathView("\\\\server\\share", '\\'), true }, { PathView("a\\b", '\\'), false },
        };
        // With a backslash separator a drive alone is not enough: `C:` and `C:a` lack a root
        // directory and are not absolute, while `C:\a` is.
        for (const auto& [path, expected] : absolute)
        {
            EXPECT_EQ(Call<bool>("PurePathView", "is_absolute", path), expected) << path.Native();
            EXPECT_EQ(Call<bool>("PureFixedMaxPath", "is_absolute", FixedMaxPath(path)), expected) << path.Native();
        }
    }

    TEST_F(PathScriptClassesTest, PathsAreBuiltFromTheViewOrThePathItself)
    {
        using Member = std::function<std::string(PathView)>;
        // Gives back a function that makes the call later, so that a table row can hold member and
        // argument together and the loop supplies the path. A view owns no text, so its building
        // members answer with a FixedMaxPath, which must take over the view's separator.
        auto viewBuilds = [this](const char* member, VQStd::string_view argument)
        {
            return Member([this, member, argument](PathView view) {
                VQStd::string_view text = argument;
                const FixedMaxPath built = Call<FixedMaxPath>("PurePathView", member, view, text);
                EXPECT_EQ(built.PreferredSeparator(), view.PreferredSeparator()) << member;
                return std::string(built.Native().c_str());
            });
        };
        struct Case
        {
            const char* m_path;
            Member m_member;
            const char* m_expected;
        };
        // An absolute operand replaces the path instead of being joined. A new stem keeps the old
        // suffix, `.txt`. A suffix may be given with or without its dot, and an empty one removes
        // what is there, leaving `docs/a`.
        const Case cases[] = {
            { "docs/a.txt", viewBuilds("__truediv__", "b"), "docs/a.txt/b" },
            { "docs/a.txt", viewBuilds("__truediv__", "/abs"), "/abs" },
            { "docs/a.txt", viewBuilds("with_name", "b.md"), "docs/b.md" },
            { "docs/a.txt", viewBuilds("with_stem", "b"), "docs/b.txt" },
            { "docs/a.txt", viewBuilds("with_suffix", ".md"), "docs/a.md" },
            { "docs/a.txt", viewBuilds("with_suffix", "md"), "docs/a.md" },
            { "docs/a.txt", viewBuilds("with_suffix", ""), "docs/a" },
        };
        for (const Case& c : cases)
        {
            EXPECT_EQ(c.m_member(PathView(c.m_path)), c.m_expected) << c.m_path;
        }
        VQStd::string_view name = "x";
        const Path built = Call<Path>("PurePath", "__div", Path("a", '\\'), name);
        EXPECT_EQ(built.Native(), "a\\x");
        EXPECT_EQ(Call<Path>("PurePath", "with_name", Path("a/b"), name).Native(), "a/x");
        // The parent comes back in the type of the class asked: a view from a view, an owning path
        // from an owning path.
        EXPECT_EQ(Call<PathView>("PurePathView", "parent", PathView("a/b/c")).Native(), "a/b");
        EXPECT_EQ(Call<Path>("PurePath", "parent", Path("a/b/c")).Native(), "a/b");
    }

    TEST_F(PathScriptClassesTest, RelativeToGivesThePathRelativeToItsBase)
    {
        struct Case
        {
            const char* m_path;
            const char* m_base;
            const char* m_expected;
        };
        // From `a/b/c` back to `a` takes two steps up, hence `../..`. A path relative to itself is
        // `.`, which keeps it apart from the empty result: that one means no relative form exists,
        // as between the absolute `/a` and the relative `b`.
        const Case cases[] = {
            { "/usr/lib/x", "/usr", "lib/x" },
            { "a", "a/b/c", "../.." },
            { "a/b", "a/b", "." },
            { "/a", "b", "" },
        };
        for (const Case& c : cases)
        {
            PathView base(c.m_base);
            EXPECT_EQ(std::string(Call<FixedMaxPath>("PurePathView", "relative_to", PathView(c.m_path), base).Native().c_str()), c.m_expected)
                << c.m_path << " to " << c.m_base;
            Path basePath(c.m_base);
            EXPECT_EQ(Call<Path>("PurePath", "relative_to", Path(c.m_path), basePath).Native(), c.m_expected) << c.m_path << " to " << c.m_base;
        }
    }

    TEST_F(PathScriptClassesTest, ListsOfPartsParentsAndSuffixes)
    {
        // The root is a part of its own for a slash path, but a drive and its root are joined into
        // one part, `C:\`. That differs from PathIterable, which lists root name and root
        // directory separately.
        EXPECT_EQ(Texts(Call<VQStd::vector<PathView>>("PurePathView", "parts", PathView("/usr/lib/x.so"))),
            (std::vector<std::string>{ "/", "usr", "lib", "x.so" }));
        EXPECT_EQ(Texts(Call<VQStd::vector<PathView>>("PurePathView", "parts", PathView("C:\\a\\b", '\\'))),
            (std::vector<std::string>{ "C:\\", "a", "b" }));
        EXPECT_EQ(Texts(Call<VQStd::vector<Path>>("PurePath", "parts", Path("rel/x"))), (std::vector<std::string>{ "rel", "x" }));
        // Parents run from the nearest outwards and leave out the path itself. An absolute path
        // ends at its root, a relative one at the empty path, so `a/b` gives `a` and then an empty
        // text.
        EXPECT_EQ(Texts(Call<VQStd::vector<PathView>>("PurePathView", "parents", PathView("/a/b/c"))),
            (std::vector<std::string>{ "/a/b", "/a", "/" }));
        EXPECT_EQ(Texts(Call<VQStd::vector<FixedMaxPath>>("PureFixedMaxPath", "parents", FixedMaxPath("a/b"))),
            (std::vector<std::string>{ "a", "" }));

        struct Case
        {
            const char* m_path;
            std::vector<std::string> m_suffixes;
        };
        // All suffixes are listed from left to right with their dots. A name that ends in a dot
        // has none.
        const Case cases[] = {
            { "a/archive.tar.gz", { ".tar", ".gz" } },
            { "a/readme", {} },
            { "a/trailing.", {} },
            { "a/b.txt", { ".txt" } },
        };
        for (const Case& c : cases)
        {
            // Kept in a variable because begin() and end() below must come from the same vector.
            const VQStd::vector<VQStd::string> suffixes = Call<VQStd::vector<VQStd::string>>("PurePathView", "suffixes", PathView(c.m_path));
            EXPECT_EQ(std::vector<std::string>(suffixes.begin(), suffixes.end()), c.m_suffixes) << c.m_path;
        }
        EXPECT_TRUE(m_trace.Asserts().empty()) << m_trace.Asserts().front();
    }

    // A script makes a path by calling its class: the text it gives is the path, not dropped for an empty one.
    TEST_F(PathScriptClassesTest, ScriptsMakePathsFromTextSeparatorsAndOtherPaths)
    {
        VQ::ScriptContext script;
        // Attached to the script before anything runs, so that errors from binding and from the
        // first script are in the log too.
        VqScriptTest::ErrorLog errors(script);
        script.BindTo(&m_behavior);
        // The loop runs the same steps on both owning classes and stores each answer in a global
        // named after the class, such as `PurePath_copy`, which the C++ loop below rebuilds to
        // read it. string.char(92) is the backslash, written so that Lua's own escapes stay out of
        // it.
        ASSERT_TRUE(script.Execute(R"(
            for _, name in ipairs({ "PurePath", "PureFixedMaxPath" }) do
                local P = _G[name]
                _G[name .. "_text"] = tostring(P("docs/readme.txt"))
                _G[name .. "_name"] = P("docs/readme.txt").name
                local backslash = string.char(92)
                _G[name .. "_backslash"] = P("a" .. backslash .. "b", backslash).name
                _G[name .. "_copy"] = tostring(P(P("x/y")))
                _G[name .. "_empty"] = tostring(P())
            end
        )")) << errors.First();
        for (const std::string name : { "PurePath", "PureFixedMaxPath" })
        {
            SCOPED_TRACE(name);
            EXPECT_EQ(VqScriptTest::GlobalText(script, (name + "_text").c_str()), "docs/readme.txt");
            EXPECT_EQ(VqScriptTest::GlobalText(script, (name + "_name").c_str()), "readme.txt");
            EXPECT_EQ(VqScriptTest::GlobalText(script, (name + "_backslash").c_str()), "b");
            EXPECT_EQ(VqScriptTest::GlobalText(script, (name + "_copy").c_str()), "x/y");
            EXPECT_EQ(VqScriptTest::GlobalText(script, (name + "_empty").c_str()), "");
        }
        // Must stand before the refused call below, which puts an error into the same log on
        // purpose.
        EXPECT_TRUE(errors.empty()) << errors.First();

        // Arguments no path is made from are reported to the script.
        script.Execute("refused = PurePath(5, 6)");
        EXPECT_TRUE(errors.Has("A path is made from nothing, a text with an optional one-character separator, or another path"))
            << errors.First();
        script.GarbageCollect();
    }

    TEST_F(PathScriptClassesTest, ScriptsJoinCompareAndReadPaths)
    {
        VQ::ScriptContext script;
        VqScriptTest::ErrorLog errors(script);
        script.BindTo(&m_behavior);
        // In Lua `/` binds tighter than `==` and `<`, so both comparisons are between two joined
        // paths. `same` holds although one text has a `.` part, as with `__eq__` called directly.
        ASSERT_TRUE(script.Execute(R"(
            local readme = PurePath() / "docs/readme.txt"
            text = tostring(readme)
            name = readme.name
            stem = readme.stem
            parent = tostring(readme.parent)
            same = readme == PurePath() / "docs/./readme.txt"
            before = PurePath() / "a" < PurePath() / "b"
            moved = tostring(readme:with_suffix(".md"))
            matches = readme:match("*.txt")
        )")) << errors.First();
        EXPECT_EQ(VqScriptTest::GlobalText(script, "text"), "docs/readme.txt");
        EXPECT_EQ(VqScriptTest::GlobalText(script, "name"), "readme.txt");
        EXPECT_EQ(VqScriptTest::GlobalText(script, "stem"), "readme");
        EXPECT_EQ(VqScriptTest::GlobalText(script, "parent"), "docs");
        EXPECT_TRUE(VqScriptTest::Global<bool>(script, "same"));
        EXPECT_TRUE(VqScriptTest::Global<bool>(script, "before"));
        EXPECT_EQ(VqScriptTest::GlobalText(script, "moved"), "docs/readme.md");
        EXPECT_TRUE(VqScriptTest::Global<bool>(script, "matches"));
        EXPECT_TRUE(errors.empty()) << errors.First();
        script.GarbageCollect();
    }

    // A view points into text: a script's view keeps the string, path or view it points into alive, whether the
    // script made it or a member answered with it. Texts are built at run time, so that no constant keeps them.
    TEST_F(PathScriptClassesTest, ScriptViewsKeepTheTextTheyPointIntoAlive)
    {
        VQ::ScriptContext script;
        VqScriptTest::ErrorLog errors(script);
        script.BindTo(&m_behavior);
        // The sources are held by no script variable, only by the views made from them. Two
        // collections are run because Lua frees an object with a finalizer only in the cycle after
        // the one that finalized it. The 600 filler objects then take up freed memory, so a view
        // whose text was gone would likely read z or y characters. The views are read with
        // `__str__` because that method carries the tostring operator only on the owning classes.
        ASSERT_TRUE(script.Execute(R"(
            local n = tostring(12345)
            local backslash = string.char(92)
            local views = {
                made = PurePathView("docs/made" .. n .. ".txt"),
                separated = PurePathView("docs" .. backslash .. "separated" .. n, backslash),
                copied = PurePathView(PurePathView("docs/copied" .. n)),
                ofPath = PurePath("docs/path" .. n):ToPurePathView(),
                ofFixedPath = PureFixedMaxPath("docs/fixed" .. n):ToPurePathView(),
                parent = PurePathView("docs/parent" .. n .. "/leaf").parent,
            }
            local parts = PurePathView("docs/part" .. n .. "/leaf").parts
            local parents = PurePathView("docs/parents" .. n .. "/leaf").parents
            collectgarbage() collectgarbage()
            local filler = {}
            for i = 1, 300 do filler[i] = PurePath("zzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzz" .. i) end
            for i = 1, 300 do filler[300 + i] = "yyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyy" .. i end
            for name, view in pairs(views) do _G["text_" .. name] = view:__str__() end
            text_part = parts[2]:__str__()
            text_parents = parents[1]:__str__()
        )")) << errors.First();
        // The expected names are the keys of `views` with `text_` in front, plus two for the
        // lists. Lua counts from one, so `parts[2]` is the middle part of `docs/part12345/leaf`
        // and `parents[1]` is the nearest parent.
        const std::pair<const char*, const char*> expected[] = {
            { "text_made", "docs/made12345.txt" },
            { "text_separated", "docs\\separated12345" },
            { "text_copied", "docs/copied12345" },
            { "text_ofPath", "docs/path12345" },
            { "text_ofFixedPath", "docs/fixed12345" },
            { "text_parent", "docs/parent12345" },
            { "text_part", "part12345" },
            { "text_parents", "docs/parents12345" },
        };
        for (const auto& [global, text] : expected)
        {
            EXPECT_EQ(VqScriptTest::GlobalText(script, global), text) << global;
        }
        EXPECT_TRUE(errors.empty()) << errors.First();
        script.GarbageCollect();
    }
} // namespace
