/*
 * Keeps the fixed time step within the maximum during editing, compares system settings, and
 * registers their stored fields and editor rows. The two time steps are linked in the editor: the
 * maximum's change callback lowers the fixed step, and the fixed row takes its upper limit from
 * GetFixedTimeStepMax. The rows are added only when the serialize context offers an edit context.
 */
#include <VqFramework/Physics/Configuration/SystemConfiguration.h>
#include <VqFramework/Physics/PhysicsEditAttributes.h>

#include <VqCore/Serialization/EditContext.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <algorithm>
#include <cmath>

namespace VqPhysics
{
    // Lowering the maximum to 0.01 brings a fixed step of 0.0166667 down to 0.01; raising it
    // leaves the fixed step as it was. The returned code makes the editor reread attributes as
    // well as values, which is needed because the fixed row's upper limit has changed too.
    VQ::Crc32 SystemConfiguration::OnMaxTimeStepChanged()
    {
        m_fixedTimestep = std::min(m_fixedTimestep, m_maxTimestep);
        return VQ::Crc32(Physics::Edit::RefreshAttributesAndValues);
    }

    // The tolerance is absolute and in seconds, so fixed steps of 0.0166667 and 0.017 compare
    // equal while 0.0166667 and 0.02 do not. The collision settings are compared through their own
    // operator.
    bool SystemConfiguration::operator==(const SystemConfiguration& other) const
    {
        constexpr float Tolerance = 0.001f;
        return m_autoManageSimulationUpdate == other.m_autoManageSimulationUpdate && m_raycastBufferSize == other.m_raycastBufferSize &&
            m_shapecastBufferSize == other.m_shapecastBufferSize && m_overlapBufferSize == other.m_overlapBufferSize &&
            std::fabs(m_maxTimestep - other.m_maxTimestep) <= Tolerance && std::fabs(m_fixedTimestep - other.m_fixedTimestep) <= Tolerance &&
            m_collisionConfig == other.m_collisionConfig;
    }

    void SystemConfiguration::Reflect(VQ::ReflectContext* context)
    {
        auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context);
        if (!serialize)
        {
            return;
        }
        using S = SystemConfiguration;
        // The keys differ slightly in spelling between "MaxTimestep" and "FixedTimeStep"; they
        // identify stored values and must stay exactly as they are.
        serialize->Class<S>()
            ->Version(3)
            ->Field("AutoManageSimulationUpdate", &S::m_autoManageSimulationUpdate)
            ->Field("MaxTimestep", &S::m_maxTimestep)
            ->Field("FixedTimeStep", &S::m_fixedTimestep)
            ->Field("RaycastBufferSize", &S::m_raycastBufferSize)
            ->Field("ShapecastBufferSize", &S::m_shapecastBufferSize)
            ->Field("OverlapBufferSize", &S::m_overlapBufferSize)
            ->Field("CollisionConfig", &S::m_collisionConfig);

        if (VQ::EditContext* edit = serialize->GetEditContext())
        {
            namespace E = Physics::Edit;
            // Both time steps share the lower limit of 0.001, so pulling the fixed step down to an
            // allowed maximum never takes it below its own minimum. Its upper limit is a member
            // function rather than a number, so it follows the current maximum. The buffer sizes
            // start at 1, which keeps room for at least one hit.
            edit->Class<S>("", "")
                ->ClassElement(E::EditorData, "")
                ->Attribute(E::AutoExpand, true)
                ->DataElement(E::DefaultHandler, &S::m_maxTimestep, "最大时间步长", "Max time step in seconds")
                ->Attribute(E::Min, 0.001f)
                ->Attribute(E::Max, 0.1f)
                ->Attribute(E::ChangeNotify, &S::OnMaxTimeStepChanged)
                ->Attribute(E::Decimals, 8)
                ->Attribute(E::DisplayDecimals, 8)
                ->DataElement(E::DefaultHandler, &S::m_fixedTimestep, "固定时间步长", "Fixed time step in seconds. Limited by 'Max Time Step'")
                ->Attribute(E::Min, 0.001f)
                ->Attribute(E::Max, &S::GetFixedTimeStepMax)
                ->Attribute(E::Decimals, 8)
                ->Attribute(E::DisplayDecimals, 8)
                ->DataElement(E::DefaultHandler, &S::m_raycastBufferSize, "光线查询缓存大小", "Maximum number of hits from a raycast")
                ->Attribute(E::Min, VQ::u32(1))
                ->DataElement(E::DefaultHandler, &S::m_shapecastBufferSize, "形状扫掠缓存大小", "Maximum number of hits from a shapecast")
                ->Attribute(E::Min, VQ::u32(1))
                ->DataElement(E::DefaultHandler, &S::m_overlapBufferSize, "重叠查询缓存大小", "Maximum number of hits from a overlap query")
                ->Attribute(E::Min, VQ::u32(1));
        }
    }
} // namespace VqPhysics
