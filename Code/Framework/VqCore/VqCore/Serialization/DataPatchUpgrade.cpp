/*
 * Describes changes to a stored field between class versions and keeps them in a table that owns
 * them. An upgrade identifies its field by name CRC and carries a from and a to version; the base
 * Apply does nothing, while the rename edits the matching sub-element of a data node. The handler
 * files upgrades by field CRC and then by from version. Upgrades passed to it must come from new,
 * since it deletes them on destruction, on move assignment or when they repeat one already filed.
 */
#include <VqCore/Serialization/DataPatchUpgrade.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Math/Crc.h>
#include <VqCore/Serialization/DataElementNode.h>

namespace VQ::Serialize
{
    DataPatchUpgrade::DataPatchUpgrade(std::string_view fieldName, unsigned int fromVersion, unsigned int toVersion)
        : m_fieldName(fieldName.data(), fieldName.size())
        , m_fieldCrc(Crc32(fieldName))
        , m_fromVersion(fromVersion)
        , m_toVersion(toVersion)
    {
    }

    bool DataPatchUpgrade::operator==(const DataPatchUpgrade& other) const
    {
        // The new name of a rename is not compared, so two renames of one field over the same
        // versions count as duplicates even if their targets differ.
        return m_fieldCrc == other.m_fieldCrc && m_fromVersion == other.m_fromVersion &&
            m_toVersion == other.m_toVersion && m_kind == other.m_kind;
    }

    // Lower from version first, then the longer jump: 1 to 4 sorts before 1 to 2. The field is not
    // compared, so the order means something only among upgrades of one field.
    bool DataPatchUpgrade::operator<(const DataPatchUpgrade& other) const
    {
        if (m_fromVersion != other.m_fromVersion)
        {
            return m_fromVersion < other.m_fromVersion;
        }
        if (m_toVersion != other.m_toVersion)
        {
            return m_toVersion > other.m_toVersion;
        }
        return m_kind < other.m_kind;
    }

    void DataPatchUpgrade::Apply(SerializeContext&, DataElementNode&) const
    {
    }

    DataPatchNameUpgrade::DataPatchNameUpgrade(
        unsigned int fromVersion, unsigned int toVersion, std::string_view oldName, std::string_view newName)
        : DataPatchUpgrade(oldName, fromVersion, toVersion)
        , m_newName(newName.data(), newName.size())
    {
        m_kind = NameChange;
    }

    void DataPatchNameUpgrade::Apply(SerializeContext&, DataElementNode& node) const
    {
        // Looked up by the CRC of the old name. If the field is missing and the assert does not
        // stop the program, the node is left unchanged.
        const int index = node.FindElement(m_fieldCrc);
        VQ_Assert(index >= 0, "Invalid node. Field %s is not a valid element of class %s (Version %u). Check your reflection function.",
            m_fieldName.c_str(), node.GetNameString() ? node.GetNameString() : "", node.GetVersion());
        if (index >= 0)
        {
            node.GetSubElement(index).SetName(m_newName.c_str());
        }
    }

    // Orders by ascending to version, so an upgrade to 3 comes before one to 5, whatever versions
    // they start from.
    bool NodeUpgradeSortFunctor::operator()(const DataPatchUpgrade* lhs, const DataPatchUpgrade* rhs) const
    {
        if (lhs->ToVersion() != rhs->ToVersion())
        {
            return lhs->ToVersion() < rhs->ToVersion();
        }
        VQ_Assert(lhs->GetUpgradeType() != rhs->GetUpgradeType() || lhs->FromVersion() != rhs->FromVersion(),
            "Data Patch Upgrades with the same from/to version numbers must be different types.");
        // Renames first: a retype addresses the field by its new name.
        return lhs->GetUpgradeType() == NameChange && rhs->GetUpgradeType() != NameChange;
    }

    DataPatchUpgradeHandler::DataPatchUpgradeHandler(DataPatchUpgradeHandler&& other) noexcept
        : m_upgrades(std::move(other.m_upgrades))
    {
        // A moved-from container need not be empty, and a pointer left in it would be deleted a
        // second time by other's destructor.
        other.m_upgrades.clear();
    }

    DataPatchUpgradeHandler& DataPatchUpgradeHandler::operator=(DataPatchUpgradeHandler&& other) noexcept
    {
        // Without this test a self-move would delete the very upgrades it is meant to keep.
        if (this != &other)
        {
            DeleteAll();
            m_upgrades = std::move(other.m_upgrades);
            other.m_upgrades.clear();
        }
        return *this;
    }

    DataPatchUpgradeHandler::~DataPatchUpgradeHandler()
    {
        DeleteAll();
    }

    void DataPatchUpgradeHandler::DeleteAll()
    {
        for (auto& [fieldCrc, fieldUpgrades] : m_upgrades)
        {
            for (auto& [fromVersion, upgrades] : fieldUpgrades)
            {
                for (DataPatchUpgrade* upgrade : upgrades)
                {
                    delete upgrade;
                }
            }
        }
        m_upgrades.clear();
    }

    void DataPatchUpgradeHandler::AddFieldUpgrade(DataPatchUpgrade* upgrade)
    {
        // Equal upgrades share field CRC and from version, so searching this one set is enough to
        // find a duplicate. Both map levels are created on first use.
        UpgradeSet& upgrades = m_upgrades[upgrade->GetFieldCRC()][upgrade->FromVersion()];
        for (const DataPatchUpgrade* existing : upgrades)
        {
            if (*existing == *upgrade)
            {
                VQ_Assert(false, "Duplicate upgrade to field %s from version %u to version %u", upgrade->GetFieldName().c_str(),
                    upgrade->FromVersion(), upgrade->ToVersion());
                // The upgrade filed a second time is the one the table keeps: deleting it would leave the table
                // pointing at freed memory.
                if (existing != upgrade)
                {
                    delete upgrade;
                }
                return;
            }
        }
        upgrades.insert(upgrade);
    }
} // namespace VQ::Serialize
