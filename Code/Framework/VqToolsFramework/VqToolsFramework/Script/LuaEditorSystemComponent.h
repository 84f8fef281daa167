#pragma once
// Makes Lua scripts first-class files of the asset browser: every folder offers
// a creator for an empty script and one for a component script written from a
// fixed template; every .lua file offers the configured external text editor
// (the editor setting "Settings/Editor|TextEditorScript") and the editor's own
// Lua editor. New files take the first free name (NewScript, NewScript1, ...);
// a new component script is rewritten for the first name the user gives it.
// No state of its own; UI thread only. Write failures are reported as trace
// errors under "LuaEditorSystemComponent" and send no creation notice.

#include <VqToolsFramework/AssetBrowser/AssetBrowserBus.h>

#include <VqCore/Component/Component.h>
#include <VqCore/std/expected.h>

namespace VqToolsFramework::Script
{
    class LuaEditorSystemComponent
        : public VQ::Component
        , public AssetBrowser::AssetBrowserInteractionNotificationBus::Handler
        , public AssetBrowser::AssetBrowserFileCreationNotificationBus::Handler
    {
    public:
        VQ_COMPONENT(LuaEditorSystemComponent, "{8F3DFC84-2D59-416C-B04D-56C550114D9B}", VQ::Component);

        static constexpr VQ::u32 LuaComponentScriptBusId = 0x8EED4F1C;
        static constexpr const char* LuaExtension = ".lua";
        static constexpr const char* LogName = "LuaEditorSystemComponent";

        static void Reflect(VQ::ReflectContext* context);
        static void GetProvidedServices(VQ::ComponentDescriptor::DependencyArrayType& provided);
        static void GetRequiredServices(VQ::ComponentDescriptor::DependencyArrayType& required);
        static void GetIncompatibleServices(VQ::ComponentDescriptor::DependencyArrayType& incompatible);

        void Activate() override;
        void Deactivate() override;

        // AssetBrowserInteractionNotifications
        void AddSourceFileCreators(const char* fullSourceFolderName, const VQ::Uuid& sourceUuid,
            AssetBrowser::SourceFileCreatorList& creators) override;
        void AddSourceFileOpeners(const char* fullSourceFileName, const VQ::Uuid& sourceUuid,
            AssetBrowser::SourceFileOpenerList& openers) override;

        // AssetBrowserFileCreationNotifications: rewrites a new component script for its first name.
        void HandleInitialFilenameChange(VQStd::string_view fullFilepath) override;

        //! The component template with every "$SCRIPT_NAME" (any case) replaced by the name.
        static VQStd::string GenerateLuaComponentBoilerplate(const VQStd::string& scriptName);

        //! Writes the whole content, creating or truncating the file but no folders.
        VQStd::expected<void, VQStd::string> SaveLuaScriptFile(const VQStd::string& filePath, const VQStd::string& contents) const;
        //! Rewrites the path to the first of name, name1, name2, ... (".lua") that does not exist.
        void MakeFilenameUnique(const VQStd::string& directory, const VQStd::string& fileName, VQStd::string& fullFilePath) const;

    private:
        void CreateScript(const VQStd::string& folder, const char* defaultName, bool fromTemplate, VQ::Crc32 creatorId) const;
    };
} // namespace VqToolsFramework::Script
