/*
 * Runs the legacy reflection walk over in-memory objects and checks which attributes a visitor is
 * handed for each value. Both fixtures do the walk in their constructor, after types and edit data
 * are registered, and the recording visitor keeps the attributes by path and then by name. Most of
 * the checks are therefore plain lookups in that finished record. The two enumeration tests
 * register a further type in the same contexts and walk it again with a small visitor of their
 * own. The second half uses one large class whose fields each carry a different attribute, and
 * compares the results as text against a table.
 */
#include "ReflectionFixture.h"

#include <VqCore/DOM/DomUtils.h>
#include <VqCore/Name/NameDictionary.h>
#include <VqCore/Serialization/SerializeContextEnum.h>

#include <Common/RecordingTrace.h>

#include <cstring>
#include <map>
#include <set>
#include <string>

namespace
{
    using namespace VqTest::Reflected;

    // The values 1 and 4 leave gaps, so a list built from positions instead of values would not
    // match. The underlying type matters too: the walk passes a field of this type to the
    // visitor's unsigned char overload.
    enum class Finish : unsigned char
    {
        Matte = 1,
        Gloss = 4,
    };
    // Found by argument-dependent lookup through the enumeration inside type_identity, so this and
    // the name function below must stay in the namespace that declares Finish.
    VQ::Uuid GetZenoTypeId(VQ::Adl, VQStd::type_identity<Finish>) { return VQ::Uuid::CreateString("{3B8E2F61-7C4A-4D19-9E05-6A1F2B3C4D51}"); }
    VQ::TypeNameString GetZenoTypeName(VQ::Adl, VQStd::type_identity<Finish>) { return VQ::TypeNameString("Finish"); }

    // Not registered by the fixture's constructor. Each test that uses it registers it first and
    // then does its own walk, because the walk in the constructor has already finished by then.
    struct Painted
    {
        VQ_TYPE_INFO(Painted, "{3B8E2F61-7C4A-4D19-9E05-6A1F2B3C4D52}")
        Finish m_finish = Finish::Gloss;
    };

    // Records one walk over a default Tuned object and gives tests two ways to look into the
    // record. GoogleTest builds a new fixture for each test, so no test sees registrations or
    // records of another.
    class LegacyReflectionAttributes : public ReflectionFixture
    {
    protected:
        // The base class and both members are constructed before this body runs, so the contexts,
        // the object and the visitor exist when the walk starts.
        LegacyReflectionAttributes()
        {
            VQ::Reflection::VisitLegacyInMemoryInstance(&m_visitor, &m_tuned, VQ::VqTypeInfo<Tuned>::Uuid(), &m_application.Serialize());
        }

        // Looks up the path first and then the name, and returns a pointer into the visitor's own
        // map, valid while that map is unchanged. Null means that the path was not recorded or
        // that it has no such attribute; the two cases look the same to the caller.
        const VQ::Dom::Value* At(const std::string& path, const std::string& name)
        {
            auto record = m_visitor.m_attributes.find(path);
            if (record == m_visitor.m_attributes.end())
            {
                return nullptr;
            }
            auto value = record->second.find(name);
            return value == record->second.end() ? nullptr : &value->second;
        }

        // Gives the attribute as the 32-bit number used for visibilities, and 0 when the path or
        // the attribute is absent, so a missing record does not equal the non-zero numbers the
        // tests expect.
        VQ::u32 Visibility(const std::string& path)
        {
            const VQ::Dom::Value* value = At(path, "Visibility");
            return value ? static_cast<VQ::u32>(value->GetUint64()) : 0;
        }

        Tuned m_tuned;
        RecordingVisitor m_visitor;
    };

    TEST_F(LegacyReflectionAttributes, TheFirstAttributeOfANameWins)
    {
        // The assertion ends the test on a null pointer before the next line dereferences it; the
        // same pairing is used in the other tests here.
        ASSERT_NE(At("/level", "Min"), nullptr);
        EXPECT_EQ(At("/level", "Min")->GetInt64(), 5);
    }

    TEST_F(LegacyReflectionAttributes, VisibilityNumbersShowOrHideAndHiddenValuesHideTheirChildren)
    {
        // Two numbers are enough for the four paths: the hidden value and its child must carry the
        // same one, while the child of the locked value must carry the one of the plainly visible
        // level. Being locked therefore must not affect the visibility of children.
        EXPECT_EQ(Visibility("/level"), 0xa43c82ddu);
        EXPECT_EQ(Visibility("/hidden"), 0x32ab90f7u);
        EXPECT_EQ(Visibility("/hidden/count"), 0x32ab90f7u);
        EXPECT_EQ(Visibility("/locked/count"), 0xa43c82ddu);
    }

