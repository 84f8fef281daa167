/*
 * Covers the prism's height, scale and vertex list, the callbacks that report changes to them, and
 * how the type appears to serialization, scripts and the property grid. Setters and container
 * edits notify the owner, while loading from a stream writes the data silently. Several tests
 * count notifications through a small set of counters, which they connect after the initial setup
 * so that setup is not counted. Others change the prism from inside its own callback, where the
 * order of storing, comparing and notifying matters.
 */
#include "Behavior/BehaviorCallTestUtils.h"
#include "Common/RecordingTrace.h"
#include "MathReflectionTestUtils.h"

#include <VqCore/Math/Internal/MathEditAttributes.h>
#include <VqCore/Math/PolygonPrism.h>
#include <VqCore/RTTI/BehaviorAttributeReader.h>
#include <VqCore/RTTI/BehaviorClassBuilder.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace
{
    // One counter for each callback a prism can hold, all starting at zero.
    struct Counts
    {
        int m_height = 0;
        int m_scale = 0;
        int m_element = 0;
        int m_container = 0;
    };

    // SetCallbacks takes its functions in the order element, container, height, scale. The lambdas
    // keep references to counts, so it must stay alive as long as the prism can still notify.
    void Connect(VQ::PolygonPrism& prism, Counts& counts)
    {
        prism.SetCallbacks([&counts] { ++counts.m_element; }, [&counts] { ++counts.m_container; }, [&counts] { ++counts.m_height; },
            [&counts] { ++counts.m_scale; });
    }
} // namespace

TEST(PolygonPrism, HeightChangesWithinTheScaledEpsilonAreIgnored)
{
    struct Case
    {
        float m_start;
        float m_next;
        bool m_changes;
    };
    // The tolerance grows with the height. Neighbouring floats are about 1.19e-7 apart at 1 and
    // 6.1e-5 apart at 1000. One step from either start is ignored. Two steps at 1000 make
    // 1.221e-4, just above 1000 * 1.19e-7 = 1.19e-4, and count as a change.
    const Case cases[] = {
        { 1.0f, 1.0f, false },
        { 1.0f, 1.0000001f, false },
        { 1.0f, 1.0000003f, true },
        { 1000.0f, std::nextafter(1000.0f, 2000.0f), false },
        { 1000.0f, std::nextafter(std::nextafter(1000.0f, 2000.0f), 2000.0f), true },
    };
    for (const Case& c : cases)
    {
        VQ::PolygonPrism prism;
        Counts counts;
        prism.SetHeight(c.m_start);
        // Connected after the start height is set, so the counter sees the second call alone.
        Connect(prism, counts);
        prism.SetHeight(c.m_next);
        EXPECT_EQ(counts.m_height, c.m_changes ? 1 : 0) << c.m_start << " -> " << c.m_next;
        // An ignored change is not stored either: the height keeps its old bits instead of
        // drifting silently.
        EXPECT_EQ(prism.GetHeight(), c.m_changes ? c.m_next : c.m_start);
    }
}

TEST(PolygonPrism, DefaultsAndCallbacks)
{
    VQ::PolygonPrism prism;
    EXPECT_EQ(prism.GetHeight(), 1.0f);
    EXPECT_EQ(prism.GetNonUniformScale(), VQ::Vector3(1.0f));
    EXPECT_TRUE(prism.m_vertexContainer.Empty());
    prism.SetHeight(1.0f); // no callback installed, nothing to call
    Counts counts;
    Connect(prism, counts);
    // Unlike SetHeight, setting the scale notifies even when the value is the same as before.
    prism.SetNonUniformScale(VQ::Vector3(1.0f));
    EXPECT_EQ(counts.m_scale, 1);
    // Calling the notifier directly reports a height change without comparing or setting anything.
    prism.OnChangeHeight();
    EXPECT_EQ(counts.m_height, 1);

    // Two adds, an insert and a remove change the list's size and make 4 container calls. The list
    // goes from (0,0), (1,0) to (0,0), (0.5,0.5), (1,0) and ends as (0.5,0.5), (1,0).
    prism.m_vertexContainer.AddVertex(VQ::Vector2(0.0f, 0.0f));
    prism.m_vertexContainer.AddVertex(VQ::Vector2(1.0f, 0.0f));
    prism.m_vertexContainer.InsertVertex(1, VQ::Vector2(0.5f, 0.5f));
    prism.m_vertexContainer.RemoveVertex(0);
    EXPECT_EQ(counts.m_container, 4);
    EXPECT_EQ(counts.m_element, 0);
    // Overwriting an existing vertex goes to the element callback and leaves the container count
    // alone.
    prism.m_vertexContainer.UpdateVertex(0, VQ::Vector2(2.0f, 2.0f));
    EXPECT_EQ(counts.m_element, 1);
    prism.m_vertexContainer.Clear();
    EXPECT_EQ(counts.m_container, 5);
}

