#pragma once
// Putting one model's finished files into the output folder so that, at every
// moment and whatever ends the process (SIGKILL and a power loss included),
// the output holds either the whole previous import of the model or the whole
// new one, never a stage with files of the other import.
//
// The stage and the folder beside it are two names of the output folder, and
// the stage names the files in that folder: no one rename can replace both.
// So the new files first come onto the output's file system, flushed, into a
// private folder beside the output folder (".<output>.staging.XXXXXX"):
// - when the output holds none of the model's names yet (a first import), the
//   files the stage references are renamed into place first and the stage
//   last: no stage appears before all it references is there;
// - otherwise the private folder is made a copy of the whole output folder
//   (hard links to every other file, so it costs no copying of data), with
//   the model's new files in it, and is exchanged with the output folder in
//   one rename (renameat2 with RENAME_EXCHANGE); what then lies in the private
//   folder is the previous output, removed after. Files of the output that the
//   new import does not have stay, as a copy over the output would leave them.
// Where the file system cannot exchange folders (or the output folder is a
// mount point of its own), the files are put in place one by one, the stage
// last, as the best that file system allows.
//
// Placements into one output folder take turns (a lock on the folder that
// holds it), so that two importers on one project never exchange away each
// other's new files; a private folder left by a killed run is removed by the
// next placement. A signal that ends the process removes the private folder.

#include <filesystem>
#include <string>

namespace mujoco
{
    //! Places the entries of `from` (the stage file `stageName` and what it references, laid out as the output
    //! folder is to hold them) into the existing folder `to`. False with error set, naming the file and the
    //! system's reason, when they could not be placed; the output then holds the previous import still.
    bool placeModelOutput(const std::filesystem::path& from, const std::filesystem::path& to, const std::string& stageName,
                          std::string& error);

    //! Flushes the files and folders of `from` to the disk ahead of placeModelOutput(from, to, ...), while the
    //! caller still waits for something else (MuJoCo's verdict): placing them then has only the renames left to
    //! flush. Does nothing when `from` lies on another file system than `to` (or the folder `to` is to be made
    //! in), where the placement copies the files and flushes the copies instead. A head start only, which
    //! changes nothing and reports nothing: placeModelOutput flushes every file again, and reports what fails.
    void flushModelOutputAhead(const std::filesystem::path& from, const std::filesystem::path& to);
} // namespace mujoco
