/*
 * Fills the caller's gem list from the settings registry, one entry per field name, reading target
 * names beneath the gem's own key and its source folder from a separate manifest key.
 */
#include <VqFramework/Gem/GemInfo.h>

#include <VqCore/Settings/SettingsRegistry.h>
#include <VqCore/Settings/SettingsRegistryVisitorUtils.h>
#include <VqCore/Settings/Internal/SettingsText.h>

#include <algorithm>

namespace VqFramework
{
    bool GetGemsInfo(VQStd::vector<GemInfo>& gemInfoList, VQ::SettingsRegistryInterface& settingsRegistry)
    {
        using VQ::SettingsRegistryVisitorUtils::VisitArgs;
        using VQ::SettingsRegistryVisitorUtils::VisitResponse;
        VQ::SettingsRegistryVisitorUtils::VisitObject(settingsRegistry,
            [&](const VisitArgs& gemArgs)
            {
                const VQStd::string_view gemName = gemArgs.m_fieldName;
                // Names are compared exactly, case included. A gem already listed is extended in
                // place with no duplicate check, so a second call on the same list repeats its
                // targets and paths.
                auto entry = std::find_if(gemInfoList.begin(), gemInfoList.end(),
                    [gemName](const GemInfo& info) { return VQStd::string_view(info.m_gemName) == gemName; });
                if (entry == gemInfoList.end())
                {
                    // Insertion may reallocate the list, so the iterator is taken from its result.
                    entry = gemInfoList.insert(gemInfoList.end(), GemInfo(VQStd::string(gemName)));
                }
                // This reference stays valid below because the nested visit grows only this entry,
                // not the list.
                GemInfo& gemInfo = *entry;

                // The precision bounds the read, as a view need not be null-terminated:
                // "/ZENO/Gems/Foo" gives "/ZENO/Gems/Foo/Targets".
                const VQStd::string targetsKey = VQStd::string::format("%.*s/Targets",
                    static_cast<int>(gemArgs.m_jsonKeyPath.size()), gemArgs.m_jsonKeyPath.data());
                VQ::SettingsRegistryVisitorUtils::VisitObject(settingsRegistry,
                    [&gemInfo](const VisitArgs& targetArgs)
                    {
                        gemInfo.m_gemTargetNames.emplace_back(targetArgs.m_fieldName);
                        return VisitResponse::Skip;
                    },
                    VQStd::string_view(targetsKey));

                // The name is a field name, not a piece of a path: a '/' or '~' in it would otherwise lead to
                // another gem's entry, or to none.
                VQStd::string pathKey = "/ZENO/Runtime/Manifest/Gems";
                VQ::SettingsInternal::AppendJsonPointerToken(pathKey, gemName);
                pathKey += "/Path";
                VQStd::string gemPath;
                // A gem without a manifest path stays listed, with no source path added.
                if (settingsRegistry.Get(gemPath, VQStd::string_view(pathKey)))
                {
                    gemInfo.m_absoluteSourcePaths.emplace_back(gemPath);
                }
                return VisitResponse::Skip;
            },
            "/ZENO/Gems");
        // The visits' results are ignored, so an empty registry also answers true.
        return true;
    }
} // namespace VqFramework
