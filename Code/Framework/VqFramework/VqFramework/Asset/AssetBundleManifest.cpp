/*
 * Writes a bundle manifest in the layout its bundle version calls for and turns old layouts into
 * the present one on load. ReflectSerialize hangs both directions on the manifest's class
 * registration: WriteLegacyManifest is called on saving and BundleManifestVersionConverter on
 * loading older data. The two layouts differ in the level folders alone, strings up to version 2
 * and paths from version 3. Both classes carry the same type id, so the old one is described in a
 * private context that LegacyClassData builds on first use.
 */
#include <VqFramework/Asset/AssetBundleManifest.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/IO/Path/PathReflect.h>
#include <VqCore/Math/Crc.h>
#include <VqCore/Serialization/DataElementNode.h>
#include <VqCore/Serialization/EnumerateInstanceCallContext.h>
#include <VqCore/Serialization/ObjectStream.h>
#include <VqCore/Serialization/SerializeContext.h>
#include <VqCore/Serialization/StdGenericClassInfo.h>

namespace VqFramework
{
    //! The layout of bundle version 2 and older: the level folders as plain
    //! strings, under the manifest's own type id.
    class AssetBundleManifestV2
    {
    public:
        // One context cannot describe two classes under one id, so this class must not be
        // reflected into the context that holds AssetBundleManifest.
        VQ_TYPE_INFO(AssetBundleManifestV2, "{8628A669-7B19-4C48-A7CB-F670CC9586FD}");

        VQStd::string m_catalogName;
        VQStd::vector<VQStd::string> m_dependentBundleNames;
        VQStd::vector<VQStd::string> m_levelDirs;
        int m_bundleVersion = 2;
    };

    namespace
    {
        constexpr const char* s_window = "AssetBundleManifest";
        using StringList = VQStd::vector<VQStd::string>;
        using PathList = VQStd::vector<VQ::IO::Path>;

        // Class version 2 is what a later load finds in the node, so data written through this
        // layout passes through BundleManifestVersionConverter again. The field names must stay
        // those of the current layout, since the three other fields are loaded without conversion.
        void ReflectLegacyLayout(VQ::SerializeContext& context)
        {
            context.Class<AssetBundleManifestV2>()
                ->Version(2)
                ->Field("BundleVersion", &AssetBundleManifestV2::m_bundleVersion)
                ->Field("CatalogName", &AssetBundleManifestV2::m_catalogName)
                ->Field("DependentBundleNames", &AssetBundleManifestV2::m_dependentBundleNames)
                ->Field("LevelNames", &AssetBundleManifestV2::m_levelDirs);
        }

        //! The legacy layout lives in a context of its own rather than being swapped
        //! into the writer's context: the writer is still holding the manifest's
        //! class data while the override runs, so unregistering it there would
        //! leave the writer reading freed memory, and other users of the shared
        //! context would see the wrong class in the meantime.
        const VQ::Serialize::ClassData& LegacyClassData()
        {
            // Built once, on the first old manifest written, and never deleted, so the returned
            // reference stays valid for the rest of the run.
            static VQ::SerializeContext* const s_context = []()
            {
                auto* context = new VQ::SerializeContext(true, false);
                ReflectLegacyLayout(*context);
                return context;
            }();
            return *s_context->FindClassData(VQ::VqTypeInfo<AssetBundleManifestV2>::Uuid());
        }

        // The bundle version held in the object decides, not the class version: 3 falls back to
        // the normal writer before anything is written, while 1 or 2 is written here and reported
        // as completed, so that the writer does not write the object a second time.
        VQ::ObjectStreamWriteOverrideResponse WriteLegacyManifest(VQ::Serialize::EnumerateInstanceCallContext& callContext,
            const void* object, const VQ::Serialize::ClassData&, const VQ::Serialize::ClassElement* classElement)
        {
            const auto& manifest = *static_cast<const AssetBundleManifest*>(object);
            if (manifest.m_bundleVersion > 2)
            {
                return VQ::ObjectStreamWriteOverrideResponse::FallBack;
            }
            AssetBundleManifestV2 legacy;
            legacy.m_catalogName = manifest.m_catalogName;
            legacy.m_dependentBundleNames = manifest.m_dependentBundleNames;
            legacy.m_bundleVersion = manifest.m_bundleVersion;
            for (const VQ::IO::Path& levelDir : manifest.GetLevelDirectories())
            {
                legacy.m_levelDirs.emplace_back(levelDir.Native());
            }
            // The class data is passed along because a lookup of this id in the writer's context
            // would give the current class, whose members lie differently in memory. The legacy
            // copy is a local, so it has to be fully enumerated before the return.
            callContext.m_context->EnumerateInstanceConst(
                &callContext, &legacy, VQ::VqTypeInfo<AssetBundleManifestV2>::Uuid(), &LegacyClassData(), classElement);
            return VQ::ObjectStreamWriteOverrideResponse::Completed;
        }

        // Receives the stored class version, so version 3 data is left as it is and version 2 data
        // has its level list rebuilt.
        bool BundleManifestVersionConverter(VQ::SerializeContext& context, VQ::Serialize::DataElementNode& node)
        {
            if (node.GetVersion() > 2)
            {
                return true;
            }
            const VQ::u32 levelNamesCrc = VQ::Crc32("levelNames");
            PathList levelDirs;
            StringList levelNames;
            const int index = node.FindElement(levelNamesCrc);
            if (index >= 0 && node.GetSubElement(index).GetData(levelNames))
            {
                for (const VQStd::string& levelName : levelNames)
                {
                    levelDirs.emplace_back(levelName);
                }
            }
            else
            {
                VQ_Error(s_window, false, "Unable to read \"levelNames\" from AssetBundleManifest version %u ", node.GetVersion());
            }
            // The string list goes before the path list is added, otherwise the node would hold
            // level names twice, once in a type the current field does not have.
            node.RemoveElementByName(levelNamesCrc);
            const int added = node.AddElement<PathList>(context, "LevelNames");
            if (added >= 0)
            {
                node.GetSubElement(added).SetData(context, levelDirs);
            }
            // A level list that could not be read is reported, yet the conversion succeeds: the
            // manifest then loads with its other fields and no level folders.
            return true;
        }
    } // namespace

    void AssetBundleManifest::ReflectSerialize(VQ::SerializeContext* serializeContext)
    {
        if (serializeContext == nullptr)
        {
            return;
        }
        serializeContext->Class<AssetBundleManifest>()
            ->Attribute(VQ::Crc32(VQ::SerializeContextAttributes::ObjectStreamWriteElementOverride), &WriteLegacyManifest)
            ->Version(3, &BundleManifestVersionConverter)
            ->Field("BundleVersion", &AssetBundleManifest::m_bundleVersion)
            ->Field("CatalogName", &AssetBundleManifest::m_catalogName)
            ->Field("DependentBundleNames", &AssetBundleManifest::m_dependentBundleNames)
            ->Field("LevelNames", &AssetBundleManifest::m_levelDirs);
        VQ::SerializeGenericTypeInfo<StringList>::GetGenericInfo()->Reflect(serializeContext);
    }
} // namespace VqFramework
