/*
 * Turns one or more root objects into a single tree of nodes, in which a node holds the address of
 * the same element in each object. The serialization walk drives it through a begin and an end
 * callback: the first root creates the nodes, later roots are merged into them, and what a later
 * root lacks is cut away. Afterwards come the reflected elements that have no data behind them,
 * then labels and inherited attributes, and last the comparison. The passes hand state to one
 * another through members such as the current parent node, the merge flag and the mismatch flag,
 * so their order matters. Nodes keep raw pointers into the edited objects and into records the
 * hierarchy owns, and a rebuild replaces them.
 */
#include <VqToolsFramework/UI/PropertyEditor/InstanceDataHierarchy.h>
#include <VqToolsFramework/UI/PropertyEditor/ComponentOverrideListener.h>
#include <VqToolsFramework/UI/PropertyEditor/PropertyEditorAPI.h>

#include <VqCore/Component/ComponentApplicationBus.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/IO/ByteContainerStream.h>
#include <VqCore/IO/GenericStreams.h>
#include <VqCore/Serialization/DynamicSerializableField.h>
#include <VqCore/Serialization/EnumerateInstanceCallContext.h>
#include <VqCore/Serialization/ObjectStreamUtils.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <strings.h>
#include <iterator>
#include <string_view>
#include <utility>

namespace VqToolsFramework
{
    namespace
    {
        // Folds letter case, so "Speed" and "speed" give the same value. Null and empty text both
        // give 0, the value other code here uses for an element without a name.
        VQ::u32 LowerCrc(const char* text)
        {
            return (text && *text) ? VQ::u32(VQ::Crc32(text, std::strlen(text), true)) : 0;
        }

        bool IsGroup(const VQ::Edit::ElementData& element) { return VQ::u32(element.m_elementId) == InstanceDataHierarchy::GroupId; }

        bool HasText(const char* text) { return text && *text; }

        // Two nulls are equal, but null against non-null is not. Comparing names as well as
        // addresses lets edit data that a provider supplies separately for two objects still pair
        // up while merging.
        bool SameEditData(const VQ::Edit::ElementData* a, const VQ::Edit::ElementData* b)
        {
            return a == b || (a && b && a->m_name && b->m_name && strcasecmp(a->m_name, b->m_name) == 0);
        }

        //! The hierarchies whose Build is running on this thread. A Build from inside its own walk (a provider
        //! that asks for the tree again) would clear the nodes the walk stands on.
        thread_local VQStd::vector<const InstanceDataHierarchy*> t_building;

        // Marks a hierarchy as being built for as long as the guard lives, so every way out of
        // Build takes the mark off again. A copy would run the removal twice for one entry, which
        // is why copying is deleted.
        class BuildUnderWay
        {
        public:
            explicit BuildUnderWay(const InstanceDataHierarchy* hierarchy)
                : m_hierarchy(hierarchy)
            {
                t_building.push_back(hierarchy);
            }
            // The search finds the entry the constructor pushed. Build asks Running before it
            // makes a guard, so a hierarchy has at most one entry per thread and erasing the first
            // match is enough.
            ~BuildUnderWay() { t_building.erase(std::find(t_building.begin(), t_building.end(), m_hierarchy)); }
            BuildUnderWay(const BuildUnderWay&) = delete;
            BuildUnderWay& operator=(const BuildUnderWay&) = delete;

            // Sees the calling thread's builds and no others, because the list is thread-local.
            static bool Running(const InstanceDataHierarchy* hierarchy)
            {
                return std::find(t_building.begin(), t_building.end(), hierarchy) != t_building.end();
            }

        private:
            const InstanceDataHierarchy* m_hierarchy;
        };
    } // namespace

    void* InstanceDataNode::ResolvedInstance(void* address) const
    {
        // A value held through a pointer is stored as the pointer's slot, so that
        // its container can find it and the pointer can be replaced.
        if (m_classElement && m_context)
        {
            // For a pointer element the stored address is where the pointer lies, and this step
            // follows it to the object. A root node has no class element, so its address comes
            // back unchanged.
            return VQ::Utils::ResolvePointer(address, *m_classElement, *m_context);
        }
        return address;
    }

    // Gives the address of the value itself, with a pointer already followed. Use
    // GetInstanceAddress to reach the pointer instead.
    void* InstanceDataNode::GetInstance(std::size_t idx) const
    {
        VQ_Assert(idx < m_instances.size(), "Instance index out of range.");
        return ResolvedInstance(m_instances[idx]);
    }

    void** InstanceDataNode::GetInstanceAddress(std::size_t idx) const
    {
        VQ_Assert(m_classElement && (m_classElement->m_flags & VQ::Serialize::ClassElement::FLG_POINTER),
            "You can not call GetInstanceAddress() on a node that is not of a pointer type!");
        // Returns the stored slot without following it, so a caller can write another pointer
        // there. For a value held directly the same cast would take the value's own bytes for a
        // pointer, hence the assertion above.
        return static_cast<void**>(m_instances[idx]);
    }

    // Searches from the most specific source to the most general: the edit data of this use of the
    // type, then the class element, then the class. The first hit wins, so an attribute on a
    // member hides one of the same id on its class.
    VQ::Attribute* InstanceDataNode::FindAttribute(VQ::AttributeId nameCrc) const
    {
        VQ::Attribute* attribute = m_elementEditData ? m_elementEditData->FindAttribute(nameCrc) : nullptr;
        if (!attribute && m_classElement)
        {
            attribute = m_classElement->FindAttribute(nameCrc);
        }
        if (!attribute && m_classData)
        {
            attribute = m_classData->FindAttribute(nameCrc);
        }
        return attribute;
    }

