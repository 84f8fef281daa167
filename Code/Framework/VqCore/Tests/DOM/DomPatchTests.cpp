/*
 * Checks single patch operations and whole patches by running them on small JSON documents and
 * comparing the resulting text or the exact error string. Operations come either from JSON,
 * through the fixture's parsing helper, or from the factory functions, and are then applied to a
 * copy or in place, with or without rewriting end-of-array entries. The later tests pass a
 * strategy callback that sees each step's state and may change, replace or destroy the patch
 * during the walk. Error texts are compared word for word, so rewording a message in the library
 * means changing the expectation here.
 */
#include "DomTestFixture.h"

#include <VqCore/DOM/Backends/JSON/JsonBackend.h>
#include <VqCore/DOM/DomPatch.h>
#include <VqCore/DOM/DomUtils.h>

#include <memory>

namespace
{
    using VQ::Dom::Lifetime;
    using VQ::Dom::Patch;
    using VQ::Dom::PatchApplicationState;
    using VQ::Dom::PatchOperation;
    using VQ::u64;
    using VQ::Dom::Path;
    using VQ::Dom::Value;
    namespace Strategy = VQ::Dom::PatchApplicationStrategy;

    // The static helper below uses the base fixture's Json parser. Tests also read the base's
    // m_trace to see which asserts were raised while they ran.
    class DomPatch : public VqTest::DomFixture
    {
    protected:
        // Parses one operation from JSON. A parse failure is recorded as a non-fatal test failure
        // and a default operation is returned, so the caller goes on and may report further
        // mismatches after the first message.
        static PatchOperation Op(const char* json)
        {
            auto op = PatchOperation::CreateFromDomRepresentation(Json(json));
            // The conditional keeps GetError from being called on a successful result, since the
            // message operands stand beside the check.
            EXPECT_TRUE(op.IsSuccess()) << json << ": " << (op.IsSuccess() ? "" : op.GetError().c_str());
            return op.IsSuccess() ? op.GetValue() : PatchOperation();
        }
    };

