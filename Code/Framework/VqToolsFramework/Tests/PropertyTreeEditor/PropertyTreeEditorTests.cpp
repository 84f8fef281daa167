/*
 * Drives PropertyTreeEditor, which reads and writes the fields of a reflected object through
 * string paths such as "Shape|Radius", and checks its results against the object's own memory. The
 * fixture registers a few small structs with the serialize and edit contexts, so a test can build
 * an editor from an object pointer and a type id. Results are checked in three places: the
 * returned outcome, the fields of the object, and the warnings and errors gathered by the
 * recording trace. Many expected texts are compared word for word, so rewording a message in the
 * editor means changing it here too.
 */
#include <VqToolsFramework/PropertyTreeEditor/PropertyTreeEditor.h>
#include <VqToolsFramework/PropertyTreeEditor/PropertyTreeEditorComponent.h>
#include <VqToolsFramework/UI/PropertyEditor/InstanceDataHierarchy.h>
#include <VqToolsFramework/UI/PropertyEditor/PropertyEditorAPI.h>

#include <Common/RecordingTrace.h>
#include <Common/ReflectionApplicationStub.h>

#include <VqCore/RTTI/BehaviorAttributeReader.h>
#include <VqCore/RTTI/BehaviorClass.h>
#include <VqCore/RTTI/BehaviorContext.h>
#include <VqCore/Serialization/EditContext.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace
{
    using VqToolsFramework::PropertyTreeEditor;
    namespace Visibility = VqToolsFramework::Visibility;

    // Backed by int, so that a plain number can be written to it: 1 becomes On. NaN is refused for
    // it just as it is for an int property.
    enum class Mode : int
    {
        Off = 0,
        On = 1,
    };
    // An enum has no body to hold VQ_TYPE_INFO, so its id and name come from these two free
    // functions. They are found by argument-dependent lookup through type_identity<Mode>, which is
    // why they must stay in the same namespace as Mode.
    VQ::Uuid GetZenoTypeId(VQ::Adl, VQStd::type_identity<Mode>) { return VQ::Uuid::CreateString("{41C3E5A7-9B1D-4F2E-8A6C-0D1E2F3A4B00}"); }
    VQ::TypeNameString GetZenoTypeName(VQ::Adl, VQStd::type_identity<Mode>) { return VQ::TypeNameString("Mode"); }

    // The smallest nested class: one field, so each property of this type adds a single child
    // path. It has no value serializer, and for that reason CompareProperty on a whole Offset is
    // false even against an equal copy.
    struct Offset
    {
        VQ_TYPE_INFO(Offset, "{41C3E5A7-9B1D-4F2E-8A6C-0D1E2F3A4B01}")
        float m_x = 0.0f;
    };

    // Adds a second level of nesting, giving the three-part path "Outer|Inner|X" whose middle part
    // can be skipped when visibility is enforced.
    struct Outer
    {
        VQ_TYPE_INFO(Outer, "{41C3E5A7-9B1D-4F2E-8A6C-0D1E2F3A4B02}")
        Offset m_inner;
    };

    // The object under edit. Its fields differ in type or in the edit attributes the fixture gives
    // them, and each stands for a case of its own. The initial values matter: the tests compare
    // against them to show that a refused write changed nothing.
    struct Subject
    {
        VQ_TYPE_INFO(Subject, "{41C3E5A7-9B1D-4F2E-8A6C-0D1E2F3A4B03}")
        float m_speed = 1.0f;
        float m_radius = 2.0f;
        Offset m_offset;
        Outer m_outer;
        // Same type as m_offset. The two behave differently because of the visibility attribute
        // alone, which makes this one pass its child up and hides its own name.
        Offset m_flat;
        int m_secret = 7;
        Offset m_closed;
        float m_renamed = 5.0f;
        // Sixteen bits wide, so 65535 is the last number that fits and 65539 would wrap to 3 if it
        // were cut down instead of refused.
        unsigned short m_small = 0;
        long long m_big = 0;
        Mode m_mode = Mode::Off;
        int m_watched = 0;
        int m_strange = 0;
        // Counts the runs of OnWatched. It is not registered with the serialize context, so a
        // change here comes from the handler and not from a write through a path.
        int m_notified = 0;
        VQStd::vector<float> m_list{ 1.0f, 2.0f, 3.0f };
        VQStd::map<int, float> m_table;
        void OnWatched() { ++m_notified; }
        // A change handler that returns 42, which the editor does not accept as a handler result.
        // It exists to provoke the "Invalid value returned" warning.
        VQ::u32 Strange() { return 42; }
    };

    constexpr VQ::u32 VisibilityId = Visibility::AttributeId;
    // HasAttribute finds this id from both "ReadOnly" and "readonly", so the number must equal the
    // one the editor derives from that name, whatever its case.
    constexpr VQ::u32 ReadOnlyId = 0x3c5ecbf8;
    // The id under which a change handler is attached to a property. With another number the
    // handlers would not run and m_notified would stay 0.
    constexpr VQ::u32 ChangeNotifyId = 0xf793bc19;

    // gtest builds a new fixture for each test, so contexts, trace and subject start fresh and no
    // test sees the edits of another.
    class PropertyTreeEditorTest : public ::testing::Test
    {
    protected:
        // Registers the types in two passes: first the fields with the serialize context, then how
        // they are presented with the edit context. Both must be done before an editor is built,
        // because the editor collects its paths from them.
        PropertyTreeEditorTest()
        {
            VQ::SerializeContext& serialize = m_app.Serialize();
            serialize.Enum<Mode>()->Value("Off", Mode::Off)->Value("On", Mode::On);
            serialize.Class<Offset>()->Field("x", &Offset::m_x);
            serialize.Class<Outer>()->Field("inner", &Outer::m_inner);
            // The lower-case names given here are not the ones used in paths. "speed" is reached
            // as "Speed", the name given to the edit context further down.
            serialize.Class<Subject>()
                ->Field("speed", &Subject::m_speed)
                ->Field("radius", &Subject::m_radius)
                ->Field("offset", &Subject::m_offset)
                ->Field("outer", &Subject::m_outer)
                ->Field("flat", &Subject::m_flat)
                ->Field("secret", &Subject::m_secret)
                ->Field("closed", &Subject::m_closed)
                ->Field("renamed", &Subject::m_renamed)
                ->Field("small", &Subject::m_small)
                ->Field("big", &Subject::m_big)
                ->Field("mode", &Subject::m_mode)
                ->Field("watched", &Subject::m_watched)
                ->Field("strange", &Subject::m_strange)
                ->Field("list", &Subject::m_list)
                ->Field("table", &Subject::m_table);
            VQ::EditContext* edit = serialize.CreateEditContext();
            edit->Class<Offset>("Offset", "")->DataElement(0, &Offset::m_x, "X", "");
            // ShowChildrenOnly below the top level: with visibility enforced, "Outer|Inner|X"
            // turns into "Outer||X", the name of the skipped node being empty while its separator
            // stays.
            edit->Class<Outer>("Outer", "")
                ->DataElement(0, &Outer::m_inner, "Inner", "")
                ->Attribute(VQ::AttributeId(VisibilityId), Visibility::ShowChildrenOnly);
            // Order carries meaning in this chain. An Attribute belongs to the DataElement just
            // before it, and a GroupId element puts the properties after it into that group until
            // the next one. The group with the empty name therefore ends "Shape": Radius becomes
            // "Shape|Radius", while Offset and what follows stay at the top level. The last
            // argument of "NewName" is its deprecated name, which remains usable as a path.
            edit->Class<Subject>("Subject", "")
                ->DataElement(0, &Subject::m_speed, "Speed", "")
                ->Attribute(VQ::AttributeId(ReadOnlyId), true)
                ->ClassElement(VqToolsFramework::InstanceDataHierarchy::GroupId, "Shape")
                ->DataElement(0, &Subject::m_radius, "Radius", "")
                ->ClassElement(VqToolsFramework::InstanceDataHierarchy::GroupId, "")
                ->DataElement(0, &Subject::m_offset, "Offset", "")
                ->DataElement(0, &Subject::m_outer, "Outer", "")
                ->DataElement(0, &Subject::m_flat, "Flat", "")
                ->Attribute(VQ::AttributeId(VisibilityId), Visibility::ShowChildrenOnly)
                ->DataElement(0, &Subject::m_secret, "Secret", "")
                ->Attribute(VQ::AttributeId(VisibilityId), Visibility::Hide)
                ->DataElement(0, &Subject::m_closed, "Closed", "")
                ->Attribute(VQ::AttributeId(VisibilityId), Visibility::HideChildren)
                ->DataElement(0, &Subject::m_renamed, "NewName", "", "OldName")
                ->DataElement(0, &Subject::m_small, "Small", "")
                ->DataElement(0, &Subject::m_big, "Big", "")
                ->DataElement(0, &Subject::m_mode, "Mode", "")
                ->DataElement(0, &Subject::m_watched, "Watched", "")
                ->Attribute(VQ::AttributeId(ChangeNotifyId), &Subject::OnWatched)
                ->DataElement(0, &Subject::m_strange, "Strange", "")
                ->Attribute(VQ::AttributeId(ChangeNotifyId), &Subject::Strange)
                ->DataElement(0, &Subject::m_list, "List", "")
                ->DataElement(0, &Subject::m_table, "Table", "");
        }

        // Copies the library's strings into standard ones, which Contains and gtest can work with.
        // Contains does not depend on the order, since it searches from front to back.
        static std::vector<std::string> Sorted(VQStd::vector<VQStd::string> paths)
        {
            std::vector<std::string> sorted(paths.begin(), paths.end());
            std::sort(sorted.begin(), sorted.end());
            return sorted;
        }

        // Compares whole paths, so finding "Offset|X" does not count as finding "Offset".
        static bool Contains(const std::vector<std::string>& paths, const std::string& path)
        {
            return std::find(paths.begin(), paths.end(), path) != paths.end();
        }

        // Declared before m_app so that it is constructed first and destroyed last, and thus can
        // record what is reported while the application stub is set up or torn down.
        VqTest::RecordingTrace m_trace;
        VqTest::ReflectionApplicationStub m_app;
        // Editors are given a pointer to this object, so their writes show up here directly and
        // the tests can check the fields without reading back through the editor.
        Subject m_subject;
    };

    TEST_F(PropertyTreeEditorTest, PathsJoinGroupsAndNestedNamesAndListDeprecatedAliases)
    {
        // The pointer carries no type of its own, so the id passed beside it must be that of the
        // object it points to.
        PropertyTreeEditor editor(&m_subject, VQ::VqTypeInfo<Subject>::Uuid());
        const std::vector<std::string> paths = Sorted(editor.BuildPathsList());
        // Visibility is not enforced by default, so hidden properties such as "Secret" and the
        // children of "Closed" are listed too, and pass-through nodes such as "Inner" keep their
        // names.
        for (const char* expected : { "Speed", "Shape|Radius", "Offset", "Offset|X", "Outer|Inner|X", "Secret", "Closed|X", "NewName", "OldName" })
        {
            EXPECT_TRUE(Contains(paths, expected)) << expected;
        }
        EXPECT_FALSE(Contains(paths, "Radius")) << "a grouped property is reached through its group";

        // The old name still reads the value of the renamed field, 5, and leaves a warning that
        // names the new path.
        auto old = editor.GetProperty("OldName");
        ASSERT_TRUE(old.IsSuccess());
        EXPECT_FLOAT_EQ(VQStd::any_cast<float>(old.GetValue()), 5.0f);
        // Stops the test here if nothing was recorded, since calling back() on an empty vector is
        // undefined.
        ASSERT_FALSE(m_trace.Warnings().empty());
        EXPECT_EQ(m_trace.Warnings().back(),
            "PropertyTreeEditor: GetProperty - This path [ OldName ] is deprecated; property name has been changed to NewName.");
    }

    TEST_F(PropertyTreeEditorTest, VisibleEnforcementFollowsWhatAnEditorWouldShow)
    {
        PropertyTreeEditor editor(&m_subject, VQ::VqTypeInfo<Subject>::Uuid());
        editor.SetVisibleEnforcement(true);
        const std::vector<std::string> paths = Sorted(editor.BuildPathsList());
        // This "X" comes from "Flat". A skipped node at the top level leaves neither a name nor a
        // separator in front of its child.
        EXPECT_TRUE(Contains(paths, "X")) << "children of a top-level pass-through node have plain paths";
        EXPECT_TRUE(Contains(paths, "Outer||X")) << "below the top level the skipped name leaves its separator";
        EXPECT_FALSE(Contains(paths, "Flat"));
        EXPECT_FALSE(Contains(paths, "Secret"));
        // HideChildren is the opposite of ShowChildrenOnly: the node keeps its path and its
        // children lose theirs.
        EXPECT_TRUE(Contains(paths, "Closed"));
        EXPECT_FALSE(Contains(paths, "Closed|X"));

        EXPECT_FALSE(editor.GetProperty("Secret").IsSuccess()) << "hidden properties are out of reach";
        // Switching the setting takes effect on the existing editor: "Secret" becomes reachable
        // again without building a new one.
        editor.SetVisibleEnforcement(false);
        EXPECT_TRUE(editor.GetProperty("Secret").IsSuccess());
    }

    TEST_F(PropertyTreeEditorTest, SetPropertyConvertsNumbersTheWayScriptsHandThemOver)
    {
        struct Case
        {
            const char* m_path;
            VQStd::any m_value;
            bool m_succeeds;
        };
        // The numbers come as double or long long, wider than most of the fields that receive
        // them, so each accepted row needs a conversion. The exception is "Big": a double is not
        // converted to a long long property at all, whereas an int property does take one.
        const std::vector<Case> cases = {
            { "Speed", VQStd::any(2.75), true },
            { "Small", VQStd::any(static_cast<long long>(65535)), true },
            { "Big", VQStd::any(1.5), false },
            { "Mode", VQStd::any(static_cast<long long>(1)), true },
            { "Offset|X", VQStd::any(static_cast<long long>(4)), true },
            { "Nowhere", VQStd::any(1.0), false },
        };
        PropertyTreeEditor editor(&m_subject, VQ::VqTypeInfo<Subject>::Uuid());
        for (const Case& c : cases)
        {
            EXPECT_EQ(editor.SetProperty(c.m_path, c.m_value).IsSuccess(), c.m_succeeds) << c.m_path;
        }
        // Checked after the loop, because the writes go to different fields and do not disturb
        // each other. m_big still holds 0 from its refused row.
        EXPECT_FLOAT_EQ(m_subject.m_speed, 2.75f);
        EXPECT_EQ(m_subject.m_small, 65535);
        EXPECT_EQ(m_subject.m_big, 0);
        EXPECT_EQ(m_subject.m_mode, Mode::On);
        EXPECT_FLOAT_EQ(m_subject.m_offset.m_x, 4.0f);
        // The two failures are told apart by their text: in the first the path exists but the
        // types do not convert, in the second there is no such path.
        EXPECT_EQ(editor.SetProperty("Big", VQStd::any(1.5)).GetError(), "SetProperty - value type cannot be converted to the property's type.");
        EXPECT_EQ(editor.SetProperty("Nowhere", VQStd::any(1.0)).GetError(), "SetProperty - path provided was not found in tree.");

        // An empty value puts the default back.
        EXPECT_TRUE(editor.SetProperty("Speed", VQStd::any()).IsSuccess());
        // The default is that of the type float, 0, and not the 1.0f with which Subject
        // initialises the field.
        EXPECT_FLOAT_EQ(m_subject.m_speed, 0.0f);
    }

    TEST_F(PropertyTreeEditorTest, SetPropertyRefusesNumbersThePropertyCannotHoldAndKeepsItsValue)
    {
        constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
        constexpr double Inf = std::numeric_limits<double>::infinity();
        struct Case
        {
            const char* m_path;
            VQStd::any m_value;
            const char* m_reason;
        };
        // Every row has a type that converts but a value that does not fit. 2147483648.0 is one
        // past the largest int and is exact as a double. 1e300 is finite as a double yet beyond
        // the largest float, so it is refused instead of becoming infinity. The number in the
        // message is the value handed over, not what is left after a conversion.
        const std::vector<Case> cases = {
            { "Watched", VQStd::any(NaN), "NaN (not a number) has no integer value" },
            { "Watched", VQStd::any(Inf), "inf has no integer value" },
            { "Watched", VQStd::any(-Inf), "-inf has no integer value" },
            { "Watched", VQStd::any(1e30), "1e+30 is outside the range -2147483648 to 2147483647" },
            { "Watched", VQStd::any(-1e30), "-1e+30 is outside the range -2147483648 to 2147483647" },
            { "Watched", VQStd::any(2147483648.0), "2147483648 is outside the range -2147483648 to 2147483647" },
            { "Small", VQStd::any(static_cast<long long>(65536 + 3)), "65539 is outside the range 0 to 65535" },
            { "Small", VQStd::any(-1.0), "-1 is outside the range 0 to 65535" },
            { "Mode", VQStd::any(NaN), "NaN (not a number) has no integer value" },
            { "Speed", VQStd::any(1e300), "1e+300 is beyond the largest value, 3.4028235e+38" },
        };
        PropertyTreeEditor editor(&m_subject, VQ::VqTypeInfo<Subject>::Uuid());
        for (const Case& c : cases)
        {
            const PropertyTreeEditor::PropertyAccessOutcome outcome = editor.SetProperty(c.m_path, c.m_value);
            ASSERT_FALSE(outcome.IsSuccess()) << c.m_path << " " << c.m_reason;
            EXPECT_EQ(outcome.GetError(), std::string("SetProperty - value does not fit the property's type: ") + c.m_reason) << c.m_path;
        }
        // One check for all the refused rows: the fields must hold their initial values, which
        // also rules out a value that was written first and rejected afterwards.
        EXPECT_EQ(m_subject.m_watched, 0);
        EXPECT_EQ(m_subject.m_notified, 0) << "a refused value notifies nobody";
        EXPECT_EQ(m_subject.m_small, 0);
        EXPECT_EQ(m_subject.m_mode, Mode::Off);
        EXPECT_FLOAT_EQ(m_subject.m_speed, 1.0f);
        // A value that cannot be converted for a comparison is simply not equal.
        EXPECT_FALSE(editor.CompareProperty("Watched", VQStd::any(NaN)));

        // The bounds themselves fit.
        EXPECT_TRUE(editor.SetProperty("Watched", VQStd::any(2147483647.0)).IsSuccess());
        EXPECT_EQ(m_subject.m_watched, 2147483647);
        // The fraction is dropped before the range is checked. -2147483648.9 lies below the
        // smallest int, but cut toward zero it is -2147483648, which fits.
        EXPECT_TRUE(editor.SetProperty("Watched", VQStd::any(-2147483648.9)).IsSuccess());
        // Written as a subtraction because the literal 2147483648 does not fit an int, so putting
        // a minus before it would give a wider type.
        EXPECT_EQ(m_subject.m_watched, -2147483647 - 1);
    }

    TEST_F(PropertyTreeEditorTest, CompareAndTypeQueries)
    {
        m_subject.m_radius = 3.0f;
        PropertyTreeEditor editor(&m_subject, VQ::VqTypeInfo<Subject>::Uuid());
        EXPECT_TRUE(editor.CompareProperty("Shape|Radius", VQStd::any(3.0f)));
        // The stored value is a float and the argument a double, so the editor converts the
        // argument before comparing. 3.0 is exact in both types.
        EXPECT_TRUE(editor.CompareProperty("Shape|Radius", VQStd::any(3.0)));
        EXPECT_FALSE(editor.CompareProperty("Shape|Radius", VQStd::any(4.0)));
        EXPECT_FALSE(editor.CompareProperty("Offset", VQStd::any(m_subject.m_offset))) << "a class without a value serializer never compares equal";
        EXPECT_FALSE(editor.CompareProperty("Nowhere", VQStd::any(1.0)));

        EXPECT_EQ(editor.GetPropertyType("Shape|Radius"), "float");
        // An unknown path gives an empty type name here, and not a failed outcome as the reading
        // and writing calls do.
        EXPECT_EQ(editor.GetPropertyType("Nowhere"), "");
        EXPECT_TRUE(editor.HasAttribute("Speed", "ReadOnly"));
        EXPECT_TRUE(editor.HasAttribute("Speed", "readonly"));
        EXPECT_FALSE(editor.HasAttribute("Shape|Radius", "ReadOnly"));
        EXPECT_FALSE(editor.HasAttribute("Nowhere", "ReadOnly"));

        const std::vector<std::string> typed = Sorted(editor.BuildPathsListWithTypes());
        // The part in brackets lists the type, the visibility and, where the attribute is set,
        // ReadOnly. "Secret" appears because visibility is not enforced, but it is marked
        // NotVisible.
        EXPECT_TRUE(Contains(typed, "Speed (float,Visible,ReadOnly)"));
        EXPECT_TRUE(Contains(typed, "Shape|Radius (float,Visible)"));
        EXPECT_TRUE(Contains(typed, "Secret (int,NotVisible)"));
    }

    TEST_F(PropertyTreeEditorTest, WritesRunTheChangeHandlersAndABadHandlerWarnsOnce)
    {
        PropertyTreeEditor editor(&m_subject, VQ::VqTypeInfo<Subject>::Uuid());
        EXPECT_TRUE(editor.SetProperty("Watched", VQStd::any(5)).IsSuccess());
        EXPECT_EQ(m_subject.m_watched, 5);
        EXPECT_EQ(m_subject.m_notified, 1);

        // Drops what was recorded so far, so that the count below covers the two writes to
        // "Strange" alone.
        m_trace.Clear();
        // An unusable result from the handler does not fail the write. It shows up as a warning.
        EXPECT_TRUE(editor.SetProperty("Strange", VQStd::any(1)).IsSuccess());
        EXPECT_TRUE(editor.SetProperty("Strange", VQStd::any(2)).IsSuccess());
        int invalid = 0;
        for (const std::string& warning : m_trace.Warnings())
        {
            // rfind with position 0 can match at the very start only, which makes this a test for
            // a prefix. The rest of the warning is left open.
            invalid += warning.rfind("Property Editor: Invalid value returned from change notification handler for Subject.", 0) == 0 ? 1 : 0;
        }
        // Two writes ran the handler twice, yet the warning came once: the editor does not repeat
        // it for the same handler.
        EXPECT_EQ(invalid, 1);
    }

    struct Leaf
    {
        VQ_TYPE_INFO(Leaf, "{41C3E5A7-9B1D-4F2E-8A6C-0D1E2F3A4B10}")
        int m_value = 0;
    };

    // Lets a test put code into Middle::LeafChanged, which is registered as a member function and
    // has no access to the test's local variables. It is empty unless a test sets it.
    std::function<void()> s_whenLeafChanges;

    struct Middle
    {
        VQ_TYPE_INFO(Middle, "{41C3E5A7-9B1D-4F2E-8A6C-0D1E2F3A4B11}")
        Leaf m_leaf;
        int m_touched = 0;
        // Runs when "Leaf" or something below it is written. The hook is called last, since it may
        // assign a new value to the very object this function runs on.
        void LeafChanged()
        {
            ++m_touched;
            if (s_whenLeafChanges)
            {
                s_whenLeafChanges();
            }
        }
    };

    struct Top
    {
        VQ_TYPE_INFO(Top, "{41C3E5A7-9B1D-4F2E-8A6C-0D1E2F3A4B12}")
        Middle m_middle;
    };

    //! A change handler of an enclosing property that writes through the same editor drops the entries below
    //! what it writes, the enclosing property's own among them, while that entry's handlers are being run.
    TEST_F(PropertyTreeEditorTest, AHandlerThatWritesAnEnclosingPropertyEndsTheNotificationWalkSoundly)
    {
        // These three types are used by this test alone, so they are added here to the contexts
        // the fixture has already created, again before the editor is built.
        VQ::SerializeContext& serialize = m_app.Serialize();
        serialize.Class<Leaf>()->Field("value", &Leaf::m_value);
        serialize.Class<Middle>()->Field("leaf", &Middle::m_leaf)->Field("touched", &Middle::m_touched);
        serialize.Class<Top>()->Field("middle", &Top::m_middle);
        serialize.GetEditContext()->Class<Leaf>("Leaf", "")->DataElement(0, &Leaf::m_value, "Value", "");
        serialize.GetEditContext()->Class<Middle>("Middle", "")
            ->DataElement(0, &Middle::m_leaf, "Leaf", "")
            ->Attribute(VQ::AttributeId(ChangeNotifyId), &Middle::LeafChanged);
        serialize.GetEditContext()->Class<Top>("Top", "")->DataElement(0, &Top::m_middle, "Middle", "");

        Top top;
        PropertyTreeEditor editor(&top, VQ::VqTypeInfo<Top>::Uuid());
        ASSERT_TRUE(Contains(Sorted(editor.BuildPathsList()), "Middle|Leaf|Value"));
        int written = 0;
        // The counter lets the first call alone write, so a handler that were run again by its own
        // write could not recurse without end.
        s_whenLeafChanges = [&editor, &written]()
        {
            if (written++ == 0)
            {
                Middle fresh;
                fresh.m_leaf.m_value = 9;
                EXPECT_TRUE(editor.SetProperty("Middle", VQStd::any(fresh)).IsSuccess());
            }
        };
        // Writes 4, then runs the handlers upward from "Value". LeafChanged on "Leaf" replaces all
        // of "Middle" through the same editor, so the value left at the end is the 9 of the inner
        // write.
        EXPECT_TRUE(editor.SetProperty("Middle|Leaf|Value", VQStd::any(4)).IsSuccess());
        // The hook holds references to editor and written, which end with this test, so it must
        // not outlive them.
        s_whenLeafChanges = {};
        // Writing "Middle" as a whole does not run the handler of "Leaf" below it, so the hook was
        // entered once.
        EXPECT_EQ(written, 1);
        EXPECT_EQ(top.m_middle.m_leaf.m_value, 9);
        EXPECT_TRUE(Contains(Sorted(editor.BuildPathsList()), "Middle"));
        // The fields of the object written as a whole are where they were.
        EXPECT_TRUE(editor.SetProperty("Middle|Leaf|Value", VQStd::any(5)).IsSuccess());
        EXPECT_EQ(top.m_middle.m_leaf.m_value, 5);
    }

    TEST_F(PropertyTreeEditorTest, SequencesAreAddressedByAnyNumberAsIndex)
    {
        PropertyTreeEditor editor(&m_subject, VQ::VqTypeInfo<Subject>::Uuid());
        EXPECT_TRUE(editor.IsContainer("List"));
        EXPECT_FALSE(editor.IsContainer("Speed"));
        // Asking about something that is not a container answers false and also leaves a warning.
        EXPECT_EQ(m_trace.Warnings().back(), "PropertyTreeEditor: FetchDataContainer - path provided [ Speed ] is not a container.");

        auto count = editor.GetContainerCount("List");
        ASSERT_TRUE(count.IsSuccess());
        // any_cast needs the exact stored type, so the count has to be read as unsigned long long
        // and not as size_t or int.
        EXPECT_EQ(VQStd::any_cast<unsigned long long>(count.GetValue()), 3u);

        auto item = editor.GetContainerItem("List", VQStd::any(2));
        ASSERT_TRUE(item.IsSuccess());
        EXPECT_FLOAT_EQ(VQStd::any_cast<float>(item.GetValue()), 3.0f);

        // The fraction of a floating-point index is dropped.
        EXPECT_TRUE(editor.UpdateContainerItem("List", VQStd::any(0.9), VQStd::any(9.0f)).IsSuccess());
        // 0.9 is cut to 0, so the first element was replaced. In the same way 1.7 below is cut to
        // 1 and removes the 2.0, leaving 9 and 3.
        EXPECT_FLOAT_EQ(m_subject.m_list[0], 9.0f);
        EXPECT_TRUE(editor.RemoveContainerItem("List", VQStd::any(1.7)).IsSuccess());
        EXPECT_EQ(m_subject.m_list, (VQStd::vector<float>{ 9.0f, 3.0f }));
        EXPECT_EQ(editor.RemoveContainerItem("List", VQStd::any(5)).GetError(), "RemoveContainerItem - key did not remove a value");

        // A sequence ignores the key when adding.
        EXPECT_TRUE(editor.AddContainerItem("List", VQStd::any(100), VQStd::any(4.0f)).IsSuccess());
        EXPECT_TRUE(editor.AppendContainerItem("List", VQStd::any(5.0f)).IsSuccess());
        // The 4 was added with key 100 and still went to the end, just like the 5 that was
        // appended without a key.
        EXPECT_EQ(m_subject.m_list, (VQStd::vector<float>{ 9.0f, 3.0f, 4.0f, 5.0f }));
        EXPECT_FALSE(Contains(Sorted(editor.BuildPathsList()), "List|[3]")) << "the map is not rebuilt";

        EXPECT_TRUE(editor.ResetContainer("List").IsSuccess());
        EXPECT_EQ(VQStd::any_cast<unsigned long long>(editor.GetContainerCount("List").GetValue()), 0u);
    }

    // An edit of a container may move or free its elements: the entries that addressed them are gone
    // afterwards instead of writing freed memory, in a copy sharing the tree and in a map rebuilt from
    // the tree too, while the container's own entry keeps working.
    TEST_F(PropertyTreeEditorTest, AContainerEditDropsTheEntriesOfTheElementsItMayHaveMoved)
    {
        using Edit = std::function<bool(PropertyTreeEditor&)>;
        // Each edit is named so that a failure tells which one caused it. Removing index 2 takes
        // the last element and leaves the others in place, yet the path "List|[0]" must go then as
        // well: the rule is about elements that may have moved, not those that did.
        const std::pair<const char*, Edit> edits[] = {
            { "append", [](PropertyTreeEditor& e) { return e.AppendContainerItem("List", VQStd::any(4.0f)).IsSuccess(); } },
            { "add", [](PropertyTreeEditor& e) { return e.AddContainerItem("List", VQStd::any(0), VQStd::any(4.0f)).IsSuccess(); } },
            { "remove", [](PropertyTreeEditor& e) { return e.RemoveContainerItem("List", VQStd::any(2)).IsSuccess(); } },
            { "reset", [](PropertyTreeEditor& e) { return e.ResetContainer("List").IsSuccess(); } },
            { "set the whole list", [](PropertyTreeEditor& e)
                { return e.SetProperty("List", VQStd::any(VQStd::vector<float>{ 7.0f, 8.0f })).IsSuccess(); } },
        };
        for (const auto& [name, edit] : edits)
        {
            // Restores the list the previous edit changed. This has to come before the editor is
            // built, which finds the element paths in the list as it is then.
            m_subject.m_list = { 1.0f, 2.0f, 3.0f };
            PropertyTreeEditor editor(&m_subject, VQ::VqTypeInfo<Subject>::Uuid());
            // Made before the edit, so it shows whether an edit through one editor reaches another
            // that shares its tree.
            PropertyTreeEditor copy = editor;
            ASSERT_TRUE(Contains(Sorted(editor.BuildPathsList()), "List|[0]")) << name;
            ASSERT_TRUE(edit(editor)) << name;
            const VQStd::vector<float> edited = m_subject.m_list;
            // Made after the edit. Switching visibility then builds its map anew from the tree,
            // which must not bring the dropped entries back.
            PropertyTreeEditor rebuilt = editor;
            rebuilt.SetVisibleEnforcement(true);
            for (PropertyTreeEditor* each : { &editor, &copy, &rebuilt })
            {
                EXPECT_FALSE(Contains(Sorted(each->BuildPathsList()), "List|[0]")) << name;
                EXPECT_EQ(each->SetProperty("List|[0]", VQStd::any(9.0f)).GetError(), "SetProperty - path provided was not found in tree.")
                    << name;
            }
            // None of the three refused writes of 9 may have reached the list, so it has to equal
            // what it was right after the edit.
            EXPECT_EQ(m_subject.m_list, edited) << name;
            EXPECT_TRUE(editor.AppendContainerItem("List", VQStd::any(6.0f)).IsSuccess()) << name;
            EXPECT_EQ(m_subject.m_list.back(), 6.0f) << name;
        }
    }

    TEST_F(PropertyTreeEditorTest, AWholeObjectWrittenKeepsItsFieldsReachable)
    {
        // The fields of an object written as a whole stay where they were; only what sits in its containers may move.
        Offset four;
        four.m_x = 4.0f;
        Outer outer;
        outer.m_inner.m_x = 6.0f;
        // m_stored points at the real field, so the test can tell that the path still leads to the
        // same memory and is not merely still listed. The second row writes an empty value, which
        // resets the object and must keep its fields reachable too.
        const struct
        {
            const char* m_path;
            VQStd::any m_value;
            const char* m_field;
            float* m_stored;
        } writes[] = {
            { "Offset", VQStd::any(four), "Offset|X", &m_subject.m_offset.m_x },
            { "Offset", VQStd::any(), "Offset|X", &m_subject.m_offset.m_x },
            { "Outer", VQStd::any(outer), "Outer|Inner|X", &m_subject.m_outer.m_inner.m_x },
        };
        for (const auto& write : writes)
        {
            PropertyTreeEditor editor(&m_subject, VQ::VqTypeInfo<Subject>::Uuid());
            PropertyTreeEditor copy = editor;
            ASSERT_TRUE(editor.SetProperty(write.m_path, write.m_value).IsSuccess()) << write.m_path;
            for (PropertyTreeEditor* each : { &editor, &copy })
            {
                EXPECT_TRUE(Contains(Sorted(each->BuildPathsList()), write.m_field)) << write.m_path;
                EXPECT_TRUE(each->SetProperty(write.m_field, VQStd::any(9.0f)).IsSuccess()) << write.m_path;
                // The field is set back to 0 after each turn, so the 9 found for the copy cannot
                // be left over from the editor's own write.
                EXPECT_EQ(*write.m_stored, 9.0f) << write.m_path;
                *write.m_stored = 0.0f;
            }
        }
    }

    TEST_F(PropertyTreeEditorTest, BadKeysValuesAndPathsFailWithoutTouchingTheContainer)
    {
        // The lambdas capture nothing and so convert to a plain function pointer. They get the
        // editor as an argument.
        struct Case
        {
            const char* m_what;
            PropertyTreeEditor::PropertyAccessOutcome (*m_run)(PropertyTreeEditor&);
            const char* m_error;
        };
        // The index rows fail in two ways. A bool, an empty value or a signed char is not taken as
        // an index type at all, while -1, NaN and infinity are numbers whose value does not fit.
        // The upper bound in the text is that of a 64-bit size_t. Elements and map keys are
        // stricter than SetProperty: a double is refused for a float element and for an int key,
        // even where the number itself would fit.
        const std::vector<Case> cases = {
            { "bool index", [](PropertyTreeEditor& e) { return e.RemoveContainerItem("List", VQStd::any(true)); },
                "RemoveContainerItem - key value type should convert into size_t" },
            { "empty index", [](PropertyTreeEditor& e) { return e.GetContainerItem("List", VQStd::any()); },
                "GetContainerItem - key value type should convert into size_t" },
            { "signed char index", [](PropertyTreeEditor& e) { return e.UpdateContainerItem("List", VQStd::any(static_cast<signed char>(0)), VQStd::any(1.0f)); },
                "UpdateContainerItem - key value type should convert into size_t" },
            { "negative index", [](PropertyTreeEditor& e) { return e.RemoveContainerItem("List", VQStd::any(-1)); },
                "RemoveContainerItem - key is not an index: -1 is outside the range 0 to 18446744073709551615" },
            { "negative float index", [](PropertyTreeEditor& e) { return e.UpdateContainerItem("List", VQStd::any(-1.0f), VQStd::any(7.0f)); },
                "UpdateContainerItem - key is not an index: -1 is outside the range 0 to 18446744073709551615" },
            { "NaN index", [](PropertyTreeEditor& e) { return e.UpdateContainerItem("List", VQStd::any(std::nan("")), VQStd::any(7.0f)); },
                "UpdateContainerItem - key is not an index: NaN (not a number) has no integer value" },
            { "infinite index", [](PropertyTreeEditor& e) { return e.GetContainerItem("List", VQStd::any(HUGE_VAL)); },
                "GetContainerItem - key is not an index: inf has no integer value" },
            { "double for a float element", [](PropertyTreeEditor& e) { return e.UpdateContainerItem("List", VQStd::any(0), VQStd::any(1.0)); },
                "UpdateContainerItem - key did not remove a value" },
            { "append to a map", [](PropertyTreeEditor& e) { return e.AppendContainerItem("Table", VQStd::any(1.0f)); },
                "AppendContainerItem - cannot use append an item to an associative container" },
            { "map key of another type", [](PropertyTreeEditor& e) { return e.AddContainerItem("Table", VQStd::any(1.0), VQStd::any(1.0f)); },
                "AddContainerItem - could not add a value in the container" },
            { "count of a number", [](PropertyTreeEditor& e) { return e.GetContainerCount("Speed"); },
                "GetContainerCount - could not get item count from a non-container" },
            { "reset of a missing path", [](PropertyTreeEditor& e) { return e.ResetContainer("Nowhere"); },
                "ResetContainer - could not reset items in a non-container" },
        };
        PropertyTreeEditor editor(&m_subject, VQ::VqTypeInfo<Subject>::Uuid());
        for (const Case& c : cases)
        {
            EXPECT_EQ(c.m_run(editor).GetError(), c.m_error) << c.m_what;
        }
        EXPECT_EQ(m_subject.m_list, (VQStd::vector<float>{ 1.0f, 2.0f, 3.0f }));
        EXPECT_TRUE(m_subject.m_table.empty());
        // The first error recorded belongs to the first row, so this line has to follow if the
        // rows are reordered.
        EXPECT_EQ(m_trace.Errors().front(), "PropertyTreeEditor: RemoveContainerItem - key value type should convert into size_t");
    }

    TEST_F(PropertyTreeEditorTest, MapsAreAddressedByTheirKey)
    {
        PropertyTreeEditor editor(&m_subject, VQ::VqTypeInfo<Subject>::Uuid());
        // Key and value have exactly the types of the map, int and float. Nothing is converted on
        // the way in.
        EXPECT_TRUE(editor.AddContainerItem("Table", VQStd::any(7), VQStd::any(0.5f)).IsSuccess());
        ASSERT_EQ(m_subject.m_table.size(), 1u);
        EXPECT_FLOAT_EQ(m_subject.m_table.at(7), 0.5f);

        auto item = editor.GetContainerItem("Table", VQStd::any(7));
        ASSERT_TRUE(item.IsSuccess());
        EXPECT_FLOAT_EQ(VQStd::any_cast<float>(item.GetValue()), 0.5f);
        EXPECT_EQ(editor.GetContainerItem("Table", VQStd::any(8)).GetError(), "GetContainerItem - keyed value could not be returned");

        EXPECT_TRUE(editor.UpdateContainerItem("Table", VQStd::any(7), VQStd::any(1.5f)).IsSuccess());
        EXPECT_FLOAT_EQ(m_subject.m_table.at(7), 1.5f);
        // Updating a missing key fails and does not insert it: the map is empty at the end, once
        // key 7 is removed.
        EXPECT_EQ(editor.UpdateContainerItem("Table", VQStd::any(8), VQStd::any(1.5f)).GetError(), "UpdateContainerItem - key did not remove a value");

        auto removed = editor.RemoveContainerItem("Table", VQStd::any(7));
        ASSERT_TRUE(removed.IsSuccess());
        // A removal hands back a bool inside its outcome, not the value that was removed.
        EXPECT_TRUE(VQStd::any_cast<bool>(removed.GetValue()));
        EXPECT_TRUE(m_subject.m_table.empty());
    }

    // A map keeps the value it holds under a key when the same key is added again: the script is told that
    // nothing was added rather than that its value went in.
    TEST_F(PropertyTreeEditorTest, AddingAKeyTheMapHoldsAlreadyFailsAndKeepsItsValue)
    {
        PropertyTreeEditor editor(&m_subject, VQ::VqTypeInfo<Subject>::Uuid());
        ASSERT_TRUE(editor.AddContainerItem("Table", VQStd::any(7), VQStd::any(0.5f)).IsSuccess());
        // The same key with another value: 0.5 must survive and 2.5 must not replace it. Changing
        // a held value is the job of UpdateContainerItem.
        const auto again = editor.AddContainerItem("Table", VQStd::any(7), VQStd::any(2.5f));
        ASSERT_FALSE(again.IsSuccess());
        EXPECT_EQ(again.GetError(), "AddContainerItem - could not add a value in the container");
        ASSERT_EQ(m_subject.m_table.size(), 1u);
        EXPECT_FLOAT_EQ(m_subject.m_table.at(7), 0.5f);
        EXPECT_TRUE(editor.AddContainerItem("Table", VQStd::any(8), VQStd::any(2.5f)).IsSuccess()) << "another key still goes in";
        EXPECT_EQ(m_subject.m_table.size(), 2u);
    }

    TEST_F(PropertyTreeEditorTest, ScriptsSeeTheEditorOutsideTheDefaultScope)
    {
        // A local context that holds just what the component's Reflect puts into it, so no
        // application is involved.
        VQ::BehaviorContext behavior;
        VqToolsFramework::Components::PropertyTreeEditorComponent::Reflect(&behavior);
        const VQ::BehaviorClass* reflected = behavior.FindClassByReflectedName("PropertyTreeEditor");
        ASSERT_NE(reflected, nullptr);
        VQ::Script::Attributes::ScopeFlags scope{};
        // The attribute holds a plain value, so no object is needed to read it and the instance is
        // null.
        ASSERT_TRUE(VQ::ReadAttributeValue(reflected->FindAttribute(VQ::Script::Attributes::Scope), nullptr, scope));
        EXPECT_EQ(scope, VQ::Script::Attributes::ScopeFlags::Automation);
        // An exact count: adding or removing a script method means changing this number.
        // GetPropertyType exists in C++ but is not offered to scripts.
        EXPECT_EQ(reflected->m_methods.size(), 15u);
        EXPECT_EQ(reflected->m_methods.count("GetPropertyType"), 0u);
        struct Case
        {
            const char* m_method;
            const char* m_alias;
        };
        for (const Case& c : { Case{ "GetProperty", "get_value" }, Case{ "AppendContainerItem", "append_container_item" } })
        {
            const auto found = reflected->m_methods.find(c.m_method);
            ASSERT_NE(found, reflected->m_methods.end()) << c.m_method;
            const VQ::Attribute* alias = nullptr;
            // The attributes are pairs of id and pointer, searched by the id of "alias". The
            // pointer stays null if there is none, which is tested before it is read.
            for (const auto& [id, attribute] : found->second->m_attributes)
            {
                alias = id == VQ::Crc32("alias") ? attribute : alias;
            }
            const char* name = nullptr;
            ASSERT_TRUE(alias && VQ::ReadAttributeValue(const_cast<VQ::Attribute*>(alias), nullptr, name)) << c.m_method;
            EXPECT_STREQ(name, c.m_alias);
        }
    }

    TEST_F(PropertyTreeEditorTest, WithoutASerializeContextNothingIsReachable)
    {
        // Takes the stub off the bus before the editor is built, so the editor asks for a
        // serialize context and gets none. It still has to be usable: listing gives nothing and
        // reading fails.
        m_app.BusDisconnect();
        PropertyTreeEditor editor(&m_subject, VQ::VqTypeInfo<Subject>::Uuid());
        EXPECT_TRUE(editor.BuildPathsList().empty());
        EXPECT_FALSE(editor.GetProperty("Speed").IsSuccess());
        ASSERT_FALSE(m_trace.Errors().empty());
        EXPECT_EQ(m_trace.Errors().front(), "Editor: Serialize context not available");
        // Puts the stub back as the fixture set it up before the fixture is destroyed.
        m_app.BusConnect();
    }
} // namespace
