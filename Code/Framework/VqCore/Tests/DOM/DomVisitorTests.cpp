/*
 * Tests both ends of the visitor protocol: a value that reports itself as a series of calls, and a
 * writer that turns such calls back into a value. The small visitors defined here take the
 * receiving side; they record calls, declare limited support, or change the value while it is
 * being walked. Each call returns a result, and a failed one ends the walk. Containers open and
 * close in pairs, and the closing call carries counts that the writer checks against what it
 * received.
 */
#include "DomTestFixture.h"

#include <VqCore/DOM/DomValueWriter.h>
#include <VqCore/DOM/DomVisitor.h>

#include <functional>

namespace
{
    using VQ::Dom::Lifetime;
    using VQ::Dom::Type;
    using VQ::Dom::Value;
    using VQ::Dom::ValueWriter;
    using VQ::Dom::Visitor;
    using VQ::Dom::VisitorError;
    using VQ::Dom::VisitorErrorCode;
    using VQ::Dom::VisitorFlags;
    using DomVisitor = VqTest::DomFixture;

    // Gives "success" or just the additional information of the error, without the prefix and the
    // code text that the full message puts in front.
    std::string ErrorText(const Visitor::Result& result)
    {
        return result.IsSuccess() ? std::string("success") : std::string(result.GetError().GetAdditionalInfo().c_str());
    }

    //! Records the calls it receives; can be told to fail on one.
    class CallRecorder : public Visitor
    {
    public:
        std::vector<std::string> m_calls;
        // The full text of the call to refuse, arguments included, such as Key(a). Left empty it
        // refuses none, as no recorded call has an empty text.
        std::string m_failOn;

        // The call is listed before it is checked, so a refused call shows up in the list as well.
        Result Record(std::string call)
        {
            m_calls.push_back(call);
            return call == m_failOn ? VisitorFailure(VisitorErrorCode::InvalidData, "refused") : VisitorSuccess();
        }
        // Calls without an override here, such as Bool or StartNode, go to the base class and
        // leave no record.
        Result Null() override { return Record("Null"); }
        Result Int64(int64_t v) override { return Record("Int64(" + std::to_string(v) + ")"); }
        Result String(VQStd::string_view v, Lifetime) override { return Record("String(" + std::string(v) + ")"); }
        Result StartObject() override { return Record("StartObject"); }
        Result EndObject(VQ::u64 n) override { return Record("EndObject(" + std::to_string(n) + ")"); }
        Result Key(VQ::Name key) override { return Record("Key(" + std::string(key.GetStringView()) + ")"); }
        Result StartArray() override { return Record("StartArray"); }
        Result EndArray(VQ::u64 n) override { return Record("EndArray(" + std::to_string(n) + ")"); }
    };

    // Overrides nothing but the flags, so every answer it gives to an operation comes from the
    // base class reading them.
    class ObjectsOnly : public Visitor
    {
    public:
        VisitorFlags GetVisitorFlags() const override { return VisitorFlags::SupportsObjects; }
    };

    TEST_F(DomVisitor, ErrorMessagesFormatTheCodeAndInformation)
    {
        // The message joins the prefix, the text of the code and the additional information;
        // without information it ends after the code text. A code that has no text, such as 7,
        // falls back to "unknown error".
        EXPECT_EQ(std::string(VisitorError(VisitorErrorCode::InvalidData, "x").FormatVisitorErrorMessage().c_str()), "VisitorError: invalid data specified. x.");
        EXPECT_EQ(std::string(VisitorError(VisitorErrorCode::InternalError).FormatVisitorErrorMessage().c_str()), "VisitorError: internal error.");
        EXPECT_EQ(std::string(VisitorError(static_cast<VisitorErrorCode>(7)).FormatVisitorErrorMessage().c_str()), "VisitorError: unknown error.");
        EXPECT_STREQ(VisitorError::CodeToString(VisitorErrorCode::UnsupportedOperation), "operation not supported");
    }

    TEST_F(DomVisitor, BaseOperationsFollowTheDeclaredFlags)
    {
        ObjectsOnly visitor;
        EXPECT_EQ(ErrorText(visitor.StartArray()), "Arrays are not supported by this visitor");
        EXPECT_EQ(ErrorText(visitor.StartNode(VQ::Name("n"))), "Nodes are not supported by this visitor");
        // A raw key needs support of its own: it is refused here, while Key comes with the support
        // for objects and succeeds.
        EXPECT_EQ(ErrorText(visitor.RawKey("k", Lifetime::Temporary)), "Raw keys are not supported by this visitor");
        EXPECT_TRUE(visitor.Key(VQ::Name("k")).IsSuccess());
        EXPECT_TRUE(visitor.StartObject().IsSuccess());
        EXPECT_EQ(ErrorText(visitor.OpaqueValue(*std::make_unique<VQ::Dom::OpaqueType>(1))), "Opaque values are not supported by this visitor");
        Visitor base;
        EXPECT_EQ(static_cast<int>(base.GetVisitorFlags()), 0x1C);
        EXPECT_TRUE(base.SupportsNodes()) << "nodes share the array bit";
    }

