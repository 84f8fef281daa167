/*
 * Selects the upgrade records that lie ahead of a stored version and applies them to address steps
 * and values. UpgradeDataPatch goes through an address from its last step to its first and builds,
 * for each step, a manager over the records of the step's owner at the owner's recorded version.
 * The manager chains those records with one cursor for renames and one for retypes, then rewrites
 * the step; a value is converted only along with the last step. The order matters because an owner
 * must still carry its recorded type and version when its child is handled.
 */
#include <VqCore/Serialization/DataPatchUpgradeManager.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Math/Crc.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <algorithm>

namespace VQ
{
    using DataPatchInternal::AddressType;
    using DataPatchInternal::AddressTypeElement;
    using Serialize::DataPatchUpgrade;

    // Only the pointers are stored, so the map and the context must outlive the manager.
    DataPatchUpgradeManager::DataPatchUpgradeManager(
        const Serialize::DataPatchUpgradeHandler::UpgradeMap* upgrades, unsigned int dataVersion, SerializeContext* context)
        : m_upgrades(upgrades)
        , m_dataVersion(dataVersion)
        , m_context(context)
    {
    }

    const DataPatchUpgrade* DataPatchUpgradeManager::Find(u32 fieldCrc, unsigned int version, Serialize::DataPatchUpgradeType kind) const
    {
        if (!m_upgrades)
        {
            return nullptr;
        }
        const auto field = m_upgrades->find(fieldCrc);
        if (field == m_upgrades->end())
        {
            return nullptr;
        }
        // The map is keyed by from-version, so records that start before the version are passed
        // over: at version 3 a record 2 to 5 is skipped, while 3 to 4 is found before 5 to 6.
        for (auto entry = field->second.lower_bound(version); entry != field->second.end(); ++entry)
        {
            for (const DataPatchUpgrade* upgrade : entry->second)
            {
                // Requiring a to-version above the given one makes a cursor strictly grow with
                // each hit, which is what ends the loop in GetApplicableUpgrades.
                if (upgrade->GetUpgradeType() == kind && upgrade->ToVersion() > version)
                {
                    return upgrade;
                }
            }
        }
        return nullptr;
    }

    const DataPatchUpgrade* DataPatchUpgradeManager::FindTypeChange(u32 fieldCrc, unsigned int version) const
    {
        return Find(fieldCrc, version, Serialize::TypeChange);
    }

    const DataPatchUpgrade* DataPatchUpgradeManager::FindNameChange(u32 fieldCrc, unsigned int version) const
    {
        return Find(fieldCrc, version, Serialize::NameChange);
    }

    DataPatchUpgradeManager::UpgradeList DataPatchUpgradeManager::GetApplicableUpgrades(const AddressTypeElement& element) const
    {
        UpgradeList result;
        if (!m_upgrades || m_upgrades->empty())
        {
            return result;
        }
        u32 fieldCrc = static_cast<u32>(element.m_key);
        // With separate cursors a rename does not hide a retype of the same span. From data
        // version 1, a rename A to B (1 to 2) leaves typeCursor at 1, so a retype filed under B
        // for 1 to 2 is still found.
        unsigned int typeCursor = m_dataVersion;
        unsigned int nameCursor = m_dataVersion;
        // A rename wins only when it starts strictly earlier than the retype.
        auto next = [&]() -> const DataPatchUpgrade*
        {
            const DataPatchUpgrade* typeChange = FindTypeChange(fieldCrc, typeCursor);
            const DataPatchUpgrade* nameChange = FindNameChange(fieldCrc, nameCursor);
            // On a tie the retype goes first: the rename switches fieldCrc, after which a retype
            // filed under the old name would no longer be found.
            if (nameChange && (!typeChange || nameChange->FromVersion() < typeChange->FromVersion()))
            {
                return nameChange;
            }
            return typeChange;
        };
        for (const DataPatchUpgrade* candidate = next(); candidate; candidate = next())
        {
            switch (candidate->GetUpgradeType())
            {
            case Serialize::NameChange:
                nameCursor = candidate->ToVersion();
                fieldCrc = static_cast<u32>(Crc32(std::string_view(candidate->GetNewName())));
                break;
            case Serialize::TypeChange:
                typeCursor = candidate->ToVersion();
                break;
            default:
                VQ_Assert(false, "Unknown data patch upgrade type: %u", static_cast<unsigned int>(candidate->GetUpgradeType()));
                return result;
            }
            result.push_back(candidate);
        }
        return result;
    }

