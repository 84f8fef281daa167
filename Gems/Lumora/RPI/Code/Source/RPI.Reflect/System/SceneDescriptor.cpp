/*
 * Registers the scene descriptor for serialization, with the feature processor names as its one
 * field; a context of another kind is left untouched.
 */
#include <Lumora/RPI.Reflect/System/SceneDescriptor.h>

#include <VqCore/Serialization/SerializeContext.h>

namespace VQ::RPI
{
    void SceneDescriptor::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Class<SceneDescriptor>()
                ->Version(1)
                ->Field("FeatureProcessors", &SceneDescriptor::m_featureProcessorNames);
        }
    }
} // namespace VQ::RPI
