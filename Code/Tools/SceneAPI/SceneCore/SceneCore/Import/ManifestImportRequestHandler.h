#pragma once
// The scene loader that owns the manifest side of loading: it declares the
// manifest extension (".assetinfo") and the generated one (".assetinfo"
// ".generated"), and when a scene loads it reads the manifest beside the source
// (the source path with ".assetinfo" appended) or, failing that, the generated
// manifest in the cache root folder under the source's project-relative
// folder. It never loads the source itself. Answers Ignored when there is no
// manifest, ManifestFailure when one exists but does not load (the manifest
// reader reports why). The scene-core module owns the single instance.

#include <SceneCore/Components/BehaviorComponent.h>
#include <SceneCore/Events/AssetImportRequest.h>

namespace VQ::SceneAPI::Import
{
    class ManifestImportRequestHandler
        : public SceneCore::BehaviorComponent
        , public Events::AssetImportRequestBus::Handler
    {
    public:
        VQ_COMPONENT(ManifestImportRequestHandler, "{6CF0520E-D5A9-4003-81A5-F20D62010E6F}", SceneCore::BehaviorComponent);

        static constexpr const char* s_extension = ".assetinfo";
        static constexpr const char* s_generated = ".generated";

        ~ManifestImportRequestHandler() override = default;

        void Activate() override;
        void Deactivate() override;

        //! Version 1, no fields, to a serialize context.
        static void Reflect(VQ::ReflectContext* context);

        void GetManifestExtension(VQStd::string& result) override;
        void GetGeneratedManifestExtension(VQStd::string& result) override;
        Events::LoadingResult LoadAsset(
            Containers::Scene& scene, const VQStd::string& path, const VQ::Uuid& guid, RequestingApplication requester) override;
        void GetPolicyName(VQStd::string& result) const override;
    };
} // namespace VQ::SceneAPI::Import