    TEST_F(LegacyReflectionAttributes, ReadOnlyValuesAreDisabledAndTheirChildrenKnowIt)
    {
        // Disabled marks the value that is read-only itself, AncestorDisabled marks the values
        // below it. Each of the two values must have exactly its own mark and lack the other, and
        // an ordinary value must not be Disabled.
        ASSERT_NE(At("/locked", "Disabled"), nullptr);
        EXPECT_TRUE(At("/locked", "Disabled")->GetBool());
        EXPECT_EQ(At("/locked", "AncestorDisabled"), nullptr);
        ASSERT_NE(At("/locked/count", "AncestorDisabled"), nullptr);
        EXPECT_EQ(At("/locked/count", "Disabled"), nullptr);
        EXPECT_EQ(At("/level", "Disabled"), nullptr);
    }

    TEST_F(LegacyReflectionAttributes, ChildrenRunTheirParentsChangeNotifyBeforeTheirOwn)
    {
        const VQ::Dom::Value* parent = At("/notified", "ChangeNotify");
        const VQ::Dom::Value* child = At("/notified/count", "ChangeNotify");
        const VQ::Dom::Value* alone = At("/level", "ChangeNotify");
        ASSERT_NE(parent, nullptr);
        ASSERT_NE(child, nullptr);
        // The parent has a single notification and so holds it directly, not in a list. That is
        // what lets it be compared with one entry of the child's list further down.
        EXPECT_FALSE(parent->IsArray());
        ASSERT_TRUE(child->IsArray());
        ASSERT_EQ(child->ArraySize(), 2u);
        // Entry 0 has to be the parent's notification, which fixes the order in which they run.
        // Entry 1 must differ from it, otherwise a list that merely repeated the parent's
        // notification would pass.
        EXPECT_TRUE(VQ::Dom::Utils::DeepCompareIsEqual(child->GetArray()[0], *parent));
        EXPECT_FALSE(VQ::Dom::Utils::DeepCompareIsEqual(child->GetArray()[1], *parent));
        EXPECT_EQ(alone, nullptr);
    }

    TEST_F(LegacyReflectionAttributes, ContainersDecideOverTheirElements)
    {
        // The attribute is present and false for an element of the fixed container, but absent,
        // not true, for an element of the other one.
        ASSERT_NE(At("/fixed/1", "ParentContainerCanBeModified"), nullptr);
        EXPECT_FALSE(At("/fixed/1", "ParentContainerCanBeModified")->GetBool());
        EXPECT_EQ(At("/named/0", "ParentContainerCanBeModified"), nullptr);
        // Without a label of its own an element shows its index in brackets, so element 1 gives
        // "[1]". The other container supplies the text itself: its element 0 is called "slot 1".
        EXPECT_EQ(At("/fixed/1", "Label")->GetString(), "[1]");
        ASSERT_NE(At("/named/0", "Label"), nullptr);
        EXPECT_EQ(At("/named/0", "Label")->GetString(), "slot 1");
    }

    TEST_F(LegacyReflectionAttributes, AnEnumReflectedToTheSerializeContextAloneOffersItsConstants)
    {
        // The constants are given to the serialize context only; the edit context gets the class
        // and its field but no enumeration. The list checked below can thus come only from the
        // serialize registration.
        m_application.Serialize().Enum<Finish>()->Value("Matte", Finish::Matte)->Value("Gloss", Finish::Gloss);
        m_application.Serialize().Class<Painted>()->Field("finish", &Painted::m_finish);
        m_edit->Class<Painted>("Painted", "")->DataElement(0, &Painted::m_finish, "Finish", "");
        // The walk hands an enumeration to the visitor as its underlying integer.
        struct ConstantsVisitor : VQ::Reflection::IRead
        {
            // Deliberately empty, since only the unsigned char overload below fills the list.
            void Visit(long long, const VQ::Reflection::IEnumAccess&, const VQ::Reflection::IAttributes&) override {}
            void Visit(unsigned char, const VQ::Reflection::IAttributes& attributes) override
            {
                // The list is copied out of the attributes so that it can be examined after the
                // walk has returned.
                if (const VQ::Dom::Value* list = attributes.Find(VQ::Name(std::string_view("GenericValueList"))))
                {
                    m_list = *list;
                }
            }
            VQ::Dom::Value m_list;
        } visitor;
        Painted painted;
        VQ::Reflection::VisitLegacyInMemoryInstance(&visitor, &painted, VQ::VqTypeInfo<Painted>::Uuid(), &m_application.Serialize());

        // If the field was never visited or had no list, m_list still has its default value, which
        // is no array, and the test ends here.
        ASSERT_TRUE(visitor.m_list.IsArray());
        std::vector<std::pair<VQ::u64, std::string>> constants;
        for (const VQ::Dom::Value& entry : visitor.m_list.GetArray())
        {
            ASSERT_TRUE(entry.IsObject());
            // Values are widened to 64 bits and descriptions copied to std::string, which gives
            // plain pairs that can be compared as a whole.
            constants.emplace_back(entry["value"].GetUint64(), std::string(entry["description"].GetString()));
        }
        // Compares content, count and order at once: the constants must appear as registered, 1
        // for Matte before 4 for Gloss.
        EXPECT_EQ(constants, (std::vector<std::pair<VQ::u64, std::string>>{ { 1u, "Matte" }, { 4u, "Gloss" } }));
    }

