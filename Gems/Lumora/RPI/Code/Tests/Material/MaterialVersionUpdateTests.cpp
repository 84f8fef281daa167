/*
 * Checks that material version updates turn old property names and values into current ones, and
 * that bad updates are reported and not applied. The tests climb from a single action to a list of
 * updates: the shape of an action, renames carried through several versions, validation against a
 * property layout, then setting values on raw property pairs. Failures reach a test by two routes:
 * messages passed to a callback, which gather in the fixture, and warnings, errors and asserts,
 * which the base fixture's trace records. Both keep what they hold until cleared, so a test clears
 * them before a step whose exact output it compares. The last test saves a list to a stream and
 * applies the loaded copy.
 */
#include <Lumora/RPI.Reflect/Material/MaterialVersionUpdate.h>

#include <Tests/RPI/MaterialPropertiesLayoutTester.h>
#include <Tests/RPI/ProductAssetFixture.h>

#include <VqCore/IO/ByteContainerStream.h>
#include <VqCore/Serialization/ObjectStreamUtils.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace RpiTest
{
    using Action = MaterialVersionUpdate::Action;
    using Value = MaterialPropertyValue;
    using DataType = MaterialPropertyDataType;

    // Converts to a string object first, so that the value's type is string, which the checks on
    // 'from', 'to' and 'name' demand.
    Value Text(const char* text)
    {
        return Value(VQStd::string(text));
    }

    // The 'op' entry selects the operation and is not counted as an argument, so this builds the
    // two arguments that 'rename' expects.
    Action Rename(const char* from, const char* to)
    {
        return Action({ { "op", Text("rename") }, { "from", Text(from) }, { "to", Text(to) } });
    }

    // The value goes in unchecked, so callers can pass an empty Value() or a type that doesn't fit
    // the property to build an action that must fail later.
    Action SetValue(const char* name, const Value& value)
    {
        return Action({ { "op", Text("setValue") }, { "name", Text(name) }, { "value", value } });
    }

    class MaterialVersionUpdateTest : public ProductAssetTest
    {
    protected:
        //! The messages of one call, gathered through its callback.
        std::vector<std::string> m_messages;
        // The returned callback captures this fixture and must not be used after it. It appends,
        // so a test that calls it repeatedly has to clear m_messages in between.
        ErrorCallback Collect()
        {
            return [this](const char* message) { m_messages.emplace_back(message); };
        }
    };

    TEST_F(MaterialVersionUpdateTest, ActionsCheckTheirShape)
    {
        // Shape checks need no layout, so the names here refer to no real property. The second
        // case has four entries but reports 3, because 'op' is not counted. The case with 'too'
        // has the right number of arguments and therefore gets past the count, then fails on the
        // missing 'to'. For 'setValue' the value may be a float or an integer, but an empty
        // Value() is refused, and the name must be a string.
        const struct
        {
            Action m_action;
            const char* m_error; //!< null when valid
        } cases[] = {
            { Rename("a", "b"), nullptr },
            { Action({ { "op", Text("rename") }, { "from", Text("a") }, { "to", Text("b") }, { "extra", Text("c") } }),
                "Expected 2 arguments in 'rename' version update ('from', 'to'), but found 3" },
            { Action({ { "op", Text("renamePrefix") }, { "from", Value(1.0f) }, { "to", Text("b") } }),
                "Expected a 'from' field in 'renamePrefix' of type string" },
            { Action({ { "op", Text("renamePrefix") }, { "from", Text("a") }, { "too", Text("b") } }),
                "Expected a 'to' field in 'renamePrefix' of type string" },
            { SetValue("a", Value(1.0f)), nullptr },
            { SetValue("a", Value()), "Expected a 'value' field in 'setValue'" },
            { Action({ { "op", Text("setValue") }, { "name", Value(true) }, { "value", Value(1) } }),
                "Expected a 'name' field in 'setValue' of type string" },
            { Action({ { "op", Text("delete") }, { "name", Text("a") } }), "Unknown operation 'delete' in material version update action" },
            { Action(), "Material version update action was not properly initialized: empty operation" },
        };
        for (const auto& c : cases)
        {
            m_messages.clear();
            EXPECT_EQ(c.m_action.Validate(Collect()), c.m_error == nullptr) << (c.m_error ? c.m_error : "valid");
            // Comparing the whole vector also fixes the number of messages: one for a bad action
            // and none for a valid one, so an action with several faults must stop at the first.
            EXPECT_EQ(m_messages, c.m_error ? std::vector<std::string>{ c.m_error } : std::vector<std::string>{});
        }
        EXPECT_FALSE(Action().Validate()) << "an empty callback silences the message";
    }

    TEST_F(MaterialVersionUpdateTest, DefinitionNeedsAStringOperation)
    {
        m_trace.Clear();
        // The order of the entries matters here: 'from' stands before the faulty 'op' and 'to'
        // after it, which shows where reading stops.
        const Action numeric({ { "from", Text("a") }, { "op", Value(3.0f) }, { "to", Text("b") } });
        EXPECT_EQ(m_trace.Errors(), (std::vector<std::string>{ "MaterialVersionUpdate: The operation type under the 'op' key should be a string" }));
        EXPECT_TRUE(numeric.GetOperation().IsEmpty());
        EXPECT_TRUE(numeric.GetArg(VQ::Name("from")).IsValid()) << "keys before \"op\" are kept";
        EXPECT_FALSE(numeric.GetArg(VQ::Name("to")).IsValid()) << "keys after it are not read";
        // A bad definition is logged at construction but still yields an object. Its empty
        // operation is what makes Validate refuse it later, with the same message as a
        // default-constructed action.
        EXPECT_FALSE(numeric.Validate(Collect()));
        EXPECT_EQ(m_messages, (std::vector<std::string>{ "Material version update action was not properly initialized: empty operation" }));

        m_trace.Clear();
        const Action missing({ { "from", Text("a") } });
        EXPECT_EQ(m_trace.Errors(), (std::vector<std::string>{ "MaterialVersionUpdate: The operation type under the 'op' key was missing or empty" }));

        m_trace.Clear();
        // Both this call and the next give an empty name, yet the two together log just one error.
        EXPECT_TRUE(missing.GetArgAsName(VQ::Name("absent")).IsEmpty());
        EXPECT_TRUE(SetValue("a", Value(1.0f)).GetArgAsName(VQ::Name("value")).IsEmpty());
        EXPECT_EQ(m_trace.Errors(), (std::vector<std::string>{ "MaterialVersionUpdate: GetAsName() expects a valid string value" }));
    }

    TEST_F(MaterialVersionUpdateTest, RenamesChainWithinAndAcrossUpdates)
    {
        // Actions apply in the order they were added, each to the result of the one before. Within
        // this update A becomes B and then C; swapping the first two actions would leave A at B.
        MaterialVersionUpdate first(1);
        first.AddAction(Rename("A", "B"));
        first.AddAction(Rename("B", "C"));
        first.AddAction(Action({ { "op", Text("renamePrefix") }, { "from", Text("base_") }, { "to", Text("top_") } }));
        MaterialVersionUpdate second(2);
        // Picks up the name where the first update left it, so A reaches D only if the updates run
        // in version order.
        second.AddAction(Rename("C", "D"));
        MaterialVersionUpdates updates;
        updates.AddVersionUpdate(first);
        updates.AddVersionUpdate(second);

        // "A" goes through B and C to D, while "C" enters the chain later and ends at the same
        // name. "base_color" swaps its prefix for "top_", but "tint_base_color" has "base_" in the
        // middle and stays as it is. "D" is already final, so the call returns false: the result
        // says whether the name was changed, not whether it is known.
        const struct
        {
            const char* m_name;
            const char* m_final;
            bool m_renamed;
        } cases[] = {
            { "A", "D", true },
            { "C", "D", true },
            { "base_color", "top_color", true },
            { "tint_base_color", "tint_base_color", false },
            { "D", "D", false },
        };
        for (const auto& c : cases)
        {
            // The name is both input and output, so each case starts from a fresh one.
            VQ::Name name(c.m_name);
            EXPECT_EQ(updates.ApplyPropertyRenames(name), c.m_renamed) << c.m_name;
            EXPECT_EQ(name, VQ::Name(c.m_final)) << c.m_name;
        }
        // Applied alone, the first update stops at C; the step to D belongs to the second.
        VQ::Name inFirstOnly("A");
        EXPECT_TRUE(first.ApplyPropertyRenames(inFirstOnly));
        EXPECT_EQ(inFirstOnly, VQ::Name("C"));
    }

    TEST_F(MaterialVersionUpdateTest, ListValidation)
    {
        // These two names are the current ones. A rename has to end at one of them, and its old
        // name must not be among them.
        const auto layout = MaterialPropertiesLayoutTester::Make(
            { MakeDescriptor("general.count", DataType::UInt), MakeDescriptor("general.factor", DataType::Float) });
        const auto makeUpdate = [](uint32_t version, const Action& action)
        {
            MaterialVersionUpdate update(version);
            update.AddAction(action);
            return update;
        };
        // Versions must rise from at least 1 and not pass the type version: 1, 3, 2 fails at 2, a
        // lone 0 fails at once, and 4 fails against type version 3. The 1, 3, 2 case also renames
        // to names the layout lacks, yet expects one message, so the order is settled before the
        // names. An integer 2 is accepted for the float property because it can be cast, but the
        // text "high" is not. The last case shows that an action's own shape check runs as part of
        // the list's validation.
        const struct
        {
            std::vector<MaterialVersionUpdate> m_updates;
            uint32_t m_typeVersion;
            const char* m_error; //!< null when valid
        } cases[] = {
            { {}, 1, nullptr },
            { { makeUpdate(1, Rename("old.count", "general.count")), makeUpdate(2, SetValue("general.factor", Value(2))) }, 2, nullptr },
            { { makeUpdate(1, Rename("a", "b")), makeUpdate(3, Rename("c", "d")), makeUpdate(2, Rename("e", "f")) }, 3,
                "Version updates are not sequential. See version update '2'." },
            { { makeUpdate(0, Rename("a", "general.count")) }, 3, "Version updates are not sequential. See version update '0'." },
            { { makeUpdate(1, Rename("a", "general.count")), makeUpdate(4, Rename("b", "general.factor")) }, 3,
                "Version updates go beyond the current material type version. See version update '4'." },
            { { makeUpdate(1, Rename("general.factor", "general.other")) }, 1,
                "There was a material property named 'general.factor' at material type version 1. This name cannot be reused for another "
                "property." },
            { { makeUpdate(1, Rename("old", "gone")) }, 1,
                "Renamed property 'gone' not found in material property layout. Check that the property name has been upgraded to the "
                "correct version" },
            { { makeUpdate(1, SetValue("general.factor", Text("high"))) }, 1, "Unexpected type for property 'general.factor': expected " },
            { { makeUpdate(1, SetValue("missing", Value(1.0f))) }, 1, "Could not find property 'missing' in the material properties layout" },
            { { makeUpdate(1, Action({ { "op", Text("rename") } })) }, 1,
                "Expected 2 arguments in 'rename' version update ('from', 'to'), but found 0" },
        };
        for (const auto& c : cases)
        {
            MaterialVersionUpdates updates;
            for (const MaterialVersionUpdate& update : c.m_updates)
            {
                updates.AddVersionUpdate(update);
            }
            m_messages.clear();
            EXPECT_EQ(updates.ValidateUpdates(c.m_typeVersion, layout.get(), Collect()), c.m_error == nullptr)
                << (c.m_error ? c.m_error : "valid");
            if (c.m_error)
            {
                // Has to be an ASSERT, since the next line reads the first element. It also
                // requires that validation reports one fault and stops.
                ASSERT_EQ(m_messages.size(), 1u) << c.m_error;
                // rfind with position 0 can match only at the start, so this is a prefix test. It
                // lets the type error be given without the list of types that follows "expected ".
                EXPECT_EQ(m_messages[0].rfind(c.m_error, 0), 0u) << m_messages[0];
            }
            else
            {
                EXPECT_TRUE(m_messages.empty());
            }
        }
    }

    TEST_F(MaterialVersionUpdateTest, SetValuesCastOverwriteAndAppend)
    {
        const auto layout = MaterialPropertiesLayoutTester::Make(
            { MakeDescriptor("general.count", DataType::UInt), MakeDescriptor("general.factor", DataType::Float) });
        MaterialVersionUpdate rename(1);
        rename.AddAction(Rename("old.count", "general.count"));
        MaterialVersionUpdates updates;
        updates.AddVersionUpdate(rename);
        // The helper carries the renames of the list together with the layout. Through it an
        // action may use an outdated name: 'old.count' resolves to 'general.count' and takes that
        // property's type, UInt.
        const MaterialVersionUpdate::PropertyHelper helper = updates.MakePropertyHelper(layout.get());

        MaterialVersionUpdate setCount(2);
        setCount.AddAction(SetValue("old.count", Value(1.0f)));
        // The same name appears twice on purpose. Both entries must be overwritten, 5 and 6 each
        // becoming 1, because a single leftover would keep a stale value.
        MaterialVersionUpdate::RawPropertyValues raw{ { VQ::Name("general.count"), Value(uint32_t(5)) },
            { VQ::Name("general.count"), Value(uint32_t(6)) } };
        m_trace.Clear();
        EXPECT_TRUE(setCount.ApplySetValues(raw, helper));
        ASSERT_EQ(raw.size(), 2u);
        EXPECT_EQ(raw[0].second, Value(uint32_t(1))) << "the float is cast to the property's type";
        EXPECT_EQ(raw[1].second, Value(uint32_t(1)));
        const std::string overwrite = "MaterialVersionUpdate: SetValue operation of update to version 2 has detected (and overwritten) a "
                                      "previous value for 'old.count' (final name of this property: 'general.count').";
        // Two overwrites give two equal warnings, and the duplicate name adds a third. The call
        // still succeeds, so none of this counts as failure.
        EXPECT_EQ(m_trace.Warnings(),
            (std::vector<std::string>{ overwrite, overwrite, "MaterialVersionUpdate: Found property general.count more than once!" }));

        MaterialVersionUpdate setFactor(2);
        // The raw list has no 'general.factor' yet, so this value is appended, cast from integer 3
        // to 3.0f. The next action can't turn text into a UInt and ends the run, so the 9.0f is
        // never reached.
        setFactor.AddAction(SetValue("general.factor", Value(int32_t(3))));
        setFactor.AddAction(SetValue("general.count", Text("many")));
        setFactor.AddAction(SetValue("general.factor", Value(9.0f)));
        m_messages.clear();
        // Failure does not roll back: the list keeps what earlier actions did, so a caller that
        // gets false can't assume its values are unchanged.
        EXPECT_FALSE(setFactor.ApplySetValues(raw, helper, Collect()));
        ASSERT_EQ(raw.size(), 3u) << "the first action appended before the second failed";
        EXPECT_EQ(raw[2].first, VQ::Name("general.factor"));
        EXPECT_EQ(raw[2].second, Value(3.0f)) << "the third action was not applied";
        ASSERT_EQ(m_messages.size(), 1u);
        EXPECT_EQ(m_messages[0].rfind("Unexpected type for property 'general.count': expected {", 0), 0u) << m_messages[0];

        MaterialVersionUpdate renameOnly(3);
        renameOnly.AddAction(Rename("x", "y"));
        // False therefore has two meanings, a failed action or an update without any 'setValue'
        // action.
        EXPECT_FALSE(renameOnly.ApplySetValues(raw, helper)) << "nothing to set";
    }

    TEST_F(MaterialVersionUpdateTest, AddActionResolvesWellFormedValues)
    {
        MaterialVersionUpdate update(1);
        int calls = 0;
        // The resolver receives the property name and the stored value, and its return value
        // replaces that value in the action, here "On" by 1.
        const MaterialVersionUpdate::ValueResolver resolver = [&calls](const VQ::Name& name, const Value& value)
        {
            ++calls;
            EXPECT_EQ(name, VQ::Name("general.mode"));
            EXPECT_EQ(value, Text("On"));
            return Value(uint32_t(1));
        };
        update.AddAction(SetValue("general.mode", Text("On")), resolver);
        // A rename has no value to resolve, and the 'setValue' after it has an empty one, so
        // neither reaches the resolver and the count stays at 1.
        update.AddAction(Rename("a", "b"), resolver);
        update.AddAction(SetValue("general.mode", Value()), resolver);
        EXPECT_EQ(calls, 1);
        ASSERT_EQ(update.GetActions().size(), 3u) << "malformed actions are kept for the list's validation";
        EXPECT_EQ(update.GetActions()[0].GetArg(VQ::Name("value")), Value(uint32_t(1)));

        m_trace.Clear();
        MaterialVersionUpdate broken(1);
        // A resolver that returns an empty value spoils a well-formed action. That is asserted
        // when the action is added, yet the action stays in the list.
        broken.AddAction(SetValue("p", Value(1.0f)), [](const VQ::Name&, const Value&) { return Value(); });
        EXPECT_EQ(m_trace.Asserts(), (std::vector<std::string>{ "Resolving value led to invalid action" }));
        EXPECT_EQ(broken.GetActions().size(), 1u);
    }

    TEST_F(MaterialVersionUpdateTest, UpdatesAreStored)
    {
        // The updates contain property values, so both types have to be registered before anything
        // is saved or loaded.
        MaterialPropertyValue::Reflect(Context());
        MaterialVersionUpdates::Reflect(Context());
        MaterialVersionUpdate update(4);
        update.AddAction(Rename("a", "b"));
        update.AddAction(SetValue("c", Value(VQ::Vector2(1, 2))));
        MaterialVersionUpdates updates;
        updates.AddVersionUpdate(update);

        VQStd::vector<VQ::u8> bytes;
        VQ::IO::ByteContainerStream stream(&bytes);
        ASSERT_TRUE(VQ::Utils::SaveObjectToStream(
            stream, VQ::DataStream::StreamXml, &updates, VQ::VqTypeInfo<MaterialVersionUpdates>::Uuid(), Context()));
        // Saving leaves the stream positioned after the written data; without going back to the
        // start, the load would find nothing to read.
        stream.Seek(0, VQ::IO::GenericStream::SeekMode::Begin);
        // The loader hands over a heap object, or null on failure; the unique_ptr deletes it when
        // the test ends.
        std::unique_ptr<MaterialVersionUpdates> loaded(VQ::Utils::LoadObjectFromStream<MaterialVersionUpdates>(stream, Context()));
        ASSERT_TRUE(loaded);
        ASSERT_EQ(loaded->GetVersionUpdateCount(), 1u);
        const MaterialVersionUpdate& back = loaded->GetVersionUpdate(0);
        EXPECT_EQ(back.GetVersion(), 4u);
        ASSERT_EQ(back.GetActions().size(), 2u);
        EXPECT_EQ(back.GetActions()[0].GetOperation(), VQ::Name("rename"));
        EXPECT_EQ(back.GetActions()[0], update.GetActions()[0]);
        EXPECT_EQ(back.GetActions()[1].GetArgAsName(VQ::Name("name")), VQ::Name("c"));
        EXPECT_EQ(back.GetActions()[1].GetArg(VQ::Name("value")), Value(VQ::Vector2(1, 2)));
        // Applying a rename shows that the loaded actions still work, beyond comparing equal to
        // the saved ones.
        VQ::Name name("a");
        EXPECT_TRUE(loaded->ApplyPropertyRenames(name));
        EXPECT_EQ(name, VQ::Name("b"));
        EXPECT_TRUE(m_trace.Errors().empty());
    }
} // namespace RpiTest