    // The address runs from the node up to the root, own identifier first. A node c inside b
    // inside root a gives c, b, a, so two elements with equal identifiers under different parents
    // still have different addresses.
    InstanceDataNode::Address InstanceDataNode::ComputeAddress() const
    {
        Address address;
        // Room for a depth of 32 without regrowth; a deeper node still gets its full address.
        address.reserve(32);
        for (const InstanceDataNode* node = this; node; node = node->m_parent)
        {
            address.push_back(node->m_identifier);
        }
        return address;
    }

    // Looks through the whole subtree below this node but does not compare the node itself. Full
    // addresses are compared, and each is rebuilt up to the root, so the cost grows with both the
    // size and the depth of the tree.
    bool InstanceDataNode::ChildMatchesAddress(const Address& elementAddress) const
    {
        if (elementAddress.empty())
        {
            return false;
        }
        for (const InstanceDataNode& child : m_children)
        {
            if (child.ComputeAddress() == elementAddress || child.ChildMatchesAddress(elementAddress))
            {
                return true;
            }
        }
        return false;
    }

    bool MultiEditForbidden(VQ::Attribute* attribute, const InstanceDataNode& node, void* joining)
    {
        // Asked of every object, the one joining included: an object that forbids being edited with others
        // takes the element out of the tree whichever place it has in the selection.
        const auto forbids = [attribute](void* instance)
        {
            bool allowed = true;
            // An attribute that cannot be read as a bool for this object does not forbid anything;
            // it takes a value that was read and is false.
            return VQ::ReadAttributeValue(attribute, instance, allowed) && !allowed;
        };
        if (!attribute || forbids(joining))
        {
            // Two cases share this exit: with no attribute the answer is false, and with an
            // attribute the joining object has just forbidden it, so the answer is true.
            return attribute != nullptr;
        }
        // The objects already in the node are asked too. With A and B in the node and C joining, a
        // refusal by A alone is enough to take the element out.
        for (std::size_t i = 0; i < node.GetNumInstances(); ++i)
        {
            if (forbids(node.GetInstance(i)))
            {
                return true;
            }
        }
        return false;
    }

    InstanceDataHierarchy::InstanceDataHierarchy()
        : m_valueComparisonFunction(&DefaultValueComparisonFunction)
    {
    }

    InstanceDataHierarchy::~InstanceDataHierarchy() = default;

    // The order of the calls counts: the first root shapes the tree and later ones can merely
    // narrow it. The pointer is kept as given, so the object has to outlive its use by the tree,
    // and nothing changes in the tree until the next Build.
    void InstanceDataHierarchy::AddRootInstance(void* instance, const VQ::Uuid& classId)
    {
        m_rootInstances.emplace_back(instance, classId);
    }

    bool InstanceDataHierarchy::ContainsRootInstance(const void* instance) const
    {
        for (const auto& root : m_rootInstances)
        {
            // Compares the address alone; the class id stored with it plays no part.
            if (root.first == instance)
            {
                return true;
            }
        }
        return false;
    }

    void InstanceDataHierarchy::Enumerate(void* instance, const VQ::Uuid& typeId, const DynamicEditDataProvider& provider)
    {
        VQ::Serialize::EnumerateInstanceCallContext callContext(
            [this, &provider](void* ptr, const VQ::Serialize::ClassData* classData, const VQ::Serialize::ClassElement* classElement)
            {
                return BeginNode(ptr, classData, classElement, provider);
            },
            [this]() { return EndNode(); }, m_context, 0, nullptr);
        // The element callback is set after construction because it passes the call context itself
        // on to the nested walk. The lambda holds the context by reference, which works because
        // both live until this method returns.
        callContext.m_elementCallback = [this, &callContext](void* element, const VQ::Uuid& elementType,
                                            const VQ::Serialize::ClassData* elementClass, const VQ::Serialize::ClassElement* classElement)
        {
            // Remembers where the container keeps the element before the walk enters it. BeginNode
            // may receive the object a pointer leads to, and from that alone the slot holding the
            // pointer could not be found.
            m_containerSlot = element;
            return m_context->EnumerateInstance(&callContext, element, elementType, elementClass, classElement);
        };
        m_context->EnumerateInstanceConst(&callContext, instance, typeId, nullptr, nullptr);
        // Drops a slot that no node took up, so it cannot be mistaken for one belonging to the
        // next walk.
        m_containerSlot = nullptr;
    }