    // A name's hash stands for one text only within its dictionary: a group or name sharing only the hash of a
    // cached attribute's group or name does not find it.
    TEST_F(LegacyReflectionAttributes, AGroupSharingOnlyTheEmptyGroupsHashFindsNothing)
    {
        m_application.Serialize().Enum<Finish>()->Value("Matte", Finish::Matte)->Value("Gloss", Finish::Gloss);
        m_application.Serialize().Class<Painted>()->Field("finish", &Painted::m_finish);
        m_edit->Class<Painted>("Painted", "")->DataElement(0, &Painted::m_finish, "Finish", "");
        // A small hash range, so that a text of its own soon has the empty group's hash.
        VQ::NameDictionary local(4);
        // Declared after the local dictionary, as is the visitor that copies it below. Locals are
        // destroyed in reverse order, so both names are gone before the dictionary that made their
        // text.
        VQ::Name group;
        // Tries Group0, Group1 and so on until one has the hash of the empty name. The check for
        // an empty group is needed because the default name has that very hash and would end the
        // loop before the first attempt. After 100 failed attempts the loop gives up and the
        // assertions below report it.
        for (int i = 0; i < 100 && (group.IsEmpty() || group.GetHash() != VQ::Name().GetHash()); ++i)
        {
            group = local.MakeName("Group" + std::to_string(i));
        }
        ASSERT_FALSE(group.IsEmpty());
        ASSERT_EQ(group.GetHash(), VQ::Name().GetHash());
        struct GroupVisitor : VQ::Reflection::IRead
        {
            void Visit(long long, const VQ::Reflection::IEnumAccess&, const VQ::Reflection::IAttributes&) override {}
            void Visit(unsigned char, const VQ::Reflection::IAttributes& attributes) override
            {
                const VQ::Name list(std::string_view("GenericValueList"));
                // Both lookups ask for the same attribute name, so the group is the only thing
                // that can make their results differ. The first one shows that the list is there
                // to be found.
                m_inEmptyGroup = attributes.Find(VQ::Name(), list) != nullptr;
                m_inOtherGroup = attributes.Find(m_group, list) != nullptr;
            }
            VQ::Name m_group;
            // Both flags start at the opposite of what the test expects, so a walk that never
            // reaches the field fails both checks.
            bool m_inEmptyGroup = false;
            bool m_inOtherGroup = true;
        } visitor;
        visitor.m_group = group;
        Painted painted;
        VQ::Reflection::VisitLegacyInMemoryInstance(&visitor, &painted, VQ::VqTypeInfo<Painted>::Uuid(), &m_application.Serialize());
        EXPECT_TRUE(visitor.m_inEmptyGroup);
        EXPECT_FALSE(visitor.m_inOtherGroup);
    }
} // namespace

namespace
{
    using VQ::DocumentPropertyEditor::Nodes::PropertyVisibility;

    // An int enumeration, so the int pairs given as generic values to fields of this type have a
    // matching width.
    enum class Shade : int
    {
        Light = 1,
        Dark = 2,
    };
    VQ::Uuid GetZenoTypeId(VQ::Adl, VQStd::type_identity<Shade>) { return VQ::Uuid::CreateString("{3B8E2F61-7C4A-4D19-9E05-6A1F2B3C4D59}"); }
    VQ::TypeNameString GetZenoTypeName(VQ::Adl, VQStd::type_identity<Shade>) { return VQ::TypeNameString("Shade"); }

    //! A class whose edit data says what it is, for fields that say nothing themselves.
    struct Described
    {
        VQ_TYPE_INFO(Described, "{3B8E2F61-7C4A-4D19-9E05-6A1F2B3C4D53}")
        int m_value = 1;
    };

    //! Cells of a row: one labelled by the row, one by itself.
    struct Row
    {
        VQ_TYPE_INFO(Row, "{3B8E2F61-7C4A-4D19-9E05-6A1F2B3C4D54}")
        int m_plain = 1;
        int m_own = 2;
    };

