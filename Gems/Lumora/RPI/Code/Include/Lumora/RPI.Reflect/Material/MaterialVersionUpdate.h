#pragma once
// The updates between versions of a material type: each names the version it
// brings a material to and holds ordered actions, "rename" (from, to),
// "renamePrefix" (from, to; the prefix must stand at the start of the name)
// and "setValue" (name, value). They let old property names keep working,
// upgrade materials written for older versions, and are checked as a whole
// when the material type asset is made (ValidateUpdates: versions strictly
// ascending, none above the type's version, no current property name renamed
// away). Messages go to the caller's callback, which may be empty; the few
// said to go to the trace use the window "MaterialVersionUpdate". The lists
// are immutable once built and may be read from any number of threads.

#include <Lumora/RPI.Reflect/Material/MaterialPropertiesLayout.h>
#include <Lumora/RPI.Reflect/Material/MaterialPropertyValue.h>

#include <VqCore/Name/NameHash.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/string/string.h>

#include <cstdint>
#include <initializer_list>
#include <utility>

namespace VQ
{
    class ReflectContext;
}

namespace VQ::RPI
{
    class MaterialAsset;

    using ErrorCallback = VQStd::function<void(const char*)>;

    class MaterialVersionUpdate
    {
    public:
        VQ_TYPE_INFO(VQ::RPI::MaterialVersionUpdate, "{B36E7712-AED8-46AA-AFE0-01F8F884C44A}");

        //! One argument value, with its text as a name when it holds a string.
        class MaterialPropertyValueWrapper
        {
        public:
            VQ_TYPE_INFO(VQ::RPI::MaterialVersionUpdate::MaterialPropertyValueWrapper, "{B56677E7-762C-4CDE-AAA7-1361F487A760}");
            static void Reflect(VQ::ReflectContext* context);

            //! The empty name given for missing arguments.
            static const VQ::Name s_invalidName;

            MaterialPropertyValueWrapper() = default;
            MaterialPropertyValueWrapper(const MaterialPropertyValue& value);

            const MaterialPropertyValue& Get() const { return m_value; }
            //! The name of the text; the empty name, with a trace error, when the value is not a string.
            const VQ::Name& GetAsName() const;

            bool operator==(const MaterialPropertyValueWrapper& other) const { return m_value == other.m_value; }

        private:
            MaterialPropertyValue m_value;
            VQ::Name m_nameCache;
        };

        //! The current properties layout and the renames of the whole list, for checks and upgrades.
        //! Refers to both without owning them.
        class PropertyHelper
        {
        public:
            using RenameFunction = VQStd::function<bool(VQ::Name&)>;

            PropertyHelper(RenameFunction applyAllPropertyRenames, const MaterialPropertiesLayout* layout);

            bool ApplyAllPropertyRenames(VQ::Name& propertyId) const;
            //! "'name'", or "'name' (final name of this property: 'final')" when they differ.
            static VQStd::string FriendlyPropertyName(const VQ::Name& propertyId, const VQ::Name& finalPropertyId);
            //! Casts the value to the form a material asset stores for the property under its final name.
            bool CastToExpectedType(const VQ::Name& propertyId, MaterialPropertyValue& value, const ErrorCallback& onError) const;

        private:
            RenameFunction m_applyAllPropertyRenames;
            const MaterialPropertiesLayout* m_layout = nullptr;
        };

        class Action
        {
        public:
            VQ_TYPE_INFO(VQ::RPI::MaterialVersionUpdate::Action, "{A1FBEB19-EA05-40F0-9700-57D048DF572B}");
            static void Reflect(VQ::ReflectContext* context);

            using ArgsMap = VQStd::unordered_map<VQ::Name, MaterialPropertyValueWrapper, VQ::NameHash>;
            //! An action as a source describes it; "op" holds the operation.
            using ActionDefinition = VQStd::map<VQStd::string, MaterialPropertyValue>;

            //! The empty value given for missing arguments.
            static const MaterialPropertyValue s_invalidValue;

            Action() = default;
            explicit Action(const ActionDefinition& definition);
            Action(std::initializer_list<std::pair<VQStd::string, MaterialPropertyValue>> definition);
            Action(const VQ::Name& operation, std::initializer_list<std::pair<VQ::Name, MaterialPropertyValue>> arguments);

