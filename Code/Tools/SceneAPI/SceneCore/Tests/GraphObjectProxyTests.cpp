/*
 * Checks how GraphObjectProxy lets scripts call methods and read properties of a graph object by
 * name. A proxy first has to be cast to a reflected class; Invoke and Fetch then look the member
 * up in that class, convert the arguments and return the result in an any. Most failures come back
 * as an any holding false together with a recorded warning or error, which is why the tests look
 * at both. The fixture reflects small test classes whose methods each probe one limit, such as
 * argument slots, result size or number conversion.
 */
#include "ScriptHostFixture.h"

#include <SceneCore/Containers/GraphObjectProxy.h>
#include <SceneCore/Containers/SceneGraph.h>
#include <SceneCore/Python/PythonBehaviorInfo.h>

#include <VqCore/Serialization/SerializeContext.h>
#include <VqCore/Serialization/StdGenericClassInfo.h>

#include <cstring>
#include <set>

namespace
{
    using VQ::SceneAPI::Containers::GraphObjectProxy;
    using VQ::SceneAPI::DataTypes::IGraphObject;

    // The largest result that the proxy still returns by value. The marks in the first and last
    // byte show whether the whole object came through.
    struct Bytes31
    {
        VQ_TYPE_INFO(Bytes31, "{6B1C2F87-2D47-4D7B-9F8A-0E5A2B9C31A1}");
        unsigned char m_first = 0;
        unsigned char m_padding[29] = {};
        unsigned char m_last = 0;
    };
    // Holds because the members are all bytes and need no alignment gaps: 1 + 29 + 1. The limit
    // tests depend on the exact size.
    static_assert(sizeof(Bytes31) == 31);

    // One byte more than Bytes31, which is already too big for a result.
    struct Bytes32
    {
        VQ_TYPE_INFO(Bytes32, "{0D7E6E1B-3C52-4A8E-8B0D-7F1C9A4E3232}");
        unsigned char m_first = 0;
        unsigned char m_padding[30] = {};
        unsigned char m_last = 0;
    };
    static_assert(sizeof(Bytes32) == 32);

    // A result type the serializer cannot make: it notes every assignment to storage that holds none of
    // its objects, which for a type like a container frees or keeps whatever those bytes point at.
    struct Tracked
    {
        VQ_TYPE_INFO(Tracked, "{9D4E1B27-6C3A-4F58-B0E2-7A1C5D8F3E46}");
        Tracked() { Live().insert(this); }
        // Copies are entered too, since the set has to know each constructed object and not only
        // default-made ones.
        Tracked(const Tracked&) { Live().insert(this); }
        ~Tracked() { Live().erase(this); }
        Tracked& operator=(const Tracked&)
        {
            // An address that is missing from the set had no constructor run on it, so the target
            // of this assignment is raw memory.
            if (!Live().contains(this))
            {
                ++s_assignedToRawBytes;
            }
            return *this;
        }
        static std::set<const Tracked*>& Live()
        {
            static std::set<const Tracked*> live;
            return live;
        }
        // Shared by all tests in the process, so a test that reads it sets it to 0 first.
        static inline int s_assignedToRawBytes = 0;
    };

    // The echo methods return their argument untouched, so a result shows what the proxy converted
    // the value to before the call.
    class Joint : public IGraphObject
    {
    public:
        VQ_RTTI(Joint, "{A4C1E2B3-5D6F-4A7B-8C9D-0E1F2A3B4C5D}", IGraphObject);

        float EchoFloat(float value) const { return value; }
        int EchoInt(int value) const { return value; }
        unsigned char EchoByte(unsigned char value) const { return value; }
        unsigned int EchoUnsigned(unsigned int value) const { return value; }
        double EchoDouble(double value) const { return value; }
        long long EchoLongLong(long long value) const { return value; }
        int Add(int a, int b) const { return a + b; }
        // The object takes an argument slot as well: this method needs 8 slots and Sum8 needs 9.
        int Sum7(int a, int b, int c, int d, int e, int f, int g) const { return a + b + c + d + e + f + g; }
        int Sum8(int a, int b, int c, int d, int e, int f, int g, int h) const { return a + b + c + d + e + f + g + h; }
        void Touch() const { ++m_touched; }
        Bytes31 Small() const
        {
            Bytes31 bytes;
            bytes.m_first = 7;
            bytes.m_last = 9;
            return bytes;
        }
        Bytes32 Large() const { return {}; }
        VQStd::vector<int> Angles() const { return { 10, 20, 30 }; }
        Tracked Unserializable() const { return {}; }