    //! A field that is read-only inside a value that may itself be read-only.
    struct Lockable
    {
        VQ_TYPE_INFO(Lockable, "{3B8E2F61-7C4A-4D19-9E05-6A1F2B3C4D55}")
        int m_x = 1;
    };

    //! Editor data of the class, and a UI element and a group that must not take it on.
    struct Panel
    {
        VQ_TYPE_INFO(Panel, "{3B8E2F61-7C4A-4D19-9E05-6A1F2B3C4D56}")
        int m_a = 1;
    };

    //! Something no attribute definition reads as a visibility.
    struct Opaque
    {
        VQ_TYPE_INFO(Opaque, "{3B8E2F61-7C4A-4D19-9E05-6A1F2B3C4D57}")
        int m_bits = 0;
    };

    //! A list that is its base class: the walk shows the base only by its elements.
    struct Numbers : VQStd::vector<int>
    {
        VQ_TYPE_INFO(Numbers, "{3B8E2F61-7C4A-4D19-9E05-6A1F2B3C4D5A}")
    };

    //! One field per way an editor attribute changes what a value shows.
    struct Edges
    {
        VQ_TYPE_INFO(Edges, "{3B8E2F61-7C4A-4D19-9E05-6A1F2B3C4D58}")
        VQStd::vector<int> m_limited{ 1, 2 };
        VQStd::vector<int> m_elementWise{ 3 };
        // Holds a visibility for the element attribute of m_elementWise to point at, and is not
        // registered as a field, so it has no path. The elements are plain ints and have no such
        // member, so element 0 keeps Show although this says Hide.
        VQ::u32 m_hiding = static_cast<VQ::u32>(PropertyVisibility::Hide);
        // Both containers of rows show their elements by their children only. This one also
        // forbids modification and gives a row label; m_bare does neither, so its cells must show
        // no label and no ban.
        VQStd::vector<Row> m_rows{ Row{} };
        VQStd::vector<Row> m_bare{ Row{} };
        int m_byEnum = 0;
        int m_byBool = 0;
        // Carries the number of HideChildren as a plain 32-bit integer, not as the enumeration,
        // and must still be read as that visibility.
        int m_byCode = 0;
        int m_byWord = 0;
        int m_byNothing = 0;
        int m_bySilence = 0;
        int m_writable = 0;
        // Its ReadOnly attribute is the text "yes", which is not read as true, so the field stays
        // enabled.
        int m_wordy = 0;
        // The same type twice: here only the inner x is read-only and is marked Disabled. In
        // m_locked the outer value is read-only as well, and x is then marked AncestorDisabled
        // instead.
        Lockable m_open;
        Lockable m_locked;
        int m_handled = 0;
        int m_typed = 0;
        int m_generic = 0;
        // Has no generic values of its own and so offers the registered constants Light and Dark.
        // The next two fields supply their own, one as a single pair and one as a whole list.
        Shade m_keyed = Shade::Dark;
        Shade m_listed = Shade::Light;
        Shade m_chosen = Shade::Light;
        int m_renamed = 0;
        int m_unnamed = 0;
        VQStd::vector<int> m_indexed{ 4 };
        VQStd::vector<int> m_unindexed{ 4 };
        VQStd::vector<int> m_longNames{ 4 };
        VQStd::vector<int> m_growing{ 4 };
        VQStd::vector<int> m_stubborn{ 4 };
        // Left empty on purpose of the checks: they concern the node of the list itself, not its
        // elements.
        Numbers m_numbers;
        Described m_described;
        // Differs from m_described only in its edit data, which passes a null description instead
        // of an empty one. Both must fall back to the description of the class.
        Described m_silent;
        Panel m_panel;

        // Ignores the index and returns 300 characters, well over the limit of 128 named in the
        // expected assertion message, so the element ends up without a label.
        VQStd::string LongName(std::size_t) const { return VQStd::string(300, 'n'); }
        // Returns nothing, so an attribute bound to it yields no value to read as a visibility and
        // the field keeps Show.
        void Silence() const {}
    };

    // Makes the id for the ElementAttribute calls below, which are given an id where the Attribute
    // calls are given the name as text.
    VQ::AttributeId Named(const char* name)
    {
        return VQ::AttributeId(VQ::Serialize::NameCrc(name));
    }

    //! The id under which the property editor system knows a handler's name.
    VQ::Crc32 HandlerId(const char* name)
    {
        return VQ::Crc32(name, std::strlen(name), true);
    }