    TEST_F(DomVisitor, AcceptEmitsDepthFirstAndStopsAtTheFirstFailure)
    {
        Value object(Type::Object);
        object.AddMember("a", Value(1));
        object.AddMember("b", Value(Type::Array));
        object["b"].ArrayPushBack(Value("s", false));

        CallRecorder recorder;
        EXPECT_TRUE(object.Accept(recorder, false).IsSuccess());
        // Members come in the order they were added, each key ahead of its value. A closing call
        // counts direct children only, so the object reports 2 although three values lie below it.
        const std::vector<std::string> expected = { "StartObject", "Key(a)", "Int64(1)", "Key(b)", "StartArray", "String(s)", "EndArray(1)", "EndObject(2)" };
        EXPECT_EQ(recorder.m_calls, expected);

        CallRecorder failing;
        // StartObject passes and Key(a) is recorded but refused. Nothing may follow, not even the
        // closing EndObject, which makes two calls in all.
        failing.m_failOn = "Key(a)";
        EXPECT_EQ(ErrorText(object.Accept(failing, false)), "refused");
        EXPECT_EQ(failing.m_calls.size(), 2u);
    }

    //! Forwards to a recorder and, at the first key, runs an action on the visited value.
    class ChangingVisitor : public CallRecorder
    {
    public:
        std::function<void()> m_atFirstKey;
        Result Key(VQ::Name key) override
        {
            if (m_atFirstKey)
            {
                // Moved out and then cleared by hand, because a moved-from std::function may still
                // hold something. Later keys find it empty, so the action runs once.
                auto action = std::move(m_atFirstKey);
                m_atFirstKey = nullptr;
                action();
            }
            // Recorded after the action, so the key has to stay good even when the object it came
            // from has just been cleared.
            return CallRecorder::Key(key);
        }
    };