// A height or scale callback that rewires the prism's callbacks or destroys the prism runs to
// its end with its own captures.
TEST(PolygonPrism, ACallbackThatRewiresOrDestroysThePrismFinishesWithItsCaptures)
{
    static std::weak_ptr<std::string> s_watch;
    static bool s_alive = false;
    // Four rounds: height or scale callback, each either rewiring or destroying the prism.
    for (const bool scale : { false, true })
    {
        for (const bool destroy : { false, true })
        {
            SCOPED_TRACE(std::string(scale ? "scale" : "height") + (destroy ? ", destroying" : ", rewiring"));
            auto prism = std::make_unique<VQ::PolygonPrism>();
            // The callback needs the address of the unique_ptr itself, since a plain prism pointer
            // would not let it reset the owner.
            std::unique_ptr<VQ::PolygonPrism>* owner = &prism;
            auto token = std::make_shared<std::string>("captured");
            s_watch = token;
            // Cleared for each round, so a callback that never ran fails the check below instead
            // of passing on the previous round's result.
            s_alive = false;
            const VQ::PolygonPrism::VoidFunction react = [token, owner, destroy]
            {
                // Both branches drop the function the prism holds while that same function is
                // still running; the destroying one also ends the prism's lifetime in the middle
                // of the setter call.
                if (destroy)
                {
                    owner->reset();
                }
                else
                {
                    (*owner)->SetCallbacks({}, {}, {}, {});
                }
                s_alive = !s_watch.expired() && *token == "captured";
            };
            // Just one of the last two slots, height then scale, receives the callback; the other
            // stays an empty function, which must not be called.
            prism->SetCallbacks({}, {}, scale ? VQ::PolygonPrism::VoidFunction() : react, scale ? react : VQ::PolygonPrism::VoidFunction());
            token.reset();
            if (scale)
            {
                prism->SetNonUniformScale(VQ::Vector3(2.0f, 2.0f, 2.0f));
            }
            else
            {
                // Must differ from the default height of 1, or the setter would see no change and
                // skip the callback.
                prism->SetHeight(5.0f);
            }
            EXPECT_TRUE(s_alive) << "the callback's captures were freed while it ran";
            // The owner is null after the destroying rounds and still holds the prism after the
            // rewiring ones.
            EXPECT_EQ(prism == nullptr, destroy);
        }
    }
}

// A height callback that sets the height again runs once per change and ends when the height settles; one that
// sets a NaN ends too, as a NaN is stored and then compared with itself.
TEST(PolygonPrism, AHeightCallbackThatSetsTheHeightAgainEnds)
{
    VQ::PolygonPrism prism;
    int calls = 0;
    const float targets[] = { 5.0f, std::nanf("") };
    for (const float target : targets)
    {
        calls = 0;
        // From 2, the first call sets the target, which triggers the second call; that one sets
        // the same target again and nothing more happens, hence at most 2. The limit of 100 stops
        // the recursion if the height never settles, so the test fails instead of overflowing the
        // stack.
        prism.SetCallbacks({}, {}, [&] { ++calls; if (calls < 100) { prism.SetHeight(target); } }, {});
        prism.SetHeight(2.0f);
        EXPECT_LE(calls, 2) << target;
        // NaN compares unequal to itself, so the stored NaN has to be recognised with isnan.
        EXPECT_TRUE(prism.GetHeight() == target || (std::isnan(target) && std::isnan(prism.GetHeight()))) << target;
    }
}