    // Registers all the edge case types, walks one Edges object and keeps the result as readable
    // text. A new case needs a member in Edges, its serialize field, its edit element and a row in
    // the test's table.
    class LegacyReflectionEdges : public ReflectionFixture
    {
    protected:
        LegacyReflectionEdges()
        {
            // As a generic combo box handler registers them.
            namespace Nodes = VQ::DocumentPropertyEditor::Nodes;
            // Has to come before the walk at the end of this constructor, which meets generic
            // values made of int pairs on several fields.
            m_system.RegisterNodeAttribute<Nodes::PropertyEditor>(Nodes::PropertyEditor::GenericValueList<int>);
            m_system.RegisterNodeAttribute<Nodes::PropertyEditor>(Nodes::PropertyEditor::GenericValue<int>);
            VQ::SerializeContext& serialize = m_application.Serialize();
            serialize.Enum<Shade>()->Value("Light", Shade::Light)->Value("Dark", Shade::Dark);
            serialize.Class<Described>()->Field("value", &Described::m_value);
            serialize.Class<Row>()->Field("plain", &Row::m_plain)->Field("own", &Row::m_own);
            serialize.Class<Lockable>()->Field("x", &Lockable::m_x);
            // Declares the vector as a base class and adds no fields, so the walk reaches the list
            // as a base of Numbers.
            serialize.Class<Numbers, VQStd::vector<int>>();
            serialize.Class<Panel>()->Field("a", &Panel::m_a);
            serialize.Class<Opaque>()->Field("bits", &Opaque::m_bits);
            // The names given here become the paths of the record: "limited" and element 0 are
            // looked up as "/limited/0". A renamed field needs the same change in the table.
            serialize.Class<Edges>()
                ->Field("limited", &Edges::m_limited)
                ->Field("elementWise", &Edges::m_elementWise)
                ->Field("rows", &Edges::m_rows)
                ->Field("bare", &Edges::m_bare)
                ->Field("byEnum", &Edges::m_byEnum)
                ->Field("byBool", &Edges::m_byBool)
                ->Field("byCode", &Edges::m_byCode)
                ->Field("byWord", &Edges::m_byWord)
                ->Field("byNothing", &Edges::m_byNothing)
                ->Field("bySilence", &Edges::m_bySilence)
                ->Field("writable", &Edges::m_writable)
                ->Field("wordy", &Edges::m_wordy)
                ->Field("open", &Edges::m_open)
                ->Field("locked", &Edges::m_locked)
                ->Field("handled", &Edges::m_handled)
                ->Field("typed", &Edges::m_typed)
                ->Field("generic", &Edges::m_generic)
                ->Field("keyed", &Edges::m_keyed)
                ->Field("listed", &Edges::m_listed)
                ->Field("chosen", &Edges::m_chosen)
                ->Field("renamed", &Edges::m_renamed)
                ->Field("unnamed", &Edges::m_unnamed)
                ->Field("indexed", &Edges::m_indexed)
                ->Field("unindexed", &Edges::m_unindexed)
                ->Field("longNames", &Edges::m_longNames)
                ->Field("growing", &Edges::m_growing)
                ->Field("stubborn", &Edges::m_stubborn)
                ->Field("numbers", &Edges::m_numbers)
                ->Field("described", &Edges::m_described)
                ->Field("silent", &Edges::m_silent)
                ->Field("panel", &Edges::m_panel);
            m_edit->Class<Described>("Described", "Described by its class")->DataElement(0, &Described::m_value, "Value", "");
            // An attribute belongs to the element added just before it, so the first override,
            // which is empty, goes to plain and the second to own. An empty override leaves room
            // for the label of the row.
            m_edit->Class<Row>("Row", "")
                ->DataElement(0, &Row::m_plain, "Plain", "")
                ->Attribute("NameLabelOverride", "")
                ->DataElement(0, &Row::m_own, "Own", "")
                ->Attribute("NameLabelOverride", "Own cell");
            // The class has no description, so a field of this type that gives none either shows
            // no Description at all.
            m_edit->Class<Lockable>("Lockable", nullptr)->DataElement(0, &Lockable::m_x, "X", "")->Attribute("ReadOnly", true);
            // The order carries the meaning: Min is added while the class element is the latest
            // one, before the UI element and the group exist. It must reach the field that holds a
            // Panel and neither of those two.
            m_edit->Class<Panel>("Panel", "")
                ->ClassElement(VQ::Crc32(0xF44F1A1Du), "")
                ->Attribute("Min", 9)
                ->UIElement(VQ::Crc32(0x1A2B3C4Du), "Note")
                ->ClassElement(GroupId, "Group")
                ->DataElement(0, &Panel::m_a, "A", "");
            // Attribute speaks for the field named just before it, ElementAttribute for the
            // elements of that container. Moving a line within this chain silently gives its
            // attribute to another field. The handled and typed fields both name LineEdit, and
            // only the first also has a Handler attribute, so the pair shows which of the two
            // sources wins.
            m_edit->Class<Edges>("Edges", "")
                ->DataElement(0, &Edges::m_limited, "Limited", "")
                ->ElementAttribute(Named("Min"), 2)
                ->DataElement(0, &Edges::m_elementWise, "ElementWise", "")
                ->ElementAttribute(Named("Visibility"), &Edges::m_hiding)
                ->DataElement(0, &Edges::m_rows, "Rows", "")
                ->Attribute("ContainerCanBeModified", false)
                ->ElementAttribute(Named("Visibility"), PropertyVisibility::ShowChildrenOnly)
                ->ElementAttribute(Named("NameLabelOverride"), "Row label")
                ->DataElement(0, &Edges::m_bare, "Bare", "")
                ->ElementAttribute(Named("Visibility"), PropertyVisibility::ShowChildrenOnly)
                ->DataElement(0, &Edges::m_byEnum, "ByEnum", "")
                ->Attribute("Visibility", PropertyVisibility::Hide)
                ->DataElement(0, &Edges::m_byBool, "ByBool", "")
                ->Attribute("Visibility", false)
                ->DataElement(0, &Edges::m_byCode, "ByCode", "")
                ->Attribute("Visibility", static_cast<VQ::u32>(PropertyVisibility::HideChildren))
                ->DataElement(0, &Edges::m_byWord, "ByWord", "")
                ->Attribute("Visibility", "sometimes")
                ->DataElement(0, &Edges::m_byNothing, "ByNothing", "")
                ->Attribute("Visibility", Opaque{})
                ->DataElement(0, &Edges::m_bySilence, "BySilence", "")
                ->Attribute("Visibility", &Edges::Silence)
                ->DataElement(0, &Edges::m_writable, "Writable", "")
                ->Attribute("ReadOnly", false)
                ->DataElement(0, &Edges::m_wordy, "Wordy", "")
                ->Attribute("ReadOnly", "yes")
                ->DataElement(0, &Edges::m_open, "Open", "")
                ->DataElement(0, &Edges::m_locked, "Locked", "")
                ->Attribute("ReadOnly", true)
                ->DataElement(HandlerId("LineEdit"), &Edges::m_handled, "Handled", "")
                ->Attribute("Handler", HandlerId("ComboBox"))
                ->DataElement(HandlerId("LineEdit"), &Edges::m_typed, "Typed", "")
                ->DataElement(0, &Edges::m_generic, "Generic", "")
                ->Attribute("GenericValue", VQStd::pair<int, VQStd::string>(1, "one"))
                ->Attribute("GenericValue", VQStd::pair<int, VQStd::string>(2, "two"))
                ->DataElement(0, &Edges::m_keyed, "Keyed", "")
                ->DataElement(0, &Edges::m_listed, "Listed", "")
                ->Attribute("GenericValue", VQStd::pair<int, VQStd::string>(4, "only"))
                ->DataElement(0, &Edges::m_chosen, "Chosen", "")
                ->Attribute("GenericValueList", VQStd::vector<VQStd::pair<int, VQStd::string>>{ { 5, "five" } })
                ->DataElement(0, &Edges::m_renamed, "Renamed", "")
                ->Attribute("NameLabelOverride", "Called otherwise")
                ->DataElement(0, &Edges::m_unnamed, "Unnamed", "")
                ->Attribute("NameLabelOverride", 3)
                ->DataElement(0, &Edges::m_indexed, "Indexed", "")
                ->Attribute("IndexedChildNameLabelOverride", 5)
                ->DataElement(0, &Edges::m_unindexed, "Unindexed", "")
                ->Attribute("IndexedChildNameLabelOverride", VQStd::vector<int>())
                ->DataElement(0, &Edges::m_longNames, "LongNames", "")
                ->Attribute("IndexedChildNameLabelOverride", &Edges::LongName)
                ->DataElement(0, &Edges::m_growing, "Growing", "")
                ->Attribute("ContainerCanBeModified", true)
                ->DataElement(0, &Edges::m_stubborn, "Stubborn", "")
                ->Attribute("ContainerCanBeModified", "no")
                ->DataElement(0, &Edges::m_numbers, "Numbers", "")
                ->DataElement(0, &Edges::m_described, "Described", "")
                ->DataElement(0, &Edges::m_silent, "Silent", nullptr)
                ->DataElement(0, &Edges::m_panel, "Panel", "");
            // Runs last, since it reads everything registered above. It is given the live object
            // because some attributes are pointers to members or functions of Edges and need an
            // instance to be read from.
            VQ::Reflection::VisitLegacyInMemoryInstance(&m_visitor, &m_edges, VQ::VqTypeInfo<Edges>::Uuid(), &m_application.Serialize());
        }