    // Each row runs one operation on one document. The copy row differs from JSON Patch: copying 9
    // to /list/0 of [1,2] overwrites the element and gives [9,2], where an add to the same index
    // inserts.
    TEST_F(DomPatch, OperationsApplyLikeJsonPatch)
    {
        struct Case
        {
            const char* m_target;
            const char* m_operation;
            const char* m_result; // the patched document, or the error text
        };
        // Some rows depend on details. An index equal to the array size appends, one past it
        // fails: on [1,2], /list/2 works and /list/3 does not. The index with 23 digits must end
        // as out of bounds and not wrap to a small number. Moving /list/0 to /list/2 in
        // ["a","b","c"] first leaves ["b","c"], where index 2 is the end, hence ["b","c","a"]. The
        // last row shows that a test of integer 1 against 1.0 does not match.
        const Case cases[] = {
            { R"({"a":1})", R"({"op":"add","path":"/a","value":2})", R"({"a":2})" },
            { R"({})", R"({"op":"add","path":"/a","value":2})", R"({"a":2})" },
            { R"({"list":[1,2]})", R"({"op":"add","path":"/list/2","value":3})", R"({"list":[1,2,3]})" },
            { R"({"list":[1,2]})", R"({"op":"add","path":"/list/0","value":0})", R"({"list":[0,1,2]})" },
            { R"({"list":[1,2]})", R"({"op":"add","path":"/list/-","value":3})", R"({"list":[1,2,3]})" },
            { R"({"list":[1,2]})", R"({"op":"add","path":"/list/3","value":3})", "Array index out of bounds" },
            { R"({"list":[1,2]})", R"({"op":"remove","path":"/list/99999999999999999999999"})", "Array index out of bounds" },
            { R"({"a":1})", R"({"op":"replace","path":"/a/b/c","value":3})", "Path not found: /a/b" },
            { R"({"obj":{}})", R"({"op":"add","path":"/obj/0","value":3})", "Array index specified for a value that is not an array or node" },
            { R"({"list":[]})", R"({"op":"add","path":"/list/k","value":3})", "Key specified for a value that is not an object or node" },
            { R"({})", R"({"op":"add","path":"/missing/x","value":1})", "Path not found: /missing" },
            { R"({"list":[1]})", R"({"op":"remove","path":"/list/-"})", "Append to array index (\"-\") specified for path that must already exist" },
            { R"({"list":[1,2]})", R"({"op":"remove","path":"/list/0"})", R"({"list":[2]})" },
            { R"({"a":1})", R"({"op":"remove","path":"/b"})", "Key not found in container" },
            { R"({"a":1})", R"({"op":"replace","path":"/b","value":1})", "Key not found in container" },
            { R"({"a":1})", R"({"op":"replace","path":"","value":7})", "7" },
            { R"({"a":1})", R"({"op":"add","path":"","value":[7]})", "[7]" },
            { R"({"a":{"b":2}})", R"({"op":"move","from":"/a","path":""})", R"({"b":2})" },
            { R"({"x":9,"list":[1]})", R"({"op":"move","from":"/x","path":"/list/-"})", R"({"list":[1,9]})" },
            { R"({"x":9,"list":[1]})", R"({"op":"move","from":"/x","path":"/list/1"})", R"({"list":[1,9]})" },
            { R"({"x":9,"list":[1,2]})", R"({"op":"copy","from":"/x","path":"/list/0"})", R"({"x":9,"list":[9,2]})" },
            { R"({"a":1})", R"({"op":"copy","from":"/a","path":"/b"})", R"({"a":1,"b":1})" },
            { R"({"list":["a","b","c"]})", R"({"op":"move","from":"/list/0","path":"/list/2"})", R"({"list":["b","c","a"]})" },
            { R"({"a":{"b":1}})", R"({"op":"move","from":"/a","path":"/a/b"})", "Path not found: /a" },
            { R"({"a":[1,{"b":2}]})", R"({"op":"test","path":"/a","value":[1,{"b":2}]})", R"({"a":[1,{"b":2}]})" },
            { R"({"a":1})", R"({"op":"test","path":"/a","value":1.0})", "Test failed, values don't match" },
        };
        for (const Case& c : cases)
        {
            const Value target = Json(c.m_target);
            auto result = Op(c.m_operation).Apply(target);
            // Success and failure are folded into one string so that a single column can hold
            // either. An operation that succeeds where an error is expected then shows its
            // document in the failure message.
            const std::string actual = result.IsSuccess() ? Text(result.GetValue()) : std::string(result.GetError().c_str());
            EXPECT_EQ(actual, c.m_result) << c.m_operation << " on " << c.m_target;
            // The target is compared again because a document value may share storage with its
            // copies; a write leaking through to the original would show up here.
            EXPECT_EQ(Text(target), c.m_target) << "Apply works on its own copy";
        }
        // Covers all rows at once, among them the replace at /a/b/c where /a is the number 1.
        EXPECT_TRUE(m_trace.Asserts().empty()) << "paths through scalars are reported as not found, not asserted";
    }