        int m_angle = 45;
        // Mutable so that the const method Touch can count its calls.
        mutable int m_touched = 0;
    };

    // Registered but not related to Joint, so casting a Joint to it has to fail even though the
    // name is known.
    class Mesh : public IGraphObject
    {
    public:
        VQ_RTTI(Mesh, "{5E2D7C1A-9B3F-4E8D-A6C2-1F0B8D7E6A5C}", IGraphObject);
        int VertexCount() const { return 3; }
    };

    // A second base of graph content lies at another address than the IGraphObject part.
    class Labelled
    {
    public:
        VQ_RTTI(Labelled, "{C3D93B6E-7A41-4F0C-9E25-6B8D1F4A7E02}");
        virtual ~Labelled() = default;
        int Label() const { return m_label; }
        int m_label = 17;
    };

    // Labelled is the second base, so a pointer to the whole object is not a pointer to its
    // Labelled part; a call that skips the adjustment would read m_label from the wrong place.
    class LabelledJoint
        : public IGraphObject
        , public Labelled
    {
    public:
        VQ_RTTI(LabelledJoint, "{0F6A2C58-91B7-4D3E-A8C4-5E7B9D2F1A63}", IGraphObject, Labelled);
        double m_weight = 2.5;
    };

    class GraphObjectProxyTest : public SceneCoreTest::ScriptHostTest
    {
    protected:
        GraphObjectProxyTest()
        {
            // The serializer gets both byte structs and the int vector, so that it can make
            // storage for such results. Tracked is left out here on purpose of its test and is
            // known to the behavior context only.
            VQ::SerializeContext& serialize = m_host.Serialize();
            serialize.Class<Bytes31>()->Field("first", &Bytes31::m_first)->Field("last", &Bytes31::m_last);
            serialize.Class<Bytes32>()->Field("first", &Bytes32::m_first)->Field("last", &Bytes32::m_last);
            VQ::SerializeGenericTypeInfo<VQStd::vector<int>>::GetGenericInfo()->Reflect(&serialize);

            VQ::BehaviorContext& behavior = m_host.Behavior();
            VQ::SceneAPI::Containers::SceneGraph::Reflect(&behavior);
            behavior.Class<Bytes31>();
            behavior.Class<Bytes32>();
            behavior.Class<Tracked>();
            // Member functions and free lambdas are mixed: a lambda receives the object as its
            // first parameter. The property "writeOnly" has a null getter, so that Fetch meets a
            // property it can find but not read.
            behavior.Class<Joint>("Joint")
                ->Method("EchoFloat", &Joint::EchoFloat)
                ->Method("EchoInt", &Joint::EchoInt)
                ->Method("EchoByte", &Joint::EchoByte)
                ->Method("EchoUnsigned", &Joint::EchoUnsigned)
                ->Method("EchoDouble", &Joint::EchoDouble)
                ->Method("EchoLongLong", &Joint::EchoLongLong)
                ->Method("Add", &Joint::Add)
                ->Method("Sum7", &Joint::Sum7)
                ->Method("Sum8", &Joint::Sum8)
                ->Method("Touch", &Joint::Touch)
                ->Method("Small", &Joint::Small)
                ->Method("Large", &Joint::Large)
                ->Method("Angles", &Joint::Angles)
                ->Method("Unserializable", &Joint::Unserializable)
                ->Method("Doubled", +[](const Joint* joint, int factor) { return joint->m_angle * factor; })
                ->Property("angle", +[](const Joint* joint) { return joint->m_angle; }, nullptr)
                ->Property("writeOnly", nullptr, +[](Joint* joint, int angle) { joint->m_angle = angle; });
            behavior.Class<Mesh>("Mesh")->Method("VertexCount", &Mesh::VertexCount);
            behavior.Class<Labelled>("Labelled")
                ->Method("Label", &Labelled::Label)
                ->Property("label", +[](const Labelled* labelled) { return labelled->m_label; }, nullptr);
        }

        // The proxy shares m_joint with the fixture, so tests can see the effect of a call on the
        // object itself.
        GraphObjectProxy CastJoint()
        {
            GraphObjectProxy proxy(m_joint);
            EXPECT_TRUE(proxy.CastWithTypeName("Joint"));
            return proxy;
        }