    // Discards the old tree and makes a new one from the current roots. Node pointers obtained
    // earlier must not be used afterwards, apart from the root, which is this object itself.
    void InstanceDataHierarchy::Build(
        VQ::SerializeContext* sc, unsigned int accessFlags, const DynamicEditDataProvider& provider, ComponentOverrideListener* editor)
    {
        VQ_Assert(sc, "sc can't be NULL!");
        VQ_Assert(!m_rootInstances.empty(), "No root instances have been added to this hierarchy!");
        if (!sc || m_rootInstances.empty())
        {
            return;
        }
        if (BuildUnderWay::Running(this))
        {
            VQ_Assert(false, "The hierarchy is being built already: a build from inside its own walk is refused.");
            return;
        }
        // Held until the method returns, so label functions, providers and the comparison step are
        // covered as well as the walks.
        const BuildUnderWay building(this);
        m_curParentNode = nullptr;
        m_isMerging = false;
        m_instances.clear();
        // The nodes go before the edit records and element copies cleared below, since nodes point
        // into both.
        m_children.clear();
        m_matched = true;
        m_nodeMismatch = false;
        m_context = sc;
        m_comparisonHierarchies.clear();
        m_supplementaryEditData.clear();
        // Only the nodes just cleared pointed at these: kept, they would grow with every rebuild.
        m_elementCopies.clear();

        // Runs with the merge flag off, so this walk creates a node for each element it is shown.
        // Its order of elements becomes the order of the tree.
        Enumerate(m_rootInstances.front().first, m_rootInstances.front().second, provider);
        for (std::size_t i = 1; i < m_rootInstances.size(); ++i)
        {
            m_curParentNode = nullptr;
            m_isMerging = true;
            // The root counts as unmatched until the walk takes this object in. An object of
            // another class is refused at the root: the flag stays false for that walk, and the
            // nodes built so far are left as they are.
            m_matched = false;
            Enumerate(m_rootInstances[i].first, m_rootInstances[i].second, provider);
        }
        // Must be off before the next pass, which also creates nodes through BeginNode. While
        // merging, BeginNode would search for existing nodes instead, and EndNode would remove
        // unmatched children.
        m_isMerging = false;
        EnumerateUIElements(this, provider);
        // Comes after all nodes exist, so the added ones get labels too. It also replaces edit
        // data pointers with pointers to copies, whereas GroupOf, used while nodes are made,
        // recognises an element by the address of its original.
        FixupEditData(this, 0);
        const bool same = RefreshComparisonData(accessFlags, provider);
        if (editor)
        {
            // A false result from the comparison is reported as an override.
            editor->SetComponentOverridden(!same);
        }
    }

    // Finds the node of the first tree that stands for the element now being walked. Name, class
    // and edit data must all agree; null means this object has an element the tree does not hold.
    InstanceDataNode* InstanceDataHierarchy::MatchChild(const VQ::Serialize::ClassData* classData,
        const VQ::Serialize::ClassElement* classElement, const VQ::Edit::ElementData* editData)
    {
        for (InstanceDataNode& child : m_curParentNode->m_children)
        {
            // A node already taken by this object is passed over, so elements that look alike pair
            // up in order. With three like elements in the tree and two in this object, the first
            // two nodes match and EndNode removes the third.
            if (child.m_matched)
            {
                continue;
            }
            const VQ::u32 childName = child.m_classElement ? child.m_classElement->m_nameCrc : 0;
            const VQ::u32 name = classElement ? classElement->m_nameCrc : 0;
            if (childName == name && child.m_classData == classData && SameEditData(child.m_elementEditData, editData))
            {
                return &child;
            }
        }
        return nullptr;
    }

    // Gives the node the identifier that addresses are made of. The node's parent, class data and
    // class element must be set first, because they decide which rule applies. Merging does not
    // call this, so the identifier comes from the first root.
    void InstanceDataHierarchy::AssignIdentifier(InstanceDataNode& node, void* ptr)
    {
        if (!node.m_parent)
        {
            if (node.m_classData)
            {
                node.m_identifier = LowerCrc(node.m_classData->m_name);
            }
        }
        else if (!node.m_parent->m_classData || !node.m_parent->m_classData->m_container)
        {
            // A member of a class is known by its name, which stays the same when other members
            // come or go.
            node.m_identifier = node.m_classElement ? node.m_classElement->m_nameCrc : 0;
        }
        else if (node.m_classData)
        {
            if (VQ::Serialize::PersistentIdFunction persistentId = node.m_classData->GetPersistentId(*m_context))
            {
                // An element with a persistent id keeps its identifier when the container is
                // reordered; the numbered name used otherwise follows the position.
                node.m_identifier = persistentId(ptr);
            }
            else
            {
                // The node is already in its parent's list, hence the minus one: the third element
                // of class Foo finds a size of 3 and is named "Foo_2".
                char text[256];
                std::snprintf(text, sizeof(text), "%s_%zu", node.m_classData->m_name ? node.m_classData->m_name : "",
                    node.m_parent->m_children.size() - 1);
                node.m_identifier = LowerCrc(text);
            }
        }
        VQ_Assert(node.m_identifier != InvalidIdentifier, "InstanceDataNode has an invalid identifier. Addressing will not be valid.");
    }

    // Finds the group heading an element falls under by going through the parent's edit elements
    // in order. In the sequence group "Motion", speed, group with no description, mass, the
    // element speed belongs to "Motion" and mass to none. The match is by address, so edit data
    // that a provider put in place of the reflected one finds no group.
    const VQ::Edit::ElementData* InstanceDataHierarchy::GroupOf(const InstanceDataNode& node)
    {
        if (!node.m_parent || !node.m_parent->m_classData || !node.m_parent->m_classData->m_editData || !node.m_elementEditData)
        {
            return nullptr;
        }
        const VQ::Edit::ElementData* group = nullptr;
        for (const VQ::Edit::ElementData& element : node.m_parent->m_classData->m_editData->m_elements)
        {
            if (IsGroup(element))
            {
                // A group element without a description ends the group before it instead of
                // opening one.
                group = HasText(element.m_description) ? &element : nullptr;
            }
            else if (&element == node.m_elementEditData)
            {
                return group;
            }
        }
        return nullptr;
    }

