#pragma once
// Markers that the prefab store and load procedures file in the JSON
// settings' metadata, and the asset fix-up of prefab loads. A LinkIdMetadata
// makes the instance serializer write each instance's "LinkId"; an
// InstanceDomMetadata lets an instance that caches the document it was last
// loaded from reload only what changed.

#include <VqCore/Asset/AssetCommon.h>
#include <VqCore/Component/EntityUtils.h>
#include <VqCore/RTTI/RTTI.h>

namespace VqToolsFramework::Prefab
{
    class Instance;
    class InstanceEntityIdMapper;
} // namespace VqToolsFramework::Prefab

namespace VqToolsFramework::Prefab::PrefabDomUtils
{
    class LinkIdMetadata
    {
    public:
        VQ_RTTI(LinkIdMetadata, "{8FF7D299-14E3-41D4-90C5-393A240FAE7C}");
        virtual ~LinkIdMetadata() = default;
    };

    class InstanceDomMetadata
    {
    public:
        VQ_RTTI(InstanceDomMetadata, "{4B509C7B-91B6-4C5E-9696-F7E2C67B6E1B}");
        virtual ~InstanceDomMetadata() = default;
    };

    namespace Internal
    {
        //! A reference stored by path alone (no valid id, a hint) is pointed at
        //! the id the asset catalog has for the path; any other reference, and
        //! a path the catalog does not know, is left as it is.
        void FixUpAssetReference(VQ::Data::Asset<VQ::Data::AssetData>& asset);

        //! True exactly while the mapper reads the instance's own document, so
        //! that components dropped inside its nested instances are not
        //! reported against it. Both must outlive the predicate.
        VQ::DeprecatedComponentMetadata::TrackingCallback MakeDeprecationTrackingPredicate(
            const Instance& instance, const InstanceEntityIdMapper& mapper);
    } // namespace Internal
} // namespace VqToolsFramework::Prefab::PrefabDomUtils
