/*
 * Gives each test small structs with known default values, registered twice: first with a
 * serialize context, then with the edit context created from it. The fixture's constructor does
 * all the registration, so a test only has to make an instance and walk it. During a walk the
 * recording visitor turns callbacks into text lines and keeps the attributes seen at each path, so
 * a test can compare order, labels and values as plain strings.
 */
#pragma once
// A small reflected world for the reflection tests: a few classes described by
// the serialize and edit contexts of a stand-in application, the property
// editor system, and a visitor that writes the walk down as text lines.

#include <VqFramework/DocumentPropertyEditor/DocumentSchema.h>
#include <VqFramework/DocumentPropertyEditor/PropertyEditorSystem.h>
#include <VqFramework/DocumentPropertyEditor/Reflection/LegacyReflectionBridge.h>

#include <VqCore/Serialization/DynamicSerializableField.h>
#include <VqCore/Serialization/EditContext.h>

#include "Common/ReflectionApplicationStub.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace VqTest::Reflected
{
    struct Base
    {
        VQ_TYPE_INFO(Base, "{51C0E6A2-3B7D-4E10-8C21-0D9A1B2C3D01}")
        float m_weight = 1.5f;
    };

    struct Inner
    {
        VQ_TYPE_INFO(Inner, "{51C0E6A2-3B7D-4E10-8C21-0D9A1B2C3D02}")
        int m_count = 3;
    };

    //! One of each shape the walk meets: a base class, a bool, a nested object, a vector, a map, a set and a field the editor does not show.
    struct Sample : Base
    {
        VQ_TYPE_INFO(Sample, "{51C0E6A2-3B7D-4E10-8C21-0D9A1B2C3D03}")
        bool m_enabled = true;
        Inner m_inner;
        VQStd::vector<int> m_list{ 10, 20, 30 };
        int m_unshown = 9;
        VQStd::map<VQStd::string, int> m_table{ { "alpha", 1 }, { "beta", 2 } };
        VQStd::set<int> m_tags{ 7 };
        VQStd::string m_name = "box";
        unsigned char m_byte = 1;
    };

    //! Fields around a named group, an unnamed group and a UI element.
    struct Grouped
    {
        VQ_TYPE_INFO(Grouped, "{51C0E6A2-3B7D-4E10-8C21-0D9A1B2C3D04}")
        int m_a = 1;
        int m_b = 2;
        int m_c = 3;
        int m_d = 4;
        int m_e = 5;
    };

    //! Fields whose editor attributes change how they and their children are shown.
    struct Tuned
    {
        VQ_TYPE_INFO(Tuned, "{51C0E6A2-3B7D-4E10-8C21-0D9A1B2C3D05}")
        int m_level = 1;
        Inner m_hidden;
        Inner m_locked;
        Inner m_notified;
        VQStd::vector<int> m_fixed{ 1, 2 };
        VQStd::vector<int> m_named{ 5 };

        // The index is offset by m_level, so with the default of 1 the labels are one-based: the
        // single element of m_named, index 0, gives "slot 1". The pointer from c_str() is valid
        // only until the end of this expression, by which time its text has been copied into the
        // result.
        VQStd::string SlotLabel(std::size_t index) const { return VQStd::string("slot ") + std::to_string(index + m_level).c_str(); }
    };

    // Abstract, so a Drawing can hold shapes only by pointer. The virtual destructor is required
    // because Drawing deletes its shapes through Shape*.
    struct Shape
    {
        VQ_RTTI(Shape, "{51C0E6A2-3B7D-4E10-8C21-0D9A1B2C3D06}")
        virtual ~Shape() = default;
        virtual int Corners() const = 0;
    };
    struct Circle : Shape
    {
        VQ_RTTI(Circle, "{51C0E6A2-3B7D-4E10-8C21-0D9A1B2C3D07}", Shape)
        int Corners() const override { return 0; }
    };
    struct Square : Shape
    {
        VQ_RTTI(Square, "{51C0E6A2-3B7D-4E10-8C21-0D9A1B2C3D08}", Shape)
        int Corners() const override { return 4; }
    };

    //! Owns its shapes, as a reflected holder of pointers does.
    struct Drawing
    {
        VQ_TYPE_INFO(Drawing, "{51C0E6A2-3B7D-4E10-8C21-0D9A1B2C3D09}")
        Drawing() = default;
        // A copied vector would hold the same pointers, and both destructors would then delete
        // each shape.
        Drawing(const Drawing&) = delete;
        Drawing& operator=(const Drawing&) = delete;
        ~Drawing()
        {
            for (Shape* shape : m_shapes)
            {
                delete shape;
            }
        }
        // Entries must come from new, as the destructor deletes them one by one; a null entry is
        // harmless there. Removing an entry from the vector does not free its shape.
        VQStd::vector<Shape*> m_shapes;
    };

    //! Elements of any type, of the one its class names in its editor data; frees them as their owner does.
    struct Bag
    {
        VQ_TYPE_INFO(Bag, "{51C0E6A2-3B7D-4E10-8C21-0D9A1B2C3D0A}")
        Bag() = default;
        // The destructor destroys the data of each field, so a bag stays the single owner of its
        // fields.
        Bag(const Bag&) = delete;
        Bag& operator=(const Bag&) = delete;
        ~Bag()
        {
            for (VQ::DynamicSerializableField& field : m_fields)
            {
                field.DestroyData();
            }
        }
        VQStd::vector<VQ::DynamicSerializableField> m_fields;
    };

    // The two refresh functions return different hashes, so the result shows which notification
    // ran: this one is attached to Inner::m_count, WholeRefresh to Tuned::m_notified.
    inline VQ::Crc32 SmallRefresh()
    {
        return VQ::Crc32(0x28e720d4u);
    }
    inline VQ::Crc32 WholeRefresh()
    {
        return VQ::Crc32(0xefbc823cu);
    }

    //! A group switched on and off by a bool field.
    struct Toggled
    {
        VQ_TYPE_INFO(Toggled, "{51C0E6A2-3B7D-4E10-8C21-0D9A1B2C3D0B}")
        bool m_on = true;
        int m_x = 5;
    };

    // Passed to ClassElement for the "Switch", "G" and unnamed groups; UiElementId is for the
    // "Between" element.
    inline constexpr VQ::u32 GroupId = 0x6dc044c5;
    inline constexpr VQ::u32 UiElementId = 0x4fb5a8e3;

    class ReflectionFixture : public ::testing::Test
    {
    protected:
        // The test framework builds a new fixture object for each test, so this registration runs
        // anew every time.
        ReflectionFixture()
        {
            VQ::SerializeContext& serialize = m_application.Serialize();
            serialize.Class<Base>()->Field("weight", &Base::m_weight);
            serialize.Class<Inner>()->Field("count", &Inner::m_count);
            // Only Sample's own fields are listed; m_weight is registered on Base and reached
            // through the base class named here.
            serialize.Class<Sample, Base>()
                ->Field("enabled", &Sample::m_enabled)
                ->Field("inner", &Sample::m_inner)
                ->Field("list", &Sample::m_list)
                ->Field("unshown", &Sample::m_unshown)
                ->Field("table", &Sample::m_table)
                ->Field("tags", &Sample::m_tags)
                ->Field("name", &Sample::m_name)
                ->Field("byte", &Sample::m_byte);
            serialize.Class<Grouped>()
                ->Field("a", &Grouped::m_a)
                ->Field("b", &Grouped::m_b)
                ->Field("c", &Grouped::m_c)
                ->Field("d", &Grouped::m_d)
                ->Field("e", &Grouped::m_e);
            serialize.Class<Tuned>()
                ->Field("level", &Tuned::m_level)
                ->Field("hidden", &Tuned::m_hidden)
                ->Field("locked", &Tuned::m_locked)
                ->Field("notified", &Tuned::m_notified)
                ->Field("fixed", &Tuned::m_fixed)
                ->Field("named", &Tuned::m_named);
            // Registered without fields so that Circle and Square can name it as their base.
            serialize.Class<Shape>();
            serialize.Class<Circle, Shape>();
            serialize.Class<Square, Shape>();
            serialize.Class<Drawing>()->Field("shapes", &Drawing::m_shapes);
            serialize.Class<Bag>()->Field("fields", &Bag::m_fields);
            serialize.Class<Toggled>()->Field("on", &Toggled::m_on)->Field("x", &Toggled::m_x);
            // Edit data hangs from the serialize class data, so the serialize registrations come
            // first.
            m_edit = serialize.CreateEditContext();
            m_edit->Class<Drawing>("Drawing", "")->DataElement(0, &Drawing::m_shapes, "Shapes", "");
            m_edit->Class<Toggled>("Toggled", "")
                ->ClassElement(GroupId, "Switch")
                ->DataElement(0, &Toggled::m_on, "On", "")
                ->DataElement(0, &Toggled::m_x, "X", "");
            // The builder declares no toggles: the group header is bound to its field here.
            const VQ::Serialize::ClassData* toggled = serialize.FindClassData(VQ::VqTypeInfo<Toggled>::Uuid());
            // Both positions depend on call order: front() is the "Switch" group because its
            // ClassElement call comes first, and m_elements[0] is m_on because "on" is the first
            // Field. The address of that entry is kept, so all of Toggled's fields must be
            // registered before this line.
            toggled->m_editData->m_elements.front().m_serializeClassElement = const_cast<VQ::Serialize::ClassElement*>(&toggled->m_elements[0]);
            // The attribute follows the ClassElement, so it belongs to the class's editor data and
            // not to m_fields. Its value is the type id of Inner.
            m_edit->Class<Bag>("Bag", "")
                ->ClassElement(0xF44F1A1D, "")
                ->Attribute(VQ::AttributeId(0x7C0B82F9), VQ::VqTypeInfo<Inner>::Uuid())
                ->DataElement(0, &Bag::m_fields, "Fields", "");
            m_edit->Class<Base>("Base", "")->DataElement(0, &Base::m_weight, "Weight", "How heavy");
            // m_unshown is left out here although it is serialized; that omission is what makes it
            // the unshown field.
            m_edit->Class<Sample>("Sample", "")
                ->DataElement(0, &Sample::m_enabled, "Enabled", "")
                ->DataElement(0, &Sample::m_inner, "Inner", "")
                ->DataElement(0, &Sample::m_list, "List", "")
                ->DataElement(0, &Sample::m_table, "Table", "")
                ->DataElement(0, &Sample::m_tags, "Tags", "")
                ->DataElement(0, &Sample::m_name, "Name", "")
                ->DataElement(0, &Sample::m_byte, "Byte", "");
            // Each Attribute applies to the DataElement before it, so moving a line changes its
            // target. m_level gets "Min" twice, 5 and then 7, which gives the walk a duplicate
            // attribute name to deal with.
            m_edit->Class<Tuned>("Tuned", "")
                ->DataElement(0, &Tuned::m_level, "Level", "")
                ->Attribute("Min", 5)
                ->Attribute("Min", 7)
                ->Attribute("Visibility", 1)
                ->DataElement(0, &Tuned::m_hidden, "Hidden", "")
                ->Attribute("Visibility", 0)
                ->DataElement(0, &Tuned::m_locked, "Locked", "")
                ->Attribute("ReadOnly", true)
                ->DataElement(0, &Tuned::m_notified, "Notified", "")
                ->Attribute("ChangeNotify", WholeRefresh)
                ->DataElement(0, &Tuned::m_fixed, "Fixed", "")
                ->Attribute("ContainerCanBeModified", false)
                ->DataElement(0, &Tuned::m_named, "Named", "")
                ->Attribute("IndexedChildNameLabelOverride", &Tuned::SlotLabel);
            // This edit data serves every Inner: Sample::m_inner, the three in Tuned and those in
            // a Bag. Inside m_notified, m_count therefore carries SmallRefresh while its parent
            // carries WholeRefresh.
            m_edit->Class<Inner>("Inner", "")->DataElement(0, &Inner::m_count, "Count", "")->Attribute("ChangeNotify", SmallRefresh);
            // Call order sets the layout: A, the UI element, B, then group "G" ahead of C and D,
            // and the unnamed group ahead of E.
            m_edit->Class<Grouped>("Grouped", "")
                ->DataElement(0, &Grouped::m_a, "A", "")
                ->ClassElement(UiElementId, "Between")
                ->DataElement(0, &Grouped::m_b, "B", "")
                ->ClassElement(GroupId, "G")
                ->DataElement(0, &Grouped::m_c, "C", "")
                ->DataElement(0, &Grouped::m_d, "D", "")
                ->ClassElement(GroupId, "")
                ->DataElement(0, &Grouped::m_e, "E", "");
        }

        // Declared before m_system, so it is constructed earlier and destroyed later, and the
        // property editor system lives wholly within its lifetime.
        VqTest::ReflectionApplicationStub m_application;
        VQ::DocumentPropertyEditor::PropertyEditorSystem m_system;
        // Set in the constructor and not deleted by the fixture.
        VQ::EditContext* m_edit = nullptr;
    };

    //! The text of a string attribute of the value being visited, or "-".
    inline std::string TextAttribute(const VQ::Reflection::IAttributes& attributes, const VQ::Name& name)
    {
        const VQ::Dom::Value* value = attributes.Find(name);
        // A missing attribute and one that is not a string both give "-", while an empty string
        // stays empty.
        return value && value->IsString() ? std::string(value->GetString()) : std::string("-");
    }

    //! Lines "begin <path> <label>", "end <path>" and "<type> <path> <label> = <value>" in walk order.
    class RecordingVisitor : public VQ::Reflection::IRead
    {
    public:
        // Never cleared here, so a second walk with the same visitor appends to the first.
        std::vector<std::string> m_lines;
        //! Every visited value's attributes, by serialized path (the last visit of a path wins).
        std::map<std::string, std::map<std::string, VQ::Dom::Value>> m_attributes;

        void VisitObjectBegin(const VQ::Reflection::IObjectAccess&, const VQ::Reflection::IAttributes& attributes) override
        {
            m_lines.push_back("begin " + Place(attributes));
        }
        void VisitObjectEnd(const VQ::Reflection::IObjectAccess&, const VQ::Reflection::IAttributes& attributes) override
        {
            // Takes the path alone, without Place, so the attributes stored when the object began
            // are left as they were.
            m_lines.push_back("end " + TextAttribute(attributes, VQ::Reflection::DescriptorAttributes::SerializedPath));
        }
        void Visit(bool value, const VQ::Reflection::IAttributes& attributes) override { Primitive("bool", std::to_string(value), attributes); }
        void Visit(int value, const VQ::Reflection::IAttributes& attributes) override { Primitive("int", std::to_string(value), attributes); }
        // std::to_string prints six decimals, so a weight of 1.5 is recorded as "1.500000"; a bool
        // above becomes "1" or "0".
        void Visit(float value, const VQ::Reflection::IAttributes& attributes) override { Primitive("float", std::to_string(value), attributes); }
        // Enum values leave neither a line nor an attribute record.
        void Visit(long long, const VQ::Reflection::IEnumAccess&, const VQ::Reflection::IAttributes&) override {}

    private:
        // Returns the path and label for a line and, as a side effect, stores the value's
        // attributes under that path. Values without a path share the entry "-".
        std::string Place(const VQ::Reflection::IAttributes& attributes)
        {
            const std::string path = TextAttribute(attributes, VQ::Reflection::DescriptorAttributes::SerializedPath);
            auto& record = m_attributes[path];
            // emplace does not replace existing keys, so without this an earlier visit's values
            // would survive. Within one visit, the first of two attributes with the same name is
            // kept.
            record.clear();
            attributes.ListAttributes([&record](VQ::Name, VQ::Name name, const VQ::Dom::Value& value)
                { record.emplace(std::string(name.GetStringView()), value); });
            return path + " " + TextAttribute(attributes, VQ::Reflection::DescriptorAttributes::Label);
        }
        void Primitive(const char* type, const std::string& value, const VQ::Reflection::IAttributes& attributes)
        {
            // An Inner's count is recorded as "int", its path, then "Count = 3".
            m_lines.push_back(std::string(type) + " " + Place(attributes) + " = " + value);
        }
    };
} // namespace VqTest::Reflected
