/*
 * Adds Lua scripts to the asset browser: entries that create them, entries that open them, and the
 * rewrite of a component script once its file gets its first name. Activate connects the two buses
 * through which the browser calls in, and Deactivate disconnects them. Creation runs through
 * CreateScript, which picks a free path, fills in the template if asked, saves the file and only
 * then announces it. The rewrite shares the same name cleaning, template and save steps, so the
 * table in the script follows the file name. Failed saves are reported to the log and go no
 * further.
 */
#include <VqToolsFramework/Script/LuaEditorSystemComponent.h>

#include <VqToolsFramework/API/EditorRequestBus.h>
#include <VqToolsFramework/API/EditorSettingsAPIBus.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/IO/FileIO.h>
#include <VqCore/IO/SystemFile.h>
#include <VqCore/Serialization/SerializeContext.h>
#include <VqCore/StringFunc/StringFunc.h>
#include <VqCore/StringFunc/StringFuncPath.h>

#include <VqQtComponents/Components/Application/DesktopUtilities.h>

#include <QString>
#include <QStringList>

#include <cstring>

namespace VqToolsFramework::Script
{
    namespace
    {
        // The placeholder stands both in a comment and in code, where it names a local table, its
        // two functions and the returned value. Whatever replaces it must therefore be a valid Lua
        // identifier.
        constexpr const char* LuaComponentTemplate = "-- $SCRIPT_NAME.lua\n"
                                                     "\n"
                                                     "local $SCRIPT_NAME = \n"
                                                     "{\n"
                                                     "    Properties =\n"
                                                     "    {\n"
                                                     "        -- Property definitions\n"
                                                     "    }\n"
                                                     "}\n"
                                                     "\n"
                                                     "function $SCRIPT_NAME:OnActivate()\n"
                                                     "    -- Activation Code\n"
                                                     "end\n"
                                                     "\n"
                                                     "function $SCRIPT_NAME:OnDeactivate()\n"
                                                     "    -- Deactivation Code\n"
                                                     "end\n"
                                                     "\n"
                                                     "return $SCRIPT_NAME";

        // The view need not end in a null character, so it is copied into a string before its
        // c_str is passed on.
        VQStd::string ExtensionOf(VQStd::string_view path)
        {
            VQStd::string extension;
            VQ::StringFunc::Path::GetExtension(VQStd::string(path.data(), path.size()).c_str(), extension);
            return extension;
        }

        VQStd::string StemOf(VQStd::string_view path)
        {
            VQStd::string stem;
            VQ::StringFunc::Path::GetFileName(VQStd::string(path.data(), path.size()).c_str(), stem);
            return stem;
        }

        //! The template's script name for a file: the file's stem made a Lua name. The name is written into
        //! code, so a stem such as my-mover, 2fast or end, or one that holds code, would give a script that
        //! does not compile or that runs what the file's name says: every byte outside letters, digits and
        //! the underscore becomes an underscore, a leading digit or nothing gets one in front, and a
        //! reserved word one behind.
        VQStd::string ScriptNameOf(VQStd::string_view path)
        {
            // For example, my-mover becomes my_mover, 2fast becomes _2fast and end becomes end_. A
            // letter outside ASCII is replaced byte by byte, so one that takes two bytes in UTF-8
            // turns into two underscores.
            VQStd::string name = StemOf(path);
            for (char& character : name)
            {
                // Plain range checks keep the result independent of the locale, and bytes above
                // 127 fail them whether char is signed or not.
                const bool letter = (character >= 'a' && character <= 'z') || (character >= 'A' && character <= 'Z');
                const bool digit = character >= '0' && character <= '9';
                if (!letter && !digit && character != '_')
                {
                    character = '_';
                }
            }
            // The test for an empty name comes first because name[0] is read after it.
            if (name.empty() || (name[0] >= '0' && name[0] <= '9'))
            {
                name.insert(name.begin(), '_');
            }
            static constexpr const char* ReservedWords[] = { "and", "break", "do", "else", "elseif", "end", "false", "for",
                "function", "goto", "if", "in", "local", "nil", "not", "or", "repeat", "return", "then", "true", "until", "while" };
            // Lua keywords are case-sensitive and so is this comparison: End stays as it is. One
            // match is enough, as no reserved word ends in an underscore.
            for (const char* reserved : ReservedWords)
            {
                if (name == reserved)
                {
                    name += '_';
                    break;
                }
            }
            return name;
        }

        bool IsLuaPath(VQStd::string_view path)
        {
            return ExtensionOf(path) == LuaEditorSystemComponent::LuaExtension;
        }