    // A move is a removal followed by an insertion, so it can fail halfway. These cases all have a
    // valid source and a destination that fails once the source is gone; the removed value must
    // then be back in its place.
    TEST_F(DomPatch, AFailedMoveLeavesTheTargetAsItWas)
    {
        struct Case
        {
            const char* m_operation;
            const char* m_target;
        };
        // In the second row the list [1,2] has one element left after the removal, so index 2 is
        // past the end although it was a valid append position before. In the first row the
        // destination lies inside the value that is being moved away.
        const Case cases[] = {
            { R"({"op":"move","from":"/a","path":"/a/b"})", R"({"a":{"b":1},"c":2})" },
            { R"({"op":"move","from":"/list/0","path":"/list/2"})", R"({"list":[1,2]})" },
            { R"({"op":"move","from":"/a","path":"/missing/x"})", R"({"a":1,"b":2})" },
            { R"({"op":"move","from":"/a","path":"/b/5"})", R"({"a":1,"b":[]})" },
        };
        for (const Case& c : cases)
        {
            Value target = Json(c.m_target);
            EXPECT_FALSE(Op(c.m_operation).ApplyInPlace(target).IsSuccess()) << c.m_operation;
            // Comparing text also checks position: a member restored at the end of its object
            // would give {"b":2,"a":1} instead of {"a":1,"b":2}.
            EXPECT_EQ(Text(target), c.m_target) << c.m_operation;
        }
        // Before the removal /list/1 is the number 1, which can't take a member. Afterwards the
        // list is [1,{"d":{}}], so /list/1 is the object and receives "a":0. Resolving the
        // destination too early would make this move fail.
        Value target = Json(R"({"list":[0,1,{"d":{}}]})");
        EXPECT_TRUE(Op(R"({"op":"move","from":"/list/0","path":"/list/1/a"})").ApplyInPlace(target).IsSuccess())
            << "the path is read after the removal";
        EXPECT_EQ(Text(target), R"({"list":[1,{"d":{},"a":0}]})");
    }

    // Here "-" is an inner entry of the path, not its last one, so it names a new element that
    // would have to hold the key k. The add must fail without leaving a half-made element at the
    // end of the list.
    TEST_F(DomPatch, FailedAddThroughAnInnerEndOfArrayLeavesTheTarget)
    {
        Value target = Json(R"({"list":[{"k":1}]})");
        auto result = PatchOperation::AddOperation(Path("/list/-/k"), Value(2)).ApplyInPlace(target);
        EXPECT_EQ(std::string(result.GetError().c_str()), "Key specified for a value that is not an object or node");
        EXPECT_EQ(Text(target), R"({"list":[{"k":1}]})");
    }

    // An end-of-array entry means a different index each time the array grows. Denormalizing
    // replaces it with the index it stood for during the application, which gives the operation an
    // inverse that can be applied later.
    TEST_F(DomPatch, DenormalizingRewritesTheEndOfArrayEntry)
    {
        Value target = Json(R"({"list":[1,2,3,4]})");
        PatchOperation add = PatchOperation::AddOperation(Path("/list/-"), Value(5));
        EXPECT_TRUE(add.ContainsNormalizedEntries());
        // Taken before the operation is denormalized, the inverse just carries the "-" over.
        // Removing at "-" names no existing element, so this inverse can't undo the add.
        auto naive = add.GetInverse(target);
        ASSERT_TRUE(naive.IsSuccess());
        EXPECT_EQ(naive.GetValue()[0], PatchOperation::RemoveOperation(Path("/list/-")));

        // The inverse must be computed from the document as it was before the add, and the next
        // call changes target in place, so a copy is kept.
        Value before = target;
        ASSERT_TRUE(add.ApplyInPlaceAndDenormalize(target).IsSuccess());
        // The list held four elements, so the appended value landed at index 4 and the path now
        // says so. The inverse made from it removes /list/4, which brings back [1,2,3,4].
        EXPECT_EQ(add.GetDestinationPath(), Path("/list/4"));
        auto inverse = add.GetInverse(before);
        ASSERT_TRUE(inverse.IsSuccess());
        ASSERT_EQ(inverse.GetValue().size(), 1u);
        ASSERT_TRUE(inverse.GetValue()[0].ApplyInPlace(target).IsSuccess());
        EXPECT_EQ(Text(target), R"({"list":[1,2,3,4]})");

        // For a removal, "-" resolves to the array's size, here 4, where no element exists. The
        // application fails, yet the operation's own path has been rewritten by then and stays
        // rewritten.
        PatchOperation remove = PatchOperation::RemoveOperation(Path("/list/-"));
        auto removed = remove.ApplyAndDenormalize(target);
        EXPECT_EQ(std::string(removed.GetError().c_str()), "Array index out of bounds");
        EXPECT_EQ(remove.GetDestinationPath(), Path("/list/4"));

        // /list/0 is a number, so there is no array whose size could replace the "-". The failure
        // comes from the rewriting step, which has its own message.
        PatchOperation onScalar = PatchOperation::AddOperation(Path("/list/0/-"), Value(1));
        EXPECT_EQ(std::string(onScalar.ApplyInPlaceAndDenormalize(target).GetError().c_str()),
            "Failed to denormalize patch destination path, an invalid value or path has been specified");
    }

