/*
 * Decides where a property's change handler runs and turns its answer into a refresh level. The
 * class id taken from the handler's function type picks a node by walking up the parents, and a
 * container node then gives way to its parent. The invoking step first tries to read a value from
 * the handler and falls back to a direct call when the result is zero. No state is kept but two
 * flags that silence repeated warnings.
 */
#include <VqToolsFramework/UI/PropertyEditor/PropertyChangeNotification.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/RTTI/AttributeReader.h>

namespace VqToolsFramework
{
    namespace
    {
        // The position of an id in this table is the numeric refresh level returned for it, so the
        // order must follow the PropertyModificationRefreshLevel enum and the loop bound of 4 must
        // follow the length.
        constexpr VQ::u32 LevelIds[] = { 0x98a5045b, 0x28e720d4, 0xcbc2147c, 0xefbc823c };

        template<class Signature>
        VQ::AttributeFunction<Signature>* AsFunction(VQ::Attribute* attribute)
        {
            // The cast is right only because the lookup asks for the id of this same signature;
            // for another signature the result is null, which the callers use as their test.
            return attribute ? static_cast<VQ::AttributeFunction<Signature>*>(
                                   attribute->RTTI_AddressOf(VQ::AttributeFunction<Signature>::TYPEINFO_Uuid()))
                             : nullptr;
        }
    } // namespace

    VQ::Uuid ChangeNotifyOwningClass(VQ::Attribute* attribute)
    {
        if (auto* plain = AsFunction<void()>(attribute))
        {
            return plain->GetInstanceType();
        }
        if (auto* number = AsFunction<VQ::u32()>(attribute))
        {
            return number->GetInstanceType();
        }
        if (auto* crc = AsFunction<VQ::Crc32()>(attribute))
        {
            return crc->GetInstanceType();
        }
        return VQ::Uuid();
    }

    InstanceDataNode* FindNotificationTarget(InstanceDataNode* node, const VQ::Uuid& owningClass)
    {
        if (owningClass.IsNull())
        {
            return node;
        }
        for (InstanceDataNode* owner = node; owner; owner = owner->GetParent())
        {
            const VQ::Serialize::ClassData* classData = owner->GetClassMetadata();
            // With RTTI a derived class matches too: for a handler of class Base on a float inside
            // a Derived object, the float's node fails and the Derived parent is returned. Without
            // RTTI only an identical type id matches.
            if (classData && (classData->m_azRtti ? classData->m_azRtti->IsTypeOf(owningClass) : classData->m_typeId == owningClass))
            {
                return owner;
            }
        }
        return nullptr;
    }

    InstanceDataNode* NotificationInstanceNode(InstanceDataNode* target)
    {
        if (target && target->GetClassMetadata() && target->GetClassMetadata()->m_container)
        {
            return target->GetParent();
        }
        return target;
    }

    std::string_view NotificationNodeName(const InstanceDataNode& node)
    {
        if (const VQ::Edit::ElementData* edit = node.GetElementEditMetadata(); edit && edit->m_name)
        {
            return edit->m_name;
        }
        return node.GetClassMetadata() && node.GetClassMetadata()->m_name ? node.GetClassMetadata()->m_name : "";
    }

    PropertyModificationRefreshLevel InvokeChangeNotification(
        VQ::Attribute* attribute, void* instance, std::size_t index, const InstanceDataNode& namedNode)
    {
        VQ::u32 answer = 0;
        VQ::Crc32 crc;
        // The Crc32 read is tried only when the u32 read fails, so a handler that has answered is
        // not read a second time. When both fail, answer stays 0 and selects the direct calls
        // below.
        if (!VQ::ReadAttributeValue(attribute, instance, answer) && VQ::ReadAttributeValue(attribute, instance, crc))
        {
            answer = crc;
        }
        for (VQ::u32 level = 0; level < 4; ++level)
        {
            if (answer == LevelIds[level])
            {
                return static_cast<PropertyModificationRefreshLevel>(level);
            }
        }
        const std::string_view name = NotificationNodeName(namedNode);
        if (answer == 0)
        {
            if (auto* plain = AsFunction<void()>(attribute))
            {
                plain->Invoke(instance);
            }
            else if (auto* indexed = AsFunction<void(std::size_t)>(attribute))
            {
                indexed->Invoke(instance, index);
            }
            else
            {
                static bool warned = false;
                VQ_Warning("Property Editor", warned,
                    "Unable to invoke change notification handler for %.*s. Handler must return void, or the CRC of one of the following "
                    "refresh levels: RefreshNone, RefreshValues, RefreshAttributesAndValues, RefreshEntireTree.",
                    int(name.size()), name.data());
                warned = true;
            }
            return RefreshNone;
        }
        static bool warned = false;
        VQ_Warning("Property Editor", warned,
            "Invalid value returned from change notification handler for %.*s. A CRC of one of the following refresh levels "
            "should be returned: RefreshNone, RefreshValues, RefreshAttributesAndValues, RefreshEntireTree.",
            int(name.size()), name.data());
        warned = true;
        return RefreshNone;
    }
} // namespace VqToolsFramework
