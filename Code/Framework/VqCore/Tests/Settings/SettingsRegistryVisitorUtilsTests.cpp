#include <VqCore/Settings/SettingsRegistryImpl.h>
#include <VqCore/Settings/SettingsRegistryVisitorUtils.h>

#include <Tests/Common/RecordingTrace.h>

#include <gtest/gtest.h>

#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{
    using Registry = VQ::SettingsRegistryInterface;
    using Type = Registry::Type;
    namespace VisitorUtils = VQ::SettingsRegistryVisitorUtils;

    class SettingsRegistryFieldVisit : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            ASSERT_TRUE(m_registry.MergeSettings(R"({"list": [1, {"a": 2}, [3]], "map": {"x": "s", "y": {"z": 1}}, "scalar": 4})",
                Registry::Format::JsonMergePatch));
        }
        using Visit = bool (*)(Registry&, const VisitorUtils::VisitorCallback&, VQStd::string_view);
        std::string Fields(Visit visit, VQStd::string_view path, std::size_t stopAfter = 100)
        {
            std::string fields;
            std::size_t count = 0;
            visit(m_registry, [&](const Registry::VisitArgs& args)
            {
                fields += std::string(args.m_fieldName) + ":" + std::to_string(static_cast<int>(args.m_type.m_type)) + "@" +
                    std::string(args.m_jsonKeyPath) + ";";
                return ++count >= stopAfter ? Registry::VisitResponse::Done : Registry::VisitResponse::Continue;
            }, path);
            return fields;
        }
        VQ::SettingsRegistryImpl m_registry;
    };

    TEST_F(SettingsRegistryFieldVisit, ReportsDirectChildrenOfTheRequiredKind)
    {
        const std::string listFields = "0:3@/list/0;1:7@/list/1;2:6@/list/2;";
        const std::string mapFields = "x:5@/map/x;y:7@/map/y;";
        struct Case
        {
            Visit m_visit;
            const char* m_path;
            std::string m_expected;
        };
        const Case cases[] = {
            {&VisitorUtils::VisitArray, "/list", listFields},
            {&VisitorUtils::VisitField, "/list", listFields},
            {&VisitorUtils::VisitObject, "/list", ""},
            {&VisitorUtils::VisitObject, "/map", mapFields},
            {&VisitorUtils::VisitArray, "/map", ""},
            {&VisitorUtils::VisitField, "/scalar", ""},
            {&VisitorUtils::VisitField, "/missing", ""},
        };
        for (const Case& c : cases)
        {
            EXPECT_EQ(Fields(c.m_visit, c.m_path), c.m_expected) << c.m_path;
        }
    }

    TEST_F(SettingsRegistryFieldVisit, DoneEndsTheVisit)
    {
        EXPECT_EQ(Fields(&VisitorUtils::VisitArray, "/list", 1), "0:3@/list/0;");
        EXPECT_EQ(Fields(&VisitorUtils::VisitObject, "/map", 1), "x:5@/map/x;");
    }

    TEST_F(SettingsRegistryFieldVisit, DerivedVisitorCanBeReused)
    {
        struct Collector : VisitorUtils::ObjectVisitor
        {
            using ObjectVisitor::Visit;
            Registry::VisitResponse Visit(const Registry::VisitArgs& args) override
            {
                m_names.emplace_back(args.m_fieldName);
                return Registry::VisitResponse::Continue;
            }
            std::vector<std::string> m_names;
        } collector;
        EXPECT_TRUE(m_registry.Visit(collector, "/map"));
        EXPECT_TRUE(m_registry.Visit(collector, "/map/y"));
        EXPECT_EQ(collector.m_names, (std::vector<std::string>{"x", "y", "z"}));
    }

    // A visit ended by Done never reaches the end of its container: the next visit with the same
    // visitor must still start at its own path, not take it for a field of the last one.
    TEST_F(SettingsRegistryFieldVisit, DerivedVisitorCanBeReusedAfterDone)
    {
        struct FirstFieldOnly : VisitorUtils::FieldVisitor
        {
            using FieldVisitor::Visit;
            Registry::VisitResponse Visit(const Registry::VisitArgs& args) override
            {
                m_names.emplace_back(args.m_fieldName);
                return Registry::VisitResponse::Done;
            }
            std::vector<std::string> m_names;
        } visitor;
        m_registry.Visit(visitor, "/list");
        m_registry.Visit(visitor, "/map");
        EXPECT_EQ(visitor.m_names, (std::vector<std::string>{"0", "x"}));
    }

    // The key path of a visited container may be longer than the fixed string the visitor keeps it in
    // (the capacity is reported): the end of that container must still close the walk, or the next
    // visit with the same visitor takes its own container for a field.
    TEST_F(SettingsRegistryFieldVisit, DerivedVisitorCanBeReusedAfterAPathPastTheCapacity)
    {
        VqTest::RecordingTrace trace;
        const std::string longKey(Registry::FixedValueString().max_size() + 10, 'k');
        ASSERT_TRUE(m_registry.MergeSettings("{\"" + longKey + "\": [1, 2]}", Registry::Format::JsonMergePatch));
        struct Collector : VisitorUtils::ArrayVisitor
        {
            using ArrayVisitor::Visit;
            Registry::VisitResponse Visit(const Registry::VisitArgs& args) override
            {
                m_fields.push_back(std::string(args.m_fieldName) + ":" + std::to_string(static_cast<int>(args.m_type.m_type)));
                return Registry::VisitResponse::Continue;
            }
            std::vector<std::string> m_fields;
        } collector;
        EXPECT_TRUE(m_registry.Visit(collector, "/" + longKey));
        EXPECT_TRUE(m_registry.Visit(collector, "/list"));
        EXPECT_EQ(collector.m_fields, (std::vector<std::string>{"0:3", "1:3", "0:3", "1:7", "2:6"}));
    }

    // A callback may throw (a field it copies, a container it grows): the visit it ends must not leave the
    // registry counting a visit that is over, or every later write is refused as one from inside a visit.
    TEST_F(SettingsRegistryFieldVisit, ACallbackThatThrowsLeavesTheRegistryWritable)
    {
        VqTest::RecordingTrace trace;
        using Visit = bool (*)(Registry&, const VisitorUtils::VisitorCallback&, VQStd::string_view);
        const Visit visits[] = { &VisitorUtils::VisitArray, &VisitorUtils::VisitObject, &VisitorUtils::VisitField };
        const char* const paths[] = { "/list", "/map", "/map" };
        for (std::size_t i = 0; i < std::size(visits); ++i)
        {
            EXPECT_THROW(visits[i](m_registry, [](const Registry::VisitArgs&) -> Registry::VisitResponse { throw std::runtime_error("copy failed"); },
                paths[i]), std::runtime_error) << paths[i];
            const std::string key = "/written" + std::to_string(i);
            EXPECT_TRUE(m_registry.Set(key, VQ::s64(7))) << paths[i];
            VQ::s64 value = 0;
            EXPECT_TRUE(m_registry.Get(value, key) && value == 7) << paths[i];
            EXPECT_TRUE(m_registry.Remove(key)) << paths[i];
        }
        EXPECT_TRUE(trace.Asserts().empty()) << trace.Asserts().front();

        // A derived visitor that threw out of one walk starts the next one at its own path.
        struct ThrowsOnce : VisitorUtils::FieldVisitor
        {
            using FieldVisitor::Visit;
            Registry::VisitResponse Visit(const Registry::VisitArgs& args) override
            {
                if (m_throw)
                {
                    m_throw = false;
                    throw std::runtime_error("copy failed");
                }
                m_names.emplace_back(args.m_fieldName);
                return Registry::VisitResponse::Continue;
            }
            bool m_throw = true;
            std::vector<std::string> m_names;
        } visitor;
        EXPECT_THROW(m_registry.Visit(visitor, "/list"), std::runtime_error);
        EXPECT_TRUE(m_registry.Visit(visitor, "/map"));
        EXPECT_EQ(visitor.m_names, (std::vector<std::string>{ "x", "y" }));
    }
} // namespace
namespace
{
    // A derived visitor may walk a field with itself from inside its callback: that walk is one of its own, and
    // the outer walk goes on with the next field afterwards, also when the inner walk was stopped.
    TEST_F(SettingsRegistryFieldVisit, AVisitorThatWalksAFieldWithItselfGoesOnWithItsOwnWalk)
    {
        ASSERT_TRUE(m_registry.MergeSettings(R"({"root": {"a": 1, "inner": {"x": 2, "y": 3}, "b": 4, "c": {"z": 5}}})",
            Registry::Format::JsonMergePatch));
        struct Recursing : VisitorUtils::ObjectVisitor
        {
            explicit Recursing(Registry& registry)
                : m_registry(registry)
            {
            }
            using ObjectVisitor::Visit;
            Registry::VisitResponse Visit(const Registry::VisitArgs& args) override
            {
                m_fields += std::string(args.m_jsonKeyPath) + ";";
                if (args.m_fieldName == "inner")
                {
                    m_registry.Visit(*this, args.m_jsonKeyPath);
                }
                return args.m_fieldName == m_stopAt ? Registry::VisitResponse::Done : Registry::VisitResponse::Continue;
            }
            Registry& m_registry;
            std::string m_stopAt;
            std::string m_fields;
        };
        const struct
        {
            const char* m_stopAt;
            std::string m_expected;
        } cases[] = {
            { "", "/root/a;/root/inner;/root/inner/x;/root/inner/y;/root/b;/root/c;" },
            { "x", "/root/a;/root/inner;/root/inner/x;/root/b;/root/c;" },
        };
        for (const auto& c : cases)
        {
            Recursing visitor(m_registry);
            visitor.m_stopAt = c.m_stopAt;
            EXPECT_TRUE(m_registry.Visit(visitor, "/root"));
            EXPECT_EQ(visitor.m_fields, c.m_expected) << c.m_stopAt;
            // Whole for a walk of its own afterwards.
            visitor.m_fields.clear();
            EXPECT_TRUE(m_registry.Visit(visitor, "/root/c"));
            EXPECT_EQ(visitor.m_fields, "/root/c/z;") << c.m_stopAt;
        }
    }
} // namespace
