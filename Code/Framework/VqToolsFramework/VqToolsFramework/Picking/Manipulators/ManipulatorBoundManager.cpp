#include <VqToolsFramework/Picking/Manipulators/ManipulatorBoundManager.h>

#include <algorithm>
#include <limits>

namespace VqToolsFramework::Picking
{
    RegisteredBoundId ManipulatorBoundManager::UpdateOrRegisterBound(const BoundRequestShapeBase& shapeData, RegisteredBoundId id)
    {
        if (id == RegisteredBoundId())
        {
            id = m_nextBoundId++;
        }
        else if (id.Value() >= m_nextBoundId.Value() && id.Value() != std::numeric_limits<std::uint64_t>::max())
        {
            // An id the caller brings (one handed out by another manager, say) is never issued again: a later
            // registration under it would take over this bound, and the two views would share one shape.
            m_nextBoundId = RegisteredBoundId(id.Value() + 1);
        }

        if (const auto found = m_boundsById.find(id); found != m_boundsById.end())
        {
            // A bound keeps only data of its own kind: a view that changed its shape under the same id would
            // otherwise go on being picked where its old shape was.
            if (VQStd::shared_ptr<BoundShapeInterface> fresh = shapeData.MakeBoundShape(id);
                fresh && fresh->RTTI_GetType() != found->second->RTTI_GetType())
            {
                std::replace(m_bounds.begin(), m_bounds.end(), found->second, fresh);
                found->second = std::move(fresh);
            }
            found->second->SetShapeData(shapeData);
            found->second->SetValidity(true);
            return id;
        }

        VQStd::shared_ptr<BoundShapeInterface> shape = CreateShape(shapeData, id);
        if (!shape)
        {
            return RegisteredBoundId();
        }
        shape->SetValidity(true);
        m_boundsById.emplace(id, std::move(shape));
        return id;
    }

    VQStd::shared_ptr<BoundShapeInterface> ManipulatorBoundManager::CreateShape(const BoundRequestShapeBase& shapeData, RegisteredBoundId id)
    {
        VQ_Assert(id != RegisteredBoundId(), "Invalid Bound Id!");
        VQStd::shared_ptr<BoundShapeInterface> shape = shapeData.MakeBoundShape(id);
        if (shape)
        {
            m_bounds.push_back(shape);
        }
        return shape;
    }

    void ManipulatorBoundManager::UnregisterBound(RegisteredBoundId boundId)
    {
        if (const auto found = m_boundsById.find(boundId); found != m_boundsById.end())
        {
            DeleteShape(found->second.get());
            m_boundsById.erase(found);
        }
    }

    void ManipulatorBoundManager::DeleteShape(const BoundShapeInterface* boundShape)
    {
        m_bounds.erase(std::remove_if(m_bounds.begin(), m_bounds.end(),
                                      [boundShape](const VQStd::shared_ptr<BoundShapeInterface>& bound) { return bound.get() == boundShape; }),
                       m_bounds.end());
    }

    void ManipulatorBoundManager::SetBoundValidity(RegisteredBoundId boundId, bool valid)
    {
        if (const auto found = m_boundsById.find(boundId); found != m_boundsById.end())
        {
            found->second->SetValidity(valid);
        }
    }

    void ManipulatorBoundManager::RaySelect(RaySelectInfo& rayInfo)
    {
        using Hit = VQStd::pair<RegisteredBoundId, float>;
        VQStd::vector<Hit> hits;
        hits.reserve(m_bounds.size());

        for (const VQStd::shared_ptr<BoundShapeInterface>& bound : m_bounds)
        {
            if (!bound->IsValid())
            {
                continue;
            }
            float distance = 0.0f;
            if (bound->IntersectRay(rayInfo.m_origin, rayInfo.m_direction, distance))
            {
                // Inserting before the first entry not nearer keeps the list
                // sorted and puts a later bound before an earlier one at equal distance.
                const auto position = std::lower_bound(hits.begin(), hits.end(), distance,
                                                       [](const Hit& hit, float value) { return hit.second < value; });
                hits.insert(position, Hit(bound->GetBoundId(), distance));
            }
        }

        rayInfo.m_hits.reserve(rayInfo.m_hits.size() + hits.size());
        rayInfo.m_hits.insert(rayInfo.m_hits.end(), hits.begin(), hits.end());
    }
} // namespace VqToolsFramework::Picking
