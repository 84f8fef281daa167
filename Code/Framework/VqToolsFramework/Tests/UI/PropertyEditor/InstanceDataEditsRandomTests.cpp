// Random edit sequences on a container of values and a container of pointers,
// made through the instance tree's addresses (as the property editor makes
// them) and, beside that, with plain vector operations. After every sequence
// both objects must hold the same data, and copying the plainly edited object
// onto the untouched start through two trees must give that data too.

#include <VqToolsFramework/UI/PropertyEditor/InstanceDataHierarchy.h>

#include <Support/RandomRounds.h>
#include <Common/RecordingTrace.h>

#include <VqCore/RTTI/RTTI.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <gtest/gtest.h>

#include <iterator>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace
{
    using VqToolsFramework::InstanceDataHierarchy;
    using VqToolsFramework::InstanceDataNode;

    // Shelf holds these by pointer, so an element of its item list has two addresses: the slot in
    // the vector and the object it points to. The edits below have to pick the right one of the
    // two.
    class Item
    {
    public:
        VQ_RTTI(Item, "{6B0E7F31-2C4A-4D9B-9E15-0A8C3F7D2B61}")
        virtual ~Item() = default;
        int m_value = 0;
    };

    //! Owns the items it points to; a copy copies them.
    struct Shelf
    {
        VQ_TYPE_INFO(Shelf, "{6B0E7F31-2C4A-4D9B-9E15-0A8C3F7D2B62}")
        Shelf() = default;
        // Makes a new Item for each one in the other shelf, so edits to one copy leave the rest
        // alone. Mismatch relies on this, taking three copies of one start. Each pointer is
        // dereferenced, so the shelf being copied must hold no null.
        Shelf(const Shelf& other)
            : m_numbers(other.m_numbers)
        {
            for (const Item* item : other.m_items)
            {
                m_items.push_back(new Item(*item));
            }
        }
        // A memberwise assignment would leave two shelves with the same pointers, and both
        // destructors would delete them.
        Shelf& operator=(const Shelf&) = delete;
        ~Shelf()
        {
            for (Item* item : m_items)
            {
                delete item;
            }
        }

        // Gives the items' values instead of their pointers, since two shelves with equal data
        // still hold different addresses. A null pointer reads as -1, which the generated values,
        // 0 to 99, cannot be mistaken for.
        VQStd::vector<int> Items() const
        {
            VQStd::vector<int> values;
            for (const Item* item : m_items)
            {
                values.push_back(item ? item->m_value : -1);
            }
            return values;
        }

        VQStd::vector<int> m_numbers;
        VQStd::vector<Item*> m_items;
    };

    // The order carries meaning. The kinds up to SetNumber act on the numbers and the later ones
    // on the items, which the code tests with <= SetNumber. Describe uses the value as an index
    // into its names, and the generator draws it as 0 to 6. A new kind has to fit all three.
    enum class Kind
    {
        AppendNumber,
        RemoveNumber,
        SetNumber,
        AppendItem,
        RemoveItem,
        SetItem,
        ReplaceItem,
    };

    // Each edit carries all three members whatever its kind: appending ignores the position, and
    // removing ignores the value.
    struct Edit
    {
        Kind kind;
        std::size_t position;
        int value;
    };

    std::string Describe(const std::vector<Edit>& edits)
    {
        // Indexed by Kind, so the texts must stand in the same order as the enumerators.
        static const char* const names[] = { "append number", "remove number", "set number", "append item", "remove item", "set item",
            "replace item" };
        std::ostringstream text;
        for (const Edit& edit : edits)
        {
            text << "\n  " << names[static_cast<int>(edit.kind)] << " at " << edit.position << " value " << edit.value;
        }
        return text.str();
    }

    std::string Show(const VQStd::vector<int>& values)
    {
        std::ostringstream text;
        text << "[";
        for (std::size_t i = 0; i < values.size(); ++i)
        {
            text << (i ? "," : "") << values[i];
        }
        return text.str() + "]";
    }

    class InstanceDataEditsRandomTest : public ::testing::Test
    {
    protected:
        InstanceDataEditsRandomTest()
        {
            // The names given here are the ones Child looks up. Item needs its own registration
            // too: the walk goes into it, and the tree edit asks the context for its class data
            // when it appends an item.
            m_serialize.Class<Item>()->Field("value", &Item::m_value);
            m_serialize.Class<Shelf>()->Field("numbers", &Shelf::m_numbers)->Field("items", &Shelf::m_items);
        }

        // Gives the first direct child of that name, or null. The pointer leads into the tree, so
        // it is of use only while that tree lives and is not rebuilt.
        static InstanceDataNode* Child(InstanceDataNode& node, const char* name)
        {
            for (InstanceDataNode& child : node.GetChildren())
            {
                if (child.GetElementMetadata() && std::string(child.GetElementMetadata()->m_name) == name)
                {
                    return &child;
                }
            }
            return nullptr;
        }

        // Steps to the child at that position without checking it. Mismatch skips edits past the
        // end, and ApplyThroughTree first compares the child count with the vector's size, so the
        // position is in range by the time this runs.
        static InstanceDataNode* Element(InstanceDataNode& container, std::size_t position)
        {
            auto element = container.GetChildren().begin();
            std::advance(element, position);
            return &*element;
        }

        //! The edit as plain vector operations: what the object must hold afterwards.
        static void ApplyPlainly(Shelf& shelf, const Edit& edit)
        {
            switch (edit.kind)
            {
            case Kind::AppendNumber:
                shelf.m_numbers.push_back(edit.value);
                break;
            case Kind::RemoveNumber:
                shelf.m_numbers.erase(shelf.m_numbers.begin() + static_cast<std::ptrdiff_t>(edit.position));
                break;
            case Kind::SetNumber:
                shelf.m_numbers[edit.position] = edit.value;
                break;
            case Kind::AppendItem:
                shelf.m_items.push_back(new Item());
                shelf.m_items.back()->m_value = edit.value;
                break;
            case Kind::RemoveItem:
                // The vector holds bare pointers, so the item is deleted before its slot is
                // erased; afterwards nothing would lead to it.
                delete shelf.m_items[edit.position];
                shelf.m_items.erase(shelf.m_items.begin() + static_cast<std::ptrdiff_t>(edit.position));
                break;
            case Kind::SetItem:
                shelf.m_items[edit.position]->m_value = edit.value;
                break;
            case Kind::ReplaceItem:
                delete shelf.m_items[edit.position];
                shelf.m_items[edit.position] = new Item();
                shelf.m_items[edit.position]->m_value = edit.value;
                break;
            }
        }

        //! The edit made through a freshly built tree's nodes and their addresses.
        std::string ApplyThroughTree(Shelf& shelf, const Edit& edit)
        {
            // Built anew for each edit, because an append or removal can move the vector's
            // elements and an older tree's nodes would still hold the former addresses. The result
            // is empty on success, else it says what went wrong.
            InstanceDataHierarchy tree;
            tree.AddRootInstance(&shelf, VQ::VqTypeInfo<Shelf>::Uuid());
            tree.Build(&m_serialize, 0);
            InstanceDataNode* container = Child(tree, edit.kind <= Kind::SetNumber ? "numbers" : "items");
            // A wrong child count is reported here, before Element could step past the last child.
            // It also shows that the tree built after the previous edit sees that edit's result.
            if (!container || container->GetChildren().size() != (edit.kind <= Kind::SetNumber ? shelf.m_numbers.size() : shelf.m_items.size()))
            {
                return "the tree lacks the container or some of its elements";
            }
            VQ::Serialize::IDataContainer* data = container->GetClassMetadata()->m_container;
            switch (edit.kind)
            {
            case Kind::AppendNumber:
            case Kind::AppendItem:
            {
                const int value = edit.value;
                // Answers with Item's class and ignores both ids it is given, as the item list
                // holds no other type.
                const auto selectItem = [](const VQ::Uuid&, const VQ::Uuid&, VQ::SerializeContext* context)
                { return context->FindClassData(VQ::VqTypeInfo<Item>::Uuid()); };
                // Writes the new element as an int, so it suits the number list alone. A new item
                // gets its value after creation instead.
                const auto fillNumber = [value](void* element, const VQ::Serialize::ClassElement*, bool, VQ::SerializeContext*)
                {
                    *static_cast<int*>(element) = value;
                    return true;
                };
                if (!container->CreateContainerElement(selectItem, fillNumber))
                {
                    return "no element was created";
                }
                if (edit.kind == Kind::AppendItem)
                {
                    // The new item is expected at the end of the list, as with push_back. Had it
                    // landed elsewhere, the value would go to another item and the final
                    // comparison would show it.
                    shelf.m_items.back()->m_value = value;
                }
                return {};
            }
            case Kind::RemoveNumber:
                // A number lies in the vector itself, so the node's instance is already the
                // element's address.
                return data->RemoveElement(container->GetInstance(0), Element(*container, edit.position)->GetInstance(0), &m_serialize)
                    ? std::string()
                    : "the number was not removed";
            case Kind::RemoveItem:
                // Here the element is the pointer, not the item. GetInstance would give the item's
                // address, which lies outside the vector, so the slot's address is passed.
                return data->RemoveElement(container->GetInstance(0), Element(*container, edit.position)->GetInstanceAddress(0), &m_serialize)
                    ? std::string()
                    : "the item was not removed";
            case Kind::SetNumber:
                *static_cast<int*>(Element(*container, edit.position)->GetInstance(0)) = edit.value;
                return {};
            case Kind::SetItem:
            {
                // The children of an item's node are the fields of the object pointed to, so the
                // write goes to the item and leaves the pointer as it is.
                InstanceDataNode* value = Child(*Element(*container, edit.position), "value");
                if (!value)
                {
                    return "the item's value has no node";
                }
                *static_cast<int*>(value->GetInstance(0)) = edit.value;
                return {};
            }
            case Kind::ReplaceItem:
            {
                Item** slot = reinterpret_cast<Item**>(Element(*container, edit.position)->GetInstanceAddress(0));
                // Checked before anything is deleted: only if the address is the vector's own slot
                // does the write below change what the shelf holds.
                if (slot != &shelf.m_items[edit.position])
                {
                    return "the node's address is not the pointer's slot";
                }
                // From here the tree's nodes for this item are out of date, which is why the
                // function returns without reading them again.
                delete *slot;
                *slot = new Item();
                (*slot)->m_value = edit.value;
                return {};
            }
            }
            return {};
        }

        //! Empty when both ways of editing, and the copy onto the start, agree; else what differs.
        std::string Mismatch(const Shelf& start, const std::vector<Edit>& edits)
        {
            Shelf plain(start);
            Shelf edited(start);
            for (const Edit& edit : edits)
            {
                // Sizes come from the plainly edited shelf, which acts as the model for what each
                // edit should find.
                const std::size_t size = edit.kind <= Kind::SetNumber ? plain.m_numbers.size() : plain.m_items.size();
                const bool needsElement = edit.kind != Kind::AppendNumber && edit.kind != Kind::AppendItem;
                // Positions are drawn without knowing the sizes, so an edit that finds no element
                // is skipped for both shelves. With two numbers, removing at 1 and then setting at
                // 1 performs the removal and drops the set.
                if (needsElement && edit.position >= size)
                {
                    continue;
                }
                ApplyPlainly(plain, edit);
                const std::string failure = ApplyThroughTree(edited, edit);
                if (!failure.empty())
                {
                    return failure;
                }
            }
            // Compared once after the whole sequence, so an early difference shows here unless
            // later edits remove it again.
            if (edited.m_numbers != plain.m_numbers || edited.Items() != plain.Items())
            {
                return "edited through the tree " + Show(edited.m_numbers) + " " + Show(edited.Items()) + ", plainly " + Show(plain.m_numbers) +
                    " " + Show(plain.Items());
            }

            // The target starts from the unedited data, so the copy has to add, remove and change
            // elements to reach the edited state. The shelves are declared before the trees that
            // refer to them and so outlive them.
            Shelf copied(start);
            InstanceDataHierarchy source;
            source.AddRootInstance(&plain, VQ::VqTypeInfo<Shelf>::Uuid());
            source.Build(&m_serialize, 0);
            InstanceDataHierarchy target;
            target.AddRootInstance(&copied, VQ::VqTypeInfo<Shelf>::Uuid());
            target.Build(&m_serialize, 0);
            // Both trees must be built by now, as the copy works from their nodes. Its success
            // alone is not enough: the data is compared below as well.
            if (!InstanceDataHierarchy::CopyInstanceData(&source, &target, &m_serialize))
            {
                return "the copy failed";
            }
            if (copied.m_numbers != plain.m_numbers || copied.Items() != plain.Items())
            {
                return "copied " + Show(copied.m_numbers) + " " + Show(copied.Items()) + ", edited " + Show(plain.m_numbers) + " " +
                    Show(plain.Items());
            }
            return {};
        }

        // Declared before the serialize context, so it already exists when the constructor
        // registers the classes.
        VqTest::RecordingTrace m_trace;
        VQ::SerializeContext m_serialize;
    };

    TEST_F(InstanceDataEditsRandomTest, EditsThroughTheTreeAndCopiesMatchPlainVectorEdits)
    {
        VqTest::CheckRandomCases(
            40,
            [](std::mt19937& random, std::size_t)
            {
                std::uniform_int_distribution<int> value(0, 99);
                auto start = std::make_shared<Shelf>();
                // The count is drawn once, in the loop's first part. It may be 0, so edits also
                // meet empty containers.
                for (int i = std::uniform_int_distribution<int>(0, 5)(random); i > 0; --i)
                {
                    start->m_numbers.push_back(value(random));
                }
                for (int i = std::uniform_int_distribution<int>(0, 5)(random); i > 0; --i)
                {
                    start->m_items.push_back(new Item());
                    start->m_items.back()->m_value = value(random);
                }
                std::vector<Edit> edits(std::uniform_int_distribution<std::size_t>(1, 8)(random));
                for (Edit& edit : edits)
                {
                    // The upper bound is the last enumerator's value, ReplaceItem = 6, and has to
                    // grow with Kind.
                    edit.kind = static_cast<Kind>(std::uniform_int_distribution<int>(0, 6)(random));
                    edit.position = std::uniform_int_distribution<std::size_t>(0, 6)(random);
                    edit.value = value(random);
                }
                // Shared as const, so the check cannot change the start, which is printed if the
                // case fails.
                return std::make_pair(std::shared_ptr<const Shelf>(start), std::move(edits));
            },
            [this](const std::shared_ptr<const Shelf>& start, const std::vector<Edit>& edits)
            {
                const std::string failure = Mismatch(*start, edits);
                // An empty text means agreement and is passed on as it is; the edits are added to
                // a real failure only.
                return failure.empty() ? failure : failure + "; edits:" + Describe(edits);
            },
            [](const std::shared_ptr<const Shelf>& start) { return "numbers " + Show(start->m_numbers) + " items " + Show(start->Items()); });
        // The data can come out right while something was reported on the way, so errors and
        // asserts from all the cases must be absent too.
        EXPECT_TRUE(m_trace.Errors().empty());
        EXPECT_TRUE(m_trace.Asserts().empty());
    }
} // namespace