// An infinite height is within any scaled distance of every other height when the distance is scaled by the
// infinity: the prism could neither take an infinite height nor, holding one (loaded, or written by a script),
// ever be given a finite height again.
TEST(PolygonPrism, AnInfiniteHeightIsSetAndLeftLikeAnyOther)
{
    VQ::PolygonPrism prism;
    int calls = 0;
    prism.SetCallbacks({}, {}, [&calls] { ++calls; }, {});
    const float inf = std::numeric_limits<float>::infinity();
    // Starting from the default 1, each step differs from the one before and must notify exactly
    // once. The list covers finite to infinite and back, a jump between the two infinities, and a
    // return to a value near the largest float.
    const float steps[] = { inf, 2.0f, -inf, inf, 3.0e38f };
    for (const float step : steps)
    {
        calls = 0;
        prism.SetHeight(step);
        EXPECT_EQ(prism.GetHeight(), step);
        EXPECT_EQ(calls, 1) << step;
    }
    calls = 0;
    // The loop already left the height at 3.0e38, so this call changes nothing and the single
    // expected notification comes from the first infinity.
    prism.SetHeight(3.0e38f);
    prism.SetHeight(inf);
    prism.SetHeight(inf);
    EXPECT_EQ(calls, 1); // the same infinity again is no change
}

TEST(PolygonPrism, ReflectsItsFieldsAndScriptProperties)
{
    // Created before any reflection, so that asserts and errors raised while reflecting are
    // recorded for the checks at the end.
    VqTest::RecordingTrace trace;
    VQ::SerializeContext serialize;
    VQ::PolygonPrismReflect(&serialize);
    const VQ::Serialize::ClassData* classData = serialize.FindClassData(VQ::VqTypeInfo<VQ::PolygonPrism>::Uuid());
    ASSERT_NE(classData, nullptr);
    EXPECT_EQ(classData->m_version, 1u);
    // Height and vertices are the whole saved form; the non-uniform scale is not a serialized
    // element.
    ASSERT_EQ(classData->m_elements.size(), 2u);
    EXPECT_STREQ(classData->m_elements[0].m_name, "Height");
    EXPECT_STREQ(classData->m_elements[1].m_name, "VertexContainer");

    VQ::BehaviorContext behavior;
    VQ::PolygonPrismReflect(&behavior);
    VQ::BehaviorClass* prismClass = behavior.FindClassByReflectedName("PolygonPrism");
    ASSERT_NE(prismClass, nullptr);
    // Starts at a value other than the expected one, so the comparison proves that the attribute
    // was really read.
    VQ::Script::Attributes::StorageType storage = VQ::Script::Attributes::StorageType::Value;
    ASSERT_TRUE(VQ::Internal::ReadBehaviorAttribute(prismClass->FindAttribute(VQ::Script::Attributes::Storage), storage));
    EXPECT_EQ(storage, VQ::Script::Attributes::StorageType::RuntimeOwn);

    VQ::PolygonPrism prism;
    VQ::PolygonPrism* address = &prism;
    VQ::BehaviorProperty* height = prismClass->m_properties.at("height");
    // There is no setter because the getter hands out a reference to the height. A write through
    // that reference bypasses SetHeight, so neither its comparison nor its callback runs.
    EXPECT_EQ(height->m_setter, nullptr);
    float* heightAddress = VqBehaviorTest::CallForReference<float>(height->m_getter, address);
    ASSERT_NE(heightAddress, nullptr);
    EXPECT_EQ(*heightAddress, 1.0f);
    // The getter refers to the prism's own height.
    prism.SetHeight(4.0f);
    EXPECT_EQ(*heightAddress, 4.0f);
    // The container is exposed by reference as well: the getter returns the address of the prism's
    // own member, not a copy.
    EXPECT_EQ(VqBehaviorTest::CallForReference<VQ::VertexContainer<VQ::Vector2>>(prismClass->m_properties.at("vertexContainer")->m_getter, address),
        &prism.m_vertexContainer);
    EXPECT_TRUE(trace.Asserts().empty());
    EXPECT_TRUE(trace.Errors().empty());
}