    // Works out what address a node stores. A value held directly is stored as it is; for one held
    // through a pointer the address of the pointer is wanted, which depends on what holds it. The
    // current parent must still be the holder, with this walk's instance already added.
    void* InstanceDataHierarchy::InstanceAddress(void* value, const VQ::Serialize::ClassElement* classElement)
    {
        // Taken and cleared on every call, even when not needed, so that members nested inside a
        // container element do not see the slot of that element.
        void* const containerSlot = std::exchange(m_containerSlot, nullptr);
        if (!classElement || (classElement->m_flags & VQ::Serialize::ClassElement::FLG_POINTER) == 0 || !m_curParentNode ||
            m_curParentNode->m_instances.empty())
        {
            return value;
        }
        // The holder's instance of the walk now under way is its last one.
        void* const holder = m_curParentNode->GetInstance(m_curParentNode->m_instances.size() - 1);
        if (m_curParentNode->m_classData && m_curParentNode->m_classData->m_container)
        {
            return containerSlot ? containerSlot : value;
        }
        if (classElement->m_flags & VQ::Serialize::ClassElement::FLG_DYNAMIC_FIELD)
        {
            // A dynamic field keeps its pointer in its own data member, so that member's address
            // is the slot.
            return &static_cast<VQ::DynamicSerializableField*>(holder)->m_data;
        }
        // An ordinary pointer member lies at its offset in the holder: with the holder at 0x1000
        // and an offset of 16 the slot is 0x1010, and ResolvedInstance later reads the object's
        // address from there.
        return static_cast<char*>(holder) + classElement->m_offset;
    }

    // Called as the walk enters an element. It either creates a node or finds the one to merge
    // into, then makes it the current parent so that the following calls attach below it.
    // Returning false keeps the walk out of the element, and the current parent then stays where
    // it was.
    bool InstanceDataHierarchy::BeginNode(void* ptr, const VQ::Serialize::ClassData* classData,
        const VQ::Serialize::ClassElement* classElement, const DynamicEditDataProvider& provider)
    {
        const VQ::Edit::ElementData* editData = classElement ? classElement->m_editData : nullptr;
        if (classElement && provider)
        {
            // A provider given to Build takes the place of the class providers altogether: when it
            // answers null, the reflected edit data stays and the class providers are not asked.
            if (const VQ::Edit::ElementData* dynamic = provider(ptr, classData))
            {
                editData = dynamic;
            }
        }
        else if (classElement && classData && !m_classProviders.empty())
        {
            // Only the innermost owner that hands out edit data is asked.
            const ClassProvider& owner = m_classProviders.back();
            if (const VQ::Edit::ElementData* provided = owner.m_provider(owner.m_ownerInstance, ptr, classData->m_typeId))
            {
                editData = provided;
            }
        }

        void* const address = InstanceAddress(ptr, classElement);
        InstanceDataNode* node = nullptr;
        if (!m_isMerging)
        {
            if (!m_curParentNode)
            {
                node = this;
            }
            else
            {
                auto& siblings = m_curParentNode->m_children;
                auto position = siblings.end();
                if (m_childIndexOverride >= 0)
                {
                    // A negative index appends. Otherwise the new node goes before the child at
                    // that index, capped at the end: among three siblings, 1 makes it the second
                    // child and 7 the last.
                    position = std::next(siblings.begin(), std::min<std::ptrdiff_t>(m_childIndexOverride, siblings.size()));
                }
                node = &*siblings.emplace(position);
            }
            node->m_instances.push_back(address);
            node->m_classData = classData;
            node->m_classElement = classElement;
            if (classElement && (classElement->m_flags & VQ::Serialize::ClassElement::FLG_DYNAMIC_FIELD))
            {
                // The node points at a copy owned by the hierarchy, so it does not depend on how
                // long the walk keeps its own element. Earlier nodes point into the same store, so
                // it must not move its entries as it grows.
                m_elementCopies.push_back(*classElement);
                node->m_classElement = &m_elementCopies.back();
            }
            node->m_elementEditData = editData;
            node->m_parent = m_curParentNode;
            node->m_root = this;
            node->m_context = m_context;
            AssignIdentifier(*node, ptr);
        }
        else
        {
            if (!m_curParentNode)
            {
                // Roots are merged only when their class ids are equal; there is no attempt to
                // find members two different classes have in common.
                if (classData && m_classData && classData->m_typeId == m_classData->m_typeId)
                {
                    node = this;
                }
            }
            else
            {
                node = MatchChild(classData, classElement, editData);
            }
            if (node && !node->m_instances.empty())
            {
                // The attribute on the element itself is preferred, and the class-wide one is
                // consulted when the element has none.
                VQ::Attribute* multiEdit = editData ? editData->FindAttribute(VQ::AttributeId(MultiEditAllowedId)) : nullptr;
                if (!multiEdit && classData && classData->m_editData)
                {
                    if (const VQ::Edit::ElementData* classWide = classData->m_editData->FindElementData(VQ::AttributeId(ClassEditDataId)))
                    {
                        multiEdit = classWide->FindAttribute(VQ::AttributeId(MultiEditAllowedId));
                    }
                }
                if (MultiEditForbidden(multiEdit, *node, ptr))
                {
                    // Refusing the match leaves the node unmarked, so the parent's EndNode takes
                    // it out of the tree for the objects merged earlier too.
                    node = nullptr;
                }
            }
            if (!node)
            {
                // Tells the EndNode call that still follows for this element that no node was
                // entered, so it must not step up from the parent.
                m_nodeMismatch = true;
                return false;
            }
            node->m_instances.push_back(address);
            node->m_matched = true;
            // The children must be found again in this object. Those still unmarked when the node
            // ends are removed.
            for (InstanceDataNode& child : node->m_children)
            {
                child.m_matched = false;
            }
        }

        node->m_groupElementData = GroupOf(*node);
        if (classElement && (classElement->m_flags & VQ::Serialize::ClassElement::FLG_POINTER) && LeadsBackInto(ptr, classData))
        {
            // A pointer back to an object the walk is already inside: the node shows the pointer, but the walk does
            // not go round the loop again, which would never end. Its end is still reported and finds no new node.
            m_nodeMismatch = true;
            return false;
        }
        if (classData && classData->m_editData && classData->m_editData->m_editDataProvider)
        {
            // Pushed after this node's own edit data was chosen, so the class provider serves the
            // nodes below its owner and not the owner itself. EndNode takes it off again.
            m_classProviders.push_back({ classData->m_editData->m_editDataProvider, node, ptr });
        }
        m_curParentNode = node;
        return true;
    }

