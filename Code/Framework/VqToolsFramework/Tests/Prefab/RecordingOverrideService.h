#pragma once
// Stands in for the public prefab override service: reports overrides at the
// property paths and on the components a test lists, and records every
// property question and revert request as "<entity id> <path>".

#include <Prefab/InterfaceStandIn.h>

#include <VqToolsFramework/Prefab/Overrides/PrefabOverridePublicInterface.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace VqTest
{
    class RecordingOverrideService : public VqToolsFramework::Prefab::PrefabOverridePublicInterface
    {
    public:
        using OverrideType = VqToolsFramework::Prefab::OverrideType;

        RecordingOverrideService() { m_standIn.Install(); }

        static std::string Entry(VQ::EntityId entityId, VQStd::string_view path)
        {
            return std::to_string(VQ::u64(entityId)) + " " + std::string(path);
        }

        bool AreOverridesPresent(VQ::EntityId entityId, VQStd::string_view path) override
        {
            m_asked.push_back(Entry(entityId, path));
            return m_overridden.count(std::string(path)) != 0;
        }
        bool AreComponentOverridesPresent(VQ::EntityComponentIdPair pair) override { return m_componentTypes.count(pair.GetComponentId()) != 0; }
        std::optional<OverrideType> GetEntityOverrideType(VQ::EntityId) override { return std::nullopt; }
        std::optional<OverrideType> GetComponentOverrideType(const VQ::EntityComponentIdPair& pair) override
        {
            const auto found = m_componentTypes.find(pair.GetComponentId());
            return found == m_componentTypes.end() ? std::nullopt : std::optional<OverrideType>(found->second);
        }
        bool RevertOverrides(VQ::EntityId entityId, VQStd::string_view path) override
        {
            m_reverted.push_back(Entry(entityId, path));
            return true;
        }
        bool RevertComponentOverrides(const VQ::EntityComponentIdPair&) override { return false; }
        bool ApplyComponentOverrides(const VQ::EntityComponentIdPair&) override { return false; }

        //! Property paths reported overridden.
        std::set<std::string> m_overridden;
        //! Components reported overridden, and how.
        std::map<VQ::ComponentId, OverrideType> m_componentTypes;
        std::vector<std::string> m_asked;
        std::vector<std::string> m_reverted;

    private:
        InterfaceStandIn<VqToolsFramework::Prefab::PrefabOverridePublicInterface> m_standIn{ this };
    };
} // namespace VqTest
