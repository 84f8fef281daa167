#include <Importer/MjcfToUsd/MjcfImporter.h>

#include <Importer/MjcfToUsd/Common/MjcfError.h>
#include <Importer/MjcfToUsd/Common/MjcfFileRead.h>
#include <Importer/MjcfToUsd/Read/MjcfParser.h>
#include <Importer/MjcfToUsd/Common/MjcfUtils.h>

#include <tinyxml2.h>

namespace mujoco
{
    MJCFImporter::MJCFImporter(pxr::UsdStageWeakPtr stageRef, ImportConfig& importConfig)
        : m_stage(std::move(stageRef))
        , m_config(importConfig)
        , m_reader(m_model, importConfig)
    {
    }

    void MJCFImporter::setStopRequest(std::function<bool()> stopRequested)
    {
        m_reader.setStopRequest(std::move(stopRequested));
    }

    void MJCFImporter::throwIfStopRequested()
    {
        m_reader.throwIfStopRequested();
    }

    const LeftOutContent& MJCFImporter::leftOut() const
    {
        return m_reader.leftOut();
    }

    void MJCFImporter::parse(std::string path)
    {
        // A second reading would add the file's records to those already read.
        if (m_readStarted)
        {
            throw MJCFError(path, 0, "Load mjcf failed: this model object has already read a file");
        }
        m_readStarted = true;
        m_reader.read(path);
        for (const auto& contact : m_model.contactPairs)
        {
            if (contact->type == ContactPair)
            {
                m_indexes.pairedGeoms.insert(contact->geom1);
                m_indexes.pairedGeoms.insert(contact->geom2);
            }
        }
        for (const auto& body : m_model.bodies)
        {
            indexBody(body.get());
        }
        buildCollisionPartners();
        m_parsed = true;
    }

    void MJCFImporter::indexBody(const MJCFBody* body)
    {
        m_indexes.bodyByName[body->name] = body;
        for (const auto& geom : body->geoms)
        {
            if (m_indexes.Collides(*geom))
            {
                m_indexes.collisionGeomIndex[geom->name] = static_cast<std::int32_t>(m_indexes.collisionGeoms.size());
                m_indexes.collisionGeoms.push_back(geom.get());
            }
        }
        for (const auto& child : body->children)
        {
            indexBody(child.get());
        }
    }

    bool MJCFModelIndexes::Collides(const MJCFGeom& geom) const
    {
        // A geom without a name can be named by no pair.
        return geom.contype != 0 || geom.conaffinity != 0 || (!geom.name.empty() && pairedGeoms.count(geom.name) != 0);
    }

    bool MJCFModelIndexes::ArePartners(std::int32_t i, std::int32_t j) const
    {
        const std::map<std::int32_t, bool>& decided = collisionNodes[static_cast<std::size_t>(i)].decided;
        if (const auto found = decided.find(j); found != decided.end())
        {
            return found->second;
        }
        if (i == j)
        {
            return false;
        }
        const MJCFGeom& a = *collisionGeoms[static_cast<std::size_t>(i)];
        const MJCFGeom& b = *collisionGeoms[static_cast<std::size_t>(j)];
        return (a.contype & b.conaffinity) != 0 || (b.contype & a.conaffinity) != 0;
    }

    bool MJCFModelIndexes::ArePaired(std::int32_t i, std::int32_t j) const
    {
        const std::map<std::int32_t, bool>& decided = collisionNodes[static_cast<std::size_t>(i)].decided;
        const auto found = decided.find(j);
        return found != decided.end() && found->second;
    }

    bool MJCFImporter::buildCollisionPartners()
    {
        // The masks part geoms whether or not the model has a contact section.
        m_indexes.collisionNodes.clear();
        m_indexes.collisionNodes.reserve(m_indexes.collisionGeoms.size());
        for (const MJCFGeom* geom : m_indexes.collisionGeoms)
        {
            m_indexes.collisionNodes.push_back(MJCFModelIndexes::CollisionNode{ geom->name, {} });
        }
        // The masks decide every pair the contact section does not name (ArePartners).
        // An explicit pair collides whatever an exclude says of its bodies, so all
        // excludes go first and the pairs after them, in any document order. A record
        // naming what is not in the table (the world body, a world geom, no such
        // element) is passed over: it can carry no filter, and stopping there
        // would drop every record after it from the stage.
        bool allApplied = true;
        for (const auto& contact : m_model.contactPairs)
        {
            if (contact->type == ContactExclude)
            {
                const auto& bodyByName = m_indexes.bodyByName;
                const auto body1 = bodyByName.find(contact->body1);
                const auto body2 = bodyByName.find(contact->body2);
                if (body1 == bodyByName.end() || body2 == bodyByName.end())
                {
                    allApplied = false;
                    continue;
                }
                removeExcludedPairs(*body1->second, *body2->second);
            }
        }
        for (const auto& contact : m_model.contactPairs)
        {
            if (contact->type == ContactPair)
            {
                const auto geom1 = m_indexes.collisionGeomIndex.find(contact->geom1);
                const auto geom2 = m_indexes.collisionGeomIndex.find(contact->geom2);
                if (geom1 == m_indexes.collisionGeomIndex.end() || geom2 == m_indexes.collisionGeomIndex.end())
                {
                    allApplied = false;
                    continue;
                }
                m_indexes.collisionNodes[geom1->second].decided[geom2->second] = true;
                m_indexes.collisionNodes[geom2->second].decided[geom1->second] = true;
            }
        }
        return allApplied;
    }

    void MJCFImporter::removeExcludedPairs(const MJCFBody& body1, const MJCFBody& body2)
    {
        // An exclude parts the two bodies whatever the geoms' masks: a geom that
        // touches only through its contype, or only through its conaffinity, is
        // parted too. Geoms outside the table collide with nothing to begin with.
        const auto& index = m_indexes.collisionGeomIndex;
        for (const auto& g : body1.geoms)
        {
            const auto gIndex = index.find(g->name);
            if (gIndex == index.end())
            {
                continue;
            }
            for (const auto& h : body2.geoms)
            {
                const auto hIndex = index.find(h->name);
                if (hIndex == index.end())
                {
                    continue;
                }
                m_indexes.collisionNodes[gIndex->second].decided[hIndex->second] = false;
                m_indexes.collisionNodes[hIndex->second].decided[gIndex->second] = false;
            }
        }
    }
} // namespace mujoco