    // Compares the object with those on the path from the current parent up to the root. An object
    // reached twice along separate branches is therefore not a loop and is shown in both places.
    bool InstanceDataHierarchy::LeadsBackInto(const void* object, const VQ::Serialize::ClassData* classData) const
    {
        for (const InstanceDataNode* ancestor = m_curParentNode; ancestor; ancestor = ancestor->m_parent)
        {
            // The ancestor's instance of the walk now under way is its last one.
            if (ancestor->m_classData == classData && !ancestor->m_instances.empty()
                && ancestor->GetInstance(ancestor->m_instances.size() - 1) == object)
            {
                return true;
            }
        }
        return false;
    }

    // Closes what BeginNode opened and steps back to the parent. A refused element is not entered,
    // so the next end reported is its own, and one flag is enough to tell the two cases apart.
    bool InstanceDataHierarchy::EndNode()
    {
        // A refused root leaves no current node, and its end is still reported.
        VQ_Assert(m_curParentNode || m_nodeMismatch, "EndEnum called without a matching BeginNode call!");
        if (!m_nodeMismatch && m_curParentNode)
        {
            if (m_isMerging)
            {
                // Leaves the elements that this object shares with the ones before it. It has to
                // wait until the node ends, when all of its children have had their chance to
                // match.
                m_curParentNode->m_children.remove_if([](const InstanceDataNode& child) { return !child.m_matched; });
            }
            // Must come before the step up, since the provider is recognised by the node that is
            // ending.
            if (!m_classProviders.empty() && m_classProviders.back().m_node == m_curParentNode)
            {
                m_classProviders.pop_back();
            }
            m_curParentNode = m_curParentNode->m_parent;
        }
        m_nodeMismatch = false;
        return true;
    }

    // Adds nodes for reflected elements that exist for display and have no member behind them,
    // placing them among the real children in the order of the edit data.
    void InstanceDataHierarchy::EnumerateUIElements(InstanceDataNode* node, const DynamicEditDataProvider& provider)
    {
        // Children first: the recursion resets the insertion index and the current parent, so it
        // must be finished before this node sets its own. It also means that the nodes added below
        // are not themselves visited.
        for (InstanceDataNode& child : node->m_children)
        {
            EnumerateUIElements(&child, provider);
        }
        if (node->m_classData && node->m_classData->m_editData)
        {
            m_childIndexOverride = 0;
            // The cursor and the insertion index advance together over the children while the loop
            // goes through the edit elements. With children a and b and edit elements a, button,
            // b, the index is 1 when the button is reached, giving a, button, b.
            auto cursor = node->m_children.begin();
            const VQ::Edit::ElementData* group = nullptr;
            for (const VQ::Edit::ElementData& element : node->m_classData->m_editData->m_elements)
            {
                if (IsGroup(element))
                {
                    group = HasText(element.m_description) ? &element : nullptr;
                    continue;
                }
                while (cursor != node->m_children.end())
                {
                    // Reads the reflected edit data from the class element and not the node's own,
                    // which a provider may have replaced and which would then match nothing in
                    // this list.
                    const VQ::Edit::ElementData* childEdit = cursor->m_classElement ? cursor->m_classElement->m_editData : nullptr;
                    if (!childEdit)
                    {
                        ++cursor;
                        ++m_childIndexOverride;
                        continue;
                    }
                    if (childEdit == &element)
                    {
                        ++cursor;
                        ++m_childIndexOverride;
                    }
                    // A child belonging to a later edit element stops the cursor, so the new node
                    // lands in front of it. An element whose node was removed while merging
                    // likewise moves nothing.
                    break;
                }
                if (VQ::u32(element.m_elementId) != UIElementId || node->m_instances.empty())
                {
                    continue;
                }
                // The default is the reverse of the one for data elements: with several objects
                // selected, an element without a readable multi-edit attribute is left out. The
                // first object that yields a value decides, and for a single object the element is
                // made either way.
                bool allowed = false;
                if (VQ::Attribute* multiEdit = element.FindAttribute(VQ::AttributeId(MultiEditAllowedId)))
                {
                    for (std::size_t i = 0; i < node->m_instances.size(); ++i)
                    {
                        if (VQ::ReadAttributeValue(multiEdit, node->GetInstance(i), allowed))
                        {
                            break;
                        }
                    }
                }
                if (!allowed && node->m_instances.size() != 1)
                {
                    continue;
                }
                // BeginNode needs a class element and there is no member to supply one, so one is
                // made up from the description. It lives in the hierarchy because the node goes on
                // pointing at it.
                VQ::Serialize::ClassElement& copy = m_elementCopies.emplace_back();
                copy.m_name = element.m_description ? element.m_description : "";
                copy.m_nameCrc = LowerCrc(copy.m_name);
                copy.m_dataSize = 8;
                copy.m_offset = 0;
                copy.m_editData = const_cast<VQ::Edit::ElementData*>(&element);
                copy.m_flags = UIElementFlag;

                // BeginNode attaches to the current parent and then makes the new node current,
                // which is how the next statement gets hold of it.
                m_curParentNode = node;
                BeginNode(node->GetInstance(0), nullptr, &copy, provider);
                InstanceDataNode* uiNode = m_curParentNode;
                // BeginNode stored the first object's address; the others follow in the owner's
                // order, so index i means the same object in both nodes.
                for (std::size_t i = 1; i < node->m_instances.size(); ++i)
                {
                    uiNode->m_instances.push_back(node->GetInstance(i));
                }
                // Taken from this loop because GroupOf looks for the reflected element by address
                // and would not find it if a provider had replaced the edit data.
                uiNode->m_groupElementData = group;
                EndNode();
                ++m_childIndexOverride;
            }
        }
        // Back to appending, so that nodes made by a later walk go to the end of their parent's
        // children.
        m_childIndexOverride = -1;
        m_curParentNode = nullptr;
    }