    // A visitor may write into the value it walks (a value written into itself through its own
    // write handler, or one cleared, replaced or grown by what the visit reports): the walk goes
    // over the value as it was when the walk began.
    TEST_F(DomVisitor, AVisitorWritingIntoTheWalkedValueWalksItAsItWas)
    {
        const auto make = []
        {
            Value object(Type::Object);
            object.AddMember("a", Value(1));
            object.AddMember("b", Value(Type::Array));
            object["b"].ArrayPushBack(Value("s", false));
            object["b"].ArrayPushBack(Value(Type::Object));
            object["b"][1].AddMember("c", Value(2));
            return object;
        };
        {
            Value object = make();
            // Built anew, not copied from object: a copy would share the container, and a write
            // would then detach from it instead of touching what is being walked.
            const Value before = make();
            // The handler writes into the same value that is being read, so the walk must hold on
            // to the old content until it has reported all of it.
            EXPECT_TRUE(object.Accept(*object.GetWriteHandler(), true).IsSuccess());
            EXPECT_TRUE(VQ::Dom::Utils::DeepCompareIsEqual(object, before)) << "a value written into itself changed";
        }
        const std::vector<std::string> expected = { "StartObject", "Key(a)", "Int64(1)", "Key(b)", "StartArray", "String(s)", "StartObject",
            "Key(c)", "Int64(2)", "EndObject(1)", "EndArray(2)", "EndObject(2)" };
        struct Case
        {
            const char* name;
            void (*change)(Value&);
        };
        const Case cases[] = {
            { "cleared", [](Value& value) { value.SetNull(); } },
            { "replaced", [](Value& value) { value = Value(Type::Array); } },
            { "grown", [](Value& value) { for (int index = 0; index < 64; ++index) { value["b"].ArrayPushBack(Value(index)); value.AddMember(VQ::Name(("m" + std::to_string(index)).c_str()), Value(index)); } } },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.name);
            Value object = make();
            ChangingVisitor visitor;
            // The change strikes when only StartObject has been recorded. Member b and all that
            // lies below it are still to come, and the list must show them as they were.
            visitor.m_atFirstKey = [&object, &c] { c.change(object); };
            EXPECT_TRUE(object.Accept(visitor, false).IsSuccess());
            EXPECT_EQ(visitor.m_calls, expected);
        }
    }

    TEST_F(DomVisitor, WriterBuildsNestedValuesInCallOrder)
    {
        Value target;
        ValueWriter writer(target);
        ASSERT_TRUE(writer.StartObject().IsSuccess());
        writer.Key(VQ::Name("a"));
        writer.Int64(1);
        // RawKey takes the key as text and does the work of Key here; the array that follows
        // becomes the value of b.
        writer.RawKey("b", Lifetime::Temporary);
        writer.StartArray();
        writer.Bool(true);
        writer.EndArray(1);
        ASSERT_TRUE(writer.EndObject(2).IsSuccess());
        ASSERT_TRUE(target.IsObject());
        EXPECT_EQ(target.MemberBegin()->first.GetStringView(), "a");
        EXPECT_EQ(target["a"].GetInt64(), 1);
        EXPECT_TRUE(target["b"][0].IsTrue());

        Value node;
        ValueWriter nodeWriter(node);
        nodeWriter.StartNode(VQ::Name("n"));
        nodeWriter.Key(VQ::Name("p"));
        nodeWriter.Int64(1);
        nodeWriter.Bool(false);
        // The Int64 after a key became a property and the Bool without one became a child, hence
        // one attribute and one element. That child is also what GetNodeValue returns.
        ASSERT_TRUE(nodeWriter.EndNode(1, 1).IsSuccess());
        EXPECT_EQ(node.GetNodeName().GetStringView(), "n");
        EXPECT_EQ(node["p"].GetInt64(), 1);
        EXPECT_TRUE(node.GetNodeValue().IsFalse());
    }

    TEST_F(DomVisitor, WriterRejectsMismatchedClosingCalls)
    {
        struct Case
        {
            std::function<Visitor::Result(ValueWriter&)> m_calls;
            std::string m_message;
        };
        // The last call of each case must be refused, with a message that says why. Attributes are
        // the entries that had a key and elements those that had none: an Int64 put straight into
        // an object counts as one element, so EndObject(0) fails on its elements.
        const Case cases[] = {
            { [](ValueWriter& w) { w.StartObject(); w.Key(VQ::Name("a")); w.Null(); return w.EndObject(2); },
              "VQ::Dom::ValueWriter: EndObject expected 2 attributes but received 1 attributes instead" },
            { [](ValueWriter& w) { w.StartArray(); w.Null(); return w.EndObject(0); },
              "VQ::Dom::ValueWriter: EndObject called from within a different container type" },
            { [](ValueWriter& w) { return w.EndArray(0); }, "VQ::Dom::ValueWriter: EndArray called without a matching call" },
            { [](ValueWriter& w) { w.StartObject(); w.Int64(1); return w.EndObject(0); },
              "VQ::Dom::ValueWriter: EndObject expected 0 elements but received 1 elements instead" },
            { [](ValueWriter& w) { return w.RawValue("1", Lifetime::Temporary); }, "Raw values are not supported by this visitor" },
        };
        for (const Case& c : cases)
        {
            Value target;
            ValueWriter writer(target);
            EXPECT_EQ(ErrorText(c.m_calls(writer)), c.m_message);
        }
    }

    TEST_F(DomVisitor, WriterStringLifetimes)
    {
        std::string text = "a text that is long enough";
        Value viewed;
        // Persistent lets the value point at the caller's characters, so text must outlive viewed.
        // Temporary makes the value take a copy.
        ValueWriter(viewed).String(text, Lifetime::Persistent);
        Value owned;
        ValueWriter(owned).String(text, Lifetime::Temporary);
        EXPECT_EQ(viewed.GetString().data(), text.data());
        // Changed only after both writes, to show that owned no longer depends on the caller's
        // buffer.
        text[0] = 'X';
        EXPECT_EQ(Str(owned.GetString()), "a text that is long enough");

        Value scalar;
        ValueWriter writer(scalar);
        writer.Int64(5);
        EXPECT_EQ(scalar.GetInt64(), 5);
        // With no container open, a second write replaces the first, and the kind changes from
        // integer to bool along with it.
        writer.Bool(true);
        EXPECT_TRUE(scalar.IsTrue());

        VQ::Dom::OpaqueType payload(3);
        Value opaque;
        EXPECT_TRUE(ValueWriter(opaque).OpaqueValue(payload).IsSuccess());
        EXPECT_EQ(std::any_cast<int>(opaque.GetOpaqueValue()), 3);
    }

    TEST_F(DomVisitor, KeyOutsideAContainerIsRefused)
    {
        Value target;
        ValueWriter writer(target);
        // With nothing open there is no place for the key, so the call returns a failure besides
        // raising the assert.
        EXPECT_FALSE(writer.Key(VQ::Name("k")).IsSuccess());
        EXPECT_TRUE(m_trace.HasAssert("Attempmted to push a key with no object"));

        writer.StartArray();
        // Inside an array the key raises an assert, but the null after it is still counted as an
        // attribute. EndArray(0) then finds 1 where it expects 0, and that is where the write
        // fails.
        writer.Key(VQ::Name("k"));
        writer.Null();
        EXPECT_EQ(ErrorText(writer.EndArray(0)), "VQ::Dom::ValueWriter: EndArray expected 0 attributes but received 1 attributes instead");
        EXPECT_TRUE(m_trace.HasAssert("Attempted to push a key to an array"));
    }
} // namespace
