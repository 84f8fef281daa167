#pragma once
// Per-field upgrade records of data patches: a field renamed (or retyped)
// between two class versions. A class's handler owns its records, grouped by
// field name CRC and from-version, each group ordered by to-version with a
// rename before a retype. Reached as SerializeContext::DataPatchUpgrade etc.
// A retype is a DataPatchTypeUpgrade, which converts the stored values too.

#include <VqCore/Math/Uuid.h>
#include <VqCore/Memory/ClassAllocator.h>
#include <VqCore/Memory/SystemAllocator.h>
#include <VqCore/RTTI/RTTI.h>
#include <VqCore/RTTI/TypeInfo.h>
#include <VqCore/Serialization/AnyTypeRegistry.h>
#include <VqCore/base.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/string/string.h>

#include <string_view>

namespace VQ
{
    class SerializeContext;

    namespace Serialize
    {
        class DataElementNode;

        enum DataPatchUpgradeType : u8
        {
            TypeChange = 0,
            NameChange = 1,
        };

        class DataPatchUpgrade
        {
        public:
            VQ_RTTI(DataPatchUpgrade, "{FD6C4A5C-6B33-4B35-B0E7-5D5E1F4A1C0B}")
            VQ_CLASS_ALLOCATOR(DataPatchUpgrade, SystemAllocator)

            DataPatchUpgrade(std::string_view fieldName, unsigned int fromVersion, unsigned int toVersion);
            virtual ~DataPatchUpgrade() = default;

            bool operator==(const DataPatchUpgrade& other) const;
            //! From-version ascending, then to-version descending, then upgrade type ascending.
            bool operator<(const DataPatchUpgrade& other) const;

            virtual void Apply(SerializeContext& context, DataElementNode& node) const;
            virtual Uuid FromTypeId() const { return Uuid(); }
            virtual Uuid ToTypeId() const { return Uuid(); }
            virtual VQStd::any UpgradeValue(const VQStd::any& value) const { return value; }
            virtual VQStd::string GetNewName() const { return {}; }

            unsigned int FromVersion() const { return m_fromVersion; }
            unsigned int ToVersion() const { return m_toVersion; }
            const VQStd::string& GetFieldName() const { return m_fieldName; }
            u32 GetFieldCRC() const { return m_fieldCrc; }
            DataPatchUpgradeType GetUpgradeType() const { return m_kind; }

        protected:
            VQStd::string m_fieldName;
            u32 m_fieldCrc = 0;
            unsigned int m_fromVersion = 0;
            unsigned int m_toVersion = 0;
            DataPatchUpgradeType m_kind = TypeChange;
        };

        class DataPatchNameUpgrade : public DataPatchUpgrade
        {
        public:
            VQ_RTTI(DataPatchNameUpgrade, "{9A1B7E3D-2C4F-4E8A-8F61-3D7C2B5A9E10}", DataPatchUpgrade)
            VQ_CLASS_ALLOCATOR(DataPatchNameUpgrade, SystemAllocator)

            DataPatchNameUpgrade(unsigned int fromVersion, unsigned int toVersion, std::string_view oldName, std::string_view newName);
            ~DataPatchNameUpgrade() override = default;

            //! Renames the first sub-element named like the old field; the node points at this record's text.
            void Apply(SerializeContext& context, DataElementNode& node) const override;
            VQStd::string GetNewName() const override { return m_newName; }

            bool operator<(const DataPatchUpgrade& other) const { return DataPatchUpgrade::operator<(other); }
            bool operator<(const DataPatchNameUpgrade& other) const { return DataPatchUpgrade::operator<(other); }

        private:
            VQStd::string m_newName;
        };

        //! A field's type changed between two class versions: stored patch values of the
        //! old type are converted with the author's function.
        template<class FromT, class ToT>
        class DataPatchTypeUpgrade : public DataPatchUpgrade
        {
        public:
            VQ_CLASS_ALLOCATOR(DataPatchTypeUpgrade, SystemAllocator)


            DataPatchTypeUpgrade(std::string_view fieldName, unsigned int fromVersion, unsigned int toVersion,
                VQStd::function<ToT(const FromT&)> upgrade)
                : DataPatchUpgrade(fieldName, fromVersion, toVersion)
                , m_upgrade(std::move(upgrade))
            {
                m_kind = TypeChange;
                // Upgraded values must be known by id even when ToT is not reflected as a class.
                RecordAnyType<ToT>(VqTypeInfo<ToT>::Uuid());
            }

            Uuid FromTypeId() const override { return VqTypeInfo<FromT>::Uuid(); }
            Uuid ToTypeId() const override { return VqTypeInfo<ToT>::Uuid(); }
            //! A value of any other type passes unchanged.
            VQStd::any UpgradeValue(const VQStd::any& value) const override
            {
                const FromT* from = VQStd::any_cast<FromT>(&value);
                return from && m_upgrade ? VQStd::any(m_upgrade(*from)) : value;
            }

        private:
            VQStd::function<ToT(const FromT&)> m_upgrade;
        };

        //! To-version ascending; with equal to-versions a rename sorts before a retype.
        struct NodeUpgradeSortFunctor
        {
            bool operator()(const DataPatchUpgrade* lhs, const DataPatchUpgrade* rhs) const;
        };

        class DataPatchUpgradeHandler
        {
        public:
            using UpgradeSet = VQStd::set<DataPatchUpgrade*, NodeUpgradeSortFunctor>;
            using FieldUpgrades = VQStd::map<unsigned int, UpgradeSet>;
            using UpgradeMap = VQStd::unordered_map<u32, FieldUpgrades>;

            DataPatchUpgradeHandler() = default;
            DataPatchUpgradeHandler(const DataPatchUpgradeHandler&) = delete;
            DataPatchUpgradeHandler& operator=(const DataPatchUpgradeHandler&) = delete;
            DataPatchUpgradeHandler(DataPatchUpgradeHandler&& other) noexcept;
            DataPatchUpgradeHandler& operator=(DataPatchUpgradeHandler&& other) noexcept;
            ~DataPatchUpgradeHandler();

            //! Takes the upgrade over; a duplicate is refused and deleted.
            void AddFieldUpgrade(DataPatchUpgrade* upgrade);
            const UpgradeMap& GetUpgrades() const { return m_upgrades; }

        private:
            void DeleteAll();

            UpgradeMap m_upgrades;
        };
    } // namespace Serialize
} // namespace VQ
