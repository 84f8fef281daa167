#pragma once
// A manifest entry that fine-tunes how its group's part of the scene is processed.

#include <SceneCore/DataTypes/IManifestObject.h>

#include <VqCore/std/string/string.h>

namespace VQ::SceneAPI::DataTypes
{
    class IRule : public IManifestObject
    {
    public:
        VQ_RTTI(IRule, "{81267F8B-3963-423B-9FF7-D276D82CD110}", IManifestObject);

        ~IRule() override = default;

        //! Lets the rule change the tooltip of the group that carries it; answers
        //! whether it did. By default the text stays as it is.
        virtual bool ModifyTooltip([[maybe_unused]] VQStd::string& tooltip) { return false; }
    };
} // namespace VQ::SceneAPI::DataTypes