    // Hands out an edit element that may be changed for one node, filled from the given one or
    // left at its defaults when that is null. The reflected original is shared by every object of
    // the class and must stay untouched. Nodes keep pointers into the record, so records must not
    // move while the tree lives.
    InstanceDataHierarchy::SupplementaryEditData& InstanceDataHierarchy::NewRecord(const VQ::Edit::ElementData* copyOf)
    {
        SupplementaryEditData& record = m_supplementaryEditData.emplace_back();
        if (copyOf)
        {
            record.m_editElement = *copyOf;
        }
        return record;
    }

    // Reads a text attribute from the element's edit data or, when it has none there, from the
    // class-wide data. Empty text and no attribute give the same result, and callers treat both as
    // having no label.
    VQStd::string InstanceDataHierarchy::ReadStringAttribute(const InstanceDataNode& node, VQ::u32 id)
    {
        VQ::Attribute* attribute = node.m_elementEditData ? node.m_elementEditData->FindAttribute(VQ::AttributeId(id)) : nullptr;
        if (!attribute && node.m_classData && node.m_classData->m_editData)
        {
            if (const VQ::Edit::ElementData* classWide = node.m_classData->m_editData->FindElementData(VQ::AttributeId(ClassEditDataId)))
            {
                attribute = classWide->FindAttribute(VQ::AttributeId(id));
            }
        }
        // The objects are tried in turn, with three text types for each. The first successful read
        // ends the search even if its text is empty, so a later object is not asked for a better
        // one.
        for (std::size_t i = 0; attribute && i < node.m_instances.size(); ++i)
        {
            void* instance = node.GetInstance(i);
            VQStd::string text;
            const char* cText = nullptr;
            std::string_view view;
            if (VQ::ReadAttributeValue(attribute, instance, text))
            {
                return text;
            }
            if (VQ::ReadAttributeValue(attribute, instance, cText))
            {
                return cText ? cText : "";
            }
            if (VQ::ReadAttributeValue(attribute, instance, view))
            {
                return VQStd::string(view);
            }
        }
        return {};
    }

    namespace
    {
        constexpr VQ::u32 EnumConstantId = 0xE4F32EED;

        // Answers for exactly the type T, without converting from a related one. A 64-bit unsigned
        // value beyond the signed range wraps, 18446744073709551615 becoming -1; the enum
        // constants are cast the same way, so comparing for equality still works.
        template<class T>
        bool ReadInteger(const VQ::Uuid& typeId, const void* value, VQ::s64& result)
        {
            if (typeId != VQ::VqTypeInfo<T>::Uuid())
            {
                return false;
            }
            result = static_cast<VQ::s64>(*static_cast<const T*>(value));
            return true;
        }

        // Tries the integer types one by one, with char and long listed apart because they are
        // distinct types in C++. The key must have class data and at least one instance, which
        // ReadKeyLabel checks before it gets here.
        bool ReadIntegerKey(const InstanceDataNode& key, VQ::s64& result)
        {
            const VQ::Uuid& id = key.GetClassMetadata()->m_typeId;
            const void* value = key.GetInstance(0);
            return ReadInteger<VQ::u8>(id, value, result) || ReadInteger<VQ::s8>(id, value, result) || ReadInteger<char>(id, value, result)
                || ReadInteger<VQ::u16>(id, value, result) || ReadInteger<VQ::s16>(id, value, result)
                || ReadInteger<VQ::u32>(id, value, result) || ReadInteger<VQ::s32>(id, value, result)
                || ReadInteger<VQ::u64>(id, value, result) || ReadInteger<VQ::s64>(id, value, result)
                || ReadInteger<long>(id, value, result) || ReadInteger<unsigned long>(id, value, result);
        }

        //! The description of the enum constant equal to an integer key, when the key names its enum.
        bool ReadEnumKeyLabel(const InstanceDataNode& key, VQStd::string& label)
        {
            // Stays null when nobody answers the bus request, and the key is then treated as not
            // being an enum.
            VQ::SerializeContext* context = nullptr;
            VQ::ComponentApplicationBus::BroadcastResult(context, &VQ::ComponentApplicationRequests::GetSerializeContext);
            VQ::Uuid enumType;
            if (!context || !context->GetEditContext() || !key.ReadAttribute(VQ::AttributeId(InstanceDataHierarchy::EnumTypeId), enumType))
            {
                return false;
            }
            const VQ::Edit::ElementData* enumData = context->GetEditContext()->GetEnumElementData(enumType);
            VQ::s64 value = 0;
            if (!enumData || !ReadIntegerKey(key, value))
            {
                return false;
            }
            for (const auto& [id, attribute] : enumData->m_attributes)
            {
                if (VQ::u32(id) != EnumConstantId || !attribute)
                {
                    continue;
                }
                // Every enum's constants share one layout, whatever the enum type.
                const auto& constant = static_cast<VQ::AttributeData<VQ::Edit::EnumConstantLayout>*>(attribute)->Get(nullptr);
                // The first constant with this value gives the label, so of two constants that
                // share a value the one listed later does not show.
                if (static_cast<VQ::s64>(constant.m_value) == value)
                {
                    label = constant.m_description;
                    return true;
                }
            }
            // A value without a constant is not an error: the caller goes on to write the key as
            // plain text.
            return false;
        }