    // For each operation the inverse is computed, the operation applied, and then the inverse
    // applied to the result, which must equal the starting document again.
    TEST_F(DomPatch, InversesUndoTheirOperation)
    {
        const char* target = R"({"a":1,"list":[1,2],"o":{"k":"v"}})";
        // Several rows overwrite something besides moving it. Moving /a onto /o, for instance,
        // loses the old object at /o, so the inverse has to restore that object as well as the
        // member a.
        const char* operations[] = {
            R"({"op":"add","path":"/a","value":5})",
            R"({"op":"add","path":"/n","value":5})",
            R"({"op":"add","path":"/list/1","value":5})",
            R"({"op":"remove","path":"/o/k"})",
            R"({"op":"replace","path":"/list/0","value":[]})",
            R"({"op":"copy","from":"/o","path":"/a"})",
            R"({"op":"move","from":"/a","path":"/b"})",
            R"({"op":"move","from":"/a","path":"/o"})",
            R"({"op":"add","path":"","value":5})",
            R"({"op":"move","from":"/o","path":""})",
            // A move to an index inserts there (the element at it shifts on) and a copy may make a new key.
            R"({"op":"move","from":"/list/0","path":"/list/1"})",
            R"({"op":"move","from":"/list/1","path":"/list/0"})",
            R"({"op":"move","from":"/a","path":"/list/0"})",
            R"({"op":"move","from":"/list/1","path":"/o/k"})",
            R"({"op":"copy","from":"/a","path":"/c"})",
            R"({"op":"copy","from":"/o","path":"/list/1"})",
            // A value moved onto an ancestor of its source, and a move out of the last element of an array.
            R"({"op":"move","from":"/o/k","path":"/o"})",
            R"({"op":"move","from":"/list/1","path":"/list"})",
            R"({"op":"move","from":"/list/1","path":"/n"})",
        };
        for (const char* json : operations)
        {
            Value document = Json(target);
            const PatchOperation op = Op(json);
            // This must come before the application: the inverse of a remove or replace needs the
            // old value, which is no longer in the document afterwards.
            auto inverse = op.GetInverse(document);
            ASSERT_TRUE(inverse.IsSuccess()) << json;
            ASSERT_TRUE(op.ApplyInPlace(document).IsSuccess()) << json;
            // An inverse is a list whose operations are applied in the order given, since a later
            // one may rely on what an earlier one restored.
            for (const PatchOperation& undo : inverse.GetValue())
            {
                ASSERT_TRUE(undo.ApplyInPlace(document).IsSuccess()) << json;
            }
            EXPECT_TRUE(VQ::Dom::Utils::DeepCompareIsEqual(document, Json(target))) << json << " -> " << Text(document);
        }

        // The factory takes the destination first and the source second, so this expects a move
        // from /b back to /a. One operation is enough because /b did not exist before and nothing
        // was overwritten.
        auto moveBack = Op(R"({"op":"move","from":"/a","path":"/b"})").GetInverse(Json(target));
        ASSERT_EQ(moveBack.GetValue().size(), 1u);
        EXPECT_EQ(moveBack.GetValue()[0], PatchOperation::MoveOperation(Path("/a"), Path("/b")));
        auto missing = Op(R"({"op":"remove","path":"/zz"})").GetInverse(Json(target));
        EXPECT_EQ(std::string(missing.GetError().c_str()), "Unable to invert DOM remove patch, source path not found: /zz");
        // /a is the number 1, so the path runs through a scalar. It has to be reported as not
        // found, the same as the absent key above, and without raising an assert.
        auto throughScalar = Op(R"({"op":"replace","path":"/a/x","value":1})").GetInverse(Json(target));
        EXPECT_EQ(std::string(throughScalar.GetError().c_str()), "Unable to invert DOM replace patch, source path not found: /a/x");
        EXPECT_TRUE(m_trace.Asserts().empty());
    }

