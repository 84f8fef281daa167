#pragma once
// Brings the addresses and values of a stored data patch up to the class
// layouts of the running program: the field renames and retypes that class
// authors filed with their classes are applied to each address step, chosen
// by the version the step's owner had when the patch was made.

#include <VqCore/Serialization/DataPatchAddress.h>
#include <VqCore/Serialization/DataPatchUpgrade.h>

namespace VQ
{
    class DataPatchUpgradeManager
    {
    public:
        using UpgradeList = VQStd::vector<const Serialize::DataPatchUpgrade*>;

        //! The upgrades of one class, for data written at dataVersion. The context names classes
        //! in renamed steps (the application's when null).
        DataPatchUpgradeManager(const Serialize::DataPatchUpgradeHandler::UpgradeMap* upgrades, unsigned int dataVersion,
            SerializeContext* context = nullptr);

        //! The upgrades that apply to the step, in the order they apply.
        UpgradeList GetApplicableUpgrades(const DataPatchInternal::AddressTypeElement& element) const;
        //! With an empty list the applicable upgrades are computed first.
        void ApplyUpgrades(DataPatchInternal::AddressTypeElement& element, UpgradeList upgrades) const;
        //! Upgrades the step, and converts the value through every retype among the upgrades.
        void UpgradeElementAndValue(DataPatchInternal::AddressTypeElement& element, VQStd::any& value) const;

    private:
        const Serialize::DataPatchUpgrade* FindTypeChange(u32 fieldCrc, unsigned int version) const;
        const Serialize::DataPatchUpgrade* FindNameChange(u32 fieldCrc, unsigned int version) const;
        const Serialize::DataPatchUpgrade* Find(u32 fieldCrc, unsigned int version, Serialize::DataPatchUpgradeType kind) const;

        const Serialize::DataPatchUpgradeHandler::UpgradeMap* m_upgrades;
        unsigned int m_dataVersion;
        SerializeContext* m_context;
    };

    //! The per-address walk that DataPatch::Apply runs on a working copy of each entry.
    void UpgradeDataPatch(SerializeContext* context, const Uuid& targetClassId, unsigned int targetClassVersion,
        DataPatchInternal::AddressType& address, VQStd::any& value);
} // namespace VQ
