#pragma once
// The bookkeeping shared by the tag registries of image and model products:
// a map from tag name to the tag's quality and the assets registered under
// it. Unknown tags are warned about in the registry's window as
// "<kind> tag %s has not been registered"; what a quality change does to the
// registered assets is the registry's own business. `Registry` answers a
// product type's tag bus from such a table.

#include <Lumora/RPI.Reflect/Asset/AssetTagBus.h>

#include <VqCore/Asset/AssetCommon.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/Name/Name.h>
#include <VqCore/Name/NameHash.h>
#include <VqCore/std/containers.h>

#include <algorithm>
#include <memory>

namespace VQ::RPI::AssetTagTable
{
    //! TagDataT has m_quality; Assets names its set of asset ids.
    template<class TagDataT, VQStd::unordered_set<Data::AssetId> TagDataT::*Assets>
    class Table
    {
    public:
        using Map = VQStd::unordered_map<VQ::Name, TagDataT, VQ::NameHash>;

        Table(Map& tags, const char* window, const char* kind)
            : m_tags(tags)
            , m_window(window)
            , m_kind(kind)
        {
        }

        //! The highest quality, with the warning, for a tag that is not registered.
        AssetQuality GetQuality(const VQ::Name& tag) const
        {
            const TagDataT* data = Find(tag);
            return data ? data->m_quality : AssetQualityHighest;
        }

        //! Sorted by their text.
        VQStd::vector<VQ::Name> GetTags() const
        {
            VQStd::vector<VQ::Name> tags;
            tags.reserve(m_tags.size());
            for (const auto& [tag, data] : m_tags)
            {
                tags.push_back(tag);
            }
            std::sort(tags.begin(), tags.end(), [](const VQ::Name& a, const VQ::Name& b) { return a.GetStringView() < b.GetStringView(); });
            return tags;
        }

        void RegisterAsset(const VQ::Name& tag, const Data::AssetId& assetId)
        {
            if (TagDataT* data = Find(tag))
            {
                (data->*Assets).insert(assetId);
            }
        }

        void RegisterTag(const VQ::Name& tag)
        {
            if (m_tags.contains(tag))
            {
                VQ_Warning(m_window, false, "%s tag %s has already been registered", m_kind, tag.GetCStr());
                return;
            }
            m_tags.emplace(tag, TagDataT());
        }

        //! Stores the quality and tells the tag's listeners; the assets to update, or null when nothing changed.
        //! `registry` expires with the registry that owns the map, which a listener may destroy.
        template<class AssetT>
        const VQStd::unordered_set<Data::AssetId>* SetQuality(const VQ::Name& tag, AssetQuality quality, const std::weak_ptr<const bool>& registry)
        {
            TagDataT* data = Find(tag);
            if (!data || data->m_quality == quality)
            {
                return nullptr;
            }
            data->m_quality = quality;
            // A listener may set the tag's quality again while it hears of this one. That call tells every
            // listener of the newer quality and updates the assets itself; this one then tells nobody else of
            // its older quality, which would be the last they heard, and leaves the assets alone. A listener that
            // takes the registry down leaves no newer quality, and no tag to read one from.
            AssetTagNotificationBus<AssetT>::Event(tag,
                [data, quality, &registry](AssetTagNotification<AssetT>* listener)
                {
                    if (registry.expired() || data->m_quality == quality)
                    {
                        listener->OnAssetTagQualityUpdated(quality);
                    }
                });
            if (registry.expired())
            {
                return nullptr;
            }
            return data->m_quality == quality ? &(data->*Assets) : nullptr;
        }

    private:
        TagDataT* Find(const VQ::Name& tag) const
        {
            const auto found = m_tags.find(tag);
            if (found == m_tags.end())
            {
                VQ_Warning(m_window, false, "%s tag %s has not been registered", m_kind, tag.GetCStr());
                return nullptr;
            }
            return &found->second;
        }

        Map& m_tags;
        const char* m_window;
        const char* m_kind;
    };

    //! The tag bus of AssetT answered from Derived's table. Derived gives `Tags()` (its Table) and
    //! `OnQualityChanged(assets)`, what a new quality means for the tag's assets; both may be private
    //! if Derived befriends this class.
    template<class Derived, class AssetT>
    class Registry : public AssetTagBus<AssetT>::Handler
    {
    public:
        AssetQuality GetQuality(VQ::Name tag) const override
        {
            return Self().Tags().GetQuality(tag);
        }

        VQStd::vector<VQ::Name> GetTags() const override
        {
            return Self().Tags().GetTags();
        }

        void RegisterAsset(VQ::Name tag, const Data::AssetId& assetId) override
        {
            Self().Tags().RegisterAsset(tag, assetId);
        }

        void RegisterTag(VQ::Name tag) override
        {
            Self().Tags().RegisterTag(tag);
        }

        void SetQuality(VQ::Name tag, AssetQuality quality) override
        {
            // Held here, not in the registry: a listener that destroys the registry must leave it to be read.
            const std::weak_ptr<const bool> registry = m_alive;
            if (const VQStd::unordered_set<Data::AssetId>* assets = Self().Tags().template SetQuality<AssetT>(tag, quality, registry))
            {
                Derived::OnQualityChanged(*assets);
            }
        }

    private:
        //! Expires with the registry: the tag's listeners are told of a quality from inside SetQuality, and one of
        //! them may destroy the registry, whose table SetQuality must not touch after that.
        std::shared_ptr<const bool> m_alive = std::make_shared<const bool>(true);

        const Derived& Self() const
        {
            return static_cast<const Derived&>(*this);
        }
    };
} // namespace VQ::RPI::AssetTagTable
