/*
 * Keeps shared pointers to rules in an ordered vector and tells them apart by object address.
 * AddRule and InsertRule both consult Holds before changing the vector, which is what lets removal
 * by rule stop at the first match. The converter works on serialized nodes rather than live
 * objects and rebuilds a plain rule list in the layout that Reflect registers, so the field name
 * and the element type must stay in step between the two.
 */
#include <SceneCore/Containers/RuleContainer.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Serialization/DataElementNode.h>
#include <VqCore/Serialization/EditContext.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <algorithm>

namespace VQ::SceneAPI::Containers
{
    namespace
    {
        // Editor vocabulary: CRC-32 of the lower-cased attribute names.
        constexpr VQ::u32 ManifestObjectListHandler = 0x895AA9AA;
        constexpr VQ::u32 ContainerCanBeModified = 0xD9948F69;
        constexpr VQ::u32 CollectionName = 0xBBC1C898;
        constexpr VQ::u32 ObjectTypeName = 0x6559E0C0;
        constexpr VQ::u32 Visibility = 0x518E4300;
        constexpr VQ::u32 PropertyVisibilityHide = 0x32AB90F7;
    } // namespace

    // Compares raw object addresses, so two shared pointers to one rule count as the same, while
    // two separate rules with equal contents do not.
    bool RuleContainer::Holds(const DataTypes::IRule* rule) const
    {
        return std::any_of(m_rules.begin(), m_rules.end(), [rule](const Rule& held) { return held.get() == rule; });
    }

    RuleContainer::Rule RuleContainer::GetRule(std::size_t index) const
    {
        if (index >= m_rules.size())
        {
            VQ_Assert(false, "Cannot get rule. Index %i is out of range.", static_cast<int>(index));
            return nullptr;
        }
        return m_rules[index];
    }

    void RuleContainer::AddRule(const Rule& rule)
    {
        // The temporary copy selects the rvalue overload, so the duplicate check lives in one
        // place; passing the parameter itself would call this overload again without end.
        AddRule(Rule(rule));
    }

    void RuleContainer::AddRule(Rule&& rule)
    {
        // The check comes before the move, so a refused rule stays in the caller's pointer.
        if (Holds(rule.get()))
        {
            VQ_Assert(false, "Unable to add rule as it's already been added.");
            return;
        }
        m_rules.push_back(std::move(rule));
    }

    // With three rules held, position 0 puts the new one first, and position 7 is cut to 3 and
    // lands at the end.
    void RuleContainer::InsertRule(const Rule& rule, std::size_t position)
    {
        if (Holds(rule.get()))
        {
            VQ_Assert(false, "Unable to insert rule as it has already been added.");
            return;
        }
        // A position beyond the end appends rather than writing past the list.
        m_rules.insert(m_rules.begin() + static_cast<std::ptrdiff_t>(std::min(position, m_rules.size())), rule);
    }

    void RuleContainer::RemoveRule(std::size_t index)
    {
        // An index at or past the end leaves the list as it is.
        if (index < m_rules.size())
        {
            m_rules.erase(m_rules.begin() + static_cast<std::ptrdiff_t>(index));
        }
    }

    void RuleContainer::RemoveRule(const Rule& rule)
    {
        auto found = std::find_if(m_rules.begin(), m_rules.end(), [&rule](const Rule& held) { return held.get() == rule.get(); });
        if (found != m_rules.end())
        {
            m_rules.erase(found);
        }
    }

    bool RuleContainer::VectorToRuleContainerConverter(VQ::SerializeContext& context, VQ::Serialize::DataElementNode& classElement)
    {
        const int rulesIndex = classElement.FindElement(VQ::Crc32("rules"));
        if (rulesIndex < 0)
        {
            return true;
        }
        VQStd::vector<VQ::Serialize::DataElementNode> rules;
        VQ::Serialize::DataElementNode& oldRules = classElement.GetSubElement(rulesIndex);
        for (int index = 0; index < oldRules.GetNumSubElements(); ++index)
        {
            VQ::Serialize::DataElementNode& pointer = oldRules.GetSubElement(index);
            // A pointer node without a child carries no rule and is dropped: three pointers with
            // the second one empty give two rules.
            if (pointer.GetNumSubElements() > 0)
            {
                rules.push_back(pointer.GetSubElement(0));
            }
        }
        // The rule nodes were copied out above because this removal ends the life of the node
        // oldRules refers to. It also frees the name for the new field.
        classElement.RemoveElement(rulesIndex);

        const int containerIndex = classElement.AddElement<RuleContainer>(context, "rules");
        if (containerIndex < 0)
        {
            return false;
        }
        VQ::Serialize::DataElementNode& container = classElement.GetSubElement(containerIndex);
        // This inner name is the field name Reflect registers for m_rules, so renaming one
        // requires renaming the other.
        const int listIndex = container.AddElement<VQStd::vector<Rule>>(context, "rules");
        if (listIndex < 0)
        {
            return false;
        }
        VQ::Serialize::DataElementNode& list = container.GetSubElement(listIndex);
        for (VQ::Serialize::DataElementNode& rule : rules)
        {
            // Each rule node is wrapped in a new pointer node again, in the old order. A failure
            // here returns false with the old list already removed.
            const int pointerIndex = list.AddElement<Rule>(context, "element");
            if (pointerIndex < 0)
            {
                return false;
            }
            list.GetSubElement(pointerIndex).AddElement(rule);
        }
        return true;
    }

    void RuleContainer::Reflect(VQ::ReflectContext* context)
    {
        auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context);
        if (!serialize)
        {
            return;
        }
        serialize->Class<RuleContainer>()->Version(1)->Field("rules", &RuleContainer::m_rules);
        if (VQ::EditContext* edit = serialize->GetEditContext())
        {
            edit->Class<RuleContainer>("Rule Container", "Description.")
                ->DataElement(ManifestObjectListHandler, &RuleContainer::m_rules, "", "Add or remove entries to fine-tune source file processing.")
                ->Attribute(ContainerCanBeModified, false)
                ->Attribute(CollectionName, "Modifiers")
                ->Attribute(ObjectTypeName, "Modifier")
                ->ElementAttribute(Visibility, PropertyVisibilityHide);
        }
    }
} // namespace VQ::SceneAPI::Containers