    // Covers writing operations as objects, the error for each kind of malformed object, and
    // equality of parsed operations with built ones.
    TEST_F(DomPatch, DomFormWritesAndReadsOperations)
    {
        // The arguments are destination, then source: passing /b and /a must write "from":"/a" and
        // "path":"/b". Both are paths, so swapping them would still compile.
        EXPECT_EQ(Text(PatchOperation::CopyOperation(Path("/b"), Path("/a")).GetDomRepresentation()), R"({"op":"copy","from":"/a","path":"/b"})");
        EXPECT_EQ(Text(PatchOperation::AddOperation(Path("/a/-"), Value(5)).GetDomRepresentation()), R"({"op":"add","path":"/a/-","value":5})");

        struct Case
        {
            const char* m_json;
            const char* m_error;
        };
        // The first row shows that operation names are case-sensitive: "Add" is refused. The
        // others leave out a required field, give it the wrong type, or pass an array in place of
        // an object.
        const Case cases[] = {
            { R"({"op":"Add","path":"/a","value":1})", "PatchOperation failed to create DOM representation: invalid \"op\" specified" },
            { R"({"op":"add","path":"/a"})", "PatchOperation failed to load: no \"value\" specified" },
            { R"({"op":5,"path":"/a"})", "PatchOperation failed to load: \"op\" is invalid" },
            { R"({"op":"move","path":"/a","from":1})", "PatchOperation failed to load: \"from\" is invalid" },
            { R"({"path":"/a"})", "PatchOperation failed to load: no \"op\" specified" },
            { R"([])", "PatchOperation failed to load: PatchOperation must be specified as an Object" },
        };
        for (const Case& c : cases)
        {
            auto op = PatchOperation::CreateFromDomRepresentation(Json(c.m_json));
            ASSERT_FALSE(op.IsSuccess()) << c.m_json;
            EXPECT_EQ(std::string(op.GetError().c_str()), c.m_error);
        }
        EXPECT_EQ(Op(R"({"op":"add","path":"/a","value":{"x":[1]}})"), PatchOperation::AddOperation(Path("/a"), Json(R"({"x":[1]})")));
        // Path and number agree here, so the kind of operation has to count in the comparison.
        EXPECT_NE(Op(R"({"op":"add","path":"/a","value":1})"), PatchOperation::ReplaceOperation(Path("/a"), Value(uint64_t(1))));
    }

    // The middle operation of the patch fails on an empty document. That separates the strategies:
    // whether /b gets added shows if the walk went on after the failure.
    TEST_F(DomPatch, StrategiesDecideWhetherFailuresStopThePatch)
    {
        const Patch patch = { PatchOperation::AddOperation(Path("/a"), Value(1)), PatchOperation::RemoveOperation(Path("/missing")),
                              PatchOperation::AddOperation(Path("/b"), Value(2)) };
        const Value source = Json("{}");

        Value halted = source;
        EXPECT_EQ(std::string(patch.ApplyInPlace(halted, Strategy::HaltOnFailure).GetError().c_str()), "Key not found in container");
        // Stopping does not roll back: the add of /a made before the failure stays in the
        // document. A caller that needs all or nothing must work on a copy, as Apply does.
        EXPECT_EQ(Text(halted), R"({"a":1})");

        Value continued = source;
        // Going on does not hide the failure. The outcome is still an error, although the
        // operation after it was applied.
        EXPECT_EQ(std::string(patch.ApplyInPlace(continued, Strategy::IgnoreFailureAndContinue).GetError().c_str()), "Key not found in container");
        EXPECT_EQ(Text(continued), R"({"a":1,"b":2})");

        // /a holds 1 by the time the test runs, so comparing it with 9 fails as the second error.
        // The messages are joined in the order of the steps, with a newline between them.
        Patch twoFailures = patch;
        twoFailures.PushBack(PatchOperation::TestOperation(Path("/a"), Value(9)));
        auto both = twoFailures.Apply(source, Strategy::IgnoreFailureAndContinue);
        EXPECT_EQ(std::string(both.GetError().c_str()), "Key not found in container\nTest failed, values don't match");
        EXPECT_EQ(Text(source), "{}");

        int calls = 0;
        // The strategy is called after successful steps too, hence three calls for three
        // operations. What it leaves in m_outcome is what counts for the result, so overwriting
        // the failure makes the whole application succeed.
        auto forgiving = patch.Apply(source, [&calls](PatchApplicationState& state) { ++calls; state.m_outcome = VQ::Dom::PatchOutcome::Success(); });
        EXPECT_TRUE(forgiving.IsSuccess());
        EXPECT_EQ(calls, 3);
        // An empty patch succeeds without consulting the strategy, so the count stays at 3.
        EXPECT_TRUE(Patch().ApplyInPlace(halted, [&calls](PatchApplicationState&) { ++calls; }).IsSuccess());
        EXPECT_EQ(calls, 3);
    }