        //! Also records the attribute names of every object by its label: UI elements and group headers have no path of their own.
        struct LabelledVisitor : RecordingVisitor
        {
            void VisitObjectBegin(const VQ::Reflection::IObjectAccess& access, const VQ::Reflection::IAttributes& attributes) override
            {
                // The base visitor keeps its record by path, which the table lookups depend on, so
                // it has to be called as well.
                RecordingVisitor::VisitObjectBegin(access, attributes);
                // Indexing creates the entry even for an object with no attributes, so a label
                // that is in the map proves the object was visited. Objects with equal labels
                // share one set.
                std::set<std::string>& names = m_namesByLabel[TextAttribute(attributes, VQ::Reflection::DescriptorAttributes::Label)];
                attributes.ListAttributes(
                    [&names](VQ::Name, VQ::Name name, const VQ::Dom::Value&) { names.insert(std::string(name.GetStringView())); });
            }
            std::map<std::string, std::set<std::string>> m_namesByLabel;
        };

        //! The attribute as text: "-" when absent, strings quoted, objects and lists spelled out, opaque values "opaque".
        std::string At(const std::string& path, const std::string& name) const
        {
            auto record = m_visitor.m_attributes.find(path);
            if (record == m_visitor.m_attributes.end())
            {
                // An unknown path gives a text of its own, for example "no /limitd/0", so a
                // mistyped path can never pass as an absent attribute, which is "-".
                return "no " + path;
            }
            auto value = record->second.find(name);
            return value == record->second.end() ? "-" : Text(value->second);
        }