        template<class R, class I>
        bool InvokeIndexed(VQ::Attribute* attribute, void* instance, int index, VQStd::string& label)
        {
            // The cast yields null unless the attribute is a function with this very signature, so
            // the caller can try one signature after another.
            auto* function = static_cast<VQ::AttributeFunction<R(I)>*>(attribute->RTTI_AddressOf(VQ::AttributeFunction<R(I)>::TYPEINFO_Uuid()));
            if (!function)
            {
                return false;
            }
            R result = function->Invoke(instance, static_cast<I>(index));
            if constexpr (std::is_same_v<R, const char*>)
            {
                // A null result becomes an empty label and still counts as answered, which ends
                // the caller's search.
                label = result ? result : "";
            }
            else
            {
                label = VQStd::string(result);
            }
            return true;
        }
    } // namespace

    // Asks a function for the label of a container element by index. The attribute sits on the
    // container, but the function is called on the object that holds it, so both are looked up.
    bool InstanceDataHierarchy::ReadIndexedLabel(const InstanceDataNode& node, int index, VQStd::string& label)
    {
        const InstanceDataNode* parent = node.m_parent;
        const InstanceDataNode* owner = parent;
        // Passes over nested containers: for an element of the inner vector of a vector of vectors
        // in class Foo, the parent is the inner vector and the owner is Foo. A container with no
        // such holder above it gives no label.
        while (owner && owner->m_classData && owner->m_classData->m_container)
        {
            owner = owner->m_parent;
        }
        if (!parent || !owner)
        {
            return false;
        }
        VQ::Attribute* attribute =
            parent->m_elementEditData ? parent->m_elementEditData->FindAttribute(VQ::AttributeId(IndexedChildNameLabelOverrideId)) : nullptr;
        if (!attribute && parent->m_classData && parent->m_classData->m_editData)
        {
            if (const VQ::Edit::ElementData* classWide = parent->m_classData->m_editData->FindElementData(VQ::AttributeId(ClassEditDataId)))
            {
                attribute = classWide->FindAttribute(VQ::AttributeId(IndexedChildNameLabelOverrideId));
            }
        }
        for (std::size_t i = 0; attribute && i < owner->m_instances.size(); ++i)
        {
            void* instance = owner->GetInstance(i);
            if (InvokeIndexed<VQStd::string, int>(attribute, instance, index, label) || InvokeIndexed<VQStd::string, std::size_t>(attribute, instance, index, label)
                || InvokeIndexed<const char*, int>(attribute, instance, index, label) || InvokeIndexed<const char*, std::size_t>(attribute, instance, index, label)
                || InvokeIndexed<std::string_view, int>(attribute, instance, index, label)
                || InvokeIndexed<std::string_view, std::size_t>(attribute, instance, index, label))
            {
                return true;
            }
        }
        return false;
    }

    // Finds the text that names a key and value pair. The sources go from the most deliberate to
    // the most general: an override attribute, the enum description, the string itself, then the
    // serializer's text. Apart from the override, they use the key of the first object.
    bool InstanceDataHierarchy::ReadKeyLabel(const InstanceDataNode& key, VQStd::string& label)
    {
        if (!key.m_classData || key.m_instances.empty())
        {
            return false;
        }
        VQStd::string overridden = ReadStringAttribute(key, KeyLabelOverrideId);
        if (!overridden.empty())
        {
            label = overridden;
            return true;
        }
        if (ReadEnumKeyLabel(key, label))
        {
            return true;
        }
        if (key.m_classData->m_typeId == VQ::VqTypeInfo<VQStd::string>::Uuid())
        {
            // An empty string is accepted as a label here, so the pair is not given the "Key" and
            // "Value" role labels that a failed read leads to.
            label = *static_cast<const VQStd::string*>(key.GetInstance(0));
            return true;
        }
        if (!key.m_classElement || !key.m_classData->m_serializer)
        {
            return false;
        }
        // Views the key's own memory as a stream, with the size taken from its class element, so
        // the serializer can read the value in place.
        VQ::IO::MemoryStream in(key.GetInstance(0), key.m_classElement->m_dataSize);
        VQStd::vector<VQ::u8> bytes;
        VQ::IO::ByteContainerStream out(&bytes);
        key.m_classData->m_serializer->DataToText(in, out, false);
        label.assign(bytes.begin(), bytes.end());
        return !label.empty();
    }