    // A strategy may change the patch being applied, for instance to queue a follow-up
    // operation: the application walks the patch as it stands after each step.
    TEST_F(DomPatch, AStrategyThatChangesThePatchIsFollowedWithoutTouchingRemovedOperations)
    {
        struct Case
        {
            const char* m_name;
            // A plain function pointer is enough because the lambdas in the table capture nothing
            // and get the patch as an argument.
            void (*m_change)(Patch&);
            const char* m_expected;
        };
        // The change happens after the first step, which has already added a. Clearing leaves
        // nothing more to do, popping drops the add of c, and the operation pushed at the back is
        // reached in the same walk.
        const Case cases[] = {
            { "clear", [](Patch& p) { p.Clear(); }, R"({"a":1})" },
            { "pop", [](Patch& p) { p.Pop(); }, R"({"a":1,"b":2})" },
            { "push back", [](Patch& p) { p.PushBack(PatchOperation::AddOperation(Path("/d"), Value(4))); }, R"({"a":1,"b":2,"c":3,"d":4})" },
        };
        // Both ways of applying in place are run, since each has to cope with a patch that changes
        // under it.
        for (bool denormalize : { false, true })
        {
            for (const Case& c : cases)
            {
                SCOPED_TRACE(std::string(c.m_name) + (denormalize ? ", denormalizing" : ""));
                Patch patch = { PatchOperation::AddOperation(Path("/a"), Value(1)), PatchOperation::AddOperation(Path("/b"), Value(2)),
                                PatchOperation::AddOperation(Path("/c"), Value(3)) };
                int calls = 0;
                const auto strategy = [&](PatchApplicationState&)
                {
                    // The change is made after the first step alone. Pushing an operation after
                    // every step would keep the walk from ever reaching the end.
                    if (calls++ == 0)
                    {
                        c.m_change(patch);
                    }
                };
                Value target = Json("{}");
                const auto outcome = denormalize ? patch.ApplyInPlaceAndDenormalize(target, strategy) : patch.ApplyInPlace(target, strategy);
                EXPECT_TRUE(outcome.IsSuccess());
                EXPECT_EQ(Text(target), c.m_expected);
            }
        }
    }

