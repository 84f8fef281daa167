/*
 * Runs a prefab template through the processing stack and registers the resulting assets in
 * memory. Activate has to come first, since creation needs both the loaded stack and the prefab
 * services. The path form of creation only resolves a template id and then hands over to the id
 * form, which does the conversion in a local context, optionally announces the spawnables, and
 * gives the container all assets at the end. Because listeners run in the middle of this, the
 * destroyed flag and the activation count tell the creation whether it may still touch its own
 * members.
 */
#include <VqToolsFramework/Prefab/Spawnable/InMemorySpawnableConversion.h>

#include <VqToolsFramework/Prefab/PrefabLoader/PrefabLoaderInterface.h>
#include <VqToolsFramework/Prefab/PrefabSystemComponentInterface.h>
#include <VqToolsFramework/Prefab/Spawnable/PrefabDocument.h>
#include <VqToolsFramework/Prefab/Spawnable/PrefabProcessorContext.h>
#include <VqToolsFramework/Prefab/Spawnable/PrefabToInMemorySpawnableNotificationBus.h>
#include <VqToolsFramework/Prefab/Template/Template.h>

#include <VqFramework/Spawnable/Spawnable.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Interface/Interface.h>
#include <VqCore/Utils/DestroyedWhileCalling.h>

namespace VqToolsFramework::Prefab::PrefabConversionUtils
{
    namespace
    {
        // The precision of "%.*s" is an int, and a string view need not end in a null, so its
        // length has to go with it.
        int Length(VQStd::string_view text)
        {
            return static_cast<int>(text.size());
        }
    } // namespace

    InMemorySpawnableConversion::InMemorySpawnableConversion(const char* className, bool announceProducts)
        : m_className(className)
        , m_announceProducts(announceProducts)
    {
    }

    InMemorySpawnableConversion::~InMemorySpawnableConversion()
    {
        // Comes first so that a creation still on the call stack, waiting for a listener to
        // return, learns that its object is gone.
        VQ::DestroyedWhileCalling::MarkDestroyed(m_destroyedWhileAnnouncing);
        m_assetContainer.ClearAllInMemorySpawnableAssets();
        m_stackProfile.clear();
        m_prefabSystemComponentInterface = nullptr;
        m_loaderInterface = nullptr;
    }

    bool InMemorySpawnableConversion::Activate(VQStd::string_view stackProfile)
    {
        // Active means that the pipeline holds a loaded stack, so a second call without Deactivate
        // in between breaks the precondition.
        VQ_Assert(!IsActivated(), "%s - Unable to activate an instance of %s as the instance is already active.", m_className, m_className);

        m_prefabSystemComponentInterface = VQ::Interface<PrefabSystemComponentInterface>::Get();
        VQ_Assert(m_prefabSystemComponentInterface, "%s - Could not retrieve instance of PrefabSystemComponentInterface", m_className);

        m_loaderInterface = VQ::Interface<PrefabLoaderInterface>::Get();
        VQ_Assert(m_loaderInterface, "%s - Could not retrieve instance of PrefabLoaderInterface", m_className);

        ++m_activationCount;
        // Stored before loading and kept if loading fails, so that a later creation can name the
        // key in its error.
        m_stackProfile.assign(stackProfile.data(), stackProfile.size());
        return m_pipeline.LoadStackProfile(m_stackProfile);
    }

    void InMemorySpawnableConversion::Deactivate()
    {
        // Raising the count here makes a creation that is in the middle of announcing give up, so
        // its products cannot refill the container emptied below.
        ++m_activationCount;
        m_assetContainer.ClearAllInMemorySpawnableAssets();
        m_stackProfile.clear();
        m_prefabSystemComponentInterface = nullptr;
        m_loaderInterface = nullptr;
        // Without its services a loaded stack must not count as active: the
        // next Activate loads it again and takes the services anew.
        m_pipeline = PrefabConversionPipeline();
    }

