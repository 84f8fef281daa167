#include <VqCore/Math/Vector2.h>
#include <VqCore/Math/Vector3.h>
#include <VqCore/Math/VertexContainer.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace VertexContainerTests
{
    using namespace VQ;

    // Records every callback as a short text, e.g. "add 2" or "clear".
    struct Recorder
    {
        std::vector<std::string> calls;

        template<class V>
        void Attach(VertexContainer<V>& container)
        {
            container.SetCallbacks(
                [this](std::size_t i) { calls.push_back("add " + std::to_string(i)); },
                [this](std::size_t i) { calls.push_back("remove " + std::to_string(i)); },
                [this](std::size_t i) { calls.push_back("update " + std::to_string(i)); },
                [this] { calls.push_back("set"); },
                [this] { calls.push_back("clear"); });
        }
    };

    class VertexContainerFixture : public testing::Test
    {
    protected:
        void SetUp() override
        {
            recorder.Attach(container);
            for (float f : { 1.0f, 2.0f, 3.0f })
            {
                container.AddVertex(Vector3(f));
            }
            recorder.calls.clear();
        }

        VertexContainer<Vector3> container;
        Recorder recorder;
    };

    TEST_F(VertexContainerFixture, EditsCallTheirCallbackAfterTheChange)
    {
        std::size_t sizeSeenByCallback = 0;
        VertexContainer<Vector3> observed;
        observed.SetCallbacks([&](std::size_t) { sizeSeenByCallback = observed.Size(); }, {}, {}, {}, {});
        observed.AddVertex(Vector3(1.0f));
        EXPECT_EQ(sizeSeenByCallback, 1u);

        EXPECT_TRUE(container.UpdateVertex(0, Vector3(9.0f)));
        EXPECT_TRUE(container.InsertVertex(1, Vector3(5.0f)));
        EXPECT_TRUE(container.RemoveVertex(2));
        container.AddVertex(Vector3(7.0f));
        EXPECT_EQ(recorder.calls, (std::vector<std::string>{ "update 0", "add 1", "remove 2", "add 3" }));
        const VQStd::vector<Vector3> expected{ Vector3(9.0f), Vector3(5.0f), Vector3(3.0f), Vector3(7.0f) };
        EXPECT_EQ(container.GetVertices(), expected);
        EXPECT_EQ(container.IndexRead(1), Vector3(5.0f));

        container.Clear();
        EXPECT_TRUE(container.Empty());
        EXPECT_EQ(recorder.calls.back(), "clear");
    }

    TEST_F(VertexContainerFixture, IndicesNotBelowTheCountAreRefusedWithAWarning)
    {
        struct Case
        {
            const char* operation;
            bool (*call)(VertexContainer<Vector3>&);
        };
        const Case cases[] = {
            { "UpdateVertex", [](VertexContainer<Vector3>& c) { return c.UpdateVertex(3, Vector3(0.0f)); } },
            { "InsertVertex", [](VertexContainer<Vector3>& c) { return c.InsertVertex(3, Vector3(0.0f)); } },
            { "RemoveVertex", [](VertexContainer<Vector3>& c) { return c.RemoveVertex(static_cast<std::size_t>(-1)); } },
        };
        for (const Case& c : cases)
        {
            testing::internal::CaptureStderr();
            EXPECT_FALSE(c.call(container)) << c.operation;
            const std::string err = testing::internal::GetCapturedStderr();
            EXPECT_NE(err.find("VertexContainer"), std::string::npos) << err;
            EXPECT_NE(err.find(std::string("Invalid vertex index in ") + c.operation), std::string::npos) << err;
        }
        EXPECT_EQ(container.Size(), 3u);
        EXPECT_EQ(container.IndexRead(2), Vector3(3.0f));
        EXPECT_TRUE(recorder.calls.empty());

        testing::internal::CaptureStderr();
        EXPECT_EQ(container.IndexRead(3), Vector3::CreateZero());
        EXPECT_NE(testing::internal::GetCapturedStderr().find("out of range"), std::string::npos);
    }

    TEST(VertexContainer, EditorAppendCopiesTheLastVertexOrStartsAtZero)
    {
        VertexContainer<Vector2> container;
        Recorder recorder;
        recorder.Attach(container);

        container.m_vertices.push_back(Vector2(5.0f, 5.0f)); // the editor appends a default element
        container.OnVertexAddedInEditor();
        EXPECT_EQ(container.IndexRead(0), Vector2::CreateZero());

        container.m_vertices = { Vector2(1.0f, 1.0f), Vector2(2.0f, 2.0f), Vector2(9.0f, 9.0f) };
        container.OnVertexAddedInEditor();
        EXPECT_EQ(container.IndexRead(2), Vector2(2.0f, 2.0f));

        container.OnVertexRemovedInEditor(1);
        container.OnVertexChangedInEditor(0);
        EXPECT_EQ(recorder.calls, (std::vector<std::string>{ "add 0", "add 2", "remove 1", "update 0" }));
    }

    TEST(VertexContainer, EmptyCallbacksAreSkipped)
    {
        VertexContainer<Vector2> container;
        container.AddVertex(Vector2(1.0f, 2.0f));
        EXPECT_TRUE(container.UpdateVertex(0, Vector2(3.0f, 4.0f)));
        EXPECT_TRUE(container.RemoveVertex(0));
        container.Clear();
        EXPECT_TRUE(container.Empty());
    }
    // A callback that rewires the container's callbacks, or destroys the container, while
    // it runs must finish with its own captures. They are watched from outside the
    // closure, since the closure's own copy is what is at risk.
    TEST(VertexContainer, ACallbackThatReplacesTheCallbacksOrDestroysTheContainerFinishesWithItsCaptures)
    {
        using Container = VertexContainer<Vector2>;
        struct Case
        {
            const char* name;
            void (*edit)(Container&);
        };
        const Case cases[] = {
            { "add", [](Container& c) { c.AddVertex(Vector2(1.0f, 1.0f)); } },
            { "insert", [](Container& c) { c.InsertVertex(0, Vector2(1.0f, 1.0f)); } },
            { "update", [](Container& c) { c.UpdateVertex(0, Vector2(1.0f, 1.0f)); } },
            { "remove", [](Container& c) { c.RemoveVertex(0); } },
            { "clear", [](Container& c) { c.Clear(); } },
            { "editor add", [](Container& c) { c.OnVertexAddedInEditor(); } },
            { "editor remove", [](Container& c) { c.OnVertexRemovedInEditor(0); } },
            { "editor change", [](Container& c) { c.OnVertexChangedInEditor(0); } },
        };
        static std::weak_ptr<std::string> s_watch;
        static bool s_alive = false;
        static int s_calls = 0;
        for (bool destroy : { false, true })
        {
            for (const Case& c : cases)
            {
                SCOPED_TRACE(std::string(c.name) + (destroy ? ", destroying" : ", rewiring"));
                auto container = std::make_unique<Container>();
                container->AddVertex(Vector2(0.0f, 0.0f));
                s_alive = false;
                s_calls = 0;
                auto token = std::make_shared<std::string>("captured");
                s_watch = token;
                std::unique_ptr<Container>* owner = &container;
                {
                    const auto react = [token, owner, destroy]
                    {
                        ++s_calls;
                        if (destroy)
                        {
                            owner->reset();
                        }
                        else
                        {
                            (*owner)->SetCallbacks({}, {}, {}, {}, {});
                        }
                        s_alive = !s_watch.expired() && *token == "captured";
                    };
                    container->SetCallbacks([react](std::size_t) { react(); }, [react](std::size_t) { react(); },
                        [react](std::size_t) { react(); }, {}, [react] { react(); });
                } // only the container's callbacks hold the captures now
                token.reset();
                c.edit(*container);
                EXPECT_EQ(s_calls, 1);
                EXPECT_TRUE(s_alive);
                EXPECT_EQ(container == nullptr, destroy);
                EXPECT_TRUE(s_watch.expired()); // nothing keeps the old callbacks afterwards
            }
        }
    }

    // A vertex of the container itself, given back to it while its storage grows or shifts, lands intact; a
    // callback that edits the container again from inside the edit sees each change in order.
    TEST_F(VertexContainerFixture, OwnVerticesGivenBackAndEditsFromInsideACallback)
    {
        for (int i = 0; i < 20; ++i)
        {
            container.AddVertex(container.GetVertices()[0]);
        }
        EXPECT_EQ(container.Size(), 23u);
        EXPECT_EQ(container.IndexRead(22), Vector3(1.0f));
        for (int i = 0; i < 20; ++i)
        {
            ASSERT_TRUE(container.InsertVertex(0, container.GetVertices().back()));
        }
        EXPECT_EQ(container.IndexRead(0), Vector3(1.0f));
        ASSERT_TRUE(container.UpdateVertex(1, container.GetVertices()[2]));

        VertexContainer<Vector2> nested;
        std::vector<std::string> calls;
        nested.SetCallbacks(
            [&](std::size_t i)
            {
                calls.push_back("add " + std::to_string(i));
                if (nested.Size() == 1)
                {
                    nested.InsertVertex(0, Vector2(9.0f)); // from inside the first add
                }
                else if (nested.Size() == 3)
                {
                    nested.RemoveVertex(0);
                }
            },
            [&](std::size_t i) { calls.push_back("remove " + std::to_string(i)); nested.Clear(); },
            {}, {}, [&] { calls.push_back("clear " + std::to_string(nested.Size())); });
        nested.AddVertex(Vector2(1.0f));
        EXPECT_EQ(nested.Size(), 2u);
        EXPECT_EQ(nested.IndexRead(0), Vector2(9.0f));
        nested.AddVertex(Vector2(2.0f));
        EXPECT_EQ(nested.Size(), 0u);
        EXPECT_EQ(calls, (std::vector<std::string>{ "add 0", "add 0", "add 2", "remove 0", "clear 0" }));
    }
} // namespace VertexContainerTests