TEST(PolygonPrism, RoundTripsThroughEveryObjectStreamWithoutCallingItsOwner)
{
    using namespace VqMathReflectionTest;
    VQ::SerializeContext context;
    VQ::VertexContainerReflect(&context);
    VQ::PolygonPrismReflect(&context);
    struct Case
    {
        float m_height;
        VQStd::vector<VQ::Vector2> m_vertices;
    };
    // The heights and coordinates are exact in binary, so they can be compared with plain equality
    // after passing through the text formats.
    const Case cases[] = {
        { 1.0f, {} },
        { 0.25f, { VQ::Vector2(0.0f, 0.0f), VQ::Vector2(2.0f, 0.0f), VQ::Vector2(1.0f, 1.5f) } },
        { 1000.5f, { VQ::Vector2(-1.0f, -1.0f), VQ::Vector2(1.0f, -1.0f), VQ::Vector2(1.0f, 1.0f), VQ::Vector2(-1.0f, 1.0f) } },
    };
    for (const Case& c : cases)
    {
        VQ::PolygonPrism original;
        original.SetHeight(c.m_height);
        // Fills the vector directly, without going through the container's editing methods.
        original.m_vertexContainer.m_vertices = c.m_vertices;
        for (const auto type : AllStreams)
        {
            SCOPED_TRACE(testing::Message() << StreamName(type) << " height " << c.m_height);
            const std::string stream = Save(context, type, original);
            VQ::PolygonPrism loaded;
            // The target starts with values unlike the saved ones. The old vertex (9, 9) must be
            // gone after loading, even when the saved list is empty, so loading replaces the list
            // and does not append to it.
            loaded.SetNonUniformScale(VQ::Vector3(2.0f, 3.0f, 4.0f));
            loaded.m_vertexContainer.m_vertices = { VQ::Vector2(9.0f, 9.0f) };
            Counts counts;
            Connect(loaded, counts);
            ASSERT_TRUE(LoadInPlace(context, stream, loaded));
            EXPECT_EQ(loaded.GetHeight(), c.m_height);
            EXPECT_EQ(loaded.m_vertexContainer.m_vertices, c.m_vertices);
            // The scale is the owner's run-time state, not part of the saved form.
            EXPECT_EQ(loaded.GetNonUniformScale(), VQ::Vector3(2.0f, 3.0f, 4.0f));
            // The counters cannot go negative, so a sum of zero means that none of the four
            // callbacks ran during the load.
            EXPECT_EQ(counts.m_height + counts.m_scale + counts.m_element + counts.m_container, 0);
        }
    }
}

