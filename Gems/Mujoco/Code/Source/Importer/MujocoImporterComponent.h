#pragma once
// The importer inside an editor host: a Tools-menu action that asks for MJCF
// files and imports them in parallel, one worker thread per file, behind a
// modal progress dialog. The batch tool never creates this component.

#include <VqCore/Component/Component.h>

#include <VqToolsFramework/ActionManager/ActionManagerRegistrationNotificationBus.h>

#include <QString>

#include <string>

namespace Mujoco
{
    class MujocoImporterComponent
        : public VQ::Component
        , public VqToolsFramework::ActionManagerRegistrationNotificationBus::Handler
    {
    public:
        VQ_COMPONENT(MujocoImporterComponent, "{62315F9E-D227-4CA4-855F-4E3765C53973}", VQ::Component)

        static constexpr const char* ActionIdentifier = "zeno.action.tools.mujoco_importer";
        static constexpr const char* ActionContextIdentifier = "zeno.context.editor.mainwindow";
        static constexpr const char* MenuIdentifier = "zeno.menu.editor.tools";

        ~MujocoImporterComponent() override;

        static void Reflect(VQ::ReflectContext* context);

        void Init() override {}
        void Activate() override;
        void Deactivate() override;

        void OnActionRegistrationHook() override;
        void OnMenuBindingHook() override;

        //! Imports one model into the project's Assets/Importer folder. Empty on
        //! success; otherwise the pipeline's error text, "\nfile: ", the path and "\n".
        static QString ImporterMJCF(const std::string& path, bool split_usd, bool smooth_mesh, int smooth_ratio,
            bool generate_global_config, bool generate_lod);

        //! The action: the import dialog, the parallel imports and the warning box.
        static void RunImportAction();
    };
} // namespace Mujoco