        // The pointer form of any_cast gives null for an empty any or another type, so this is
        // true only for a real bool false and not for a missing result or an int 0.
        static bool HoldsFalse(const VQStd::any& value)
        {
            const bool* held = VQStd::any_cast<bool>(&value);
            return held && !*held;
        }

        VQStd::shared_ptr<Joint> m_joint = VQStd::make_shared<Joint>();
    };

    TEST_F(GraphObjectProxyTest, InvokeAndFetchBeforeACastAnswerFalseWithAWarning)
    {
        GraphObjectProxy proxy(m_joint);
        EXPECT_TRUE(HoldsFalse(proxy.Invoke("EchoInt", { VQStd::any(1) })));
        EXPECT_TRUE(HoldsFalse(proxy.Fetch("angle")));
        // Invoke and Fetch word their warnings differently, in the order of the two calls above.
        const auto warnings = m_trace.Warnings();
        ASSERT_EQ(warnings.size(), 2u);
        EXPECT_EQ(warnings[0], "SceneAPI: Use the CastWithTypeName() to assign the concrete type of IGraphObject to Invoke().");
        EXPECT_EQ(warnings[1], "SceneAPI: Empty behavior class. Use the CastWithTypeName() to assign the concrete type of IGraphObject to Invoke().");
    }

    TEST_F(GraphObjectProxyTest, AFailedCastKeepsThePreviousClass)
    {
        GraphObjectProxy proxy = CastJoint();
        // An unknown name, a known class that the object is not, and a proxy without an object all
        // fail the cast.
        EXPECT_FALSE(proxy.CastWithTypeName("NoSuchClass"));
        EXPECT_FALSE(proxy.CastWithTypeName("Mesh"));
        EXPECT_FALSE(GraphObjectProxy().CastWithTypeName("Joint"));
        // The property is still found, so the failed casts left Joint in place instead of clearing
        // it.
        const VQStd::any angle = proxy.Fetch("angle");
        ASSERT_NE(VQStd::any_cast<int>(&angle), nullptr);
        EXPECT_EQ(VQStd::any_cast<int>(angle), 45);
    }

    TEST_F(GraphObjectProxyTest, NumbersConvertToTheParameterType)
    {
        GraphObjectProxy proxy = CastJoint();
        EXPECT_EQ(VQStd::any_cast<float>(proxy.Invoke("EchoFloat", { VQStd::any(1) })), 1.0f);
        // Fractions are cut off towards zero, so 2.9 gives 2 and -2.9 gives -2.
        EXPECT_EQ(VQStd::any_cast<int>(proxy.Invoke("EchoInt", { VQStd::any(2.9) })), 2);
        EXPECT_EQ(VQStd::any_cast<int>(proxy.Invoke("EchoInt", { VQStd::any(-2.9) })), -2);
        // Integers wrap to the width of the parameter: 300 - 256 = 44, and -1 becomes 4294967295
        // as an unsigned int.
        EXPECT_EQ(VQStd::any_cast<unsigned char>(proxy.Invoke("EchoByte", { VQStd::any(300) })), 44);
        EXPECT_EQ(VQStd::any_cast<unsigned int>(proxy.Invoke("EchoUnsigned", { VQStd::any(-1) })), 4294967295u);
        // 2^53 + 1 has no exact double; it lies halfway between two and rounds to the even one,
        // 2^53 = 9007199254740992.
        EXPECT_EQ(VQStd::any_cast<double>(proxy.Invoke("EchoDouble", { VQStd::any((1ll << 53) + 1) })), 9007199254740992.0);
        // A floating value beyond the range of int ends at the largest int instead of wrapping.
        EXPECT_EQ(VQStd::any_cast<int>(proxy.Invoke("EchoInt", { VQStd::any(1e30) })), 2147483647);
        EXPECT_EQ(VQStd::any_cast<int>(proxy.Invoke("EchoInt", { VQStd::any(7) })), 7);
    }

