#pragma once
// Turns a prefab template into spawnable assets without the asset pipeline:
// a copy of the template's DOM goes into a fresh processor context as a
// document named after the spawnable, a processing stack loaded from a named
// profile runs over it, and the products, ownership included, go to an
// in-memory spawnable container that registers them as assets. Shared by the
// in-memory asset processor and the prefab converter, which differ only in
// the name their assertions carry and whether products are announced.
//
// Created inactive. Activate loads the stack and takes the prefab services;
// Deactivate drops every in-memory spawnable, the profile, the services and
// the stack, so a later Activate starts afresh and nothing runs on services
// that were let go. Every failure of a creation is returned as the outcome's
// error text and adds nothing to the container; so does a creation whose
// announcement a listener answered by deactivating or destroying the converter.
// Editor main thread; no locks.

#include <VqToolsFramework/Prefab/PrefabIdTypes.h>
#include <VqToolsFramework/Prefab/Spawnable/PrefabConversionPipeline.h>

#include <VqFramework/Spawnable/InMemorySpawnableAssetContainer.h>

#include <VqCore/base.h>
#include <VqCore/std/string/string.h>

namespace VqToolsFramework::Prefab
{
    class PrefabLoaderInterface;
    class PrefabSystemComponentInterface;
} // namespace VqToolsFramework::Prefab

namespace VqToolsFramework::Prefab::PrefabConversionUtils
{
    class InMemorySpawnableConversion
    {
    public:
        using CreateSpawnableResult = VqFramework::InMemorySpawnableAssetContainer::CreateSpawnableResult;

        InMemorySpawnableConversion(const InMemorySpawnableConversion&) = delete;
        InMemorySpawnableConversion& operator=(const InMemorySpawnableConversion&) = delete;

        //! The profile's text is copied: the caller's text may change or go.
        bool Activate(VQStd::string_view stackProfile);
        void Deactivate();
        bool IsActivated() const { return m_pipeline.IsLoaded(); }
        VQStd::string_view GetStackProfile() const { return m_stackProfile; }

        //! The stored root spawnable "<spawnableName>.spawnable"; with the load
        //! flag the container also loads the assets the products refer to.
        CreateSpawnableResult CreateInMemorySpawnableAsset(TemplateId templateId, VQStd::string_view spawnableName, bool loadReferencedAssets);
        //! The same for the template registered under the prefab's source path.
        CreateSpawnableResult CreateInMemorySpawnableAsset(
            VQStd::string_view prefabFilePath, VQStd::string_view spawnableName, bool loadReferencedAssets);

        VqFramework::InMemorySpawnableAssetContainer& GetAssetContainer() { return m_assetContainer; }
        const VqFramework::InMemorySpawnableAssetContainer& GetAssetContainerConst() const { return m_assetContainer; }

    protected:
        //! The class name heads the assertion texts; announcing products
        //! broadcasts each spawnable before the container takes it.
        InMemorySpawnableConversion(const char* className, bool announceProducts);
        ~InMemorySpawnableConversion();

    private:
        VqFramework::InMemorySpawnableAssetContainer m_assetContainer;
        PrefabConversionPipeline m_pipeline;
        VQStd::string m_stackProfile;
        PrefabSystemComponentInterface* m_prefabSystemComponentInterface = nullptr;
        PrefabLoaderInterface* m_loaderInterface = nullptr;
        const char* m_className;
        bool m_announceProducts;
        //! Counts activations and deactivations: a listener of the announcements may do either, and products
        //! prepared under the earlier one must not reach the container afterwards.
        VQ::u64 m_activationCount = 0;
        //! Set while products are announced: a listener may destroy this object.
        bool* m_destroyedWhileAnnouncing = nullptr;
    };
} // namespace VqToolsFramework::Prefab::PrefabConversionUtils