    // An operation put before the first one lies behind the step already taken: the walk goes on with the
    // operation after the one just applied, which it must neither apply again nor skip. Appends to an array
    // show an operation applied twice.
    TEST_F(DomPatch, AStrategyThatPutsAnOperationInFrontGoesOnAfterTheOneJustApplied)
    {
        struct Case
        {
            const char* m_name;
            int m_frontPushes; // how many operations the strategy puts in front after the first step
            bool m_clearFirst;
            const char* m_expected;
        };
        // With one operation in front the patch reads 0, 1, 2, 3 and the one just applied sits at
        // position 1. Going on by plain position would apply it again and give [1,1,2,3]; with two
        // in front it would append the 0 as well. After a clear nothing follows the applied
        // operation, so the new one in front is not run.
        const Case cases[] = {
            { "one in front", 1, false, R"({"list":[1,2,3]})" },
            { "two in front", 2, false, R"({"list":[1,2,3]})" },
            { "cleared, then one in front", 1, true, R"({"list":[1]})" },
        };
        for (bool denormalize : { false, true })
        {
            for (const Case& c : cases)
            {
                SCOPED_TRACE(std::string(c.m_name) + (denormalize ? ", denormalizing" : ""));
                Patch patch = { PatchOperation::AddOperation(Path("/list/-"), Value(1)), PatchOperation::AddOperation(Path("/list/-"), Value(2)),
                                PatchOperation::AddOperation(Path("/list/-"), Value(3)) };
                int calls = 0;
                const auto strategy = [&](PatchApplicationState&)
                {
                    if (calls++ == 0)
                    {
                        if (c.m_clearFirst)
                        {
                            patch.Clear();
                        }
                        for (int push = 0; push < c.m_frontPushes; ++push)
                        {
                            patch.PushFront(PatchOperation::AddOperation(Path("/list/-"), Value(0)));
                        }
                    }
                };
                Value target = Json(R"({"list":[]})");
                const auto outcome = denormalize ? patch.ApplyInPlaceAndDenormalize(target, strategy) : patch.ApplyInPlace(target, strategy);
                EXPECT_TRUE(outcome.IsSuccess());
                EXPECT_EQ(Text(target), c.m_expected);
                // Applying does not use operations up: the ones put in front without being run are
                // still in the patch, giving sizes 4, 5 and 1 for the three rows.
                EXPECT_EQ(patch.Size(), (c.m_clearFirst ? 0u : 3u) + static_cast<std::size_t>(c.m_frontPushes));
            }
        }
    }

    // A patch assigned over the one being applied is walked on by position; what the assigned patch went
    // through before (operations put in its front) is no shift of the walk.
    TEST_F(DomPatch, AStrategyThatAssignsThePatchGoesOnByPosition)
    {
        for (bool denormalize : { false, true })
        {
            SCOPED_TRACE(denormalize ? "denormalizing" : "in place");
            Patch patch = { PatchOperation::AddOperation(Path("/list/-"), Value(1)), PatchOperation::AddOperation(Path("/list/-"), Value(2)),
                            PatchOperation::AddOperation(Path("/list/-"), Value(3)) };
            int calls = 0;
            const auto strategy = [&](PatchApplicationState&)
            {
                if (calls++ == 0)
                {
                    Patch replacement;
                    // Pushing 7, 8 and 9 to the front one after another leaves the order 9, 8, 7.
                    for (int value : { 7, 8, 9 })
                    {
                        replacement.PushFront(PatchOperation::AddOperation(Path("/list/-"), Value(value)));
                    }
                    patch = replacement;
                }
            };
            Value target = Json(R"({"list":[]})");
            const auto outcome = denormalize ? patch.ApplyInPlaceAndDenormalize(target, strategy) : patch.ApplyInPlace(target, strategy);
            EXPECT_TRUE(outcome.IsSuccess());
            // Position 0 was done when the assignment happened, so the walk takes positions 1 and
            // 2 of the new patch, which append 8 and 7. Counting the replacement's three front
            // pushes as a shift would carry the walk past the end and leave [1].
            EXPECT_EQ(Text(target), R"({"list":[1,8,7]})");
            EXPECT_EQ(calls, 3);
        }
    }

