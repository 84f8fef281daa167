/*
 * Checks what VertexContainer exposes through reflection: its saved form, its property grid
 * entries and its script methods. The serialisation fixture registers the type in a serialize
 * context and the script fixture in a behavior context, each in its constructor, so every test
 * starts with the type known. Both rely on Recorder, which turns container callbacks into text and
 * so shows which notifications were sent, in what order and with which index. Script tests run
 * small Lua bodies on a container owned by the fixture, then compare the vertices, the recorded
 * calls and the reported messages.
 */
#include "MathReflectionTestUtils.h"
#include "MathScriptTestFixture.h"

#include <VqCore/Math/Internal/MathEditAttributes.h>
#include <VqCore/Math/Vector2.h>
#include <VqCore/Math/Vector3.h>
#include <VqCore/Math/VertexContainer.h>
#include <VqCore/RTTI/BehaviorAttributeReader.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
    using namespace VqMathReflectionTest;
    using VQ::Vector2;
    using VQ::Vector3;
    using VQ::VertexContainer;
    namespace E = VQ::Internal::MathEdit;

    // Records every callback as a short text, e.g. "add 2" or "clear".
    struct Recorder
    {
        // Calls in the order they arrive. Indices are the container's own and count from zero,
        // even when a script made the call with an index from one.
        std::vector<std::string> m_calls;

        // The callbacks capture this recorder by address, so it must not be moved or destroyed
        // while the container can still call them.
        template<class V>
        void Attach(VertexContainer<V>& container)
        {
            container.SetCallbacks([this](std::size_t i) { m_calls.push_back("add " + std::to_string(i)); },
                [this](std::size_t i) { m_calls.push_back("remove " + std::to_string(i)); },
                [this](std::size_t i) { m_calls.push_back("update " + std::to_string(i)); }, [this] { m_calls.push_back("set"); },
                [this] { m_calls.push_back("clear"); });
        }
    };

    class VertexContainerReflectionTest : public ::testing::Test
    {
    protected:
        VertexContainerReflectionTest() { VQ::VertexContainerReflect(&m_context); }

        // Saves each list in every stream format and loads it into a container that already holds
        // something else. The ASSERT ends this helper at the first failed load, so later cases of
        // the same call are not tried.
        template<class V>
        void ExpectRoundTrips(const std::vector<VQStd::vector<V>>& cases)
        {
            for (const VQStd::vector<V>& vertices : cases)
            {
                VertexContainer<V> original;
                // Writing m_vertices directly bypasses the callbacks; the tests use this to set up
                // contents without recording anything.
                original.m_vertices = vertices;
                for (const auto type : AllStreams)
                {
                    const std::string stream = Save(m_context, type, original);
                    VertexContainer<V> loaded;
                    loaded.m_vertices = { V(42.0f) }; // stale content must go
                    Recorder recorder;
                    // A new recorder for each load keeps a notification from one format from being
                    // blamed on another.
                    recorder.Attach(loaded);
                    ASSERT_TRUE(LoadInPlace(m_context, stream, loaded)) << StreamName(type);
                    EXPECT_EQ(loaded.m_vertices, vertices) << StreamName(type) << " with " << vertices.size() << " vertices";
                    EXPECT_TRUE(recorder.m_calls.empty()) << "loading writes the list without notifications";
                }
            }
        }

        VQ::SerializeContext m_context{ true, true };
    };

    TEST_F(VertexContainerReflectionTest, VerticesRoundTripThroughEveryObjectStream)
    {
        // The empty list matters because the target starts with one vertex: a loader that merely
        // appended or skipped empty data would leave 42 behind. The other values are exact in
        // binary, so the lists can be compared with == after text formats too.
        ExpectRoundTrips<Vector2>({ {}, { Vector2(1.5f, -2.25f) }, { Vector2(0.0f, 0.0f), Vector2(4.0f, 0.0f), Vector2(-3.5f, 1e6f) } });
        ExpectRoundTrips<Vector3>({ {}, { Vector3(1.0f, 2.0f, 3.0f), Vector3(-0.125f, 0.0f, 7.5f) } });

        for (const VQ::Uuid& typeId : { VQ::VqTypeInfo<VertexContainer<Vector2>>::Uuid(), VQ::VqTypeInfo<VertexContainer<Vector3>>::Uuid() })
        {
            // The vertex list is the one field saved, so callbacks are not part of the stored
            // data.
            EXPECT_EQ(OwnFieldNames(m_context, typeId), std::vector<std::string>{ "Vertices" });
            EXPECT_EQ(m_context.FindClassData(typeId)->m_version, 0u) << "no version of its own";
        }
        VertexContainer<Vector2> one;
        one.AddVertex(Vector2(1.0f, 2.0f));
        const std::string xml = Save(m_context, VQ::DataStream::StreamXml, one);
        // The type name contains angle brackets, which XML has to escape inside an attribute
        // value.
        EXPECT_NE(xml.find("name=\"VertexContainer&lt;Vector2&gt;\""), std::string::npos) << xml;
        EXPECT_NE(xml.find("field=\"Vertices\""), std::string::npos) << xml;
        // A vector is written as one value, its components separated by a space with seven
        // decimals each.
        EXPECT_NE(xml.find("value=\"1.0000000 2.0000000\""), std::string::npos) << xml;
    }

    TEST_F(VertexContainerReflectionTest, PropertyGridEntriesCallTheEditorHandlers)
    {
        // Element 0 describes the class as a whole and element 1 the vertex list. ChangeNotify
        // appears twice on the list: the first entry is the handler function, the second a request
        // to refresh the tree.
        const std::vector<EditEntry> expected = {
            { E::EditorData, "", "", { E::Visibility, E::AutoExpand, E::ContainerCanBeModified } },
            { E::DefaultHandler, "Vertices", "List of vertices.",
                { E::Visibility, E::AddNotify, E::RemoveNotify, E::ChangeNotify, E::ChangeNotify, E::AutoExpand } },
        };
        for (const VQ::Edit::ClassData* edit : { EditClass<VertexContainer<Vector2>>(m_context), EditClass<VertexContainer<Vector3>>(m_context) })
        {
            // Has to be fatal, as the lines below dereference the pointer.
            ASSERT_NE(edit, nullptr);
            EXPECT_STREQ(edit->m_name, "Vertices");
            EXPECT_STREQ(edit->m_description, "Vertex data");
            EXPECT_EQ(EditEntries(*edit), expected);
            const VQ::Edit::ElementData& classElement = EditElement(*edit, 0);
            EXPECT_EQ(EditValue<VQ::Crc32>(classElement, E::Visibility), VQ::Crc32(E::PropertyVisibility_ShowChildrenOnly));
            EXPECT_TRUE(EditValue<bool>(classElement, E::AutoExpand));
            // The container entry itself may not be modified.
            EXPECT_FALSE(EditValue<bool>(classElement, E::ContainerCanBeModified));
            const VQ::Edit::ElementData& list = EditElement(*edit, 1);
            EXPECT_EQ(EditValue<VQ::Crc32>(list, E::Visibility), VQ::Crc32(E::PropertyVisibility_Hide));
            // Index 1 picks the second ChangeNotify; the first one is fetched as a function
            // further down.
            EXPECT_EQ(EditValue<VQ::Crc32>(list, E::ChangeNotify, 1), VQ::Crc32(E::RefreshEntireTree));
            EXPECT_TRUE(EditValue<bool>(list, E::AutoExpand));
        }

        // The handlers act on the container the property grid edits.
        const VQ::Edit::ElementData& list = EditElement(*EditClass<VertexContainer<Vector2>>(m_context), 1);
        // The template argument must match the handler's signature: the add handler takes no
        // index, while the remove and change handlers are given one.
        auto* added = EditAttribute<VQ::AttributeFunction<void()>>(list, E::AddNotify);
        auto* removed = EditAttribute<VQ::AttributeFunction<void(std::size_t)>>(list, E::RemoveNotify);
        auto* changed = EditAttribute<VQ::AttributeFunction<void(std::size_t)>>(list, E::ChangeNotify);
        ASSERT_NE(added, nullptr);
        ASSERT_NE(removed, nullptr);
        ASSERT_NE(changed, nullptr);
        VertexContainer<Vector2> container;
        Recorder recorder;
        recorder.Attach(container);
        container.m_vertices = { Vector2(1.0f, 1.0f), Vector2(2.0f, 2.0f), Vector2(7.0f, 7.0f) }; // the grid appended (7, 7)
        // The add handler finds the new vertex at the end of the list and overwrites it with its
        // predecessor, so (7, 7) becomes (2, 2). It then reports index 2, the last of three.
        added->Invoke(&container);
        EXPECT_EQ(container.m_vertices.back(), Vector2(2.0f, 2.0f));
        // The index reaches the callback unchanged, still counted from zero; the step from one to
        // zero belongs to the script methods.
        removed->Invoke(&container, 1);
        changed->Invoke(&container, 0);
        // The full list is compared, so an extra, missing or reordered notification fails as well.
        EXPECT_EQ(recorder.m_calls, (std::vector<std::string>{ "add 2", "remove 1", "update 0" }));
    }

    // Runs Lua code against a Vector3 container that lives in the fixture, so its contents and
    // callbacks can be inspected after the script has finished.
    class VertexContainerScriptTest : public VqMathScriptTest::MathScriptTest
    {
    protected:
        VertexContainerScriptTest()
        {
            VQ::VertexContainerReflect(&m_behavior);
            // Starts with vertices 1, 2 and 3, each built from a single number, so x alone tells
            // them apart.
            for (float f : { 1.0f, 2.0f, 3.0f })
            {
                m_container.m_vertices.push_back(Vector3(f));
            }
            // Attached after the vertices are in place; the direct push_back calls would not have
            // been recorded in any case.
            m_recorder.Attach(m_container);
        }

        //! Runs "function run(c) <body> end" with the container as c; false when the call failed.
        bool RunOnContainer(const std::string& body)
        {
            VQ::ScriptDataContext dc;
            // Execute defines the global function run, replacing the one from the previous body,
            // and Call then prepares dc to invoke it. The argument can be pushed only after that.
            // Failure in either step ends here, before anything is pushed.
            if (!m_script.Execute(("function run(c) " + body + " end").c_str()) || !m_script.Call("run", dc))
            {
                return false;
            }
            // The address is passed, so the script works on m_container itself, which is why the
            // tests can check its vertices afterwards.
            dc.PushArg(&m_container);
            const bool called = dc.CallExecute();
            // Resets the call context on success and failure alike, after the outcome has been
            // saved.
            dc.Reset();
            return called;
        }

        // Reduces the list to its x values, which is enough to show the order and identity of the
        // vertices used here.
        std::vector<float> FirstComponents() const
        {
            std::vector<float> xs;
            for (const Vector3& v : m_container.m_vertices)
            {
                xs.push_back(v.GetX());
            }
            return xs;
        }

        VertexContainer<Vector3> m_container;
        Recorder m_recorder;
    };

    TEST_F(VertexContainerScriptTest, ScriptsAddressVerticesFromOne)
    {
        // One script body with everything it may affect: its result, the vertices left behind, the
        // notifications and the warning.
        struct Case
        {
            const char* m_body;
            bool m_result;
            std::vector<float> m_firstComponents;
            std::vector<std::string> m_calls;
            const char* m_warning; //!< null when nothing is refused
        };
        // Script index n becomes container index n - 1, so UpdateVertex(1) records "update 0".
        // InsertVertex places the new vertex before an existing one: 3 is accepted for three
        // vertices and gives 1, 2, 5, 3, but 4 is refused, and adding at the end is left to
        // AddVertex. A refused call returns false, changes nothing and notifies nobody.
        const Case cases[] = {
            { "result = c:UpdateVertex(1, Vector3(9, 9, 9))", true, { 9, 2, 3 }, { "update 0" }, nullptr },
            { "result = c:UpdateVertex(0, Vector3(9, 9, 9))", false, { 1, 2, 3 }, {}, "Invalid vertex index in UpdateVertex" },
            { "result = c:UpdateVertex(4, Vector3(9, 9, 9))", false, { 1, 2, 3 }, {}, "Invalid vertex index in UpdateVertex" },
            { "result = c:UpdateVertex(-1, Vector3(9, 9, 9))", false, { 1, 2, 3 }, {}, "Invalid vertex index in UpdateVertex" },
            // Numbers no index can be: past every count, infinite, not a number.
            { "result = c:UpdateVertex(2^64, Vector3(9, 9, 9))", false, { 1, 2, 3 }, {}, "Invalid vertex index in UpdateVertex" },
            { "result = c:UpdateVertex(2^64 + 2^13, Vector3(9, 9, 9))", false, { 1, 2, 3 }, {}, "Invalid vertex index in UpdateVertex" },
            { "result = c:RemoveVertex(1e300)", false, { 1, 2, 3 }, {}, "Invalid vertex index in RemoveVertex" },
            { "result = c:InsertVertex(math.huge, Vector3(5, 5, 5))", false, { 1, 2, 3 }, {}, "Invalid vertex index in InsertVertex" },
            { "result = c:RemoveVertex(-math.huge)", false, { 1, 2, 3 }, {}, "Invalid vertex index in RemoveVertex" },
            { "result = c:UpdateVertex(0/0, Vector3(9, 9, 9))", false, { 1, 2, 3 }, {}, "Invalid vertex index in UpdateVertex" },
            { "result = c:InsertVertex(1, Vector3(5, 5, 5))", true, { 5, 1, 2, 3 }, { "add 0" }, nullptr },
            { "result = c:InsertVertex(3, Vector3(5, 5, 5))", true, { 1, 2, 5, 3 }, { "add 2" }, nullptr },
            { "result = c:InsertVertex(4, Vector3(5, 5, 5))", false, { 1, 2, 3 }, {}, "Invalid vertex index in InsertVertex" },
            { "result = c:RemoveVertex(2)", true, { 1, 3 }, { "remove 1" }, nullptr },
            { "result = c:RemoveVertex(0)", false, { 1, 2, 3 }, {}, "Invalid vertex index in RemoveVertex" },
            { "c:AddVertex(Vector3(4, 4, 4)) result = c:Size() == 4", true, { 1, 2, 3, 4 }, { "add 3" }, nullptr },
            { "c:Clear() result = c:Empty()", true, {}, { "clear" }, nullptr },
            { "result = c[2].x == 2 and c[3].x == 3 and not c:Empty()", true, { 1, 2, 3 }, {}, nullptr },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_body);
            // Every case starts again from three vertices, since the previous one may have changed
            // or emptied the list. The recorded calls and messages are cleared for the same
            // reason.
            m_container.m_vertices = { Vector3(1.0f), Vector3(2.0f), Vector3(3.0f) };
            m_recorder.m_calls.clear();
            m_trace.Clear();
            // A refused index is not a script error: the call itself must succeed, and the refusal
            // shows in the result and the warning.
            ASSERT_TRUE(RunOnContainer(c.m_body)) << m_errors.First();
            EXPECT_EQ(Global<bool>("result"), c.m_result);
            EXPECT_EQ(FirstComponents(), c.m_firstComponents);
            EXPECT_EQ(m_recorder.m_calls, c.m_calls);
            if (c.m_warning)
            {
                EXPECT_TRUE(Warned(c.m_warning));
            }
            else
            {
                // The streamed text is evaluated only when the check fails, that is, when there is
                // a warning to show, so front() is not called on an empty list.
                EXPECT_TRUE(m_trace.Warnings().empty()) << m_trace.Warnings().front();
            }
            EXPECT_TRUE(m_errors.empty()) << m_errors.First();
        }

        // Reading past the last vertex is the container's bounds assertion, not a read outside the list.
        m_trace.Clear();
        // The body indexes c[4] twice, once for the nil test and once for x, which accounts for
        // the two asserts expected below. Each read yields a vertex, not nil, and its x is 0.
        ASSERT_TRUE(RunOnContainer("result = c[4] ~= nil and c[4].x == 0")) << m_errors.First();
        // Fatal, so that front() below has an element to return.
        ASSERT_EQ(m_trace.Asserts().size(), 2u);
        EXPECT_NE(m_trace.Asserts().front().find("out of range"), std::string::npos) << m_trace.Asserts().front();
        m_trace.Clear(); // those asserts were the point; the fixture fails on any left over
    }

    TEST_F(VertexContainerScriptTest, ScriptArgumentsThatAreNoIndexAreReported)
    {
        struct Case
        {
            const char* m_body;
            const char* m_report;
        };
        // These calls pass a wrong type or leave an argument out, unlike a number that is merely
        // out of range. They are reported as script errors, not as warnings, and each message
        // names the method and what it expects.
        const Case cases[] = {
            { "c:UpdateVertex('a', Vector3(1, 1, 1))", "VertexContainer UpdateVertex expects a vertex index from 1 and a vertex" },
            { "c:InsertVertex(1)", "VertexContainer InsertVertex expects a vertex index from 1 and a vertex" },
            { "c:RemoveVertex()", "VertexContainer RemoveVertex expects a vertex index from 1" },
            { "local v = c[true]", "VertexContainer IndexRead expects a vertex index from 1" },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_body);
            // Dropped before each case so that a report from an earlier body cannot satisfy the
            // check.
            m_errors.clear();
            RunOnContainer(c.m_body); // the report, not the outcome of the call, is what counts
            EXPECT_TRUE(m_errors.Has(c.m_report)) << m_errors.First();
            // No reset is needed between cases: a rejected call must leave the three vertices from
            // the constructor as they were.
            EXPECT_EQ(FirstComponents(), (std::vector<float>{ 1, 2, 3 }));
            EXPECT_TRUE(m_recorder.m_calls.empty());
        }
    }

    TEST_F(VertexContainerScriptTest, ScriptClassAttributes)
    {
        namespace Attr = VQ::Script::Attributes;
        for (const VQ::Uuid& typeId : { VQ::VqTypeInfo<VertexContainer<Vector2>>::Uuid(), VQ::VqTypeInfo<VertexContainer<Vector3>>::Uuid() })
        {
            VQ::BehaviorClass* behaviorClass = m_behavior.FindClassByTypeId(typeId);
            ASSERT_NE(behaviorClass, nullptr);
            // Starts from a value other than the expected one, so a read that reports success
            // without writing would be noticed. The exclude flags below follow the same pattern.
            Attr::StorageType storage = Attr::StorageType::Value;
            ASSERT_TRUE(VQ::Internal::ReadBehaviorAttribute(behaviorClass->FindAttribute(Attr::Storage), storage));
            EXPECT_EQ(storage, Attr::StorageType::RuntimeOwn);
            Attr::ExcludeFlags exclude = Attr::ExcludeFlags::All;
            ASSERT_TRUE(VQ::Internal::ReadBehaviorAttribute(behaviorClass->FindAttribute(Attr::ExcludeFrom), exclude));
            EXPECT_EQ(exclude, Attr::ExcludeFlags::List);
            for (const char* method : { "IndexRead", "Size", "AddVertex", "UpdateVertex", "InsertVertex", "RemoveVertex", "Clear", "Empty" })
            {
                EXPECT_EQ(behaviorClass->m_methods.count(method), 1u) << method;
            }
            // Together with the eight names above this fixes the exact set: a method added to the
            // script class fails here until the list is extended.
            EXPECT_EQ(behaviorClass->m_methods.size(), 8u);
        }
    }
} // namespace
