#pragma once
// The private folder one import works in. It is a fresh folder
// "MorvaStudio_<model name>_XXXXXX" in the system's temporary directory, made
// by mkdtemp: its name cannot be predicted and its mode is 0700, so neither a
// second import of a model of the same name nor another local user can have a
// file or a link waiting there. It is removed with everything in it when the
// object goes, whether the import succeeded or not, and when the process is
// ended by SIGINT, SIGTERM, SIGHUP or SIGQUIT while it exists (unless the
// program handles that signal itself). The model name in the folder's name is
// shortened to 64 bytes as fileNameWithin (MjcfUtf8.h) shortens names.
//
// The folder holds a marker ("owner": the process id and its start time):
// the first folder a process makes first removes this user's folders whose
// owner has ended without removing them (a run killed by SIGKILL), never one
// of a process that still runs.
//
// Two folders inside it:
// - output():    the stage and the files beside it; its contents are what the
//                pipeline copies into the destination folder.
// - generated(): files the reader makes from the model itself (point-cloud
//                meshes); they reach the destination only as the converter's
//                copies in the stage's mesh folder.

#include <filesystem>
#include <string>

namespace mujoco
{
    //! Has a signal that ends the process (SIGINT, SIGTERM, SIGHUP, SIGQUIT)
    //! remove the folder with everything in it, until keepFolderOnSignal; the
    //! path's bytes must stay where they are until then. Up to 32 folders.
    void removeFolderOnSignal(const char* path);
    //! Called once the folder is gone (or is to stay): a folder is dropped
    //! from the handler's list only after its removal, so that a signal that
    //! comes while it is being removed still removes the rest.
    void keepFolderOnSignal(const char* path);
    //! Removes the folder registered by removeFolderOnSignal(signalPath) with
    //! everything in it, and only then drops it from the handler's list. False
    //! with code set when something of it could not be removed.
    bool removeRegisteredFolder(const std::filesystem::path& folder, const char* signalPath, std::error_code& code);

    class ImportTempFolder
    {
    public:
        //! Creates the folder and its two subfolders; on failure ok() is false
        //! and error() says which folder could not be made.
        explicit ImportTempFolder(const std::string& modelName);
        //! Removes the folder; a folder that cannot be removed is reported
        //! through the trace ("cannot remove folder %s", window "Mujoco").
        ~ImportTempFolder();
        ImportTempFolder(const ImportTempFolder&) = delete;
        ImportTempFolder& operator=(const ImportTempFolder&) = delete;

        bool ok() const { return !m_root.empty(); }
        const std::string& error() const { return m_error; }

        const std::filesystem::path& root() const { return m_root; }
        std::filesystem::path output() const { return m_root / "output"; }
        std::filesystem::path generated() const { return m_root / "generated"; }

    private:
        std::filesystem::path m_root;
        //! The root as the signal handler reads it: its bytes never move while it is registered.
        std::string m_signalPath;
        std::string m_error;
    };
} // namespace mujoco