        // Turns a value into text by calling itself for the contents of lists and objects. An
        // object with value 1 and description Light becomes "{value=1 description='Light'}", and a
        // list puts such texts in square brackets.
        static std::string Text(const VQ::Dom::Value& value)
        {
            if (value.IsBool())
            {
                return value.GetBool() ? "true" : "false";
            }
            // Signed and unsigned integers are separate kinds of value, each read by its own
            // getter, yet print alike, so the table need not say which kind an attribute uses.
            if (value.IsInt())
            {
                return std::to_string(value.GetInt64());
            }
            if (value.IsUint())
            {
                return std::to_string(value.GetUint64());
            }
            if (value.IsString())
            {
                return "'" + std::string(value.GetString()) + "'";
            }
            if (value.IsArray())
            {
                std::string text;
                for (const VQ::Dom::Value& element : value.GetArray())
                {
                    // The separator is added only when something is already there: entries 1 and 2
                    // give "1 2", with no space at either end.
                    text += (text.empty() ? "" : " ") + Text(element);
                }
                return "[" + text + "]";
            }
            if (value.IsObject())
            {
                std::string text;
                // Members are written in the order the object holds them, so the expected texts
                // depend on value coming before description.
                for (auto member = value.MemberBegin(); member != value.MemberEnd(); ++member)
                {
                    text += (text.empty() ? "" : " ") + std::string(member->first.GetStringView()) + "=" + Text(member->second);
                }
                return "{" + text + "}";
            }
            // The question mark stands for any kind not handled above, so an unexpected kind shows
            // up as a mismatch instead of passing for an absent attribute.
            return value.IsOpaqueValue() ? "opaque" : "?";
        }

        // Constructed before the constructor body starts, so it is already recording when the walk
        // raises the assertion that the test looks for.
        VqTest::RecordingTrace m_trace;
        Edges m_edges;
        LabelledVisitor m_visitor;
    };

    // Writes a visibility as the decimal number that Text gives for the recorded integer, so the
    // table can use the names of the enumeration.
    std::string Shown(PropertyVisibility visibility)
    {
        return std::to_string(static_cast<VQ::u32>(visibility));
    }