    // Gives a node its displayed name and the attributes it takes over from elsewhere, working on
    // a private copy of the edit data. The index is the node's place among its siblings. Nodes
    // that need none of this keep pointing at the reflected data.
    void InstanceDataHierarchy::FixupEditData(InstanceDataNode* node, int siblingIdx)
    {
        const VQ::Serialize::ClassElement* element = node->m_classElement;
        const InstanceDataNode* parent = node->m_parent;
        // True when the node's edit data is no longer the reflected one, as after a provider
        // supplied another or the parent's step below gave the node a role label.
        const bool dynamic = element && element->m_editData && element->m_editData != node->m_elementEditData;
        const bool parentIsContainer = parent && parent->m_classData && parent->m_classData->m_container;
        const bool containerElement = parentIsContainer && parent->m_elementEditData && element
            && !(element->m_flags & VQ::Serialize::ClassElement::FLG_POINTER);
        bool keyValue = false;
        if (!(m_buildFlags & NoKeyValueLabels))
        {
            // Elements of an associative container are taken as pairs by default, and the
            // attribute read next can change that for a single node.
            keyValue = parentIsContainer && parent->m_classData->m_container->GetAssociativeContainerInterface() != nullptr;
            node->ReadAttribute(VQ::AttributeId(KeyValuePairLabelsId), keyValue);
        }

        if (dynamic || containerElement || keyValue)
        {
            VQStd::string label;
            if (!keyValue)
            {
                // Goes upwards from the parent, so the nearest override wins. Containers and
                // ancestors without a visible row are passed through, which lets an owner name
                // elements that are several levels down.
                for (const InstanceDataNode* ancestor = parent; ancestor && label.empty(); ancestor = ancestor->m_parent)
                {
                    label = ReadStringAttribute(*ancestor, ChildLabelOverrideId);
                    // The first ancestor shown as a row of its own ends the search.
                    const bool isContainer = ancestor->m_classData && ancestor->m_classData->m_container;
                    if (label.empty() && !isContainer && CalculateNodeDisplayVisibility(*ancestor, false) == NodeDisplayVisibility::Visible)
                    {
                        break;
                    }
                }
                if (label.empty())
                {
                    label = ReadStringAttribute(*node, NameLabelOverrideId);
                }
                if (label.empty())
                {
                    ReadIndexedLabel(*node, siblingIdx, label);
                }
            }

            // ReadKeyLabel fills the label when it succeeds. When it fails, the pair has no text
            // of its own, so its two children are told apart by role and type, such as "Key<Foo>"
            // and "Value<Bar>".
            if (keyValue && node->m_children.size() == 2 && label.empty() && !ReadKeyLabel(node->m_children.front(), label))
            {
                const char* roles[] = { "Key", "Value" };
                int role = 0;
                for (InstanceDataNode& child : node->m_children)
                {
                    SupplementaryEditData& record = NewRecord(child.m_elementEditData ? node->m_elementEditData : nullptr);
                    // Joined rather than printed into a buffer: a class name of any length is shown whole.
                    record.m_displayLabel = roles[role++];
                    record.m_displayLabel += '<';
                    record.m_displayLabel += child.m_classData && child.m_classData->m_name ? child.m_classData->m_name : "";
                    record.m_displayLabel += '>';
                    record.m_editElement.m_description = nullptr;
                    // Taken once the label is complete, because adding to the string could move
                    // its buffer and leave the name pointing at the old one.
                    record.m_editElement.m_name = record.m_displayLabel.c_str();
                    child.m_elementEditData = &record.m_editElement;
                }
            }

            SupplementaryEditData& record = NewRecord(node->m_elementEditData);
            node->m_elementEditData = &record.m_editElement;
            // Used before attributes are added from elsewhere, so that one already present is
            // neither doubled nor overruled.
            auto lacks = [&record](VQ::AttributeId id)
            {
                for (const auto& pair : record.m_editElement.m_attributes)
                {
                    if (pair.first == id)
                    {
                        return false;
                    }
                }
                return true;
            };
            if (keyValue)
            {
                // Keys that differ only in letter case are different keys: their elements keep apart.
                node->m_identifier = label.empty() ? 0 : VQ::u32(VQ::Crc32(label.c_str(), label.size(), false));
                // Passes on the stored addresses of the pair in all objects, with pointers not
                // followed. The record owns the attribute and the edit element refers to it, so it
                // has to be put into the record first.
                record.m_attributes.emplace_back(new VQ::AttributeData<VQStd::vector<void*>>(node->m_instances));
                record.m_editElement.m_attributes.emplace_back(VQ::AttributeId(PairInstanceAddressesId), record.m_attributes.back().get());
            }
            if (dynamic)
            {
                // What the provider set stays, and the reflected attributes fill in the ids it
                // left out.
                for (const auto& pair : element->m_editData->m_attributes)
                {
                    if (lacks(pair.first))
                    {
                        record.m_editElement.m_attributes.push_back(pair);
                    }
                }
            }
            if (containerElement || !label.empty())
            {
                if (label.empty())
                {
                    char text[32];
                    // Counts from zero: the third element without any other label is shown as
                    // "[2]".
                    std::snprintf(text, sizeof(text), "[%d]", siblingIdx);
                    label = text;
                }
                record.m_displayLabel = label;
                record.m_editElement.m_description = nullptr;
                // A name already in the copied edit data is kept, for example the role label a
                // parent gave this node. The record still holds the new label separately.
                if (!record.m_editElement.m_name)
                {
                    record.m_editElement.m_name = record.m_displayLabel.c_str();
                }
                if (containerElement)
                {
                    // Some attributes on a container are meant for its elements. The parent was
                    // handled first, so its data already includes what it took over itself, and
                    // such attributes can travel down through nested containers.
                    for (const auto& pair : parent->m_elementEditData->m_attributes)
                    {
                        if (pair.second && pair.second->DescribesChildren() && lacks(pair.first))
                        {
                            record.m_editElement.m_attributes.push_back(pair);
                        }
                    }
                }
            }
        }

        int index = 0;
        // The children come last because they read this node's finished edit data, and because a
        // role label set above must be in place before a child makes its own copy.
        for (InstanceDataNode& child : node->m_children)
        {
            FixupEditData(&child, index++);
        }
    }
} // namespace VqToolsFramework