        // Yields an empty string when the setting cannot be read or does not hold a string;
        // AddSourceFileOpeners then leaves out the external editor.
        VQStd::string ConfiguredTextEditor()
        {
            // Starts as a failure, so that if no handler answers the broadcast the result still
            // reads as not found.
            EditorSettingsAPIRequests::SettingOutcome outcome = EditorSettingsAPIRequests::SettingOutcome::Failure(VQStd::string());
            EditorSettingsAPIBus::BroadcastResult(outcome, &EditorSettingsAPIRequests::GetValue, "Settings/Editor|TextEditorScript");
            if (!outcome.IsSuccess())
            {
                return {};
            }
            // The pointer form of any_cast gives null on another stored type instead of failing.
            const VQStd::string* editor = VQStd::any_cast<VQStd::string>(&outcome.GetValue());
            return editor ? *editor : VQStd::string();
        }
    } // namespace

    void LuaEditorSystemComponent::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Class<LuaEditorSystemComponent, VQ::Component>();
        }
    }

    void LuaEditorSystemComponent::GetProvidedServices(VQ::ComponentDescriptor::DependencyArrayType& provided)
    {
        provided.push_back(VQ::Crc32(0xC401757Du)); // "luaeditorsystemcomponent"
    }

    void LuaEditorSystemComponent::GetRequiredServices(VQ::ComponentDescriptor::DependencyArrayType& required)
    {
        required.push_back(VQ::Crc32(0x787235ABu)); // the script system's service
    }

    void LuaEditorSystemComponent::GetIncompatibleServices(VQ::ComponentDescriptor::DependencyArrayType& incompatible)
    {
        // The same value as in GetProvidedServices, so that a second component of this kind
        // conflicts with the first; the two must be changed together.
        incompatible.push_back(VQ::Crc32(0xC401757Du));
    }

    void LuaEditorSystemComponent::Activate()
    {
        AssetBrowser::AssetBrowserInteractionNotificationBus::Handler::BusConnect();
        // This is the id that the component script creator passes to CreateScript. Plain scripts
        // are announced with 0 instead, and the two uses of LuaComponentScriptBusId have to stay
        // equal.
        AssetBrowser::AssetBrowserFileCreationNotificationBus::Handler::BusConnect(VQ::Crc32(LuaComponentScriptBusId));
    }

    void LuaEditorSystemComponent::Deactivate()
    {
        AssetBrowser::AssetBrowserFileCreationNotificationBus::Handler::BusDisconnect();
        AssetBrowser::AssetBrowserInteractionNotificationBus::Handler::BusDisconnect();
    }

    void LuaEditorSystemComponent::AddSourceFileCreators(
        const char*, const VQ::Uuid&, AssetBrowser::SourceFileCreatorList& creators)
    {
        // The callbacks of both creators capture this, so the component must still exist when an
        // entry is chosen.
        creators.push_back({ "Lua_creator", "Lua 脚本", QIcon(),
            [this](const VQStd::string& folder, const VQ::Uuid&) { CreateScript(folder, "NewScript", false, VQ::Crc32(0u)); } });
        creators.push_back({ "LuaComponent_creator", "Lua 组件脚本", QIcon(),
            [this](const VQStd::string& folder, const VQ::Uuid&)
            { CreateScript(folder, "NewComponent", true, VQ::Crc32(LuaComponentScriptBusId)); } });
    }

    // The order matters: the path is made unique before the script name is derived from it, and
    // the browser is told only once the file is on disk.
    void LuaEditorSystemComponent::CreateScript(const VQStd::string& folder, const char* defaultName, bool fromTemplate, VQ::Crc32 creatorId) const
    {
        VQStd::string path;
        VQ::StringFunc::Path::ConstructFull(folder.c_str(), defaultName, LuaExtension, path);
        // Takes the path built above as its first candidate and replaces it if that file exists.
        MakeFilenameUnique(folder, defaultName, path);
        // If NewComponent.lua is taken, the path is now NewComponent1.lua and the table in the
        // script is called NewComponent1 as well. A plain script starts out empty.
        const VQStd::string contents = fromTemplate ? GenerateLuaComponentBoilerplate(ScriptNameOf(path)) : VQStd::string();
        const auto saved = SaveLuaScriptFile(path, contents);
        if (!saved)
        {
            VQ_Error(LogName, false, "%s", saved.error().c_str());
            return;
        }
        // The view points into the local path, so a handler that keeps it beyond the call has to
        // copy it.
        AssetBrowser::AssetBrowserFileCreationNotificationBus::Event(VQ::Crc32(AssetBrowser::AssetBrowserFileCreationAddress),
            &AssetBrowser::AssetBrowserFileCreationNotifications::HandleAssetCreatedInEditor, VQStd::string_view(path), creatorId, true);
    }

    void LuaEditorSystemComponent::AddSourceFileOpeners(
        const char* fullSourceFileName, const VQ::Uuid&, AssetBrowser::SourceFileOpenerList& openers)
    {
        // The null test must come first, since IsLuaPath would build a string view from the
        // pointer.
        if (fullSourceFileName == nullptr || !IsLuaPath(fullSourceFileName))
        {
            return;
        }
        // Read each time the openers are collected, so a changed setting takes effect with the
        // next list. The callback holds its own copy of the editor path, because this local is
        // gone by the time an entry is chosen.
        const VQStd::string editor = ConfiguredTextEditor();
        if (!editor.empty())
        {
            // The program gets the path as its one argument; no shell sees either.
            openers.push_back({ "ZENO_LUA_External_Editor", "Open with external editor...", QIcon(),
                [editor](const char* filePath, const VQ::Uuid&)
                { VqQtComponents::StartDetachedWithoutInput(QString(editor.c_str()), QStringList{ QString(filePath) }); },
                1 });
        }
        // Offered for every Lua file, whether or not an external editor is set. The callback
        // captures nothing and so does not depend on the component's lifetime.
        openers.push_back({ "ZENO_LUA_Editor", "在LUA编辑器中打开...", QIcon(),
            [](const char* filePath, const VQ::Uuid&) { EditorRequestBus::Broadcast(&EditorRequests::OpenLuaEditor, filePath); }, 0 });
    }

    // Writes the template anew for the name the user settled on: a file created as
    // NewComponent.lua and named Door.lua gets a table called Door. The file's present contents
    // are not read or merged, so this fits only a freshly created script.
    void LuaEditorSystemComponent::HandleInitialFilenameChange(VQStd::string_view fullFilepath)
    {
        if (!IsLuaPath(fullFilepath))
        {
            return;
        }
        const VQStd::string path(fullFilepath.data(), fullFilepath.size());
        const auto saved = SaveLuaScriptFile(path, GenerateLuaComponentBoilerplate(ScriptNameOf(path)));
        if (!saved)
        {
            VQ_Error(LogName, false, "%s", saved.error().c_str());
        }
    }

    // Inserts scriptName as it is, so callers pass it through ScriptNameOf first. The heading
    // comment gets the cleaned name too: my-mover.lua starts with "-- my_mover.lua".
    VQStd::string LuaEditorSystemComponent::GenerateLuaComponentBoilerplate(const VQStd::string& scriptName)
    {
        VQStd::string text = LuaComponentTemplate;
        VQ::StringFunc::Replace(text, "$SCRIPT_NAME", scriptName.c_str());
        return text;
    }

    // Success carries no value; a failure carries a message with the path, ready for the log.
    VQStd::expected<void, VQStd::string> LuaEditorSystemComponent::SaveLuaScriptFile(
        const VQStd::string& filePath, const VQStd::string& contents) const
    {
        // Works on a copy because the separators are changed: scripts\door.lua is opened, and
        // named in messages, as scripts/door.lua.
        VQStd::string path = filePath;
        VQ::StringFunc::Replace(path, '\\', '/');
        VQ::IO::SystemFile file;
        if (!file.Open(path.c_str(), VQ::IO::SystemFile::OpenWriteOnly | VQ::IO::SystemFile::OpenCreate))
        {
            return VQStd::unexpected(VQStd::string::format("Failed to open file when writing Lua script: %s", path.c_str()));
        }
        // The terminating null is not counted and so not written. Empty contents give a length of
        // 0, which passes the check below, so a plain script is created as an empty file.
        const std::size_t length = std::strlen(contents.c_str());
        const VQ::u64 written = file.Write(contents.c_str(), length);
        // Closed before the result is judged, so that a short write does not leave the file open.
        file.Close();
        if (written < length)
        {
            return VQStd::unexpected(VQStd::string::format("Failed to write contents to Lua file: %s", path.c_str()));
        }
        return {};
    }

    // fullFilePath is both input and output: the caller fills it with the unnumbered path, which
    // is kept if it is free. fileName comes without an extension, since ConstructFull adds it.
    void LuaEditorSystemComponent::MakeFilenameUnique(const VQStd::string& directory, const VQStd::string& fileName, VQStd::string& fullFilePath) const
    {
        // Without the process's file IO the disk is asked directly, so an existing script is never overwritten.
        VQ::IO::FileIOBase* fileIO = VQ::IO::FileIOBase::GetInstance();
        const auto exists = [fileIO](const VQStd::string& path)
        { return fileIO ? fileIO->Exists(path.c_str()) : VQ::IO::SystemFile::Exists(path.c_str()); };
        // With NewScript.lua and NewScript1.lua present, the loop tries NewScript1 and then stops
        // at NewScript2.lua. Each candidate is built from fileName and not from the one before, so
        // the digits do not pile up.
        for (int counter = 1; exists(fullFilePath); ++counter)
        {
            const VQStd::string numbered = VQStd::string::format("%s%d", fileName.c_str(), counter);
            VQ::StringFunc::Path::ConstructFull(directory.c_str(), numbered.c_str(), LuaExtension, fullFilePath);
        }
    }
} // namespace VqToolsFramework::Script