    // The strategy may end the patch's owner, and the patch with it: the application stops there, with what it
    // has applied and combined so far, and touches nothing of the patch again.
    TEST_F(DomPatch, AStrategyThatDestroysThePatchEndsTheApplication)
    {
        for (bool denormalize : { false, true })
        {
            SCOPED_TRACE(denormalize ? "denormalizing" : "in place");
            // The first operation fails on purpose, so there is an error to carry out of the
            // application after the patch has gone. The second would add b if the walk went on.
            auto patch = std::make_unique<Patch>(Patch{ PatchOperation::RemoveOperation(Path("/missing")),
                                                        PatchOperation::AddOperation(Path("/b"), Value(2)) });
            // The strategy empties the unique_ptr during the call, so the application is started
            // through a plain pointer, which must not be used once the call has returned.
            Patch* applied = patch.get();
            int calls = 0;
            // The callable and its captures live in this scope and not in the patch, so they stay
            // valid after the reset.
            const auto strategy = [&](PatchApplicationState&)
            {
                ++calls;
                patch.reset();
            };
            Value target = Json(R"({"a":1})");
            const auto outcome = denormalize ? applied->ApplyInPlaceAndDenormalize(target, strategy) : applied->ApplyInPlace(target, strategy);
            EXPECT_EQ(calls, 1);
            ASSERT_FALSE(outcome.IsSuccess());
            // The error of the step already taken must survive the patch's destruction, because
            // the strategy did not touch the outcome.
            EXPECT_EQ(std::string(outcome.GetError().c_str()), "Key not found in container");
            EXPECT_EQ(Text(target), R"({"a":1})");
        }
    }

    // An empty callback raises an assert, which the fixture's trace records, and the call still
    // returns a normal outcome.
    TEST_F(DomPatch, EmptyStrategyOrWriteCallbackIsReportedNotThrown)
    {
        const Patch patch = { PatchOperation::AddOperation(Path("/a"), Value(1)) };
        auto result = patch.Apply(Json("{}"), VQ::Dom::PatchStrategyFunction());
        // With no strategy to judge the step, its own outcome stands: the add succeeded, so the
        // application does too.
        ASSERT_TRUE(result.IsSuccess());
        EXPECT_EQ(Text(result.GetValue()), R"({"a":1})");
        EXPECT_TRUE(m_trace.HasAssert("Bad function call!"));

        // Both checks look for the same text, so the trace is cleared; otherwise the assert from
        // the patch would satisfy the second one. Unlike the patch, writing through an empty
        // callback has to fail, as there is no value to return.
        m_trace.Clear();
        EXPECT_FALSE(VQ::Dom::Utils::WriteToValue(VQ::Dom::WriteCallback()).IsSuccess());
        EXPECT_TRUE(m_trace.HasAssert("Bad function call!"));
    }

    TEST_F(DomPatch, PatchListOperationsAndDomForm)
    {
        const PatchOperation x = PatchOperation::RemoveOperation(Path("/x"));
        const PatchOperation y = PatchOperation::RemoveOperation(Path("/y"));
        const PatchOperation z = PatchOperation::RemoveOperation(Path("/z"));
        Patch patch = { x, y };
        // Patches compare as sequences: the same operations in another order make a different
        // patch.
        EXPECT_NE(patch, (Patch{ y, x }));
        // Pop takes the last operation, y, which leaves x, and z then goes before it.
        patch.Pop();
        patch.PushFront(z);
        EXPECT_EQ(patch, (Patch{ z, x }));

        auto read = Patch::CreateFromDomRepresentation(patch.GetDomRepresentation());
        ASSERT_TRUE(read.IsSuccess());
        EXPECT_EQ(read.GetValue(), patch);
        // An empty patch is written as an empty array, and reading one gives a patch of size 0
        // rather than an error.
        EXPECT_EQ(Text(Patch().GetDomRepresentation()), "[]");
        EXPECT_EQ(Patch::CreateFromDomRepresentation(Json("[]")).GetValue().Size(), 0u);
        EXPECT_EQ(std::string(Patch::CreateFromDomRepresentation(Json("{}")).GetError().c_str()), "Patch must be an array");
        // One bad entry fails the whole read, even after a good one, and the entry's own message
        // is passed on unchanged.
        EXPECT_EQ(std::string(Patch::CreateFromDomRepresentation(Json(R"([{"op":"remove","path":"/a"},{"op":"drop","path":"/a"}])")).GetError().c_str()),
            "PatchOperation failed to create DOM representation: invalid \"op\" specified");
    }
} // namespace