TEST(PolygonPrism, SavedFormIsVersionOneWithHeightAndVertexContainer)
{
    using namespace VqMathReflectionTest;
    VQ::SerializeContext context;
    VQ::VertexContainerReflect(&context);
    VQ::PolygonPrismReflect(&context);
    const VQ::PolygonPrism prism;
    const std::string xml = Save(context, VQ::DataStream::StreamXml, prism);
    EXPECT_NE(xml.find("<Class name=\"PolygonPrism\" version=\"1\""), std::string::npos) << xml;
    EXPECT_NE(xml.find("field=\"Height\" value=\"1.0000000\""), std::string::npos) << xml;
    // An empty vertex list is an element without children.
    const std::size_t container = xml.find("field=\"VertexContainer\"");
    ASSERT_NE(container, std::string::npos) << xml;
    // Searching from the container's position finds the vertex list that follows it.
    const std::size_t vertices = xml.find("field=\"Vertices\"", container);
    ASSERT_NE(vertices, std::string::npos) << xml;
    // The first '>' after the field name must be the one that closes "/>", which sits one
    // character after the slash. A list with children would end its opening tag with a bare '>'.
    EXPECT_EQ(xml.find('>', vertices), xml.find("/>", vertices) + 1) << xml;
    const std::string json = Save(context, VQ::DataStream::StreamJson, prism);
    EXPECT_NE(json.find("\"version\": 1"), std::string::npos) << json;

    // Data from a later version still loads, with a warning that names this version.
    std::string later = xml;
    // 11 and 17 are the lengths of the two texts being replaced. The height becomes 4 because the
    // default is 1, which a load that did nothing would also show.
    later.replace(later.find("version=\"1\""), 11, "version=\"2\"");
    later.replace(later.find("value=\"1.0000000\""), 17, "value=\"4.0000000\"");
    // Created after both saves, so the single report expected below can come only from the load.
    VqTest::RecordingTrace trace;
    VQ::PolygonPrism loaded;
    ASSERT_TRUE(LoadInPlace(context, later, loaded));
    EXPECT_EQ(loaded.GetHeight(), 4.0f);
    ASSERT_EQ(trace.Reports().size(), 1u);
    EXPECT_NE(trace.Reports()[0].m_message.find("PolygonPrism is version 2, but reflected field is version 1"), std::string::npos)
        << trace.Reports()[0].m_message;
}

TEST(PolygonPrism, PropertyGridEntries)
{
    using namespace VqMathReflectionTest;
    namespace E = VQ::Internal::MathEdit;
    VQ::SerializeContext context(true, true);
    VQ::VertexContainerReflect(&context);
    VQ::PolygonPrismReflect(&context);
    const VQ::Edit::ClassData* edit = EditClass<VQ::PolygonPrism>(context);
    ASSERT_NE(edit, nullptr);
    EXPECT_STREQ(edit->m_name, "PolygonPrism");
    EXPECT_STREQ(edit->m_description, "Polygon prism shape");
    // The order matters, as the checks below fetch the entries by index: 0 for the class itself, 1
    // for the height, 2 for the vertices.
    const std::vector<EditEntry> expected = {
        { E::EditorData, "", "", { E::Visibility } },
        { E::DefaultHandler, "Height", "Shape Height", { E::Suffix, E::Step, E::Min, E::ChangeNotify } },
        { E::DefaultHandler, "Vertices", "Data representing the polygon, in the entity's local coordinate space",
            { E::ContainerCanBeModified, E::AutoExpand } },
    };
    EXPECT_EQ(EditEntries(*edit), expected);
    EXPECT_EQ(EditValue<VQ::Crc32>(EditElement(*edit, 0), E::Visibility), VQ::Crc32(E::PropertyVisibility_ShowChildrenOnly));
    const VQ::Edit::ElementData& height = EditElement(*edit, 1);
    EXPECT_STREQ(EditValue<const char*>(height, E::Suffix), " m");
    EXPECT_EQ(EditValue<float>(height, E::Step), 0.05f);
    // This minimum limits the edit control. SetHeight does not enforce it: the infinite-height
    // test stores a negative height.
    EXPECT_EQ(EditValue<float>(height, E::Min), 0.0f);
    const VQ::Edit::ElementData& vertices = EditElement(*edit, 2);
    EXPECT_FALSE(EditValue<bool>(vertices, E::ContainerCanBeModified));
    EXPECT_TRUE(EditValue<bool>(vertices, E::AutoExpand));

    // After the grid wrote the height itself, its change handler tells the owner.
    auto* changed = EditAttribute<VQ::AttributeFunction<void()>>(height, E::ChangeNotify);
    ASSERT_NE(changed, nullptr);
    VQ::PolygonPrism prism;
    Counts counts;
    Connect(prism, counts);
    // The handler notifies although the height has not changed here, so it does not depend on
    // SetHeight's comparison, which would find nothing new once the grid has written the field.
    changed->Invoke(&prism);
    EXPECT_EQ(counts.m_height, 1);
}
