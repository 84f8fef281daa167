#pragma once
// Naming and identity helpers for manifest groups: whether a group name is
// still free among the manifest's groups of a type, a free name derived from a
// base name that is also safe as a file name, and identifiers that the same
// scene source, type and sub id turn into on every run. Names compare ignoring case.

#include <VqCore/Math/Uuid.h>
#include <VqCore/std/string/string.h>

namespace VQ::SceneAPI::Containers
{
    class Scene;
    class SceneManifest;
} // namespace VQ::SceneAPI::Containers

namespace VQ::SceneAPI::DataTypes::Utilities
{
    bool IsNameAvailable(const VQStd::string& name, const Containers::SceneManifest& manifest, const VQ::Uuid& type);
    //! The base name, or "base-N" after the highest N in use, with characters
    //! that file systems refuse (: * / \ " < > ? | NUL LF CR) replaced by "_".
    VQStd::string CreateUniqueName(const VQStd::string& baseName, const Containers::SceneManifest& manifest, const VQ::Uuid& type);
    //! The same for "base_sub".
    VQStd::string CreateUniqueName(
        const VQStd::string& baseName, const VQStd::string& subName, const Containers::SceneManifest& manifest, const VQ::Uuid& type);
    //! Name-based (SHA-1, version 5) identifier of the source guid's and the type's 32 raw bytes.
    VQ::Uuid CreateStableUuid(const Containers::Scene& scene, const VQ::Uuid& typeId);
    //! Name-based identifier of the two ids' braced texts followed by the sub id.
    VQ::Uuid CreateStableUuid(const Containers::Scene& scene, const VQ::Uuid& typeId, const VQStd::string& subId);
    VQ::Uuid CreateStableUuid(const Containers::Scene& scene, const VQ::Uuid& typeId, const char* subId);
} // namespace VQ::SceneAPI::DataTypes::Utilities