    void DataPatchUpgradeManager::ApplyUpgrades(AddressTypeElement& element, UpgradeList upgrades) const
    {
        if (upgrades.empty())
        {
            upgrades = GetApplicableUpgrades(element);
        }
        for (const DataPatchUpgrade* upgrade : upgrades)
        {
            // The step's version never goes back: a step at 5 stays at 5 through an upgrade to 3,
            // while a step at 2 becomes 3.
            const u32 version = std::max(element.m_typeVersion, static_cast<u32>(upgrade->ToVersion()));
            if (upgrade->GetUpgradeType() == Serialize::NameChange)
            {
                // GetNewName returns by value, so the local keeps the text alive while the
                // string_view into it is used.
                const VQStd::string newName = upgrade->GetNewName();
                element = AddressTypeElement(std::string_view(newName.data(), newName.size()), version, element, m_context);
            }
            else
            {
                // Retypes form a chain: the to-type that one leaves on the step must be the
                // from-type of the next.
                VQ_Assert(element.m_typeId == upgrade->FromTypeId(),
                    "Data Patch Upgrade Failure: address element type does not match the from type of the upgrade.");
                element = AddressTypeElement(upgrade->ToTypeId(), version, element);
            }
        }
    }

    void DataPatchUpgradeManager::UpgradeElementAndValue(AddressTypeElement& element, VQStd::any& value) const
    {
        // The list is taken before the step changes and serves both loops; computed again
        // afterwards it would start from the new key and could miss the retypes the value still
        // needs.
        const UpgradeList upgrades = GetApplicableUpgrades(element);
        ApplyUpgrades(element, upgrades);
        for (const DataPatchUpgrade* upgrade : upgrades)
        {
            if (upgrade->GetUpgradeType() == Serialize::TypeChange)
            {
                value = upgrade->UpgradeValue(value);
            }
        }
    }

    void UpgradeDataPatch(
        SerializeContext* context, const Uuid& targetClassId, unsigned int targetClassVersion, AddressType& address, VQStd::any& value)
    {
        // An empty address leaves here too, as any_of over nothing is false, so front() and size()
        // - 1 below have a step to work on.
        const bool hasTypedStep =
            std::any_of(address.begin(), address.end(), [](const AddressTypeElement& element) { return !element.m_typeId.IsNull(); });
        if (!context || !hasTypedStep)
        {
            return; // the oldest form records no types to choose upgrades by
        }
        // A class the context does not know gives no manager, and the step it owns is left as
        // recorded.
        auto managerOf = [context](const Uuid& classId, unsigned int version) -> VQStd::optional<DataPatchUpgradeManager>
        {
            const Serialize::ClassData* classData = context->FindClassData(classId);
            if (!classData)
            {
                return std::nullopt;
            }
            return DataPatchUpgradeManager(&classData->m_dataPatchUpgrader.GetUpgrades(), version, context);
        };

        if (address.size() == 1)
        {
            if (auto manager = managerOf(targetClassId, targetClassVersion))
            {
                manager->UpgradeElementAndValue(address.front(), value);
            }
            return;
        }
        // From the end towards the root: each step's upgrades are chosen by its owner as it was
        // recorded, before that owner is itself upgraded.
        const std::size_t last = address.size() - 1;
        if (auto manager = managerOf(address[last - 1].m_typeId, address[last - 1].m_typeVersion))
        {
            manager->UpgradeElementAndValue(address[last], value);
        }
        // The first step has no owner inside the address and is left to the target class below.
        // With two steps last is 1, the loop starts at 0 and does not run, so the unsigned index
        // never wraps.
        for (std::size_t step = last - 1; step >= 1; --step)
        {
            if (auto manager = managerOf(address[step - 1].m_typeId, address[step - 1].m_typeVersion))
            {
                manager->ApplyUpgrades(address[step], {});
            }
        }
        if (auto manager = managerOf(targetClassId, targetClassVersion))
        {
            manager->ApplyUpgrades(address.front(), {});
        }
    }
} // namespace VQ
