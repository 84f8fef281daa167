/*
 * Registers the lookup table's name, grid coordinates and values with a serialize context, under
 * the names its saved form uses; a context of another kind is left untouched.
 */
#include <ACES/LookupTableAsset.h>

#include <VqCore/Serialization/SerializeContext.h>

namespace VQ::Render
{
    void LookupTableAsset::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Class<LookupTableAsset>()
                ->Version(0)
                ->Field("Name", &LookupTableAsset::m_name)
                ->Field("Intervals", &LookupTableAsset::m_intervals)
                ->Field("Values", &LookupTableAsset::m_values);
        }
    }
} // namespace VQ::Render