    TEST_F(GraphObjectProxyTest, LongAndBoolAreNotNumbersOfTheProxy)
    {
        GraphObjectProxy proxy = CastJoint();
        // Even with long known to the serializer, the proxy refuses to turn it into long long.
        m_host.Serialize().Class<long>();
        EXPECT_TRUE(HoldsFalse(proxy.Invoke("EchoLongLong", { VQStd::any(5l) })));
        EXPECT_TRUE(HoldsFalse(proxy.Invoke("EchoInt", { VQStd::any(true) })));
        const auto errors = m_trace.Errors();
        ASSERT_EQ(errors.size(), 2u);
        // The index counts the values passed in and not the slots, so the first value is 0
        // although the object comes before it.
        EXPECT_EQ(errors[1], "SceneAPI: Could not convert from " + VQ::VqTypeInfo<bool>::Uuid().ToString<std::string>() + " to " +
                VQ::VqTypeInfo<int>::Uuid().ToString<std::string>() + " at index 0");
    }

    TEST_F(GraphObjectProxyTest, ArgumentSlotsAreLimitedToEight)
    {
        GraphObjectProxy proxy = CastJoint();
        VQStd::vector<VQStd::any> seven(7, VQStd::any(1));
        // Seven values and the object fill all 8 slots; seven ones add up to 7.
        EXPECT_EQ(VQStd::any_cast<int>(proxy.Invoke("Sum7", seven)), 7);
        VQStd::vector<VQStd::any> eight(8, VQStd::any(1));
        EXPECT_TRUE(HoldsFalse(proxy.Invoke("Sum8", eight)));
        // The count in the message includes the object: 8 values + 1 = 9.
        EXPECT_EQ(m_trace.Errors(), (std::vector<std::string>{ "SceneAPI: Unsupported behavior method; supports max 8 but Joint::Sum8 has 9 argument slots" }));
    }

    TEST_F(GraphObjectProxyTest, CallsPassTheObjectAndIgnoreSurplusValues)
    {
        GraphObjectProxy proxy = CastJoint();
        // Add takes two values, so 2 + 3 = 5 and the 100 is dropped without an error.
        EXPECT_EQ(VQStd::any_cast<int>(proxy.Invoke("Add", { VQStd::any(2), VQStd::any(3), VQStd::any(100) })), 5);
        // The lambda reads m_angle from the object it is given: 45 * 2 = 90.
        EXPECT_EQ(VQStd::any_cast<int>(proxy.Invoke("Doubled", { VQStd::any(2) })), 90);
        // A method without a result answers true, which lets a caller tell a completed call from a
        // failed one.
        const VQStd::any touched = proxy.Invoke("Touch", {});
        ASSERT_NE(VQStd::any_cast<bool>(&touched), nullptr);
        EXPECT_TRUE(VQStd::any_cast<bool>(touched));
        EXPECT_EQ(m_joint->m_touched, 1);
    }

    TEST_F(GraphObjectProxyTest, CallsReachTheCastClassPartOfTheObject)
    {
        GraphObjectProxy proxy(VQStd::make_shared<LabelledJoint>());
        ASSERT_TRUE(proxy.CastWithTypeName("Labelled"));
        // Methods and property getters are both checked, because each has to receive the address
        // of the Labelled part.
        for (const VQStd::any& label : { proxy.Invoke("Label", {}), proxy.Fetch("label") })
        {
            ASSERT_NE(VQStd::any_cast<int>(&label), nullptr);
            EXPECT_EQ(VQStd::any_cast<int>(label), 17);
        }
    }

    TEST_F(GraphObjectProxyTest, ValueResultsMustFitTheSlotBuffer)
    {
        GraphObjectProxy proxy = CastJoint();
        const VQStd::any small = proxy.Invoke("Small", {});
        ASSERT_NE(VQStd::any_cast<Bytes31>(&small), nullptr);
        EXPECT_EQ(VQStd::any_cast<Bytes31>(small).m_first, 7);
        EXPECT_EQ(VQStd::any_cast<Bytes31>(small).m_last, 9);
        // The size is checked before the call: the answer is false and the warning names the 32
        // bytes.
        EXPECT_TRUE(HoldsFalse(proxy.Invoke("Large", {})));
        EXPECT_EQ(m_trace.Warnings(), (std::vector<std::string>{ "SceneAPI: Can't invoke method since the return value is too big; 32 bytes" }));
    }

    TEST_F(GraphObjectProxyTest, ContainerResultsComeBackWhole)
    {
        GraphObjectProxy proxy = CastJoint();
        // A vector owns memory outside its own bytes, so a result that is copied bytewise or freed
        // twice can look right the first time; the second run makes such damage more likely to
        // show.
        for (int run = 0; run < 2; ++run)
        {
            const VQStd::any angles = proxy.Invoke("Angles", {});
            ASSERT_NE(VQStd::any_cast<VQStd::vector<int>>(&angles), nullptr);
            EXPECT_EQ(VQStd::any_cast<VQStd::vector<int>>(angles), (VQStd::vector<int>{ 10, 20, 30 }));
        }
    }

