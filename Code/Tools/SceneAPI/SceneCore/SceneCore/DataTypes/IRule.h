#pragma once
// A manifest entry that fine-tunes how its group's part of the scene is processed.

#include <SceneCore/DataTypes/IManifestObject.h>

namespace VQ::SceneAPI::DataTypes
{
    class IRule : public IManifestObject
    {
    public:
        VQ_RTTI(IRule, "{81267F8B-3963-423B-9FF7-D276D82CD110}", IManifestObject);

        ~IRule() override = default;
    };
} // namespace VQ::SceneAPI::DataTypes