            //! Stores the value under the name, replacing an argument of that name.
            void AddArg(const VQ::Name& argName, const MaterialPropertyValue& value);

            const VQ::Name& GetOperation() const { return m_operation; }
            std::size_t GetArgCount() const { return m_argsMap.size(); }
            const MaterialPropertyValue& GetArg(const VQ::Name& argName) const;
            const VQ::Name& GetArgAsName(const VQ::Name& argName) const;

            bool HasExpectedNumArguments(std::size_t expectedNum, const char* expectedArgs, const ErrorCallback& onError) const;
            bool HasExpectedArgumentAnyType(const VQ::Name& expectedArgName, const ErrorCallback& onError) const;

            //! The action's shape: its operation, the count and the types of its arguments.
            bool Validate(const ErrorCallback& onError = {}) const;
            //! Validate, and for "setValue" also that the value casts to the property's type.
            bool ValidateFully(const PropertyHelper& propertyHelper, const ErrorCallback& onError = {}) const;

            bool operator==(const Action& other) const { return m_argsMap == other.m_argsMap; }

        private:
            bool HasExpectedArgument(const VQ::Name& expectedArgName, const char* expectedType, const ErrorCallback& onError) const;

            ArgsMap m_argsMap;
            VQ::Name m_operation;
        };

        using Actions = VQStd::vector<Action>;
        //! Turns a "setValue" value written in source form into the form a material asset stores.
        using ValueResolver = VQStd::function<MaterialPropertyValue(const VQ::Name& propertyId, const MaterialPropertyValue& value)>;
        using RawPropertyValues = VQStd::vector<std::pair<VQ::Name, MaterialPropertyValue>>;

        static void Reflect(VQ::ReflectContext* context);

        MaterialVersionUpdate() = default;
        explicit MaterialVersionUpdate(uint32_t toVersion);

        uint32_t GetVersion() const { return m_toVersion; }
        void SetVersion(uint32_t toVersion) { m_toVersion = toVersion; }
        const Actions& GetActions() const { return m_actions; }

        //! Appends a copy, its "setValue" value resolved when the action is well formed.
        void AddAction(const Action& action, const ValueResolver& sourceDataResolver = {});

        //! Each action in order, fully when a property helper is given; false at the first failure.
        bool ValidateActions(const PropertyHelper* propertyHelper, const ErrorCallback& onError) const;
        //! Applies this update's renames in order to the name; true when any applied.
        bool ApplyPropertyRenames(VQ::Name& propertyId) const;
        //! Applies this update's "setValue" actions to the raw values (overwriting or appending); false,
        //! leaving what earlier actions wrote, when a value does not cast to its property's type.
        bool ApplySetValues(RawPropertyValues& rawProperties, const PropertyHelper& propertyHelper, const ErrorCallback& onError = {}) const;

    private:
        uint32_t m_toVersion = 0;
        Actions m_actions;
    };

    class MaterialVersionUpdates
    {
    public:
        VQ_TYPE_INFO(VQ::RPI::MaterialVersionUpdates, "{91EBA78E-83F6-4EA5-916A-A3C81B08137C}");
        static void Reflect(VQ::ReflectContext* context);

        void AddVersionUpdate(const MaterialVersionUpdate& versionUpdate);
        std::size_t GetVersionUpdateCount() const { return m_versionUpdates.size(); }
        //! The index must be below the count.
        const MaterialVersionUpdate& GetVersionUpdate(std::size_t index) const { return m_versionUpdates[index]; }

        //! Every update's renames in list order; true when any applied.
        bool ApplyPropertyRenames(VQ::Name& propertyId) const;
        //! A property helper over the layout whose renames are this list's; it must not outlive either.
        MaterialVersionUpdate::PropertyHelper MakePropertyHelper(const MaterialPropertiesLayout* layout) const;
        bool ValidateUpdates(uint32_t materialTypeVersion, const MaterialPropertiesLayout* layout, const ErrorCallback& onError) const;

        //! Brings a material's values set by name to this list's newest version: renames from every update, values
        //! only from updates newer than the material's (known) version; stamps the last update's version.
        //! Nothing changes when the list does not validate. True when any name or value changed.
        bool ApplyVersionUpdates(MaterialAsset& materialAsset, const ErrorCallback& onError) const;

    private:
        VQStd::vector<MaterialVersionUpdate> m_versionUpdates;
    };
} // namespace VQ::RPI