    InMemorySpawnableConversion::CreateSpawnableResult InMemorySpawnableConversion::CreateInMemorySpawnableAsset(
        TemplateId templateId, VQStd::string_view spawnableName, bool loadReferencedAssets)
    {
        if (!m_pipeline.IsLoaded())
        {
            return CreateSpawnableResult::Failure(VQStd::string::format(
                "Failed to create a prefab processing stack from key '%.*s'.", Length(m_stackProfile), m_stackProfile.data()));
        }
        // Checked ahead of the conversion, so a name already in use costs no processing and
        // reaches no listener.
        if (m_assetContainer.HasInMemorySpawnableAsset(spawnableName))
        {
            return CreateSpawnableResult::Failure(
                VQStd::string::format("In-memory Spawnable '%.*s' already exists.", Length(spawnableName), spawnableName.data()));
        }
        // Activate only asserts that the service exists, so the pointer can be null even with a
        // loaded stack.
        if (!m_prefabSystemComponentInterface)
        {
            return CreateSpawnableResult::Failure(
                VQStd::string::format("%s - Could not retrieve instance of PrefabSystemComponentInterface", m_className));
        }
        TemplateReference prefabTemplate = m_prefabSystemComponentInterface->FindTemplate(templateId);
        if (!prefabTemplate.has_value())
        {
            return CreateSpawnableResult::Failure(VQStd::string::format(
                "Could not get Template DOM for given Template's id %llu .", static_cast<unsigned long long>(templateId)));
        }

        // Shared by the two failures below: a document that could not be set up and a run without
        // a usable result.
        const VQStd::string conversionFailure = VQStd::string::format(
            "Failed to convert the prefab into assets. Please confirm that the '%.*s' prefab processor stack is capable of producing a "
            "usable product asset.",
            Length(m_stackProfile), m_stackProfile.data());

        PrefabProcessorContext context(VQ::Uuid::CreateRandom());
        // The document carries the spawnable's name. It is moved into the context below and must
        // not be used after that.
        PrefabDocument document{ VQStd::string(spawnableName) };
        // A template that cannot be loaded would otherwise convert as an empty prefab.
        if (!document.SetPrefabDom(prefabTemplate->get().GetPrefabDom()) || !context.AddPrefab(std::move(document)))
        {
            return CreateSpawnableResult::Failure(conversionFailure);
        }

        m_pipeline.ProcessPrefab(context);

        PrefabProcessorContext::ProcessedObjectStoreContainer& processedObjects = context.GetProcessedObjects();
        // Both tests are needed: a run may report success and still leave no products, and there
        // would be nothing to register.
        if (!context.HasCompletedSuccessfully() || processedObjects.empty())
        {
            return CreateSpawnableResult::Failure(conversionFailure);
        }

        const VQ::Uuid spawnableType = VQ::VqTypeInfo<VqFramework::Spawnable>::Uuid();
        if (m_announceProducts)
        {
            // The products stay with the context while listeners hear of them: should a listener destroy or
            // deactivate this object, they go with the context instead of reaching a container that is gone or
            // was emptied a moment ago.
            const VQ::DestroyedWhileCalling watch(m_destroyedWhileAnnouncing);
            // A count rather than IsActivated, which would miss a listener that deactivates and
            // activates again. If the count was 1 before the broadcast, it is 3 afterwards,
            // although the converter is active in both cases.
            const VQ::u64 activation = m_activationCount;
            for (ProcessedObjectStore& product : processedObjects)
            {
                // Only spawnables are announced, but the loop further down registers every product
                // with an asset. Of one spawnable, one asset of another type and one product
                // without an asset, one is announced and two are registered.
                if (!product.HasAsset() || product.GetAssetType() != spawnableType)
                {
                    continue;
                }
                if (const auto* spawnable = VQ::RttiCast<VqFramework::Spawnable>(&product.GetAsset()))
                {
                    PrefabToInMemorySpawnableNotificationBus::Broadcast(
                        &PrefabToInMemorySpawnableNotifications::OnInMemorySpawnablePrepared, *spawnable, product.GetId());
                }
                // Has to be tested before the activation count, which is a member and must not be
                // read once the object is gone. The error text therefore uses only the caller's
                // name. Testing after each broadcast also keeps the remaining products from being
                // announced.
                if (watch.Destroyed())
                {
                    return CreateSpawnableResult::Failure(VQStd::string::format(
                        "In-memory Spawnable '%.*s' was not created: its converter was destroyed while its products were announced.",
                        Length(spawnableName), spawnableName.data()));
                }
                if (activation != m_activationCount)
                {
                    return CreateSpawnableResult::Failure(VQStd::string::format(
                        "In-memory Spawnable '%.*s' was not created: its converter was deactivated while its products were announced.",
                        Length(spawnableName), spawnableName.data()));
                }
            }
        }

        VqFramework::InMemorySpawnableAssetContainer::AssetDataInfoContainer assets;
        assets.reserve(processedObjects.size());
        // The entries in the asset list carry raw pointers, so this vector holds the references
        // until the container call has returned.
        VQStd::vector<ProcessedObjectStore::AssetPtr> released;
        released.reserve(processedObjects.size());
        for (ProcessedObjectStore& product : processedObjects)
        {
            if (!product.HasAsset())
            {
                continue;
            }
            VQ::Data::AssetInfo info;
            // The id and type are read before ReleaseAsset, which takes the asset away from the
            // product.
            info.m_assetId = product.GetAsset().GetId();
            info.m_assetType = product.GetAssetType();
            info.m_sizeBytes = 0;
            // The product's id serves as its path, the same id that listeners received.
            info.m_relativePath = product.GetId();
            released.push_back(product.ReleaseAsset());
            assets.emplace_back(released.back().get(), std::move(info));
        }
        // The products' holds go once the container has taken its references, or released what it refused.
        return m_assetContainer.CreateInMemorySpawnableAsset(assets, loadReferencedAssets, VQStd::string(spawnableName));
    }

    InMemorySpawnableConversion::CreateSpawnableResult InMemorySpawnableConversion::CreateInMemorySpawnableAsset(
        VQStd::string_view prefabFilePath, VQStd::string_view spawnableName, bool loadReferencedAssets)
    {
        // In either case the id form returns an error before it would look up the invalid id
        // passed here.
        if (!m_pipeline.IsLoaded() || !m_prefabSystemComponentInterface)
        {
            // The template-id form reports why it cannot run.
            return CreateInMemorySpawnableAsset(InvalidTemplateId, spawnableName, loadReferencedAssets);
        }
        if (!m_loaderInterface)
        {
            return CreateSpawnableResult::Failure(VQStd::string::format("%s - Could not retrieve instance of PrefabLoaderInterface", m_className));
        }
        // Templates are looked up by relative path, so the caller's path is converted first, read
        // with '/' as its separator.
        const VQ::IO::Path relativePath = m_loaderInterface->GenerateRelativePath(VQ::IO::PathView(prefabFilePath, '/'));
        const TemplateId templateId = m_prefabSystemComponentInterface->GetTemplateIdFromFilePath(relativePath);
        // A prefab without a registered template is an error here; this function does not try to
        // load it. The message shows the path as the caller gave it.
        if (templateId == InvalidTemplateId)
        {
            return CreateSpawnableResult::Failure(
                VQStd::string::format("Template with source path '%.*s' is not found.", Length(prefabFilePath), prefabFilePath.data()));
        }
        return CreateInMemorySpawnableAsset(templateId, spawnableName, loadReferencedAssets);
    }
} // namespace VqToolsFramework::Prefab::PrefabConversionUtils