    TEST_F(GraphObjectProxyTest, AResultTheSerializerCannotMakeIsDroppedByTheCall)
    {
        GraphObjectProxy proxy = CastJoint();
        Tracked::s_assignedToRawBytes = 0;
        // The any is empty here, unlike the false that other failures give, so callers have to
        // check for a value first.
        EXPECT_FALSE(proxy.Invoke("Unserializable", {}).has_value());
        EXPECT_EQ(Tracked::s_assignedToRawBytes, 0);
        // Every Tracked object that the call made is destroyed again, so dropping the result leaks
        // none.
        EXPECT_TRUE(Tracked::Live().empty());
    }

    TEST_F(GraphObjectProxyTest, MissingMembersAreReportedByName)
    {
        GraphObjectProxy proxy = CastJoint();
        EXPECT_TRUE(HoldsFalse(proxy.Invoke("Nothing", {})));
        EXPECT_TRUE(HoldsFalse(proxy.Fetch("nothing")));
        // A property without a getter gets its own warning, distinct from that of a missing
        // property.
        EXPECT_TRUE(HoldsFalse(proxy.Fetch("writeOnly")));
        EXPECT_EQ(m_trace.Warnings(), (std::vector<std::string>{ "SceneAPI: Missing method Nothing from class Joint",
                                          "SceneAPI: Missing property nothing from class Joint",
                                          "SceneAPI: Property writeOnly from class Joint has a NULL getter" }));
    }

    TEST_F(GraphObjectProxyTest, ClassInfoDescribesTheFirstCastClass)
    {
        VQStd::shared_ptr<IGraphObject> both = VQStd::make_shared<Joint>();
        GraphObjectProxy proxy(both);
        // No class information exists before the first successful cast.
        EXPECT_EQ(proxy.GetClassInfo(), nullptr);
        ASSERT_TRUE(proxy.CastWithTypeName("Joint"));
        VQ::Python::PythonBehaviorInfo* info = proxy.GetClassInfo();
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->GetBehaviorClass()->m_name, "Joint");
        // Casting to the base succeeds, but the information object stays the one made for Joint.
        ASSERT_TRUE(proxy.CastWithTypeName("IGraphObject"));
        EXPECT_EQ(proxy.GetClassInfo(), info);
        GraphObjectProxy copy(proxy);
        // A copied proxy hands out the same information object and does not make its own.
        EXPECT_EQ(copy.GetClassInfo(), info);
    }

    TEST_F(GraphObjectProxyTest, TheGraphHandsOutProxiesOfItsContent)
    {
        VQ::SceneAPI::Containers::SceneGraph graph;
        const auto node = graph.AddChild(graph.GetRoot(), "knee", m_joint);
        const VQ::BehaviorClass* graphClass = m_host.Behavior().FindClassByReflectedName("VQ::SceneAPI::Containers::SceneGraph");
        ASSERT_NE(graphClass, nullptr);
        VQ::BehaviorMethod* getContent = graphClass->FindMethodByReflectedName("GetNodeContent");
        ASSERT_NE(getContent, nullptr);

        VQ::BehaviorObject graphObject(&graph, VQ::VqTypeInfo<VQ::SceneAPI::Containers::SceneGraph>::Uuid());
        // The root was given no content, so it serves as the case where the proxy comes back
        // empty.
        for (auto [index, expectContent] : { std::pair{ node, true }, std::pair{ graph.GetRoot(), false } })
        {
            VQ::BehaviorArgument arguments[2];
            arguments[0].Set(&graphObject);
            arguments[1].Set(*getContent->GetArgument(1));
            arguments[1].m_value = &index;
            GraphObjectProxy proxy;
            VQ::BehaviorArgument result;
            result.Set(*getContent->GetResult());
            // The method writes its result straight into this proxy, which is new in each round so
            // that nothing carries over from the node before.
            result.m_value = &proxy;
            ASSERT_TRUE(getContent->Call(arguments, 2, &result));
            // A cast works only on a proxy that holds an object, so its answer shows whether the
            // node had content.
            EXPECT_EQ(proxy.CastWithTypeName("Joint"), expectContent);
        }
    }
} // namespace