    TEST_F(LegacyReflectionEdges, EachAttributeReachesTheValuesItSpeaksFor)
    {
        struct Case
        {
            const char* path;
            const char* name;
            std::string expected;
        };
        // Each row is a path, an attribute name and the text that At must return. A "-" demands
        // that the path was visited but lacks the attribute. Strings keep their quotes, so the
        // label '[0]' cannot be confused with a list that holds 0.
        const Case cases[] = {
            // An element attribute of a container speaks for each element, not for the container.
            { "/limited/0", "Min", "2" },
            { "/limited/1", "Min", "2" },
            { "/limited", "Min", "-" },
            // It is read from the element, so a visibility that is a member of what holds the container says nothing.
            { "/elementWise/0", "Visibility", Shown(PropertyVisibility::Show) },
            // An element shown only by its children hands its place in the container on to them.
            { "/rows/0", "Visibility", Shown(PropertyVisibility::ShowChildrenOnly) },
            { "/rows/0/plain", "ParentContainer", "opaque" },
            { "/rows/0/plain", "ParentContainerInstance", "opaque" },
            { "/rows/0/plain", "ContainerIndex", "0" },
            { "/rows/0/plain", "ParentContainerCanBeModified", "false" },
            { "/rows/0/plain", "Label", "'Row label'" }, // its own override is empty
            { "/rows/0/own", "Label", "'Own cell'" },
            { "/bare/0/plain", "ContainerIndex", "0" },
            { "/bare/0/plain", "ParentContainerCanBeModified", "-" },
            { "/bare/0/plain", "Label", "-" },
            // Visibility as the enumeration, a bool, a visibility's code, a word and something unreadable.
            { "/byEnum", "Visibility", Shown(PropertyVisibility::Hide) },
            { "/byBool", "Visibility", Shown(PropertyVisibility::Hide) },
            { "/byCode", "Visibility", Shown(PropertyVisibility::HideChildren) },
            { "/byWord", "Visibility", Shown(PropertyVisibility::Show) },
            { "/byNothing", "Visibility", Shown(PropertyVisibility::Show) },
            { "/bySilence", "Visibility", Shown(PropertyVisibility::Show) },
            // Read-only: false leaves a value editable, and inside a read-only value a value is disabled by its ancestor.
            { "/writable", "Disabled", "-" },
            { "/wordy", "Disabled", "-" },
            { "/open/x", "Disabled", "true" },
            { "/locked/x", "Disabled", "-" },
            { "/locked/x", "AncestorDisabled", "true" },
            // A handler attribute overrides the handler the element names.
            { "/handled", "Handler", "'ComboBox'" },
            { "/typed", "Handler", "'LineEdit'" },
            // Every generic value is offered; given ones replace an enumeration's constants.
            { "/generic", "GenericValueList", "[{value=1 description='one'} {value=2 description='two'}]" },
            { "/keyed", "GenericValueList", "[{value=1 description='Light'} {value=2 description='Dark'}]" },
            { "/keyed", "ValueType", "'VQ::u64'" },
            { "/listed", "GenericValueList", "[{value=4 description='only'}]" },
            { "/listed", "ValueType", "'Shade'" },
            { "/chosen", "GenericValueList", "[{value=5 description='five'}]" },
            { "/chosen", "ValueType", "'Shade'" },
            // Labels: an override's text, none for an override that is no text, and the index when an indexed
            // override gives nothing; a plain number stands for an empty text, and a text too long gives none.
            { "/renamed", "Label", "'Called otherwise'" },
            { "/unnamed", "Label", "-" },
            { "/indexed/0", "Label", "-" },
            { "/unindexed/0", "Label", "'[0]'" },
            { "/longNames/0", "Label", "-" },
            // Only a container that may be changed says nothing to its elements.
            { "/growing/0", "ParentContainerCanBeModified", "-" },
            { "/stubborn/0", "ParentContainerCanBeModified", "false" },
            // A base class that is a container is labelled by its element and shown only by its elements.
            { "/numbers", "Label", "'BaseClass1'" },
            { "/numbers", "Visibility", Shown(PropertyVisibility::ShowChildrenOnly) },
            // A field that describes nothing is described by its class.
            { "/described", "Description", "'Described by its class'" },
            { "/silent", "Description", "'Described by its class'" },
            { "/open", "Description", "-" },
            { "/panel", "Min", "9" },
        };
        for (const Case& c : cases)
        {
            // A failed row does not end the loop, so one run reports every mismatch, each with its
            // path and attribute name.
            EXPECT_EQ(At(c.path, c.name), c.expected) << c.path << " " << c.name;
        }
        // Compares the whole list of recorded assertions, so exactly this one may occur. It comes
        // from the single element of m_longNames; any further assertion during the walk fails the
        // test.
        EXPECT_EQ(m_trace.Asserts(), (std::vector<std::string>{ "Label \"nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn...\" is longer than 128 characters" }));
        // The class's editor data is the class's own, not its UI elements' or group headers'.
        ASSERT_EQ(m_visitor.m_namesByLabel.count("Note"), 1u);
        ASSERT_EQ(m_visitor.m_namesByLabel.count("Group"), 1u);
        // Indexing an unknown label would create an empty set and make this count 0 without any
        // visit. The assertions above rule that out by requiring both labels first.
        EXPECT_EQ(m_visitor.m_namesByLabel["Note"].count("Min"), 0u);
        EXPECT_EQ(m_visitor.m_namesByLabel["Group"].count("Min"), 0u);
        // The counterpart of the two checks above: the field labelled Panel does take on the Min
        // of its class, the same one the table expects as 9.
        EXPECT_EQ(m_visitor.m_namesByLabel["Panel"].count("Min"), 1u);
    }
} // namespace
